/*
 * Runs RenameRequest objects against the development service and checks both the signal each one
 * raises and the name the service model holds afterwards. Request and client are joined by
 * signals, so the central test keeps two renames open at once and makes their answers arrive in
 * the opposite order. The favourite tests differ in one step, createVellumoSnapshot(), which
 * decides whether a request goes out. Spies are attached before execute(), because a failure can
 * be raised within that call.
 */
#include "core/cloudprofile.h"
#include "service/renamerequest.h"
#include "service/vellumounthreaded.h"
#include "sync/syncfolder.h"
#include "tests/common/portsupport.h"
#include "tests/common/servicefixture.h"

#include <QTemporaryDir>
#include <QtTest>

// The one-shot rename for the drop-upload model against the development service: the plain and favourite
// variants, and that each request takes the answer to its own call only.
class TestRenameRequest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServiceFixture> m_fixture;
    // Serves all tests as the local side of their SyncFolder and is deleted with the test object.
    QTemporaryDir m_dir;

    DevModel& model() { return m_fixture->service().model(); }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // QSignalSpy stores arguments as QVariant, so both types must be known to the meta-type
        // system before the first spy is made.
        qRegisterMetaType<RenameRequest*>();
        qRegisterMetaType<RenameRequest::errorCode>();
    }

    void init()
    {
        m_fixture = std::make_unique<ServiceFixture>();
        QVERIFY(m_fixture->start());
        portsupport::loadProfile(m_fixture->service(), m_fixture->userId());
    }

    void cleanup()
    {
        m_fixture.reset();
        CloudProfile::getInstance()->clear();
    }

    // The first call answers last, and the second fails: neither takes the other's outcome.
    void concurrentRenamesKeepTheirAnswers()
    {
        const QString root = m_fixture->rootId(QStringLiteral("quilm"));
        const QString first = model().addDocument(root, QStringLiteral("one.txt"), "1");
        const QString second = model().addDocument(root, QStringLiteral("two.txt"), "2");
        SyncFolder folder(m_dir.path(), QStringLiteral("quilm://"));
        const DevMatch rename = DevMatch::soap(QStringLiteral("renameDocument"));
        // Both faults match the same operation and serve one call each, in the order they were
        // injected: the first rename is held back, the second gets the 404.
        m_fixture->service().inject(rename, DevFault::held(), 1);
        m_fixture->service().inject(rename, DevFault::replyWith(404, "<r><error code=\"404\"/></r>"), 1);

        // The last argument picks the kind of object: false renames a document, true a folder, as
        // in folderRename().
        RenameRequest a(&m_fixture->client(), &folder, nullptr, nullptr, nullptr, root, first, "uno.txt", false);
        RenameRequest b(&m_fixture->client(), &folder, nullptr, nullptr, nullptr, root, second, "dos.txt", false);
        QSignalSpy aDone(&a, &RenameRequest::documentRenameFinished);
        QSignalSpy aFailed(&a, &RenameRequest::renameFailed);
        QSignalSpy bDone(&b, &RenameRequest::documentRenameFinished);
        QSignalSpy bFailed(&b, &RenameRequest::renameFailed);
        a.execute();
        // The second request must not start before the first has been caught, or the two faults
        // would land on the wrong requests.
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->service().heldRequests().size(), 1, 20000);
        b.execute();
        QTRY_COMPARE_WITH_TIMEOUT(bFailed.size(), 1, 20000);
        // The second signal argument carries the reason. RenameRefused means the service said no;
        // RenameNotIssued, used further down, means no request was sent.
        QCOMPARE(bFailed.first().at(1).value<RenameRequest::errorCode>(), RenameRequest::RenameRefused);
        // The first request is still open here and must have ignored the failure meant for the
        // other.
        QCOMPARE(aFailed.size() + aDone.size(), 0);
        // Lets the held call be answered normally, long after the other has finished.
        QVERIFY(m_fixture->service().release(m_fixture->service().heldRequests().first()));
        QTRY_COMPARE_WITH_TIMEOUT(aDone.size(), 1, 20000);
        // The signal names its sender, which tells the two requests apart for a receiver connected
        // to both.
        QCOMPARE(aDone.first().first().value<RenameRequest*>(), &a);
        QCOMPARE(aFailed.size(), 0);
        QCOMPARE(bDone.size(), 0);
        QCOMPARE(bFailed.size(), 1);
        // The model confirms the signals: one.txt became uno.txt, while the refused rename left
        // two.txt as it was.
        QCOMPARE(model().document(first)->name, QStringLiteral("uno.txt"));
        QCOMPARE(model().document(second)->name, QStringLiteral("two.txt"));
    }

    void folderRename()
    {
        const QString root = m_fixture->rootId(QStringLiteral("quilm"));
        const QString id = model().createFolder(root, QStringLiteral("Old"));
        SyncFolder folder(m_dir.path(), QStringLiteral("quilm://"));
        RenameRequest r(&m_fixture->client(), &folder, nullptr, nullptr, nullptr, root, id, "New", true);
        QSignalSpy done(&r, &RenameRequest::folderRenameFinished);
        r.execute();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 20000);
        QCOMPARE(model().folder(id)->name, QStringLiteral("New"));
    }

    // Without the share's cloud-side snapshot there is no favourite id: nothing is sent and the rename fails.
    void favouriteWithoutSnapshotFails()
    {
        SyncFolder folder(
            m_dir.path(), QStringLiteral("Favorites://Share"), QStringLiteral("fav1"), SyncFolder::UpdateFavorite);
        // Makes the starting point explicit: a favourite folder that has no snapshot yet.
        QVERIFY(folder.isFavoriteFolder());
        QVERIFY(!folder.getVellumoSnapshot());
        RenameRequest r(&m_fixture->client(), &folder, nullptr, nullptr, nullptr, "f1", "d1", "x.txt", false);
        QSignalSpy failed(&r, &RenameRequest::renameFailed);
        // The fixture's own start may have left requests in the log, so the check compares with
        // this count and not with zero.
        const int before = m_fixture->service().requests().size();
        r.execute();
        // No waiting here: the failure must already have been raised when execute() returns.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(1).value<RenameRequest::errorCode>(), RenameRequest::RenameNotIssued);
        QCOMPARE(m_fixture->service().requests().size(), before);
    }

    void favouriteRenameGoesToTheShare()
    {
        SyncFolder folder(
            m_dir.path(), QStringLiteral("Favorites://Share"), QStringLiteral("fav1"), SyncFolder::UpdateFavorite);
        QVERIFY(folder.createVellumoSnapshot());
        RenameRequest r(&m_fixture->client(), &folder, nullptr, nullptr, nullptr, "f1", "d1", "x.txt", false);
        QSignalSpy failed(&r, &RenameRequest::renameFailed);
        r.execute();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000); // the service knows no such favourite
        // A favourite's document is renamed by a PUT, unlike the renameDocument call used for the
        // plain drive.
        const QList<DevRequestLog::Record> sent = m_fixture->answered(DevMatch::rest("PUT", "/v1/users/*"));
        QCOMPARE(sent.size(), 1);
        // The path is put together from the user id, the favourite id of the SyncFolder and the
        // folder and document ids given to the request, in this order: fav1, f1, d1.
        QCOMPARE(sent.first().request.path,
            QStringLiteral("/v1/users/%1/favorites/fav1/f1/documents/d1").arg(m_fixture->userId()));
    }
};

QTEST_GUILESS_MAIN(TestRenameRequest)
#include "tst_renamerequest.moc"
