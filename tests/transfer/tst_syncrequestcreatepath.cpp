/*
 * Runs SyncRequestCreatePath against a development service and compares what it leaves in three
 * places: the folders in the service's model, the folder id in the snapshot and the row in
 * syncfolder_table. The table-driven createPath() prepares the cloud, may change the answer to
 * getFolderXML, runs the request and checks its one outcome signal, the number of newFolder calls
 * and the stored id. abortWhileResolving() holds that same answer back, so that the abort lands
 * while it is outstanding. Both need init() to have started the fixture and reset the database for
 * its user.
 */
#include "core/cloudfoldercache.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/sqmanager.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "tests/common/transferfixture.h"
#include "transfer/syncrequestcreatepath.h"

#include <QDir>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

// Making a sync folder's whole cloud path exist and keeping the id of its last folder as the folder's root id,
// against the development service.
class TestSyncRequestCreatePath : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // QtTest calls init() and cleanup() around every data row, so each row works on a fixture of
    // its own; the pointer is still empty in initTestCase().
    std::unique_ptr<TransferFixture> m_f;

    DevModel& model() { return m_f->service().model(); }
    QString folderAt(const QString& path, bool create)
    {
        return model().folderIdByCloudPath(m_f->userId(), path, create);
    }
    // The folder id stored in the sync folder's row, "" when there is no row.
    static QString storedFolderId(const QString& localPath)
    {
        QSqlQuery q(sqManager::getInstance()->database());
        q.prepare(QStringLiteral("SELECT folder_id FROM syncfolder_table WHERE local_path = ?"));
        q.addBindValue(localPath);
        // value(0) may be read once exec() has succeeded and next() stands on a row; if either
        // fails the result is a null string, which isEmpty() also reports as empty.
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        qRegisterMetaType<SyncRequest*>("SyncRequest*");
        Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    }

    void init()
    {
        m_f = std::make_unique<TransferFixture>();
        QVERIFY(m_f->start());
        // The reset takes the user id from the fixture, so the fixture is started first.
        QVERIFY(testsupport::resetDatabase({ m_f->userId().toInt() }));
    }

    void cleanup()
    {
        m_f.reset();
        // The cache is a singleton that outlives the fixture; what it holds from one row's service
        // would otherwise still be there for the next row.
        CloudFolderCache::getInstance()->clear();
    }

    void createPath_data()
    {
        QTest::addColumn<QString>("cloudPath");
        QTest::addColumn<QString>("existing"); // made on the service beforehand
        QTest::addColumn<int>("fault"); // 0 none, 1 tree fetch refused, 2 connection drops, 3 creation conflict
        QTest::addColumn<QString>("outcome");
        // Counts the newFolder calls the service answered, refused ones included: the conflict row
        // expects 1 although it fails.
        QTest::addColumn<int>("creations");
        // Top and Sync are both missing, so each takes one newFolder call; in the next row Top
        // exists and one call is left.
        QTest::newRow("two missing levels") << "quilm://Top/Sync"
                                            << "" << 0 << "complete" << 2;
        QTest::newRow("second level missing") << "quilm://Top/Sync"
                                              << "quilm://Top" << 0 << "complete" << 1;
        QTest::newRow("all there: the id is still stored") << "quilm://Top/Sync"
                                                           << "quilm://Top/Sync" << 0 << "complete" << 0;
        // Code 4 stands for the missing drive; a write lock would give 3.
        QTest::newRow("unknown drive: not a write lock") << "nodrive://Sync"
                                                         << "" << 0 << "failed 4" << 0;
        QTest::newRow("tree fetch refused") << "quilm://Top/Sync"
                                            << "" << 1 << "failed 1" << 0;
        QTest::newRow("connection lost") << "quilm://Top/Sync"
                                         << "" << 2 << "failed 2" << 0;
        QTest::newRow("made by another client meanwhile: not a write lock") << "quilm://Top/Sync"
                                                                            << "quilm://Top" << 3 << "failed 6" << 1;
    }

    void createPath()
    {
        QFETCH(QString, cloudPath);
        QFETCH(QString, existing);
        QFETCH(int, fault);
        QFETCH(QString, outcome);
        QFETCH(int, creations);
        // The folder is made in the model directly, so it neither uses up the fault injected below
        // nor counts as a newFolder call.
        if (!existing.isEmpty())
            folderAt(existing, true);
        // Fault 3 answers with a valid tree holding the root folder alone. Top then looks missing
        // although it exists, and the request's first newFolder call runs into it.
        if (fault == 1)
            m_f->service().inject(DevMatch::soap(QStringLiteral("getFolderXML")),
                DevFault::replyWith(404, "<r><error code=\"404\"/></r>"));
        else if (fault == 2)
            m_f->service().inject(DevMatch::soap(QStringLiteral("getFolderXML")), DevFault::dropAfter(0));
        else if (fault == 3)
            // A tree listed before another client made the folder: the creation meets the folder on the service.
            m_f->service().inject(DevMatch::soap(QStringLiteral("getFolderXML")),
                DevFault::replyWith(200,
                    ("<e><b><getFolderXMLResponse><fs:folder id=\"" + m_f->rootId()
                        + "\" name=\"\"/>"
                          "</getFolderXMLResponse></b></e>")
                        .toUtf8(),
                    {}, "text/xml"));
        const QString local = m_f->dir() + QStringLiteral("/sync");
        QVERIFY(QDir().mkpath(local));
        SyncFolder folder(local, cloudPath);
        folder.setName(QStringLiteral("Sync"));

        // Declared after the folder, so it is destroyed first and its pointer to the folder stays
        // valid throughout.
        SyncRequestCreatePath request(&m_f->client(), &folder);
        QCOMPARE(request.getRequestType(), SyncRequest::CREATE_ROOT);
        QVERIFY(request.getPath().isEmpty());
        QSignalSpy complete(&request, &SyncRequest::syncRequestComplete);
        QSignalSpy failed(&request, &SyncRequest::syncRequestFailed);
        // True says that the request has started, not that it will succeed: even the unknown drive
        // is reported later, by signal.
        QVERIFY(request.execute());
        QTRY_COMPARE_WITH_TIMEOUT(complete.size() + failed.size(), 1, 20000);
        const QString actual = complete.isEmpty() ? QStringLiteral("failed %1").arg(int(request.getErrorCode()))
                                                  : QStringLiteral("complete");
        QCOMPARE(actual, outcome);
        QCOMPARE(m_f->fixture().answered(DevMatch::soap(QStringLiteral("newFolder"))).size(), creations);
        if (complete.isEmpty()) {
            QCOMPARE(request.getRequestState(), int(SyncRequest::StateFailed));
            QVERIFY(storedFolderId(local).isEmpty());
            return;
        }
        // Looked up with create off, so the check cannot make the folder it is looking for.
        const QString id = folderAt(cloudPath, false);
        QVERIFY(!id.isEmpty());
        QCOMPARE(request.getRequestState(), int(SyncRequest::StateCompleted));
        QCOMPARE(folder.getSnapshot()->getFolderId(), id);
        QCOMPARE(storedFolderId(local), id);
        // Nothing more arrives once the outcome is out.
        QTest::qWait(50);
        QCOMPARE(complete.size() + failed.size(), 1);
    }

    // An abort while the path is being resolved stops silently: no signal, nothing stored.
    void abortWhileResolving()
    {
        m_f->service().inject(DevMatch::soap(QStringLiteral("getFolderXML")), DevFault::held());
        // The spy exists before execute(), so the signal for the held request cannot be missed.
        QSignalSpy held(&m_f->service(), &DevService::requestHeld);
        const QString local = m_f->dir() + QStringLiteral("/sync");
        SyncFolder folder(local, QStringLiteral("quilm://Top"));
        auto* request = new SyncRequestCreatePath(&m_f->client(), &folder);
        QSignalSpy complete(request, &SyncRequest::syncRequestComplete);
        QSignalSpy failed(request, &SyncRequest::syncRequestFailed);
        QVERIFY(request->execute());
        // Aborting before the service holds the call would test a request that is not yet waiting
        // for an answer.
        QVERIFY(held.wait(20000));
        request->abort(SyncRequest::SYNC_NO_ERROR);
        QCOMPARE(m_f->service().releaseAll(), 1);
        // The released answer has to run its course first; processEvents() then delivers what is
        // still queued, so a late signal would be counted below.
        QTRY_VERIFY_WITH_TIMEOUT(m_f->client().getRequests().isEmpty(), 20000);
        QCoreApplication::processEvents();
        QCOMPARE(complete.size() + failed.size(), 0);
        QVERIFY(m_f->fixture().answered(DevMatch::soap(QStringLiteral("newFolder"))).isEmpty());
        delete request;
    }
};

// Runs under a QCoreApplication without a display; its event loop drives the signals and the waits
// above.
QTEST_GUILESS_MAIN(TestSyncRequestCreatePath)
#include "tst_syncrequestcreatepath.moc"
