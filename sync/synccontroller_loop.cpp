// The sync loop: folders one at a time, a listing step at a time, one request at a time; and the outcomes.
#include "sync/synccontroller.h"

#include "core/clouddrive.h"
#include "core/cloudfolder.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/user.h"
#include "sync/syncanalyzer.h"
#include "sync/syncfoldermanager.h"
#include "sync/syncremotemanager.h"
#include "transfer/syncrequest.h"
#include "transfer/syncrequestupload.h"
#include "transfer/uploadmanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

namespace {

// A chained request reports its outcome with its own pointer, through the first request of its chain. The first
// is the one that was sent: it is active, counted, and owns the rest of the chain, so it is the one to retire.
SyncRequest* chainHead(const SyncRequestQueue& active, SyncRequest* request)
{
    if (active.contains(request))
        return request;
    for (int i = 0; i < active.size(); ++i) {
        for (SyncRequest* next = active.at(i)->getNextRequest(); next; next = next->getNextRequest()) {
            if (next == request)
                return active.at(i);
        }
    }
    return request;
}

} // namespace

void SyncController::takeNextSyncFolder()
{
    qDebug() << "takeNextSyncFolder() Thread: " << threadId();
    if (m_pausing || m_state == PAUSED) {
        qDebug() << "Pausing in TakeNextSyncFolder";
        onPause();
        return;
    }
    QMutexLocker lock(&m_mutex);
    if (m_folderQueue.isEmpty()) {
        lock.unlock();
        noMoreOnQueue();
        return;
    }
    SyncFolder* folder = m_folderQueue.takeFirst();
    // Active from the moment it leaves the queue: a start call from the GUI thread in between would find it in
    // neither list and queue it again, resetting the walk this run is taking.
    if (!m_activeFolders.contains(folder))
        m_activeFolders.append(folder);
    // Under a lost connection the folder is marked, so that the restart after the return runs it again.
    if (m_state == CONNECTION_LOST)
        folder->setAnalyzeAborted(true);
    const QString path = folder->getPath();
    bool recreated = false;
    if (!QFile::exists(path)) {
        qWarning() << "takeNextSyncFolder: Local folder not found.";
        if (!QDir().mkpath(path)) {
            m_activeFolders.removeAll(folder);
            lock.unlock();
            onStopFolder(folder, true, false);
            emit updateFolder(folder);
            return;
        }
        recreated = true;
    }
    setState(folder, SyncFolder::STATE_ANALYZING, false);
    folder->setHotsyncState(SyncFolder::NORMAL);
    if (recreated) {
        // Everything is synchronised again into the new directory.
        resetTree(folder);
    } else {
        folder->setHasLockedFiles(false);
        qDebug() << "takeNextSyncFolder: " << path;
    }
    lock.unlock();
    emit updateFolder(folder);
    if (shouldAbort(folder))
        return;
    fetchNextRemote(folder);
}

void SyncController::fetchNextRemote(SyncFolder* folder)
{
    if (!folder) {
        qDebug() << "fetchNextRemote: folder = 0";
        sendNextRequest(nullptr, nullptr);
        return;
    }
    if (shouldAbort(folder))
        return;
    if (m_state == CONNECTION_LOST || !m_remoteManager)
        return;
    // A request that ends while a listed step is being analysed must not move the walk on (or end it, freeing the
    // listing under the analysis): the analysis goes on with the walk itself when it is done.
    if (folder == m_analyzingFolder) {
        qDebug() << "fetchNextRemote: a listed step of the folder is being analysed";
        return;
    }
    if (m_pausing || m_state == PAUSED) {
        qDebug() << "Pausing in fetchNextRemote";
        onPause();
        return;
    }
    qDebug() << "fetchNextRemote: " << folder->getPath();
    if (m_remoteManager->executeNextFetch(folder, false)) {
        qDebug() << "fetchNextRemote: started = true->" << folder->getPath();
    } else {
        qDebug() << "fetchNextRemote: started = false->" << folder->getPath();
        onRemoteFetchComplete(folder);
    }
}

void SyncController::onRemoteFetched(SyncFolder* folder, CloudFolder* cloudFolder, SnapshotEntry* entry)
{
    if (!folder || shouldAbort(folder) || m_state == CONNECTION_LOST)
        return;
    m_analyzingFolder = folder;
    passEvents("onRemoteFetched");
    qDebug() << "onRemoteFetched: " << folder->getPath();
    // After a stop taken in above, the step's entry may have left the tree: analyze ends the step.
    if (entry && !entry->isDbLoaded() && !shouldAbort(folder))
        SnapshotEntryManager::loadSnapshotEntry(entry);
    analyze(folder, cloudFolder, entry);
}

void SyncController::analyze(SyncFolder* folder, CloudFolder* cloudFolder, SnapshotEntry* entry)
{
    const auto analysed = [this, folder] {
        if (m_analyzingFolder == folder)
            m_analyzingFolder = nullptr;
    };
    if (!folder || shouldAbort(folder)) {
        analysed();
        return;
    }
    // A stop or restart while events were taken in has reset the walk and freed its listing.
    if (cloudFolder && cloudFolder != folder->getLastRemoteFolder()) {
        qDebug() << "SyncModelSynchronous::analyze: the walk was reset, the listing is gone";
        analysed();
        return;
    }
    qDebug() << "SyncModelSynchronous::analyze: " << folder->getPath() + (entry ? "/" + entry->getPath(true) : "");
    if (cloudFolder && entry && m_analyzer)
        m_analyzer->Analyze(folder, cloudFolder, entry);
    passEvents("analyze");
    analysed();
    if (folder->getActiveFolderRequests() != 0 || folder->isRemoteComplete()) {
        qDebug() << "SyncModelSynchronous::analyze: getActiveSyncRequests != 0->TakeNext..";
        takeNextSyncFolder();
    } else {
        qDebug() << "SyncModelSynchronous::analyze: getActiveFolderRequests == 0";
        qDebug() << "SyncModelSynchronous::analyze: getActiveSyncRequests <= availableActiveSyncRequests";
        fetchNextRemote(folder);
    }
}

void SyncController::onRemoteFetchComplete(SyncFolder* folder)
{
    if (!folder)
        return;
    qDebug() << "onRemoteFetchComplete: " << folder->getPath();
    // Only a whole listing clears the failures: a sub-folder whose pages keep failing comes after good steps each
    // time, and would otherwise be retried for ever.
    {
        QMutexLocker lock(&m_mutex);
        m_listingFailures.remove(folder);
    }
    folder->setRemoteComplete();
    checkFolderState(folder, nullptr);
    takeNextSyncFolder();
}

void SyncController::connectRequest(SyncRequest* request)
{
    connect(request, &SyncRequest::progress, this, &SyncController::onSyncProgress, Qt::UniqueConnection);
    connect(
        request, &SyncRequest::syncRequestComplete, this, &SyncController::onSyncRequestComplete, Qt::UniqueConnection);
    connect(request, &SyncRequest::syncRequestFailed, this, &SyncController::onSyncRequestFailed, Qt::UniqueConnection);
}

void SyncController::disconnectRequest(SyncRequest* request)
{
    disconnect(request, &SyncRequest::progress, this, &SyncController::onSyncProgress);
    disconnect(request, &SyncRequest::syncRequestComplete, this, &SyncController::onSyncRequestComplete);
    disconnect(request, &SyncRequest::syncRequestFailed, this, &SyncController::onSyncRequestFailed);
}

void SyncController::sendRequest(SyncRequest* request, bool updateCountersNow)
{
    if (!request)
        return;
    SyncFolder* folder = request->getSyncFolder();
    if (shouldAbort(folder))
        return;
    if (folder && folder->getFolderState() != SyncFolder::STATE_ANALYZING
        && folder->getFolderState() != SyncFolder::STATE_SYNCING)
        setState(folder, SyncFolder::STATE_SYNCING);
    if (updateCountersNow)
        incrementRequestCounters(folder, request);
    if (folder) {
        QMutexLocker lock(&m_mutex);
        if (!m_activeFolders.contains(folder))
            m_activeFolders.append(folder);
    }
    if (!m_activeRequests.isEmpty())
        return; // it waits in the queue the analyzer put it in
    connectRequest(request);
    m_folderRequests.removeOne(request);
    m_liveRequests.removeOne(request);
    m_normalRequests.removeOne(request);
    m_pausedUploads.removeOne(request);
    if (m_uploadsPaused && request->isUploadType()) {
        qDebug() << "sendRequest Upload is paused! request-name: " << request->getPath()
                 << " | request-type: " << int(request->getRequestType());
        m_pausedUploads.append(request);
        return;
    }
    m_activeRequests.append(request);
    if (shouldAbort(folder))
        return;
    if (m_pausing || m_state == PAUSED) {
        qDebug() << "Pausing in SendRequest";
        onPause();
        return;
    }
    // Planned before the folder's directory went (a removal would take from the service what was only lost here),
    // or before the watcher could tell: nothing of the folder is sent.
    if (rootMissing(folder)) {
        stopForMissingRoot(folder);
        return;
    }
    if (request->isDownloadType() && folder)
        folder->pauseWatcher();
    qDebug() << "sendRequest: request-name: " << request->getPath()
             << " | request-type: " << int(request->getRequestType());
    if (m_remoteManager)
        m_remoteManager->noteRequestStarted(request);
    if (!request->execute())
        onSyncRequestFailed(request);
    else if (request->getRequestType() == SyncRequest::UPLOAD)
        askTokenForNextUpload();
}

SyncRequestQueue* SyncController::nextQueue()
{
    return !m_folderRequests.isEmpty() ? &m_folderRequests
        : !m_liveRequests.isEmpty()    ? &m_liveRequests
        : !m_normalRequests.isEmpty()  ? &m_normalRequests
                                       : nullptr;
}

void SyncController::askTokenForNextUpload()
{
    if (m_uploadsPaused || m_pausing || m_state == PAUSED)
        return;
    SyncRequestQueue* queue = nextQueue();
    auto* next = queue ? qobject_cast<SyncRequestUpload*>(queue->first()) : nullptr;
    if (next && next->asksUploadToken())
        UploadManager::getInstance()->fetchTokenAhead();
}

void SyncController::sendNextRequest(SyncFolder* folder, SnapshotEntry* entry)
{
    for (;;) {
        if (m_pausing || m_state == PAUSED) {
            qDebug() << "Pausing in sendNextRequest";
            onPause();
            return;
        }
        SyncFolder* current = checkFolderState(folder, entry);
        if (current && shouldAbort(current))
            return;
        passEvents("sendNextRequest");
        if (!m_activeRequests.isEmpty())
            return;
        if (SyncRequestQueue* queue = nextQueue()) {
            SyncRequest* request = queue->first();
            qDebug() << "SyncModelSynchronous::sendNextRequest: " << request->getPath();
            sendRequest(request, false);
            if (!m_activeRequests.isEmpty())
                return;
            // Parked or refused: a request that stayed in its queue would come back forever.
            queue->removeOne(request);
            qDebug() << "SyncModelSynchronous::Trying to send again, active size: " << m_activeRequests.size();
            folder = current;
            entry = nullptr;
            continue;
        }
        if (!m_pausedUploads.isEmpty() && !m_uploadsPaused) {
            sendRequest(m_pausedUploads.takeFirst(), false);
            return;
        }
        qDebug() << "sendNextRequest, No more requests to sync.";
        if (current) {
            qDebug() << "sendNextRequest: Folder is still doing something";
            return;
        }
        qDebug() << "sendNextRequest, No more requests to sync, takeNextSyncFolder()";
        takeNextSyncFolder();
        return;
    }
}

void SyncController::releaseParkedUploads(SyncFolder* folder)
{
    const QList<SyncRequest*> parked = m_pausedUploads.toList();
    for (SyncRequest* request : parked) {
        if (folder && request->getSyncFolder() != folder)
            continue;
        qDebug() << "releaseParkedUploads: planned again by the next run: " << request->getPath();
        m_pausedUploads.removeOne(request);
        disconnectRequest(request);
        decrementRequestCounters(request->getSyncFolder(), request);
        request->abort(SyncRequest::SYNC_NO_ERROR);
        release(request);
    }
}

bool SyncController::onlyParkedUploadsLeft(SyncFolder* folder)
{
    if (!m_uploadsPaused || m_pausedUploads.isEmpty() || m_state != SYNCING)
        return false;
    if (!folder->isRemoteComplete() && folder->getHotsyncState() != SyncFolder::REAL_TIME)
        return false;
    int parked = 0;
    for (int i = 0; i < m_pausedUploads.size(); ++i) {
        if (m_pausedUploads.at(i)->getSyncFolder() == folder)
            ++parked;
    }
    return parked > 0 && parked == folder->getActiveSyncRequests();
}

SyncFolder* SyncController::checkFolderState(SyncFolder* folder, SnapshotEntry* entry)
{
    Q_UNUSED(entry)
    if (!folder || shouldAbort(folder))
        return nullptr;
    // Uploads parked for a full or write-locked drive may wait for days: once they are all a folder has left, they
    // are let go (the folder's next run plans them again), so that the folder, the queued folders behind it and
    // the run can end.
    if (onlyParkedUploadsLeft(folder))
        releaseParkedUploads(folder);
    if (folder->getActiveSyncRequests() > 0) {
        if (folder->getDownloadCount() == 0)
            folder->resumeWatcher();
        if (folder->getActiveFolderRequests() > 0 || folder->getHotsyncState() != SyncFolder::NORMAL
            || folder->isRemoteComplete())
            return folder;
        fetchNextRemote(folder);
        return folder;
    }
    if (folder->getHotsyncState() == SyncFolder::REAL_TIME) {
        if (folder->getActiveHotFoldersCount() <= 0) {
            onFolderDoneForNow(folder);
            return nullptr;
        }
        qDebug() << "Still analyzing: " << folder->getPath();
        return folder;
    }
    if (folder->isRemoteComplete()) {
        onFolderDoneForNow(folder);
        if (folder->getActiveHotFoldersCount() > 0) {
            qDebug() << "An hotsync has started in between, setting hotsyncState=REAL_TIME";
            folder->setHotsyncState(SyncFolder::REAL_TIME);
            setMode(folder, SyncFolder::MODE_REAL_TIME);
        }
        return nullptr;
    }
    fetchNextRemote(folder);
    return folder;
}

void SyncController::onFolderDoneForNow(SyncFolder* folder)
{
    if (!folder || shouldAbort(folder))
        return;
    folder->resumeWatcher();
    qDebug() << "SyncModelSynchronous::onFolderDoneForNow: " << folder->getPath();
    setMode(folder, SyncFolder::MODE_DONE);
    setState(folder, SyncFolder::STATE_DONE);
    {
        QMutexLocker lock(&m_mutex);
        m_folderQueue.removeAll(folder);
        m_activeFolders.removeAll(folder);
    }
    folder->resetRemoteFolder();
    folder->resetSyncCounters();
    emit updateFolder(folder);
}

int SyncController::requestsLeft() const
{
    return m_folderRequests.size() + m_liveRequests.size() + m_normalRequests.size() + m_activeRequests.size()
        + m_pausedUploads.size();
}

void SyncController::noMoreOnQueue()
{
    QMutexLocker lock(&m_mutex);
    if (!m_activeFolders.isEmpty()) {
        qDebug() << "noMoreOnQueue: Active folders" << m_activeFolders.size();
        return;
    }
    lock.unlock();
    // No folder is left to finish: uploads still parked for the drive would keep the run open for good.
    if (m_uploadsPaused && m_state == SYNCING)
        releaseParkedUploads(nullptr);
    const int waiting
        = m_liveRequests.size() + m_normalRequests.size() + m_pausedUploads.size() + m_folderRequests.size();
    if (waiting > 0) {
        qDebug() << "noMoreOnQueue: something in queue" << waiting;
        if (m_activeRequests.isEmpty())
            sendNextRequest(nullptr, nullptr);
        return;
    }
    if (!m_activeRequests.isEmpty()) {
        qDebug() << "noMoreOnQueue: Active requests" << m_activeRequests.size();
        return;
    }
    qDebug() << "noMoreOnQueue: Nothing more in queue, either folder nor request.";
    lock.relock();
    m_folderQueue.clear();
    m_activeFolders.clear();
    // A run ends once: a stop already made the controller idle, and the loop steps that follow it find nothing.
    const bool running = m_state != IDLE;
    m_state = IDLE;
    zeroCountersLocked();
    lock.unlock();
    if (!running)
        return;
    emit syncFinished();
    // The account's usage as the service counts it once the run's transfers landed; the answer updates the views.
    CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
    if (m_runChangedDrive && drive && !m_driveInfoRequest) {
        m_runChangedDrive = false;
        updateDriveInfo(drive->getId(), drive->getSysname(), QStringLiteral("update"));
    }
    const QList<SyncFolder*> folders = m_user ? m_user->getFolders() : QList<SyncFolder*>();
    for (SyncFolder* folder : folders) {
        if (folder->hasLockedFiles() && folder->getFolderMethod() != SyncFolder::ScheduledMethod) {
            QTimer::singleShot(m_lockedFilesRecheck, this, &SyncController::checkIfSyncNotCompleted);
            break;
        }
    }
}

void SyncController::checkIfSyncNotCompleted()
{
    const QList<SyncFolder*> folders = m_user ? m_user->getFolders() : QList<SyncFolder*>();
    for (SyncFolder* folder : folders) {
        if (folder->hasLockedFiles() && folder->getFolderMethod() != SyncFolder::ScheduledMethod)
            startSyncFolder(folder);
    }
}

bool SyncController::shouldAbort(SyncFolder* folder)
{
    if (!folder)
        return false;
    if (isReleased(folder)) {
        // Removed or logged out while a pass ran: whatever planned for it since goes now.
        forgetFolder(folder);
        return true;
    }
    {
        QMutexLocker lock(&m_mutex);
        if (!folder->getSnapshot() || !folder->getSnapshot()->shouldAbort())
            return false;
        qDebug() << "folderAbort = true";
    }
    onStopFolder(folder, true, true);
    return true;
}

// ---- Outcomes ----

void SyncController::onSyncRequestComplete(SyncRequest* request)
{
    if (!request)
        return;
    SyncRequest* head = chainHead(m_activeRequests, request);
    disconnectRequest(head);
    SyncFolder* folder = request->getSyncFolder();
    if (!folder || shouldAbort(folder))
        return;
    SnapshotEntry* entry = request->getEntry();
    const auto fillChecksum = [&] {
        if (entry && entry->getChecksum().isEmpty())
            entry->setChecksum(
                Utility::calculateNewChecksum(folder->getPath() + QLatin1Char('/') + entry->getPath(true)));
    };
    switch (request->getRequestType()) {
    case SyncRequest::UPLOAD:
    case SyncRequest::RENAME_FILE:
    case SyncRequest::DOWNLOAD:
        fillChecksum();
        break;
    case SyncRequest::CREATE_FOLDER:
        fillChecksum();
        if (QFile::exists(folder->getPath() + QLatin1Char('/') + request->getPath())) {
            qDebug() << "onSyncRequestComplete, create folder successful, analyzing: " << request->getPath();
            if (m_analyzer)
                m_analyzer->AnalyzeLocalHotsync(folder, entry);
        } else {
            qDebug() << "onSyncRequestComplete, CREATE_FOLDER, folder no longer exist." << request->getPath();
        }
        break;
    case SyncRequest::REMOVE_FILE:
    case SyncRequest::REMOVE_FOLDER:
    case SyncRequest::CREATE_ROOT:
    case SyncRequest::RENAME_FOLDER:
        if (folder->getActiveSyncRequests() == 1 && folder->getHotsyncState() == SyncFolder::REAL_TIME) {
            qDebug() << "Analyze again2: " << folder->getPath();
            if (m_analyzer)
                m_analyzer->AnalyzeLocalHotsync(folder, entry);
        }
        break;
    }
    if (request->getRequestType() == SyncRequest::UPLOAD) {
        emit driveIsNotFull(folder->getDrive());
        if (m_uploadsPaused) {
            m_uploadsPaused = false;
            if (!m_pausing && m_state != PAUSED) {
                SyncFolder* first = nullptr;
                {
                    QMutexLocker lock(&m_mutex);
                    first = m_activeFolders.value(0);
                }
                sendNextRequest(first, nullptr);
            }
        }
    }
    qDebug() << "onSyncRequestComplete: request-name: " << request->getPath()
             << " | request-type: " << int(request->getRequestType());
    m_activeRequests.removeOne(head);
    decrementRequestCounters(folder, head);
    folder->removeFailedFile(request->getPath());
    m_runChangedDrive = true;
    qDebug() << "onSyncRequestComplete: requestsLeft: " << requestsLeft();
    if (request->getRequestType() == SyncRequest::DOWNLOAD) {
        const bool onScheduledTime = folder->getFolderMethod() == SyncFolder::ScheduledMethod;
        const QString filePath = folder->getPath() + QLatin1Char('/') + request->getPath();
        if (folder->getFolderType() == SyncFolder::FavoriteFolder)
            emit sendNewContentInFavNotification(folder->getFavoriteId(), folder->getName(),
                folder->getFavoriteSharingUser(), filePath, request->getTypeStrComplete(), onScheduledTime, false);
        else
            emit sendNewContentInSfNotification(folder->getSnapshot()->getFolderId(), folder->getPath(), filePath,
                request->getTypeStrComplete(), onScheduledTime, false);
    }
    SnapshotEntry* parentEntry = request->getParentEntry();
    // The first request releases the rest of its chain with it.
    release(head);
    sendNextRequest(folder, parentEntry);
}

void SyncController::onSyncRequestFailed(SyncRequest* request)
{
    if (!request || !request->getSyncFolder())
        return;
    SyncFolder* folder = request->getSyncFolder();
    if (shouldAbort(folder))
        return;
    SyncRequest* head = chainHead(m_activeRequests, request);
    const int code = request->getErrorCode();
    const QString path = request->getPath();
    SnapshotEntry* parentEntry = request->getParentEntry();
    qWarning() << "onSyncRequestFailed: " << path << " | Type: " << request->getTypeStrRunning()
               << " | Error: " << code;
    bool parked = false;
    switch (code) {
    case SyncRequest::SYNC_NO_ERROR:
    case SyncRequest::SYNC_UNKNOWN_ERROR:
        qWarning() << "SYNC_UNKNOWN_ERROR: " << path;
        break;
    case SyncRequest::SYNC_NO_NETWORK:
        qWarning() << "SYNC_NO_NETWORK: " << path;
        // It stays active: nothing runs until the connection handling restarts the sync.
        emit connectionDown();
        return;
    case SyncRequest::SYNC_DRIVE_WRITE_LOCKED:
    case SyncRequest::SYNC_DRIVE_IS_FULL: {
        qWarning() << (code == SyncRequest::SYNC_DRIVE_IS_FULL ? "SYNC_DRIVE_IS_FULL: " : "SYNC_DRIVE_WRITE_LOCKED: ")
                   << path;
        if (CloudDrive* drive = folder->getDrive()) {
            // The service has just said so: the rest of the run plans nothing it would refuse as well.
            if (code == SyncRequest::SYNC_DRIVE_WRITE_LOCKED)
                drive->setWriteLocked(true);
            // A request that ran after another of its chain is not parked: its chain goes, the next run plans
            // what is left again. Nor is a folder request: its folder's walk waits for it, so parked it would keep
            // the folder, and the run, from ever ending.
            const int type = request->getRequestType();
            const bool folderRequest = type >= SyncRequest::REMOVE_FOLDER && type <= SyncRequest::RENAME_FOLDER;
            m_uploadsPaused = true;
            if (head == request && !folderRequest) {
                m_pausedUploads.append(request);
                parked = true;
            }
            updateDriveInfo(drive->getId(), drive->getSysname(), folder->getPath());
        } else {
            onStopFolder(folder, true, true);
            emit driveIsFull(nullptr, folder);
        }
        break;
    }
    case SyncRequest::SYNC_DRIVE_NOT_FOUND:
        qWarning() << "SYNC_DRIVE_NOT_FOUND: " << path;
        onStopFolder(folder, true, true);
        emit driveNotFound(folder);
        break;
    case SyncRequest::SYNC_FOLDER_ALREADY_EXIST: {
        qWarning() << "SYNC_FOLDER_ALREADY_EXIST: " << path;
        qDebug() << "Can only handle this by resyncing the sync folder to be sure to get the Id of folder";
        int failures = 0;
        {
            QMutexLocker lock(&m_mutex);
            failures = ++m_creationConflicts[folder];
            if (failures >= listingFailureLimit)
                m_creationConflicts.remove(folder);
        }
        if (failures >= listingFailureLimit)
            onStopFolder(folder, true, false);
        else
            onStopFolder(folder, false, true);
        resetTree(folder);
        if (failures >= listingFailureLimit) {
            qWarning() << "Folder creation in" << folder->getPath() << "found an existing folder" << failures
                       << "times in a row; the folder is stopped for this run";
            break;
        }
        // The same back-off as a failing listing: a service that always answers so is not asked again at once.
        retryFolderLater(folder, m_listingRetryDelay << (failures - 1));
        break;
    }
    case SyncRequest::SYNC_FOLDER_NOT_FOUND:
    case SyncRequest::SYNC_FILE_NOT_FOUND:
        qWarning() << "SYNC_FILE_NOT_FOUND-SYNC_FOLDER_NOT_FOUND: (" << int(request->getRequestType()) << ") " << path
                   << ":";
        if (request->getEntry()) {
            SnapshotEntryManager::removeChildEntryFromSnapshot(
                folder->getSnapshot(), request->getEntry(), &m_releasedEntries);
            releaseHeld();
        }
        break;
    case SyncRequest::SYNC_ID_NOT_FOUND:
        qWarning() << "SYNC_ID_NOT_FOUND: " << path;
        onStopFolder(folder, false, true);
        startSyncFolder(folder);
        break;
    case SyncRequest::SYNC_TERM_TOO_LONG:
        qWarning() << "SYNC_TERM_TOO_LONG: " << path;
        emit failedUploads(folder->getPath(),
            tr("The file name of the listed file(s) are to long and have not been uploaded\nto Vellumo. Please "
               "shorten the file names!\n\n%1")
                .arg(folder->getPath() + QLatin1Char('/') + path));
        break;
    case SyncRequest::SYNC_NAME_NOT_SENDABLE:
        qWarning() << "SYNC_NAME_NOT_SENDABLE: " << path;
        emit failedUploads(folder->getPath(),
            tr("The name of the listed file(s) holds a line break, which Vellumo cannot take; they have not been "
               "uploaded.\nPlease rename them!\n\n%1")
                .arg(folder->getPath() + QLatin1Char('/') + path));
        break;
    case SyncRequest::SYNC_NOT_PERMITTED:
        qDebug() << "SYNC_NOT_PERMITTED: " << path;
        qWarning() << "SYNC_NOT_PERMITTED: Request failed due to authentication failure: request-name: " << path
                   << " | request-type: " << int(request->getRequestType());
        if (folder->getFolderType() == SyncFolder::FavoriteFolder) {
            onStopFolder(folder, true, true);
            emit favoriteAuthenticationFailure(folder->getFavoriteId(), QStringLiteral("Auth fail"));
        } else {
            onStop(false, false);
            emit authenticateError();
        }
        return;
    case SyncRequest::SYNC_FAVORITE_NOT_FOUND:
        qWarning() << "SYNC_FAVORITE_NOT_FOUND: " << path;
        if (folder->getFolderType() == SyncFolder::FavoriteFolder) {
            onStopFolder(folder, true, true);
            startSyncFolder(folder);
            return;
        }
        break;
    default:
        break;
    }
    // A stop above may have aborted and released the request already.
    const bool stillOurs = m_activeRequests.contains(head) || parked;
    m_activeRequests.removeOne(head);
    disconnectRequest(head);
    if (!parked && stillOurs) {
        decrementRequestCounters(folder, head);
        folder->incrementFailedRequests();
        folder->addFailedFile(path);
        release(head);
    }
    qDebug() << "onSyncRequestFailed: requestsLeft: " << requestsLeft();
    sendNextRequest(folder, parentEntry);
}

void SyncController::onRemoteFetchFailed(SyncFolder* folder, bool internetconnectiondown, bool drivelocked,
    bool folderDoNotExist, bool authenticationfailure)
{
    if (!folder || shouldAbort(folder))
        return;
    if (internetconnectiondown) {
        qWarning() << "onRemoteFetchFailed: internetconnectiondown" << folder->getPath();
        folder->resetToPreviousRemoteFolder();
        emit connectionDown();
    } else if (folderDoNotExist && folder->isRootRemoteFolder()) {
        qWarning() << "onRemoteFetchFailed: folderDoNotExist->Root: " << folder->getPath();
        if (folder->getFolderType() == SyncFolder::FavoriteFolder) {
            onStopFolder(folder, true, false);
            emit favoriteNotFound(folder->getFavoriteId());
        } else {
            SnapshotEntryManager::removeRootEntry(folder->getSnapshot()->getRoot());
            SyncFolderManager::removeSyncFolder(folder);
            {
                QMutexLocker lock(&m_mutex);
                folder->resetToPreviousRemoteFolder();
                resetTree(folder);
            }
            SyncFolderManager::addSyncFolder(folder);
            if (m_remoteManager)
                m_remoteManager->executeCreateRoot(folder);
        }
    } else if (folderDoNotExist) {
        qWarning() << "onRemoteFetchFailed: folderDoNotExist->Not Root: " << folder->getPath();
        listingFailedUnknown(folder);
    } else if (drivelocked) {
        qWarning() << "onRemoteFetchFailed: driveLocked->" << folder->getPath();
        // Not inactivated: once the lock is lifted the folder's next run is to go through.
        onStopFolder(folder, true, false);
        emit driveIsWriteLocked(folder->getDrive(), folder);
    } else if (authenticationfailure) {
        qWarning() << "onRemoteFetchFailed: authenticationfailure->" << folder->getPath();
        if (folder->getFolderType() == SyncFolder::FavoriteFolder) {
            onStopFolder(folder, true, true);
            emit favoriteAuthenticationFailure(folder->getFavoriteId(), QStringLiteral("authError"));
        } else {
            onStop(false, false);
            emit authenticateError();
        }
    } else {
        qWarning() << "onRemoteFetchFailed: unknown->" << folder->getPath();
        listingFailedUnknown(folder);
    }
}

void SyncController::listingFailedUnknown(SyncFolder* folder)
{
    // A listing that keeps failing the same way (a root renamed on the service, replies for another folder) must
    // not start the folder again at once and forever: wait longer each time, and give the folder up for this run
    // after a few failures in a row. Either way the folder's part of the run ends here, so that the run can end
    // and the window hear of it; only this folder is listed again, whatever its sync method.
    int failures = 0;
    {
        QMutexLocker lock(&m_mutex);
        failures = ++m_listingFailures[folder];
        if (failures >= listingFailureLimit)
            m_listingFailures.remove(folder);
    }
    const bool rootLookup = m_remoteManager && m_remoteManager->isRootLookupFailure();
    if (failures < listingFailureLimit) {
        const int delay = m_listingRetryDelay << (failures - 1);
        qWarning() << "Listing of" << folder->getPath() << "failed" << failures << "time(s); restarting in" << delay
                   << "ms";
        retryFolderLater(folder, delay);
        onStopFolder(folder, true, false);
        return;
    }
    qWarning() << "Listing of" << folder->getPath() << "failed" << failures
               << "times in a row; the folder is stopped for this run";
    cancelRetry(folder);
    onStopFolder(folder, true, false);
    if (rootLookup)
        emit remoteFolderNotFound(folder);
}

void SyncController::retryFolderLater(SyncFolder* folder, int delay)
{
    // One retry per folder: a later failure's back-off replaces an earlier one.
    cancelRetry(folder);
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    m_retries.insert(folder, timer);
    ++m_retriesPending;
    connect(timer, &QTimer::timeout, this, [this, folder, guard = QPointer<SyncFolder>(folder)] {
        cancelRetry(folder);
        if (guard)
            startFolderAgain(guard);
    });
    timer->start(delay);
}

void SyncController::cancelRetry(SyncFolder* folder)
{
    QTimer* timer = m_retries.take(folder);
    if (!timer)
        return;
    timer->stop();
    timer->deleteLater();
    --m_retriesPending;
}

void SyncController::cancelRetries()
{
    const QList<SyncFolder*> folders = m_retries.keys();
    for (SyncFolder* folder : folders)
        cancelRetry(folder);
}

void SyncController::startFolderAgain(SyncFolder* folder)
{
    bool queued = false;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_user || !m_user->getFolders().contains(folder))
            return;
        // Reported as a start of all folders reports it, and not listed again. At once: the folder is still
        // listed, and whoever waits for the controller to come to rest is to have heard of it by then.
        if (folder->getFolderType() != SyncFolder::FavoriteFolder && !folder->getDrive()) {
            lock.unlock();
            emit driveNotFound(folder);
            return;
        }
        // Offline, the restart that follows the reconnection takes it with the folders the loss cut short.
        if (m_state == CONNECTION_LOST) {
            folder->setAnalyzeAborted(true);
            return;
        }
        // Paused, it waits in the queue for the resume: starting it would end the pause.
        if (m_pausing || m_state == PAUSED) {
            if (folder->isInactivated() || isQueuedOrActiveLocked(folder))
                return;
            queueFolderLocked(folder, false, "startFolderAgain: queued while paused ");
            queued = true;
        }
    }
    if (queued) {
        announceFolders({ folder });
        return;
    }
    startSyncFolder(folder);
}

void SyncController::onDecrementCountersAndDelete(SyncRequest* request)
{
    if (!request)
        return;
    qDebug() << "onDecrementCountersAndDelete: " << request->getPath();
    SyncFolder* folder = request->getSyncFolder();
    decrementRequestCounters(folder, request);
    {
        QMutexLocker lock(&m_mutex);
        m_counters.totalSyncSize -= request->getSize();
        m_counters.totalFiles -= 1;
    }
    if (folder) {
        folder->decrementSyncRequests(true);
        folder->decrementSyncSizeRemaining(request->getSize(), true);
    }
    release(request);
}
