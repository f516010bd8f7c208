/*
 * Builds the controllers of the Home, Synced and Following tabs, joins them to the window, tray
 * and scheduler, and sets up the welcome wizard. Requests from the tabs come back to the window as
 * signals, and tabController translates a tab number into its controller. setupTabControllers
 * hands over the sync controller, tray icon and folder model as pointers, so these have to exist
 * before it runs. The wizard can be replaced at run time: setupWelcomeWizard retires the old one,
 * and setupWizardComponents wires the new one once.
 */
#include "app/syncmanager.h"

#include "app/ui_syncmanager.h"
#include "core/utility.h"
#include "sync/syncfolder.h"
#include "ui/dialogs/wizardstackedwidget.h"
#include "ui/views/draganddropwidget.h"
#include "ui/views/folderdelegate.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/systemtrayicon.h"
#include "ui/views/tabcontrollerfollowing.h"
#include "ui/views/tabcontrollerhome.h"
#include "ui/views/tabcontrollersynced.h"

#include <QDebug>
#include <QPushButton>
#include <QTabWidget>

void SyncManager::setupTabControllers()
{
    // Home gets the addresses of m_appState and m_launchState, so it can read the window's current
    // state without being told of each change.
    m_homeController = new TabControllerHome(
        &m_user, &m_client, m_syncController, m_trayIcon, m_folderModel, &m_appState, &m_launchState, m_ui->homePage);
    m_syncedController = new TabControllerSynced(
        &m_user, &m_client, m_syncController, m_folderModel, m_ui->tbvSyncFolders, m_ui->syncedPage);
    m_followingController
        = new TabControllerFollowing(&m_user, &m_client, m_syncController, m_ui->tbvFollowingFolders, m_ui->followPage);
    TabControllerHome* home = m_homeController;
    TabControllerSynced* synced = m_syncedController;

    // onAddSyncFolder takes either a path or a finished SyncFolder, so each connection has to name
    // the overload it means. Dropped folders go to the Synced controller.
    connect(m_ui->syncDropWidget, &DragAndDropWidget::droppedUrl, synced,
        qOverload<QString>(&TabController::onAddSyncFolder));
    connect(this, &SyncManager::msgAddFolder, synced, qOverload<QString>(&TabController::onAddSyncFolder));
    // The list type is spelled out because the three pointers are of different classes, from which
    // no common element type would be deduced.
    for (TabController* tab : std::initializer_list<TabController*> { home, synced, m_followingController }) {
        connect(tab, &TabController::folderAdded, this, &SyncManager::onFolderAdded);
        connect(tab, &TabController::switchTab, this, &SyncManager::onSwitchMainTabPage);
        connect(tab, &TabController::updateFolder, this, &SyncManager::onUpdateFolder);
    }
    // Tray commands and scheduled syncs are answered by the Home controller, whichever tab is in
    // front.
    connect(m_trayIcon, &SystemTrayIcon::trayOpenVellumoFolder, home, &TabControllerHome::onBtnOpenVellumoFolder);
    connect(&m_scheduler, &Scheduler::scheduledEvent, home, &TabControllerHome::onScheduledSync);
    connect(m_trayIcon, &SystemTrayIcon::traySyncNow, home, &TabControllerHome::onSyncNow);
    connect(m_trayIcon, &SystemTrayIcon::trayPause, home, &TabControllerHome::onPause);
    connect(m_trayIcon, &SystemTrayIcon::trayResume, home, &TabControllerHome::onResume);
    connect(home, &TabControllerHome::followWebshare, this, &SyncManager::onTrayFollowWebshare);
    connect(home, &TabControllerHome::changeDeviceName, this, &SyncManager::onShowNameDevice);
    connect(home, &TabController::executeSyncNow, this, &SyncManager::onExecuteSyncNow);
    connect(home, &TabControllerHome::stopNow, this, &SyncManager::onStop);
    connect(home, &TabControllerHome::shareFolder, this, &SyncManager::onTrayShareFolder);
    // The Following tab has no such connection; it hands its folder to the Synced controller
    // through the next one.
    connect(synced, &TabController::executeSyncNow, this, &SyncManager::onExecuteSyncNow);
    connect(m_followingController, &TabControllerFollowing::addSyncFolderFromFollow, synced,
        qOverload<SyncFolder*>(&TabController::onAddSyncFolder));

    setupGlobalTabButtons();
    // The tab bar's add button and the main page's refresh go to the Synced tab.
    setSyncedTabController(synced);
    m_folderDelegate = new FolderDelegateSync(&m_user, this);
}

void SyncManager::showSyncedTab()
{
    // The explicit update is needed for the case that the tab is already in front: the index does
    // not change then, and no change signal would refresh it.
    if (m_tabControllerSynced)
        m_tabControllerSynced->update();
    if (m_ui->mainPageTab->currentIndex() != 1)
        m_ui->mainPageTab->setCurrentIndex(1);
}

// The numbers follow the order of the pages in the tab widget, and the bare 1 and 2 used elsewhere
// in the window rely on the same order. Any other number gives null, for example the -1 of a tab
// widget without a current page.
TabController* SyncManager::tabController(int index) const
{
    switch (index) {
    case 0:
        return m_homeController;
    case 1:
        return m_syncedController;
    case 2:
        return m_followingController;
    default:
        return nullptr;
    }
}

// From tab 0, a request for 2 just sets the index; the change signal then calls this again with 2,
// which is now current, and the update runs once.
void SyncManager::onSwitchMainTabPage(int index)
{
    TabController* tab = tabController(index);
    if (!tab)
        return;
    // Making the tab current comes back here through the tab bar's change signal, which refreshes it then;
    // refreshing before as well would ask the service for the followed shares twice.
    if (m_ui->mainPageTab->currentIndex() != index)
        m_ui->mainPageTab->setCurrentIndex(index);
    else
        tab->update();
}

WizardStackedWidget* SyncManager::welcomeWizard() const { return m_wizard; }

void SyncManager::setupWelcomeWizard()
{
    if (m_wizard) {
        // The old wizard may be the sender of the signal being served now, so it goes later, but it must not
        // answer the wizard page's buttons or the window's signals any more.
        WizardStackedWidget* old = m_wizard;
        // If the buttons stayed connected to the old wizard, one click on Next would slide both
        // wizards until the old one is deleted.
        for (QObject* button : { static_cast<QObject*>(m_ui->btnWizardBack), static_cast<QObject*>(m_ui->btnWizardNext),
                 static_cast<QObject*>(m_ui->btnWizardSkip) })
            disconnect(button, nullptr, old, nullptr);
        disconnect(this, nullptr, old, nullptr);
        disconnect(old, nullptr, this, nullptr);
        // Hidden right away, because deleteLater takes effect only after control is back in the
        // event loop.
        old->hide();
        old->deleteLater();
    }
    m_wizard = new WizardStackedWidget(WizardStackedWidget::WelcomeWizard, &m_user, m_appFolder, this);
    m_wizard->hide();
    // A new wizard has neither pages nor connections yet.
    m_wizardComponentsSetUp = false;
    setupWizardComponents();
}

void SyncManager::setupWizardComponents()
{
    // Runs once for each wizard; setupWelcomeWizard resets the flag when it puts in a new one. The
    // flag is set before the work, so a call coming in meanwhile returns here.
    if (m_wizardComponentsSetUp || !m_wizard)
        return;
    m_wizardComponentsSetUp = true;
    Utility::styleButton(m_ui->btnWizardBack, Utility::LeftArrowButton);
    m_ui->btnWizardBack->setText(QString());
    Utility::styleButton(m_ui->btnWizardNext, Utility::RightArrowButton);
    m_ui->btnWizardNext->setText(QString());
    Utility::styleButton(m_ui->btnWizardSkip, Utility::BoldLinkButton);
    m_ui->btnWizardSkip->setCursor(Qt::PointingHandCursor);
    m_ui->btnWizardSkip->hide();

    WizardStackedWidget* wizard = m_wizard;
    // Wiring the same wizard again must not double the window's own reactions.
    const auto unique = Qt::UniqueConnection;
    // This connection runs from a button to the window, so it outlives the replacement of a
    // wizard, as does the last one below from the window to itself. For these two the unique flag
    // keeps a second wizard from adding a second call.
    connect(m_ui->btnWizardSkip, &QPushButton::clicked, this, &SyncManager::onWizardWelcomeFinished, unique);
    connect(m_ui->btnWizardBack, &QPushButton::clicked, wizard, &WizardStackedWidget::slideInPrev, unique);
    connect(m_ui->btnWizardNext, &QPushButton::clicked, wizard, &WizardStackedWidget::slideInNext, unique);
    connect(wizard, &WizardStackedWidget::localeChanged, this, &SyncManager::setLanguage, unique);
    connect(wizard, &WizardStackedWidget::animationFinished, this, &SyncManager::onWizardUpdate, unique);
    connect(wizard, &WizardStackedWidget::createPhotosFolder, this, &SyncManager::onCreatePhotosSyncFolder, unique);
    connect(wizard, &WizardStackedWidget::createMusicFolder, this, &SyncManager::onCreateMusicSyncFolder, unique);
    connect(wizard, &WizardStackedWidget::createMoviesFolder, this, &SyncManager::onCreateMoviesSyncFolder, unique);
    // For music and photos the wizard first hears that the folder was created and then slides on,
    // since slots of one signal are called in the order they were connected. Movies is the last
    // step: its signal finishes the wizard in place of the slide.
    connect(this, &SyncManager::createdMusicSyncFolder, wizard, &WizardStackedWidget::createdMusicFolder, unique);
    connect(this, &SyncManager::createdPhotosSyncFolder, wizard, &WizardStackedWidget::createdPhotosFolder, unique);
    connect(this, &SyncManager::createdMoviesSyncFolder, wizard, &WizardStackedWidget::createdMoviesFolder, unique);
    connect(this, &SyncManager::createdMusicSyncFolder, wizard, &WizardStackedWidget::slideInNext, unique);
    connect(this, &SyncManager::createdPhotosSyncFolder, wizard, &WizardStackedWidget::slideInNext, unique);
    connect(this, &SyncManager::createdMoviesSyncFolder, this, &SyncManager::onWizardWelcomeFinished, unique);
    // Pages are made after the wiring, so a signal sent while they are built already finds its
    // receiver, and a wizard that has pages does not get them twice.
    if (wizard->count() == 0)
        wizard->createWizardWidgets();
}
