/*
 * Issues one rename through the client and turns its answer into a signal that carries this
 * object. The execute method settles the name, picks one of four client calls and ties the
 * returned request's signals to this object; each answer first releases that request and then
 * emits. A rename that cannot be issued is reported from inside execute, so receivers must be
 * connected before it is called. An abort ends the rename without any signal.
 */
#include "service/renamerequest.h"

#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshotentry.h"
#include "sync/syncfolder.h"

#include <QDebug>

// Only the client is held through a QPointer. The folder and the entries are plain pointers that
// are never deleted here, so the folder must stay valid through execute and m_entry until the
// answer has been handled.
RenameRequest::RenameRequest(VellumoUnthreaded* client, SyncFolder* folder, SnapshotEntry* entry,
    SnapshotEntry* localEntry, SnapshotEntry* cloudEntry, const QString& folderId, const QString& documentId,
    const QString& newName, bool isFolder, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_folder(folder)
    , m_entry(entry)
    , m_localEntry(localEntry)
    , m_cloudEntry(cloudEntry)
    , m_folderId(folderId)
    , m_documentId(documentId)
    , m_newName(newName)
    , m_isFolder(isFolder)
{
}

RenameRequest::~RenameRequest() { abort(); }

void RenameRequest::execute()
{
    if (!m_client || !m_folder) {
        emit renameFailed(this, RenameNotIssued);
        return;
    }
    if (!Utility::isValidVellumoName(m_newName)) {
        qDebug() << "You cannot rename to any of these characters!\n";
        const QString valid = Utility::toValidVellumoName(m_newName);
        // An invalid name is replaced rather than refused. The local item and its entry take the
        // corrected name along with the request, so disk and service end up alike; without an
        // entry only the name to be sent changes.
        if (m_entry) {
            Utility::changeFileName(m_folder->getPath(), m_entry->getPath(false), valid);
            m_entry->setNewName(valid);
        }
        m_newName = valid;
    }
    // Stays null when a favourite has no id. That case and a client call that returns null both
    // end as RenameNotIssued below.
    VellumoRequest* request = nullptr;
    if (!m_folder->isFavoriteFolder()) {
        if (m_isFolder) {
            qDebug().noquote() << "RenameRequest(Ordinary): Folder: " + m_folderId + " new name: " + m_newName;
            request = m_client->renameFolder(m_folderId, m_documentId, m_newName, QStringLiteral("true"));
        } else {
            qDebug().noquote() << "Rename file: " + m_documentId + " new name: " + m_newName;
            request = m_client->renameDocument(m_folderId, m_documentId, m_newName, QStringLiteral("true"));
        }
    } else {
        // Without the share's cloud-side snapshot there is no favourite to address: an empty id would name none.
        const QString favoriteId = m_folder->getVellumoSnapshot() ? m_folder->getFavoriteId() : QString();
        if (favoriteId.isEmpty()) {
            qWarning() << "RenameRequest(favorite): no favourite id, the rename is not sent";
        } else if (m_isFolder) {
            qDebug().noquote() << "RenameRequest(favorite)->Folder: " + m_folderId + " new name: " + m_newName;
            request = m_client->renameFolderInFavorite(favoriteId, m_folderId, m_documentId, m_newName);
        } else {
            qDebug().noquote() << "RenameRequest(favorite)->File: " + m_documentId + " new name: " + m_newName;
            request = m_client->renameDocumentInFavorite(favoriteId, m_folderId, m_documentId, m_newName);
        }
    }
    if (!request) {
        emit renameFailed(this, RenameNotIssued);
        return;
    }
    // The client's own rename signals name no request, so two renames at once would take each other's answers;
    // the request's signals belong to this rename alone.
    m_currentRequest = request;
    // The signal success is overloaded; the empty qOverload picks the one without arguments, so an
    // answer sent as success(id, renameFailed) would not be heard here.
    connect(request, qOverload<>(&VellumoRequest::success), this, &RenameRequest::onRequestSucceeded);
    // Only the first flag decides the code: failed(true, ...) becomes RenameConnectionLost, while
    // a write lock or an authentication failure alone becomes RenameRefused.
    connect(request, &VellumoRequest::failed, this,
        [this](bool lost, bool, bool, const QString&) { onRenameFailed(lost); });
}

void RenameRequest::onRequestSucceeded()
{
    // For a folder the renamed item's id is in m_documentId, so that one is passed on as the
    // folder id, not m_folderId.
    if (m_isFolder)
        onFolderRenameSuccess(m_documentId);
    else
        onFileRenameSuccess(m_folderId, m_documentId);
}

void RenameRequest::onFileRenameSuccess(const QString& folderId, const QString& documentId)
{
    // Released before the emit, so a receiver that calls abort finds nothing to abort.
    releaseRequest();
    if (m_entry) {
        qDebug().noquote() << "onFileRenameSuccess, oldName: " + m_entry->getName()
                + " | newName: " + m_entry->getNewName();
    }
    qDebug().noquote() << "onFileRenameSuccess, folderId: " + folderId + " | documentId: " + documentId;
    emit documentRenameFinished(this);
}

void RenameRequest::onFolderRenameSuccess(const QString& folderId)
{
    releaseRequest();
    if (m_entry) {
        qDebug().noquote() << "onFolderRenameSuccess, oldName: " + m_entry->getName()
                + " | newName: " + m_entry->getNewName() + " | " + folderId;
    }
    emit folderRenameFinished(this);
}

void RenameRequest::onRenameFailed(bool internetConnectionLost)
{
    releaseRequest();
    emit renameFailed(this, internetConnectionLost ? RenameConnectionLost : RenameRefused);
}

void RenameRequest::releaseRequest()
{
    if (m_currentRequest) {
        m_currentRequest->disconnect(this);
        // This runs inside a signal of the request itself, so deletion has to wait for the event
        // loop; a direct delete would destroy the sender in mid-emit.
        m_currentRequest->deleteLater();
    }
    m_currentRequest = nullptr;
}

void RenameRequest::abort()
{
    if (!m_currentRequest)
        return;
    VellumoRequest* request = m_currentRequest;
    m_currentRequest = nullptr;
    // Disconnected before the abort, so a failure the request reports while being aborted does not
    // come back as renameFailed. A running request is handed to the client to abort; one that is
    // no longer running, or has lost its client, is only deleted.
    request->disconnect(this);
    if (m_client && request->isRunning())
        m_client->abortRequest(request);
    else
        request->deleteLater();
}
