#include "app/syncmanager.h"

#include "app/devicenamecheck.h"
#include "app/displaynames.h"
#include "app/keyfilter.h"
#include "app/platform/passwordstore.h"
#include "app/ui_syncmanager.h"
#include "config/configurationmanager.h"
#include "core/cloudfoldercache.h"
#include "core/cloudfolderfavcache.h"
#include "store/usermanager.h"
#include "sync/syncfolder.h"
#include "ui/dialogs/options.h"
#include "ui/views/appheader.h"
#include "ui/views/notificationmanager.h"
#include "ui/views/notificationpresenter.h"
#include "ui/views/statusbarcontroller.h"
#include "ui/views/systemtrayicon.h"
#include "ui/views/tabcontrollerhome.h"
#include "ui/views/tabcontrollersynced.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

SyncManager::ConfigManagerHolder::~ConfigManagerHolder()
{
    delete current.data();
    for (const QPointer<ConfigurationManager>& manager : qAsConst(dropped))
        delete manager.data();
}

ConfigurationManager* SyncManager::configurationManager() const { return m_configManager.current.data(); }

void SyncManager::dropConfigurationManager()
{
    ConfigurationManager* manager = m_configManager.current.data();
    if (!manager)
        return;
    m_configManager.current.clear();
    m_nameCheck = nullptr;
    // Answers still on their way until the deferred deletion belong to the account that left.
    manager->disconnect(this);
    m_configManager.dropped.removeAll(nullptr);
    m_configManager.dropped << manager;
    manager->deleteLater();
}

void SyncManager::setupConfigConnections()
{
    connect(m_ui->btnCompNameCancel, &QPushButton::clicked, this, &SyncManager::onCancelCompName);
    connect(m_ui->txtUser, &QLineEdit::editingFinished, this, &SyncManager::onEditingFinished);
    connect(m_ui->txtComputerName, &QLineEdit::textChanged, this, &SyncManager::onDeviceNameEdit);
    connect(m_deviceNameKeyFilter, &KeyFilter::keyPressed, this, &SyncManager::onKeyPressedCompNamePage);
    connect(&m_client, &VellumoUnthreaded::deviceXmlLoaded, this, &SyncManager::onDeviceTakenLoaded);
}

void SyncManager::setupConfigurationManager()
{
    if (m_configManager.current)
        return;
    // A child of the window, so that it can be found from any area; deleted by the holder before the client.
    auto* manager = new ConfigurationManager(&m_client, &m_user, m_folderModel, m_syncController, m_language, this);
    m_configManager.current = manager;
    connect(manager, &ConfigurationManager::fileSaveFailure, this, &SyncManager::onConfigCreateFailed);
    connect(manager, &ConfigurationManager::updateDevice, this, &SyncManager::onFolderDeviceList);
    connect(manager, &ConfigurationManager::folderAdded, this, &SyncManager::onFolderAdded);
    connect(manager, &ConfigurationManager::deviceNameOk, this, &SyncManager::onDeviceNameOk);
    connect(manager, &ConfigurationManager::checkDeviceNameFailed, this, &SyncManager::onCheckDeviceNameFailed);
    // The tab controllers are looked up when the signal comes, so the order of the window's set-up steps does not
    // decide whether these two reach them.
    connect(manager, &ConfigurationManager::onSyncNow, this, [this] {
        if (TabControllerHome* home = homeTabController())
            home->onSyncNow();
    });
    connect(manager, &ConfigurationManager::executeSyncNow, this, [this](SyncFolder* folder) {
        if (TabControllerSynced* synced = syncedTabController())
            synced->onStartSyncFolder(folder);
    });
    connect(manager, &ConfigurationManager::deviceNameCheckStarted, this, &SyncManager::onDeviceNameCheckStarted);

    m_nameCheck = new DeviceNameCheck(manager, nullptr, &m_user, manager);
    m_nameCheck->setRetryDelay(m_configRetryDelay);
    connect(m_nameCheck, &DeviceNameCheck::loginCheckDone, this, &SyncManager::onLoginDeviceCheckDone);
    connect(m_nameCheck, &DeviceNameCheck::typedNameAccepted, this, &SyncManager::onTypedDeviceNameAccepted);
    connect(m_nameCheck, &DeviceNameCheck::typedNameTaken, this, &SyncManager::onTypedDeviceNameTaken);
    connect(m_nameCheck, &DeviceNameCheck::typedNameFailed, this, &SyncManager::onTypedDeviceNameFailed);
    connect(m_nameCheck, &DeviceNameCheck::uploadRetryDue, this, &SyncManager::uploadUserNotSyncedFile);
}

void SyncManager::setConfigRetryDelay(int ms)
{
    m_configRetryDelay = ms;
    if (m_nameCheck)
        m_nameCheck->setRetryDelay(ms);
}

bool SyncManager::startLoginDeviceCheck()
{
    if (!m_nameCheck)
        return false;
    m_deviceCheckPending = true;
    m_nameCheck->startLoginCheck();
    return true;
}

void SyncManager::checkTypedDeviceName(const QString& name, bool renaming)
{
    if (m_nameCheck)
        m_nameCheck->checkTypedName(name, renaming);
}

void SyncManager::onDeviceNameCheckStarted(const QString& name)
{
    // The login and the name page ask the manager themselves; only what they asked moves the window on.
    if (!m_nameCheck)
        return;
    if (m_deviceCheckPending)
        m_nameCheck->noteLoginCheck();
    else
        m_nameCheck->noteTypedCheck(name, m_nameRenameMode);
}

bool SyncManager::isRunUnderWay() const
{
    return m_appState == Utility::Syncing || m_appState == Utility::Paused || m_launchState != Utility::LaunchNone;
}

void SyncManager::uploadUserSyncFile()
{
    if (m_syncCompleted && m_ui->stackedWidget->currentIndex() != Wizard) {
        qDebug() << "upload user sync file!";
        if (ConfigurationManager* manager = configurationManager())
            manager->executeUploadConfigFile();
    }
    onConfigCreating();
}

void SyncManager::onConfigCreating()
{
    qDebug().noquote() << "onConfigCreating, setting back values: Sync complete: "
            + QString::fromLatin1(m_syncCompleted ? "true" : "false");
    if (m_appState == Utility::ConnectionDown)
        return;
    m_appState = Utility::Idle;
    if (m_statusBar)
        m_statusBar->showProgressBars(false);
    refreshHomeTab();
    updateSpaceLeftProgress();
    if (m_trayIcon)
        m_trayIcon->updateMenu(Utility::Idle);
    if (m_notificationManager)
        m_notificationManager->sendNextNotification();
    if (m_syncCompleted) {
        qDebug() << "syncCompleted";
        m_syncCompleted = false;
        m_user.setLastRun(QDateTime::currentDateTime());
        // The Home tab's tool tip names what the run left unsynced; "connected" alone would hide it.
        refreshHomeTab();
    } else if (m_syncAborted) {
        qDebug() << "Sync is stopped";
        m_syncAborted = false;
    }
    CloudFolderCache::getInstance()->clear();
    CloudFolderFavCache::getInstance()->clear();
    m_launchState = Utility::LaunchNone;
    if (m_user.hasUnfinishedSync()) {
        m_user.setUnfinishedSync(false);
        if (TabControllerHome* home = homeTabController())
            home->onScheduledSync();
    }
}

void SyncManager::onConfigCreateFailed(bool internetConnectionLost, bool driveWriteLocked)
{
    if (m_nameCheck)
        m_nameCheck->onConfigCreateFailed(internetConnectionLost, driveWriteLocked);
}

void SyncManager::uploadUserNotSyncedFile()
{
    if (m_ui->stackedWidget->currentIndex() == Wizard)
        return;
    qDebug() << "upload user sync file!";
    if (ConfigurationManager* manager = configurationManager())
        manager->executeUploadConfigFile();
}

void SyncManager::onCheckDeviceNameFailed()
{
    if (m_nameCheck)
        m_nameCheck->onCheckDeviceNameFailed();
}

void SyncManager::onDeviceNameOk(QString deviceName)
{
    if (m_nameCheck)
        m_nameCheck->onDeviceNameOk(deviceName);
}

void SyncManager::onDeviceTakenLoaded(const QByteArray& response)
{
    if (m_nameCheck)
        m_nameCheck->onDeviceTakenLoaded(response);
}

void SyncManager::onLoginDeviceCheckDone()
{
    m_ui->lblcompNameError->clear();
    m_ui->txtComputerName->setStyleSheet(QString());
    m_deviceCheckPending = false;
    onLoggedIn(false);
    // The login may have started the first run by now; that run's end does the post-sync step.
    if (!isRunUnderWay())
        uploadUserSyncFile();
}

void SyncManager::onTypedDeviceNameAccepted(const QString& name, bool renaming)
{
    m_ui->lblcompNameError->clear();
    m_ui->txtComputerName->setStyleSheet(QString());
    if (m_header)
        m_header->updateTextsNow();
    m_ui->btnCompName->setText(tr("for computer %1").arg(DisplayNames::shortened(name)));
    if (m_appState == Utility::Idle && m_launchState == Utility::LaunchNone)
        m_syncCompleted = true;
    UserManager::updateUser(&m_user);
    if (!renaming) {
        setStackedWidgetPage(WizardFinished);
        return;
    }
    m_nameRenameMode = false;
    m_ui->btnCompNameCancel->hide();
    setStackedWidgetPage(MainPage);
    // Going back to idle in the middle of a run would empty the folder caches under the sync thread; the run's
    // own end uploads the document under the new name.
    if (!isRunUnderWay())
        uploadUserSyncFile();
}

void SyncManager::onTypedDeviceNameTaken()
{
    QLineEdit* field = m_ui->txtComputerName;
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid red; width:%1px; border-radius: 2px; }").arg(field->width() - 2));
    m_ui->lblcompNameError->setText(tr("The requested devicename already exists, try another one."));
}

void SyncManager::onTypedDeviceNameFailed()
{
    m_ui->lblcompNameError->clear();
    m_ui->wizLabelNameDesc->setText(tr("You are having problem with the connection, please try again."));
}

void SyncManager::onFolderDeviceList(CloudFolder* folder, int totalResult)
{
    Q_UNUSED(folder)
    m_deviceCount = totalResult > 0 ? totalResult : 1;
    if (Options* options = findChild<Options*>())
        options->setDeviceCount(m_deviceCount);
}

void SyncManager::onCancelCompName()
{
    // An answer that comes after the cancel must not rename the device after all.
    if (m_nameCheck)
        m_nameCheck->cancelTypedCheck();
    m_ui->btnCompNameCancel->hide();
    m_nameRenameMode = false;
    setStackedWidgetPage(MainPage);
}

void SyncManager::onDeviceNameEdit(const QString& newName) { m_ui->btnPage2Next->setEnabled(!newName.isEmpty()); }

void SyncManager::onKeyPressedCompNamePage(int key)
{
    // The keypad's Enter is a different key and does not confirm.
    if (key == Qt::Key_Return)
        onTourCompleted();
}

void SyncManager::onEditingFinished()
{
    const QString userName = m_ui->txtUser->text();
    if (userName.isEmpty())
        return;
    // Marked as a digest, so that the login sends it as it is rather than hashing it again.
    const auto remembered = m_loginDigests.constFind(userName);
    if (remembered != m_loginDigests.constEnd()) {
        putStoredDigest(*remembered);
        return;
    }
    // The user may have typed on, or started a login, while the store looked: then its answer is too late.
    const QString typed = m_ui->txtPass->text();
    loginPasswordStore()->lookupPassword(userName, [this, userName, typed](const QString& digest, const auto&) {
        if (!digest.isEmpty() && m_ui->txtUser->text() == userName && m_ui->txtPass->text() == typed
            && m_ui->txtPass->isEnabled())
            putStoredDigest(digest);
    });
}
