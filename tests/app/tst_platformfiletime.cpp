/*
 * Sets times on files and folders through Utility_Mac::setFileLocalTimeMac and reads the
 * modification time back from disk. The time zone is fixed first, because the rows depend on its
 * summer time. Other tests cover paths that lead nowhere, which answer -1, and invalid times,
 * which answer 0 and change nothing.
 */
#include "app/platform/utility_mac.h"
#include "tests/common/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

// Setting file times through the platform layer.
class TestPlatformFileTime : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolate(m_dir));
        // A zone with daylight saving time, so the hour that the autumn change repeats exists.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // Makes the C library read the TZ value just set.
        tzset();
    }

    void setsModificationTime_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QDateTime>("modified");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime local(QDate(2015, 3, 1), QTime(12, 0, 5));
        QTest::newRow("file") << false << local << local;
        QTest::newRow("folder") << true << local << local;
        // 12:00:05.789 has to come back as 12:00:05.000: the fraction is cut off, not rounded up.
        QTest::newRow("milliseconds dropped") << false << local.addMSecs(789) << local;
        const QDateTime utc(QDate(2020, 7, 14), QTime(22, 30, 0), Qt::UTC);
        // 22:30 UTC in July is 00:30 on the next day in this zone. Taking the UTC clock reading
        // for local time would be two hours off.
        QTest::newRow("utc keeps the instant") << false << utc << utc.toLocalTime();
        // 02:30 local time twice that night: once in summer time, once in winter time.
        const QDateTime firstPass(QDate(2014, 10, 26), QTime(0, 30, 0), Qt::UTC);
        // 00:30 UTC is 02:30 at two hours ahead, and an hour later 01:30 UTC is 02:30 at one hour
        // ahead. Only the instant tells them apart, so a conversion through the local clock
        // reading would merge the two rows.
        QTest::newRow("repeated hour, first pass") << false << firstPass << firstPass;
        QTest::newRow("repeated hour, second pass") << false << firstPass.addSecs(3600) << firstPass.addSecs(3600);
    }
    void setsModificationTime()
    {
        QFETCH(bool, folder);
        QFETCH(QDateTime, modified);
        QFETCH(QDateTime, expected);
        // Named after the row, so every row works on a path of its own.
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        if (folder) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The first time is a year older than the second, so mixing them up would show in the
        // modification time.
        QCOMPARE(Utility_Mac::setFileLocalTimeMac(path, modified.addYears(-1), modified), 0);
        QCOMPARE(QFileInfo(path).lastModified().toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    void missingPathAnswersMinusOne()
    {
        const QDateTime time(QDate(2015, 3, 1), QTime(12, 0, 5));
        QCOMPARE(Utility_Mac::setFileLocalTimeMac(m_dir.filePath(QStringLiteral("absent")), time, time), -1);
        // The link itself exists, so -1 shows that the call follows it to the missing target.
        const QString dangling = m_dir.filePath(QStringLiteral("dangling"));
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("absent")), dangling));
        QCOMPARE(Utility_Mac::setFileLocalTimeMac(dangling, time, time), -1);
    }

    void invalidTimeLeavesFileAlone()
    {
        const QString path = m_dir.filePath(QStringLiteral("untouched"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QDateTime before = QFileInfo(path).lastModified();
        QCOMPARE(Utility_Mac::setFileLocalTimeMac(path, QDateTime(), QDateTime()), 0);
        QCOMPARE(QFileInfo(path).lastModified(), before);
    }
};

QTEST_GUILESS_MAIN(TestPlatformFileTime)
#include "tst_platformfiletime.moc"
