#include "ui/views/desktopnotifications.h"
#include "ui/views/notificationmanager.h"
#include "ui/views/systemtrayicon.h"

#include "tests/common/privatebus.h"

#include <QDBusConnection>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

struct NotifyCall {
    QString app;
    QString summary;
    QString body;
    QStringList actions;
    int timeout;
};

// The desktop's notification server as far as balloons need it, served from a thread of its own so that the
// client's blocking capability question gets its answer.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    void reset(const QStringList& capabilities)
    {
        QMutexLocker lock(&m_mutex);
        m_capabilities = capabilities;
        m_notifies.clear();
        m_capabilityCalls = 0;
    }
    QList<NotifyCall> notifies() const
    {
        QMutexLocker lock(&m_mutex);
        return m_notifies;
    }
    int capabilityCalls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_capabilityCalls;
    }
    uint lastId() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lastId;
    }

    // The bus relays a signal only when it is emitted in the server's thread.
    void click(uint id)
    {
        QMetaObject::invokeMethod(this, [this, id] { emit ActionInvoked(id, QStringLiteral("default")); });
    }

public slots:
    QStringList GetCapabilities()
    {
        QMutexLocker lock(&m_mutex);
        ++m_capabilityCalls;
        return m_capabilities;
    }
    uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
        const QStringList& actions, const QVariantMap&, int timeout)
    {
        QMutexLocker lock(&m_mutex);
        m_notifies.append({ app, summary, body, actions, timeout });
        return ++m_lastId;
    }
    void CloseNotification(uint) { }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    mutable QMutex m_mutex;
    QStringList m_capabilities;
    QList<NotifyCall> m_notifies;
    int m_capabilityCalls = 0;
    uint m_lastId = 40;
};

// Long enough for a click to travel the bus before the queue moves on, short enough to wait for.
const int displayTime = 2000;

}

class TestDesktopNotifications : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void balloonsWithoutTray_data();
    void balloonsWithoutTray();

private:
    PrivateBus m_bus;
    QThread m_serverThread;
    FakeNotificationServer* m_server = nullptr;
};

void TestDesktopNotifications::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    m_bus.exportAsSessionBus();
    m_server = new FakeNotificationServer;
    m_server->moveToThread(&m_serverThread);
    m_serverThread.start();
    // Registered from the server's own thread, where the bus machinery can parent its helpers to the object.
    bool registered = false;
    const QString address = m_bus.address();
    QMetaObject::invokeMethod(
        m_server,
        [this, address, &registered] {
            QDBusConnection server = QDBusConnection::connectToBus(address, QStringLiteral("fake-server"));
            registered = server.isConnected()
                && server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), m_server,
                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
                && server.registerService(QStringLiteral("org.freedesktop.Notifications"));
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(registered);
}

void TestDesktopNotifications::cleanupTestCase()
{
    QMetaObject::invokeMethod(
        m_server, [] { QDBusConnection::disconnectFromBus(QStringLiteral("fake-server")); },
        Qt::BlockingQueuedConnection);
    connect(&m_serverThread, &QThread::finished, m_server, &QObject::deleteLater);
    m_serverThread.quit();
    m_serverThread.wait();
}

void TestDesktopNotifications::balloonsWithoutTray_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");

    QTest::newRow("server shows plain text")
        << QStringList { "body", "actions" } << QStringLiteral("Folder '<b>x&y' has been updated\n");
    QTest::newRow("server reads markup") << QStringList { "actions", "body", "body-markup" }
                                         << QStringLiteral("Folder '&lt;b&gt;x&amp;y' has been updated\n");
}

void TestDesktopNotifications::balloonsWithoutTray()
{
    QFETCH(QStringList, capabilities);
    m_server->reset(capabilities);

    // Offscreen there is no tray, so the icon the window hands over cannot show balloons.
    SystemTrayIcon tray;
    QVERIFY(!SystemTrayIcon::systemTrayAvailable());
    NotificationManager manager(&tray, nullptr);
    manager.setDisplayTime(displayTime);
    QSignalSpy clicks(&manager, &NotificationManager::notificationClicked);

    // Markup without a "/": the folder's and file's names are what follows the last one.
    const QString folder = QStringLiteral("/s/<b>x&y");
    manager.sendNewContentInSf("r1", folder, folder + "/<b>x&y.txt", "downloaded");
    manager.sendNewContentInSf("r2", "/s/Other", "/s/Other/two.txt", "downloaded");
    manager.sendNextNotification();
    QTRY_COMPARE(m_server->notifies().size(), 1);
    auto* presenter = qobject_cast<DesktopNotificationPresenter*>(manager.presenter());
    QVERIFY(presenter);
    const NotifyCall first = m_server->notifies().first();
    QCOMPARE(first.app, QStringLiteral("Vellumo Sync"));
    QCOMPARE(first.summary, QStringLiteral("'<b>x&y.txt' was downloaded.\n"));
    QTEST(first.body, "body");
    QCOMPARE(first.actions.value(0), QStringLiteral("default"));
    QCOMPARE(first.timeout, displayTime);
    QTRY_COMPARE(presenter->shownId(), m_server->lastId());

    m_server->click(m_server->lastId());
    QVERIFY(clicks.wait());
    QCOMPARE(clicks.takeFirst().at(0).toString(), folder);

    const uint firstId = presenter->shownId();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->notifies().size(), 2, 4 * displayTime);
    QCOMPARE(m_server->capabilityCalls(), 1);
    QTRY_VERIFY(presenter->shownId() != 0);
    QVERIFY(presenter->shownId() != firstId);
    // A late click on the first balloon no longer counts; one on the second opens its folder.
    m_server->click(firstId);
    m_server->click(presenter->shownId());
    QVERIFY(clicks.wait());
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.at(0).at(0).toString(), QStringLiteral("/s/Other"));
}

QTEST_MAIN(TestDesktopNotifications)
#include "tst_desktopnotifications.moc"
