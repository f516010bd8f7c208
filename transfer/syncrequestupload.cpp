/*
 * Sends one local file to the cloud and records the result in its snapshot entry. execute checks
 * the entry, drive, name and target folder, then goes straight to a transfer or, when the entry
 * already has a cloud document, first looks up what stands under that name. onDocumentsFound
 * compares checksums and either replaces the document or has keepBoth move the local file aside
 * and line up a download. onUploadSuccess stores the new ids and checksums, and abortRequest
 * restores or removes the entry. m_path and m_entry must change together, since abortRequest finds
 * its entry by path.
 */
#include "transfer/syncrequestupload.h"

#include "core/clouddrive.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfilepage.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/dbtransaction.h"
#include "store/documentdbfacade.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "sync/syncfolder.h"
#include "transfer/syncrequestdownload.h"
#include "transfer/throttleddevice.h"
#include "transfer/uploadmanager.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

// Size and time are read from disk at planning, and onUploadSuccess later writes these same values
// to the entry. Without a folder there is no local path, so nothing is measured and no entry is
// created.
SyncRequestUpload::SyncRequestUpload(VellumoUnthreaded* client, SyncFolder* folder, const QString& path,
    const QString& checksum, SnapshotEntry* entry, const QString& folderId, bool replace, SnapshotEntry* parentEntry,
    QObject* parent)
    : SyncRequest(UPLOAD, client, folder, path, entry, parentEntry, parent)
    , m_folderId(folderId)
    , m_replace(replace)
{
    m_checksum = checksum;
    const QString localPath = folder ? folder->getPath() + QLatin1Char('/') + path : QString();
    const QFileInfo info(localPath);
    if (folder && info.exists()) {
        m_size = info.size();
        m_modified = info.lastModified();
    }
    // An entry is searched by path first, then added under the parent, and only then added by path
    // alone; a later step runs only if the one before gave nothing.
    if (!m_entry && folder) {
        m_entry = folder->getEntryByFilePath(path);
        if (!m_entry)
            m_entry = addFileEntryToParent(m_size, info.fileName(), m_modified, parentEntry, folder->getSnapshot());
        if (!m_entry)
            m_entry = folder->addEntry(path, m_size, m_modified);
    }
    if (m_entry)
        m_entry->setState(SnapshotEntry::Queued);
}

SyncRequestUpload::~SyncRequestUpload() = default;

bool SyncRequestUpload::asksUploadToken() const
{
    // A planned size of 2000 gives false and 2001 gives true. The transfer itself reads the size
    // again, so a file that changed meanwhile can take the other route.
    return m_syncFolder && m_syncFolder->getFolderType() != SyncFolder::FavoriteFolder && m_size >= smallFileLimit;
}

bool SyncRequestUpload::execute()
{
    // Reset on each run, because onUploadProgress ignores a zero and would otherwise keep the
    // count of an earlier attempt.
    m_completedSize = 0;
    if (!m_syncFolder) {
        onFailed(SYNC_FOLDER_NOT_FOUND, false);
        return false;
    }
    m_entry = m_syncFolder->getEntryByFilePath(m_path);
    if (!m_entry) {
        m_parentEntry = lookUpParentEntry();
        if (!m_parentEntry) {
            qWarning() << "SyncRequestUpload->parentEntry not found!";
            onFailed(SYNC_FOLDER_NOT_FOUND, false);
            return false;
        }
        const QFileInfo info(m_syncFolder->getPath() + QLatin1Char('/') + m_path);
        m_entry = addFileEntryToParent(
            info.size(), info.fileName(), info.lastModified(), m_parentEntry, m_syncFolder->getSnapshot());
        if (!m_entry)
            m_entry = m_syncFolder->addEntry(m_path, info.size(), info.lastModified());
        if (!m_entry) {
            qDebug() << "SyncRequestUpload->FAIL!";
            onFailed(SYNC_UNKNOWN_ERROR, false);
            return false;
        }
    }
    m_requestState = StateRunning;
    m_entry->setState(SnapshotEntry::Running);

    const bool favorite = m_syncFolder->getFolderType() == SyncFolder::FavoriteFolder;
    // The drive is looked at for ordinary folders only; an upload into a followed share goes on
    // without these three checks.
    if (!favorite) {
        CloudDrive* drive = m_syncFolder->getDrive();
        if (!drive) {
            onFailed(SYNC_DRIVE_NOT_FOUND, false);
            return false;
        }
        if (drive->isFull()) {
            onFailed(SYNC_DRIVE_IS_FULL, false);
            return false;
        }
        if (drive->isWriteLocked()) {
            onFailed(SYNC_DRIVE_WRITE_LOCKED, false);
            return false;
        }
    }

    QString name = m_entry->getName();
    if (!ThrottledDevice::isSendableFileName(name)) {
        // Checked before any name fix: such a file is neither renamed nor sent under another name.
        qWarning().noquote() << "SyncRequestUpload: a line break in the name, not uploaded:" << m_path;
        onFailed(SYNC_NAME_NOT_SENDABLE, false);
        return false;
    }
    if (!Utility::isValidVellumoName(name)) {
        const QString valid = Utility::toValidVellumoName(name);
        // Renamed in the file's own directory: the entry path says where the file is.
        if (valid != name && Utility::changeFileName(m_syncFolder->getPath(), m_entry->getPath(true), valid)) {
            m_entry->setName(valid);
            m_entry->setVellumoName(valid);
        }
        name = valid;
    }

    // The folder id may be empty at planning; the parent entry can have received one since then.
    // With no parent, or a parent without an id, there is no target and the upload ends here.
    if (m_folderId.isEmpty()) {
        if (SnapshotEntry* parent = m_entry->getParent()) {
            m_folderId = parent->getVellumoFolderId();
            if (m_folderId.isEmpty()) {
                onFailed(SYNC_ID_NOT_FOUND, false);
                return false;
            }
        } else {
            qDebug().noquote() << "SyncRequestUpload: Could not find folderId: " + m_path;
            onFailed(SYNC_FOLDER_NOT_FOUND, false);
            return false;
        }
    }

    // The file as it is on disk now, after a name fix.
    const QString localPath = m_syncFolder->getPath() + QLatin1Char('/') + m_entry->getPath(true);
    if (favorite)
        return executeFavoriteUpload(localPath, name);
    // Only an entry with a document id has something to replace. A first upload has none and goes
    // straight to the transfer, as does every upload into a followed share.
    if (m_client && !m_entry->getVellumoDocumentId().isEmpty())
        return lookUpBeforeReplacing(name);
    return executeOrdinaryUpload(localPath, name);
}

// Returns true once the lookup is under way; the upload itself starts later, in onDocumentsFound.
// The result comes through a signal of the client and not of the request, so m_lookup remembers
// which answer belongs here.
bool SyncRequestUpload::lookUpBeforeReplacing(const QString& name)
{
    VellumoRequest* lookup = m_client->findDocument(m_folderId, name);
    if (!lookup) {
        onFailed(SYNC_UNKNOWN_ERROR, false);
        return false;
    }
    m_lookup = lookup;
    // Kept in a member because the slot gets only the request and the page, not the name to send.
    m_uploadName = name;
    setRunningRequest(lookup);
    // The unique connection keeps a repeated execute from having the slot called twice for one
    // answer.
    connect(
        m_client, &VellumoUnthreaded::documentsFound, this, &SyncRequestUpload::onDocumentsFound, Qt::UniqueConnection);
    connect(lookup, &VellumoRequest::failed, this, &SyncRequestUpload::onUploadFailed);
    return true;
}

void SyncRequestUpload::onDocumentsFound(VellumoRequest* request, CloudFilePage* page)
{
    // The client's signal also carries the answers to other lookups; those are passed over.
    if (!request || request != m_lookup)
        return;
    disconnect(m_client, &VellumoUnthreaded::documentsFound, this, &SyncRequestUpload::onDocumentsFound);
    m_lookup = nullptr;
    // The running request is cleared before the lookup is scheduled for deletion, so no pointer to
    // it stays behind. deleteLater is used because a signal about this request is still being
    // delivered.
    setRunningRequest(nullptr);
    request->deleteLater();
    if (!m_entry || !m_syncFolder) {
        onFailed(SYNC_FILE_NOT_FOUND, true);
        return;
    }
    // A lookup that did not parse tells nothing of what stands there now; replacing it blind could lose a change.
    if (!page || !page->parsed()) {
        qWarning().noquote() << "SyncRequestUpload: the lookup of" << m_path << "did not parse; the upload fails";
        onFailed(SYNC_UNKNOWN_ERROR, true);
        return;
    }
    // The same test the listing makes for a change there: the whole document's checksum against the stored one,
    // or against what this computer last synchronised. A document of the name under another id with that content
    // loses nothing when replaced.
    const QString storedId = m_entry->getVellumoDocumentId();
    // Both checksums are copied before the loop, so the update of the entry inside it does not
    // alter the comparison for later records.
    const QString stored = m_entry->getFirstStreamChecksum();
    const QString synced = m_entry->getChecksum();
    CloudFileInfo* theirs = nullptr;
    for (CloudFileInfo* found : page->records()) {
        if (!found)
            continue;
        const QString checksum = found->getRemoteChecksum();
        const bool known = checksum == stored || (!synced.isEmpty() && checksum == synced);
        const bool sameDocument = found->getId() == storedId;
        // With stored "A" and synced "B", a checksum of "A" or "B" is known and "C" differs,
        // whatever the id. With nothing stored, the same document counts as unchanged, since there
        // is nothing to compare with, but a document under another id counts as different even if
        // it matches "B". That one is foreign, so doubt leads to keeping both.
        const bool differs = sameDocument ? !stored.isEmpty() && !known : stored.isEmpty() || !known;
        if (differs) {
            theirs = found;
            break;
        }
        if (sameDocument) {
            // The upload passes this value on as the expected remote checksum, so it is brought up
            // to what the lookup has just seen.
            m_entry->setFirstStreamChecksum(checksum);
            // Of one stream, the whole document's checksum is its first stream's; of several, only this
            // computer's own append told it.
            if (found->getStreamCount() <= 1)
                m_entry->setAppendChecksum(checksum);
        }
    }
    bool started = false;
    if (theirs) {
        qWarning().noquote() << "SyncRequestUpload: the cloud's" << m_path
                             << "changed since the listing; both are kept";
        // A copy that cannot be made here fails this file alone; it is nothing the service refused.
        if (!keepBoth(theirs)) {
            onFailed(SYNC_UNKNOWN_ERROR, true);
            return;
        }
        // keepBoth has switched m_path and m_uploadName to the conflict copy, so this sends the
        // copy and not the original name.
        started = executeOrdinaryUpload(m_syncFolder->getPath() + QLatin1Char('/') + m_path, m_uploadName);
    } else {
        started
            = executeOrdinaryUpload(m_syncFolder->getPath() + QLatin1Char('/') + m_entry->getPath(true), m_uploadName);
    }
    // Past execute: a failure to start is reported like any other.
    if (!started)
        emit syncRequestFailed(this);
}

// Works in an order that can be undone: the file is moved first, then its entry is made, and only
// when both exist does the request switch to the copy. Until then m_path and m_entry still
// describe the original, so a false return leaves the caller with the old state.
bool SyncRequestUpload::keepBoth(CloudFileInfo* theirs)
{
    SnapshotEntry* parent = m_entry->getParent();
    const QString relative = m_entry->getPath(true);
    const QString full = localPathOf(relative);
    if (!parent || full.isEmpty())
        return false;
    const QString copy = m_syncFolder->getUniqueNameNew(relative, m_conflictAuthor, true);
    if (!Utility::changeFileName(full, QString(), copy)) {
        qWarning().noquote() << "SyncRequestUpload: could not move" << full << "aside; nothing is uploaded";
        return false;
    }
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    // For "docs/a.txt" the slash is at 4, so left(5) gives "docs/" and a copy named "b.txt"
    // becomes "docs/b.txt". A file at the top has slash -1 and the copy name is the whole path.
    const QString copyPath = (slash < 0 ? QString() : relative.left(slash + 1)) + copy;
    const QFileInfo info(m_syncFolder->getPath() + QLatin1Char('/') + copyPath);
    SnapshotEntry* copyEntry
        = addFileEntryToParent(info.size(), copy, info.lastModified(), parent, m_syncFolder->getSnapshot());
    if (!copyEntry) {
        // Back under its name: the next run compares it again.
        QFile::rename(info.filePath(), full);
        return false;
    }
    // The stored entry stays running (no removal may be planned for the name it left) until the cloud's document
    // lands there.
    auto* download = new SyncRequestDownload(m_client, nullptr, m_syncFolder, relative, m_entry, theirs->getSize(),
        theirs->getPublished(), theirs->getUpdated(), theirs->getFolderId(), theirs->getId(),
        theirs->getRemoteChecksum(), qMax<qint64>(1, theirs->getStreamCount()), parent, false);
    // Set to follow this upload, the download brings the cloud's document to the name the local
    // file has just left. It holds the original entry, which this request gives up below.
    setNextRequest(download);
    m_syncFolder->addWatchedPath(copyPath, false);
    // From here on, success and failure concern the copy. If m_path kept the old value,
    // abortRequest would find the stored entry and finish it while the download still needs it
    // running.
    m_path = copyPath;
    m_entry = copyEntry;
    m_entry->setState(SnapshotEntry::Running);
    // The copy has no cloud document of its own, so there is nothing for it to replace.
    m_replace = false;
    m_uploadName = copy;
    // Measured again from the moved file, because onUploadSuccess records these values for the
    // copy's entry.
    m_size = info.size();
    m_modified = info.lastModified();
    return true;
}

// Shared by the favourite and the ordinary route, so both report progress, success and failure to
// the same slots. The lookup is not wired here, as its success is not the end of an upload.
void SyncRequestUpload::connectTransfer(VellumoRequest* request)
{
    setRunningRequest(request);
    connect(request, &VellumoRequest::progress, this, &SyncRequestUpload::onUploadProgress);
    connect(request, &VellumoRequest::uploadComplete, this, &SyncRequestUpload::onUploadSuccess);
    connect(request, &VellumoRequest::failed, this, &SyncRequestUpload::onUploadFailed);
}

bool SyncRequestUpload::executeFavoriteUpload(const QString& localPath, const QString& name)
{
    const QString favoriteId = m_syncFolder->getFavoriteId();
    if (favoriteId.isEmpty()) {
        qWarning().noquote() << "SyncRequestUpload: the followed share has no favourite id:" << m_path;
        onFailed(SYNC_ID_NOT_FOUND, false);
        return false;
    }
    const QString entryPath = m_entry->getPath(true);
    const int slash = entryPath.lastIndexOf(QLatin1Char('/'));
    // "a/b.txt" gives "a" and "b.txt" gives an empty string. The entry's path is used and not
    // m_path, since a name fix may have changed it.
    const QString relativePath = slash < 0 ? QString() : entryPath.left(slash);
    VellumoRequest* request
        = m_client ? m_client->uploadFileToFavorite(favoriteId, m_folderId, relativePath, localPath, name) : nullptr;
    if (!request) {
        onFailed(SYNC_FILE_NOT_FOUND, false);
        return false;
    }
    connectTransfer(request);
    return true;
}

bool SyncRequestUpload::executeOrdinaryUpload(const QString& localPath, const QString& name)
{
    // Read from disk now, so the route follows the file as it is: 2000 bytes go through
    // uploadFile, 2001 through the upload manager.
    const qint64 size = QFileInfo(localPath).size();
    VellumoRequest* request = nullptr;
    m_sentEncrypted = false;
    if (size < smallFileLimit) {
        request = m_client ? m_client->uploadFile(localPath, name, m_folderId, QString()) : nullptr;
    } else {
        auto* info = new CloudFileInfo();
        info->setFolderId(m_folderId);
        info->setEncrypt(false);
        info->setCompress(m_syncFolder->Compress());
        const QFileInfo file(localPath);
        // Not every file system records a creation time; where it is invalid, the last change
        // stands in for it.
        info->setPublished(file.birthTime().isValid() ? file.birthTime() : file.lastModified());
        info->setUpdated(file.lastModified());
        if (m_entry) {
            bool replacing = false;
            if (m_replace) {
                // A document is replaced in place only if its encryption state matches the
                // folder's setting. Otherwise its id, name and root are remembered and the entry's
                // id is emptied, so the info below carries no id and the file goes up as a new
                // document.
                if (m_entry->isEncrypt() == m_syncFolder->Encrypt()) {
                    replacing = true;
                } else {
                    // The old document goes once the new one is safely up; until then the cloud keeps the file.
                    m_obsoleteDocumentId = m_entry->getVellumoDocumentId();
                    m_obsoleteDocumentName = m_entry->getName();
                    m_obsoleteRootId = m_entry->getRootFolderId();
                    m_entry->setVellumoDocumentId(QString());
                    m_replace = false;
                }
            }
            info->setIsReplacing(replacing);
            // The checksums change names between the two types: the entry's first-stream value
            // becomes the remote checksum, and its append value becomes the info's first-stream
            // checksum. onUploadSuccess reads the latter back into the append value, so the
            // pairing must stay the same in both places.
            info->setRemoteChecksum(m_entry->getFirstStreamChecksum());
            info->setFirstStreamChecksum(m_entry->getAppendChecksum());
            info->setName(m_entry->getName());
            info->setId(m_entry->getVellumoDocumentId());
            info->setSize(m_entry->getSize());
        }
        request = UploadManager::getInstance()->createNewRequest(localPath, name, m_folderId, info);
        // The info is freed here only when no request was created; otherwise it is left to the
        // request.
        if (!request)
            delete info;
    }
    if (!request) {
        // The id was taken off the entry above for a new document that will not come, so it is put
        // back and the entry points at the old one again.
        if (!m_obsoleteDocumentId.isEmpty()) {
            m_entry->setVellumoDocumentId(m_obsoleteDocumentId);
            m_obsoleteDocumentId.clear();
        }
        onFailed(SYNC_FILE_NOT_FOUND, false);
        return false;
    }
    connectTransfer(request);
    return true;
}

void SyncRequestUpload::onUploadProgress(qint64 done, qint64 total)
{
    // A report of 0 does not set the count back, and the cap holds it to the planned size: with
    // m_size 5000, a report of 5200 is stored as 5000. The signal still passes on the raw numbers.
    if (done != 0)
        m_completedSize = done;
    m_completedSize = qMin(m_completedSize, m_size);
    emit progress(this, done, total);
}

// Must run after the entry has its new id, which is compared with the obsolete one: if the service
// kept the same id, deleting it would remove the document just uploaded.
void SyncRequestUpload::removeReplacedDocument()
{
    if (m_obsoleteDocumentId.isEmpty())
        return;
    const QString newId = m_entry ? m_entry->getVellumoDocumentId() : QString();
    if (m_obsoleteDocumentId != newId) {
        // Nobody waits for the outcome; the call is released when it ends, or with the client when that goes
        // first (a client torn down mid-call would otherwise lose it).
        VellumoRequest* removal
            = m_client ? m_client->removeDocument(m_folderId, m_obsoleteDocumentName, m_obsoleteDocumentId) : nullptr;
        if (removal) {
            removal->setParent(m_client);
            connect(removal, qOverload<>(&VellumoRequest::success), removal, &QObject::deleteLater);
            connect(removal, &VellumoRequest::failed, removal, &QObject::deleteLater);
        }
        // The local record goes at once, without waiting for the removal on the cloud to end.
        DocumentDBFacade::deleteDocInDocumentTable(
            m_obsoleteDocumentId, m_obsoleteRootId, CloudProfile::getInstance()->getProperty(CloudProfile::userid));
    }
    m_obsoleteDocumentId.clear();
}

// The info belongs to this slot, which deletes it on both ways out, so it must not be used after
// finishSuccess or by a caller.
void SyncRequestUpload::onUploadSuccess(CloudFileInfo* info)
{
    if (!info || !m_entry) {
        delete info;
        emit syncRequestFailed(this);
        return;
    }
    // These are the values from planning or from keepBoth, not a new reading, so a file edited
    // since then has a time that differs from the record.
    m_entry->setSize(m_size);
    m_entry->setModified(m_modified);
    m_entry->setChecksum(info->getLocalChecksum());
    // What was sent: the document on the cloud is plain, whatever the folder's setting says.
    m_entry->setEncrypt(m_sentEncrypted);
    // The cloud fields are taken over only if the info names a real folder and a document; "not
    // set" marks a folder id that was never filled in.
    if (info->getFolderId() != QLatin1String("not set") && !info->getId().isEmpty()) {
        m_entry->setVellumoFolderId(info->getFolderId());
        m_entry->setVellumoModified(info->getUpdated());
        m_entry->setVellumoName(info->getName());
        m_entry->setVellumoSize(info->getSize());
        // The service now lists the whole local file's checksum, also after an append, which sent only its end.
        m_entry->setFirstStreamChecksum(info->getLocalChecksum());
        // Without a separate first-stream checksum, the whole file's checksum serves as the append
        // value too.
        m_entry->setAppendChecksum(
            info->getFirstStreamChecksum().isEmpty() ? info->getLocalChecksum() : info->getFirstStreamChecksum());
    }
    m_syncFolder->addWatchedPath(m_entry->getPath(true), false);
    // A first upload of many files finishes one every millisecond or two: each record committed on its own would
    // cost more than the rest of the finish.
    DBBurst::join();
    const QString oldId = m_entry->getVellumoDocumentId();
    // The entry still holds the old id while the manager is given the new one; its own id is
    // changed only after this call.
    SnapshotEntryManager::updateSnapshotEntry(m_entry, info->getId());
    if (oldId != info->getId())
        m_entry->setVellumoDocumentId(info->getId());
    removeReplacedDocument();
    m_requestState = StateCompleted;
    m_entry->setState(SnapshotEntry::Finished);
    delete info;
    finishSuccess();
}

void SyncRequestUpload::onUploadFailed(bool intDown, bool WriteLocked, bool authFail, QString errorCode)
{
    onFailed(intDown, WriteLocked, authFail, errorCode);
}

// The entry is looked up by m_path, which after keepBoth means the conflict copy. The obsolete id
// is restored before the test below, because an entry with an id is kept and one without is
// removed.
void SyncRequestUpload::abortRequest()
{
    if (m_syncFolder) {
        SnapshotEntry* entry = m_syncFolder->getEntryByFilePath(m_path);
        // An upload that failed leaves the old cloud document where it was and the entry pointing at it.
        if (entry && !m_obsoleteDocumentId.isEmpty() && entry->getVellumoDocumentId().isEmpty())
            entry->setVellumoDocumentId(m_obsoleteDocumentId);
        m_obsoleteDocumentId.clear();
        if (entry && !entry->getVellumoDocumentId().isEmpty()) {
            entry->setVellumoName(entry->getName());
            entry->setState(SnapshotEntry::Finished);
        } else if (entry) {
            // This entry never got a cloud document, so it leaves the snapshot rather than stay as
            // if the file had been synchronised.
            removeSnapshotEntryFromParent(m_syncFolder->getSnapshot(), entry->getParent(), entry, true);
        } else {
            m_syncFolder->removeEntry(m_path);
        }
    }
    m_entry = nullptr;
}
