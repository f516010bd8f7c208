/*
 * Drives whole downloads against a document service that runs inside the test process: a test
 * stores one or more streams there, plain or encrypted, often injects a fault, asks the shared
 * DownloadManager for the file and runs the event loop until the request reports success or
 * failed. It then compares the target file, the partial file beside it, the reported MD5, the
 * failure flags or the service's request log with what was stored. Each data row gets a new
 * fixture, but the manager, the Crypto key settings and the default TLS configuration outlive it.
 * The tests that change the stall timeout, the direct-stream threshold, the TLS configuration or
 * the process's file-size limit therefore put them back before they judge the outcome.
 */
#include "core/cloudfileinfo.h"
#include "core/utility.h"
#include "devservice/devfault.h"
#include "service/vellumorequest.h"
#include "tests/common/transferfixture.h"
#include "transfer/crypto.h"
#include "transfer/directstreamreply.h"
#include "transfer/downloadmanager.h"
#include "transfer/vellumodownloadrequest.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

// Test data columns hold their cells as meta types, so the DevFault column of
// stalledReplyFailsAsLost_data depends on this. The macro specialises a global template and must
// stay outside every namespace.
Q_DECLARE_METATYPE(DevFault)

namespace {

// initTestCase installs this phrase and salt as Crypto's settings, and encrypted() passes the same
// phrase to the writer. The two uses must agree, or the download could not read what the test
// stored.
const QByteArray testPassPhrase = "test-phrase13";
const QByteArray testSalt = QByteArray::fromHex("0102030405060708");

// The ".cse" form of the bytes, made by the client's own writer.
QByteArray encrypted(const QByteArray& plain, const QString& dir)
{
    // The scratch names are fixed, so each call overwrites the pair of the call before. That works
    // because WriteOnly alone truncates the file and the cipher text is read back into memory
    // before the function returns.
    const QString in = dir + QStringLiteral("/plain.tmp");
    const QString out = dir + QStringLiteral("/cipher.tmp");
    QFile f(in);
    f.open(QIODevice::WriteOnly);
    f.write(plain);
    // encrypt_file opens the input by its path, so the bytes still in QFile's buffer have to be on
    // disk first; without the close it could encrypt a shortened text.
    f.close();
    Crypto crypto(Crypto::ENCRYPT);
    // Every full 512 bytes become a padded unit of 528, and a remainder is padded up to the next
    // multiple of 16: 700 bytes are 512 + 188 and give 528 + 192 = 720. The last argument is null
    // because the MD5 is not wanted here.
    crypto.encrypt_file(
        testPassPhrase.constData(), QFile::encodeName(in).constData(), QFile::encodeName(out).constData(), 0, nullptr);
    return TransferFixture::readFile(out);
}

} // namespace

// Qt Test pairs each function with the one of the same name ending in _data and runs it once per
// row, with init() before and cleanup() after every row. The functions above the private slots are
// helpers and are not run as tests.
class TestDownloadManager : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> m_f;
    // The tests rely on getting the same object each time: a timeout set through one call has to
    // hold for the request created through the next.
    DownloadManager* manager() { return DownloadManager::getInstance(); }

    // A document of the given streams in the root folder.
    QString addDocument(const QList<QByteArray>& streams)
    {
        // The first stream creates the document and the others are appended in list order, so the
        // element at index i is fetched as stream i + 1. The list must not be empty, since first()
        // needs an element.
        DevModel& model = m_f->service().model();
        const QString id = model.addDocument(m_f->rootId(), QStringLiteral("doc.bin"), streams.first());
        for (int i = 1; i < streams.size(); ++i)
            model.appendStream(id, streams.at(i));
        return id;
    }

    // The stream count has to match what was stored, as a count above one makes the client ask for
    // the stream list. Size and checksum stay unset; checkedAgainstTheListing and directStreams
    // need them and fill in a CloudFileInfo of their own.
    VellumoRequest* start(const QString& target, const QString& documentId, int streams, bool encrypt = false)
    {
        CloudFileInfo info;
        info.setStreamCount(streams);
        info.setEncrypt(encrypt);
        return manager()->createNewRequest(target, m_f->rootId(), documentId, &info);
    }

    // Keeps the last path segment of each answered document request, so a path ending in "/2"
    // gives "2". The list follows the log's order, which lets one comparison catch a missing,
    // repeated or misplaced stream.
    QStringList fetchedStreams() const
    {
        QStringList out;
        for (const DevRequestLog::Record& r :
            m_f->fixture().answered(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*"))))
            out << r.request.path.section(QLatin1Char('/'), -1);
        return out;
    }

private slots:
    // Runs once before all tests. Test mode keeps standard paths away from the user's real
    // directories, and the key settings must be in place before the first stream is encrypted or
    // decrypted.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
        Crypto::setKeySettings(testPassPhrase, testSalt);
    }

    // A failed check here makes Qt Test skip the test function for that row, so the tests can use
    // m_f without checking it.
    void init()
    {
        m_f = std::make_unique<TransferFixture>();
        QVERIFY(m_f->start());
    }

    // Runs even when a failed check has returned from the test early, so the service of one row
    // does not live on into the next.
    void cleanup() { m_f.reset(); }

    void streams_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<int>("firstSize");
        QTest::newRow("one stream, no stream list asked for") << 1 << false << 700;
        QTest::newRow("three streams") << 3 << false << 700;
        // Compared as text the ids would run 1, 10, 11, 2; only numeric order gives 1 to 11.
        QTest::newRow("eleven streams: 9 before 10") << 11 << false << 700;
        QTest::newRow("encrypted, three streams") << 3 << true << 700;
        // Read in many pieces whose buffers go round between the writes and the hashing thread.
        QTest::newRow("a stream of 9 MiB and a small one") << 2 << false << (9 << 20) + 17;
        QTest::newRow("encrypted, a stream of 3 MiB") << 1 << true << (3 << 20) + 5;
    }

    // Streams are fetched in numeric order and written back to back; the partial file of an earlier attempt
    // is replaced; the MD5 is of what was written (the plain text of an encrypted document).
    void streams()
    {
        QFETCH(int, count);
        QFETCH(bool, encrypt);
        QFETCH(int, firstSize);
        QList<QByteArray> plain;
        QList<QByteArray> stored;
        for (int i = 0; i < count; ++i) {
            // Size and pattern both differ from stream to stream, so a swap changes the file.
            // Three streams from 700 have 700, 1033 and 1366 bytes; none is a multiple of 512, so
            // in the encrypted row each stream ends in a short unit that has to be finished before
            // the next stream begins.
            plain << TransferFixture::pattern(firstSize + 333 * i, i + 1);
            stored << (encrypt ? encrypted(plain.last(), m_f->dir()) : plain.last());
        }
        const QString id = addDocument(stored);
        const QString target = m_f->dir() + QStringLiteral("/out/doc.bin");
        QDir().mkpath(m_f->dir() + QStringLiteral("/out"));
        // The stale file is longer than the result of the small rows, where even eleven streams
        // make only 26015 bytes, so an overwrite without truncation would leave a tail of z. The
        // name is spelled out and has to equal the target plus partialSuffix, or nothing stale is
        // there to replace.
        m_f->writeFile(QStringLiteral("out/doc.bin.parts_downloading_vls"), QByteArray(100000, 'z'));

        VellumoRequest* request = start(target, id, count, encrypt);
        QVERIFY(request);
        // The spies are connected after the request has started, so they depend on it reporting
        // its end from the event loop and not from within createNewRequest. qOverload is needed
        // because success has more than one signature.
        QSignalSpy success(request, qOverload<QString, bool>(&VellumoRequest::success));
        QSignalSpy failed(request, &VellumoRequest::failed);
        // Waiting for either signal ends a failed run at once instead of after the full timeout;
        // the next check then tells the two apart.
        QTRY_VERIFY_WITH_TIMEOUT(!success.isEmpty() || !failed.isEmpty(), 30000);
        QVERIFY(failed.isEmpty());
        QByteArray whole;
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            whole += plain.at(i);
            ids << QString::number(i + 1);
        }
        QCOMPARE(success.first().at(0).toString(), TransferFixture::md5(whole));
        QCOMPARE(success.first().at(1).toBool(), false);
        QCOMPARE(TransferFixture::readFile(target), whole);
        QVERIFY(!QFile::exists(target + VellumoDownloadRequest::partialSuffix));
        QCOMPARE(fetchedStreams(), ids);
        // A single stream must cause no getAppendStreams call at all, and two or more must cause
        // at least one.
        QCOMPARE(m_f->service().requests(DevMatch::soap(QStringLiteral("getAppendStreams"))).isEmpty(), count < 2);
        request->deleteLater();
    }

    // A connection that breaks mid-stream fails the download at once with the lost flag; nothing is left.
    void droppedConnectionFailsAsLost()
    {
        const QString id = addDocument({ TransferFixture::pattern(200000) });
        // The break comes after a quarter of the 200000 bytes, when part of the body can already
        // be in the partial file.
        m_f->service().inject(
            DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*")), DevFault::dropAfter(50000));
        const QString target = m_f->dir() + QStringLiteral("/lost.bin");
        VellumoRequest* request = start(target, id, 1);
        QSignalSpy failed(request, &VellumoRequest::failed);
        // wait() counts only a signal that arrives from now on, so nothing that runs the event
        // loop may be put between the start and this line.
        QVERIFY(failed.wait(20000));
        // The arguments are, in order: connection lost, drive write-locked, credentials refused,
        // and a reason text, which is empty for a lost connection.
        QCOMPARE(failed.first(), (QList<QVariant> { true, false, false, QString() }));
        QVERIFY(!QFile::exists(target + VellumoDownloadRequest::partialSuffix));
        QVERIFY(!QFile::exists(target));
        // A request that has ended must also leave the manager's list, or a later pause or resume
        // would reach it again.
        QVERIFY(manager()->getRequests().isEmpty());
        request->deleteLater();
    }

    void pauseAndResume_data()
    {
        QTest::addColumn<bool>("encrypt");
        QTest::newRow("plain") << false;
        QTest::newRow("encrypted") << true;
    }

    // A pause in the middle of the second stream and a resume give the same file as an uninterrupted run:
    // what had arrived of that stream is not kept twice, and the MD5 and the decryption start it again.
    void pauseAndResume()
    {
        QFETCH(bool, encrypt);
        const QByteArray first = TransferFixture::pattern(5000, 3);
        const QByteArray second = TransferFixture::pattern(300000, 4);
        const QString id = addDocument(
            { encrypt ? encrypted(first, m_f->dir()) : first, encrypt ? encrypted(second, m_f->dir()) : second });
        // The second stream trickles in, so that the pause finds it half done.
        m_f->service().inject(
            DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*/2")), DevFault::slow(8192, 20));
        const QString target = m_f->dir() + QStringLiteral("/paused.bin");
        auto* request = static_cast<VellumoDownloadRequest*>(start(target, id, 2, encrypt));
        QSignalSpy success(request, qOverload<QString, bool>(&VellumoRequest::success));
        QSignalSpy failed(request, &VellumoRequest::failed);
        // The first stream has 5000 bytes, so a partial file above 25000 proves that it is
        // complete and that at least 20000 bytes of the second are on disk. The encrypted row uses
        // the same figure because the partial file holds plain text.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo(target + VellumoDownloadRequest::partialSuffix).size() > first.size() + 20000, 20000);
        manager()->pauseRequests();
        QVERIFY(request->isPaused());
        // A stream stays at the head of the list until it is complete. That is what makes the
        // resume fetch stream 2 again and not skip to the end.
        QCOMPARE(request->getStreams().first(), QStringLiteral("2"));
        manager()->resumeRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!success.isEmpty() || !failed.isEmpty(), 30000);
        QVERIFY(failed.isEmpty());
        // If the bytes written before the pause were kept in front of the repeated stream, the
        // file would be too long; if the MD5 had not gone back with them, the next check would
        // fail.
        QCOMPARE(TransferFixture::readFile(target), first + second);
        QCOMPARE(success.first().at(0).toString(), TransferFixture::md5(first + second));
        request->deleteLater();
    }

    void resumeLeavesARunningDownloadAlone_data()
    {
        QTest::addColumn<bool>("pauseFirst");
        QTest::newRow("resume on connection up") << false;
        QTest::newRow("pause and resume in one go, then another resume") << true;
    }

    // A resume that finds the download running leaves it alone: each stream is written once, whole.
    void resumeLeavesARunningDownloadAlone()
    {
        QFETCH(bool, pauseFirst);
        const QList<QByteArray> streams { TransferFixture::pattern(137000, 1), TransferFixture::pattern(137000, 2),
            TransferFixture::pattern(137000, 3) };
        const QString id = addDocument(streams);
        // The slow delivery keeps the download running while the resumes arrive; with -1 the fault
        // is not used up by the first of the three streams.
        m_f->service().inject(
            DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*")), DevFault::slow(16384, 10), -1);
        const QString target = m_f->dir() + QStringLiteral("/running.bin");
        VellumoRequest* request = start(target, id, 3);
        QSignalSpy success(request, qOverload<QString, bool>(&VellumoRequest::success));
        QSignalSpy failed(request, &VellumoRequest::failed);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target + VellumoDownloadRequest::partialSuffix).size() > 20000, 20000);
        // Both calls run without the event loop in between, so whatever the interrupted reply
        // still had queued can only arrive after the restart.
        if (pauseFirst) {
            manager()->pauseRequests();
            manager()->resumeRequests();
        }
        // In the first row this finds a download that was never paused, in the second one that has
        // just been restarted. Starting either again would write part of a stream twice.
        manager()->resumeRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!success.isEmpty() || !failed.isEmpty(), 30000);
        QVERIFY(failed.isEmpty());
        const QByteArray whole = streams.at(0) + streams.at(1) + streams.at(2);
        // The sizes go first so that a doubled stream shows as two numbers; the comparison of the
        // contents then finds a change of equal length.
        QCOMPARE(TransferFixture::readFile(target).size(), whole.size());
        QCOMPARE(TransferFixture::readFile(target), whole);
        QCOMPARE(success.first().at(0).toString(), TransferFixture::md5(whole));
        request->deleteLater();
    }

    // A pause while the stream list is on its way: the resume asks for it again and fetches every stream.
    void pauseDuringTheStreamList()
    {
        const QList<QByteArray> streams { TransferFixture::pattern(4000, 1), TransferFixture::pattern(5000, 2),
            TransferFixture::pattern(6000, 3) };
        const QString id = addDocument(streams);
        m_f->service().inject(DevMatch::soap(QStringLiteral("getAppendStreams")), DevFault::latency(3000), 1);
        // The spy has to exist before the start. With three streams the first request the service
        // receives is the one for the list, and its answer is delayed by 3000 ms, so the pause
        // below falls between question and answer.
        QSignalSpy held(&m_f->service(), &DevService::requestReceived);
        const QString target = m_f->dir() + QStringLiteral("/listed.bin");
        VellumoRequest* request = start(target, id, 3);
        QSignalSpy success(request, qOverload<QString, bool>(&VellumoRequest::success));
        QSignalSpy failed(request, &VellumoRequest::failed);
        QVERIFY(held.wait(20000));
        manager()->pauseRequests();
        manager()->resumeRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!success.isEmpty() || !failed.isEmpty(), 30000);
        QVERIFY(failed.isEmpty());
        QCOMPARE(TransferFixture::readFile(target), streams.at(0) + streams.at(1) + streams.at(2));
        QCOMPARE(fetchedStreams(), (QStringList { "1", "2", "3" }));
        request->deleteLater();
    }

    // Writes the disk refuses (here a file-size limit of 1 MiB) fail the download with the system's reason; the
    // partial file goes and the old local file stays.
    void refusedWriteFailsTheDownload()
    {
        const QString id = addDocument({ TransferFixture::pattern(3 << 20, 6) });
        // The old file is written before the limit is set, and its later content shows whether the
        // failed download touched it.
        const QString target = m_f->writeFile(QStringLiteral("full.bin"), "old");
        struct rlimit saved { };
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with EFBIG, so this has to come before setrlimit.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        // Only the soft limit is lowered; with the hard limit unchanged, an ordinary process may
        // raise it again afterwards.
        limited.rlim_cur = 1 << 20;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        VellumoRequest* request = start(target, id, 1);
        QSignalSpy success(request, qOverload<QString, bool>(&VellumoRequest::success));
        QSignalSpy failed(request, &VellumoRequest::failed);
        const bool ended = QTest::qWaitFor([&] { return !success.isEmpty() || !failed.isEmpty(); }, 30000);
        // Limit and handler are put back before the next check, because a failed QVERIFY returns
        // at once and would leave the 1 MiB limit on all later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(ended);
        QVERIFY(success.isEmpty());
        QCOMPARE(failed.first().mid(0, 3), (QList<QVariant> { false, false, false }));
        QCOMPARE(failed.first().at(3).toString(), QString::fromLocal8Bit(strerror(EFBIG)));
        QVERIFY(!QFile::exists(target + VellumoDownloadRequest::partialSuffix));
        QCOMPARE(TransferFixture::readFile(target), QByteArray("old"));
        QVERIFY(manager()->getRequests().isEmpty());
        request->deleteLater();
    }

    void checkedAgainstTheListing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("succeeds");
        // Must be the same pattern as in checkedAgainstTheListing, so that the 206 row really
        // sends the first 4000 of the document's 9000 bytes. Status 0 stands for no injected
        // reply, so the service sends the stored document.
        const QByteArray content = TransferFixture::pattern(9000, 8);
        QTest::newRow("the document") << 0 << QByteArray() << true;
        // Status and size are both right here, which leaves the MD5 as the only thing that can
        // reject the reply.
        QTest::newRow("200 with other bytes of the same size") << 200 << TransferFixture::pattern(9000, 9) << false;
        QTest::newRow("206 with part of them") << 206 << content.left(4000) << false;
        QTest::newRow("empty 200") << 200 << QByteArray() << false;
        QTest::newRow("204") << 204 << QByteArray() << false;
        QTest::newRow("302") << 302 << QByteArray() << false;
    }

    // Only the bytes the listing named (size and MD5) become the local file; others fail the download and the
    // old local file stays.
    void checkedAgainstTheListing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, succeeds);
        const QByteArray content = TransferFixture::pattern(9000, 8);
        const QString id = addDocument({ content });
        if (status)
            m_f->service().inject(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*")),
                DevFault::replyWith(status, body, {}, "application/octet-stream"));
        // With an old file in place, each failing row shows that the target is replaced only after
        // the checks have passed.
        const QString target = m_f->writeFile(QStringLiteral("listed.bin"), "old");
        CloudFileInfo info;
        info.setStreamCount(1);
        info.setSize(content.size());
        info.setRemoteChecksum(TransferFixture::md5(content));
        VellumoRequest* request = manager()->createNewRequest(target, m_f->rootId(), id, &info);
        QVERIFY(request);
        QSignalSpy success(request, qOverload<QString, bool>(&VellumoRequest::success));
        QSignalSpy failed(request, &VellumoRequest::failed);
        QTRY_VERIFY_WITH_TIMEOUT(!success.isEmpty() || !failed.isEmpty(), 20000);
        QCOMPARE(success.size(), succeeds ? 1 : 0);
        QCOMPARE(TransferFixture::readFile(target), succeeds ? content : QByteArray("old"));
        QVERIFY(!QFile::exists(target + VellumoDownloadRequest::partialSuffix));
        request->deleteLater();
    }

    void stalledReplyFailsAsLost_data()
    {
        QTest::addColumn<DevFault>("fault");
        QTest::newRow("nothing sent") << DevFault::held();
        // A first part of the 50000 bytes can arrive, but the next is due long after the stall
        // timeout of 300 set in the test, so bytes already received must not exempt a reply from
        // the timeout.
        QTest::newRow("part of the body, then nothing") << DevFault::slow(20000, 20000);
    }

    // A reply that moves no byte for the set time fails as a lost connection, so the shell pauses and resumes.
    void stalledReplyFailsAsLost()
    {
        QFETCH(DevFault, fault);
        const QString id = addDocument({ TransferFixture::pattern(50000) });
        m_f->service().inject(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*")), fault);
        manager()->setStallTimeout(300);
        VellumoRequest* request = start(m_f->dir() + QStringLiteral("/stalled.bin"), id, 1);
        QSignalSpy failed(request, &VellumoRequest::failed);
        const bool ended = failed.wait(20000);
        // The timeout belongs to the shared manager, so it goes back to 60000 before a failed
        // check can leave the function; the replies still held by the service are let go as well.
        manager()->setStallTimeout(60000);
        m_f->service().releaseAll();
        QVERIFY(ended);
        QCOMPARE(failed.first().first().toBool(), true);
        request->deleteLater();
    }

    // A unit that does not decrypt fails the download; no damaged data is written or kept.
    void damagedUnitFails()
    {
        const QByteArray plain = TransferFixture::pattern(3000, 9);
        QByteArray cipher = encrypted(plain, m_f->dir());
        // The padding block of the second unit.
        cipher[2 * Crypto::cipherUnit - 1] = char(cipher[2 * Crypto::cipherUnit - 1] ^ 0x5a);
        const QString id = addDocument({ cipher });
        const QString target = m_f->dir() + QStringLiteral("/damaged.bin");
        VellumoRequest* request = start(target, id, 1, true);
        QSignalSpy failed(request, &VellumoRequest::failed);
        QSignalSpy success(request, qOverload<QString, bool>(&VellumoRequest::success));
        QVERIFY(failed.wait(20000));
        QCOMPARE(failed.first(), (QList<QVariant> { false, false, false, QStringLiteral("decryptFailed") }));
        QVERIFY(success.isEmpty());
        QVERIFY(!QFile::exists(target));
        QVERIFY(!QFile::exists(target + VellumoDownloadRequest::partialSuffix));
        request->deleteLater();
    }

    // With 7101 the drive is write-locked. Otherwise 403 refuses this one download, while 405 says the credentials
    // were refused.
    void refusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("errorCode");
        QTest::addColumn<QList<QVariant>>("flags");
        QTest::addColumn<int>("authenticateErrors");
        QTest::newRow("403 with 7101") << 403 << QByteArray("7101") << QList<QVariant> { false, true, false } << 0;
        QTest::newRow("405 with 7101") << 405 << QByteArray("7101") << QList<QVariant> { false, true, false } << 0;
        QTest::newRow("403 alone: that download fails, nobody is logged out")
            << 403 << QByteArray() << QList<QVariant> { false, false, false } << 0;
        QTest::newRow("405 alone") << 405 << QByteArray() << QList<QVariant> { false, false, true } << 1;
    }

    void refusals()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, errorCode);
        QFETCH(QList<QVariant>, flags);
        QFETCH(int, authenticateErrors);
        const QString id = addDocument({ QByteArray("abc") });
        QList<QPair<QByteArray, QByteArray>> headers;
        // The rows without a code send no header at all, not an empty one.
        if (!errorCode.isEmpty())
            headers.append({ "X-Error-Code", errorCode });
        m_f->service().inject(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*")),
            DevFault::replyWith(status, QByteArray(), headers));
        // This signal comes from the manager and not from the request, so the spy is set before
        // the start. Only 405 without the code may raise it, and it must have been emitted by the
        // time failed arrives.
        QSignalSpy authErrors(manager(), &NetworkManager::authenticateError);
        VellumoRequest* request = start(m_f->dir() + QStringLiteral("/r.bin"), id, 1);
        QSignalSpy failed(request, &VellumoRequest::failed);
        QVERIFY(failed.wait(20000));
        QCOMPARE(failed.first().mid(0, 3), flags);
        QCOMPARE(authErrors.size(), authenticateErrors);
        request->deleteLater();
    }

    void directStreams_data()
    {
        QTest::addColumn<QString>("row");
        // True where progress is reported while the reply is a DirectStreamReply. The cut and
        // stalled rows move part of the body first and count as direct; the held row moves
        // nothing, so no progress shows one.
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QList<QVariant>>("failure"); // lost, write-locked, refused; empty when it succeeds
        const QList<QVariant> ok;
        const QList<QVariant> plainFailure { false, false, false };
        QTest::newRow("Digest, two streams") << "digest" << true << ok;
        QTest::newRow("Basic") << "basic" << true << ok;
        QTest::newRow("encrypted, three streams") << "encrypted" << true << ok;
        QTest::newRow("credentials refused") << "refused" << false << plainFailure;
        QTest::newRow("403 with 7101") << "403 7101" << false << QList<QVariant> { false, true, false };
        QTest::newRow("403 alone") << "403" << false << QList<QVariant> { false, false, false };
        QTest::newRow("302") << "302" << false << plainFailure;
        QTest::newRow("cut after 1 MiB") << "cut" << true << QList<QVariant> { true, false, false };
        QTest::newRow("nothing sent") << "held" << false << QList<QVariant> { true, false, false };
        QTest::newRow("part of the body, then nothing") << "stalled" << true << QList<QVariant> { true, false, false };
        QTest::newRow("certificate not trusted") << "untrusted" << false << plainFailure;
    }

    // Large streams are read on a connection of their own: the same bytes, MD5, credentials and TLS checks as
    // through the network manager; anything but a plain 200 goes through the manager, so its answers hold.
    void directStreams()
    {
        QFETCH(QString, row);
        QFETCH(bool, direct);
        QFETCH(QList<QVariant>, failure);
        const bool encrypt = row == QLatin1String("encrypted");
        const int count = row == QLatin1String("digest") ? 2 : encrypt ? 3 : 1;
        DevService* service = &m_f->service();
        QString folder = m_f->rootId();
        std::unique_ptr<DevService> basic;
        // This row needs a second service that offers Basic. The manager's host, the root folder
        // and the service pointer all have to change together, or the document would be stored in
        // one service and asked for from the other.
        if (row == QLatin1String("basic")) {
            DevService::Options options;
            options.authScheme = DevAuth::Basic;
            basic = std::make_unique<DevService>();
            QVERIFY(basic->start(options));
            basic->trustInProcess();
            const QString user = basic->addAccount(QStringLiteral("Ada  Lovelace"), ServiceFixture::password);
            folder = basic->model().drive(user, QStringLiteral("quilm"))->rootFolderId;
            manager()->setHost(basic->baseUrl().toString());
            service = basic.get();
        }
        QList<QByteArray> plain;
        QByteArray whole;
        for (int i = 0; i < count; ++i) {
            // The streams have 3145728, 3149827 and 3153926 bytes, each above the threshold of 1
            // MiB set below.
            plain << TransferFixture::pattern((3 << 20) + 4099 * i, i + 5);
            whole += plain.last();
        }
        const QString id = service->model().addDocument(
            folder, QStringLiteral("large.bin"), encrypt ? encrypted(plain.first(), m_f->dir()) : plain.first());
        for (int i = 1; i < count; ++i)
            service->model().appendStream(id, encrypt ? encrypted(plain.at(i), m_f->dir()) : plain.at(i));
        const DevMatch streams = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*"));
        if (row == QLatin1String("refused"))
            manager()->setUserInformation(ServiceFixture::userName, QStringLiteral("0123456789abcdef0123456789abcdef"));
        // An answer other than a plain 200 is asked for again through the network manager, so the
        // fault must last for more than one request (-1); used only once, it would let the second
        // attempt succeed.
        if (row.startsWith(QLatin1String("403"))) {
            QList<QPair<QByteArray, QByteArray>> headers;
            if (row.endsWith(QLatin1String("7101")))
                headers.append(qMakePair(QByteArray("X-Error-Code"), QByteArray("7101")));
            service->inject(streams, DevFault::replyWith(403, QByteArray(), headers), -1);
        }
        if (row == QLatin1String("302"))
            service->inject(streams, DevFault::replyWith(302, QByteArray("moved"), {}, "text/plain"), -1);
        if (row == QLatin1String("cut"))
            service->inject(streams, DevFault::dropAfter(1 << 20), -1);
        if (row == QLatin1String("held"))
            service->inject(streams, DevFault::held(), -1);
        if (row == QLatin1String("stalled"))
            service->inject(streams, DevFault::slow(200000, 20000), -1);
        if (row == QLatin1String("held") || row == QLatin1String("stalled"))
            manager()->setStallTimeout(500);
        const QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        // Leaves only the system's certificate authorities, which do not vouch for the test
        // service. The default configuration applies to the whole process, so it is saved above
        // and restored after the wait.
        if (row == QLatin1String("untrusted")) {
            QSslConfiguration tls = trusted;
            tls.setCaCertificates(QSslConfiguration::systemCaCertificates());
            QSslConfiguration::setDefaultConfiguration(tls);
        }

        // Lowers the threshold from the 8 MiB restored below; at that value streams of 3 MiB would
        // not count as large.
        manager()->setDirectFrom(1 << 20);
        CloudFileInfo info;
        info.setStreamCount(count);
        info.setEncrypt(encrypt);
        // The size is that of the plain text even where the stored bytes are more: the first
        // stream's 3145728 bytes are 6144 units, or 3244032 bytes encrypted. The encrypted row
        // gives no checksum, so its content is checked only by the comparisons at the end.
        info.setSize(whole.size());
        info.setRemoteChecksum(encrypt ? QString() : TransferFixture::md5(whole));
        const QString target = m_f->writeFile(QStringLiteral("large.bin"), "old");
        auto* request = static_cast<VellumoDownloadRequest*>(manager()->createNewRequest(target, folder, id, &info));
        QVERIFY(request);
        bool sawDirect = false;
        // The kind of reply has to be noted during the transfer, since the request may have moved
        // on to another reply or have none when it ends. Once true, the flag stays true.
        connect(request, &VellumoRequest::progress, this,
            [&] { sawDirect = sawDirect || qobject_cast<DirectStreamReply*>(request->getReply()); });
        QSignalSpy success(request, qOverload<QString, bool>(&VellumoRequest::success));
        QSignalSpy failed(request, &VellumoRequest::failed);
        const bool ended = QTest::qWaitFor([&] { return !success.isEmpty() || !failed.isEmpty(); }, 30000);
        manager()->setDirectFrom(8 << 20);
        manager()->setStallTimeout(60000);
        QSslConfiguration::setDefaultConfiguration(trusted);
        service->releaseAll();
        QVERIFY(ended);
        QCOMPARE(sawDirect, direct);
        if (failure.isEmpty()) {
            // value() returns an empty entry where first() would assert; the message may be built
            // even when the check holds and failed has no entry.
            QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(3).toString()));
            QCOMPARE(success.first().at(0).toString(), TransferFixture::md5(whole));
            QCOMPARE(TransferFixture::readFile(target), whole);
        } else {
            QVERIFY(success.isEmpty());
            QCOMPARE(failed.first().mid(0, 3), failure);
            QCOMPARE(TransferFixture::readFile(target), QByteArray("old"));
        }
        QVERIFY(!QFile::exists(target + VellumoDownloadRequest::partialSuffix));
        QVERIFY(manager()->getRequests().isEmpty());
        request->deleteLater();
    }
};

// The guiless main creates a QCoreApplication, which supplies the event loop for the waits without
// needing a display.
QTEST_GUILESS_MAIN(TestDownloadManager)
#include "tst_downloadmanager.moc"
