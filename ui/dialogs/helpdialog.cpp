#include "ui/dialogs/helpdialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HelpDialog::HelpDialog(bool, const QString&, const QString&, const QString&, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("HelpDialog"));
    setStyleSheet(QStringLiteral("QDialog {background-color: white;}"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(11, 11, 11 + 11, 11);

    m_productNameLabel = new QLabel(this);
    m_productNameLabel->setObjectName(QStringLiteral("productNameLabel"));
    QFont nameFont(QStringLiteral("Tahoma"));
    nameFont.setPixelSize(13);
    nameFont.setWeight(75);
    m_productNameLabel->setFont(nameFont);
    m_versionLabel = new QLabel(this);
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    m_helpLabel = new QLabel(this);
    m_helpLabel->setObjectName(QStringLiteral("helpLabel"));
    m_helpLabel->setWordWrap(true);
    QFont textFont(QStringLiteral("Tahoma"));
    textFont.setPixelSize(11);
    m_versionLabel->setFont(textFont);
    m_helpLabel->setFont(textFont);
    for (QLabel* label : { m_productNameLabel, m_versionLabel, m_helpLabel })
        label->setTextFormat(Qt::PlainText);

    m_okButton = new QPushButton(this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setFlat(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);

    layout->addWidget(m_productNameLabel);
    layout->addWidget(m_versionLabel);
    layout->addSpacing(8);
    layout->addWidget(m_helpLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_helpLabel->setFixedWidth(360);
    retranslateUi();
}

HelpDialog::~HelpDialog() = default;

void HelpDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
}

void HelpDialog::retranslateUi()
{
    setWindowTitle(tr("About Vellumo Sync"));
    m_productNameLabel->setText(QCoreApplication::organizationName());
    m_versionLabel->setText(tr("Version") + QLatin1Char(' ') + QCoreApplication::applicationVersion());
    m_helpLabel->setText(tr("Vellumo Sync is the local application of the Vellumo service. It keeps local files on "
                            "your computers synced with Vellumo."));
    m_okButton->setText(tr("OK"));
}
