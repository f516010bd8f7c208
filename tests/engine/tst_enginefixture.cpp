/*
 * Checks that the tree comparison used by the engine tests reports differences. For each row, the
 * test starts a service, seeds the same three files on every side, and confirms an empty report.
 * It then changes one side only and compares again. The second report must contain the row's text,
 * or stay empty for the row that changes nothing.
 */
#include "store/sqmanager.h"
#include "sync/syncfolder.h"
#include "tests/common/enginefixture.h"
#include "tests/common/testsupport.h"

#include <QSqlQuery>
#include <QtTest>

// The end-to-end harness's own check: a tree seeded in step on every side passes, and each way one side can
// drift from the others is caught and printed.
class TestEngineFixture : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    }

    void checkTreesFindsEveryDrift_data()
    {
        QTest::addColumn<QString>("drift");
        QTest::addColumn<QString>("shown"); // a line of the report that names the drift; empty: no report
        QTest::newRow("in step") << "none"
                                 << "";
        // "TWO" is as long as "two", so the size stays 3 and only the content differs. The
        // expected text stops after the size, which leaves the digest out of the match.
        QTest::newRow("local content, same size") << "local content"
                                                  << "F a/b/two.txt 3 ";
        QTest::newRow("partial download left") << "partial"
                                               << "one.txt.parts_downloading_vls";
        QTest::newRow("local folder added") << "local folder"
                                            << "D empty";
        // The seed makes five entries: folders a and a/b, plus three files. Losing one.txt leaves
        // the four counted here.
        QTest::newRow("stored row lost") << "stored row"
                                         << "--- stored snapshot (4)";
        // The rename is given a bare name, so the file stays in a/b.
        QTest::newRow("renamed by the other device") << "remote rename"
                                                     << "F a/b/renamed.txt";
        QTest::newRow("removed by the other device") << "remote remove"
                                                     << "--- service (4)";
    }

    void checkTreesFindsEveryDrift()
    {
        QFETCH(QString, drift);
        QFETCH(QString, shown);
        // Locals are destroyed in reverse order, so the peer and directory declared before the
        // fixture outlive it.
        ServiceFixture peer;
        QVERIFY(peer.start());
        QTemporaryDir dir;
        EngineFixture f(peer, dir.path());
        QVERIFY(f.start());
        SyncFolder folder(f.localRoot(), f.cloudPath());
        folder.setName(QStringLiteral("Sync"));
        QVERIFY(f.seed(&folder,
            { { QStringLiteral("one.txt"), "1" }, { QStringLiteral("a/b/two.txt"), "two" },
                { QStringLiteral("a/three.txt"), QByteArray(3000, 'x') } }));
        // Without this clean baseline, a fault in seeding could pass for the drift introduced
        // below.
        QCOMPARE(f.checkTrees(), QString());

        if (drift == QLatin1String("local content"))
            QVERIFY(f.localWrite(QStringLiteral("a/b/two.txt"), "TWO"));
        else if (drift == QLatin1String("partial"))
            QVERIFY(f.localWrite(QStringLiteral("one.txt.parts_downloading_vls"), ""));
        else if (drift == QLatin1String("local folder"))
            QVERIFY(f.localMkdir(QStringLiteral("empty")));
        else if (drift == QLatin1String("stored row")) {
            // Deleting the row directly in SQL leaves the disk and the service as they were, so
            // only the stored side drifts.
            QSqlQuery q(sqManager::getInstance()->database());
            QVERIFY(q.exec(QStringLiteral("DELETE FROM syncfolder_document_table WHERE name = 'one.txt'")));
        } else if (drift == QLatin1String("remote rename"))
            QVERIFY(f.remoteRename(QStringLiteral("a/b/two.txt"), QStringLiteral("renamed.txt")));
        else if (drift == QLatin1String("remote remove"))
            QVERIFY(f.remoteRemove(QStringLiteral("a/three.txt")));

        const QString report = f.checkTrees();
        if (shown.isEmpty())
            QCOMPARE(report, QString());
        else
            QVERIFY2(report.contains(shown), qPrintable(report));
        QVERIFY(f.sentinelUntouched());
    }
};

QTEST_GUILESS_MAIN(TestEngineFixture)
#include "tst_enginefixture.moc"
