/*
 * Carries one sync step from queued to completed or failed and keeps the snapshot in line with it.
 * A subclass does the remote work in execute() and ends in finishSuccess() or onFailed(). Success
 * starts the chained next request, if there is one, and passes its signals on; failure runs the
 * abortRequest() hook and then reports. abort() stops the step from outside, through whichever of
 * the client and the transfer managers holds the running call. The helpers at the end add and
 * remove snapshot entries together with the file totals.
 */
#include "transfer/syncrequest.h"

#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "sync/syncfolder.h"
#include "transfer/downloadmanager.h"
#include "transfer/uploadmanager.h"

#include <QDebug>

namespace {

// Used for adding and for removing a file, so that both change the same category total.
Utility::FileCategory countedCategory(const QString& name)
{
    const Utility::FileCategory category = Utility::getFileCategory(name);
    // Not yet categorised counts as "other".
    return category == Utility::Uncategorized ? Utility::Other : category;
}

bool isTransferType(int type) { return type == SyncRequest::UPLOAD || type == SyncRequest::DOWNLOAD; }

} // namespace

SyncRequest::SyncRequest(RequestType type, VellumoUnthreaded* client, SyncFolder* folder, const QString& path,
    SnapshotEntry* entry, SnapshotEntry* parentEntry, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_entry(entry)
    , m_parentEntry(parentEntry)
    , m_syncFolder(folder)
    , m_path(path)
    , m_requestType(type)
{
    // onFailed() and abort() set the entry to Finished; finishSuccess() leaves its state alone.
    if (m_entry)
        m_entry->setState(SnapshotEntry::Queued);
}

SyncRequest::~SyncRequest()
{
    // Only schedules the deletion; stopping a transfer under way is the work of abort().
    if (m_runningRequest)
        m_runningRequest->deleteLater();
    if (m_nextRequest)
        m_nextRequest->deleteLater();
}

// Types 3 to 6 are the folder operations; 0, 1, 2 and 7 work on files. The test depends on the
// numbers of RequestType, so a new type needs a look here and in isUploadType().
bool SyncRequest::isFile(int type) { return type < 3 || type > 6; }

// Creating and renaming count as uploads. The removals, 2 and 3, are neither upload nor download.
bool SyncRequest::isUploadType(int type) { return type == 0 || (type >= 4 && type <= 7); }

bool SyncRequest::isDownloadType(int type) { return type == 1; }

QString SyncRequest::getTypeStrRunning(int type)
{
    switch (type) {
    case UPLOAD:
        return tr("Uploading");
    case DOWNLOAD:
        return tr("Downloading");
    case REMOVE_FILE:
        return tr("Removing File");
    case REMOVE_FOLDER:
        return tr("Removing Folder");
    case CREATE_FOLDER:
        return tr("Creating Remote Folder");
    case CREATE_ROOT:
        return tr("Creating Root Folder");
    case RENAME_FOLDER:
        return tr("Renaming Folder");
    case RENAME_FILE:
        return tr("Renaming File");
    }
    return QString();
}

QString SyncRequest::getTypeStrComplete(int type)
{
    switch (type) {
    case UPLOAD:
    case DOWNLOAD:
        return tr("added");
    case REMOVE_FILE:
        return tr("removed on cloud");
    case REMOVE_FOLDER:
        // Differs from the file text only in a capital letter. tr() looks a translation up by the
        // exact source text, so evening out the spelling would change which translation is found.
        return tr("removed on Cloud");
    case CREATE_FOLDER:
    case CREATE_ROOT:
        return tr("created");
    case RENAME_FOLDER:
        return tr("renamed on cloud");
    case RENAME_FILE:
        return tr("renamed on Cloud");
    }
    return QString();
}

// The flags outrank the text, in the order lost connection, write lock, authentication: a lost
// connection with the text "404" gives SYNC_NO_NETWORK. Only then does the text count, and its
// meaning depends on the type: "404" is SYNC_FILE_NOT_FOUND for REMOVE_FILE and
// SYNC_FOLDER_NOT_FOUND for REMOVE_FOLDER. Types without a case of their own give
// SYNC_UNKNOWN_ERROR.
SyncRequest::ErrorCode SyncRequest::mapFailure(RequestType type, bool folderIsFavorite, bool internetConnectionLost,
    bool driveWriteLocked, bool authenticationFailure, const QString& errorCode)
{
    if (internetConnectionLost)
        return SYNC_NO_NETWORK;
    if (driveWriteLocked)
        return SYNC_DRIVE_WRITE_LOCKED;
    if (authenticationFailure)
        return SYNC_NOT_PERMITTED;
    if (errorCode.isEmpty())
        return SYNC_UNKNOWN_ERROR;
    const bool notFound = errorCode == QLatin1String("Not Found") || errorCode == QLatin1String("Document not found")
        || errorCode == QLatin1String("404");
    switch (type) {
    case UPLOAD:
        // Upload errors are searched for a phrase inside a longer message, while the other types
        // compare the whole text.
        if (errorCode.contains(QLatin1String("Term too long")))
            return SYNC_TERM_TOO_LONG;
        if (errorCode.contains(QLatin1String("Could not open file")))
            return SYNC_FILE_NOT_FOUND;
        if (errorCode.contains(QLatin1String("Not Found")))
            return folderIsFavorite ? SYNC_FAVORITE_NOT_FOUND : SYNC_FOLDER_NOT_FOUND;
        return SYNC_UNKNOWN_ERROR;
    case REMOVE_FILE:
        return notFound ? SYNC_FILE_NOT_FOUND : SYNC_UNKNOWN_ERROR;
    case REMOVE_FOLDER:
        return notFound ? SYNC_FOLDER_NOT_FOUND : SYNC_UNKNOWN_ERROR;
    case CREATE_FOLDER:
        return errorCode == QLatin1String("409") ? SYNC_FOLDER_ALREADY_EXIST : SYNC_UNKNOWN_ERROR;
    default:
        return SYNC_UNKNOWN_ERROR;
    }
}

// A subclass has to override this; the base does no work and reports failure.
bool SyncRequest::execute()
{
    qDebug() << "Wrong execute!";
    return false;
}

// The clean-up hook that onFailed() and abort() call. It must not call either of them, or the two
// would call each other without end.
void SyncRequest::abortRequest() { qDebug() << "Wrong abortRequest!"; }

void SyncRequest::onFailed(
    bool internetConnectionLost, bool driveWriteLocked, bool authenticationFailure, QString errorCode)
{
    const bool favorite = m_syncFolder && m_syncFolder->getFolderType() == SyncFolder::FavoriteFolder;
    onFailed(
        mapFailure(m_requestType, favorite, internetConnectionLost, driveWriteLocked, authenticationFailure, errorCode),
        true);
}

void SyncRequest::onFailed(SyncRequest::ErrorCode error, bool sendEmit)
{
    // State and code are set before the hook runs, so that an override can read them.
    m_requestState = StateFailed;
    m_errorCode = error;
    abortRequest();
    // Tested only after the hook, since a clean-up that removes the entry through
    // removeSnapshotEntryFromParent() sets m_entry to null.
    if (m_entry)
        m_entry->setState(SnapshotEntry::Finished);
    // Comes last, when the request is already in its final state. Within execute(), sendEmit is
    // false, because returning false reports that failure.
    if (sendEmit)
        emit syncRequestFailed(this);
}

void SyncRequest::abort(SyncRequest::ErrorCode code)
{
    if (m_runningRequest) {
        // Small uploads and a followed share's transfers are the client's own calls: only the client can take
        // them off its list, which would otherwise keep a request that no longer exists.
        if (m_client && (m_client->getRequests().contains(m_runningRequest) || !isTransferType(m_requestType)))
            m_client->abortRequest(m_runningRequest);
        else if (m_requestType == UPLOAD)
            UploadManager::getInstance()->abortRequest(m_runningRequest);
        else if (m_requestType == DOWNLOAD)
            DownloadManager::getInstance()->abortRequest(m_runningRequest);
        // The managers and the client schedule its deletion themselves.
        m_runningRequest = nullptr;
    }
    m_requestState = StateFailed;
    if (m_entry)
        m_entry->setState(SnapshotEntry::Finished);
    // The silent stop runs the hook here, while any other code reaches it through onFailed(), so
    // it runs once either way. A silent stop also ends in StateFailed but leaves the error code as
    // it was.
    if (code == SYNC_NO_ERROR) {
        abortRequest();
        return;
    }
    onFailed(code, true);
}

void SyncRequest::setNextRequest(SyncRequest* next)
{
    // Setting the same request again must not schedule its deletion. A null pointer removes the
    // chained request.
    if (m_nextRequest && m_nextRequest != next)
        m_nextRequest->deleteLater();
    m_nextRequest = next;
}

void SyncRequest::finishSuccess()
{
    m_requestState = StateCompleted;
    if (!m_nextRequest) {
        emit syncRequestComplete(this);
        return;
    }
    SyncRequest* next = m_nextRequest;
    // Connected before execute(), which may already emit. The signals carry the next request as
    // their argument, not this one, so a receiver must not expect the pointer it started with.
    connect(next, &SyncRequest::syncRequestComplete, this, &SyncRequest::syncRequestComplete);
    connect(next, &SyncRequest::syncRequestFailed, this, &SyncRequest::syncRequestFailed);
    connect(next, &SyncRequest::progress, this, &SyncRequest::progress);
    // A request that returns false has emitted nothing, so this one reports the failure with the
    // next one's error code. Disconnecting first keeps a late signal from adding a second result.
    // StateCompleted, set above, becomes StateFailed.
    if (!next->execute()) {
        disconnect(next, &SyncRequest::syncRequestComplete, this, &SyncRequest::syncRequestComplete);
        disconnect(next, &SyncRequest::syncRequestFailed, this, &SyncRequest::syncRequestFailed);
        disconnect(next, &SyncRequest::progress, this, &SyncRequest::progress);
        onFailed(next->getErrorCode(), true);
    }
}

SnapshotEntry* SyncRequest::lookUpParentEntry() const
{
    if (!m_syncFolder || !m_syncFolder->getSnapshot())
        return nullptr;
    // For "a/b/c.txt" the parent is looked up as "a/b".
    const int slash = m_path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return m_syncFolder->getSnapshot()->getRoot();
    return m_syncFolder->getEntryByFilePath(m_path.left(slash));
}

QString SyncRequest::localPathOf(const QString& relativePath) const
{
    if (!m_syncFolder)
        return QString();
    const QString path = Utility::safeLocalPath(m_syncFolder->getPath(), relativePath);
    // Callers have to check for the empty path before they touch the disk.
    if (path.isEmpty())
        qWarning().noquote() << "SyncRequest: refused the name" << relativePath
                             << "- it cannot become a path inside the sync folder" << m_syncFolder->getPath();
    return path;
}

SnapshotEntry* SyncRequest::addFileEntryToParent(
    qint64 size, const QString& name, const QDateTime& modified, SnapshotEntry* parent, Snapshot* snapshot)
{
    if (!parent || !snapshot)
        return nullptr;
    const Utility::FileCategory category = countedCategory(name);
    // removeSnapshotEntryFromParent() takes the same amounts off again, so a total added here
    // needs its counterpart there. The ratio is updated once the totals are in place.
    snapshot->setFileCategorySize(category, snapshot->getFileCategorySize(category) + size);
    snapshot->incrementFiles(1);
    snapshot->incrementBytes(size);
    snapshot->updateRatio();

    auto* entry = new SnapshotEntry(parent, name, size, modified);
    entry->setVellumoFolderId(parent->getVellumoFolderId());
    // The entry's own values and its Vellumo values come from the same arguments, so the two sides
    // start out equal.
    entry->setVellumoSize(size);
    entry->setVellumoModified(modified);
    entry->setVellumoName(name);
    SnapshotEntryManager::addChildToParent(parent, entry);
    qDebug().noquote() << "addFileEntryToParent: " + entry->getPath(true);
    return entry;
}

SnapshotEntry* SyncRequest::addFolderEntryToParent(
    const QString& folderId, const QFileInfo& info, SnapshotEntry* parent, SyncFolder* folder, bool writeMarker)
{
    if (!parent || !folder)
        return nullptr;
    auto* entry = new SnapshotEntry(parent, QString(), info.fileName());
    entry->setVellumoFolderId(folderId);
    // Made here, not read from the database: a later load must not add its stored rows beside the live children.
    entry->setDbLoaded(true);
    // For a folder the checksum field holds the modification time as text, to the millisecond.
    entry->setChecksum(info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz")));
    SnapshotEntryManager::addChildToParent(parent, entry);
    qDebug().noquote() << "addFolderEntryToParent: " + entry->getPath(true);
    // Without an id there is nothing to mark the local folder with, whatever writeMarker says.
    if (!folderId.isEmpty() && writeMarker)
        Utility::createLocalFolderIdFile(info.absoluteFilePath(), folderId, folder->getName());
    return entry;
}

void SyncRequest::removeSnapshotEntryFromParent(
    Snapshot* snapshot, SnapshotEntry* parent, SnapshotEntry* entry, bool updateCounters)
{
    // An entry that is not free stays in the tree and the totals stay unchanged; the caller gets
    // no sign of it but the log line.
    if (!snapshot || !parent || !entry || !entry->isFree()) {
        qDebug().noquote() << "removeSnapshotEntryFromParent->Trying to remove entry without parent or similar: "
                + (entry ? entry->getPath(true) : QString());
        return;
    }
    QMutexLocker lock(&m_mutex);
    // Must run while the entry still exists, as its name and size give the amounts to subtract.
    // Removing a folder entry changes no totals here.
    if (entry->isFile() && updateCounters) {
        const Utility::FileCategory category = countedCategory(entry->getName());
        snapshot->setFileCategorySize(category, snapshot->getFileCategorySize(category) - entry->getSize());
        snapshot->decrementBytes(entry->getSize());
        snapshot->decrementFiles(1);
        snapshot->updateRatio();
    }
    // Cleared before the removal, so that a later onFailed() or abort() does not set the state of
    // an entry that is gone.
    if (m_entry == entry)
        m_entry = nullptr;
    SnapshotEntryManager::removeChildFromParent(parent, entry);
}
