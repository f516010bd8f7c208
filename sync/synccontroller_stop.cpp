// Stopping, aborting, removing folders and restarting.
#include "sync/synccontroller.h"

#include "core/clouddrive.h"
#include "core/cloudprofile.h"
#include "service/vellumorequest.h"
#include "store/dbmanager.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/user.h"
#include "sync/syncfoldermanager.h"
#include "sync/syncfoldermodel.h"
#include "sync/syncremotemanager.h"
#include "transfer/downloadmanager.h"
#include "transfer/syncrequest.h"
#include "transfer/uploadmanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>

#include <utility>

// Only marks the folders: they stay in their lists and no request is aborted here. The emptying of
// lists and queues is done by onStop().
void SyncController::setSyncAbort()
{
    if (m_state == IDLE)
        return;
    // Collected under the lock and announced after it, so announceFolders() runs with the mutex
    // free.
    QList<SyncFolder*> changed;
    {
        QMutexLocker lock(&m_mutex);
        for (const QList<SyncFolder*>* list : { &m_folderQueue, &m_activeFolders }) {
            for (SyncFolder* folder : *list) {
                setState(folder, SyncFolder::STATE_ABORTING, false);
                folder->getSnapshot()->setAbort(true);
                changed << folder;
            }
        }
    }
    announceFolders(changed);
}

// The log flag becomes onStop()'s logout argument. Without a run there is nothing to stop, but a
// logout still clears the deleted records.
void SyncController::onStopSync(bool log)
{
    qDebug() << "Stop() Thread: " << threadId();
    if (m_state != IDLE) {
        onStop(log, false);
    } else if (log) {
        QMutexLocker lock(&m_mutex);
        DBManager::clearAllDeleted();
    }
}

// Each request leaves the queue and loses its connections before it is aborted, so signals raised
// by the abort do not come back to the controller. It goes to release() and is not deleted here,
// because a call further up the stack may still be using it.
void SyncController::abortQueue(SyncRequestQueue& queue)
{
    while (!queue.isEmpty()) {
        SyncRequest* request = queue.takeFirst();
        disconnectRequest(request);
        request->abort(SyncRequest::SYNC_NO_ERROR);
        release(request);
    }
}

// The early return keeps a repeated call from storing the flag and announcing the folder again.
void SyncController::inactivate(SyncFolder* folder)
{
    if (folder->isInactivated())
        return;
    SyncFolderManager::setInactivated(folder, true);
    emit updateFolder(folder);
}

// Ends the whole run: first the requests, then the folders, last the state. Hotsync folders are
// inactivated only when both flags are false, so a logout and a restart leave them as they are.
void SyncController::onStop(bool logout, bool skipInactivate)
{
    qDebug() << "onStop() Thread: " << threadId();
    abortQueue(m_folderRequests);
    abortQueue(m_liveRequests);
    abortQueue(m_normalRequests);
    abortQueue(m_activeRequests);
    abortQueue(m_pausedUploads);
    UploadManager::getInstance()->abortRequests();
    DownloadManager::getInstance()->abortRequests();
    if (logout) {
        cancelRetries();
        DBManager::clearAllDeleted();
        if (m_remoteManager)
            m_remoteManager->abort();
    }
    // Takes one folder per round and locks anew each time, so updateFolder and inactivate() run
    // without the mutex, and a folder queued meanwhile is still picked up. Active folders go
    // before queued ones.
    for (;;) {
        SyncFolder* folder = nullptr;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_activeFolders.isEmpty())
                folder = m_activeFolders.takeFirst();
            else if (!m_folderQueue.isEmpty())
                folder = m_folderQueue.takeFirst();
            else
                break;
            folder->resetRemoteFolder();
            folder->resetSyncCounters();
            setMode(folder, SyncFolder::MODE_IDLE, false);
            setState(folder, SyncFolder::STATE_IDLE, false);
            folder->getSnapshot()->setAbort(true);
        }
        emit updateFolder(folder);
        if (!logout && !skipInactivate && folder->getFolderMethod() == SyncFolder::HotsyncMethod)
            inactivate(folder);
    }
    {
        // IDLE is set only after both lists were found empty. The progress and elapsed ticks
        // return early in that state.
        QMutexLocker lock(&m_mutex);
        m_state = IDLE;
        m_pausing = false;
    }
    // Calls already queued for the controller are delivered now, when they meet an idle controller
    // and empty queues.
    passEvents("onStop", AllThenOwnPosted);
}

// Only asks for the stop, through stopFolderNow. True means this call made the request; false
// means there was no folder or snapshot, or an abort was already under way.
bool SyncController::StopFolder(SyncFolder* folder)
{
    if (!folder)
        return false;
    qDebug() << "StopFolder() Thread: " << threadId();
    {
        // Test and set share one lock, so of two callers at the same moment only one goes on to
        // emit the signal.
        QMutexLocker lock(&m_mutex);
        if (!folder->getSnapshot() || folder->getSnapshot()->shouldAbort())
            return false;
        folder->getSnapshot()->setAbort(true);
    }
    setState(folder, SyncFolder::STATE_ABORTING);
    emit stopFolderNow(folder);
    return true;
}

void SyncController::removeFolderRequests(SyncRequestQueue& queue, SyncFolder* folder)
{
    // The loop walks a copy, since removing entries from the queue while iterating over it would
    // upset the iteration.
    const QList<SyncRequest*> requests = queue.toList();
    for (SyncRequest* request : requests) {
        if (request->getSyncFolder() != folder)
            continue;
        queue.removeOne(request);
        disconnectRequest(request);
        request->abort(SyncRequest::SYNC_NO_ERROR);
        release(request);
    }
}

// With completeStop false the folder loses its requests, counters and list places, but its state
// stays and no further request is started. With it true the folder also turns idle, may be
// inactivated, and the rest of the run is moved on by sendNextRequest().
void SyncController::onStopFolder(SyncFolder* folder, bool completeStop, bool inactivate)
{
    if (!folder)
        return;
    if (folder->isNotActive()) {
        qDebug() << "onStopFolder(), not active: " << folder->getPath();
        return;
    }
    qDebug() << "onStopFolder(): " << folder->getPath() << " Thread: " << threadId();
    {
        QMutexLocker lock(&m_mutex);
        qDebug() << "onStopFolder(): After lock!";
        folder->getSnapshot()->setAbort(true);
        m_folderQueue.removeAll(folder);
        m_activeFolders.removeAll(folder);
    }
    // Outside the lock: forgetting the folder may start the next waiting listing, whose failure reaches us at once.
    if (m_remoteManager)
        m_remoteManager->removeFolder(folder);
    removeFolderRequests(m_folderRequests, folder);
    removeFolderRequests(m_liveRequests, folder);
    removeFolderRequests(m_normalRequests, folder);
    removeFolderRequests(m_pausedUploads, folder);
    removeFolderRequests(m_activeRequests, folder);
    bool changed = false;
    {
        QMutexLocker lock(&m_mutex);
        folder->resetSyncCounters();
        folder->resetRemoteFolder();
        if (!completeStop)
            return;
        // A folder in removal keeps that state: setting it idle here would make it look usable
        // again until it is gone.
        if (folder->getFolderState() != SyncFolder::STATE_REMOVING) {
            setMode(folder, SyncFolder::MODE_IDLE, false);
            setState(folder, SyncFolder::STATE_IDLE, false);
            changed = true;
        }
    }
    if (changed) {
        emit updateFolder(folder);
        if (inactivate && folder->getFolderMethod() == SyncFolder::HotsyncMethod) {
            // The parameter hides the method of the same name, hence the explicit this.
            this->inactivate(folder);
            folder->deleteFileWatcher();
        }
    }
    // Requests of other folders are still active, so nothing new is started from here.
    if (!m_activeRequests.isEmpty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        // A pause with no folder left has nothing to resume. m_pausing is cleared together with
        // the state, so a pause that was still being entered is dropped too.
        if ((m_state == PAUSED || m_pausing) && m_folderQueue.isEmpty() && m_activeFolders.isEmpty()) {
            qDebug() << "Last folder in sync queue, setting state to Syncing so it can end itself";
            m_state = SYNCING;
            m_pausing = false;
        }
    }
    sendNextRequest(nullptr, nullptr);
}

// The return value says only that the removal was requested. The folder object is still needed by
// the handlers of both signals and is given up later, in onRemoveFolder().
bool SyncController::RemoveFolder(SyncFolder* folder)
{
    if (!folder)
        return false;
    qDebug() << "RemoveFolder() Thread: " << threadId();
    if (m_folderModel)
        m_folderModel->removeFolder(folder);
    emit updateFolder(folder);
    emit removeFolderNow(folder);
    return true;
}

// Drops the references the controller keeps to the folder. It runs twice for a removed folder, in
// onRemoveFolder() and again just before the object is deleted, so each step must accept a folder
// that is already gone from its list.
void SyncController::forgetFolder(SyncFolder* folder)
{
    {
        QMutexLocker lock(&m_mutex);
        // These are keyed by the folder's address; an entry left behind could later match a new
        // folder allocated at the same place.
        m_listingFailures.remove(folder);
        m_creationConflicts.remove(folder);
        cancelRetry(folder);
        // A stop passes over a folder it finds idle or done, and the events taken in since may have queued it
        // again: it leaves both lists here whatever its state.
        m_folderQueue.removeAll(folder);
        m_activeFolders.removeAll(folder);
        // The window's model takes the folder off the user's list before asking for the removal; a caller that
        // did not would leave the end of the run reading it after it is freed.
        if (m_user) {
            const int listed = m_user->getFolders().indexOf(folder);
            if (listed >= 0) {
                qWarning() << "onRemoveFolder: the folder was still listed, taken off the list";
                m_user->removeFolder(listed);
            }
        }
    }
    for (SyncRequestQueue* queue :
        { &m_folderRequests, &m_liveRequests, &m_normalRequests, &m_pausedUploads, &m_activeRequests })
        removeFolderRequests(*queue, folder);
    if (m_analyzingFolder == folder)
        m_analyzingFolder = nullptr;
    dropFolderIndexes();
}

// The order matters: stop the folder, let queued calls run, forget it, then use its paths and ids
// for the cloud and the database, and give up the object last.
void SyncController::onRemoveFolder(SyncFolder* folder)
{
    if (!folder)
        return;
    qDebug() << "onRemoveFolder->" << folder->getPath();
    onStopFolder(folder, true, true);
    // onStopFolder() returns early for a folder that is not active, so the remote manager is told
    // here in any case.
    if (m_remoteManager)
        m_remoteManager->removeFolder(folder);
    // Calls already posted to the controller may name this folder; they run now, before it is
    // forgotten. Events for other objects are not touched.
    passEvents("onRemoveFolder", OwnPostedOnly);
    folder->deleteFileWatcher();
    forgetFolder(folder);
    const QString path = folder->getPath();
    const QString name = folder->getName();
    const QString cloudPath = folder->getVellumoPath();
    const QString folderId = folder->getSnapshot()->getFolderId();
    if (m_folderModel)
        m_folderModel->removeFolderIds(path, name);
    // Without this flag the cloud side is left alone. With it, a favourite is unfollowed, while a
    // folder of the user's own is first looked up in its parent's listing and then deleted by
    // onParentFolderListed().
    if (folder->isDeleteAfterRemove()) {
        if (folder->isFavoriteFolder()) {
            if (m_client) {
                if (QPointer<VellumoRequest> unfollow = m_client->unFollowWebshare(folder->getFavoriteId())) {
                    // Its outcome comes as the client's own signals; nobody waits for it, the call is released
                    // when it ends.
                    auto release = [this, unfollow] {
                        // The client's signals do not say which call they belong to, so the
                        // request being dispatched is compared with ours. The QPointer covers a
                        // request that was destroyed earlier.
                        if (unfollow && m_client->getDispatchingRequest() == unfollow)
                            unfollow->deleteLater();
                    };
                    connect(m_client, &VellumoUnthreaded::unFollowWebshareSuccess, unfollow, release);
                    connect(m_client, &VellumoUnthreaded::unFollowWebshareFailed, unfollow, release);
                    m_unwatchedCalls << unfollow;
                }
            }
        } else if (!folderId.isEmpty() && m_client) {
            // Only a folder that has a cloud id can be looked for in its parent's listing.
            CloudDrive* home = CloudProfile::getInstance()->getHomeDrive();
            QString parentPath = cloudPath.left(cloudPath.lastIndexOf(QLatin1Char('/')) + 1);
            parentPath.remove(QStringLiteral("quilm://"));
            m_folderIdToRemove = folderId;
            delete m_removeListingEntry;
            // The address of this entry identifies our listing call: onParentFolderListed()
            // accepts only an answer that carries it.
            m_removeListingEntry = new SnapshotEntry(nullptr, QStringLiteral("temp"), QStringLiteral("temp"));
            // The connection is unique, so a second removal before the answer arrives does not
            // make the slot run twice.
            connect(m_client, qOverload<QDomElement, SnapshotEntry*, QString>(&VellumoUnthreaded::folderFolderList),
                this, &SyncController::onParentFolderListed, Qt::UniqueConnection);
            m_client->abortRequest(m_removeListingRequest);
            m_removeListingRequest = m_client->listFolderFolders(QStringLiteral("folderpath/")
                    + (home ? home->getFolderId() : QString()) + QLatin1Char('/') + parentPath,
                m_removeListingEntry, QStringLiteral("quilm"), QString(), QStringLiteral("false"));
        }
    }
    qDebug() << "onRemoveFolder->deleting in database!";
    // Both database steps read from the folder and its snapshot, so they come before the object is
    // given up.
    SnapshotEntryManager::removeRootEntry(folder->getSnapshot()->getRoot());
    SyncFolderManager::removeSyncFolder(folder);
    qDebug() << "onRemoveFolder->Completed, freeing memory!";
    // The object is not deleted on the spot; releaseHeld() does that from the event loop, once no
    // pass is running.
    releaseFolder(folder);
    emit folderRemovedSuccess(cloudPath, folderId);
}

namespace {

// The "id" of the element that encloses the "fs:folder" whose id is folderId, level by level; "" when none does.
QString parentIdOf(const QDomElement& top, const QString& folderId)
{
    QList<QDomElement> level { top };
    while (!level.isEmpty()) {
        QList<QDomElement> next;
        for (const QDomElement& parent : qAsConst(level)) {
            for (QDomElement child = parent.firstChildElement(QStringLiteral("fs:folder")); !child.isNull();
                 child = child.nextSiblingElement(QStringLiteral("fs:folder"))) {
                // Example: an element with id 1 holds a folder with id 5; a search for 5 returns
                // 1. Children that do not match form the next level, so the search ends when a
                // level has no sub-folders.
                if (child.attribute(QStringLiteral("id")) == folderId)
                    return parent.attribute(QStringLiteral("id"));
                next << child;
            }
        }
        level = next;
    }
    return QString();
}

}

void SyncController::onParentFolderListed(QDomElement dom, SnapshotEntry* entry, QString tag)
{
    Q_UNUSED(tag)
    // The client raises this for every caller's sub-folder listing; only the answer to our own call counts.
    if (!entry || entry != m_removeListingEntry)
        return;
    // The wait is over, so other callers' listings no longer reach this slot; the next removal
    // connects it again.
    disconnect(m_client, qOverload<QDomElement, SnapshotEntry*, QString>(&VellumoUnthreaded::folderFolderList), this,
        &SyncController::onParentFolderListed);
    const QString parentId = parentIdOf(dom, m_folderIdToRemove);
    qDebug() << "Remove folder: " << m_folderIdToRemove << " of parentfolder: " << parentId;
    // Without a parent id the folder was not found in the listing, and no delete call is sent.
    if (!parentId.isEmpty() && m_client) {
        // Nobody waits for the outcome; the call is released when it ends.
        if (VellumoRequest* removal
            = m_client->removeFolder(parentId, m_folderIdToRemove, QStringLiteral("folderName"))) {
            connect(removal, qOverload<>(&VellumoRequest::success), removal, &QObject::deleteLater);
            connect(removal, &VellumoRequest::failed, removal, &QObject::deleteLater);
            m_unwatchedCalls << removal;
        }
    }
    m_folderIdToRemove = QStringLiteral("0");
    // The client is still dispatching the reply that carries the entry and the request.
    SnapshotEntry* done = m_removeListingEntry;
    VellumoRequest* request = m_removeListingRequest;
    // Cleared at once, while the queued call frees the local copies. A removal that begins in
    // between sets its own entry and request, which that call does not touch.
    m_removeListingEntry = nullptr;
    m_removeListingRequest = nullptr;
    QMetaObject::invokeMethod(
        this,
        [done, request] {
            delete done;
            delete request;
        },
        Qt::QueuedConnection);
}

// Returns at once; the restart runs from the controller's event loop. m_restarts is above zero
// from this request until the restart has ended, so a pending restart counts as well as a running
// one.
bool SyncController::restartSync()
{
    ++m_restarts;
    QMetaObject::invokeMethod(
        this,
        [this] {
            onRestartSync();
            --m_restarts;
        },
        Qt::QueuedConnection);
    return true;
}

// Counts itself in m_restarts too, because it can also be called directly. Coming from
// restartSync() the count goes 1, 2, 1, 0.
void SyncController::onRestartSync()
{
    ++m_restarts;
    // After a lost connection a run was on only if the loss marked folders to run again, and then they are queued.
    const bool running = m_state != IDLE && m_state != CONNECTION_LOST;
    // No logout, and no inactivation: the Hotsync folders must stay active for startIndexFolders()
    // to have them again. That call stands first in the condition below, so it also runs when no
    // run was on.
    onStop(false, true);
    // A restart that queues nothing again ends the run it stopped: the window waits for that end.
    if (!startIndexFolders() && running)
        emit syncFinished();
    --m_restarts;
}

void SyncController::checkFolderMem(SyncFolder* folder)
{
    if (folder)
        emit checkFolderMemory(folder);
}

// Only a Hotsync folder that is not inactivated keeps its file watcher; for others it is deleted.
void SyncController::onCheckFolderMemory(SyncFolder* folder)
{
    if (!folder)
        return;
    if (folder->getFolderMethod() != SyncFolder::HotsyncMethod || folder->isInactivated()) {
        qDebug() << "SyncController->onMemoryFreeing " << folder->getPath();
        folder->deleteFileWatcher();
    }
}

// ---- Passes through the event loop, and what they must not free ----

void SyncController::passEvents(const char* site, PassKind kind)
{
    if (m_passHook)
        m_passHook(site);
    // Passes can nest, as an event delivered in one may start another. While the depth is above
    // zero nothing held is freed; the outermost pass asks for it at its end.
    ++m_passDepth;
    // AllThenOwnPosted takes both steps, so calls posted to the controller during the first are
    // delivered by the second. The other two kinds take one step each.
    if (kind != OwnPostedOnly)
        QCoreApplication::processEvents();
    if (kind != AllEvents)
        QCoreApplication::sendPostedEvents(this);
    --m_passDepth;
    if (m_passDepth == 0)
        releaseHeld();
}

// Takes over the object for a later deletion. Handing in the same one twice is harmless, and the
// QPointer turns null if something else destroys it first.
void SyncController::release(QObject* object)
{
    if (!object)
        return;
    for (const QPointer<QObject>& held : qAsConst(m_releasedObjects)) {
        if (held == object)
            return;
    }
    m_releasedObjects << object;
    releaseHeld();
}

// The folder is also kept in a list of its own, so that isReleased() can recognise it and
// forgetFolder() can run once more before the deletion.
void SyncController::releaseFolder(SyncFolder* folder)
{
    if (!folder)
        return;
    if (!isReleased(folder))
        m_releasedFolders << folder;
    release(folder);
}

bool SyncController::isReleased(SyncFolder* folder) const
{
    for (const QPointer<SyncFolder>& held : m_releasedFolders) {
        if (held && held == folder)
            return true;
    }
    return false;
}

// The entries taken out of the tree now belong to m_releasedEntries and are deleted later, since a
// running call may still hold pointers to them.
void SyncController::resetTree(SyncFolder* folder)
{
    QList<SnapshotEntry*> taken;
    folder->resetSnapshot(&taken);
    m_releasedEntries += taken;
    releaseHeld();
}

void SyncController::releaseHeld()
{
    if (m_releasedObjects.isEmpty() && m_releasedEntries.isEmpty())
        return;
    // From the thread's own loop: a call this one runs inside, or a pass, would still hold what goes. Whatever a
    // pass delivers it to waits for the end of that pass, which posts it again.
    if (m_passDepth == 0 && !m_releasePosted) {
        // One posted call at a time is enough, since it takes whatever the lists hold when it
        // runs.
        m_releasePosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Reset first, so that anything released during the work below posts a new call.
                m_releasePosted = false;
                if (m_passDepth > 0)
                    return;
                // The lists are emptied before the work starts. forgetFolder() can release more
                // requests, and these land in the fresh lists for the next call without changing
                // the ones being walked.
                const QList<SnapshotEntry*> entries = std::exchange(m_releasedEntries, {});
                const QList<QPointer<SyncFolder>> folders = std::exchange(m_releasedFolders, {});
                const QList<QPointer<QObject>> objects = std::exchange(m_releasedObjects, {});
                qDeleteAll(entries);
                // Whatever took a released folder up again meanwhile lets go of it now.
                for (const QPointer<SyncFolder>& folder : folders) {
                    if (folder)
                        forgetFolder(folder);
                }
                for (const QPointer<QObject>& object : objects) {
                    if (object)
                        object->deleteLater();
                }
            },
            Qt::QueuedConnection);
    }
}

// A null folder is not reported as missing. A path that now leads to a plain file is, because only
// a directory counts.
bool SyncController::rootMissing(SyncFolder* folder) { return folder && !QFileInfo(folder->getPath()).isDir(); }

void SyncController::stopForMissingRoot(SyncFolder* folder)
{
    qWarning() << "The local folder is gone; it stops and is inactivated:" << folder->getPath();
    stopAndInactivate(folder);
}

void SyncController::stopAndInactivate(SyncFolder* folder)
{
    onStopFolder(folder, true, true);
    // Handlers reached during the stop may have removed the folder; its tree and flags are then
    // left to the removal.
    if (isReleased(folder))
        return;
    resetTree(folder);
    dropFolderIndexes();
    // For a Hotsync folder the stop may have done this already, and the call then returns early.
    // It is needed for the other folder methods and for a folder that was not active.
    inactivate(folder);
}
