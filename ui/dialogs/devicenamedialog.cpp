/*
 * Asks for a device name and closes as accepted once the name is long enough. The OK button and
 * the Return key both lead to onOk(), which either shows an error and keeps the dialog open or
 * stores the name and accepts. The text field is the sole holder of the name, so getDeviceName()
 * returns whatever it contains, checked or not.
 */
#include "ui/dialogs/devicenamedialog.h"

#include "core/utility.h"
#include "store/user.h"
#include "ui/dialogs/ui_devicenamedialog.h"

#include <QKeyEvent>

DeviceNameDialog::DeviceNameDialog(User* user, bool showCancel, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen)
    , m_ui(new Ui_DeviceNameDialog)
    , m_user(user)
{
    m_ui->setupUi(this);
    connect(m_ui->btnOk, &QPushButton::clicked, this, &DeviceNameDialog::onOk);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    m_ui->lblDeviceDialog->setText(
        tr("Please name this computer, this will make it possible to distinguish all synced devices."));
    m_ui->txtDeviceName->setFocus();
    m_ui->txtDeviceName->installEventFilter(this);
    m_ui->btnCancel->setVisible(showCancel);
    // Return is handled by the filter alone: a default button would check the name a second time, and would
    // answer the keypad's Enter too.
    m_ui->btnOk->setAutoDefault(false);
    m_ui->btnCancel->setAutoDefault(false);
    setWindowTitle(QStringLiteral("Vellumo Device Name Dialog"));
    Utility::styleButton(m_ui->btnOk, Utility::SmallBlueButton);
    Utility::styleButton(m_ui->btnCancel, Utility::SmallBlueButton);
    setStyleSheet(QStringLiteral("QDialog { border: 1px solid #2f4d7d;border-radius: 5px;background: #fff; }"));
}

DeviceNameDialog::~DeviceNameDialog() { delete m_ui; }

void DeviceNameDialog::onOk()
{
    // Taken as typed: blanks count.
    const QString name = m_ui->txtDeviceName->text();
    // The length counts UTF-16 units: "abcd" has 4 and is refused, while five spaces pass.
    if (name.isEmpty()) {
        m_ui->lblError->setText(tr("Required field!"));
    } else if (name.size() < 5) {
        m_ui->lblError->setText(tr("At least 5 characters"));
    } else {
        // Without a user the dialog still accepts, and the caller can take the name from
        // getDeviceName(). With one, the name is stored before accept() so that code reacting to
        // the closing finds it there.
        if (m_user)
            m_user->setDeviceName(name);
        accept();
        return;
    }
    m_ui->txtDeviceName->setFocus();
}

bool DeviceNameDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The key is acted on but not consumed, so the field receives it as well.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return)
        onOk();
    return QDialog::eventFilter(watched, event);
}

QString DeviceNameDialog::getDeviceName() const { return m_ui->txtDeviceName->text(); }

void DeviceNameDialog::setDeviceName(const QString& name) { m_ui->txtDeviceName->setText(name); }

void DeviceNameDialog::setDeviceText(const QString& text) { m_ui->lblDeviceDialog->setText(text); }
