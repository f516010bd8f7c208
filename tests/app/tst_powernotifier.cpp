/*
 * Checks the two ways a PowerNotifier learns of sleep and wake, both on a private bus. With a
 * login manager on the bus, signals sent by the test must come out as sleep and wake signals.
 * Without one, the notifier compares a wall clock with a monotonic clock, and the test moves both
 * by hand.
 */
#include "app/platform/powernotifier.h"
#include "tests/common/privatebus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Kept at file level so that the clock functions given to the notifier need no captures. Values
// are in milliseconds, and clockNotifier resets both for each test.
qint64 wallNow = 0;
qint64 monotonicNow = 0;

}

class TestPowerNotifier : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void loginManager();
    void clockJump_data();
    void clockJump();
    void clockCheckRuns();

private:
    std::unique_ptr<PowerNotifier> clockNotifier();
    PrivateBus m_bus;
};

void TestPowerNotifier::initTestCase() { QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString())); }

void TestPowerNotifier::loginManager()
{
    // Two connections with different names act as two bus clients. The service name is taken
    // before the notifier exists, as usesLoginManager is asked straight after construction.
    QDBusConnection manager = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("manager"));
    QVERIFY(manager.registerService(QStringLiteral("org.freedesktop.login1")));
    QDBusConnection listener = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("listener"));
    {
        PowerNotifier notifier(listener);
        QVERIFY(notifier.usesLoginManager());
        QSignalSpy sleeps(&notifier, &PowerNotifier::SystemSleep);
        QSignalSpy wakes(&notifier, &PowerNotifier::SystemWake);
        // True announces the coming sleep and false the wake, as systemd's login manager does.
        auto announce = [&](bool sleeping) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
            signal << sleeping;
            QVERIFY(manager.send(signal));
        };
        announce(true);
        QTRY_COMPARE(sleeps.count(), 1);
        // The same wake announced twice is one wake.
        announce(false);
        announce(false);
        QTRY_COMPARE(wakes.count(), 1);
        announce(true);
        announce(false);
        QTRY_COMPARE(wakes.count(), 2);
        // Signals from one sender arrive in order, so by the second wake both sleeps have been
        // counted.
        QCOMPARE(sleeps.count(), 2);
    }
    // The block above has ended, so the notifier is gone before its connection is closed.
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
    QDBusConnection::disconnectFromBus(QStringLiteral("manager"));
}

std::unique_ptr<PowerNotifier> TestPowerNotifier::clockNotifier()
{
    // The bus answers, but no login manager is on it.
    auto notifier
        = std::make_unique<PowerNotifier>(QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("clock")));
    // Set before the clocks are handed over, so no reading through them can see values left by an
    // earlier row.
    wallNow = 1700000000000;
    monotonicNow = 5000;
    notifier->setClocks([] { return wallNow; }, [] { return monotonicNow; });
    return notifier;
}

void TestPowerNotifier::clockJump_data()
{
    QTest::addColumn<qint64>("wallAdvance");
    QTest::addColumn<qint64>("monotonicAdvance");
    QTest::addColumn<int>("wakes");
    QTest::newRow("awake") << qint64(10000) << qint64(10000) << 0;
    QTest::newRow("late check, no sleep") << qint64(95000) << qint64(95000) << 0;
    // What counts is wall advance minus monotonic advance: 40000 - 10000 is exactly 30000 and not
    // yet a wake, while 40001 in the next row gives 30001 and is one.
    QTest::newRow("30 s apart") << qint64(40000) << qint64(10000) << 0;
    QTest::newRow("over 30 s apart") << qint64(40001) << qint64(10000) << 1;
    // The difference is negative, -3610000, and its size alone must not count as sleep.
    QTest::newRow("clock set back") << qint64(-3600000) << qint64(10000) << 0;
    QTest::newRow("slept an hour") << qint64(3610000) << qint64(10000) << 1;
}

void TestPowerNotifier::clockJump()
{
    QFETCH(qint64, wallAdvance);
    QFETCH(qint64, monotonicAdvance);
    QFETCH(int, wakes);
    std::unique_ptr<PowerNotifier> notifier = clockNotifier();
    QVERIFY(!notifier->usesLoginManager());
    QSignalSpy spy(notifier.get(), &PowerNotifier::SystemWake);
    wallNow += wallAdvance;
    monotonicNow += monotonicAdvance;
    notifier->checkClockJump();
    QCOMPARE(spy.count(), wakes);
    // The next ordinary check does not report the same wake again.
    wallNow += 10000;
    // Both clocks move by the same 10000, so nothing new is reported only if the check before took
    // the jump into its reference values.
    monotonicNow += 10000;
    notifier->checkClockJump();
    QCOMPARE(spy.count(), wakes);
}

void TestPowerNotifier::clockCheckRuns()
{
    std::unique_ptr<PowerNotifier> notifier = clockNotifier();
    notifier->setCheckInterval(20);
    QSignalSpy spy(notifier.get(), &PowerNotifier::SystemWake);
    // Only the wall clock moves, giving a difference of 60000. checkClockJump is not called here,
    // so the signal has to come from the notifier's own timer.
    wallNow += 60000;
    QVERIFY(spy.wait(10000));
    // The clocks stand still after the jump, so later checks find no further difference.
    QCOMPARE(spy.count(), 1);
}

QTEST_GUILESS_MAIN(TestPowerNotifier)
#include "tst_powernotifier.moc"
