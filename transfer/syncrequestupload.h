#ifndef VELLUMO_TRANSFER_SYNCREQUESTUPLOAD_H
#define VELLUMO_TRANSFER_SYNCREQUESTUPLOAD_H

#include "transfer/syncrequest.h"

class CloudFileInfo;

// Puts one local file of a sync folder on the cloud: into a followed share through the client's favourite
// upload, small files (under 2001 bytes) through the client's single multipart upload, larger ones through the
// segmented upload of the upload manager.
class SyncRequestUpload : public SyncRequest {
    Q_OBJECT
public:
    // Files below this size go up in one multipart POST.
    static const qint64 smallFileLimit = 2001;

    SyncRequestUpload(VellumoUnthreaded* client, SyncFolder* folder, const QString& path, const QString& checksum,
        SnapshotEntry* entry, const QString& folderId, bool replace, SnapshotEntry* parentEntry,
        QObject* parent = nullptr);
    ~SyncRequestUpload() override;

    QString getFolderId() const { return m_folderId; }
    bool isReplace() const { return m_replace; }

public slots:
    bool execute() override;
    void abortRequest() override;
    void onUploadProgress(qint64 done, qint64 total);
    void onUploadSuccess(CloudFileInfo* info);
    void onUploadFailed(bool intDown, bool WriteLocked, bool authFail, QString errorCode);

protected:
    bool executeFavoriteUpload(const QString& localPath, const QString& name);
    bool executeOrdinaryUpload(const QString& localPath, const QString& name);

private:
    void connectTransfer(VellumoRequest* request);
    void removeReplacedDocument();

    QString m_folderId;
    bool m_replace = false;
    // The cloud document an encrypt-setting change makes obsolete; removed only once the new upload succeeded.
    QString m_obsoleteDocumentId;
    QString m_obsoleteDocumentName;
    QString m_obsoleteRootId;
    bool m_sentEncrypted = false;
};

#endif // VELLUMO_TRANSFER_SYNCREQUESTUPLOAD_H
