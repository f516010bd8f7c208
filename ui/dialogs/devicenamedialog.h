#ifndef VELLUMO_UI_DIALOGS_DEVICENAMEDIALOG_H
#define VELLUMO_UI_DIALOGS_DEVICENAMEDIALOG_H

#include <QDialog>
#include <QString>

class QEvent;
class Ui_DeviceNameDialog;
class User;

// Asks the user to name this computer (at least five characters, taken as typed) and stores the name in the
// user object. A frameless dialog; Return in the name field works like the button.
class DeviceNameDialog : public QDialog {
    Q_OBJECT
public:
    DeviceNameDialog(User* user, bool showCancel, QWidget* parent = nullptr);
    ~DeviceNameDialog() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    QString getDeviceName() const;
    void setDeviceName(const QString& name);
    void setDeviceText(const QString& text);

private slots:
    void onOk();

private:
    Ui_DeviceNameDialog* m_ui;
    User* m_user;
};

#endif // VELLUMO_UI_DIALOGS_DEVICENAMEDIALOG_H
