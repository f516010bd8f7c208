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
    m_ui->label->setTextFormat(Qt::PlainText);
    m_ui->label->setWordWrap(true);
    m_ui->label->setText(text);

    m_linkLabel = new QLabel(m_ui->verticalLayoutWidget);
    m_linkLabel->setObjectName(QStringLiteral("linkLabel"));
    m_linkLabel->setTextFormat(Qt::RichText);
    m_linkLabel->setText(linkText);
    m_linkLabel->setOpenExternalLinks(true);
    m_linkLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);

    Utility::styleButton(m_ui->btnOK, Utility::FlatBlueButton);
    connect(m_ui->btnOK, &QPushButton::clicked, this, &DriveAlmostFullDialog::okClicked);
    m_ui->verticalLayout->addWidget(m_linkLabel);
}

DriveAlmostFullDialog::~DriveAlmostFullDialog() { delete m_ui; }

void DriveAlmostFullDialog::okClicked() { accept(); }
