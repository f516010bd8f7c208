#include "store/documentdbfacade.h"

#include "store/databaseutility.h"
#include "store/snapshotentry.h"

#include <QSqlQuery>
#include <QSqlRecord>

const QString DocumentDBFacade::tableName = QStringLiteral("syncfolder_document_table");

namespace {

const QString dateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

} // namespace

bool DocumentDBFacade::insertDocInDocumentTable(SnapshotEntry* entry, const QString& owner)
{
    if (!entry || !entry->isFile() || entry->getVellumoDocumentId().isEmpty())
        return false;
    return upsertIntoTable(tableName,
        QStringLiteral("owner, name, root_folder_id, folder_id, document_id, size, modified_date, checksum, "
                       "main_checksum"),
        { owner, entry->getName(), entry->getRootFolderId(), entry->getVellumoFolderId(), entry->getVellumoDocumentId(),
            qint64(entry->getSize()), entry->getModified().toString(dateFormat), entry->getChecksum(),
            entry->getFirstStreamChecksum() },
        QStringLiteral("document_id"));
}

void DocumentDBFacade::getFolderChildDocsInTable(SnapshotEntry* entry, const QString& owner)
{
    if (!entry)
        return;
    QSqlQuery query = selectFromTable(tableName, QStringLiteral("*"),
        QStringLiteral("owner = ? AND folder_id = ? AND root_folder_id = ?"),
        { owner, entry->getVellumoFolderId(), entry->getRootFolderId() });
    while (query.next())
        entry->addChild(DatabaseUtility::rowDocToSnapshotEntry(entry, query.record()));
}

bool DocumentDBFacade::updateDocumentInTable(SnapshotEntry* entry, const QString& newDocumentId)
{
    if (!entry)
        return false;
    const QString currentId = entry->getVellumoDocumentId();
    Assignments assignments { { QStringLiteral("name"), entry->getName() },
        { QStringLiteral("root_folder_id"), entry->getRootFolderId() },
        { QStringLiteral("folder_id"), entry->getVellumoFolderId() },
        { QStringLiteral("checksum"), entry->getChecksum() },
        { QStringLiteral("main_checksum"), entry->getFirstStreamChecksum() },
        { QStringLiteral("size"), qint64(entry->getSize()) },
        { QStringLiteral("modified_date"), entry->getModified().toString(dateFormat) } };
    if (!newDocumentId.isEmpty() && newDocumentId != currentId)
        assignments.append({ QStringLiteral("document_id"), newDocumentId });
    return updateTable(tableName, assignments, QStringLiteral("document_id = ?"), { currentId });
}

bool DocumentDBFacade::updateFolderIdInDocTable(const QString& newFolderId, const QString& oldFolderId)
{
    return updateTable(
        tableName, { { QStringLiteral("folder_id"), newFolderId } }, QStringLiteral("folder_id = ?"), { oldFolderId });
}

bool DocumentDBFacade::updateRootIdInDocTable(const QString& newRootId, const QString& oldRootId, const QString& owner)
{
    return updateTable(tableName, { { QStringLiteral("root_folder_id"), newRootId } },
        QStringLiteral("root_folder_id = ? AND owner = ?"), { oldRootId, owner });
}

bool DocumentDBFacade::deleteDocInDocumentTable(
    const QString& documentId, const QString& rootFolderId, const QString& owner)
{
    if (documentId.isEmpty())
        return false;
    return deleteFromTable(tableName, QStringLiteral("document_id = ? AND root_folder_id = ? AND owner = ?"),
        { documentId, rootFolderId, owner });
}

bool DocumentDBFacade::fixDuplicateFiles(
    const QString& name, const QString& cloudFolderId, const QString& rootFolderId, const QString& owner)
{
    return deleteFromTable(tableName, QStringLiteral("root_folder_id = ? AND folder_id = ? AND name = ? AND owner = ?"),
        { rootFolderId, cloudFolderId, name, owner });
}

bool DocumentDBFacade::deleteChildrenInDocumentTable(
    const QString& cloudFolderId, const QString& rootFolderId, const QString& owner)
{
    if (cloudFolderId.isEmpty())
        return false;
    return deleteFromTable(tableName, QStringLiteral("folder_id = ? AND root_folder_id = ? AND owner = ?"),
        { cloudFolderId, rootFolderId, owner });
}

bool DocumentDBFacade::deleteAllInRootDocTable(const QString& rootFolderId, const QString& owner)
{
    return deleteFromTable(tableName, QStringLiteral("root_folder_id = ? AND owner = ?"), { rootFolderId, owner });
}

bool DocumentDBFacade::deleteWrongRootInDocTable()
{
    return deleteFromTable(
        tableName, QStringLiteral("root_folder_id NOT IN (SELECT root_folder_id FROM syncfolder_folder_table)"));
}
