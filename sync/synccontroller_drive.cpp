// Drive state, pause and resume, connection loss and return.
#include "sync/synccontroller.h"

#include "core/clouddrive.h"
#include "core/cloudprofile.h"
#include "service/remotewatcher.h"
#include "service/vellumorequest.h"
#include "store/user.h"
#include "sync/syncanalyzer.h"
#include "sync/syncremotemanager.h"
#include "transfer/downloadmanager.h"
#include "transfer/syncrequest.h"
#include "transfer/uploadmanager.h"

#include <QDebug>
#include <QMutexLocker>

// Asks the service for the drive's state, one request at a time; a call made while one is
// outstanding, or without a client, is dropped. The folderPath comes back with the answer and
// steers onDriveInfoUpdated: "update" just refreshes the space shown, an empty path also starts
// the index folders when the drive takes uploads, and any other path picks the folder named when
// the drive is full or locked.
void SyncController::updateDriveInfo(const QString& driveId, const QString& driveName, const QString& folderPath)
{
    if (m_driveInfoRequest || !m_client) {
        qDebug() << "updateDriveInfo: a request is outstanding, not asking again for" << folderPath;
        return;
    }
    connect(m_client, &VellumoUnthreaded::driveInfoUpdated, this, &SyncController::onDriveInfoUpdated,
        Qt::UniqueConnection);
    connect(
        m_client, &VellumoUnthreaded::driveInfoFailed, this, &SyncController::onDriveInfoFailed, Qt::UniqueConnection);
    m_driveInfoRequest = m_client->getDriveInfo(driveId, driveName, folderPath);
}

// The empty path means that an answer showing room on the drive also starts the index folders.
void SyncController::onUpdateDriveInfo()
{
    if (CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm")))
        updateDriveInfo(drive->getId(), drive->getSysname(), QString());
}

void SyncController::beginRun()
{
    CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
    const bool held = drive && (m_uploadsPaused || drive->isFull() || drive->isWriteLocked());
    // A drive that was taking uploads needs no question, and with a request already out or no
    // client no answer could be tied to this run, so the first folder is taken at once.
    if (!held || m_driveInfoRequest || !m_client) {
        takeNextSyncFolder();
        return;
    }
    QString path;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_folderQueue.isEmpty())
            path = m_folderQueue.first()->getPath();
    }
    qDebug() << "beginRun: the drive took no uploads when last seen, asking again first";
    // Set before asking, so that whichever slot handles the answer knows a run is waiting and
    // takes the first folder itself.
    m_takeAfterDriveInfo = true;
    updateDriveInfo(drive->getId(), drive->getSysname(), path);
    // No request was made, so no answer will come: the flag is cleared and the run starts here, or
    // it would wait for good.
    if (!m_driveInfoRequest) {
        m_takeAfterDriveInfo = false;
        takeNextSyncFolder();
    }
}

void SyncController::resumeParkedUploads()
{
    if (!m_uploadsPaused)
        return;
    // Cleared even while paused, so that onResume, which calls sendNextRequest for the active
    // folders, finds the uploads released.
    m_uploadsPaused = false;
    if (m_pausing || m_state == PAUSED)
        return;
    SyncFolder* first = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        first = m_activeFolders.value(0);
    }
    sendNextRequest(first, nullptr);
}

void SyncController::onDriveInfoUpdated(QString driveName, QString folderPath)
{
    // An answer that belongs to no outstanding request is ignored; the pointer also serves as the
    // guard against handling one answer twice.
    if (!m_driveInfoRequest)
        return;
    disconnect(m_client, &VellumoUnthreaded::driveInfoUpdated, this, &SyncController::onDriveInfoUpdated);
    disconnect(m_client, &VellumoUnthreaded::driveInfoFailed, this, &SyncController::onDriveInfoFailed);
    m_driveInfoRequest->deleteLater();
    m_driveInfoRequest = nullptr;
    // A run that waited for this answer goes on once it is handled.
    const bool take = m_takeAfterDriveInfo;
    // Cleared before anything is emitted or started, and each way out below takes the next folder
    // if it was set, so one answer starts a waiting run once.
    m_takeAfterDriveInfo = false;
    if (folderPath == QLatin1String("update")) {
        emit updateSpaceLeftProgress();
        if (take)
            takeNextSyncFolder();
        return;
    }
    CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(driveName);
    const bool full = drive && drive->isFull();
    const bool locked = drive && drive->isWriteLocked();
    if (full || locked) {
        SyncFolder* folder = nullptr;
        const QList<SyncFolder*> folders = m_user ? m_user->getFolders() : QList<SyncFolder*>();
        for (SyncFolder* f : folders) {
            if (f->getPath() == folderPath) {
                folder = f;
                break;
            }
        }
        // With no folder at that path, as when the request carried an empty one, the last folder
        // of the user stands in; it stays null if the user has none.
        if (!folder && !folders.isEmpty())
            folder = folders.last();
        m_uploadsPaused = true;
        if (full)
            emit driveIsFull(drive, folder);
        else
            emit driveIsWriteLocked(drive, folder);
        // The run goes on although uploads are held: m_uploadsPaused is already set, so the
        // folders are taken with that known.
        if (take)
            takeNextSyncFolder();
        return;
    }
    emit driveIsNotFull(drive);
    resumeParkedUploads();
    if (folderPath.isEmpty())
        startIndexFolders();
    if (take)
        takeNextSyncFolder();
}

// A failed request is handled like an answered one, so the decision falls back on what the profile
// last recorded for the drive, and a run waiting in beginRun is not left hanging.
void SyncController::onDriveInfoFailed(bool internetConnectionlost, QString driveName, QString folderPath)
{
    Q_UNUSED(internetConnectionlost)
    onDriveInfoUpdated(driveName, folderPath);
}

// ---- Pause and resume ----

bool SyncController::Pause()
{
    qDebug() << "Pause() Thread: " << threadId();
    {
        QMutexLocker lock(&m_mutex);
        if (m_pausing) {
            if (m_state == RESUMING) {
                m_state = PAUSED;
                return true;
            }
            return false;
        }
        m_pausing = true;
    }
    post(&SyncController::onPause);
    return true;
}

void SyncController::onPause()
{
    // Resume clears m_pausing to cancel a pause still in the event queue; such a pause ends here
    // without touching the managers or watchers.
    if (!m_pausing)
        return;
    qDebug() << "onPause: Pausing synchronization!";
    m_state = PAUSED;
    m_pausing = false;
    UploadManager::getInstance()->pauseRequests();
    DownloadManager::getInstance()->pauseRequests();
    const QList<SyncFolder*> folders = m_user ? m_user->getFolders() : QList<SyncFolder*>();
    for (SyncFolder* folder : folders) {
        folder->pauseWatcher();
        setMode(folder, SyncFolder::MODE_PAUSED);
    }
    if (m_remoteWatcher)
        m_remoteWatcher->pauseWatch();
}

bool SyncController::Resume()
{
    qDebug() << "Resume() Thread: " << threadId();
    {
        QMutexLocker lock(&m_mutex);
        if (m_state == PAUSED || m_pausing) {
            m_state = RESUMING;
            // A pause that has not been carried out yet is cancelled, or it would land after this resume and
            // leave the sync paused although the resume was accepted.
            m_pausing = false;
        } else {
            const bool resuming = m_state == RESUMING;
            if (!resuming)
                m_pausing = false;
            return resuming;
        }
    }
    post(&SyncController::onResume);
    return true;
}

void SyncController::onResume()
{
    {
        QMutexLocker lock(&m_mutex);
        // A pause accepted after Resume has changed the state again, and this posted call must
        // then not start anything.
        if (m_state != RESUMING)
            return;
        m_pausing = false;
        qDebug() << "onResume: Resuming synchronization!";
        m_state = SYNCING;
    }
    UploadManager::getInstance()->resumeRequests();
    DownloadManager::getInstance()->resumeRequests();
    if (m_remoteWatcher)
        m_remoteWatcher->resumeWatch();
    const QList<SyncFolder*> folders = m_user ? m_user->getFolders() : QList<SyncFolder*>();
    for (SyncFolder* folder : folders) {
        folder->resumeWatcher();
        setMode(folder, SyncFolder::MODE_RUNNING);
    }
    // Requests held back by the pause before they started, or that ended while paused, run now.
    const QList<SyncRequest*> active = m_activeRequests.toList();
    // The loop walks a copy because starting or failing a request can change the queue; the
    // contains check below then skips a request that has left it since.
    for (SyncRequest* request : active) {
        const int state = request->getRequestState();
        if (state != SyncRequest::StateNew && state != SyncRequest::StateFailed)
            continue;
        if (!m_activeRequests.contains(request))
            continue;
        if (rootMissing(request->getSyncFolder())) {
            stopForMissingRoot(request->getSyncFolder());
            continue;
        }
        if (m_remoteManager)
            m_remoteManager->noteRequestStarted(request);
        if (!request->execute())
            onSyncRequestFailed(request);
    }
    const QList<SyncFolder*> activeFolders = getActiveFolders();
    // With no active folder there is nothing to continue, so the next one is taken from the queue.
    if (activeFolders.isEmpty()) {
        takeNextSyncFolder();
        return;
    }
    for (SyncFolder* folder : activeFolders)
        sendNextRequest(folder, nullptr);
}

bool SyncController::isPausing() const { return m_pausing; }

bool SyncController::isPaused()
{
    QMutexLocker lock(&m_mutex);
    return m_state == PAUSED;
}

// ---- Connection ----

void SyncController::onConnectionLost()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_state == CONNECTION_LOST)
            return;
        qDebug() << "onConnectionLost()";
        m_state = CONNECTION_LOST;
        // Both lists are flagged under the mutex, so a folder still waiting its turn is stopped as
        // well as one being worked on.
        for (SyncFolder* folder : qAsConst(m_activeFolders))
            folder->setAnalyzeAborted(true);
        for (SyncFolder* folder : qAsConst(m_folderQueue))
            folder->setAnalyzeAborted(true);
    }
    // An analysis that runs long never gets to a queued call; its abort flag has a lock of its own.
    abortAnalyzer();
    // The watcher and the remote manager are used on the sync thread, so the GUI thread posts this
    // part; the pointers are tested when it runs, as they may be gone by then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_remoteWatcher)
                m_remoteWatcher->pauseWatch();
            if (m_remoteManager)
                m_remoteManager->abort();
        },
        Qt::QueuedConnection);
}

void SyncController::onConnectionUp()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_remoteWatcher)
                m_remoteWatcher->recreatePort();
            if (m_remoteManager)
                m_remoteManager->resetAborted();
        },
        Qt::QueuedConnection);
}
