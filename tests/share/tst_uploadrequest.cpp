/*
 * Runs UploadRequest jobs against a development service held by TransferFixture and checks both
 * ends: the signals a job emits, and the requests and documents the service has recorded. Each
 * data row gets a new fixture from init(), while cleanup() also empties the process-wide caches. A
 * test usually prepares folders in the service's model, loads the drive tree through the client,
 * then builds a job and lets outcome() turn its signals into a string to compare. Faults injected
 * into the service before the job starts produce the error cases.
 */
#include "core/cloudfoldercache.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "service/createpathrequest.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "sync/syncfolder.h"
#include "tests/common/transferfixture.h"
#include "ui/share/uploadrequest.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// QSignalSpy stores signal arguments as QVariants, which works only for types known to the
// meta-type system. These declarations make that possible, and initTestCase() registers the types
// at run time.
Q_DECLARE_METATYPE(UploadRequest*)
Q_DECLARE_METATYPE(UploadRequest::errorCode)

// The drop upload job against the development service: where a plan step's file goes, the path it has created
// first, and the one failure code each way of failing ends in.
class TestUploadRequest : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> m_f;
    VellumoUnthreaded& client() { return m_f->client(); }
    DevModel& model() { return m_f->service().model(); }
    // Asks the model directly, so no request is sent and the counts below stay untouched. With
    // create set to false the lookup leaves the model as it is, which lets a test find out whether
    // the job itself made the folder.
    QString folderAt(const QString& cloudPath, bool create = true)
    {
        return model().folderIdByCloudPath(m_f->userId(), cloudPath, create);
    }
    // Counts every answered newFolder call since the fixture started, refused ones included. Tests
    // therefore take the value before the job and compare the difference.
    int creations() { return m_f->fixture().answered(DevMatch::soap(QStringLiteral("newFolder"))).size(); }
    // The fixture is new for each row, so tests compare this count directly, with no earlier value
    // to subtract.
    int uploads()
    {
        return m_f->fixture()
            .answered(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/documents/*")))
            .size();
    }

    // Fetches the folder tree below the root through the client and waits until the answer has
    // been dispatched. Folders that a job should find already there must be in the model before
    // this call, as target() and folderExists() arrange.
    void cacheDriveTree()
    {
        std::unique_ptr<VellumoRequest> r(client().getFoldersXML(QStringLiteral("quilm"), m_f->rootId(), QString()));
        QVERIFY(m_f->fixture().dispatched(r.get()));
    }

    // Runs the job to its end: "finished", or "failed N".
    static QString outcome(UploadRequest* job)
    {
        // Both spies are attached before the job starts, because a job can report before
        // executeOnce() returns, as unopenableFile() shows.
        QSignalSpy finished(job, &UploadRequest::uploadFinished);
        QSignalSpy failed(job, &UploadRequest::uploadFailed);
        job->executeOnce();
        // The event loop runs only if nothing has been reported yet. After 20 seconds without a
        // report the result is a null string, which equals none of the expected outcomes.
        if (finished.isEmpty() && failed.isEmpty()
            && !QTest::qWaitFor([&] { return !finished.isEmpty() || !failed.isEmpty(); }, 20000))
            return QString();
        // One more pass through the event loop lets a second, queued report arrive before the
        // reports are counted.
        QTest::qWait(0);
        // Finishing and failing exclude each other. A job that did both would give "reported 2
        // times" and so fail the comparison in the calling test.
        if (finished.size() + failed.size() != 1)
            return QStringLiteral("reported %1 times").arg(finished.size() + failed.size());
        // The second argument of uploadFailed is the error code, so a failure with code 0 reads
        // "failed 0".
        return finished.isEmpty() ? QStringLiteral("failed %1").arg(failed.first().at(1).toInt())
                                  : QStringLiteral("finished");
    }

private slots:
    void initTestCase()
    {
        // Test mode moves the standard paths to separate locations, so that a run does not touch
        // the user's own data. It has to be set before any path is asked for.
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<UploadRequest*>();
        qRegisterMetaType<UploadRequest::errorCode>();
        qRegisterMetaType<CreatePathRequest*>();
        Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    }

    void init()
    {
        m_f = std::make_unique<TransferFixture>();
        QVERIFY(m_f->start());
        // Documents exists before any test body runs, so targets below it have a folder to start
        // from.
        folderAt(QStringLiteral("quilm://Documents"));
    }

    // The caches are singletons that outlive the fixture. Folders remembered from one service
    // would otherwise still be there when the next row starts with a new one.
    void cleanup()
    {
        m_f.reset();
        CloudFolderCache::getInstance()->clear();
        CloudProfile::getInstance()->clear();
    }

    void target_data()
    {
        QTest::addColumn<QString>("folderPath"); // the drop folder's local path below the temporary folder
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("cloudFolder");
        QTest::addColumn<QString>("name");
        // What getPath() returns after the run: the step without the dropped folder's own name, so
        // "Trip/2019/a.jpg" becomes "2019/a.jpg".
        QTest::addColumn<QString>("rewritten");
        QTest::newRow("dropped folder, two levels") << "Trip"
                                                    << "Trip/2019/a.jpg"
                                                    << "quilm://Documents/Dropped Files/Trip/2019"
                                                    << "a.jpg"
                                                    << "2019/a.jpg";
        QTest::newRow("dropped folder, top level") << "Trip"
                                                   << "Trip/b.jpg"
                                                   << "quilm://Documents/Dropped Files/Trip"
                                                   << "b.jpg"
                                                   << "b.jpg";
        // A single file takes none of its local directories along: "single/c.txt" lands as "c.txt"
        // directly in the target.
        QTest::newRow("single file into the target itself") << ""
                                                            << "single/c.txt"
                                                            << "quilm://Documents/Dropped Files"
                                                            << "c.txt"
                                                            << "single/c.txt";
    }

    // The step's directories are created below the target (one path creation, then the upload of the same
    // file under its own name).
    void target()
    {
        QFETCH(QString, folderPath);
        QFETCH(QString, step);
        QFETCH(QString, cloudFolder);
        QFETCH(QString, name);
        QFETCH(QString, rewritten);
        // Drops the first part of the step, since folderPath is put in front again in the next
        // statement: "Trip/2019/a.jpg" gives "2019/a.jpg", written to Trip/2019/a.jpg below the
        // temporary folder.
        const QString local = folderPath.isEmpty() ? step : step.section('/', 1);
        const QString file = m_f->writeFile((folderPath.isEmpty() ? QString() : folderPath + "/") + local, "content");
        // The target is made before the tree is loaded, so that the job has to create only the
        // levels below it.
        folderAt(QStringLiteral("quilm://Documents/Dropped Files"));
        cacheDriveTree();
        SyncFolder folder(folderPath.isEmpty() ? QString() : m_f->dir() + "/" + folderPath,
            QStringLiteral("quilm://Documents/Dropped Files"));
        // A step of a dropped folder begins with that folder's name, whereas a single file is
        // passed with its full local path.
        const QString path = folderPath.isEmpty() ? file : step;
        const int before = creations();
        UploadRequest job(&client(), &folder, path, QStringLiteral("quilm://Documents/Dropped Files/"), nullptr);
        QCOMPARE(outcome(&job), QStringLiteral("finished"));
        QCOMPARE(job.getPath(), folderPath.isEmpty() ? file : rewritten);
        QCOMPARE(job.getUploadName(), name);
        QCOMPARE(job.getLocalFile(), file);
        // Looks the folder up without creating it; an empty id would mean that the job had not
        // made it.
        const QString id = folderAt(cloudFolder, false);
        QVERIFY(!id.isEmpty());
        QCOMPARE(job.getFolderId(), id);
        QVERIFY(model().documentByName(id, name));
        QCOMPARE(uploads(), 1);
        // With the file going into the target itself there is nothing to create, and the job ends
        // without a path request.
        const bool deeper = cloudFolder != QLatin1String("quilm://Documents/Dropped Files");
        QCOMPARE(bool(job.getRequest()), deeper);
        // One newFolder call is expected per level below the target. The target's own path has
        // three slashes, so ".../Dropped Files/Trip/2019" with five gives 5 - 3 = 2 calls, and the
        // target itself gives 0.
        QCOMPARE(creations() - before, cloudFolder.count('/') - 3);
    }

    // Names that would lead out of the dropped folder or are no plain names fail the step; nothing is sent.
    void unsafePathsReadNothing_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("up and out") << "Trip/../../x";
        QTest::newRow("dot folder") << "Trip/./x";
        QTest::newRow("empty part") << "Trip//x";
    }

    void unsafePathsReadNothing()
    {
        QFETCH(QString, step);
        // Both files exist, so that a failure comes from the form of the step and not from an
        // absent file: to the file system "Trip/./x" and "Trip//x" would both name Trip/x.
        m_f->writeFile(QStringLiteral("x"), "outside");
        m_f->writeFile(QStringLiteral("Trip/x"), "inside");
        cacheDriveTree();
        SyncFolder folder(m_f->dir() + QStringLiteral("/Trip"), QStringLiteral("quilm://Documents"));
        const int before = creations();
        UploadRequest job(&client(), &folder, step, QStringLiteral("quilm://Documents/"), nullptr);
        QCOMPARE(outcome(&job), QStringLiteral("failed 0"));
        QCOMPARE(uploads(), 0);
        QCOMPARE(creations(), before);
    }

    // The file exists and the SyncFolder has a cloud path, but the target handed to the job is
    // empty. The job must fail on that argument and not fall back to the folder's path.
    void emptyTargetFails()
    {
        SyncFolder folder(QString(), QStringLiteral("quilm://Documents"));
        UploadRequest job(&client(), &folder, m_f->writeFile("a", "a"), QString(), nullptr);
        QCOMPARE(outcome(&job), QStringLiteral("failed 0"));
        QCOMPARE(uploads(), 0);
    }

    // A file that cannot be opened fails at once, before any progress.
    void unopenableFile()
    {
        cacheDriveTree();
        SyncFolder folder(QString(), QStringLiteral("quilm://Documents"));
        UploadRequest job(
            &client(), &folder, m_f->dir() + "/missing.txt", QStringLiteral("quilm://Documents/"), nullptr);
        QSignalSpy progress(&job, &UploadRequest::uploadProgress);
        QSignalSpy failed(&job, &UploadRequest::uploadFailed);
        // Called directly and not through outcome(), whose event loop would also let a late
        // failure pass.
        job.executeOnce();
        QCOMPARE(failed.size(), 1); // before executeOnce returned
        QCOMPARE(failed.first().at(1).toInt(), int(UploadRequest::FILE_NOT_FOUND));
        QCOMPARE(progress.size(), 0);
    }

    // Status, body and error header make up the faked reply to the upload; with dropConnection
    // set, the connection is cut instead and the other three are not used.
    void failureCodes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("errorHeader");
        QTest::addColumn<bool>("dropConnection");
        QTest::addColumn<int>("code");
        // A server error also counts as a lost connection; the service's words come first.
        QTest::newRow("term too long") << 500 << QByteArray("Term too long") << QByteArray() << false
                                       << int(UploadRequest::TERM_TOO_LONG);
        QTest::newRow("connection lost") << 0 << QByteArray() << QByteArray() << true
                                         << int(UploadRequest::CONNECTION_LOST);
        // The status alone does not decide: 403 with error code 7101 in the header is the write
        // lock, while the same 403 without it is a plain failed upload, as the next row shows.
        QTest::newRow("write-locked") << 403 << QByteArray() << QByteArray("7101") << false
                                      << int(UploadRequest::DRIVE_WRITE_LOCKED);
        QTest::newRow("refused without the write lock")
            << 403 << QByteArray() << QByteArray() << false << int(UploadRequest::UPLOAD_FAILED);
    }

    // Each failure of the job's own upload is reported once, with one code; a failure of another job's upload
    // is not reported by this one.
    void failureCodes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, errorHeader);
        QFETCH(bool, dropConnection);
        QFETCH(int, code);
        cacheDriveTree();
        // Injected without a count, either fault has to be used up by the first upload, because
        // the second one further down must succeed.
        if (dropConnection)
            m_f->service().inject(
                DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/documents/*")), DevFault::dropAfter(0));
        else
            m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/documents/*")),
                DevFault::replyWith(status, body,
                    errorHeader.isEmpty() ? QList<QPair<QByteArray, QByteArray>>()
                                          : QList<QPair<QByteArray, QByteArray>> { { "X-Error-Code", errorHeader } }));
        SyncFolder folder(QString(), QStringLiteral("quilm://Documents"));
        UploadRequest failing(
            &client(), &folder, m_f->writeFile("a.txt", "a"), QStringLiteral("quilm://Documents/"), nullptr);
        QCOMPARE(outcome(&failing), QStringLiteral("failed %1").arg(code));
        // The next upload goes through; the first job hears nothing of it, the second nothing of the first.
        UploadRequest other(
            &client(), &folder, m_f->writeFile("b.txt", "b"), QStringLiteral("quilm://Documents/"), nullptr);
        // Attached after the first job has reported, so the count starts at 0. That job is still
        // alive and shares the client with the second, which is what could make it hear a foreign
        // result.
        QSignalSpy firstAgain(&failing, &UploadRequest::uploadFailed);
        QCOMPARE(outcome(&other), QStringLiteral("finished"));
        QCOMPARE(firstAgain.size(), 0);
    }

    void folderExists_data()
    {
        QTest::addColumn<QString>("target");
        // How many newFolder calls in a row are answered with 409 before the service accepts one.
        QTest::addColumn<int>("faults");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("landsIn"); // cloud folder of the document; empty: none
        // Counts refused and accepted newFolder calls together. Two refusals and one success make
        // 3; a first attempt with three further tries, all refused, makes 4.
        QTest::addColumn<int>("creations");
        // The walk had reached Documents: the file goes there.
        QTest::newRow("reached a folder") << "quilm://Documents/New/" << 1 << "finished"
                                          << "quilm://Documents" << 1;
        // Nothing reached: the path creation is tried again, three times at most.
        QTest::newRow("nothing reached, then created") << "quilm://New/" << 2 << "finished"
                                                       << "quilm://New" << 3;
        QTest::newRow("nothing reached, given up") << "quilm://New/" << 10 << "failed 0"
                                                   << "" << 4;
    }

    void folderExists()
    {
        QFETCH(QString, target);
        QFETCH(int, faults);
        QFETCH(QString, outcome);
        QFETCH(QString, landsIn);
        QFETCH(int, creations);
        folderAt(QStringLiteral("quilm://Documents"));
        cacheDriveTree();
        // The fetched local variable creations hides the method of that name, hence this->;
        // outcome is qualified below for the same reason.
        const int before = this->creations();
        const int rule = m_f->service().inject(
            DevMatch::soap(QStringLiteral("newFolder")), DevFault::replyWith(409, "409"), faults);
        SyncFolder folder(QString(), target);
        UploadRequest job(&client(), &folder, m_f->writeFile("e.txt", "e"), target, nullptr);
        QCOMPARE(TestUploadRequest::outcome(&job), outcome);
        // The row that gives up uses four of its ten refusals, so the rule is still active here
        // and is taken out by its id.
        m_f->service().removeFault(rule);
        QCOMPARE(this->creations() - before, creations);
        if (!landsIn.isEmpty())
            QVERIFY(model().documentByName(folderAt(landsIn, false), QStringLiteral("e.txt")));
    }

    // Aborted while its path is created, the job reports nothing and leaves no request behind.
    void abortDuringPathCreation()
    {
        cacheDriveTree();
        // The service accepts the newFolder call but withholds the answer, which keeps the job
        // inside its path creation until releaseAll().
        m_f->service().inject(DevMatch::soap(QStringLiteral("newFolder")), DevFault::held());
        SyncFolder folder(QString(), QStringLiteral("quilm://Documents"));
        auto job = std::make_unique<UploadRequest>(
            &client(), &folder, m_f->writeFile("h.txt", "h"), QStringLiteral("quilm://Held/"), nullptr);
        QSignalSpy finished(job.get(), &UploadRequest::uploadFinished);
        QSignalSpy failed(job.get(), &UploadRequest::uploadFailed);
        job->executeOnce();
        // The abort must hit a request that is already under way, so the test first waits until
        // the service really holds it.
        QTRY_COMPARE_WITH_TIMEOUT(m_f->service().heldRequests().size(), 1, 20000);
        // A QPointer turns null when its object is deleted, so it can show that the request is
        // gone without touching it.
        QPointer<CreatePathRequest> pathRequest = job->getRequest();
        QVERIFY(pathRequest);
        job->abort();
        // The deletion may wait for the event loop, which this macro keeps running while it
        // checks.
        QTRY_VERIFY(!pathRequest);
        // The withheld answer is let go only after the abort. Arriving late, it must neither make
        // the job report nor start the upload.
        m_f->service().releaseAll();
        QCoreApplication::processEvents();
        QCOMPARE(finished.size() + failed.size(), 0);
        QCOMPARE(uploads(), 0);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestUploadRequest)
#include "tst_uploadrequest.moc"
