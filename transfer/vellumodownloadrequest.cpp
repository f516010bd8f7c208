#include "transfer/vellumodownloadrequest.h"

#include "transfer/crypto.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QNetworkReply>

#include <algorithm>

const QString VellumoDownloadRequest::partialSuffix = QStringLiteral(".parts_downloading_vls");

namespace {

// The network layer hands a reply over in pieces of a few KiB. Taking each piece as it comes cost a write, a
// copy and a wake-up of the hashing thread per piece; pieces are left to gather until this much waits, or until
// the last write is this old (a slow stream still reaches the disk steadily). Gathering much more costs more
// than it saves: the data has left the processor's caches by the time it is copied, written and hashed.
const qint64 gatherBytes = 128 * 1024;
const qint64 gatherMs = 50;
// The pieces are read into buffers kept for the download and handed to the hashing thread shared, not copied;
// fresh buffers of this size cost a page fault every few KiB.
const qint64 maxPiece = 256 * 1024;
const int keptPieces = 16;

// Stream ids in numeric order ("9" before "10"); ids that are not numbers after those, as text.
bool streamBefore(const QString& a, const QString& b)
{
    bool aNumber = false;
    bool bNumber = false;
    const qulonglong x = a.toULongLong(&aNumber);
    const qulonglong y = b.toULongLong(&bNumber);
    if (aNumber && bNumber)
        return x < y;
    if (aNumber != bNumber)
        return aNumber;
    return a < b;
}

} // namespace

VellumoDownloadRequest::VellumoDownloadRequest(const QString& action, const QString& targetPath,
    const QString& folderId, const QString& documentId, const QStringList& streams, QObject* parent)
    : VellumoRequest(action, nullptr, parent)
    , m_streams(streams.isEmpty() ? QStringList { QStringLiteral("1") } : streams)
    , m_folderId(folderId)
    , m_documentId(documentId)
{
    m_filePath = targetPath;
}

VellumoDownloadRequest::~VellumoDownloadRequest()
{
    if (m_reply) {
        m_reply->blockSignals(true);
        m_reply->abort();
        m_reply = nullptr;
    }
    if (m_file.isOpen())
        m_file.close();
}

void VellumoDownloadRequest::deleteData() { }

void VellumoDownloadRequest::abortRequest()
{
    if (m_aborted)
        return;
    m_aborted = true;
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->blockSignals(true);
        reply->abort();
        reply->deleteLater();
    }
    if (!m_file.fileName().isEmpty()) {
        m_file.close();
        m_file.remove();
        m_file.setFileName(QString());
    }
}

void VellumoDownloadRequest::pauseRequest()
{
    if (m_paused || m_aborted)
        return;
    m_paused = true;
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->blockSignals(true);
        reply->abort();
        reply->deleteLater();
    }
    if (!m_currentStream.isEmpty()) {
        m_streams.prepend(m_currentStream);
        m_currentStream.clear();
        // What arrived of that stream is written again when it is fetched again.
        m_rewindPending = true;
    }
}

void VellumoDownloadRequest::resumeRequest()
{
    if (m_paused && !m_aborted) {
        QMutexLocker lock(&m_mutex);
        m_paused = false;
    }
}

void VellumoDownloadRequest::rewindToStreamStart()
{
    m_rewindPending = false;
    if (!m_file.isOpen())
        return;
    m_file.flush();
    m_file.resize(m_streamStart);
    m_file.seek(m_streamStart);
    m_written = m_streamStart;
    // The MD5 cannot be copied, so it is made again from the bytes kept.
    m_md5.reset();
    QFile kept(m_file.fileName());
    if (kept.open(QIODevice::ReadOnly)) {
        qint64 left = m_streamStart;
        while (left > 0) {
            const QByteArray chunk = kept.read(qMin<qint64>(left, 1 << 20));
            if (chunk.isEmpty())
                break;
            m_md5.addData(chunk);
            left -= chunk.size();
        }
    }
    if (m_crypto)
        m_crypto->restartStream();
}

bool VellumoDownloadRequest::open()
{
    if (m_file.isOpen())
        return true;
    m_file.setFileName(m_filePath + partialSuffix);
    // Unbuffered, so that a write the disk refuses is seen at the write, not lost in a buffer flushed later.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        qDebug().noquote() << "openDownloadFile: Problem opening->" + m_filePath;
        m_file.setFileName(QString());
        return false;
    }
    m_written = 0;
    m_streamStart = 0;
    if (m_encrypt) {
        m_crypto = std::make_unique<Crypto>(Crypto::DECRYPT);
        if (!m_crypto->initiate_decrypt(QString::fromUtf8(Crypto::passPhrase()))) {
            m_file.close();
            m_file.remove();
            m_file.setFileName(QString());
            m_crypto.reset();
            return false;
        }
    }
    return true;
}

bool VellumoDownloadRequest::close()
{
    if (m_file.fileName().isEmpty())
        return false;
    onReadyRead(true);
    qDebug().noquote() << "Close()->" + m_file.fileName();
    m_file.close();
    return true;
}

void VellumoDownloadRequest::onReadyRead(bool lastRead)
{
    if (!m_file.isOpen() || m_file.fileName().isEmpty() || !m_reply || m_decryptFailed || !m_writeError.isEmpty())
        return;
    qint64 available = m_reply->bytesAvailable();
    if (!lastRead && available < gatherBytes && m_sinceDrain.isValid() && m_sinceDrain.elapsed() < gatherMs)
        return;
    m_sinceDrain.start();
    if (available <= 0) {
        QByteArray nothing;
        writeReceived(nothing, lastRead);
        return;
    }
    do {
        QByteArray& piece = freePiece();
        piece.resize(int(qMin(available, maxPiece)));
        const qint64 got = m_reply->read(piece.data(), piece.size());
        if (got <= 0)
            return;
        piece.resize(int(got));
        available = m_reply->bytesAvailable();
        if (!writeReceived(piece, lastRead && available <= 0))
            return;
    } while (available > 0);
}

QByteArray& VellumoDownloadRequest::freePiece()
{
    // The hashing thread never holds an empty piece.
    for (QByteArray& kept : m_pieces) {
        if (kept.isEmpty() || kept.isDetached())
            return kept;
    }
    if (m_pieces.size() < keptPieces) {
        m_pieces.append(QByteArray());
        return m_pieces.last();
    }
    // All still queued for hashing: a buffer of its own, not kept.
    m_spare = QByteArray();
    return m_spare;
}

bool VellumoDownloadRequest::writeReceived(QByteArray& received, bool last)
{
    QByteArray output;
    const QByteArray* toWrite = &received;
    if (m_encrypt && m_crypto) {
        if (m_crypto->decrypt_data(received, output, last)) {
            toWrite = &output;
        } else if (m_crypto->hasFailed()) {
            // Damaged data is never written: the manager fails the download and removes the partial file.
            m_decryptFailed = true;
            if (m_reply->isRunning())
                m_reply->abort();
            return false;
        }
    }
    if (toWrite->isEmpty())
        return true;
    // A short write is retried for the rest, which either goes or brings the system's reason.
    qint64 written = 0;
    while (written < toWrite->size()) {
        const qint64 n = m_file.write(toWrite->constData() + written, toWrite->size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written != toWrite->size()) {
        // The MD5 must describe the bytes on disk: a short write ends the download instead of being hashed.
        m_writeError = m_file.errorString();
        if (m_writeError.isEmpty())
            m_writeError = QStringLiteral("write failed");
        qWarning().noquote() << "Download: could not write" << m_file.fileName() << m_writeError;
        if (m_reply->isRunning())
            m_reply->abort();
        return false;
    }
    m_md5.addData(*toWrite);
    m_written += toWrite->size();
    return true;
}

bool VellumoDownloadRequest::flushWritten()
{
    if (!m_writeError.isEmpty())
        return false;
    if (m_file.isOpen() && !m_file.flush()) {
        m_writeError = m_file.errorString().isEmpty() ? QStringLiteral("write failed") : m_file.errorString();
        return false;
    }
    return true;
}

void VellumoDownloadRequest::setExpected(qint64 size, const QString& checksum)
{
    m_expectedSize = size;
    m_expectedChecksum = checksum.toLower();
}

QString VellumoDownloadRequest::contentMismatch() const
{
    // The listing describes the stored bytes, which for an encrypted document are not the plain text written.
    if (m_expectedChecksum.isEmpty() || m_encrypt)
        return QString();
    if (m_expectedSize >= 0 && m_written != m_expectedSize)
        return QStringLiteral("size mismatch: %1 of %2 bytes").arg(m_written).arg(m_expectedSize);
    if (getRemoteChecksum() != m_expectedChecksum)
        return QStringLiteral("checksum mismatch");
    return QString();
}

QString VellumoDownloadRequest::getNextStreamId()
{
    if (m_streams.isEmpty())
        return QString();
    if (m_rewindPending)
        rewindToStreamStart();
    m_currentStream = m_streams.takeFirst();
    m_streamStart = m_written;
    return m_currentStream;
}

void VellumoDownloadRequest::addStream(const QString& id)
{
    if (m_streams.isEmpty())
        m_streams.append(QStringLiteral("1"));
    m_streams.append(id);
    std::stable_sort(m_streams.begin(), m_streams.end(), streamBefore);
}
