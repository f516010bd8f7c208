/*
 * Answers the slots from login to the first-run wizard with one debug line each, leaving login
 * state, timers and pages untouched. No slot here triggers the next one, so the sequence comes
 * wholly from whoever sends the signals. setupLoginConnections stands apart: it is empty and
 * leaves no trace.
 */
#include "app/syncmanager.h"

#include "core/clouddrive.h"
#include "sync/syncfolder.h"

#include <QDebug>

// Reactions of login, from login to first sync, the first-run wizard that are not built yet; each
// only says that it was reached, so every connection of the window already holds.

void SyncManager::onDriveNotFound(SyncFolder* folder)
{
    // The output does not tell which folder was meant, as the pointer is not read.
    Q_UNUSED(folder)
    qDebug() << "onDriveNotFound: not handled yet";
}

void SyncManager::onAuthenticateFailure() { qDebug() << "onAuthenticateFailure: not handled yet"; }

void SyncManager::onLoadUserSettingsSuccess(bool deviceNameMissing)
{
    Q_UNUSED(deviceNameMissing)
    qDebug() << "onLoadUserSettingsSuccess: not handled yet";
}

// True and false lead to the same line, so the output does not show whether the setup was
// completed.
void SyncManager::onSetupComplete(bool complete)
{
    Q_UNUSED(complete)
    qDebug() << "onSetupComplete: not handled yet";
}

void SyncManager::onKeyPressedOnLoginScreen(int key)
{
    Q_UNUSED(key)
    qDebug() << "onKeyPressedOnLoginScreen: not handled yet";
}

void SyncManager::onConnectionStatusChange(int status)
{
    Q_UNUSED(status)
    qDebug() << "onConnectionStatusChange: not handled yet";
}

// The error code is not logged, so the cause of a failed login cannot be read from this line.
void SyncManager::onLoginFailed(bool internetConnectionLost, QString errorCode, bool sslError)
{
    Q_UNUSED(internetConnectionLost)
    Q_UNUSED(errorCode)
    Q_UNUSED(sslError)
    qDebug() << "onLoginFailed: not handled yet";
}

void SyncManager::startTimerTouchLogin() { qDebug() << "startTimerTouchLogin: not handled yet"; }

void SyncManager::onTourCompleted() { qDebug() << "onTourCompleted: not handled yet"; }

void SyncManager::onFinishWizard() { qDebug() << "onFinishWizard: not handled yet"; }

void SyncManager::onWizardWelcomeFinished() { qDebug() << "onWizardWelcomeFinished: not handled yet"; }

void SyncManager::onWizardUpdate() { qDebug() << "onWizardUpdate: not handled yet"; }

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

void SyncManager::onLoginRequest() { qDebug() << "onLoginRequest: not handled yet"; }

void SyncManager::onLoginCancel() { qDebug() << "onLoginCancel: not handled yet"; }

void SyncManager::checkForServiceMessage() { qDebug() << "checkForServiceMessage: not handled yet"; }

void SyncManager::onShowNameDevice() { qDebug() << "onShowNameDevice: not handled yet"; }

// Makes no connection, so calling it early, late or twice makes no difference.
void SyncManager::setupLoginConnections() { }
