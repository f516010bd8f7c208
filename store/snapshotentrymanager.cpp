#include "store/snapshotentrymanager.h"

#include "core/cloudprofile.h"
#include "store/databaseutility.h"
#include "store/dbfacade.h"
#include "store/dbtransaction.h"
#include "store/documentdbfacade.h"
#include "store/folderdbfacade.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/storedrowreader.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QSet>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace {

const QString timeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss zzz");

QString currentOwner() { return CloudProfile::getInstance()->getProperty(CloudProfile::userid); }

void logUnstored(const char* operation, SnapshotEntry* entry)
{
    qDebug().noquote() << QStringLiteral("SnapshotEntryManager::%1: the database was not changed for \"%2\"")
                              .arg(QLatin1String(operation), entry->getPath(false));
}

bool hasStoredId(SnapshotEntry* entry)
{
    return entry->isFile() ? !entry->getVellumoDocumentId().isEmpty() : !entry->getVellumoFolderId().isEmpty();
}

bool insertRow(SnapshotEntry* entry, const QString& owner, const QString& parentFolderId)
{
    return entry->isFile() ? DocumentDBFacade::insertDocInDocumentTable(entry, owner)
                           : FolderDBFacade::insertFolInFolderTable(entry, owner, parentFolderId);
}

// A sync folder's stored rows, read in one statement per table when its root is loaded and handed out folder by
// folder as the walk loads them: two statements per folder cost a rescan of many small folders more than its
// compare. Rows are kept only while nothing was written since they were read; after a write the folders still
// to come read their own rows again.
struct StoredRows {
    StoredRows() = default;
    StoredRows(const StoredRows&) = delete;
    StoredRows& operator=(const StoredRows&) = delete;
    ~StoredRows()
    {
        for (const std::vector<SnapshotEntry*>& entries : qAsConst(children))
            qDeleteAll(entries);
    }

    QString owner;
    QString rootId;
    quint64 writes = 0;
    // By parent folder id, files first, made from the rows straight away (without a parent until taken): kept as
    // row values they cost a growing copy per folder and the conversion all the same.
    QHash<QString, std::vector<SnapshotEntry*>> children;
};

thread_local std::unique_ptr<StoredRows> storedRows;

// Reads the rows of one table into rows->children; false when the statement did not run to its end, so that no
// folder takes an incomplete list for its stored children.
bool readTable(StoredRows* rows, const QString& table, const QString& columns, const QString& condition,
    const std::function<SnapshotEntry*(StoredRowReader&, const QString& parentId)>& entryOf)
{
    StoredRowReader reader(
        QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + condition,
        { rows->owner, rows->rootId });
    // The parent folder id comes first: rows of one folder mostly follow each other, and share its text and list.
    QString parentId;
    std::vector<SnapshotEntry*>* siblings = nullptr;
    while (reader.next()) {
        if (!reader.repeats(0) || !siblings) {
            parentId = reader.text(0);
            siblings = &rows->children[parentId];
        }
        if (SnapshotEntry* entry = entryOf(reader, parentId))
            siblings->push_back(entry);
    }
    return !reader.failed();
}

void readStoredRows(const QString& owner, const QString& rootId)
{
    // Rows of an earlier walk must not stand in for a read that failed.
    storedRows.reset();
    auto rows = std::make_unique<StoredRows>();
    rows->owner = owner;
    rows->rootId = rootId;
    rows->writes = DBFacade::writeCount();
    const bool documentsRead = readTable(rows.get(), DocumentDBFacade::tableName,
        QStringLiteral("folder_id, name, size, modified_date, checksum, document_id, main_checksum"),
        QStringLiteral("owner = ? AND root_folder_id = ?"), [](StoredRowReader& row, const QString& parentId) {
            bool sizeRead = false;
            const qint64 size = row.integer(2, &sizeRead);
            const QString checksum = row.text(4);
            return DatabaseUtility::documentEntry(nullptr, row.text(1), sizeRead ? size : 0, row.text(3), checksum,
                parentId, row.text(5), row.sameValues(4, 6) ? checksum : row.text(6));
        });
    if (!documentsRead)
        return;
    const bool foldersRead = readTable(rows.get(), FolderDBFacade::tableName,
        QStringLiteral("folder_id, name, root_folder_id, child_folder_id, creation_date"),
        QStringLiteral("owner = ? AND root_folder_id = ? AND deleted IS NULL"),
        [](StoredRowReader& row, const QString&) {
            return DatabaseUtility::folderEntry(nullptr, row.text(1), row.text(2), row.text(3), row.text(4));
        });
    if (!foldersRead)
        return;
    storedRows = std::move(rows);
}

// Adds the kept rows of the entry's folder to it; false when they are not kept (or no longer valid).
bool takeStoredRows(SnapshotEntry* entry, const QString& owner)
{
    StoredRows* rows = storedRows.get();
    if (!rows)
        return false;
    if (rows->writes != DBFacade::writeCount()) {
        storedRows.reset();
        return false;
    }
    if (rows->owner != owner || rows->rootId != entry->getRootFolderId())
        return false;
    for (SnapshotEntry* child : rows->children.take(entry->getVellumoFolderId())) {
        child->setParent(entry);
        entry->addChild(child);
    }
    if (rows->children.isEmpty())
        storedRows.reset();
    return true;
}

} // namespace

void SnapshotEntryManager::loadSnapshotEntry(SnapshotEntry* entry)
{
    if (!entry || entry->isFile() || entry->isDbLoaded())
        return;
    const QString owner = currentOwner();
    // Children already here (made during a run, before any load) are the live ones: their stored rows must not
    // come in beside them as twins, which would read as a copy to fetch again or as a removal.
    const auto idOf = [](SnapshotEntry* child) {
        return child->isFile() ? child->getVellumoDocumentId() : child->getVellumoFolderId();
    };
    QSet<QString> live;
    const int before = entry->getChildCount();
    for (int i = 0; i < before; ++i) {
        const QString id = idOf(entry->getChild(i));
        if (!id.isEmpty())
            live.insert(id);
    }
    if (!entry->getParent() && !entry->getVellumoFolderId().isEmpty())
        readStoredRows(owner, entry->getVellumoFolderId());
    if (!takeStoredRows(entry, owner)) {
        DocumentDBFacade::getFolderChildDocsInTable(entry, owner);
        FolderDBFacade::getChildFoldersInFolderTable(entry, owner);
    }
    if (!live.isEmpty()) {
        for (int i = entry->getChildCount() - 1; i >= before; --i) {
            if (live.contains(idOf(entry->getChild(i))))
                entry->removeChild(entry->getChild(i));
        }
    }
    entry->setDbLoaded(true);
}

void SnapshotEntryManager::updateSnapshotEntry(SnapshotEntry* entry, const QString& id)
{
    if (!entry)
        return;
    const QString owner = currentOwner();
    DBTransaction transaction;

    if (entry->isFile()) {
        // A file without a document id has no row (such entries are never stored): a new upload goes straight to
        // its insert.
        const bool changed
            = !entry->getVellumoDocumentId().isEmpty() && DocumentDBFacade::updateDocumentInTable(entry, id);
        if (!id.isEmpty())
            entry->setVellumoDocumentId(id);
        if (!changed && !DocumentDBFacade::insertDocInDocumentTable(entry, owner) && hasStoredId(entry))
            logUnstored("updateSnapshotEntry", entry);
        return;
    }

    const QString currentId = entry->getVellumoFolderId();
    if (!id.isEmpty() && FolderDBFacade::updateChildFolderIdInFolderTable(entry, id)) {
        // The cascading key has already carried the new id into the children; these catch rows that named the
        // old id without a row of it (left by earlier versions).
        if (id != currentId) {
            FolderDBFacade::updateFolderIdInFolderTable(id, currentId);
            DocumentDBFacade::updateFolderIdInDocTable(id, currentId);
        }
        entry->setVellumoFolderId(id);
        // Files carry the id of the folder that holds them; the rows moved with the cascade, so must the entries,
        // or their next write would name a folder that no longer exists.
        for (int i = 0; i < entry->getChildCount(); ++i) {
            SnapshotEntry* child = entry->getChild(i);
            if (child->isFile() && child->getVellumoFolderId() == currentId)
                child->setVellumoFolderId(id);
        }
        return;
    }
    // An empty id keeps the stored id, but the row's name follows the entry: a folder renamed on either side
    // must not come back under its old name when the snapshot is next read from the database.
    if (id.isEmpty() && !currentId.isEmpty() && FolderDBFacade::updateChildFolderIdInFolderTable(entry, currentId))
        return;
    if (!id.isEmpty())
        entry->setVellumoFolderId(id);
    const QString parentId = entry->getParent() ? entry->getParent()->getVellumoFolderId() : QString();
    if (!FolderDBFacade::insertFolInFolderTable(entry, owner, parentId) && hasStoredId(entry))
        logUnstored("updateSnapshotEntry", entry);
}

void SnapshotEntryManager::updateRootId(SnapshotEntry* root, const QString& newId)
{
    if (!root || newId.isEmpty())
        return;
    const QString owner = currentOwner();
    const QString oldId = root->getVellumoFolderId();
    DBTransaction transaction;
    // Every run looks the root up again and mostly finds the id it had: rewriting each row of a large tree with
    // the same value would cost as much as storing it.
    if (newId != oldId) {
        FolderDBFacade::updateRootIdInFolderTable(newId, oldId, owner);
        DocumentDBFacade::updateRootIdInDocTable(newId, oldId, owner);
    }
    updateSnapshotEntry(root, newId);
}

void SnapshotEntryManager::addChildToParent(SnapshotEntry* parent, SnapshotEntry* child)
{
    if (!parent || !child)
        return;
    // The row's root id is found by walking up from the child.
    if (child->getParent() != parent)
        child->setParent(parent);
    if (!insertRow(child, currentOwner(), parent->getVellumoFolderId()) && hasStoredId(child))
        logUnstored("addChildToParent", child);
    parent->addChild(child);
}

void SnapshotEntryManager::removeRootEntry(SnapshotEntry* entry)
{
    if (!entry)
        return;
    const QDateTime start = QDateTime::currentDateTime();
    qDebug().noquote() << QStringLiteral("removeRootEntry starting at: ") + start.toString(timeFormat);
    const QString rootId = entry->getRootFolderId();
    const QString owner = currentOwner();
    {
        DBTransaction transaction;
        DocumentDBFacade::deleteAllInRootDocTable(rootId, owner);
        const bool documentsOk = DBFacade::lastStatementSucceeded();
        FolderDBFacade::deleteAllInRootTable(rootId, owner);
        if (!documentsOk || !DBFacade::lastStatementSucceeded())
            logUnstored("removeRootEntry", entry);
    }
    const QDateTime end = QDateTime::currentDateTime();
    qDebug().noquote() << QStringLiteral("removeRootEntry ended at: ") + end.toString(timeFormat);
    qDebug().noquote() << QStringLiteral("removeRootEntry time to delete: ") + QString::number(start.msecsTo(end));
}

void SnapshotEntryManager::removeChildFromParent(SnapshotEntry* parent, SnapshotEntry* child)
{
    if (!parent || !child)
        return;
    const QString rootId = child->getRootFolderId();
    const QString owner = currentOwner();
    bool ran = true;
    if (!child->isFile()) {
        ran = FolderDBFacade::deleteFolInFolderTable(child->getVellumoFolderId(), rootId, owner)
            || child->getVellumoFolderId().isEmpty();
    } else {
        DocumentDBFacade::fixDuplicateFiles(child->getName(), child->getVellumoFolderId(), rootId, owner);
        ran = DBFacade::lastStatementSucceeded();
    }
    if (!ran)
        logUnstored("removeChildFromParent", child);
    if (parent->removeChild(child) != nullptr) {
        qDebug().noquote() << QStringLiteral("SnapshotEntryManager::removeChildFromParent: \"%1\" was not a child of "
                                             "\"%2\"; its rows are gone, the entry stays")
                                  .arg(child->getPath(false), parent->getPath(false));
    }
}

void SnapshotEntryManager::removeChildEntryFromSnapshot(
    Snapshot* snapshot, SnapshotEntry* entry, QList<SnapshotEntry*>* taken)
{
    if (!snapshot || !entry)
        return;
    // Only an entry of this snapshot's tree, and never its root, is taken out; anything else is left alone in
    // memory and in the database alike.
    SnapshotEntry* parent = entry->getParent();
    SnapshotEntry* ancestor = parent;
    while (ancestor && ancestor != snapshot->getRoot())
        ancestor = ancestor->getParent();
    bool listed = false;
    for (int i = 0; ancestor && !listed && i < parent->getChildCount(); ++i)
        listed = parent->getChild(i) == entry;
    if (!listed) {
        qDebug().noquote() << QStringLiteral("SnapshotEntryManager::removeChildEntryFromSnapshot: \"%1\" is not in the "
                                             "snapshot's tree")
                                  .arg(entry->getPath(false));
        return;
    }

    const QString rootId = entry->getRootFolderId();
    const QString owner = currentOwner();
    bool ran = true;
    if (!entry->isFile()) {
        ran = FolderDBFacade::deleteFolInFolderTable(entry->getVellumoFolderId(), rootId, owner)
            || entry->getVellumoFolderId().isEmpty();
    } else if (!entry->getVellumoDocumentId().isEmpty()) {
        DocumentDBFacade::deleteDocInDocumentTable(entry->getVellumoDocumentId(), rootId, owner);
        ran = DBFacade::lastStatementSucceeded();
    }
    if (!ran)
        logUnstored("removeChildEntryFromSnapshot", entry);

    if (entry->isFile()) {
        snapshot->decrementBytes(entry->getSize());
        snapshot->decrementFiles(1);
    }
    if (taken)
        *taken << parent->takeChild(entry);
    else
        parent->removeChild(entry);
}

void SnapshotEntryManager::removeAllChildrenFromDB(SnapshotEntry* entry)
{
    if (!entry || entry->getChildCount() == 0)
        return;
    if (!FolderDBFacade::deleteFolInFolderTable(entry->getVellumoFolderId(), entry->getRootFolderId(), currentOwner())
        && !entry->getVellumoFolderId().isEmpty())
        logUnstored("removeAllChildrenFromDB", entry);
}

void SnapshotEntryManager::storeEntryTree(SnapshotEntry* entry)
{
    if (!entry)
        return;
    const QString owner = currentOwner();
    DBTransaction transaction;
    // An explicit stack: trees can be deeper than the call stack likes.
    QVector<SnapshotEntry*> pending { entry };
    while (!pending.isEmpty()) {
        SnapshotEntry* current = pending.takeLast();
        if (!hasStoredId(current))
            continue; // nothing below an unstored folder could point at it
        const QString parentId = current->getParent() ? current->getParent()->getVellumoFolderId() : QString();
        if (!insertRow(current, owner, parentId)) {
            logUnstored("storeEntryTree", current);
            continue;
        }
        for (int i = current->getChildCount() - 1; i >= 0; --i)
            pending.append(current->getChild(i));
    }
}
