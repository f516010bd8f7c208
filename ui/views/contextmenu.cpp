/*
 * Builds two menus on one pattern: exec stores the folder, the entries are put together to suit
 * it, and MenuRunner shows the menu at the cursor. The actions are created once in the constructor
 * and owned by the menu; each run only takes them out, adjusts them and adds them again. A chosen
 * action runs a slot, which emits a signal carrying the stored folder. The menus themselves change
 * nothing in the folder.
 */
#include "ui/views/contextmenu.h"

#include "core/utility.h"
#include "sync/syncfolder.h"
#include "ui/views/dialogrunner.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QToolTip>

namespace {

const QString playIcon = QStringLiteral(":/vellumo/resources/Icons for Vellumo/Play96x86.png");
const QString pauseIcon = QStringLiteral(":/vellumo/resources/Icons for Vellumo/Paus96x86.png");

// For an active folder in one of these states onContextSync emits stopFolder, otherwise
// syncFolder. buildSyncActions lists the same three states for its skip entry, so a new running
// state has to be added in both places.
bool isRunning(SyncFolder::SyncState state)
{
    return state == SyncFolder::STATE_QUEUED || state == SyncFolder::STATE_ANALYZING
        || state == SyncFolder::STATE_SYNCING;
}

// A folder of another device counts as not active here. The test decides whether the sync entry is
// offered, and whether m_activation reads and acts as activate or inactivate.
bool needsActivation(const SyncFolder* folder) { return folder->isInactivated() || folder->isOtherDeviceFolder(); }

// QMenu::clear would delete the menu's own actions, which are made once and reused.
void removeEntries(QMenu* menu)
{
    // actions() returns the list by value, so entries can be removed from the menu during the
    // loop.
    for (QAction* action : menu->actions())
        menu->removeAction(action);
}

}

// ContextMenuFollow uses it too. The selected entry keeps a transparent background and is marked
// by its text colour alone.
const QString ContextMenu::styleSheetText = QStringLiteral(
    "QMenu{border: 1px solid #999; background-color:qlineargradient(x1:0, y1:0, x2:0, y2:1, stop: 0 #FFFFFF, stop: 1 "
    "#FFFFFF);}QMenu::item{background-color: transparent;}QMenu::item:selected{background-color: "
    "transparent;color: #0e78e1;}");

ContextMenu::ContextMenu(QWidget* parent)
    : QMenu(parent)
{
    createActions();
}

void ContextMenu::createActions()
{
    m_open = new QAction(tr("Open Folder"), this);
    m_browser = new QAction(tr("Open In Browser"), this);
    // buildSyncActions chooses the text, icon and enabled state before this action is added to the
    // menu.
    m_sync = new QAction(QIcon(Utility::getPixmap(playIcon)), QStringLiteral("Sync now"), this);
    m_share = new QAction(
        QIcon(Utility::getPixmap(QStringLiteral(":/resources/icons/16x16/share_hover.png"))), tr("Share Folder"), this);
    m_remove
        = new QAction(QIcon(Utility::getPixmap(QStringLiteral(":/vellumo/resources/Icons for Vellumo/delete2_48.png"))),
            tr("Remove"), this);
    // One action serves for both activating and inactivating; buildInactivateActions gives it its
    // text each time.
    m_activation = new QAction(QString(), this);
    m_settings = new QAction(tr("Settings"), this);
    connect(m_open, &QAction::triggered, this, &ContextMenu::onContextOpenFolder);
    connect(m_browser, &QAction::triggered, this, &ContextMenu::onContextOpenInBrowser);
    connect(m_sync, &QAction::triggered, this, &ContextMenu::onContextSync);
    connect(m_share, &QAction::triggered, this, &ContextMenu::onContextShare);
    connect(m_remove, &QAction::triggered, this, &ContextMenu::onContextRemoveFolder);
    connect(m_activation, &QAction::triggered, this, &ContextMenu::onContextInactivateFolder);
    connect(m_settings, &QAction::triggered, this, &ContextMenu::onContextSettings);
}

void ContextMenu::exec(SyncFolder* folder)
{
    if (!folder || folder->getVellumoPath().isEmpty())
        return;
    // Must be set before the menu is built: the build methods and the slots read the folder from
    // here.
    m_folder = folder;
    execContextMenu();
}

// Shows the entries the menu has at this moment; it does not build them.
void ContextMenu::showMenuOnGlobal()
{
    setStyleSheet(styleSheetText);
    QToolTip::hideText();
    MenuRunner::run(this, QCursor::pos());
}

// Reached only through exec, which has checked the folder. An idle, active folder that is not a
// favourite gets Share, Open, Browser, Sync, Settings, Inactivate and Remove, with separators
// before and after Sync. The same folder on another device gets Share, Open, Browser, a separator,
// Activate and Remove.
void ContextMenu::execContextMenu()
{
    // Without this the separators of an earlier run would stay in the menu.
    removeEntries(this);
    buildMainActions();
    if (!needsActivation(m_folder)) {
        buildSyncActions();
        addAction(m_sync);
        addSeparator();
    }
    if (!m_folder->isOtherDeviceFolder())
        addAction(m_settings);
    buildInactivateActions();
    addAction(m_activation);
    buildRemoveAction();
    showMenuOnGlobal();
}

void ContextMenu::buildMainActions()
{
    // This method is public and may be called before exec has set a folder.
    if (!m_folder)
        return;
    if (m_folder->getFolderType() != SyncFolder::FavoriteFolder)
        addAction(m_share);
    addAction(m_open);
    addAction(m_browser);
    addSeparator();
}

void ContextMenu::buildRemoveAction()
{
    if (!m_folder)
        return;
    // While the folder is being removed or aborted, Remove is left out altogether, whereas the
    // sync and activation entries stay visible but disabled, with the reason as their text.
    const SyncFolder::SyncState state = m_folder->getFolderState();
    if (state != SyncFolder::STATE_REMOVING && state != SyncFolder::STATE_ABORTING)
        addAction(m_remove);
}

void ContextMenu::buildSyncActions()
{
    // The action is reused, so the pause icon and the disabled state of an earlier run are undone
    // first. The cases below then set only what differs.
    m_sync->setToolTip(QString());
    m_sync->setIcon(QIcon(Utility::getPixmap(playIcon)));
    m_sync->setEnabled(true);
    switch (m_folder->getFolderState()) {
    case SyncFolder::STATE_IDLE:
    case SyncFolder::STATE_DONE:
        m_sync->setText(tr("&Sync Folder Now"));
        break;
    case SyncFolder::STATE_REMOVING:
        m_sync->setText(tr("&Removing folder..."));
        m_sync->setEnabled(false);
        break;
    case SyncFolder::STATE_ABORTING:
        m_sync->setText(tr("&Folder is Aborting..."));
        m_sync->setEnabled(false);
        break;
    case SyncFolder::STATE_QUEUED:
    case SyncFolder::STATE_ANALYZING:
    case SyncFolder::STATE_SYNCING:
        m_sync->setIcon(QIcon(Utility::getPixmap(pauseIcon)));
        // A running sync with this method cannot be skipped: the entry keeps the pause icon but is
        // disabled.
        if (m_folder->getFolderMethod() == SyncFolder::HotsyncMethod) {
            m_sync->setText(tr("&Cannot Skip Sync on Folder"));
            m_sync->setEnabled(false);
        } else {
            m_sync->setText(tr("&Skip Sync on Folder"));
        }
        break;
    }
}

void ContextMenu::buildInactivateActions()
{
    switch (m_folder->getFolderState()) {
    case SyncFolder::STATE_REMOVING:
        m_activation->setText(tr("&Removing folder..."));
        m_activation->setEnabled(false);
        break;
    case SyncFolder::STATE_ABORTING:
        m_activation->setText(tr("&Folder is Aborting..."));
        m_activation->setEnabled(false);
        break;
    default:
        // Undoes the disabling that an earlier run may have left on the reused action.
        m_activation->setEnabled(true);
        m_activation->setText(needsActivation(m_folder) ? tr("&Activate") : tr("&Inactivate"));
        break;
    }
}

void ContextMenu::onContextSettings()
{
    // m_folder is a QPointer and becomes null if the folder is deleted while the menu is open. For
    // this reason each slot tests it again, although exec has already done so.
    if (m_folder)
        emit showSettings(m_folder);
}

void ContextMenu::onContextShare()
{
    if (m_folder)
        emit shareFolder(m_folder);
}

void ContextMenu::onContextSync()
{
    if (!m_folder)
        return;
    if (needsActivation(m_folder))
        emit inactivateFolder(m_folder);
    else if (isRunning(m_folder->getFolderState()))
        emit stopFolder(m_folder);
    else
        emit syncFolder(m_folder);
}

void ContextMenu::onContextOpenFolder()
{
    if (m_folder)
        emit openFolder(m_folder);
}

void ContextMenu::onContextOpenInBrowser()
{
    if (m_folder)
        emit openInBrowser(m_folder);
}

void ContextMenu::onContextRemoveFolder()
{
    if (m_folder)
        emit removeFolder(m_folder);
}

void ContextMenu::onContextInactivateFolder()
{
    if (!m_folder)
        return;
    // Repeats the test that chose the text in buildInactivateActions, so text and signal agree as
    // long as the folder has not changed in between.
    if (needsActivation(m_folder))
        emit activateFolder(m_folder);
    else
        emit inactivateFolder(m_folder);
}

// The texts here are final; from one run to the next only the enabled states change.
ContextMenuFollow::ContextMenuFollow(QWidget* parent)
    : QMenu(parent)
{
    m_sync = new QAction(tr("Sync"), this);
    m_open = new QAction(tr("Open Folder"), this);
    m_browser = new QAction(tr("Open In Browser"), this);
    m_unfollow = new QAction(tr("Unfollow"), this);
    connect(m_sync, &QAction::triggered, this, &ContextMenuFollow::onContextSync);
    connect(m_open, &QAction::triggered, this, &ContextMenuFollow::onContextOpenFolder);
    connect(m_browser, &QAction::triggered, this, &ContextMenuFollow::onContextOpenInBrowser);
    connect(m_unfollow, &QAction::triggered, this, &ContextMenuFollow::onContextUnfollowWebshare);
}

void ContextMenuFollow::exec(SyncFolder* folder)
{
    // Only the cloud path is required. A share without a local path still gets the menu, with
    // other entries enabled.
    if (!folder || folder->getVellumoPath().isEmpty())
        return;
    m_folder = folder;
    execContextMenuFollow();
}

void ContextMenuFollow::showMenuOnGlobal()
{
    setStyleSheet(ContextMenu::styleSheetText);
    QToolTip::hideText();
    MenuRunner::run(this, QCursor::pos());
}

void ContextMenuFollow::execContextMenuFollow()
{
    removeEntries(this);
    // A share with a local path can be opened, and one without can be synced, so exactly one of
    // these two entries is enabled. Browser and Unfollow do not depend on it.
    const bool placed = !m_folder->getPath().isEmpty();
    addAction(m_open);
    addAction(m_browser);
    addSeparator();
    addAction(m_sync);
    addAction(m_unfollow);
    m_open->setEnabled(placed);
    m_sync->setEnabled(!placed);
    showMenuOnGlobal();
}

void ContextMenuFollow::buildInactivateActions()
{
    if (!m_folder)
        return;
    const SyncFolder::SyncState state = m_folder->getFolderState();
    m_sync->setEnabled(state != SyncFolder::STATE_REMOVING && state != SyncFolder::STATE_ABORTING);
}

void ContextMenuFollow::onContextSync()
{
    if (m_folder)
        emit syncFolder(m_folder);
}

void ContextMenuFollow::onContextOpenFolder()
{
    if (m_folder)
        emit openFolder(m_folder);
}

void ContextMenuFollow::onContextOpenInBrowser()
{
    if (m_folder)
        emit openInBrowser(m_folder);
}

// Only passes the request on: the share stays followed unless a receiver of the signal acts.
void ContextMenuFollow::onContextUnfollowWebshare()
{
    if (m_folder)
        emit unfollowWebshare(m_folder);
}
