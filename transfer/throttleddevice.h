#ifndef VELLUMO_TRANSFER_THROTTLEDDEVICE_H
#define VELLUMO_TRANSFER_THROTTLEDDEVICE_H

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <atomic>
#include <memory>

// The body of a whole-file upload: one multipart/form-data part streamed from disk at a limited rate. The file is
// opened only for the length of one read, so a long upload holds no file handle in between.
class ThrottledDevice : public QIODevice {
    Q_OBJECT
public:
    static const QByteArray boundary; // "7d44e178b0434"

    ThrottledDevice(const QString& filePath, const QString& uploadName);
    ~ThrottledDevice() override;

    // A value for a quoted header parameter or a raw header: `"` and `\` escaped, CR and LF dropped, so a file
    // name can neither close the quotes nor start a header or a part of its own.
    static QByteArray headerSafe(const QString& value);
    // A file name for the quoted "filename" parameter: its UTF-8 bytes as they are, a '"' included (the service
    // reads the name up to the line's last quote). A name that cannot go into a header line is refused before.
    static QByteArray fileNameParameter(const QString& name);
    // False for a name holding CR or LF: no quoting carries one in a header line, and any other form would give
    // the file another name on the service.
    static bool isSendableFileName(const QString& name);

    void setMaxSpeed(qint64 limit, bool unlimited);
    void setStartPosOffset(qint64 offset);
    void Abort();
    QString getChecksum() const;
    QDateTime getCreatedTime() const;
    QDateTime getModifiedTime() const;
    qint64 getMaxSpeed() const { return m_limit; }
    bool isUnlimited() const { return m_unlimited; }
    bool isAborted() const { return m_aborted; }

    bool isSequential() const override;
    bool open(QIODevice::OpenMode mode) override;
    void close() override;
    qint64 pos() const override;
    qint64 size() const override;
    bool seek(qint64 pos) override;
    bool atEnd() const override;
    bool reset() override;
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;
    bool canReadLine() const override;
    bool waitForReadyRead(int msecs) override;
    bool waitForBytesWritten(int msecs) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

protected slots:
    void throttleData();

private:
    qint64 fileBytes() const;
    qint64 granted(qint64 count);

    QFile m_file;
    qint64 m_position = 0;
    qint64 m_fileOffset = 0;
    qint64 m_startOffset = 0;
    QByteArray m_header;
    QByteArray m_footer;
    std::unique_ptr<QCryptographicHash> m_checksum;
    // Written from other threads (a new limit from the options, a pause); read at the next read or refill.
    std::atomic<qint64> m_limit { 0 };
    QElapsedTimer m_timer;
    qint64 m_allowance = 1024;
    bool m_pending = false;
    std::atomic<bool> m_unlimited { false };
    std::atomic<bool> m_aborted { false };
    mutable qint64 m_fileSize = -1;
    bool m_sendableName = true;
};

#endif // VELLUMO_TRANSFER_THROTTLEDDEVICE_H
