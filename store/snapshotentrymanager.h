#ifndef VELLUMO_STORE_SNAPSHOTENTRYMANAGER_H
#define VELLUMO_STORE_SNAPSHOTENTRYMANAGER_H

#include <QList>
#include <QString>

class Snapshot;
class SnapshotEntry;

// Keeps the snapshot trees and their rows in the database in step. Every change of a tree that must survive
// a restart goes through here; rows belong to the logged-in account (the profile's "userid", read on each
// call). Entries without a cloud id are never stored. The tree in memory changes whatever the database did;
// a statement that fails is logged with the entry's path so the two never part silently.
class SnapshotEntryManager {
public:
    SnapshotEntryManager() = delete;

    // Loads the stored children of a folder entry once: files first, then folders.
    static void loadSnapshotEntry(SnapshotEntry* entry);
    // Stores the entry under id (its current id or a new one), re-keying its row or inserting it.
    static void updateSnapshotEntry(SnapshotEntry* entry, const QString& id);
    // Moves every row of the account's tree to a new root id and re-keys the root.
    static void updateRootId(SnapshotEntry* root, const QString& newId);
    // Stores the child's row, then appends the child in memory.
    static void addChildToParent(SnapshotEntry* parent, SnapshotEntry* child);
    // Deletes every row of the entry's tree; memory is not touched.
    static void removeRootEntry(SnapshotEntry* entry);
    // Deletes the child's rows, then the child (with its subtree) in memory.
    static void removeChildFromParent(SnapshotEntry* parent, SnapshotEntry* child);
    // Deletes the entry's row, then detaches and deletes the entry itself (found by pointer, not by path, so a
    // renamed twin is never taken in its place) and updates the snapshot's totals.
    // With taken, the entry leaves the tree but is handed to the caller instead of being freed.
    static void removeChildEntryFromSnapshot(
        Snapshot* snapshot, SnapshotEntry* entry, QList<SnapshotEntry*>* taken = nullptr);
    // Deletes the folder row (and subtree rows) of an entry that has children; memory is not touched.
    static void removeAllChildrenFromDB(SnapshotEntry* entry);

    // Stores the entry and its whole subtree, parents before children, in one transaction: the path for the
    // first sync of a large folder and for imports. Entries without ids are skipped with their subtrees.
    static void storeEntryTree(SnapshotEntry* entry);
};

#endif // VELLUMO_STORE_SNAPSHOTENTRYMANAGER_H
