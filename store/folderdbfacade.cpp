/*
 * Maps folder entries to rows linked by three ids: child_folder_id is the folder's own, folder_id
 * its parent's and root_folder_id its tree's. Entries are written by upsert and read back by
 * parent, one level per query. Giving a folder a new id takes separate calls for its own row, for
 * the folder_id of its children and, for a root, for root_folder_id. Deletes differ in what they
 * report: some return whether the statement ran, others what deleteFromTable returns.
 */
#include "store/folderdbfacade.h"

#include "store/databaseutility.h"
#include "store/snapshotentry.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlQuery>
#include <QSqlRecord>

const QString FolderDBFacade::tableName = QStringLiteral("syncfolder_folder_table");
const QString FolderDBFacade::rowColumns
    = QStringLiteral("name, root_folder_id, folder_id, child_folder_id, creation_date, owner");
const QString FolderDBFacade::rowKey = QStringLiteral("child_folder_id");

namespace {

const QString timeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss zzz");

// Runs a delete whose success (not its row count) is the result, with its start, end and duration logged.
bool timedDelete(
    const QString& label, const QString& durationLabel, const QString& condition, const QVariantList& values)
{
    const QDateTime start = QDateTime::currentDateTime();
    qDebug().noquote() << label + QStringLiteral(" starting at: ") + start.toString(timeFormat);
    DBFacade::deleteFromTable(FolderDBFacade::tableName, condition, values);
    // Read straight after the delete, before another statement can replace the status. A delete
    // that matched no row still counts as having run.
    const bool ran = DBFacade::lastStatementSucceeded();
    const QDateTime end = QDateTime::currentDateTime();
    qDebug().noquote() << label + QStringLiteral(" ended at: ") + end.toString(timeFormat);
    qDebug().noquote() << label + durationLabel + QString::number(start.msecsTo(end));
    return ran;
}

} // namespace

bool FolderDBFacade::insertFolInFolderTable(SnapshotEntry* entry, const QString& owner, const QString& parentFolderId)
{
    if (!entry || entry->isFile() || entry->getVellumoFolderId().isEmpty())
        return false;
    return upsertIntoTable(
        tableName, rowColumns, folderRow(entry, owner, entry->getRootFolderId(), parentFolderId).toList(), rowKey);
}

QVector<QVariant> FolderDBFacade::folderRow(
    const SnapshotEntry* entry, const QString& owner, const QString& rootFolderId, const QString& parentFolderId)
{
    // The values follow rowColumns by position, so a change of order belongs in both. The
    // creation_date column carries the checksum. With id F and no parent, folder_id and
    // child_folder_id both become F, which makes a root row; with parent P, folder_id is P.
    const QString id = entry->getVellumoFolderId();
    return { entry->getName(), idValue(rootFolderId), idValue(parentFolderId.isEmpty() ? id : parentFolderId),
        idValue(id), entry->getChecksum(), idValue(owner) };
}

void FolderDBFacade::getChildFoldersInFolderTable(SnapshotEntry* entry, const QString& owner)
{
    if (!entry)
        return;
    // A root row is its own parent, so this query can match it too; a child is added only when the
    // conversion returns one. Rows with deleted set stay in the table but are not loaded.
    QSqlQuery query = selectFromTable(tableName, QStringLiteral("*"),
        QStringLiteral("owner = ? AND folder_id = ? AND root_folder_id = ? AND deleted IS NULL"),
        { owner, entry->getVellumoFolderId(), entry->getRootFolderId() });
    while (query.next()) {
        if (SnapshotEntry* child = DatabaseUtility::rowFolderToSnapshotEntry(entry, query.record()))
            entry->addChild(child);
    }
}

// The row is found by the id still in entry, so call this before the entry itself takes
// newFolderId.
bool FolderDBFacade::updateChildFolderIdInFolderTable(SnapshotEntry* entry, const QString& newFolderId)
{
    if (!entry)
        return false;
    // The name goes with the new key: a folder renamed and re-keyed in one step must not come back under its
    // old name after a restart.
    return updateTable(tableName,
        { { QStringLiteral("child_folder_id"), newFolderId }, { QStringLiteral("name"), entry->getName() } },
        QStringLiteral("child_folder_id = ?"), { entry->getVellumoFolderId() });
}

// Changes the parent link of the old id's children, not the folder's own key. A root row, being
// its own parent, is matched as well.
bool FolderDBFacade::updateFolderIdInFolderTable(const QString& newFolderId, const QString& oldFolderId)
{
    return updateTable(
        tableName, { { QStringLiteral("folder_id"), newFolderId } }, QStringLiteral("folder_id = ?"), { oldFolderId });
}

bool FolderDBFacade::updateRootIdInFolderTable(const QString& newRootId, const QString& oldRootId, const QString& owner)
{
    return updateTable(tableName, { { QStringLiteral("root_folder_id"), newRootId } },
        QStringLiteral("root_folder_id = ? AND owner = ?"), { oldRootId, owner });
}

bool FolderDBFacade::deleteFolInFolderTable(
    const QString& childFolderId, const QString& rootFolderId, const QString& owner)
{
    if (childFolderId.isEmpty())
        return false;
    return timedDelete(QStringLiteral("deleteFolInFolderTable"), QStringLiteral(" time to delete: "),
        QStringLiteral("child_folder_id = ? AND root_folder_id = ? AND owner = ?"),
        { childFolderId, rootFolderId, owner });
}

bool FolderDBFacade::deleteChildrenInFolderTable(
    const QString& cloudFolderId, const QString& rootFolderId, const QString& owner)
{
    if (cloudFolderId.isEmpty())
        return false;
    return deleteFromTable(tableName, QStringLiteral("folder_id = ? AND root_folder_id = ? AND owner = ?"),
        { cloudFolderId, rootFolderId, owner });
}

bool FolderDBFacade::deleteAllInRootTable(const QString& rootFolderId, const QString& owner)
{
    // Without the parentheses AND would bind to the second test alone and rows of other owners
    // would match the first. The child_folder_id test catches the root's own row by its key.
    return deleteFromTable(tableName, QStringLiteral("(root_folder_id = ? OR child_folder_id = ?) AND owner = ?"),
        { rootFolderId, rootFolderId, owner });
}

bool FolderDBFacade::clearAllDeletedFolders()
{
    // There is no owner condition: the marked rows of every account go.
    return timedDelete(QStringLiteral("clearAllDeletedFolders"), QStringLiteral(" time to clear: "),
        QStringLiteral("deleted IS NOT NULL"), {});
}

bool FolderDBFacade::hasFolderRow(const QString& childFolderId)
{
    if (childFolderId.isEmpty())
        return false;
    // Owner and deletion mark are not looked at, so a row marked deleted counts as present.
    QSqlQuery query
        = selectFromTable(tableName, QStringLiteral("1"), QStringLiteral("child_folder_id = ?"), { childFolderId });
    return query.next();
}
