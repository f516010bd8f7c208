/*
 * Checks how SyncFolder picks a free name for another version of a file. One test covers names
 * that say whose version it is and when the conflict arose, the other covers plain numbered names;
 * both get back only the last path component. In the first test the names in use are files on disk
 * or entries of the stored tree, in the second they are items of the local and the cloud snapshot.
 */
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "tests/common/treefixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestConflictNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void conflictNames_data();
    void conflictNames();
    void numberedNames_data();
    void numberedNames();

private:
    QTemporaryDir m_home;
};

void TestConflictNames::initTestCase()
{
    QVERIFY(testsupport::isolateHome(m_home));
    // Messages of the code under test are dropped for the whole run. This replaces QtTest's own
    // handler, so QTest::ignoreMessage() cannot be used in this class.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

void TestConflictNames::conflictNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("from");
    QTest::addColumn<QStringList>("taken"); // "disk:a/x" exists on disk, "entry:a/x" in the stored tree
    QTest::addColumn<QString>("expected");

    const QStringList none;
    QTest::newRow("device copy") << "report.txt"
                                 << "Mac" << true << none << "report (Conflicted from Mac 2024-01-31 09.05.07).txt";
    // With from set to false the text says "by", and two blanks stand before the date. Both are
    // part of the name and have to match exactly.
    QTest::newRow("favourite copy, two blanks")
        << "report.txt"
        << "anna" << false << none << "report (Conflicted by anna  2024-01-31 09.05.07).txt";
    QTest::newRow("last extension only") << "archive.tar.gz"
                                         << "Mac" << true << none
                                         << "archive.tar (Conflicted from Mac 2024-01-31 09.05.07).gz";
    QTest::newRow("no extension") << "README"
                                  << "Mac" << true << none << "README (Conflicted from Mac 2024-01-31 09.05.07)";
    QTest::newRow("leading dot is no extension")
        << ".profile"
        << "Mac" << true << none << ".profile (Conflicted from Mac 2024-01-31 09.05.07)";
    QTest::newRow("name from the last component")
        << "a/b/c.txt"
        << "Mac" << true << none << "c (Conflicted from Mac 2024-01-31 09.05.07).txt";
    // The slashes and the colon each become an underscore, while dots stay: "../x/Mac:Book" gives
    // ".._x_Mac_Book". A slash left in would turn the name into a path.
    QTest::newRow("separators in the device name")
        << "report.txt"
        << "../x/Mac:Book" << true << none << "report (Conflicted from .._x_Mac_Book 2024-01-31 09.05.07).txt";
    // The plain name and number 1 exist, so the count goes on to 2, placed before the extension.
    // The search looks inside folder a, although the result comes back without it.
    QTest::newRow("taken on disk") << "a/report.txt"
                                   << "Mac" << true
                                   << QStringList { "disk:a/report (Conflicted from Mac 2024-01-31 09.05.07).txt",
                                          "disk:a/report (Conflicted from Mac 2024-01-31 09.05.07) - 1.txt" }
                                   << "report (Conflicted from Mac 2024-01-31 09.05.07) - 2.txt";
    QTest::newRow("taken in the stored tree")
        << "report.txt"
        << "Mac" << true << QStringList { "entry:report (Conflicted from Mac 2024-01-31 09.05.07).txt" }
        << "report (Conflicted from Mac 2024-01-31 09.05.07) - 1.txt";
}

void TestConflictNames::conflictNames()
{
    QFETCH(QString, path);
    QFETCH(QString, who);
    QFETCH(bool, from);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    SyncFolder folder(dir.path(), QStringLiteral("quilm://Documents/root"));
    // QFile does not create directories, so a has to exist before the "disk:" files can be made in
    // it.
    QVERIFY(QDir().mkpath(dir.path() + "/a"));
    folder.getSnapshot()->addEntry(QStringLiteral("a"));
    for (const QString& item : taken) {
        const QString relative = item.section(QLatin1Char(':'), 1);
        if (item.startsWith(QLatin1String("disk:"))) {
            QFile file(dir.path() + "/" + relative);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            folder.getSnapshot()->addEntry(relative, 1, QDateTime::currentDateTime());
        }
    }
    const QDateTime at(QDate(2024, 1, 31), QTime(9, 5, 7));
    QCOMPARE(folder.getUniqueNameNew(path, who, from, at), expected);
}

void TestConflictNames::numberedNames_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("cloud");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // The encoded name reads "x - 1.doc". With x.doc and that name both in use, the next free
    // number is 2.
    QTest::newRow("known to both, the first number taken") << "F x.doc|F x1 name=x%20-%201.doc"
                                                           << "F x.doc|F x1 name=x%20-%201.doc"
                                                           << "x.doc"
                                                           << "x - 2.doc";
    QTest::newRow("a number taken on one side only") << "F x.doc"
                                                     << "F x.doc|F x1 name=x%20-%201.doc"
                                                     << "x.doc"
                                                     << "x - 2.doc";
    // The cloud tree is empty here, so x.doc is not known to both sides and comes back without a
    // number, although the local side has it.
    QTest::newRow("unknown to one side") << "F x.doc"
                                         << ""
                                         << "x.doc"
                                         << "x.doc";
    QTest::newRow("in a folder") << "F d/x"
                                 << "F d/x"
                                 << "d/x"
                                 << "x - 1";
}

void TestConflictNames::numberedNames()
{
    QFETCH(QString, local);
    QFETCH(QString, cloud);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    SyncFolder folder(dir.path(), QStringLiteral("quilm://Documents/root"));
    // An empty text has to give a tree without items. Without SkipEmptyParts, splitting it would
    // yield one empty description instead of none.
    treefixture::fill(folder.createLocalSnapshot(), local.split('|', Qt::SkipEmptyParts));
    treefixture::fill(folder.createVellumoSnapshot(), cloud.split('|', Qt::SkipEmptyParts));
    QCOMPARE(folder.getUniqueName(path, QString()), expected);
}

QTEST_GUILESS_MAIN(TestConflictNames)
#include "tst_conflictnames.moc"
