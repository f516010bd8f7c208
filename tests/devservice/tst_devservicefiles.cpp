/*
 * Runs a DevService whose data folder lies in a temporary directory, sends it network requests
 * through ServiceClient, and checks both the replies and the service's model. One test posts a
 * document in three ranges and downloads it again; the other replaces a document while a client is
 * part way through reading it. Payloads come from a seeded generator, so a mismatch in any byte
 * shows. Each run starts its own service and account, so nothing carries over between data rows.
 * An upload first takes a token from the session call, then posts its segments in order under one
 * session name.
 */
#include "core/utility.h"
#include "devservice/devservice.h"
#include "tests/devservice/serviceclient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// With a data folder, a segmented upload is assembled in a file and a stream download is read from its file:
// what arrives and what leaves must still be the exact bytes, whatever the order of events.
class TestDevServiceFiles : public QObject {
    Q_OBJECT

    const QString m_user = QStringLiteral("file user");
    const QString m_password = QStringLiteral("file password");

    // Both ends are inclusive: { 0, 999 } covers 1000 bytes.
    struct Segment {
        qint64 first;
        qint64 last;
    };

    // A xorshift generator: the same size and seed give the same bytes in every run. The starting
    // state must not be zero, since shifts and xors would then yield only zeros; the seeds used
    // here, 7 and 1, keep clear of that.
    static QByteArray bytes(int size, int seed)
    {
        QByteArray out(size, Qt::Uninitialized);
        quint32 x = 2463534242u ^ quint32(seed);
        for (int i = 0; i < size; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            out[i] = char(x & 0xff);
        }
        return out;
    }

    // Takes the whole content and sends only the slice named by the segment. Returns the HTTP
    // status, or -1 if the request did not finish, in which case body is left untouched.
    static int post(ServiceClient& client, const QString& folder, const QString& name, const QString& token,
        const QByteArray& session, const QByteArray& content, const Segment& s, QByteArray* body = nullptr)
    {
        QNetworkRequest r = client.request(QStringLiteral("upload/%1/").arg(folder));
        r.setRawHeader("Content-Type", "application/octet-stream");
        r.setRawHeader("Content-Disposition", "attachment; name=\"Filedata\"; filename=\"" + name.toUtf8() + '"');
        // The second of the three segments gives " bytes 1000-1999/2500": the total is the size of
        // the whole document, not of the slice.
        r.setRawHeader("X-Content-Range",
            " bytes " + QByteArray::number(s.first) + '-' + QByteArray::number(s.last) + '/'
                + QByteArray::number(content.size()));
        r.setRawHeader("Session-ID", "Quend-Session-" + session);
        r.setRawHeader("Authorization", "WRAP access_token=\"" + token.toUtf8() + '"');
        std::unique_ptr<QNetworkReply> reply(
            client.nam().post(r, content.mid(int(s.first), int(s.last - s.first + 1))));
        if (!ServiceClient::finish(reply.get()))
            return -1;
        if (body)
            *body = reply->readAll();
        return ServiceClient::status(reply.get());
    }

private slots:
    void uploadAndDownload_data()
    {
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<bool>("resend");
        QTest::newRow("new document") << false << false;
        QTest::newRow("replaces the document of that name") << true << false;
        QTest::newRow("a segment sent again after an interruption") << false << true;
    }

    void uploadAndDownload()
    {
        QFETCH(bool, replacing);
        QFETCH(bool, resend);
        // Declared before the service, so it is destroyed after it and the folder outlives its
        // user.
        QTemporaryDir dir;
        DevService::Options options;
        options.dataFolder = dir.filePath(QStringLiteral("data"));
        DevService service;
        QVERIFY2(service.start(options), qPrintable(service.errorString()));
        const QString userId = service.addAccount(m_user, m_password);
        const QString folder = service.model().drive(userId, QStringLiteral("quilm"))->rootFolderId;
        const QString name = QStringLiteral("assembled.bin");
        QString oldId;
        if (replacing)
            oldId = service.model().addDocument(folder, name, "an older and different content");

        ServiceClient client(service, DevModel::normalizedUserName(m_user), service.ha1(m_user, m_password));
        std::unique_ptr<QNetworkReply> session = client.get(QStringLiteral("users/%1/session").arg(userId));
        QVERIFY(ServiceClient::finish(session.get()));
        // The token is the text between the first two single quotes. A reply without quotes gives
        // an empty value, which the next check catches.
        const QString token = QString::fromUtf8(session->readAll().split('\'').value(1));
        QVERIFY(!token.isEmpty());

        const QByteArray content = bytes(2500, 7);
        const QList<Segment> segments { { 0, 999 }, { 1000, 1999 }, { 2000, 2499 } };
        QByteArray answer;
        for (int i = 0; i < segments.size(); ++i) {
            // Segments before the last answer 201, the last 200. The answer is overwritten each
            // round, so after the loop it holds the final reply, which must name the document's
            // id.
            QCOMPARE(post(client, folder, name, token, "files-1", content, segments[i], &answer),
                i + 1 < segments.size() ? 201 : 200);
            // The resent segment is compared with what the file holds, byte for byte.
            if (resend && i == 1) {
                QCOMPARE(post(client, folder, name, token, "files-1", content, segments[i]), 201);
                QByteArray changed = content;
                // Byte 1500 lies inside the segment 1000-1999, so a single flipped bit must be
                // enough for a refusal. The upload then goes on, and the later checks show that
                // the refused bytes were not stored.
                changed[1500] = char(changed[1500] ^ 1);
                QCOMPARE(post(client, folder, name, token, "files-1", changed, segments[i]), 400);
            }
        }

        const std::optional<DevModel::Document> d = service.model().documentByName(folder, name);
        QVERIFY(d);
        if (replacing)
            QCOMPARE(d->id, oldId);
        QVERIFY(answer.contains(d->id.toUtf8()));
        QCOMPARE(d->size, qint64(content.size()));
        QCOMPARE(d->md5, QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));
        QCOMPARE(service.model().streamData(d->id, QStringLiteral("1")), content);
        // Once the last segment is accepted, no partly assembled file may stay behind.
        QVERIFY(QDir(options.dataFolder + QStringLiteral("/incoming")).entryList(QDir::Files).isEmpty());

        std::unique_ptr<QNetworkReply> download = client.get(QStringLiteral("documents/%1/%2/1").arg(folder, d->id));
        QVERIFY(ServiceClient::finish(download.get()));
        QCOMPARE(ServiceClient::status(download.get()), 200);
        QCOMPARE(download->header(QNetworkRequest::ContentLengthHeader).toLongLong(), qint64(content.size()));
        QCOMPARE(download->readAll(), content);
    }

    // A stream replaced while its download is under way is still sent whole, as it was when the download began.
    void downloadKeepsTheContentItStartedWith()
    {
        QTemporaryDir dir;
        DevService::Options options;
        options.dataFolder = dir.filePath(QStringLiteral("data"));
        DevService service;
        QVERIFY2(service.start(options), qPrintable(service.errorString()));
        const QString userId = service.addAccount(m_user, m_password);
        const QString folder = service.model().drive(userId, QStringLiteral("quilm"))->rootFolderId;
        // 8 MiB, far more than the 64 KiB the client will buffer, so the transfer cannot complete
        // in the client before the replacement.
        const QByteArray before = bytes(8 << 20, 1);
        const QString id = service.model().addDocument(folder, QStringLiteral("moving.bin"), before);

        ServiceClient client(service, DevModel::normalizedUserName(m_user), service.ha1(m_user, m_password));
        std::unique_ptr<QNetworkReply> download = client.get(QStringLiteral("documents/%1/%2/1").arg(folder, id));
        // Nothing reads from the reply until the end, so the limit stalls the download. It has to
        // be set before the wait below runs the event loop.
        download->setReadBufferSize(64 * 1024);
        QSignalSpy started(download.get(), &QNetworkReply::readyRead);
        QVERIFY(started.wait(20000));
        QVERIFY(service.model().replaceDocument(id, "new"));
        // Zero lifts the limit; otherwise the stalled reply would never finish.
        download->setReadBufferSize(0);
        QVERIFY(ServiceClient::finish(download.get()));
        QCOMPARE(download->readAll(), before);
        QCOMPARE(service.model().streamData(id, QStringLiteral("1")), QByteArray("new"));
    }
};

QTEST_GUILESS_MAIN(TestDevServiceFiles)
#include "tst_devservicefiles.moc"
