#include "transfer/throttleddevice.h"

#include <QDebug>
#include <QFileInfo>
#include <QTimer>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

const QByteArray ThrottledDevice::boundary = QByteArrayLiteral("7d44e178b0434");

namespace {
const int refillMs = 50;
}

ThrottledDevice::ThrottledDevice(const QString& filePath, const QString& uploadName)
    : m_file(filePath)
    , m_checksum(std::make_unique<QCryptographicHash>(QCryptographicHash::Md5))
    , m_sendableName(isSendableFileName(uploadName))
{
    m_header = "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"Filedata\"; filename=\""
        + fileNameParameter(uploadName) + "\"\r\n" + "Content-Type: application/octet-stream\r\n" + "\r\n";
    m_footer = "\r\n--" + boundary + "--\r\n";
    m_timer.start();
}

ThrottledDevice::~ThrottledDevice() = default;

QByteArray ThrottledDevice::headerSafe(const QString& value)
{
    QByteArray out;
    const QByteArray utf8 = value.toUtf8();
    out.reserve(utf8.size());
    for (char c : utf8) {
        if (c == '\r' || c == '\n')
            continue;
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

QByteArray ThrottledDevice::fileNameParameter(const QString& name)
{
    // The service takes the text between the quotes as the name; an escape would become part of it.
    return name.toUtf8();
}

bool ThrottledDevice::isSendableFileName(const QString& name)
{
    return !name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n'));
}

void ThrottledDevice::setMaxSpeed(qint64 limit, bool unlimited)
{
    m_unlimited = unlimited;
    m_limit = unlimited ? 102400 : limit;
}

void ThrottledDevice::setStartPosOffset(qint64 offset)
{
    m_startOffset = offset;
    m_fileOffset = offset;
}

void ThrottledDevice::Abort() { m_aborted = true; }

QString ThrottledDevice::getChecksum() const { return QString::fromLatin1(m_checksum->result().toHex()); }

QDateTime ThrottledDevice::getCreatedTime() const
{
    // The birth time, where the file system records one; null otherwise, and the upload then omits it.
    struct statx st { };
    const QByteArray path = QFile::encodeName(QFileInfo(m_file.fileName()).absoluteFilePath());
    if (statx(AT_FDCWD, path.constData(), 0, STATX_BTIME, &st) != 0 || !(st.stx_mask & STATX_BTIME))
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(st.stx_btime.tv_sec, Qt::LocalTime);
}

QDateTime ThrottledDevice::getModifiedTime() const { return QFileInfo(m_file.fileName()).lastModified(); }

bool ThrottledDevice::isSequential() const { return false; }

bool ThrottledDevice::open(QIODevice::OpenMode mode)
{
    // Nothing is sent under a name the part's header cannot hold.
    if (!m_sendableName)
        return false;
    const bool opened = m_file.open(mode);
    if (opened) {
        m_fileSize = m_file.size();
        QIODevice::open(mode | QIODevice::Unbuffered);
    }
    return opened;
}

void ThrottledDevice::close() { m_file.close(); }

qint64 ThrottledDevice::pos() const { return m_position; }

qint64 ThrottledDevice::fileBytes() const
{
    if (m_fileSize < 0 || m_file.isOpen())
        m_fileSize = m_file.size();
    return qMax<qint64>(0, m_fileSize - m_startOffset);
}

qint64 ThrottledDevice::size() const { return m_header.size() + fileBytes() + m_footer.size(); }

bool ThrottledDevice::seek(qint64 pos)
{
    if (m_aborted)
        return false;
    QIODevice::seek(pos);
    m_position = pos;
    m_fileOffset = m_startOffset + qMax<qint64>(0, pos - m_header.size());
    return true;
}

bool ThrottledDevice::atEnd() const { return m_position == size(); }

bool ThrottledDevice::reset()
{
    qDebug() << "ThrottledDevice->reset: " << m_file.fileName();
    // A body sent again (after an authentication challenge) must carry the same bytes, and the checksum must
    // cover the file once: rewind the file and start the checksum over.
    QIODevice::seek(0);
    m_position = 0;
    m_fileOffset = m_startOffset;
    m_checksum->reset();
    return true;
}

qint64 ThrottledDevice::bytesAvailable() const
{
    qDebug() << "ThrottledDevice->bytesAvailable: " << m_file.fileName();
    return m_file.bytesAvailable();
}

qint64 ThrottledDevice::bytesToWrite() const
{
    qDebug() << "ThrottledDevice->bytesToWrite: " << m_file.fileName();
    return m_file.bytesToWrite();
}

bool ThrottledDevice::canReadLine() const
{
    qDebug() << "ThrottledDevice->canReadLine: " << m_file.fileName();
    return m_file.canReadLine();
}

bool ThrottledDevice::waitForReadyRead(int msecs) { return m_file.waitForReadyRead(msecs); }

bool ThrottledDevice::waitForBytesWritten(int msecs) { return m_file.waitForBytesWritten(msecs); }

qint64 ThrottledDevice::readData(char* data, qint64 maxSize)
{
    if (m_aborted)
        return -1;
    if (!m_unlimited) {
        if (!m_pending) {
            m_pending = true;
            QTimer::singleShot(refillMs, this, &ThrottledDevice::throttleData);
        }
        // A read takes only what it uses of the grant: a read that stops at the end of a part, or a network
        // layer that reads in small chunks, must not lose the rest of the grant and fall below the limit.
        maxSize = qMin(maxSize, m_allowance);
    }

    const qint64 headerSize = m_header.size();
    if (m_position < headerSize) {
        const qint64 count = qMin(maxSize, headerSize - m_position);
        memcpy(data, m_header.constData() + m_position, size_t(count));
        m_position += count;
        return granted(count);
    }

    const qint64 fileSize = fileBytes();
    if (m_position < headerSize + fileSize) {
        // Open only for this read, unless the owner still holds the file open from open().
        const bool wasOpen = m_file.isOpen();
        if (!wasOpen && !m_file.open(QIODevice::ReadOnly))
            return -1;
        m_fileSize = m_file.size();
        qint64 count = -1;
        if (m_file.seek(m_fileOffset))
            count = m_file.read(data, qMin(maxSize, headerSize + fileSize - m_position));
        if (!wasOpen)
            m_file.close();
        if (count < 0)
            return -1;
        m_position += count;
        m_fileOffset += count;
        m_checksum->addData(data, int(count));
        return granted(count);
    }

    const qint64 total = headerSize + fileSize + m_footer.size();
    if (m_position >= total)
        return -1;
    const qint64 count = qMin(maxSize, total - m_position);
    memcpy(data, m_footer.constData() + (m_position - headerSize - fileSize), size_t(count));
    m_position += count;
    return granted(count);
}

qint64 ThrottledDevice::granted(qint64 count)
{
    if (!m_unlimited)
        m_allowance -= count;
    return count;
}

qint64 ThrottledDevice::writeData(const char*, qint64) { return -1; }

void ThrottledDevice::throttleData()
{
    m_pending = false;
    qint64 elapsed = m_timer.isValid() ? m_timer.elapsed() : 1000;
    if (elapsed < 2)
        elapsed = 1;
    elapsed = qMin<qint64>(elapsed, 1000);
    m_timer.restart();
    const qint64 limit = m_limit;
    m_allowance = elapsed * limit / 1000;
    if (elapsed * limit >= 1000) {
        emit readyRead();
    } else if (!m_pending) {
        m_pending = true;
        QTimer::singleShot(refillMs, this, &ThrottledDevice::throttleData);
    }
}
