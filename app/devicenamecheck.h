#ifndef VELLUMO_APP_DEVICENAMECHECK_H
#define VELLUMO_APP_DEVICENAMECHECK_H

#include <QByteArray>
#include <QObject>
#include <QString>

class ConfigurationManager;
class User;
class VellumoUnthreaded;

// The main window's side of the device name and of the device document's upload: the once-per-login check of
// the stored name (a name another device owns gets the next number; a failing check tries again after a pause),
// the check of a name typed on the name page (a rename removes the old document only once the new name is
// accepted), and the retry of an upload that lost the connection. Only a check that this object started and
// that still waits moves anything on. GUI thread only.
//
// Given a client it listens to the manager and the client itself and sends a lost upload again; the main window
// gives none, forwards its own slots and decides itself how the retry due is sent.
class DeviceNameCheck : public QObject {
    Q_OBJECT
public:
    DeviceNameCheck(ConfigurationManager* manager, VellumoUnthreaded* client, User* user, QObject* parent = nullptr);

    // The pause before a failed login check or a lost upload is tried again (5000 ms).
    void setRetryDelay(int ms) { m_retryDelay = ms; }
    void startLoginCheck();
    void checkTypedName(const QString& name, bool renaming);
    // The user left the name page: the typed name's answer, when it comes, changes nothing.
    void cancelTypedCheck();
    bool isLoginCheckPending() const { return m_mode == LoginCheck; }
    bool isWaiting() const { return m_mode != Idle; }

signals:
    void loginCheckDone();
    void typedNameAccepted(QString name, bool renaming);
    void typedNameTaken();
    void typedNameFailed();
    // The pause after an upload that lost the connection has passed.
    void uploadRetryDue();

public slots:
    void onDeviceNameOk(QString unused);
    void onCheckDeviceNameFailed();
    void onDeviceTakenLoaded(QByteArray response);
    void onConfigCreateFailed(bool internetConnectionLost, bool driveWriteLocked);

private:
    enum Mode { Idle, LoginCheck, TypedCheck };
    void accepted();

    ConfigurationManager* m_manager;
    User* m_user;
    Mode m_mode = Idle;
    QString m_typedName;
    QString m_oldName;
    bool m_renaming = false;
    int m_retryDelay = 5000;
};

#endif // VELLUMO_APP_DEVICENAMECHECK_H
