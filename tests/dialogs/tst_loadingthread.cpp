/*
 * Runs a LoadingThread against temporary folders and judges it by the files left on disk, the
 * signals it emits and the lines it logs. A message handler collects the removal lines, "started"
 * and "completed" for each job, and tests wait for their number to know when the worker is done.
 * The same handler can stop the worker inside a chosen job: holdAt names the folder, the held
 * semaphore reports arrival and the release semaphore lets it go on. That makes abort and
 * destruction testable at a known moment.
 */
#include "core/cloudselectfoldercache.h"
#include "core/utility.h"
#include "ui/dialogs/loadingthread.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// Keeps the worker's log lines, and can hold the worker inside the first line that names `holdPath`.
struct Log {
    // Guards lines and holdPath, which the worker and the test thread both use. The semaphores
    // need no lock.
    QMutex mutex;
    QStringList lines;
    QString holdPath;
    QSemaphore held;
    QSemaphore release;
};
// Read by the handler on whichever thread logs, so it must be valid for as long as the handler is
// installed.
Log* g_log = nullptr;
QtMessageHandler previousHandler = nullptr;

// Runs on the thread that logs. Messages other than the removal lines go on to the previous
// handler, so test output still appears.
void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith(QLatin1String("Removing all folderIds"))) {
        previousHandler(type, context, message);
        return;
    }
    bool hold = false;
    {
        QMutexLocker lock(&g_log->mutex);
        // The time stamp differs from run to run; the path ends where " Time: " starts.
        g_log->lines << message.left(message.lastIndexOf(QLatin1String(" Time: ")));
        // Including " Time" after the path makes the match exact: a hold on a folder ending in /1
        // is not triggered by the one ending in /10.
        if (!g_log->holdPath.isEmpty() && message.contains(QLatin1String("started->") + g_log->holdPath + " Time")) {
            // Cleared at the first match, so one holdAt call stops the worker once.
            g_log->holdPath.clear();
            hold = true;
        }
    }
    // Waits only after the mutex has been released. Blocking with it locked would also stop the
    // test thread as soon as it called lines() or holdAt.
    if (hold) {
        g_log->held.release();
        g_log->release.acquire();
    }
}

// Returns a copy taken under the lock, since the worker may be adding a line at that moment.
QStringList lines()
{
    QMutexLocker lock(&g_log->mutex);
    return g_log->lines;
}

// Creates missing parent folders as well. A failed QVERIFY leaves only this function, so the
// calling test runs on although it is already marked as failed.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("id");
}

QString marker(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + Utility::folderIdFileName(name);
}

} // namespace

// The loader thread's queue and its jobs: the removal of a sync folder's marker files, in order, from any thread,
// and how abort and destruction treat the jobs that wait.
class TestLoadingThread : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_count = 0;

    // The counter gives each call a folder of its own, so tests sharing m_dir do not meet each
    // other's markers.
    QString folder()
    {
        const QString path = m_dir.filePath(QString::number(++m_count));
        QDir().mkpath(path);
        return path;
    }
    // Holds the worker in the start of the removal of `path` once it gets there.
    void holdAt(const QString& path)
    {
        QMutexLocker lock(&g_log->mutex);
        g_log->holdPath = path;
    }

private slots:
    void initTestCase()
    {
        // The log must exist before the handler can be called; cleanupTestCase undoes the two
        // steps in reverse for the same reason.
        g_log = new Log;
        previousHandler = qInstallMessageHandler(handler);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(previousHandler);
        delete g_log;
    }

    // The tests wait for absolute line counts, so lines from the previous row have to go first.
    void init()
    {
        QMutexLocker lock(&g_log->mutex);
        g_log->lines.clear();
    }

    void removalDeletesOnlyItsOwnMarkers_data()
    {
        QTest::addColumn<QString>("subFolder");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << ""
                               << "Docs";
        QTest::newRow("a bar in the name") << ""
                                           << "Do|cs";
        QTest::newRow("a bar in the path") << "a|b"
                                           << "Docs";
    }

    void removalDeletesOnlyItsOwnMarkers()
    {
        QFETCH(QString, subFolder);
        QFETCH(QString, name);
        QString root = folder();
        if (!subFolder.isEmpty())
            root += QLatin1Char('/') + subFolder;
        // The folder itself, a subfolder, and a deeper one with a space in its name: the removal
        // has to descend the whole tree.
        const QStringList gone { marker(root, name), marker(root + "/x", name), marker(root + "/x/y z", name) };
        // Near misses that must survive: another name's marker, one whose name merely begins the
        // same, an ordinary file called like the folder, and a marker one level above the root.
        const QStringList kept { marker(root, QStringLiteral("Other")), marker(root + "/x", name + "2"),
            root + "/x/" + name, marker(root + "/..", name) };
        for (const QString& path : gone + kept)
            touch(path);
        // A link inside the folder leads out of it; the marker behind it is not the folder's.
        const QString outside = folder();
        touch(marker(outside, name));
        QVERIFY(QFile::link(outside, root + QStringLiteral("/link")));

        LoadingThread thread;
        thread.generateRemoveFolderIds(root, name);
        // Two lines make one finished job. Looking at the files after the first would race with
        // the deletions.
        QTRY_COMPARE(lines().size(), 2);
        for (const QString& path : gone)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString& path : kept + QStringList { marker(outside, name) })
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QCOMPARE(lines(),
            QStringList({ "Removing all folderIds, started->" + root, "Removing all folderIds, completed->" + root }));
    }

    // A folder that does not exist is still a complete job, with both lines logged, and the job
    // does not create it.
    void missingFolderLogsBothLines()
    {
        const QString missing = m_dir.filePath(QStringLiteral("never made"));
        LoadingThread thread;
        thread.generateRemoveFolderIds(missing, QStringLiteral("Docs"));
        QTRY_COMPARE(lines(),
            QStringList(
                { "Removing all folderIds, started->" + missing, "Removing all folderIds, completed->" + missing }));
        QVERIFY(!QFileInfo::exists(missing));
    }

    void jobsRunInOrderAndAbortKeepsTheQueued()
    {
        const QString first = folder();
        const QString second = folder();
        const QString third = folder();
        for (const QString& path : { first, second, third })
            touch(marker(path, "N"));
        LoadingThread thread;
        // Set before the job is queued, because the worker may begin it immediately and pass the
        // point where it should stop.
        holdAt(first);
        thread.generateRemoveFolderIds(first, "N");
        // Once this succeeds the worker is inside the first job, so the next two are certain to be
        // waiting when the abort arrives. The limit turns a worker that never comes into a failure
        // instead of a hang.
        QVERIFY(g_log->held.tryAcquire(1, 10000));
        thread.generateRemoveFolderIds(second, "N");
        thread.generateRemoveFolderIds(third, "N");
        thread.setAbort(true);
        g_log->release.release();
        // The job in hand completes; the worker then ends and the queued removals wait, marked aborted.
        QVERIFY(thread.wait(10000));
        QVERIFY(!QFileInfo::exists(marker(first, "N")));
        QVERIFY(QFileInfo::exists(marker(second, "N")));
        QVERIFY(QFileInfo::exists(marker(third, "N")));

        const QString fourth = folder();
        touch(marker(fourth, "N"));
        // A new folder removal sets the worker going again after the abort, and the two left
        // waiting are worked before it.
        thread.generateRemoveFolderIds(fourth, "N");
        // Four jobs at two lines each. The two jobs queued before the abort are part of the count,
        // so they were delayed and not lost.
        QTRY_COMPARE(lines().size(), 8);
        QStringList started;
        for (const QString& line : lines()) {
            if (line.contains(QLatin1String("started->")))
                started << line.mid(line.indexOf(QLatin1String("->")) + 2);
        }
        QCOMPARE(started, QStringList({ first, second, third, fourth }));
        QVERIFY(!QFileInfo::exists(marker(fourth, "N")));
    }

    void destruction_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("never started") << "never";
        QTest::newRow("idle") << "idle";
        QTest::newRow("busy") << "busy";
    }

    void destruction()
    {
        QFETCH(QString, state);
        const QString inHand = folder();
        const QString queued = folder();
        touch(marker(inHand, "N"));
        touch(marker(queued, "N"));
        // Held by pointer so that the test decides when the destructor runs.
        auto thread = std::make_unique<LoadingThread>();
        if (state == QLatin1String("idle")) {
            thread->generateRemoveFolderIds(inHand, "N");
            QTRY_COMPARE(lines().size(), 2);
        } else if (state == QLatin1String("busy")) {
            holdAt(inHand);
            thread->generateRemoveFolderIds(inHand, "N");
            QVERIFY(g_log->held.tryAcquire(1, 10000));
            thread->generateRemoveFolderIds(queued, "N");
            // The held job goes on only once the destructor has told the worker to end: let go any sooner and the
            // worker may take the queued job first, which is as sound but not the case this row is about. The job
            // in hand completes while the destructor waits; the queued one is dropped unworked.
            const LoadingThread::StopOverride letGo([] { g_log->release.release(); });
            thread.reset();
        }
        // Destroys the thread in the never started and idle rows; after the busy branch the
        // pointer is already null and this does nothing.
        thread.reset();
        // Without a started job the marker stays; in the other two rows its job has completed. The
        // queued folder's marker survives in all three, as its job was either not given or
        // dropped.
        QCOMPARE(QFileInfo::exists(marker(inHand, "N")), state == QLatin1String("never"));
        QVERIFY(QFileInfo::exists(marker(queued, "N")));
    }

    void queuedFromManyThreads()
    {
        LoadingThread thread;
        QStringList folders;
        for (int i = 0; i < 16; ++i) {
            folders << folder();
            touch(marker(folders.last(), "N"));
        }
        std::vector<std::unique_ptr<QThread>> callers;
        for (int i = 0; i < 4; ++i) {
            callers.emplace_back(QThread::create([&thread, &folders, i] {
                // Each caller takes every fourth folder, so caller 1 queues 1, 5, 9 and 13 and no
                // folder is queued twice. The list is complete before the callers start and is
                // only read by them.
                for (int j = i; j < folders.size(); j += 4) {
                    thread.generateRemoveFolderIds(folders.at(j), "N");
                    if (j % 3 == 0)
                        QThread::yieldCurrentThread();
                }
            }));
            callers.back()->start();
        }
        for (auto& caller : callers)
            QVERIFY(caller->wait(10000));
        // Sixteen jobs at two lines each. Their order is not compared, since it depends on how the
        // callers were scheduled.
        QTRY_COMPARE(lines().size(), 32);
        for (const QString& path : folders)
            QVERIFY(!QFileInfo::exists(marker(path, "N")));
    }

    void userFileJobs()
    {
        const QString userFile = folder() + QStringLiteral("/ada.xml");
        // The backup lies beside the user file with "_backup" before the extension: ada.xml gives
        // ada_backup.xml.
        const QString backup = LoadingThread::backupPath(userFile);
        QVERIFY(backup.endsWith(QLatin1String("/ada_backup.xml")));
        LoadingThread thread;
        QSignalSpy loaded(&thread, &LoadingThread::userLoaded);
        QSignalSpy saved(&thread, &LoadingThread::userSaved);

        // Neither the file nor its backup opens: both failures are reported, then the load ends.
        thread.generateUserXML(2, nullptr, userFile, true, false);
        QTRY_COMPARE(loaded.size(), 3);
        QCOMPARE(loaded.at(0).first().toInt(), -1);
        QCOMPARE(loaded.at(1).first().toInt(), -1);
        QCOMPARE(loaded.at(2).first().toInt(), 0);

        touch(backup);
        // Called with 3, the job reports userSaved and the backup file is gone afterwards.
        thread.generateUserXML(3, nullptr, userFile, true, false);
        QTRY_COMPARE(saved.size(), 1);
        QVERIFY(!QFileInfo::exists(backup));

        // After an abort a user job waits until a folder job clears the flag.
        thread.setAbort(true);
        touch(backup);
        thread.generateUserXML(3, nullptr, userFile, true, false);
        QVERIFY(thread.wait(10000));
        QVERIFY(QFileInfo::exists(backup));
        // Its folder does not exist, so this job has nothing to delete and serves to clear the
        // abort. The user job queued earlier then runs, which the vanished backup and the second
        // userSaved show.
        thread.generateRemoveFolderIds(m_dir.filePath(QStringLiteral("none")), QStringLiteral("N"));
        QTRY_VERIFY(!QFileInfo::exists(backup));
        QTRY_COMPARE(saved.size(), 2);
    }

    void folderListingGoesToTheChosenCache()
    {
        // Declared before the thread, so the XML tree outlives the worker that reads it.
        QDomDocument document;
        QVERIFY(document.setContent(QStringLiteral(
            "<reply><fs:folder id=\"r1\" name=\"\"><fs:folder id=\"d1\" name=\"Documents\"/></fs:folder></reply>")));
        LoadingThread thread;
        // Atomic because the direct connection runs the lambda on the worker while the test thread
        // polls.
        std::atomic<CloudFolder*> root { nullptr };
        std::atomic<int> flags { 0 };
        connect(
            &thread, &LoadingThread::xmlLoaded, this,
            [&](CloudFolder* folder, bool tavin, bool selectFolder) {
                // Stored before root, which is what the test waits for; once root is set the flags
                // are valid. Both arguments true give 1 + 2 = 3.
                flags = (tavin ? 1 : 0) + (selectFolder ? 2 : 0);
                root = folder;
            },
            Qt::DirectConnection);
        thread.generateFolderXML(QStringLiteral("quilm"), document.documentElement(), true, true);
        QTRY_VERIFY(root.load());
        QCOMPARE(flags.load(), 3);
        QCOMPARE(CloudSelectFolderCache::getInstance()->getFolder(QStringLiteral("quilm://")), root.load());
        QVERIFY(CloudSelectFolderCache::getInstance()->getFolder(QStringLiteral("quilm://Documents")));
        // The cache is shared by the whole process, so it is emptied here; root must not be used
        // after this.
        CloudSelectFolderCache::getInstance()->clear();
    }
};

// Needs only a core application, as no widget is created, so the tests run without a display.
QTEST_GUILESS_MAIN(TestLoadingThread)
#include "tst_loadingthread.moc"
