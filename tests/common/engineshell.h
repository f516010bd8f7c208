#ifndef VELLUMO_TESTS_COMMON_ENGINESHELL_H
#define VELLUMO_TESTS_COMMON_ENGINESHELL_H

#include "app/connectionkeeper.h"
#include "sync/syncfolder.h"
#include "tests/common/controllerfixture.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>

class PollThread;
class ServiceFixture;
class SyncController;
class User;
class VellumoUnthreaded;

// The engine as the program runs it, with the shell's part played around it: a login through the client fills the
// account profile, the user's sync folders are stored through the folder manager (or loaded from the database on a
// later start), the controller runs on the sync thread and the connectivity poll on a thread of its own. A lost
// connection pauses both transfer managers and the controller; when the poll sees the service again the uploads
// resume and, once they have, the controller is told and the sync restarts (the window's ConnectionKeeper).
class EngineShell : public QObject {
    Q_OBJECT
public:
    // Where the service is and whose account the engine logs in with.
    struct Peer {
        QUrl baseUrl;
        QUrl webUrl;
        QUrl aliveUrl;
        QString userName;
        QString ha1;
    };
    static Peer peerOf(ServiceFixture& service);

    // dataDir is the application folder the controller is given; the database lives where the process's home
    // points. The poll probes every pollInterval ms; a probe still running at the next tick counts as down, so the
    // interval leaves room for a loaded machine.
    EngineShell(const Peer& peer, const QString& dataDir, int pollInterval = 1000);
    ~EngineShell() override;

    // Logs in, makes the user (with the folders stored for it before), the controller and the poll; false, with
    // failure() saying which step, when one of them gets no answer.
    bool start();
    QString failure() const { return m_failure; }
    // A sync folder at localPath paired with the cloud folder cloudId at cloudPath, stored and added to the user.
    SyncFolder* addFolder(const QString& name, const QString& localPath, const QString& cloudPath,
        const QString& cloudId, SyncFolder::FolderMethod method = SyncFolder::ScheduledMethod,
        SyncFolder::FolderMode mode = SyncFolder::BidirectionalMode);
    QList<SyncFolder*> folders() const;

    SyncController* controller() { return m_controller; }
    ControllerRecorder& recorder() { return *m_recorder; }
    User* user() { return m_user.get(); }
    // Runs the call on the sync thread and waits for it.
    void onSyncThread(const std::function<void()>& call);

    // Starts a run of every folder and returns once a run has finished, nothing is queued, parked or active, the
    // connection is up again and no local watcher holds changes it has not handed on.
    bool runToQuiescence(int timeoutMs = 120000);
    // The same without starting a run (hotsync acts by itself).
    bool waitQuiet(int timeoutMs = 120000);
    // How often the shell took the connection for lost.
    int connectionLosses() const { return m_losses; }

private slots:
    void onInternetConnectionDown();
    void onInternetConnectionUp();

private:
    bool quietNow();
    bool login();
    bool fail(const QString& why)
    {
        m_failure = why;
        return false;
    }
    // A limit for an answer of the local service; a machine busy with sanitized tests in parallel can take long.
    static constexpr int loginWaitMs = 60000;

    Peer m_peer;
    QString m_dataDir;
    int m_pollInterval;
    VellumoUnthreaded* m_client = nullptr; // the shell's own, on this thread
    std::unique_ptr<User> m_user;
    PlainFolderModel m_model;
    SyncController* m_controller = nullptr;
    std::unique_ptr<ControllerRecorder> m_recorder;
    QList<QPointer<SyncFolder>> m_folders;
    PollThread* m_poll = nullptr;
    QThread m_pollThread;
    bool m_connectionLost = false;
    bool m_closing = false; // from the destructor on, the poll's reports are answered and ignored
    // The window's own handling of a lost and a returned connection, so the engine tests check the program's.
    ConnectionKeeper m_keeper;
    int m_losses = 0;
    QString m_failure;
};

#endif // VELLUMO_TESTS_COMMON_ENGINESHELL_H
