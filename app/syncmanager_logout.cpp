#include "app/syncmanager.h"

#include "app/platform/passwordstore.h"
#include "app/ui_syncmanager.h"
#include "config/configurationmanager.h"
#include "core/cloudfoldercache.h"
#include "core/cloudfolderfavcache.h"
#include "core/cloudprofile.h"
#include "core/cloudselectfoldercache.h"
#include "service/vellumorequest.h"
#include "store/lockedfilemanager.h"
#include "ui/dialogs/options.h"
#include "ui/share/followwebsharedialog.h"
#include "ui/share/sharedialog.h"
#include "ui/views/filetyperatio.h"
#include "ui/views/statusbarcontroller.h"
#include "ui/views/systemtrayicon.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <utility>

namespace {

// A window that may be running its own modal loop when the logout comes (an authentication failure is
// delivered inside it): it goes once control is back in the loop that outlives it.
template <typename T> void dropWindow(QPointer<T>& window)
{
    if (window) {
        window->hide();
        window->deleteLater();
    }
    window = nullptr;
}

}

void SyncManager::onLogoutNow()
{
    dropWindow(m_options);
    // The chart stays the window's; what it showed belonged to the account.
    if (m_categoryChart)
        m_categoryChart->clearData();
    dropConfigurationManager();
    dropWindow(m_followDialog);
    dropWindow(m_followDialogFavorites);
    dropWindow(m_shareDialog);

    m_logoutPending = true;
    m_scheduler.stop();
    emit syncLogout();
    stopElapsedTimeCounter();

    // A login still on its way belongs to the account that is going.
    if (m_loginRequest && m_loginRequest->isRunning())
        m_client.abortRequest(m_loginRequest);
    m_loginRequest = nullptr;
    m_loginInProgress = false;
    m_loggedIn = false;
    m_appState = Utility::NotLoggedIn;
    m_launchState = Utility::LaunchNone;

    const QString userName = m_user.getUsername();
    m_loginDigests.remove(userName);
    if (!userName.isEmpty()) {
        m_keychainRemovalPending = true;
        loginPasswordStore()->removePassword(userName, [this](const PasswordStore::Answer&) {
            m_keychainRemovalPending = false;
            if (m_logoutWaitsForKeychain) {
                m_logoutWaitsForKeychain = false;
                onLogoutComplete();
            }
        });
    }
    m_ui->txtPass->clear();
    m_user.setPassword(QString());
    onHidePopMessage();
}

void SyncManager::stopElapsedTimeCounter()
{
    if (!m_elapsedTimer)
        return;
    m_elapsedTimer->stop();
    disconnect(m_elapsedTimer, &QTimer::timeout, this, &SyncManager::onTimeElapsedTimeout);
}

void SyncManager::onLogoutComplete()
{
    // The login page comes only once the store has let go of the digest: a quit from there must not leave the
    // next start to log in by itself.
    if (m_keychainRemovalPending) {
        m_logoutWaitsForKeychain = true;
        return;
    }
    CloudProfile::getInstance()->clear();
    CloudFolderCache::getInstance()->clear();
    CloudSelectFolderCache::getInstance()->clear();
    CloudFolderFavCache::getInstance()->clear();

    if (m_trayIcon)
        m_trayIcon->updateMenu(m_appState);
    // Logged out is "not logged in": the Home tab, the tray menu and the connection handling read it so.
    m_appState = Utility::NotLoggedIn;
    m_launchState = Utility::LaunchNone;
    if (m_touchLoginTimer) {
        m_touchLoginTimer->stop();
        disconnect(m_touchLoginTimer, &QTimer::timeout, this, &SyncManager::doTouchLogin);
    }
    m_client.logOut();
    m_user.resetUser();
    m_ui->gridStatusNormal->hide();
    m_ui->gridStatusProgress->hide();
    m_statusBar->showProgressBars(false);
    m_accountLock.setAccountLock(m_user.getUsername(), false);
    if (m_trayIcon)
        m_trayIcon->setToolTip(tr("%1\n(Not logged in)").arg(QCoreApplication::organizationName()));
    m_logoutPending = false;

    m_ui->chbHideAfterLogin->setChecked(false);
    setLoginButton(LoginButton::Login);
    setStackedWidgetPage(Login);
    // A logout the program made on its own says why, where the user is asked to log in again.
    if (!m_logoutReason.isEmpty()) {
        // It may come on any page, not only the main page that the page change resets the login page from.
        resetLoginPage();
        m_ui->lblLoginError->setText(std::exchange(m_logoutReason, QString()));
        onTrayShow();
    }
}
