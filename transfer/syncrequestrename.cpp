/*
 * Renames one document or folder on the cloud and carries the new name into the snapshot entry and
 * the watched paths. execute finds the entry by path or creates it, corrects a name the service
 * would not take, and starts the client call that fits the item and the kind of sync folder.
 * onRenameSuccess then records the name, while abortRequest puts the entry back to its stored
 * cloud name. m_newName is shared by both stages, so any correction has to be made before the
 * request is built.
 */
#include "transfer/syncrequestrename.h"

#include "core/cloudfolder.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "sync/syncfolder.h"

#include <QDebug>
#include <QFileInfo>

namespace {
const QString encryptedSuffix = QStringLiteral(".cse");
}

SyncRequestRename::SyncRequestRename(VellumoUnthreaded* client, SyncFolder* folder, const QString& path,
    SnapshotEntry* entry, QString parentId, QString id, QString newName, SnapshotEntry* parentEntry, bool encrypt,
    QObject* parent)
    : SyncRequest(RENAME_FILE, client, folder, path, entry, parentEntry, parent)
    , m_parentId(parentId)
    , m_id(id)
    , m_newName(newName)
    , m_encrypt(encrypt)
{
}

SyncRequestRename::SyncRequestRename(VellumoUnthreaded* client, SyncFolder* folder, const QString& path,
    SnapshotEntry* entry, CloudFolder* cloudFolder, const QString& parentId, const QString& id, QString newName,
    SnapshotEntry* parentEntry, QObject* parent)
    : SyncRequest(RENAME_FOLDER, client, folder, path, entry, parentEntry, parent)
    , m_cloudFolder(cloudFolder)
    , m_parentId(parentId)
    , m_id(id)
    , m_newName(newName)
{
}

bool SyncRequestRename::execute()
{
    // Checked first because the rest of execute and onRenameSuccess use the sync folder without
    // testing it again.
    if (!m_syncFolder) {
        onFailed(SYNC_FOLDER_NOT_FOUND, false);
        return false;
    }
    // The entry passed to the constructor is replaced by a fresh lookup, so the request works with
    // what the snapshot holds when it runs.
    m_entry = m_syncFolder->getEntryByFilePath(m_path);
    if (!m_entry) {
        m_parentEntry = lookUpParentEntry();
        if (!m_parentEntry) {
            qWarning() << "SyncRequestRename->parentEntry not found!";
            onFailed(SYNC_FOLDER_NOT_FOUND, false);
            return false;
        }
        const QString localPath = localPathOf(m_path);
        const QFileInfo info(localPath);
        // The kind of entry follows the request: a document renamed before it is downloaded (a conflict copy
        // made on the service) has no local file yet, and must not be recorded as a folder.
        if (!localPath.isEmpty() && m_requestType == RENAME_FILE) {
            // Without a local file this step is skipped and addEntry below records the path with
            // size 0 and an invalid time, as QFileInfo reports them.
            if (info.isFile())
                m_entry = addFileEntryToParent(
                    info.size(), info.fileName(), info.lastModified(), m_parentEntry, m_syncFolder->getSnapshot());
            if (!m_entry)
                m_entry = m_syncFolder->addEntry(m_path, info.size(), info.lastModified());
            if (m_entry) {
                // A document entry stores its own id and its parent's folder id; a folder entry,
                // further down, stores its own id as the folder id.
                m_entry->setVellumoDocumentId(m_id);
                m_entry->setVellumoFolderId(m_parentId);
            }
        } else if (!localPath.isEmpty()) {
            if (info.isDir())
                m_entry = addFolderEntryToParent(m_id, info, m_parentEntry, m_syncFolder, true);
            if (!m_entry)
                m_entry = m_syncFolder->addEntry(m_path);
            if (m_entry)
                m_entry->setVellumoFolderId(m_id);
        }
    }
    if (!m_entry) {
        onFailed(SYNC_UNKNOWN_ERROR, false);
        return false;
    }
    m_size = m_entry->getSize();
    m_requestState = StateRunning;
    m_entry->setState(SnapshotEntry::Running);

    if (!Utility::isValidVellumoName(m_newName)) {
        qDebug() << "You cannot rename to any of these characters!\n";
        // The corrected name replaces m_newName itself, so the cloud request and onRenameSuccess
        // both use it.
        m_newName = Utility::toValidVellumoName(m_newName);
        // In the item's own directory: the entry's path says where it is.
        Utility::changeFileName(m_syncFolder->getPath(), m_entry->getPath(true), m_newName);
    }

    const bool favorite = m_syncFolder->getFolderType() == SyncFolder::FavoriteFolder;
    const QString favoriteId = favorite ? m_syncFolder->getFavoriteId() : QString();
    if (favorite && favoriteId.isEmpty()) {
        qWarning().noquote() << "SyncRequestRename: the followed share has no favourite id:" << m_path;
        onFailed(SYNC_ID_NOT_FOUND, false);
        return false;
    }
    VellumoRequest* request = nullptr;
    if (m_client && m_requestType == RENAME_FOLDER) {
        // Folders are sent under the plain name; the suffix is added for documents only.
        request = favorite ? m_client->renameFolderInFavorite(favoriteId, m_parentId, m_id, m_newName)
                           : m_client->renameFolder(m_parentId, m_id, m_newName, QString());
    } else if (m_client) {
        // With m_encrypt set, "report.txt" goes out as "report.txt.cse", while onRenameSuccess
        // still records "report.txt" from m_newName.
        const QString cloudName = m_encrypt ? m_newName + encryptedSuffix : m_newName;
        request = favorite ? m_client->renameDocumentInFavorite(favoriteId, m_parentId, m_id, cloudName)
                           : m_client->renameDocument(m_parentId, m_id, cloudName, QString());
    }
    if (!request) {
        onFailed(m_requestType == RENAME_FOLDER ? SYNC_FOLDER_NOT_FOUND : SYNC_FILE_NOT_FOUND, false);
        return false;
    }
    connect(request, qOverload<>(&VellumoRequest::success), this, &SyncRequestRename::onRenameSuccess);
    connect(request, &VellumoRequest::failed, this, qOverload<bool, bool, bool, QString>(&SyncRequest::onFailed));
    setRunningRequest(request);
    return true;
}

void SyncRequestRename::onRenameSuccess()
{
    if (m_cloudFolder)
        m_cloudFolder->setName(m_newName);
    // The watch on the old path is dropped through m_path, which still holds the path from before
    // the rename. The new path is asked from the entry further down, after setName.
    m_syncFolder->removeWatchedPath(m_path, m_requestType == RENAME_FILE, true);
    if (m_entry) {
        // Both names are set alike, so an abortRequest after this point would copy the same name
        // back and change nothing.
        m_entry->setVellumoName(m_newName);
        m_entry->setName(m_newName);
        // The pending new name is cleared before the entry is handed to the manager, so the rename
        // is not recorded as still to be done.
        m_entry->setNewName(QString());
        SnapshotEntryManager::updateSnapshotEntry(m_entry, QString());
        m_syncFolder->addWatchedPath(m_entry->getPath(true), true);
        m_entry->setState(SnapshotEntry::Finished);
    }
    m_requestState = StateCompleted;
    finishSuccess();
}

void SyncRequestRename::abortRequest()
{
    if (m_entry) {
        // The local name goes back to the one stored for the cloud, because the rename did not
        // take place there.
        m_entry->setName(m_entry->getVellumoName());
        m_entry->setState(SnapshotEntry::Finished);
    }
    m_entry = nullptr;
}
