/*
 * Tests when a SyncFolder makes, pauses, keeps and deletes its file watcher, and when it passes
 * reported changes on as its own signals. Changes enter either through a slot called by report()
 * or through a real file made on disk, and signal spies show what comes out. The watched() helper
 * reads back which directories are under watch. init() has to run before each test, since the
 * folders read m_local and use the emptied database and the profile's user id. Where deletion
 * matters, a QPointer to the watcher tells a deleted object from one that was merely detached.
 */
#include "core/cloudprofile.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "sync/filesystemwatcher.h"
#include "sync/filewatcher.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "tests/common/treefixture.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testsupport::collectMessages;
using testsupport::rows;
using testsupport::takeLog;

namespace {

const QString folderTable = QStringLiteral("syncfolder_folder_table");
const QString documentTable = QStringLiteral("syncfolder_document_table");

// Unites the directories of all the low-level watchers below the folder's FileWatcher. The set is
// also empty when there is no FileWatcher, so tests for a missing watcher ask getFileWatcher()
// instead.
QSet<QString> watched(SyncFolder& folder)
{
    QSet<QString> all;
    if (FileWatcher* watcher = folder.getFileWatcher()) {
        for (FileSystemWatcher* fs : watcher->getWatchers()) {
            // The list needs a name: begin() and end() must come from one object, and two calls to
            // directories() could give iterators into two different lists.
            const QStringList dirs = fs->directories();
            all.unite(QSet<QString>(dirs.begin(), dirs.end()));
        }
    }
    return all;
}

// Calls the slot by name and directly, so the folder has finished handling the report on return
// and the caller can compare snapshots and spy counts at once. A failed QVERIFY here leaves only
// this helper; the calling test runs on with the failure recorded.
void report(SyncFolder& folder, bool files, const LiveSyncMap& changes)
{
    QVERIFY(QMetaObject::invokeMethod(
        &folder, files ? "onFileChanged" : "onDirectoryChanged", Qt::DirectConnection, Q_ARG(LiveSyncMap, changes)));
}

}

// Each test gets a local folder <tmp>/home/a with a sub-directory "sub", and an empty database.
class TestSyncFolderWatching : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_base;
    QString m_local;

    // Leaves the folder method as the constructor sets it. Tests that expect a watcher without
    // calling setFolderMethod() depend on that default allowing one.
    std::unique_ptr<SyncFolder> hotsyncFolder()
    {
        auto folder = std::make_unique<SyncFolder>(m_local, QStringLiteral("quilm://Documents/a"));
        folder->setInactivated(false);
        return folder;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        registerLiveSyncMap();
    }

    void init()
    {
        // Replacing the pointer deletes the previous test's directory tree, while m_home stays for
        // the whole run.
        m_base = std::make_unique<QTemporaryDir>();
        m_local = m_base->path() + QStringLiteral("/home/a");
        QVERIFY(QDir().mkpath(m_local + QStringLiteral("/sub")));
        // The database is reset for user 1 and the profile names the same user; the two ids must
        // stay equal.
        QVERIFY(testsupport::resetDatabase({ 1 }));
        CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));
    }

    void relay_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("inactivated");
        QTest::addColumn<bool>("resetPending");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("files");
        QTest::addColumn<int>("relayed"); // of two reports
        QTest::newRow("folders relayed") << 1 << false << false << false << false << 2;
        QTest::newRow("files relayed") << 1 << false << false << false << true << 2;
        QTest::newRow("empty map") << 1 << false << false << true << false << 0;
        QTest::newRow("not automatic") << 0 << false << false << false << false << 0;
        QTest::newRow("inactivated") << 1 << true << false << false << true << 0;
        // The first report finds the reset pending, replaces the snapshot and emits nothing. The
        // second finds no reset pending and is relayed, so two reports give one signal.
        QTest::newRow("reset pending: reset, then relayed") << 1 << false << true << false << false << 1;
        QTest::newRow("reset pending, files") << 1 << false << true << false << true << 1;
    }

    // Sends the same report twice to tell a lasting refusal from a single one: a blocked folder
    // relays 0 of 2, a pending reset costs only the first, and an open folder relays both.
    void relay()
    {
        QFETCH(int, method);
        QFETCH(bool, inactivated);
        QFETCH(bool, resetPending);
        QFETCH(bool, empty);
        QFETCH(bool, files);
        QFETCH(int, relayed);
        auto folder = hotsyncFolder();
        folder->setFolderMethod(SyncFolder::FolderMethod(method));
        folder->setInactivated(inactivated);
        folder->setResetCache(resetPending);
        Snapshot* before = folder->getSnapshot();
        // Both signals are watched, so that a file report coming out as a directory change, or the
        // reverse, is caught as well.
        QSignalSpy fileSpy(folder.get(), &SyncFolder::fileChanged);
        QSignalSpy folderSpy(folder.get(), &SyncFolder::directoryChanged);
        QSignalSpy& spy = files ? fileSpy : folderSpy;
        const LiveSyncMap changes = empty ? LiveSyncMap() : LiveSyncMap { { m_local + QStringLiteral("/sub"), 1 } };

        report(*folder, files, changes);
        QCOMPARE(folder->getSnapshot() != before, resetPending);
        Snapshot* after = folder->getSnapshot();
        report(*folder, files, changes);
        QCOMPARE(folder->getSnapshot(), after); // one reset only

        QCOMPARE(spy.count(), relayed);
        QCOMPARE((files ? folderSpy : fileSpy).count(), 0);
        // In rows that relay nothing this loop has no turns, and the count above is the whole
        // check.
        for (const QList<QVariant>& arguments : qAsConst(spy)) {
            QCOMPARE(arguments.at(0).toString(), m_local);
            QCOMPARE(arguments.at(1).value<LiveSyncMap>(), changes);
        }
    }

    void aRealChangeReachesTheFolderSignal()
    {
        auto folder = hotsyncFolder();
        folder->setupFileWatcher();
        QVERIFY(folder->getFileWatcher());
        folder->getFileWatcher()->setDelay(50);
        QSignalSpy spy(folder.get(), &SyncFolder::directoryChanged);
        // The temporary QFile closes at the end of the statement, leaving an empty file. The
        // signal then names the directory that holds it, m_local, and not the file.
        QFile(m_local + QStringLiteral("/new.txt")).open(QIODevice::WriteOnly);
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.first().at(0).toString(), m_local);
        QCOMPARE(spy.first().at(1).value<LiveSyncMap>(), (LiveSyncMap { { m_local, 1 } }));
    }

    void watchedPaths_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("watchedPath");
        QTest::newRow("relative") << "sub"
                                  << "sub";
        QTest::newRow("absolute below the folder") << "<local>/sub"
                                                   << "sub";
        // A relative path that holds the local path inside it is still relative.
        QTest::newRow("holding the local path elsewhere") << "x<local>"
                                                          << "x<local>";
    }

    // No watcher is set up beforehand: addWatchedPath() makes it, and the root comes under watch
    // along with the path asked for. Removing the path takes away that path alone.
    void watchedPaths()
    {
        QFETCH(QString, argument);
        QFETCH(QString, watchedPath);
        argument.replace(QStringLiteral("<local>"), m_local);
        // With a local path of /t/home/a, "x<local>" becomes /t/home/a/x/t/home/a. Code that cut
        // the local path out wherever it occurs would end up with another directory.
        const QString expected = m_local + QLatin1Char('/') + watchedPath.replace(QStringLiteral("<local>"), m_local);
        QVERIFY(QDir().mkpath(expected));
        auto folder = hotsyncFolder();
        folder->addWatchedPath(argument, false);
        QCOMPARE(watched(*folder), (QSet<QString> { m_local, expected }));
        folder->removeWatchedPath(argument, false, false);
        QCOMPARE(watched(*folder), QSet<QString> { m_local });
    }

    void theRootIsNeverUnwatched_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("local path") << "<local>";
        QTest::newRow("local path and /") << "<local>/";
        QTest::newRow("empty relative path") << "";
    }

    // "sub" is watched first, so the test also shows that a refused removal of the root leaves the
    // directories below it under watch.
    void theRootIsNeverUnwatched()
    {
        QFETCH(QString, argument);
        argument.replace(QStringLiteral("<local>"), m_local);
        auto folder = hotsyncFolder();
        folder->addWatchedPath(QStringLiteral("sub"), false);
        folder->removeWatchedPath(argument, false, true);
        QCOMPARE(watched(*folder), (QSet<QString> { m_local, m_local + QStringLiteral("/sub") }));
    }

    void aFolderSwitchedToScheduledLosesItsWatcher_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("add a path") << "add";
        QTest::newRow("remove a path") << "remove";
        QTest::newRow("pause") << "pause";
        QTest::newRow("resume") << "resume";
        QTest::newRow("analysis starts") << "analyse";
    }

    // Each row starts with a live watcher and a folder that has just become scheduled; the one
    // call under test must then get rid of the watcher.
    void aFolderSwitchedToScheduledLosesItsWatcher()
    {
        QFETCH(QString, call);
        auto folder = hotsyncFolder();
        folder->setupFileWatcher();
        QPointer<FileWatcher> watcher = folder->getFileWatcher();
        QVERIFY(watcher);
        folder->setFolderMethod(SyncFolder::ScheduledMethod);
        // Stays false for the calls that return nothing, so the check on it says something only
        // for pause and resume.
        bool result = false;
        if (call == QLatin1String("add"))
            folder->addWatchedPath(QStringLiteral("sub"), true);
        else if (call == QLatin1String("remove"))
            folder->removeWatchedPath(QStringLiteral("sub"), false, true);
        else if (call == QLatin1String("pause"))
            result = folder->pauseWatcher();
        else if (call == QLatin1String("resume"))
            result = folder->resumeWatcher();
        else
            folder->setFolderState(SyncFolder::STATE_ANALYZING);
        QVERIFY(!result);
        QVERIFY(!folder->getFileWatcher());
        // No event loop is run by the test before this line, so the watcher must be gone when the
        // call returns; a deletion left to the event loop would come too late.
        QVERIFY(watcher.isNull());
    }

    // Pause and resume return true only when they change something: the second pause in a row is
    // false, and so is a resume after setRemoteComplete() has already resumed the watcher.
    void pauseAndResume()
    {
        auto folder = hotsyncFolder();
        QVERIFY(!folder->getFileWatcher());
        QVERIFY(folder->pauseWatcher()); // made on first need
        QVERIFY(folder->getFileWatcher());
        QVERIFY(!folder->pauseWatcher());
        QSignalSpy spy(folder.get(), &SyncFolder::directoryChanged);
        folder->addDirectoryChanged(m_local + QStringLiteral("/sub"));
        QVERIFY(!spy.wait(300));
        // The end of the remote walk resumes the watcher and delivers what it kept.
        folder->setRemoteComplete();
        // Checked without waiting, so the kept change must be delivered inside setRemoteComplete()
        // itself.
        QCOMPARE(spy.count(), 1);
        QVERIFY(!folder->resumeWatcher());
    }

    // The first pause returns false here, unlike in pauseAndResume(), because no watcher may be
    // made for it.
    void anotherDevicesFolderIsNeverWatched()
    {
        auto folder = hotsyncFolder();
        folder->setOtherDeviceFolder(true);
        QVERIFY(!folder->pauseWatcher());
        QVERIFY(!folder->resumeWatcher());
        folder->addWatchedPath(QStringLiteral("sub"), true);
        QVERIFY(!folder->getFileWatcher());
    }

    void resetCacheReplacesRowsAndWatcher()
    {
        auto folder = hotsyncFolder();
        Snapshot* old = folder->getSnapshot();
        treefixture::storeSubTree(old);
        QCOMPARE(rows(folderTable), 2);
        QCOMPARE(rows(documentTable), 1);
        folder->addWatchedPath(QStringLiteral("sub"), true);
        QPointer<FileWatcher> watcher = folder->getFileWatcher();

        // Without a pending reset: a log line and nothing else.
        qInstallMessageHandler(collectMessages);
        // Throws away lines collected earlier, so that the count below covers this one call.
        takeLog();
        folder->ResetCache();
        QVERIFY(takeLog().filter(QStringLiteral("ResetCache: ") + m_local + QStringLiteral(" | thread->")).size() == 1);
        qInstallMessageHandler(nullptr);
        QCOMPARE(folder->getSnapshot(), old);
        QCOMPARE(rows(folderTable), 2);

        const QString moved = m_base->path() + QStringLiteral("/moved");
        QVERIFY(QDir().rename(m_local, moved));
        // setResetCache() is not called in this test: the new path alone makes the next
        // ResetCache() act.
        folder->setPath(moved);
        folder->ResetCache();
        QVERIFY(folder->getSnapshot() != old);
        QCOMPARE(folder->getSnapshot()->getRootPath(), moved);
        // The root entry keeps the name "a" although the local directory is now called "moved".
        QCOMPARE(folder->getSnapshot()->getRoot()->getName(), QStringLiteral("a"));
        QCOMPARE(rows(documentTable), 0);
        // Of the two folder rows and one document row stored above, only a single root row is
        // left.
        QCOMPARE(rows(folderTable), 1);
        QCOMPARE(rows(folderTable, QStringLiteral("child_folder_id = ? AND name = ?"), { "100", "a" }), 1);
        // The watcher object survives the reset and is pointed at the new path, so pointers to it
        // stay valid.
        QCOMPARE(folder->getFileWatcher(), watcher.data());
        QCOMPARE(watcher->getRootPath(), moved);
        // Polled, since the set of watched directories may settle only once events are processed.
        QTRY_COMPARE(watched(*folder), QSet<QString> { moved });
    }

    // A copied folder starts without a watcher, and destroying it must not touch the original's.
    // Only the end of the original deletes that watcher.
    void aFolderTakesItsWatcherWithIt()
    {
        auto folder = hotsyncFolder();
        folder->setupFileWatcher();
        QPointer<FileWatcher> watcher = folder->getFileWatcher();
        QVERIFY(watcher);
        auto copy = std::make_unique<SyncFolder>(folder.get());
        QVERIFY(!copy->getFileWatcher());
        copy.reset();
        QVERIFY(watcher);
        folder.reset();
        QVERIFY(watcher.isNull());
    }

    void printsWhatItWatches()
    {
        auto folder = hotsyncFolder();
        qInstallMessageHandler(collectMessages);
        takeLog();
        folder->printWatchedDirectories();
        folder->setupFileWatcher();
        folder->printWatchedDirectories();
        // The log is taken and the handler put back before the comparisons, because a failed
        // QCOMPARE returns at once and would leave the handler installed for later tests.
        const QStringList log = takeLog();
        qInstallMessageHandler(nullptr);
        QCOMPARE(log.filter(QStringLiteral("------Printing syncfolder a-------")).size(), 2);
        QCOMPARE(log.filter(QStringLiteral("printWatchedDirectories: No paths")).size(), 1);
        // The filter matches parts of lines, so a line for "sub" would count too; a size of 1
        // shows that only the root is watched after setup.
        QCOMPARE(log.filter(QStringLiteral(" | Watches: ") + m_local).size(), 1);
    }
};

// Runs the tests with a core application and no GUI; its event handling is what spy.wait() and
// QTRY_COMPARE rely on.
QTEST_GUILESS_MAIN(TestSyncFolderWatching)
#include "tst_syncfolderwatching.moc"
