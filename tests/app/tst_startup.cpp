/*
 * Tests start-up from two sides: the built executable is run as a child process with a controlled
 * environment, and the functions of Startup and ServiceAddresses are called directly in the test
 * process. initTestCase moves the home and configuration folders to a temporary place before the
 * other cases run. Table-driven cases take their rows from the partner method ending in _data. The
 * last case talks to a local DevService over TLS and puts back the process-wide TLS defaults when
 * it is done.
 */
#include "app/serviceaddresses.h"
#include "app/startup.h"
#include "core/utility.h"
#include "devservice/devservice.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"

#include "tests/common/testsupport.h"

#include <QDesktopServices>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QSslConfiguration>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// These are the two base addresses handed to the parser. They differ, so a row's expected base
// shows which of them was picked.
const QString defaultBase = QStringLiteral("https://api.example.test/v1/");
const QString devBase = QStringLiteral("https://127.0.0.1:47443/v1/");
}

// Catches what the desktop services would open, instead of starting a file browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Holds one entry for each open request, in order, so a test can tell "opened once" from "not
    // opened".
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by name through the meta-object system. It must stay a slot, and
    // a new name must also go into the setUrlHandler call.
    void open(const QUrl& url) { urls << url; }
};

// The process's start: its identity, the command line's values, the settings every start writes, the
// open-the-folder switch and the extra certificate authority of the application folder.
class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        // The default-constructed QSettings in settingsAtStart finds its file from this folder and
        // the two names set below. That test clears the settings, so they must not be the user's
        // own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/config"));
        QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
        QCoreApplication::setApplicationName(QStringLiteral("Sync"));
    }

    // The executable identifies itself with the organisation, name and version that settings and logs rely on;
    // it answers without a display and without a window.
    void printsIdentity()
    {
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With the platform variable removed as well, the run cannot lean on an offscreen platform
        // inherited from the test's own environment.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        proc.setProcessEnvironment(env);
        proc.start(QStringLiteral(VELLUMO_SYNC_BINARY), { QStringLiteral("--version") });
        // This is false on a timeout and also when the binary could not be started, so a wrong
        // path fails here and not at the exit code.
        QVERIFY(proc.waitForFinished(30000));
        QCOMPARE(proc.exitCode(), 0);
        // The whole of standard output is compared, so an extra line printed before or after the
        // identity fails too. The version text has to be changed together with the program's.
        QCOMPARE(QString::fromUtf8(proc.readAllStandardOutput()).trimmed(), QStringLiteral("Vellumo Sync 1.11.9"));
    }

    // A run's log starts by naming the system the program runs on; its debug lines reach the terminal only when
    // asked for, by "-debug" or VELLUMO_DEBUG (one mode per start, so "-showVellumoFolder" needs the variable).
    void startLinesAndDebugLines_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<bool>("debugShown");
        // An empty value means that the variable is left unset in the child process, not that it
        // is set to empty text.
        QTest::newRow("quiet") << QByteArray() << false;
        QTest::newRow("asked for") << QByteArray("1") << true;
    }

    void startLinesAndDebugLines()
    {
        QFETCH(QByteArray, variable);
        QFETCH(bool, debugShown);
        // Each row gets a fresh home, so there is no root folder to open and the log folder ends
        // up with the log of this one run.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Removed first, so that a value inherited from the developer's shell cannot turn the
        // quiet row into a debug one.
        env.remove(QStringLiteral("VELLUMO_DEBUG"));
        if (!variable.isEmpty())
            env.insert(QStringLiteral("VELLUMO_DEBUG"), QString::fromLatin1(variable));
        // What the process leaves unfreed at its end is not this test's matter.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        proc.setProcessEnvironment(env);
        // Starts up, finds no local root folder to open and ends, with no window.
        proc.start(QStringLiteral(VELLUMO_SYNC_BINARY), { QStringLiteral("-showVellumoFolder") });
        QVERIFY(proc.waitForFinished(60000));
        const QString out = QString::fromUtf8(proc.readAllStandardOutput());
        const QString err = QString::fromUtf8(proc.readAllStandardError());
        // The debug line may never show up on standard error, in either row. When it is asked for,
        // it is expected on standard output below.
        QVERIFY2(!err.contains(QLatin1String("checkAppVersion")), qPrintable(err));
        QVERIFY2(!(out + err).contains(QLatin1String("macObjC")), qPrintable(out + err));
        if (debugShown) {
            QVERIFY2(out.contains(QLatin1String("checkAppVersion: on Linux")), qPrintable(out));
            QVERIFY2(out.contains(QLatin1String("ERROR: the user doesnt have a document location")), qPrintable(out));
        } else {
            // Quiet means wholly empty, so a stray print of another kind fails here as well.
            QVERIFY2(out.isEmpty(), qPrintable(out));
        }
        const QStringList logs
            = QDir(home.filePath(QStringLiteral("data/Vellumo/Sync/logs"))).entryList({ QStringLiteral("*.txt") });
        // This must come before logs.first(), which needs a list that is not empty. It also shows
        // that one run writes one log.
        QCOMPARE(logs.size(), 1);
        QFile log(home.filePath(QStringLiteral("data/Vellumo/Sync/logs/")) + logs.first());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The first 21 characters of the line are cut off and the system text must follow them. A
        // change in the width of the log's line prefix has to be matched here.
        const QString first = QString::fromLatin1(log.readLine()).mid(21).trimmed();
        QVERIFY2(first.startsWith(QLatin1String("OS: Linux, Version: ")), qPrintable(first));
        QVERIFY2(first.contains(QSysInfo::prettyProductName()), qPrintable(first));
    }

    // The columns after "args" are the expected results, and each row must give them in this
    // order: base address, debug, start flag, the four texts, the show switch and the number of
    // warnings.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<bool>("startFlag");
        QTest::addColumn<QString>("addFolder");
        QTest::addColumn<QString>("uploadNow");
        QTest::addColumn<QString>("sharePaths");
        QTest::addColumn<QString>("autoPlay");
        QTest::addColumn<bool>("show");
        QTest::addColumn<int>("warnings");
        // Stands for a text option that the row's arguments leave unset.
        const QString e;
        QTest::newRow("none") << QStringList() << defaultBase << false << true << e << e << e << e << false << 0;
        QTest::newRow("-debug") << QStringList { "-debug", "x" } << defaultBase << true << true << e << e << e << e
                                << false << 0;
        // This is the one row that expects the start flag to be false. The next row shows that the
        // match is case-sensitive: "-M" changes nothing.
        QTest::newRow("-m") << QStringList { "-m" } << defaultBase << false << false << e << e << e << e << false << 0;
        QTest::newRow("-M wrong case") << QStringList { "-M" } << defaultBase << false << true << e << e << e << e
                                       << false << 0;
        QTest::newRow("-test") << QStringList { "-test" } << devBase << false << true << e << e << e << e << false << 0;
        QTest::newRow("-dev") << QStringList { "-dev" } << devBase << false << true << e << e << e << e << false << 0;
        // The mode is the first argument, so the "-host" after "-test" is not acted on and the
        // base stays the development one.
        QTest::newRow("-test -host h") << QStringList { "-test", "-host", "https://h.example/v1/" } << devBase << false
                                       << true << e << e << e << e << false << 0;
        // When several addresses are given the last one wins, here b.example over a.example.
        QTest::newRow("-host two") << QStringList { "-host", "https://a.example/v1/", "https://b.example/v1/" }
                                   << QStringLiteral("https://b.example/v1/") << false << true << e << e << e << e
                                   << false << 0;
        QTest::newRow("-host none") << QStringList { "-host" } << defaultBase << false << true << e << e << e << e
                                    << false << 0;
        // An address without TLS is not taken: the default stays and one warning is counted.
        QTest::newRow("-host http refused") << QStringList { "-host", "http://plain.example/v1/" } << defaultBase
                                            << false << true << e << e << e << e << false << 1;
        // The refused second address does not undo the first. The base stays at a.example and does
        // not fall back to the default.
        QTest::newRow("-host https then http")
            << QStringList { "-host", "https://a.example/v1/", "http://b/v1/" }
            << QStringLiteral("https://a.example/v1/") << false << true << e << e << e << e << false << 1;
        // A list option without values is no error: the list stays empty and no warning is given.
        QTest::newRow("-AddFolder none") << QStringList { "-AddFolder" } << defaultBase << false << true << e << e << e
                                         << e << false << 0;
        // The blank inside the path does not split it, because each argument is one value.
        QTest::newRow("-AddFolder one") << QStringList { "-AddFolder", "/tmp/a b" } << defaultBase << false << true
                                        << QStringLiteral("/tmp/a b") << e << e << e << false << 0;
        // Several values are joined with "::", so "/a" and "/b" become "/a::/b". A single value,
        // as in the row above, carries no separator.
        QTest::newRow("-AddFolder two") << QStringList { "-AddFolder", "/a", "/b" } << defaultBase << false << true
                                        << QStringLiteral("/a::/b") << e << e << e << false << 0;
        QTest::newRow("-UploadNow two") << QStringList { "-UploadNow", "x", "y" } << defaultBase << false << true << e
                                        << QStringLiteral("x::y") << e << e << false << 0;
        QTest::newRow("-SharePaths one") << QStringList { "-SharePaths", "p" } << defaultBase << false << true << e << e
                                         << QStringLiteral("p") << e << false << 0;
        QTest::newRow("-autoplay last wins") << QStringList { "-autoplay", "1", "2" } << defaultBase << false << true
                                             << e << e << e << QStringLiteral("2") << false << 0;
        QTest::newRow("-showVellumoFolder") << QStringList { "-showVellumoFolder", "x" } << defaultBase << false << true
                                            << e << e << e << e << true << 0;
        // A mode counts only in first place. Here "/tmp" stands there, so the "-debug" behind it
        // leaves debug false.
        QTest::newRow("value as first argument")
            << QStringList { "/tmp", "-debug" } << defaultBase << false << true << e << e << e << e << false << 0;
    }

    void commandLine()
    {
        QFETCH(QStringList, args);
        // The arguments are passed without the program's name, so index 0 is the mode.
        const StartupValues v = Startup::parseCommandLine(args, defaultBase, devBase);
        QTEST(v.baseAddress, "base");
        QTEST(v.debug, "debug");
        // The start flag is no field of the parsed values but is worked out from them.
        QTEST(Startup::startFlag(v), "startFlag");
        QTEST(v.addFolderList, "addFolder");
        QTEST(v.uploadNowList, "uploadNow");
        QTEST(v.sharePaths, "sharePaths");
        QTEST(v.autoPlay, "autoPlay");
        QTEST(v.showVellumoFolder, "show");
        // QTEST needs the value to have the column's type, hence the cast to int.
        QTEST(int(v.warnings.size()), "warnings");
        // This and the next check hold for every row. In particular, a refused http address never
        // ends up as the base.
        QVERIFY(v.reserved.isEmpty());
        QVERIFY(v.baseAddress.startsWith(QLatin1String("https://")));
    }

    // The modes "-test" and "-dev" pick the development set; nothing else does.
    void addressesForMode()
    {
        QCOMPARE(ServiceAddresses::forMode(QStringLiteral("-test")).base(), ServiceAddresses::development().base());
        QCOMPARE(ServiceAddresses::forMode(QStringLiteral("-dev")).base(), ServiceAddresses::development().base());
        // A mode that is neither of the two gives the production set, not an empty one.
        QCOMPARE(ServiceAddresses::forMode(QStringLiteral("-m")).base(), ServiceAddresses::production().base());
        QVERIFY(ServiceAddresses::development().base().startsWith(QLatin1String("https://")));
    }

    // "language" is taken from the system once and kept; "debug" is reset at every start before the mode.
    void settingsAtStart()
    {
        QSettings settings;
        // The first call below must find no stored language. From here on the steps build on each
        // other, so their order matters.
        settings.clear();
        QCOMPARE(Startup::prepareSettings(settings, true, QStringLiteral("sv_SE")), QStringLiteral("sv_SE"));
        QCOMPARE(settings.value(QStringLiteral("language")).toString(), QStringLiteral("sv_SE"));
        QCOMPARE(settings.value(QStringLiteral("debug")).toString(), QStringLiteral("true"));
        // "sv_SE" is already stored, so the system's "de_DE" is ignored, while debug goes from
        // true back to false.
        QCOMPARE(Startup::prepareSettings(settings, false, QStringLiteral("de_DE")), QStringLiteral("sv_SE"));
        QCOMPARE(settings.value(QStringLiteral("language")).toString(), QStringLiteral("sv_SE"));
        QCOMPARE(settings.value(QStringLiteral("debug")).toString(), QStringLiteral("false"));
        // A language stored by other means than the first start is kept in the same way.
        settings.setValue(QStringLiteral("language"), QStringLiteral("fr"));
        QCOMPARE(Startup::prepareSettings(settings, false, QStringLiteral("de_DE")), QStringLiteral("fr"));
    }

    void showVellumoFolder_data()
    {
        QTest::addColumn<bool>("inHome");
        QTest::addColumn<bool>("inDocuments");
        QTest::addColumn<QString>("opened");
        // Both folders exist in this row, which shows that the one directly in the home folder
        // goes before the one in Documents.
        QTest::newRow("home") << true << true << QStringLiteral("Vellumo");
        QTest::newRow("documents only") << false << true << QStringLiteral("Documents/Vellumo");
        QTest::newRow("neither") << false << false << QString();
    }

    void showVellumoFolder()
    {
        QFETCH(bool, inHome);
        QFETCH(bool, inDocuments);
        QFETCH(QString, opened);
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        // The lookup goes by the home folder, so it is pointed at the empty temporary one and only
        // the folders made below can be found.
        qputenv("HOME", QFile::encodeName(home.path()));
        QDir root(home.path());
        if (inHome)
            QVERIFY(root.mkpath(QStringLiteral("Vellumo")));
        if (inDocuments)
            QVERIFY(root.mkpath(QStringLiteral("Documents/Vellumo")));
        UrlCatcher catcher;
        // While this handler is set, "file" addresses go to the catcher's slot and no file browser
        // starts.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        const int code = Startup::showVellumoFolder();
        // The handler and HOME are put back before the results are compared, because a failing
        // QCOMPARE leaves the function at once. The handler must also not outlive the local
        // catcher.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        qputenv("HOME", oldHome);
        // The exit code is 0 in every row, also when there was no folder to open.
        QCOMPARE(code, 0);
        if (opened.isEmpty()) {
            QVERIFY(catcher.urls.isEmpty());
            return;
        }
        QCOMPARE(catcher.urls.size(), 1);
        // Both sides are cleaned, so a trailing or doubled slash makes no difference.
        QCOMPARE(QDir::cleanPath(catcher.urls.first().toLocalFile()), QDir::cleanPath(root.filePath(opened)));
    }

    // With the service's authority only in the application folder, every kind of connection made after start-up
    // trusts it: a SOAP login, a REST request and a download. Without the file each fails as a TLS error.
    void applicationFolderAuthority()
    {
        // Qt's default TLS configuration is shared by the whole process, so the state before the
        // test is kept and set again at the end.
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        DevService service;
        QVERIFY(service.start());
        const QString user = QStringLiteral("ada lovelace");
        const QString userId = service.addAccount(user, QStringLiteral("pw"));
        const QString rootId = service.model().drive(userId, QStringLiteral("quilm"))->rootFolderId;
        const QString docId = service.model().addDocument(rootId, QStringLiteral("f.bin"), QByteArray(5000, 'x'));
        // Serves both as the application folder that is searched for the certificate and as the
        // place the download is written to.
        QTemporaryDir appFolder;
        // A folder without the certificate file is reported as false.
        QVERIFY(!Startup::trustApplicationCa(appFolder.path()));

        // Runs the three kinds of connection with a new client and expects all of them to succeed
        // or all to fail, as expectOk says.
        auto attempt = [&](bool expectOk) {
            VellumoUnthreaded client;
            client.setHost(service.baseUrl().toString());
            // The client is given a folder that does not exist, so a later success cannot come
            // from the client itself finding the certificate in appFolder.
            client.setAppFolderAbsPath(QStringLiteral("/nonexistent"));
            QSignalSpy connected(&client, &VellumoUnthreaded::connectStatus);
            QSignalSpy failed(&client, &VellumoUnthreaded::loginFailed);
            std::unique_ptr<VellumoRequest> login(
                client.login(user, Utility::createHA1(user, QStringLiteral("pw")), QString()));
            // A login counts as done after two connectStatus signals. A loginFailed signal ends
            // the wait early, so the refused round need not sit out the 20 seconds.
            QTRY_VERIFY_WITH_TIMEOUT(connected.size() == 2 || !failed.isEmpty(), 20000);
            QCOMPARE(connected.size() == 2, expectOk);
            // The third argument of loginFailed must be true when the certificate is not trusted.
            if (!expectOk)
                QCOMPARE(failed.first().at(2).toBool(), true);

            QNetworkReply* get = client.doGet(service.baseUrl().toString() + QStringLiteral("alive"), QString());
            QSignalSpy finished(get, &QNetworkReply::finished);
            QVERIFY(finished.wait(20000));
            // Only a failed handshake counts as refusal. Another error, such as an HTTP status,
            // would still show that the TLS connection was made.
            QCOMPARE(get->error() != QNetworkReply::SslHandshakeFailedError, expectOk);

            const QString target = appFolder.filePath(QStringLiteral("f.bin"));
            QSignalSpy downloaded(&client, &VellumoUnthreaded::updateFileDownloaded);
            QSignalSpy downloadFailed(&client, &VellumoUnthreaded::downloadUpdateFailed);
            std::unique_ptr<VellumoRequest> download(client.downloadUpdate(
                service.baseUrl().toString() + QStringLiteral("documents/%1/%2/1").arg(rootId, docId), target));
            QTRY_VERIFY_WITH_TIMEOUT(!downloaded.isEmpty() || !downloadFailed.isEmpty(), 20000);
            QCOMPARE(!downloaded.isEmpty(), expectOk);
            // The document holds 5000 bytes. In the refused round the target does not exist, its
            // size reads as 0, and false equals false.
            QCOMPARE(QFileInfo(target).size() == 5000, expectOk);
        };
        // The refused round has to run first: it shows that the authority was not trusted
        // beforehand, and no file from a successful download is there yet to upset the size check.
        attempt(false);

        QVERIFY(QDir(appFolder.path()).mkpath(QStringLiteral("certs")));
        // The certificate is looked for under this fixed name in the "certs" folder, so the copy
        // has to be named exactly so.
        QVERIFY(QFile::copy(service.caCertificatePath(), appFolder.filePath(QStringLiteral("certs/devs-cert.pem"))));
        QVERIFY(Startup::trustApplicationCa(appFolder.path()));
        attempt(true);
        QSslConfiguration::setDefaultConfiguration(saved);
    }
};

// QDesktopServices is part of Qt's GUI module, so this test runs with a GUI application and not
// with the guiless main.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
