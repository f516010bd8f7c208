#ifndef VELLUMO_TRANSFER_SYNCREQUESTCREATEFOLDER_H
#define VELLUMO_TRANSFER_SYNCREQUESTCREATEFOLDER_H

#include "transfer/syncrequest.h"

// Creates one cloud folder. A parent without a cloud id yet ("createme" or empty) is created first by a
// chained request of the same kind, after which this request executes itself again.
class SyncRequestCreateFolder : public SyncRequest {
    Q_OBJECT
public:
    SyncRequestCreateFolder(VellumoUnthreaded* client, SyncFolder* folder, const QString& path, const QString& text,
        SnapshotEntry* entry, const QString& parentFolderId, SnapshotEntry* parentEntry, QObject* parent = nullptr);
    ~SyncRequestCreateFolder() override;

    QString getNewId() const { return m_newId; }
    QString getParentFolderId() const { return m_parentFolderId; }
    SyncRequestCreateFolder* getChainedRequest() const { return m_chainedRequest; }
    // Renames oldName in dirPath to newName, or newName + " - n" (n = 1..10) when that is taken; the name the
    // folder ends up with, "" when dirPath does not exist, oldName + " bad folder name" when nothing was free.
    static QString changeFolderName(const QString& dirPath, const QString& newName, const QString& oldName);

public slots:
    bool execute() override;
    void abortRequest() override;
    void onFolderCreated(QString newId, bool unused);
    void onFolderFailed(
        bool internetConnectionLost, bool driveWriteLocked, bool authenticationFailure, QString errorCode);
    void onParentFolderCreated(SyncRequest* request);
    void onParentFolderFailed(SyncRequest* request);

private:
    SnapshotEntry* findOrMakeEntry();
    void dropChainedRequest();

    QString m_parentFolderId;
    QString m_text;
    QString m_newId;
    SyncRequestCreateFolder* m_chainedRequest = nullptr;
};

#endif // VELLUMO_TRANSFER_SYNCREQUESTCREATEFOLDER_H
