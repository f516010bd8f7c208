// FollowWebshareDialog: synchronising a followed folder into a local folder.
#include "ui/share/followwebsharedialog.h"

#include "core/pathnesting.h"
#include "store/favoriterejdbmanager.h"
#include "store/snapshot.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "sync/syncfoldermanager.h"
#include "ui/share/ui_followwebsharedialog.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/prompt.h"

#include <QDebug>
#include <QDir>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {

// Ends in a slash so that a picture's file name can be appended directly.
const QString iconFolder = QStringLiteral(":/vellumo/resources/Icons for Vellumo/");
// validateAddSyncFolder compares this both with the cloud name being added and with the names of
// folders already in the list.
const QString vellumoName = QStringLiteral("Vellumo");

}

// The documents location is looked up on the first call and kept in the static for the rest of the
// run.
QString FollowWebshareDialog::defaultParentFolder()
{
    static const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

void FollowWebshareDialog::forgetNewSyncFolder()
{
    // Nothing else refers to a prepared folder that was not handed over.
    delete m_newSyncFolder;
    // Cleared so that a second call deletes null, which does nothing. acceptSync clears the
    // pointer itself when it hands a folder over, so a folder in the list is not deleted from
    // here.
    m_newSyncFolder = nullptr;
}

// Prepares the folder that acceptSync may add later and fills the page with texts for the share's
// type. Nothing is put into the user's folder list yet, and a folder left from an earlier call is
// dropped first.
void FollowWebshareDialog::onSyncFolderCreate(const QString& name, const QString& favoriteId, const QString& webShareId,
    const QString& folderId, const QString& sharingUser, SyncFolder::FavoriteType type)
{
    forgetNewSyncFolder();
    QString typeName = tr("ZozEdeda");
    QString description
        = tr("ZozEdeda\nYou can view its content and receive updates of files and folders on your computer.");
    QString picture;

    m_chosenParent = defaultParentFolder();
    // A share's name is another user's text: it may name a sub-folder, never a way out of the parent.
    const QString subFolder = Utility::safeLocalPath(m_chosenParent, name);
    // An empty result means the name cannot serve as a sub-folder. With the parent
    // /home/me/Documents, the name "Photos" leads to /home/me/Documents/Photos, while an unusable
    // name leaves /home/me/Documents itself as the target.
    const bool safeName = !subFolder.isEmpty();
    const QString localPath = safeName ? subFolder : m_chosenParent;

    m_newSyncFolder = new SyncFolder(localPath, QStringLiteral("Favorites://") + name, favoriteId, type);
    if (type == SyncFolder::ReadFavorite || type == SyncFolder::CreateFavorite)
        m_newSyncFolder->setFolderMode(SyncFolder::DownloadMode);
    if (type == SyncFolder::UpdateFavorite) {
        description = tr("Collaboration\nCollaborate with friends and have add, delete, and edit access to files and "
                         "folders.\nAnyone who follows this ZozEdeda can work together.");
        typeName = tr("Collaborate");
        m_newSyncFolder->setFolderMode(SyncFolder::BidirectionalMode);
        picture = iconFolder + QStringLiteral("folder_FavCollabB128.png");
    } else if (type == SyncFolder::CreateFavorite) {
        description = tr("ZozEdeda+\nYou can view its content and receive updates of files and folders on your "
                         "computer.\nYou can add files, but not change files in the ZozEdeda.");
        typeName = tr("ZozEdeda+");
        picture = iconFolder + QStringLiteral("folder_favplusB128.png");
        // Replaces the DownloadMode set above for this type, because files the user adds here have
        // to go up as well.
        m_newSyncFolder->setFolderMode(SyncFolder::BidirectionalMode);
    } else {
        picture = iconFolder + QStringLiteral("folder_favD128.png");
    }
    m_newSyncFolder->setFavoriteSharingUser(sharingUser);
    m_newSyncFolder->getSnapshot()->setFolderId(folderId);
    m_newSyncFolder->setWebShareId(webShareId);

    m_ui->lblFavoriteName->setText(name);
    m_ui->lblFavoriteType->setText(typeName);
    setWindowTitle(tr("Sync ZozEdeda"));
    m_ui->lblSyncFavText->setText(tr("Do you want to sync '%1'?").arg(name));
    QString shown = QString::fromLatin1(name.toLatin1());
    // A single & in a check box's text marks a shortcut key, so "Salt & Pepper" must be passed as
    // "Salt && Pepper" to be shown as written.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    m_ui->toggleName->setText(tr("Create folder called '%1'").arg(shown));
    m_ui->toggleName->setChecked(safeName);
    // Without a usable name there is no sub-folder to offer, so the box is off and cannot be
    // ticked.
    m_ui->toggleName->setEnabled(safeName);
    m_ui->lblWebshareHelp->setToolTip(description);
    m_ui->lblFolder->setPixmap(picture.isEmpty() ? QPixmap() : QPixmap(picture));
    activateAllInputUI();
    changePage(PageDone);
}

// Derives the target from m_chosenParent and the check box, then writes the same text to the field
// and to the prepared folder, so acceptSync works on exactly the path the user sees.
void FollowWebshareDialog::setSyncPath()
{
    if (!m_newSyncFolder)
        return;
    QString path = m_chosenParent;
    if (m_ui->toggleName->isChecked()) {
        // The name is checked against the parent chosen now, which may differ from the one it was
        // first checked against. An empty result falls back to the parent.
        const QString subFolder = Utility::safeLocalPath(m_chosenParent, m_newSyncFolder->getName());
        if (!subFolder.isEmpty())
            path = subFolder;
    }
    path = QDir::toNativeSeparators(path);
    m_ui->txtLocalPath->setText(path);
    m_newSyncFolder->setPath(path);
}

void FollowWebshareDialog::onBtnBrowseLocal()
{
    Prompt::Question question;
    question.kind = Prompt::Folder;
    question.parent = this;
    question.title = tr("Choose Directory");
    question.value = m_chosenParent;
    question.options = QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks;
    const Prompt::Answer answer = Prompt::ask(question);
    // Cancelling keeps the earlier parent and path.
    if (!answer.accepted || answer.paths.isEmpty())
        return;
    m_chosenParent = answer.paths.first();
    setSyncPath();
}

// Adds the prepared folder, or moves its share data into a folder with the same cloud path. Each
// early return keeps m_newSyncFolder, so the user can pick another path and accept again.
void FollowWebshareDialog::acceptSync()
{
    if (!m_newSyncFolder)
        return;
    const QString localPath = m_newSyncFolder->getPath();
    if (!validateAddSyncFolder(localPath, m_newSyncFolder->getName(), true))
        return;
    // A folder that does not exist yet lists no entries, so no merge question is asked for it.
    const QStringList entries = QDir(localPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    if (!entries.isEmpty()) {
        Prompt::Question question;
        question.title = tr("Local folder is not empty, merge?\n");
        question.text = tr("Chosen local folder: %1\nThe chosen local folder is not empty,\ndo you want to merge with "
                           "the existing one?")
                            .arg(localPath);
        question.buttons = QMessageBox::Yes | QMessageBox::No;
        question.styled = true;
        if (Prompt::ask(question).button != QMessageBox::Yes) {
            // Choosing a new path does not accept it; the user has to confirm again, and the new
            // path then passes the same checks.
            onBtnBrowseLocal();
            return;
        }
    }

    SyncFolder* existing = nullptr;
    // The cloud path decides whether the share is already in the list, whatever local path that
    // folder has. The loop stops at the first match.
    for (int i = 0; i < m_user->getFolderCount() && !existing; ++i) {
        if (m_user->getFolder(i)->getVellumoPath() == m_newSyncFolder->getVellumoPath())
            existing = m_user->getFolder(i);
    }
    if (existing) {
        {
            // The block keeps the lock to the changes of the existing folder; it is released
            // before the prepared one is deleted.
            QMutexLocker lock(&m_mutex);
            existing->setFolderState(SyncFolder::STATE_IDLE);
            // Marking a folder as this device's inactivates it, so that comes first.
            existing->setOtherDeviceFolder(false);
            existing->setInactivated(false);
            existing->setOtherDeviceOwner(QString());
            existing->setFolderNotSyncedToXml(true);
            existing->setFavoriteId(m_newSyncFolder->getFavoriteId());
            existing->setWebShareId(m_newSyncFolder->getWebShareId());
            existing->setFavoriteSharingUser(m_newSyncFolder->getFavoriteSharingUser());
            existing->setFavoriteType(m_newSyncFolder->getFavoriteType());
            SyncFolderManager::updateSyncFolder(existing, localPath);
        }
        // Its share data now lives in the existing folder, so the prepared object has no further
        // use.
        forgetNewSyncFolder();
    } else {
        // Like every folder this device gets, unconfirmed until a fetched device document lists it: a document
        // read before this device uploads its own must not remove it.
        m_newSyncFolder->setFolderNotSyncedToXml(true);
        // Without a folder model the add counts as refused, and the prepared folder stays with the
        // dialog.
        if (m_folderModel && m_folderModel->addSyncFolder(m_newSyncFolder)) {
            SyncFolder* added = m_newSyncFolder;
            // Cleared before the signal goes out, so that nothing run from folderAdded can delete
            // the folder through forgetNewSyncFolder.
            m_newSyncFolder = nullptr;
            emit folderAdded(added);
        } else {
            qWarning().noquote() << "FollowWebshareDialog: the folder list refused" << localPath;
            return;
        }
    }
    // Recorded on acceptance as well as in declineSync, although the function's name speaks of
    // rejection only.
    FavoriteRejDBManager::insertRejectedFavorite(m_followedFavorite);
    // The dialog closes only when no further invite takes its place.
    if (!nextInvite())
        accept();
}

void FollowWebshareDialog::declineSync()
{
    FavoriteRejDBManager::insertRejectedFavorite(m_followedFavorite);
    if (!nextInvite())
        reject();
}

// Compares the new path with the folders in the list. The same path is refused, and a nested one
// may need the user's consent to remove the folder in the way.
bool FollowWebshareDialog::validateAddSyncFolder(QString localFolder, QString cloudName, bool favorite)
{
    // Turns the native separators written by setSyncPath back into slashes before the path is
    // compared.
    const QString local = QDir::fromNativeSeparators(localFolder);
    for (int i = 0; i < m_user->getFolderCount(); ++i) {
        SyncFolder* folder = m_user->getFolder(i);
        const QString folderPath = folder->getPath();
        qDebug().noquote() << "CloudFolderPath" << folderPath;
        const bool favoriteFolder = folder->getFolderType() == SyncFolder::FavoriteFolder;
        // With favorite true, as acceptSync passes it, an ordinary sync folder is exempt from the
        // removal question while another followed folder is not, unless it belongs to another
        // device.
        const bool exempt = favoriteFolder != favorite || folder->isOtherDeviceFolder();
        if (PathNesting::isSame(folderPath, local)) {
            if (cloudName == vellumoName)
                return Utility::showMessageBox(
                    tr("Vellumo folder error"), tr("You can't have two Vellumo Syncfolders"), QString(), false);
            // Another device's folder has no place here; any other kind of folder would share the directory, and
            // the user's own files would go into someone else's share.
            if (folder->isOtherDeviceFolder())
                continue;
            return Utility::showMessageBox(tr("Error while adding folder"),
                tr("You can't have two Syncfolders with the same path"), QString(), false);
        }
        QString question;
        // The new path lies below an existing folder, such as /docs/pics with /docs in the list.
        // The other branch handles the reverse, /docs being added over /docs/pics.
        if (PathNesting::isInside(local, folderPath)) {
            if (folder->getName() == vellumoName)
                return Utility::showMessageBox(tr("Vellumo folder error"),
                    tr("You can't have a sync folder within the Vellumo folder"), QString(), false);
            if (exempt)
                return true;
            question = tr("You can't have a sync folder within a sync folder.\nDo you want to remove the previous "
                          "folder and make this the sync folder instead?");
        } else if (PathNesting::isInside(folderPath, local)) {
            if (folder->getName() == vellumoName && folder->getFolderType() == SyncFolder::VellumoRootFolder)
                return Utility::showMessageBox(tr("Vellumo folder error"),
                    tr("You can't have the Vellumo folder within a sync folder"), QString(), false);
            if (exempt)
                return true;
            question = tr("You can't have a sync folder within a sync folder.\n Do you want to remove the underlying "
                          "folder and make this the sync folder instead?");
        } else {
            continue;
        }
        // Without the user's consent, or without a controller to do the removal, the nesting would
        // remain, so the new folder is turned down.
        if (!Utility::showMessageBox(tr("Error with sync folder"), question, QString(), true) || !m_syncController)
            return false;
        // With three folders, removing the one at index 1 moves the third to index 1; stepping
        // back to 0 lets the loop's ++i visit it. If the folder is still at its place, the index
        // is left alone and the walk cannot get stuck on it.
        m_syncController->RemoveFolder(folder);
        // The removal takes the folder out of the list; the walk goes on with the folder now at its place.
        if (i >= m_user->getFolderCount() || m_user->getFolder(i) != folder)
            --i;
    }
    return true;
}
