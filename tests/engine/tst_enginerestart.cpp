#include "core/utility.h"
#include "store/sqmanager.h"
#include "sync/syncfolder.h"
#include "tests/common/enginefixture.h"
#include "tests/common/engineshell.h"
#include "tests/common/servicefixture.h"
#include "tests/common/testsupport.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace {

const QString clientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");

// What the helper process is told through its environment.
const char* const childSwitch = "VELLUMO_ENGINE_CHILD";
const char* const childBase = "VELLUMO_ENGINE_BASE";
const char* const childWeb = "VELLUMO_ENGINE_WEB";
const char* const childAlive = "VELLUMO_ENGINE_ALIVE";
const char* const childCa = "VELLUMO_ENGINE_CA";
const char* const childHa1 = "VELLUMO_ENGINE_HA1";
const char* const childRoot = "VELLUMO_ENGINE_ROOT";
const char* const childCloudId = "VELLUMO_ENGINE_CLOUD_ID";

QString env(const char* name) { return qEnvironmentVariable(name); }

// The engine alone, as a program of its own: logs in, finds its folder in the database (or stores it the first
// time), runs until the folder is quiet and exits 0. The service lives in the test process that started it.
int runEngine(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The test's log shows what went wrong, not the engine's chatter.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "engine helper: %s\n", qPrintable(message));
    });
    QStandardPaths::setTestModeEnabled(true);
    Utility::xClientId = clientId;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> cas = conf.caCertificates();
    cas += QSslCertificate::fromPath(env(childCa));
    conf.setCaCertificates(cas);
    QSslConfiguration::setDefaultConfiguration(conf);
    if (!sqManager::getInstance()->openDB())
        return 2;
    const EngineShell::Peer peer { QUrl(env(childBase)), QUrl(env(childWeb)), QUrl(env(childAlive)),
        ServiceFixture::userName, env(childHa1) };
    const QString root = env(childRoot);
    int result = 3;
    {
        EngineShell shell(peer, QFileInfo(root).absolutePath());
        if (!shell.start()) {
            std::fprintf(stderr, "engine helper: %s\n", qPrintable(shell.failure()));
            return 4;
        }
        if (shell.folders().isEmpty())
            shell.addFolder(QStringLiteral("Sync"), root, QStringLiteral("quilm://Sync"), env(childCloudId));
        if (shell.runToQuiescence())
            result = 0;
    }
    std::fprintf(stderr, "engine helper: %s\n", result == 0 ? "quiet" : "not quiet");
    return result;
}

using Step = std::function<bool(EngineFixture&)>;

QString md5Line(const QString& path, const QByteArray& content)
{
    return QStringLiteral("F %1 %2 %3")
        .arg(path)
        .arg(content.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));
}

} // namespace

// The engine killed hard (SIGKILL) while a transfer is under way, and started again: the second run converges,
// with no document twice and no partial download left. The engine runs in a helper process (this program started
// again) so that it can be killed; the service stays in this process and holds the transfer's request until then.
class TestEngineRestart : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    QProcess* startEngine(ServiceFixture& peer, EngineFixture& e, QObject* parent)
    {
        auto* process = new QProcess(parent);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childSwitch), QStringLiteral("1"));
        environment.insert(QString::fromLatin1(childBase), peer.service().baseUrl().toString());
        environment.insert(QString::fromLatin1(childWeb), peer.service().webUrl().toString());
        environment.insert(QString::fromLatin1(childAlive), peer.service().aliveUrl().toString());
        environment.insert(QString::fromLatin1(childCa), peer.service().caCertificatePath());
        environment.insert(QString::fromLatin1(childHa1), peer.ha1());
        environment.insert(QString::fromLatin1(childRoot), e.localRoot());
        environment.insert(QString::fromLatin1(childCloudId), e.cloudRootId());
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(QCoreApplication::applicationFilePath(), QStringList());
        return process;
    }

    static bool waitFinished(QProcess* process, int timeoutMs)
    {
        return QTest::qWaitFor([process] { return process->state() == QProcess::NotRunning; }, timeoutMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        Utility::xClientId = clientId;
    }

    void killedMidTransfer_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("local"); // the files start on this disk (an upload) or in the cloud (a download)
        QTest::newRow("during an upload") << "POST"
                                          << "/v1/upload/*" << true;
        QTest::newRow("during a small upload") << "POST"
                                               << "/v1/documents/*" << true;
        QTest::newRow("during a download") << "GET"
                                           << "/v1/documents/*" << false;
    }

    void killedMidTransfer()
    {
        QFETCH(QString, method);
        QFETCH(QString, pattern);
        QFETCH(bool, local);
        ServiceFixture peer;
        QVERIFY(peer.start());
        QTemporaryDir dir;
        EngineFixture e(peer, dir.path());
        QVERIFY(e.start());
        const QMap<QString, QByteArray> files { { QStringLiteral("a/big.bin"), QByteArray(300000, 'b') },
            { QStringLiteral("a/small.txt"), "small" }, { QStringLiteral("top.txt"), "top" } };
        for (auto it = files.constBegin(); it != files.constEnd(); ++it)
            QVERIFY(local ? e.localWrite(it.key(), it.value()) : !e.remoteWrite(it.key(), it.value()).isEmpty());

        const DevMatch match = DevMatch::rest(method, pattern);
        e.holdCalls(match);
        QSignalSpy held(&e.service(), &DevService::requestHeld);
        QProcess* first = startEngine(peer, e, this);
        // The helper's own limits end it first when its start gets no answer; it then says which step.
        const bool ended
            = QTest::qWaitFor([&] { return !held.isEmpty() || first->state() == QProcess::NotRunning; }, 180000);
        QVERIFY2(ended && !held.isEmpty(), "the transfer was never started");
        first->kill();
        QVERIFY(waitFinished(first, 20000));
        QCOMPARE(first->exitStatus(), QProcess::CrashExit);
        // The dead engine's request now gets its answer, which nobody reads.
        e.service().releaseAll();

        QProcess* second = startEngine(peer, e, this);
        QVERIFY(waitFinished(second, 120000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        const QString report = e.checkTrees();
        QVERIFY2(report.isEmpty(), qPrintable(report));
        const QStringList tree = e.localTree();
        for (auto it = files.constBegin(); it != files.constEnd(); ++it)
            QVERIFY2(tree.contains(md5Line(it.key(), it.value())), qPrintable(tree.join('\n')));
        const QStringList remote = e.remoteTree();
        QCOMPARE(QSet<QString>(remote.begin(), remote.end()).size(), remote.size());
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(childSwitch))
        return runEngine(argc, argv);
    QCoreApplication app(argc, argv);
    TestEngineRestart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_enginerestart.moc"
