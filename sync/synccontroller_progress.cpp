// Progress and statistics: the run counters, the sync thread's progress tick and the GUI thread's elapsed tick.
#include "sync/synccontroller.h"

#include "store/dbtransaction.h"
#include "transfer/syncrequest.h"

#include <QMutexLocker>

namespace {

// The range test relies on the folder request types lying next to each other in the enum, from
// REMOVE_FOLDER to RENAME_FOLDER. A new folder type has to be placed between those two, or its
// requests are not counted as folder requests.
bool isFolderRequest(SyncRequest* request)
{
    const int type = request->getRequestType();
    return type >= SyncRequest::REMOVE_FOLDER && type <= SyncRequest::RENAME_FOLDER;
}

}

// The caller holds m_mutex. With a null folder only the figure for the whole run is refreshed.
// Example: of 100 bytes in the run 60 remain, and an active request has moved 25; 35 are then left
// and totalCompleted becomes 65.
void SyncController::refreshCompletedLocked(SyncFolder* folder)
{
    qint64 folderRemaining = folder ? folder->getActiveSyncSizeRemaining() : 0;
    // A local copy: the stored remainder falls only by whole requests, in
    // decrementRequestCounters(), so the bytes of running transfers are taken off afresh on each
    // call and do not add up.
    qint64 totalRemaining = m_counters.totalSizeRemaining;
    for (int i = 0; i < m_activeRequests.size(); ++i) {
        SyncRequest* request = m_activeRequests.at(i);
        totalRemaining -= request->getCompletedSize();
        if (folder && request->getSyncFolder() == folder)
            folderRemaining -= request->getCompletedSize();
    }
    if (folder)
        folder->setActiveSyncSizeRemainingNow(folderRemaining);
    // A remainder below zero counts as 0, so totalCompleted cannot pass totalSyncSize.
    m_counters.totalCompleted = m_counters.totalSyncSize - (totalRemaining > 0 ? totalRemaining : 0);
}

// Each request counted here needs one matching decrementRequestCounters() with an unchanged size,
// or the remainder does not return to zero. The folder's own counters change before the mutex is
// taken, the run's counters under it.
void SyncController::incrementRequestCounters(SyncFolder* folder, SyncRequest* request)
{
    if (!folder || !request)
        return;
    const qint64 size = request->getSize();
    folder->incrementSyncSize(size);
    folder->incrementSyncRequests();
    if (isFolderRequest(request))
        folder->incrementeFolderRequests();
    QMutexLocker lock(&m_mutex);
    m_counters.totalSyncSize += size;
    // Holds only until the next progress tick, which replaces totalFiles with the sum over the
    // listed folders.
    m_counters.totalFiles += 1;
    m_counters.totalSizeRemaining += size;
    refreshCompletedLocked(folder);
}

// Takes the whole size off the remainder and leaves totalSyncSize alone, which is what makes the
// completed figure grow: with 100 of 100 left, a finished request of 40 gives 60 left and 40
// completed. While the request is still in m_activeRequests, its completed bytes are subtracted on
// top of its size.
void SyncController::decrementRequestCounters(SyncFolder* folder, SyncRequest* request)
{
    if (!folder || !request)
        return;
    if (isFolderRequest(request))
        folder->decremenetFolderRequests();
    folder->decrementSyncRequests(false);
    if (folder->getActiveSyncRequests() < 0)
        qDebug() << "Active sync reuqests < 0";
    folder->decrementSyncSizeRemaining(request->getSize(), false);
    QMutexLocker lock(&m_mutex);
    m_counters.totalSizeRemaining -= request->getSize();
    refreshCompletedLocked(folder);
    // Released before the commit, so that the GUI thread's tick, which takes the same mutex, does
    // not wait for the database.
    lock.unlock();
    // The records of the finished transfers share a transaction while more follow; once none is left they are
    // committed, before the run can end.
    if (requestsLeft() == 0)
        DBBurst::end();
}

void SyncController::onSyncProgress(SyncRequest* request, qint64 completed, qint64 total)
{
    Q_UNUSED(completed)
    Q_UNUSED(total)
    if (!request)
        return;
    QMutexLocker lock(&m_mutex);
    // The rate turns negative when the completed bytes fell between two samples. Zero makes the
    // next elapsed tick take a fresh sample at once.
    if (m_counters.syncSpeed < 0)
        m_counters.syncSpeed = 0;
    refreshCompletedLocked(request->getSyncFolder());
}

void SyncController::onUpdateSyncProgress()
{
    if (m_state == IDLE)
        return;
    qint64 totalFiles = 0;
    qint64 totalFilesRemaining = 0;
    qint64 analyzedFolderCount = 0;
    qint64 totalFolderCount = 0;
    QString currentFolder;
    QMutexLocker lock(&m_mutex);
    for (const QList<SyncFolder*>* list : { &m_folderQueue, &m_activeFolders }) {
        for (SyncFolder* folder : *list) {
            totalFiles += folder->getActiveTotalSyncRequests();
            totalFilesRemaining += folder->getActiveSyncRequests();
            analyzedFolderCount += folder->getAnalyzedFolders();
            totalFolderCount += folder->getTotalFolders();
        }
    }
    if (!m_activeFolders.isEmpty())
        currentFolder = m_activeFolders.first()->getPath();
    qint64 currentFilesCompleted = 0;
    qint64 currentFilesTotal = 0;
    QString currentFilePath;
    QString currentTypeStr;
    // Stays -1, with empty path and type strings, when no request is active; otherwise the first
    // active request supplies all three.
    int requestType = -1;
    for (int i = 0; i < m_activeRequests.size(); ++i) {
        SyncRequest* request = m_activeRequests.at(i);
        currentFilesCompleted += request->getCompletedSize();
        currentFilesTotal += request->getSize();
        if (i == 0) {
            currentFilePath = request->getPath();
            currentTypeStr = request->getTypeStrRunning();
            requestType = request->getRequestType();
        }
    }
    const qint64 currentFilesCount = m_activeRequests.size();
    const int activeSyncFolders = m_folderQueue.size() + m_activeFolders.size();
    m_counters.totalFiles = totalFiles;
    // Copied under the lock, so the signal carries figures of one moment and its handlers run
    // without the mutex.
    const Counters counters = m_counters;
    lock.unlock();
    emit syncProgress(currentTypeStr, currentFolder, currentFilePath, currentFilesCount, activeSyncFolders,
        counters.totalSyncSize, counters.totalCompleted, counters.totalFiles, totalFilesRemaining, analyzedFolderCount,
        totalFolderCount, currentFilesCompleted, currentFilesTotal, counters.syncSpeed, requestType);
}

void SyncController::onElapsedTimeCounter()
{
    // Called on the GUI thread while the sync thread changes the state.
    QMutexLocker lock(&m_mutex);
    if (m_state == IDLE)
        return;
    const qint64 e = m_counters.elapsedSeconds;
    const qint64 c = m_counters.totalCompleted;
    // A rate of 0, at the start or after a stall, is sampled again on every tick. Otherwise a new
    // sample is taken when the elapsed count is a multiple of 3: 6000 more bytes give a rate of
    // 2000.
    if (m_counters.syncSpeed == 0) {
        m_counters.syncSpeed = c - m_counters.completedAtLastSample;
        m_counters.completedAtLastSample = c;
    } else if (e % 3 == 0) {
        m_counters.syncSpeed = (c - m_counters.completedAtLastSample) / 3;
        m_counters.completedAtLastSample = c;
    }
    // The bytes still to go at the rate of the last sample: the run's average counts the time of a transfer that
    // started again from its first byte, and a stall, and is then far off. No rate, no estimate.
    const qint64 speed = m_counters.syncSpeed;
    const qint64 toGo = m_counters.totalSyncSize - c;
    // Rounded up, so the estimate reaches 0 only when nothing is left: 1001 bytes at 500 a second
    // give 3 seconds, 1000 bytes give 2.
    const qint64 remaining = speed > 0 && toGo > 0 ? (toGo + speed - 1) / speed : 0;
    m_counters.elapsedSeconds = e + 1;
    // A copy of both lists, because the folders are announced after the mutex is released.
    const QList<SyncFolder*> folders = m_folderQueue + m_activeFolders;
    for (SyncFolder* folder : folders)
        folder->updateProgressAngle();
    lock.unlock();
    emit timeElapsed(e + 1, remaining);
    announceFolders(folders);
}

// One queued or active folder whose remote side is incomplete is enough for true; with both lists
// empty the answer is false.
bool SyncController::stillSearchingForFiles()
{
    QMutexLocker lock(&m_mutex);
    for (const QList<SyncFolder*>* list : { &m_folderQueue, &m_activeFolders }) {
        for (SyncFolder* folder : *list) {
            if (!folder->isRemoteComplete())
                return true;
        }
    }
    return false;
}
