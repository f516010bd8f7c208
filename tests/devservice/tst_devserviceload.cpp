#include "devservice/devservice.h"
#include "devservice/devsockets.h"
#include "tests/devservice/rawconnection.h"
#include "tests/devservice/serviceclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

namespace {

const QString userName = QStringLiteral("ada lovelace");
const QString password = QStringLiteral("analytical&engine");

// This process's sockets whose own port is the port (the server's side), listening or accepted.
QList<int> socketsOn(int port, bool listening)
{
    QList<int> found;
    for (const QString& name :
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
        const int fd = name.toInt();
        struct stat st { };
        int accepting = 0;
        socklen_t length = sizeof accepting;
        sockaddr_in address {};
        socklen_t addressLength = sizeof address;
        if (fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode)
            && getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &length) == 0 && bool(accepting) == listening
            && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressLength) == 0
            && address.sin_family == AF_INET && ntohs(address.sin_port) == port)
            found.append(fd);
    }
    return found;
}

int listeningSocket(int port) { return socketsOn(port, true).value(0, -1); }

QList<int> acceptedSockets(int port) { return socketsOn(port, false); }

// A client that keeps its one connection busy: every reply is followed by the next call until stopped.
struct BusyClient {
    std::unique_ptr<ServiceClient> client;
    QString path;
    int answered = 0;
    int failed = 0;
    bool stopped = false;

    void next()
    {
        if (stopped)
            return;
        QNetworkReply* reply = client->get(path).release();
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            reply->deleteLater();
            if (ServiceClient::status(reply) == 200)
                ++answered;
            else
                ++failed;
            next();
        });
    }
};

} // namespace

// The service under many clients at once, slow clients and bursts of connections.
class TestDevServiceLoad : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DevService> m_service;
    QString m_userId;
    QString m_root;

    bool start(const DevService::Options& options = DevService::Options())
    {
        m_service = std::make_unique<DevService>();
        if (!m_service->start(options))
            return false;
        m_userId = m_service->addAccount(userName, password);
        m_root = m_service->model().drive(m_userId, QStringLiteral("quilm"))->rootFolderId;
        return true;
    }
    std::unique_ptr<ServiceClient> client()
    {
        return std::make_unique<ServiceClient>(*m_service, userName, m_service->ha1(userName, password));
    }
    QString listing() const { return QStringLiteral("folders/%1").arg(m_root); }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void cleanup() { m_service.reset(); }

    // Every connection gets a worker of its own: with 124 replies held open (more than the workers the service
    // starts with), four more clients are answered at once, and every held reply arrives once released.
    void manyConnectionsHeldOpen()
    {
        QVERIFY(start());
        const int heldCount = 124;
        m_service->inject(
            DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folders/*")), DevFault::held(), heldCount);
        QSignalSpy held(m_service.get(), &DevService::requestHeld);
        std::vector<std::unique_ptr<ServiceClient>> clients;
        std::vector<std::unique_ptr<QNetworkReply>> replies;
        for (int i = 0; i < heldCount + 4; ++i) {
            if (i == heldCount)
                QTRY_COMPARE_WITH_TIMEOUT(held.size(), heldCount, 90000);
            clients.push_back(client());
            replies.push_back(clients.back()->get(listing()));
        }
        for (int i = heldCount; i < heldCount + 4; ++i) {
            QVERIFY(ServiceClient::finish(replies[i].get(), 10000));
            QCOMPARE(ServiceClient::status(replies[i].get()), 200);
        }
        QCOMPARE(m_service->releaseAll(), heldCount);
        for (int i = 0; i < heldCount; ++i) {
            QVERIFY(ServiceClient::finish(replies[i].get(), 10000));
            QCOMPARE(ServiceClient::status(replies[i].get()), 200);
        }
    }

    // With every worker taken by connections that never stop calling, a waiting client is served once they have
    // held their workers for the hold limit (a connection may otherwise serve 1 000 calls).
    void busyConnectionsMakeWayForWaitingOnes()
    {
        DevService::Options options;
        options.workerThreads = 2;
        options.maxWorkerThreads = 2;
        options.workerHoldMs = 200;
        options.authScheme = DevAuth::Basic;
        QVERIFY(start(options));
        m_service->inject(
            DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folders/*")), DevFault::latency(20), -1);
        const QByteArray call = "GET /v1/" + listing().toUtf8()
            + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic "
            + (userName + QLatin1Char(':') + m_service->ha1(userName, password)).toUtf8().toBase64() + "\r\n\r\n";
        const QSslConfiguration tls = m_service->sslConfiguration();
        const int port = m_service->baseUrl().port();
        std::atomic<bool> stop { false };
        std::atomic<int> answered { 0 };
        std::vector<std::thread> busy;
        for (int i = 0; i < 2; ++i) {
            busy.emplace_back([&] {
                // Calls back to back on one connection, a new one only when the service asks to close.
                while (!stop) {
                    RawConnection c;
                    if (!c.open(tls, port))
                        continue;
                    while (!stop) {
                        c.send(call);
                        const RawConnection::Response r = c.read();
                        if (r.status != 200)
                            break;
                        ++answered;
                        if (r.header("Connection") == "close")
                            break;
                    }
                }
            });
        }
        QTRY_VERIFY(answered > 10);
        QElapsedTimer timer;
        timer.start();
        RawConnection waiting;
        const bool opened = waiting.open(tls, port, true, 15000);
        int status = 0;
        if (opened) {
            waiting.send(call);
            status = waiting.read(15000).status;
        }
        stop = true;
        m_service->stop();
        for (std::thread& t : busy)
            t.join();
        QVERIFY(opened);
        QCOMPARE(status, 200);
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    }

    void slowConnections_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("tls");
        QTest::newRow("64 connections that never start TLS") << 64 << false;
        QTest::newRow("48 TLS connections trickling headers") << 48 << true;
    }

    // Slow or silent connections keep their workers, but a normal call is still answered at once.
    void slowConnections()
    {
        QFETCH(int, count);
        QFETCH(bool, tls);
        QVERIFY(start());
        std::vector<std::unique_ptr<RawConnection>> slow;
        for (int i = 0; i < count; ++i) {
            slow.push_back(std::make_unique<RawConnection>());
            QVERIFY(slow.back()->open(*m_service, m_service->baseUrl().port(), tls));
            if (tls)
                slow.back()->send("GET /v1/folders/1 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: 1\r\n");
        }
        auto c = client();
        QElapsedTimer timer;
        timer.start();
        auto reply = c->get(listing());
        QVERIFY(ServiceClient::finish(reply.get(), 20000));
        QCOMPARE(ServiceClient::status(reply.get()), 200);
        // Within a second on an idle machine; the bound leaves room for a busy one (stuck, it took 15 s and more).
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        if (tls) // still trickling: the connection is alive and its request unanswered
            slow.front()->send("X-More: 1\r\n");
        QElapsedTimer stopTimer;
        stopTimer.start();
        m_service->stop();
        QVERIFY2(stopTimer.elapsed() < 5000, qPrintable(QString::number(stopTimer.elapsed())));
    }

    // Every server (API, web host, alive) sends its replies at once instead of waiting for the acknowledgement
    // of the previous segment (about 40 ms per call on a kept-alive connection), and listens with a backlog well
    // above the library's 5, so bursts of new clients are not dropped.
    void listeningSockets()
    {
        QVERIFY(start());
        const QList<QPair<int, bool>> servers { { m_service->baseUrl().port(), true },
            { m_service->webUrl().port(), true }, { m_service->aliveUrl().port(), false } };
        for (const auto& [port, tls] : servers) {
            const int fd = listeningSocket(port);
            QVERIFY(fd >= 0);
            QVERIFY2(DevSockets::backlog(fd) >= 512, qPrintable(QString::number(DevSockets::backlog(fd))));
            RawConnection c;
            QVERIFY(c.open(*m_service, port, tls));
            c.send("GET /v1/alive HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            QVERIFY(c.read().status > 0);
            const QList<int> accepted = acceptedSockets(port);
            QVERIFY(!accepted.isEmpty());
            for (const int s : accepted) {
                int noDelay = 0;
                socklen_t length = sizeof noDelay;
                QVERIFY(getsockopt(s, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) == 0);
                QVERIFY2(noDelay, qPrintable(QString::number(port)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestDevServiceLoad)
#include "tst_devserviceload.moc"
