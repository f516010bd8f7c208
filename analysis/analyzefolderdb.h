#ifndef VELLUMO_ANALYSIS_ANALYZEFOLDERDB_H
#define VELLUMO_ANALYSIS_ANALYZEFOLDERDB_H

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

class AnalyzeFolder;
class Snapshot;
class SnapshotDiff;
class SnapshotDiffEntry;
class SnapshotEntry;
class SyncFolder;
class SyncPlanItem;

// A low-priority worker that runs the three-way analyses of sync folders, one request at a time, first in,
// first out, and fills each folder's plan queue.
//
// The caller keeps the engine off a queued folder (its snapshots and plan queue) and keeps the folder alive
// from generateAnalyze until analyzeFinished or analyzeRefused for it, or until the worker is stopped
// (abortLater followed by the end of the running analysis, or the destructor): the analyses use the folder's
// trees and plan queue without locks.
//
// Every analysis step calls stopRightNow, which blocks while the worker is paused and answers true once it
// is aborted or the snapshot's own abort flag is set; a stopped analysis leaves an empty plan queue and no
// analyzeFinished. A stop ends the analysis it reached: the next one on the same worker starts afresh.
//
// Stored entries that an analysis drops leave the tree at once but are deleted only when the outermost
// analysis call returns, so differences found earlier in it never point at freed entries.
class AnalyzeFolderDB : public QThread {
    Q_OBJECT

public:
    enum type {
        HOTSYNC_FOLDER = 0,
        SYNC_FOLDER = 1,
        MODERN_SYNC_FOLDER = 2,
        MODERN_HOTSYNC_FOLDER = 3,
        LOCAL_FOLDER = 4,
    };

    explicit AnalyzeFolderDB(QObject* parent = nullptr);
    ~AnalyzeFolderDB() override;

    // Queue one request. A null folder, or one without a stored snapshot, is refused with a warning (and, for a
    // folder, analyzeRefused from this call).
    void generateAnalyze(AnalyzeFolderDB::type type, SyncFolder* folder, const QString& dirLevel);
    void generateAnalyze(AnalyzeFolderDB::type type, SyncFolder* folder, SnapshotEntry* localEntry);
    void pauseAnalyze();
    void resumeAnalyze();
    void abortLater();
    bool isRunningRequest();
    bool stopRightNow(Snapshot* snapshot);

    // The analyses and their parts; they run on the worker thread (or, in tests, on the caller's).
    QString calculateNewChecksum(const QString& rootPath, const QString& relativePath, Snapshot* snapshot);
    void AnalyzeLocalFolder(SyncFolder* folder, SnapshotEntry* entry);

    SnapshotDiff* runDiff(Snapshot* base, Snapshot* side, Snapshot* other, bool remote, int mode, int favType);
    void compareDirectoriesLocal(
        SnapshotDiff* diff, SnapshotEntry* base, SnapshotEntry* side, SnapshotEntry* other, int mode, int favType);
    void compareDirectoriesRemote(
        SnapshotDiff* diff, SnapshotEntry* base, SnapshotEntry* side, SnapshotEntry* other, int mode);
    void doDelRenDiffQueueFix(QList<SnapshotDiffEntry*>& target, QList<SnapshotDiffEntry*>& deletedList,
        QList<SnapshotDiffEntry*>& renameList, Snapshot* snapshot);
    SnapshotEntry* addSnapshotEntryToParent(
        Snapshot* snapshot, SnapshotEntry* parent, SnapshotEntry* local, SnapshotEntry* cloud);
    void removeSnapshotEntryFromParent(Snapshot* snapshot, SnapshotEntry* parent, SnapshotEntry* entry);
    // The whole-folder analyses. Each refuses (one warning, nothing planned, no tree changed, no
    // analyzeFinished) a folder whose stored, local or cloud snapshot is missing, whose local directory is
    // missing, or whose local directory is an empty stand-in (LocalRootCheck).
    void AnalyzeSyncFolder(SyncFolder* folder);
    bool AnalyzeModernSyncFolder(SyncFolder* folder);
    void AnalyzeHotsyncFolder(SyncFolder* folder, SyncPlanItem* item);
    // dirLevel: "" for the root, else "/"-separated names; an empty part, "." or ".." refuses the request.
    bool AnalyzeModernHotsyncFolder(SyncFolder* folder, const QString& dirLevel);
    void compareDirectories(SyncFolder* folder, SnapshotEntry* old, SnapshotEntry* local, SnapshotEntry* cloud);
    void compareHotsyncDirectories(SyncFolder* folder, SnapshotEntry* old, SnapshotEntry* local, SnapshotEntry* cloud);

    // Renames folder/file to newName, or to newName + " - n" for n up to 10 when the name is taken. The
    // relative path of the name used, or "" when nothing was renamed.
    QString changeFileName(const QString& folder, const QString& file, const QString& newName);

signals:
    void removeEntry(SyncFolder* folder, QString path);
    void entryAnalyzed(Snapshot* snapshot, QString path, QString name, int percent, int total);
    void analyzeFinished(SyncFolder* folder);
    // A queued request ended without analysing its folder (see the refusals above); nothing was planned and
    // no tree changed. The folder is no longer used by the worker.
    void analyzeRefused(SyncFolder* folder);

protected:
    void run() override;

private:
    // Marks one public analysis call; the outermost one starts unstopped and frees the dropped entries on return.
    class Run {
    public:
        explicit Run(AnalyzeFolderDB* db);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        AnalyzeFolderDB* m_db;
    };

    void releaseDropped();
    void enqueue(AnalyzeFolder* request);
    void handle(AnalyzeFolder* request);
    // stopRightNow, remembered for the rest of the request, so every level of a walk unwinds once one level
    // has been told to stop.
    bool stop(Snapshot* snapshot);
    void progress(SnapshotDiff* diff, const QString& path, const QString& name);
    bool cloudContentChanged(SnapshotDiff* diff, SnapshotEntry* stored, SnapshotEntry* cloud, int mode);
    SnapshotEntry* folderWithChecksum(SnapshotDiff* diff, SnapshotEntry* parent, const QString& checksum);
    // The three-way walk; the hotsync variant looks at the local side of its own level only.
    void walk(SyncFolder* folder, SnapshotEntry* old, SnapshotEntry* local, SnapshotEntry* cloud, bool hotsync);
    // Whether anything below a local folder is new or changed against its stored folder (sizes and seconds only).
    static bool hasLocalWork(SnapshotEntry* stored, SnapshotEntry* local);
    // Refuses a folder that must not be analysed; sets m_refused and warns once.
    bool refuse(SyncFolder* folder, const QString& dirLevel, bool withDirLevel);
    // A plan item for a path inside the folder, through the plan queue's own gates; null when refused.
    SyncPlanItem* plan(SyncFolder* folder, int itemType, const QString& path, qint64 size = 0,
        const QString& folderId = QString(), bool first = false);
    // The checksum of a local entry for an upload, stored on it; false when the analysis was stopped.
    bool checksumForUpload(SyncFolder* folder, SnapshotEntry* local);
    void newLocalFolder(
        SnapshotDiff* diff, SnapshotEntry* base, SnapshotEntry* local, SnapshotEntry* other, int mode, int favType);

    // Guards m_requests, m_abortFlag, m_pauseFlag, m_runningCount and m_loopRunning; the mutex of every wait
    // on m_waitCondition.
    QMutex m_queueMutex;
    // Held by the worker for one whole request; the destructor takes it to empty the queue.
    QMutex m_analysisMutex;
    QWaitCondition m_waitCondition;
    // Newest first; the worker takes from the back.
    QList<AnalyzeFolder*> m_requests;
    bool m_abortFlag = false;
    bool m_pauseFlag = false;
    int m_runningCount = 0;
    // Whether run() is inside its loop. Start-or-wake follows this, not QThread::isRunning(): a thread whose
    // loop has just seen the abort is still "running" but will never take another request.
    bool m_loopRunning = false;
    // Worker thread only: the running request was told to stop, or refused its folder.
    bool m_stopped = false;
    bool m_refused = false;
    // Worker thread only (or the direct caller): nesting of public analysis calls, and the entries dropped in
    // the outermost one.
    int m_runDepth = 0;
    QList<SnapshotEntry*> m_dropped;
};

#endif
