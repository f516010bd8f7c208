#ifndef VELLUMO_TRANSFER_SYNCREQUESTREMOVE_H
#define VELLUMO_TRANSFER_SYNCREQUESTREMOVE_H

#include "transfer/syncrequest.h"

class CloudFolder;

// Deletes a document (REMOVE_FILE) or a folder (REMOVE_FOLDER) on the cloud. An item the cloud no longer has
// counts as removed.
class SyncRequestRemove : public SyncRequest {
    Q_OBJECT
public:
    SyncRequestRemove(VellumoUnthreaded* client, SyncFolder* folder, const QString& path, SnapshotEntry* entry,
        QString parentId, QString id, SnapshotEntry* parentEntry, QObject* parent = nullptr);
    SyncRequestRemove(VellumoUnthreaded* client, SyncFolder* folder, const QString& path, SnapshotEntry* entry,
        CloudFolder* cloudFolder, const QString& parentId, const QString& id, SnapshotEntry* parentEntry,
        QObject* parent = nullptr);

    QString getParentId() const { return m_parentId; }
    QString getId() const { return m_id; }
    CloudFolder* getCloudFolder() const { return m_cloudFolder; }

public slots:
    bool execute() override;
    void abortRequest() override;
    void onRemoveSuccess();

private:
    void treatAsRemoved();

    CloudFolder* m_cloudFolder = nullptr;
    QString m_parentId;
    QString m_id;
};

#endif // VELLUMO_TRANSFER_SYNCREQUESTREMOVE_H
