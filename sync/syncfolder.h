#ifndef VELLUMO_SYNC_SYNCFOLDER_H
#define VELLUMO_SYNC_SYNCFOLDER_H

#include "core/livesyncmap.h"
#include "core/syncplanfailure.h"
#include "core/utility.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRecursiveMutex>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>
#include <list>

class CloudDrive;
class CloudFolder;
class CloudPath;
class FileWatcher;
class QDomElement;
class QXmlStreamWriter;
class Snapshot;
class SnapshotEntry;
class SyncEventDiff;
class SyncPlanConflict;
class SyncPlanItem;

// One synchronised folder: a local folder paired with a cloud folder, or a followed share. Shared by the GUI
// thread (settings, tiles, the device configuration document) and the sync thread (runs, counters, the remote
// walk, the plan queue).
//
// Locking: m_mutex guards every data member below except m_watcher, which the watching code looks after
// itself. Every public member function takes it for as long as it reads or writes the fields, so a value is
// never read half-written. It is recursive: a caller that holds it (tile painting, the cache reset, the device
// configuration writer) may still call the accessors. Nothing is emitted and no other object's lock is taken
// while it is held, except the snapshot's own atomics and the database (the cache reset).
//
// Ownership: the folder owns its three snapshots (main, local-side, cloud-side), both event lists, the queued
// plan items, the failures, the conflicts and the remote tree of its walk, and frees them when it is
// destroyed. Events point into the main snapshot, so the event lists are emptied before that snapshot is
// replaced or deleted (clearEventLists). Snapshots replaced by createLocalSnapshot, createVellumoSnapshot and
// clearSnapshot stay alive until the folder is destroyed, because items taken from the queue may still point
// into them. A copy (the const SyncFolder* constructor) shares nothing with its source: no watcher, no event
// lists, no walk, and its cache is not marked for a reset, so nothing done to the copy can remove the source's
// stored snapshot rows.
class SyncFolder : public QObject {
    Q_OBJECT

public:
    enum FolderMode : qint32 { UploadMode = 0, DownloadMode = 1, BidirectionalMode = 2 };
    enum FolderMethod : qint32 { ScheduledMethod = 0, HotsyncMethod = 1 };
    enum FolderType : qint32 {
        NormalFolder = 0,
        VellumoRootFolder = 1,
        FavoriteFolder = 2,
        FollowedFavoriteFolder = 3
    };
    // getFavoriteType answers -1 for a folder that is no followed share.
    enum FavoriteType : qint32 { ReadFavorite = 0, CreateFavorite = 1, UpdateFavorite = 2 };
    enum SyncState : qint32 {
        STATE_IDLE = 0,
        STATE_QUEUED = 1,
        STATE_ANALYZING = 2,
        STATE_SYNCING = 3,
        STATE_DONE = 4,
        STATE_REMOVING = 5,
        STATE_ABORTING = 6,
    };
    enum SyncMode : qint32 {
        MODE_IDLE = 0,
        MODE_STARTED = 1,
        MODE_DROP_PREPARING = 2,
        MODE_DROP_LOADED = 3,
        MODE_REAL_TIME = 4,
        MODE_RUNNING = 5,
        MODE_DONE = 6,
        MODE_PAUSED = 8,
        MODE_ERROR = 9,
    };
    enum HotSyncState : qint32 { NORMAL = 0, REAL_TIME = 1 };

    SyncFolder(const QString& localPath, const QString& cloudPath, QObject* parent = nullptr);
    SyncFolder(const QString& localPath, const QString& cloudPath, const QString& favoriteId, FavoriteType type,
        QObject* parent = nullptr);
    SyncFolder(const Utility::Favorite& favorite, QObject* parent = nullptr);
    explicit SyncFolder(const SyncFolder* other);
    ~SyncFolder() override;

    SyncFolder(const SyncFolder&) = delete;
    SyncFolder& operator=(const SyncFolder&) = delete;

    // The lock of the header comment, for callers that read several values as one (tile painting).
    QRecursiveMutex* getMutex() const;

    // Identity and paths.
    QString getName() const;
    void setName(const QString& name);
    QString getPath() const;
    void setPath(const QString& localPath);
    QString getVellumoPath() const;
    void setVellumoPath(const QString& cloudPath);
    void setVellumoFolderName(const QString& newName);
    QString getCloudName() const;
    // The drive named by the cloud path before its first "://", from the account profile; null when none.
    CloudDrive* getDrive() const;
    void setCloudPath(CloudPath* path);
    int getDBId() const;
    void setDBId(int id);
    bool isPhotoSyncFolder() const;
    bool operator<(const SyncFolder& other) const;

    // Kind, direction and method.
    FolderType getFolderType() const;
    bool setFolderType(FolderType type);
    bool isFavoriteFolder() const;
    bool isVellumoFolder() const;
    FolderMode getFolderMode() const;
    bool setFolderMode(FolderMode mode);
    FolderMethod getFolderMethod() const;
    bool setFolderMethod(FolderMethod method);
    bool getUploadMode() const;
    void setUploadMode(bool value);
    bool getDownloadMode() const;
    void setDownloadMode(bool value);
    bool getRemoveMode() const;
    void setRemoveMode(bool value);
    void setEditableMode(bool value);
    void setHotsyncMode(bool value);
    void setResetCache(bool value);

    // Followed-share data.
    FavoriteType getFavoriteType() const;
    void setFavoriteType(FavoriteType type);
    QString getFavoriteId() const;
    void setFavoriteId(const QString& id);
    QString getWebShareId() const;
    void setWebShareId(const QString& id);
    QString getWebShareName() const;
    void setWebShareName(const QString& name);
    QString getFavoriteSharingUser() const;
    void setFavoriteSharingUser(const QString& user);

    // Switches and options.
    bool isInactivated() const;
    void setInactivated(bool inactivated);
    bool isOtherDeviceFolder() const;
    void setOtherDeviceFolder(bool otherDevice);
    QString getOtherDeviceOwner() const;
    void setOtherDeviceOwner(const QString& owner);
    bool isFolderSyncedToXml() const;
    void setFolderNotSyncedToXml(bool value);
    bool isDropFolder() const;
    void setIsDropFolder(bool value);
    bool getCheckAgain() const;
    void setCheckAgain(bool value);
    bool getAnalyzeAborted() const;
    void setAnalyzeAborted(bool value);
    bool isDeleteAfterRemove() const;
    void setDeleteAfterRemove(bool value);
    bool Encrypt() const;
    void setEncrypt(bool value);
    bool Compress() const;
    void setCompress(bool value);
    bool isOverwrite() const;
    void setOverwrite(bool value);
    bool isBackup() const;
    void setBackup(bool value);
    bool isIgnore() const;
    void setIgnore(bool value);
    // Set when a downloaded file could not take its final name because another application holds it.
    bool hasLockedFiles() const;
    void setHasLockedFiles(bool value);

    // Snapshots.
    Snapshot* getSnapshot() const;
    // Empties the event lists first (their events point into the old snapshot); the caller disposes of the old
    // snapshot, the folder owns the new one.
    void setSnapshot(Snapshot* snapshot);
    SnapshotEntry* addEntry(const QString& path, qint64 size, QDateTime modified);
    SnapshotEntry* addEntry(const QString& path);
    bool removeEntry(const QString& path);
    SnapshotEntry* getEntryByFilePath(const QString& relativePath) const;
    Snapshot* createLocalSnapshot();
    Snapshot* createVellumoSnapshot();
    Snapshot* getLocalSnapshot() const;
    Snapshot* getVellumoSnapshot() const;
    Snapshot* clearLocalsnap();
    Snapshot* clearSnapshot();
    void cancelSnapshots();
    qint64 getTotalFileCount() const;
    qint64 getTotalFilesSize() const;
    void dump() const;

    // Run state.
    SyncState getFolderState() const;
    void setFolderState(SyncState state);
    SyncState getSyncStatus() const;
    bool isActive() const;
    bool isNotActive() const;
    SyncMode getSyncMode() const;
    void setMode(SyncMode mode);
    HotSyncState getHotsyncState() const;
    void setHotsyncState(HotSyncState state);
    bool hasSynchronized() const;
    void setHasSynchronized(bool value);
    QString getLastSyncTime() const;
    void setLastSyncTime(QDateTime time);

    // Change lists of the run, created on first use.
    SyncEventDiff* getRemoteEvents();
    SyncEventDiff* getLocalEvents();
    // Deletes the events of both lists (giving back their entries' counts); the lists stay.
    void clearEventLists();

    // Run counters.
    void incrementFailedRequests();
    void decrementFailedRequests();
    int getFailedRequests() const;
    void clearFailedRequests();
    // Files whose latest request failed, by path in the folder: what the window counts as not synced. A file that
    // fails again counts once; its next success takes it off; clearFailedRequests empties the set.
    void addFailedFile(const QString& path);
    void removeFailedFile(const QString& path);
    int getFailedFileCount() const;
    void incrementFailedSyncAttempts();
    int getFailedSyncAttempts() const;
    void clearFailedSyncAttempts();
    void incrementSyncRequests();
    void decrementSyncRequests(bool dropped);
    int getActiveSyncRequests() const;
    int getActiveTotalSyncRequests() const;
    bool hasActiveSyncRequests() const;
    void incrementeFolderRequests();
    void decremenetFolderRequests();
    int getActiveFolderRequests() const;
    void incrementSyncSize(qint64 size);
    void decrementSyncSizeRemaining(qint64 size, bool dropped);
    qint64 getActiveSyncSizeRemaining() const;
    qint64 getActiveSyncSizeTotal() const;
    qint64 getActiveSyncSizeRemainingNow() const;
    void setActiveSyncSizeRemainingNow(qint64 size);
    void incrementHotFoldersCount();
    void decrementHotFoldersCount();
    void clearHotFoldersCount();
    int getActiveHotFoldersCount() const;
    void incrementAnalyzedFolders();
    void setAnalyzedFolders(qint64 count);
    qint64 getAnalyzedFolders() const;
    qint64 getTotalFolders() const;
    void resetSyncCounters();

    // Remote walk; used on the sync thread only.
    void setLastRemoteFolder(CloudFolder* root);
    CloudFolder* getLastRemoteFolder() const;
    CloudFolder* getNextRemoteFolder();
    // The folders getNextRemoteFolder would give next, at most count of them, the walk left as it is.
    QList<CloudFolder*> peekNextRemoteFolders(int count);
    void resetToPreviousRemoteFolder();
    bool isRootRemoteFolder() const;
    bool hasRemoteFolderToFetch() const;
    void resetRemoteFolder();
    bool isRemoteComplete() const;
    void setRemoteComplete();
    SnapshotEntry* findSnapshotEntry(CloudFolder* folder) const;

    // Names for a second copy of the item at path (relative to the local path), in the same directory.
    // getUniqueNameNew makes the conflict copy's name from who and the time (now when `at` is invalid):
    // "report (Conflicted from Mac 2024-01-31 09.05.07).txt", or with from false "(Conflicted by user  ...)";
    // when that is taken on disk or in the stored tree, " - 1", " - 2"... goes before the extension.
    // getUniqueName numbers the name itself while both side snapshots know it.
    QString getUniqueNameNew(const QString& path, const QString& who, bool from, const QDateTime& at = QDateTime());
    QString getUniqueName(const QString& path, const QString& unused);

    // Plan queue.
    SyncPlanItem* addUpload(const QString& path, qint64 size);
    SyncPlanItem* addDownload(const QString& path, qint64 size);
    SyncPlanItem* addRemoveRemoteFile(const QString& path);
    SyncPlanItem* addRemoveLocalFile(const QString& path);
    SyncPlanItem* addRemoveLocalFolder(const QString& path);
    SyncPlanItem* addCreateLocalFolder(const QString& path, const QString& folderId, bool prepend);
    SyncPlanItem* addRemoveRemoteFolder(const QString& path);
    SyncPlanItem* addRenameRemoteFolder(const QString& path, bool prepend);
    SyncPlanItem* addRenameRemoteFile(const QString& path, bool prepend);
    SyncPlanItem* addRenameLocalFile(const QString& path, bool prepend);
    SyncPlanItem* addRenameLocalFolder(const QString& path, bool prepend);
    SyncPlanItem* addCreateRemoteFolder(const QString& path, bool prepend);
    // The head item, now owned by the caller; null on an empty queue.
    SyncPlanItem* getNextSyncItem();
    // Gives an item back to the queue, at its head.
    void prependExistingUpload(SyncPlanItem* item);
    bool prependFolderCreation(const QString& path);
    bool isInItemQueue(const QString& path) const;
    void removeCurrentDownloadItems();
    void clearSyncItems();
    // Read-only view of the queue, valid until the queue next changes; null when it is empty.
    const QList<SyncPlanItem*>* getItemQueue() const;
    bool hasUploads() const;
    int getAllRemaining() const;
    void dumpItemQueue() const;

    int getUploadCount() const;
    void setUploadCount(int count);
    int getDownloadCount() const;
    void setDownloadCount(int count);
    int getRemoveCount() const;
    void setRemoveCount(int count);
    int getRenameCount() const;
    void setRenameCount(int count);
    qint64 getUploadSize() const;
    void setUploadSize(int size);
    qint64 getDownloadSize() const;
    void setDownloadSize(int size);
    qint64 getSpaceRequiredForUploads() const;
    int getUploadRemaining() const;
    int getDownloadRemaining() const;
    int getRemoveRemaining() const;
    int getRenameRemaining() const;
    qint64 getItemsSizeRemaining() const;

    // Failures, conflicts and skip rules of a planning pass.
    void addFailure(const QString& path, SyncPlanFailure::Reason reason);
    bool hasFailures() const;
    QString getFailuresDescription() const;
    void clearFailures(bool removeEntries);
    void addConflict(const QString& path, int conflictType);
    SyncPlanConflict* getNextConflict() const;
    // Takes the conflict out of the list; the caller owns it from then on.
    void resolveConflict(SyncPlanConflict* conflict);
    int getConflictCount() const;
    bool hasConflicts() const;
    void clearConflicts();
    void addSkipRule(const QString& path);

    // The folder's element of the device configuration document.
    QString exportXMLString() const;

    // The "syncfolder" element of the old per-user settings file. fromXML builds a new folder without parent, with
    // the snapshot of its "snapshot" child when it has one (read with snapshotFlag), and stores it for the
    // logged-in account when the store takes it. The writers and fromFollowWebshareXML (always null) have no
    // caller.
    static SyncFolder* fromXML(const QDomElement& element, bool snapshotFlag);
    // The same, with each snapshot element read by readSnapshot (one that has read the element's inside already).
    static SyncFolder* fromXML(const QDomElement& element, bool snapshotFlag,
        const std::function<Snapshot*(const QDomElement&, bool)>& readSnapshot);
    static SyncFolder* fromFollowWebshareXML(const QDomElement& element);
    QString toXML(QXmlStreamWriter* writer) const;
    QString toXMLString() const;

    // The folder's square tile (100 x 100) and list row (280 x 56): sizes, icons, the location shown in tooltips
    // and the hit tests, which answer a click code (-1 nothing, 0 share, 2 sync, 3 inactivate, 4 settings,
    // 5 activate, 6 sync a followed share; the row also 1 open). The painting itself lives with the views.
    QSize sizeHint() const;
    QSize sizeHorizontalHint() const;
    QPixmap getStandardPixmap() const;
    QPixmap getPixmap(bool hover) const;
    QString getToolTipString() const;
    int editorEvent(QPoint pos, const QRect& tile);
    int editorHorizontalEvent(QPoint pos, const QRect& row);
    static void setTexture(QPalette& palette, QPalette::ColorRole role, const QPixmap& pixmap);
    static QPixmap setToGrayScale(QPixmap pixmap);

    // Tile state, written and read on the GUI thread.
    void updateProgressAngle();
    int getProgressAngle() const;
    int getProgressDots() const;
    QPoint getCurrentPos() const;
    void setCurrentPos(QPoint pos);
    int getPaintState() const;
    void setPaintState(int state);

    // Local watching of a hotsync folder. Each call below (but the relay) first brings the watcher in step
    // with the folder: a pending cache reset runs, a hotsync folder gets its watcher, another folder loses it;
    // a folder of another device is never watched. Paths are relative to the local path, or absolute below it.
    void setupFileWatcher();
    void ResetCache();
    // Empties the stored tree. Every reset of a folder's tree goes through here: the waiting changes point into it
    // and go first. With taken, the entries leave the tree without being freed (Snapshot::resetSnapshot).
    void resetSnapshot(QList<SnapshotEntry*>* taken = nullptr);
    void deleteFileWatcher();
    void addWatchedPath(const QString& path, bool withChildren);
    void removeWatchedPath(const QString& path, bool isFile, bool withChildren);
    void addDirectoryChanged(const QString& path);
    bool pauseWatcher();
    bool resumeWatcher();
    void printWatchedDirectories();
    FileWatcher* getFileWatcher() const;

signals:
    void fileChanged(QString localPath, LiveSyncMap files);
    void directoryChanged(QString localPath, LiveSyncMap folders);

protected slots:
    void onFileChanged(LiveSyncMap files);
    void onDirectoryChanged(LiveSyncMap folders);

private:
    // A linked list, so that a step replaced in the middle of a long queue is taken out without a walk.
    using PlanQueue = std::list<SyncPlanItem*>;

    FileWatcher* reconcileWatcher();
    QString watchedPathOf(const QString& path) const;
    void relayChanges(const LiveSyncMap& changes, bool files);

    void applyDefaults();
    void createMainSnapshot();
    bool setFolderModeLocked(FolderMode mode);
    SyncPlanItem* addItem(const QString& path, qint64 size, int type, const QString& folderId, bool prepend,
        bool allowed, const QString& refusal, const QString& success);
    void dropSameFromQueue(const QString& path, int newType);
    void enqueue(SyncPlanItem* item, bool prepend);
    SyncPlanItem* takeQueued(PlanQueue::iterator at);
    void retireSnapshot(Snapshot* snapshot);
    int remainingOfKind(int firstType, int secondType) const;

    mutable QRecursiveMutex m_mutex;
    int m_progressAngle = 0;
    // Created, rebuilt and dropped by the watching code; never shared with a copy.
    FileWatcher* m_watcher = nullptr;
    bool m_resetCache = false;
    QString m_name;
    QString m_path;
    QString m_cloudPath;
    Snapshot* m_snapshot = nullptr;
    SyncMode m_syncMode = MODE_IDLE;
    bool m_checkAgain = false;
    HotSyncState m_hotsyncState = NORMAL;
    Snapshot* m_localSnapshot = nullptr;
    Snapshot* m_cloudSnapshot = nullptr;
    QList<SyncPlanConflict*> m_conflicts;
    int m_renameCount = 0;
    int m_removeCount = 0;
    int m_uploadCount = 0;
    int m_downloadCount = 0;
    qint64 m_uploadSize = 0;
    qint64 m_downloadSize = 0;
    qint64 m_spaceRequired = 0;
    PlanQueue m_itemQueue;
    QList<SyncPlanFailure*> m_failures;
    bool m_hasSynchronized = false;
    QDateTime m_lastSyncTime;
    FolderMode m_folderMode = BidirectionalMode;
    FolderMethod m_folderMethod = HotsyncMethod;
    FolderType m_folderType = NormalFolder;
    bool m_uploadMode = true;
    bool m_downloadMode = true;
    bool m_removeMode = true;
    bool m_editableMode = true;
    bool m_hotsyncMode = true;
    bool m_overwrite = false;
    bool m_backup = true;
    bool m_ignore = false;
    bool m_deleteAfterRemove = false;
    bool m_analyzeAborted = false;
    bool m_encrypt = false;
    bool m_compress = false;
    QString m_favoriteId;
    QString m_webShareId;
    QString m_webShareName;
    QString m_favoriteSharingUser;
    bool m_favoriteFlag = false;
    FavoriteType m_favoriteType = ReadFavorite;
    qint64 m_currentItemSize = 0;
    int m_currentItemType = 0;
    bool m_inactivated = true;
    SyncEventDiff* m_remoteEvents = nullptr;
    SyncEventDiff* m_localEvents = nullptr;
    CloudFolder* m_lastRemoteFolder = nullptr;
    CloudFolder* m_previousRemoteFolder = nullptr;
    QList<CloudFolder*> m_remoteFolderQueue;
    SyncState m_folderState = STATE_IDLE;
    int m_hotFoldersCount = 0;
    int m_failedRequests = 0;
    QSet<QString> m_failedFiles;
    int m_progressDots = 0;
    int m_activeTotalSyncRequests = 0;
    int m_activeSyncRequests = 0;
    int m_activeFolderRequests = 0;
    qint64 m_activeSyncSizeRemaining = 0;
    qint64 m_activeSyncSizeTotal = 0;
    qint64 m_activeSyncSizeRemainingNow = 0;
    bool m_rootRemoteFolder = false;
    bool m_remoteComplete = true;
    qint64 m_failedSyncAttempts = 0;
    qint64 m_analyzedFolders = 0;
    qint64 m_totalFolders = 0;
    int m_paintState = 0;
    QPoint m_currentPos;
    bool m_dropFolder = false;
    bool m_otherDeviceFolder = false;
    QString m_otherDeviceOwner;
    bool m_syncedToXml = false;
    int m_dbId = -1;
    bool m_hasLockedFiles = false;
    CloudPath* m_cloudPathObject = nullptr;

    // Kept beside the queue so that the de-duplication and the remaining counts need no walk of a long queue:
    // the positions of the queued items per path, their number per item type, and their bytes.
    QHash<QString, QVector<PlanQueue::iterator>> m_queuedPaths;
    int m_queuedByType[12] = {};
    qint64 m_queuedBytes = 0;
    mutable QList<SyncPlanItem*> m_itemQueueView;
    QList<Snapshot*> m_retiredSnapshots;
};

#endif // VELLUMO_SYNC_SYNCFOLDER_H
