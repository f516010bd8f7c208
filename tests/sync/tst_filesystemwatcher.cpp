/*
 * Checks how FileSystemWatcher admits paths, counts them against system limits and turns platform
 * reports into signals. The limit tests put fake open-file or inotify limits in place, so that a
 * cap is reached with a handful of directories; a refused path must neither be counted nor take
 * room from later ones. The reporting tests change real files in temporary directories and count
 * the signals, and platform reports arrive only while qWait() or wait() runs the event loop. A
 * fake open-file limit has to exist before the watcher is constructed.
 */
#include "sync/filesystemwatcher.h"
#include "tests/sync/fakeopenfilelimit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <utime.h>

class TestFileSystemWatcher : public QObject {
    Q_OBJECT
private:
    QString makeDir(const QTemporaryDir& base, const QString& name)
    {
        const QString path = base.path() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void openFileLimit_data()
    {
        QTest::addColumn<int>("soft");
        QTest::addColumn<int>("hard");
        QTest::addColumn<bool>("setWorks");
        QTest::addColumn<int>("softAfter");
        QTest::addColumn<int>("capacity");
        // The capacity is half of the soft limit in force: 10240 gives 5120. A raise goes to a
        // step that the hard limit allows, so with a hard limit of 600 the soft limit goes from
        // 256 to 512, while 300 allows no step and 100 stays.
        QTest::newRow("raised to the top step") << 1024 << 524288 << true << 10240 << 5120;
        QTest::newRow("top step left alone") << 10240 << 524288 << true << 10240 << 5120;
        QTest::newRow("above the top step left alone") << 20000 << 524288 << true << 20000 << 10000;
        QTest::newRow("between steps never lowered") << 2048 << 5000 << true << 2048 << 1024;
        QTest::newRow("raised to the hard limit's step") << 256 << 600 << true << 512 << 256;
        QTest::newRow("hard limit under the lowest step") << 100 << 300 << true << 100 << 50;
        QTest::newRow("refused raise keeps the limit in force") << 1024 << 524288 << false << 1024 << 512;
    }

    void openFileLimit()
    {
        QFETCH(int, soft);
        QFETCH(int, hard);
        QFETCH(bool, setWorks);
        QFETCH(int, softAfter);
        QFETCH(int, capacity);
        FakeOpenFileLimit limit(rlim_t(soft), rlim_t(hard), setWorks);
        // Constructing the watcher is what raises the limit; no other call is needed before the
        // new value is compared.
        FileSystemWatcher watcher;
        QCOMPARE(int(limit.soft()), softAfter);
        QCOMPARE(watcher.getCapacity(), capacity);
        // A limit that is to stay as it is must not be set at all. The refused row is left out,
        // since there a raise is attempted and fails.
        if (softAfter == soft && setWorks)
            QCOMPARE(limit.setCalls(), 0);
    }

    void refusesAtTheCapAndTakesAgainAfterARemoval()
    {
        QTemporaryDir base;
        FakeOpenFileLimit limit(6, 6); // three paths at most
        FileSystemWatcher watcher;
        QCOMPARE(watcher.getCapacity(), 3);
        const QStringList dirs { makeDir(base, "a"), makeDir(base, "b"), makeDir(base, "c"), makeDir(base, "d") };
        for (int i = 0; i < 3; ++i)
            QVERIFY(watcher.addDirectory(dirs.at(i), FileSystemWatcher::EveryChangeMode));
        // Already watched: accepted without a second count, even at the cap.
        QVERIFY(watcher.addDirectory(dirs.at(0), FileSystemWatcher::EveryChangeMode));
        QCOMPARE(watcher.getUseCount(dirs.at(0), true), 1);

        // ignoreMessage() has to come before the call, and the test fails if the warning does not
        // appear. The text names the open-file limit of 6, not the capacity of 3.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^Directory .*/d is not watched: Too many file handles are already "
                                              "open \\(max is 6\\)\\.$")));
        QVERIFY(!watcher.addDirectory(dirs.at(3), FileSystemWatcher::EveryChangeMode));
        QVERIFY(!watcher.watchesDirectory(dirs.at(3)));

        // The returned list holds the paths that were not being watched, so an empty one means the
        // removal was done and its place is free.
        QCOMPARE(watcher.removeDirectory(dirs.at(1)), QStringList());
        QVERIFY(!watcher.watchesDirectory(dirs.at(1)));
        QCOMPARE(watcher.getUseCount(dirs.at(1), true), 0);
        QVERIFY(watcher.addDirectory(dirs.at(3), FileSystemWatcher::EveryChangeMode));
        QCOMPARE(watcher.directories().size(), 3);

        // A path never added comes back for the next watcher and leaves the platform alone.
        const QString stranger = base.path() + QStringLiteral("/never");
        QCOMPARE(watcher.removeDirectory(stranger), QStringList { stranger });
        // This path is watched as a directory, so removing it as a file hands it back and leaves
        // the watch in place.
        QCOMPARE(watcher.removeFile(dirs.at(0)), QStringList { dirs.at(0) });
        QCOMPARE(watcher.directories().size(), 3);

        // A call stopped by the cap still hands the paths it took before the stop to the platform.
        QCOMPARE(watcher.removeDirectory(dirs.at(2)), QStringList());
        const QString e = makeDir(base, "e");
        const QString f = makeDir(base, "f");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Directory .*/f is not watched")));
        QVERIFY(!watcher.addDirectories({ e, f }, FileSystemWatcher::EveryChangeMode));
        QVERIFY(watcher.watchesDirectory(e));
        QVERIFY(!watcher.watchesDirectory(f));
    }

    void aPathThePlatformRefusesIsNotCounted()
    {
        QTemporaryDir base;
        FakeOpenFileLimit limit(2, 2); // one path at most
        FileSystemWatcher watcher;
        const QString gone = base.path() + QStringLiteral("/gone");
        QVERIFY(!watcher.addDirectory(gone, FileSystemWatcher::EveryChangeMode));
        QCOMPARE(watcher.getUseCount(gone, true), 0);
        QVERIFY(watcher.directories().isEmpty());
        // The refused path took no room: the one place left is still free.
        const QString real = makeDir(base, "real");
        QVERIFY(watcher.addDirectory(real, FileSystemWatcher::EveryChangeMode));
        QCOMPARE(watcher.directories(), QStringList { real });

        // The kernel out of watches: refused with its reason, and not counted either.
        QCOMPARE(watcher.removeDirectory(real), QStringList());
        FakeInotifyLimit noRoom(0, ENOSPC);
        const QString other = makeDir(base, "other");
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^Directory .*/other is not watched: No space left on device\\.$")));
        QVERIFY(!watcher.addDirectory(other, FileSystemWatcher::EveryChangeMode));
        QCOMPARE(watcher.getUseCount(other, true), 0);
        QVERIFY(watcher.directories().isEmpty());
    }

    // The user's inotify watches are one pool for every watcher of the process (and other programs): together
    // they take half of it at most.
    void sharesHalfOfTheUsersInotifyWatches()
    {
        QTemporaryDir base;
        // Half of 6 is three watches for both watchers together. The first holds a and b, the
        // second c. So d is refused although the second has just one, and fits once the first
        // gives up a.
        FakeInotifyLimit limit(6);
        FileSystemWatcher first;
        FileSystemWatcher second;
        QVERIFY(first.addDirectories({ makeDir(base, "a"), makeDir(base, "b") }, FileSystemWatcher::EveryChangeMode));
        QVERIFY(second.addDirectory(makeDir(base, "c"), FileSystemWatcher::EveryChangeMode));
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral(
                "^Directory .*/d is not watched: Too many inotify watches are already in use \\(max is 6\\)\\.$")));
        QVERIFY(!second.addDirectory(makeDir(base, "d"), FileSystemWatcher::EveryChangeMode));
        QCOMPARE(first.removeDirectory(base.path() + QStringLiteral("/a")), QStringList());
        QVERIFY(second.addDirectory(base.path() + QStringLiteral("/d"), FileSystemWatcher::EveryChangeMode));
    }

    // Contents written in place are a change of the directory, reported once the write is over: when the writer
    // closes the file, or, when it keeps it open, once it has left it alone for the settle time. Other changes of
    // the directory wait for the writer too, so nothing reads the file half written.
    void aWriteIsReportedOnceWhenItIsOver_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("chunks");
        QTest::addColumn<bool>("leftOpen");
        QTest::addColumn<bool>("sibling"); // a directory made beside it during the write
        QTest::newRow("appended in place") << true << 1 << false << false;
        QTest::newRow("new file in ten chunks") << false << 10 << false << false;
        QTest::newRow("rewritten in ten chunks, a directory made meanwhile") << true << 10 << false << true;
        QTest::newRow("written and left open") << true << 3 << true << false;
    }

    void aWriteIsReportedOnceWhenItIsOver()
    {
        QFETCH(bool, existing);
        QFETCH(int, chunks);
        QFETCH(bool, leftOpen);
        QFETCH(bool, sibling);
        QTemporaryDir base;
        const QString dir = makeDir(base, "d");
        const QString path = dir + QStringLiteral("/f.txt");
        if (existing) {
            QFile seed(path);
            QVERIFY(seed.open(QIODevice::WriteOnly));
            seed.write("old");
        }
        FileSystemWatcher watcher;
        QCOMPARE(watcher.getSettleTime(), 1000);
        // Ten chunks with pauses of 100 ms take about a second, longer than this settle time, so a
        // wait that did not start again with each write would end in the middle of the writing.
        const int settle = 400;
        watcher.setSettleTime(settle);
        QVERIFY(watcher.addDirectory(dir, FileSystemWatcher::EveryChangeMode));
        QSignalSpy spy(&watcher, &FileSystemWatcher::directoryChanged);

        QFile file(path);
        // A single chunk is appended to the "old" content; several chunks start from an empty
        // file.
        QVERIFY(file.open(chunks == 1 ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate));
        QElapsedTimer sinceWrite;
        for (int i = 0; i < chunks; ++i) {
            QCOMPARE(file.write(QByteArray(1000, char('a' + i))), 1000);
            // Passes the chunk to the system now. Left in QFile's buffer, it would not be a write
            // that the watcher can see.
            QVERIFY(file.flush());
            sinceWrite.start();
            if (sibling && i == chunks / 2)
                QVERIFY(QDir(dir).mkdir(QStringLiteral("sub")));
            // A writer that takes its time, with pauses shorter than the settle time.
            QTest::qWait(settle / 4);
        }
        QCOMPARE(spy.count(), 0);
        if (!leftOpen)
            file.close();
        QVERIFY(spy.wait(5000));
        // Only a file left open has to wait out the settle time after its last write; closing ends
        // the wait early. The 20 ms allow for timer inaccuracy.
        if (leftOpen)
            QVERIFY2(sinceWrite.elapsed() >= settle - 20, qPrintable(QString::number(sinceWrite.elapsed())));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toString(), dir);
        // A second report, for instance one for the directory made meanwhile, would have 800 ms to
        // show up here.
        QVERIFY(!spy.wait(settle * 2));
    }

    void droppedEventsAreTold()
    {
        QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        // A value that cannot be read counts as 0 and skips the test, as does a queue of more than
        // 100000 events.
        const int queued = limit.open(QIODevice::ReadOnly) ? limit.readAll().trimmed().toInt() : 0;
        if (queued <= 0 || queued > 100000)
            QSKIP("the kernel's event queue is unknown or too long to fill here");
        QTemporaryDir base;
        const QString dir = makeDir(base, "d");
        FileSystemWatcher watcher;
        QVERIFY(watcher.addDirectory(dir, FileSystemWatcher::EveryChangeMode));
        QSignalSpy lost(&watcher, &FileSystemWatcher::eventsLost);
        // Each new file is two events, made and closed; nothing reads the queue until the loop runs again.
        for (int i = 0; i < queued / 2 + 16; ++i)
            QVERIFY(QFile(dir + QStringLiteral("/f%1").arg(i)).open(QIODevice::WriteOnly));
        QVERIFY(lost.wait(5000));
        QCOMPARE(lost.count(), 1);
    }

    void reportsByMode()
    {
        QTemporaryDir base;
        const QString file = base.path() + QStringLiteral("/f.txt");
        QFile(file).open(QIODevice::WriteOnly);
        const QString dir = makeDir(base, "d");
        FileSystemWatcher watcher;
        QVERIFY(watcher.addFile(file, FileSystemWatcher::ModifiedTimeMode));
        QVERIFY(watcher.addDirectory(dir, FileSystemWatcher::EveryChangeMode));
        QSignalSpy files(&watcher, &FileSystemWatcher::fileChanged);
        QSignalSpy dirs(&watcher, &FileSystemWatcher::directoryChanged);
        // Calls the watcher's slot by name and at once, so the counts can be compared without an
        // event loop. It takes the place of the platform's report and can also send one when
        // nothing has changed.
        auto report = [&](const char* slot, const QString& path) {
            QVERIFY(QMetaObject::invokeMethod(&watcher, slot, Qt::DirectConnection, Q_ARG(QString, path)));
        };

        report("slotFileChanged", file); // same time as when added
        QCOMPARE(files.count(), 0);
        // The time only has to differ from the one noted when the file was added. The first report
        // takes over the new time, so the second finds no change; a removal is likewise told once.
        utimbuf times { 1000000000, 1000000000 };
        QCOMPARE(utime(QFile::encodeName(file).constData(), &times), 0);
        report("slotFileChanged", file);
        report("slotFileChanged", file);
        QCOMPARE(files.count(), 1);
        QVERIFY(QFile::remove(file));
        report("slotFileChanged", file);
        report("slotFileChanged", file);
        QCOMPARE(files.count(), 2);

        // In this mode nothing is compared: both reports pass, even though the directory has not
        // changed between them.
        report("slotDirectoryChanged", dir);
        report("slotDirectoryChanged", dir);
        QCOMPARE(dirs.count(), 2);
        report("slotDirectoryChanged", base.path()); // not watched here
        QCOMPARE(dirs.count(), 2);

        // And the platform's own report reaches the signal.
        QFile(dir + QStringLiteral("/new")).open(QIODevice::WriteOnly);
        QVERIFY(dirs.wait(5000));
        QCOMPARE(dirs.last().first().toString(), dir);
    }
};

QTEST_GUILESS_MAIN(TestFileSystemWatcher)
#include "tst_filesystemwatcher.moc"
