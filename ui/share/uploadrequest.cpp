/*
 * Uploads one file to the cloud and creates its parent folder first when no id for that folder is
 * known. A dropped file goes through executeOnce and a sync-folder file through execute. Both look
 * for the parent's id and then start either the upload or a CreatePathRequest, whose answer calls
 * the same method again. m_currentRequest and m_pathRequest hold the work in progress; giving one
 * up clears the pointer and disconnects the signals first, so a late answer does not reach this
 * object. The outcome leaves as uploadFinished or uploadFailed, with m_finished set before either
 * is emitted.
 */
#include "ui/share/uploadrequest.h"

#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "core/utility.h"
#include "service/createpathrequest.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "sync/syncfolder.h"
#include "transfer/throttleddevice.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

// Counts the answers that say a folder exists without handing it over. Answers 1 to 3 start
// another attempt, and the fourth fails the upload.
const int maxExistsRetries = 3;
// Stands in an entry's id fields for an id that is not known yet; execute treats it as empty.
const QString unavailable = QStringLiteral("unavailable");
// As a parent id this also means there is no usable folder yet, so execute creates the path.
const QString createMe = QStringLiteral("createme");

// The local file of a plan path below a dropped folder. The names must be plain names; a path through a link
// is taken only when what it reaches lies inside the dropped folder (the scanner follows such links).
QString localFileBelow(const QString& folderPath, const QString& relativePath)
{
    // An empty result means the direct path was refused; the rest of the function then looks at
    // the case of a link.
    const QString safe = Utility::safeLocalPath(folderPath, relativePath);
    if (!safe.isEmpty())
        return safe;
    if (relativePath.isEmpty())
        return QString();
    // Every part is checked before the path is joined, so the link case does not loosen the rule
    // for names.
    for (const QString& name : relativePath.split(QLatin1Char('/'))) {
        if (!Utility::isSafeRemoteName(name))
            return QString();
    }
    const QString candidate = QDir::cleanPath(folderPath) + QLatin1Char('/') + relativePath;
    // canonicalFilePath resolves links and gives an empty string for a missing file, so a missing
    // candidate fails the prefix test. An empty root is tested separately, as the prefix would
    // shrink to "/" and match absolute paths. The added slash matters too: with the root
    // /home/a/drop, a file in /home/a/drop2 is not accepted.
    const QString root = QFileInfo(folderPath).canonicalFilePath();
    const QString reached = QFileInfo(candidate).canonicalFilePath();
    if (root.isEmpty() || !reached.startsWith(root + QLatin1Char('/')))
        return QString();
    // The path as planned is returned; the resolved one serves the comparison only.
    return candidate;
}

} // namespace

// The job for a dropped file, to be started with executeOnce. It listens to the client's drop
// signals besides those of its own request, which startUpload connects. A null client is accepted
// here, and the upload then fails as FILE_NOT_FOUND.
UploadRequest::UploadRequest(VellumoUnthreaded* client, SyncFolder* folder, const QString& path,
    const QString& dropVellumoPath, SnapshotEntry* entry, QObject* parent)
    : QObject(parent)
    , m_path(path)
    , m_drop(true)
    , m_dropVellumoPath(dropVellumoPath)
    , m_client(client)
    , m_syncFolder(folder)
    , m_entry(entry)
{
    if (client) {
        connect(
            client, &VellumoUnthreaded::fileUploaded, this, &UploadRequest::onFileUploadedOnce, Qt::UniqueConnection);
        connect(client, &VellumoUnthreaded::uploadDropProgress, this, &UploadRequest::onUploadProgress,
            Qt::UniqueConnection);
    }
}

// The job for a file of a sync folder, to be started with execute. It listens to the client's
// favorite signals, since onFileUploadedToFavorite brings the snapshot entries up to date.
UploadRequest::UploadRequest(
    VellumoUnthreaded* client, SyncFolder* folder, const QString& path, SnapshotEntry* entry, QObject* parent)
    : QObject(parent)
    , m_path(path)
    , m_client(client)
    , m_syncFolder(folder)
    , m_entry(entry)
{
    if (client) {
        connect(client, &VellumoUnthreaded::fileUploadedToFavorite, this, &UploadRequest::onFileUploadedToFavorite,
            Qt::UniqueConnection);
        connect(
            client, &VellumoUnthreaded::uploadProgress, this, &UploadRequest::onUploadProgress, Qt::UniqueConnection);
    }
}

UploadRequest::~UploadRequest()
{
    releaseUpload();
    // Not inside one of its own signals here: it goes at once.
    if (m_pathRequest) {
        // Disconnected before the delete, so that nothing sent while the request is destroyed
        // arrives in a half-destroyed object.
        disconnect(m_pathRequest, nullptr, this, nullptr);
        delete m_pathRequest;
        m_pathRequest = nullptr;
    }
}

void UploadRequest::setChecksum(QString checksum) { m_checksum = std::move(checksum); }

// Gives up the upload and the path creation without emitting uploadFailed or uploadFinished, so a
// caller that waits for one of them has to do its own clean-up.
void UploadRequest::abort()
{
    releaseUpload();
    releasePathRequest();
}

// Does nothing when no upload is running. The member is cleared and the signals are cut before
// abortRequest, so a failure sent during the abort is not reported as the result of this job. With
// a client the request is left to abortRequest and is not deleted here.
void UploadRequest::releaseUpload()
{
    if (!m_currentRequest)
        return;
    VellumoRequest* request = m_currentRequest;
    m_currentRequest = nullptr;
    disconnect(request, nullptr, this, nullptr);
    if (m_client)
        m_client->abortRequest(request);
    else
        request->deleteLater();
}

// Follows the same order as releaseUpload: clear the member, disconnect, then abort, so the abort
// cannot come back as onPathCreateFail.
void UploadRequest::releasePathRequest()
{
    if (!m_pathRequest)
        return;
    CreatePathRequest* request = m_pathRequest;
    m_pathRequest = nullptr;
    disconnect(request, nullptr, this, nullptr);
    request->abort();
    // It may be the sender of the signal being handled.
    request->deleteLater();
}

// m_finished is set before the signal, so a later onFileUploadedOnce does not report success for a
// job that has already failed.
void UploadRequest::fail(errorCode code)
{
    m_finished = true;
    emit uploadFailed(this, code);
}

// Runs once or several times for a job. The first pass works out the names and paths; if the
// target folder's id is not known, the path is created and onPathCreatedOnce or onPathCreateFail
// calls this again.
void UploadRequest::executeOnce()
{
    if (m_dropVellumoPath.isEmpty()) {
        qDebug().noquote() << "Wrong dropVellumoPath! " + m_dropVellumoPath;
        fail(UPLOAD_FAILED);
        return;
    }
    // Must happen once, because the block rewrites m_path and extends m_dropVellumoPath; a second
    // run would append the directories again.
    if (!m_prepared) {
        m_prepared = true;
        QStringList directories;
        if (m_syncFolder && !m_syncFolder->getPath().isEmpty()) {
            // With the dropped folder /home/a/pics and the path "pics/sub/x.txt", directories
            // becomes pics and sub, m_path becomes "sub/x.txt" and the local file is
            // /home/a/pics/sub/x.txt. A drop path "/Docs/" grows to "/Docs/pics/sub/" in the loop
            // below.
            const QStringList parts = m_path.split(QLatin1Char('/'));
            if (parts.size() >= 2) {
                directories = parts.mid(0, parts.size() - 1);
                m_path = parts.mid(1).join(QLatin1Char('/'));
                m_uploadName = parts.last();
                m_localFile = localFileBelow(m_syncFolder->getPath(), m_path);
            } else {
                // A path of one part is a single dropped file; the folder's path is then the file
                // itself.
                m_uploadName = m_path;
                m_localFile = m_syncFolder->getPath();
            }
        } else {
            // Without a sync folder m_path is the complete local path, and the part after the last
            // slash is the name to upload.
            m_uploadName = m_path.section(QLatin1Char('/'), -1);
            m_localFile = m_path;
        }
        // Every name that becomes a cloud folder or document is a plain name; a plan path such as "a/../../x"
        // reads nothing outside the dropped folder and creates nothing elsewhere.
        bool safe = !m_localFile.isEmpty() && Utility::isSafeRemoteName(m_uploadName);
        // The names are appended with a slash after each, so m_dropVellumoPath has to end with a
        // slash when it comes in.
        for (const QString& directory : qAsConst(directories)) {
            safe = safe && Utility::isSafeRemoteName(directory);
            m_dropVellumoPath += directory + QLatin1Char('/');
        }
        if (!safe) {
            qWarning().noquote() << "UploadRequest: refused the plan path" << m_path;
            // The empty file name records the refusal. As m_prepared stays true, a later pass also
            // ends at the check below.
            m_localFile.clear();
        }
    }
    if (m_localFile.isEmpty()) {
        fail(UPLOAD_FAILED);
        return;
    }
    qDebug().noquote() << "dropVellumoPath: " + m_dropVellumoPath;
    // Skipped when a path request has already delivered the id. The id is copied inside the
    // callback, because the folder may not be used after the lock is released.
    if (m_targetFolderId.isEmpty()) {
        // Read under the shared cache's lock: a clear on another thread frees its folders.
        CloudFolderCache::getInstance()->readFolder(
            m_dropVellumoPath, [this](const CloudFolder* cached) { m_targetFolderId = cached->getId(); });
    }
    if (!m_targetFolderId.isEmpty()) {
        QString name = m_uploadName;
        // The entry's cloud name takes precedence over the name from the path. It has not been
        // checked by the block above, hence the second check.
        if (m_entry)
            name = m_entry->getVellumoName();
        if (!Utility::isSafeRemoteName(name)) {
            qWarning().noquote() << "UploadRequest: refused the cloud name" << name;
            fail(UPLOAD_FAILED);
            return;
        }
        startUpload(m_localFile, name, m_targetFolderId);
        return;
    }
    qDebug().noquote() << "CloudFolder does not exist in cache, create! " + m_dropVellumoPath;
    // Removes the closing slash, so "/Docs/pics/sub/" is requested as "/Docs/pics/sub".
    startPathCreation(m_dropVellumoPath.chopped(1), true);
}

// A missing client and a null request from uploadFile both end the job as FILE_NOT_FOUND.
// Otherwise the request is kept in m_currentRequest, so that abort and the destructor can reach
// it.
void UploadRequest::startUpload(const QString& localFile, const QString& name, const QString& folderId)
{
    VellumoRequest* request
        = m_client ? m_client->uploadFile(localFile, name, folderId, QStringLiteral("true")) : nullptr;
    if (!request) {
        qDebug() << "Drop file not found!";
        fail(FILE_NOT_FOUND);
        return;
    }
    m_currentRequest = request;
    connect(request, &VellumoRequest::progress, this, &UploadRequest::onUploadProgress);
    connect(request, &VellumoRequest::uploadComplete, this, &UploadRequest::onFileUploaded);
    connect(request, &VellumoRequest::failed, this, &UploadRequest::onUploadFailed);
}

// The flag selects the kind of request and the way back: onPathCreatedOnce leads to executeOnce
// and onPathCreated leads to execute. An earlier path request is released first, so its answer
// cannot be mixed up with the new one.
void UploadRequest::startPathCreation(const QString& cloudPath, bool drop)
{
    releasePathRequest();
    if (drop) {
        qDebug().noquote() << "Create " + cloudPath;
        m_pathRequest = new CreatePathRequest(cloudPath, false);
        connect(m_pathRequest, &CreatePathRequest::pathCreated, this, &UploadRequest::onPathCreatedOnce);
    } else {
        m_pathRequest = new CreatePathRequest(cloudPath, m_syncFolder, QString(), m_entry, false);
        connect(m_pathRequest, &CreatePathRequest::pathCreated, this, &UploadRequest::onPathCreated);
    }
    connect(m_pathRequest, &CreatePathRequest::failedCreatePath, this, &UploadRequest::onPathCreateFail);
    // Comes after the connections, so an answer given during this call is not lost.
    m_pathRequest->execute(m_client);
}

void UploadRequest::onPathCreatedOnce(CreatePathRequest* req)
{
    // An answer from a request that has since been replaced or released is ignored.
    if (req != m_pathRequest)
        return;
    disconnect(req, &CreatePathRequest::pathCreated, this, &UploadRequest::onPathCreatedOnce);
    // With the id stored here, the next pass skips the cache and goes on to the upload.
    if (CloudFolder* reached = req->getPrev())
        m_targetFolderId = reached->getId();
    executeOnce();
}

// A lost connection ends the job. A folder that exists already is no error: its id is taken if the
// request reached it, otherwise the job tries again up to the retry limit. Any other cause fails
// the upload.
void UploadRequest::onPathCreateFail(CreatePathRequest* req, bool internetConnectionLost, bool folderAlreadyExist)
{
    if (req != m_pathRequest)
        return;
    disconnect(req, &CreatePathRequest::failedCreatePath, this, &UploadRequest::onPathCreateFail);
    if (internetConnectionLost) {
        qDebug() << "On path created failed: internet";
        fail(CONNECTION_LOST);
    } else if (folderAlreadyExist) {
        qDebug() << "On path created failed: exists";
        if (CloudFolder* reached = req->getPrev()) {
            m_targetFolderId = reached->getId();
            qDebug().noquote() << "name: " + reached->getName() << "fid: " + m_targetFolderId;
        } else if (++m_existsRetries > maxExistsRetries) {
            qWarning() << "UploadFailed: the folder exists but was never reached";
            fail(UPLOAD_FAILED);
            return;
        }
        // Goes back to the method that started the path creation, since the two prepare their
        // paths differently.
        if (m_drop)
            executeOnce();
        else
            execute();
    } else {
        qDebug() << "On path created failed: unknown";
        fail(UPLOAD_FAILED);
        qWarning() << "UploadFailed:";
    }
}

void UploadRequest::onFileUploaded(CloudFileInfo* record)
{
    qDebug() << "onFileUploaded->finished";
    // The record of a completion is the listener's.
    const std::unique_ptr<CloudFileInfo> info(record);
    // Done before the outcome is emitted, so a listener that reacts to it finds no upload in
    // progress.
    finishUpload();
    if (!info || info->getId().isEmpty()) {
        // A completion that names no document cannot be told from a lost one.
        fail(UPLOAD_FAILED);
        return;
    }
    // Stored before the signal, so a listener can read them from this object. The name is the one
    // in the cloud's answer, which replaces the name that was sent.
    m_uploadName = info->getName();
    m_documentId = info->getId();
    m_folderId = info->getFolderId();
    m_finished = true;
    emit uploadFinished(this, info->getSize());
}

// A dispatched request is its listener's: the client has let go of it, and still uses it until its signal returns.
void UploadRequest::finishUpload()
{
    if (!m_currentRequest)
        return;
    disconnect(m_currentRequest, nullptr, this, nullptr);
    // Deleted later and not at once, because this runs inside a signal of that very request.
    m_currentRequest->deleteLater();
    m_currentRequest = nullptr;
}

// Several causes can apply at once, and the first match wins: the text "Term too long" goes before
// the flags, and a lost connection goes before a write lock. The unnamed flag has no influence.
void UploadRequest::onUploadFailed(bool internetConnectionLost, bool driveWriteLocked, bool, QString errorCode)
{
    finishUpload();
    if (errorCode.contains(QLatin1String("Term too long")))
        fail(TERM_TOO_LONG);
    else if (internetConnectionLost)
        fail(CONNECTION_LOST);
    else if (driveWriteLocked)
        fail(DRIVE_WRITE_LOCKED);
    else
        fail(UPLOAD_FAILED);
}

// Adds this object to the numbers, so a listener that follows several uploads can tell them apart.
void UploadRequest::onUploadProgress(qlonglong completed, qlonglong total)
{
    emit uploadProgress(this, completed, total);
}

// Comes from the client and not from the request. The m_finished test keeps a completion that
// onFileUploaded has already reported from being reported again. Unlike there, the record is not
// freed here.
void UploadRequest::onFileUploadedOnce(QString, CloudFileInfo* info, bool drop)
{
    if (!drop || m_finished)
        return;
    if (info)
        qDebug().noquote() << "info->" + info->getName() + ", response from cloud: size->"
                + QString::number(info->getSize()) + " : modified->" + info->getUpdated().toString();
    // Taken into the snapshots only when the file landed in the folder's root, because the entries
    // are added under the bare name, without a directory.
    if (m_syncFolder && info && m_syncFolder->getSnapshot()
        && m_syncFolder->getSnapshot()->getRoot()->getVellumoFolderId() == info->getFolderId()) {
        // The test for an existing entry keeps a second one from being added; the same goes for
        // m_localEntry.
        if (!m_vellumoEntry && m_syncFolder->getVellumoSnapshot())
            m_vellumoEntry
                = m_syncFolder->getVellumoSnapshot()->addEntry(info->getName(), info->getSize(), info->getUpdated());
        if (!m_localEntry && m_syncFolder->getLocalSnapshot())
            m_localEntry
                = m_syncFolder->getLocalSnapshot()->addEntry(info->getName(), info->getSize(), info->getUpdated());
    }
    if (info) {
        m_uploadName = info->getName();
        m_documentId = info->getId();
        m_folderId = info->getFolderId();
        m_finished = true;
        emit uploadFinished(this, info->getSize());
    }
}

// The sync-folder job; nothing in the program builds one.

void UploadRequest::updateEntriesBeforeUpload()
{
    // Fills the entry pointers from the folder and its snapshots by path. Pointers that are
    // already set stay as they are, so execute can call this on each pass.
    if (!m_entry)
        m_entry = m_syncFolder->getEntryByFilePath(m_path);
    if (!m_entry) {
        // A file the folder does not know yet is entered with its size and time from disk, and its
        // ids and checksum are marked as unknown.
        const QFileInfo info(m_syncFolder->getPath() + QLatin1Char('/') + m_path);
        m_entry = m_syncFolder->addEntry(m_path, info.size(), info.lastModified());
        if (m_entry) {
            m_entry->setVellumoFolderId(unavailable);
            m_entry->setVellumoDocumentId(unavailable);
            m_entry->setChecksum(unavailable);
        }
    }
    Snapshot* local = m_syncFolder->getLocalSnapshot();
    if (!m_localEntry && local)
        m_localEntry = local->getEntryByFilePath(m_path);
    if (!m_localEntry && local && m_entry) {
        qDebug() << "the entry is not in the localsnap -> this really shouldn't ever happen!";
        m_localEntry = local->addEntry(m_path, m_entry->getSize(), m_entry->getModified());
    }
    // Looked up but not added when it is missing: onFileUploadedToFavorite adds the cloud entry
    // once the file has arrived.
    Snapshot* cloud = m_syncFolder->getVellumoSnapshot();
    if (!m_vellumoEntry && cloud)
        m_vellumoEntry = cloud->getEntryByFilePath(m_path);
}

// Returns true when an upload or a path creation has been started, and false after uploadFailed
// has been emitted. True is therefore no promise that the upload succeeds. It runs again after a
// path creation and then finds the parent's id.
bool UploadRequest::execute()
{
    if (!m_syncFolder) {
        fail(UPLOAD_FAILED);
        return false;
    }
    updateEntriesBeforeUpload();
    if (m_entry && !ThrottledDevice::isSendableFileName(m_entry->getName())) {
        // Before any name fix: such a file keeps its name and is not sent under another.
        qWarning().noquote() << "UploadRequest: a line break in the name, not uploaded:" << m_path;
        fail(UPLOAD_FAILED);
        return false;
    }
    if (m_entry && !Utility::isValidVellumoName(m_entry->getName())) {
        // The file on disk is renamed first, using the entry's path from before the change; then
        // both names in the entry are set to the new one.
        const QString valid = Utility::toValidVellumoName(m_entry->getName());
        Utility::changeFileName(m_syncFolder->getPath(), m_entry->getPath(true), valid);
        m_entry->setName(valid);
        m_entry->setVellumoName(valid);
    }
    if (!m_entry || !m_localEntry) {
        qDebug().noquote() << "Couldn't find entry " + m_path + " in sync folder";
        fail(UPLOAD_FAILED);
        return false;
    }
    // The slash is needed because the parent's path is appended directly: "/Sync" and "sub" give
    // "/Sync/sub".
    QString parentCloudPath = m_syncFolder->getVellumoPath();
    if (!parentCloudPath.endsWith(QLatin1Char('/')))
        parentCloudPath += QLatin1Char('/');
    SnapshotEntry* parent = m_entry->getParent();
    if (parent)
        parentCloudPath += parent->getPath(false);
    QString parentId;
    // A parent that has a parent itself is a subfolder and supplies its own id. For a file
    // directly under the root, the cache is asked by path first and the root entry's id is the
    // fallback.
    if (parent && parent->getParent()) {
        parentId = parent->getVellumoFolderId();
        if (parentId == unavailable)
            parentId.clear();
    } else {
        // Read under the shared cache's lock: a clear on another thread frees its folders.
        const bool cached = CloudFolderCache::getInstance()->readFolder(
            parentCloudPath, [&parentId](const CloudFolder* folder) { parentId = folder->getId(); });
        if (!cached && parent)
            parentId = parent->getVellumoFolderId() == unavailable ? QString() : parent->getVellumoFolderId();
    }
    if (!parentId.isEmpty() && parentId != createMe) {
        m_cloudFolderId = parentId;
        const QString name = m_entry->getVellumoName();
        qDebug().noquote() << "UPLOADING " + name;
        const QString localFile = localFileBelow(m_syncFolder->getPath(), m_entry->getPath(false));
        if (localFile.isEmpty() || !Utility::isSafeRemoteName(name)) {
            fail(UPLOAD_FAILED);
            return false;
        }
        VellumoRequest* request = nullptr;
        if (m_client && m_syncFolder->getFolderType() == SyncFolder::FavoriteFolder) {
            const QString entryPath = m_entry->getPath(false);
            // The part before the last slash is sent as the relative folder: "a/b/x.txt" gives
            // "a/b", and "x.txt" gives an empty string.
            const int slash = entryPath.lastIndexOf(QLatin1Char('/'));
            const QString relative = slash > 0 ? entryPath.left(slash) : QString();
            const QString favoriteId
                = m_syncFolder->getVellumoSnapshot() ? m_syncFolder->getVellumoSnapshot()->getFolderId() : QString();
            request = m_client->uploadFileToFavorite(favoriteId, parentId, relative, localFile, name);
        } else if (m_client) {
            request = m_client->uploadFile(localFile, name, parentId, QStringLiteral("true"));
        }
        if (!request) {
            fail(FILE_NOT_FOUND);
            return false;
        }
        m_currentRequest = request;
        connect(request, &VellumoRequest::progress, this, &UploadRequest::onUploadProgress);
        connect(request, &VellumoRequest::uploadComplete, this, &UploadRequest::onFileUploaded);
        connect(request, &VellumoRequest::failed, this, &UploadRequest::onUploadFailed);
        return true;
    }
    // No usable parent id: the folder is created first, and onPathCreated calls execute again.
    qDebug().noquote() << "(ERROR)UploadFile->Create parent Folder: " + parentCloudPath;
    startPathCreation(parentCloudPath, false);
    return true;
}

void UploadRequest::onPathCreated(CreatePathRequest* req)
{
    if (req != m_pathRequest)
        return;
    disconnect(req, nullptr, this, nullptr);
    if (m_entry && m_entry->getParent()) {
        // Cleared first, so an old id or a marker is not mistaken for the new folder's id. The
        // following execute reads the id from this entry when the parent is a subfolder.
        m_entry->getParent()->setVellumoFolderId(QString());
        if (CloudFolder* reached = req->getPrev())
            m_entry->getParent()->setVellumoFolderId(reached->getId());
    }
    execute();
}

void UploadRequest::onFileUploadedToFavorite(QString path, CloudFileInfo* info, QString, QString)
{
    // The client sends this signal for other files too, so the path decides whether it concerns
    // this job.
    if (!info || !m_syncFolder || path != m_path)
        return;
    if (!m_entry) {
        qDebug() << "onFileUploaded, entry == 0. SHOULDN*T HAPPEN, CHECK WHY!";
        updateEntriesBeforeUpload();
    }
    Snapshot* local = m_syncFolder->getLocalSnapshot();
    if (!m_localEntry && local && m_entry) {
        qDebug() << "onFileUploaded, localentry == 0. SHOULDN*T HAPPEN, CHECK WHY!";
        m_localEntry = local->addEntry(m_path, m_entry->getSize(), m_entry->getModified());
    }
    Snapshot* cloud = m_syncFolder->getVellumoSnapshot();
    if (!m_vellumoEntry && cloud)
        m_vellumoEntry = cloud->addEntry(m_path, info->getSize(), info->getUpdated());
    // The entry combines both sides: name, time and checksum come from the local entry, while the
    // size and the cloud fields come from the server's answer.
    if (m_entry && m_localEntry) {
        m_entry->setName(m_localEntry->getName());
        m_entry->setModified(m_localEntry->getModified());
        m_entry->setChecksum(m_localEntry->getChecksum());
        m_entry->setSize(info->getSize());
        m_entry->setVellumoSize(info->getSize());
        m_entry->setVellumoName(info->getName());
        m_entry->setVellumoModified(info->getUpdated());
        m_entry->setVellumoDocumentId(info->getId());
        m_entry->setVellumoFolderId(info->getFolderId());
    }
    // The cloud snapshot gets the same cloud values, so the next comparison sees the file as
    // already uploaded. The checksum is taken from the local entry.
    if (m_vellumoEntry && m_entry) {
        m_vellumoEntry->setName(info->getName());
        m_vellumoEntry->setVellumoName(info->getName());
        m_vellumoEntry->setToLarge(false);
        m_vellumoEntry->setVellumoSize(m_entry->getVellumoSize());
        m_vellumoEntry->setVellumoModified(m_entry->getVellumoModified());
        m_vellumoEntry->setVellumoDocumentId(info->getId());
        m_vellumoEntry->setVellumoFolderId(info->getFolderId());
        if (m_localEntry)
            m_vellumoEntry->setChecksum(m_localEntry->getChecksum());
    }
    // Unlike the other completion handlers, this one leaves m_uploadName, m_documentId and
    // m_folderId as they were.
    m_finished = true;
    emit uploadFinished(this, info->getSize());
}

// Renames a file inside its directory and returns the new path relative to the folder, or an empty
// string if no attempt succeeds. For "a/old.txt" and the new name "new.txt" it tries "new.txt",
// then "new.txt - 1" and so on up to "new.txt - 10"; if the second attempt works, the result is
// "a/new.txt - 1".
QString UploadRequest::changesFileName(const QString& folder, const QString& path, const QString& newName)
{
    qDebug().noquote() << "ChangeFileName: Folder: " + folder << "file" + path << " to " + newName;
    QStringList parts = path.split(QLatin1Char('/'));
    const QString oldName = parts.takeLast();
    const QString directoryPart = parts.join(QLatin1Char('/'));
    qDebug().noquote() << "changeFileName:"
                       << "path: " + folder + "/" + directoryPart + " - oldname: " + oldName + " - newName: " + newName;
    const QString directory = directoryPart.isEmpty() ? folder : folder + QLatin1Char('/') + directoryPart;
    QDir dir(directory);
    // With the directory missing nothing is renamed, and the result is the directory part with a
    // closing slash, which tells it from a renamed path.
    if (!dir.exists())
        return directoryPart.isEmpty() ? QString() : directoryPart + QLatin1Char('/');
    // Only a plain name is renamed inside the directory; anything else would move another item.
    if (!Utility::isSafeRemoteName(oldName) || !Utility::isSafeRemoteName(newName))
        return QString();
    QString success;
    for (m_renameCount = 0; m_renameCount <= 10; ++m_renameCount) {
        const QString candidate
            = m_renameCount == 0 ? newName : newName + QStringLiteral(" - ") + QString::number(m_renameCount);
        // QDir::rename fails when the target exists, so a taken name leads to the next number and
        // no file is overwritten.
        const bool renamed = dir.rename(oldName, candidate);
        qDebug() << "Renamed: " << (renamed ? "true" : "false");
        if (renamed) {
            success = candidate;
            break;
        }
    }
    // The counter is a member, so it is put back to zero for the next call.
    m_renameCount = 0;
    if (success.isEmpty())
        return QString();
    return directoryPart.isEmpty() ? success : directoryPart + QLatin1Char('/') + success;
}
