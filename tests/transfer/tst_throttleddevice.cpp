#include "transfer/datathrottleddevice.h"
#include "transfer/throttleddevice.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray pattern(int size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 7 + i / 251) & 0xff);
    return out;
}

QString md5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Reads the device to its end as the network layer does: read what is granted, wait for readyRead when nothing
// is. Each read's byte range is appended to *reads.
QByteArray drain(QIODevice* device, QList<QPair<qint64, qint64>>* reads = nullptr, int chunk = 1 << 20)
{
    QByteArray out;
    QSignalSpy ready(device, &QIODevice::readyRead);
    QByteArray buffer(chunk, Qt::Uninitialized);
    while (true) {
        const qint64 n = device->read(buffer.data(), chunk);
        if (n < 0)
            break;
        if (n == 0) {
            if (!ready.wait(5000))
                break;
            continue;
        }
        if (reads)
            reads->append({ out.size(), out.size() + n });
        out.append(buffer.constData(), int(n));
    }
    return out;
}

} // namespace

class TestThrottledDevice : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString writeFile(const QByteArray& content)
    {
        static int count = 0;
        const QString path = m_dir.filePath(QStringLiteral("f%1").arg(++count));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void body_data()
    {
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("limit"); // 0: unlimited
        QTest::addColumn<int>("nameLength");
        QTest::newRow("empty file") << 0 << qint64(0) << qint64(0) << 5;
        QTest::newRow("one byte") << 1 << qint64(0) << qint64(0) << 5;
        QTest::newRow("larger than a read") << 70000 << qint64(0) << qint64(0) << 5;
        QTest::newRow("from an offset") << 5000 << qint64(1234) << qint64(0) << 5;
        QTest::newRow("paced, header longer than a grant") << 3000 << qint64(0) << qint64(40000) << 3000;
    }

    // Reads never span header, file and footer; the body is exact; the checksum covers the file bytes sent once,
    // also when the body is sent again after a reset.
    void body()
    {
        QFETCH(int, fileSize);
        QFETCH(qint64, offset);
        QFETCH(qint64, limit);
        QFETCH(int, nameLength);
        const QByteArray content = pattern(fileSize);
        const QString name = QString(nameLength, QLatin1Char('n'));
        ThrottledDevice device(writeFile(content), name);
        device.setMaxSpeed(limit, limit == 0);
        device.setStartPosOffset(offset);
        QVERIFY(device.open(QIODevice::ReadOnly));
        device.close();

        const QByteArray header = "--7d44e178b0434\r\nContent-Disposition: form-data; name=\"Filedata\"; filename=\""
            + name.toUtf8() + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
        const QByteArray file = content.mid(int(offset));
        const QByteArray expected = header + file + "\r\n--7d44e178b0434--\r\n";
        QCOMPARE(device.size(), qint64(expected.size()));

        for (int pass = 0; pass < 2; ++pass) {
            QList<QPair<qint64, qint64>> reads;
            QCOMPARE(drain(&device, &reads), expected);
            const qint64 bounds[] = { 0, header.size(), header.size() + file.size(), expected.size() };
            for (const auto& r : reads) {
                int part = 0;
                while (r.first >= bounds[part + 1])
                    ++part;
                QVERIFY2(r.second <= bounds[part + 1],
                    qPrintable(QStringLiteral("read %1..%2 spans a part").arg(r.first).arg(r.second)));
            }
            QVERIFY(device.atEnd());
            QCOMPARE(device.getChecksum(), md5(file));
            QVERIFY(device.reset());
        }
    }

    void pacing_data()
    {
        QTest::addColumn<bool>("segment");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("kilobytes");
        // Pacing steps by 50 ms grants; a transfer of about a second keeps that step within the 10 %.
        QTest::newRow("file, 200 kB/s") << false << qint64(200000) << 300;
        QTest::newRow("file, 600 kB/s") << false << qint64(600000) << 600;
        QTest::newRow("segment, 400 kB/s") << true << qint64(400000) << 400;
    }

    // A transfer of a few hundred kilobytes takes size / limit, within 10 %.
    void pacing()
    {
        QFETCH(bool, segment);
        QFETCH(qint64, limit);
        QFETCH(int, kilobytes);
        const QByteArray content = pattern(kilobytes * 1024);
        std::unique_ptr<QIODevice> device;
        if (segment) {
            auto* d = new DataThrottledDevice(
                nullptr, content.constData(), 0, content.size(), 0, content.size(), "session", QByteArray(), 1, 1);
            d->setMaxSpeed(limit, false);
            device.reset(d);
        } else {
            auto* d = new ThrottledDevice(writeFile(content), QStringLiteral("paced"));
            d->setMaxSpeed(limit, false);
            device.reset(d);
        }
        QVERIFY(device->open(QIODevice::ReadOnly));
        QElapsedTimer timer;
        timer.start();
        // In chunks of 16 KiB, as Qt's HTTP layer reads an upload body.
        const QByteArray body = drain(device.get(), nullptr, 16384);
        const double seconds = timer.elapsed() / 1000.0;
        QVERIFY(body.contains(content));
        const double expected = double(body.size() - 1024) / double(limit);
        // Never faster than the limit allows (10 %); a starved machine can only make it slower, so the other bound
        // only shows that it keeps moving.
        QVERIFY2(seconds >= 0.9 * expected && seconds <= 2 * expected,
            qPrintable(QStringLiteral("%1 s for %2 bytes at %3 B/s, expected %4 s")
                           .arg(seconds)
                           .arg(body.size())
                           .arg(limit)
                           .arg(expected)));
    }

    // A read that takes less than the grant leaves the rest for the next read: a network layer reading in small
    // chunks is not held below the limit.
    void grantKept()
    {
        const QByteArray data = pattern(5000);
        DataThrottledDevice segment(nullptr, data.constData(), 0, data.size(), 0, data.size(), "s", QByteArray(), 1, 1);
        QVERIFY(segment.open(QIODevice::ReadOnly));
        char buffer[100];
        QCOMPARE(segment.read(buffer, 100), qint64(100));
        QCOMPARE(segment.read(buffer, 100), qint64(100));
    }

    // Limit 0: the first 1024 bytes go out, then the body stalls.
    void stallsAtZero()
    {
        ThrottledDevice device(writeFile(pattern(5000)), QStringLiteral("z"));
        device.setMaxSpeed(0, false);
        QVERIFY(device.open(QIODevice::ReadOnly));
        QByteArray buffer(8192, Qt::Uninitialized);
        qint64 total = 0;
        qint64 n;
        while ((n = device.read(buffer.data(), buffer.size())) > 0)
            total += n;
        QVERIFY(total <= 1024);
        QSignalSpy ready(&device, &QIODevice::readyRead);
        QVERIFY(!ready.wait(300));
        QCOMPARE(device.read(buffer.data(), buffer.size()), qint64(0));
    }

    // After Abort every read fails; a segment's Reset sends the same bytes again.
    void abortAndReset()
    {
        ThrottledDevice file(writeFile(pattern(5000)), QStringLiteral("a"));
        file.setMaxSpeed(0, true);
        QVERIFY(file.open(QIODevice::ReadOnly));
        char buffer[100];
        QVERIFY(file.read(buffer, sizeof buffer) > 0);
        file.Abort();
        QCOMPARE(file.read(buffer, sizeof buffer), qint64(-1));
        QVERIFY(!file.seek(0));

        const QByteArray data = pattern(50000);
        DataThrottledDevice segment(nullptr, data.constData(), 100, data.size(), 0, 200000, "sid", "start", 0, 4);
        QCOMPARE(segment.getStartPos(), qint64(100));
        QCOMPARE(segment.getTotalFileLenght(), qint64(200000));
        QCOMPARE(segment.getSessionId(), QByteArray("sid"));
        segment.setMaxSpeed(0, true);
        QVERIFY(segment.open(QIODevice::ReadOnly));
        QVERIFY(segment.read(buffer, sizeof buffer) > 0);
        segment.Abort();
        QCOMPARE(segment.read(buffer, sizeof buffer), qint64(-1));
        segment.Reset();
        QCOMPARE(drain(&segment), QByteArray("start") + data);
        segment.Reset();
        QCOMPARE(drain(&segment), QByteArray("start") + data);
    }
};

QTEST_GUILESS_MAIN(TestThrottledDevice)
#include "tst_throttleddevice.moc"
