// Construction, the sync thread's set-up, user settings, logout and the start entry points.
#include "sync/synccontroller.h"

#include "core/clouddrive.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudprofile.h"
#include "service/remotewatcher.h"
#include "service/vellumorequest.h"
#include "store/favoriterejdbmanager.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/user.h"
#include "store/usermanager.h"
#include "sync/syncanalyzer.h"
#include "sync/syncfoldermanager.h"
#include "sync/syncfoldermodel.h"
#include "sync/syncremotemanager.h"
#include "transfer/downloadmanager.h"
#include "transfer/syncrequest.h"
#include "transfer/uploadmanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

// Builds the objects a sync run works with, queues folders for it and takes everything down again
// at logout. Start calls fill m_folderQueue and set m_state to SYNCING under m_mutex, then post
// beginRun, so the run itself begins later from the event loop of the controller's thread. onSetup
// creates the client and has to come before setupThis, whose watcher, remote manager and analyzer
// are handed that client. At logout the work under way is aborted first, then the helpers are
// released, the queues emptied and the user's folders dropped.
SyncController::SyncController(User* user, SyncFolderModel* folderModel, QObject* parent)
    : QObject(parent)
    , m_user(user)
    , m_folderModel(folderModel)
{
    // A queued connection copies its arguments into an event and finds their types by name.
    // Without these registrations Qt would print a warning and drop the call.
    qRegisterMetaType<SyncFolder*>("SyncFolder*");
    qRegisterMetaType<SyncRequest*>("SyncRequest*");
    qRegisterMetaType<LiveSyncMap>("LiveSyncMap");
    qRegisterMetaType<QList<CloudFileInfo*>>("QList<CloudFileInfo*>");
    qRegisterMetaType<QList<CloudFolder*>>("QList<CloudFolder*>");
    qRegisterMetaType<WebShareInviteType>("WebShareInviteType");
    qRegisterMetaType<CloudDrive*>("CloudDrive*");
    qRegisterMetaType<CloudFileInfo*>("CloudFileInfo*");
    // Whichever thread emits, these slots run on the sync thread.
    connect(this, &SyncController::removeFolderNow, this, &SyncController::onRemoveFolder, Qt::QueuedConnection);
    // Passing this as the context object ties the lambda to the controller's thread and ends the
    // connection when the controller is destroyed.
    connect(
        this, &SyncController::stopFolderNow, this, [this](SyncFolder* f) { onStopFolder(f); }, Qt::QueuedConnection);
    connect(this, &SyncController::startLoadingUserSettings, this, &SyncController::onLoadUserSettings,
        Qt::QueuedConnection);
    connect(this, &SyncController::checkFolderMemory, this, &SyncController::onCheckFolderMemory, Qt::QueuedConnection);
}

SyncController::~SyncController()
{
    // The client leaves its calls to their callers; ours that are still out go with it.
    if (m_client) {
        m_client->abortRequest(m_driveInfoRequest);
        m_client->abortRequest(m_removeListingRequest);
        // A QPointer turns null once its call has been deleted, so the loop never hands on a
        // dangling address.
        for (const QPointer<VellumoRequest>& call : qAsConst(m_unwatchedCalls))
            m_client->abortRequest(call.data());
    }
    // The timer is created without a parent, so nothing else would free it. Deleting a null
    // pointer does nothing, so helpers that were never set up need no test here.
    delete m_progressTimer;
    delete m_analyzer;
    delete m_remoteManager;
    delete m_remoteWatcher;
    delete m_removeListingEntry;
    // What waited for the end of a pass goes with us.
    qDeleteAll(m_releasedEntries);
    // deleteLater leaves the deletion to the event loop of the thread each object lives in, and
    // the QPointer skips those already destroyed.
    for (const QPointer<QObject>& object : qAsConst(m_releasedObjects)) {
        if (object)
            object->deleteLater();
    }
}

QString SyncController::threadId()
{
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16);
}

// Runs a member function later on the controller's thread. The call is queued even when the caller
// is already on that thread, so the slot cannot start before the caller has returned to the event
// loop.
void SyncController::post(void (SyncController::*slot)())
{
    QMetaObject::invokeMethod(
        this, [this, slot] { (this->*slot)(); }, Qt::QueuedConnection);
}

// ---- Set-up ----

void SyncController::onSetup()
{
    // m_client is created under the mutex because the setters look at it under the same mutex.
    QMutexLocker lock(&m_mutex);
    qDebug() << "onSetup() Thread: " << threadId();
    // An upload whose segment loses the connection only pauses, waiting for a resume; while the connectivity
    // poll still reaches the service nothing else would ever bring that resume. Reported like any other lost
    // connection of the sync thread, it makes the shell pause, wait for the service and resume the uploads.
    connect(UploadManager::getInstance(), &NetworkManager::connectionLost, this, &SyncController::connectionDown,
        Qt::UniqueConnection);
    DownloadManager::getInstance();
    // Set-up can run again. The client and its connections are made once only, and the upload
    // manager's connection above is kept single by its unique flag.
    if (!m_client) {
        m_client = new VellumoUnthreaded(this);
        connect(m_client, &VellumoUnthreaded::sendWebShareInvites, this, &SyncController::sendNewWebshareInvite);
        connect(m_client, &VellumoUnthreaded::authenticateError, this, &SyncController::authenticateError);
        connect(m_client, &VellumoUnthreaded::internetConnectionDown, this, &SyncController::connectionDown);
        connect(m_client, &VellumoUnthreaded::updateDriveInfo, this, &SyncController::onUpdateDriveInfo);
    }
    zeroCountersLocked();
    lock.unlock();
    setupTimers();
}

// Can be called repeatedly: the timer is created once, and one that is already running keeps its
// rhythm.
void SyncController::setupTimers()
{
    // A QTimer belongs to the thread that creates it and can only be started there, so this has to
    // run on the thread whose event loop will fire it.
    if (!m_progressTimer)
        m_progressTimer = new QTimer();
    if (!m_progressTimer->isActive()) {
        // A timer that was stopped is still connected when it comes through here again. Without
        // the unique flag each tick would then call onUpdateSyncProgress twice.
        connect(m_progressTimer, &QTimer::timeout, this, &SyncController::onUpdateSyncProgress, Qt::UniqueConnection);
        m_progressTimer->start(m_progressInterval);
    }
}

// Only posts the work, so the watcher and the managers are not yet built when this returns.
void SyncController::setupThis()
{
    qDebug() << "setupThis() Thread: " << threadId();
    post(&SyncController::onSetupSync);
}

void SyncController::onSetupSync()
{
    qDebug() << "onSetupSync() Thread: " << threadId();
    setupFileWatcher();
    setupObjects();
}

void SyncController::setupFileWatcher()
{
    qDebug() << "onPopulateFileWatcher() Thread: " << threadId();
    // The old watcher is cut off before it is deleted, so nothing it emits on the way out reaches
    // the controller.
    if (m_remoteWatcher) {
        disconnect(m_remoteWatcher, nullptr, this, nullptr);
        delete m_remoteWatcher;
        m_remoteWatcher = nullptr;
    }
    // Each user gets a file of their own: the user name "anna" gives anna.xml in the application
    // data folder. With no user the file name is just ".xml".
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/')
        + (m_user ? m_user->getUsername() : QString()) + QStringLiteral(".xml");
    m_remoteWatcher = new RemoteWatcher(m_client, path, QStringLiteral("quilm"), this);
    connect(m_remoteWatcher, &RemoteWatcher::folderChanged, this, &SyncController::onRemoteFolderChange);
    connect(m_remoteWatcher, &RemoteWatcher::fileChanged, this, &SyncController::onRemoteFileChange);
}

void SyncController::setupObjects()
{
    release(m_remoteManager);
    m_remoteManager = new SyncRemoteManager(m_client, this);
    // Tells the remote manager whether a transfer in progress touches a path. Each entry of
    // m_activeRequests is the head of a chain, so the inner loop follows getNextRequest to its
    // end, and only requests of the same folder count.
    m_remoteManager->setTouchCheck([this](SyncFolder* folder, const QString& path) {
        for (int i = 0; i < m_activeRequests.size(); ++i) {
            for (SyncRequest* r = m_activeRequests.at(i); r; r = r->getNextRequest()) {
                if (r->getSyncFolder() == folder && SyncRemoteManager::touches(r->getPath(), path))
                    return true;
            }
        }
        return false;
    });
    connect(m_remoteManager, &SyncRemoteManager::folderFetched, this, &SyncController::onRemoteFetched);
    connect(m_remoteManager, &SyncRemoteManager::folderFetchFailed, this, &SyncController::onRemoteFetchFailed);
    connect(m_remoteManager, &SyncRemoteManager::remoteFetchComplete, this, &SyncController::onRemoteFetchComplete);
    replaceAnalyzer(new SyncAnalyzer(m_client, m_user, this));
    // Passes the addresses of the controller's own four queues, not copies, so the analyzer sees
    // their current content.
    m_analyzer->setQueues(&m_normalRequests, &m_folderRequests, &m_activeRequests, &m_liveRequests);
    connect(m_analyzer, &SyncAnalyzer::fileSizeToBig, this, &SyncController::fileSizeToBig);
    connect(m_analyzer, &SyncAnalyzer::driveNotFound, this, &SyncController::driveNotFound);
    connect(m_analyzer, &SyncAnalyzer::driveIsWriteLocked, this, &SyncController::driveIsWriteLocked);
    connect(m_analyzer, &SyncAnalyzer::driveIsFull, this, &SyncController::driveIsFull);
    // Qt cannot detect duplicate lambda connections. That does no harm here, as the analyzer is a
    // new object on each set-up and starts with no connections.
    connect(m_analyzer, &SyncAnalyzer::sendRequest, this, [this](SyncRequest* r) { sendRequest(r, true); });
    connect(m_analyzer, &SyncAnalyzer::decrementCountersAndDelete, this, &SyncController::onDecrementCountersAndDelete);
}

void SyncController::setVellumoInfo(const QString& host, const QString& userAgent, const QString& appFolder,
    const QString& user, const QString& password, const QString& driveId)
{
    // The client and the managers belong to the sync thread: the change is carried there, as pause and resume
    // are, instead of being made under the feet of a running walk.
    if (QThread::currentThread() != thread()) {
        // The lambda captures the strings by value, so they outlive the caller's arguments. The
        // second entry finds itself on the right thread and falls through to the work below.
        QMetaObject::invokeMethod(
            this, [=] { setVellumoInfo(host, userAgent, appFolder, user, password, driveId); }, Qt::QueuedConnection);
        return;
    }
    QMutexLocker lock(&m_mutex);
    // Before onSetup there is no client, and the values are not kept here for later. A call made
    // that early reaches the two transfer managers only.
    if (m_client) {
        m_client->setHost(host);
        m_client->setDriveId(driveId);
        m_client->setUserAgent(userAgent);
        m_client->setAppFolderAbsPath(appFolder);
        m_client->setUser(user, password);
    }
    // The casts give the braced list a single element type, which the loop needs. The drive id and
    // the app folder go to the client alone.
    for (NetworkManager* manager : { static_cast<NetworkManager*>(UploadManager::getInstance()),
             static_cast<NetworkManager*>(DownloadManager::getInstance()) }) {
        manager->setHost(host);
        manager->setUserAgent(userAgent);
        manager->setUserInformation(user, password);
    }
}

void SyncController::setUploadSpeedLimit(qint64 speed, bool unlimited, bool useDefault)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [=] { setUploadSpeedLimit(speed, unlimited, useDefault); }, Qt::QueuedConnection);
        return;
    }
    QMutexLocker lock(&m_mutex);
    if (m_client)
        m_client->setUploadSpeedLimit(speed, unlimited, useDefault);
    // The manager takes the limit multiplied by 1024, while the client above gets the plain
    // number. A speed of 100 becomes 102400; with useDefault set the speed is ignored and 256000
    // is passed.
    UploadManager::getInstance()->setUploadSpeedLimit(useDefault ? 250 * 1024 : speed * 1024, unlimited);
}

// Not carried to the controller's thread like the two setters above: it changes one field, and the
// mutex is enough for that.
void SyncController::setConfigurationFolderId(const QString& id)
{
    QMutexLocker lock(&m_mutex);
    m_configurationFolderId = id;
}

// ---- User settings and logout ----

void SyncController::loadUserSettings()
{
    qDebug() << "Emitting loadUserSettings!";
    // The constructor connects this signal with a queued connection, so the loading runs on the
    // controller's thread and this call returns at once.
    emit startLoadingUserSettings();
}

// Tries the sources in a fixed order: the user database, then the older XML file, and if neither
// has the user, a new database entry. m_user must be set, as it is used without a test.
void SyncController::onLoadUserSettings()
{
    qDebug() << "onLoadUserSettings begin";
    if (UserManager::loadUser(m_user)) {
        UserManager::loadUserSyncFolders(m_user);
        qDebug() << "onLoadUserSettings - loaded SF from userDB: " << m_user->getFolderCount();
    } else if (m_user->canLoadUserFromXml()) {
        // The signal is sent with true before the migration and with false after it, so a listener
        // can show that it is in progress.
        emit migratingToDatabase(true);
        m_user->loadUserFromXml();
        QString path = m_user->getFilepath();
        // The rejected favorites have a file of their own beside the user's: anna.xml leads to
        // annafvxs.xml.
        path.replace(QStringLiteral(".xml"), QStringLiteral("fvxs.xml"));
        FavoriteRejDBManager::migrateXmlToDBRejFavorites(path);
        m_user->backupXmlFile();
        emit migratingToDatabase(false);
    } else {
        UserManager::addUser(m_user);
        qDebug() << "onLoadUserSettings - First login: " << m_user->getUsername();
    }
    // Comes after all three branches, so that the user's folders are already loaded when the model
    // sets itself up.
    if (m_folderModel)
        m_folderModel->setupVellumoSyncFolder();
    qDebug() << "onLoadUserSettings - done";
    // The argument is true when the user has no device name yet.
    emit loadUserInformationComplete(m_user->getDeviceName().isEmpty());
}

void SyncController::logOut()
{
    {
        // The block frees the mutex before abortAnalyzer, which takes it itself.
        QMutexLocker lock(&m_mutex);
        if (m_remoteWatcher)
            m_remoteWatcher->pauseHotsync();
        if (m_remoteManager)
            m_remoteManager->abort();
    }
    abortAnalyzer();
    // A pause in force at logout must not carry over to the next login.
    m_pausing = false;
    m_uploadsPaused = false;
    onLogOut();
}

// The order matters: the run is stopped first, then the helpers that feed it are released, and the
// folders go last, when no queue names them any more.
void SyncController::onLogOut()
{
    passEvents("onLogOut", AllThenOwnPosted);
    if (m_state != IDLE)
        onStop(true);
    if (m_remoteWatcher) {
        disconnect(m_remoteWatcher, nullptr, this, nullptr);
        release(m_remoteWatcher);
        m_remoteWatcher = nullptr;
    }
    if (m_remoteManager) {
        release(m_remoteManager);
        m_remoteManager = nullptr;
    }
    replaceAnalyzer(nullptr);
    UploadManager::getInstance()->resetManager();
    DownloadManager::getInstance()->resetManager();
    if (m_client) {
        // The client is kept for the next login, so only the two drive-info connections are
        // removed. Those made in onSetup have to stay, because onSetup makes them only together
        // with a new client.
        disconnect(m_client, &VellumoUnthreaded::driveInfoUpdated, this, &SyncController::onDriveInfoUpdated);
        disconnect(m_client, &VellumoUnthreaded::driveInfoFailed, this, &SyncController::onDriveInfoFailed);
        m_client->abortRequest(m_driveInfoRequest);
        m_driveInfoRequest = nullptr;
        m_takeAfterDriveInfo = false;
        m_client->logOut();
    }
    m_state = IDLE;
    {
        // The start calls and the getters use these two lists under the mutex, so they are emptied
        // under it too.
        QMutexLocker lock(&m_mutex);
        m_folderQueue.clear();
        m_activeFolders.clear();
    }
    m_folderRequests.clear();
    m_liveRequests.clear();
    m_normalRequests.clear();
    m_activeRequests.clear();
    m_pausedUploads.clear();
    ClearSyncFolders();
    emit logoutComplete();
}

void SyncController::ClearSyncFolders()
{
    cancelRetries();
    QMutexLocker lock(&m_mutex);
    m_listingFailures.clear();
    m_creationConflicts.clear();
    while (m_user && m_user->getFolderCount() > 0) {
        SyncFolder* folder = m_user->getFolder(0);
        // The folder leaves the user's list before it is released. announceMissingDrives depends
        // on this order, since it takes a folder's presence in the list as proof that the pointer
        // is still good.
        m_user->removeFolder(0);
        // A step that still holds it stops at its next look.
        if (folder->getSnapshot())
            folder->getSnapshot()->setAbort(true);
        releaseFolder(folder);
    }
}

// ---- Start entry points ----

bool SyncController::isQueuedOrActiveLocked(SyncFolder* folder) const
{
    // The caller must hold m_mutex, as for the other methods whose names end in Locked.
    return m_folderQueue.contains(folder) || m_activeFolders.contains(folder);
}

void SyncController::zeroCountersLocked() { m_counters = Counters(); }

// Clears what the last run left on the folder and puts it in the queue. It does not look for
// duplicates; callers check isQueuedOrActiveLocked first, under the same lock.
void SyncController::queueFolderLocked(SyncFolder* folder, bool prepend, const char* logText)
{
    qDebug() << logText << folder->getPath();
    // An earlier stop may have left the abort flag set, and the new run would then end at its
    // first look at it.
    folder->getSnapshot()->setAbort(false);
    folder->resetSyncCounters();
    // The window names what the last run left unsynced; a new run starts that count again.
    folder->clearFailedRequests();
    folder->resetRemoteFolder();
    folder->setHotsyncState(SyncFolder::NORMAL);
    // The GUI hears of both changes once the mutex is free.
    setMode(folder, SyncFolder::MODE_STARTED, false);
    // For a folder of another device, setMode and setState return without a change, so it is
    // queued with its old mode and state.
    setState(folder, SyncFolder::STATE_QUEUED, false);
    // Each prepended folder goes ahead of the one before it. With an empty queue, prepending A, B
    // and C gives C, B, A, while appending keeps A, B, C.
    if (prepend)
        m_folderQueue.prepend(folder);
    else
        m_folderQueue.append(folder);
}

bool SyncController::startSync()
{
    qDebug() << "startSync() Thread: " << threadId();
    return startFolders(StartAll);
}

bool SyncController::startScheduledSync()
{
    qDebug() << "startScheduledSync() Thread: " << threadId();
    return startFolders(StartScheduled);
}

bool SyncController::startIndexFolders()
{
    qDebug() << "startIndexFolders() Thread: " << threadId();
    return startFolders(StartIndex);
}

// Chooses and queues folders under the mutex, and leaves signals and posted calls until it is
// free. Returns true only if this call began a run; false can also mean that the folders joined
// one already going.
bool SyncController::startFolders(StartKind kind)
{
    QList<SyncFolder*> queued;
    QList<SyncFolder*> withoutDrive;
    bool started = false;
    {
        QMutexLocker lock(&m_mutex);
        // Every state other than SYNCING counts as needing a run, so a start during a pause begins
        // one and clears m_pausing.
        const bool runNeeded = m_state != SYNCING;
        const QList<SyncFolder*> folders = m_user ? m_user->getFolders() : QList<SyncFolder*>();
        for (SyncFolder* folder : folders) {
            if (folder->isInactivated() || folder->isOtherDeviceFolder())
                continue;
            // A folder whose drive is gone is reported, and the others still run.
            if (folder->getFolderType() != SyncFolder::FavoriteFolder && !folder->getDrive()) {
                withoutDrive << folder;
                continue;
            }
            if (kind == StartScheduled && folder->getFolderMethod() != SyncFolder::ScheduledMethod) {
                qDebug() << "Not a scheduled sync folder: " << folder->getPath();
                continue;
            }
            // Indexing takes the hotsync folders, plus those of another method whose last analysis
            // was aborted and has to be made up for.
            if (kind == StartIndex && folder->getFolderMethod() != SyncFolder::HotsyncMethod
                && !folder->getAnalyzeAborted()) {
                qDebug() << "Not an automatic sync folder, don't index this: " << folder->getPath();
                continue;
            }
            if (isQueuedOrActiveLocked(folder) || folder->getActiveSyncRequests() != 0)
                continue;
            // The new pass makes up for the aborted one. If the flag stayed set, the next index
            // start would pick the folder again whatever its method.
            if (kind == StartIndex)
                folder->setAnalyzeAborted(false);
            queueFolderLocked(folder, kind == StartIndex,
                kind == StartIndex ? "startIndexFolders:Adding folder to sync queue "
                                   : "startSync:Adding folder to sync queue ");
            queued << folder;
        }
        // Counters are zeroed only for a new run; folders that join a running one add to its
        // totals.
        if (!queued.isEmpty() && runNeeded) {
            zeroCountersLocked();
            m_state = SYNCING;
            m_pausing = false;
            started = true;
        }
    }
    if (kind == StartIndex)
        qDebug() << (started ? "startIndexFolders started!" : "startIndexFolders not started!");
    // Queued calls from one thread arrive in the order they were posted, so the folders are
    // announced as queued before beginRun takes the first of them.
    announceMissingDrives(withoutDrive);
    announceFolders(queued);
    if (started)
        post(&SyncController::beginRun);
    return started;
}

// Returns true only when a new run was needed. False covers a refused folder as well as one added
// to a running sync, so it does not by itself mean failure.
bool SyncController::startSyncFolder(SyncFolder* folder)
{
    if (!folder)
        return false;
    bool runNeeded = false;
    {
        QMutexLocker lock(&m_mutex);
        // A folder of another device may be started here even when inactivated, whereas
        // startFolders passes over all such folders.
        if ((folder->isInactivated() && !folder->isOtherDeviceFolder()) || isQueuedOrActiveLocked(folder)
            || folder->getActiveSyncRequests() > 0)
            return false;
        runNeeded = m_state != SYNCING;
        queueFolderLocked(folder, false, "startSyncFolder: Adding folder to sync queue ");
        if (runNeeded) {
            zeroCountersLocked();
            m_state = SYNCING;
            m_pausing = false;
        }
    }
    announceFolders({ folder });
    // With a run already going, the queue only needs another look, so takeNextSyncFolder is posted
    // instead of beginRun and the counters stay as they are.
    post(runNeeded ? &SyncController::beginRun : &SyncController::takeNextSyncFolder);
    return runNeeded;
}

void SyncController::announceFolders(const QList<SyncFolder*>& folders)
{
    if (folders.isEmpty())
        return;
    // The lambda holds its own copy of the list, but a folder may be gone by the time it runs. The
    // pointer is therefore only compared with the queues until it has been found there.
    QMetaObject::invokeMethod(
        this,
        [this, folders] {
            for (SyncFolder* folder : folders) {
                {
                    QMutexLocker lock(&m_mutex);
                    if (!isQueuedOrActiveLocked(folder))
                        continue;
                }
                // Emitted outside the lock, so that a directly connected slot can call a getter
                // that takes the mutex.
                emit updateFolder(folder);
            }
        },
        Qt::QueuedConnection);
}

void SyncController::announceMissingDrives(const QList<SyncFolder*>& folders)
{
    if (folders.isEmpty())
        return;
    // These folders were never queued, so the user's own list decides here whether they still
    // exist.
    QMetaObject::invokeMethod(
        this,
        [this, folders] {
            for (SyncFolder* folder : folders) {
                {
                    // Folders are freed on this thread, and taken off the user's list first.
                    QMutexLocker lock(&m_mutex);
                    if (!m_user || !m_user->getFolders().contains(folder))
                        continue;
                }
                emit driveNotFound(folder);
            }
        },
        Qt::QueuedConnection);
}

// Swaps the pointer under the mutex and releases the old analyzer after it. abortAnalyzer holds
// the same mutex, so it meets either the old one before its release or the new one. Pass null to
// leave none in place.
void SyncController::replaceAnalyzer(SyncAnalyzer* analyzer)
{
    SyncAnalyzer* old = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        old = m_analyzer;
        m_analyzer = analyzer;
    }
    release(old);
}

void SyncController::abortAnalyzer()
{
    // Held while aborting: the sync thread cannot let go of the analyzer in between.
    QMutexLocker lock(&m_mutex);
    if (m_analyzer)
        m_analyzer->Abort();
}

// ---- Shared folder-state rules ----

void SyncController::setMode(SyncFolder* folder, SyncFolder::SyncMode mode, bool notify)
{
    // Setting the mode a folder already has changes nothing, so a second MODE_DONE in a row does
    // not renew the last sync time.
    if (!folder || folder->isOtherDeviceFolder() || folder->getSyncMode() == mode)
        return;
    folder->setMode(mode);
    // Done records the success and its time. Idle takes back the success flag but leaves the time
    // of the last sync as it was.
    if (mode == SyncFolder::MODE_DONE) {
        folder->setHasSynchronized(true);
        folder->setLastSyncTime(QDateTime::currentDateTime());
    } else if (mode == SyncFolder::MODE_IDLE) {
        folder->setHasSynchronized(false);
    }
    if (notify)
        emit updateFolder(folder);
}

void SyncController::setState(SyncFolder* folder, SyncFolder::SyncState state, bool notify)
{
    if (!folder || folder->isOtherDeviceFolder() || folder->getFolderState() == state)
        return;
    folder->setFolderState(state);
    if (state == SyncFolder::STATE_SYNCING) {
        // Work planned while paused or offline must not end the pause or the connection-lost state behind the
        // transfer managers' backs; it waits like any other request then.
        int idle = IDLE;
        // The exchange succeeds only if the state is still IDLE at that instant. On failure it
        // writes the actual state into idle, which is why a local variable is needed; the value is
        // not used afterwards.
        m_state.compare_exchange_strong(idle, SYNCING);
    } else if (state == SyncFolder::STATE_DONE) {
        SyncFolderManager::updateSyncFolder(folder, QString());
    } else if (state == SyncFolder::STATE_IDLE) {
        folder->setHasSynchronized(false);
    }
    if (notify)
        emit updateFolder(folder);
}

// ---- Readers ----

QList<SyncFolder*> SyncController::getFolderQueue()
{
    // Returns a copy, so the caller can loop over it without the lock. The folders themselves are
    // shared and may be released meanwhile.
    QMutexLocker lock(&m_mutex);
    return m_folderQueue;
}

QList<SyncFolder*> SyncController::getActiveFolders()
{
    QMutexLocker lock(&m_mutex);
    return m_activeFolders;
}

SyncController::Counters SyncController::getCounters()
{
    // The whole struct is copied under one lock, so its numbers belong to the same moment.
    QMutexLocker lock(&m_mutex);
    return m_counters;
}

// Replaces all the counters at once. The lock covers this call alone: a change made between a
// caller's getCounters and its setCounters is overwritten.
void SyncController::setCounters(const Counters& counters)
{
    QMutexLocker lock(&m_mutex);
    m_counters = counters;
}
