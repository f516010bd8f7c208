#include "transfer/md5worker.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtTest>

class TestMd5Worker : public QObject {
    Q_OBJECT

private slots:
    void digest_data()
    {
        QTest::addColumn<int>("chunkSize");
        QTest::addColumn<int>("chunks");
        QTest::addColumn<int>("resetAfter"); // chunks added before a reset; -1: none
        QTest::newRow("nothing") << 1 << 0 << -1;
        QTest::newRow("small, hashed where it arrives") << 1000 << 3 << -1;
        QTest::newRow("crosses to the worker mid-stream") << 64 * 1024 << 9 << -1;
        QTest::newRow("more than may wait at once") << 4 * 1024 * 1024 << 12 << -1;
        QTest::newRow("reset before the worker starts") << 1000 << 6 << 2;
        QTest::newRow("reset while the worker runs") << 128 * 1024 << 12 << 8;
    }

    // The digest equals one made in a single pass over what was added since the last reset, also when asked
    // for midway. The caller refills one buffer, as a receive buffer is, while the worker may still hold it.
    void digest()
    {
        QFETCH(int, chunkSize);
        QFETCH(int, chunks);
        QFETCH(int, resetAfter);
        Md5Worker worker;
        QCryptographicHash expected(QCryptographicHash::Md5);
        QByteArray buffer(chunkSize, Qt::Uninitialized);
        for (int i = 0; i < chunks; ++i) {
            char* data = buffer.data();
            for (int j = 0; j < chunkSize; j += 512)
                data[j] = char(QRandomGenerator::global()->generate());
            worker.addData(buffer);
            expected.addData(buffer);
            if (i == resetAfter - 1) {
                worker.reset();
                expected.reset();
            }
            if (i == chunks / 2)
                QCOMPARE(worker.result(), QString::fromLatin1(expected.result().toHex()));
        }
        QCOMPARE(worker.result(), QString::fromLatin1(expected.result().toHex()));
    }
};

QTEST_GUILESS_MAIN(TestMd5Worker)
#include "tst_md5worker.moc"
