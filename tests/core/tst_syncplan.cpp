/*
 * Checks the value classes of a sync plan: items, failures, conflicts and the records of local
 * file and folder changes. Tests build an object, read it through its getters, and in some cases
 * change it through setters and read it again. Qt Test runs a function ending in _data before the
 * test of that name, then calls the test once per row. The class has no fields, so no test relies
 * on another.
 */
#include "core/localfileinfo.h"
#include "core/localfolderinfo.h"
#include "core/syncplanconflict.h"
#include "core/syncplanfailure.h"
#include "core/syncplanitem.h"
#include "store/snapshotentry.h"

#include <QtTest>

class TestSyncPlan : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void itemLabels_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("label");
        // The index in this list is the enum value under test, so order matters: index 2 must give
        // REMOVE LOCAL. An entry put in the middle shifts the rows after it.
        QStringList const labels { "UPLOAD", "UPDATED", "REMOVE LOCAL", "REMOVE REMOTE", "CREATE LOCAL FOLDER",
            "CREATE REMOTE FOLDER", "REMOVE LOCAL FOLDER", "REMOVE REMOTE FOLDER", "RENAME REMOTE FOLDER",
            "RENAME REMOTE", "RENAME LOCAL", "RENAME LOCAL FOLDER" };
        for (int i = 0; i < labels.size(); ++i)
            QTest::addRow("%d", i) << i << labels.at(i);
        // The labels fill 0 to 11, so 12 is the first value past them and must give an empty
        // label.
        QTest::newRow("outside") << 12 << QString();
    }

    void itemLabels()
    {
        QFETCH(int, type);
        QFETCH(QString, label);
        QCOMPARE(SyncPlanItem::typeLabel(SyncPlanItem::itemType(type)), label);
    }

    void item()
    {
        SyncPlanItem item(QStringLiteral("a/b.txt"), 42, SyncPlanItem::CreateLocalFolder, QStringLiteral("F1"));
        QCOMPARE(item.getPath(), QStringLiteral("a/b.txt"));
        QCOMPARE(item.getSize(), 42LL);
        QCOMPARE(item.getType(), SyncPlanItem::CreateLocalFolder);
        QCOMPARE(item.getFolderId(), QStringLiteral("F1"));
        QVERIFY(item.getChecksum().isEmpty());
        QVERIFY(!item.getEntry() && !item.getLocalEntry() && !item.getVellumoEntry());

        // Three distinct entries show up a setter that stores to the wrong pointer. They live on
        // the stack and are destroyed before item, so item must not own them.
        SnapshotEntry a(nullptr, QStringLiteral("a"), 0, QDateTime());
        SnapshotEntry b(nullptr, QStringLiteral("b"), 0, QDateTime());
        SnapshotEntry c(nullptr, QStringLiteral("c"), 0, QDateTime());
        item.setEntry(&a);
        item.setLocalEntry(&b);
        item.setVellumoEntry(&c);
        item.setChecksum(QStringLiteral("md5"));
        QCOMPARE(item.getEntry(), &a);
        QCOMPARE(item.getLocalEntry(), &b);
        QCOMPARE(item.getVellumoEntry(), &c);
        QCOMPARE(item.getChecksum(), QStringLiteral("md5"));
    }

    void failureAndConflict()
    {
        SyncPlanFailure failure(QStringLiteral("long/name"), SyncPlanFailure::NameTooLong);
        QCOMPARE(failure.getPath(), QStringLiteral("long/name"));
        // Compares the number itself, so reordering the enum shows up here.
        QCOMPARE(int(failure.getFailureReason()), 5);

        SnapshotEntry entry(nullptr, QStringLiteral("x"), 0, QDateTime());
        SyncPlanConflict conflict(&entry, 3);
        QCOMPARE(conflict.getSnapshotEntry(), &entry);
        QCOMPARE(conflict.getConflictType(), 3);
        // An entry was given, yet path and file name stay empty.
        QVERIFY(conflict.getPath().isEmpty());
        QVERIFY(conflict.getFilename().isEmpty());
    }

    // The name starts at the last slash or backslash and includes it: /Users/a/Sync/x.txt gives
    // /x.txt. A path without a separator is its own name.
    void localFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("full") << "/Users/a/Sync/x.txt"
                              << "/x.txt";
        QTest::newRow("bare") << "x.txt"
                              << "x.txt";
        QTest::newRow("backslashes") << "C:\\a\\x.txt"
                                     << "\\x.txt";
        QTest::newRow("trailing") << "/a/b/"
                                  << "/";
        QTest::newRow("empty") << QString() << QString();
    }

    void localFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QDateTime const time = QDateTime::fromSecsSinceEpoch(5000);
        LocalFileInfo info(LocalFileInfo::Changed, QStringLiteral("first"), 7, time, nullptr);
        QCOMPARE(info.getName(), QStringLiteral("first"));
        info.setPath(path);
        QCOMPARE(info.getPath(), path);
        QCOMPARE(info.getName(), name);
        QCOMPARE(info.getSize(), 7LL);
        QCOMPARE(info.getLastModified(), time);
        QCOMPARE(info.getAction(), LocalFileInfo::Changed);
        QVERIFY(info.getChecksum().isEmpty());
        // The watcher's codes pass through unchanged, known or not.
        info.setAction(LocalFileInfo::Action(7));
        QCOMPARE(int(info.getAction()), 7);
    }

    // One trailing slash is cut from the path, then the name is what follows the last separator,
    // without it. So /a/b// is stored as /a/b/ and its name is empty, and the root / is stored as
    // an empty path.
    void localFolderPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::newRow("trailing") << "/a/b/"
                                  << "/a/b"
                                  << "b";
        QTest::newRow("two trailing") << "/a/b//"
                                      << "/a/b/" << QString();
        QTest::newRow("plain") << "/a/b"
                               << "/a/b"
                               << "b";
        QTest::newRow("bare") << "b"
                              << "b"
                              << "b";
        QTest::newRow("backslashes") << "C:\\a\\b"
                                     << "C:\\a\\b"
                                     << "b";
        QTest::newRow("root") << "/" << QString() << QString();
        QTest::newRow("empty") << QString() << QString() << QString();
    }

    void localFolderPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QDateTime const time = QDateTime::fromSecsSinceEpoch(5000);
        LocalFolderInfo info(LocalFolderInfo::Removed, path, time, nullptr);
        QCOMPARE(info.getPath(), stored);
        QCOMPARE(info.getName(), name);
        QCOMPARE(info.getCreated(), time);
        QCOMPARE(info.getAction(), LocalFolderInfo::Removed);
        // Another path goes in first, so values left over from the constructor cannot pass for the
        // result of setPath.
        info.setPath(QStringLiteral("/x/"));
        info.setPath(path);
        QCOMPARE(info.getPath(), stored);
        QCOMPARE(info.getName(), name);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSyncPlan)
#include "tst_syncplan.moc"
