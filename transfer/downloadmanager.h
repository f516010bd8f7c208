#ifndef VELLUMO_TRANSFER_DOWNLOADMANAGER_H
#define VELLUMO_TRANSFER_DOWNLOADMANAGER_H

#include "transfer/networkmanager.h"

class VellumoDownloadRequest;

// Downloads cloud documents of the sync engine stream by stream (process-wide, on the sync thread). A download
// that loses the connection fails at once with the lost flag and leaves no partial file.
class DownloadManager : public NetworkManager {
    Q_OBJECT
public:
    static DownloadManager* getInstance();
    ~DownloadManager() override;

    // targetPath, folderId, documentId; the info gives the stream count and the encrypt flag.
    VellumoRequest* createNewRequest(
        const QString& targetPath, const QString& folderId, const QString& documentId, CloudFileInfo* info) override;
    void pauseRequest(VellumoRequest* request) override;
    void resumeRequest(VellumoRequest* request) override;

    bool downloadNextStream(VellumoDownloadRequest* request);
    // Documents the listing gives at least this size fetch their streams on a connection of their own
    // (DirectStreamReply) rather than through the network manager; < 0 never.
    void setDirectFrom(qint64 bytes) { m_directFrom = bytes; }
    void getAppendStreams(VellumoDownloadRequest* request);
    void handleGetAppendStreamComplete(VellumoDownloadRequest* request, QNetworkReply* reply);

protected slots:
    void finished(QNetworkReply* reply) override;

protected:
    void handleErrorOnRequest(VellumoRequest* request, QNetworkReply* reply) override;

private:
    explicit DownloadManager(QObject* parent = nullptr);
    // The reply's progress, data and stall watch go to the request.
    void attachReply(VellumoDownloadRequest* request, QNetworkReply* reply);
    QNetworkReply* directGet(VellumoDownloadRequest* request, const QNetworkRequest& get);
    // Cuts a stream's reply that moves no byte for the stall timeout; it then fails as a lost connection.
    void watchForStall(QNetworkReply* reply);
    void failDownload(
        VellumoDownloadRequest* request, bool lost, bool writeLocked, bool authFailure, const QString& errorText);

    qint64 m_directFrom = 8 << 20;
};

#endif // VELLUMO_TRANSFER_DOWNLOADMANAGER_H
