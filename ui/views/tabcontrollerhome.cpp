/*
 * Drives the Home page from an application state and launch state that live outside the class and
 * are reached through pointers. The constructor finds the widgets by object name and wires their
 * clicks; the slots then ask the sync controller to act and, only if it reports success, emit a
 * launch signal or write the new state. update() redraws buttons, status line and icon from that
 * state, so it has to run after a write. Widgets, tray icon, user and state may be null, and each
 * use checks for that.
 */
#include "ui/views/tabcontrollerhome.h"

#include "service/vellumounthreaded.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/systemtrayicon.h"
#include "ui/views/webaddress.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

// Searches the whole tree below the page for a child that matches both name and type. A widget
// renamed in the form, or changed to another class, comes back as null, and its feature then goes
// quiet instead of crashing.
template <typename T> T* find(QObject* page, const char* name)
{
    return page ? page->findChild<T*>(QLatin1String(name)) : nullptr;
}

void setShown(QWidget* widget, bool shown)
{
    if (widget)
        widget->setVisible(shown);
}

void setEnabled(QWidget* widget, bool enabled)
{
    if (widget)
        widget->setEnabled(enabled);
}

}

TabControllerHome::TabControllerHome(User* user, VellumoUnthreaded* client, SyncController* controller,
    SystemTrayIcon* trayIcon, FolderModelSync* model, Utility::GlobalStates* state,
    Utility::GlobalLaunchStates* launchState, QObject* parent)
    : TabController(user, client, controller, parent)
    , m_trayIcon(trayIcon)
    , m_state(state)
    , m_launchState(launchState)
{
    // The field is inherited, so it cannot be named in the initializer list above.
    m_model = model;
    m_btnSyncNow = find<QPushButton>(parent, "btnSyncNow");
    m_btnPauseSync = find<QPushButton>(parent, "btnPauseSync");
    m_btnResumeSync = find<QPushButton>(parent, "btnResumeSync");
    m_btnOpenVellumo = find<QToolButton>(parent, "btnOpenVellumo");
    m_btnAddFolder = find<QToolButton>(parent, "btnAddFolder");
    m_btnFollowWebShare = find<QToolButton>(parent, "btnFollowWebShare");
    m_btnViewSyncFolders = find<QToolButton>(parent, "btnViewSyncFolders");
    m_btnOnlineHelp = find<QToolButton>(parent, "btnOnlineHelp");
    m_btnShareFolder = find<QToolButton>(parent, "btnShareFolder");
    m_btnCompName = find<QToolButton>(parent, "btnCompName");
    m_btnAbortSync = find<QToolButton>(parent, "btnAbortSync");
    m_syncTextLabel = find<QLabel>(parent, "syncTextLabel");
    m_syncIconStatus = find<QLabel>(parent, "syncIconStatus");
    // -1 in the log means that no state pointer was given.
    qDebug() << "State: " << (m_state ? int(*m_state) : -1);

    // The second parameter is generic because the calls below pass slots of this class, a slot of
    // the base class and a signal. Buttons that were not found are skipped.
    const auto clicked = [this](QAbstractButton* button, auto slot) {
        if (button)
            connect(button, &QAbstractButton::clicked, this, slot);
    };
    clicked(m_btnSyncNow, &TabControllerHome::onSyncNow);
    clicked(m_btnPauseSync, &TabControllerHome::onPause);
    clicked(m_btnResumeSync, &TabControllerHome::onResume);
    clicked(m_btnOpenVellumo, &TabControllerHome::onBtnOpenVellumoFolder);
    // The base slot is overloaded; this picks the version without arguments, which also drops the
    // checked flag of the click.
    clicked(m_btnAddFolder, qOverload<>(&TabController::onAddSyncFolder));
    clicked(m_btnFollowWebShare, &TabControllerHome::onBtnFollowWebshare);
    clicked(m_btnViewSyncFolders, &TabControllerHome::onBtnViewSyncFolders);
    clicked(m_btnOnlineHelp, &TabControllerHome::onBtnOnlineHelp);
    clicked(m_btnCompName, &TabControllerHome::onBtnDeviceName);
    // stopNow is a signal, so the click is only relayed: nothing in this class aborts the sync
    // itself.
    clicked(m_btnAbortSync, &TabControllerHome::stopNow);
}

void TabControllerHome::update()
{
    updateBtnVisibility();
    updateStatusLabel();
    updateStatusIcon();
}

void TabControllerHome::showContextMenu(SyncFolder* folder) { Q_UNUSED(folder) }

void TabControllerHome::openInBrowser(SyncFolder* folder) { Q_UNUSED(folder) }

void TabControllerHome::onSyncNow()
{
    // A refused start emits nothing. The state is not written here either, unlike in onPause() and
    // onResume().
    if (m_controller->startSync())
        emit executeSyncNow(Utility::LaunchSync);
}

// Announces the same launch kind as a manual start; only the controller call differs.
void TabControllerHome::onScheduledSync()
{
    if (m_controller->startScheduledSync())
        emit executeSyncNow(Utility::LaunchSync);
}

void TabControllerHome::onStartPrepareSync()
{
    if (m_controller->startIndexFolders())
        emit executeSyncNow(Utility::LaunchPreparingHotsync);
    else
        qDebug() << "IndexFolders, not started!";
}

// Works as a toggle: called while the state is Paused, it resumes. The new state is first held in
// a local and stored once the controller has agreed.
void TabControllerHome::onPause()
{
    if (!m_state || *m_state == Utility::Idle)
        return;
    Utility::GlobalStates next;
    bool done;
    if (*m_state == Utility::Paused) {
        done = m_controller->Resume();
        next = Utility::Syncing;
    } else {
        done = m_controller->Pause();
        next = Utility::Paused;
    }
    // A refusal leaves state, tray menu and page as they were.
    if (!done)
        return;
    *m_state = next;
    if (m_trayIcon)
        m_trayIcon->updateMenu(next);
    // Must follow the write to the state, since the redraw reads it through the pointer.
    update();
}

void TabControllerHome::onResume()
{
    // The order of the tests matters: Resume() is reached only when the state is Paused.
    if (!m_state || *m_state != Utility::Paused || !m_controller->Resume())
        return;
    *m_state = Utility::Syncing;
    if (m_trayIcon)
        m_trayIcon->updateMenu(Utility::Syncing);
    update();
}

void TabControllerHome::onBtnOpenVellumoFolder()
{
    if (m_user)
        openLocalFolder(m_user->getLocalVellumoFolderPath());
}

void TabControllerHome::onBtnAddSyncFolder() { onAddSyncFolder(QString()); }

void TabControllerHome::onBtnFollowWebshare() { emit followWebshare(); }

void TabControllerHome::onBtnViewSyncFolders() { emit switchTab(1); }

void TabControllerHome::onBtnOnlineHelp()
{
    if (m_client)
        openUrl(WebAddress::root(m_client) + QStringLiteral("sync/help"));
}

void TabControllerHome::onBtnDeviceName() { emit changeDeviceName(); }

// Each case sets only the buttons it names, and the others keep what an earlier state gave them.
// Whether the abort button is visible is decided in updateStatusLabel(); here it is only enabled.
void TabControllerHome::updateBtnVisibility()
{
    if (!m_state)
        return;
    switch (*m_state) {
    case Utility::NotLoggedIn:
        setShown(m_btnSyncNow, false);
        setShown(m_btnPauseSync, false);
        setShown(m_btnResumeSync, false);
        break;
    case Utility::Syncing:
        setShown(m_btnSyncNow, false);
        setShown(m_btnPauseSync, true);
        setEnabled(m_btnPauseSync, true);
        setShown(m_btnResumeSync, false);
        setEnabled(m_btnAbortSync, true);
        break;
    case Utility::Paused:
        setShown(m_btnSyncNow, false);
        setShown(m_btnPauseSync, false);
        setShown(m_btnResumeSync, true);
        setEnabled(m_btnResumeSync, true);
        setEnabled(m_btnAbortSync, true);
        break;
    // Visibility is left alone, so the button of the previous state stays in place but greyed:
    // after Syncing that is the pause button. This is why the other cases enable a button again
    // when they show it.
    case Utility::ConnectionDown:
        setEnabled(m_btnSyncNow, false);
        setEnabled(m_btnPauseSync, false);
        setEnabled(m_btnResumeSync, false);
        break;
    case Utility::Idle:
        setShown(m_btnSyncNow, true);
        setEnabled(m_btnSyncNow, true);
        setShown(m_btnPauseSync, false);
        setShown(m_btnResumeSync, false);
        break;
    }
}

void TabControllerHome::updateStatusLabel()
{
    if (!m_state)
        return;
    const QString organisation = QCoreApplication::organizationName();
    QString text;
    // Paused and Syncing keep this true; the remaining handled states clear it.
    bool running = true;
    switch (*m_state) {
    case Utility::Paused:
        text = tr("Sync paused");
        break;
    case Utility::Syncing: {
        // Without a launch state the sync counts as a plain one, and so does any value other than
        // the two tested below.
        const int launch = m_launchState ? int(*m_launchState) : int(Utility::LaunchSync);
        if (launch == Utility::LaunchHotsync) {
            text = tr("Hotsync in progress");
            setTrayToolTip(tr("%1\nSyncing").arg(organisation));
        } else if (launch == Utility::LaunchPreparingHotsync) {
            text = tr("Preparing hotsync");
            setTrayToolTip(tr("%1\nIndexing...").arg(organisation));
        } else {
            text = tr("Sync in progress");
            setTrayToolTip(tr("%1\nSyncing").arg(organisation));
        }
        break;
    }
    case Utility::NotLoggedIn:
        text = tr("Not logged in");
        running = false;
        setTrayToolTip(tr("%1\n(Not logged in)").arg(organisation));
        break;
    case Utility::ConnectionDown:
        // The tool tip keeps the connecting text the window gave it.
        text = tr("Connection problem, reconnecting...");
        running = false;
        break;
    case Utility::Idle: {
        const QString problems = problemText(currentSummary());
        text = problems.isEmpty() ? tr("All files protected") : problems;
        running = false;
        // The two-argument arg() fills both places in one pass, so a place marker inside the
        // organisation name would not be replaced by the problems.
        setTrayToolTip(
            problems.isEmpty() ? tr("%1\n(Connected)").arg(organisation) : tr("%1\n%2").arg(organisation, problems));
        break;
    }
    default:
        // A state not handled above leaves label, buttons and tool tip untouched.
        return;
    }
    if (m_syncTextLabel)
        m_syncTextLabel->setText(text);
    // The two buttons are opposites, one shown while the other is hidden. Paused counts as
    // running, so a paused sync can still be aborted.
    setShown(m_btnCompName, !running);
    setShown(m_btnAbortSync, running);
}

void TabControllerHome::updateStatusIcon()
{
    if (!m_syncIconStatus || !m_state)
        return;
    // The check mark needs both an idle state and a clean summary. Every other state gets the
    // exclamation mark, and the folders are not even counted for it.
    const QString image = *m_state == Utility::Idle && currentSummary().isClean()
        ? QStringLiteral(":/vellumo/resources/Icons for Vellumo/Green Check Mark_64.png")
        : QStringLiteral(":/vellumo/resources/Icons for Vellumo/!.png");
    m_syncIconStatus->setStyleSheet(QStringLiteral("background: transparent;"));
    m_syncIconStatus->setPixmap(Utility::getPixmap(image));
    m_syncIconStatus->setFixedSize(64, 70);
}

// Counts a folder as inactive or paused, not both, with inactive winning, while its failed files
// are added in either case. An inactive folder with 2 failed files and a paused one with 1 give
// inactive 1, paused 1, failedFiles 3.
TabControllerHome::FolderSummary TabControllerHome::summarise(const QList<SyncFolder*>& folders)
{
    FolderSummary summary;
    for (const SyncFolder* folder : folders) {
        // Another device's folders are shown inactivated by design: nothing here is left unsynced by them.
        if (!folder || folder->isOtherDeviceFolder())
            continue;
        if (folder->isInactivated())
            ++summary.inactive;
        else if (folder->getSyncMode() == SyncFolder::MODE_PAUSED)
            ++summary.paused;
        summary.failedFiles += folder->getFailedFileCount();
    }
    return summary;
}

// Joins the non-zero counts in a fixed order: 3 failed files, 1 inactive folder and no paused one
// give "3 files not synced, 1 folder inactive".
QString TabControllerHome::problemText(const FolderSummary& summary)
{
    QStringList parts;
    if (summary.failedFiles == 1)
        parts << tr("1 file not synced");
    else if (summary.failedFiles > 1)
        parts << tr("%1 files not synced").arg(summary.failedFiles);
    if (summary.inactive == 1)
        parts << tr("1 folder inactive");
    else if (summary.inactive > 1)
        parts << tr("%1 folders inactive").arg(summary.inactive);
    if (summary.paused == 1)
        parts << tr("1 folder paused");
    else if (summary.paused > 1)
        parts << tr("%1 folders paused").arg(summary.paused);
    return parts.join(QStringLiteral(", "));
}

// Without a user the summary is all zeros and so counts as clean.
TabControllerHome::FolderSummary TabControllerHome::currentSummary() const
{
    return m_user ? summarise(m_user->getFolders()) : FolderSummary();
}

void TabControllerHome::setTrayToolTip(const QString& text)
{
    if (m_trayIcon)
        m_trayIcon->setToolTip(text);
}
