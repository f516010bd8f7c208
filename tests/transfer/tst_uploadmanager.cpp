/*
 * Runs whole uploads through the shared UploadManager against the service inside a TransferFixture
 * and compares what was sent, what was reported and what the service holds at the end. A test
 * usually injects the service's answers first, since they are used up in order by the matching
 * requests, then creates a request and lets the event loop run until uploadComplete or failed
 * arrives. Two recorders hooked up before each test copy the finished network requests, which is
 * where the header checks get their data. Tests that pause, abort or rewrite a file keep their own
 * spies; the others go through one helper that waits, copies the result and frees what the request
 * delivered.
 */
#include "core/cloudfileinfo.h"
#include "core/safexml.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "tests/common/transferfixture.h"
#include "transfer/directpostchannel.h"
#include "transfer/uploadmanager.h"
#include "transfer/vellumouploadrequest.h"

#include <QDomDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

#include <unistd.h>

// Lets a DevFault, and with it a QList<DevFault>, travel through the QVariant storage behind QTest
// columns. It has to stand at global scope, outside the anonymous namespace, and before the first
// addColumn that names the type.
Q_DECLARE_METATYPE(DevFault)

namespace {

// The wildcard has to cover the whole-file address as well as the longer append address with
// document and checksum in it; replacing() finds both kinds of POST through this one pattern.
const QString uploadPath = QStringLiteral("/v1/upload/*");
const QString sessionPath = QStringLiteral("/v1/users/*/session");

// The outcome of one upload: the info it reported or the failure flags and text.
struct Outcome {
    // Stays false for a null request and for a wait that ran out, so a test expecting a failure
    // checks done together with !succeeded; otherwise a hang would pass as a failure.
    bool done = false;
    bool succeeded = false;
    QString documentId;
    QString remoteChecksum;
    QString firstStreamChecksum;
    // The arguments of failed() in signal order: three flags, then the text at index 3. It is
    // empty after a success, and value(3) then gives an invalid QVariant that prints as an empty
    // string, so the text can be read without checking first.
    QList<QVariant> failure;
};

// Waits up to 60 seconds for one of the two end signals and turns it into an Outcome. The spies
// are attached only here, after the request was created, so a signal sent before the caller
// returned to the event loop would be missed and the wait would run out. A null request comes back
// as an Outcome with done still false.
Outcome runUpload(VellumoRequest* request, bool waitForEnd = true)
{
    Outcome out;
    if (!request)
        return out;
    QSignalSpy complete(request, &VellumoRequest::uploadComplete);
    QSignalSpy failed(request, &VellumoRequest::failed);
    if (waitForEnd && !QTest::qWaitFor([&] { return !complete.isEmpty() || !failed.isEmpty(); }, 60000))
        return out;
    out.done = true;
    if (!complete.isEmpty()) {
        // The signal's single argument carries a raw pointer whose ownership passes to the
        // receiver. The strings are copied out before the delete further down, so an Outcome never
        // points into the info.
        auto* info = complete.first().first().value<CloudFileInfo*>();
        out.succeeded = true;
        out.documentId = info->getId();
        out.remoteChecksum = info->getRemoteChecksum();
        out.firstStreamChecksum = info->getFirstStreamChecksum();
        delete info;
    } else {
        out.failure = failed.first();
    }
    // Deletion is left to the event loop because the request's own code may still have work queued
    // behind the signal. The caller must not touch the request after this call.
    request->deleteLater();
    return out;
}

} // namespace

// The fixture is new for each test and data row, while the manager is one instance shared by the
// whole run. A test that changes a manager setting must therefore consider the tests that run
// after it, also when a QVERIFY returns early.
class TestUploadManager : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> m_f;
    // The segment headers as the network layer was handed them (the service's HTTP layer trims values).
    QList<QNetworkRequest> m_sent;
    // Kept so that cleanup() can undo exactly these two connections. The manager's network objects
    // can outlive a test, and a recorder left behind would enter the requests of later tests a
    // second time.
    QMetaObject::Connection m_recording;
    QMetaObject::Connection m_recordingDirect;
    UploadManager* manager() { return UploadManager::getInstance(); }

    // A new document's info for the root folder.
    CloudFileInfo* newInfo() const
    {
        // The caller owns the result until createNewRequest() returns a request. When that returns
        // null the info is still the caller's to delete, which two of the tests below rely on.
        auto* info = new CloudFileInfo();
        info->setFolderId(m_f->rootId());
        return info;
    }

    // Gives one entry per finished segment request, in the order the replies finished; session
    // requests and multipart posts have other paths and drop out. A segment that lacks the header
    // contributes an empty value, so the list's length is always the number of segments recorded.
    // A segment sent twice appears twice, and one still under way does not appear yet.
    QList<QByteArray> segmentHeaders(const QByteArray& name) const
    {
        QList<QByteArray> out;
        for (const QNetworkRequest& r : m_sent) {
            if (r.url().path().startsWith(QLatin1String("/v1/upload/")))
                out << r.rawHeader(name);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        // Points QStandardPaths at its test locations, so a run cannot read or overwrite the
        // settings and data of the user who starts it. It has to come before the first path is
        // asked for.
        QStandardPaths::setTestModeEnabled(true);
        // QSignalSpy can only store an argument whose type the meta-type system knows. Without the
        // registration uploadComplete would arrive without a usable info pointer.
        qRegisterMetaType<CloudFileInfo*>("CloudFileInfo*");
        Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    }

    // QtTest calls this before every test function and again before every data row, so rows share
    // no documents, injected answers or recorded requests.
    void init()
    {
        m_f = std::make_unique<TransferFixture>();
        QVERIFY(m_f->start());
        m_sent.clear();
        // The direct connection copies the request while the reply is certain to exist, during the
        // emission itself. A queued recorder could run after the reply was deleted.
        m_recording = connect(
            manager()->getNetworkAccessManager(), &QNetworkAccessManager::finished, this,
            [this](QNetworkReply* reply) { m_sent << reply->request(); }, Qt::DirectConnection);
        // A file that fits in one segment goes out over the direct channel and would not show up
        // in the access manager's signal. With both recorders writing to one list, the header
        // checks need not know which way a segment went.
        m_recordingDirect = connect(
            manager()->getDirectChannel(), &DirectPostChannel::finished, this,
            [this](QNetworkReply* reply) { m_sent << reply->request(); }, Qt::DirectConnection);
    }

    // Also runs after a test that failed halfway, which makes it the place to put back the token
    // lifetime that tokenAhead() changes.
    void cleanup()
    {
        manager()->setTokenAheadLifetime(60000);
        // The recorders go before the fixture does, so replies that end while the service is being
        // taken down are not recorded.
        disconnect(m_recording);
        disconnect(m_recordingDirect);
        m_f.reset();
    }

    // An empty file is one multipart POST of the whole file; no session is asked for.
    void emptyFileIsOneMultipartPost()
    {
        const QString path = m_f->writeFile(QStringLiteral("empty.txt"), QByteArray());
        const Outcome out
            = runUpload(manager()->createNewRequest(path, QStringLiteral("empty.txt"), m_f->rootId(), newInfo()));
        QVERIFY(out.succeeded);
        QCOMPARE(out.remoteChecksum, TransferFixture::md5(QByteArray()));
        // The absence of a session request is what tells the multipart way from the segmented one:
        // a segmented upload asks for a token before its first segment.
        QCOMPARE(m_f->service()
                     .requests(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/users/*/session")))
                     .size(),
            0);
        QCOMPARE(
            m_f->fixture().answered(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/documents/*"))).size(),
            1);
        QCOMPARE(m_f->service().model().document(out.documentId)->size, qint64(0));
    }

    void segments_data()
    {
        // Expected ranges start with a space because the raw header value is compared as it was
        // set. Both ends are inclusive and counted from 0: 2500 bytes in segments of 1000 give
        // 0-999, 1000-1999 and 2000-2499, so the last end is the file size minus one.
        QTest::addColumn<qint64>("segmentSize");
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<QList<QByteArray>>("ranges");
        QTest::newRow("exactly one segment")
            << qint64(1000) << qint64(1000) << QList<QByteArray> { " bytes 0-999/1000" };
        // The smallest possible tail: 1001 bytes leave a second segment of one byte, whose start
        // and end are both 1000.
        QTest::newRow("one byte more") << qint64(1000) << qint64(1001)
                                       << QList<QByteArray> { " bytes 0-999/1001", " bytes 1000-1000/1001" };
        QTest::newRow("three segments") << qint64(1000) << qint64(2500)
                                        << QList<QByteArray> { " bytes 0-999/2500", " bytes 1000-1999/2500",
                                               " bytes 2000-2499/2500" };
        // Segments of a megabyte and more are read ahead on a thread of their own.
        QTest::newRow("segments read ahead")
            << qint64(1048576) << qint64(2621440)
            << QList<QByteArray> { " bytes 0-1048575/2621440", " bytes 1048576-2097151/2621440",
                   " bytes 2097152-2621439/2621440" };
        // A segment size of 0 selects the manager's default. The expected ranges pin that default
        // to 20 * 1024 * 1024 = 20971520 bytes, so the one extra byte needs a second segment.
        QTest::newRow("default size, one byte more")
            << qint64(0) << qint64(20971521)
            << QList<QByteArray> { " bytes 0-20971519/20971521", " bytes 20971520-20971520/20971521" };
    }

    // Ranges, session, token and the other headers of each segment exactly; the service holds the same bytes.
    void segments()
    {
        QFETCH(qint64, segmentSize);
        QFETCH(qint64, fileSize);
        QFETCH(QList<QByteArray>, ranges);
        // Set before the request is created, as the split into segments under test depends on it.
        manager()->setSegmentSize(segmentSize);
        const QByteArray content = TransferFixture::pattern(fileSize);
        const QString path = m_f->writeFile(QStringLiteral("big name \"1\".bin"), content);
        const Outcome out = runUpload(
            manager()->createNewRequest(path, QStringLiteral("big name \"1\".bin"), m_f->rootId(), newInfo()));
        QVERIFY2(out.succeeded, qPrintable(out.failure.value(3).toString()));
        QCOMPARE(out.remoteChecksum, TransferFixture::md5(content));

        // Comparing the whole list checks number, order and bounds at once. It also guards the
        // first() calls below, which need at least one recorded segment.
        QCOMPARE(segmentHeaders("X-Content-Range"), ranges);
        const QList<QByteArray> sessions = segmentHeaders("Session-ID");
        QVERIFY(sessions.first().startsWith("Quend-Session-"));
        QVERIFY(QRegularExpression(QStringLiteral("^Quend-Session-\\d+-\\d{13}$"))
                    .match(QString::fromLatin1(sessions.first()))
                    .hasMatch());
        // Putting the ids into a set leaves one element only if all segments carried the same
        // session id, which is how the service knows they belong together.
        QCOMPARE(QSet<QByteArray>(sessions.begin(), sessions.end()).size(), 1);
        // The fixed text before the token has 19 characters and the closing quote makes 20, so a
        // length above 20 means the token between the quotes is not empty.
        for (const QByteArray& auth : segmentHeaders("Authorization"))
            QVERIFY(auth.startsWith("WRAP access_token=\"") && auth.endsWith('"') && auth.size() > 20);
        for (const QByteArray& type : segmentHeaders("Content-Type"))
            QCOMPARE(type, QByteArray("application/octet-stream"));
        // The quotes inside the file name are expected unescaped, between the parameter's own
        // quotes.
        for (const QByteArray& disposition : segmentHeaders("Content-Disposition"))
            QCOMPARE(disposition, QByteArray("attachment; name=\"Filedata\"; filename=\"big name \"1\".bin\""));
        // Segments of a larger upload close their connection; a file sent in one segment keeps it for the next.
        for (const QByteArray& connection : segmentHeaders("Connection"))
            QCOMPARE(connection.toLower(), ranges.size() > 1 ? QByteArray("close") : QByteArray());
        QVERIFY(!segmentHeaders("Modified-Date").first().isEmpty());

        const std::optional<DevModel::Document> d = m_f->service().model().document(out.documentId);
        QVERIFY(d);
        QCOMPARE(d->name, QStringLiteral("big name \"1\".bin"));
        QCOMPARE(d->md5, TransferFixture::md5(content));
        // Stream "1" is the document's first stream. Comparing its bytes catches segments that
        // were stored in the wrong order or twice, which a check of the size alone could miss.
        QCOMPARE(m_f->service().model().streamData(d->id, QStringLiteral("1")), content);
    }

    // The service must answer 200 for the last segment; a 201 there means it still waits for data.
    void createdForTheLastSegmentFails()
    {
        // 1500 bytes make two segments, and both are answered with 201. For the first that is the
        // normal "go on"; for the second no data is left to send, so the upload has to give up.
        manager()->setSegmentSize(1000);
        const QString path = m_f->writeFile(QStringLiteral("a.bin"), TransferFixture::pattern(1500));
        m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), uploadPath), DevFault::replyWith(201), 2);
        const Outcome out
            = runUpload(manager()->createNewRequest(path, QStringLiteral("a.bin"), m_f->rootId(), newInfo()));
        QVERIFY(out.done && !out.succeeded);
        // The three flags stay false because nothing was locked or refused; only the text names
        // the reason.
        QCOMPARE(out.failure, (QList<QVariant> { false, false, false, QStringLiteral("Next segment failure") }));
        QVERIFY(manager()->getRequests().isEmpty());
    }

    void replacing_data()
    {
        // cloudBytes is how much of the 5000-byte local file the service already holds, and
        // firstStream is the checksum the client believes the first stream has. "refused" marks
        // the row where that belief is wrong and the append is tried but turned down.
        QTest::addColumn<int>("cloudBytes");
        QTest::addColumn<QString>("firstStream");
        QTest::addColumn<bool>("appended");
        QTest::addColumn<bool>("refused");
        // Cut from the 5000-byte pattern, just as replacing() cuts its cloud copy, so this is the
        // checksum of exactly the bytes the service will store.
        const QString first = TransferFixture::md5(TransferFixture::pattern(5000).left(3000));
        QTest::newRow("cloud copy is a prefix: only the rest, appended") << 3000 << first << true << false;
        // With 5000 of 5000 bytes in the cloud there is no rest to append, so the upload falls
        // back to sending everything.
        QTest::newRow("unchanged file: whole file again")
            << 5000 << TransferFixture::md5(TransferFixture::pattern(5000)) << false << false;
        QTest::newRow("first stream not known: whole file") << 3000 << QString() << false << false;
        // The checksum is well formed but belongs to other bytes. The client cannot notice this
        // itself, so only the service's refusal triggers the whole-file upload.
        QTest::newRow("first stream refused: whole file again")
            << 3000 << TransferFixture::md5("another first stream") << false << true;
    }

    // Replacing a document whose cloud copy is the start of the local file sends only the rest, to the
    // document's append address named by its first stream, with ranges counted within that rest. An append the
    // service refuses for that checksum goes again as the whole file.
    void replacing()
    {
        QFETCH(int, cloudBytes);
        QFETCH(QString, firstStream);
        QFETCH(bool, appended);
        QFETCH(bool, refused);
        manager()->setSegmentSize(1000);
        const QByteArray content = TransferFixture::pattern(5000);
        const QString docId
            = m_f->service().model().addDocument(m_f->rootId(), QStringLiteral("r.bin"), content.left(cloudBytes));
        // A copy taken before the upload, as the document's streams are changed or replaced by it.
        // The first stream's checksum is needed again at the end.
        const DevModel::Document before = *m_f->service().model().document(docId);
        const QString path = m_f->writeFile(QStringLiteral("r.bin"), content);
        CloudFileInfo* info = newInfo();
        // From here the info describes the cloud copy as the client last saw it. Its size and
        // checksum let the manager see that the copy is the start of the local file, and the first
        // stream's checksum is needed to form the append address.
        info->setIsReplacing(true);
        info->setId(docId);
        info->setSize(cloudBytes);
        info->setRemoteChecksum(TransferFixture::md5(content.left(cloudBytes)));
        info->setFirstStreamChecksum(firstStream);
        const Outcome out = runUpload(manager()->createNewRequest(path, QStringLiteral("r.bin"), m_f->rootId(), info));
        QVERIFY2(out.succeeded, qPrintable(out.failure.value(3).toString()));

        const QList<DevRequestLog::Record> posts
            = m_f->fixture().answered(DevMatch::rest(QStringLiteral("POST"), uploadPath));
        QVERIFY(!posts.isEmpty());
        const QString appendAddress = QStringLiteral("/v1/upload/%1/%2/%3").arg(m_f->rootId(), docId, firstStream);
        const QString wholeAddress = QStringLiteral("/v1/upload/%1/").arg(m_f->rootId());
        // A refused append was still tried at the append address first, so both cases expect it
        // there. Only the rows that never try an append begin at the whole-file address.
        QCOMPARE(posts.first().request.path, appended || refused ? appendAddress : wholeAddress);
        // A 201 is the usual answer to a segment with more to follow, which holds here as every
        // row sends at least two. The 409 is the service rejecting the checksum in the address.
        QCOMPARE(posts.first().status, refused ? 409 : 201);
        if (appended) {
            // The cloud has 3000 of 5000 bytes, so 2000 remain and go in two segments. The ranges
            // start again at 0 and end in /2000, not in the file's full size.
            QCOMPARE(segmentHeaders("X-Content-Range"),
                (QList<QByteArray> { " bytes 0-999/2000", " bytes 1000-1999/2000" }));
        } else {
            QCOMPARE(posts.last().request.path, wholeAddress);
            // The whole file takes 5000 / 1000 = 5 segments; a refused append adds its one
            // rejected POST in front, which makes 6.
            QCOMPARE(posts.size(), refused ? 6 : 5);
        }
        const DevModel::Document after = *m_f->service().model().document(docId);
        QCOMPARE(after.md5, TransferFixture::md5(content));
        // An append adds a second stream to the document, while sending the whole file leaves it
        // with a single one.
        QCOMPARE(after.streams.size(), appended ? 2 : 1);
        // What the service now knows the first stream by: kept by an append, the whole file otherwise.
        QCOMPARE(out.firstStreamChecksum, appended ? before.streams.first().md5 : TransferFixture::md5(content));
    }

    // A paused upload whose file is gone when the connection returns cannot start again: it fails instead of
    // leaving its caller waiting, and the manager keeps nothing of it.
    void resumeThatCannotRestartFails()
    {
        // An empty file goes as one multipart post, so the fault below is injected on the
        // documents address and not on the segment address.
        const QString path = m_f->writeFile(QStringLiteral("gone.txt"), QByteArray());
        DevFault drop = DevFault::replyWith(201, QByteArray(200, 'x'));
        // The answer announces 200 bytes and the connection ends after 10, which the client sees
        // as a lost connection and not as a reply.
        drop.dropAfterBytes = 10;
        m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/documents/*")), drop, 1);
        QSignalSpy lost(manager(), &NetworkManager::connectionLost);
        VellumoRequest* request
            = manager()->createNewRequest(path, QStringLiteral("gone.txt"), m_f->rootId(), newInfo());
        QVERIFY(request);
        QSignalSpy failed(request, &VellumoRequest::failed);
        QVERIFY(lost.wait(20000));
        // A paused upload stays in the manager's list; that is how resumeRequests() finds it
        // again.
        QCOMPARE(manager()->getRequests(), QList<VellumoRequest*> { request });
        // Removed only after the pause, so the first attempt could still read the file and just
        // the resume finds it missing.
        QVERIFY(QFile::remove(path));
        manager()->resumeRequests();
        // Waits on the request's own failed signal. The resume is allowed to report the failure
        // later from the event loop, so checking right after the call would be too early.
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        QCOMPARE(failed.first(), (QList<QVariant> { false, false, false, QStringLiteral("Next segment failure") }));
        QVERIFY(manager()->getRequests().isEmpty());
        request->deleteLater();
    }

    // A connection lost during a segment pauses the upload without a failure; the resume sends the same range
    // again and the result is whole.
    void lostConnectionPausesAndResumeResendsTheSegment()
    {
        manager()->setSegmentSize(1000);
        const QByteArray content = TransferFixture::pattern(2500, 7);
        const QString path = m_f->writeFile(QStringLiteral("p.bin"), content);
        // The second segment's answer breaks off midway.
        DevFault drop = DevFault::replyWith(201, QByteArray(200, 'x'));
        drop.dropAfterBytes = 10;
        // A default DevFault lets a request pass unchanged but is used up by it. It takes the
        // first segment, so the cut answer queued next meets the second.
        m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), uploadPath), DevFault(), 1);
        m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), uploadPath), drop, 1);
        QSignalSpy lost(manager(), &NetworkManager::connectionLost);
        VellumoRequest* request = manager()->createNewRequest(path, QStringLiteral("p.bin"), m_f->rootId(), newInfo());
        QVERIFY(request);
        QSignalSpy complete(request, &VellumoRequest::uploadComplete);
        QSignalSpy failed(request, &VellumoRequest::failed);
        // The spy was created before the request, so the signal cannot slip by while the request
        // is being set up.
        QVERIFY(lost.wait(20000));
        QVERIFY(static_cast<VellumoUploadRequest*>(request)->isPaused());
        // The upload is paused, not dropped: the same request object has to be there for the
        // resume.
        QCOMPARE(manager()->getRequests(), QList<VellumoRequest*> { request });
        QCOMPARE(
            segmentHeaders("X-Content-Range"), (QList<QByteArray> { " bytes 0-999/2500", " bytes 1000-1999/2500" }));

        manager()->resumeRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!complete.isEmpty() || !failed.isEmpty(), 20000);
        QVERIFY(failed.isEmpty());
        // The second range appears twice, once from the cut attempt and once from the resume. The
        // first segment was acknowledged and must not be sent again.
        QCOMPARE(segmentHeaders("X-Content-Range"),
            (QList<QByteArray> {
                " bytes 0-999/2500", " bytes 1000-1999/2500", " bytes 1000-1999/2500", " bytes 2000-2499/2500" }));
        auto* info = complete.first().first().value<CloudFileInfo*>();
        QCOMPARE(info->getRemoteChecksum(), TransferFixture::md5(content));
        QCOMPARE(m_f->service().model().streamData(info->getId(), QStringLiteral("1")), content);
        delete info;
        request->deleteLater();
    }

    void refusals_data()
    {
        // The flags are the first three arguments of failed(). Code 7101 sets the middle one for
        // 403 and 405 alike, a bare 405 sets the last, and only that case raises authenticateError
        // as well.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("errorCode");
        QTest::addColumn<QList<QVariant>>("flags");
        QTest::addColumn<int>("authenticateErrors");
        QTest::addColumn<bool>("oneSegment");
        for (const bool one : { false, true }) {
            // A file sent whole in one segment goes the direct way; the outcome must be the manager's.
            const char* way = one ? ", file in one segment" : "";
            QTest::addRow("405 with 7101: write-locked%s", way)
                << 405 << QByteArray("7101") << QList<QVariant> { false, true, false } << 0 << one;
            QTest::addRow("403 with 7101: write-locked as well%s", way)
                << 403 << QByteArray("7101") << QList<QVariant> { false, true, false } << 0 << one;
            // The one refusal here that concerns the login and not the file, which is why one
            // authenticateError is expected.
            QTest::addRow("405 without the header: credentials refused%s", way)
                << 405 << QByteArray() << QList<QVariant> { false, false, true } << 1 << one;
        }
        // Of a later segment these say the session is gone, which starts the upload again (see below).
        QTest::newRow("403 without the header: that upload fails, nobody is logged out, file in one segment")
            << 403 << QByteArray() << QList<QVariant> { false, false, false } << 0 << true;
        QTest::newRow("404: plain failure, file in one segment")
            << 404 << QByteArray() << QList<QVariant> { false, false, false } << 0 << true;
        QTest::newRow("500: plain failure, file in one segment")
            << 500 << QByteArray() << QList<QVariant> { false, false, false } << 0 << true;
    }

    // A refusal fails the one upload with the flags its status and error code give, whatever step it answers.
    void refusals()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, errorCode);
        QFETCH(QList<QVariant>, flags);
        QFETCH(int, authenticateErrors);
        QFETCH(bool, oneSegment);
        manager()->setSegmentSize(1000);
        // Against a segment size of 1000, 900 bytes fit in one segment and take the direct way,
        // while 2500 bytes need three and go through the access manager.
        const QString path = m_f->writeFile(QStringLiteral("x.bin"), TransferFixture::pattern(oneSegment ? 900 : 2500));
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!errorCode.isEmpty())
            headers.append({ "X-Error-Code", errorCode });
        // Lets the first of three segments through, so the refusal hits a later step of the same
        // upload.
        if (!oneSegment)
            m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), uploadPath), DevFault(), 1);
        m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), uploadPath),
            DevFault::replyWith(status, "<response><error code=\"42\"/></response>", headers, "application/xml"), 1);
        QSignalSpy authErrors(manager(), &NetworkManager::authenticateError);
        const Outcome out
            = runUpload(manager()->createNewRequest(path, QStringLiteral("x.bin"), m_f->rootId(), newInfo()));
        QVERIFY(out.done && !out.succeeded);
        QCOMPARE(out.failure.mid(0, 3), flags);
        // The text is the code attribute of the error element in the reply's body, not the HTTP
        // status.
        QCOMPARE(out.failure.value(3).toString(), QStringLiteral("42"));
        QCOMPARE(authErrors.size(), authenticateErrors);
        QVERIFY(manager()->getRequests().isEmpty());
        // One POST for the single segment, or the accepted one plus the refused one. More would
        // mean the upload went on, or was tried again, after a final refusal.
        QCOMPARE(
            m_f->service().requests(DevMatch::rest(QStringLiteral("POST"), uploadPath)).size(), oneSegment ? 1 : 2);
    }

    void forgottenSession_data()
    {
        // The answers to the segment POSTs in order (a default fault passes); a cut answer pauses the upload, which
        // is resumed at once.
        QTest::addColumn<QList<DevFault>>("answers");
        QTest::addColumn<bool>("restartService"); // stopped and started again while the upload waits paused
        // The number of session tokens the service hands out, which equals the number of times the
        // upload is started: 2 means one restart.
        QTest::addColumn<int>("tokens");
        QTest::addColumn<bool>("succeeds");
        const DevFault pass;
        const QByteArray invalid = "<response><error code=\"403\" description=\"Invalid upload token\">Invalid upload "
                                   "token</error></response>";
        // The two 403 answers differ only in the body. This one names the upload token as invalid
        // and leads to a restart even on the first segment.
        const DevFault unknownToken = DevFault::replyWith(403, invalid, {}, "application/xml");
        const DevFault refused
            = DevFault::replyWith(403, "<response><error code=\"403\"/></response>", {}, "application/xml");
        const DevFault notFound
            = DevFault::replyWith(404, "<response><error code=\"404\"/></response>", {}, "application/xml");
        DevFault cut = DevFault::replyWith(201, QByteArray(200, 'x'));
        cut.dropAfterBytes = 10;
        QTest::newRow("unknown token on a later segment")
            << QList<DevFault> { pass, unknownToken } << false << 2 << true;
        QTest::newRow("unknown token on the first segment") << QList<DevFault> { unknownToken } << false << 2 << true;
        QTest::newRow("403 on a later segment") << QList<DevFault> { pass, refused } << false << 2 << true;
        QTest::newRow("404 on a later segment") << QList<DevFault> { pass, notFound } << false << 2 << true;
        // A bare 403 on the only segment of a fresh upload is a plain failure in refusals(). Here
        // the segment had been sent before the connection broke, so the same answer is taken as a
        // forgotten session and starts the upload again.
        QTest::newRow("first segment cut, then refused when sent again")
            << QList<DevFault> { cut, refused } << false << 2 << true;
        QTest::newRow("service restarted while the upload waited")
            << QList<DevFault> { pass, cut } << true << 2 << true;
        // Every start uses up one pass and one refusal. The first start and three restarts take
        // all eight answers and four tokens, and the fourth refusal ends the upload.
        QTest::newRow("refused after every start: the upload fails after three more")
            << QList<DevFault> { pass, refused, pass, refused, pass, refused, pass, refused } << false << 4 << false;
    }

    // A segment the service no longer takes because it forgot the upload's token or session starts the upload
    // again under a new token, a few times at most; the file arrives whole and nobody is logged out.
    void forgottenSession()
    {
        QFETCH(QList<DevFault>, answers);
        QFETCH(bool, restartService);
        QFETCH(int, tokens);
        QFETCH(bool, succeeds);
        manager()->setSegmentSize(1000);
        const QByteArray content = TransferFixture::pattern(2500, 9);
        const QString path = m_f->writeFile(QStringLiteral("f.bin"), content);
        // Each answer serves one POST and they are used in list order, so the position in the list
        // decides which segment gets which answer.
        for (const DevFault& answer : answers)
            m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), uploadPath), answer, 1);
        QSignalSpy authErrors(manager(), &NetworkManager::authenticateError);
        QSignalSpy lost(manager(), &NetworkManager::connectionLost);
        // Queued, so that the resume runs after the manager has finished its own handling of the
        // lost connection and not in the middle of the emission.
        connect(
            manager(), &NetworkManager::connectionLost, this,
            [this, restartService] {
                if (restartService) {
                    m_f->service().stop();
                    // A QVERIFY inside a lambda leaves only the lambda. If the service does not
                    // come back, the resume is skipped and the test fails further down as well.
                    QVERIFY(m_f->service().startAgain());
                }
                manager()->resumeRequests();
            },
            Qt::QueuedConnection);
        const Outcome out
            = runUpload(manager()->createNewRequest(path, QStringLiteral("f.bin"), m_f->rootId(), newInfo()));
        // The receiver is the test object, which outlives this row. Left connected, the lambda
        // would resume uploads that later tests expect to find paused.
        disconnect(manager(), &NetworkManager::connectionLost, this, nullptr);
        QVERIFY(out.done);
        QCOMPARE(out.succeeded, succeeds);
        QCOMPARE(authErrors.size(), 0);
        // Counts the starts from the service's side, which shows that a restart asked for a new
        // token and did not reuse the old one.
        QCOMPARE(tokensGiven(), tokens);
        QVERIFY(manager()->getRequests().isEmpty());
        if (succeeds) {
            QCOMPARE(out.remoteChecksum, TransferFixture::md5(content));
            QCOMPARE(m_f->service().model().streamData(out.documentId, QStringLiteral("1")), content);
        } else {
            // After the last restart the failure carries the code from the refusal's body, and no
            // flag is set, so nobody is asked to log in again.
            QCOMPARE(out.failure, (QList<QVariant> { false, false, false, QStringLiteral("403") }));
        }
        // A successful upload leaves one document however often it was started, and a failed one
        // leaves no partial document behind.
        QCOMPARE(m_f->service().model().documents(m_f->rootId()).size(), succeeds ? 1 : 0);
    }

    void throttled_data()
    {
        QTest::addColumn<qint64>("segmentSize");
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<qint64>("limit"); // bytes per second
        QTest::addColumn<bool>("rewritten"); // the file changes while its first segment is on its way
        // At the limit this file takes 3145728 * 1000 / 2000000 = 1572 ms, long enough for the
        // pacing to show against the time the requests themselves need.
        QTest::newRow("3 MiB in 1 MiB segments at 2 MB/s")
            << qint64(1 << 20) << qint64(3 << 20) << qint64(2000000) << false;
        QTest::newRow("256 KiB segments at 512 kB/s")
            << qint64(256 << 10) << qint64(1280 << 10) << qint64(512000) << false;
        QTest::newRow("rewritten during the upload, 256 KiB segments at 1 MB/s")
            << qint64(256 << 10) << qint64(1280 << 10) << qint64(1000000) << true;
    }

    // A paced upload of several segments keeps going: it completes with the file's bytes, no sooner than the limit
    // lets it and well within the time the limit allows.
    void throttled()
    {
        QFETCH(qint64, segmentSize);
        QFETCH(qint64, fileSize);
        QFETCH(qint64, limit);
        QFETCH(bool, rewritten);
        manager()->setSegmentSize(segmentSize);
        manager()->setUploadSpeedLimit(limit, false);
        QByteArray content = TransferFixture::pattern(fileSize, 3);
        const QString path = m_f->writeFile(QStringLiteral("paced.bin"), content);
        // Holding the first segment's answer opens a fixed window in which the file can be changed
        // while the upload is certainly under way.
        if (rewritten)
            m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), uploadPath), DevFault::held(), 1);
        QElapsedTimer timer;
        timer.start();
        VellumoRequest* request
            = manager()->createNewRequest(path, QStringLiteral("paced.bin"), m_f->rootId(), newInfo());
        QVERIFY(request);
        QSignalSpy complete(request, &VellumoRequest::uploadComplete);
        QSignalSpy failed(request, &VellumoRequest::failed);
        if (rewritten) {
            // The rewrite may start only once the service has the first segment; earlier, the
            // upload might simply read the new content from the beginning.
            QTRY_COMPARE_WITH_TIMEOUT(m_f->service().heldRequests().size(), 1, 20000);
            content = TransferFixture::pattern(fileSize, 4);
            m_f->writeFile(QStringLiteral("paced.bin"), content);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The new content has the same size, and both writes can fall within one tick of the
            // file system's clock. Moving the modification time 10 seconds ahead makes the change
            // visible in any case.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
            file.close();
            m_f->service().releaseAll();
            // The time spent holding and rewriting must not count towards the lower bound, so the
            // measurement starts again at the release.
            timer.restart();
        }
        // The whole file once more (and the first segment again when it was rewritten) at the limit, with room
        // for a loaded machine; a stalled upload never ends.
        const qint64 paced = fileSize * 1000 / limit;
        // For 1280 KiB at 512000 B/s paced is 2560 ms, so the wait allows 4 * 2560 + 15000 = 25240
        // ms. The result is kept and not checked at once, because the limit has to be put back
        // first.
        const bool ended
            = QTest::qWaitFor([&] { return !complete.isEmpty() || !failed.isEmpty(); }, int(paced * 4 + 15000));
        const qint64 took = timer.elapsed();
        // Replaces the test's limit before the first check that can return, or a failure here
        // would slow down every later test that uses the shared manager.
        manager()->setUploadSpeedLimit(20480000, true);
        QVERIFY2(ended, qPrintable(QStringLiteral("not done after %1 ms").arg(took)));
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(3).toString()));
        // In the same example the upload must take at least 1706 ms. An upload that ignored the
        // limit would finish on the local machine well before that.
        QVERIFY2(took >= paced * 2 / 3, qPrintable(QStringLiteral("%1 ms for %2 paced").arg(took).arg(paced)));
        auto* info = complete.first().first().value<CloudFileInfo*>();
        QCOMPARE(info->getRemoteChecksum(), TransferFixture::md5(content));
        QCOMPARE(m_f->service().model().streamData(info->getId(), QStringLiteral("1")), content);
        delete info;
        request->deleteLater();
    }

    // A service that refuses the connection is a lost connection: the upload waits for the resume.
    void refusedConnectionPauses()
    {
        // Listening without a port number lets the system choose a free one. Closing the server
        // again leaves a port that nobody answers, so a connection to it is refused at once.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        manager()->setHost(QStringLiteral("https://127.0.0.1:%1/v1/").arg(port));
        const QString path = m_f->writeFile(QStringLiteral("c.bin"), TransferFixture::pattern(3000));
        QSignalSpy lost(manager(), &NetworkManager::connectionLost);
        VellumoRequest* request = manager()->createNewRequest(path, QStringLiteral("c.bin"), m_f->rootId(), newInfo());
        QVERIFY(request);
        QSignalSpy failed(request, &VellumoRequest::failed);
        QVERIFY(lost.wait(20000));
        // The lost connection is reported by the manager alone; the request itself stays silent
        // and remains in the list for a resume.
        QVERIFY(failed.isEmpty());
        QCOMPARE(manager()->getRequests(), QList<VellumoRequest*> { request });
    }

    // A file that cannot be opened gives no request and leaves the info to the caller, who frees it once
    // (the sanitizer build reports a second free).
    void unopenableFileLeavesTheInfoToTheCaller()
    {
        const QString path = m_f->writeFile(QStringLiteral("locked.bin"), TransferFixture::pattern(3000));
        // Others get read and search rights on the directory, so that the user switched to below
        // can reach the file. Only the file's own permissions then stand in the way.
        QVERIFY(QFile::setPermissions(
            m_f->dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        // The super-user opens any file: the attempt is made as nobody.
        const bool root = geteuid() == 0;
        // Only the effective user changes. The real user stays root, which is what allows the
        // switch back after the attempt.
        QVERIFY(!root || seteuid(65534) == 0);
        CloudFileInfo* info = newInfo();
        VellumoRequest* request = manager()->createNewRequest(path, QStringLiteral("locked.bin"), m_f->rootId(), info);
        // Comes before the result is checked: a failing check returns at once and would leave the
        // rest of the run without its rights.
        QVERIFY(!root || seteuid(0) == 0);
        QVERIFY(!request);
        delete info;
        // Runs the deletions the failed attempt may have left queued. A second free of the info
        // would then happen inside this test and not in some later one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(manager()->getRequests().isEmpty());
    }

    // A resume that finds the upload running (a user's resume beside the one on connection up) leaves it
    // alone: every segment goes once and the service holds the file as it is.
    void resumeLeavesARunningUploadAlone()
    {
        // 350000 bytes give three full segments and one of 50000, so several are still to come
        // when the upload is paused and resumed.
        manager()->setSegmentSize(100000);
        const QByteArray content = TransferFixture::pattern(350000, 5);
        const QString path = m_f->writeFile(QStringLiteral("running.bin"), content);
        // The delayed answers keep the upload busy while the calls below are made; without them it
        // could be finished before the resume.
        m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), uploadPath), DevFault::latency(300), -1);
        VellumoRequest* request
            = manager()->createNewRequest(path, QStringLiteral("running.bin"), m_f->rootId(), newInfo());
        QVERIFY(request);
        QSignalSpy complete(request, &VellumoRequest::uploadComplete);
        QSignalSpy failed(request, &VellumoRequest::failed);
        // A segment is recorded when its reply finishes, so from here the first one is done and
        // the upload is in the middle of the file.
        QTRY_VERIFY_WITH_TIMEOUT(!segmentHeaders("X-Content-Range").isEmpty(), 20000);
        manager()->pauseRequests();
        manager()->resumeRequests();
        // The first resume undoes the pause and the second meets an upload that is already
        // running, the case under test. A second chain of segments started here would disturb the
        // stored bytes checked below.
        manager()->resumeRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!complete.isEmpty() || !failed.isEmpty(), 30000);
        QVERIFY(failed.isEmpty());
        auto* info = complete.first().first().value<CloudFileInfo*>();
        QCOMPARE(info->getRemoteChecksum(), TransferFixture::md5(content));
        QCOMPARE(m_f->service().model().streamData(info->getId(), QStringLiteral("1")), content);
        delete info;
        request->deleteLater();
    }

    // A file rewritten while its segments go up is sent again whole: the service holds the new content only.
    void fileRewrittenDuringTheUpload()
    {
        manager()->setSegmentSize(1000);
        const QString path = m_f->writeFile(QStringLiteral("moving.bin"), TransferFixture::pattern(3500, 1));
        // 3500 bytes make four segments. The first passes and the second is held, so the file
        // changes when part of the old content is already with the service.
        m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), uploadPath), DevFault(), 1);
        m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), uploadPath), DevFault::held(), 1);
        VellumoRequest* request
            = manager()->createNewRequest(path, QStringLiteral("moving.bin"), m_f->rootId(), newInfo());
        QVERIFY(request);
        QSignalSpy complete(request, &VellumoRequest::uploadComplete);
        QSignalSpy failed(request, &VellumoRequest::failed);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->service().heldRequests().size(), 1, 20000);
        const QByteArray rewritten = TransferFixture::pattern(3500, 2);
        m_f->writeFile(QStringLiteral("moving.bin"), rewritten);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Old and new content are both 3500 bytes long, so the size gives nothing away. The time
        // set 10 seconds ahead makes sure the file looks modified.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
        file.close();
        // Only now does the upload go on, with the new file fully written and closed, so it cannot
        // read a mixture of both contents.
        m_f->service().releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(!complete.isEmpty() || !failed.isEmpty(), 30000);
        QVERIFY(failed.isEmpty());
        auto* info = complete.first().first().value<CloudFileInfo*>();
        QCOMPARE(m_f->service().model().streamData(info->getId(), QStringLiteral("1")), rewritten);
        QCOMPARE(info->getRemoteChecksum(), TransferFixture::md5(rewritten));
        delete info;
        request->deleteLater();
    }

    void fileNameParameter_data()
    {
        // The size picks the way: 10 bytes go as a segment with the name in a request header, 0
        // bytes as a multipart post with the name in the body. Both must write the name in the
        // same form.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("parameter");
        QTest::addColumn<int>("size");
        QTest::newRow("backslash, segmented") << "back\\slash.txt" << QByteArray("back\\slash.txt") << 10;
        QTest::newRow("backslash, one multipart post") << "back\\slash.txt" << QByteArray("back\\slash.txt") << 0;
        QTest::newRow("quotes, segmented") << "say \"hi\".txt" << QByteArray("say \"hi\".txt") << 10;
        QTest::newRow("quotes, one multipart post") << "\"quoted\".txt" << QByteArray("\"quoted\".txt") << 0;
    }

    // The name goes between the quotes as it is, a quote included: the service reads it up to the line's last
    // quote and keeps exactly those bytes as the name.
    void fileNameParameter()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, parameter);
        QFETCH(int, size);
        // The local file has a plain name and the name under test is passed only to
        // createNewRequest(), so the test does not depend on what the file system accepts.
        const QString path = m_f->writeFile(QStringLiteral("n.bin"), TransferFixture::pattern(size));
        const Outcome out = runUpload(manager()->createNewRequest(path, name, m_f->rootId(), newInfo()));
        QVERIFY2(out.succeeded, qPrintable(out.failure.value(3).toString()));
        const QByteArray sent = "filename=\"" + parameter + '"';
        if (size > 0) {
            // As handed to the network layer: the service's HTTP layer decodes %XX in header values.
            const QList<QByteArray> dispositions = segmentHeaders("Content-Disposition");
            QCOMPARE(dispositions.size(), 1);
            // endsWith() also shows that nothing follows the closing quote, which matters to a
            // reader that takes the name up to the last quote.
            QVERIFY2(dispositions.first().endsWith(sent), dispositions.first().constData());
        } else {
            // There is no segment request for an empty file, so the parameter is looked up in the
            // body the service received. The line break after it shows that the name ends its
            // header line.
            const auto records
                = m_f->fixture().answered(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/documents/*")));
            QCOMPARE(records.size(), 1);
            QVERIFY(records.first().request.body.contains("; " + sent + "\r\n"));
        }
        QCOMPARE(m_f->service().model().document(out.documentId)->name, QString::fromUtf8(parameter));
    }

    void lineBreakNameIsNotSent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::newRow("carriage return, segmented") << "a\rb.txt" << 10;
        QTest::newRow("line feed, one multipart post") << "a\nb.txt" << 0;
    }

    // No quoting carries a line break in the name's header line, and any other form would rename the file on the
    // service: such an upload does not start and nothing reaches the service.
    void lineBreakNameIsNotSent()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        const QString path = m_f->writeFile(QStringLiteral("n.bin"), TransferFixture::pattern(size));
        // Held by a unique_ptr because the expected null result leaves the info with the caller.
        // Only the bare pointer is handed over.
        std::unique_ptr<CloudFileInfo> info(newInfo());
        QVERIFY(!manager()->createNewRequest(path, name, m_f->rootId(), info.get()));
        // The pattern takes in segment and multipart posts alike, so one check covers both rows.
        QVERIFY(m_f->fixture().answered(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/*"))).isEmpty());
        QVERIFY(m_f->service().model().documents(m_f->rootId()).isEmpty());
    }

    // A segment whose answer never comes is cut after the set time and pauses the upload as a lost connection.
    void stalledSegmentPauses()
    {
        manager()->setSegmentSize(1000);
        const QString path = m_f->writeFile(QStringLiteral("s.bin"), TransferFixture::pattern(2500));
        // The service takes the segment but holds back its answer, so neither a reply nor an error
        // reaches the client until the stall timeout ends the wait.
        m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), uploadPath), DevFault::held());
        manager()->setStallTimeout(300);
        QSignalSpy lost(manager(), &NetworkManager::connectionLost);
        VellumoRequest* request = manager()->createNewRequest(path, QStringLiteral("s.bin"), m_f->rootId(), newInfo());
        QVERIFY(request);
        // Stored and checked later, so that the usual timeout is back and the held request is
        // released even when the signal did not come.
        const bool paused = lost.wait(20000);
        manager()->setStallTimeout(60000);
        m_f->service().releaseAll();
        QVERIFY(paused);
        QVERIFY(static_cast<VellumoUploadRequest*>(request)->isPaused());
    }

    void unsafeSessionToken_data()
    {
        // The whole body of the session answer, with the token between single quotes. The line
        // break rows would add a header of their own if the token were copied into one unchanged.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("quote") << QByteArray("access_token='ab\"c'");
        QTest::newRow("carriage return") << QByteArray("access_token='ab\rX-Injected: 1'");
        QTest::newRow("line feed") << QByteArray("access_token='ab\nX-Injected: 1'");
    }

    // A session token that would end the quoted header value or the header fails the upload; nothing is sent.
    void unsafeSessionToken()
    {
        QFETCH(QByteArray, body);
        const QString path = m_f->writeFile(QStringLiteral("t.bin"), TransferFixture::pattern(2500));
        m_f->service().inject(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/users/*/session")),
            DevFault::replyWith(200, body));
        const Outcome out
            = runUpload(manager()->createNewRequest(path, QStringLiteral("t.bin"), m_f->rootId(), newInfo()));
        QVERIFY(out.done && !out.succeeded);
        // The helper returns an entry for every recorded segment, with or without the header, so
        // an empty list means no segment request was made at all.
        QVERIFY(segmentHeaders("Authorization").isEmpty());
    }

    void uploadReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Holds an entity, a character reference and an id with leading zeros, the places where a
        // reader working directly on the bytes could differ from the XML parser.
        const QByteArray entry
            = "<atom:entry><atom:title>a &amp; b &#233;.txt</atom:title>"
              "<atom:published>2024-01-02T03:04:05Z</atom:published>"
              "<atom:updated>2024-01-02T03:04:06Z</atom:updated>"
              "<dc:client_modified>2024-01-02 03:04:07</dc:client_modified>"
              "<dc:folder>12</dc:folder><dc:document>0034</dc:document><dc:nrStreams>1</dc:nrStreams>"
              "<dc:md5>0123456789abcdef0123456789abcdef</dc:md5>"
              "<atom:link rel=\"alternate\" length=\"5\" type=\"text/plain\" href=\"https://h/d/12/34/1\"/>"
              "</atom:entry>";
        const QByteArray close = "</atom:entry>";
        QTest::newRow("as the service writes it") << entry;
        QTest::newRow("a line feed after it") << entry + "\n";
        QTest::newRow("a declaration before it") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + entry;
        // Inserts a second entry with its own document id just before the closing tag. A reader
        // that simply searched for tags could take the inner 99 or stop at the inner end tag.
        QTest::newRow("an entry inside it") << entry.left(entry.size() - close.size())
                + "<atom:entry><dc:document>99</dc:document></atom:entry>" + close;
        // In this row and the next two the body is no well-formed document: two roots, text after
        // the root, and a closing tag without its last character.
        QTest::newRow("two of them") << entry + entry;
        QTest::newRow("text after it") << entry + "x";
        QTest::newRow("cut short") << entry.left(entry.size() - 1);
        // Shares its first characters with a real entry but is another element, so comparing only
        // the start of the body would mistake it for one.
        QTest::newRow("another root of that start")
            << QByteArray("<atom:entryx><dc:document>7</dc:document></atom:entryx>");
    }

    // Whichever reader takes the reply, the record is the one the document reader makes of its document element.
    void uploadReply()
    {
        QFETCH(QByteArray, body);
        const std::unique_ptr<CloudFileInfo> read(UploadManager::readUploadReply(body));
        QDomDocument doc;
        // The expected record is computed and not written down: parse the body, then build the
        // info from its root element. A body the parser rejects gives null, and the reader under
        // test must then return null too.
        const std::unique_ptr<CloudFileInfo> expected(SafeXml::setContent(doc, body, QStringLiteral("test"))
                ? CloudFileInfo::fromXML(doc.documentElement())
                : nullptr);
        QCOMPARE(bool(read), bool(expected));
        // Both are null at this point, so there are no fields to compare.
        if (!expected)
            return;
        QCOMPARE(read->getId(), expected->getId());
        QCOMPARE(read->getFolderId(), expected->getFolderId());
        QCOMPARE(read->getName(), expected->getName());
        QCOMPARE(read->getRemoteChecksum(), expected->getRemoteChecksum());
        QCOMPARE(read->getSize(), expected->getSize());
        QCOMPARE(read->getStreamCount(), expected->getStreamCount());
        QCOMPARE(read->getPublished(), expected->getPublished());
        QCOMPARE(read->getUpdated(), expected->getUpdated());
        QCOMPARE(read->getMime(), expected->getMime());
        QCOMPARE(read->getHref(), expected->getHref());
    }

    // Files sent whole in one segment go one after another over the direct connection: the service gets each
    // once, with the bytes and headers the manager would have sent.
    void wholeFilesGoTheDirectWay()
    {
        QSignalSpy direct(manager()->getDirectChannel(), &DirectPostChannel::finished);
        QList<QByteArray> contents;
        // The files are 3000, 4000 and 5000 bytes long with different patterns, so a body or
        // header left over from the previous upload would show.
        for (int i = 0; i < 3; ++i) {
            contents << TransferFixture::pattern(3000 + i * 1000, i);
            const QString name = QStringLiteral("w%1.bin").arg(i);
            const Outcome out = runUpload(
                manager()->createNewRequest(m_f->writeFile(name, contents.last()), name, m_f->rootId(), newInfo()));
            QVERIFY2(out.succeeded, qPrintable(out.failure.value(3).toString()));
            QCOMPARE(m_f->service().model().streamData(out.documentId, QStringLiteral("1")), contents.last());
            QCOMPARE(out.remoteChecksum, TransferFixture::md5(contents.last()));
        }
        // The direct channel finished three replies, so none of the files took the way through the
        // access manager.
        QCOMPARE(direct.size(), 3);
        const QList<DevRequestLog::Record> posts
            = m_f->service().requests(DevMatch::rest(QStringLiteral("POST"), uploadPath));
        // Three posts for three files: nothing was sent twice, for instance by the manager
        // repeating what the direct channel had already delivered.
        QCOMPARE(posts.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(posts.at(i).bodyMd5, TransferFixture::md5(contents.at(i)).toLatin1());
            QCOMPARE(posts.at(i).request.header("Content-Length"), QByteArray::number(contents.at(i).size()));
        }
        QCOMPARE(segmentHeaders("X-Content-Range"),
            (QList<QByteArray> { " bytes 0-2999/3000", " bytes 0-3999/4000", " bytes 0-4999/5000" }));
    }

    void directAnswers_data()
    {
        QTest::addColumn<DevFault>("fault");
        QTest::addColumn<bool>("pauses");
        QTest::addColumn<int>("posts");
        // The status is 200, so by its first line the answer looks like a success. Only the
        // missing 190 of 200 body bytes show that it is not complete.
        DevFault cut = DevFault::replyWith(200, QByteArray(200, 'x'));
        cut.dropAfterBytes = 10;
        QTest::newRow("answer cut midway: paused, sent again on resume") << cut << true << 2;
        // Challenges are the manager's to answer: it sends the segment again, which the service takes as one.
        QTest::newRow("challenge: handed to the manager") << DevFault::replyWith(401) << false << 2;
        DevFault closing;
        // 1048576 bytes is far more than the answer has, so it arrives whole and the connection
        // closes afterwards. The upload must count as done and must not be sent again.
        closing.dropAfterBytes = 1 << 20;
        QTest::newRow("connection closed after a whole answer") << closing << false << 1;
    }

    // What the direct way does with answers that are not plain, and that a later upload still goes.
    void directAnswers()
    {
        QFETCH(DevFault, fault);
        QFETCH(bool, pauses);
        QFETCH(int, posts);
        const QByteArray content = TransferFixture::pattern(4000, 3);
        const QString path = m_f->writeFile(QStringLiteral("d.bin"), content);
        m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), uploadPath), fault, 1);
        QSignalSpy lost(manager(), &NetworkManager::connectionLost);
        VellumoRequest* request = manager()->createNewRequest(path, QStringLiteral("d.bin"), m_f->rootId(), newInfo());
        QVERIFY(request);
        // Only the cut answer pauses the upload. Without this resume it would wait for good and
        // runUpload() would time out.
        if (pauses) {
            QVERIFY(lost.wait(20000));
            QVERIFY(static_cast<VellumoUploadRequest*>(request)->isPaused());
            manager()->resumeRequests();
        }
        const Outcome out = runUpload(request);
        QVERIFY2(out.succeeded, qPrintable(out.failure.value(3).toString()));
        QCOMPARE(m_f->service().model().streamData(out.documentId, QStringLiteral("1")), content);
        const QList<DevRequestLog::Record> sent
            = m_f->service().requests(DevMatch::rest(QStringLiteral("POST"), uploadPath));
        QCOMPARE(sent.size(), posts);
        // Both posts carry the same session id, which lets the service treat the second as a
        // repeat. With one post, first and last are the same record.
        QCOMPARE(sent.first().request.header("Session-ID"), sent.last().request.header("Session-ID"));
        QCOMPARE(m_f->service().model().documents(m_f->rootId()).size(), 1);

        // A second upload shows that the direct channel recovers from the fault, be it a cut
        // answer, a challenge or a closed connection.
        const QString next = m_f->writeFile(QStringLiteral("n.bin"), TransferFixture::pattern(2500, 4));
        QVERIFY(
            runUpload(manager()->createNewRequest(next, QStringLiteral("n.bin"), m_f->rootId(), newInfo())).succeeded);
    }

    // An upload aborted while its segment is on the direct connection ends there; the next one goes.
    void abortedDirectUpload()
    {
        const QString path = m_f->writeFile(QStringLiteral("a.bin"), TransferFixture::pattern(3000));
        QSignalSpy held(&m_f->service(), &DevService::requestHeld);
        m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), uploadPath), DevFault::held());
        VellumoRequest* request = manager()->createNewRequest(path, QStringLiteral("a.bin"), m_f->rootId(), newInfo());
        QVERIFY(request);
        QSignalSpy complete(request, &VellumoRequest::uploadComplete);
        // Waits until the service has the request, so the abort meets a segment that is truly
        // under way and not one still waiting to be sent.
        QVERIFY(held.wait(20000));
        manager()->abortRequests();
        // Released after the abort on purpose: a late answer must not bring the aborted upload
        // back or disturb the next one.
        m_f->service().releaseAll();
        QVERIFY(manager()->getRequests().isEmpty());
        const QString next = m_f->writeFile(QStringLiteral("b.bin"), TransferFixture::pattern(2500, 4));
        QVERIFY(
            runUpload(manager()->createNewRequest(next, QStringLiteral("b.bin"), m_f->rootId(), newInfo())).succeeded);
        // Checked last, because the upload just before ran the event loop long enough for a late
        // completion of the aborted one to arrive.
        QVERIFY(complete.isEmpty());
    }

    void tokenAhead_data()
    {
        // tokens counts what the service has given out once the first upload is done: 1 if the
        // token asked ahead served it, 2 if that one was discarded and another was fetched.
        QTest::addColumn<bool>("answeredFirst");
        QTest::addColumn<int>("lifetimeMs");
        QTest::addColumn<bool>("abortedBetween");
        QTest::addColumn<int>("tokens");
        QTest::newRow("answered before the upload: used") << true << 60000 << false << 1;
        QTest::newRow("still on its way: the upload takes it over") << false << 60000 << false << 1;
        // With a lifetime of 0 the token is out of date as soon as it arrives, so the row needs no
        // waiting.
        QTest::newRow("too old: a new one is asked") << true << 0 << false << 2;
        QTest::newRow("requests aborted since: a new one is asked") << true << 60000 << true << 2;
    }

    // Tokens given out (a challenge answered first is logged as a request of its own).
    int tokensGiven() const
    {
        // Adds one for each session request answered with 200 and leaves out the 401 that may come
        // before it. forgottenSession() uses the same count to see how often an upload started.
        int n = 0;
        for (const DevRequestLog::Record& r :
            m_f->service().requests(DevMatch::rest(QStringLiteral("GET"), sessionPath)))
            n += r.status == 200;
        return n;
    }

    // A token asked ahead serves exactly one upload, and only while it is fit to.
    void tokenAhead()
    {
        QFETCH(bool, answeredFirst);
        QFETCH(int, lifetimeMs);
        QFETCH(bool, abortedBetween);
        QFETCH(int, tokens);
        // Set before the token is fetched. cleanup() puts the value back, also when a check below
        // returns early.
        manager()->setTokenAheadLifetime(lifetimeMs);
        QSignalSpy answered(manager()->getNetworkAccessManager(), &QNetworkAccessManager::finished);
        manager()->fetchTokenAhead();
        manager()->fetchTokenAhead(); // one is enough
        // Without this wait the upload is created while the token request is still open, and it
        // has to wait for that answer instead of asking a second time.
        if (answeredFirst) {
            QVERIFY(answered.wait(20000));
            QCoreApplication::processEvents(); // the manager's own, queued look at the answer
        }
        if (abortedBetween)
            manager()->abortRequests();
        const QString path = m_f->writeFile(QStringLiteral("k.bin"), TransferFixture::pattern(3000));
        const Outcome out
            = runUpload(manager()->createNewRequest(path, QStringLiteral("k.bin"), m_f->rootId(), newInfo()));
        QVERIFY2(out.succeeded, qPrintable(out.failure.value(3).toString()));
        QCOMPARE(tokensGiven(), tokens);
        // The next upload asks its own.
        const QString next = m_f->writeFile(QStringLiteral("l.bin"), TransferFixture::pattern(3000, 2));
        QVERIFY(
            runUpload(manager()->createNewRequest(next, QStringLiteral("l.bin"), m_f->rootId(), newInfo())).succeeded);
        // Exactly one more than before: the token asked ahead was used up or dropped by the first
        // upload and must not serve this one too.
        QCOMPARE(tokensGiven(), tokens + 1);
    }

    // Session ids drawn at the same moment differ.
    void sessionIdsDiffer()
    {
        // The set drops duplicates, so a single repeated id would leave fewer than 1000 elements.
        QSet<QByteArray> ids;
        for (int i = 0; i < 1000; ++i)
            ids.insert(UploadManager::newSessionId());
        QCOMPARE(ids.size(), 1000);
    }
};

// Supplies a main() with a QCoreApplication, which gives the event loop the network code needs
// without requiring a display.
QTEST_GUILESS_MAIN(TestUploadManager)
#include "tst_uploadmanager.moc"
