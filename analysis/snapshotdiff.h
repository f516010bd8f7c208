#ifndef VELLUMO_ANALYSIS_SNAPSHOTDIFF_H
#define VELLUMO_ANALYSIS_SNAPSHOTDIFF_H

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

class Snapshot;
class SnapshotEntry;
class SnapshotDiffEntry;
class SyncPlanItem;

// The differences between a folder's stored snapshot and one current side, in order of discovery, with the
// counters of the plan items that the plan-aware walk took out of a queue. Owns its entries; the snapshot is
// not owned.
//
// Besides the list, this class holds the rules that both families of walks share, so that they cannot drift
// apart: checksum equality, the partial-download name test, the unchanged test and the two stored-tree edits
// that keep the snapshot's totals in step.
class SnapshotDiff {
public:
    SnapshotDiff(Snapshot* snapshot, int totalFiles);
    ~SnapshotDiff();
    SnapshotDiff(const SnapshotDiff&) = delete;
    SnapshotDiff& operator=(const SnapshotDiff&) = delete;

    void addDiff(int action, SnapshotEntry* entry, QList<SnapshotDiffEntry*>& list, bool recursive);
    QList<SnapshotDiffEntry*>* getDiff();
    bool isEmpty() const;
    int getEntryCount() const;
    SnapshotDiffEntry* takeFirstEntry();
    SnapshotDiffEntry* getEntryByPath(const QString& path) const;
    // Deletes the entry if it is in the list.
    void removeEntry(SnapshotDiffEntry* entry);

    Snapshot* getSnapshot() const;
    int getTotalFiles() const;
    int getRemovedUploadDiffCount() const;
    qint64 getRemovedUploadDiffSize() const;
    int getRemovedRemovedDiffCount() const;
    int getRemovedRenameDiffCount() const;

    // Takes the first item of `path` out of the queue, counts it by kind and deletes it.
    bool removeFromItemQueue(const QString& path, QList<SyncPlanItem*>* queue);
    void doDelRenDiffQueueFix(QList<SnapshotDiffEntry*>& deletedList, QList<SnapshotDiffEntry*>& renameList);
    static int conflictAnalysis(int localAction, int cloudAction);
    void dump() const;

    // The comparison that works against an existing plan: `item` is the step being carried out (never dropped,
    // never given a difference), `queue` loses the steps that a cloud difference replaces, `flat` keeps the
    // walk on one folder level.
    static SnapshotDiff* runDiff(Snapshot* base, Snapshot* side, Snapshot* other, QList<SyncPlanItem*>* queue,
        SyncPlanItem* item, bool remote, bool flat);
    void compareDirectoriesLocal(SnapshotEntry* base, SnapshotEntry* side, SnapshotEntry* other,
        QList<SyncPlanItem*>* queue, SyncPlanItem* item, bool flat);
    void compareDirectoriesRemote(
        SnapshotEntry* base, SnapshotEntry* side, SnapshotEntry* other, QList<SyncPlanItem*>* queue, bool flat);

    // A checksum nobody could compute ("" or the store's "unavailable") is unknown, and an unknown checksum
    // equals nothing, not even another unknown one: an unreadable file is never taken for a moved or an
    // unchanged one.
    static bool isKnownChecksum(const QString& checksum);
    static bool sameChecksum(const QString& a, const QString& b);
    // The client's own partial downloads, and nothing that merely starts with their suffix.
    static bool isPartialDownloadName(const QString& name);
    // Deletes the partial download at `relativePath` below the root when it is a regular file inside it.
    static void removePartialDownload(const QString& rootPath, const QString& relativePath);
    // The same modification second; two missing times are the same, one missing is not.
    static bool sameSecond(const QDateTime& a, const QDateTime& b);
    // A local file is unchanged against its stored entry when neither its size nor its modification second
    // changed.
    static bool isUnchanged(const SnapshotEntry* stored, const SnapshotEntry* local);
    // The local path of an entry's relative path below the root ("" for a path that must not be read).
    static QString diskPath(const QString& rootPath, const QString& relativePath);
    // Records in `parent` an entry that exists on both sides, and drops a stored entry with its subtree; both
    // keep the snapshot's file, byte and category totals in step.
    static SnapshotEntry* recordEntry(
        Snapshot* snapshot, SnapshotEntry* parent, SnapshotEntry* local, SnapshotEntry* cloud);
    static void dropEntry(Snapshot* snapshot, SnapshotEntry* parent, SnapshotEntry* entry);
    // The same drop, handing the subtree (out of the tree, out of the totals, parent link kept) to the caller
    // instead of deleting it; null when the entry is not listed in the parent.
    static SnapshotEntry* detachEntry(Snapshot* snapshot, SnapshotEntry* parent, SnapshotEntry* entry);
    // Adds (sign 1) or takes away (sign -1) one stored file in the snapshot's file, byte and category totals.
    static void countFile(Snapshot* snapshot, const SnapshotEntry* file, int sign);

private:
    // The path a difference for the entry gets.
    static QString diffPath(SnapshotEntry* entry);
    void addDiffTakingQueue(
        int action, SnapshotEntry* entry, QList<SnapshotDiffEntry*>& list, bool recursive, QList<SyncPlanItem*>* queue);
    QString checksumOf(SnapshotEntry* entry);
    SnapshotEntry* folderWithChecksum(SnapshotEntry* parent, const QString& checksum);

    void compact() const;

    mutable QList<SnapshotDiffEntry*> m_entries;
    // Removed but still listed until the next compact().
    mutable QSet<SnapshotDiffEntry*> m_removed;
    Snapshot* m_snapshot;
    int m_removedUploadDiffCount = 0;
    qint64 m_removedUploadDiffSize = 0;
    int m_removedRemovedDiffCount = 0;
    int m_removedRenameDiffCount = 0;
    int m_totalFiles;
};

#endif
