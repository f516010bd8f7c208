/*
 * Runs two helper requests one after the other: the first resolves the sync folder's cloud path,
 * and its success starts the second, which creates the path and yields the id to store. Each
 * helper is released before the next step or the final report, so at most one is pending. The
 * slots compare the reporting helper with the member pointer, which keeps answers from a replaced
 * helper from having an effect.
 */
#include "transfer/syncrequestcreatepath.h"

#include "core/cloudfolder.h"
#include "service/createpathrequest.h"
#include "service/resolvepathrequest.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"

#include <QDebug>

SyncRequestCreatePath::SyncRequestCreatePath(VellumoUnthreaded* client, SyncFolder* folder, QObject* parent)
    : SyncRequest(CREATE_ROOT, client, folder, QString(), nullptr, nullptr, parent)
{
}

SyncRequestCreatePath::~SyncRequestCreatePath()
{
    releaseResolve();
    releaseCreatePath();
}

bool SyncRequestCreatePath::execute()
{
    if (!m_syncFolder || !m_client) {
        onFailed(SYNC_FOLDER_NOT_FOUND, false);
        return false;
    }
    m_requestState = StateRunning;
    // Drops the helper of an earlier run, so that calling execute() again neither leaks it nor
    // lets its answer count.
    releaseResolve();
    m_resolveRequest = new ResolvePathRequest(m_syncFolder->getVellumoPath());
    connect(m_resolveRequest, &ResolvePathRequest::pathResolved, this, &SyncRequestCreatePath::onPathResolved);
    connect(
        m_resolveRequest, &ResolvePathRequest::pathResolveFailed, this, &SyncRequestCreatePath::onPathResolveFailed);
    // The outcome may arrive before this returns (a cached tree, an unknown drive); the caller connected first.
    m_resolveRequest->execute(m_client);
    return true;
}

void SyncRequestCreatePath::onPathResolved(CloudPath*)
{
    // The signal does not carry the request that sent it, so sender() has to identify it.
    if (sender() != m_resolveRequest)
        return;
    // This runs inside the helper's own signal, which is why releasing it defers the deletion.
    releaseResolve();
    m_createPathRequest = new CreatePathRequest(m_syncFolder->getVellumoPath(), false);
    connect(m_createPathRequest, &CreatePathRequest::pathCreated, this, &SyncRequestCreatePath::onCreatePath);
    connect(
        m_createPathRequest, &CreatePathRequest::failedCreatePath, this, &SyncRequestCreatePath::onCreatePathFailed);
    m_createPathRequest->execute(m_client);
}

void SyncRequestCreatePath::onPathResolveFailed(bool connectionLost, bool driveNotFound)
{
    if (sender() != m_resolveRequest)
        return;
    releaseResolve();
    // A drive the account does not have is no write lock: that code would hold back every upload.
    if (driveNotFound && !connectionLost) {
        qWarning().noquote() << "SyncRequestCreatePath: no drive for" << m_syncFolder->getVellumoPath();
        onFailed(SYNC_DRIVE_NOT_FOUND, true);
        return;
    }
    // A lost connection ends up here even if driveNotFound is set too, as the drive cannot be
    // judged without an answer.
    onFailed(connectionLost, false, false, QString());
}

void SyncRequestCreatePath::onCreatePath(CreatePathRequest* req)
{
    if (req != m_createPathRequest)
        return;
    // The folder is reached through the request, so its id is copied out before the request is
    // aborted and released.
    CloudFolder* last = req->getPrev();
    const QString id = last ? last->getId() : QString();
    releaseCreatePath();
    // An empty id is never stored, so the sync folder keeps the root id it had.
    if (id.isEmpty()) {
        qWarning().noquote() << "SyncRequestCreatePath: no folder id for" << m_syncFolder->getVellumoPath();
        onFailed(SYNC_ID_NOT_FOUND, true);
        return;
    }
    SyncFolderManager::setFolderId(m_syncFolder, id);
    m_requestState = StateCompleted;
    finishSuccess();
}

void SyncRequestCreatePath::onCreatePathFailed(CreatePathRequest* req, bool connectionLost, bool folderAlreadyExist)
{
    if (req != m_createPathRequest)
        return;
    // Released before reporting, so a listener that starts execute() again finds no old helper in
    // place.
    releaseCreatePath();
    // Another client made the folder first: a fresh listing finds its id. It says nothing about the drive's lock.
    if (folderAlreadyExist && !connectionLost) {
        onFailed(SYNC_FOLDER_ALREADY_EXIST, true);
        return;
    }
    onFailed(connectionLost, false, false, QString());
}

void SyncRequestCreatePath::abortRequest()
{
    releaseResolve();
    releaseCreatePath();
}

// Resolving is not aborted, only cut off: it may still finish, but its answer no longer arrives
// here.
void SyncRequestCreatePath::releaseResolve()
{
    if (!m_resolveRequest)
        return;
    m_resolveRequest->disconnect(this);
    m_resolveRequest->deleteLater();
    m_resolveRequest = nullptr;
}

void SyncRequestCreatePath::releaseCreatePath()
{
    if (!m_createPathRequest)
        return;
    // Must precede abort(), or a failure emitted by the abort could come back into
    // onCreatePathFailed().
    m_createPathRequest->disconnect(this);
    m_createPathRequest->abort();
    m_createPathRequest->deleteLater();
    m_createPathRequest = nullptr;
}
