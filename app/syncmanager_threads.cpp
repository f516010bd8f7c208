/*
 * Starts and stops the two worker threads, one for SyncController and one for PollThread, and
 * decides what closing, quitting and showing the window mean. Work reaches the threads through
 * signals, and results come back to the window's slots the same way; two of these connections hold
 * the sending thread until the window has answered. setupSyncThread comes first, because
 * setupSyncThreadInfo and startWorkerThread use the controller it creates. m_closing marks the
 * shutdown: once it is set, lost-connection reports and requests to show the window are ignored.
 */
#include "app/syncmanager.h"

#include "app/focusermac.h"
#include "app/ui_syncmanager.h"
#include "core/clouddrive.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "service/pollthread.h"
#include "sync/synccontroller.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/notificationmanager.h"
#include "ui/views/notificationpresenter.h"
#include "ui/views/prompt.h"
#include "ui/views/systemtrayicon.h"
#include "ui/views/tabcontroller.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QMenu>
#include <QPushButton>
#include <QSessionManager>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

void SyncManager::setupSyncThread()
{
    qDebug() << "Setting up syncThread";
    m_syncController = new SyncController(&m_user, m_folderModel);
    // From here on, slots of the controller reached through signals from this thread run on the
    // sync thread. Methods called directly on m_syncController, as in setupSyncThreadInfo and
    // onStop, still run on the caller's thread.
    m_syncController->moveToThread(&m_syncThread);
    SyncController* c = m_syncController;

    connect(&m_syncThread, &QThread::started, c, &SyncController::onSetup);
    connect(&m_syncThread, &QObject::destroyed, c, &QObject::deleteLater);
    connect(m_folderModel, &FolderModel::localFileChange, c, &SyncController::onLocalFileChange);
    connect(m_folderModel, &FolderModel::localFolderChange, c, &SyncController::onLocalFolderChange);
    connect(this, &SyncManager::syncLogout, c, &SyncController::logOut, Qt::QueuedConnection);
    connect(c, &SyncController::migratingToDatabase, this, &SyncManager::onMigratingToDatabase);
    connect(c, &SyncController::updateSpaceLeftProgress, this, &SyncManager::updateSpaceLeftProgress);
    connect(c, &SyncController::fileSizeToBig, this, &SyncManager::onFileSizeToBig);
    connect(c, &SyncController::driveIsNotFull, this, &SyncManager::onDriveIsNotFull);
    connect(c, &SyncController::driveIsFull, this, &SyncManager::onDriveIsFull);
    connect(c, &SyncController::driveIsWriteLocked, this, &SyncManager::onDriveIsWriteLocked);
    connect(c, &SyncController::driveNotFound, this, &SyncManager::onDriveNotFound);
    connect(c, &SyncController::remoteFolderNotFound, this, &SyncManager::onRemoteFolderNotFound);
    connect(c, &SyncController::syncProgress, this, &SyncManager::onSyncProgress);
    connect(c, &SyncController::syncFinished, this, &SyncManager::onSynchronized);
    connect(c, &SyncController::updateFolder, this, &SyncManager::onUpdateFolder);
    connect(c, &SyncController::authenticateError, this, &SyncManager::onAuthenticateFailure);
    connect(c, &SyncController::favoriteAuthenticationFailure, this, &SyncManager::onFavoriteAuthenticationFailure);
    connect(c, &SyncController::favoriteNotFound, this, &SyncManager::onFavoriteNotFound);
    connect(c, &SyncController::timeElapsed, this, &SyncManager::onTimeElapsed);
    connect(c, &SyncController::elapsedTimeCounterTimeout, this, &SyncManager::onTimeElapsedTimeout);
    connect(c, &SyncController::connectionDown, this, &SyncManager::onInternetConnectionDown);
    connect(c, &SyncController::failedUploads, this, &SyncManager::onFailedUploads);
    connect(c, &SyncController::folderRemovedSuccess, this, &SyncManager::onSyncFolderRemoved);
    connect(c, &SyncController::sendNewWebshareInvite, this, &SyncManager::onNewWebShareInvites);
    connect(c, &SyncController::sendNewContentInFavNotification, m_notificationManager,
        &NotificationManager::sendNewContentInFav);
    connect(c, &SyncController::sendNewContentInSfNotification, m_notificationManager,
        &NotificationManager::sendNewContentInSf);
    connect(
        m_notificationManager, &NotificationManager::notificationClicked, this, &SyncManager::onNotificationClicked);
    connect(c, &SyncController::loadUserInformationComplete, this, &SyncManager::onLoadUserSettingsSuccess);
    connect(c, &SyncController::logoutComplete, this, &SyncManager::onLogoutComplete);
    // The sync thread stands still inside its emit until onStopComplete has returned on the
    // window's thread. Such a connection must not be triggered from the window's own thread, which
    // would then wait for itself.
    connect(c, &SyncController::stopComplete, this, &SyncManager::onStopComplete, Qt::BlockingQueuedConnection);
    connect(this, &SyncManager::stopSync, c, &SyncController::onStopSync);

    // Started after the connections are made, because started is emitted once and would otherwise
    // miss onSetup.
    m_syncThread.start();
    qDebug() << "setupSyncThread() Thread: " << QThread::currentThreadId();
}

void SyncManager::setupSyncThreadInfo()
{
    CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
    // Without a drive of that name the controller gets an empty id instead of a null pointer being
    // followed.
    m_syncController->setVellumoInfo(m_baseAddress, m_userAgent, m_appFolder, m_user.getUsername(),
        m_user.getPassword(), drive ? drive->getId() : QString());
    const QString limit = m_user.getSpeedlimitType();
    // The two flags exclude each other: MAX gives true and false, DEFAULT gives false and true,
    // and any other type leaves both false. The custom speed is passed along in all three cases.
    m_syncController->setUploadSpeedLimit(
        m_user.getCustomSpeed(), limit == QLatin1String("MAX"), limit == QLatin1String("DEFAULT"));
    // Called last, when the account data and the speed limit have been handed over.
    m_syncController->setupThis();
}

void SyncManager::startWorkerThread()
{
    m_poll = new PollThread;
    m_pollThread = new QThread;
    m_poll->setAliveUrl(QUrl(s_addresses.alive()));
    // The poll thread waits here until the window has dealt with the lost connection, whereas the
    // report that it is back is just queued. Whoever waits for the poll thread on the window's
    // thread has to keep answering this call, as waitForPollThread does.
    connect(m_poll, &PollThread::ConnectionDown, this, &SyncManager::onInternetConnectionDown,
        Qt::BlockingQueuedConnection);
    connect(m_poll, &PollThread::ConnectionUp, this, &SyncManager::onInternetConnectionUp, Qt::QueuedConnection);
    // Queued, so StartPoll runs on the poll thread, where the object lives after the move below.
    connect(this, &SyncManager::startPoll, m_poll, &PollThread::StartPoll, Qt::QueuedConnection);
    connect(&m_client, &VellumoUnthreaded::internetConnectionDown, m_poll, &PollThread::syncRequestFailed,
        Qt::QueuedConnection);
    connect(m_syncController, &SyncController::connectionDown, m_poll, &PollThread::syncRequestFailed,
        Qt::QueuedConnection);
    m_poll->moveToThread(m_pollThread);
    // Its timer and network manager may only be stopped on their own thread, so the poll ends with it.
    connect(m_pollThread, &QThread::finished, m_poll, &QObject::deleteLater);
    m_pollThread->start();
    // Without an alive address (a test that brings no service) nothing is probed.
    if (!s_addresses.alive().isEmpty())
        emit startPoll();
}

void SyncManager::onInternetConnectionDown()
{
    // The poll may be blocked on this call while the window quits: answer and do nothing else.
    if (m_closing)
        return;
    connectionLost();
}

void SyncManager::onStop()
{
    // On the login page there is no sync to abort, and no question is shown.
    if (m_ui->stackedWidget->currentIndex() == Login)
        return;
    m_ui->btnAbortSync->setEnabled(false);
    m_ui->btnSyncNow->setEnabled(false);
    m_ui->btnPauseSync->setEnabled(false);
    m_ui->btnResumeSync->setEnabled(false);
    // The abort is set before the question appears, so the answer decides only whether the folders
    // are shown, not whether the sync stops.
    m_syncController->setSyncAbort();
    m_syncAborted = true;
    m_user.setUnfinishedSync(false);

    Prompt::Question q;
    q.parent = this;
    q.icon = QMessageBox::Warning;
    q.styled = true;
    q.title = tr("Sync has been aborted!");
    q.text = tr("You have aborted a sync! As a result from this some folders may be out of sync and have been "
                "inactivated!");
    q.informativeText = tr("Please review your sync folder settings under \"View sync folders\".\nTo reactivate an "
                           "aborted folder: \"Right Click a sync folder->Reactivate Folder\"\n\nDo you want to view "
                           "your sync folders now?");
    q.buttons = QMessageBox::Yes | QMessageBox::No;
    q.defaultButton = QMessageBox::Yes;
    if (Prompt::ask(q).button != QMessageBox::Yes)
        return;
    if (m_tabControllerSynced)
        m_tabControllerSynced->update();
    if (m_ui->mainPageTab->currentIndex() != 1)
        m_ui->mainPageTab->setCurrentIndex(1);
    onTrayShow();
}

void SyncManager::onTrayExit()
{
    // Set before quit is asked for, so a report that arrives while the application is closing
    // already finds it.
    m_closing = true;
    if (m_trayIcon) {
        m_trayIcon->setToolTip(tr("%1\nClosing app...").arg(QCoreApplication::organizationName()));
        // Without its menu the tray offers no further commands while the application shuts down.
        m_trayIcon->setContextMenu(nullptr);
    }
    QCoreApplication::quit();
}

void SyncManager::onAboutToQuit()
{
    m_closing = true;
    // No edge of the poll is reported from here on; one already waiting for this thread is still served.
    if (m_poll)
        m_poll->stopPoll();
    if (m_syncController)
        m_syncController->setSyncAbort();
    // This signal waits in the sync thread's queue until that thread is back in its event loop. A
    // sync that is busy learns of the stop through the direct setSyncAbort call above.
    emit stopSync(true);
    m_syncThread.quit();
    m_syncThread.wait();
    // The sync thread has ended by now. With m_closing set, the call skips the way back to idle
    // and goes on to the poll thread.
    onStopComplete();
}

void SyncManager::onStopComplete()
{
    qDebug() << "onStopComplete.";
    // The flag is cleared before the call, so a later stop does not finish the same logout again.
    if (m_logoutPending) {
        m_logoutPending = false;
        onLogoutComplete();
    }
    if (!m_closing) {
        // A stop while the application stays open ends like an aborted run: the mark is set first,
        // then onSynchronized resets the buttons and the window.
        m_syncAborted = true;
        onSynchronized();
        return;
    }
    if (m_syncThread.isRunning()) {
        qDebug() << "onStopComplete-> Stopping sync thread";
        m_syncThread.quit();
        m_syncThread.wait();
    }
    if (m_pollThread && m_pollThread->isRunning()) {
        qDebug() << "onStopComplete-> Stopping poll thread";
        waitForPollThread();
    }
    QCoreApplication::quit();
}

void SyncManager::waitForPollThread()
{
    if (m_poll)
        m_poll->stopPoll();
    m_pollThread->quit();
    // A connection-down report that was on its way when the stop came blocks the poll thread until this thread
    // has answered it, so the wait keeps answering such calls; it also ends after a limit.
    constexpr int pollWaitLimitMs = 5000;
    QDeadlineTimer deadline(pollWaitLimitMs);
    // Each round waits at most 20 ms and then answers pending calls, which makes about 250 rounds
    // within the limit of 5000 ms.
    while (!m_pollThread->wait(20)) {
        // Limited to slot calls queued for this window; other kinds of posted events stay in the
        // queue and are not handled in the middle of the shutdown.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (deadline.hasExpired()) {
            qWarning() << "The poll thread did not end in" << pollWaitLimitMs << "ms";
            // m_poll is kept in this case, because the thread that would delete the object is
            // still running.
            return;
        }
    }
    // Deleted by the thread as it ended.
    m_poll = nullptr;
}

void SyncManager::stopThreads()
{
    // Normally done by the about-to-quit handler; a window destroyed without it (tests, a failed start) must not
    // leave threads running behind it.
    m_closing = true;
    // After a normal quit this thread has already ended and the block is skipped.
    if (m_syncThread.isRunning()) {
        if (m_syncController)
            m_syncController->setSyncAbort();
        emit stopSync(true);
        m_syncThread.quit();
        m_syncThread.wait();
    }
    // Stopping the thread leaves the QThread object itself behind, and it is deleted here. Qt does
    // not allow that while the thread runs, hence the second look at isRunning after the wait.
    if (m_pollThread) {
        if (m_pollThread->isRunning())
            waitForPollThread();
        if (!m_pollThread->isRunning())
            delete m_pollThread;
        // A poll thread that did not end is left behind rather than destroyed while running.
        m_poll = nullptr;
        // Cleared even when the thread had to be left behind, so a second call finds nothing more
        // to do.
        m_pollThread = nullptr;
    }
}

void SyncManager::closeEvent(QCloseEvent* event)
{
    // The session is ending, so the close is accepted as it is instead of being turned into hiding
    // the window.
    if (m_systemLogout) {
        event->accept();
        return;
    }
    // Without a tray the window is the only way back in, so closing it quits.
    if (!SystemTrayIcon::systemTrayAvailable()) {
        // The event is ignored although the application is about to end: onTrayExit quits through
        // the application, and the window is not closed separately ahead of it.
        event->ignore();
        onTrayExit();
        return;
    }
    event->ignore();
    hide();
    // Closing the window on the wizard's last page counts as finishing the wizard.
    if (m_ui->stackedWidget->currentIndex() == WizardFinished)
        onFinishWizard();
}

// Nothing is saved here; the call just leaves a mark for closeEvent, which then lets the window
// close.
void SyncManager::onCommitData(QSessionManager& manager)
{
    Q_UNUSED(manager)
    m_systemLogout = true;
}

void SyncManager::onTrayShow()
{
    // A window brought up now would outlive the threads the quit is stopping.
    if (m_closing)
        return;
    // Just the minimized bit is removed and the active bit added, so other states survive: a
    // maximized window that was minimized comes back maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    FocuserMac(this).show();
    qDebug() << "onTrayShow";
    // The user is at the window now: a later login must not hide it again.
    m_ui->chbHideAfterLogin->setChecked(false);
}
