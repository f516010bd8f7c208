#ifndef VELLUMO_SYNC_SYNCCONTROLLER_H
#define VELLUMO_SYNC_SYNCCONTROLLER_H

#include "core/livesyncmap.h"
#include "service/vellumounthreaded.h"
#include "sync/syncfolder.h"
#include "sync/syncrequestqueue.h"

#include <QDomElement>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>

class CloudDrive;
class CloudFileInfo;
class CloudFolder;
class QTimer;
class RemoteWatcher;
class Snapshot;
class SnapshotEntry;
class SyncAnalyzer;
class SyncEvent;
class SyncFolderModel;
class SyncRemoteManager;
class SyncRequest;
class User;
class VellumoRequest;

// The sync engine's driver. Made on the GUI thread, moved to the sync thread; takes the queued sync folders one at
// a time, has their remote trees listed step by step, each listed folder analysed and the planned requests run one
// at a time, and keeps hotsync folders current from the notification ports and the local watchers.
//
// Threads: the GUI thread calls the entry points, the pause and stop calls, the connection handlers and the elapsed
// tick; they change shared state under m_mutex and post the real work to the sync thread. Everything else runs on
// the sync thread. m_mutex is not recursive: nothing that holds it calls a member that takes it, and nothing is
// emitted while it is held (a directly connected GUI slot could call back in). Folder pointers are emitted from the
// sync thread only, where folders are released: a GUI-thread caller hands its folders to announceFolders.
//
// Passes through the event loop: the hotsync analysis, the listed step, the request loop, the stops and the logout
// take pending events in while they (or the analyzer below them) hold folders, snapshot entries and requests, and
// a logout, a removal, a stop or a reset of a folder's tree may run in such a pass. The rule: nothing the
// controller lets go of is freed before the sync thread is back in its own loop with no controller call under way.
// A removed or logged-out folder, a request taken off the queues, the objects a logout drops and the entries taken
// out of a tree (a reset, a missing cloud item) leave every list and tree at once and are freed only then (release,
// releaseFolder, resetTree). A caller coming out of a pass therefore holds live objects; the steps it goes on to
// take ask shouldAbort, which stops at a released folder as at a stopped one.
class SyncController : public QObject {
    Q_OBJECT

public:
    enum State : int { SYNCING = 0, IDLE = 1, PAUSED = 2, CONNECTION_LOST = 3, RESUMING = 4 };

    // The run counters, read and written only under the controller's mutex.
    struct Counters {
        qint64 elapsedSeconds = 0;
        qint64 syncSpeed = 0;
        qint64 totalSyncSize = 0;
        qint64 totalSizeRemaining = 0;
        qint64 totalFiles = 0;
        qint64 totalCompleted = 0;
        qint64 completedAtLastSample = 0;
    };

    static const int defaultProgressInterval = 1000; // ms
    static const int defaultLockedFilesRecheck = 120000; // ms
    static const int defaultListingRetryDelay = 5000; // ms, doubled after each failure of the same folder
    static const int listingFailureLimit = 3;

    SyncController(User* user, SyncFolderModel* folderModel, QObject* parent = nullptr);
    ~SyncController() override;

    // GUI thread.
    void setupThis();
    void setVellumoInfo(const QString& host, const QString& userAgent, const QString& appFolder, const QString& user,
        const QString& password, const QString& driveId);
    void setUploadSpeedLimit(qint64 speed, bool unlimited, bool useDefault);
    void setConfigurationFolderId(const QString& id);
    void loadUserSettings();
    bool startSync();
    bool startScheduledSync();
    bool startSyncFolder(SyncFolder* folder);
    bool startIndexFolders();
    bool Pause();
    bool Resume();
    bool isPausing() const;
    bool isPaused();
    bool restartSync();
    void setSyncAbort();
    bool StopFolder(SyncFolder* folder);
    bool RemoveFolder(SyncFolder* folder);
    void checkFolderMem(SyncFolder* folder);
    bool stillSearchingForFiles();
    void onElapsedTimeCounter();
    void onConnectionLost();
    void onConnectionUp();

    // Tests, sync thread: called as each pass through the event loop begins, with the name of the call making it.
    void setPassHook(std::function<void(const char* site)> hook) { m_passHook = std::move(hook); }

    // Intervals, for tests; set before the sync thread's set-up.
    void setProgressInterval(int ms) { m_progressInterval = ms; }
    void setLockedFilesRecheck(int ms) { m_lockedFilesRecheck = ms; }
    void setListingRetryDelay(int ms) { m_listingRetryDelay = ms; }

    // Read from any thread.
    int getState() const { return m_state; }
    // From a restartSync call until its restart has stopped everything and queued the folders again (the stop
    // takes in pending events, so a look from outside can come in between and find the controller idle), and while
    // a folder stopped by a failure waits for its back-off to be started again.
    bool isRestarting() const { return m_restarts > 0 || m_retriesPending > 0; }
    QList<SyncFolder*> getFolderQueue();
    QList<SyncFolder*> getActiveFolders();
    Counters getCounters();
    void setCounters(const Counters& counters);
    // Sync thread.
    VellumoUnthreaded* getClient() const { return m_client; }
    SyncAnalyzer* getAnalyzer() const { return m_analyzer; }
    SyncRemoteManager* getRemoteManager() const { return m_remoteManager; }
    RemoteWatcher* getRemoteWatcher() const { return m_remoteWatcher; }
    SyncRequestQueue* getFolderRequests() { return &m_folderRequests; }
    SyncRequestQueue* getLiveRequests() { return &m_liveRequests; }
    SyncRequestQueue* getNormalRequests() { return &m_normalRequests; }
    SyncRequestQueue* getActiveRequests() { return &m_activeRequests; }
    SyncRequestQueue* getPausedUploads() { return &m_pausedUploads; }
    bool isUploadsPaused() const { return m_uploadsPaused; }

    // Sync thread: the loop's steps and the feeds' helpers.
    void fetchNextRemote(SyncFolder* folder);
    void analyze(SyncFolder* folder, CloudFolder* cloudFolder, SnapshotEntry* entry);
    SyncFolder* checkFolderState(SyncFolder* folder, SnapshotEntry* entry);
    void onFolderDoneForNow(SyncFolder* folder);
    void sendNextRequest(SyncFolder* folder, SnapshotEntry* entry);
    void noMoreOnQueue();
    bool shouldAbort(SyncFolder* folder);
    QList<SyncFolder*> findSyncFolder(const QString& folderId, const QString& parentId);
    bool analyzeLocalHotsync(SyncFolder* folder, SnapshotEntry* entry);
    void incrementRequestCounters(SyncFolder* folder, SyncRequest* request);
    void decrementRequestCounters(SyncFolder* folder, SyncRequest* request);
    void setMode(SyncFolder* folder, SyncFolder::SyncMode mode, bool notify = true);
    void setState(SyncFolder* folder, SyncFolder::SyncState state, bool notify = true);

public slots:
    void onSetup();
    void onSetupSync();
    void setupFileWatcher();
    void onLoadUserSettings();
    void logOut();
    void onLogOut();
    void ClearSyncFolders();
    void onStopSync(bool log = false);
    void onStop(bool logout = false, bool skipInactivate = false);
    void onLocalFileChange(QString syncFolderPath, LiveSyncMap files);
    void onLocalFolderChange(QString syncFolderPath, LiveSyncMap folders);
    void onRemoteFileChange(QList<CloudFileInfo*> files);
    void onRemoteFolderChange(QList<CloudFolder*> folders);
    void onPause();
    void onResume();
    void takeNextSyncFolder();
    void onRemoteFetched(SyncFolder* folder, CloudFolder* cloudFolder, SnapshotEntry* entry);
    void onRemoteFetchFailed(SyncFolder* folder, bool internetconnectiondown, bool drivelocked, bool folderDoNotExist,
        bool authenticationfailure);
    void onRemoteFetchComplete(SyncFolder* folder);
    void sendRequest(SyncRequest* request, bool updateCountersNow = true);
    void onSyncRequestComplete(SyncRequest* request);
    void onSyncRequestFailed(SyncRequest* request);
    void onSyncProgress(SyncRequest* request, qint64 completed, qint64 total);
    void onDecrementCountersAndDelete(SyncRequest* request);
    void onUpdateDriveInfo();
    void updateDriveInfo(const QString& driveId, const QString& driveName, const QString& folderPath);
    void onDriveInfoUpdated(QString driveName, QString folderPath);
    void onDriveInfoFailed(bool internetConnectionlost, QString driveName, QString folderPath);
    void onRestartSync();
    void onStopFolder(SyncFolder* folder, bool completeStop = true, bool inactivate = true);
    void onRemoveFolder(SyncFolder* folder);
    void onParentFolderListed(QDomElement dom, SnapshotEntry* entry, QString tag);
    void checkIfSyncNotCompleted();
    void onCheckFolderMemory(SyncFolder* folder);
    void onUpdateSyncProgress();

signals:
    void migratingToDatabase(bool migrating);
    void loadUserInformationComplete(bool deviceNameMissing);
    void logoutComplete();
    void connectionDown();
    void failedUploads(QString folderPath, QString text);
    void fileSizeToBig(CloudDrive* drive, QString path, qint64 size);
    void driveNotFound(SyncFolder* folder);
    void driveIsNotFull(CloudDrive* drive);
    void driveIsFull(CloudDrive* drive, SyncFolder* folder);
    void driveIsWriteLocked(CloudDrive* drive, SyncFolder* folder);
    void authenticateError();
    void favoriteAuthenticationFailure(QString favoriteId, QString reason);
    void favoriteNotFound(QString favoriteId);
    void folderRemovedSuccess(QString cloudPath, QString folderId);
    void updateSpaceLeftProgress();
    void syncProgress(QString currentTypeStr, QString currentFolder, QString currentFilePath, qint64 currentFilesCount,
        int activeSyncFolders, qint64 totalSyncSize, qint64 totalCompleted, qint64 totalFiles,
        qint64 totalFilesRemaining, qint64 analyzedFolderCount, qint64 totalFolderCount, qint64 currentFilesCompleted,
        qint64 currentFilesTotal, qint64 syncSpeed, int requestType);
    void syncFinished();
    void timeElapsed(qint64 elapsed, qint64 remaining);
    void updateFolder(SyncFolder* folder);
    void configurationXmlChanged(CloudFileInfo* file);
    void sendNewWebshareInvite(WebShareInviteType invites);
    void sendNewContentInFavNotification(QString favoriteId, QString favoriteName, QString addingUser, QString fileName,
        QString fileAction, bool onScheduledTime, bool activate);
    void sendNewContentInSfNotification(QString rootId, QString syncFolderPath, QString filePath, QString fileActionStr,
        bool onScheduledTime, bool activate);
    void startLoadingUserSettings();
    void stopFolderNow(SyncFolder* folder);
    void removeFolderNow(SyncFolder* folder);
    void checkFolderMemory(SyncFolder* folder);
    void stopComplete();
    void remoteFolderNotFound(SyncFolder* folder);
    void elapsedTimeCounterTimeout();

private:
    enum StartKind { StartAll, StartScheduled, StartIndex };

    bool startFolders(StartKind kind);
    // Call with m_mutex held.
    void queueFolderLocked(SyncFolder* folder, bool prepend, const char* logText);
    bool isQueuedOrActiveLocked(SyncFolder* folder) const;
    void zeroCountersLocked();
    // Step R of the progress: the completed bytes from the running requests. Call with m_mutex held.
    void refreshCompletedLocked(SyncFolder* folder);
    void post(void (SyncController::*slot)());
    // Emits updateFolder on the sync thread for each of the folders that is still queued or active there when its
    // turn comes; a folder that left both lists may already be freed.
    void announceFolders(const QList<SyncFolder*>& folders);
    // The same for driveNotFound, for each folder still on the user's list when its turn comes.
    void announceMissingDrives(const QList<SyncFolder*>& folders);
    // The analyzer is replaced on the sync thread and aborted from any thread: both under m_mutex.
    void replaceAnalyzer(SyncAnalyzer* analyzer);
    void abortAnalyzer();
    void setupTimers();
    void setupObjects();
    // The queue the next request is taken from: folders first, then live changes, then the rest; null when all wait.
    SyncRequestQueue* nextQueue();
    // While an upload is on the wire, the upload queued next has its session token asked for.
    void askTokenForNextUpload();
    void connectRequest(SyncRequest* request);
    void disconnectRequest(SyncRequest* request);
    int requestsLeft() const;
    void abortQueue(SyncRequestQueue& queue);
    void removeFolderRequests(SyncRequestQueue& queue, SyncFolder* folder);
    void inactivate(SyncFolder* folder);
    // The first step of a run: a drive that took no uploads when last seen is asked about first, so that a run
    // started after space was made or the lock lifted does not plan against what the profile remembers.
    void beginRun();
    void resumeParkedUploads();
    // Lets go of the uploads parked for the drive (of one folder, or all for null), taking them off the counters.
    void releaseParkedUploads(SyncFolder* folder);
    bool onlyParkedUploadsLeft(SyncFolder* folder);
    void listingFailedUnknown(SyncFolder* folder);
    // Starts the folder again after the delay (sync thread); the retries waiting go with a logout or the folder.
    void retryFolderLater(SyncFolder* folder, int delay);
    void cancelRetry(SyncFolder* folder);
    void cancelRetries();
    void startFolderAgain(SyncFolder* folder);
    // Before a folder is freed: takes it out of everything the controller and the end of the run reach.
    void forgetFolder(SyncFolder* folder);
    // A pass through the event loop: every pending event, then (ownPosted) those posted to the controller.
    enum PassKind { AllEvents, AllThenOwnPosted, OwnPostedOnly };
    void passEvents(const char* site, PassKind kind = AllEvents);
    // The rule of the class comment: freed once no controller call is under way. releaseFolder also makes every
    // later step pass over the folder.
    void release(QObject* object);
    void releaseFolder(SyncFolder* folder);
    bool isReleased(SyncFolder* folder) const;
    // Empties the folder's tree; the entries are freed as release says.
    void resetTree(SyncFolder* folder);
    void releaseHeld();
    // The folder's local directory is gone: it stops and is inactivated, and none of its requests is sent.
    void stopForMissingRoot(SyncFolder* folder);
    // Stops the folder, empties its tree and inactivates it (unless the stop released it).
    void stopAndInactivate(SyncFolder* folder);
    static bool rootMissing(SyncFolder* folder);
    // A remote name that may become a local name; logs and answers false otherwise.
    static bool acceptRemoteName(const QString& name, const char* where);
    // The folder entry of the folder's tree with that cloud id (the root first), or null. Within a feed batch the
    // answer comes from an index built once per tree; anything that may change a tree drops the indexes.
    SnapshotEntry* folderEntryById(SyncFolder* folder, const QString& folderId);
    void dropFolderIndexes() { m_folderIndexes.clear(); }
    // Plans one feed event at once; the plan may change the tree.
    void executeFeedEvent(SyncFolder* folder, SyncEvent* event);
    static QString threadId();

    User* m_user = nullptr;
    SyncFolderModel* m_folderModel = nullptr;
    VellumoUnthreaded* m_client = nullptr;
    SyncAnalyzer* m_analyzer = nullptr;
    SyncRemoteManager* m_remoteManager = nullptr;
    RemoteWatcher* m_remoteWatcher = nullptr;
    QTimer* m_progressTimer = nullptr;
    VellumoRequest* m_driveInfoRequest = nullptr;
    // A run waits for the drive's answer before it takes its first folder.
    bool m_takeAfterDriveInfo = false;
    // A request of the run went through, so what the account holds may have changed (sync thread).
    bool m_runChangedDrive = false;

    std::atomic<int> m_state { IDLE };
    std::atomic<bool> m_pausing { false };
    std::atomic<bool> m_uploadsPaused { false };
    std::atomic<int> m_restarts { 0 };
    std::atomic<int> m_retriesPending { 0 };
    QHash<SyncFolder*, QTimer*> m_retries;
    Counters m_counters;

    QList<SyncFolder*> m_folderQueue;
    QList<SyncFolder*> m_activeFolders;
    SyncRequestQueue m_folderRequests;
    SyncRequestQueue m_liveRequests;
    SyncRequestQueue m_normalRequests;
    SyncRequestQueue m_activeRequests;
    SyncRequestQueue m_pausedUploads;

    qint64 m_replaceEventCounter = 0;
    QString m_configurationFolderId;
    QString m_folderIdToRemove;
    // The temporary entry of the parent listing a cloud-folder removal waits for; its answer carries it back.
    SnapshotEntry* m_removeListingEntry = nullptr;
    VellumoRequest* m_removeListingRequest = nullptr;
    // Calls nobody waits for (a cloud folder's deletion, an unfollow); released when they end or with us.
    QList<QPointer<VellumoRequest>> m_unwatchedCalls;

    // Folder entries by cloud id per tree, valid during one remote feed batch (sync thread).
    bool m_indexing = false;
    QHash<Snapshot*, QHash<QString, SnapshotEntry*>> m_folderIndexes;

    // The folder whose listed step is being analysed (sync thread); its walk waits for that analysis.
    SyncFolder* m_analyzingFolder = nullptr;

    // Listing failures of unknown cause in a row, per folder; a good step clears them.
    QHash<SyncFolder*, int> m_listingFailures;
    // Folder creations answered "already exists" in a row, per folder: each restarts the folder with a reset, and
    // a good listing in between does not make the next one any less likely.
    QHash<SyncFolder*, int> m_creationConflicts;

    // Passes under way on the sync thread, and what waits until none is (see the class comment).
    int m_passDepth = 0;
    bool m_releasePosted = false;
    QList<QPointer<QObject>> m_releasedObjects;
    QList<QPointer<SyncFolder>> m_releasedFolders;
    QList<SnapshotEntry*> m_releasedEntries;
    std::function<void(const char*)> m_passHook;

    int m_progressInterval = defaultProgressInterval;
    int m_lockedFilesRecheck = defaultLockedFilesRecheck;
    int m_listingRetryDelay = defaultListingRetryDelay;

    QMutex m_mutex;
};

#endif // VELLUMO_SYNC_SYNCCONTROLLER_H
