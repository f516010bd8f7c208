#ifndef VELLUMO_TRANSFER_VELLUMODOWNLOADREQUEST_H
#define VELLUMO_TRANSFER_VELLUMODOWNLOADREQUEST_H

#include "service/vellumorequest.h"
#include "transfer/md5worker.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class Crypto;

// One download of a cloud document: its streams fetched one after another and written back to back into one
// partial file beside the target (target + ".parts_downloading_vls"), which takes the target's name when the
// last stream has arrived. Encrypted documents are decrypted as they arrive; the MD5 is of what is written.
class VellumoDownloadRequest : public VellumoRequest {
    Q_OBJECT
public:
    static const QString partialSuffix; // ".parts_downloading_vls"

    VellumoDownloadRequest(const QString& action, const QString& targetPath, const QString& folderId,
        const QString& documentId, const QStringList& streams, QObject* parent = nullptr);
    ~VellumoDownloadRequest() override;

    void deleteData() override;
    void abortRequest() override;
    void pauseRequest() override;
    void resumeRequest() override;
    bool open() override;
    bool close() override;
    void onReadyRead(bool lastRead) override;

    QString getFolderId() const { return m_folderId; }
    QString getDocumentId() const { return m_documentId; }
    bool hasMoreStreams() const { return !m_streams.isEmpty(); }
    QString getNextStreamId();
    void addStream(const QString& id);
    QStringList getStreams() const { return m_streams; }
    QString getCurrentStream() const { return m_currentStream; }
    bool isPaused() const { return m_paused; }
    // A unit of an encrypted stream could not be decrypted; nothing of it or after it was written.
    bool hasDecryptFailed() const { return m_decryptFailed; }
    // Writing to the partial file failed (a full disk, a file-size limit); the system's reason, else empty.
    QString writeError() const { return m_writeError; }
    // Pushes what was written to the file; false (and writeError set) when it did not all arrive there.
    bool flushWritten();
    QString getPartialPath() const { return m_filePath + partialSuffix; }
    // What the listing promised; a download that ends with other bytes fails. An empty checksum checks nothing.
    void setExpected(qint64 size, const QString& checksum);
    // Why the bytes written are not the document the listing named; empty when they are (or nothing is known).
    QString contentMismatch() const;
    qint64 getWritten() const { return m_written; }
    // The size the listing gave, a hint for how the streams are fetched; -1 when unknown.
    void setSizeHint(qint64 size) { m_sizeHint = size; }
    qint64 sizeHint() const { return m_sizeHint; }
    QString getRemoteChecksum() const override { return m_md5.result(); }

private:
    // A read buffer no other thread holds.
    QByteArray& freePiece();
    // Decrypts, writes and hashes one piece of the reply; false when the download cannot go on.
    bool writeReceived(QByteArray& received, bool last);
    // Back to the start of the stream that was interrupted: the file, the MD5 and the decryption.
    void rewindToStreamStart();

    QStringList m_streams;
    QString m_currentStream;
    QString m_folderId;
    QString m_documentId;
    std::unique_ptr<Crypto> m_crypto;
    Md5Worker m_md5;
    qint64 m_written = 0;
    qint64 m_streamStart = 0;
    QElapsedTimer m_sinceDrain; // since the reply's data was last taken
    QVector<QByteArray> m_pieces; // read buffers, reused once the hashing thread is done with them
    QByteArray m_spare;
    bool m_rewindPending = false;
    bool m_decryptFailed = false;
    QString m_writeError;
    qint64 m_expectedSize = -1;
    qint64 m_sizeHint = -1;
    QString m_expectedChecksum;
};

#endif // VELLUMO_TRANSFER_VELLUMODOWNLOADREQUEST_H
