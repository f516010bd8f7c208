#ifndef VELLUMO_TRANSFER_UPLOADMANAGER_H
#define VELLUMO_TRANSFER_UPLOADMANAGER_H

#include "transfer/networkmanager.h"

class VellumoUploadRequest;

// Uploads local files of the sync engine in segments (process-wide, on the sync thread): a session token, then
// the file in segments with their range, the session id and the token. A connection loss pauses the upload;
// a resume sends the interrupted segment again.
class UploadManager : public NetworkManager {
    Q_OBJECT
public:
    static UploadManager* getInstance();

    // filePath, uploadName, folderId; null when info is null or the upload cannot start.
    VellumoRequest* createNewRequest(
        const QString& filePath, const QString& uploadName, const QString& folderId, CloudFileInfo* info) override;
    void pauseRequest(VellumoRequest* request) override;
    void resumeRequest(VellumoRequest* request) override;

    VellumoRequest* uploadFileCommon(VellumoUploadRequest* request);
    bool uploadFileAdvanced(VellumoUploadRequest* request);
    bool uploadNextSegment(VellumoUploadRequest* request);
    void analyzeUpload(VellumoUploadRequest* request, CloudFileInfo* info);
    void handleUploadComplete(VellumoUploadRequest* request, QNetworkReply* reply);
    void handleAuthRequestResponse(VellumoUploadRequest* request, QNetworkReply* reply);
    void handleUploadProgressResponse(VellumoUploadRequest* request, QNetworkReply* reply);

    // The size of the segments of uploads started from now on (20971520 unless a test sets another).
    void setSegmentSize(qint64 size);
    qint64 getSegmentSize() const { return m_segmentSize; }
    // "number-milliseconds", drawn so that two uploads started at the same moment never share one.
    static QByteArray newSessionId();
    // The record of the document a finished upload made, as CloudFileInfo::fromXML reads the reply's document
    // element; null for a reply that is no XML document. The caller owns it.
    static CloudFileInfo* readUploadReply(const QByteArray& body);

protected slots:
    void finished(QNetworkReply* reply) override;

protected:
    void handleErrorOnRequest(VellumoRequest* request, QNetworkReply* reply) override;

private:
    explicit UploadManager(QObject* parent = nullptr);
    void failUpload(VellumoUploadRequest* request, bool lost, bool writeLocked, bool authFailure, const QString& text);

    qint64 m_segmentSize;
};

#endif // VELLUMO_TRANSFER_UPLOADMANAGER_H
