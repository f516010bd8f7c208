/*
 * Turns the sync controller's reports on progress, time and folders into what the status bar, tray
 * icon, category chart and Home tab show. m_appState is the gate these slots share:
 * enterSyncingLook sets it to Syncing, progress is dropped unless it is Syncing or Paused, and a
 * folder update refreshes the whole Home tab while it is Idle. Wording and totals are worked out
 * by SyncStatusText. setupProgressConnections passes on m_syncController as it stands, so the
 * controller has to be created first.
 */
#include "app/syncmanager.h"

#include "app/connectionkeeper.h"
#include "app/syncstatustext.h"
#include "app/ui_syncmanager.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"
#include "ui/views/filetyperatio.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/statusbarcontroller.h"
#include "ui/views/systemtrayicon.h"
#include "ui/views/tabcontroller.h"
#include "ui/views/tabcontrollerhome.h"

#include <QDebug>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

void SyncManager::onSyncProgress(QString currentTypeStr, QString currentFolder, QString currentFilePath,
    qint64 currentFilesCount, int activeSyncFolders, qint64 totalSyncSize, qint64 totalCompleted, qint64 totalFiles,
    qint64 totalFilesRemaining, qint64 analyzedFolderCount, qint64 totalFolderCount, qint64 currentFilesCompleted,
    qint64 currentFilesTotal, qint64 syncSpeed, int requestType)
{
    Q_UNUSED(currentFolder)
    Q_UNUSED(currentFilesCount)
    Q_UNUSED(activeSyncFolders)
    Q_UNUSED(requestType)
    // A report that was on its way when the run ended, was paused by a lost connection or the user logged out
    // must not bring the bars back.
    if (m_appState != Utility::Syncing && m_appState != Utility::Paused)
        return;
    m_statusBar->showProgressBars(true);
    const SyncStatusText::Totals totals = SyncStatusText::progressTotals(
        totalSyncSize, totalCompleted, totalFiles, totalFilesRemaining, analyzedFolderCount, totalFolderCount);
    // Equal counts mean that none of the current files is outstanding, and the space display is
    // brought up to date just then: 3 of 5 skips it, 5 of 5 and also 0 of 0 run it.
    if (currentFilesCompleted == currentFilesTotal)
        updateSpaceLeftProgress();
    m_statusText = SyncStatusText::statusText(SyncStatusText::shortFileName(currentFilePath), currentTypeStr);
    SyncStatusText::PauseState pause = SyncStatusText::PauseState::Running;
    // Paused is asked before pausing, so it wins if both hold; if neither does, the text is that
    // of a running sync.
    if (m_syncController->isPaused())
        pause = SyncStatusText::PauseState::Paused;
    else if (m_syncController->isPausing())
        pause = SyncStatusText::PauseState::Pausing;
    const QString left = SyncStatusText::leftText(
        m_statusText, pause, totalFiles, totalFilesRemaining, syncSpeed, analyzedFolderCount, totalFolderCount);
    m_statusBar->setProgressBar(totals.done, totals.total, currentFilesCompleted, currentFilesTotal);
    updateMenuIcon();
    m_statusBar->setLeftLabelText(left);
    m_statusBar->setRightLabelText(SyncStatusText::rightText(totalCompleted, totalSyncSize));
}

void SyncManager::onSynchronized()
{
    qDebug() << "OnSynchronized";
    m_syncCompleted = true;
    // onStop disables the same four buttons on an abort; doing it here as well covers a run that
    // ended by itself.
    m_ui->btnPauseSync->setEnabled(false);
    m_ui->btnResumeSync->setEnabled(false);
    m_ui->btnAbortSync->setEnabled(false);
    m_ui->btnSyncNow->setEnabled(false);
    // Uploads the device configuration and brings the window back to idle.
    uploadUserSyncFile();
    updateMenuIcon();
}

void SyncManager::enterSyncingLook(Utility::GlobalLaunchStates launch)
{
    // Both states are stored before the refresh, because the Home controller holds pointers to
    // them and could otherwise draw from the old values.
    m_launchState = launch;
    m_appState = Utility::Syncing;
    refreshHomeTab();
    if (m_trayIcon)
        m_trayIcon->updateMenu(Utility::Syncing);
    m_statusBar->showProgressBars(true);
}

// The cast is unchecked, so a number outside GlobalLaunchStates is stored as it comes.
void SyncManager::onExecuteSyncNow(int mode) { enterSyncingLook(Utility::GlobalLaunchStates(mode)); }

void SyncManager::onUpdateFolder(SyncFolder* folder)
{
    if (!folder)
        return;
    const SyncFolder::SyncState state = folder->getFolderState();
    const bool running = state == SyncFolder::STATE_ANALYZING || state == SyncFolder::STATE_SYNCING;
    // A folder that starts working by itself switches the window over once: from Idle, an
    // analyzing folder gives LaunchPreparingHotsync and a syncing one LaunchHotsync. Further
    // folders of the same run find Syncing already set, and a pause or a lost connection is not
    // overwritten.
    if (running && m_appState != Utility::Syncing && m_appState != Utility::Paused
        && m_appState != Utility::ConnectionDown)
        enterSyncingLook(
            state == SyncFolder::STATE_ANALYZING ? Utility::LaunchPreparingHotsync : Utility::LaunchHotsync);
    m_folderModel->updateFolder(folder);
    // A folder stopped, inactivated or left with failures while nothing runs changes what the quiet window says.
    if (m_appState == Utility::Idle)
        refreshHomeTab();
    else
        showFolderCounts();
    updateMenuIcon();
}

void SyncManager::onCategorySizeChanged(Utility::FileCategory category, qint64 size)
{
    updateSpaceLeftProgress();
    const QString row = SyncStatusText::chartRow(category);
    // An empty row name means that the category has no row in the chart; the space display has
    // been updated by then all the same.
    if (row.isEmpty() || !m_categoryChart)
        return;
    // The chart gets a sum, the reported size plus what the folder model holds for the matching
    // category: 300 reported with 200 in the model sets 500.
    m_categoryChart->setCategorySize(
        row, size + m_folderModel->getCategorySize(SyncStatusText::modelCategory(category)));
}

void SyncManager::onTimeElapsed(qint64 elapsed, qint64 remaining)
{
    // Only a running sync asks whether files are still being searched for: the call takes the controller's lock.
    const bool searching = m_appState == Utility::Syncing && remaining > 0 && m_syncController
        && m_syncController->stillSearchingForFiles();
    // A null text means that the label stays as it is. An empty but non-null text is still passed
    // on, so the test must not become isEmpty.
    const QString text = SyncStatusText::timeText(m_appState, elapsed, remaining, searching);
    if (!text.isNull())
        m_statusBar->setElapsedtext(text);
}

void SyncManager::onTimeElapsedTimeout()
{
    if (m_syncController)
        m_syncController->onElapsedTimeCounter();
}

void SyncManager::updateMenuIcon()
{
    if (!m_trayIcon)
        return;
    const QString path = m_settings.value(QStringLiteral("menuIconMac"), false).toBool()
        ? QStringLiteral(":/resources/vellumoBW.png")
        : QStringLiteral(":/resources/vellumo.png");
    // The icon is rebuilt just when the path changes. A QIcon built anew from the same file has
    // another cache key, and the comparison below would then hand it to the tray on each call.
    if (path != m_menuIconPath) {
        m_menuIconPath = path;
        m_menuIcon = QIcon(path);
    }
    // Progress comes for every moved chunk: the picture is handed to the tray only when it changed, here or
    // through a menu update that put its own.
    if (m_trayIcon->icon().cacheKey() != m_menuIcon.cacheKey())
        m_trayIcon->setIcon(m_menuIcon);
}

void SyncManager::onTrayViewSync()
{
    if (m_tabControllerSynced)
        m_tabControllerSynced->update();
    if (m_ui->mainPageTab->currentIndex() != 1)
        m_ui->mainPageTab->setCurrentIndex(1);
    onTrayShow();
}

void SyncManager::onResumeComplete() { m_connection->onResumeComplete(); }

void SyncManager::retrySyncAttempt(SyncFolder* folder)
{
    if (!folder)
        return;
    // The mark is cleared before the start is requested, so the Synced tab is handed a folder that
    // is no longer inactivated.
    SyncFolderManager::setInactivated(folder, false);
    if (m_tabControllerSynced)
        m_tabControllerSynced->onStartSyncFolder(folder);
}

void SyncManager::refreshHomeTab()
{
    showFolderCounts();
    if (TabControllerHome* home = homeTabController())
        home->update();
}

void SyncManager::showFolderCounts()
{
    if (!m_statusBar)
        return;
    m_statusBar->setActiveFolderCount(m_user.getActiveFolderCount());
    m_statusBar->setInactiveFolderCount(m_user.getInactiveFolderCount());
    m_statusBar->setFailedFileCount(TabControllerHome::summarise(m_user.getFolders()).failedFiles);
}

// onResumeComplete forwards to m_connection without a test, so this has to run before a resume can
// complete.
void SyncManager::setupProgressConnections()
{
    m_connection = new ConnectionKeeper(this);
    m_connection->setController(m_syncController);
}
