#ifndef VELLUMO_TESTS_COMMON_CONTROLLERFIXTURE_H
#define VELLUMO_TESTS_COMMON_CONTROLLERFIXTURE_H

#include "sync/syncfolder.h"
#include "sync/syncfoldermodel.h"
#include "tests/common/servicefixture.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <utility>

class QThread;
class SyncController;
class User;

// The folder model's face as the controller sees it, remembering the calls.
class PlainFolderModel : public SyncFolderModel {
public:
    void setupVellumoSyncFolder() override { calls << QStringLiteral("setup"); }
    void removeFolder(SyncFolder* folder) override
    {
        calls << QStringLiteral("remove ") + folder->getName();
        if (forwardTo)
            forwardTo->removeFolder(folder);
        else
            folder->setFolderState(SyncFolder::STATE_REMOVING);
    }
    void removeFolderIds(const QString& path, const QString& name) override
    {
        Q_UNUSED(path)
        calls << QStringLiteral("ids ") + name;
    }
    QStringList calls;
    // A test's real folder model, which then takes the removals (after they are remembered).
    SyncFolderModel* forwardTo = nullptr;
};

// Lines of what the controller told the main window, collected on the test's thread: "syncFinished()",
// "driveNotFound(A)", "connectionDown()". Folders are named by their names; progress, elapsed-time and folder
// updates are left out unless asked for.
class ControllerRecorder : public QObject {
    Q_OBJECT
public:
    ControllerRecorder(SyncController* controller, bool withUpdates);
    ~ControllerRecorder() override;
    QStringList lines;
    int count(const QString& line) const { return lines.count(line); }

private:
    template <typename Signal, typename Slot> void keep(SyncController* controller, Signal signal, Slot slot)
    {
        m_connections << connect(controller, signal, this, std::move(slot), Qt::QueuedConnection);
    }
    QList<QMetaObject::Connection> m_connections;
};

// A development service with one account, its profile loaded, a user, a temporary home and a sync controller set
// up on a sync thread of its own, as the main window sets it up after a login. The sync thread is one for the
// whole test program: the transfer managers are made on it once and stay there.
class ControllerFixture {
public:
    ControllerFixture();
    ~ControllerFixture();
    bool start(int listingRetryDelay = 50);

    ServiceFixture& fixture() { return *m_service; }
    DevService& service() { return m_service->service(); }
    DevModel& model() { return m_service->service().model(); }
    QString rootId() const { return m_service->rootId(QStringLiteral("quilm")); }
    SyncController* controller() { return m_controller; }
    User* user() { return m_user.get(); }
    PlainFolderModel& folderModel() { return m_model; }
    ControllerRecorder& recorder() { return *m_recorder; }
    QString dir() const { return m_dir.path(); }

    // A sync folder "name" at dir()/name paired with a new cloud folder of that name below the drive's root,
    // stored, active and appended to the user's list. cloudPath overrides "quilm://" + name (no cloud folder is
    // made then).
    SyncFolder* addFolder(const QString& name, SyncFolder::FolderMethod method = SyncFolder::HotsyncMethod,
        SyncFolder::FolderMode mode = SyncFolder::BidirectionalMode, const QString& cloudPath = QString());
    // Frees the folder with the fixture's own, after the controller stopped (a folder the test made itself).
    void own(SyncFolder* folder) { m_folders << folder; }
    // Runs the call on the sync thread and waits for it.
    void onSyncThread(const std::function<void()>& call);
    // Lets every call posted to the sync thread so far run, and what they posted back.
    void flush();
    // Waits until the controller is idle with nothing queued (after a syncFinished, or at once when idle).
    bool waitIdle(int timeoutMs = 30000);
    // Loads the profile from the service's model again (after a drive changed there).
    void reloadProfile();
    static QThread* syncThread();
    // Runs the call on the sync thread between two of its events and waits for it: never inside a controller's
    // own pass through the event loop, where a teardown would free what the interrupted call still uses.
    static void releaseOnSyncThread(const std::function<void()>& release);
    // Isolates the test program in home, gives this device its client id and collects the messages
    // (testsupport::takeLog).
    static bool setUpProgram(const QTemporaryDir& home);

private:
    std::unique_ptr<ServiceFixture> m_service;
    std::unique_ptr<User> m_user;
    PlainFolderModel m_model;
    SyncController* m_controller = nullptr;
    std::unique_ptr<ControllerRecorder> m_recorder;
    QList<QPointer<SyncFolder>> m_folders;
    QTemporaryDir m_dir;
};

#endif // VELLUMO_TESTS_COMMON_CONTROLLERFIXTURE_H
