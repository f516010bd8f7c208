#ifndef VELLUMO_STORE_FOLDERDBFACADE_H
#define VELLUMO_STORE_FOLDERDBFACADE_H

#include "store/dbfacade.h"

#include <QString>
#include <QVariant>
#include <QVector>

class SnapshotEntry;

// The folder rows of the stored snapshots (syncfolder_folder_table), one per folder entry, keyed by the cloud
// folder id. A tree's root row names itself as its parent. Deleting a row takes its subtree of folder and
// document rows with it (cascading keys), which is why rows are never replaced, only upserted.
// Deletes and root moves touch only the given owner's rows.
class FolderDBFacade : public DBFacade {
public:
    static const QString tableName;
    // The columns and key of an upserted row.
    static const QString rowColumns;
    static const QString rowKey;

    // The values of the entry's row, in rowColumns order.
    static QVector<QVariant> folderRow(
        const SnapshotEntry* entry, const QString& owner, const QString& rootFolderId, const QString& parentFolderId);
    // Inserts or updates in place; parentFolderId empty makes the entry a root row. False without a statement
    // for a file or an entry without a cloud folder id.
    static bool insertFolInFolderTable(SnapshotEntry* entry, const QString& owner, const QString& parentFolderId);
    // Appends the stored sub-folders of entry (not the root's own row) as new children.
    static void getChildFoldersInFolderTable(SnapshotEntry* entry, const QString& owner);
    // Re-keys the entry's row and writes its current name; false when no row has the entry's current id.
    static bool updateChildFolderIdInFolderTable(SnapshotEntry* entry, const QString& newFolderId);
    static bool updateFolderIdInFolderTable(const QString& newFolderId, const QString& oldFolderId);
    static bool updateRootIdInFolderTable(const QString& newRootId, const QString& oldRootId, const QString& owner);
    // True when the statement ran, also when no row matched; false without a statement for an empty id.
    static bool deleteFolInFolderTable(const QString& childFolderId, const QString& rootFolderId, const QString& owner);
    static bool deleteChildrenInFolderTable(
        const QString& cloudFolderId, const QString& rootFolderId, const QString& owner);
    static bool deleteAllInRootTable(const QString& rootFolderId, const QString& owner);
    static bool clearAllDeletedFolders();
    static bool hasFolderRow(const QString& childFolderId);
};

#endif // VELLUMO_STORE_FOLDERDBFACADE_H
