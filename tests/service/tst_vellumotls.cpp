#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "tests/common/signalrecorder.h"
#include "tests/common/testsupport.h"

#include "core/utility.h"
#include "devservice/devservice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A service whose authority the process does not trust: the failure is reported as a TLS error and never
// ignored; the authority placed in the application folder's "certs/devs-cert.pem" is then used for SOAP calls.
class TestVellumoTls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void extraAuthority()
    {
        DevService service;
        QVERIFY(service.start());
        const QString user = QStringLiteral("ada lovelace");
        service.addAccount(user, QStringLiteral("pw"));
        QTemporaryDir appFolder;

        VellumoUnthreaded client;
        client.setHost(service.baseUrl().toString());
        client.setUser(user, Utility::createHA1(user, QStringLiteral("pw")));
        client.setAppFolderAbsPath(appFolder.path());
        SignalRecorder recorder(&client);

        std::unique_ptr<VellumoRequest> first(client.soapRequest(QStringLiteral("login"), QStringLiteral("<login/>")));
        QSignalSpy loginFailed(&client, &VellumoUnthreaded::loginFailed);
        QVERIFY(loginFailed.wait(20000));
        QCOMPARE(loginFailed.first().at(2).toBool(), true);
        QCOMPARE(service.requests().size(), 0);

        // Without the file, the next call is refused the same way.
        std::unique_ptr<VellumoRequest> second(client.soapRequest(QStringLiteral("login"), QStringLiteral("<login/>")));
        QVERIFY(loginFailed.wait(20000));
        QCOMPARE(service.requests().size(), 0);

        QVERIFY(QDir(appFolder.path()).mkpath(QStringLiteral("certs")));
        QVERIFY(QFile::copy(service.caCertificatePath(), appFolder.filePath(QStringLiteral("certs/devs-cert.pem"))));
        recorder.clear();
        qInstallMessageHandler(testsupport::collectMessages);
        testsupport::takeLog();
        std::vector<std::unique_ptr<VellumoRequest>> calls;
        for (int i = 0; i < 3; ++i) {
            calls.emplace_back(client.soapRequest(QStringLiteral("moveFile"), QStringLiteral("<x/>")));
            QSignalSpy done(calls.back().get(), &VellumoRequest::failed);
            QVERIFY(done.wait(20000)); // the service answers an unknown call, over a verified connection
        }
        qInstallMessageHandler(nullptr);
        QCOMPARE(testsupport::takeLog().filter(QStringLiteral("SSLERROR: Retrying ssl connection")).size(), 1);
        QCOMPARE(service.requests(DevMatch::soap(QStringLiteral("moveFile"))).size() >= 3, true);

        // REST calls never use the extra authority (on a connection of their own: Qt reuses a verified one).
        client.resetNetworkAccessManager();
        std::unique_ptr<VellumoRequest> get(
            client.registerRequest(QStringLiteral("GET"), client.doGet(service.baseUrl().toString(), QString())));
        QSignalSpy getFailed(&client, &VellumoUnthreaded::getFailed);
        QVERIFY(getFailed.wait(20000));
        QCOMPARE(getFailed.first().at(1).toBool(), true);
    }

    // Without the extra file, a client that met an unknown issuer still trusts the usual authorities: once the
    // service's authority is one of them, its calls go through.
    void unknownIssuerThenTrusted()
    {
        DevService service;
        QVERIFY(service.start());
        QTemporaryDir appFolder;
        VellumoUnthreaded client;
        client.setHost(service.baseUrl().toString());
        client.setAppFolderAbsPath(appFolder.path());
        std::unique_ptr<VellumoRequest> first(client.soapRequest(QStringLiteral("login"), QStringLiteral("<login/>")));
        QSignalSpy loginFailed(&client, &VellumoUnthreaded::loginFailed);
        QVERIFY(loginFailed.wait(20000));
        QCOMPARE(loginFailed.first().at(2).toBool(), true);

        service.trustInProcess();
        std::unique_ptr<VellumoRequest> call(client.soapRequest(QStringLiteral("moveFile"), QStringLiteral("<x/>")));
        QSignalSpy failed(call.get(), &VellumoRequest::failed);
        QVERIFY(failed.wait(20000));
        QVERIFY(!service.requests(DevMatch::soap(QStringLiteral("moveFile"))).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVellumoTls)
#include "tst_vellumotls.moc"
