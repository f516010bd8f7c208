#ifndef VELLUMO_TRANSFER_DATATHROTTLEDDEVICE_H
#define VELLUMO_TRANSFER_DATATHROTTLEDDEVICE_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QIODevice>

#include <atomic>

// One segment of a segmented upload, held in memory so that it can be sent again after a pause without reading
// the file, handed out at a limited rate. Carries the segment's place in the upload for the segment headers.
class DataThrottledDevice : public QIODevice {
    Q_OBJECT
public:
    DataThrottledDevice(const char* unused, const char* data, qint64 startPos, qint64 length, qint64 dataDiffLength,
        qint64 totalFileLength, const QByteArray& sessionId, const QByteArray& startData, qint64 blockNumber,
        qint64 blockCount);
    // Takes the segment's bytes over instead of copying them: a segment of a large upload is 20 MiB.
    DataThrottledDevice(QByteArray data, qint64 startPos, qint64 totalFileLength, const QByteArray& sessionId,
        qint64 blockNumber, qint64 blockCount);
    ~DataThrottledDevice() override;

    void setMaxSpeed(qint64 limit, bool unlimited);
    void Abort();
    // Prepares the same segment to be sent again.
    void Reset();

    qint64 getStartPos() const { return m_startPos; }
    qint64 getDataDiffLenght() const { return m_dataDiffLength; }
    qint64 getTotalFileLenght() const { return m_totalFileLength; }
    QByteArray getSessionId() const { return m_sessionId; }
    // The segment's bytes, for sending them without pacing.
    QByteArray getData() const { return m_startData.isEmpty() ? m_data : m_startData + m_data; }
    qint64 getMaxSpeed() const { return m_limit; }
    bool isUnlimited() const { return m_unlimited; }

    bool open(QIODevice::OpenMode mode) override;
    bool isSequential() const override;
    qint64 pos() const override;
    qint64 size() const override;
    bool seek(qint64 pos) override;
    bool atEnd() const override;

public slots:
    void throttleData();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    qint64 m_position = 0;
    QByteArray m_startData;
    QElapsedTimer m_timer;
    qint64 m_allowance = 1024;
    bool m_pending = false;
    std::atomic<bool> m_unlimited { false };
    std::atomic<bool> m_aborted { false };
    QByteArray m_data;
    qint64 m_dataLength = 0;
    qint64 m_dataDiffLength = 0;
    qint64 m_startPos = 0;
    qint64 m_totalFileLength = 0;
    QByteArray m_sessionId;
    std::atomic<qint64> m_limit { 0 };
    qint64 m_blockNumber = 1;
    qint64 m_blockCount = 0;
};

#endif // VELLUMO_TRANSFER_DATATHROTTLEDDEVICE_H
