#include "transfer/vellumouploadrequest.h"

#include "core/cloudfileinfo.h"
#include "transfer/datathrottleddevice.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QThread>

namespace {

// Below this a segment is read and hashed in less time than a thread takes to start.
const qint64 readAheadThreadMinimum = 1024 * 1024;

} // namespace

VellumoUploadRequest::VellumoUploadRequest(const QString& action, const QString& filePath, const QString& uploadName,
    const QString& folderId, const QByteArray& sessionId, CloudFileInfo* info, bool compress, bool encrypt,
    QObject* parent)
    : VellumoRequest(action, nullptr, parent)
    , m_folderId(folderId)
    , m_sessionId(sessionId)
    , m_uploadName(uploadName)
    , m_fileInfo(info)
{
    setFilepath(filePath);
    m_compress = compress;
    m_encrypt = encrypt;
}

VellumoUploadRequest::~VellumoUploadRequest()
{
    awaitReadAhead();
    abortRequest();
    delete m_currentSegment;
    delete m_nextSegment;
}

CloudFileInfo* VellumoUploadRequest::takeFileInfo()
{
    CloudFileInfo* info = m_fileInfo;
    m_fileInfo = nullptr;
    return info;
}

void VellumoUploadRequest::retireSegment(DataThrottledDevice* segment)
{
    if (!segment)
        return;
    segment->Abort();
    segment->deleteLater();
}

void VellumoUploadRequest::deleteData()
{
    // The reply that sent it has finished: nothing reads it any more.
    delete m_currentSegment;
    m_currentSegment = nullptr;
    VellumoRequest::deleteData();
}

void VellumoUploadRequest::awaitReadAhead() const
{
    if (m_readAhead.valid())
        m_readAhead.get();
}

QString VellumoUploadRequest::getRemoteChecksum() const
{
    awaitReadAhead();
    return VellumoRequest::getRemoteChecksum();
}

void VellumoUploadRequest::abortRequest()
{
    awaitReadAhead();
    m_aborted = true;
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->abort();
    }
    close();
    delete m_fileInfo;
    m_fileInfo = nullptr;
    QMutexLocker lock(&m_mutex);
    if (m_currentSegment) {
        m_nextSegmentStart -= m_currentSegment->size();
        retireSegment(m_currentSegment);
        m_currentSegment = nullptr;
    }
    if (m_nextSegment) {
        m_nextSegmentStart -= m_nextSegment->size();
        retireSegment(m_nextSegment);
        m_nextSegment = nullptr;
    }
    m_file.setFileName(QString());
    m_lastSegmentLength = 0;
}

void VellumoUploadRequest::pauseRequest()
{
    if (m_paused || m_aborted)
        return;
    m_paused = true;
    if (m_reply) {
        // Its end must not reach the manager: the request waits on the list for the resume.
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->blockSignals(true);
        reply->abort();
        reply->deleteLater();
    }
    if (m_currentSegment)
        m_currentSegment->Abort();
    // Returns only after a segment being prepared is in place.
    awaitReadAhead();
    m_mutex.lock();
    m_mutex.unlock();
}

void VellumoUploadRequest::resumeRequest()
{
    if (m_paused && !m_aborted) {
        QMutexLocker lock(&m_mutex);
        m_paused = false;
        m_resumed = true;
    }
}

bool VellumoUploadRequest::open()
{
    awaitReadAhead();
    if (m_file.isOpen())
        return true;
    if (!m_file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "VellumoUploadRequest: Could not open file->" + m_filePath;
        return false;
    }
    m_fileSize = m_file.size();
    m_openedModified = QFileInfo(m_filePath).lastModified();
    if (!m_file.seek(m_startOffset)) {
        qDebug().noquote() << "VellumoUploadRequest: Could not seek file(" << m_startOffset << ")->" + m_filePath;
        m_file.seek(0);
        m_startOffset = 0;
    }
    return true;
}

bool VellumoUploadRequest::fileChangedSinceOpen() const
{
    if (m_fileSize < 0)
        return false;
    const QFileInfo now(m_filePath);
    return !now.exists() || now.size() != m_fileSize || now.lastModified() != m_openedModified;
}

bool VellumoUploadRequest::restart(const QByteArray& sessionId)
{
    if (++m_restarts > 3)
        return false;
    awaitReadAhead();
    QMutexLocker lock(&m_mutex);
    retireSegment(m_currentSegment);
    m_currentSegment = nullptr;
    retireSegment(m_nextSegment);
    m_nextSegment = nullptr;
    m_file.close();
    m_fileSize = -1;
    m_bytesRead = 0;
    m_nextSegmentStart = 0;
    m_lastSegmentLength = 0;
    m_startOffset = 0;
    m_append = false;
    m_state = 0;
    m_sessionId = sessionId;
    m_accessToken.clear();
    m_resumed = false;
    m_requestMd5->reset();
    // Whatever was computed of the old content describes nothing that is sent now.
    m_localChecksum.clear();
    return true;
}

bool VellumoUploadRequest::close()
{
    awaitReadAhead();
    if (m_file.fileName().isEmpty())
        return false;
    qDebug().noquote() << "Close()->" + m_file.fileName();
    m_file.close();
    return true;
}

void VellumoUploadRequest::onReadyRead(bool) { }

DataThrottledDevice* VellumoUploadRequest::getNextMTD()
{
    m_state = 1;
    if (m_paused || m_aborted)
        return nullptr;
    m_reply = nullptr;
    awaitReadAhead();
    QMutexLocker lock(&m_mutex);
    if (m_currentSegment) {
        m_currentSegment->Reset();
    } else if (m_nextSegment) {
        m_currentSegment = m_nextSegment;
        m_nextSegment = nullptr;
    } else {
        m_currentSegment = createSegment();
    }
    return m_currentSegment;
}

DataThrottledDevice* VellumoUploadRequest::createSegment()
{
    if (!m_file.isOpen())
        return nullptr;
    // Read straight into the segment's own buffer, sized to what is left: a small file's only segment needs no
    // 20 MiB allocation, and a large file's segments are not held twice while they are copied.
    const qint64 left = m_fileSize - m_file.pos();
    if (left <= 0)
        return nullptr;
    QByteArray buffer(int(qMin(m_segmentSize, left)), Qt::Uninitialized);
    const qint64 count = m_file.read(buffer.data(), buffer.size());
    if (count <= 0)
        return nullptr;
    buffer.truncate(int(count));
    const qint64 start = m_nextSegmentStart;
    m_nextSegmentStart += count;
    m_bytesRead += count;
    m_lastSegmentLength = count;
    m_requestMd5->addData(buffer);

    const qint64 rangeLength = getTotalSize();
    const qint64 segmentCount = (rangeLength + m_segmentSize - 1) / m_segmentSize;
    const qint64 number = start + count >= rangeLength ? segmentCount : (start + count) / m_segmentSize;
    auto* segment = new DataThrottledDevice(std::move(buffer), start, rangeLength, m_sessionId, number, segmentCount);
    // A segment read ahead is made on a thread that ends with the read: its pacing timers would never fire there,
    // and a paced upload would stop at the segment's first grant. It is paced on the request's thread, which sends it.
    if (segment->thread() != thread())
        segment->moveToThread(thread());
    return segment;
}

void VellumoUploadRequest::createNextMTD()
{
    awaitReadAhead();
    QMutexLocker lock(&m_mutex);
    if (m_nextSegment || m_aborted || !m_file.isOpen())
        return;
    if (m_fileSize - m_file.pos() < readAheadThreadMinimum) {
        m_nextSegment = createSegment();
        return;
    }
    // Nothing else touches the file, the hash or the segment fields until awaitReadAhead() has returned.
    m_readAhead = std::async(std::launch::async, [this] { m_nextSegment = createSegment(); });
}

void VellumoUploadRequest::setStartPosOffset(qint64 offset)
{
    const qint64 size = m_fileSize >= 0 ? m_fileSize : QFileInfo(m_filePath).size();
    if (offset < 0 || offset >= size)
        return;
    m_startOffset = offset;
    if (offset > 0)
        m_append = true;
}

bool VellumoUploadRequest::isStreamUpload() const { return m_fileInfo && !m_fileInfo->getId().isEmpty() && m_append; }

qint64 VellumoUploadRequest::getTotalSize() const
{
    const qint64 size = m_fileSize >= 0 ? m_fileSize : QFileInfo(m_filePath).size();
    return qMax<qint64>(0, size - m_startOffset);
}

bool VellumoUploadRequest::isRunningReply() const { return m_reply && m_reply->isRunning(); }

void VellumoUploadRequest::onUploadProgress(qint64 sent, qint64)
{
    if (m_aborted)
        return;
    // A late report of a finished segment while the next is read ahead: the counts are the reader's.
    if (!m_currentSegment && m_readAhead.valid()
        && m_readAhead.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    const qint64 segmentStart
        = m_currentSegment ? m_currentSegment->getStartPos() : m_nextSegmentStart - m_lastSegmentLength;
    emit progress(segmentStart + sent, getTotalSize());
}
