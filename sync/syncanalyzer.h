#ifndef VELLUMO_SYNC_SYNCANALYZER_H
#define VELLUMO_SYNC_SYNCANALYZER_H

#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

class CloudDrive;
class CloudFileInfo;
class CloudFolder;
class Snapshot;
class SnapshotEntry;
class SyncEvent;
class SyncFolder;
class SyncRequest;
class SyncRequestQueue;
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

    bool ResolveSyncFolder(SyncFolder* folder);
    bool executeEvent(SyncFolder* folder, SyncEvent* event, bool local);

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

    QMutex m_mutex; // guards m_abort; the planners hold it while they read and change the queues
    bool m_abort = false;
    User* m_user;
    VellumoUnthreaded* m_client;
    SyncRequestQueue* m_normalQueue = nullptr;
    SyncRequestQueue* m_liveQueue = nullptr;
    SyncRequestQueue* m_folderQueue = nullptr;
    SyncRequestQueue* m_activeList = nullptr;
};

#endif // VELLUMO_SYNC_SYNCANALYZER_H
