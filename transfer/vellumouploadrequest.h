#ifndef VELLUMO_TRANSFER_VELLUMOUPLOADREQUEST_H
#define VELLUMO_TRANSFER_VELLUMOUPLOADREQUEST_H

#include "service/vellumorequest.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <future>

class CloudFileInfo;
class DataThrottledDevice;

// One segmented upload of a local file: the session token, then the file in segments, each kept in memory
// until the service accepted it, so that a segment interrupted by a connection loss is sent again as it was.
// While one segment is sent the next is read ahead, on a thread of its own when it is large: the network thread
// takes the segment being sent in small pieces from the request's thread, which must stay free to hand them over.
class VellumoUploadRequest : public VellumoRequest {
    Q_OBJECT
public:
    static const qint64 defaultSegmentSize = 20971520;

    VellumoUploadRequest(const QString& action, const QString& filePath, const QString& uploadName,
        const QString& folderId, const QByteArray& sessionId, CloudFileInfo* info, bool compress, bool encrypt,
        QObject* parent = nullptr);
    ~VellumoUploadRequest() override;

    void deleteData() override;
    void abortRequest() override;
    void pauseRequest() override;
    void resumeRequest() override;
    bool open() override;
    bool close() override;
    void onReadyRead(bool lastRead) override;
    QString getRemoteChecksum() const override;

    DataThrottledDevice* getNextMTD();
    DataThrottledDevice* createSegment();
    void createNextMTD();
    void setStartPosOffset(qint64 offset);
    bool isStreamUpload() const;
    void setSegmentSize(qint64 size) { m_segmentSize = size > 0 ? size : defaultSegmentSize; }
    qint64 getSegmentSize() const { return m_segmentSize; }

    int getState() const { return m_state; }
    QByteArray getSessionId() const { return m_sessionId; }
    QString getAuthSessionId() const { return m_accessToken; }
    void setAuthSessionId(const QString& token) { m_accessToken = token; }
    QString getFilename() const { return m_uploadName; }
    QString getFolderId() const { return m_folderId; }
    CloudFileInfo* getFileInfo() const { return m_fileInfo; }
    // Hands the info back to the caller: the request no longer frees it.
    CloudFileInfo* takeFileInfo();
    qint64 getStartPosOffset() const { return m_startOffset; }
    bool isAppend() const { return m_append; }
    qint64 getTotalSize() const;
    bool isRunningReply() const;
    bool isPaused() const { return m_paused; }
    // Resumed after a pause since its session began: its token and session may be older than the service's memory.
    bool wasResumed() const { return m_resumed; }
    DataThrottledDevice* getCurrentSegment() const { return m_currentSegment; }
    // The file's size or modification time differs from when it was opened for this upload.
    bool fileChangedSinceOpen() const;
    // Back to before the first segment, to send the whole file again under a new session; false once the
    // file has been restarted too often.
    bool restart(const QByteArray& sessionId);
    // Segments that are done with but may still be read by an aborted reply; freed once it has finished.
    void retireSegment(DataThrottledDevice* segment);

public slots:
    void onUploadProgress(qint64 sent, qint64 total);

private:
    // Waits for a segment being read ahead: the file, the hash and the read-ahead state are the reader's until then.
    void awaitReadAhead() const;

    qint64 m_bytesRead = 0;
    qint64 m_nextSegmentStart = 0;
    qint64 m_lastSegmentLength = 0;
    qint64 m_startOffset = 0;
    bool m_append = false;
    DataThrottledDevice* m_currentSegment = nullptr;
    DataThrottledDevice* m_nextSegment = nullptr;
    QString m_folderId;
    QByteArray m_sessionId;
    QString m_accessToken;
    QString m_uploadName;
    CloudFileInfo* m_fileInfo = nullptr;
    int m_state = 0;
    qint64 m_segmentSize = defaultSegmentSize;
    qint64 m_fileSize = -1;
    QDateTime m_openedModified;
    int m_restarts = 0;
    bool m_resumed = false;
    mutable std::future<void> m_readAhead;
};

#endif // VELLUMO_TRANSFER_VELLUMOUPLOADREQUEST_H
