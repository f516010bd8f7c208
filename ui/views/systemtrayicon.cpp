/*
 * Builds the tray icon's context menu once, then reshapes it in place as the sync state changes.
 * Entries outside the Help submenu only re-emit their click as a signal of this class, while the
 * Help entries are handled here. One slot, just before "Add Folder", holds the sync, pause or
 * resume action, and updateMenu swaps them. updateTexts relabels everything after a language
 * change and keeps the language for the help address.
 */
#include "ui/views/systemtrayicon.h"

#include "ui/dialogs/helpdialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QMenu>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The static is created on first call, so both callers find it initialised, and returning a
// reference lets the setter replace the check for the whole process.
std::function<bool()>& trayAvailableFunction()
{
    static std::function<bool()> available = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    return available;
}

}

bool SystemTrayIcon::systemTrayAvailable() { return trayAvailableFunction()(); }

void SystemTrayIcon::setSystemTrayAvailableFunction(const std::function<bool()>& available)
{
    // An empty function restores the real query; stored as it is, it would throw
    // std::bad_function_call on the next check.
    trayAvailableFunction() = available ? available : [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
}

// The menu gets no parent, since this object is not a widget, so the destructor has to delete it.
SystemTrayIcon::SystemTrayIcon(QObject* parent)
    : QSystemTrayIcon(parent)
    , m_trayMenu(new QMenu)
    , m_webSiteRoot(webBaseUrl)
    , m_forumUrl(QStringLiteral("https://forum.vellumo.com/viewforum.php?id=8"))
{
    m_openWindowAction = addEntry(new QAction(m_trayMenu), SIGNAL(trayShow()));
    m_addFolderAction = new QAction(m_trayMenu);
    connect(m_addFolderAction, SIGNAL(triggered()), this, SIGNAL(trayAddFolder()));
    // Connected but not added to the menu, like pause and resume below. The connections outlive
    // each swap, so updateMenu never has to reconnect them.
    m_syncNowAction = new QAction(m_trayMenu);
    connect(m_syncNowAction, SIGNAL(triggered()), this, SIGNAL(traySyncNow()));
    m_openRootFolderAction = addEntry(new QAction(m_trayMenu), SIGNAL(trayOpenVellumoFolder()));
    m_openWebAction = addEntry(new QAction(m_trayMenu), SIGNAL(trayOpenWebsite()));
    m_trayMenu->addSeparator();
    m_pauseAction = new QAction(m_trayMenu);
    connect(m_pauseAction, SIGNAL(triggered()), this, SIGNAL(trayPause()));
    m_resumeAction = new QAction(m_trayMenu);
    connect(m_resumeAction, SIGNAL(triggered()), this, SIGNAL(trayResume()));
    // The sync slot stays empty here: updateMenu(0) below puts "Sync Now" into it, before "Add Folder".
    m_trayMenu->addAction(m_addFolderAction);
    m_viewSyncAction = addEntry(new QAction(m_trayMenu), SIGNAL(trayViewSync()));
    m_trayMenu->addSeparator();
    m_shareFolderAction = addEntry(new QAction(m_trayMenu), SIGNAL(trayShareFolder()));
    m_followAction = addEntry(new QAction(m_trayMenu), SIGNAL(trayFollowWebshare()));
    m_trayMenu->addSeparator();
    m_settingsAction = addEntry(new QAction(m_trayMenu), SIGNAL(trayOptions()));
    // On macOS, Qt otherwise matches action texts such as "Settings" or "Quit" and moves them to
    // the application menu; NoRole keeps them here.
    m_settingsAction->setMenuRole(QAction::NoRole);
    m_buyStorageAction = addEntry(new QAction(m_trayMenu), SIGNAL(trayBuyStorage()));
    m_trayMenu->addSeparator();

    m_helpMenu = new QMenu(m_trayMenu);
    m_documentationAction = m_helpMenu->addAction(QString(), this, &SystemTrayIcon::onTrayHelp);
    m_forumAction = m_helpMenu->addAction(QString(), this, &SystemTrayIcon::onTraySupportForum);
    m_logsAction = m_helpMenu->addAction(QString(), this, &SystemTrayIcon::onTrayViewLogs);
    m_aboutAction = m_helpMenu->addAction(QString(), this, &SystemTrayIcon::onTrayAbout);
    m_trayMenu->addMenu(m_helpMenu);
    m_trayMenu->addSeparator();
    m_quitAction = addEntry(new QAction(m_trayMenu), SIGNAL(trayExit()));
    m_quitAction->setMenuRole(QAction::NoRole);

    // Both calls need the finished menu: applyTexts dereferences the actions it labels, and
    // updateMenu needs "Add Folder" in place as its insertion point.
    applyTexts();
    updateMenu(Utility::NotLoggedIn);
    setContextMenu(m_trayMenu);
}

SystemTrayIcon::~SystemTrayIcon()
{
    // The about box has no parent, so one still open must be deleted here. Once it has deleted
    // itself the guarded pointer is null and this does nothing.
    delete m_aboutBox.data();
    delete m_trayMenu;
}

// The signal must be written with SIGNAL(), because these connections are resolved by name at run
// time. Entries appear in the order of the calls.
QAction* SystemTrayIcon::addEntry(QAction* action, const char* signal)
{
    connect(action, SIGNAL(triggered()), this, signal);
    m_trayMenu->addAction(action);
    return action;
}

// Also labels the actions currently out of the menu, so they carry the right language when swapped
// in.
void SystemTrayIcon::applyTexts()
{
    m_openWindowAction->setText(tr("Open Vellumo Sync"));
    m_openRootFolderAction->setText(tr("Open Vellumo Blue Folder"));
    m_openWebAction->setText(tr("Open Vellumo Web Access"));
    m_syncNowAction->setText(tr("Sync Now"));
    m_pauseAction->setText(tr("Pause"));
    m_pauseAction->setStatusTip(tr("Pause Sync"));
    m_resumeAction->setText(tr("Resume"));
    m_resumeAction->setStatusTip(tr("Resume Sync"));
    m_addFolderAction->setText(tr("Add Folder"));
    m_addFolderAction->setStatusTip(tr("Add folder to sync with Vellumo"));
    m_viewSyncAction->setText(tr("View Sync Folders"));
    m_shareFolderAction->setText(tr("Share Folder..."));
    m_followAction->setText(tr("Follow ZozEdeda"));
    m_settingsAction->setText(tr("Settings"));
    m_buyStorageAction->setText(tr("Add More Storage"));
    m_helpMenu->setTitle(tr("Help"));
    m_documentationAction->setText(tr("Documentation"));
    m_forumAction->setText(tr("Support Forum"));
    m_logsAction->setText(tr("View Log Files"));
    m_aboutAction->setText(tr("About"));
    m_quitAction->setText(tr("Quit Vellumo"));
}

void SystemTrayIcon::insertBeforeAddFolder(QAction* action)
{
    // When the same state is reported twice, the entry stays where it is.
    if (!m_trayMenu->actions().contains(action))
        m_trayMenu->insertAction(m_addFolderAction, action);
}

// Taking an action out does not delete it; the menu remains its parent, so it can be inserted
// again later.
void SystemTrayIcon::removeFromMenu(QAction* action)
{
    if (m_trayMenu->actions().contains(action))
        m_trayMenu->removeAction(action);
}

// For example, going from Syncing to Paused removes Pause and inserts Resume, so the slot again
// holds one entry.
void SystemTrayIcon::updateMenu(Utility::GlobalStates state)
{
    const QList<QAction*> six { m_addFolderAction, m_viewSyncAction, m_shareFolderAction, m_followAction,
        m_settingsAction, m_buyStorageAction };
    switch (state) {
    case Utility::NotLoggedIn:
    case Utility::Idle:
        // Without a login these six are greyed; opening the window, web access, Help and Quit are
        // not touched.
        for (QAction* action : six)
            action->setEnabled(state == Utility::Idle);
        removeFromMenu(m_pauseAction);
        removeFromMenu(m_resumeAction);
        m_syncNowAction->setEnabled(state == Utility::Idle);
        insertBeforeAddFolder(m_syncNowAction);
        break;
    case Utility::Syncing:
        for (QAction* action : six)
            action->setEnabled(true);
        removeFromMenu(m_syncNowAction);
        // Needed because an earlier ConnectionDown may have left the action disabled.
        m_pauseAction->setEnabled(true);
        insertBeforeAddFolder(m_pauseAction);
        removeFromMenu(m_resumeAction);
        break;
    case Utility::Paused:
        for (QAction* action : six)
            action->setEnabled(true);
        removeFromMenu(m_syncNowAction);
        m_resumeAction->setEnabled(true);
        insertBeforeAddFolder(m_resumeAction);
        removeFromMenu(m_pauseAction);
        break;
    case Utility::ConnectionDown:
        // Nothing is swapped here: after Syncing, the slot still shows Pause, but greyed. The six
        // other entries keep their last enabled state until the next change.
        m_syncNowAction->setEnabled(false);
        m_pauseAction->setEnabled(false);
        m_resumeAction->setEnabled(false);
        break;
    }
    // The window sets the picture of the "menuIconMac" choice again after its own state changes.
    setIcon(QIcon(QStringLiteral(":/resources/vellumoBW.png")));
}

void SystemTrayIcon::updateTexts(Utility::GlobalStates state, const QString& language)
{
    const QString organization = QCoreApplication::organizationName();
    setToolTip(state == Utility::NotLoggedIn ? tr("%1\n(Not logged in)").arg(organization)
                                             : tr("%1\n(Connected)").arg(organization));
    // Used only for the help address. tr() takes its texts from the installed translators, so the
    // new one must be installed before this call.
    m_language = language;
    applyTexts();
}

void SystemTrayIcon::setTrayExitEnabled(bool enabled) { m_quitAction->setEnabled(enabled); }

// Null while no about box exists; the box remains owned by this class.
HelpDialog* SystemTrayIcon::aboutBox() const { return m_aboutBox; }

void SystemTrayIcon::onTrayHelp()
{
    QDesktopServices::openUrl(QUrl(m_webSiteRoot + m_language + QStringLiteral("/sync/help")));
}

void SystemTrayIcon::onTraySupportForum() { QDesktopServices::openUrl(QUrl(m_forumUrl)); }

void SystemTrayIcon::onTrayViewLogs()
{
    const QString logs = QStandardPaths::writableLocation(QStandardPaths::DataLocation) + QStringLiteral("/logs/");
    QDesktopServices::openUrl(QUrl::fromLocalFile(logs));
}

void SystemTrayIcon::onTrayAbout()
{
    // One about box at a time; opened without a nested event loop, so the tray keeps serving its own signals.
    if (m_aboutBox) {
        m_aboutBox->raise();
        m_aboutBox->activateWindow();
        return;
    }
    m_aboutBox = new HelpDialog(false, QString(), QString(), QString(), nullptr);
    m_aboutBox->setWindowModality(Qt::WindowModal);
    // The dialog itself emits finished, so deletion waits for the event loop. It also clears
    // m_aboutBox, and the next About then creates a new box.
    connect(m_aboutBox, &QDialog::finished, m_aboutBox, &QObject::deleteLater);
    m_aboutBox->open();
}
