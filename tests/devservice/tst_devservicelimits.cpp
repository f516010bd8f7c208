#include "devservice/devservice.h"
#include "tests/devservice/rawconnection.h"
#include "tests/devservice/serviceclient.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QtTest>

#include <ctime>

#include <memory>

namespace {

const QString userName = QStringLiteral("ada lovelace");
const QString password = QStringLiteral("analytical&engine");

QByteArray envelope(const QByteArray& operation)
{
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>" + operation
        + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

QByteArray md5Hex(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex(); }

} // namespace

// What the service does with requests no well-behaved client sends: odd lengths, huge or deep bodies,
// replayed or guessed credentials.
class TestDevServiceLimits : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DevService> m_service;
    QString m_userId;
    const qint64 m_bodyLimit = 1024 * 1024;

    std::unique_ptr<ServiceClient> client()
    {
        return std::make_unique<ServiceClient>(*m_service, userName, m_service->ha1(userName, password));
    }
    int apiPort() const { return m_service->baseUrl().port(); }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_service = std::make_unique<DevService>();
        DevService::Options options;
        options.bodyLimit = m_bodyLimit;
        QVERIFY2(m_service->start(options), qPrintable(m_service->errorString()));
        m_userId = m_service->addAccount(userName, password);
    }

    void cleanup() { m_service.reset(); }

    void contentLength_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("connectionKept");
        const QByteArray soap = "POST /v1/ HTTP/1.1\r\nHost: 127.0.0.1\r\nsoapaction: login\r\n";
        // Without a length or chunks there is no body: the request is answered as it stands.
        QTest::newRow("POST without a length") << soap + "\r\n" << 401 << true;
        QTest::newRow("PUT without a length")
            << QByteArray("PUT /v1/folders/1 HTTP/1.1\r\nHost: h\r\n\r\n") << 401 << true;
        QTest::newRow("DELETE without a length")
            << QByteArray("DELETE /v1/folders/1 HTTP/1.1\r\nHost: h\r\n\r\n") << 401 << true;
        QTest::newRow("chunked body") << soap + "Transfer-Encoding: chunked\r\n\r\n4\r\n<a/>\r\n0\r\n\r\n"
                                      << 401 << true;
        QTest::newRow("zero length") << soap + "Content-Length: 0\r\n\r\n" << 401 << true;
        // A length that cannot be read leaves no way to find the next request: refused, connection closed.
        QTest::newRow("length of 10^23") << soap + "Content-Length: 100000000000000000000000\r\n\r\n" << 400 << false;
        QTest::newRow("negative length") << soap + "Content-Length: -5\r\n\r\nabcde" << 400 << false;
        QTest::newRow("length with letters") << soap + "Content-Length: 12abc\r\n\r\n" << 400 << false;
        QTest::newRow("two different lengths")
            << soap + "Content-Length: 4\r\nContent-Length: 5\r\n\r\n<a/>" << 400 << false;
        // Over the limit: refused before the body is read.
        QTest::newRow("length over the limit")
            << soap + "Content-Length: 1048577\r\n\r\n" + QByteArray(1000, 'x') << 413 << false;
        QTest::newRow("length over the limit, 100-continue")
            << soap + "Content-Length: 5000000000\r\nExpect: 100-continue\r\n\r\n"
            << 413 << true;
    }

    // Each is answered at once; where the body can be skipped reliably the connection serves the next request.
    void contentLength()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(bool, connectionKept);
        RawConnection c;
        QVERIFY(c.open(*m_service, apiPort()));
        QElapsedTimer timer;
        timer.start();
        c.send(request);
        const RawConnection::Response r = c.read(5000);
        QCOMPARE(r.status, status);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        if (connectionKept) {
            c.send("GET /v1/folders/1 HTTP/1.1\r\nHost: h\r\n\r\n");
            QCOMPARE(c.read(5000).status, 401);
        } else {
            QVERIFY(c.waitForClose(5000));
        }
    }

    // The log keeps the head of a body with its length and digest, and nothing of an unauthenticated body.
    void requestLogKeepsBodyHead()
    {
        QByteArray body(200 * 1024, 'b');
        for (int i = 0; i < body.size(); i += 997)
            body[i] = char('a' + i % 26);
        auto c = client();
        QNetworkRequest r = c->request(QStringLiteral("documents/1/"));
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        std::unique_ptr<QNetworkReply> upload(c->nam().post(r, body));
        QVERIFY(ServiceClient::finish(upload.get()));

        const auto records = m_service->requests(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/*")));
        QCOMPARE(records.size(), 2); // the challenge, then the authenticated request
        const DevRequestLog::Record& refused = records.first();
        QCOMPARE(refused.status, 401);
        QVERIFY(refused.request.body.isEmpty());
        QVERIFY(refused.bodyMd5.isEmpty());
        const DevRequestLog::Record& kept = records.last();
        QCOMPARE(kept.userName, userName);
        QCOMPARE(kept.request.body, body.left(DevRequestLog::bodyKept));
        QCOMPARE(kept.bodySize, qint64(body.size()));
        QCOMPARE(kept.bodyMd5, md5Hex(body));
    }

    void deepSoapBody_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("status");
        QTest::newRow("40 000 levels") << 40000 << 400;
        QTest::newRow("300 levels") << 300 << 400;
        QTest::newRow("100 levels") << 100 << 200;
    }

    // A body nested deeper than any call needs is refused before a DOM is built; the service keeps serving.
    void deepSoapBody()
    {
        QFETCH(int, depth);
        QFETCH(int, status);
        const QByteArray operation = "<getDriveInfo><drive id=\"lib\"/>" + QByteArray("<x>").repeated(depth)
            + QByteArray("</x>").repeated(depth) + "</getDriveInfo>";
        auto c = client();
        auto reply = c->soap(QStringLiteral("getDriveInfo"), envelope(operation));
        QVERIFY(ServiceClient::finish(reply.get()));
        QCOMPARE(ServiceClient::status(reply.get()), status);
        auto after
            = c->soap(QStringLiteral("getDriveInfo"), envelope("<getDriveInfo><drive id=\"lib\"/></getDriveInfo>"));
        QVERIFY(ServiceClient::finish(after.get()));
        QCOMPARE(ServiceClient::status(after.get()), 200);
    }

    // A captured Digest header works once; sent again it earns a stale challenge, while the client that made it
    // goes on with rising nonce counts.
    void digestReplayRefused()
    {
        auto c = client();
        for (int i = 0; i < 3; ++i) {
            auto reply = c->get(QStringLiteral("folders/1"));
            QVERIFY(ServiceClient::finish(reply.get()));
            QCOMPARE(ServiceClient::status(reply.get()), 404);
        }
        const auto answered
            = m_service->requests(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folders/1")));
        QCOMPARE(answered.last().status, 404);
        const QByteArray captured = answered.last().request.header("Authorization");
        QVERIFY(captured.startsWith("Digest "));

        RawConnection raw;
        QVERIFY(raw.open(*m_service, apiPort()));
        raw.send("GET /v1/folders/1 HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + captured + "\r\n\r\n");
        const RawConnection::Response replayed = raw.read();
        QCOMPARE(replayed.status, 401);
        QVERIFY2(replayed.header("WWW-Authenticate").contains("stale=true"), replayed.head.constData());
        QCOMPARE(m_service->requests().last().userName, QString());

        auto again = c->get(QStringLiteral("folders/1"));
        QVERIFY(ServiceClient::finish(again.get()));
        QCOMPARE(ServiceClient::status(again.get()), 404);
    }

    // A restarted service no longer knows the nonces it gave. Right credentials made with one are answered as
    // stale, so a client takes a fresh nonce by itself and nobody is asked for the password; a wrong digest on such
    // a nonce is refused as before.
    void digestFromBeforeARestart()
    {
        auto c = client();
        auto reply = c->get(QStringLiteral("folders/1"));
        QVERIFY(ServiceClient::finish(reply.get()));
        QCOMPARE(ServiceClient::status(reply.get()), 404);
        const QByteArray captured
            = m_service->requests(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folders/1")))
                  .last()
                  .request.header("Authorization");
        QVERIFY(captured.startsWith("Digest "));

        m_service->stop();
        QVERIFY2(m_service->startAgain(), qPrintable(m_service->errorString()));
        const int at = captured.indexOf("response=\"") + 10;
        QByteArray wrong = captured;
        wrong[at] = wrong[at] == '0' ? '1' : '0';
        for (const QByteArray& header : { captured, wrong }) {
            RawConnection raw;
            QVERIFY(raw.open(*m_service, apiPort()));
            raw.send("GET /v1/folders/1 HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + header + "\r\n\r\n");
            const RawConnection::Response answer = raw.read();
            QCOMPARE(answer.status, 401);
            QCOMPARE(answer.header("WWW-Authenticate").contains("stale=true"), header == captured);
        }

        // The client's own network manager still holds the old nonce and goes on without a failure.
        auto again = c->get(QStringLiteral("folders/1"));
        QVERIFY(ServiceClient::finish(again.get()));
        QCOMPARE(again->error(), QNetworkReply::ContentNotFoundError);
        QCOMPARE(ServiceClient::status(again.get()), 404);
    }

    // Refusing an unknown user name costs as much as refusing a wrong password, so the time taken does not tell
    // which names have accounts.
    void unknownUserCostsADigest()
    {
        DevModel model;
        model.ensureAccount(userName, DevAuth::makeHA1(userName, DevService::defaultRealm(), password));
        DevAuth auth(model, DevAuth::Digest, DevService::defaultRealm());
        const QByteArray challenge = auth.challenge().headers.value(0).second;
        const int at = challenge.indexOf("nonce=\"") + 7;
        const QByteArray nonce = challenge.mid(at, challenge.indexOf('"', at) - at);
        auto request = [&](const QByteArray& user) {
            DevRequest r;
            r.method = "GET";
            r.path = QStringLiteral("/v1/folders/1");
            r.target = "/v1/folders/1";
            r.headers.append({ "Authorization",
                "Digest username=\"" + user + "\", realm=\"" + auth.httpRealm().toUtf8() + "\", nonce=\"" + nonce
                    + "\", uri=\"/v1/folders/1\", qop=auth, nc=00000001, cnonce=\"0a4f113b\", "
                      "response=\"6629fae49393a05397450978507c4ef1\"" });
            return r;
        };
        const DevRequest wrongPassword = request(userName.toUtf8());
        const DevRequest unknownUser = request("grace hopper");
        // The least of many rounds of each, taken in turns and counted in this thread's CPU time, so that other
        // work on the machine does not decide.
        const auto cpuNow = [] {
            timespec t {};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
        };
        int accepted = 0;
        qint64 least[2] = { std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max() };
        for (int round = 0; round < 30; ++round) {
            for (int kind = 0; kind < 2; ++kind) {
                const qint64 start = cpuNow();
                for (int i = 0; i < 50; ++i)
                    accepted += auth.check(kind == 0 ? wrongPassword : unknownUser).has_value();
                least[kind] = std::min(least[kind], cpuNow() - start);
            }
        }
        const double ratio = double(least[1]) / double(least[0]);
        qDebug("unknown user / wrong password: %.2f", ratio);
        QCOMPARE(accepted, 0);
        QVERIFY2(ratio > 0.65, qPrintable(QString::number(ratio)));
    }
};

QTEST_GUILESS_MAIN(TestDevServiceLimits)
#include "tst_devservicelimits.moc"
