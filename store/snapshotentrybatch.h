#ifndef VELLUMO_STORE_SNAPSHOTENTRYBATCH_H
#define VELLUMO_STORE_SNAPSHOTENTRYBATCH_H

#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

class SnapshotEntry;

// Adds entries to one snapshot tree as SnapshotEntryManager::addChildToParent does, but writes their rows many to a
// statement: an import stores tens of thousands of rows, and a statement of its own costs each row several times
// what storing it does. What is stored, refused and logged stays that of the row-by-row path: a statement that
// fails is run again row by row, and rows wait only while no later row can change how an earlier one fares (rows
// naming a folder that no earlier row created are written before a row creates it). Use inside a DBTransaction;
// rows are written by flush() and on destruction at the latest.
class SnapshotEntryBatch {
public:
    explicit SnapshotEntryBatch(SnapshotEntry* root);
    ~SnapshotEntryBatch();
    SnapshotEntryBatch(const SnapshotEntryBatch&) = delete;
    SnapshotEntryBatch& operator=(const SnapshotEntryBatch&) = delete;

    // The parent belongs to the root's tree. The child joins it in memory at once; its row is written later.
    void addChildToParent(SnapshotEntry* parent, SnapshotEntry* child);
    void flush();

private:
    // The waiting rows of one table: their entries, and their values one row after the other.
    struct Rows {
        QVector<SnapshotEntry*> entries;
        QVector<QVariant> values;
    };

    void refer(const QString& folderId);
    static void store(const QString& table, const QString& columns, const QString& key, const Rows& rows);

    SnapshotEntry* m_root;
    QString m_owner;
    Rows m_folders;
    Rows m_documents;
    // Folder ids created by waiting rows, and those named by waiting rows without a waiting row creating them first.
    QSet<QString> m_created;
    QSet<QString> m_unresolved;
};

#endif // VELLUMO_STORE_SNAPSHOTENTRYBATCH_H
