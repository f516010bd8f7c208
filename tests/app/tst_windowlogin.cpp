#include "app/platform/loginitems.h"
#include "app/platform/passwordbackend.h"
#include "app/platform/passwordstore.h"
#include "app/serviceaddresses.h"
#include "app/syncmanager.h"
#include "app/ui_syncmanager.h"
#include "core/cloudprofile.h"
#include "devservice/devservice.h"
#include "service/vellumorequest.h"
#include "store/lockedfilemanager.h"
#include "store/sqmanager.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "ui/dialogs/wizardstackedwidget.h"
#include "ui/views/clickablewidgets.h"
#include "ui/views/systemtrayicon.h"

#include "tests/common/passwordsteps.h"
#include "tests/common/privatebus.h"
#include "tests/common/screenshot.h"
#include "tests/common/scriptedprompt.h"
#include "tests/common/testsupport.h"

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <signal.h>

namespace {

const QString userName = QStringLiteral("alice smith");
const QString password = QStringLiteral("s3cret pass");

const QString storeService = QStringLiteral("Vellumo Sync");

// One keyring for every window of the run, as the desktop's would be.
const std::shared_ptr<MemoryPasswordBackend::Keyring>& keyring()
{
    static const auto shared = std::make_shared<MemoryPasswordBackend::Keyring>();
    return shared;
}

QString storedDigest(const QString& user) { return QString::fromUtf8(keyring()->items.value({ storeService, user })); }

void storeDigest(const QString& user, const QString& digest)
{
    keyring()->items.insert({ storeService, user }, digest.toUtf8());
}

// The next window's keyring answers only once the test releases it.
bool holdNextKeyring = false;

std::unique_ptr<PasswordBackend> windowKeyring()
{
    auto backend = std::make_unique<MemoryPasswordBackend>(keyring());
    if (std::exchange(holdNextKeyring, false))
        backend->hold();
    return backend;
}

const char* holdLockVariable = "VELLUMO_TEST_HOLD_ACCOUNT";

}

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// The login page, the road from an accepted login to the name page and the main page, and the first run, on a
// real window (offscreen) against the development service over TLS, with a keyring of the test's own.
class TestWindowLogin : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_appFolder;
    std::unique_ptr<DevService> m_service;
    // The session bus of this process: one of the test's own, where the desktop's store is started when a test
    // needs it.
    PrivateBus m_bus;
    bool m_haveBus = false;
    QProcess m_keyring;

    QSettings settings() const { return QSettings(QStringLiteral("Vellumo"), QStringLiteral("Sync")); }

    using Window = std::unique_ptr<SyncManager>;

    Window makeWindow(const QString& addFolder = QString())
    {
        Window window(new SyncManager(false, QString(), nullptr, QString(), m_appFolder.path(), QString(), addFolder));
        window->setLoginTimings(300, 200, 86400000, 7200000);
        return window;
    }

    int logins() const { return m_service->requests(DevMatch::soap(QStringLiteral("login"))).size(); }

    void typeAndLogin(SyncManager& window, const QString& user, const QString& pass)
    {
        window.form()->txtUser->setText(user);
        window.form()->txtPass->clear();
        QTest::keyClicks(window.form()->txtPass, pass);
        QTest::keyClick(window.form()->txtPass, Qt::Key_Return);
    }

    // Another process that holds the account's lock until its standard input closes; null when it could not
    // take the lock.
    static std::unique_ptr<QProcess> holdAccountElsewhere()
    {
        auto holder = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(holdLockVariable), userName);
        holder->setProcessEnvironment(env);
        holder->start(QCoreApplication::applicationFilePath(), QStringList());
        if (!holder->waitForReadyRead(20000) || holder->readLine().trimmed() != "held")
            return nullptr;
        return holder;
    }

    static int page(SyncManager& window) { return window.form()->stackedWidget->currentIndex(); }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/config"));
        qputenv("USER", "kim");
        QCoreApplication::setApplicationVersion(QStringLiteral("1.11.9"));
        QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
        QCoreApplication::setApplicationName(QStringLiteral("Sync"));
        SystemTrayIcon::setSystemTrayAvailableFunction([] { return true; });
        SyncManager::setPasswordBackendFactory(windowKeyring);
        // Before anything in the process connects to a session bus.
        m_haveBus = m_bus.start();
        if (m_haveBus)
            m_bus.exportAsSessionBus();
    }

    void cleanupTestCase()
    {
        if (m_keyring.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_keyring.processId()), SIGCONT);
        m_keyring.terminate();
        if (!m_keyring.waitForFinished(5000)) {
            m_keyring.kill();
            m_keyring.waitForFinished(5000);
        }
    }

    void init()
    {
        m_service = std::make_unique<DevService>();
        QVERIFY(m_service->start());
        m_service->trustInProcess();
        m_service->addAccount(userName, password);
        SyncManager::setServiceAddresses(ServiceAddresses(m_service->baseUrl().toString(),
            m_service->webUrl().toString(), QString(), m_service->webUrl().toString()));
        settings().clear();
        // Every test is a first login on this computer.
        QVERIFY(testsupport::resetDatabase({}));
        keyring()->items.clear();
        keyring()->available = true;
        SyncManager::setPasswordBackendFactory(windowKeyring);
        QFile::remove(LoginItems::entryPath());
    }

    void cleanup() { m_service.reset(); }

    // The first login on this computer: the name is cleaned up before use and stored, the digest goes to the
    // keyring, and the window asks for the computer's name, offering the account's login name.
    void firstLoginByHand()
    {
        auto window = makeWindow();
        QCOMPARE(page(*window), 0);
        QSignalSpy status(window->client(), &VellumoUnthreaded::connectStatus);
        window->form()->txtUser->setText(QStringLiteral("  Alice   SMITH "));
        QVERIFY(testsupport::screenshot(window.get(), QStringLiteral("login-page0")));
        typeAndLogin(*window, QStringLiteral("  Alice   SMITH "), password);
        // A second Return while the first login runs is ignored.
        QTest::keyClick(window->form()->txtPass, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(page(*window), 3, 30000);
        QCOMPARE(status.count(), 2); // one login sent (1), accepted (2)
        // Return counts only on the login page.
        window->setStackedWidgetPage(SyncManager::CreateAccount);
        QVERIFY(testsupport::screenshot(window.get(), QStringLiteral("login-page1")));
        window->onKeyPressedOnLoginScreen(Qt::Key_Return);
        QCOMPARE(status.count(), 2);
        QCOMPARE(settings().value(QStringLiteral("startup/me")).toString(), userName);
        QCOMPARE(window->user()->getUsername(), userName);
        const QString digest = Utility::createHA1(userName, password);
        QCOMPARE(window->user()->getPassword(), digest);
        QTRY_COMPARE(storedDigest(userName), digest);
        QCOMPARE(window->form()->txtComputerName->text(), QStringLiteral("kim"));
        QVERIFY(testsupport::screenshot(window.get(), QStringLiteral("login-page3")));
        QCOMPARE(window->appState(), Utility::Idle);
        QCOMPARE(settings().value(QStringLiteral("version")).toString(), QStringLiteral("1.11.9"));
        QCOMPARE(settings().value(QStringLiteral("buildversion")).toString(), QStringLiteral("1.11.9.1"));
        QVERIFY(window->touchLoginTimer() && window->touchLoginTimer()->isActive());

        // A second acceptance only shows the main page again: nothing is stored or loaded twice.
        const int writes = keyring()->writes;
        window->onConnectionStatusChange(2);
        QCOMPARE(page(*window), 5);
        QTRY_VERIFY(!window->loginPasswordStore()->isBusy());
        QCOMPARE(keyring()->writes, writes);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        const QString missing = QStringLiteral("Missing username or password");
        const QString again = QStringLiteral("Please try again.");
        const QString service = QStringLiteral("Problem connecting to the Vellumo service,\nWe apologize for the "
                                               "inconvenience.\nPlease try again later...");
        QTest::newRow("empty password") << userName << QString() << QString() << missing;
        QTest::newRow("empty user") << QStringLiteral("   ") << password << QString() << missing;
        QTest::newRow("wrong password") << userName << QStringLiteral("nope") << QString()
                                        << QStringLiteral("The username or password is incorrect.\nPlease try again.");
        QTest::newRow("401") << QString() << QString() << QStringLiteral("401")
                             << QStringLiteral("The username or password is incorrect.\nPlease try again.");
        QTest::newRow("403") << QString() << QString() << QStringLiteral("403")
                             << QStringLiteral("The username or password is incorrect.\nPlease try again.");
        QTest::newRow("301") << QString() << QString() << QStringLiteral("301") << service;
        QTest::newRow("502") << QString() << QString() << QStringLiteral("502") << service;
        QTest::newRow("DBF") << QString() << QString() << QStringLiteral("DBF")
                             << QStringLiteral("Problems connecting to database,\nplease try again");
        QTest::newRow("Drive failed!") << QString() << QString() << QStringLiteral("Drive failed!") << again;
        QTest::newRow("404") << QString() << QString() << QStringLiteral("404") << again;
    }

    // Every refusal ends on the idle login page with the lock released and the button wired to log in.
    void refusals()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QString, code);
        QFETCH(QString, error);
        auto window = makeWindow();
        if (code.isEmpty()) {
            typeAndLogin(*window, user, pass);
            QTRY_COMPARE_WITH_TIMEOUT(window->form()->lblLoginError->text(), error, 30000);
        } else {
            window->user()->setUsername(userName);
            window->accountLock()->setAccountLock(userName, true);
            window->onLoginFailed(false, code, false);
            QCOMPARE(window->form()->lblLoginError->text(), error);
        }
        QCOMPARE(window->form()->lblLoginStatus->text(), QStringLiteral("Login Failed."));
        QCOMPARE(page(*window), 0);
        QVERIFY(window->form()->txtUser->isEnabled());
        QVERIFY(window->form()->txtPass->isEnabled());
        QCOMPARE(window->form()->btnLogin->text(), QStringLiteral("Login"));
        QVERIFY(window->isVisible());
        // The lock was given back: another holder can take it.
        QVERIFY(!window->accountLock()->accountIsLocked(userName));
        std::unique_ptr<QProcess> holder = holdAccountElsewhere();
        QVERIFY(holder);
        holder->closeWriteChannel();
        QVERIFY(holder->waitForFinished(20000));
    }

    // An account another running instance holds is not logged in to, by hand or automatically.
    void accountHeldElsewhere()
    {
        std::unique_ptr<QProcess> holder = holdAccountElsewhere();
        QVERIFY(holder);

        auto window = makeWindow();
        typeAndLogin(*window, userName, password);
        QCOMPARE(window->form()->lblLoginError->text(),
            QStringLiteral(" Already logged in to this account with another instance of Vellumo."));
        QCOMPARE(logins(), 0);

        settings().setValue(QStringLiteral("startup/me"), userName);
        storeDigest(userName, Utility::createHA1(userName, password));
        auto second = makeWindow();
        QTRY_COMPARE(second->form()->lblLoginStatus->text(),
            QStringLiteral("Failed to log in. Already logged in to this account with another instance of Vellumo."));
        QCOMPARE(page(*second), 0);
        QVERIFY(second->form()->txtUser->isEnabled());
        QCOMPARE(logins(), 0);
        holder->closeWriteChannel();
        QVERIFY(holder->waitForFinished(20000));
    }

    // A lost connection keeps the fields disabled and the lock held, and retries until the user cancels.
    void lostConnectionRetriesUntilCancelled()
    {
        const int rule = m_service->inject(DevMatch::soap(QStringLiteral("login")), DevFault::dropAfter(0), -1);
        auto window = makeWindow();
        typeAndLogin(*window, userName, password);
        QTRY_VERIFY_WITH_TIMEOUT(logins() >= 3, 30000);
        QTRY_COMPARE(window->form()->lblLoginError->text(),
            QStringLiteral("Login Failed.\nCouldn't connect to server.\nReconnecting..."));
        QVERIFY(!window->form()->txtUser->isEnabled());
        QVERIFY(!window->form()->txtPass->isEnabled());
        QCOMPARE(window->form()->btnLogin->text(), QStringLiteral("Cancel"));
        QVERIFY(!holdAccountElsewhere()); // the lock stays held through the retries
        QTRY_VERIFY(window->form()->btnLogin->isEnabled());
        window->form()->btnLogin->click();
        QCOMPARE(window->form()->btnLogin->text(), QStringLiteral("Login"));
        QCOMPARE(window->form()->lblLoginStatus->text(), QStringLiteral("Sign in with your account"));
        QVERIFY(window->form()->txtPass->isEnabled());
        const int after = logins();
        QTest::qWait(1000); // three retry periods: a cancelled login must stay cancelled
        QVERIFY(logins() <= after + 1);
        const int settled = logins();
        QTest::qWait(700);
        QCOMPARE(logins(), settled);

        // Cancelled means idle: the button logs in again.
        m_service->removeFault(rule);
        window->form()->btnLogin->click();
        QTRY_COMPARE_WITH_TIMEOUT(page(*window), 3, 30000);
    }

    // A service whose authority is not trusted fails as a TLS error and is retried at the TLS interval, never
    // ignored; once trusted, the next retry logs in.
    void tlsFailureRetries()
    {
        DevService untrusted;
        QVERIFY(untrusted.start());
        untrusted.addAccount(userName, password);
        SyncManager::setServiceAddresses(ServiceAddresses(
            untrusted.baseUrl().toString(), untrusted.webUrl().toString(), QString(), untrusted.webUrl().toString()));
        auto window = makeWindow();
        QSignalSpy status(window->client(), &VellumoUnthreaded::connectStatus);
        QSignalSpy failed(window->client(), &VellumoUnthreaded::loginFailed);
        typeAndLogin(*window, userName, password);
        QTRY_VERIFY_WITH_TIMEOUT(failed.size() >= 3, 30000);
        for (const QList<QVariant>& f : failed)
            QVERIFY(f.at(2).toBool());
        QVERIFY(status.size() >= 3);
        QVERIFY(untrusted.requests().isEmpty());
        untrusted.trustInProcess();
        QTRY_COMPARE_WITH_TIMEOUT(page(*window), 3, 30000);
    }

    // A digest put into the password field by the window is sent as it is: an automatic login cancelled and
    // then started with the Login button is accepted.
    void storedDigestIsNotHashedAgain()
    {
        const QString digest = Utility::createHA1(userName, password);
        settings().setValue(QStringLiteral("startup/me"), QStringLiteral(" Alice  Smith"));
        storeDigest(userName, digest);
        const int rule = m_service->inject(DevMatch::soap(QStringLiteral("login")), DevFault::held(), 1);
        auto window = makeWindow();
        QCOMPARE(window->form()->txtUser->text(), userName);
        QCOMPARE(window->form()->btnLogin->text(), QStringLiteral("Cancel"));
        QVERIFY(window->form()->chbHideAfterLogin->isChecked());
        QTRY_VERIFY(window->fieldHoldsStoredDigest());
        QTRY_COMPARE_WITH_TIMEOUT(m_service->heldRequests().size(), 1, 20000);
        window->form()->btnLogin->click();
        QCOMPARE(window->form()->btnLogin->text(), QStringLiteral("Login"));
        m_service->removeFault(rule);
        m_service->releaseAll();
        window->form()->btnLogin->click();
        QTRY_COMPARE_WITH_TIMEOUT(page(*window), 3, 30000);
        QCOMPARE(window->user()->getPassword(), digest);
        // The cancel put the user in front of the window: it is not hidden after this login.
        QVERIFY(!window->form()->chbHideAfterLogin->isChecked());

        // Typing into the field makes it a password again.
        window->form()->txtPass->setEnabled(true);
        window->form()->txtPass->setFocus();
        window->putStoredDigest(digest);
        QVERIFY(window->fieldHoldsStoredDigest());
        QTest::keyClick(window->form()->txtPass, Qt::Key_A);
        QVERIFY(!window->fieldHoldsStoredDigest());
    }

    void signUpWaitsForTheLogin_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("by hand") << false;
        QTest::newRow("automatic") << true;
    }

    // While a login runs, the strip below the page does not open the account page over it; once the login is
    // cancelled, it does.
    void signUpWaitsForTheLogin()
    {
        QFETCH(bool, automatic);
        const int rule = m_service->inject(DevMatch::soap(QStringLiteral("login")), DevFault::held(), 1);
        if (automatic) {
            settings().setValue(QStringLiteral("startup/me"), userName);
            storeDigest(userName, Utility::createHA1(userName, password));
        }
        auto window = makeWindow();
        if (!automatic)
            typeAndLogin(*window, userName, password);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->heldRequests().size(), 1, 20000);
        emit window->form()->bottomLoginWidget->onMouseClicked();
        QCOMPARE(page(*window), 0);
        QCOMPARE(window->form()->btnLogin->text(), QStringLiteral("Cancel"));
        window->onLoginCancel();
        m_service->removeFault(rule);
        m_service->releaseAll();
        emit window->form()->bottomLoginWidget->onMouseClicked();
        QCOMPARE(page(*window), 1);
    }

    // The daily silent login runs without touching the page and re-arms itself.
    void silentReLogin()
    {
        auto window = makeWindow();
        typeAndLogin(*window, userName, password);
        QTRY_COMPARE_WITH_TIMEOUT(page(*window), 3, 30000);
        window->setLoginTimings(300, 200, 150, 7200000);
        window->startTimerTouchLogin();
        QCOMPARE(window->touchLoginTimer()->interval(), 150);
        QSignalSpy status(window->client(), &VellumoUnthreaded::connectStatus);
        const int before = logins();
        QTRY_VERIFY_WITH_TIMEOUT(logins() >= before + 2, 20000);
        QVERIFY(status.isEmpty());
        QCOMPARE(page(*window), 3);
        QTRY_VERIFY(window->touchLoginTimer()->isActive());
    }

    // Nothing waits for the keyring at start: the window is built while the stored digest is still being looked
    // up, and a cancel in the meantime leaves the late answer without effect.
    void startDoesNotWaitForTheKeyring()
    {
        settings().setValue(QStringLiteral("startup/me"), userName);
        storeDigest(userName, Utility::createHA1(userName, password));
        holdNextKeyring = true;
        auto window = makeWindow();
        auto* backend = static_cast<MemoryPasswordBackend*>(window->loginPasswordStore()->backend());
        QVERIFY(window->loginPasswordStore()->isBusy());
        QCOMPARE(window->form()->btnLogin->text(), QStringLiteral("Cancel"));
        window->form()->btnLogin->click();
        backend->release();
        QTRY_VERIFY(!window->loginPasswordStore()->isBusy());
        QCoreApplication::processEvents();
        QCOMPARE(logins(), 0);
        QVERIFY(!window->loginRequest());
        QCOMPARE(window->form()->btnLogin->text(), QStringLiteral("Login"));
        QVERIFY(window->form()->txtPass->isEnabled());
    }

    // The desktop's store itself, on the test's own bus. Without it the page says why the password was not saved
    // and the log names the store and the cause; with it the digest is kept there, and the next start logs in by
    // itself while the window keeps serving events during the store's look.
    void desktopKeyringRemembersOrSaysWhy()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (!m_haveBus || daemon.isEmpty())
            QSKIP("dbus-daemon or gnome-keyring-daemon is not installed");
        SyncManager::setPasswordBackendFactory({});
        const QString digest = Utility::createHA1(userName, password);
        {
            qInstallMessageHandler(testsupport::collectMessages);
            testsupport::takeLog();
            auto window = makeWindow();
            typeAndLogin(*window, userName, password);
            QTRY_COMPARE_WITH_TIMEOUT(window->form()->lblPasswordNote->text(),
                QStringLiteral("Your password could not be saved: no password store is running, so you will be "
                               "asked for it at the next start."),
                30000);
            qInstallMessageHandler(nullptr);
            QVERIFY(!window->form()->lblPasswordNote->isHidden());
            const QStringList log = testsupport::takeLog();
            QVERIFY2(log.filter(QStringLiteral("password store Secret Service on the session bus not available: no "
                                               "Secret Service on the session bus"))
                         .size()
                    == 1,
                qPrintable(log.join(QLatin1Char('\n'))));
            window->setStackedWidgetPage(SyncManager::Login);
            QVERIFY(testsupport::screenshot(window.get(), QStringLiteral("login-password-not-saved")));
        }

        QProcessEnvironment env = m_bus.environment();
        for (const char* name : { "XDG_DATA_HOME", "XDG_RUNTIME_DIR" }) {
            const QString path = m_home.filePath(QStringLiteral("keyring-") + QString::fromLatin1(name).toLower());
            QVERIFY(QDir().mkpath(path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QString::fromLatin1(name), path);
        }
        m_keyring.setProcessEnvironment(env);
        m_keyring.start(daemon,
            { QStringLiteral("--foreground"), QStringLiteral("--components=secrets"), QStringLiteral("--unlock") });
        QVERIFY(m_keyring.waitForStarted(10000));
        m_keyring.write("test-keyring-password");
        m_keyring.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")),
            30000);
        {
            auto window = makeWindow();
            QTRY_VERIFY(!window->loginPasswordStore()->isBusy());
            typeAndLogin(*window, userName, password);
            QTRY_COMPARE_WITH_TIMEOUT(page(*window), 3, 30000);
            QTRY_VERIFY_WITH_TIMEOUT(!window->loginPasswordStore()->isBusy(), 30000);
            QVERIFY(window->form()->lblPasswordNote->isHidden());
            PasswordStore desktop;
            QCOMPARE(passwordsteps::lookup(desktop, userName), digest);
        }

        // A store that takes its time: the window is back from its constructor and serves a posted event, and no
        // login goes out before the digest came.
        ::kill(pid_t(m_keyring.processId()), SIGSTOP);
        const int before = logins();
        auto second = makeWindow();
        bool served = false;
        QMetaObject::invokeMethod(
            second.get(), [&served] { served = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(served);
        QVERIFY(second->loginPasswordStore()->isBusy());
        QCOMPARE(logins(), before);
        ::kill(pid_t(m_keyring.processId()), SIGCONT);
        QTRY_VERIFY_WITH_TIMEOUT(second->isLoggedIn(), 30000);
        QCOMPARE(second->user()->getPassword(), digest);
    }

    void automaticLogoutSaysWhy_data()
    {
        QTest::addColumn<bool>("fromSyncThread");
        QTest::addColumn<bool>("onMainPage");
        QTest::newRow("the window's client") << false << true;
        QTest::newRow("the sync controller") << true << true;
        QTest::newRow("on the name page") << false << false;
    }

    // A logout the program makes on its own ends on the login page in front of the user, saying why.
    void automaticLogoutSaysWhy()
    {
        QFETCH(bool, fromSyncThread);
        QFETCH(bool, onMainPage);
        auto window = makeWindow();
        typeAndLogin(*window, userName, password);
        QTRY_COMPARE_WITH_TIMEOUT(page(*window), 3, 30000);
        QTRY_VERIFY(!storedDigest(userName).isEmpty());
        if (onMainPage)
            window->setStackedWidgetPage(SyncManager::MainPage);
        window->hide();
        if (fromSyncThread) {
            SyncController* controller = window->syncController();
            QMetaObject::invokeMethod(controller, [controller] { emit controller->authenticateError(); });
        } else {
            emit window->client()->authenticateError();
        }
        QTRY_COMPARE_WITH_TIMEOUT(page(*window), 0, 20000);
        QCOMPARE(window->form()->lblLoginError->text(),
            QStringLiteral("Authentication failure, disconnected from service!\n please login again."));
        QVERIFY(window->isVisible());
        QCOMPARE(window->form()->lblLoginStatus->text(), QStringLiteral("Sign in with your account"));
        QVERIFY(window->form()->txtUser->isEnabled());
        QVERIFY(window->form()->txtPass->isEnabled());
        QCOMPARE(window->form()->btnLogin->text(), QStringLiteral("Login"));
        QVERIFY(storedDigest(userName).isEmpty());
        QVERIFY(testsupport::screenshot(window.get(), QStringLiteral("login-after-automatic-logout")));
    }

    void authenticationFailure()
    {
        auto window = makeWindow();
        window->onAuthenticateFailure();
        QCOMPARE(window->form()->lblLoginError->text(),
            QStringLiteral("Authentication failure, disconnected from service!\n please login again."));
    }

    // Without the main drive in the login's profile the login ends in the box and on the login page.
    void missingMainDrive()
    {
        ScriptedPrompt prompt;
        auto window = makeWindow();
        window->user()->setUsername(userName);
        window->accountLock()->setAccountLock(userName, true);
        CloudProfile::getInstance()->clear();
        window->onConnectionStatusChange(2);
        QCOMPARE(prompt.questions().size(), 1);
        QCOMPARE(prompt.questions().first().title, QStringLiteral("Drive not found"));
        QCOMPARE(page(*window), 0);
        QCOMPARE(window->form()->lblLoginError->text(), QStringLiteral("Please try again."));
        QVERIFY(!window->isLoggedIn());
        QVERIFY(!window->accountLock()->accountIsLocked(userName));
        QCOMPARE(window->appState(), Utility::NotLoggedIn);
    }

    // A database that cannot be opened ends the login on the login page with the database text.
    void databaseCannotOpen()
    {
        auto window = makeWindow();
        const QString db = sqManager::getInstance()->getFilePath();
        sqManager::getInstance()->closeDB();
        for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
            QFile::remove(db + suffix);
        QVERIFY(QDir().mkpath(db)); // a folder where the file should be: SQLite cannot open it
        typeAndLogin(*window, userName, password);
        QTRY_COMPARE_WITH_TIMEOUT(window->form()->lblLoginError->text(),
            QStringLiteral("Problems connecting to database,\nplease try again"), 30000);
        QCOMPARE(page(*window), 0);
        QVERIFY(!window->isLoggedIn());
        QVERIFY(QDir(db).removeRecursively());
        QVERIFY(sqManager::getInstance()->openDB());
    }

    // "-AddFolder" adds the folder under "quilm://Sync/" after the login and shows the Synced tab.
    void addFolderFromCommandLine()
    {
        QTemporaryDir local;
        QVERIFY(QDir(local.path()).mkpath(QStringLiteral("Trip Photos")));
        const QString path = local.filePath(QStringLiteral("Trip Photos"));
        auto window = makeWindow(path);
        typeAndLogin(*window, userName, password);
        QTRY_COMPARE_WITH_TIMEOUT(page(*window), 3, 30000);
        QStringList cloudPaths;
        for (SyncFolder* folder : window->user()->getFolders())
            cloudPaths << folder->getVellumoPath();
        QVERIFY2(cloudPaths.contains(QStringLiteral("quilm://Sync/Trip Photos")), qPrintable(cloudPaths.join(", ")));
        QCOMPARE(window->form()->mainPageTab->currentIndex(), 1);
    }

    // Finishing the first run: the name, one autostart entry however often, only the first root folder
    // inactivated, the local root folder opened, the main page; renaming to the same name returns at once.
    void finishFirstRun()
    {
        auto window = makeWindow();
        typeAndLogin(*window, userName, password);
        QTRY_COMPARE_WITH_TIMEOUT(page(*window), 3, 30000);
        window->form()->txtComputerName->setText(QStringLiteral("Kim's laptop"));
        window->setStackedWidgetPage(SyncManager::WizardFinished);
        window->form()->chbInactivateBlueFolder->setChecked(true);
        QVERIFY(testsupport::screenshot(window.get(), QStringLiteral("login-page4")));
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        window->onFinishWizard();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(page(*window), 5);
        QCOMPARE(window->form()->mainPageTab->currentIndex(), 0);
        QCOMPARE(window->user()->getDeviceName(), QStringLiteral("Kim's laptop"));
        for (int tab = 0; tab < window->form()->mainPageTab->count(); ++tab) {
            window->form()->mainPageTab->setCurrentIndex(tab);
            QVERIFY(testsupport::screenshot(window.get(), QStringLiteral("login-page5-tab%1").arg(tab)));
        }
        QVERIFY(LoginItems::applicationIsAutostarted());
        QVERIFY(!window->form()->btnFinishWizard->isEnabled());
        int roots = 0;
        int inactive = 0;
        for (SyncFolder* folder : window->user()->getFolders()) {
            if (folder->getFolderType() == SyncFolder::VellumoRootFolder) {
                ++roots;
                inactive += folder->isInactivated() ? 1 : 0;
            }
        }
        QCOMPARE(inactive, roots > 0 ? 1 : 0);
        if (!window->user()->getLocalVellumoFolderPath().isEmpty()) {
            QCOMPARE(catcher.urls.size(), 1);
            QCOMPARE(catcher.urls.first().toLocalFile(), window->user()->getLocalVellumoFolderPath());
        }
        window->onFinishWizard();
        QFile entry(LoginItems::entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QCOMPARE(entry.readAll().count("Exec="), 1);
        QVERIFY(QDir(QFileInfo(LoginItems::entryPath()).path()).entryList(QDir::Files).size() == 1);

        window->onShowNameDevice();
        QCOMPARE(page(*window), 3);
        QVERIFY(window->isRenamingDevice());
        QVERIFY(window->form()->btnCompNameCancel->isVisible());
        QCOMPARE(window->form()->txtComputerName->text(), QStringLiteral("Kim's laptop"));
        const int before = m_service->requests(DevMatch::soap(QStringLiteral("queryFolder"))).size();
        window->onTourCompleted();
        QCOMPARE(page(*window), 5);
        QVERIFY(!window->isRenamingDevice());
        QCOMPARE(m_service->requests(DevMatch::soap(QStringLiteral("queryFolder"))).size(), before);
    }
    // The first run through its pages, then a second start: the window logs in by itself from the keyring,
    // checks the stored device name once for this user on this computer, and stays hidden behind the tray.
    void firstRunThenSecondStart()
    {
        {
            auto window = makeWindow();
            typeAndLogin(*window, userName, password);
            QTRY_COMPARE_WITH_TIMEOUT(page(*window), 3, 30000);
            window->form()->txtComputerName->setText(QStringLiteral("Kim PC"));
            window->form()->btnPage2Next->click();
            QTRY_COMPARE_WITH_TIMEOUT(page(*window), 4, 30000);
            UrlCatcher catcher;
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
            window->form()->btnFinishWizard->click();
            QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
            QCOMPARE(page(*window), 5);
            QCOMPARE(window->user()->getDeviceName(), QStringLiteral("Kim PC"));
            QVERIFY(window->isVisible());
        }
        const QString takenKey = userName + QStringLiteral("/takenclientId");
        QVERIFY(!settings().contains(takenKey));
        auto second = makeWindow();
        QVERIFY(second->form()->chbHideAfterLogin->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(page(*second), 5, 30000);
        QCOMPARE(settings().value(takenKey).toString(), QStringLiteral("true"));
        QCOMPARE(second->user()->getDeviceName(), QStringLiteral("Kim PC"));
        QVERIFY(second->isLoggedIn());
        QVERIFY(!second->isVisible());
    }

    // The tour ends from inside the movies page's own button: the wizard goes only after that click returned.
    void tourEndsFromTheMoviesButton()
    {
        auto window = makeWindow();
        typeAndLogin(*window, userName, password);
        QTRY_COMPARE_WITH_TIMEOUT(page(*window), 3, 30000);
        window->showWelcomeWizard();
        WizardStackedWidget* wizard = window->welcomeWizard();
        QVERIFY(wizard);
        wizard->setSpeed(1);
        QCOMPARE(page(*window), 2);
        QVERIFY(window->form()->btnWizardSkip->isHidden());
        const int last = wizard->getPageCount();
        QSignalSpy slid(wizard, &WizardStackedWidget::animationFinished);
        wizard->slideInIdx(last);
        QVERIFY(slid.wait(3000));
        QCOMPARE(wizard->getCurrentPage(), last);
        QVERIFY(!window->form()->btnWizardSkip->isHidden());
        QPointer<WizardStackedWidget> guard(wizard);
        QPushButton* movies = wizard->widget(last)->findChild<QPushButton*>();
        QVERIFY(movies);
        movies->click();
        QCOMPARE(page(*window), 5);
        QTRY_VERIFY(guard.isNull());
    }
};

int main(int argc, char* argv[])
{
    // Helper mode: hold the account's lock, as another running instance would, until the test closes stdin.
    const QByteArray account = qgetenv(holdLockVariable);
    if (!account.isEmpty()) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
        QCoreApplication::setApplicationName(QStringLiteral("Sync"));
        QStandardPaths::setTestModeEnabled(true);
        LockedFileManager lock;
        if (!lock.setAccountLock(QString::fromUtf8(account), true))
            return 1;
        QTextStream(stdout) << "held" << Qt::endl;
        QFile in;
        in.open(stdin, QIODevice::ReadOnly);
        in.readAll();
        return 0;
    }
    QApplication app(argc, argv);
    TestWindowLogin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowlogin.moc"
