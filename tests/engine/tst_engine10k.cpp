/*
 * Writes half of a large tree on the local disk and half through the service, runs one two-way
 * sync over the controller and compares the two sides. The whole tree stands before the timer
 * starts, so the time printed is that of the sync alone. The end of the run is read from the
 * recorder's signal count and then from the controller falling idle.
 */
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "tests/common/controllerfixture.h"
#include "tests/common/enginefixture.h"
#include "tests/common/testsupport.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

// A first sync of ten thousand small files in a hundred folders, half of them on this disk and half in the
// cloud, with the controller's real listing, analysis and one request at a time: it must end with the disk,
// the service and the stored snapshot in step.
class TestEngine10k : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    }

    void firstSync()
    {
        ControllerFixture fx;
        QVERIFY(fx.start());
        SyncFolder* folder
            = fx.addFolder(QStringLiteral("Sync"), SyncFolder::ScheduledMethod, SyncFolder::BidirectionalMode);
        EngineFixture e(fx.fixture(), fx.dir());
        QVERIFY(e.start(false));
        QCOMPARE(e.localRoot(), folder->getPath());

        // The fixed seed gives the same sizes and bytes each time, so timings and failures can be
        // compared between runs.
        QRandomGenerator random(10000);
        const int folders = 100;
        const int perFolder = 100;
        for (int d = 0; d < folders; ++d) {
            const bool local = d % 2 == 0;
            const QString dir = QStringLiteral("%1%2/")
                                    .arg(local ? QStringLiteral("here") : QStringLiteral("there"))
                                    .arg(d, 3, 10, QLatin1Char('0'));
            for (int i = 0; i < perFolder; ++i) {
                // Sizes run from 16 to 255 bytes, as the upper bound is exclusive; the loop below
                // fills the uninitialized bytes.
                QByteArray content(int(random.bounded(16, 256)), Qt::Uninitialized);
                for (char& c : content)
                    c = char(random.bounded(256));
                const QString path = dir + QStringLiteral("f%1.bin").arg(i, 3, 10, QLatin1Char('0'));
                if (local)
                    QVERIFY(e.localWrite(path, content));
                else
                    QVERIFY(!e.remoteWrite(path, content).isEmpty());
            }
        }

        QElapsedTimer timer;
        timer.start();
        // Read before startSync(), so that a signal sent during that call still counts as a new
        // one.
        const int finished = fx.recorder().count(QStringLiteral("syncFinished()"));
        QVERIFY(fx.controller()->startSync());
        QVERIFY(
            QTest::qWaitFor([&] { return fx.recorder().count(QStringLiteral("syncFinished()")) > finished; }, 900000));
        QVERIFY(fx.waitIdle(60000));
        qInfo("first sync of %d files: %lld ms", folders * perFolder, timer.elapsed());
        const QString report = e.checkTrees();
        QVERIFY2(report.isEmpty(), qPrintable(report));
        // Two trees could agree and both lack files, so the total is checked too: 100 * 100 files
        // + 100 folders = 10100 entries.
        QCOMPARE(e.localTree().size(), folders * perFolder + folders);
    }
};

QTEST_GUILESS_MAIN(TestEngine10k)
#include "tst_engine10k.moc"
