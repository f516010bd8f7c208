#ifndef VELLUMO_UI_SHARE_FILEDB_H
#define VELLUMO_UI_SHARE_FILEDB_H

#include <QDir>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

class FileDBRequest;
class FileWatcher;
class Snapshot;
class SnapshotEntry;
class SyncFolder;

// The drop scanner: a low-priority worker that turns a dropped folder or a list of dropped files into planned
// steps of a SyncFolder's plan queue, and can also build snapshot trees of a directory. Requests are served
// first in, first out, one at a time; it never talks to the network.
//
// The plan queue of a request's folder belongs to the worker from generateDrop until that request's report
// (dropLoaded or traverseStopped) is emitted; each processed drop request reports exactly once. All signals are
// emitted on the worker thread.
class FileDB : public QThread {
    Q_OBJECT

public:
    enum FileDBType { FULL_SNAPSHOT = 0, HOTSYNC_SNAPSHOT = 1, DROP_FOLDER = 2, DROP_FILES = 3 };

    explicit FileDB(QObject* parent = nullptr);
    ~FileDB() override;

    void generateDrop(Snapshot* snapshot, SyncFolder* folder);
    void generateDrop(Snapshot* snapshot, SyncFolder* folder, QStringList files);
    // FULL_SNAPSHOT hands the snapshot over to the scanner, which deletes it when it is destroyed.
    void generateSnapshot(FileDB::FileDBType type, const QString& path, Snapshot* snapshot, FileWatcher* watcher);

    void pauseSnapshots();
    void resumeSnapshots();
    void abortSnapshots();
    bool isRunningRequest();
    // Takes every queued drop request off the queue unprocessed and makes the drop request in hand stop at its
    // next check point (it still reports, with traverseStopped). Returns the folders of the requests taken off,
    // one per request, oldest first; none of them will be reported.
    QList<SyncFolder*> cancelDrops();

    bool stopRightNow(Snapshot* snapshot);

    SyncFolder* makeDrop(SyncFolder* folder, Snapshot* snapshot);
    SyncFolder* makeDrop(SyncFolder* folder, Snapshot* snapshot, QStringList files);
    bool traverseDir(QDir dir, SyncFolder* folder, Snapshot* snapshot);

    void makeSnapshot(Snapshot* snapshot, SnapshotEntry* entry, QDir& dir, FileWatcher* watcher);
    void makeHotSnapshot(Snapshot* snapshot, SnapshotEntry* entry, QDir& dir);
    void makeHotFolderStructure(Snapshot* snapshot, SnapshotEntry* entry, QDir& dir, QStringList folders);

    QString getFolderId(QString);
    QString getFileId(QString);

signals:
    void filesAdded(Snapshot* snapshot, qlonglong files, qlonglong bytes);
    void snapshotGenerated(Snapshot* snapshot);
    void dropLoaded(SyncFolder* folder);
    void traversedDirProgress(QString path, int count);
    void traverseStopped(SyncFolder* folder);

protected:
    void run() override;

private:
    void enqueue(FileDBRequest* request, bool resetProgress);
    void process(FileDBRequest* request);
    void processDrop(FileDBRequest* request);
    // A link to a directory is entered only when it leads to a directory inside the dropped folder that the
    // scan has not entered yet: a loop or a way out of the folder would otherwise be followed.
    bool mayEnter(const QString& directory);

    QMutex m_queueMutex;
    QMutex m_workMutex;
    bool m_paused = false;
    bool m_aborted = false;
    int m_runningCount = 0;
    QWaitCondition m_waitCondition;
    QList<FileDBRequest*> m_requests;
    QList<Snapshot*> m_ownedSnapshots;
    QString m_dropRootPrefix;
    QString m_dropRootName;
    int m_progressCount = 0;
    // Guarded by m_queueMutex: the request in hand is a drop request cancelled by cancelDrops.
    bool m_dropInHand = false;
    bool m_dropCancelled = false;
    // Worker only: canonical paths of the directories the folder scan has entered, and of its root.
    QSet<QString> m_enteredDirs;
    QString m_dropRootCanonical;
};

#endif // VELLUMO_UI_SHARE_FILEDB_H
