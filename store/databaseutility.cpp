/*
 * Builds the SQLite tables and indexes of the sync cache, and turns stored folder and document
 * rows back into SnapshotEntry objects. The table builders pass fixed SQL text to createDBTable
 * and createDBIndex, and both end in runDefinition, which works on the connection held by the
 * sqManager singleton, so that connection has to be open first. Failures come back as false with
 * the database's message in the debug log. In the other direction, folder rows go through
 * folderEntry and both kinds of document read meet in documentEntry, so a change to how an entry
 * is filled belongs there.
 */
#include "store/databaseutility.h"

#include "core/datetext.h"
#include "store/snapshotentry.h"
#include "store/sqmanager.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Logs only the driver's error text, not the statement, so a failed definition has to be
// recognised from that message.
bool runDefinition(const QString& sql)
{
    QSqlQuery query(sqManager::getInstance()->database());
    if (query.exec(sql))
        return true;
    qDebug().noquote() << query.lastError().text();
    return false;
}

} // namespace

// The three texts are joined into the statement verbatim, because SQL cannot bind identifiers or
// definitions; they must already be valid SQL. For example "t", "a INTEGER" and "UNIQUE (a)" give
// CREATE TABLE IF NOT EXISTS t (a INTEGER, UNIQUE (a)). A column edited in a builder reaches new
// database files only, since an existing table is left as it is.
bool DatabaseUtility::createDBTable(
    const QString& tableName, const QString& columnDefinitions, const QString& tableConstraints)
{
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + tableName + QStringLiteral(" (") + columnDefinitions;
    // Without constraints the separator must go too: a comma before the closing bracket is a
    // syntax error.
    if (!tableConstraints.isEmpty())
        sql += QStringLiteral(", ") + tableConstraints;
    sql += QStringLiteral(")");
    return runDefinition(sql);
}

// SQLite keeps index names per database, not per table. A name already taken by another table's
// index would make this a silent no-op that still returns true, hence the folder_ and document_
// prefixes used below.
bool DatabaseUtility::createDBIndex(const QString& tableName, const QString& indexName, const QString& columns)
{
    return runDefinition(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + indexName + QStringLiteral(" ON ") + tableName
        + QStringLiteral(" (") + columns + QStringLiteral(")"));
}

bool DatabaseUtility::createDBIndexUnique(const QString& tableName, const QString& indexName, const QString& columns)
{
    return createDBIndex(tableName, indexName, columns);
}

// Referenced tables come before the tables that point at them: users before sync folders, sync
// folders before favorites, folders before documents.
bool DatabaseUtility::createAllTables()
{
    createUserTable();
    createSyncFolderTable();
    createFavoriteTable();
    createFavoriteRejectedTable();
    createSyncFolderFolderTable();
    return createSyncFolderDocumentTable();
}

// The schedule columns and custom_speed may be NULL. BOOL is only a numeric affinity in SQLite, so
// the text 'true' stays text in such a column, which is what rowToUser compares use_scheduler
// with.
bool DatabaseUtility::createUserTable()
{
    return createDBTable(QStringLiteral("user_table"),
        QStringLiteral("user_id INTEGER PRIMARY KEY, "
                       "username VARCHAR(45) NOT NULL, "
                       "devicename VARCHAR(45), "
                       "schedule_daily BOOL, "
                       "schedule_time_index INTEGER, "
                       "schedule_day_index INTEGER, "
                       "use_scheduler BOOL NOT NULL, "
                       "created DATETIME NOT NULL, "
                       "speed_limit_type TEXT NOT NULL CHECK (speed_limit_type IN ('DEFAULT', 'MAX', 'CUSTOM')), "
                       "custom_speed INTEGER"),
        QStringLiteral("CONSTRAINT user_id_UNIQUE UNIQUE (user_id)"));
}

// The CHECK ranges 0 to 2 matter on reading, because rowSFToSyncFolder casts these numbers to
// enums without testing them. One owner may hold the same local path more than once, provided
// folder_type differs. Deleting the user deletes these rows as well, but SQLite runs such cascades
// only on a connection with foreign keys switched on.
bool DatabaseUtility::createSyncFolderTable()
{
    return createDBTable(QStringLiteral("syncfolder_table"),
        QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "owner INTEGER NOT NULL, "
                       "name VARCHAR(45) NOT NULL, "
                       "local_path LONG VARCHAR NOT NULL, "
                       "cloud_path LONG VARCHAR NOT NULL, "
                       "folder_method INT(2) NOT NULL CHECK (folder_method IN (0, 1, 2)), "
                       "folder_mode INT(2) NOT NULL CHECK (folder_mode IN (0, 1, 2)), "
                       "folder_id INTEGER, "
                       "created DATETIME NOT NULL, "
                       "folder_type INT(2) NOT NULL CHECK (folder_type IN (0, 1, 2)), "
                       "last_run DATETIME, "
                       "inactivated BOOL NOT NULL, "
                       "encrypted BOOL"),
        QStringLiteral("CONSTRAINT uq_syncfolder_table_local_path_owner_folder_type "
                       "UNIQUE (local_path, owner, folder_type), "
                       "CONSTRAINT fk_syncfolder_table_user_table1 FOREIGN KEY (owner) "
                       "REFERENCES user_table (user_id) ON UPDATE CASCADE ON DELETE CASCADE"));
}

// A favorite can appear once per sync folder, and under several sync folders at the same time. Its
// rows go when their sync folder is deleted.
bool DatabaseUtility::createFavoriteTable()
{
    return createDBTable(QStringLiteral("favorite_table"),
        QStringLiteral("syncfolder_id INTEGER NOT NULL, "
                       "favorite_id INTEGER NOT NULL, "
                       "favorite_type INT(2) CHECK (favorite_type IN (0, 1, 2)) NOT NULL, "
                       "sharing_username VARCHAR(45), "
                       "sharing_user_id VARCHAR(45), "
                       "webshare_id VARCHAR(45)"),
        QStringLiteral("PRIMARY KEY (syncfolder_id, favorite_id), "
                       "CONSTRAINT fk_favorite_table_syncfolder_table FOREIGN KEY (syncfolder_id) "
                       "REFERENCES syncfolder_table (id) ON DELETE CASCADE"));
}

// The key stands among the columns here, so the constraint text is empty. Two owners rejecting the
// same favorite_id make two rows; one owner can have only one.
bool DatabaseUtility::createFavoriteRejectedTable()
{
    return createDBTable(QStringLiteral("favorite_rejected_table"),
        QStringLiteral("owner INTEGER NOT NULL, "
                       "favorite_id INTEGER NOT NULL, "
                       "name VARCHAR(45) NOT NULL, "
                       "folderId INTEGER, "
                       "created DATETIME NOT NULL, "
                       "PRIMARY KEY (owner, favorite_id)"),
        QString());
}

// child_folder_id is the row's own id and folder_id names its parent in the same table, so
// deleting one folder cascades through its whole subtree. The owner reference has no cascade: with
// foreign keys enforced, a user cannot be deleted while folder rows still name it.
bool DatabaseUtility::createSyncFolderFolderTable()
{
    const QString table = QStringLiteral("syncfolder_folder_table");
    if (!createDBTable(table,
            QStringLiteral("name VARCHAR(45), "
                           "root_folder_id INTEGER NOT NULL, "
                           "folder_id INTEGER, "
                           "child_folder_id INTEGER PRIMARY KEY, "
                           "creation_date DATETIME, "
                           "deleted DATETIME, "
                           "owner INTEGER NOT NULL"),
            QStringLiteral("CONSTRAINT fk_syncfolder_folder_table_syncfolder_table1 FOREIGN KEY (owner) "
                           "REFERENCES user_table (user_id), "
                           "CONSTRAINT fk_syncfolder_folder_table_syncfolder_folder_table FOREIGN KEY (folder_id) "
                           "REFERENCES syncfolder_folder_table (child_folder_id) ON DELETE CASCADE ON UPDATE CASCADE")))
        return false;
    // Both indexes are tried before the results are combined; calling them inside the && would
    // skip the second after a failure of the first.
    const bool rootIndex
        = createDBIndex(table, QStringLiteral("folder_root_folder_id_index"), QStringLiteral("root_folder_id"));
    const bool folderIndex = createDBIndexUnique(
        table, QStringLiteral("folder_folder_id_index"), QStringLiteral("folder_id, child_folder_id"));
    return rootIndex && folderIndex;
}

// Documents hang on their folder through folder_id, so they disappear with it, including when the
// folder itself falls to a cascade from further up. As with folders, remaining rows block the
// deletion of their owner.
bool DatabaseUtility::createSyncFolderDocumentTable()
{
    const QString table = QStringLiteral("syncfolder_document_table");
    if (!createDBTable(table,
            QStringLiteral("owner INTEGER NOT NULL, "
                           "name VARCHAR(45), "
                           "root_folder_id INTEGER NOT NULL, "
                           "folder_id INTEGER, "
                           "document_id INTEGER PRIMARY KEY, "
                           "size INTEGER, "
                           "modified_date DATETIME, "
                           "checksum LONG VARCHAR, "
                           "main_checksum LONG VARCHAR"),
            QStringLiteral("CONSTRAINT fk_syncfolder_document_table_user_table FOREIGN KEY (owner) "
                           "REFERENCES user_table (user_id), "
                           "CONSTRAINT fk_syncfolder_document_table_syncfolder_folder_table FOREIGN KEY (folder_id) "
                           "REFERENCES syncfolder_folder_table (child_folder_id) ON DELETE CASCADE ON UPDATE CASCADE")))
        return false;
    const bool rootIndex
        = createDBIndex(table, QStringLiteral("document_root_folder_id_index"), QStringLiteral("root_folder_id"));
    const bool folderIndex = createDBIndexUnique(
        table, QStringLiteral("document_folder_id_index"), QStringLiteral("folder_id, document_id"));
    return rootIndex && folderIndex;
}

SnapshotEntry* DatabaseUtility::rowFolderToSnapshotEntry(SnapshotEntry* parent, QSqlRecord record)
{
    return folderEntry(parent, record.value(QStringLiteral("name")).toString(),
        record.value(QStringLiteral("root_folder_id")).toString(),
        record.value(QStringLiteral("child_folder_id")).toString(),
        record.value(QStringLiteral("creation_date")).toString());
}

// The root's own row carries the same id twice, such as root_folder_id "7" and child_folder_id
// "7", and gives null, so callers must test the result before using it. Two empty ids count as
// equal too. For other rows the creation date text takes the checksum slot.
SnapshotEntry* DatabaseUtility::folderEntry(SnapshotEntry* parent, const QString& name, const QString& rootFolderId,
    const QString& childFolderId, const QString& creationDate)
{
    if (rootFolderId == childFolderId)
        return nullptr;
    auto* entry = new SnapshotEntry(parent, name, name);
    entry->setVellumoFolderId(childFolderId);
    entry->setChecksum(creationDate);
    return entry;
}

namespace {

// Goes through text so that numbers and numeric strings read alike, in 64 bits for files beyond 2
// GB. "1200" gives 1200, while NULL, "" and "12a" give 0.
long long sizeOf(const QVariant& value)
{
    bool ok = false;
    const long long size = value.toString().toLongLong(&ok);
    return ok ? size : 0;
}

} // namespace

// The stored name, size and date fill both the entry's own values and its Vellumo ones, so the two
// sides start out equal. The date is parsed once for both.
SnapshotEntry* DatabaseUtility::documentEntry(SnapshotEntry* parent, const QString& name, long long size,
    const QString& modifiedText, const QString& checksum, const QString& folderId, const QString& documentId,
    const QString& mainChecksum)
{
    const QDateTime modified = DateText::fromLocalText(modifiedText);
    auto* entry = new SnapshotEntry(parent, name, size, modified);
    entry->setChecksum(checksum);
    entry->setVellumoFolderId(folderId);
    entry->setVellumoName(name);
    entry->setVellumoSize(size);
    entry->setVellumoModified(modified);
    entry->setVellumoDocumentId(documentId);
    // Mostly the same text as the checksum (the row stores the checksum when there is no other): one copy of it
    // then serves both.
    entry->setFirstStreamChecksum(mainChecksum == checksum ? checksum : mainChecksum);
    return entry;
}

// The order is a contract with the query overload of rowDocToSnapshotEntry, which reads by
// position: moving or inserting a column here means renumbering its value() calls.
const QString DatabaseUtility::documentEntryColumns
    = QStringLiteral("name, size, modified_date, checksum, folder_id, document_id, main_checksum");

// Looks columns up by name, so their order is free; a missing one reads as empty text, or as size
// 0.
SnapshotEntry* DatabaseUtility::rowDocToSnapshotEntry(SnapshotEntry* parent, QSqlRecord record)
{
    return documentEntry(parent, record.value(QStringLiteral("name")).toString(),
        sizeOf(record.value(QStringLiteral("size"))), record.value(QStringLiteral("modified_date")).toString(),
        record.value(QStringLiteral("checksum")).toString(), record.value(QStringLiteral("folder_id")).toString(),
        record.value(QStringLiteral("document_id")).toString(),
        record.value(QStringLiteral("main_checksum")).toString());
}

// The query must already stand on a valid row; this neither advances it nor checks it.
SnapshotEntry* DatabaseUtility::rowDocToSnapshotEntry(SnapshotEntry* parent, const QSqlQuery& query)
{
    return documentEntry(parent, query.value(0).toString(), sizeOf(query.value(1)), query.value(2).toString(),
        query.value(3).toString(), query.value(4).toString(), query.value(5).toString(), query.value(6).toString());
}
