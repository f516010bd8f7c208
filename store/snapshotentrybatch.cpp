#include "store/snapshotentrybatch.h"

#include "core/cloudprofile.h"
#include "store/documentdbfacade.h"
#include "store/folderdbfacade.h"
#include "store/snapshotentry.h"

#include <QDebug>

namespace {

// Rows waiting at most; beyond it they are written whatever comes next, so memory stays bounded.
constexpr int maxWaiting = 2048;
// Rows per statement: past this the statement's own cost is lost in its rows', while preparing one grows with the
// square of its values.
constexpr int maxRowsPerStatement = 64;

// SQLite compares ids by number where the text reads as one ("0100" names folder 100): ids that could be the same
// share a key. Two that merely look alike only cost an earlier write.
QString idKey(const QString& id)
{
    // The usual id, digits that a double holds exactly, without the conversion; the same key as below.
    const int size = id.size();
    if (size > 0 && size <= 15) {
        int first = -1;
        int i = 0;
        for (; i < size; ++i) {
            const ushort c = id.at(i).unicode();
            if (c < '0' || c > '9')
                break;
            if (first < 0 && c != '0')
                first = i;
        }
        if (i == size)
            return first < 0 ? QStringLiteral("0") : first == 0 ? id : id.mid(first);
    }
    bool number = false;
    const double value = id.toDouble(&number);
    return number ? QString::number(value, 'g', 17) : id;
}

} // namespace

SnapshotEntryBatch::SnapshotEntryBatch(SnapshotEntry* root)
    : m_root(root)
    , m_owner(CloudProfile::getInstance()->getProperty(CloudProfile::userid))
{
}

SnapshotEntryBatch::~SnapshotEntryBatch() { flush(); }

void SnapshotEntryBatch::refer(const QString& folderId)
{
    const QString key = idKey(folderId);
    if (!m_created.contains(key))
        m_unresolved.insert(key);
}

void SnapshotEntryBatch::addChildToParent(SnapshotEntry* parent, SnapshotEntry* child)
{
    if (!parent || !child)
        return;
    if (child->getParent() != parent)
        child->setParent(parent);
    const QString rootId = m_root->getVellumoFolderId();
    if (child->isFile()) {
        if (!child->getVellumoDocumentId().isEmpty()) {
            m_documents.entries.append(child);
            m_documents.values += DocumentDBFacade::documentRow(child, m_owner, rootId);
            refer(child->getVellumoFolderId());
        }
    } else if (!child->getVellumoFolderId().isEmpty()) {
        const QString id = idKey(child->getVellumoFolderId());
        // One statement checks its keys at its end; row by row, a row naming this folder before it exists fails.
        if (m_unresolved.contains(id))
            flush();
        m_created.insert(id);
        const QString parentId = parent->getVellumoFolderId();
        m_folders.entries.append(child);
        m_folders.values += FolderDBFacade::folderRow(child, m_owner, rootId, parentId);
        // A row without a parent id names itself, which one statement and one row alike accept.
        refer(parentId.isEmpty() ? child->getVellumoFolderId() : parentId);
    }
    parent->addChild(child);
    if (m_folders.entries.size() + m_documents.entries.size() >= maxWaiting)
        flush();
}

void SnapshotEntryBatch::flush()
{
    // Folders first: no waiting document names a folder that a waiting folder row creates after it.
    store(FolderDBFacade::tableName, FolderDBFacade::rowColumns, FolderDBFacade::rowKey, m_folders);
    store(DocumentDBFacade::tableName, DocumentDBFacade::rowColumns, DocumentDBFacade::rowKey, m_documents);
    m_folders = Rows();
    m_documents = Rows();
    m_created.clear();
    m_unresolved.clear();
}

void SnapshotEntryBatch::store(const QString& table, const QString& columns, const QString& key, const Rows& rows)
{
    const int rowCount = rows.entries.size();
    if (rowCount == 0)
        return;
    const int columnCount = rows.values.size() / rowCount;
    const int perStatement = qMin(maxRowsPerStatement, DBFacade::MaxVariables / columnCount);
    int start = 0;
    while (start < rowCount) {
        // Full statements, then the rest in halves, so that only a few statement texts are ever prepared.
        int count = perStatement;
        while (count > rowCount - start)
            count /= 2;
        if (!DBFacade::upsertRowsIntoTable(table, columns, columnCount, rows.values, start, count, key)) {
            // The failed statement changed nothing: row by row, each row fares as it would have alone.
            for (int i = start; i < start + count; ++i) {
                const QVariantList values = rows.values.mid(i * columnCount, columnCount).toList();
                if (!DBFacade::upsertIntoTable(table, columns, values, key)) {
                    qDebug().noquote() << QStringLiteral(
                        "SnapshotEntryManager::addChildToParent: the database was not changed for "
                        "\"%1\"")
                                              .arg(rows.entries.at(i)->getPath(false));
                }
            }
        }
        start += count;
    }
}
