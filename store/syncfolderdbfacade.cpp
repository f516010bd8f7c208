/*
 * Translates between SyncFolder objects and their rows in syncfolder_table and favorite_table,
 * through the statement helpers inherited from DBFacade. Whole folders go through insertInSFTable
 * and updateSyncFolder, which write the folder row first and then, for a favourite, the row that
 * hangs on its id; the small setters change one column each. Reading goes the same way round: a
 * folder is built from its own row, and loadSFFromFavTable then adds the favourite fields. No
 * state is kept here: the account is looked up again for each statement that needs it, except
 * where the caller passes an owner.
 */
#include "store/syncfolderdbfacade.h"

#include "core/cloudprofile.h"
#include "store/databaseutility.h"
#include "store/snapshot.h"
#include "sync/syncfolder.h"

#include <QDebug>
#include <QSqlRecord>
#include <algorithm>

const QString SyncFolderDBFacade::tableName = QStringLiteral("syncfolder_table");
const QString SyncFolderDBFacade::favoriteTableName = QStringLiteral("favorite_table");

namespace {

// Without an AM/PM mark hh counts to 24, so two in the afternoon is written as 14. All parts have
// a fixed width with the year first, so the stored texts sort in time order.
const QString dateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// The placeholders are filled by position, so callers pass the id first and the owner second.
const QString ownRow = QStringLiteral("id = ? AND owner = ?");
// favorite_table has no owner: its rows are the account's through the folder row they belong to.
const QString ownFavorite = QStringLiteral("syncfolder_id IN (SELECT id FROM syncfolder_table WHERE owner = ?)");

// Read from the profile at each call, so a change of account holds from the next statement on.
QString currentOwner() { return CloudProfile::getInstance()->getProperty(CloudProfile::userid); }

// Flags are stored as the words "true" and "false", not as 1 and 0; a condition on these columns
// has to compare with the words.
QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// An absent value is stored as NULL, which the NOT NULL columns refuse.
QVariant textOrNull(const QString& text) { return text.isEmpty() ? QVariant(QVariant::String) : QVariant(text); }
// Only -1 counts as absent; 0 is a code like the others and is stored as 0.
QVariant codeOrNull(int code) { return code == -1 ? QVariant(QVariant::Int) : QVariant(code); }

// Empty when the folder has no snapshot, which textOrNull then turns into NULL.
QString folderIdOf(SyncFolder* folder)
{
    Snapshot* snapshot = folder->getSnapshot();
    return snapshot ? snapshot->getFolderId() : QString();
}

// A folder without snapshot (local path "Unknown") has no creation time of its own; it is stored as now.
QString createdOf(SyncFolder* folder)
{
    Snapshot* snapshot = folder->getSnapshot();
    const QDateTime created = snapshot ? snapshot->getCreated() : QDateTime::currentDateTime();
    // An invalid time gives a null text, so the column gets NULL and not a malformed date.
    return created.isValid() ? created.toString(dateFormat) : QString();
}

// The value goes on as it is: unlike in insertInSFTable and updateSyncFolder, an empty text is not
// turned into NULL on the way.
bool updateOwnFolder(int id, const QString& column, const QVariant& value)
{
    return DBFacade::updateTable(SyncFolderDBFacade::tableName, { { column, value } }, ownRow, { id, currentOwner() });
}

// Both ids must match the same row. The owner is bound last because ownFavorite, with its own
// placeholder, ends the condition.
bool updateOwnFavorite(const QString& favoriteId, int id, const QString& column, const QVariant& value)
{
    return DBFacade::updateTable(SyncFolderDBFacade::favoriteTableName, { { column, value } },
        QStringLiteral("favorite_id = ? AND syncfolder_id = ? AND ") + ownFavorite, { favoriteId, id, currentOwner() });
}

// Used before statements on favorite_table that cannot, or do not, carry the owner condition
// themselves.
bool ownsFolderRow(int id)
{
    QSqlQuery query = DBFacade::selectFromTable(
        SyncFolderDBFacade::tableName, QStringLiteral("id"), ownRow, { id, currentOwner() });
    return query.next();
}

}

QList<SyncFolder*> SyncFolderDBFacade::getAllSFInSFTable(const QString& owner)
{
    QList<SyncFolder*> folders;
    QSqlQuery query = selectFromTable(tableName, QStringLiteral("*"), QStringLiteral("owner = ?"), { owner });
    while (query.next())
        folders << DatabaseUtility::rowSFToSyncFolder(query.record());
    // The folder rows are read to the end and the query is finished before favorite_table is
    // asked, so no folder query stays open during the lookups below.
    query.finish();
    for (SyncFolder* folder : qAsConst(folders)) {
        if (folder->isFavoriteFolder())
            loadSFFromFavTable(folder);
    }
    std::sort(folders.begin(), folders.end(), DatabaseUtility::LessThanSort);
    qDebug().noquote() << QStringLiteral("getFoldersFromDB complete: ") + QString::number(folders.size());
    return folders;
}

// Fills the given folder in place from the first matching row. On false the folder keeps the
// favourite fields it had. It relies on the folder's database id, so the folder must have been
// read or inserted before.
bool SyncFolderDBFacade::loadSFFromFavTable(SyncFolder* folder)
{
    if (!folder || !folder->isFavoriteFolder())
        return false;
    QSqlQuery query = selectFromTable(favoriteTableName, QStringLiteral("*"),
        QStringLiteral("syncfolder_id = ? AND ") + ownFavorite, { folder->getDBId(), currentOwner() });
    if (!query.next())
        return false;
    const QSqlRecord record = query.record();
    const int typeField = record.indexOf(QStringLiteral("favorite_type"));
    // A result without the column gives index -1 and so type -1, while a column that holds NULL
    // gives 0 through toInt().
    folder->setFavoriteType(SyncFolder::FavoriteType(typeField < 0 ? -1 : record.value(typeField).toInt()));
    folder->setFavoriteSharingUser(record.value(QStringLiteral("sharing_username")).toString());
    folder->setWebShareId(record.value(QStringLiteral("webshare_id")).toString());
    folder->setFavoriteId(record.value(QStringLiteral("favorite_id")).toString());
    return true;
}

// Takes the first row with this path and answers null when there is none. favorite_table is not
// read here; a caller that needs the favourite fields calls loadSFFromFavTable with the result.
SyncFolder* SyncFolderDBFacade::getFolderFromFavoritePath(const QString& cloudPath)
{
    QSqlQuery query = selectFromTable(
        tableName, QStringLiteral("*"), QStringLiteral("cloud_path = ? AND owner = ?"), { cloudPath, currentOwner() });
    if (!query.next())
        return nullptr;
    return DatabaseUtility::rowSFToSyncFolder(query.record());
}

// The existence of a favorite_table row is the whole answer; the folder's local_path column is not
// looked at.
bool SyncFolderDBFacade::favoriteFolderHasLocalPath(const QString& favoriteId)
{
    QSqlQuery query = selectFromTable(favoriteTableName, QStringLiteral("*"),
        QStringLiteral("favorite_id = ? AND ") + ownFavorite, { favoriteId, currentOwner() });
    return query.next();
}

bool SyncFolderDBFacade::insertInSFTable(SyncFolder* folder, const QString& owner)
{
    if (!folder)
        return false;
    // Checked before anything is written: insertInFavoriteTable refuses an empty favourite id, and
    // by then the folder row would already be stored without its favourite row.
    if (folder->isFavoriteFolder() && folder->getFavoriteId().isEmpty())
        return false;
    qint64 newId = -1;
    // Values and column names are matched by position, twelve of each, so a new column has to be
    // added at the same place in both lists.
    const bool inserted = insertIntoTable(tableName,
        { textOrNull(owner), textOrNull(folder->getName()), textOrNull(folder->getPath()),
            textOrNull(folder->getVellumoPath()), codeOrNull(folder->getFolderMethod()),
            codeOrNull(folder->getFolderMode()), textOrNull(folderIdOf(folder)), textOrNull(createdOf(folder)),
            codeOrNull(folder->getFolderType()), textOrNull(folder->getLastSyncTime()), boolText(folder->Encrypt()),
            boolText(folder->isInactivated()) },
        QStringLiteral("owner, name, local_path, cloud_path, folder_method, folder_mode, folder_id, created, "
                       "folder_type, last_run, encrypted, inactivated"),
        &newId);
    if (!inserted)
        return false;
    // The id of this very insert, which a later insert by another thread cannot change.
    folder->setDBId(int(newId));
    // Has to follow setDBId, because the ownership check and the syncfolder_id value both use the
    // new id. For an ordinary folder the call answers false at its first check, which does not
    // make the insert a failure.
    insertInFavoriteTable(folder);
    return true;
}

bool SyncFolderDBFacade::insertInFavoriteTable(SyncFolder* folder)
{
    if (!folder || !folder->isFavoriteFolder() || folder->getFavoriteId().isEmpty())
        return false;
    // An insert has no condition that could limit it to the account, so the owner of the folder
    // row is checked beforehand.
    if (!ownsFolderRow(folder->getDBId()))
        return false;
    // One value fills both sharing_username and sharing_user_id; loadSFFromFavTable reads it back
    // from sharing_username.
    const QString sharingUser = folder->getFavoriteSharingUser();
    return insertOrReplaceIntoTable(favoriteTableName,
        QStringLiteral("syncfolder_id, favorite_id, favorite_type, sharing_username, sharing_user_id, webshare_id"),
        { folder->getDBId(), folder->getFavoriteId(), int(folder->getFavoriteType()), sharingUser, sharingUser,
            folder->getWebShareId() });
}

bool SyncFolderDBFacade::updateSyncFolder(SyncFolder* folder, const QString& localPath)
{
    if (!folder)
        return false;
    // An unset last_run is written here as empty text, whereas insertInSFTable stores NULL, so a
    // query for folders that have not run yet must allow for both. The owner is not among the
    // columns: an update cannot move a folder to another account.
    Assignments assignments { { QStringLiteral("name"), textOrNull(folder->getName()) },
        { QStringLiteral("cloud_path"), textOrNull(folder->getVellumoPath()) },
        { QStringLiteral("folder_method"), codeOrNull(folder->getFolderMethod()) },
        { QStringLiteral("folder_mode"), codeOrNull(folder->getFolderMode()) },
        { QStringLiteral("folder_id"), textOrNull(folderIdOf(folder)) },
        { QStringLiteral("created"), textOrNull(createdOf(folder)) },
        { QStringLiteral("folder_type"), codeOrNull(folder->getFolderType()) },
        { QStringLiteral("last_run"),
            QVariant(folder->getLastSyncTime().isNull() ? QStringLiteral("") : folder->getLastSyncTime()) },
        { QStringLiteral("inactivated"), boolText(folder->isInactivated()) },
        { QStringLiteral("encrypted"), boolText(folder->Encrypt()) } };
    // With getPath() "/a", a localPath of "/a" or "" leaves the column out, and "/b" writes it.
    // The folder object itself keeps its old path.
    if (!localPath.isEmpty() && localPath != folder->getPath())
        assignments.append({ QStringLiteral("local_path"), localPath });
    // The folder row comes first: when it is missing or belongs to another account, favorite_table
    // is not touched.
    if (!updateTable(tableName, assignments, ownRow, { folder->getDBId(), currentOwner() }))
        return false;
    if (!folder->isFavoriteFolder())
        return true;
    const QString sharingUser = folder->getFavoriteSharingUser();
    return updateTable(favoriteTableName,
        { { QStringLiteral("favorite_id"), folder->getFavoriteId() },
            { QStringLiteral("favorite_type"), int(folder->getFavoriteType()) },
            { QStringLiteral("sharing_username"), sharingUser }, { QStringLiteral("sharing_user_id"), sharingUser },
            { QStringLiteral("webshare_id"), folder->getWebShareId() } },
        QStringLiteral("syncfolder_id = ? AND ") + ownFavorite, { folder->getDBId(), currentOwner() });
}

bool SyncFolderDBFacade::deleteSFInDb(int id)
{
    if (id == -1)
        return false;
    // The cascade to favorite_table works only while foreign keys are switched on, which SQLite
    // wants for each connection and sqManager sees to.
    return deleteFromTable(tableName, ownRow, { id, currentOwner() });
}

bool SyncFolderDBFacade::updateNameInSFTable(int id, const QString& name)
{
    if (id == -1)
        return false;
    return updateOwnFolder(id, QStringLiteral("name"), name);
}

bool SyncFolderDBFacade::updateFolderIdInSFTable(int id, const QString& cloudFolderId)
{
    // An empty id is refused, so this call cannot blank a stored one.
    if (id == -1 || cloudFolderId.isEmpty())
        return false;
    return updateOwnFolder(id, QStringLiteral("folder_id"), cloudFolderId);
}

bool SyncFolderDBFacade::updateLocalPathInSFTable(int id, const QString& path)
{
    if (id == -1)
        return false;
    return updateOwnFolder(id, QStringLiteral("local_path"), path);
}

bool SyncFolderDBFacade::updateCloudPathInSFTable(int id, const QString& path)
{
    if (path.isEmpty())
        return false;
    return updateOwnFolder(id, QStringLiteral("cloud_path"), path);
}

bool SyncFolderDBFacade::updateCreatedIdInSFTable(int id, QDateTime created)
{
    if (id == -1 || created.isNull())
        return false;
    // Written in the same format as createdOf uses, so the column holds one form whichever way it
    // was set.
    return updateOwnFolder(id, QStringLiteral("created"), created.toString(dateFormat));
}

bool SyncFolderDBFacade::updateSpecialFlagsInSFTable(int id, bool encrypt, bool compress)
{
    Q_UNUSED(compress)
    if (id == -1)
        return false;
    return updateOwnFolder(id, QStringLiteral("encrypted"), boolText(encrypt));
}

bool SyncFolderDBFacade::updateInactivatedInSFTable(int id, bool inactivated)
{
    if (id == -1)
        return false;
    return updateOwnFolder(id, QStringLiteral("inactivated"), boolText(inactivated));
}

bool SyncFolderDBFacade::updateFolderModeInSFTable(int id, int mode)
{
    // -1 is the value codeOrNull stores as NULL; refusing it here and in the two setters below
    // keeps them from overwriting a stored code with "absent".
    if (id == -1 || mode == -1)
        return false;
    return updateOwnFolder(id, QStringLiteral("folder_mode"), mode);
}

bool SyncFolderDBFacade::updateFolderMethodInSFTable(int id, int method)
{
    if (id == -1 || method == -1)
        return false;
    return updateOwnFolder(id, QStringLiteral("folder_method"), method);
}

bool SyncFolderDBFacade::updateFolderTypeIdInSFTable(int id, int type)
{
    if (id == -1 || type == -1)
        return false;
    return updateOwnFolder(id, QStringLiteral("folder_type"), type);
}

bool SyncFolderDBFacade::updateFavoriteIdInSFTable(int id, const QString& favoriteId)
{
    // The favourite id is what changes here, so the row is found by its folder id alone and
    // updateOwnFavorite, which matches on the favourite id, does not fit. The ownership check
    // stands in for the owner condition.
    if (favoriteId.isEmpty() || !ownsFolderRow(id))
        return false;
    return updateTable(favoriteTableName, { { QStringLiteral("favorite_id"), favoriteId } },
        QStringLiteral("syncfolder_id = ?"), { id });
}

bool SyncFolderDBFacade::updateFavoriteTypeInFavTable(const QString& favoriteId, int type, int id)
{
    if (type == -1 || id == -1)
        return false;
    // The favourite id must be the one stored now: after updateFavoriteIdInSFTable, the old id no
    // longer finds the row. The same holds for the two setters below.
    return updateOwnFavorite(favoriteId, id, QStringLiteral("favorite_type"), type);
}

bool SyncFolderDBFacade::updateFavoriteShareUsernameInFavTable(
    const QString& favoriteId, const QString& userName, int id)
{
    if (favoriteId.isEmpty() || userName.isEmpty())
        return false;
    // This is the column from which loadSFFromFavTable takes the sharing user.
    return updateOwnFavorite(favoriteId, id, QStringLiteral("sharing_username"), userName);
}

bool SyncFolderDBFacade::updateFavoriteWebshareIdInFavTable(
    const QString& favoriteId, const QString& webShareId, int id)
{
    // An empty share id is refused, so a stored one can only be blanked by writing the whole
    // folder.
    if (favoriteId.isEmpty() || webShareId.isEmpty())
        return false;
    return updateOwnFavorite(favoriteId, id, QStringLiteral("webshare_id"), webShareId);
}
