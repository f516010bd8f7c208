#include "tests/common/engineshell.h"

#include "core/clouddrive.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "service/pollthread.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/dbtransaction.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/user.h"
#include "sync/filewatcher.h"
#include "sync/synccontroller.h"
#include "sync/syncfoldermanager.h"
#include "tests/common/servicefixture.h"
#include "transfer/downloadmanager.h"
#include "transfer/uploadmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

EngineShell::Peer EngineShell::peerOf(ServiceFixture& service)
{
    return { service.service().baseUrl(), service.service().webUrl(), service.service().aliveUrl(),
        ServiceFixture::userName, service.ha1() };
}

EngineShell::EngineShell(const Peer& peer, const QString& dataDir, int pollInterval)
    : m_peer(peer)
    , m_dataDir(dataDir)
    , m_pollInterval(pollInterval)
{
    m_pollThread.setObjectName(QStringLiteral("poll"));
}

EngineShell::~EngineShell()
{
    // A loss report blocks the poll thread until this thread answers it, so this thread must not block on the poll
    // thread in turn: the poll is stopped and freed as its thread ends, and a report sent before the stop is
    // answered (as a no-op) while this thread waits for that end.
    m_closing = true;
    if (m_poll) {
        m_poll->stopPoll();
        connect(&m_pollThread, &QThread::finished, m_poll, &QObject::deleteLater);
        m_poll = nullptr;
    }
    m_pollThread.quit();
    while (!m_pollThread.wait(20))
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_recorder.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The folders and their watchers belong to the sync thread; so does the controller. The user's go with it.
    const QList<QPointer<SyncFolder>> folders = m_folders;
    SyncController* c = m_controller;
    m_controller = nullptr;
    User* user = m_user.release();
    const auto release = [c, user, folders] {
        if (c) {
            c->onStop(true, true);
            delete c;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete user;
        for (const QPointer<SyncFolder>& folder : folders)
            delete folder.data();
        // The sync thread outlives this engine: a write burst its last requests opened would otherwise still be
        // open when the next engine's set-up deletes the database, and take that engine's first writes with it.
        DBBurst::end();
    };
    if (c)
        ControllerFixture::releaseOnSyncThread(release);
    else
        release();
    delete m_client;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool EngineShell::login()
{
    m_client = new VellumoUnthreaded();
    m_client->setHost(m_peer.baseUrl.toString());
    m_client->setWebAddress(m_peer.webUrl.toString());
    m_client->setUserAgent(QStringLiteral("Vellumo Sync 1.11.9 MAC"));
    m_client->setUser(m_peer.userName, m_peer.ha1);
    bool loggedIn = false;
    QSignalSpy failed(m_client, &VellumoUnthreaded::loginFailed);
    connect(m_client, &VellumoUnthreaded::connectStatus, this, [&](int status) { loggedIn = loggedIn || status == 2; });
    CloudProfile::getInstance()->clear();
    VellumoRequest* request = m_client->login(m_peer.userName, m_peer.ha1, QString());
    const bool answered = QTest::qWaitFor([&] { return loggedIn || !failed.isEmpty(); }, loginWaitMs);
    disconnect(m_client, &VellumoUnthreaded::connectStatus, this, nullptr);
    // The caller owns the call; the client is done with it once it has answered.
    if (request && answered)
        request->deleteLater();
    if (!answered || !loggedIn)
        return false;
    m_client->setUserId(CloudProfile::getInstance()->getProperty(CloudProfile::userid));
    return true;
}

bool EngineShell::start()
{
    if (!login())
        return fail(QStringLiteral("the login got no answer or was refused"));
    const QString userId = CloudProfile::getInstance()->getProperty(CloudProfile::userid);
    CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
    if (userId.isEmpty() || !drive)
        return fail(QStringLiteral("the login loaded no user id or no home drive"));
    m_user = std::make_unique<User>();
    m_user->setUserId(userId);
    m_user->setUsername(m_peer.userName);
    m_controller = new SyncController(m_user.get(), &m_model);
    m_keeper.setController(m_controller);
    m_controller->setListingRetryDelay(50);
    m_controller->moveToThread(ControllerFixture::syncThread());
    m_recorder = std::make_unique<ControllerRecorder>(m_controller, false);
    // The controller answers on the sync thread, maybe before this thread starts waiting: a spy's wait() would
    // miss an answer given before it began, so the answer is a flag this thread polls (shared, so that an answer
    // given as the wait gives up still has its flag).
    const auto loaded = std::make_shared<std::atomic<bool>>(false);
    const QMetaObject::Connection loadedConnection = connect(m_controller,
        &SyncController::loadUserInformationComplete, m_controller, [loaded] { *loaded = true; }, Qt::DirectConnection);
    onSyncThread([this] { m_controller->onSetup(); });
    m_controller->setVellumoInfo(m_peer.baseUrl.toString(), QStringLiteral("Vellumo Sync 1.11.9 MAC"), m_dataDir,
        m_peer.userName, m_peer.ha1, drive->getFolderId());
    m_controller->setUploadSpeedLimit(0, true, false);
    onSyncThread([this, userId] {
        m_controller->getClient()->setUserId(userId);
        m_controller->onSetupSync();
    });
    // The folders stored on an earlier start come back from the database.
    m_controller->loadUserSettings();
    const bool answered = QTest::qWaitFor([loaded] { return loaded->load(); }, loginWaitMs);
    disconnect(loadedConnection);
    if (!answered)
        return fail(QStringLiteral("the controller loaded no user information"));
    onSyncThread([this] {
        for (SyncFolder* folder : m_user->getFolders()) {
            m_folders << folder;
            connect(folder, &SyncFolder::fileChanged, m_controller, &SyncController::onLocalFileChange);
            connect(folder, &SyncFolder::directoryChanged, m_controller, &SyncController::onLocalFolderChange);
            folder->setupFileWatcher();
        }
    });

    m_poll = new PollThread();
    m_poll->setAliveUrl(m_peer.aliveUrl);
    m_poll->setInterval(m_pollInterval);
    m_poll->moveToThread(&m_pollThread);
    connect(m_poll, &PollThread::ConnectionDown, this, &EngineShell::onInternetConnectionDown,
        Qt::BlockingQueuedConnection);
    connect(m_poll, &PollThread::ConnectionUp, this, &EngineShell::onInternetConnectionUp, Qt::QueuedConnection);
    connect(m_client, &VellumoUnthreaded::internetConnectionDown, m_poll, &PollThread::syncRequestFailed,
        Qt::QueuedConnection);
    connect(
        m_controller, &SyncController::connectionDown, m_poll, &PollThread::syncRequestFailed, Qt::QueuedConnection);
    connect(m_controller, &SyncController::connectionDown, this, &EngineShell::onInternetConnectionDown,
        Qt::QueuedConnection);
    m_pollThread.start();
    QMetaObject::invokeMethod(m_poll, &PollThread::StartPoll, Qt::QueuedConnection);
    return true;
}

SyncFolder* EngineShell::addFolder(const QString& name, const QString& localPath, const QString& cloudPath,
    const QString& cloudId, SyncFolder::FolderMethod method, SyncFolder::FolderMode mode)
{
    QDir().mkpath(localPath);
    SyncFolder* folder = nullptr;
    onSyncThread([&] {
        folder = new SyncFolder(localPath, cloudPath);
        folder->setName(name);
        folder->setFolderMethod(method);
        folder->setFolderMode(mode);
        folder->setInactivated(false);
        folder->getSnapshot()->setFolderId(cloudId);
        folder->getSnapshot()->getRoot()->setVellumoFolderId(cloudId);
        folder->getSnapshot()->getRoot()->setState(SnapshotEntry::Finished);
        Utility::createLocalFolderIdFile(localPath, cloudId, name);
        SyncFolderManager::addSyncFolder(folder);
        SnapshotEntryManager::updateSnapshotEntry(folder->getSnapshot()->getRoot(), cloudId);
        m_user->addFolderAtPos(folder, m_user->getFolderCount());
        m_folders << folder;
        connect(folder, &SyncFolder::fileChanged, m_controller, &SyncController::onLocalFileChange);
        connect(folder, &SyncFolder::directoryChanged, m_controller, &SyncController::onLocalFolderChange);
        folder->setupFileWatcher();
    });
    return folder;
}

QList<SyncFolder*> EngineShell::folders() const
{
    QList<SyncFolder*> out;
    for (const QPointer<SyncFolder>& folder : m_folders) {
        if (folder)
            out << folder.data();
    }
    return out;
}

void EngineShell::onSyncThread(const std::function<void()>& call)
{
    QMetaObject::invokeMethod(m_controller, call, Qt::BlockingQueuedConnection);
}

// ---- the shell's part around a lost connection ----

void EngineShell::onInternetConnectionDown()
{
    if (m_closing || m_connectionLost)
        return;
    m_connectionLost = true;
    ++m_losses;
    m_keeper.lost();
}

void EngineShell::onInternetConnectionUp()
{
    if (m_closing || !m_connectionLost)
        return;
    m_connectionLost = false;
    m_keeper.back();
}

// ---- quiescence ----

bool EngineShell::quietNow()
{
    if (m_connectionLost || m_keeper.isAwaitingResume())
        return false;
    bool quiet = false;
    onSyncThread([&] {
        SyncController* c = m_controller;
        quiet = c->getState() == SyncController::IDLE && !c->isRestarting() && c->getFolderQueue().isEmpty()
            && c->getActiveFolders().isEmpty() && c->getActiveRequests()->isEmpty() && c->getNormalRequests()->isEmpty()
            && c->getFolderRequests()->isEmpty() && c->getLiveRequests()->isEmpty() && c->getPausedUploads()->isEmpty();
        for (SyncFolder* folder : m_user->getFolders()) {
            FileWatcher* watcher = folder->getFileWatcher();
            if (watcher && watcher->hasPendingChanges())
                quiet = false;
        }
    });
    return quiet;
}

bool EngineShell::waitQuiet(int timeoutMs)
{
    // Two looks in a row with this thread's events taken in between: a change the disk reported just before the
    // first look has reached its watcher by the second.
    return QTest::qWaitFor(
        [this] {
            if (!quietNow())
                return false;
            QCoreApplication::processEvents();
            return quietNow();
        },
        timeoutMs);
}

bool EngineShell::runToQuiescence(int timeoutMs)
{
    const int finished = m_recorder->count(QStringLiteral("syncFinished()"));
    if (!m_controller->startSync())
        return false;
    if (!QTest::qWaitFor([&] { return m_recorder->count(QStringLiteral("syncFinished()")) > finished; }, timeoutMs))
        return false;
    const bool quiet = waitQuiet(timeoutMs);
    QCoreApplication::processEvents();
    return quiet;
}
