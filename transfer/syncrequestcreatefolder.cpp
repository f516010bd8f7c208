/*
 * Carries out the creation of one cloud folder and reports the outcome through signals. execute()
 * settles the snapshot entry, then the folder's name, then the parent's id, and only after that
 * contacts the service or starts a chained request for the parent. On success the new id goes into
 * the local id file and the snapshot entry, where a waiting child request reads it. Because
 * execute() runs again once the parent exists, its early steps look up what is already there
 * before making anything.
 */
#include "transfer/syncrequestcreatefolder.h"

#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "sync/syncfolder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {
// Stands in for an id that does not exist yet: as a parent id it sends execute() to the chained
// branch, and abortRequest() counts it as no id.
const QString createMe = QStringLiteral("createme");
}

SyncRequestCreateFolder::SyncRequestCreateFolder(VellumoUnthreaded* client, SyncFolder* folder, const QString& path,
    const QString& text, SnapshotEntry* entry, const QString& parentFolderId, SnapshotEntry* parentEntry,
    QObject* parent)
    : SyncRequest(CREATE_FOLDER, client, folder, path, entry, parentEntry, parent)
    , m_parentFolderId(parentFolderId)
    , m_text(text)
{
    // May still leave m_entry null, for instance when the path is refused; execute() then looks
    // the entry up again.
    if (m_syncFolder && !m_entry)
        m_entry = findOrMakeEntry();
    if (m_entry)
        m_entry->setState(SnapshotEntry::Queued);
}

// The chained request is created without a QObject parent, so nothing else in this class would
// delete it.
SyncRequestCreateFolder::~SyncRequestCreateFolder() { dropChainedRequest(); }

SnapshotEntry* SyncRequestCreateFolder::findOrMakeEntry()
{
    SnapshotEntry* entry = m_syncFolder->getEntryByFilePath(m_path);
    if (entry)
        return entry;
    const QString localPath = localPathOf(m_path);
    if (localPath.isEmpty())
        return nullptr;
    // m_parentEntry has to be set by now, as the new entry is hung below it; adding by path alone
    // is the fallback when that yields nothing.
    entry = addFolderEntryToParent(QString(), QFileInfo(localPath), m_parentEntry, m_syncFolder, true);
    if (!entry)
        entry = m_syncFolder->addEntry(m_path);
    return entry;
}

// Disconnecting comes first so that nothing emitted during the abort reaches this object's slots.
// Deletion is deferred because this can run inside a signal of the chained request itself:
// onParentFolderCreated() calls execute(), which may come back here.
void SyncRequestCreateFolder::dropChainedRequest()
{
    if (!m_chainedRequest)
        return;
    m_chainedRequest->disconnect(this);
    m_chainedRequest->abort(SYNC_NO_ERROR);
    m_chainedRequest->deleteLater();
    m_chainedRequest = nullptr;
}

// False means the request ended here with an error code already set; onParentFolderCreated()
// relies on that and emits the failure signal itself. True means the outcome arrives through the
// slots.
bool SyncRequestCreateFolder::execute()
{
    if (m_syncFolder) {
        if (localPathOf(m_path).isEmpty()) {
            onFailed(SYNC_UNSAFE_NAME, false);
            return false;
        }
        // Looked up afresh by path, since the entry known at construction may have been removed
        // while the request waited in the queue.
        m_entry = m_syncFolder->getEntryByFilePath(m_path);
        if (!m_entry) {
            m_parentEntry = lookUpParentEntry();
            if (!m_parentEntry) {
                qWarning() << "SyncRequestCreateFolder->parentEntry not found!";
                onFailed(SYNC_FOLDER_NOT_FOUND, false);
                return false;
            }
            m_entry = findOrMakeEntry();
            if (!m_entry) {
                qDebug() << "SyncRequestUpload->BIG FAIL!";
                onFailed(SYNC_UNKNOWN_ERROR, false);
                return false;
            }
        }
    }
    // The entry's name is checked in addition to the path, because it is this name that is used
    // for the local rename and sent to the service.
    if (m_syncFolder && m_entry && !Utility::isSafeRemoteName(m_entry->getName())) {
        qWarning().noquote() << "SyncRequestCreateFolder: refused the folder name" << m_entry->getName();
        onFailed(SYNC_UNSAFE_NAME, false);
        return false;
    }
    if (m_entry)
        m_entry->setState(SnapshotEntry::Running);

    // A name the service would not accept is corrected on disk first, so that the local folder and
    // the cloud folder are created under the same name.
    if (m_syncFolder && m_entry && !Utility::isValidVellumoName(m_entry->getName())) {
        const QString valid = Utility::toValidVellumoName(m_entry->getName());
        if (valid != m_entry->getName()) {
            // In the folder's own directory, which holds the entry.
            const QString entryPath = m_entry->getPath(true);
            // With the entry path "a/b/c" slash is 3 and directory ends in "/a/b"; with just "c"
            // slash is -1 and directory is the sync folder's own path.
            const int slash = entryPath.lastIndexOf(QLatin1Char('/'));
            const QString directory
                = m_syncFolder->getPath() + (slash < 0 ? QString() : QLatin1Char('/') + entryPath.left(slash));
            const QString result = changeFolderName(directory, valid, m_entry->getName());
            m_entry->setName(result);
            m_entry->setVellumoName(result);
        }
    }

    // An id given by the caller or delivered by the chained request is kept. A parent entry with
    // an empty id ends the request, while one holding the "createme" marker passes on to the
    // chained branch below.
    if (m_parentFolderId.isEmpty() && m_entry && m_entry->getParent()) {
        m_parentFolderId = m_entry->getParent()->getVellumoFolderId();
        if (m_parentFolderId.isEmpty()) {
            onFailed(SYNC_ID_NOT_FOUND, false);
            return false;
        }
    }
    m_requestState = StateRunning;

    if (!m_parentFolderId.isEmpty() && m_parentFolderId != createMe) {
        // The entry's name is preferred because it may just have been corrected. Without an entry
        // the last path part is used: "a/b" gives "b", and a path without a slash is taken whole.
        const QString name = m_entry ? m_entry->getName() : m_path.mid(m_path.lastIndexOf(QLatin1Char('/')) + 1);
        VellumoRequest* request = nullptr;
        // In a followed share the folder is addressed through the favourite id as well as the
        // parent's id, so a missing favourite id ends the request before any call.
        if (m_syncFolder && m_syncFolder->getFolderType() == SyncFolder::FavoriteFolder) {
            const QString favoriteId = m_syncFolder->getFavoriteId();
            if (favoriteId.isEmpty()) {
                qWarning().noquote() << "SyncRequestCreateFolder: the followed share has no favourite id:" << m_path;
                onFailed(SYNC_ID_NOT_FOUND, false);
                return false;
            }
            if (m_client)
                request = m_client->createFolderInFavorite(favoriteId, m_parentFolderId, name);
        } else if (m_client) {
            request = m_client->createFolder(
                m_parentFolderId, QString(), name, QStringLiteral("true"), QString(), QString());
        }
        // Also reached when there is no client, as request then keeps its null value.
        if (!request) {
            onFailed(SYNC_FOLDER_NOT_FOUND, false);
            return false;
        }
        connect(request, qOverload<QString, bool>(&VellumoRequest::success), this,
            &SyncRequestCreateFolder::onFolderCreated);
        connect(request, &VellumoRequest::failed, this, &SyncRequestCreateFolder::onFolderFailed);
        setRunningRequest(request);
        return true;
    }

    // The parent has no cloud id yet: it is created first.
    SnapshotEntry* parentEntry = m_entry ? m_entry->getParent() : nullptr;
    SnapshotEntry* grandParent = parentEntry ? parentEntry->getParent() : nullptr;
    // The grandparent is needed because its id becomes the chained request's parent id. If that id
    // is the marker too, the chained request starts a chain of its own: for "a/b/c" with "a" and
    // "b" both marked, c waits for b and b waits for a, so folders are made from the top down.
    if (!m_syncFolder || !parentEntry || !grandParent) {
        onFailed(SYNC_FOLDER_NOT_FOUND, false);
        return false;
    }
    QString chainedPath = parentEntry->getPath(true);
    dropChainedRequest();
    m_chainedRequest = new SyncRequestCreateFolder(
        m_client, m_syncFolder, chainedPath, QString(), parentEntry, grandParent->getVellumoFolderId(), grandParent);
    connect(m_chainedRequest, &SyncRequest::syncRequestComplete, this, &SyncRequestCreateFolder::onParentFolderCreated);
    connect(m_chainedRequest, &SyncRequest::syncRequestFailed, this, &SyncRequestCreateFolder::onParentFolderFailed);
    // The chained request's own error code is handed on, so the cause is not lost behind a general
    // one.
    if (!m_chainedRequest->execute())
        onFailed(m_chainedRequest->getErrorCode(), true);
    return true;
}

void SyncRequestCreateFolder::onParentFolderCreated(SyncRequest* request)
{
    // A signal from a chained request that has since been dropped or replaced no longer matches
    // and is ignored.
    if (request != m_chainedRequest)
        return;
    // With a real id stored here, the repeated execute() takes the direct branch instead of
    // chaining again.
    if (request->getEntry())
        m_parentFolderId = request->getEntry()->getVellumoFolderId();
    if (m_runningRequest) {
        m_runningRequest->deleteLater();
        m_runningRequest = nullptr;
    }
    // Runs again with the parent's new id; the chained request stays owned until this one ends.
    if (!execute())
        emit syncRequestFailed(this);
}

void SyncRequestCreateFolder::onParentFolderFailed(SyncRequest* request)
{
    if (request != m_chainedRequest)
        return;
    onFailed(request->getErrorCode(), true);
}

void SyncRequestCreateFolder::onFolderCreated(QString newId, bool)
{
    m_newId = newId;
    if (m_syncFolder) {
        const QString localPath = localPathOf(m_path);
        if (!localPath.isEmpty())
            Utility::createLocalFolderIdFile(localPath, newId, m_syncFolder->getName());
        // The id must be in the entry before finishSuccess(), because a child request waiting on
        // this one reads it from there in onParentFolderCreated().
        if (m_entry) {
            m_entry->setState(SnapshotEntry::Idle);
            m_entry->setVellumoFolderId(newId);
            SnapshotEntryManager::updateSnapshotEntry(m_entry, newId);
        }
        m_syncFolder->addWatchedPath(m_path, false);
    }
    m_requestState = StateCompleted;
    finishSuccess();
}

void SyncRequestCreateFolder::onFolderFailed(
    bool internetConnectionLost, bool driveWriteLocked, bool authenticationFailure, QString errorCode)
{
    onFailed(internetConnectionLost, driveWriteLocked, authenticationFailure, errorCode);
}

void SyncRequestCreateFolder::abortRequest()
{
    if (m_syncFolder) {
        SnapshotEntry* entry = m_syncFolder->getEntryByFilePath(m_path);
        const QString id = entry ? entry->getVellumoFolderId() : QString();
        // Only a real id shows that the folder exists in the cloud. Such an entry is kept and
        // marked finished; an entry without one is taken out of the snapshot again.
        const bool hasId = !id.isEmpty() && id != createMe && id != QLatin1String("unavailable");
        if (entry && hasId)
            entry->setState(SnapshotEntry::Finished);
        else if (entry && entry->getParent())
            removeSnapshotEntryFromParent(m_syncFolder->getSnapshot(), entry->getParent(), entry, true);
        else if (!entry && !m_path.isEmpty())
            m_syncFolder->removeEntry(m_path);
    }
    // The entry may have just been removed, so the pointer must not be used after this.
    m_entry = nullptr;
    dropChainedRequest();
}

QString SyncRequestCreateFolder::changeFolderName(
    const QString& dirPath, const QString& newName, const QString& oldName)
{
    QDir dir(dirPath);
    if (!dir.exists())
        return QString();
    QString result;
    // At most eleven attempts: for "Docs" they are "Docs", "Docs - 1" and so on to "Docs - 10". A
    // rename onto an existing name fails and moves the loop on, and both names must pass the check
    // before the disk is touched.
    for (int n = 0; n <= 10 && result.isEmpty(); ++n) {
        const QString candidate = n == 0 ? newName : newName + QStringLiteral(" - ") + QString::number(n);
        if (Utility::isSafeRemoteName(candidate) && Utility::isSafeRemoteName(oldName)
            && dir.rename(oldName, candidate))
            result = candidate;
    }
    qDebug() << "Renamed: " << (result.isEmpty() ? "false" : "true");
    return result.isEmpty() ? oldName + QStringLiteral(" bad folder name") : result;
}
