#ifndef DOCUMENTDBFACADE_H
#define DOCUMENTDBFACADE_H

#include "store/dbfacade.h"

#include <QString>

class SnapshotEntry;

// The document rows of the stored snapshots (syncfolder_document_table), one per file entry, keyed by the
// cloud document id. Deletes and root moves touch only the given owner's rows.
class DocumentDBFacade : public DBFacade {
public:
    static const QString tableName;

    // Inserts or updates in place. False without a statement for a folder or an entry without a document id.
    static bool insertDocInDocumentTable(SnapshotEntry* entry, QString const& owner);
    // Appends the stored documents of the folder entry as new file children.
    static void getFolderChildDocsInTable(SnapshotEntry* entry, QString const& owner);
    // Rewrites the row of the entry's current document id; also re-keys it when newDocumentId is set and differs.
    static bool updateDocumentInTable(SnapshotEntry* entry, QString const& newDocumentId);
    static bool updateFolderIdInDocTable(QString const& newFolderId, QString const& oldFolderId);
    static bool updateRootIdInDocTable(QString const& newRootId, QString const& oldRootId, QString const& owner);
    static bool deleteDocInDocumentTable(QString const& documentId, QString const& rootFolderId, QString const& owner);
    // Deletes every row of that name in that folder of the tree, duplicates included.
    static bool fixDuplicateFiles(
        QString const& name, QString const& cloudFolderId, QString const& rootFolderId, QString const& owner);
    static bool deleteChildrenInDocumentTable(
        QString const& cloudFolderId, QString const& rootFolderId, QString const& owner);
    static bool deleteAllInRootDocTable(QString const& rootFolderId, QString const& owner);
    // Rows of trees that have no folder rows at all (left by old versions), whoever owns them.
    static bool deleteWrongRootInDocTable();
};

#endif // DOCUMENTDBFACADE_H
