#ifndef VELLUMO_TRANSFER_SYNCREQUESTUPLOAD_H
#define VELLUMO_TRANSFER_SYNCREQUESTUPLOAD_H

#include "transfer/syncrequest.h"

#include <QPointer>

class CloudFileInfo;
class CloudFilePage;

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
    // Whether it goes through the segmented upload, which starts with a session token (as far as the size known
    // when it was planned tells).
    bool asksUploadToken() const;
    bool isReplace() const { return m_replace; }
    // Who a conflict copy of this device's work is named after (the device name).
    void setConflictAuthor(const QString& author) { m_conflictAuthor = author; }

public slots:
    bool execute() override;
    void abortRequest() override;
    void onUploadProgress(qint64 done, qint64 total);
    void onUploadSuccess(CloudFileInfo* info);
    void onUploadFailed(bool intDown, bool WriteLocked, bool authFail, QString errorCode);

protected:
    bool executeFavoriteUpload(const QString& localPath, const QString& name);
    bool executeOrdinaryUpload(const QString& localPath, const QString& name);

private slots:
    void onDocumentsFound(VellumoRequest* request, CloudFilePage* page);

private:
    // The upload would replace the cloud document the entry stores: the service replaces whatever document has
    // the name, so the name is looked up first (another device may have made a new one since the listing).
    bool lookUpBeforeReplacing(const QString& name);
    // The cloud's document differs from the stored one: the local file steps aside under a conflict name and goes
    // up as a document of its own, then the cloud's document is fetched under the name. False: nothing was done.
    bool keepBoth(CloudFileInfo* theirs);
    void connectTransfer(VellumoRequest* request);
    void removeReplacedDocument();

    QString m_folderId;
    bool m_replace = false;
    // The cloud document an encrypt-setting change makes obsolete; removed only once the new upload succeeded.
    QString m_obsoleteDocumentId;
    QString m_obsoleteDocumentName;
    QString m_obsoleteRootId;
    bool m_sentEncrypted = false;
    QString m_conflictAuthor;
    QPointer<VellumoRequest> m_lookup;
    QString m_uploadName;
};

#endif // VELLUMO_TRANSFER_SYNCREQUESTUPLOAD_H
