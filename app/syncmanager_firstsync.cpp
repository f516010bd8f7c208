/*
 * Carries a session from an accepted login to its first synchronization. onLoginSuccess opens the
 * drive and database and starts loading the user settings; onLoadUserSettingsSuccess and
 * onLoggedIn pick up from there, onSetupComplete connects the folders, and
 * initiateIndexSynchronization shows the main page and starts work on the Home tab. The chain can
 * pause for the device check or for a missing device name, and is then entered again later. The
 * same code also takes over folders and messages passed in from outside the window.
 */
#include "app/syncmanager.h"

#include "app/displaynames.h"
#include "app/platform/passwordstore.h"
#include "app/ui_syncmanager.h"
#include "config/configurationmanager.h"
#include "core/clouddrive.h"
#include "core/cloudprofile.h"
#include "service/vellumorequest.h"
#include "store/documentdbfacade.h"
#include "store/sqmanager.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "ui/share/followwebsharedialog.h"
#include "ui/views/appheader.h"
#include "ui/views/filetyperatio.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/prompt.h"
#include "ui/views/systemtrayicon.h"
#include "ui/views/tabcontrollerhome.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>

void SyncManager::onLoginSuccess()
{
    qDebug() << "onLoginSuccess";
    m_loginInProgress = false;
    if (m_loginRequest)
        m_loginRequest->deleteLater();
    m_loginRequest = nullptr;
    // With a session already up, a further success just returns to the main page; nothing is
    // opened or loaded a second time.
    if (m_loggedIn) {
        setStackedWidgetPage(MainPage);
        return;
    }
    // Set before rememberLoginDigest is called, because its callback keeps the digest in
    // m_loginDigests only while this is true.
    m_loggedIn = true;

    const QString digest = m_user.getPassword();
    const QString userName = m_user.getUsername();
    // Skips the password store when it already holds this digest, as m_loginDigests is filled only
    // after a successful store or with known values.
    if (m_loginDigests.value(userName) != digest)
        rememberLoginDigest(userName, digest);
    if (m_trayIcon)
        m_trayIcon->setToolTip(tr("%1\n(Connected)").arg(QCoreApplication::organizationName()));
    if (m_header)
        m_header->updateTextsNow();
    qWarning() << "Logged in as:" << userName;
    updateSpaceLeftProgress();

    CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
    if (!drive) {
        // The prompt comes first, then onLoginFailed releases the account lock and resets the
        // login page. Dropping m_loggedIn lets the next success run the whole path again.
        onDriveNotFound(nullptr);
        onLoginFailed(false, QStringLiteral("Drive failed!"), false);
        m_loggedIn = false;
        return;
    }
    if (!sqManager::getInstance()->openDB()) {
        // The code "DBF" selects the database message in onLoginFailed. With both flags false the
        // failure is final and no reconnect is scheduled.
        onLoginFailed(false, QStringLiteral("DBF"), false);
        m_loggedIn = false;
        return;
    }
    // Has to be read before the current version is written below. After that write the value is no
    // longer empty, so the clean-up isn't repeated at later logins.
    if (m_settings.value(QStringLiteral("version")).toString().isEmpty()) {
        DocumentDBFacade::deleteWrongRootInDocTable();
        qWarning() << "1.8.3 or older, clean document table.";
    }
    m_settings.setValue(QStringLiteral("version"), QCoreApplication::applicationVersion());
    m_user.setUserId(drive->getOwnerId());
    m_client.setUserId(drive->getOwnerId());
    m_appState = Utility::Idle;
    loadUserSettings();
    m_ui->lblLoginStatus->setText(tr("Login successful"));
    m_ui->lblLoginInfo->setText(tr("Loading device settings"));
    m_ui->btnLogin->setEnabled(false);
}

void SyncManager::loadUserSettings()
{
    m_client.setUploadSpeedLimit(0, true, false);
    // Each account has its own file: the user name "demo" gives "demo.xml" in the application's
    // data folder. The path is placed in m_user before the controller is told to load.
    m_userFilePath = QStandardPaths::writableLocation(QStandardPaths::DataLocation) + QLatin1Char('/')
        + m_user.getUsername() + QStringLiteral(".xml");
    m_user.setFilepath(m_userFilePath);
    m_syncController->loadUserSettings();
}

void SyncManager::onLoadUserSettingsSuccess(bool deviceNameMissing)
{
    m_ui->lblLoginStatus->setText(tr("Connected"));
    qDebug() << "onUserXmlLoaded";
    // A daily schedule passes 0 as its day, so stored days are shifted by one to keep 0 free: day
    // 0 becomes 1 and day 6 becomes 7.
    m_scheduler.setEventInterval(
        m_user.getSchedulerTime(), m_user.schedulerIsDaily() ? 0 : m_user.getSchedulerDay() + 1);
    // Without a first synchronization there is no last run to count from, so the creation time
    // takes its place.
    m_scheduler.setLastRun(m_user.hasSynchronized() ? m_user.getLastRun() : m_user.getCreationTime());
    onLoggedIn(deviceNameMissing);
}

void SyncManager::onLoggedIn(bool firstLogin)
{
    m_loginRequest = nullptr;
    // Reached again once the device-name check is done.
    m_deviceCheckPending = false;
    m_settings.setValue(QStringLiteral("buildversion"), m_buildVersion);
    setupConfigurationManager();
    // The mark is kept per user, such as "demo/takenclientId", and is written before the check
    // starts. When onLoggedIn is entered again after the check, this block is therefore skipped
    // instead of starting another one.
    const QString takenKey = m_user.getUsername() + QStringLiteral("/takenclientId");
    if (m_settings.value(takenKey).toString() != QLatin1String("true") && !m_user.getDeviceName().isEmpty()
        && configurationManager()) {
        m_settings.setValue(takenKey, QStringLiteral("true"));
        m_settings.sync();
        m_deviceCheckPending = startLoginDeviceCheck();
        if (m_deviceCheckPending)
            return;
    }
    const bool namePageShown = setLoggedinUserLabel();
    if (m_trayIcon)
        m_trayIcon->updateMenu(m_appState);
    if (!m_categoryChart)
        m_categoryChart = new FiletypeRatio(300, 195);
    startTimerTouchLogin();
    checkIfAddFolderFromExplorer();
    if (m_header)
        m_header->updateTextsNow();
    if (m_appState != Utility::Syncing) {
        if (TabControllerHome* home = homeTabController())
            home->update();
    }
    // onSetupComplete switches to the main page in the end, which would cover the name page just
    // opened. It is left to the steps that follow the naming.
    if (!namePageShown)
        onSetupComplete(firstLogin);
}

// Returns true when the device has no name and the name page was opened, so that a caller can hold
// back steps that would leave that page. It is run several times during a login, and refreshes the
// labels on each run.
bool SyncManager::setLoggedinUserLabel()
{
    const QString label = DisplayNames::shortened(m_user.getDeviceName());
    m_ui->btnCompName->setText(tr("for computer %1").arg(label));
    bool shown = false;
    if (m_user.getDeviceName().isEmpty()) {
        show();
        onShowNameDevice();
        shown = true;
    }
    if (m_header) {
        CloudProfile* profile = CloudProfile::getInstance();
        m_header->setUsernameText(profile->getProperty(QStringLiteral("firstname")) + QLatin1Char(' ')
            + profile->getProperty(QStringLiteral("lastname")));
    }
    qDebug() << "Usernamestring: " << label;
    return shown;
}

void SyncManager::checkIfAddFolderFromExplorer()
{
    if (m_addFolderList.isEmpty())
        return;
    const QFileInfo info(m_addFolderList);
    // The test looks for "Windows" directly below a drive: C:/Windows/Fonts is turned away, while
    // D:/Data/Windows passes.
    if (!info.isDir() || info.absoluteFilePath().contains(QLatin1String(":/Windows")))
        return;
    const QString localPath = info.absoluteFilePath();
    const QString cloudPath = QStringLiteral("quilm://Sync/") + QDir(localPath).dirName();
    qWarning().noquote() << QStringLiteral("Add syncfolder. Local: ") + localPath + QStringLiteral(", Remote: ")
            + cloudPath;
    if (SyncFolder* folder = m_folderModel->addSyncFolder(localPath, cloudPath, false))
        takeNewFolder(folder);
    showSyncedTab();
    onTrayShow();
}

void SyncManager::takeNewFolder(SyncFolder* folder)
{
    // Qt can't move an object that has a parent, and an object must be moved from the thread it
    // lives in, so the folder has to arrive here parentless. The move precedes the start, so that
    // queued calls to the folder already run on m_syncThread.
    folder->moveToThread(&m_syncThread);
    if (folder->getFolderMethod() == SyncFolder::HotsyncMethod && m_tabControllerSynced)
        m_tabControllerSynced->onStartSyncFolder(folder);
    if (ConfigurationManager* manager = configurationManager())
        manager->executeUploadConfigFile();
}

void SyncManager::onSetupComplete(bool complete)
{
    startElapsedTimeCounter();
    // Set here as well as in onTourCompleted, because a login with a known device name doesn't
    // pass through the name page.
    Utility::xClientId = Utility::getXClientId(m_user.getUsername());
    qDebug().noquote()
        << QStringLiteral("onSetupComplete, xClientId (%1) %2").arg(m_user.getUsername(), Utility::xClientId);
    setupSyncThreadInfo();
    for (SyncFolder* folder : m_user.getFolders()) {
        m_folderModel->updateFolder(folder);
        // Setup may run more than once for the same folders. Disconnecting first leaves one
        // connection per signal, so a change on disk is reported once.
        disconnect(folder, &SyncFolder::directoryChanged, m_folderModel, &FolderModel::localFolderChange);
        disconnect(folder, &SyncFolder::fileChanged, m_folderModel, &FolderModel::localFileChange);
        connect(folder, &SyncFolder::directoryChanged, m_folderModel, &FolderModel::localFolderChange);
        connect(folder, &SyncFolder::fileChanged, m_folderModel, &FolderModel::localFileChange);
    }
    // True after the wizard and on a first login, when the user is shown the local root folder.
    if (complete)
        onOpenVellumoFolder();
    initiateIndexSynchronization();
}

void SyncManager::startElapsedTimeCounter()
{
    if (!m_elapsedTimer)
        m_elapsedTimer = new QTimer(this);
    // A running timer is left alone, so a repeated setup doesn't disturb its ticks. Should it have
    // been stopped, UniqueConnection prevents a second connection on restart.
    if (!m_elapsedTimer->isActive()) {
        m_elapsedTimer->start(1000);
        connect(m_elapsedTimer, &QTimer::timeout, this, &SyncManager::onTimeElapsedTimeout, Qt::UniqueConnection);
    }
}

void SyncManager::initiateIndexSynchronization()
{
    setLoggedinUserLabel();
    if (m_user.useScheduler()) {
        m_scheduler.start();
        qDebug() << "Next scheduled sync is at " << m_scheduler.getNextEventTime();
    }
    TabControllerHome* home = homeTabController();
    // With the status bar's counts: folders a former session left inactive are named from the start.
    refreshHomeTab();
    setStackedWidgetPage(MainPage);
    // After the page switch, which opens the Synced tab: the first sync is watched from Home.
    if (m_ui->mainPageTab->currentIndex() != 0)
        m_ui->mainPageTab->setCurrentIndex(0);
    // Hidden only where the tray can bring the window back.
    const bool hide = m_ui->chbHideAfterLogin->isChecked() && SystemTrayIcon::systemTrayAvailable();
    setVisible(!hide);
    // A sync is prepared only from the idle state; in other states, such as a sync already
    // running, Home is just refreshed.
    if (m_appState == Utility::Idle) {
        if (home)
            home->onStartPrepareSync();
    } else if (home) {
        home->update();
    }
    checkForServiceMessage();
    if (ConfigurationManager* manager = configurationManager())
        manager->executeUpdateDeviceList(false, QString(), QString());
    // adoptRequest makes the window the parent and later sweeps the finished request, so no
    // pointer needs keeping here.
    adoptRequest(m_client.getLifeStream());
    getAllFavorites();
}

void SyncManager::handleAppMessage(QString message)
{
    qWarning().noquote() << QStringLiteral("SyncManager::handleAppMessage:\n") + message;
    bool shared = false;
    if (message.contains(QLatin1String("addfolder"))) {
        // The path is the third field: "addfolder::x::C:\Data" yields "C:\Data", which becomes
        // "C:/Data". The second field is not looked at.
        const QStringList parts = message.split(QStringLiteral("::"));
        if (parts.size() < 3) {
            qWarning() << "handleAppMessage: an addfolder message without a path is dropped";
        } else {
            QString path = QString(parts.at(2)).replace(QLatin1Char('\\'), QLatin1Char('/'));
            // A file stands for the folder that contains it.
            if (QFileInfo(path).isFile())
                path = QFileInfo(path).absolutePath();
            const QFileInfo dir(path);
            if (dir.isDir() && !dir.absoluteFilePath().contains(QLatin1String(":/Windows")))
                emit msgAddFolder(dir.absoluteFilePath());
        }
    } else if (message.contains(QLatin1String("SharePaths"))) {
        shared = true;
        // Sharing a path from a message needs the share dialogs, which only the tray and the tabs open here.
        qWarning() << "handleAppMessage: a SharePaths message is not acted on";
    }
    if (shared || message.isEmpty())
        return;
    // A focusWindow message to a window already in view only flashes it for 2000 ms. Other
    // messages that get this far, addfolder among them, bring the window up.
    if (message.contains(QLatin1String("focusWindow")) && isVisible() && !isMinimized())
        QApplication::alert(this, 2000);
    else
        onTrayShow();
}

void SyncManager::checkForServiceMessage()
{
    const QString web = s_addresses.web();
    if (web.isEmpty())
        return;
    m_client.setPopMessagePath(web + QStringLiteral("alert.txt"));
    adoptRequest(m_client.popServiceMessage(web + QStringLiteral("alert.txt")));
}

void SyncManager::getAllFavorites() { ensureWebshareInviteDialog()->getAllFavorites(false); }

void SyncManager::onDriveNotFound(SyncFolder* folder)
{
    show();
    Prompt::Question q;
    q.title = tr("Drive not found");
    q.icon = QMessageBox::Critical;
    q.buttons = QMessageBox::Ok;
    q.styled = true;
    // The folder may be null, as when the login itself finds no drive; the text then names no
    // folder.
    q.text = folder ? tr("Couldn't connect with Vellumo to sync '%1', please check your internetconnection and try "
                         "again or try to remove that sync folder...")
                          .arg(folder->getName())
                    : tr("Couldn't connect with Vellumo, please check your internet connection and try again...");
    Prompt::ask(q);
}
