/*
 * Turns a lost and a returned connection into pausing, resuming and one restart of the sync.
 * back() only asks for the resume; the restart happens in onResumeComplete, and m_awaitingResume
 * links the two.
 */
#include "app/connectionkeeper.h"

#include "sync/synccontroller.h"
#include "transfer/downloadmanager.h"
#include "transfer/uploadmanager.h"

ConnectionKeeper::ConnectionKeeper(QObject* parent)
    : QObject(parent)
{
}

void ConnectionKeeper::setController(SyncController* controller) { m_controller = controller; }

void ConnectionKeeper::lost()
{
    ++m_losses;
    // Ends the wait before pausing, so a resume report still on its way cannot restart the sync
    // while the connection is gone.
    stopWaiting();
    UploadManager::getInstance()->pauseRequests();
    DownloadManager::getInstance()->pauseRequests();
    if (m_controller)
        m_controller->onConnectionLost();
}

void ConnectionKeeper::back()
{
    // Exactly one connection, however often the connection came back before the uploads answered.
    disconnect(
        UploadManager::getInstance(), &NetworkManager::resumeComplete, this, &ConnectionKeeper::onResumeComplete);
    connect(UploadManager::getInstance(), &NetworkManager::resumeComplete, this, &ConnectionKeeper::onResumeComplete);
    m_awaitingResume = true;
    UploadManager::getInstance()->resumeRequests();
}

void ConnectionKeeper::onResumeComplete()
{
    // A finished upload reports the same way outside a reconnection.
    if (!m_awaitingResume)
        return;
    // Clearing the wait first makes a second report return early: back(), back() and two reports
    // raise m_restarts by one.
    stopWaiting();
    if (m_controller) {
        m_controller->onConnectionUp();
        m_controller->restartSync();
    }
    ++m_restarts;
    emit reconnected();
}

void ConnectionKeeper::stopWaiting()
{
    m_awaitingResume = false;
    disconnect(
        UploadManager::getInstance(), &NetworkManager::resumeComplete, this, &ConnectionKeeper::onResumeComplete);
}
