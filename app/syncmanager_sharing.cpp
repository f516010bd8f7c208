/*
 * Opens the windows for sharing a folder, following a share and answering invitations, and takes
 * the folders that come out of them into the sync. Each dialog is created on first use without a
 * parent, so it is also listed in m_teardown, which deletes whatever is left when the window goes.
 * The share dialog is thrown away after each use, while the two follow dialogs are kept and shown
 * again. A followed folder stays with its dialog until takeOverFollowedFolder has validated it.
 */
#include "app/syncmanager.h"

#include "app/focusermac.h"
#include "app/ui_syncmanager.h"
#include "sync/syncfolder.h"
#include "ui/share/followwebsharedialog.h"
#include "ui/share/sharedialog.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/prompt.h"
#include "ui/views/tabcontroller.h"
#include "ui/views/tabcontrollerfollowing.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

// Null before the first share and again as soon as the dialog was accepted or rejected.
ShareDialog* SyncManager::shareWindow() const { return m_shareDialog; }

FollowWebshareDialog* SyncManager::followWindow() const { return m_followDialog; }

FollowWebshareDialog* SyncManager::inviteWindow() const { return m_followDialogFavorites; }

SyncManager::Teardown::~Teardown()
{
    // A focused field reports its last focus change while the widgets are deleted, to a window that is no
    // SyncManager any more.
    if (window) {
        // The search goes through all levels, so fields nested deep in a page are cut off from the
        // window too.
        for (QWidget* child : window->findChildren<QWidget*>())
            QObject::disconnect(child, nullptr, window, nullptr);
    }
    // A QPointer turns null when its dialog was deleted earlier, for example after
    // onShareAccepted, and deleting null does nothing.
    for (const QPointer<QWidget>& dialog : qAsConst(dialogs))
        delete dialog.data();
}

void SyncManager::setupFolderConnections()
{
    m_teardown.window = this;
    connect(m_followButton, &QToolButton::clicked, this, &SyncManager::onTrayFollowWebshare);
    connect(m_helpButton, &QToolButton::clicked, this, &SyncManager::onHelp);
}

ShareDialog* SyncManager::ensureShareDialog()
{
    if (!m_shareDialog) {
        m_shareDialog = new ShareDialog(&m_client, &m_user, m_folderModel, m_syncController, false, nullptr);
        m_teardown.dialogs << m_shareDialog.data();
        // A folder the window has just shared must not be offered for sharing again.
        connect(m_shareDialog, &ShareDialog::folderAdded, this, &SyncManager::onNewSyncFolder);
        connect(m_shareDialog, &QDialog::rejected, this, &SyncManager::onShareRejected);
        connect(m_shareDialog, &QDialog::accepted, this, &SyncManager::onShareAccepted);
    }
    return m_shareDialog;
}

void SyncManager::onShareFolder(QString path)
{
    ShareDialog* dialog = ensureShareDialog();
    dialog->setWindowModality(Qt::WindowModal);
    dialog->shareLocalPath(path);
    dialog->setFocus(Qt::OtherFocusReason);
}

void SyncManager::onShareFile(QString path) { onShareFolder(path); }

void SyncManager::onTrayShareFolder()
{
    Prompt::Question question;
    question.kind = Prompt::Folder;
    question.parent = this;
    question.value = QDir::homePath();
    question.options = QFileDialog::ShowDirsOnly;
    const Prompt::Answer answer = Prompt::ask(question);
    if (!answer.accepted)
        return;
    // An accepted answer can still carry an empty list, on which first() must not be called.
    const QString path = answer.paths.isEmpty() ? QString() : answer.paths.first();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    ShareDialog* dialog = ensureShareDialog();
    dialog->setWindowModality(Qt::WindowModal);
    dialog->shareLocalPath(path);
}

void SyncManager::onShareAccepted()
{
    // Each share starts with a fresh dialog. This runs inside the dialog's own signal, so it goes once that ends.
    if (m_shareDialog)
        m_shareDialog->deleteLater();
    // Cleared at once, so the next share builds a new dialog even while the old one waits for its
    // deletion. Should the window go before that, m_teardown still has the old one in its list.
    m_shareDialog = nullptr;
}

void SyncManager::onShareRejected() { onShareAccepted(); }

void SyncManager::onTrayFollowWebshare()
{
    if (!m_followDialog) {
        m_followDialog = new FollowWebshareDialog(&m_user, &m_client, m_folderModel, m_syncController, false, nullptr);
        m_teardown.dialogs << m_followDialog.data();
        connect(m_followDialog, &QDialog::accepted, this, &SyncManager::onFollowWebshareDialog);
        connect(m_followDialog, &FollowWebshareDialog::folderAdded, this,
            qOverload<SyncFolder*>(&SyncManager::onFolderAdded));
        connect(m_followDialog, &FollowWebshareDialog::webshareFollowed, this, &SyncManager::onWebShareFollowed);
    }
    m_followDialog->setModal(false);
    m_followDialog->newFollow(true);
    FocuserMac(m_followDialog).show();
}

void SyncManager::onWebShareFollowed(Utility::Favorite favorite)
{
    // Tab 2 is the Following tab. If another tab is in front nothing is fetched now, since
    // onSwitchMainTabPage refreshes the list when the user goes there.
    Q_UNUSED(favorite)
    if (m_ui->mainPageTab->currentIndex() == 2 && followingTabController())
        followingTabController()->update();
}

void SyncManager::onFollowWebshareDialog() { takeOverFollowedFolder(m_followDialog, false); }

void SyncManager::onWebshareInviteAccepted() { takeOverFollowedFolder(m_followDialogFavorites, true); }

// Both follow dialogs end here. The folder passes from the dialog to this function and then to the
// folder list; invitation tells whether the dialog may have further invitations to go through.
void SyncManager::takeOverFollowedFolder(FollowWebshareDialog* dialog, bool invitation)
{
    SyncFolder* folder = dialog ? dialog->getNewSyncFolder() : nullptr;
    if (!folder)
        return;
    if (!validateAddSyncFolder(folder->getPath(), folder->getVellumoPath(), false)) {
        // The dialog keeps the folder, so the user can pick another local folder for the same share.
        dialog->show();
        return;
    }
    // The dialog lets go of the folder before anything below can delete it, otherwise it would
    // keep a pointer to a dead object. nextInvite comes after that, so the next invitation does
    // not start with this folder still set.
    dialog->nullNewSyncFolder();
    if (invitation)
        dialog->nextInvite();
    // Qt refuses to move an object that has a parent to another thread, so just a parentless
    // folder is moved. It happens before the list and the Synced tab get to work with it.
    if (!folder->parent())
        folder->moveToThread(&m_syncThread);
    if (!m_folderModel->addSyncFolder(folder)) {
        qDebug().noquote() << "takeOverFollowedFolder: the folder list refused" << folder->getPath();
        delete folder;
        return;
    }
    if (m_tabControllerSynced)
        m_tabControllerSynced->onStartSyncFolder(folder);
}

FollowWebshareDialog* SyncManager::ensureWebshareInviteDialog()
{
    if (!m_followDialogFavorites) {
        // Kept apart from m_followDialog, so an incoming invitation does not disturb a share the
        // user is entering there.
        m_followDialogFavorites
            = new FollowWebshareDialog(&m_user, &m_client, m_folderModel, m_syncController, false, nullptr);
        m_teardown.dialogs << m_followDialogFavorites.data();
        connect(m_followDialogFavorites, &QDialog::accepted, this, &SyncManager::onWebshareInviteAccepted);
        connect(m_followDialogFavorites, &FollowWebshareDialog::folderAdded, this,
            qOverload<SyncFolder*>(&SyncManager::onFolderAdded));
        m_followDialogFavorites->setModal(false);
    }
    return m_followDialogFavorites;
}

void SyncManager::onNewWebShareInvites(WebShareInviteType invites)
{
    // The invitations all go to one dialog: three of them give three newInvite calls on the same
    // window, and takeOverFollowedFolder calls nextInvite after each folder it takes from there.
    for (const Utility::WebShareInvite& invite : qAsConst(invites))
        onNewWebShareInvite(invite);
}

void SyncManager::onNewWebShareInvite(Utility::WebShareInvite invite)
{
    FollowWebshareDialog* dialog = ensureWebshareInviteDialog();
    dialog->setModal(false);
    FocuserMac(dialog).show();
    dialog->newInvite(invite);
}

void SyncManager::onNotificationClicked(QString folderPath)
{
    // The folder may be gone by the time the bubble is clicked. isDir is false for a path that
    // does not exist as well as for a plain file, and then nothing is opened.
    if (folderPath.isEmpty() || !QFileInfo(folderPath).isDir())
        return;
    qDebug().noquote() << "notification bubble, open: " + folderPath;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folderPath));
}
