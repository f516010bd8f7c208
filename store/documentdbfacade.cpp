/*
 * Maps snapshot file entries to rows of the document table and back, using the inherited DBFacade
 * statements. An upsert takes its values from documentRow, whose order has to match rowColumns,
 * while loading a folder turns each selected row into a child entry. The updates and deletes
 * differ mainly in which ids they match on, and they return false when no row was affected as well
 * as on failure. Checks that return early here run no statement, so lastStatementSucceeded() still
 * describes the previous one.
 */
#include "store/documentdbfacade.h"

#include "store/databaseutility.h"
#include "store/snapshotentry.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

const QString DocumentDBFacade::tableName = QStringLiteral("syncfolder_document_table");
// Adding or moving a column here means changing documentRow in the same way, since values are
// bound by position alone.
const QString DocumentDBFacade::rowColumns = QStringLiteral(
    "owner, name, root_folder_id, folder_id, document_id, size, modified_date, checksum, main_checksum");
// The conflict target of the upsert: a second row with the same document id updates the first,
// even under another owner or root.
const QString DocumentDBFacade::rowKey = QStringLiteral("document_id");

namespace {

const QString dateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// QDateTime::toString(dateFormat), which parses the format and goes through the locale for every date: the largest
// cost of a document row. Dates it would write differently (other digits, years outside four places) go to it.
QString dateText(const QDateTime& dateTime)
{
    // Asked once and then kept, because a locale lookup for each row would undo the saving.
    static const bool asciiDigits = QLocale::system().zeroDigit() == QLatin1Char('0');
    if (!asciiDigits || !dateTime.isValid())
        return dateTime.toString(dateFormat);
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // The fast path writes exactly four year digits, so other years are left to Qt.
    if (date.year() < 1000 || date.year() > 9999)
        return dateTime.toString(dateFormat);
    // The length is fixed: 4 + 2 + 2 + 2 + 2 + 2 digits and 5 separators make 19. The characters
    // start uninitialized, so the calls below must fill each one.
    QString text(19, Qt::Uninitialized);
    QChar* out = text.data();
    // Fills from the right and pads with zeros: put(7, 2) writes '7', then '0' before it, and
    // moves on by two.
    const auto put = [&out](int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            out[i] = QLatin1Char(char('0' + value % 10));
        out += digits;
    };
    const auto sep = [&out](char c) { *out++ = QLatin1Char(c); };
    put(date.year(), 4);
    sep('-');
    put(date.month(), 2);
    sep('-');
    put(date.day(), 2);
    sep(' ');
    put(time.hour(), 2);
    sep(':');
    put(time.minute(), 2);
    sep(':');
    put(time.second(), 2);
    return text;
}

} // namespace

// The row is stored under the root id the entry itself carries, whereas direct callers of
// documentRow choose the root.
bool DocumentDBFacade::insertDocInDocumentTable(SnapshotEntry* entry, const QString& owner)
{
    if (!entry || !entry->isFile() || entry->getVellumoDocumentId().isEmpty())
        return false;
    return upsertIntoTable(tableName, rowColumns, documentRow(entry, owner, entry->getRootFolderId()).toList(), rowKey);
}

// The root is a parameter, so rows can be built for a tree other than the one named in the entry.
// The entry must not be null, as it isn't checked here.
QVector<QVariant> DocumentDBFacade::documentRow(
    const SnapshotEntry* entry, const QString& owner, const QString& rootFolderId)
{
    return { idValue(owner), entry->getName(), idValue(rootFolderId), idValue(entry->getVellumoFolderId()),
        idValue(entry->getVellumoDocumentId()), qint64(entry->getSize()), dateText(entry->getModified()),
        entry->getChecksum(), entry->getFirstStreamChecksum() };
}

// Children are added to those already present, so calling this twice on one entry adds the stored
// documents twice. A failed select adds none.
void DocumentDBFacade::getFolderChildDocsInTable(SnapshotEntry* entry, const QString& owner)
{
    if (!entry)
        return;
    QSqlQuery query = selectFromTable(tableName, DatabaseUtility::documentEntryColumns,
        QStringLiteral("owner = ? AND folder_id = ? AND root_folder_id = ?"),
        { owner, entry->getVellumoFolderId(), entry->getRootFolderId() });
    while (query.next())
        entry->addChild(DatabaseUtility::rowDocToSnapshotEntry(entry, query));
}

bool DocumentDBFacade::updateDocumentInTable(SnapshotEntry* entry, const QString& newDocumentId)
{
    if (!entry)
        return false;
    // The row is found by the id it was stored under, so the entry must still carry that id when
    // this is called. Nothing here sets newDocumentId on the entry.
    const QString currentId = entry->getVellumoDocumentId();
    // The owner isn't among the assignments, so the row stays with its present one. A missing row
    // isn't inserted; the result is then false.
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

// Matches on the folder id alone, so rows of every owner and root that name the old folder are
// moved.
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
    // The values follow the order of the condition, not that of the parameters.
    return deleteFromTable(tableName, QStringLiteral("root_folder_id = ? AND folder_id = ? AND name = ? AND owner = ?"),
        { rootFolderId, cloudFolderId, name, owner });
}

// Removes only documents directly in the folder; those in subfolders carry their own folder id and
// stay.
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

// The condition has no placeholders, so no values are passed. If the folder table is empty, every
// document row counts as belonging to no tree and is deleted.
bool DocumentDBFacade::deleteWrongRootInDocTable()
{
    return deleteFromTable(
        tableName, QStringLiteral("root_folder_id NOT IN (SELECT root_folder_id FROM syncfolder_folder_table)"));
}
