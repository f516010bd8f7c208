/*
 * Asks the service to delete one document or folder, then takes the item out of the local snapshot
 * and the watched paths. execute picks the client call by request type and kind of sync folder,
 * and the answer arrives later through signals. treatAsRemoved does the local cleanup after a
 * confirmed removal and, by way of abortRequest, for an item reported as not found. Both clear
 * m_entry once its state is settled, so a later call leaves the snapshot entry alone.
 */
#include "transfer/syncrequestremove.h"

#include "core/cloudfolder.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshotentry.h"
#include "sync/syncfolder.h"

#include <QDebug>

// m_cloudFolder keeps its null default here, so treatAsRemoved has no cloud folder to mark for a
// document.
SyncRequestRemove::SyncRequestRemove(VellumoUnthreaded* client, SyncFolder* folder, const QString& path,
    SnapshotEntry* entry, QString parentId, QString id, SnapshotEntry* parentEntry, QObject* parent)
    : SyncRequest(REMOVE_FILE, client, folder, path, entry, parentEntry, parent)
    , m_parentId(parentId)
    , m_id(id)
{
}

SyncRequestRemove::SyncRequestRemove(VellumoUnthreaded* client, SyncFolder* folder, const QString& path,
    SnapshotEntry* entry, CloudFolder* cloudFolder, const QString& parentId, const QString& id,
    SnapshotEntry* parentEntry, QObject* parent)
    : SyncRequest(REMOVE_FOLDER, client, folder, path, entry, parentEntry, parent)
    , m_cloudFolder(cloudFolder)
    , m_parentId(parentId)
    , m_id(id)
{
}

bool SyncRequestRemove::execute()
{
    m_requestState = StateRunning;
    if (m_entry)
        m_entry->setState(SnapshotEntry::Running);
    const bool isDocument = m_requestType == REMOVE_FILE;
    // abortRequest compares m_errorCode with these two codes and cleans up locally on either, so
    // another code here would keep the entry.
    const ErrorCode missing = isDocument ? SYNC_FILE_NOT_FOUND : SYNC_FOLDER_NOT_FOUND;
    if (m_id.isEmpty()) {
        onFailed(missing, false);
        return false;
    }
    VellumoRequest* request = nullptr;
    if (m_syncFolder && m_syncFolder->getFolderType() == SyncFolder::FavoriteFolder) {
        const QString favoriteId = m_syncFolder->getFavoriteId();
        if (favoriteId.isEmpty()) {
            qWarning().noquote() << "SyncRequestRemove: the followed share has no favourite id:" << m_path;
            onFailed(SYNC_ID_NOT_FOUND, false);
            return false;
        }
        if (m_client)
            request = isDocument ? m_client->removeDocumentInFavorite(favoriteId, m_parentId, m_id)
                                 : m_client->removeFolderInFavorite(favoriteId, m_parentId, m_id);
    } else if (m_client) {
        // For "a/b/c.txt" the last slash is at 3, so the name starts at 4: "c.txt". Without a
        // slash, -1 + 1 gives 0 and the whole path is the name.
        const QString name = m_path.mid(m_path.lastIndexOf(QLatin1Char('/')) + 1);
        request = isDocument ? m_client->removeDocument(m_parentId, name, m_id)
                             : m_client->removeFolder(m_parentId, m_id, m_path);
    }
    if (!request) {
        onFailed(missing, false);
        return false;
    }
    connect(request, qOverload<>(&VellumoRequest::success), this, &SyncRequestRemove::onRemoveSuccess);
    connect(request, &VellumoRequest::failed, this, qOverload<bool, bool, bool, QString>(&SyncRequest::onFailed));
    setRunningRequest(request);
    return true;
}

void SyncRequestRemove::treatAsRemoved()
{
    if (m_entry) {
        m_entry->setState(SnapshotEntry::Finished);
        if (m_syncFolder) {
            // The entry is looked up by path again; if the snapshot finds none, removal falls back
            // to the path alone.
            if (SnapshotEntry* entry = m_syncFolder->getEntryByFilePath(m_path))
                removeSnapshotEntryFromParent(m_syncFolder->getSnapshot(), entry->getParent(), entry, true);
            else
                m_syncFolder->removeEntry(m_path);
        }
    }
    if (m_cloudFolder)
        m_cloudFolder->setDeleted(true);
    // The entry has left the snapshot by now, so the pointer must not be used again.
    m_entry = nullptr;
    if (m_syncFolder)
        m_syncFolder->removeWatchedPath(m_path, m_requestType == REMOVE_FILE, false);
}

void SyncRequestRemove::onRemoveSuccess()
{
    // This must come before abortRequest, which would otherwise only mark the entry finished and
    // leave it in the snapshot.
    treatAsRemoved();
    m_requestState = StateCompleted;
    abortRequest();
    finishSuccess();
}

void SyncRequestRemove::abortRequest()
{
    // Not on the cloud: as good as removed.
    if (m_errorCode == SYNC_FOLDER_NOT_FOUND || m_errorCode == SYNC_FILE_NOT_FOUND)
        treatAsRemoved();
    // A removal that did not end leaves its entry to the next run; still marked running, every later run would
    // take the entry for one whose request is under way and plan nothing for it.
    if (m_entry)
        m_entry->setState(SnapshotEntry::Finished);
    m_entry = nullptr;
}
