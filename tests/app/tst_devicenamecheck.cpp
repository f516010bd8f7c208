/*
 * Drives the device-name check and the configuration upload against a development service that
 * runs inside the test. Every test starts with a fresh service, a logged-in client, a user named
 * "Office", a manager and a check built on top of them. A test puts documents into the Devices
 * folder or injects a fault, starts one operation, and waits for the signal that ends it. It then
 * looks at the user's device name, at the stored documents or at the number of requests the
 * service answered.
 */
#include "app/devicenamecheck.h"
#include "config/configurationmanager.h"
#include "service/vellumounthreaded.h"
#include "store/user.h"
#include "tests/common/servicefixture.h"

#include <QtTest>

#include <memory>

// The window's device-name checks and upload retry against the development service.
class TestDeviceNameCheck : public QObject {
    Q_OBJECT

private:
    // Each later member is built with pointers to earlier ones, so this order of declaration also
    // makes them go away in the right order if cleanup() didn't run.
    std::unique_ptr<ServiceFixture> m_fixture;
    std::unique_ptr<User> m_user;
    std::unique_ptr<ConfigurationManager> m_manager;
    std::unique_ptr<DeviceNameCheck> m_check;

    DevService& service() { return m_fixture->service(); }
    DevModel& model() { return service().model(); }
    QString devices() { return model().folderIdByCloudPath(m_fixture->userId(), QStringLiteral("lib://Devices")); }
    // QVERIFY in a helper returns from the helper alone: the test is marked as failed but its next
    // lines still run.
    void addDocument(const QString& name, const QByteArray& content)
    {
        QVERIFY(!model()
                     .addDocument(devices(), name, content, QDateTime(), QDateTime(), QStringLiteral("application/xml"))
                     .isEmpty());
    }
    bool exists(const QString& name) { return bool(model().documentByName(devices(), name)); }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ServiceFixture>();
        QVERIFY(m_fixture->start());
        QVERIFY(m_fixture->logIn());
        // The login makes requests of its own; dropping them here lets answered() count just what
        // a test causes.
        service().clearRequests();
        m_user = std::make_unique<User>();
        m_user->setDeviceName(QStringLiteral("Office"));
        m_manager = std::make_unique<ConfigurationManager>(
            &m_fixture->client(), m_user.get(), nullptr, nullptr, QStringLiteral("en"), nullptr);
        m_check = std::make_unique<DeviceNameCheck>(m_manager.get(), &m_fixture->client(), m_user.get());
        // A short pause keeps the tests quick. loginCheckRetriesAfterPause() measures against the
        // same 300 ms, so change both together.
        m_check->setRetryDelay(300);
    }

    void cleanup()
    {
        // Users go before what they use: the check points to the manager, and both point to the
        // user and the fixture's client.
        m_check.reset();
        m_manager.reset();
        m_user.reset();
        m_fixture.reset();
    }

    void loginRename_data()
    {
        QTest::addColumn<QString>("name");
        // Each entry is "file name|client id". "Office.xml|" has an empty id and gives a document
        // without a clientId attribute.
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("result");
        QTest::newRow("own document") << "Office" << QStringList { "Office.xml|" } << "Office";
        // Office and Office(1) both belong to client x, so the first free name is Office(2).
        QTest::newRow("twice taken") << "Office" << QStringList { "Office.xml|x", "Office(1).xml|x" } << "Office(2)";
        // Digits that are part of the name stay as they are: the number goes behind in brackets,
        // giving Mac2015(1) and not Mac2016.
        QTest::newRow("digits in the name") << "Mac2015" << QStringList { "Mac2015.xml|x" } << "Mac2015(1)";
        QTest::newRow("trailing digit") << "PC1" << QStringList { "PC1.xml|x" } << "PC1(1)";
    }

    // At login a name owned by another device is numbered until it is free; one without clientId is ours.
    void loginRename()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, result);
        for (const QString& row : taken) {
            const QString client = row.section(QLatin1Char('|'), 1);
            addDocument(row.section(QLatin1Char('|'), 0, 0),
                client.isEmpty() ? QByteArray("<sync/>") : "<sync clientId=\"" + client.toUtf8() + "\"/>");
        }
        m_user->setDeviceName(name);
        // The spy has to exist before the check starts, or an early signal would be missed and the
        // wait would run out.
        QSignalSpy done(m_check.get(), &DeviceNameCheck::loginCheckDone);
        m_check->startLoginCheck();
        QVERIFY(done.wait(20000));
        QCOMPARE(m_user->getDeviceName(), result);
        QVERIFY(!m_check->isWaiting());
    }

    // A failing check at login is tried once more after the pause, not at once in a loop.
    void loginCheckRetriesAfterPause()
    {
        const DevMatch lookup = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folders/*"));
        // The fault is used up by one request, so the first lookup gets a 500 and the second a
        // real answer.
        service().inject(lookup, DevFault::replyWith(500), 1);
        QSignalSpy done(m_check.get(), &DeviceNameCheck::loginCheckDone);
        QElapsedTimer clock;
        clock.start();
        m_check->startLoginCheck();
        QVERIFY(done.wait(20000));
        QVERIFY(clock.elapsed() >= 300);
        // One failed lookup and one repeat make two; a loop without the pause would show more.
        QCOMPARE(m_fixture->answered(lookup).size(), 2);
    }

    // An empty listing's "name is free" moves nothing while no check of ours waits.
    void listingAloneMovesNothing()
    {
        QSignalSpy done(m_check.get(), &DeviceNameCheck::loginCheckDone);
        QSignalSpy accepted(m_check.get(), &DeviceNameCheck::typedNameAccepted);
        QSignalSpy listed(m_manager.get(), &ConfigurationManager::deviceNameOk);
        // The manager is called directly, past the check, so its deviceNameOk arrives while the
        // check waits for nothing.
        m_manager->executeUpdateDeviceList(false, QString(), QString());
        QVERIFY(listed.wait(20000));
        // Counts can't be negative, so a sum of zero means neither signal came.
        QCOMPARE(done.count() + accepted.count(), 0);
    }

    // Renaming keeps the old document until the new name is accepted.
    void rename()
    {
        addDocument(QStringLiteral("Office.xml"), "<sync/>");
        // The clientId makes this document another device's, which is why the name "Taken" is
        // refused below.
        addDocument(QStringLiteral("Taken.xml"), "<sync clientId=\"x\"/>");
        QSignalSpy taken(m_check.get(), &DeviceNameCheck::typedNameTaken);
        QSignalSpy accepted(m_check.get(), &DeviceNameCheck::typedNameAccepted);
        m_check->checkTypedName(QStringLiteral("Taken"), true);
        QVERIFY(taken.wait(20000));
        QCOMPARE(m_user->getDeviceName(), QStringLiteral("Office"));
        QVERIFY(exists(QStringLiteral("Office.xml")));

        m_check->checkTypedName(QStringLiteral("Fresh"), true);
        QVERIFY(accepted.wait(20000));
        QCOMPARE(m_user->getDeviceName(), QStringLiteral("Fresh"));
        // The old document goes only some time after the acceptance signal, so its removal is
        // polled for.
        QTRY_VERIFY_WITH_TIMEOUT(!exists(QStringLiteral("Office.xml")), 20000);
        // The refused attempt must not have touched the other device's document.
        QVERIFY(exists(QStringLiteral("Taken.xml")));
    }

    // A save that lost the connection is sent again after the pause.
    void lostSaveIsSentAgain()
    {
        addDocument(QStringLiteral("Office.xml"), "<sync/>");
        const DevMatch save = DevMatch::soap(QStringLiteral("saveDocument"));
        // Only the first save loses its connection; the repeat reaches the service.
        service().inject(save, DevFault::dropAfter(0), 1);
        QSignalSpy failed(m_manager.get(), &ConfigurationManager::fileSaveFailure);
        QSignalSpy saved(m_manager.get(), &ConfigurationManager::fileSaveSuccess);
        m_manager->executeUploadConfigFile();
        QVERIFY(failed.wait(20000));
        QCOMPARE(failed.at(0), QVariantList({ true, false }));
        QVERIFY(saved.wait(20000));
        // The lost save and its repeat are both counted.
        QCOMPARE(m_fixture->answered(save).size(), 2);
        const auto document = model().documentByName(devices(), QStringLiteral("Office.xml"));
        // The document began as a bare "<sync/>", so a version attribute shows that the repeated
        // save really replaced its content.
        QVERIFY(model().streamData(document->id, QStringLiteral("1")).startsWith("<sync version="));
    }
};

QTEST_MAIN(TestDeviceNameCheck)
#include "tst_devicenamecheck.moc"
