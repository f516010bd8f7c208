#ifndef VELLUMO_STORE_SNAPSHOTITERATOR_H
#define VELLUMO_STORE_SNAPSHOTITERATOR_H

#include <QVector>

class Snapshot;
class SnapshotEntry;

// Depth-first walk over a snapshot: each entry before its subtree, children in reverse list order.
// Owns nothing; the tree must not change during the walk.
class SnapshotIterator {
public:
    explicit SnapshotIterator(Snapshot* snapshot);

    bool hasMoreEntries();
    SnapshotEntry* nextEntry();

private:
    QVector<SnapshotEntry*> m_stack;
    Snapshot* m_snapshot;
    SnapshotEntry* m_root;
    SnapshotEntry* m_current = nullptr;
};

#endif // VELLUMO_STORE_SNAPSHOTITERATOR_H
