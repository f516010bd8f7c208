#ifndef VELLUMO_STORE_DATABASEUTILITY_H
#define VELLUMO_STORE_DATABASEUTILITY_H

#include <QSqlRecord>
#include <QString>

class QSqlQuery;
class SnapshotEntry;
class SyncFolder;
class User;

// Schema builders of cache.db. Every builder creates only what is missing, so running them on an existing
// file never alters or drops anything.
class DatabaseUtility {
public:
    static bool createDBTable(
        const QString& tableName, const QString& columnDefinitions, const QString& tableConstraints);
    static bool createDBIndex(const QString& tableName, const QString& indexName, const QString& columns);
    // The two indexes that end in the table's primary key are unique anyway, so they are made plain.
    static bool createDBIndexUnique(const QString& tableName, const QString& indexName, const QString& columns);

    static bool createAllTables();
    static bool createUserTable();
    static bool createSyncFolderTable();
    static bool createFavoriteTable();
    static bool createFavoriteRejectedTable();
    static bool createSyncFolderFolderTable();
    static bool createSyncFolderDocumentTable();

    // Snapshot rows back to entries under parent (which the caller appends them to). Names are stored
    // verbatim, so they are read back verbatim. Null for the root's own folder row.
    static SnapshotEntry* rowFolderToSnapshotEntry(SnapshotEntry* parent, QSqlRecord record);
    static SnapshotEntry* rowDocToSnapshotEntry(SnapshotEntry* parent, QSqlRecord record);
    // The same from the current row of a query that selected documentEntryColumns, in that order: a folder of
    // many files is read without building and searching a record per row.
    static const QString documentEntryColumns;
    static SnapshotEntry* rowDocToSnapshotEntry(SnapshotEntry* parent, const QSqlQuery& query);
    // The same from the values' texts (a size that is no number reads as 0); folderEntry is null for the root's
    // own row.
    static SnapshotEntry* documentEntry(SnapshotEntry* parent, const QString& name, long long size,
        const QString& modifiedText, const QString& checksum, const QString& folderId, const QString& documentId,
        const QString& mainChecksum);
    static SnapshotEntry* folderEntry(SnapshotEntry* parent, const QString& name, const QString& rootFolderId,
        const QString& childFolderId, const QString& creationDate);

    // The user_table row into the user's settings; the schedule columns missing from the record give -1.
    static void rowToUser(User* user, QSqlRecord record);
    // A new folder without parent from a syncfolder_table row; never null. The favourite columns are not part of
    // the row (SyncFolderDBFacade::loadSFFromFavTable adds them).
    static SyncFolder* rowSFToSyncFolder(QSqlRecord record);
    // Display order: the root service folder first, then active folders, then inactivated ones, each by
    // lower-cased name.
    static bool LessThanSort(const SyncFolder* a, const SyncFolder* b);
};

#endif // VELLUMO_STORE_DATABASEUTILITY_H
