/*
 * Fills one form in one of three ways: as the notice of an update, with a caller's own texts, or
 * as the plain about box. The constructor writes the name and version first, then lets the chosen
 * branch replace or hide what differs. The help link is built from the stored web address, which
 * starts as webBaseUrl, and is rewritten when setWebAddress changes it.
 */
#include "ui/dialogs/helpdialog.h"

#include "core/utility.h"
#include "ui/dialogs/ui_helpdialog.h"
#include "ui/views/utility_style.h"
#include "ui/views/webaddress.h"

#include <QCoreApplication>
#include <QEvent>

// Q_INIT_RESOURCE has to be used outside a namespace, hence a free function; it registers the
// resources even when they come from a static library.
static void initDialogResources() { Q_INIT_RESOURCE(dialogs); }

HelpDialog::HelpDialog(
    bool updated, const QString& text, const QString& headline, const QString& windowTitle, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_ui(new Ui_HelpDialog)
    , m_webAddress(webBaseUrl)
{
    initDialogResources();
    m_ui->setupUi(this);

    for (QLabel* label : { m_ui->helpLabel, m_ui->label, m_ui->versionLabel, m_ui->linkLabel })
        label->setFont(StyleFont::tahoma(11));
    m_ui->productNameLabel->setFont(StyleFont::tahoma(13, true));
    // The caller's texts may come from anywhere; none of them is read as markup.
    for (QLabel* label : { m_ui->productNameLabel, m_ui->versionLabel, m_ui->helpLabel, m_ui->label })
        label->setTextFormat(Qt::PlainText);

    // The logo is the label's background, so a text would be drawn over it.
    m_ui->folderLabel->setText(QString());
    m_ui->folderLabel->setStyleSheet(
        QStringLiteral("background-image: url(:/resources/Icons for Vellumo/Vellumo_48.png)"));
    const QString organisation = QCoreApplication::organizationName();
    const QString version = QCoreApplication::applicationVersion();
    m_ui->productNameLabel->setText(organisation);
    m_ui->versionLabel->setText(tr("Version") + QLatin1Char(' ') + version);

    // The update notice wins: with updated set, text, headline and windowTitle are ignored.
    if (updated) {
        m_ui->productNameLabel->setText(tr("%1 Sync updated successfully").arg(organisation));
        m_ui->helpLabel->setText(tr("Vellumo Sync successfully updated to version %1").arg(version));
        setWindowTitle(tr("Successful update"));
    } else if (!text.isEmpty()) {
        m_ui->productNameLabel->setText(headline);
        m_ui->versionLabel->hide();
        m_ui->helpLabel->setText(text);
        m_ui->label->setText(QStringLiteral("Click here to go to you folder"));
        setWindowTitle(windowTitle);
    } else {
        m_ui->helpLabel->setText(tr("Vellumo Sync is the local application of the Vellumo service. It keeps local "
                                    "files on your computers synced with Vellumo."));
        setWindowTitle(tr("About Vellumo Sync"));
    }
    updateLink();

    Utility::styleButton(m_ui->okButton, Utility::FlatBlueButton);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    // The window follows the layout's size hint and cannot be resized by hand; the fixed label
    // width keeps a long text from widening it.
    m_ui->verticalLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_ui->helpLabel->setFixedWidth(360);
}

HelpDialog::~HelpDialog() { delete m_ui; }

void HelpDialog::setWebAddress(const QString& address)
{
    m_webAddress = address;
    updateLink();
}

QString HelpDialog::helpAddress() const { return WebAddress::root(m_webAddress) + QStringLiteral("sync/help/"); }

void HelpDialog::updateLink()
{
    const QString address = helpAddress();
    const QString shown = address.left(address.size() - 1);
    m_ui->linkLabel->setText(QStringLiteral("<a href=\"%1\"><span style=\"text-decoration: underline; "
                                            "color:#0000ff;\">%2</span></a>")
                                 .arg(address.toHtmlEscaped(), shown.toHtmlEscaped()));
}

void HelpDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // The form's texts come back in the new language; the name, the version line and the logo stay as they are.
    const QString name = m_ui->productNameLabel->text();
    const QString version = m_ui->versionLabel->text();
    m_ui->retranslateUi(this);
    m_ui->productNameLabel->setText(name);
    m_ui->versionLabel->setText(version);
    m_ui->folderLabel->setText(QString());
}
