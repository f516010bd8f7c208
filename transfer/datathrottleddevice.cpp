#include "transfer/datathrottleddevice.h"

#include <QDebug>
#include <QTimer>

#include <cstring>

namespace {
const int refillMs = 50;
}

DataThrottledDevice::DataThrottledDevice(const char*, const char* data, qint64 startPos, qint64 length,
    qint64 dataDiffLength, qint64 totalFileLength, const QByteArray& sessionId, const QByteArray& startData,
    qint64 blockNumber, qint64 blockCount)
    : m_startData(startData)
    , m_data(data && length > 0 ? QByteArray(data, int(length)) : QByteArray(int(qMax<qint64>(length, 0)), '\0'))
    , m_dataLength(qMax<qint64>(length, 0))
    , m_dataDiffLength(dataDiffLength)
    , m_startPos(startPos)
    , m_totalFileLength(totalFileLength)
    , m_sessionId(sessionId)
    , m_blockNumber(blockNumber == 0 ? 1 : blockNumber)
    , m_blockCount(blockCount)
{
    m_timer.start();
    if (!m_startData.isEmpty())
        qDebug() << "Startdata size: " << m_startData.size();
}

DataThrottledDevice::DataThrottledDevice(QByteArray data, qint64 startPos, qint64 totalFileLength,
    const QByteArray& sessionId, qint64 blockNumber, qint64 blockCount)
    : m_data(std::move(data))
    , m_dataLength(m_data.size())
    , m_startPos(startPos)
    , m_totalFileLength(totalFileLength)
    , m_sessionId(sessionId)
    , m_blockNumber(blockNumber == 0 ? 1 : blockNumber)
    , m_blockCount(blockCount)
{
    m_timer.start();
}

DataThrottledDevice::~DataThrottledDevice() = default;

void DataThrottledDevice::setMaxSpeed(qint64 limit, bool unlimited)
{
    m_unlimited = unlimited;
    m_limit = unlimited ? 102400 : limit;
}

void DataThrottledDevice::Abort() { m_aborted = true; }

void DataThrottledDevice::Reset()
{
    QIODevice::seek(0);
    m_position = 0;
    m_timer.restart();
    m_aborted = false;
}

// Unbuffered: the device's own position is what the network layer has taken, never a read-ahead. The pace counts
// from here: a segment read ahead waits while the one before is sent, and that wait is no allowance.
bool DataThrottledDevice::open(QIODevice::OpenMode mode)
{
    m_timer.restart();
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

bool DataThrottledDevice::isSequential() const { return false; }

qint64 DataThrottledDevice::pos() const { return m_position; }

qint64 DataThrottledDevice::size() const { return m_startData.size() + m_dataLength; }

// The network layer rewinds a body it must send again; the device then hands out the same bytes from the start.
bool DataThrottledDevice::seek(qint64 pos)
{
    QIODevice::seek(pos);
    m_position = qBound<qint64>(0, pos, size());
    return true;
}

bool DataThrottledDevice::atEnd() const { return m_position == size(); }

qint64 DataThrottledDevice::readData(char* data, qint64 maxSize)
{
    if (m_aborted)
        return -1;
    if (!m_unlimited) {
        if (!m_pending) {
            m_pending = true;
            QTimer::singleShot(refillMs, this, &DataThrottledDevice::throttleData);
        }
        // A read takes only what it uses of the grant: a read that stops at the end of a part, or a network
        // layer that reads in small chunks, must not lose the rest of the grant and fall below the limit.
        maxSize = qMin(maxSize, m_allowance);
    }
    if (m_position == 0)
        qDebug() << "readData->Block: " << m_blockNumber << "/" << m_blockCount;

    const qint64 startSize = m_startData.size();
    qint64 count = 0;
    if (m_position < startSize) {
        count = qMin(maxSize, startSize - m_position);
        memcpy(data, m_startData.constData() + m_position, size_t(count));
    } else if (m_position < startSize + m_dataLength) {
        count = qMin(maxSize, startSize + m_dataLength - m_position);
        memcpy(data, m_data.constData() + (m_position - startSize), size_t(count));
    } else {
        return -1;
    }
    m_position += count;
    if (!m_unlimited)
        m_allowance -= count;
    return count;
}

qint64 DataThrottledDevice::writeData(const char*, qint64) { return -1; }

void DataThrottledDevice::throttleData()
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
        QTimer::singleShot(refillMs, this, &DataThrottledDevice::throttleData);
    }
}
