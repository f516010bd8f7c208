#ifndef VELLUMO_TRANSFER_SYNCREQUESTRENAME_H
#define VELLUMO_TRANSFER_SYNCREQUESTRENAME_H

#include "transfer/syncrequest.h"

class CloudFolder;

// Renames a folder (RENAME_FOLDER) or a document (RENAME_FILE) on the cloud. A document stored encrypted keeps
// its ".cse" suffix on the cloud; the snapshot keeps the name without it.
class SyncRequestRename : public SyncRequest {
    Q_OBJECT
public:
    SyncRequestRename(VellumoUnthreaded* client, SyncFolder* folder, const QString& path, SnapshotEntry* entry,
        QString parentId, QString id, QString newName, SnapshotEntry* parentEntry, bool encrypt,
        QObject* parent = nullptr);
    SyncRequestRename(VellumoUnthreaded* client, SyncFolder* folder, const QString& path, SnapshotEntry* entry,
        CloudFolder* cloudFolder, const QString& parentId, const QString& id, QString newName,
        SnapshotEntry* parentEntry, QObject* parent = nullptr);

    QString getNewName() const { return m_newName; }
    QString getParentId() const { return m_parentId; }
    QString getId() const { return m_id; }
    bool isEncrypt() const { return m_encrypt; }

public slots:
    bool execute() override;
    void abortRequest() override;
    void onRenameSuccess();

private:
    CloudFolder* m_cloudFolder = nullptr;
    QString m_parentId;
    QString m_id;
    QString m_newName;
    bool m_encrypt = false;
};

#endif // VELLUMO_TRANSFER_SYNCREQUESTRENAME_H
