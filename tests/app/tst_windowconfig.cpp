#include "app/devicenamecheck.h"
#include "app/platform/passwordbackend.h"
#include "app/platform/passwordstore.h"
#include "app/syncmanager.h"
#include "app/ui_syncmanager.h"
#include "config/configurationmanager.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "service/vellumorequest.h"
#include "store/user.h"
#include "ui/dialogs/options.h"
#include "ui/views/systemtrayicon.h"

#include "tests/common/passwordsteps.h"
#include "tests/common/servicefixture.h"
#include "tests/common/windowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The main window's side of the device document: the post-sync step, the device-name checks from the name page and
// at login, the upload retry, the device count and the login page's user name. A real window against the
// development service, with "Devices" in the library drive.
class TestWindowConfig : public QObject {
    Q_OBJECT

    WindowFixture m_fx;
    ServiceFixture* m_fixture = nullptr;

    DevService& service() { return m_fixture->service(); }
    DevModel& model() { return service().model(); }
    SyncManager& window() { return *m_fx.window(); }
    Ui_SyncManager* form() { return window().form(); }
    QString devices() { return model().folderIdByCloudPath(m_fixture->userId(), QStringLiteral("lib://Devices")); }
    void addDocument(const QString& name, const QByteArray& content)
    {
        QVERIFY(!model()
                     .addDocument(devices(), name, content, QDateTime(), QDateTime(), QStringLiteral("application/xml"))
                     .isEmpty());
    }
    bool exists(const QString& name) { return bool(model().documentByName(devices(), name)); }
    QByteArray content(const QString& name)
    {
        const auto document = model().documentByName(devices(), name);
        return document ? model().streamData(document->id, QStringLiteral("1")) : QByteArray();
    }
    int saves() { return m_fixture->answered(DevMatch::soap(QStringLiteral("saveDocument"))).size(); }
    bool clientIdle() { return window().client()->getRequests().isEmpty(); }
    void setIdle(Utility::GlobalStates state = Utility::Idle)
    {
        window().m_appState = state;
        window().m_launchState = Utility::LaunchNone;
    }
private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.prepare());
        SyncManager::setPasswordBackendFactory([] { return std::make_unique<MemoryPasswordBackend>(); });
        Utility::xClientId = QStringLiteral("this-installation");
    }

    void init()
    {
        QVERIFY(m_fx.startService(WindowFixture::Account));
        m_fixture = &m_fx.account();
        DevService& s = service();
        m_fx.openWindow();
        VellumoUnthreaded* client = window().client();
        // The account is logged in for the client only: the window's own road from login to the main page is the
        // login area's, and each test here starts from the state it needs.
        QObject::disconnect(client, &VellumoUnthreaded::connectStatus, &window(), nullptr);
        client->setWebAddress(s.webUrl().toString());
        client->setUser(ServiceFixture::userName, m_fixture->ha1());
        client->setUserId(m_fixture->userId());
        std::unique_ptr<VellumoRequest> login(client->login(ServiceFixture::userName, m_fixture->ha1(), QString()));
        QTRY_VERIFY_WITH_TIMEOUT(!client->getRequests().contains(login.get()), 20000);
        // The start-up's own requests (the update check) are answered before a test counts requests.
        QTRY_VERIFY_WITH_TIMEOUT(clientIdle(), 20000);
        window().user()->setDeviceName(QStringLiteral("Office"));
        window().setupConfigurationManager();
        window().setConfigRetryDelay(300);
        service().clearRequests();
    }

    void cleanup() { m_fx.stop(); }

    // Made once; a logout drops it and the next login makes a new one. A dropped manager whose deferred deletion
    // has not run goes with the window, before the client it sends through.
    void managerLifetime()
    {
        QPointer<ConfigurationManager> first = window().configurationManager();
        QVERIFY(first);
        QCOMPARE(first->parent(), &window());
        window().setupConfigurationManager();
        QCOMPARE(window().configurationManager(), first.data());

        window().configurationManager()->executeUploadConfigFile();
        window().dropConfigurationManager();
        QVERIFY(!window().configurationManager());
        QTRY_VERIFY(!first);
        window().setupConfigurationManager();
        QPointer<ConfigurationManager> second = window().configurationManager();
        QVERIFY(second);
        second->executeUploadConfigFile();
        window().dropConfigurationManager();
        m_fx.closeWindow();
        QVERIFY(!second);
    }

    void postSyncStep_data()
    {
        QTest::addColumn<bool>("completed");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("uploads");
        QTest::addColumn<bool>("backToIdle");
        QTest::newRow("finished run") << true << int(SyncManager::MainPage) << int(Utility::Syncing) << true << true;
        QTest::newRow("nothing finished")
            << false << int(SyncManager::MainPage) << int(Utility::Syncing) << false << true;
        QTest::newRow("welcome wizard") << true << int(SyncManager::Wizard) << int(Utility::Syncing) << false << true;
        QTest::newRow("connection down") << true << int(SyncManager::MainPage) << int(Utility::ConnectionDown) << true
                                         << false;
    }

    // Uploads only after a finished run and never over the welcome wizard; back to idle unless the connection is
    // down.
    void postSyncStep()
    {
        QFETCH(bool, completed);
        QFETCH(int, page);
        QFETCH(int, state);
        QFETCH(bool, uploads);
        QFETCH(bool, backToIdle);
        addDocument(QStringLiteral("Office.xml"), "<sync/>");
        window().setStackedWidgetPage(SyncManager::Pages(page));
        window().m_appState = Utility::GlobalStates(state);
        window().m_launchState = Utility::LaunchSync;
        window().m_syncCompleted = completed;
        window().trayIcon()->setToolTip(QStringLiteral("syncing"));
        auto* cached = new CloudFolder(QStringLiteral("quilm"), QStringLiteral("cached"), false);
        CloudFolderCache::getInstance()->addFolder(cached, QStringLiteral("quilm://Sync/cached"));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        window().uploadUserSyncFile();
        QCOMPARE(int(window().m_appState), backToIdle ? int(Utility::Idle) : state);
        QCOMPARE(int(window().m_launchState), int(backToIdle ? Utility::LaunchNone : Utility::LaunchSync));
        QCOMPARE(!CloudFolderCache::getInstance()->getFolder(QStringLiteral("quilm://Sync/cached")), backToIdle);
        QCOMPARE(window().m_syncCompleted, completed && !backToIdle);
        const bool stamped = completed && backToIdle;
        QCOMPARE(window().user()->getLastRun() >= before, stamped);
        // Back to idle the Home tab rewrites the tool tip as well; without it nothing does.
        if (stamped)
            QCOMPARE(window().trayIcon()->toolTip(), QStringLiteral("Vellumo\n(Connected)"));
        else if (!backToIdle)
            QCOMPARE(window().trayIcon()->toolTip(), QStringLiteral("syncing"));
        if (uploads)
            QTRY_VERIFY_WITH_TIMEOUT(content(QStringLiteral("Office.xml")).startsWith("<sync version="), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(clientIdle(), 20000);
        QCOMPARE(saves(), uploads ? 1 : 0);
        if (!backToIdle)
            CloudFolderCache::getInstance()->clear();
    }

    // A run marked unfinished is started again, as a scheduled one, once the window is back to idle.
    void unfinishedRunStartsAgain()
    {
        QVERIFY(window().homeTabController());
        window().user()->setUnfinishedSync(true);
        setIdle();
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^startScheduledSync\\(\\)")));
        window().onConfigCreating();
        QVERIFY(!window().user()->hasUnfinishedSync());
    }

    void typedName_data()
    {
        QTest::addColumn<bool>("renaming");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("uploadedNow");
        QTest::newRow("rename while idle") << true << "Fifteen chars!!" << int(Utility::Idle)
                                           << int(SyncManager::MainPage) << "for computer Fifteen chars!!" << true;
        QTest::newRow("rename during a run")
            << true << "Sixteen chars!!!" << int(Utility::Syncing) << int(SyncManager::MainPage)
            << "for computer Sixteen chars!!..." << false;
        QTest::newRow("first run") << false << "Fresh" << int(Utility::NotLoggedIn) << int(SyncManager::WizardFinished)
                                   << "for computer Fresh" << false;
    }

    // A name another device owns turns the field red and changes nothing; a free one is taken, the old document
    // goes, and the new one is uploaded at once only when no run is under way.
    void typedName()
    {
        QFETCH(bool, renaming);
        QFETCH(QString, name);
        QFETCH(int, state);
        QFETCH(int, page);
        QFETCH(QString, label);
        QFETCH(bool, uploadedNow);
        addDocument(QStringLiteral("Office.xml"), "<sync/>");
        addDocument(QStringLiteral("Taken.xml"), "<sync clientId=\"another\"/>");
        window().m_appState = Utility::GlobalStates(state);
        window().m_launchState = state == Utility::Syncing ? Utility::LaunchSync : Utility::LaunchNone;
        window().setStackedWidgetPage(renaming ? SyncManager::MainPage : SyncManager::WizardFinished);
        window().onShowNameDevice();
        QCOMPARE(window().isRenamingDevice(), renaming);

        // Return confirms the name (the keypad's Enter does not, see namePageKeys).
        form()->txtComputerName->setText(QStringLiteral("Taken"));
        QTest::keyClick(form()->txtComputerName, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(form()->lblcompNameError->text(),
            QStringLiteral("The requested devicename already exists, try another one."), 20000);
        QVERIFY(form()->txtComputerName->styleSheet().contains(QLatin1String("border: 1px solid red")));
        QCOMPARE(form()->stackedWidget->currentIndex(), int(SyncManager::NameComputer));
        QCOMPARE(window().user()->getDeviceName(), QStringLiteral("Office"));
        QVERIFY(exists(QStringLiteral("Office.xml")));

        form()->txtComputerName->setText(name);
        form()->btnPage2Next->click();
        QTRY_COMPARE_WITH_TIMEOUT(form()->stackedWidget->currentIndex(), page, 20000);
        QCOMPARE(window().user()->getDeviceName(), name);
        QCOMPARE(form()->btnCompName->text(), label);
        QVERIFY(form()->lblcompNameError->text().isEmpty());
        QVERIFY(form()->txtComputerName->styleSheet().isEmpty());
        QVERIFY(form()->btnCompNameCancel->isHidden());
        QVERIFY(!window().isRenamingDevice());
        QCOMPARE(int(window().m_appState), state);
        const QString document = ConfigurationManager::configFileName(name);
        if (renaming)
            QTRY_VERIFY_WITH_TIMEOUT(!exists(QStringLiteral("Office.xml")), 20000);
        if (uploadedNow)
            QTRY_VERIFY_WITH_TIMEOUT(exists(document), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(clientIdle(), 20000);
        QCOMPARE(exists(document), uploadedNow);
        // Not uploaded now: the run's end uploads it, when a run is under way.
        QCOMPARE(window().m_syncCompleted, false);
    }

    // A cancelled rename stays cancelled when the check's answer comes afterwards.
    void cancelledRename()
    {
        addDocument(QStringLiteral("Office.xml"), "<sync/>");
        setIdle();
        window().setStackedWidgetPage(SyncManager::MainPage);
        window().onShowNameDevice();
        const DevMatch query = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folders/*"));
        service().inject(query, DevFault::latency(300), -1);
        form()->txtComputerName->setText(QStringLiteral("Fresh"));
        form()->btnPage2Next->click();
        QVERIFY(!clientIdle());
        form()->btnCompNameCancel->click();
        QCOMPARE(form()->stackedWidget->currentIndex(), int(SyncManager::MainPage));
        QVERIFY(!window().isRenamingDevice());
        QVERIFY(form()->btnCompNameCancel->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(clientIdle(), 20000);
        QVERIFY(!m_fixture->answered(query).isEmpty());
        QCOMPARE(window().user()->getDeviceName(), QStringLiteral("Office"));
        QCOMPARE(form()->stackedWidget->currentIndex(), int(SyncManager::MainPage));
        QVERIFY(exists(QStringLiteral("Office.xml")));
        QVERIFY(!exists(QStringLiteral("Fresh.xml")));
    }

    // A typed name whose check cannot reach the service leaves the page open with the connection text.
    void typedNameUnreachable()
    {
        window().setStackedWidgetPage(SyncManager::NameComputer);
        form()->lblcompNameError->setText(QStringLiteral("old"));
        service().inject(
            DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folders/*")), DevFault::replyWith(500), -1);
        window().checkTypedDeviceName(QStringLiteral("Fresh"), false);
        QTRY_COMPARE_WITH_TIMEOUT(form()->wizLabelNameDesc->text(),
            QStringLiteral("You are having problem with the connection, please try again."), 20000);
        QVERIFY(form()->lblcompNameError->text().isEmpty());
        QCOMPARE(form()->stackedWidget->currentIndex(), int(SyncManager::NameComputer));
        QCOMPARE(window().user()->getDeviceName(), QStringLiteral("Office"));
    }

    // At login a name of another device is numbered; then the login goes on and the window goes back to idle.
    void loginCheck()
    {
        addDocument(QStringLiteral("Office.xml"), "<sync clientId=\"another\"/>");
        setIdle();
        window().onLoggedIn(false);
        QVERIFY(window().m_deviceCheckPending);
        QVERIFY(window().m_nameCheck->isLoginCheckPending());
        QTRY_VERIFY_WITH_TIMEOUT(!window().m_deviceCheckPending, 20000);
        QCOMPARE(window().user()->getDeviceName(), QStringLiteral("Office(1)"));
        // The login's second pass labelled the device.
        QCOMPARE(form()->btnCompName->text(), QStringLiteral("for computer Office(1)"));
    }

    // An upload that lost the connection is sent again after the pause, though the run's flag is cleared by then.
    void lostUploadSentAgain()
    {
        addDocument(QStringLiteral("Office.xml"), "<sync/>");
        setIdle();
        window().setStackedWidgetPage(SyncManager::MainPage);
        window().m_syncCompleted = true;
        service().inject(DevMatch::soap(QStringLiteral("saveDocument")), DevFault::dropAfter(0), 1);
        QSignalSpy failed(window().configurationManager(), &ConfigurationManager::fileSaveFailure);
        QSignalSpy saved(window().configurationManager(), &ConfigurationManager::fileSaveSuccess);
        window().uploadUserSyncFile();
        QVERIFY(failed.wait(20000));
        QCOMPARE(failed.at(0), QVariantList({ true, false }));
        QVERIFY(!window().m_syncCompleted);
        QVERIFY(saved.wait(20000));
        QCOMPARE(saves(), 2);
        QVERIFY(content(QStringLiteral("Office.xml")).startsWith("<sync version="));
    }

    void deviceCount_data()
    {
        QTest::addColumn<int>("documents");
        QTest::addColumn<int>("count");
        QTest::newRow("empty folder") << 0 << 1;
        QTest::newRow("two devices") << 2 << 2;
    }

    // The count reaches the open options dialog and is never below 1. The empty folder's "name is free" while no
    // check waits leaves the name page alone.
    void deviceCount()
    {
        QFETCH(int, documents);
        QFETCH(int, count);
        for (int i = 0; i < documents; ++i)
            addDocument(QStringLiteral("Device%1.xml").arg(i), "<sync/>");
        auto* options = new Options(window().client(), nullptr, QString(), &window());
        window().setStackedWidgetPage(SyncManager::NameComputer);
        form()->lblcompNameError->setText(QStringLiteral("kept"));
        QSignalSpy listed(window().configurationManager(), &ConfigurationManager::updateDevice);
        window().configurationManager()->executeUpdateDeviceList(false, QString(), QString());
        QVERIFY(listed.wait(20000));
        QCOMPARE(window().deviceCount(), count);
        QCOMPARE(options->findChild<QLabel*>(QStringLiteral("computernumberLabel"))->text(),
            QStringLiteral("You have %1 devices connected to Vellumo").arg(count));
        QCOMPARE(form()->stackedWidget->currentIndex(), int(SyncManager::NameComputer));
        QCOMPARE(form()->lblcompNameError->text(), QStringLiteral("kept"));
    }

    // Continue needs a name; Return confirms it, the keypad's Enter does not.
    void namePageKeys()
    {
        window().setStackedWidgetPage(SyncManager::NameComputer);
        form()->txtComputerName->setText(QStringLiteral("a"));
        QVERIFY(form()->btnPage2Next->isEnabled());
        form()->txtComputerName->clear();
        QVERIFY(!form()->btnPage2Next->isEnabled());

        form()->txtComputerName->setText(QStringLiteral("Fresh"));
        QTest::keyClick(form()->txtComputerName, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(!window().m_nameCheck->isWaiting());
        QTest::keyClick(form()->txtComputerName, Qt::Key_Return);
        QVERIFY(window().m_nameCheck->isWaiting());
        QTRY_COMPARE_WITH_TIMEOUT(form()->stackedWidget->currentIndex(), int(SyncManager::WizardFinished), 20000);
    }

    void userNameFillsPassword_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("field");
        QTest::newRow("remembered digest first") << "remembered"
                                                 << "stored"
                                                 << "remembered";
        QTest::newRow("keychain") << QString() << "stored"
                                  << "stored";
        QTest::newRow("nothing known") << QString() << QString() << "typed";
    }

    // The login page's user name brings the stored digest into the password field, marked as a digest (sent as it
    // is) until the user types there.
    void userNameFillsPassword()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, stored);
        QFETCH(QString, field);
        if (!stored.isEmpty())
            passwordsteps::store(*window().loginPasswordStore(), QStringLiteral("ada"), stored);
        if (!remembered.isEmpty())
            window().m_loginDigests.insert(QStringLiteral("ada"), remembered);
        form()->txtPass->setText(QStringLiteral("typed"));
        form()->txtUser->setText(QStringLiteral("ada"));
        emit form()->txtUser->editingFinished();
        QTRY_VERIFY(!window().loginPasswordStore()->isBusy());
        QCOMPARE(form()->txtPass->text(), field);
        QCOMPARE(window().fieldHoldsStoredDigest(), field != QLatin1String("typed"));
        QTest::keyClick(form()->txtPass, Qt::Key_X);
        QVERIFY(!window().fieldHoldsStoredDigest());
    }
};

QTEST_MAIN(TestWindowConfig)
#include "tst_windowconfig.moc"
