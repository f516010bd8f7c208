/*
 * Runs the create-account page of a real SyncManager window against a DevService that is started
 * anew for each test. init() starts the service, points the static service addresses at it and
 * only then builds the window, so the window talks to that service; cleanup() takes them down in
 * reverse. The tests type into the form, emit the signals a user would cause, and then compare
 * labels, the current page and the requests the service has recorded. fill() followed by
 * leaveUsername() brings the form to the point where Create can be clicked. Faults are injected
 * before the step that should meet them.
 */
#include "app/serviceaddresses.h"
#include "app/syncmanager.h"
#include "app/ui_syncmanager.h"
#include "devservice/devservice.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "ui/views/systemtrayicon.h"

#include "tests/common/screenshot.h"
#include "tests/common/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace {

// The two matches serve both ways: to count what the window has sent, and to pick the request an
// injected fault applies to.
const DevMatch usernameCheck = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/ajax/username_check.php"));
const DevMatch registration = DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/register/remote"));

}

// The create-account page of the real window against the development service: the field checks, the user-name
// check, the registration and its cancel.
class TestWindowAccount : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Declared before the window, so that implicit destruction also removes the window first, as
    // cleanup() does.
    std::unique_ptr<DevService> m_service;
    std::unique_ptr<SyncManager> m_window;

    Ui_SyncManager* ui() const { return m_window->form(); }
    int page() const { return ui()->stackedWidget->currentIndex(); }

    // Puts a valid value into each text field and accepts the agreement; the defaults give a name
    // and an address that no account in the service has. setText() emits no editingFinished(), so
    // the user name is still unchecked afterwards and leaveUsername() has to follow where a test
    // needs the answer.
    void fill(const QString& userName = QStringLiteral("newcomer"), const QString& email = "newcomer@example.com")
    {
        ui()->txtCAFirstName->setText(QStringLiteral("New"));
        ui()->txtCALastName->setText(QStringLiteral("Comer"));
        ui()->txtCAUsername->setText(userName);
        ui()->txtCAPassword->setText(QStringLiteral("secret1"));
        ui()->txtCARepeatPassword->setText(QStringLiteral("secret1"));
        ui()->txtCAEmail->setText(email);
        ui()->chbCAAcceptAgreement->setChecked(true);
        // setChecked() emits no clicked(), so the agreement step is called directly instead of
        // counting on the box to start it.
        m_window->onCAAgreement();
    }

    // Leaves the user-name field as the user would, and waits for the service's answer.
    void leaveUsername()
    {
        // Counted relative to what is already there, so the wait holds even if the test has sent a
        // check before.
        const int before = m_service->requests(usernameCheck).size();
        emit ui()->txtCAUsername->editingFinished();
        QTRY_COMPARE(m_service->requests(usernameCheck).size(), before + 1);
        // The service records the request before the window has handled the answer, so the label
        // is waited for as well. A check that fails with 503 leaves the label empty and would time
        // out here; availability() therefore does its own waiting.
        QTRY_VERIFY(!ui()->lblCAUsernameError->text().isEmpty());
    }

    bool registrationRequested() const { return !m_service->requests(registration).isEmpty(); }

    // Addresses in the order they were opened. One object runs all the tests and init() does not
    // empty this list, so a second test that opens pages would have to clear it first.
    QList<QUrl> m_opened;

public slots:
    // QDesktopServices calls the handler by name through the meta-object, so it has to be a slot.
    // It is a public one because QtTest runs private slots as tests.
    void openUrl(const QUrl& url) { m_opened << url; }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        // Set before the first QSettings is made, so that on Linux the clear() in init() empties a
        // file under the temporary home and not the settings of whoever runs the test.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/config"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.11.9"));
        QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
        // The answer no longer depends on the desktop the test runs on.
        SystemTrayIcon::setSystemTrayAvailableFunction([] { return true; });
    }

    void init()
    {
        m_service = std::make_unique<DevService>();
        QVERIFY(m_service->start());
        m_service->trustInProcess();
        // The one account that exists at the start: the "occupied" row needs its name, and
        // refused() gives it an e-mail address.
        m_service->addAccount(QStringLiteral("taken"), QStringLiteral("whatever"));
        // Static, so it must be set before the window is constructed, and again for each test
        // because the service is a new one.
        SyncManager::setServiceAddresses(ServiceAddresses(m_service->baseUrl().toString(),
            m_service->webUrl().toString(), m_service->aliveUrl().toString(), m_service->webUrl().toString()));
        // Nothing an earlier test's window saved may reach the next window, so this too comes
        // before the construction.
        QSettings(QStringLiteral("Vellumo"), QStringLiteral("Sync")).clear();
        m_window = std::make_unique<SyncManager>();
        m_window->resize(630, 500);
        m_window->onSignup();
        QCOMPARE(page(), int(SyncManager::CreateAccount));
    }

    void cleanup()
    {
        // The window's user deletes its folders (the login after a registration makes the root folder).
        m_window.reset();
        // Last, so that the window never outlives the service it talks to.
        m_service.reset();
    }

    void openedPage()
    {
        QVERIFY(!ui()->btnCreateAccountNow->isEnabled());
        QVERIFY(ui()->btnBackToLogin->isEnabled());
        // The list must hold a real set of countries with one preselected; a combo box without a
        // selection reports index -1.
        QVERIFY(ui()->cmbCACountry->count() > 100);
        QVERIFY(ui()->cmbCACountry->currentIndex() >= 0);
        // The link has to be built from the address set in init(), not from a fixed one.
        QVERIFY(ui()->lblCAAcceptAgreement->text().contains(m_service->webUrl().toString() + "eula"));
        QVERIFY(ui()->lblCAAcceptAgreement->text().contains(">View<"));
    }

    void pagesOpenedInTheBrowser()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        const QString web = m_service->webUrl().toString();
        emit ui()->lblCAAcceptAgreement->linkActivated(web + "eula");
        emit ui()->recoverPassword->clicked();
        // Removed before the comparison: a failing QCOMPARE returns at once and would leave the
        // handler in place for the later tests.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(m_opened, QList<QUrl>({ QUrl(web + "eula"), QUrl(web + "recover") }));
    }

    // Each row puts one text into one field. The error doubles as the verdict: an empty one means
    // the check must return true and leave the field unstyled.
    void fieldChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error"); // empty: valid
        QTest::newRow("capital letter") << "txtCAUsername"
                                        << "Alice"
                                        << "Invalid characters";
        QTest::newRow("dotted with underscore") << "txtCAUsername"
                                                << "alice.smith_2"
                                                << "";
        QTest::newRow("hyphen") << "txtCAUsername"
                                << "al-ice"
                                << "";
        QTest::newRow("leading dot") << "txtCAUsername"
                                     << ".alice"
                                     << "Invalid characters";
        QTest::newRow("trailing dot") << "txtCAUsername"
                                      << "alice."
                                      << "Invalid characters";
        QTest::newRow("two dots") << "txtCAUsername"
                                  << "al..ice"
                                  << "Invalid characters";
        // The counterpart of "alice.smith_2" above: an underscore is accepted after the dot but
        // not before it.
        QTest::newRow("underscore before the dot") << "txtCAUsername"
                                                   << "al_ice.x"
                                                   << "Invalid characters";
        QTest::newRow("no user name") << "txtCAUsername"
                                      << ""
                                      << "Required field";
        // With the next row this pins the limit: four characters fail, five pass.
        QTest::newRow("4 characters") << "txtCAPassword"
                                      << "abcd"
                                      << "At least 5 characters";
        QTest::newRow("5 characters") << "txtCAPassword"
                                      << "abcde"
                                      << "";
        // Compared with the "abcde" that fieldChecks() puts into the password field, so this row
        // differs from it in case only.
        QTest::newRow("repeat in another case") << "txtCARepeatPassword"
                                                << "ABCDE"
                                                << "The passwords doesn't match";
        QTest::newRow("repeat equal") << "txtCARepeatPassword"
                                      << "abcde"
                                      << "";
        QTest::newRow("upper-case e-mail") << "txtCAEmail"
                                           << "Ada@example.com"
                                           << "Wrong email format";
        QTest::newRow("five-letter top level") << "txtCAEmail"
                                               << "ada@example.abcde"
                                               << "Wrong email format";
        QTest::newRow("e-mail") << "txtCAEmail"
                                << "ada@mail.example.com"
                                << "";
        QTest::newRow("no first name") << "txtCAFirstName"
                                       << ""
                                       << "Required fields";
        // fieldChecks() has set the first name to "Ada", so only the last name can cause the
        // error; both names report to the same label.
        QTest::newRow("no last name") << "txtCALastName"
                                      << ""
                                      << "Required fields";
    }

    void fieldChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, error);
        // Pairs a check with the label it writes to. The user name is not in the table because its
        // check takes an argument and does not fit this pointer type.
        struct Check {
            bool (SyncManager::*run)();
            QLabel* label;
        };
        // Set before the row's own text, which may overwrite them: the repeat needs a password to
        // be compared with, and the last name a first name beside it.
        ui()->txtCAPassword->setText(QStringLiteral("abcde"));
        ui()->txtCAFirstName->setText(QStringLiteral("Ada"));
        const QHash<QString, Check> checks {
            { "txtCAFirstName", { &SyncManager::checkCAFirstName, ui()->lblCAFullNameError } },
            { "txtCALastName", { &SyncManager::checkCALastName, ui()->lblCAFullNameError } },
            { "txtCAPassword", { &SyncManager::checkCAPassword, ui()->lblCAPasswordError } },
            { "txtCARepeatPassword", { &SyncManager::checkCARepeatPassword, ui()->lblCAPasswordRepeatError } },
            { "txtCAEmail", { &SyncManager::checkCAEmail, ui()->lblCAEmailError } },
        };
        // The row's field is the widget's object name.
        auto* input = m_window->findChild<QLineEdit*>(field);
        input->setText(text);
        bool valid = false;
        QLabel* label = ui()->lblCAUsernameError;
        if (field == QLatin1String("txtCAUsername")) {
            valid = m_window->checkCAUsername(true);
        } else {
            valid = (m_window.get()->*checks[field].run)();
            label = checks[field].label;
        }
        QCOMPARE(valid, error.isEmpty());
        QCOMPARE(label->text(), error);
        if (error.isEmpty()) {
            QCOMPARE(input->styleSheet(), QString());
        } else {
            // The style sets the width two pixels below the field's, one for the border on each
            // side: a field 200 pixels wide gets width:198px.
            QCOMPARE(input->styleSheet(),
                QStringLiteral("QLineEdit { border: 1px solid red; width:%1px; border-radius: 2px; }")
                    .arg(input->width() - 2));
        }
        // Only a user name that passes is asked about.
        const bool asked = field == QLatin1String("txtCAUsername") && error.isEmpty();
        // setText() starts no check, so the one request comes from checkCAUsername(true):
        // "alice.smith_2" gives 1, while "Alice" and the rows of other fields give 0.
        QTRY_COMPARE(m_service->requests(usernameCheck).size(), asked ? 1 : 0);
        if (field == QLatin1String("txtCAUsername") && !error.isEmpty())
            QVERIFY(ui()->lblCAUsernameError->styleSheet().contains("color: red"));
    }

    void availability_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fault"); // 0 none, else the status the check answers with
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("sent"); // Create sends the registration
        QTest::newRow("available") << "newcomer" << 0 << "newcomer is available" << true;
        QTest::newRow("occupied") << "taken" << 0 << "taken is occupied" << false;
        // A check that cannot be answered does not block the user: the label stays empty, the name
        // counts as available, and the registration itself has to settle it.
        QTest::newRow("connection lost") << "newcomer" << 503 << "" << true;
    }

    void availability()
    {
        QFETCH(QString, name);
        QFETCH(int, fault);
        QFETCH(QString, label);
        QFETCH(bool, sent);
        fill(name);
        // Applies once, to the check that the editingFinished() below starts.
        if (fault)
            m_service->inject(usernameCheck, DevFault::replyWith(fault), 1);
        const int before = m_service->requests(usernameCheck).size();
        emit ui()->txtCAUsername->editingFinished();
        QTRY_COMPARE(m_service->requests(usernameCheck).size(), before + 1);
        QTRY_COMPARE(m_window->isUsernameAvailable(), sent);
        QTRY_COMPARE(ui()->lblCAUsernameError->text(), label);
        // The same flag is expected three times: as the window's verdict, as a field without error
        // style, and as a registration that goes out.
        QCOMPARE(ui()->txtCAUsername->styleSheet().isEmpty(), sent);
        ui()->btnCreateAccountNow->click();
        // Create uses the verdict it already has and does not ask the service a second time.
        QCOMPARE(m_service->requests(usernameCheck).size(), before + 1);
        if (sent)
            QTRY_VERIFY(registrationRequested());
        else
            QVERIFY(!m_window->createAccountRequest());
        // Gives a registration that should not have been sent time to arrive before its absence is
        // asserted.
        QTest::qWait(100);
        QCOMPARE(registrationRequested(), sent);
    }

    void agreementMissing()
    {
        fill();
        // The name is found available first, so the agreement is the only thing left that can stop
        // the registration.
        leaveUsername();
        ui()->chbCAAcceptAgreement->setChecked(false);
        QVERIFY(!m_window->onCAAgreement());
        QVERIFY(!ui()->btnCreateAccountNow->isEnabled());
        // Called directly, because click() on a disabled button does nothing.
        m_window->onCreateAccountNow();
        QCOMPARE(ui()->chbCAAcceptAgreement->styleSheet(), QStringLiteral("QCheckBox { background-color: red; }"));
        QVERIFY(!m_window->createAccountRequest());
        QTest::qWait(100);
        QVERIFY(!registrationRequested());
    }

    void cancelWhileCreating()
    {
        fill();
        leaveUsername();
        // The service keeps the registration unanswered until releaseAll(), so the page stays in
        // its creating state while it is examined.
        m_service->inject(registration, DevFault::held(), 1);
        ui()->btnCreateAccountNow->click();
        QCOMPARE(ui()->lblCreateAccountText->text(), QStringLiteral("Creating account..."));
        QVERIFY(!ui()->txtCAEmail->isEnabled());
        QVERIFY(!ui()->btnCreateAccountNow->isEnabled());
        // The request must have reached the service before the cancel; otherwise the abort of a
        // running registration would not be tested.
        QTRY_COMPARE(m_service->heldRequests().size(), 1);
        // A second click while the request runs sends nothing more.
        m_window->onCreateAccountNow();

        // This button has two roles: while a registration runs it cancels and stays on the page,
        // and only the next click, further down, goes to the login page.
        ui()->btnBackToLogin->click();
        QCOMPARE(ui()->lblCreateAccountText->text(), QStringLiteral("Cancelled..."));
        QCOMPARE(page(), int(SyncManager::CreateAccount));
        QVERIFY(ui()->txtCAEmail->isEnabled());
        QVERIFY(ui()->btnCreateAccountNow->isEnabled());
        QVERIFY(!m_window->createAccountRequest());
        // Released only after the cancel, so that an answer can come solely for a request the
        // window has given up.
        m_service->releaseAll();
        QTest::qWait(200);
        // The aborted registration answers nothing.
        QCOMPARE(ui()->lblCreateAccountText->text(), QStringLiteral("Cancelled..."));
        // One in total: neither the second Create nor the cancel has sent another.
        QCOMPARE(m_service->requests(registration).size(), 1);

        ui()->btnBackToLogin->click();
        QCOMPARE(page(), int(SyncManager::Login));
        QVERIFY(ui()->btnLogin->isEnabled());
    }

    // With fault 0 the service itself refuses, because the address belongs to "taken"; otherwise
    // the fault is the status of the injected answer. An empty usernameError is not compared,
    // since the label may still say that the name is available, whereas an empty emailError
    // requires an empty label.
    void refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("usernameError");
        QTest::addColumn<QString>("emailError");
        QTest::newRow("e-mail registered") << "newcomer"
                                           << "taken@example.com" << 0 << ""
                                           << "Email not unique";
        QTest::newRow("connection lost") << "newcomer"
                                         << "newcomer@example.com" << 503
                                         << "Connection lost with server, please try again..."
                                         << "";
        // Status 200 alone is no success: the body is a text the page has no message of its own
        // for, so just the general failure line appears.
        QTest::newRow("other refusal") << "newcomer"
                                       << "newcomer@example.com" << 200 << ""
                                       << "";
    }

    void refused()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(int, fault);
        QFETCH(QString, usernameError);
        QFETCH(QString, emailError);
        const QString takenId = m_service->model().accountByName(QStringLiteral("taken"))->userId;
        // addAccount() was given only a name and a password, so the address that the first row
        // collides with is set here.
        m_service->model().setAccountDetails(takenId, "T", "Aken", QStringLiteral("taken@example.com"));
        fill(name, email);
        leaveUsername();
        if (fault)
            m_service->inject(registration, DevFault::replyWith(fault, "<p>SOMETHING_ELSE</p>"), 1);
        ui()->btnCreateAccountNow->click();
        QTRY_COMPARE(ui()->lblCreateAccountText->text(), QStringLiteral("Failed, please try again..."));
        QCOMPARE(page(), int(SyncManager::CreateAccount));
        if (!usernameError.isEmpty())
            QCOMPARE(ui()->lblCAUsernameError->text(), usernameError);
        QCOMPARE(ui()->lblCAEmailError->text(), emailError);
        // After a refusal the form has to be usable again, so that the user can correct it and
        // retry.
        QVERIFY(ui()->txtCAUsername->isEnabled());
        QVERIFY(ui()->btnBackToLogin->isEnabled());
        QVERIFY(ui()->btnCreateAccountNow->isEnabled());
        QVERIFY(!m_window->createAccountRequest());
        QVERIFY(!m_service->model().accountByName(name));
    }

    // The service refuses a name that was free at the check but is taken when the form is sent.
    void nameTakenMeanwhile()
    {
        fill(QStringLiteral("latecomer"));
        leaveUsername();
        // Must come after leaveUsername(): added earlier, the name would be reported as occupied
        // and the click would send nothing.
        m_service->addAccount(QStringLiteral("latecomer"), QStringLiteral("first"));
        ui()->btnCreateAccountNow->click();
        QTRY_COMPARE(ui()->lblCAUsernameError->text(), QStringLiteral("Username already exists"));
        QVERIFY(ui()->lblCAUsernameError->styleSheet().contains("color: red"));
        QCOMPARE(ui()->lblCreateAccountText->text(), QStringLiteral("Failed, please try again..."));
        testsupport::screenshot(m_window.get(), QStringLiteral("create-account-refused"));
    }

    void created()
    {
        // A name with both a dot and an underscore, to show that it passes unchanged through the
        // check, the registration and the login.
        fill(QStringLiteral("alice.smith_2"), QStringLiteral("alice@example.com"));
        ui()->cmbCACountry->setCurrentText(QStringLiteral("Germany"));
        // Set up before the click, because the login starts by itself once the account exists.
        m_service->inject(DevMatch::soap(QStringLiteral("login")), DevFault::held(), -1);
        leaveUsername();
        QCOMPARE(ui()->lblCAUsernameError->text(), QStringLiteral("alice.smith_2 is available"));
        QVERIFY(ui()->lblCAUsernameError->styleSheet().contains("color: green"));
        testsupport::screenshot(m_window.get(), QStringLiteral("create-account-available"));
        ui()->btnCreateAccountNow->click();
        QTRY_COMPARE(page(), int(SyncManager::Login));
        QCOMPARE(ui()->txtUser->text(), QStringLiteral("alice.smith_2"));
        QCOMPARE(ui()->txtPass->text(), QStringLiteral("secret1"));
        QVERIFY(!m_window->createAccountRequest());
        const auto account = m_service->model().accountByName(QStringLiteral("alice.smith_2"));
        QVERIFY(account);
        QCOMPARE(account->email, QStringLiteral("alice@example.com"));
        // The digest is compared with the service's own for the same name and password, which
        // shows that the password typed is the one registered.
        QCOMPARE(account->ha1, m_service->ha1(QStringLiteral("alice.smith_2"), QStringLiteral("secret1")));
        const QByteArray body = m_service->requests(registration).first().request.body;
        // The country goes out as a lower-case code, not as the name shown: "Germany" becomes
        // "de".
        QVERIFY2(body.contains("signup_location=de"), body);
        // The login follows without a further click, as the new account (held: what a login then loads is not
        // this page's business).
        QTRY_VERIFY_WITH_TIMEOUT(!m_service->requests(DevMatch::soap(QStringLiteral("login"))).isEmpty(), 20000);
        QCOMPARE(m_window->client()->getUser(), QStringLiteral("alice.smith_2"));
    }

    // What the user sees when the fields are wrong.
    void errorsShown()
    {
        // The two names and the repeated password stay empty on purpose: that yields "Required
        // fields" and, against "abc", the mismatch.
        ui()->txtCAUsername->setText(QStringLiteral("Alice"));
        ui()->txtCAPassword->setText(QStringLiteral("abc"));
        ui()->txtCAEmail->setText(QStringLiteral("Alice@Example"));
        // Once without the agreement and once with it. Both are direct calls, since the button is
        // disabled until the agreement step has run. All five messages must then stand together,
        // so one failed check may not keep the others from running.
        m_window->onCreateAccountNow();
        ui()->chbCAAcceptAgreement->setChecked(true);
        m_window->onCreateAccountNow();
        QCOMPARE(ui()->lblCAFullNameError->text(), QStringLiteral("Required fields"));
        QCOMPARE(ui()->lblCAUsernameError->text(), QStringLiteral("Invalid characters"));
        QCOMPARE(ui()->lblCAPasswordError->text(), QStringLiteral("At least 5 characters"));
        QCOMPARE(ui()->lblCAPasswordRepeatError->text(), QStringLiteral("The passwords doesn't match"));
        QCOMPARE(ui()->lblCAEmailError->text(), QStringLiteral("Wrong email format"));
        QVERIFY(!m_window->createAccountRequest());
        testsupport::screenshot(m_window.get(), QStringLiteral("create-account-errors"));
    }
};

// The class is defined in a source file, so its generated moc code has to be included below it.
QTEST_MAIN(TestWindowAccount)
#include "tst_windowaccount.moc"
