#ifndef VELLUMO_TRANSFER_UPLOADMANAGER_H
#define VELLUMO_TRANSFER_UPLOADMANAGER_H

#include "transfer/networkmanager.h"

#include <QElapsedTimer>
#include <QPointer>

class DirectPostChannel;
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

    // Asks the next upload's session token now, while the running upload is on the wire; the controller calls it
    // when it knows another upload that needs one comes next. Each token still serves exactly one upload, so the
    // service sees the same requests, only sooner. Sync thread only; elsewhere it does nothing.
    void fetchTokenAhead();
    // How long a token asked ahead may wait for its upload (a minute; tests shorten it).
    void setTokenAheadLifetime(int ms) { m_aheadLifetimeMs = ms; }

    // Where uploads sent whole in one segment go when it can take them, instead of the network manager.
    DirectPostChannel* getDirectChannel() const { return m_direct; }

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
    void dropKept() override;
    void handleErrorOnRequest(VellumoRequest* request, QNetworkReply* reply) override;

private:
    explicit UploadManager(QObject* parent = nullptr);
    void failUpload(VellumoUploadRequest* request, bool lost, bool writeLocked, bool authFailure, const QString& text);
    // The answer to a segment says the service no longer knows the upload's token or session.
    static bool sessionForgotten(VellumoUploadRequest* request, QNetworkReply* reply);
    // Sends the file again from its start under a new token; false when the request has restarted too often.
    bool restartUpload(VellumoUploadRequest* request);

    QString tokenAddress() const;
    // The account and manager a token asked ahead is for: one asked for another account, host or manager is not used.
    QString tokenOwner() const;
    // A token asked ahead that was answered before any upload took it; false when none is fit to use.
    bool takeReadyToken(QString* token);
    void keepTokenAhead(QNetworkReply* reply);
    // Through the direct channel when it can take the request; null otherwise.
    QNetworkReply* postDirect(const QNetworkRequest& http, const QByteArray& body);
    // The direct channel gave the request back before any answer: it goes through the network manager.
    void handOverSegment(QNetworkReply* reply, const QNetworkRequest& http, const QByteArray& body);

    qint64 m_segmentSize;
    DirectPostChannel* m_direct = nullptr;
    // The token asked ahead while it is on its way and no upload has taken it yet.
    QPointer<QNetworkReply> m_aheadReply;
    QString m_aheadToken;
    QString m_aheadOwner;
    QElapsedTimer m_aheadAge;
    // One token carries every segment of an upload, so it lasts far longer than this; a token asked ahead and left
    // unused for longer is still not relied on.
    int m_aheadLifetimeMs = 60000;
};

#endif // VELLUMO_TRANSFER_UPLOADMANAGER_H
