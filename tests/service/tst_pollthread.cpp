#include "devservice/devservice.h"
#include "service/pollthread.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

namespace {

// ms, in place of the ten seconds of the running system; a probe slower than this counts as stalled, so it leaves
// room for a loaded machine.
const int interval = 1500;

// A poll on a thread of its own, as the main window runs it; its edges are recorded on the test's thread.
class PollRun : public QObject {
public:
    QStringList edges;
    QElapsedTimer clock;
    qint64 downAt = -1;

    explicit PollRun(const QUrl& alive)
    {
        m_poll = new PollThread;
        m_poll->setAliveUrl(alive);
        m_poll->setInterval(interval);
        m_poll->moveToThread(&m_thread);
        connect(&m_thread, &QThread::finished, m_poll, &QObject::deleteLater);
        connect(m_poll, &PollThread::ConnectionDown, this, [this] {
            edges << QStringLiteral("down");
            if (downAt < 0)
                downAt = clock.elapsed();
        });
        connect(m_poll, &PollThread::ConnectionUp, this, [this] { edges << QStringLiteral("up"); });
        m_thread.start();
    }
    ~PollRun() override
    {
        m_thread.quit();
        m_thread.wait();
    }
    void start(bool markedDown = false)
    {
        clock.start();
        QMetaObject::invokeMethod(m_poll, "StartPoll", Qt::QueuedConnection);
        if (markedDown)
            QMetaObject::invokeMethod(m_poll, "syncRequestFailed", Qt::QueuedConnection);
    }

    PollThread* poll() const { return m_poll; }
    QThread& thread() { return m_thread; }

private:
    QThread m_thread;
    PollThread* m_poll;
};

} // namespace

// The connectivity poll against the development service's alive address: its edges, the stall rule and what
// counts as down.
class TestPollThread : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DevService> m_service;

    int probes() const { return m_service->requests(DevMatch::rest(QStringLiteral("GET"), "/v1/alive")).size(); }

private slots:
    void init()
    {
        m_service = std::make_unique<DevService>();
        QVERIFY(m_service->start());
    }

    void cleanup() { m_service.reset(); }

    void defaults()
    {
        PollThread poll;
        QCOMPARE(poll.getInterval(), 10000);
        QCOMPARE(PollThread::aliveUrlFor(QStringLiteral("www.example.invalid")),
            QUrl(QStringLiteral("http://www.example.invalid/v1/alive")));
    }

    // Every connection is closed unanswered: one down, however many probes fail after it.
    void unreachableFromTheStart()
    {
        QTcpServer closer;
        QVERIFY(closer.listen(QHostAddress::LocalHost));
        int connections = 0;
        connect(&closer, &QTcpServer::newConnection, &closer, [&] {
            while (QTcpSocket* s = closer.nextPendingConnection()) {
                ++connections;
                s->abort();
                s->deleteLater();
            }
        });
        PollRun run(QUrl(QStringLiteral("http://127.0.0.1:%1/v1/alive").arg(closer.serverPort())));
        run.start();
        QTRY_COMPARE_WITH_TIMEOUT(run.edges, QStringList { "down" }, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(connections >= 4, 30000);
        QCOMPARE(run.edges, QStringList { "down" });
        // The first probe goes out one interval after the start, not at once.
        QVERIFY2(run.downAt >= interval * 9 / 10, QByteArray::number(run.downAt));
    }

    void markedDownThenAnsweredIsUp()
    {
        PollRun run(m_service->aliveUrl());
        run.start(true);
        QTRY_COMPARE_WITH_TIMEOUT(run.edges, QStringList { "up" }, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(probes() >= 3, 30000);
        QCOMPARE(run.edges, QStringList { "up" });
    }

    // Tick 1 after the probe reports down, ticks 2 and 3 count, tick 4 aborts it and tick 5 sends a new one.
    void stalledProbe()
    {
        m_service->inject(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/alive")), DevFault::held(), 1);
        QList<qint64> received;
        QElapsedTimer clock;
        clock.start();
        connect(m_service.get(), &DevService::requestReceived, this, [&](int) { received << clock.elapsed(); });
        PollRun run(m_service->aliveUrl());
        run.start();
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(run.edges, QStringList({ "down", "up" }), 30000);
        const qint64 gap = received.at(1) - received.at(0);
        QVERIFY2(gap >= interval * 9 / 2, QByteArray::number(gap));
        QCOMPARE(m_service->heldRequests().size(), 1);
    }

    // Quitting: a stop from another thread while a probe hangs reports nothing more, sends no further probe and
    // leaves the thread free to end at once.
    void stopWhileProbeHangs()
    {
        m_service->inject(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/alive")), DevFault::held(), 1);
        int received = 0;
        connect(m_service.get(), &DevService::requestReceived, this, [&](int) { ++received; });
        PollRun run(m_service->aliveUrl());
        run.start();
        QTRY_COMPARE_WITH_TIMEOUT(received, 1, 30000);
        run.poll()->stopPoll();
        QVERIFY(run.poll()->isStopped());
        QTest::qWait(interval * 4); // ticks that would report down and send the next probe had the poll gone on
        QCOMPARE(run.edges, QStringList());
        QCOMPARE(received, 1);
        run.thread().quit();
        QVERIFY(run.thread().wait(5000));
    }

    void statuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("edges");
        QTest::newRow("200 is up") << 200 << QStringList();
        QTest::newRow("204 is down") << 204 << QStringList { "down" };
        QTest::newRow("302 is down") << 302 << QStringList { "down" };
        QTest::newRow("503 is down") << 503 << QStringList { "down" };
    }

    void statuses()
    {
        QFETCH(int, status);
        QFETCH(QStringList, edges);
        m_service->inject(
            DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/alive")), DevFault::replyWith(status), -1);
        PollRun run(m_service->aliveUrl());
        run.start();
        QTRY_VERIFY_WITH_TIMEOUT(probes() >= 3, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(run.edges, edges, 30000);
    }
};

QTEST_GUILESS_MAIN(TestPollThread)
#include "tst_pollthread.moc"
