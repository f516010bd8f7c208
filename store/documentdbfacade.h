#ifndef VELLUMO_STORE_DOCUMENTDBFACADE_H
#define VELLUMO_STORE_DOCUMENTDBFACADE_H

#include "store/dbfacade.h"

#include <QString>
#include <QVariant>
#include <QVector>

class SnapshotEntry;

// The document rows of the stored snapshots (syncfolder_document_table), one per file entry, keyed by the
// cloud document id. Deletes and root moves touch only the given owner's rows.
class DocumentDBFacade : public DBFacade {
public:
    static const QString tableName;
    // The columns and key of an upserted row.
    static const QString rowColumns;
    static const QString rowKey;

    // The values of the entry's row, in rowColumns order.
    static QVector<QVariant> documentRow(const SnapshotEntry* entry, const QString& owner, const QString& rootFolderId);
    // Inserts or updates in place. False without a statement for a folder or an entry without a document id.
    static bool insertDocInDocumentTable(SnapshotEntry* entry, const QString& owner);
    // Appends the stored documents of the folder entry as new file children.
    static void getFolderChildDocsInTable(SnapshotEntry* entry, const QString& owner);
    // Rewrites the row of the entry's current document id; also re-keys it when newDocumentId is set and differs.
    static bool updateDocumentInTable(SnapshotEntry* entry, const QString& newDocumentId);
    static bool updateFolderIdInDocTable(const QString& newFolderId, const QString& oldFolderId);
    static bool updateRootIdInDocTable(const QString& newRootId, const QString& oldRootId, const QString& owner);
    static bool deleteDocInDocumentTable(const QString& documentId, const QString& rootFolderId, const QString& owner);
    // Deletes every row of that name in that folder of the tree, duplicates included.
    static bool fixDuplicateFiles(
        const QString& name, const QString& cloudFolderId, const QString& rootFolderId, const QString& owner);
    static bool deleteChildrenInDocumentTable(
        const QString& cloudFolderId, const QString& rootFolderId, const QString& owner);
    static bool deleteAllInRootDocTable(const QString& rootFolderId, const QString& owner);
    // Rows of trees that have no folder rows at all (left by old versions), whoever owns them.
    static bool deleteWrongRootInDocTable();
};

#endif // VELLUMO_STORE_DOCUMENTDBFACADE_H
