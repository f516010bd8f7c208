/*
 * Runs FileWatcher on a real directory tree that init rebuilds for each test, and checks which
 * directories end up watched and which LiveSyncMap the directoryChanged signal delivers. Changes
 * reach the watcher from the disk, by writing or deleting, or from direct calls to
 * ondirectoryChanged, which need no watch. Tests that rely on the disk first call setRootPath and
 * addPath, because construction alone watches nothing. Results are read back through
 * watchedDirectories and compared with maps built by mapOf.
 */
#include "sync/filesystemwatcher.h"
#include "sync/filewatcher.h"
#include "tests/sync/fakeopenfilelimit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A FileWatcher can spread its directories over several FileSystemWatcher objects, so their lists
// are merged; a directory held by two of them counts once here.
QSet<QString> watchedDirectories(const FileWatcher& watcher)
{
    QSet<QString> all;
    for (FileSystemWatcher* fs : watcher.getWatchers()) {
        const QStringList dirs = fs->directories();
        all.unite(QSet<QString>(dirs.begin(), dirs.end()));
    }
    return all;
}

// Opening for writing creates a missing file and truncates an existing one; the temporary QFile
// closes it again when the statement ends.
void touch(const QString& path) { QFile(path).open(QIODevice::WriteOnly); }

// Gives each path the same code. The tests expect 1 for a directory whose contents changed and 0
// for a root that is gone.
LiveSyncMap mapOf(const QStringList& paths, int code = 1)
{
    LiveSyncMap map;
    for (const QString& path : paths)
        map.insert(path, code);
    return map;
}

}

// A tree under a temporary directory: root/{a/{a1}, b, .hidden/{h1}, file.txt}.
class TestFileWatcher : public QObject {
    Q_OBJECT
private:
    QTemporaryDir* m_base = nullptr;
    // One level below the temporary directory, so that a test can delete the root while the
    // directory owned by m_base still exists.
    QString m_root;

    QString at(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_base = new QTemporaryDir;
        m_root = m_base->path() + QStringLiteral("/root");
        // mkpath also creates missing parents, so root, a and .hidden come into being without
        // being listed.
        for (const char* dir : { "a/a1", "b", ".hidden/h1" })
            QVERIFY(QDir().mkpath(at(QLatin1String(dir))));
        touch(at(QStringLiteral("file.txt")));
    }

    // Deleting the QTemporaryDir removes the tree from disk. The watcher is a local of each test
    // and is already destroyed by then.
    void cleanup()
    {
        delete m_base;
        m_base = nullptr;
    }

    void watchesDirectoriesOnly()
    {
        FileWatcher watcher(m_root);
        QVERIFY(watchedDirectories(watcher).isEmpty());
        watcher.setRootPath(m_root);
        QCOMPARE(watchedDirectories(watcher), QSet<QString> { m_root });

        // A plain file, an empty path and a path that does not exist are each ignored and leave
        // the watched set as it was.
        watcher.addPath(at("file.txt"), true);
        watcher.addPath(QString(), true);
        watcher.addPath(at("missing"), true);
        QCOMPARE(watchedDirectories(watcher), QSet<QString> { m_root });

        watcher.addPath(at("a"), true);
        // Together the two calls cover a, a/a1 and b; .hidden and the h1 below it stay out.
        watcher.addChildren(m_root);
        QCOMPARE(watchedDirectories(watcher), (QSet<QString> { m_root, at("a"), at("a/a1"), at("b") }));
        // Adding a watched directory again must not raise its use count. It stays at 1, so the
        // single removePath below is enough to drop it.
        watcher.addPath(at("a"), true);
        QCOMPARE(watcher.getWatchers().first()->getUseCount(at("a"), true), 1);

        // Removing a takes a/a1 with it, although only a is named.
        watcher.removePath(at("a"), false, true);
        QCOMPARE(watchedDirectories(watcher), (QSet<QString> { m_root, at("b") }));
    }

    void recordsANormalisedPathOnce()
    {
        FileWatcher watcher(m_root);
        QSignalSpy spy(&watcher, &FileWatcher::directoryChanged);
        // Doubled slashes and a trailing slash name the same directory as at("a"), so both calls
        // must end in one entry under the clean path.
        const QString messy = m_base->path() + QStringLiteral("//root//a/");
        watcher.ondirectoryChanged(messy);
        watcher.ondirectoryChanged(at("a"));
        // Emits during the call, which is why the count is checked without running an event loop.
        watcher.activateFolderChanges();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().value<LiveSyncMap>(), mapOf({ at("a") }));
    }

    void aBurstArrivesAsOneMapAboutOneDelayAfterItsFirstChange()
    {
        // The directories exist before the watcher does, so their creation is not among the
        // changes it sees.
        QStringList dirs;
        for (int i = 0; i < 10; ++i) {
            dirs << at(QStringLiteral("burst%1").arg(i));
            QVERIFY(QDir().mkpath(dirs.last()));
        }
        FileWatcher watcher(m_root);
        QCOMPARE(watcher.getDelay(), 1000);
        watcher.setRootPath(m_root);
        for (const QString& dir : dirs)
            watcher.addPath(dir, true);
        QSignalSpy spy(&watcher, &FileWatcher::directoryChanged);
        QElapsedTimer clock;
        clock.start();
        for (const QString& dir : dirs)
            touch(dir + QStringLiteral("/new.txt"));

        QVERIFY(spy.wait(5000));
        // Allows 50 ms below the delay of 1000 ms, as timers may fire slightly early. The clock
        // starts before the first write, so it cannot measure too short a time.
        QVERIFY2(clock.elapsed() >= 950, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(spy.first().first().value<LiveSyncMap>(), mapOf(dirs));
        // Waits longer than one full delay, so a second map for the same burst would show up.
        QVERIFY(!spy.wait(1500));
    }

    void aDeletedDirectoryIsUnwatchedAndTheDeletedRootReported()
    {
        FileWatcher watcher(m_root);
        watcher.setDelay(50);
        watcher.setRootPath(m_root);
        watcher.addPath(at("b"), true);
        QSignalSpy spy(&watcher, &FileWatcher::directoryChanged);

        QVERIFY(QDir(at("b")).removeRecursively());
        QVERIFY(spy.wait(5000));
        // Retried, because the watch on b may be dropped only after the signal has arrived.
        QTRY_VERIFY(!watchedDirectories(watcher).contains(at("b")));
        // The loss of b counts as a change in its parent: the map names the root with code 1 and
        // does not mention b.
        QCOMPARE(spy.takeFirst().first().value<LiveSyncMap>(), mapOf({ m_root }));
        QVERIFY(!spy.wait(300));

        QVERIFY(QDir(m_root).removeRecursively());
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.takeFirst().first().value<LiveSyncMap>(), mapOf({ m_root }, 0));
    }

    void pauseKeepsEveryChangeForTheResume_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("during");
        QTest::newRow("before the pause") << QStringList { "a" } << QStringList {};
        QTest::newRow("during the pause") << QStringList {} << QStringList { "b" };
        // Here a changes on both sides of the pause, so changes recorded before and during it have
        // to end in one map.
        QTest::newRow("both") << QStringList { "a", "a/a1" } << QStringList { "b", "a" };
    }

    void pauseKeepsEveryChangeForTheResume()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, during);
        FileWatcher watcher(m_root);
        watcher.setDelay(50);
        QSignalSpy spy(&watcher, &FileWatcher::directoryChanged);
        QStringList all;
        for (const QString& dir : before) {
            watcher.ondirectoryChanged(at(dir));
            all << at(dir);
        }
        QVERIFY(watcher.pauseWatch());
        QVERIFY(!watcher.pauseWatch());
        QVERIFY(watcher.isPaused());
        for (const QString& dir : during) {
            watcher.ondirectoryChanged(at(dir));
            all << at(dir);
        }
        // Six times the delay of 50 ms, so a timer started before the pause would have fired by
        // now if it were still allowed to report.
        QVERIFY(!spy.wait(300));

        QVERIFY(watcher.resumeWatch());
        QVERIFY(!watcher.resumeWatch());
        // No wait in between: resumeWatch itself delivers what was collected.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().value<LiveSyncMap>(), mapOf(all));
        QVERIFY(!spy.wait(300));
    }

    // A change that may have gone unseen, in a directory no watch could be had for or in events the kernel
    // dropped, leads to one walk that reports every directory of the folder, with one log line.
    void changesThatMayGoUnseenLeadToAWholeWalk_data()
    {
        // Causes 0 to 2 make the watch on b fail; cause 3 never asks for one and reports lost
        // events instead.
        QTest::addColumn<int>("cause");
        QTest::newRow("open-file limit") << 0;
        QTest::newRow("half of the user's inotify watches") << 1;
        QTest::newRow("the kernel refuses the watch") << 2;
        QTest::newRow("the kernel dropped events") << 3;
    }

    void changesThatMayGoUnseenLeadToAWholeWalk()
    {
        QFETCH(int, cause);
        // Declared before the watcher, so the limits exist when it is built and are destroyed
        // after it.
        std::unique_ptr<FakeOpenFileLimit> files(cause == 0 ? new FakeOpenFileLimit(4, 4) : nullptr);
        std::unique_ptr<FakeInotifyLimit> watches(cause == 1 ? new FakeInotifyLimit(4)
                : cause == 2                                 ? new FakeInotifyLimit(0, ENOSPC, "b")
                                                             : nullptr);
        FileWatcher watcher(m_root);
        watcher.setDelay(50);
        watcher.setRootPath(m_root);
        watcher.addPath(at("a"), false);
        QSignalSpy spy(&watcher, &FileWatcher::directoryChanged);
        // ignoreMessage also fails the test if the expected line never comes, so the exact text of
        // this warning is being checked.
        const QByteArray walk
            = QStringLiteral("FileWatcher: %1, comparing the whole folder: %2")
                  .arg(cause == 3 ? "the system dropped change events" : "a directory could not be watched", m_root)
                  .toUtf8();
        if (cause == 3) {
            QTest::ignoreMessage(QtWarningMsg, walk.constData());
            // Invoked by name on the inner watcher, which spares the test from overflowing a real
            // kernel queue.
            QVERIFY(QMetaObject::invokeMethod(watcher.getWatchers().first(), "eventsLost"));
        } else {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Directory .*/b is not watched")));
            QTest::ignoreMessage(
                QtWarningMsg, qPrintable(QStringLiteral("FileWatcher (MAC/LINUX) ULIMIT reached! ") + at("b")));
            QTest::ignoreMessage(QtWarningMsg, walk.constData());
            watcher.addPath(at("b"), false);
        }
        QCOMPARE(watchedDirectories(watcher), (QSet<QString> { m_root, at("a") }));
        // Nothing watches b here, so its place in the map below can only come from the walk. The
        // same goes for a/a1, while .hidden is left out.
        touch(at("b/unseen.txt"));

        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.takeFirst().first().value<LiveSyncMap>(), mapOf({ m_root, at("a"), at("a/a1"), at("b") }));
        if (cause == 3)
            return;
        // Offered again, as each compare of the directory does: still refused, but no second walk.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Directory .*/b is not watched")));
        QTest::ignoreMessage(
            QtWarningMsg, qPrintable(QStringLiteral("FileWatcher (MAC/LINUX) ULIMIT reached! ") + at("b")));
        watcher.addPath(at("b"), false);
        QVERIFY(!spy.wait(300));
    }
};

QTEST_GUILESS_MAIN(TestFileWatcher)
#include "tst_filewatcher.moc"
