/*
 * Answers the slots of folder, account and tray actions with one debug line each and changes no
 * state, so their order and number do not matter. The one exception is setupFolderConnections,
 * which is empty and does not even log. A line in the debug output therefore proves that the
 * signal arrived, while its arguments are not recorded there.
 */
#include "app/syncmanager.h"

#include "core/clouddrive.h"
#include "sync/syncfolder.h"

#include <QDebug>

// Reactions of adding folders, sharing and following, options, account creation, tray and web actions that are not
// built yet; each only says that it was reached, so every connection of the window already holds.

void SyncManager::onMigratingToDatabase(bool migrating)
{
    Q_UNUSED(migrating)
    qDebug() << "onMigratingToDatabase: not handled yet";
}

// The debug line names neither path nor id, so several removals in a row look alike in the output.
void SyncManager::onSyncFolderRemoved(QString cloudPath, QString id)
{
    Q_UNUSED(cloudPath)
    Q_UNUSED(id)
    qDebug() << "onSyncFolderRemoved: not handled yet";
}

// The invites are passed by value and dropped on return; nothing remembers that they came.
void SyncManager::onNewWebShareInvites(WebShareInviteType invites)
{
    Q_UNUSED(invites)
    qDebug() << "onNewWebShareInvites: not handled yet";
}

void SyncManager::onNotificationClicked(QString folderPath)
{
    Q_UNUSED(folderPath)
    qDebug() << "onNotificationClicked: not handled yet";
}

void SyncManager::onAbout() { qDebug() << "onAbout: not handled yet"; }

void SyncManager::onOptions() { qDebug() << "onOptions: not handled yet"; }

void SyncManager::onOpenWebsite() { qDebug() << "onOpenWebsite: not handled yet"; }

void SyncManager::onBuyStorage() { qDebug() << "onBuyStorage: not handled yet"; }

void SyncManager::onSignup() { qDebug() << "onSignup: not handled yet"; }

void SyncManager::onPasswordRecover() { qDebug() << "onPasswordRecover: not handled yet"; }

void SyncManager::onCAFEditingFinished() { qDebug() << "onCAFEditingFinished: not handled yet"; }

void SyncManager::onCALEditingFinished() { qDebug() << "onCALEditingFinished: not handled yet"; }

void SyncManager::onCAEEditingFinished() { qDebug() << "onCAEEditingFinished: not handled yet"; }

void SyncManager::onCAPEditingFinished() { qDebug() << "onCAPEditingFinished: not handled yet"; }

void SyncManager::onCARPEditingFinished() { qDebug() << "onCARPEditingFinished: not handled yet"; }

void SyncManager::onCAUEditingFinished() { qDebug() << "onCAUEditingFinished: not handled yet"; }

void SyncManager::onCreateAccountCancel() { qDebug() << "onCreateAccountCancel: not handled yet"; }

void SyncManager::onCAAgreement() { qDebug() << "onCAAgreement: not handled yet"; }

// The agreement's link comes from the sender, so this slot holds no address of its own.
void SyncManager::onCAShowAgreement(QString link)
{
    Q_UNUSED(link)
    qDebug() << "onCAShowAgreement: not handled yet";
}

void SyncManager::onCreateAccountNow() { qDebug() << "onCreateAccountNow: not handled yet"; }

void SyncManager::onVerifyUsernameSuccess() { qDebug() << "onVerifyUsernameSuccess: not handled yet"; }

// With both flags false the name was refused for some reason other than a lost connection or an
// occupied name.
void SyncManager::onVerifyUsernameFailed(bool internetConnectionLost, bool occupied)
{
    Q_UNUSED(internetConnectionLost)
    Q_UNUSED(occupied)
    qDebug() << "onVerifyUsernameFailed: not handled yet";
}

// The enum comes from QSystemTrayIcon, so the signature fits that class's activated signal
// directly.
void SyncManager::onTrayActivation(QSystemTrayIcon::ActivationReason reason)
{
    Q_UNUSED(reason)
    qDebug() << "onTrayActivation: not handled yet";
}

void SyncManager::onTrayAddFolder() { qDebug() << "onTrayAddFolder: not handled yet"; }

void SyncManager::onTrayOptions() { qDebug() << "onTrayOptions: not handled yet"; }

void SyncManager::onTrayShareFolder() { qDebug() << "onTrayShareFolder: not handled yet"; }

void SyncManager::onTrayFollowWebshare() { qDebug() << "onTrayFollowWebshare: not handled yet"; }

// The folder is not dereferenced, so a null pointer passes unnoticed.
void SyncManager::onFolderAdded(SyncFolder* folder)
{
    Q_UNUSED(folder)
    qDebug() << "onFolderAdded: not handled yet";
}

// Connects nothing: calling it once or repeatedly has the same effect, and a caller cannot rely on
// any folder signal being wired afterwards.
void SyncManager::setupFolderConnections() { }
