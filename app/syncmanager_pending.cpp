/*
 * Gives the window's slots bodies that do nothing but trace: each marks its parameters as used and
 * writes one debug line with its own name. No member is read or written and no slot calls another,
 * so they may arrive in any order and any number of times without changing the program's state.
 * Control returns straight to the sender, which gets no result and no sign of failure. What has to
 * stay fixed is each signature, since the declarations in the class and the connections depend on
 * it.
 */
#include "app/syncmanager.h"

#include "core/clouddrive.h"
#include "sync/syncfolder.h"

#include <QDebug>

// Reactions that the login, progress, error, folder, sharing, options and tray work fill in; until then each
// only says that it was reached, so every connection of the window already holds.

void SyncManager::onMigratingToDatabase(bool migrating)
{
    // Q_UNUSED keeps the compiler from warning about the parameter while its name stays readable
    // in the signature.
    Q_UNUSED(migrating)
    qDebug() << "onMigratingToDatabase: not handled yet";
}

void SyncManager::updateSpaceLeftProgress() { qDebug() << "updateSpaceLeftProgress: not handled yet"; }

// The drive is not dereferenced, so a null pointer makes no difference here. The size is a qint64
// because a file can exceed the 2 GB that a 32-bit int can count.
void SyncManager::onFileSizeToBig(CloudDrive* drive, QString path, qint64 size)
{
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

// Drive first, then folder, the same order as in onDriveIsWriteLocked. Neither pointer is kept, so
// the slot puts no demand on how long the objects live.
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

void SyncManager::onDriveNotFound(SyncFolder* folder)
{
    Q_UNUSED(folder)
    qDebug() << "onDriveNotFound: not handled yet";
}

void SyncManager::onRemoteFolderNotFound(SyncFolder* folder)
{
    Q_UNUSED(folder)
    qDebug() << "onRemoteFolderNotFound: not handled yet";
}

// Fifteen values that are told apart by position alone. The nine from totalSyncSize to syncSpeed
// are all qint64, so swapping two of them in a signal or here still compiles and would merely mix
// up the numbers. Keep the order identical on both sides.
void SyncManager::onSyncProgress(QString currentTypeStr, QString currentFolder, QString currentFilePath,
    qint64 currentFilesCount, int activeSyncFolders, qint64 totalSyncSize, qint64 totalCompleted, qint64 totalFiles,
    qint64 totalFilesRemaining, qint64 analyzedFolderCount, qint64 totalFolderCount, qint64 currentFilesCompleted,
    qint64 currentFilesTotal, qint64 syncSpeed, int requestType)
{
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

// Carries no argument, so a receiver learns that a sync ended but not which folder it concerned or
// how it went.
void SyncManager::onSynchronized() { qDebug() << "onSynchronized: not handled yet"; }

void SyncManager::onUpdateFolder(SyncFolder* folder)
{
    Q_UNUSED(folder)
    qDebug() << "onUpdateFolder: not handled yet";
}

// Leaves the login state and the visible page as they are.
void SyncManager::onAuthenticateFailure() { qDebug() << "onAuthenticateFailure: not handled yet"; }

// Both arguments are strings, the favorite's id before the error code; the compiler cannot notice
// an exchange.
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

// Both times are qint64, the elapsed one first and the remaining one second.
void SyncManager::onTimeElapsed(qint64 elapsed, qint64 remaining)
{
    Q_UNUSED(elapsed)
    Q_UNUSED(remaining)
    qDebug() << "onTimeElapsed: not handled yet";
}

// Has to stay free of parameters: stopElapsedTimeCounter names this slot when it disconnects the
// timeout of m_elapsedTimer.
void SyncManager::onTimeElapsedTimeout() { qDebug() << "onTimeElapsedTimeout: not handled yet"; }

void SyncManager::onFailedUploads(QString folderPath, QString description)
{
    Q_UNUSED(folderPath)
    Q_UNUSED(description)
    qDebug() << "onFailedUploads: not handled yet";
}

// The path comes before the id. Both are strings passed by value, which is cheap because QString
// shares its data until one copy is changed.
void SyncManager::onSyncFolderRemoved(QString cloudPath, QString id)
{
    Q_UNUSED(cloudPath)
    Q_UNUSED(id)
    qDebug() << "onSyncFolderRemoved: not handled yet";
}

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

void SyncManager::onLoadUserSettingsSuccess(bool deviceNameMissing)
{
    Q_UNUSED(deviceNameMissing)
    qDebug() << "onLoadUserSettingsSuccess: not handled yet";
}

// Besides being a slot, this is called directly by the password removal callback in onLogoutNow,
// so it must remain callable without arguments.
void SyncManager::onLogoutComplete() { qDebug() << "onLogoutComplete: not handled yet"; }

void SyncManager::onInternetConnectionUp() { qDebug() << "onInternetConnectionUp: not handled yet"; }

void SyncManager::onSetupComplete(bool complete)
{
    Q_UNUSED(complete)
    qDebug() << "onSetupComplete: not handled yet";
}

void SyncManager::onPowerBroadCast() { qDebug() << "onPowerBroadCast: not handled yet"; }

void SyncManager::onAbout() { qDebug() << "onAbout: not handled yet"; }

void SyncManager::onOptions() { qDebug() << "onOptions: not handled yet"; }

void SyncManager::onLogoutNow() { qDebug() << "onLogoutNow: not handled yet"; }

void SyncManager::onOpenWebsite() { qDebug() << "onOpenWebsite: not handled yet"; }

void SyncManager::onBuyStorage() { qDebug() << "onBuyStorage: not handled yet"; }

void SyncManager::onSignup() { qDebug() << "onSignup: not handled yet"; }

void SyncManager::onPasswordRecover() { qDebug() << "onPasswordRecover: not handled yet"; }

// The index is not checked against the number of tabs, since nothing is looked up with it.
void SyncManager::onSwitchMainTabPage(int index)
{
    Q_UNUSED(index)
    qDebug() << "onSwitchMainTabPage: not handled yet";
}

// The key arrives as a plain int and not as Qt::Key, so any number is accepted.
void SyncManager::onKeyPressedOnLoginScreen(int key)
{
    Q_UNUSED(key)
    qDebug() << "onKeyPressedOnLoginScreen: not handled yet";
}

// This slot and the five after it receive no text: they learn that editing ended, not what was
// typed, and the field itself has to be asked for that.
void SyncManager::onCAFEditingFinished() { qDebug() << "onCAFEditingFinished: not handled yet"; }

void SyncManager::onCALEditingFinished() { qDebug() << "onCALEditingFinished: not handled yet"; }

void SyncManager::onCAEEditingFinished() { qDebug() << "onCAEEditingFinished: not handled yet"; }

void SyncManager::onCAPEditingFinished() { qDebug() << "onCAPEditingFinished: not handled yet"; }

void SyncManager::onCARPEditingFinished() { qDebug() << "onCARPEditingFinished: not handled yet"; }

void SyncManager::onCAUEditingFinished() { qDebug() << "onCAUEditingFinished: not handled yet"; }

void SyncManager::onCreateAccountCancel() { qDebug() << "onCreateAccountCancel: not handled yet"; }

void SyncManager::onCAAgreement() { qDebug() << "onCAAgreement: not handled yet"; }

// The link is neither opened nor checked.
void SyncManager::onCAShowAgreement(QString link)
{
    Q_UNUSED(link)
    qDebug() << "onCAShowAgreement: not handled yet";
}

void SyncManager::onCreateAccountNow() { qDebug() << "onCreateAccountNow: not handled yet"; }

void SyncManager::onVerifyUsernameSuccess() { qDebug() << "onVerifyUsernameSuccess: not handled yet"; }

// Two flags of the same type, the lost connection first and the taken name second; exchanged, they
// would report the wrong cause without a compiler error.
void SyncManager::onVerifyUsernameFailed(bool internetConnectionLost, bool occupied)
{
    Q_UNUSED(internetConnectionLost)
    Q_UNUSED(occupied)
    qDebug() << "onVerifyUsernameFailed: not handled yet";
}

// The size belongs to the one category given with it; neither is added to a total here.
void SyncManager::onCategorySizeChanged(Utility::FileCategory category, qint64 size)
{
    Q_UNUSED(category)
    Q_UNUSED(size)
    qDebug() << "onCategorySizeChanged: not handled yet";
}

void SyncManager::onConnectionStatusChange(int status)
{
    Q_UNUSED(status)
    qDebug() << "onConnectionStatusChange: not handled yet";
}

// The string between the two flags separates them, yet the flags themselves can still be exchanged
// unnoticed.
void SyncManager::onLoginFailed(bool internetConnectionLost, QString errorCode, bool sslError)
{
    Q_UNUSED(internetConnectionLost)
    Q_UNUSED(errorCode)
    Q_UNUSED(sslError)
    qDebug() << "onLoginFailed: not handled yet";
}

// The spelling of this name has to match the declaration and every connection, so it can only be
// changed in all places together.
void SyncManager::onPopServiceMessageRecieved(QString message)
{
    Q_UNUSED(message)
    qDebug() << "onPopServiceMessageRecieved: not handled yet";
}

// Starts no timer, so m_touchLoginTimer may still be null afterwards; onLogoutComplete tests it
// before stopping it.
void SyncManager::startTimerTouchLogin() { qDebug() << "startTimerTouchLogin: not handled yet"; }

void SyncManager::onTourCompleted() { qDebug() << "onTourCompleted: not handled yet"; }

void SyncManager::onFinishWizard() { qDebug() << "onFinishWizard: not handled yet"; }

void SyncManager::onWizardWelcomeFinished() { qDebug() << "onWizardWelcomeFinished: not handled yet"; }

void SyncManager::onWizardUpdate() { qDebug() << "onWizardUpdate: not handled yet"; }

// The path is not looked at, so an empty one or one that does not exist is treated like any other.
// The same holds for the music and movies slots below.
void SyncManager::onCreatePhotosSyncFolder(QString path)
{
    Q_UNUSED(path)
    qDebug() << "onCreatePhotosSyncFolder: not handled yet";
}

void SyncManager::onCreateMusicSyncFolder(QString path)
{
    Q_UNUSED(path)
    qDebug() << "onCreateMusicSyncFolder: not handled yet";
}

void SyncManager::onCreateMoviesSyncFolder(QString path)
{
    Q_UNUSED(path)
    qDebug() << "onCreateMoviesSyncFolder: not handled yet";
}

// Click, double click and context menu are not told apart; each activation leads to the same debug
// line.
void SyncManager::onTrayActivation(QSystemTrayIcon::ActivationReason reason)
{
    Q_UNUSED(reason)
    qDebug() << "onTrayActivation: not handled yet";
}

void SyncManager::onTrayAddFolder() { qDebug() << "onTrayAddFolder: not handled yet"; }

void SyncManager::onTrayOptions() { qDebug() << "onTrayOptions: not handled yet"; }

void SyncManager::onTrayViewSync() { qDebug() << "onTrayViewSync: not handled yet"; }

void SyncManager::onTrayShareFolder() { qDebug() << "onTrayShareFolder: not handled yet"; }

void SyncManager::onTrayFollowWebshare() { qDebug() << "onTrayFollowWebshare: not handled yet"; }

void SyncManager::onLoginRequest() { qDebug() << "onLoginRequest: not handled yet"; }

void SyncManager::onLoginCancel() { qDebug() << "onLoginCancel: not handled yet"; }

void SyncManager::checkForServiceMessage() { qDebug() << "checkForServiceMessage: not handled yet"; }

// The pointer is not stored and not deleted, so ownership stays where it was.
void SyncManager::onFolderAdded(SyncFolder* folder)
{
    Q_UNUSED(folder)
    qDebug() << "onFolderAdded: not handled yet";
}

// The mode is a plain int, so the compiler does not restrict which values arrive.
void SyncManager::onExecuteSyncNow(int mode)
{
    Q_UNUSED(mode)
    qDebug() << "onExecuteSyncNow: not handled yet";
}

void SyncManager::onShowNameDevice() { qDebug() << "onShowNameDevice: not handled yet"; }
