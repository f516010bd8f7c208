#ifndef VELLUMO_TRANSFER_SYNCREQUESTDOWNLOAD_H
#define VELLUMO_TRANSFER_SYNCREQUESTDOWNLOAD_H

#include "transfer/syncrequest.h"

class User;

// Brings one cloud document into a sync folder: through the download manager (streams written into a partial
// file that takes the final name when complete) or, in a followed share, through the client's favourite
// download. Keeps the folder's count of pending downloads.
class SyncRequestDownload : public SyncRequest {
    Q_OBJECT
public:
    SyncRequestDownload(VellumoUnthreaded* client, User* user, SyncFolder* folder, const QString& path,
        SnapshotEntry* entry, qint64 size, QDateTime created, QDateTime modified, QString folderId, QString documentId,
        QString checksum, qint64 streamCount, SnapshotEntry* parentEntry, bool encrypt, QObject* parent = nullptr);
    ~SyncRequestDownload() override;

    QString getFolderId() const { return m_folderId; }
    QString getDocumentId() const { return m_documentId; }
    qint64 getStreamCount() const { return m_streamCount; }
    bool isEncrypt() const { return m_encrypt; }

public slots:
    bool execute() override;
    void abortRequest() override;
    void onDownloadSuccess(QString checksum, bool renameFailed);
    void onDownloadProgress(qint64 done, qint64 total);

private:
    User* m_user = nullptr;
    QString m_folderId;
    QString m_documentId;
    QDateTime m_created;
    QDateTime m_cloudModified;
    QString m_cloudChecksum;
    qint64 m_streamCount = 1;
    bool m_encrypt = false;
    bool m_countReleased = false;
    // The local file as last synchronised (size, modified to the second): the only file a download may replace.
    bool m_stored = false;
    qint64 m_storedSize = 0;
    qint64 m_storedSecond = 0;

    // False when an unsynchronised file at target could not be moved aside. Landing: the downloaded file lies beside
    // the target, so content alike on both sides is told apart from work that differs.
    bool keepUnsyncedWork(const QString& target, bool landing);
};

#endif // VELLUMO_TRANSFER_SYNCREQUESTDOWNLOAD_H
