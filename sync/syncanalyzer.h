#ifndef VELLUMO_SYNC_SYNCANALYZER_H
#define VELLUMO_SYNC_SYNCANALYZER_H

#include "store/snapshotentry.h"

#include <QDateTime>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <initializer_list>

class CloudDrive;
class CloudFileInfo;
class CloudFolder;
class Snapshot;
class SnapshotEntry;
class SyncEvent;
class SyncFolder;
class SyncRequest;
class SyncRequestCreateFolder;
class SyncRequestDownload;
class SyncRequestQueue;
class SyncRequestRemove;
class SyncRequestRename;
class SyncRequestUpload;
class User;
class VellumoUnthreaded;

// Compares one directory of a sync folder at a time (stored tree, remote listing, local disk), turns the
// differences into events, pairs and resolves them and plans the work.
//
// Lives on the sync thread. Abort may come from any thread: the abort flag is read and written only under
// m_mutex, which is not recursive, so nothing that holds it calls stopRightNow or Abort. The request queues
// belong to the controller; they are touched only on the sync thread.
class SyncAnalyzer : public QObject {
    Q_OBJECT

public:
    SyncAnalyzer(VellumoUnthreaded* client, User* user, QObject* parent = nullptr);
    ~SyncAnalyzer() override;

    void setQueues(SyncRequestQueue* normalQueue, SyncRequestQueue* folderQueue, SyncRequestQueue* activeList,
        SyncRequestQueue* liveQueue);

    bool Abort();
    bool stopRightNow(Snapshot* snapshot);

    // Compares, pairs and plans one directory. The listing's file records are deleted once compared; its folders
    // stay, the walk goes on through them.
    bool Analyze(SyncFolder* folder, CloudFolder* remoteFolder, SnapshotEntry* entry);
    bool analyzeRemote(SyncFolder* folder, SnapshotEntry* entry, CloudFolder* remoteFolder);
    bool analyzeLocal(SyncFolder* folder, SnapshotEntry* entry, CloudFolder* remoteFolder, bool hotsync);
    bool AnalyzeLocalHotsync(SyncFolder* folder, SnapshotEntry* entry);
    bool processEvents(int value);

    bool analyzeRemoteFolders(SyncFolder* folder, SnapshotEntry* entry, CloudFolder* remoteFolder);
    bool analyzeLocalFolders(SyncFolder* folder, SnapshotEntry* entry, CloudFolder* remoteFolder, bool hotsync);

    SnapshotEntry* addFolderEntryToParent(
        const QString& folderId, const QFileInfo& localDir, SnapshotEntry* parent, const QString& folderName);
    void removeFolderEntryFromParent(SnapshotEntry* entry, SnapshotEntry* parent, Snapshot* snapshot, bool removeNow);
    void removeFileEntryFromParent(SnapshotEntry* entry, SnapshotEntry* parent, Snapshot* snapshot);
    SnapshotEntry* addFileEntryToParent(
        CloudFileInfo* remoteFile, const QFileInfo& localFile, SnapshotEntry* parent, Snapshot* snapshot, bool flag);
    int findLocal(QList<QFileInfo>& list, QFileInfo& out, const QString& key, bool* found);
    int findLocalFolderWithChecksum(QList<QFileInfo>& list, QFileInfo& out, const QString& key, bool* found);

    // Pairs and plans the folder's waiting events. Every event it takes is deleted once handled, except a
    // remote one whose local operation failed: it goes back to the remote list for the next call.
    bool ResolveSyncFolder(SyncFolder* folder);
    // Plans one unpaired event and deletes it.
    bool executeEvent(SyncFolder* folder, SyncEvent* event, bool local);
    // Resolves a pair of types 1 to 17 and deletes both events; any other type goes to resolveStandardConflict
    // and leaves both with the caller.
    bool resolveConflict(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent, int type);
    bool resolveStandardConflict(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent, int type);
    bool resolveAddRenameConflict(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent);
    bool resolveRenameAddConflict(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent);
    bool resolveOldRenRenConflict(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent);

    // The planners. With send false a request is only made: the caller chains or queues it.
    SyncRequestUpload* addUpload(SyncFolder* folder, SyncEvent* event, bool send);
    SyncRequestCreateFolder* addCreateRemoteFolder(SyncFolder* folder, SyncEvent* event, bool send);
    SyncRequestDownload* addDownload(SyncFolder* folder, SyncEvent* event, bool send);
    void addCreateLocalFolder(SyncFolder* folder, SyncEvent* event);
    SyncRequest* addRenameRemoteFile(SyncFolder* folder, SyncEvent* event, bool send);
    SyncRequestRename* addRenameRemoteFolder(SyncFolder* folder, SyncEvent* event, bool send);
    void addRenameLocal(SyncFolder* folder, SyncEvent* event);
    SyncRequestRemove* addRemoveRemoteFile(SyncFolder* folder, SyncEvent* event, bool send);
    SyncRequestRemove* addRemoveRemoteFolder(SyncFolder* folder, SyncEvent* event, bool send);
    bool addRemoveLocalFile(SyncFolder* folder, SyncEvent* event);
    bool addRemoveLocalFolder(SyncFolder* folder, SyncEvent* event);

    // Call with m_mutex held (the planners do).
    bool requestAlreadyInQueue(SyncFolder* folder, int type, SyncEvent* event, SyncRequestQueue* list);
    void removeRequestsAssociatedWith(SyncRequest* request);
    // Moves the tree at the absolute path to the trash item by item; call without m_mutex held.
    bool removeDir(SyncFolder* folder, const QString& path);

    // For tests: the pause per folder of a removal (500 ms), the free bytes of the volume holding a path, and
    // the time written into conflict names.
    void setRemoveDirPause(int milliseconds);
    void setFreeSpaceProbe(std::function<qint64(const QString&)> probe);
    void setClock(std::function<QDateTime()> clock);

    // The lower-case hex MD5 of a file, a directory's creation time, or "" when it cannot be had (missing,
    // unreadable, or a stop came first). The item is root itself for an empty relative path.
    QString calculateNewChecksum(const QString& root, const QString& relativePath, Snapshot* snapshot);

signals:
    void fileSizeToBig(CloudDrive* drive, QString path, qint64 size);
    void sendRequest(SyncRequest* request);
    void driveNotFound(SyncFolder* folder);
    void driveIsFull(CloudDrive* drive, SyncFolder* folder);
    void driveIsWriteLocked(CloudDrive* drive, SyncFolder* folder);
    void decrementCountersAndDelete(SyncRequest* request);

private:
    void clearAbort();
    // False, after one warning, when the folder's local root must not be compared: it is missing, or it is a
    // stand-in (no marker of this folder's root and none of the stored root's children).
    bool localRootTrusted(SyncFolder* folder);
    bool emitLocalEvent(SyncFolder* folder, SyncEvent* event, bool hotsync);

    struct Trashed {
        bool kept = false; // something new or changed stayed on purpose
        bool failed = false; // something synchronised could not be trashed
    };
    using EntryStates = QList<QPair<SnapshotEntry*, SnapshotEntry::State>>;

    bool dispatchEvent(SyncFolder* folder, SyncEvent* event, bool local);
    bool resolveSameItem(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent, int type);
    bool resolveRenameUpdate(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent);
    void resolveRenameRename(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent);
    void removeStoredEntries(SyncFolder* folder, SyncEvent* localEvent, SyncEvent* remoteEvent);
    QString conflictName(SyncFolder* folder, const QString& path);
    static QString renamedPathOf(SyncEvent* event);
    static EntryStates entryStates(SyncEvent* localEvent, SyncEvent* remoteEvent);
    void abandon(const QList<SyncRequest*>& requests, const EntryStates& states);

    QString localPathOf(SyncFolder* folder, const QString& relativePath, const char* planner);
    // Call with m_mutex held: true, after a note, when a request for the event's item is in one of the lists or
    // its entry is busy, so that a local removal waits for it.
    bool removalWaits(
        SyncFolder* folder, SyncEvent* event, std::initializer_list<SyncRequestQueue*> lists, const char* planner);
    // The absolute path a local removal works on, no longer watched; "" (the event failed) when it is unsafe.
    QString removalPath(SyncFolder* folder, SyncEvent* event, bool isFile, const char* planner);
    void queue(SyncRequest* request, SyncRequestQueue* list);
    void retire(SyncRequest* request, SyncRequestQueue* list);
    void reportRetired();
    void pause();
    // Moves a file to the trash. A refused move is tried once more after the pause (a watcher may have held the
    // file), unless the trash has refused one of the folder's items since its walk began: then it fails at once,
    // so that a trash that cannot be made costs one pause and one log line per run, not one per file.
    bool trashFile(SyncFolder* folder, const QString& path);
    bool trashRefused(SyncFolder* folder) const { return folder && m_trashRefused.contains(folder); }
    qint64 freeSpace(const QString& path) const;
    Trashed trashSynchronised(SyncFolder* folder, const QString& path, SnapshotEntry* entry, Snapshot* snapshot);

    QMutex m_mutex; // guards m_abort; the planners hold it while they read and change the queues
    bool m_abort = false;
    User* m_user;
    VellumoUnthreaded* m_client;
    SyncRequestQueue* m_normalQueue = nullptr;
    SyncRequestQueue* m_liveQueue = nullptr;
    SyncRequestQueue* m_folderQueue = nullptr;
    SyncRequestQueue* m_activeList = nullptr;
    // Running requests the duplicate test stopped, whose failure is reported once the mutex is free.
    QList<QPointer<SyncRequest>> m_retired;
    int m_removeDirPause = 500;
    // Folders whose trash refused an item since their walk began (compared by pointer only).
    QSet<SyncFolder*> m_trashRefused;
    std::function<qint64(const QString&)> m_freeSpace;
    std::function<QDateTime()> m_clock;
};

#endif // VELLUMO_SYNC_SYNCANALYZER_H
