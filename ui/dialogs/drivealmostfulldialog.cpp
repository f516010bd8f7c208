/*
 * Shows a message and a link line above or below each other in the form's layout, and closes as
 * accepted on OK.
 */
#include "ui/dialogs/drivealmostfulldialog.h"

#include "core/utility.h"
#include "ui/dialogs/ui_drivealmostfulldialog.h"

DriveAlmostFullDialog::DriveAlmostFullDialog(
    QWidget* parent, const QString& title, const QString& text, const QString& linkText)
    : QDialog(parent)
    , m_ui(new Ui_DriveAlmostFullDialog)
{
    m_ui->setupUi(this);
    m_ui->btnOK->setDefault(true);
    setWindowTitle(title);
    // Set before the text so that angle brackets in it appear literally instead of being read as
    // markup.
    m_ui->label->setTextFormat(Qt::PlainText);
    m_ui->label->setWordWrap(true);
    m_ui->label->setText(text);

    // The label is not part of the form; its parent widget frees it.
    auto* linkLabel = new QLabel(m_ui->verticalLayoutWidget);
    linkLabel->setObjectName(QStringLiteral("linkLabel"));
    linkLabel->setTextFormat(Qt::RichText);
    linkLabel->setText(linkText);
    // Clicked links go straight to the desktop's handler instead of raising linkActivated.
    linkLabel->setOpenExternalLinks(true);
    linkLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);

    Utility::styleButton(m_ui->btnOK, Utility::FlatBlueButton);
    connect(m_ui->btnOK, &QPushButton::clicked, this, &DriveAlmostFullDialog::okClicked);
    m_ui->verticalLayout->addWidget(linkLabel);
}

DriveAlmostFullDialog::~DriveAlmostFullDialog() { delete m_ui; }

void DriveAlmostFullDialog::okClicked() { accept(); }
