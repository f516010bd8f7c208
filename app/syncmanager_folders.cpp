/*
 * Adds the sync folders a user picks and keeps them from overlapping. onAddFolder runs the picker,
 * lets validateAddSyncFolder settle conflicts with existing folders, and offers the new folder to
 * m_folderModel. An accepted folder goes through onFolderAdded to onNewSyncFolder, which moves it
 * to the sync thread, starts it if it is hot-synced, requests a configuration upload and may offer
 * sharing. The check has to precede the adding, since it can remove older folders to make room.
 */
#include "app/syncmanager.h"

#include "app/displaynames.h"
#include "app/ui_syncmanager.h"
#include "config/configurationmanager.h"
#include "core/pathnesting.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "ui/dialogs/selectfolderdialog.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/tabcontroller.h"

#include <QDebug>
#include <QMessageBox>
#include <QTabWidget>

namespace {

const QString favoritesPrefix = QStringLiteral("Favorites://");

}

void SyncManager::onAddFolder(QString sourceFolder)
{
    SelectFolderDialog dialog(2, &m_client, &m_user, sourceFolder, QString(), m_language, this);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.activateWindow();
    dialog.raise();
    if (dialog.run() != QDialog::Accepted)
        return;
    const QString localPath = dialog.getLocalPath(true);
    const QString remotePath = dialog.getRemotePath();
    const bool followed = dialog.onIsFavoriteFolder();
    // The picker already names a followed share below its "Favorites://" root.
    const QString followedPath = remotePath.startsWith(favoritesPrefix) ? remotePath : favoritesPrefix + remotePath;
    if (!validateAddSyncFolder(localPath, followed ? followedPath : DisplayNames::lastSegment(remotePath), false))
        return;

    SyncFolder* folder = nullptr;
    if (followed) {
        // A followed share carries ids and a sharing user that the path-based addSyncFolder
        // doesn't take, so it is built here. It belongs to this method until the model accepts it,
        // hence the delete when the model returns null.
        auto* share = new SyncFolder(localPath, followedPath);
        share->setFolderNotSyncedToXml(true);
        share->setFolderType(SyncFolder::FavoriteFolder);
        share->setFavoriteId(dialog.getFavoriteid());
        share->setWebShareId(dialog.getWebShareId());
        share->setFavoriteSharingUser(dialog.getSharingUsername());
        const int type = dialog.getFavoriteType();
        share->setFavoriteType(SyncFolder::FavoriteType(type));
        // Shares of these two types are set to download only; other types keep the mode the
        // constructor gave them.
        if (type == SyncFolder::ReadFavorite || type == SyncFolder::CreateFavorite)
            share->setFolderMode(SyncFolder::DownloadMode);
        folder = m_folderModel->addSyncFolder(share);
        if (!folder)
            delete share;
    } else {
        folder = m_folderModel->addSyncFolder(localPath, remotePath, false);
    }
    if (!folder) {
        qDebug().noquote() << "onAddFolder: the folder list refused" << localPath;
        return;
    }
    onFolderAdded(folder);
    showSyncedTab();
    onTrayShow();
}

// Returns false when a rule forbids the path or the user declines to replace a folder. Each
// accepted question removes a folder at once, so a false result can follow after earlier folders
// have already gone.
bool SyncManager::validateAddSyncFolder(QString localPath, QString cloudPath, bool isFavorite)
{
    Q_UNUSED(cloudPath)
    const QString textInside = tr("You can't have a sync folder within a sync folder.\nDo you want to remove the "
                                  "previous folder and make this the sync folder instead?");
    const QString textAround = tr("You can't have a sync folder within a sync folder.\n Do you want to remove the "
                                  "underlying folder and make this the sync folder instead?");
    // Nesting is decided by whole path components, so look-alike names and deeper levels are judged alike.
    for (int i = 0; i < m_user.getFolderCount();) {
        SyncFolder* folder = m_user.getFolder(i);
        const QString path = folder ? folder->getPath() : QString();
        // A missing folder or an empty path has no place on disk that could overlap.
        if (path.isEmpty()) {
            ++i;
            continue;
        }
        const bool root = folder->getFolderType() == SyncFolder::VellumoRootFolder;
        // True when exactly one of the two is a favorite. Such pairs are spared the duplicate and
        // nesting checks, but the rules for the root folder below still apply to them.
        const bool otherKind = (folder->getFolderType() == SyncFolder::FavoriteFolder) != isFavorite;
        QString question;
        // Against an existing /home/demo/Docs, the new path /home/demo/Docs is the same,
        // /home/demo/Docs/Work lies inside it, /home/demo lies around it, and /home/demo/Docs2 is
        // unrelated.
        if (PathNesting::isSame(path, localPath)) {
            if (root) {
                Utility::showMessageBox(
                    tr("Vellumo folder error"), tr("You can't have two Vellumo Syncfolders"), QString(), false);
                return false;
            }
            if (!otherKind) {
                Utility::showMessageBox(tr("Error while adding folder"),
                    tr("You can't have two Syncfolders with the same path"), QString(), false);
                return false;
            }
        } else if (PathNesting::isInside(localPath, path)) {
            if (root) {
                Utility::showMessageBox(tr("Vellumo folder error"),
                    tr("You can't have a sync folder within the Vellumo folder"), QString(), false);
                return false;
            }
            if (!otherKind)
                question = textInside;
        } else if (PathNesting::isInside(path, localPath)) {
            // Only a root folder named "Vellumo" is refused outright; a root with another name
            // leads to the question, like an ordinary folder.
            if (root && folder->getName() == QLatin1String("Vellumo")) {
                Utility::showMessageBox(tr("Vellumo folder error"),
                    tr("You can't have the Vellumo folder within a sync folder"), QString(), false);
                return false;
            }
            if (!otherKind)
                question = textAround;
        }
        // Unrelated and exempt folders end nothing: a later folder may still overlap.
        if (question.isEmpty()) {
            ++i;
            continue;
        }
        // Without a sync controller the old folder can't be removed, so even a yes ends in
        // refusal.
        if (!Utility::showMessageBox(tr("Error with sync folder"), question, QString(), true) || !m_syncController)
            return false;
        m_syncController->RemoveFolder(folder);
        // The removal takes the folder out of the list, so the same index now holds the next one; a list that kept
        // it must not make the walk ask about it for ever.
        if (i < m_user.getFolderCount() && m_user.getFolder(i) == folder)
            ++i;
    }
    return true;
}

void SyncManager::onSyncFolderRemoved(QString cloudPath, QString id)
{
    if (ConfigurationManager* manager = configurationManager())
        manager->checkConfigFiles(nullptr, cloudPath, id);
}

void SyncManager::onFolderAdded(SyncFolder* folder)
{
    // The configuration manager's signal carries its own flag (always true); reached through this one-argument
    // slot, its folders must not be offered for sharing either.
    onNewSyncFolder(folder, qobject_cast<ConfigurationManager*>(sender()) != nullptr);
}

// Accepts null and does nothing then. A folder that has a parent, or is already on the sync
// thread, isn't moved: Qt refuses the first and the second needs no move.
void SyncManager::onNewSyncFolder(SyncFolder* folder, bool alreadyShared)
{
    if (!folder)
        return;
    // Every sync folder lives on the sync thread.
    if (folder->thread() != &m_syncThread && !folder->parent())
        folder->moveToThread(&m_syncThread);
    if (folder->getFolderMethod() == SyncFolder::HotsyncMethod && m_tabControllerSynced)
        m_tabControllerSynced->onStartSyncFolder(folder);
    if (ConfigurationManager* manager = configurationManager())
        manager->executeUploadConfigFile();
    if (folder->getFolderType() == SyncFolder::FavoriteFolder || alreadyShared)
        return;
    // The question waits for an answer, so the move, the start and the upload request all come
    // before it.
    if (Utility::showShareQuestion(folder->getName()) == QMessageBox::Yes)
        onShareFolder(folder->getPath());
}
