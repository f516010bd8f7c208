/*
 * Covers transfers that consist of a single request: small uploads, the update package and the
 * user's avatar. Each test stores or injects what the service should answer, calls one client
 * method and then checks the signal, the file on disk and the service's request log. A method that
 * cannot start returns null, and those tests also check that no request was left behind. Answers
 * arrive through the event loop, so spies may be attached after the call as long as nothing has
 * waited in between.
 */
#include "core/cloudfileinfo.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "tests/common/transferfixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

// Client, service and working directory come from one TransferFixture per test, so injected faults
// and logged requests do not carry over.
class TestSingleTransfers : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> m_f;
    VellumoUnthreaded& client() { return m_f->client(); }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Lets QSignalSpy keep the pointer that uploadComplete delivers.
        qRegisterMetaType<CloudFileInfo*>("CloudFileInfo*");
        // The id is static and outlives each fixture, so setting it once covers the complete run.
        Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    }

    void init()
    {
        m_f = std::make_unique<TransferFixture>();
        QVERIFY(m_f->start());
    }

    void cleanup() { m_f.reset(); }

    void smallUpload_data()
    {
        QTest::addColumn<int>("size");
        // An empty file is worth its own row: it must still be sent as a document and come back
        // with the MD5 of no bytes.
        QTest::newRow("empty") << 0;
        QTest::newRow("2000 bytes") << 2000;
    }

    // A small file goes up as one multipart POST; the reply's document carries the MD5 of the bytes sent.
    void smallUpload()
    {
        QFETCH(int, size);
        const QByteArray content = TransferFixture::pattern(size);
        const QString path = m_f->writeFile(QStringLiteral("small.txt"), content);
        VellumoRequest* request = client().uploadFile(path, QStringLiteral("small.txt"), m_f->rootId(), QString());
        QVERIFY(request);
        QSignalSpy complete(request, &VellumoRequest::uploadComplete);
        QVERIFY(complete.wait(20000));
        auto* info = complete.first().first().value<CloudFileInfo*>();
        // Both checksums must equal the hash of the local content: one taken from the service's
        // answer, one kept for the local file.
        QCOMPARE(info->getRemoteChecksum(), TransferFixture::md5(content));
        QCOMPARE(info->getLocalChecksum(), TransferFixture::md5(content));
        QCOMPARE(info->getFolderId(), m_f->rootId());
        // Reads the stored bytes back from the model, so a matching checksum is not the only
        // proof.
        QCOMPARE(m_f->service().model().streamData(info->getId(), QStringLiteral("1")), content);
        QCOMPARE(
            m_f->fixture().answered(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/documents/*"))).size(),
            1);
        // The spy stores just the pointer, so the object has to be deleted here. The request is
        // left to the event loop instead of being destroyed on the spot.
        delete info;
        request->deleteLater();
    }

    // A file that cannot be opened starts nothing.
    void uploadOfAMissingFile()
    {
        QVERIFY(!client().uploadFile(
            m_f->dir() + QStringLiteral("/gone"), QStringLiteral("gone"), m_f->rootId(), QString()));
        // A null result alone would not show that the client forgot the request; its list and the
        // service's log must be empty as well.
        QVERIFY(client().getRequests().isEmpty());
        QVERIFY(m_f->service().requests().isEmpty());
    }

    // The package arrives on disk; an update download thrown away halfway leaves no file and reports no success.
    void updateDownload_data()
    {
        QTest::addColumn<bool>("abortHalfway");
        QTest::newRow("whole") << false;
        QTest::newRow("aborted halfway") << true;
    }

    void updateDownload()
    {
        QFETCH(bool, abortHalfway);
        const QByteArray package = TransferFixture::pattern(400000, 2);
        const QString id = m_f->service().model().addDocument(m_f->rootId(), QStringLiteral("update.zip"), package);
        // Slows the answer down so that the abort below falls into the middle of the transfer.
        if (abortHalfway)
            m_f->service().inject(
                DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*")), DevFault::slow(16384, 20));
        const QString target = m_f->dir() + QStringLiteral("/update.zip");
        QSignalSpy done(&client(), &VellumoUnthreaded::updateFileDownloaded);
        QSignalSpy failed(&client(), &VellumoUnthreaded::downloadUpdateFailed);
        QSignalSpy progress(&client(), &VellumoUnthreaded::downloadUpdateProgress);
        std::unique_ptr<VellumoRequest> request(client().downloadUpdate(
            m_f->service().baseUrl().toString() + QStringLiteral("documents/%1/%2/1").arg(m_f->rootId(), id), target));
        QVERIFY(request);
        if (!abortHalfway) {
            QVERIFY(done.wait(20000));
            QCOMPARE(done.first().first().toString(), target);
            QCOMPARE(TransferFixture::readFile(target), package);
            return;
        }
        // 50000 of 400000 bytes on disk means the file exists and the transfer is well under way,
        // so its absence later can only come from a removal. A new QFileInfo per attempt avoids a
        // cached size.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target).size() > 50000, 20000);
        client().abortDownloadUpdate();
        // The file must be gone as soon as the abort returns.
        QVERIFY(!QFile::exists(target));
        // Waits until the aborted request's end has been delivered, then looks again: a late
        // handler must neither report success nor bring the file back.
        QVERIFY(m_f->fixture().dispatched(request.get()));
        QVERIFY(done.isEmpty());
        QVERIFY(!QFile::exists(target));
        // A second abort finds no download in progress and has to cope with that.
        client().abortDownloadUpdate();
    }

    // A newer update download takes the older one's place: the older's failure neither removes the newer's file
    // nor silences it, and the older's file does not stay behind.
    void newerUpdateDownloadOwnsItsFile()
    {
        const QByteArray package = TransferFixture::pattern(300000, 3);
        const QString id = m_f->service().model().addDocument(m_f->rootId(), QStringLiteral("update.zip"), package);
        const QString address
            = m_f->service().baseUrl().toString() + QStringLiteral("documents/%1/%2/1").arg(m_f->rootId(), id);
        const DevMatch get = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*"));
        // Times the overlap: the older request fails after 500 ms while the newer one waits 1500
        // ms for its answer, so the failure arrives when the newer download is already the current
        // one.
        DevFault failing = DevFault::replyWith(500);
        failing.latencyMs = 500;
        m_f->service().inject(get, failing, 1);
        m_f->service().inject(get, DevFault::latency(1500), 1);
        QSignalSpy done(&client(), &VellumoUnthreaded::updateFileDownloaded);
        QSignalSpy failed(&client(), &VellumoUnthreaded::downloadUpdateFailed);
        const QString older = m_f->dir() + QStringLiteral("/older.zip");
        const QString newer = m_f->dir() + QStringLiteral("/newer.zip");
        std::unique_ptr<VellumoRequest> first(client().downloadUpdate(address, older));
        // Counts just the GETs that carry credentials, so a first attempt without them does not
        // end the wait too early.
        const auto authorised = [&] {
            int n = 0;
            for (const DevRequestLog::Record& r : m_f->service().requests(get))
                n += r.request.hasHeader("Authorization") ? 1 : 0;
            return n;
        };
        // The older request must have reached the service before the newer one starts; otherwise
        // the newer could receive the 500.
        QTRY_COMPARE_WITH_TIMEOUT(authorised(), 1, 20000);
        std::unique_ptr<VellumoRequest> second(client().downloadUpdate(address, newer));
        QVERIFY(done.wait(20000));
        QCOMPARE(done.first().first().toString(), newer);
        QCOMPARE(TransferFixture::readFile(newer), package);
        QVERIFY(!QFile::exists(older));
        // The replaced download's failure is not reported at all, so a receiver does not take it
        // for a failure of the newer one.
        QCOMPARE(failed.size(), 0);
    }

    void updateDownloadIntoAMissingFolder()
    {
        // The target file cannot be created, so the call returns null before a request is made.
        QVERIFY(!client().downloadUpdate(
            m_f->service().baseUrl().toString(), m_f->dir() + QStringLiteral("/no/such/dir/u.zip")));
        QVERIFY(client().getRequests().isEmpty());
    }

    // The avatar is stream ":avatar_x48.png" version 1 of the picture document; an empty id asks for nothing.
    void avatar()
    {
        QVERIFY(!client().getUserAvatar(QString()));
        QVERIFY(m_f->service().requests().isEmpty());
        // The length is given so that exactly the 8 signature bytes are taken. What follows is a
        // test pattern and no real picture, so the bytes have to be passed on undecoded.
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + TransferFixture::pattern(300);
        const QString id = m_f->service().model().addDocument(m_f->rootId(), QStringLiteral("me.png"), png);
        QSignalSpy avatar(&client(), &VellumoUnthreaded::getAvatar);
        std::unique_ptr<VellumoRequest> request(client().getUserAvatar(id));
        QVERIFY(request);
        QVERIFY(avatar.wait(20000));
        QCOMPARE(avatar.first().first().toByteArray(), png);
        const QList<DevRequestLog::Record> asked
            = m_f->fixture().answered(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*")));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().request.path, QStringLiteral("/v1/documents/%1/:avatar_x48.png/1").arg(id));
    }

    // A refused picture is no refused login: the avatar fails and nobody is asked to log in again.
    void refusedAvatarKeepsTheLogin()
    {
        const QString id = m_f->service().model().addDocument(m_f->rootId(), QStringLiteral("me.png"), "png");
        m_f->service().inject(
            DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*")), DevFault::replyWith(403));
        QSignalSpy failed(&client(), &VellumoUnthreaded::getAvatarFailed);
        // Watches for the signal that would send the user back to the login; a 403 for a picture
        // must not raise it.
        QSignalSpy authenticate(&client(), &VellumoUnthreaded::authenticateError);
        std::unique_ptr<VellumoRequest> request(client().getUserAvatar(id));
        QVERIFY(failed.wait(20000));
        QCOMPARE(authenticate.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSingleTransfers)
#include "tst_singletransfers.moc"
