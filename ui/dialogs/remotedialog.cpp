/*
 * Fills a fixed-size question from the caller's texts and reports the answer through the dialog
 * result. OK accepts and Cancel closes, which QDialog turns into a rejection; the caller then
 * reads isFolderHotsync() while the dialog object still exists.
 */
#include "ui/dialogs/remotedialog.h"

#include "core/utility.h"
#include "ui/dialogs/ui_remotedialog.h"

#include <QFont>

// The resource file must be registered from a function outside any namespace.
static void initRemoteResources() { Q_INIT_RESOURCE(remote); }

namespace {

// Sized in pixels, so the text keeps its height whatever the screen's DPI setting.
QFont lucida(int pixels, bool bold)
{
    QFont font(QStringLiteral("Lucida Sans Unicode"));
    font.setPixelSize(pixels);
    if (bold)
        font.setWeight(QFont::Bold);
    return font;
}

}

RemoteDialog::RemoteDialog(QString& language, QString& message, QString& title, QString& extra, bool extraFlag,
    QString folderName, bool showSyncOption, QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui_RemoteDialog)
    , m_extra(extra)
    , m_extraFlag(extraFlag)
    , m_folderName(folderName)
{
    Q_UNUSED(language)
    initRemoteResources();
    m_ui->setupUi(this);
    m_ui->label->setFont(lucida(10, false));
    m_ui->chbSync->setFont(lucida(10, false));
    m_ui->productNameLabel->setFont(lucida(11, true));
    m_ui->chbSync->setVisible(showSyncOption);
    // Folder and device names come from the service; markup in them must not be interpreted.
    m_ui->productNameLabel->setTextFormat(Qt::PlainText);
    m_ui->label->setTextFormat(Qt::PlainText);
    m_ui->productNameLabel->setText(title);
    m_ui->label->setText(message);
    setWindowTitle(tr("Sync %1").arg(m_folderName));
    Utility::styleButton(m_ui->okButton, Utility::FlatBlueButton);
    Utility::styleButton(m_ui->btnCancel, Utility::FlatBlueButton);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &QDialog::close);
    // Ties the window to its size hint: a hidden checkbox leaves no gap and the user cannot resize
    // it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

RemoteDialog::~RemoteDialog() { delete m_ui; }

// Asks isHidden() and not isVisible(): once the dialog has closed, isVisible() is false for each
// child, while isHidden() is true only for a checkbox that was hidden itself.
bool RemoteDialog::isFolderHotsync() const { return !m_ui->chbSync->isHidden() && m_ui->chbSync->isChecked(); }

// The picture only decorates the question.
void RemoteDialog::on_folderLinkBtn_clicked() { }
