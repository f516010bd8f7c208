/*
 * Signs the user in, remembers the credential and repeats the login at intervals while a session
 * is up. Logins start from the form, from a stored digest or from a retry, and end in
 * onLoginSuccess or onLoginFailed. Answers and timers arrive later from the event loop, so
 * m_loginAttempt, m_loginCancelled and m_loggedIn tell them whether they have been overtaken. The
 * account lock is taken before a request is sent and given back on a cancel or a final failure.
 * What is sent and stored is a digest, kept in m_user for retries.
 */
#include "app/syncmanager.h"

#include "app/platform/passwordbackend.h"
#include "app/platform/passwordstore.h"
#include "app/ui_syncmanager.h"
#include "service/vellumorequest.h"
#include "ui/views/systemtrayicon.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>

std::function<std::unique_ptr<PasswordBackend>()> SyncManager::s_passwordBackendFactory;

// The factory is shared by all windows and is read when a window first needs its password store.
// Setting it later doesn't affect a store that already exists.
void SyncManager::setPasswordBackendFactory(std::function<std::unique_ptr<PasswordBackend>()> factory)
{
    s_passwordBackendFactory = std::move(factory);
}

// All values are milliseconds. A running timer keeps its old interval; new values count from the
// next retry or touch that is scheduled.
void SyncManager::setLoginTimings(int lostRetryMs, int tlsRetryMs, int touchMs, int touchWhileDownMs)
{
    m_lostRetryMs = lostRetryMs;
    m_tlsRetryMs = tlsRetryMs;
    m_touchMs = touchMs;
    m_touchWhileDownMs = touchWhileDownMs;
}

// Creates the store on first use, with a null backend if no factory is set. The returned pointer
// stays owned by m_loginPasswordStore, so callers must not delete it.
PasswordStore* SyncManager::loginPasswordStore()
{
    if (!m_loginPasswordStore)
        m_loginPasswordStore = std::make_shared<PasswordStore>(
            s_passwordBackendFactory ? s_passwordBackendFactory() : std::unique_ptr<PasswordBackend>());
    return m_loginPasswordStore.get();
}

void SyncManager::putStoredDigest(const QString& digest)
{
    m_ui->txtPass->setText(digest);
    // An empty digest leaves the mark off, so whatever is entered later is hashed as a typed
    // password.
    m_passwordFieldHoldsDigest = !digest.isEmpty();
}

void SyncManager::setupLoginConnections()
{
    // Only typing clears the mark: a digest put into the field by the window stays a digest.
    connect(m_ui->txtPass, &QLineEdit::textEdited, this, [this] { m_passwordFieldHoldsDigest = false; });
}

// Takes ownership of a request and first sweeps out earlier ones that are finished. A null request
// only triggers the sweep and is returned as it is. The login and touch requests are spared while
// their members point to them, because other methods still use and delete them through those
// pointers.
VellumoRequest* SyncManager::adoptRequest(VellumoRequest* request)
{
    const QList<VellumoRequest*> pending = m_client.getRequests();
    // Walking backwards keeps the indexes still to be visited valid when an entry is removed.
    for (int i = m_ownRequests.size() - 1; i >= 0; --i) {
        VellumoRequest* old = m_ownRequests.at(i);
        if (!old) {
            m_ownRequests.removeAt(i);
        } else if (!old->isRunning() && !pending.contains(old) && old != m_loginRequest && old != m_touchRequest) {
            old->deleteLater();
            m_ownRequests.removeAt(i);
        }
    }
    if (request) {
        request->setParent(this);
        m_ownRequests << request;
    }
    return request;
}

// "  Demo  User " becomes "demo user". The stored name is put through the same steps in
// checkUserAutomaticLogin, so both give the same key for locks and digests.
QString SyncManager::userNameFromField() const { return m_ui->txtUser->text().toLower().simplified(); }

namespace {

// Gives a fragment that callers insert into a longer sentence, hence the lower case and the
// missing full stop. Causes without a case of their own fall to the last text.
QString causeText(PasswordBackend::Cause cause)
{
    switch (cause) {
    case PasswordBackend::StoreRefused:
        return SyncManager::tr("the password store is locked or refused it");
    case PasswordBackend::StoreSilent:
        return SyncManager::tr("the password store did not answer");
    default:
        return SyncManager::tr("no password store is running");
    }
}

}

// Returns true when a login was sent or the password store has yet to answer, and false when the
// user has to sign in by hand.
bool SyncManager::checkUserAutomaticLogin()
{
    qDebug() << "in checkUserAutomaticLogin";
    const QVariant stored = m_settings.value(QStringLiteral("startup/me"));
    // No name has been saved yet: the key is created empty and there is nobody to sign in.
    if (stored.isNull()) {
        m_settings.setValue(QStringLiteral("startup/me"), QString());
        m_settings.sync();
        return false;
    }
    const QString userName = stored.toString().toLower().simplified();
    m_ui->txtUser->setText(userName);
    m_user.setUsername(userName);
    const QString remembered = m_loginDigests.value(userName);
    if (!remembered.isEmpty() || userName.isEmpty())
        return continueAutomaticLogin(userName, remembered);
    // The store answers from the event loop. Until then the page looks as though the login were on its way,
    // and a cancel in the meantime makes the answer come to nothing.
    const quint64 attempt = ++m_loginAttempt;
    // The login is under way from here: the sign-up strip and the page's set-up wait for the answer as they
    // wait for the login it may send.
    m_loginInProgress = true;
    loginPasswordStore()->lookupPassword(
        userName, [this, userName, attempt](const QString& digest, const PasswordStore::Answer& answer) {
            // onLoginRequest and onLoginCancel both raise the counter. If the lookup began as
            // attempt 4 and the user cancels, the counter stands at 5 and this answer is dropped.
            if (attempt != m_loginAttempt || m_loggedIn || m_closing)
                return;
            // Cleared before going on: continueAutomaticLogin sets it again if it sends a login,
            // and otherwise it has to be false.
            m_loginInProgress = false;
            if (answer.status == PasswordBackend::NotAvailable)
                setPasswordNote(tr("Your saved password could not be read: %1.").arg(causeText(answer.cause)));
            if (continueAutomaticLogin(userName, digest))
                return;
            // As a start without a stored password would have left it.
            m_ui->chbHideAfterLogin->setChecked(false);
            idleLoginPage();
            // Only the waiting text is replaced. A message from continueAutomaticLogin, such as
            // the one about a locked account, must stay readable.
            if (m_ui->lblLoginStatus->text() == tr("Connecting..."))
                m_ui->lblLoginStatus->setText(tr("Sign in with your account"));
            onTrayShow();
            setStackedWidgetPage(Login);
        });
    return true;
}

// Returns true once a request is sent, false for an empty digest or a locked account. The digest
// reaches the field and m_user even when empty, which clears what an earlier user left there.
bool SyncManager::continueAutomaticLogin(const QString& userName, const QString& digest)
{
    putStoredDigest(digest);
    m_user.setPassword(digest);
    if (digest.isEmpty())
        return false;
    // Tested before the lock is taken below, as it stands for another instance using the same
    // account.
    if (m_accountLock.accountIsLocked(userName)) {
        m_ui->lblLoginStatus->setText(tr("Failed to log in. Already logged in to this account with another instance "
                                         "of %1.")
                                          .arg(QCoreApplication::organizationName()));
        return false;
    }
    m_accountLock.setAccountLock(userName, true);
    m_loginCancelled = false;
    m_loginInProgress = true;
    m_loginRequest = adoptRequest(m_client.login(userName, digest, QString()));
    return true;
}

// The answer comes later through the callback. m_loginDigests is filled only after the store
// reports Ok, so after a failure the digests still differ and the next successful login tries to
// store again.
void SyncManager::rememberLoginDigest(const QString& userName, const QString& digest)
{
    loginPasswordStore()->storePassword(
        userName, digest, [this, userName, digest](const PasswordStore::Answer& answer) {
            if (answer.status == PasswordBackend::Ok) {
                setPasswordNote(QString());
                // A logout while the store worked has taken the digest back out of the store: it is not remembered.
                if (m_loggedIn && m_user.getUsername() == userName && m_user.getPassword() == digest)
                    m_loginDigests.insert(userName, digest);
                return;
            }
            setPasswordNote(tr("Your password could not be saved: %1, so you will be asked for it at the next start.")
                                .arg(causeText(answer.cause)));
        });
}

void SyncManager::setPasswordNote(const QString& text)
{
    m_ui->lblPasswordNote->setText(text);
    // An empty text hides the label, which is how a successful save takes back an earlier warning.
    m_ui->lblPasswordNote->setVisible(!text.isEmpty());
}

void SyncManager::onLoginRequest()
{
    const QString userName = userNameFromField();
    const QString password = m_ui->txtPass->text();
    // A name made of blanks is empty after simplified() and is refused here, while the password is
    // taken exactly as typed.
    if (userName.isEmpty() || password.isEmpty()) {
        m_ui->lblLoginStatus->setText(tr("Login Failed."));
        m_ui->lblLoginError->setText(tr("Missing username or password"));
        onTrayShow();
        return;
    }
    if (m_accountLock.accountIsLocked(userName)) {
        m_ui->lblLoginStatus->setText(tr("Login Failed."));
        m_ui->lblLoginError->setText(tr(" Already logged in to this account with another instance of %1.")
                                         .arg(QCoreApplication::organizationName()));
        onTrayShow();
        return;
    }
    // A digest the window put into the field is the credential itself; hashing it again could never match.
    const QString digest = m_passwordFieldHoldsDigest ? password : Utility::createHA1(userName, password);
    // Makes a pending store lookup come to nothing; its answer could otherwise start a second
    // login beside this one.
    ++m_loginAttempt;
    m_loginCancelled = false;
    m_accountLock.setAccountLock(userName, true);
    setLoginFieldsEnabled(false);
    setLoginButton(LoginButton::Cancel);
    m_user.setUsername(userName);
    // Retries and touch logins read the digest from m_user, not from the field, so it has to be
    // set before the request goes out.
    m_user.setPassword(digest);
    m_settings.setValue(QStringLiteral("startup/me"), userName);
    m_settings.sync();
    m_loginInProgress = true;
    m_loginRequest = adoptRequest(m_client.login(userName, digest, QString()));
}

void SyncManager::onKeyPressedOnLoginScreen(int key)
{
    // Key_Return is the main Return key; the keypad's Key_Enter is a different code and does
    // nothing here.
    if (key != Qt::Key_Return || !m_ui->btnLogin->isEnabled() || m_ui->stackedWidget->currentIndex() != Login)
        return;
    onLoginRequest();
    // A second Return is ignored until a later step enables the button again.
    m_ui->btnLogin->setEnabled(false);
}

// Status 0 shows the login page, 1 reports a connection attempt and 2 a successful login; other
// values are ignored. Status 1 also enables the button again, which ends the pause
// onKeyPressedOnLoginScreen puts on further Return keys.
void SyncManager::onConnectionStatusChange(int status)
{
    switch (status) {
    case 0:
        m_ui->lblLoginStatus->setText(tr("Sign in with your account"));
        setStackedWidgetPage(Login);
        show();
        break;
    case 1:
        m_ui->btnLogin->setEnabled(true);
        m_ui->lblLoginStatus->setText(tr("Connecting..."));
        m_ui->lblLoginInfo->clear();
        m_ui->lblLoginError->clear();
        break;
    case 2:
        onLoginSuccess();
        break;
    default:
        break;
    }
}

// Gives the one button its current role. Both slots are disconnected first, so a click never runs
// login and cancel together. The button ends up enabled each time, so a caller that wants it
// disabled has to do that afterwards.
void SyncManager::setLoginButton(LoginButton action)
{
    disconnect(m_ui->btnLogin, &QPushButton::clicked, this, &SyncManager::onLoginRequest);
    disconnect(m_ui->btnLogin, &QPushButton::clicked, this, &SyncManager::onLoginCancel);
    if (action == LoginButton::Cancel)
        connect(m_ui->btnLogin, &QPushButton::clicked, this, &SyncManager::onLoginCancel);
    else
        connect(m_ui->btnLogin, &QPushButton::clicked, this, &SyncManager::onLoginRequest);
    m_ui->btnLogin->setText(action == LoginButton::Cancel ? tr("Cancel") : tr("Login"));
    m_ui->btnLogin->setEnabled(true);
}

void SyncManager::setLoginFieldsEnabled(bool enabled)
{
    m_ui->txtUser->setEnabled(enabled);
    m_ui->txtPass->setEnabled(enabled);
    m_ui->signupLabel->setEnabled(enabled);
    m_ui->undersignupLabel->setEnabled(enabled);
}

void SyncManager::idleLoginPage()
{
    setLoginButton(LoginButton::Login);
    setLoginFieldsEnabled(true);
    // With everything selected, typing replaces a stored digest as a whole, and the edit clears
    // the mark that the field holds one.
    m_ui->txtPass->selectAll();
    m_ui->txtPass->setFocus(Qt::OtherFocusReason);
}

// Undoes a login at whatever stage it is: a running request is aborted, the raised counter voids a
// store lookup, and m_loginCancelled stops a scheduled retry. The request isn't deleted here; once
// m_loginRequest is null, adoptRequest can sweep it.
void SyncManager::onLoginCancel()
{
    if (m_loginRequest && m_loginRequest->isRunning())
        m_client.abortRequest(m_loginRequest);
    m_loginRequest = nullptr;
    m_loginInProgress = false;
    ++m_loginAttempt;
    m_loginCancelled = true;
    m_accountLock.setAccountLock(m_user.getUsername(), false);
    // The user is at the window now: a later login from here must not hide it.
    m_ui->chbHideAfterLogin->setChecked(false);
    m_ui->chbHideAfterLogin->setEnabled(false);
    idleLoginPage();
    if (m_trayIcon)
        m_trayIcon->updateMenu(m_appState);
    m_ui->lblLoginStatus->setText(tr("Sign in with your account"));
    m_ui->lblLoginError->clear();
    setStackedWidgetPage(Login);
}

// A lost connection or a TLS error schedules another attempt and returns early, so the account
// lock and m_loginInProgress stay as they are. Any other failure is final: the lock is released
// and the page is made ready for new input.
void SyncManager::onLoginFailed(bool internetConnectionLost, QString errorCode, bool sslError)
{
    if (m_loginRequest)
        m_loginRequest->deleteLater();
    m_loginRequest = nullptr;
    m_appState = Utility::NotLoggedIn;
    if (internetConnectionLost || sslError) {
        m_ui->lblLoginError->setText(tr("Login Failed.\nCouldn't connect to server.\nReconnecting..."));
        // A lost connection takes precedence when both flags are set. With the window as context
        // object, the timer's call is dropped if the window is destroyed first.
        QTimer::singleShot(internetConnectionLost ? m_lostRetryMs : m_tlsRetryMs, this, [this] {
            // A cancel or a login from elsewhere in the meantime ends the retries.
            if (!m_loginCancelled && !m_loggedIn && !m_closing)
                onLoginAgainLite();
        });
        return;
    }
    m_loginInProgress = false;
    m_accountLock.setAccountLock(m_user.getUsername(), false);
    idleLoginPage();
    if (m_trayIcon)
        m_trayIcon->updateMenu(Utility::NotLoggedIn);
    m_ui->lblLoginStatus->setText(tr("Login Failed."));
    // The service refuses a wrong digest with 401 at the HTTP level, before any 403 of its own.
    if (errorCode == QLatin1String("403") || errorCode == QLatin1String("401"))
        m_ui->lblLoginError->setText(tr("The username or password is incorrect.\nPlease try again."));
    else if (errorCode == QLatin1String("301") || errorCode == QLatin1String("502"))
        m_ui->lblLoginError->setText(tr("Problem connecting to the Vellumo service,\nWe apologize for the "
                                        "inconvenience.\nPlease try again later..."));
    else if (errorCode == QLatin1String("DBF"))
        m_ui->lblLoginError->setText(tr("Problems connecting to database,\nplease try again"));
    else
        m_ui->lblLoginError->setText(tr("Please try again."));
    setStackedWidgetPage(Login);
    onTrayShow();
}

// Repeats the login without raising m_loginAttempt or touching the fields and button, so for the
// user it remains the same attempt and Cancel still applies.
void SyncManager::onLoginAgainLite()
{
    const QString userName = userNameFromField();
    m_ui->lblLoginError->clear();
    m_accountLock.setAccountLock(userName, true);
    m_settings.setValue(QStringLiteral("startup/me"), userName);
    m_settings.sync();
    // The digest the last attempt sent: the field may hold the typed password or a stored digest.
    m_loginRequest = adoptRequest(m_client.login(userName, m_user.getPassword(), QString()));
}

void SyncManager::onAuthenticateFailure()
{
    const QString reason = tr("Authentication failure, disconnected from service!\n please login again.");
    m_ui->lblLoginError->setText(reason);
    // The page is reset when the logout shows it; the reason is put back then.
    m_logoutReason = reason;
    // Called last, because the reason has to be in place when the logout resets the login page.
    onLogoutNow();
}

// Arms the next touch login and is run on every pass through onLoggedIn. The first pass creates
// the timer; later ones find it and also check for an update. The connection has to be made again
// here because doTouchLogin removes it.
void SyncManager::startTimerTouchLogin()
{
    if (m_touchRequest)
        m_touchRequest->deleteLater();
    m_touchRequest = nullptr;
    if (m_touchLoginTimer)
        checkForVellumoSyncUpdate();
    else
        m_touchLoginTimer = new QTimer(this);
    connect(m_touchLoginTimer, &QTimer::timeout, this, &SyncManager::doTouchLogin, Qt::UniqueConnection);
    m_touchLoginTimer->start(m_touchMs);
}

// Makes the repeating timer fire once per round: the connection is dropped on entry and the timer
// stopped before the request goes out. No further touch can start until startTimerTouchLogin arms
// it again.
void SyncManager::doTouchLogin()
{
    disconnect(m_touchLoginTimer, &QTimer::timeout, this, &SyncManager::doTouchLogin);
    // While the connection is down no login is sent; the timer is armed again with its own
    // interval for this state, and the state is tested anew at the next tick.
    if (m_appState == Utility::ConnectionDown) {
        connect(m_touchLoginTimer, &QTimer::timeout, this, &SyncManager::doTouchLogin, Qt::UniqueConnection);
        m_touchLoginTimer->start(m_touchWhileDownMs);
        return;
    }
    qDebug() << "touchLogin";
    m_touchLoginTimer->stop();
    m_touchRequest = adoptRequest(m_client.login(m_user.getUsername(), m_user.getPassword(), QStringLiteral("true")));
}
