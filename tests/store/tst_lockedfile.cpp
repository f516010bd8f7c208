#include "store/lockedfile.h"
#include "store/lockedfilemanager.h"
#include "tests/common/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cstring>

// The locks bind processes, so another process is played by this binary itself, started with "--lock-helper".
// It reads one command per line from its input and answers one line:
//   take <account>  -> "took 1" or "took 0"
//   release         -> "released"
//   probe <account> -> "locked 1" or "locked 0"
namespace {

int runLockHelper()
{
    QStandardPaths::setTestModeEnabled(true);
    LockedFileManager manager;
    QTextStream in(stdin);
    QTextStream out(stdout);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString account = line.section(QLatin1Char(' '), 1);
        if (command == QLatin1String("take"))
            out << "took " << int(manager.setAccountLock(account, true)) << Qt::endl;
        else if (command == QLatin1String("release"))
            out << (manager.setAccountLock(account, false), "released") << Qt::endl;
        else if (command == QLatin1String("probe"))
            out << "locked " << int(manager.accountIsLocked(account)) << Qt::endl;
        else
            break;
    }
    return 0;
}

class Helper {
public:
    Helper()
    {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments({ QStringLiteral("--lock-helper") });
        m_process.start();
        m_process.waitForStarted();
    }
    ~Helper()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }
    QString ask(const QString& command)
    {
        m_process.write(command.toUtf8() + '\n');
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(20000))
                return QStringLiteral("<no answer>");
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

}

class TestLockedFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        m_data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(QDir().mkpath(m_data));
    }

    void probeWithoutOrWithStaleFile()
    {
        LockedFileManager manager;
        QVERIFY(!manager.accountIsLocked(QStringLiteral("nobody")));
        QVERIFY(!QFile::exists(m_data + QStringLiteral("/nobody_session")));

        QFile stale(m_data + QStringLiteral("/stale_session"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        QVERIFY(!manager.accountIsLocked(QStringLiteral("stale")));
    }

    void anotherProcessHoldsTheLock()
    {
        LockedFileManager manager;
        {
            Helper other;
            QCOMPARE(other.ask(QStringLiteral("take alice")), QStringLiteral("took 1"));
            QVERIFY(manager.accountIsLocked(QStringLiteral("alice")));
            QVERIFY(!manager.setAccountLock(QStringLiteral("alice"), true));
            QCOMPARE(other.ask(QStringLiteral("release")), QStringLiteral("released"));
            QVERIFY(!manager.accountIsLocked(QStringLiteral("alice")));
            // The refused take is retried on the same file once the other side has let go.
            QVERIFY(manager.setAccountLock(QStringLiteral("alice"), true));
            QCOMPARE(other.ask(QStringLiteral("probe alice")), QStringLiteral("locked 1"));
            manager.setAccountLock(QString(), false);
            QCOMPARE(other.ask(QStringLiteral("probe alice")), QStringLiteral("locked 0"));
        }
        Helper crashing;
        QCOMPARE(crashing.ask(QStringLiteral("take alice")), QStringLiteral("took 1"));
        QVERIFY(manager.accountIsLocked(QStringLiteral("alice")));
        crashing.kill(); // SIGKILL: no release runs
        QVERIFY(!manager.accountIsLocked(QStringLiteral("alice")));
    }

    void ownLockSurvivesOwnProbe()
    {
        LockedFileManager manager;
        QVERIFY(manager.setAccountLock(QStringLiteral("bob"), true));
        QVERIFY(manager.setAccountLock(QStringLiteral("bob"), true));
        QVERIFY(!manager.accountIsLocked(QStringLiteral("bob")));
        Helper other;
        QCOMPARE(other.ask(QStringLiteral("probe bob")), QStringLiteral("locked 1"));

        // A take for another account changes nothing while one is held.
        QVERIFY(!manager.setAccountLock(QStringLiteral("carol"), true));
        QCOMPARE(other.ask(QStringLiteral("probe carol")), QStringLiteral("locked 0"));
        QCOMPARE(other.ask(QStringLiteral("probe bob")), QStringLiteral("locked 1"));

        // Release, with any name, then take again; a release with nothing held does nothing.
        manager.setAccountLock(QStringLiteral("someone else"), false);
        QCOMPARE(other.ask(QStringLiteral("probe bob")), QStringLiteral("locked 0"));
        manager.setAccountLock(QStringLiteral("bob"), false);
        QVERIFY(manager.setAccountLock(QStringLiteral("bob"), true));
        QCOMPARE(other.ask(QStringLiteral("probe bob")), QStringLiteral("locked 1"));
        manager.setAccountLock(QStringLiteral("bob"), false);
    }

    void accountNamesStayInTheDataFolder_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << QStringLiteral("dave") << QStringLiteral("dave_session");
        QTest::newRow("parent") << QStringLiteral("../../escaped") << QStringLiteral("..%2F..%2Fescaped_session");
        QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a%2Fb_session");
        QTest::newRow("percent") << QStringLiteral("a%2Fb") << QStringLiteral("a%252Fb_session");
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << QStringLiteral("a%00b_session");
    }
    void accountNamesStayInTheDataFolder()
    {
        QFETCH(QString, account);
        QFETCH(QString, fileName);
        QCOMPARE(LockedFileManager::sessionFilePath(account), m_data + QLatin1Char('/') + fileName);

        LockedFileManager manager;
        QVERIFY(manager.setAccountLock(account, true));
        QVERIFY(QFile::exists(m_data + QLatin1Char('/') + fileName));
        QVERIFY(!QFile::exists(QDir(m_data).absoluteFilePath(QStringLiteral("../../escaped_session"))));
        QVERIFY(!QDir(m_data + QStringLiteral("/a")).exists());
        if (!account.contains(QChar(0))) {
            Helper other;
            QCOMPARE(other.ask(QStringLiteral("probe ") + account), QStringLiteral("locked 1"));
        }
        manager.setAccountLock(account, false);
    }

    void instanceLock()
    {
        LockedFileManager manager;
        QVERIFY(manager.tryToLockInstance());
        QVERIFY(!manager.tryToLockInstance());
        LockedFileManager second;
        QVERIFY(!second.tryToLockInstance());
    }

    void lockModesNeedTheMatchingOpenMode()
    {
        LockedFile file(m_data + QStringLiteral("/modes"));
        QVERIFY(!file.lock(LockedFile::WriteLock, false));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(!file.lock(LockedFile::ReadLock, false));
        QVERIFY(file.lock(LockedFile::WriteLock, false));
        LockedFile other(file.fileName());
        QVERIFY(other.open(QIODevice::WriteOnly));
        QVERIFY(!other.lock(LockedFile::WriteLock, false));
        file.close();
        QVERIFY(!file.isLocked());
        QVERIFY(other.lock(LockedFile::WriteLock, false));
    }

private:
    QTemporaryDir m_home;
    QString m_data;
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--lock-helper") == 0) {
        QCoreApplication app(argc, argv);
        return runLockHelper();
    }
    QCoreApplication app(argc, argv);
    TestLockedFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lockedfile.moc"
