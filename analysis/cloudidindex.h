#ifndef VELLUMO_ANALYSIS_CLOUDIDINDEX_H
#define VELLUMO_ANALYSIS_CLOUDIDINDEX_H

#include <QHash>
#include <QPair>
#include <QString>

class SnapshotEntry;

// The children of one folder entry by cloud identity, with the store's first-match answers: the first child
// with the folder id and, for an empty document id, the first folder child, else the first child with that
// document id. Small folders are scanned; larger ones are indexed on the first lookup, so a walk over a
// folder of many thousands of entries stays linear. The index is a snapshot of the child list: callers
// rebuild it (a new object) after they remove or re-id children.
class CloudIdIndex {
public:
    explicit CloudIdIndex(SnapshotEntry* folder);

    SnapshotEntry* find(const QString& documentId, const QString& folderId);
    SnapshotEntry* find(const SnapshotEntry* entry);

private:
    void build();

    SnapshotEntry* m_folder;
    bool m_built = false;
    QHash<QPair<QString, QString>, SnapshotEntry*> m_byIds;
    QHash<QString, SnapshotEntry*> m_folders;
};

#endif
