#ifndef FOLDERDBFACADE_H
#define FOLDERDBFACADE_H

#include "store/dbfacade.h"

#include <QString>

class SnapshotEntry;

// The folder rows of the stored snapshots (syncfolder_folder_table), one per folder entry, keyed by the cloud
// folder id. A tree's root row names itself as its parent. Deleting a row takes its subtree of folder and
// document rows with it (cascading keys), which is why rows are never replaced, only upserted.
// Deletes and root moves touch only the given owner's rows.
class FolderDBFacade : public DBFacade {
public:
    static const QString tableName;

    // Inserts or updates in place; parentFolderId empty makes the entry a root row. False without a statement
    // for a file or an entry without a cloud folder id.
    static bool insertFolInFolderTable(SnapshotEntry* entry, QString const& owner, QString const& parentFolderId);
    // Appends the stored sub-folders of entry (not the root's own row) as new children.
    static void getChildFoldersInFolderTable(SnapshotEntry* entry, QString const& owner);
    // Re-keys the entry's row and writes its current name; false when no row has the entry's current id.
    static bool updateChildFolderIdInFolderTable(SnapshotEntry* entry, QString const& newFolderId);
    static bool updateFolderIdInFolderTable(QString const& newFolderId, QString const& oldFolderId);
    static bool updateRootIdInFolderTable(QString const& newRootId, QString const& oldRootId, QString const& owner);
    // True when the statement ran, also when no row matched; false without a statement for an empty id.
    static bool deleteFolInFolderTable(QString const& childFolderId, QString const& rootFolderId, QString const& owner);
    static bool deleteChildrenInFolderTable(
        QString const& cloudFolderId, QString const& rootFolderId, QString const& owner);
    static bool deleteAllInRootTable(QString const& rootFolderId, QString const& owner);
    static bool clearAllDeletedFolders();
    static bool hasFolderRow(QString const& childFolderId);
};

#endif // FOLDERDBFACADE_H
