/*
 * Connects the main window's parts and takes them through start-up. The tray icon, the form's
 * widgets, the header, the folder model and the network client report by signals, which are tied
 * here to SyncManager's slots. initiateSettings then runs the update check, tries the automatic
 * login and picks what the window shows from the outcome. A language change goes through
 * setLanguage, which swaps the translator first and then has the parts that exist rewrite their
 * texts. The service message check keeps itself going through a single-shot timer that is armed
 * again after each check.
 */
#include "app/syncmanager.h"

#include "app/displaynames.h"
#include "app/focusermac.h"
#include "app/keyfilter.h"
#include "app/ui_syncmanager.h"
#include "config/configurationmanager.h"
#include "service/pollthread.h"
#include "ui/dialogs/wizardstackedwidget.h"
#include "ui/views/appheader.h"
#include "ui/views/clickablewidgets.h"
#include "ui/views/filetyperatio.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/notificationmanager.h"
#include "ui/views/notificationpresenter.h"
#include "ui/views/statusbarcontroller.h"
#include "ui/views/systemtrayicon.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSessionManager>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTranslator>

// Can run before the optional parts of the window exist: the header, tray icon, wizard, status
// bar, chart and tab buttons are tested for null and skipped. The form, m_ui, is used without a
// test and has to be set up by then.
void SyncManager::setLanguage(QString locale)
{
    m_settings.setValue(QStringLiteral("language"), locale);
    m_language = locale;
    // The old translator is taken out before it is deleted, and the new one goes in before any
    // text below is fetched, because tr() answers from the translators installed at that moment.
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
    }
    m_translator = new QTranslator;
    // When no translation loads, nothing is installed and tr() returns the source texts. The empty
    // translator stays in m_translator, so the next call removes and deletes it like any other.
    if (m_translator->load(locale, m_appFolder + QStringLiteral("/locale")))
        QCoreApplication::installTranslator(m_translator);

    const QString sheet = QStringLiteral(
        "QPushButton {padding:2px 0 0 7px;border: white;border-style: solid;border-radius:20px;border-width: "
        "1px;text-align:left; font-size:%1px;top:5px;} QPushButton:hover {background-image: "
        "url(:/vellumo/resources/Icons for Vellumo/buttBGR_hover.png);}QPushButton:pressed {background-image: "
        "url(:/vellumo/resources/Icons for Vellumo/butt_down.png);}");
    // These languages get smaller button fonts so that longer words fit, for example 21 instead of
    // 32 pixels on the sync button. The match is exact: "de" counts, "de_DE" would not.
    const bool longWords
        = locale == QLatin1String("es") || locale == QLatin1String("de") || locale == QLatin1String("fr");
    m_ui->btnSyncNow->setStyleSheet(sheet.arg(longWords ? 21 : 32));
    m_ui->btnPauseSync->setStyleSheet(sheet.arg(longWords ? 18 : 32));
    m_ui->btnResumeSync->setStyleSheet(sheet.arg(longWords ? 18 : 26));
    m_ui->syncTextLabel->setStyleSheet(
        QStringLiteral("QLabel { font-family: Tahoma;font-size:16px; background:transparent;}"));
    if (m_categoryChart)
        m_categoryChart->retranslateUI();

    // The device name is filled into the translated pattern, so the whole text is built again and
    // not just its fixed words.
    m_ui->btnCompName->setText(tr("for computer %1").arg(DisplayNames::shortened(m_user.getDeviceName())));

    if (m_header)
        m_header->updateTextsNow();
    if (ConfigurationManager* manager = configurationManager())
        manager->executeUpdateDeviceList(false, QString(), QString());
    if (m_trayIcon)
        m_trayIcon->updateTexts(m_appState, m_language);
    if (m_wizard)
        m_wizard->updateTexts();
    if (m_statusBar)
        m_statusBar->updateTexts();
    // The buttons are resized to their new words first and placed afterwards, since their
    // positions can depend on the new widths.
    if (m_followButton && m_addFolderButton && m_helpButton) {
        m_followButton->setText(tr("Follow"));
        m_followButton->adjustSize();
        m_addFolderButton->setText(tr("Add folder"));
        m_addFolderButton->adjustSize();
        m_helpButton->setToolTip(tr("Open Help Page"));
        placeGlobalTabButtons();
    }
    updateSpaceLeftProgress();
}

// Meant to be called once: each call creates another icon with its own connections and its own
// notification manager.
void SyncManager::setupTrayIcon()
{
    m_trayIcon = new SystemTrayIcon(this);
    m_trayIcon->updateTexts(m_appState, m_settings.value(QStringLiteral("language")).toString());
    m_trayIcon->setWebSiteRoot(s_addresses.web());
    m_trayIcon->setForumUrl(s_addresses.forum());
    // Signals inherited from QSystemTrayIcon cover clicks on the icon and on its message balloon;
    // those of SystemTrayIcon itself carry the menu's requests. Several of them end in onTrayShow.
    SystemTrayIcon* t = m_trayIcon;
    connect(t, &QSystemTrayIcon::activated, this, &SyncManager::onTrayActivation);
    connect(t, &QSystemTrayIcon::messageClicked, this, &SyncManager::onTrayShow);
    connect(t, &SystemTrayIcon::trayShow, this, &SyncManager::onTrayShow);
    connect(t, &SystemTrayIcon::trayAddFolder, this, &SyncManager::onTrayAddFolder);
    connect(t, &SystemTrayIcon::trayOptions, this, &SyncManager::onTrayOptions);
    connect(t, &SystemTrayIcon::trayExit, this, &SyncManager::onTrayExit);
    connect(t, &SystemTrayIcon::trayOpenWebsite, this, &SyncManager::onOpenWebsite);
    connect(t, &SystemTrayIcon::trayViewSync, this, &SyncManager::onTrayViewSync);
    connect(t, &SystemTrayIcon::trayShareFolder, this, &SyncManager::onTrayShareFolder);
    connect(t, &SystemTrayIcon::trayFollowWebshare, this, &SyncManager::onTrayFollowWebshare);
    connect(t, &SystemTrayIcon::trayBuyStorage, this, &SyncManager::onBuyStorage);
    const bool mono = m_settings.value(QStringLiteral("menuIconMac"), false).toBool();
    t->setIcon(QIcon(mono ? QStringLiteral(":/resources/vellumoBW.png") : QStringLiteral(":/resources/vellumo.png")));
    // The resource path is remembered beside the icon because a QIcon does not tell which file it
    // came from.
    m_trayIconName = mono ? QStringLiteral(":/resources/vellumoBW.png") : QStringLiteral(":/resources/vellumo.png");
    m_notificationManager = new NotificationManager(t, &m_scheduler);
    // Shown last, because Qt warns when a tray icon becomes visible without an icon set.
    t->show();
}

// Runs one check at once and schedules the next. The timeout leads to checkForAnyServiceMessages,
// which calls this method again, so the cycle continues without a repeating timer.
void SyncManager::armServiceMessages()
{
    m_serviceMessageTimer.setSingleShot(true);
    // This line runs on every round. Without UniqueConnection the second round would add a second
    // connection, and one timeout would then start two checks.
    connect(
        &m_serviceMessageTimer, &QTimer::timeout, this, &SyncManager::checkForAnyServiceMessages, Qt::UniqueConnection);
    m_serviceMessageTimer.stop();
    ++m_serviceMessageChecks;
    checkForServiceMessage();
    // Started after the check has returned, so the interval counts from the end of one check and
    // not from its start.
    m_serviceMessageTimer.start(m_serviceMessageInterval);
}

void SyncManager::checkForAnyServiceMessages() { armServiceMessages(); }

// Call it once, after the key filter and the folder model have been created: the connections made
// here are not unique, so a second call would make the slots run twice per signal. The header is
// optional but has to exist by now to be connected.
void SyncManager::setupConnections()
{
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SyncManager::onAboutToQuit);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &SyncManager::onCommitData);
    if (m_header) {
        connect(m_header, &AppHeader::onCloseClicked, this, &QWidget::close);
        connect(m_header, &AppHeader::onMinimizeClicked, this, &QWidget::showMinimized);
        connect(m_header, &AppHeader::onAboutClicked, this, &SyncManager::onAbout);
        connect(m_header, &AppHeader::onOptionsClicked, this, &SyncManager::onOptions);
        connect(m_header, &AppHeader::onLogoutClicked, this, &SyncManager::onLogoutNow);
        connect(m_header, &AppHeader::onUsernameClicked, this, &SyncManager::onOpenWebsite);
        connect(m_header, &AppHeader::onMoreSpaceClicked, this, &SyncManager::onBuyStorage);
    }
    // String-based connections are resolved at run time. A misspelt signal or slot here still
    // compiles and shows up merely as a warning in the log.
    connect(m_ui->recoverPassword, SIGNAL(clicked()), this, SLOT(onPasswordRecover()));
    // The two labels are tool buttons that take their own clicks, so they are connected separately
    // from the strip they lie on. All three lead to the sign-up page's slot.
    connect(m_ui->signupLabel, SIGNAL(clicked()), this, SLOT(onSignup()));
    connect(m_ui->undersignupLabel, SIGNAL(clicked()), this, SLOT(onSignup()));
    connect(m_ui->bottomLoginWidget, SIGNAL(onMouseClicked()), this, SLOT(onSignup()));
    connect(m_ui->mainPageTab, &QTabWidget::currentChanged, this, &SyncManager::onSwitchMainTabPage);
    connect(m_loginKeyFilter, &KeyFilter::keyPressed, this, &SyncManager::onKeyPressedOnLoginScreen);
    connect(m_ui->txtCAFirstName, &QLineEdit::editingFinished, this, &SyncManager::onCAFEditingFinished);
    connect(m_ui->txtCALastName, &QLineEdit::editingFinished, this, &SyncManager::onCALEditingFinished);
    connect(m_ui->txtCAEmail, &QLineEdit::editingFinished, this, &SyncManager::onCAEEditingFinished);
    connect(m_ui->txtCAPassword, &QLineEdit::editingFinished, this, &SyncManager::onCAPEditingFinished);
    connect(m_ui->txtCARepeatPassword, &QLineEdit::editingFinished, this, &SyncManager::onCARPEditingFinished);
    connect(m_ui->txtCAUsername, &QLineEdit::editingFinished, this, &SyncManager::onCAUEditingFinished);
    connect(m_ui->btnBackToLogin, SIGNAL(clicked()), this, SLOT(onCreateAccountCancel()));
    connect(m_ui->chbCAAcceptAgreement, SIGNAL(clicked()), this, SLOT(onCAAgreement()));
    connect(m_ui->lblCAAcceptAgreement, &QLabel::linkActivated, this, &SyncManager::onCAShowAgreement);
    connect(m_ui->btnCreateAccountNow, SIGNAL(clicked()), this, SLOT(onCreateAccountNow()));
    connect(&m_client, &VellumoUnthreaded::verifyUsernameSuccess, this, &SyncManager::onVerifyUsernameSuccess);
    connect(&m_client, &VellumoUnthreaded::veriFyUsernameFailed, this, &SyncManager::onVerifyUsernameFailed);
    // Passing this as the context ends the connection when the window is destroyed, so the lambda
    // cannot run on a dead object.
    connect(m_folderModel, &FolderModel::categorySizeChanged, this,
        [this](Utility::FileCategory category, qlonglong size) { onCategorySizeChanged(category, size); });
    connect(&m_client, &VellumoUnthreaded::sendWebShareInvites, this, &SyncManager::onNewWebShareInvites);
    connect(&m_client, &VellumoUnthreaded::connectStatus, this, &SyncManager::onConnectionStatusChange);
    connect(&m_client, &VellumoUnthreaded::loginFailed, this, &SyncManager::onLoginFailed);
    connect(&m_client, &VellumoUnthreaded::internetConnectionDown, this, &SyncManager::onInternetConnectionDown);
    connect(&m_client, &VellumoUnthreaded::getRequestLoaded, this, &SyncManager::onGetRequestLoaded);
    connect(&m_client, &VellumoUnthreaded::getFailed, this, &SyncManager::onGetFailed);
    connect(&m_client, &VellumoUnthreaded::authenticateError, this, &SyncManager::onAuthenticateFailure);
    connect(&m_client, &VellumoUnthreaded::favoriteAuthenticationFailure, this,
        &SyncManager::onFavoriteAuthenticationFailure);
    connect(&m_client, &VellumoUnthreaded::popServiceMessageRecieved, this, &SyncManager::onPopServiceMessageRecieved);
    connect(&m_client, &VellumoUnthreaded::touchedLoginSuccess, this, &SyncManager::startTimerTouchLogin);
    // Never emitted; connected so the loader can report once it does.
    connect(&m_loadingThread, &LoadingThread::setupComplete, this, &SyncManager::onSetupComplete);
    connect(m_ui->btnPage2Next, SIGNAL(clicked()), this, SLOT(onTourCompleted()));
    connect(m_ui->btnFinishWizard, SIGNAL(clicked()), this, SLOT(onFinishWizard()));
    // Each area of the window adds its own connections in its own file.
    setupProgressConnections();
    setupLoginConnections();
    setupFolderConnections();
    setupConfigConnections();
}

// The guard flag is set before any work, so a call that arrives while the update check or the
// login is running returns at once.
void SyncManager::initiateSettings()
{
    if (m_settingsInitiated)
        return;
    qDebug() << "initiateSettings";
    m_settingsInitiated = true;
    ++m_initiateCount;
    checkForVellumoSyncUpdate();
    const bool automatic = checkUserAutomaticLogin();
    // Once sent, the automatic login may already have ended (a refusal can come at once) and set the page itself;
    // without one, a login that runs already keeps its page.
    if (automatic != m_loginInProgress)
        return;
    // From here both flags agree. Both false means nobody is signing in, and the login page is
    // offered; both true means the automatic login is still under way, and the fields are locked
    // with a Cancel button.
    if (!automatic) {
        // Without a tray there is no other way to the window, so it is always shown here.
        onTrayShow();
        setLoginButton(LoginButton::Login);
        setStackedWidgetPage(Login);
        return;
    }
    m_ui->chbHideAfterLogin->setChecked(true);
    setLoginFieldsEnabled(false);
    setLoginButton(LoginButton::Cancel);
    onConnectionStatusChange(1);
}

// Acts on the application object's own activation event, so it has to be installed on qApp. The
// event is passed on to the base class afterwards and is not swallowed.
bool SyncManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationActivate) {
        FocuserMac focuser(this);
        focuser.show();
    }
    return QMainWindow::eventFilter(watched, event);
}
