#include "core/clouddrive.h"
#include "core/cloudprofile.h"
#include "devservice/devxml.h"
#include "service/vellumorequest.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/user.h"
#include "store/usermanager.h"
#include "sync/synccontroller.h"
#include "tests/common/controllerfixture.h"
#include "tests/common/testsupport.h"
#include "transfer/syncrequestcreatefolder.h"
#include "transfer/syncrequestdownload.h"
#include "transfer/syncrequestupload.h"
#include "transfer/uploadmanager.h"
#include "ui/views/tabcontrollerhome.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

QStringList names(const QList<SyncFolder*>& folders)
{
    QStringList out;
    for (SyncFolder* folder : folders)
        out << folder->getName();
    return out;
}

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The order in which the controller handed requests to the service, from its log.
QStringList sentRequests(const QStringList& log)
{
    static const QRegularExpression sent(QStringLiteral("^sendRequest: request-name:\\s+\"([^\"]*)\""));
    QStringList out;
    for (const QString& line : log) {
        const QRegularExpressionMatch m = sent.match(line);
        if (m.hasMatch())
            out << m.captured(1);
    }
    return out;
}

}

class TestSyncController : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<ControllerFixture> m_f;

    SyncController* c() { return m_f->controller(); }

    // Sync thread.
    // With withEntry the file is known to the stored tree already, as a changed file is.
    SyncRequestUpload* upload(
        SyncFolder* folder, const QString& path, const QByteArray& content = "data", bool withEntry = false)
    {
        const QString local = folder->getPath() + QLatin1Char('/') + path;
        writeFile(local, content);
        SnapshotEntry* entry
            = withEntry ? folder->addEntry(path, content.size(), QFileInfo(local).lastModified()) : nullptr;
        return new SyncRequestUpload(
            c()->getClient(), folder, path, QString(), entry, QString(), false, folder->getSnapshot()->getRoot());
    }

    SyncRequestCreateFolder* makeFolder(SyncFolder* folder, const QString& path)
    {
        QDir().mkpath(folder->getPath() + QLatin1Char('/') + path);
        return new SyncRequestCreateFolder(c()->getClient(), folder, path, QString(), nullptr,
            folder->getSnapshot()->getFolderId(), folder->getSnapshot()->getRoot());
    }

private slots:
    void initTestCase() { QVERIFY(ControllerFixture::setUpProgram(m_home)); }

    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void init()
    {
        m_f = std::make_unique<ControllerFixture>();
        QVERIFY(m_f->start());
        testsupport::takeLog();
    }

    void cleanup() { m_f.reset(); }

    // Settings given on the GUI thread reach the client and the managers on the sync thread, after what that
    // thread is doing; the GUI thread neither writes into them nor waits for it.
    void settingsFromTheGuiThreadRunOnTheSyncThread()
    {
        UploadManager* uploads = UploadManager::getInstance();
        const QString host = uploads->getHost();
        QSemaphore entered;
        QSemaphore hold;
        QMetaObject::invokeMethod(
            c(),
            [&] {
                entered.release();
                hold.acquire();
            },
            Qt::QueuedConnection);
        entered.acquire();
        c()->setUploadSpeedLimit(77, false, false);
        c()->setVellumoInfo(QStringLiteral("https://127.0.0.1:1/v1/"), QStringLiteral("agent"), m_f->dir(),
            ServiceFixture::userName, m_f->fixture().ha1(), m_f->rootId());
        const qint64 limitMeanwhile = uploads->getUploadSpeedLimit();
        const QString hostMeanwhile = uploads->getHost();
        hold.release();
        m_f->flush();
        QCOMPARE(limitMeanwhile, qint64(0));
        QCOMPARE(hostMeanwhile, host);
        QCOMPARE(uploads->getUploadSpeedLimit(), qint64(77 * 1024));
        QCOMPARE(uploads->getHost(), QStringLiteral("https://127.0.0.1:1/v1/"));
        QString clientHost;
        m_f->onSyncThread([this, &clientHost] { clientHost = c()->getClient()->getHost(); });
        QCOMPARE(clientHost, QStringLiteral("https://127.0.0.1:1/v1/"));
    }

    // A recorder may end while the controller emits on the sync thread: none of its connections outlives it. Qt 5
    // leaks the slot of a connection that the receiver's destructor cuts while an emission is being queued, which
    // the sanitizer build reports when the program ends.
    void recorderEndsWhileTheControllerEmits()
    {
        std::atomic<bool> stop { false };
        QSemaphore done;
        QMetaObject::invokeMethod(
            c(),
            [&] {
                for (int i = 0; i < 200000 && !stop; ++i)
                    emit c()->updateSpaceLeftProgress();
                done.release();
            },
            Qt::QueuedConnection);
        for (int i = 0; i < 3000; ++i)
            ControllerRecorder(c(), true);
        stop = true;
        done.acquire();
        QCoreApplication::processEvents();
    }

    // Which folders each start call queues, in which order, and what it reports.
    void queueing_data()
    {
        QTest::addColumn<QString>("calls");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<QStringList>("expectSignals");
        const QStringList noDrive { "driveNotFound(E)" };
        QTest::newRow("sync") << "sync" << true << QStringList { "A", "B", "G" } << noDrive;
        QTest::newRow("scheduled") << "scheduled" << true << QStringList { "B", "G" } << noDrive;
        QTest::newRow("index: hotsync and aborted, last first")
            << "index" << true << QStringList { "G", "A" } << noDrive;
        QTest::newRow("sync twice: no duplicates, no second start")
            << "sync sync" << false << QStringList { "A", "B", "G" }
            << QStringList { "driveNotFound(E)", "driveNotFound(E)" };
        QTest::newRow("one folder") << "folder A" << true << QStringList { "A" } << QStringList();
        QTest::newRow("one folder while a run is on")
            << "sync folder A" << false << QStringList { "A", "B", "G" } << noDrive;
        QTest::newRow("one inactivated folder") << "folder C" << false << QStringList() << QStringList();
        QTest::newRow("one folder of another device") << "folder D" << true << QStringList { "D" } << QStringList();
        QTest::newRow("one folder with active requests") << "folder F" << false << QStringList() << QStringList();
        // No drive check on this way in; the analysis finds the drive missing.
        QTest::newRow("one folder without drive") << "folder E" << true << QStringList { "E" } << noDrive;
    }

    void queueing()
    {
        QFETCH(QString, calls);
        QFETCH(bool, started);
        QFETCH(QStringList, queue);
        QFETCH(QStringList, expectSignals);
        const auto hot = SyncFolder::HotsyncMethod;
        const auto scheduled = SyncFolder::ScheduledMethod;
        QMap<QString, SyncFolder*> folders;
        folders["A"] = m_f->addFolder("A", hot);
        folders["B"] = m_f->addFolder("B", scheduled);
        folders["C"] = m_f->addFolder("C", hot);
        folders["C"]->setInactivated(true);
        folders["D"] = m_f->addFolder("D", hot);
        folders["D"]->setOtherDeviceFolder(true);
        folders["E"] = m_f->addFolder("E", hot, SyncFolder::BidirectionalMode, "nodrive://E");
        folders["F"] = m_f->addFolder("F", hot);
        folders["F"]->incrementSyncRequests();
        folders["G"] = m_f->addFolder("G", scheduled);
        folders["G"]->setAnalyzeAborted(true);
        // What a former run left failed counts until the folder runs again.
        for (SyncFolder* folder : qAsConst(folders))
            folder->incrementFailedRequests();

        bool result = false;
        bool allQueued = true;
        QStringList queued;
        m_f->onSyncThread([&] {
            // On the sync thread, so that the posted loop step cannot take a folder before we look.
            const QStringList words = calls.split(' ');
            for (int i = 0; i < words.size(); ++i) {
                if (words[i] == "sync")
                    result = c()->startSync();
                else if (words[i] == "scheduled")
                    result = c()->startScheduledSync();
                else if (words[i] == "index")
                    result = c()->startIndexFolders();
                else if (words[i] == "folder")
                    result = c()->startSyncFolder(folders.value(words[++i]));
            }
            queued = names(c()->getFolderQueue());
            for (SyncFolder* folder : c()->getFolderQueue()) {
                // Another device's folder keeps its states.
                allQueued = allQueued
                    && (folder->isOtherDeviceFolder() || folder->getFolderState() == SyncFolder::STATE_QUEUED)
                    && folder->getFailedRequests() == 0;
            }
        });
        QCOMPARE(result, started);
        QCOMPARE(queued, queue);
        QVERIFY(allQueued);
        QCOMPARE(folders["C"]->getFailedRequests(), 1);
        folders["F"]->decrementSyncRequests(true);
        QVERIFY(m_f->waitIdle());
        QStringList seen = m_f->recorder().lines;
        seen.removeAll("syncFinished()");
        QCOMPARE(seen.join(", "), expectSignals.join(", "));
    }

    // The first request is held by the service; the others wait in their queues and follow one at a time:
    // folder requests, then live, then normal, then parked uploads.
    void oneRequestAtATimeByPriority()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::ScheduledMethod);
        m_f->service().inject(DevMatch::rest("POST", "/v1/documents/*"), DevFault::held(), 1);
        QSignalSpy held(&m_f->service(), &DevService::requestHeld);
        int active = 0;
        m_f->onSyncThread([&] {
            c()->sendRequest(upload(a, "first.txt"));
            SyncRequest* normal = upload(a, "n1.txt");
            c()->getNormalRequests()->append(normal);
            c()->sendRequest(normal);
            SyncRequest* live = upload(a, "l1.txt");
            c()->getLiveRequests()->append(live);
            c()->sendRequest(live);
            SyncRequest* parked = upload(a, "p1.txt");
            c()->getPausedUploads()->append(parked);
            c()->incrementRequestCounters(a, parked);
            SyncRequest* folder = makeFolder(a, "sub");
            c()->getFolderRequests()->append(folder);
            c()->sendRequest(folder);
            active = c()->getActiveRequests()->size();
        });
        QCOMPARE(active, 1);
        QVERIFY(held.wait(20000));
        QCOMPARE(m_f->fixture().answered(DevMatch::rest("POST", "/v1/documents/*")).size(), 1);
        QCOMPARE(m_f->fixture().answered(DevMatch::soap("createFolder")).size(), 0);
        QCOMPARE(sentRequests(testsupport::takeLog()), QStringList { "first.txt" });
        m_f->service().releaseAll();
        QTRY_COMPARE_WITH_TIMEOUT(m_f->recorder().count("syncFinished()"), 1, 30000);
        QCOMPARE(sentRequests(testsupport::takeLog()), (QStringList { "sub", "l1.txt", "n1.txt", "p1.txt" }));
        QCOMPARE(c()->getState(), int(SyncController::IDLE));
        QCOMPARE(int(a->getFolderState()), int(SyncFolder::STATE_DONE));
        QCOMPARE(m_f->fixture().answered(DevMatch::rest("POST", "/v1/documents/*")).size(), 4);
        m_f->flush();
        QCOMPARE(m_f->recorder().count("syncFinished()"), 1);
    }

    // A hotsync folder left with locked files is synchronised again after the re-run delay.
    void lockedFilesRerun()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::HotsyncMethod);
        c()->setLockedFilesRecheck(50);
        m_f->onSyncThread([&] {
            c()->sendRequest(upload(a, "x.txt"));
            a->setHasLockedFiles(true);
        });
        QTRY_COMPARE_WITH_TIMEOUT(m_f->recorder().count("syncFinished()"), 2, 30000);
        QVERIFY(!a->hasLockedFiles());
        QVERIFY(testsupport::takeLog().contains(
            QStringLiteral("startSyncFolder: Adding folder to sync queue  \"") + a->getPath() + QLatin1Char('"')));
    }

    // A queued folder whose directory was deleted gets it back, filled again from the cloud.
    void deletedLocalRootIsCreatedAgain()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::ScheduledMethod);
        m_f->model().addDocument(a->getSnapshot()->getFolderId(), "x.txt", "hello");
        QVERIFY(QDir(a->getPath()).removeRecursively());
        QVERIFY(c()->startSyncFolder(a));
        QVERIFY(m_f->waitIdle());
        QVERIFY(QFileInfo(a->getPath()).isDir());
        QFile file(a->getPath() + "/x.txt");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("hello"));
        QCOMPARE(m_f->recorder().count("syncFinished()"), 1);
    }

    // The sync folder's cloud folder was deleted on the service: it is made again and the local files go up.
    void deletedCloudRootIsCreatedAgain()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::ScheduledMethod);
        const QString oldId = a->getSnapshot()->getFolderId();
        writeFile(a->getPath() + "/x.txt", "local");
        QVERIFY(m_f->model().removeFolder(oldId));
        QVERIFY(c()->startSyncFolder(a));
        QVERIFY(m_f->waitIdle());
        const QString newId = m_f->model().folderIdByPath(m_f->rootId(), { "A" });
        QVERIFY(!newId.isEmpty());
        QVERIFY(newId != oldId);
        QCOMPARE(a->getSnapshot()->getFolderId(), newId);
        QVERIFY(m_f->model().documentByName(newId, "x.txt").has_value());
    }

    // The sync folder's cloud folder got another name on the service, and the look-up of its path answers with the
    // drive's folder without it. The sync restarts after a growing delay, and after the third failure in a row the
    // folder is given up for this run, not inactivated.
    void renamedCloudRootIsGivenUp()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::HotsyncMethod);
        QVERIFY(m_f->model().renameFolder(a->getSnapshot()->getFolderId(), "B"));
        const QByteArray withoutA
            = "<fs:folder" + DevXml::namespaces().toUtf8() + " id=\"" + m_f->rootId().toUtf8() + "\" name=\"quilm\"/>";
        m_f->service().inject(
            DevMatch::rest("GET", "/v1/folderpath/*/A"), DevFault::replyWith(200, withoutA, {}, "application/xml"), -1);
        QVERIFY(c()->startSyncFolder(a));
        QTRY_VERIFY_WITH_TIMEOUT(m_f->recorder().lines.contains("remoteFolderNotFound(A)"), 30000);
        QVERIFY(m_f->waitIdle());
        QCOMPARE(m_f->recorder().count("remoteFolderNotFound(A)"), 1);
        QCOMPARE(int(a->getFolderState()), int(SyncFolder::STATE_IDLE));
        QVERIFY(!a->isInactivated());
        QCOMPARE(testsupport::takeLog().filter("restarting in").size(), 2);
        QVERIFY(!m_f->model().folderIdByPath(m_f->rootId(), { "B" }).isEmpty());
        QVERIFY(m_f->model().folderIdByPath(m_f->rootId(), { "A" }).isEmpty());
    }

    // Each failure of an upload as the service causes it, and what the controller does about it.
    void outcomes_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QStringList>("expectSignals");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("parked");
        QTest::addColumn<int>("active");
        QTest::newRow("1 unknown") << "400 Bad thing" << QStringList { "syncFinished()" } << 1 << 0 << 0;
        QTest::newRow("2 connection lost") << "500" << QStringList { "connectionDown()" } << 0 << 0 << 1;
        // Parked until nothing else is left, then let go so that the run ends; the next run plans them again.
        QTest::newRow("3 write-locked drive")
            << "locked" << QStringList { "driveIsWriteLocked(A)", "syncFinished()" } << 0 << 0 << 0;
        QTest::newRow("4 drive not found")
            << "no drive" << QStringList { "driveNotFound(A)", "syncFinished()" } << 0 << 0 << 0;
        QTest::newRow("5 drive full") << "full" << QStringList { "driveIsFull(A)", "syncFinished()" } << 0 << 0 << 0;
        QTest::newRow("7 folder not found") << "404 Not Found" << QStringList { "syncFinished()" } << 1 << 0 << 0;
        QTest::newRow("10 name too long")
            << "400 Term too long" << QStringList { "failedUploads($A/x.txt)", "syncFinished()" } << 1 << 0 << 0;
        QTest::newRow("11 refused login") << "405" << QStringList { "authenticateError()" } << 0 << 0 << 0;
        // 403 refuses the one file; the credentials were taken.
        QTest::newRow("1 refused file") << "403" << QStringList { "syncFinished()" } << 1 << 0 << 0;
        // Nothing is sent and the file keeps its name; the list of failed uploads names it (its last line is
        // recorded, which here starts after the line break).
        QTest::newRow("14 line break in the name")
            << "line break" << QStringList { "failedUploads(y.txt)", "syncFinished()" } << 1 << 0 << 0;
    }

    void outcomes()
    {
        QFETCH(QString, cause);
        QFETCH(QStringList, expectSignals);
        QFETCH(int, failed);
        QFETCH(int, parked);
        QFETCH(int, active);
        SyncFolder* a = m_f->addFolder("A", SyncFolder::ScheduledMethod, SyncFolder::BidirectionalMode,
            cause == "no drive" ? "nodrive://A" : QString());
        if (cause == "no drive")
            a->getSnapshot()->getRoot()->setVellumoFolderId(QStringLiteral("1"));
        const DevMatch uploads = DevMatch::rest("POST", "/v1/documents/*");
        const QString userId = m_f->fixture().userId();
        if (cause == "locked") {
            m_f->model().setDriveWriteLocked(userId, "quilm", true);
            m_f->service().inject(uploads, DevFault::replyWith(403, "Forbidden", { { "X-Error-Code", "7101" } }), 1);
        } else if (cause == "full") {
            m_f->model().setDriveQuota(userId, "quilm", 100);
            m_f->model().setDriveCurrentSize(userId, "quilm", 101);
            m_f->reloadProfile();
        } else if (cause != "no drive" && cause != "line break") {
            const int space = cause.indexOf(' ');
            const int status = cause.left(space < 0 ? cause.size() : space).toInt();
            m_f->service().inject(
                uploads, DevFault::replyWith(status, space < 0 ? QByteArray() : cause.mid(space + 1).toUtf8()), 1);
        }
        const QString name = cause == "line break" ? QStringLiteral("x:\ny.txt") : QStringLiteral("x.txt");
        m_f->onSyncThread([&] { c()->sendRequest(upload(a, name, "data", true)); });
        QStringList expected = expectSignals;
        expected.replaceInStrings("$A", a->getPath());
        for (const QString& line : expected)
            QTRY_VERIFY_WITH_TIMEOUT(m_f->recorder().lines.contains(line), 30000);
        int failedNow = -1;
        int parkedNow = -1;
        int activeNow = -1;
        m_f->onSyncThread([&] {
            failedNow = a->getFailedRequests();
            parkedNow = c()->getPausedUploads()->size();
            activeNow = c()->getActiveRequests()->size();
        });
        QCOMPARE(failedNow, failed);
        QCOMPARE(parkedNow, parked);
        QCOMPARE(activeNow, active);
        QCOMPARE(m_f->recorder().count("syncFinished()"), expected.count("syncFinished()"));
        if (cause == "line break") {
            QVERIFY(QFile::exists(a->getPath() + QLatin1Char('/') + name));
            // Only the upload is checked: the client may ask for its transfer ports meanwhile.
            QVERIFY(m_f->fixture().answered(uploads).isEmpty());
        }
        if (cause == "405") {
            QCOMPARE(c()->getState(), int(SyncController::IDLE));
            QCOMPARE(int(a->getFolderState()), int(SyncFolder::STATE_IDLE));
        }
    }

    // The window counts files that are not synced, not refusals: one file refused three times is one file, its
    // next success takes it off, and another refused file counts on its own.
    void failedFilesCountOnce()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::HotsyncMethod);
        const DevMatch uploads = DevMatch::rest("POST", "/v1/documents/*");
        m_f->service().inject(uploads, DevFault::replyWith(403, "Forbidden"), 4);
        const QStringList names { "x.txt", "x.txt", "x.txt", "y.txt", "x.txt" };
        QStringList shown;
        for (int i = 0; i < names.size(); ++i) {
            m_f->onSyncThread([&] { c()->sendRequest(upload(a, names[i], QByteArray::number(i))); });
            QTRY_COMPARE_WITH_TIMEOUT(m_f->recorder().count("syncFinished()"), i + 1, 30000);
            m_f->flush();
            shown << TabControllerHome::problemText(TabControllerHome::summarise({ a }));
        }
        QCOMPARE(shown,
            (QStringList { "1 file not synced", "1 file not synced", "1 file not synced", "2 files not synced",
                "1 file not synced" }));
        QCOMPARE(m_f->fixture().answered(uploads).size(), 5);
    }

    // A failed listing step is handled by its first flag, in the order connection, drive locked, authentication.
    void listingFlags_data()
    {
        QTest::addColumn<QList<bool>>("flags");
        QTest::addColumn<QStringList>("expectSignals");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("connection first")
            << QList<bool> { true, true, false, true } << QStringList { "connectionDown()" } << false;
        QTest::newRow("drive locked before authentication")
            << QList<bool> { false, true, false, true } << QStringList { "driveIsWriteLocked(A)" } << true;
        QTest::newRow("authentication") << QList<bool> { false, false, false, true }
                                        << QStringList { "authenticateError()" } << true;
    }

    void listingFlags()
    {
        QFETCH(QList<bool>, flags);
        QFETCH(QStringList, expectSignals);
        QFETCH(bool, stopped);
        SyncFolder* a = m_f->addFolder("A", SyncFolder::ScheduledMethod);
        int state = -1;
        m_f->onSyncThread([&] {
            c()->startSyncFolder(a);
            c()->onRemoteFetchFailed(a, flags[0], flags[1], flags[2], flags[3]);
            state = a->getFolderState();
        });
        QVERIFY(m_f->waitIdle());
        QStringList seen = m_f->recorder().lines;
        seen.removeAll("syncFinished()");
        QCOMPARE(seen.join(", "), expectSignals.join(", "));
        QCOMPARE(state == int(SyncFolder::STATE_IDLE), stopped);
    }

    // A listing that fails for no known reason starts its folder again after a growing delay, and a folder that
    // keeps failing is stopped for this run without being inactivated; a whole listing in between starts the count
    // again. (The delays are long enough that no start comes in between.)
    void listingBackOff()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::ScheduledMethod);
        m_f->onSyncThread([&] { c()->setListingRetryDelay(5000); });
        const auto fail = [&] {
            m_f->onSyncThread([&] {
                // As the folder's start again leaves it.
                a->getSnapshot()->setAbort(false);
                a->setFolderState(SyncFolder::STATE_ANALYZING);
                c()->onRemoteFetchFailed(a, false, false, false, false);
            });
        };
        const auto restarts = [] {
            static const QRegularExpression restart(QStringLiteral("restarting in (\\d+)"));
            QStringList out;
            for (const QString& line : testsupport::takeLog()) {
                const QRegularExpressionMatch m = restart.match(line);
                if (m.hasMatch())
                    out << m.captured(1);
                else if (line.contains("stopped for this run"))
                    out << "stop";
            }
            return out;
        };
        fail();
        fail();
        QCOMPARE(restarts(), (QStringList { "5000", "10000" }));
        m_f->onSyncThread([&] {
            a->getSnapshot()->setAbort(false);
            c()->onRemoteFetchComplete(a);
        });
        fail();
        fail();
        QCOMPARE(restarts(), (QStringList { "5000", "10000" }));
        fail();
        QCOMPARE(restarts(), QStringList { "stop" });
        QCOMPARE(int(a->getFolderState()), int(SyncFolder::STATE_IDLE));
        QVERIFY(!a->isInactivated());
        QVERIFY(m_f->waitIdle());
    }

    // Calls made one right after the other on the sync thread, or with "|" letting the posted halves run between.
    void pauseResume_data()
    {
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("results");
        QTest::addColumn<int>("state");
        QTest::newRow("pause twice") << "P P"
                                     << "10" << int(SyncController::PAUSED);
        QTest::newRow("pause, then again") << "P | P"
                                           << "11" << int(SyncController::PAUSED);
        QTest::newRow("resume when idle") << "R"
                                          << "0" << int(SyncController::IDLE);
        QTest::newRow("pause resume pause") << "P R P"
                                            << "111" << int(SyncController::PAUSED);
        QTest::newRow("resume cancels a pause not yet made") << "P R"
                                                             << "11" << int(SyncController::IDLE);
        QTest::newRow("pause, resume") << "P | R"
                                       << "11" << int(SyncController::IDLE);
        QTest::newRow("pause, resume, pause") << "P | R | P"
                                              << "111" << int(SyncController::PAUSED);
    }

    void pauseResume()
    {
        QFETCH(QString, calls);
        QFETCH(QString, results);
        QFETCH(int, state);
        QString got;
        for (const QString& group : calls.split(" | ")) {
            m_f->onSyncThread([&] {
                for (const QString& call : group.split(' '))
                    got += (call == "P" ? c()->Pause() : c()->Resume()) ? '1' : '0';
            });
            m_f->flush();
        }
        QCOMPARE(got, results);
        QCOMPARE(c()->getState(), state);
        QCOMPARE(c()->isPaused(), state == int(SyncController::PAUSED));
    }

    // A request planned while paused is held back, and runs when the sync is resumed.
    void heldRequestRunsOnResume()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::ScheduledMethod);
        QVERIFY(c()->Pause());
        m_f->flush();
        QVERIFY(c()->isPaused());
        int active = 0;
        m_f->onSyncThread([&] {
            c()->sendRequest(upload(a, "x.txt"));
            active = c()->getActiveRequests()->size();
        });
        QCOMPARE(active, 1);
        m_f->flush();
        QCOMPARE(m_f->fixture().answered(DevMatch::rest("POST", "/v1/documents/*")).size(), 0);
        QCOMPARE(int(a->getSyncMode()), int(SyncFolder::MODE_PAUSED));
        QVERIFY(c()->Resume());
        QTRY_COMPARE_WITH_TIMEOUT(m_f->recorder().count("syncFinished()"), 1, 30000);
        QCOMPARE(m_f->fixture().answered(DevMatch::rest("POST", "/v1/documents/*")).size(), 1);
        QCOMPARE(int(a->getFolderState()), int(SyncFolder::STATE_DONE));
    }

    void elapsedTick_data()
    {
        QTest::addColumn<QList<qint64>>("before"); // elapsed, total size, completed, speed, sample
        QTest::addColumn<QList<qint64>>("after"); // elapsed, remaining, speed, sample
        // The time left is the bytes still to go at the sampled rate, rounded up to whole seconds.
        QTest::newRow("600 of 1000 at 6 s") << QList<qint64> { 6, 1000, 600, 0, 0 } << QList<qint64> { 7, 1, 600, 600 };
        QTest::newRow("nothing done yet: no rate, no estimate")
            << QList<qint64> { 5, 1000, 0, 0, 0 } << QList<qint64> { 6, 0, 0, 0 };
        QTest::newRow("first sample at once")
            << QList<qint64> { 2, 1000, 400, 0, 100 } << QList<qint64> { 3, 2, 300, 400 };
        QTest::newRow("between samples") << QList<qint64> { 4, 1000, 900, 50, 300 } << QList<qint64> { 5, 2, 50, 300 };
        QTest::newRow("every third second")
            << QList<qint64> { 3, 1000, 900, 50, 300 } << QList<qint64> { 4, 1, 200, 900 };
        // A transfer that started again from its first byte 99 s into the run: 880 bytes at 40 B/s, not the run's
        // average (99 s for 120 bytes).
        QTest::newRow("started again from byte 0")
            << QList<qint64> { 99, 1000, 120, 35, 0 } << QList<qint64> { 100, 22, 40, 120 };
        QTest::newRow("gone back since the last sample")
            << QList<qint64> { 6, 1000, 30, 50, 300 } << QList<qint64> { 7, 0, -90, 30 };
        QTest::newRow("all done") << QList<qint64> { 6, 1000, 1000, 0, 400 } << QList<qint64> { 7, 0, 600, 1000 };
    }

    void elapsedTick()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(QList<qint64>, after);
        QVERIFY(c()->Pause()); // any state but idle
        m_f->flush();
        SyncController::Counters counters;
        counters.elapsedSeconds = before[0];
        counters.totalSyncSize = before[1];
        counters.totalCompleted = before[2];
        counters.syncSpeed = before[3];
        counters.completedAtLastSample = before[4];
        c()->setCounters(counters);
        QSignalSpy elapsed(c(), &SyncController::timeElapsed);
        c()->onElapsedTimeCounter();
        QCOMPARE(elapsed.size(), 1);
        QCOMPARE(elapsed[0][0].toLongLong(), after[0]);
        QCOMPARE(elapsed[0][1].toLongLong(), after[1]);
        QCOMPARE(c()->getCounters().syncSpeed, after[2]);
        QCOMPARE(c()->getCounters().completedAtLastSample, after[3]);
    }

    void progressWithoutRequests()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::ScheduledMethod);
        QVERIFY(!c()->stillSearchingForFiles());
        QList<QVariant> progress;
        bool searching = false;
        m_f->onSyncThread([&] {
            QSignalSpy spy(c(), &SyncController::syncProgress);
            c()->startSyncFolder(a);
            searching = c()->stillSearchingForFiles();
            c()->onUpdateSyncProgress();
            progress = spy.value(0);
        });
        QVERIFY(searching);
        QCOMPARE(progress.size(), 15);
        QCOMPARE(progress[0].toString(), QString());
        QCOMPARE(progress[2].toString(), QString());
        QCOMPARE(progress[3].toLongLong(), 0);
        QCOMPARE(progress[4].toInt(), 1);
        QCOMPARE(progress[14].toInt(), -1);
        QVERIFY(m_f->waitIdle());
    }

    void stopFolder()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::HotsyncMethod);
        m_f->service().inject(DevMatch::rest("POST", "/v1/documents/*"), DevFault::held(), 1);
        QSignalSpy held(&m_f->service(), &DevService::requestHeld);
        m_f->onSyncThread([&] { c()->sendRequest(upload(a, "x.txt")); });
        QVERIFY(held.wait(20000));
        QVERIFY(c()->StopFolder(a));
        QVERIFY(!c()->StopFolder(a));
        QTRY_COMPARE_WITH_TIMEOUT(m_f->recorder().count("syncFinished()"), 1, 30000);
        QCOMPARE(int(a->getFolderState()), int(SyncFolder::STATE_IDLE));
        QVERIFY(a->isInactivated());
        int active = -1;
        m_f->onSyncThread([&] { active = c()->getActiveRequests()->size(); });
        QCOMPARE(active, 0);
        m_f->service().releaseAll();
    }

    void stopAll_data()
    {
        QTest::addColumn<bool>("skipInactivate");
        QTest::newRow("stop") << false;
        QTest::newRow("restart") << true;
    }

    void stopAll()
    {
        QFETCH(bool, skipInactivate);
        SyncFolder* a = m_f->addFolder("A", SyncFolder::HotsyncMethod);
        SyncFolder* b = m_f->addFolder("B", SyncFolder::ScheduledMethod);
        m_f->onSyncThread([&] {
            c()->startSync();
            c()->onStop(false, skipInactivate);
        });
        QCOMPARE(c()->getState(), int(SyncController::IDLE));
        QCOMPARE(a->isInactivated(), !skipInactivate);
        QVERIFY(!b->isInactivated());
        QCOMPARE(int(a->getFolderState()), int(SyncFolder::STATE_IDLE));
        QVERIFY(c()->getFolderQueue().isEmpty());
    }

    void abortAll()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::HotsyncMethod);
        c()->setSyncAbort(); // idle: nothing
        QCOMPARE(int(a->getFolderState()), int(SyncFolder::STATE_IDLE));
        m_f->onSyncThread([&] {
            c()->startSyncFolder(a);
            c()->setSyncAbort();
            QCOMPARE(int(a->getFolderState()), int(SyncFolder::STATE_ABORTING));
        });
        QVERIFY(m_f->waitIdle());
        QCOMPARE(int(a->getFolderState()), int(SyncFolder::STATE_IDLE));
        QVERIFY(a->isInactivated());
    }

    // Stopping the last folder while paused lets the run end.
    void lastFolderStoppedWhilePaused()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::ScheduledMethod);
        m_f->onSyncThread([&] {
            c()->startSyncFolder(a);
            c()->Pause();
        });
        m_f->flush();
        QVERIFY(c()->isPaused());
        QCOMPARE(int(a->getFolderState()), int(SyncFolder::STATE_QUEUED));
        m_f->onSyncThread([&] {
            a->setFolderState(SyncFolder::STATE_ANALYZING);
            c()->onStopFolder(a, true, true);
        });
        QTRY_COMPARE_WITH_TIMEOUT(m_f->recorder().count("syncFinished()"), 1, 30000);
        QCOMPARE(c()->getState(), int(SyncController::IDLE));
    }

    // Removing a folder with its cloud folder lists the parent and deletes only the child that is the folder.
    void removeWithCloudFolder_data()
    {
        QTest::addColumn<QString>("folderId"); // "photos" for the matching child
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("matching child") << "photos" << true << true;
        QTest::newRow("no child matches") << "999999" << true << false;
        QTest::newRow("no cloud id") << "" << false << false;
    }

    void removeWithCloudFolder()
    {
        QFETCH(QString, folderId);
        QFETCH(bool, listed);
        QFETCH(bool, deleted);
        const QString docs = m_f->model().createFolder(m_f->rootId(), "Documents");
        const QString photos = m_f->model().createFolder(docs, "Photos");
        const QString other = m_f->model().createFolder(docs, "Other");
        if (folderId == "photos")
            folderId = photos;
        SyncFolder* a = m_f->addFolder(
            "A", SyncFolder::ScheduledMethod, SyncFolder::BidirectionalMode, "quilm://Documents/Photos");
        a->getSnapshot()->setFolderId(folderId);
        a->setDeleteAfterRemove(true);
        QVERIFY(c()->RemoveFolder(a));
        QTRY_VERIFY(m_f->recorder().lines.contains("folderRemovedSuccess(quilm://Documents/Photos, " + folderId + ")"));
        const QString home = CloudProfile::getInstance()->getHomeDrive()->getFolderId();
        const DevMatch listing = DevMatch::rest("GET", "/v1/folderpath/" + home + "/Documents/");
        QStringList log;
        if (listed)
            QTRY_VERIFY((log += testsupport::takeLog()).filter("Remove folder: ").size() == 1);
        QCOMPARE(m_f->fixture().answered(listing).size(), listed ? 1 : 0);
        QTRY_COMPARE(m_f->model().folder(photos).has_value(), !deleted);
        QVERIFY(m_f->model().folder(other).has_value());
        QVERIFY(m_f->model().folder(docs).has_value());
        QCOMPARE(m_f->folderModel().calls, (QStringList { "remove A", "ids A" }));
    }

    // The client raises sub-folder listings for every caller: another caller's answer deletes nothing.
    void removalTakesOnlyItsOwnListing()
    {
        const QString docs = m_f->model().createFolder(m_f->rootId(), "Documents");
        const QString photos = m_f->model().createFolder(docs, "Photos");
        SyncFolder* a = m_f->addFolder(
            "A", SyncFolder::ScheduledMethod, SyncFolder::BidirectionalMode, "quilm://Documents/Photos");
        a->getSnapshot()->setFolderId(photos);
        a->setDeleteAfterRemove(true);
        const QString home = CloudProfile::getInstance()->getHomeDrive()->getFolderId();
        const QString path = "folderpath/" + home + "/Documents/";
        m_f->service().inject(DevMatch::rest("GET", "/v1/" + path), DevFault::held(), 1);
        QSignalSpy held(&m_f->service(), &DevService::requestHeld);
        QVERIFY(c()->RemoveFolder(a));
        QVERIFY(held.wait(20000));
        SnapshotEntry other(nullptr, "temp", "temp");
        VellumoRequest* foreign = nullptr;
        m_f->onSyncThread(
            [&] { foreign = c()->getClient()->listFolderFolders(path, &other, "quilm", QString(), "false"); });
        // The client's lists are the sync thread's: read there.
        const auto answered = [&] {
            bool pending = true;
            m_f->onSyncThread([&] { pending = c()->getClient()->getRequests().contains(foreign); });
            return !pending;
        };
        QTRY_VERIFY_WITH_TIMEOUT(answered(), 20000);
        m_f->flush();
        QVERIFY(m_f->model().folder(photos).has_value());
        m_f->service().releaseAll();
        QTRY_VERIFY(!m_f->model().folder(photos).has_value());
        // Through the client: a listing sent again after a stall is still in its list.
        m_f->onSyncThread([&] { c()->getClient()->abortRequest(foreign); });
    }

    void removeFollowedShare()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::ScheduledMethod);
        a->setFolderType(SyncFolder::FavoriteFolder);
        a->setFavoriteId("fav1");
        a->setDeleteAfterRemove(true);
        QVERIFY(c()->RemoveFolder(a));
        QTRY_COMPARE(m_f->fixture().answered(DevMatch::rest("DELETE", "/v1/users/*/favorites/fav1")).size(), 1);
        QCOMPARE(m_f->fixture().answered(DevMatch::rest("GET", "/v1/folderpath/*")).size(), 0);
    }

    // A lost connection marks the queued and active folders once; the return makes a new notification port.
    void connectionLostAndUp()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::HotsyncMethod);
        SyncFolder* b = m_f->addFolder("B", SyncFolder::ScheduledMethod);
        bool marked = false;
        bool markedAgain = true;
        m_f->onSyncThread([&] {
            // Both still queued when the connection goes.
            c()->startSync();
            c()->onConnectionLost();
            marked = a->getAnalyzeAborted() && b->getAnalyzeAborted();
            // Before the run takes a folder from the queue, which marks it again while the connection is lost.
            a->setAnalyzeAborted(false);
            c()->onConnectionLost();
            markedAgain = a->getAnalyzeAborted();
        });
        QCOMPARE(c()->getState(), int(SyncController::CONNECTION_LOST));
        QVERIFY(marked);
        QVERIFY(!markedAgain);
        m_f->flush();
        QCOMPARE(c()->getState(), int(SyncController::CONNECTION_LOST));
        const DevMatch ports = DevMatch::soap("createPorts");
        QTRY_VERIFY(m_f->fixture().answered(ports).size() >= 1);
        const int before = m_f->fixture().answered(ports).size();
        c()->onConnectionUp();
        QTRY_COMPARE(m_f->fixture().answered(ports).size(), before + 1);
        QVERIFY(c()->restartSync());
        QVERIFY(m_f->waitIdle());
        QCOMPARE(int(b->getFolderState()), int(SyncFolder::STATE_DONE));
    }

    // The connection lost at the moment a scheduled folder leaves the queue for its listing, before it counts as
    // active: the restart after the return still runs it.
    void connectionLostAsFolderStarts()
    {
        SyncFolder* b = m_f->addFolder("B", SyncFolder::ScheduledMethod);
        std::atomic<bool> lost { false };
        // On the sync thread, inside the step that takes the folder from the queue.
        const QMetaObject::Connection hook = connect(
            c(), &SyncController::updateFolder, c(),
            [&](SyncFolder* folder) {
                if (!lost && folder == b && b->getFolderState() == SyncFolder::STATE_ANALYZING) {
                    lost = true;
                    c()->onConnectionLost();
                }
            },
            Qt::DirectConnection);
        QVERIFY(c()->startSync());
        QTRY_VERIFY(lost);
        m_f->flush();
        disconnect(hook);
        c()->onConnectionUp();
        QVERIFY(c()->restartSync());
        QTRY_COMPARE(int(b->getFolderState()), int(SyncFolder::STATE_DONE));
        QVERIFY(m_f->waitIdle());
    }

    // A start call that comes while a folder leaves the queue for its listing finds it active, not free to be
    // queued again (which would reset the walk the run is taking).
    void folderLeavingTheQueueStaysTaken()
    {
        SyncFolder* b = m_f->addFolder("B", SyncFolder::ScheduledMethod);
        std::atomic<bool> tried { false };
        std::atomic<bool> requeued { false };
        // On the sync thread, inside the step that takes the folder from the queue, after it let go of the mutex.
        const QMetaObject::Connection hook = connect(
            c(), &SyncController::updateFolder, c(),
            [&](SyncFolder* folder) {
                if (!tried && folder == b && b->getFolderState() == SyncFolder::STATE_ANALYZING) {
                    tried = true;
                    c()->startSyncFolder(b);
                    requeued = c()->getFolderQueue().contains(b);
                }
            },
            Qt::DirectConnection);
        QVERIFY(c()->startSync());
        QTRY_VERIFY(tried);
        QVERIFY(m_f->waitIdle());
        disconnect(hook);
        QVERIFY(!requeued);
        QCOMPARE(int(b->getFolderState()), int(SyncFolder::STATE_DONE));
    }

    // Calls made on the GUI thread hand folders on only while the sync thread still has them: a folder the sync
    // thread frees between the call's look at its lists and the signal never reaches a slot. The slot below reads
    // every folder it is given (under the sanitizer build a freed one is a use-after-free).
    void folderSignalsOnlyForLiveFolders_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("start all") << "start";
        QTest::newRow("elapsed tick") << "tick";
        QTest::newRow("abort all") << "abort";
        QTest::newRow("start all, drive gone") << "nodrive";
    }

    void folderSignalsOnlyForLiveFolders()
    {
        QFETCH(QString, call);
        const bool noDrive = call == QLatin1String("nodrive");
        const auto cloudPath = [noDrive](const char* name) {
            return noDrive ? QStringLiteral("nodrive://") + QLatin1String(name) : QString();
        };
        SyncFolder* a = m_f->addFolder("A", SyncFolder::ScheduledMethod, SyncFolder::BidirectionalMode, cloudPath("A"));
        SyncFolder* b = m_f->addFolder("B", SyncFolder::ScheduledMethod, SyncFolder::BidirectionalMode, cloudPath("B"));
        // Freed on the sync thread, as folders loaded there are.
        a->moveToThread(ControllerFixture::syncThread());
        b->moveToThread(ControllerFixture::syncThread());
        QPointer<SyncFolder> pa(a);
        QPointer<SyncFolder> pb(b);
        if (call != QLatin1String("start") && !noDrive) {
            // Both stay queued or active, and the controller busy, while the calls below run.
            m_f->onSyncThread([&] {
                QVERIFY(c()->startSync());
                c()->onConnectionLost();
            });
            m_f->flush();
        }
        QStringList seen;
        SyncFolder* removed = nullptr;
        std::atomic<bool> done { false };
        QObject receiver;
        // The first folder handed on has the other one freed on the sync thread before the call goes on.
        const auto handle = [&](SyncFolder* folder) {
            seen << folder->getName();
            if (done)
                return;
            done = true;
            removed = folder == a ? b : a;
            const auto remove = [&] {
                c()->onRemoveFolder(removed);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            };
            if (QThread::currentThread() == ControllerFixture::syncThread())
                remove();
            else
                m_f->onSyncThread(remove);
        };
        connect(c(), &SyncController::updateFolder, &receiver, handle, Qt::DirectConnection);
        connect(c(), &SyncController::driveNotFound, &receiver, handle, Qt::DirectConnection);
        if (call == QLatin1String("start"))
            QVERIFY(c()->startSync());
        else if (noDrive)
            QVERIFY(!c()->startSync()); // nothing to queue: both are reported
        else if (call == QLatin1String("tick"))
            c()->onElapsedTimeCounter();
        else
            c()->setSyncAbort();
        QTRY_VERIFY(done);
        m_f->flush();
        // Freed once the sync thread is back in its own loop, not inside the controller's call that announced it.
        QTRY_VERIFY((removed == a ? pa : pb).isNull());
        QVERIFY(!seen.isEmpty());
    }

    // A folder removed while a run holds another one is gone from everything the run reads afterwards: the
    // queue, the active list and the user's list, whatever state the stop found it in.
    void removedFolderLeavesTheRun_data()
    {
        QTest::addColumn<bool>("otherDevice");
        // Taken off the queue by the stop, but still on the user's list the end of the run walks.
        QTest::newRow("queued, still listed") << false;
        // Its state never leaves idle, so the stop passes over it and it stays queued or active.
        QTest::newRow("another device's folder") << true;
    }

    void removedFolderLeavesTheRun()
    {
        QFETCH(bool, otherDevice);
        SyncFolder* a = m_f->addFolder("A", SyncFolder::ScheduledMethod);
        SyncFolder* b = m_f->addFolder("B", SyncFolder::ScheduledMethod);
        if (otherDevice)
            b->setOtherDeviceFolder(true);
        // Freed on the sync thread, as folders loaded there are.
        a->moveToThread(ControllerFixture::syncThread());
        b->moveToThread(ControllerFixture::syncThread());
        QPointer<SyncFolder> pb(b);
        // The first folder's root look-up is held: the run holds it and the other one waits its turn.
        m_f->service().inject(DevMatch::rest("GET", "/v1/folderpath/*/A"), DevFault::held(), 1);
        QSignalSpy held(&m_f->service(), &DevService::requestHeld);
        m_f->onSyncThread([&] {
            QVERIFY(c()->startSync());
            if (otherDevice)
                c()->startSyncFolder(b);
        });
        QVERIFY(held.wait(20000));
        m_f->onSyncThread([&] {
            QVERIFY(c()->getFolderQueue().contains(b) || c()->getActiveFolders().contains(b));
            c()->onRemoveFolder(b);
        });
        m_f->flush();
        QVERIFY(pb.isNull());
        m_f->service().releaseAll();
        QVERIFY(m_f->waitIdle());
        QVERIFY(!m_f->user()->getFolders().contains(b));
        QCOMPARE(m_f->user()->getFolders(), QList<SyncFolder*> { a });
    }

    // The stop a restart begins with takes in pending events; a look that comes in then finds the controller
    // idle with nothing queued, and must still see that the restart is under way.
    void restartSeenThroughout()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::HotsyncMethod);
        int idleLooks = 0;
        int restartingLooks = 0;
        m_f->onSyncThread([&] {
            QVERIFY(c()->restartSync());
            // Queued behind the restart, it runs inside the restart's stop.
            QMetaObject::invokeMethod(
                c(),
                [&] {
                    if (c()->getState() == SyncController::IDLE && c()->getFolderQueue().isEmpty()) {
                        ++idleLooks;
                        restartingLooks += c()->isRestarting() ? 1 : 0;
                    }
                },
                Qt::QueuedConnection);
        });
        QVERIFY(m_f->waitIdle());
        QCOMPARE(idleLooks, 1);
        QCOMPARE(restartingLooks, 1);
        QCOMPARE(int(a->getFolderState()), int(SyncFolder::STATE_DONE));
        QVERIFY(!c()->isRestarting());
    }

    // One drive request at a time, whatever the path; a full drive parks uploads while downloads go on.
    void oneDriveRequestAtATime()
    {
        m_f->service().inject(DevMatch::soap("getDriveInfo"), DevFault::held(), 1);
        QSignalSpy held(&m_f->service(), &DevService::requestHeld);
        CloudDrive* drive = CloudProfile::getInstance()->getDriveByName("quilm");
        m_f->onSyncThread([&] {
            c()->updateDriveInfo(drive->getId(), "quilm", "update");
            c()->updateDriveInfo(drive->getId(), "quilm", QString());
            c()->onUpdateDriveInfo();
        });
        QVERIFY(held.wait(20000));
        m_f->flush();
        QCOMPARE(m_f->fixture().answered(DevMatch::soap("getDriveInfo")).size(), 1);
        m_f->service().releaseAll();
        QTRY_COMPARE(m_f->recorder().lines, QStringList { "updateSpaceLeftProgress()" });
    }

    // A run that changed what the account holds ends with the drive's usage as the service counts it, and the
    // views are told after the run's end, without a restart.
    void usageAfterARun()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::ScheduledMethod);
        writeFile(a->getPath() + "/big.bin", QByteArray(300000, 'b'));
        // What the window showed since the login: the last figure it was given.
        m_f->reloadProfile();
        CloudDrive* drive = CloudProfile::getInstance()->getDriveByName("quilm");
        const qint64 before = drive->getCurrentSize();
        m_f->recorder().lines.clear();
        QVERIFY(c()->startSyncFolder(a));
        QVERIFY(m_f->waitIdle());
        const qint64 served = m_f->model().drive(m_f->fixture().userId(), "quilm")->currentSize;
        QCOMPARE(served, before + 300000);
        // No longer the stale figure from before the run. Exactly the served one only when the port's own "addEntry"
        // came before the refresh: arriving after it, the feed counts the upload a second time until the next one.
        QTRY_VERIFY_WITH_TIMEOUT(drive->getCurrentSize() >= served, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_f->recorder().lines.lastIndexOf("updateSpaceLeftProgress()")
                > m_f->recorder().lines.indexOf("syncFinished()"),
            30000);
    }

    // A full drive holds the uploads back while a download goes on, and the run does not wait for space: the
    // uploads it could not send are let go once they are all that is left.
    void fullDriveParksUploads()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::ScheduledMethod);
        const QString rootId = a->getSnapshot()->getFolderId();
        const QString docId = m_f->model().addDocument(rootId, "d.txt", "down");
        const QString userId = m_f->fixture().userId();
        m_f->model().setDriveQuota(userId, "quilm", 100);
        m_f->model().setDriveCurrentSize(userId, "quilm", 101);
        m_f->reloadProfile();
        m_f->service().inject(DevMatch::rest("GET", "/v1/documents/*"), DevFault::held(), 1);
        QSignalSpy held(&m_f->service(), &DevService::requestHeld);
        m_f->onSyncThread([&] {
            c()->sendRequest(new SyncRequestDownload(c()->getClient(), m_f->user(), a, "d.txt", nullptr, 4, QDateTime(),
                QDateTime(), rootId, docId, QString(), 1, a->getSnapshot()->getRoot(), false));
            // Planned behind the download: it waits for its turn, then for space.
            SyncRequest* later = upload(a, "u.txt");
            c()->getNormalRequests()->append(later);
            c()->sendRequest(later);
        });
        QVERIFY(held.wait(20000));
        m_f->service().releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(a->getPath() + "/d.txt"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_f->recorder().lines.contains("driveIsFull(A)"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(m_f->recorder().lines.contains("syncFinished()"), 30000);
        int parked = -1;
        bool paused = false;
        m_f->onSyncThread([&] {
            parked = c()->getPausedUploads()->size();
            paused = c()->isUploadsPaused();
        });
        QCOMPARE(parked, 0);
        QVERIFY(paused);
        QCOMPARE(m_f->fixture().answered(DevMatch::rest("POST", "/v1/documents/*")).size(), 0);
    }

    // Where the user's settings come from: the database, an old settings file (moved into the database) or
    // nowhere yet (a first login on this computer).
    void userSettings_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("expectSignals");
        QTest::newRow("database") << "database" << QStringList { "loadUserInformationComplete(true)" };
        QTest::newRow("first login") << "nothing" << QStringList { "loadUserInformationComplete(true)" };
        QTest::newRow("old settings file") << "file"
                                           << QStringList { "migratingToDatabase(true)", "migratingToDatabase(false)",
                                                  "loadUserInformationComplete(false)" };
    }

    void userSettings()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, expectSignals);
        if (source == "file") {
            const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            QVERIFY(QDir().mkpath(data));
            const QString path = data + "/user.xml";
            QFile::remove(path);
            QVERIFY(QFile::copy(QStringLiteral(VELLUMO_TEST_DATA "/../../store/data/legacy_user_nofolders.xml"), path));
            m_f->user()->setFilepath(path);
        }
        bool stored = false;
        m_f->onSyncThread([&] {
            if (source != "database")
                UserManager::removeCurrentUser();
        });
        c()->loadUserSettings();
        QTRY_COMPARE(m_f->recorder().lines, expectSignals);
        m_f->onSyncThread([&] {
            User probe;
            stored = UserManager::loadUser(&probe);
        });
        QVERIFY(stored);
        QCOMPARE(m_f->folderModel().calls, QStringList { "setup" });
    }

    void logout()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::HotsyncMethod);
        // Taken before the logout, which may free the folder at any time after it.
        QPointer<SyncFolder> released(a);
        bool inactivated = true;
        m_f->onSyncThread([&] {
            c()->startSyncFolder(a);
            c()->logOut();
            inactivated = a->isInactivated();
        });
        QVERIFY(!inactivated);
        QTRY_COMPARE(m_f->recorder().lines.value(m_f->recorder().lines.size() - 1), QStringLiteral("logoutComplete()"));
        QCOMPARE(m_f->recorder().count("logoutComplete()"), 1);
        QCOMPARE(m_f->user()->getFolderCount(), 0);
        // A logout stop inactivates nothing; the folders themselves are released.
        QTRY_VERIFY(released.isNull());
        QCOMPARE(c()->getState(), int(SyncController::IDLE));
        bool gone = false;
        m_f->onSyncThread([&] { gone = !c()->getAnalyzer() && !c()->getRemoteManager() && !c()->getRemoteWatcher(); });
        QVERIFY(gone);
    }
};

QTEST_MAIN(TestSyncController)
#include "tst_synccontroller.moc"
