/*
 * Keeps a folder object and its database row in step. Most setters share one pattern: return if
 * the folder is null or the value is unchanged, change the object, update the matching column by
 * the row's id, and, when that update reports false, insert the whole folder through
 * addSyncFolder. The object changes first so that such an insert already carries the new value.
 * The setters return nothing, so a failed insert is not reported to their callers.
 */
#include "sync/syncfoldermanager.h"

#include "core/cloudprofile.h"
#include "store/snapshot.h"
#include "store/snapshotentrymanager.h"
#include "store/syncfolderdbfacade.h"

#include <QDebug>
#include <QDir>

// A row needs a local path and a folder of this device. Followed favourites are never stored, and
// any other favourite only once it has its id.
bool SyncFolderManager::isStorable(const SyncFolder* folder)
{
    if (!folder || folder->getPath().isEmpty() || folder->isOtherDeviceFolder())
        return false;
    if (folder->getFolderType() == SyncFolder::FollowedFavoriteFolder)
        return false;
    return !(folder->isFavoriteFolder() && folder->getFavoriteId().isEmpty());
}

bool SyncFolderManager::addSyncFolder(SyncFolder* folder)
{
    if (!folder)
        return false;
    // isStorable would turn this folder away too; testing it first lets the refusal be logged.
    if (folder->getFolderType() == SyncFolder::FollowedFavoriteFolder) {
        qDebug().noquote() << QStringLiteral("SyncFolderManager::addSyncFolder: not storing the followed favourite ")
                + folder->getVellumoPath();
        return false;
    }
    if (!isStorable(folder))
        return false;
    // The row is filed under the user id the profile holds at this moment, so that must be set
    // before folders are added.
    return SyncFolderDBFacade::insertInSFTable(folder, CloudProfile::getInstance()->getProperty(CloudProfile::userid));
}

// The id is not compared with the present one, so setting the same id again repeats the writes.
// Without a snapshot only the row is updated.
void SyncFolderManager::setFolderId(SyncFolder* folder, const QString& id)
{
    if (!folder || id.isEmpty())
        return;
    Snapshot* snapshot = folder->getSnapshot();
    // The stored tree is found by the root's current id, so it moves before the snapshot takes the new one.
    if (snapshot)
        SnapshotEntryManager::updateRootId(snapshot->getRoot(), id);
    if (snapshot)
        snapshot->setFolderId(id);
    // False is taken to mean that no row was there to update, so the folder is inserted instead.
    // The setters below use the same fallback.
    if (!SyncFolderDBFacade::updateFolderIdInSFTable(folder->getDBId(), id))
        addSyncFolder(folder);
}

void SyncFolderManager::setName(SyncFolder* folder, const QString& name)
{
    // An empty name is ignored, so a name cannot be cleared this way. The same goes for the paths,
    // ids and sharing user below.
    if (!folder || name.isEmpty() || name == folder->getName())
        return;
    folder->setName(name);
    if (!SyncFolderDBFacade::updateNameInSFTable(folder->getDBId(), name))
        addSyncFolder(folder);
}

void SyncFolderManager::setLocalPath(SyncFolder* folder, const QString& path)
{
    if (!folder || path.isEmpty() || path == folder->getPath())
        return;
    folder->setPath(path);
    if (!SyncFolderDBFacade::updateLocalPathInSFTable(folder->getDBId(), path))
        addSyncFolder(folder);
}

void SyncFolderManager::setCloudPath(SyncFolder* folder, const QString& path)
{
    if (!folder || path.isEmpty() || path == folder->getVellumoPath())
        return;
    folder->setVellumoPath(path);
    if (!SyncFolderDBFacade::updateCloudPathInSFTable(folder->getDBId(), path))
        addSyncFolder(folder);
}

void SyncFolderManager::setCreated(SyncFolder* folder, const QDateTime& time)
{
    // The creation time lives in the snapshot, so a folder without one has nowhere to keep it and
    // its row is left alone.
    Snapshot* snapshot = folder ? folder->getSnapshot() : nullptr;
    if (!snapshot || time == snapshot->getCreated())
        return;
    snapshot->setCreated(time);
    if (!SyncFolderDBFacade::updateCreatedIdInSFTable(folder->getDBId(), time))
        addSyncFolder(folder);
}

void SyncFolderManager::setSpecialFlags(SyncFolder* folder, bool encrypt, bool compress)
{
    // The two flags are stored together, so a change in either one writes both.
    if (!folder || (encrypt == folder->Encrypt() && compress == folder->Compress()))
        return;
    folder->setEncrypt(encrypt);
    folder->setCompress(compress);
    if (!SyncFolderDBFacade::updateSpecialFlagsInSFTable(folder->getDBId(), encrypt, compress))
        addSyncFolder(folder);
}

void SyncFolderManager::setInactivated(SyncFolder* folder, bool inactivated)
{
    if (!folder || inactivated == folder->isInactivated())
        return;
    folder->setInactivated(inactivated);
    if (!SyncFolderDBFacade::updateInactivatedInSFTable(folder->getDBId(), inactivated))
        addSyncFolder(folder);
}

void SyncFolderManager::setFolderMode(SyncFolder* folder, SyncFolder::FolderMode mode)
{
    if (!folder || mode == folder->getFolderMode())
        return;
    // The folder may refuse a mode. The row is then left alone, so that it does not claim a mode
    // the folder does not have.
    if (!folder->setFolderMode(mode)) {
        qDebug().noquote() << QStringLiteral("SyncFolderManager::setFolderMode: the folder kept its mode: ")
                + folder->getName();
        return;
    }
    // Writes the mode read back from the folder, not the one asked for, so the row matches what
    // the folder holds.
    if (!SyncFolderDBFacade::updateFolderModeInSFTable(folder->getDBId(), folder->getFolderMode()))
        addSyncFolder(folder);
}

void SyncFolderManager::setFolderMethod(SyncFolder* folder, SyncFolder::FolderMethod method)
{
    if (!folder || method == folder->getFolderMethod())
        return;
    folder->setFolderMethod(method);
    if (!SyncFolderDBFacade::updateFolderMethodInSFTable(folder->getDBId(), method))
        addSyncFolder(folder);
}

void SyncFolderManager::setFolderType(SyncFolder* folder, SyncFolder::FolderType type)
{
    if (!folder || type == folder->getFolderType())
        return;
    folder->setFolderType(type);
    if (!SyncFolderDBFacade::updateFolderTypeIdInSFTable(folder->getDBId(), type))
        addSyncFolder(folder);
}

void SyncFolderManager::setFavoriteType(SyncFolder* folder, SyncFolder::FavoriteType type)
{
    if (!folder || !folder->isFavoriteFolder() || type == folder->getFavoriteType())
        return;
    // Must be taken before the share type is set, since that call can change the mode as well.
    const SyncFolder::FolderMode modeBefore = folder->getFolderMode();
    folder->setFavoriteType(type);
    // If the row is missing, the insert stores the new mode along with the type, so the separate
    // mode update is skipped.
    if (!SyncFolderDBFacade::updateFavoriteTypeInFavTable(folder->getFavoriteId(), type, folder->getDBId())) {
        addSyncFolder(folder);
        return;
    }
    // A share that became read-only switched the folder to download: the row follows the folder.
    if (folder->getFolderMode() != modeBefore)
        SyncFolderDBFacade::updateFolderModeInSFTable(folder->getDBId(), folder->getFolderMode());
}

void SyncFolderManager::setFavoriteId(SyncFolder* folder, const QString& id)
{
    if (!folder || id.isEmpty() || !folder->isFavoriteFolder() || id == folder->getFavoriteId())
        return;
    folder->setFavoriteId(id);
    if (!SyncFolderDBFacade::updateFavoriteIdInSFTable(folder->getDBId(), id))
        addSyncFolder(folder);
}

void SyncFolderManager::setWebShareId(SyncFolder* folder, const QString& id)
{
    if (!folder || id.isEmpty() || !folder->isFavoriteFolder() || id == folder->getWebShareId())
        return;
    folder->setWebShareId(id);
    // The share's row is addressed by favourite id as well as folder id, so setFavoriteId belongs
    // before this call. With an empty favourite id the fallback insert stores nothing, because
    // isStorable rejects the folder.
    if (!SyncFolderDBFacade::updateFavoriteWebshareIdInFavTable(folder->getFavoriteId(), id, folder->getDBId()))
        addSyncFolder(folder);
}

void SyncFolderManager::setFavoriteSharingUser(SyncFolder* folder, const QString& user)
{
    if (!folder || user.isEmpty() || !folder->isFavoriteFolder() || user == folder->getFavoriteSharingUser())
        return;
    folder->setFavoriteSharingUser(user);
    if (!SyncFolderDBFacade::updateFavoriteShareUsernameInFavTable(folder->getFavoriteId(), user, folder->getDBId()))
        addSyncFolder(folder);
}

void SyncFolderManager::updateSyncFolder(SyncFolder* folder, const QString& newLocalPath)
{
    if (!folder || folder->isOtherDeviceFolder())
        return;
    // The folder still holds its old path during this call and the new one is passed beside it;
    // the object moves only afterwards.
    if (!SyncFolderDBFacade::updateSyncFolder(folder, newLocalPath))
        addSyncFolder(folder);
    // The path is converted to forward slashes before comparing, so on Windows "C:\a" and "C:/a"
    // count as the same path and the folder is not set again.
    if (!newLocalPath.isEmpty() && QDir::fromNativeSeparators(newLocalPath) != folder->getPath())
        folder->setPath(newLocalPath);
}

// Only the stored row is removed. The object is neither changed nor deleted here and stays with
// the caller.
void SyncFolderManager::removeSyncFolder(SyncFolder* folder)
{
    if (!folder)
        return;
    SyncFolderDBFacade::deleteSFInDb(folder->getDBId());
}
