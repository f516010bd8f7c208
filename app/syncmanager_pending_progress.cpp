/*
 * Accepts a group of SyncManager slot calls without acting on them: the arguments are marked as
 * unused and one debug line names the slot reached. No member, widget or sync state changes, so
 * the calls can come in any order and as often as they like. Drive and folder pointers are neither
 * read nor kept. setupProgressConnections differs from the rest in that it does not even log.
 */
#include "app/syncmanager.h"

#include "core/clouddrive.h"
#include "sync/syncfolder.h"

#include <QDebug>

// Reactions of sync progress and status, error reporting, logout, sleep and wake that are not built yet; each
// only says that it was reached, so every connection of the window already holds.

void SyncManager::updateSpaceLeftProgress() { qDebug() << "updateSpaceLeftProgress: not handled yet"; }

void SyncManager::onFileSizeToBig(CloudDrive* drive, QString path, qint64 size)
{
    // Q_UNUSED merely silences the warning about an unused parameter; the parameters themselves
    // stay, because the signature has to match the declaration in the class.
    Q_UNUSED(drive)
    Q_UNUSED(path)
    Q_UNUSED(size)
    qDebug() << "onFileSizeToBig: not handled yet";
}

void SyncManager::onDriveIsNotFull(CloudDrive* drive)
{
    Q_UNUSED(drive)
    qDebug() << "onDriveIsNotFull: not handled yet";
}

void SyncManager::onDriveIsFull(CloudDrive* drive, SyncFolder* folder)
{
    Q_UNUSED(drive)
    Q_UNUSED(folder)
    qDebug() << "onDriveIsFull: not handled yet";
}

void SyncManager::onDriveIsWriteLocked(CloudDrive* drive, SyncFolder* folder)
{
    Q_UNUSED(drive)
    Q_UNUSED(folder)
    qDebug() << "onDriveIsWriteLocked: not handled yet";
}

void SyncManager::onRemoteFolderNotFound(SyncFolder* folder)
{
    Q_UNUSED(folder)
    qDebug() << "onRemoteFolderNotFound: not handled yet";
}

void SyncManager::onSyncProgress(QString currentTypeStr, QString currentFolder, QString currentFilePath,
    qint64 currentFilesCount, int activeSyncFolders, qint64 totalSyncSize, qint64 totalCompleted, qint64 totalFiles,
    qint64 totalFilesRemaining, qint64 analyzedFolderCount, qint64 totalFolderCount, qint64 currentFilesCompleted,
    qint64 currentFilesTotal, qint64 syncSpeed, int requestType)
{
    // Nine of the qint64 parameters stand side by side, from totalSyncSize to syncSpeed. Two of
    // them swapped in a caller or in the declaration would still compile, so their order has to be
    // checked by eye.
    Q_UNUSED(currentTypeStr)
    Q_UNUSED(currentFolder)
    Q_UNUSED(currentFilePath)
    Q_UNUSED(currentFilesCount)
    Q_UNUSED(activeSyncFolders)
    Q_UNUSED(totalSyncSize)
    Q_UNUSED(totalCompleted)
    Q_UNUSED(totalFiles)
    Q_UNUSED(totalFilesRemaining)
    Q_UNUSED(analyzedFolderCount)
    Q_UNUSED(totalFolderCount)
    Q_UNUSED(currentFilesCompleted)
    Q_UNUSED(currentFilesTotal)
    Q_UNUSED(syncSpeed)
    Q_UNUSED(requestType)
    qDebug() << "onSyncProgress: not handled yet";
}

// Reached from the controller's syncFinished signal, and also directly from onStopComplete when a
// sync stops while the window stays open.
void SyncManager::onSynchronized() { qDebug() << "onSynchronized: not handled yet"; }

void SyncManager::onUpdateFolder(SyncFolder* folder)
{
    Q_UNUSED(folder)
    qDebug() << "onUpdateFolder: not handled yet";
}

void SyncManager::onFavoriteAuthenticationFailure(QString favoriteId, QString errorCode)
{
    Q_UNUSED(favoriteId)
    Q_UNUSED(errorCode)
    qDebug() << "onFavoriteAuthenticationFailure: not handled yet";
}

void SyncManager::onFavoriteNotFound(QString favoriteId)
{
    Q_UNUSED(favoriteId)
    qDebug() << "onFavoriteNotFound: not handled yet";
}

void SyncManager::onTimeElapsed(qint64 elapsed, qint64 remaining)
{
    Q_UNUSED(elapsed)
    Q_UNUSED(remaining)
    qDebug() << "onTimeElapsed: not handled yet";
}

void SyncManager::onTimeElapsedTimeout() { qDebug() << "onTimeElapsedTimeout: not handled yet"; }

void SyncManager::onFailedUploads(QString folderPath, QString description)
{
    Q_UNUSED(folderPath)
    Q_UNUSED(description)
    qDebug() << "onFailedUploads: not handled yet";
}

// onStopComplete calls this directly when a logout was waiting for the sync to stop, so the
// logoutComplete signal is not the one way in.
void SyncManager::onLogoutComplete() { qDebug() << "onLogoutComplete: not handled yet"; }

// Arrives through a queued connection, so the poll thread does not wait for it, unlike the report
// of a lost connection.
void SyncManager::onInternetConnectionUp() { qDebug() << "onInternetConnectionUp: not handled yet"; }

void SyncManager::onPowerBroadCast() { qDebug() << "onPowerBroadCast: not handled yet"; }

void SyncManager::onLogoutNow() { qDebug() << "onLogoutNow: not handled yet"; }

void SyncManager::onCategorySizeChanged(Utility::FileCategory category, qint64 size)
{
    Q_UNUSED(category)
    Q_UNUSED(size)
    qDebug() << "onCategorySizeChanged: not handled yet";
}

void SyncManager::onPopServiceMessageRecieved(QString message)
{
    Q_UNUSED(message)
    qDebug() << "onPopServiceMessageRecieved: not handled yet";
}

void SyncManager::onTrayViewSync() { qDebug() << "onTrayViewSync: not handled yet"; }

void SyncManager::onExecuteSyncNow(int mode)
{
    Q_UNUSED(mode)
    qDebug() << "onExecuteSyncNow: not handled yet";
}

// An empty body: calling it creates no object and makes no connection.
void SyncManager::setupProgressConnections() { }
