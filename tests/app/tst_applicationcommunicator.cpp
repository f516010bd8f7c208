/*
 * Runs both ends of a local-socket message channel inside one process and checks what the
 * receiving end reports. A test builds the listening end first, then one or two sending ends on
 * the same path, gives each a message, sends it and waits for messageReceived while the event loop
 * turns. Each socket test uses its own socket name in one shared temporary folder, so a socket
 * left by one can't answer another. The last test leaves the channel aside and puts the peer check
 * to a raw socket pair.
 */
#include "app/applicationcommunicator.h"
#include "app/communicatorobject.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <unistd.h>

class TestApplicationCommunicator : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void messages_data();
    void messages();
    void emptyMessageOpensNothing();
    void twoClients();
    void foreignPeerRefused();

private:
    QString socketPath(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};

void TestApplicationCommunicator::messages_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("received");
    QTest::newRow("plain") << QStringLiteral("add folder /home/u/b") << QStringLiteral("add folder /home/u/b");
    QTest::newRow("utf-8") << QStringLiteral("\u00e9t\u00e9 \u20ac") << QStringLiteral("\u00e9t\u00e9 \u20ac");
    // These rows walk the 1024-byte limit: 1023 and 1024 bytes pass whole, 5000 arrive as 1024.
    // Plain ASCII letters keep one character equal to one byte.
    QTest::newRow("1023 bytes") << QString(1023, QLatin1Char('a')) << QString(1023, QLatin1Char('a'));
    QTest::newRow("1024 bytes") << QString(1024, QLatin1Char('b')) << QString(1024, QLatin1Char('b'));
    QTest::newRow("cut to 1024") << QString(5000, QLatin1Char('c')) << QString(1024, QLatin1Char('c'));
}

void TestApplicationCommunicator::messages()
{
    QFETCH(QString, message);
    QFETCH(QString, received);
    ApplicationCommunicator server(true, nullptr, socketPath("messages"));
    ApplicationCommunicator client(false, nullptr, socketPath("messages"));
    QSignalSpy spy(&server, &ApplicationCommunicator::messageReceived);
    client.setMessage(message);
    client.sendMessage();
    // Sender and receiver share this thread, so the message can only arrive while this macro keeps
    // the event loop turning.
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), received);
}

void TestApplicationCommunicator::emptyMessageOpensNothing()
{
    // A bare QLocalServer listens here because it notices a mere connection, even one that carries
    // no message.
    QLocalServer listener;
    QVERIFY(listener.listen(socketPath("empty")));
    ApplicationCommunicator client(false, nullptr, socketPath("empty"));
    // Sent first with no message ever set, then with a null one; neither may connect.
    client.sendMessage();
    client.setMessage(QString());
    client.sendMessage();
    QVERIFY(!listener.waitForNewConnection(300));
    // The listener does see a real message, so the silence above means something.
    client.setMessage(QStringLiteral("x"));
    client.sendMessage();
    QVERIFY(listener.waitForNewConnection(10000));
}

void TestApplicationCommunicator::twoClients()
{
    ApplicationCommunicator server(true, nullptr, socketPath("two"));
    ApplicationCommunicator one(false, nullptr, socketPath("two"));
    ApplicationCommunicator two(false, nullptr, socketPath("two"));
    QSignalSpy spy(&server, &ApplicationCommunicator::messageReceived);
    one.setMessage(QStringLiteral("one"));
    two.setMessage(QStringLiteral("two"));
    one.sendMessage();
    two.sendMessage();
    QTRY_COMPARE(spy.count(), 2);
    // The two connections may be served in either order, so the texts are sorted before they are
    // compared.
    QStringList texts { spy.at(0).at(0).toString(), spy.at(1).at(0).toString() };
    texts.sort();
    QCOMPARE(texts, (QStringList { QStringLiteral("one"), QStringLiteral("two") }));
}

void TestApplicationCommunicator::foreignPeerRefused()
{
    int fds[2];
    // Both ends belong to this process, so the peer's user is our own effective user.
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    QVERIFY(CommunicatorObject::acceptsPeer(fds[0], ::geteuid()));
    // Asking for the next user id makes the same peer a foreign one, without needing a second
    // account.
    QVERIFY(!CommunicatorObject::acceptsPeer(fds[0], ::geteuid() + 1));
    ::close(fds[0]);
    ::close(fds[1]);
    // Not a socket at all: nobody to trust.
    QVERIFY(!CommunicatorObject::acceptsPeer(-1, ::geteuid()));
}

QTEST_GUILESS_MAIN(TestApplicationCommunicator)
#include "tst_applicationcommunicator.moc"
