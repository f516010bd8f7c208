/*
 * Starts two private buses side by side and shows that a service name registered on one is unknown
 * to the other. Both buses must be running before their addresses are read, and the connections
 * stay in Qt's registry under the names "a" and "b" until they are disconnected by name.
 */
#include "tests/common/privatebus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QtTest>

class TestPrivateBus : public QObject {
    Q_OBJECT

private slots:
    void twoBusesAreApart();
};

void TestPrivateBus::twoBusesAreApart()
{
    PrivateBus first;
    PrivateBus second;
    QVERIFY2(first.start(), qPrintable(first.errorString()));
    QVERIFY2(second.start(), qPrintable(second.errorString()));
    QVERIFY(first.address() != second.address());

    QDBusConnection a = QDBusConnection::connectToBus(first.address(), QStringLiteral("a"));
    QDBusConnection b = QDBusConnection::connectToBus(second.address(), QStringLiteral("b"));
    QVERIFY2(a.isConnected(), qPrintable(a.lastError().message()));
    QVERIFY(b.isConnected());
    QVERIFY(a.registerService(QStringLiteral("org.example.Probe")));
    QVERIFY(a.interface()->isServiceRegistered(QStringLiteral("org.example.Probe")));
    // Had both connections reached the same daemon, this lookup would find the name.
    QVERIFY(!b.interface()->isServiceRegistered(QStringLiteral("org.example.Probe")));
    QDBusConnection::disconnectFromBus(QStringLiteral("a"));
    QDBusConnection::disconnectFromBus(QStringLiteral("b"));
}

QTEST_GUILESS_MAIN(TestPrivateBus)
#include "tst_privatebus.moc"
