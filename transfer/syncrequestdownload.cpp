/*
 * Fetches one cloud document into its place in a sync folder without overwriting local work that
 * was never synchronised. execute() checks the names, finds or makes the snapshot entry, remembers
 * how the file looked when last synchronised and starts the transfer. keepUnsyncedWork() uses that
 * memory twice, before the transfer and through a guard when the finished file is about to replace
 * the target. onDownloadSuccess() then records the result in the entry, while abortRequest()
 * restores or removes the entry.
 */
#include "transfer/syncrequestdownload.h"

#include "core/cloudfileinfo.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "transfer/downloadmanager.h"
#include "transfer/vellumodownloadrequest.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

SyncRequestDownload::SyncRequestDownload(VellumoUnthreaded* client, User* user, SyncFolder* folder, const QString& path,
    SnapshotEntry* entry, qint64 size, QDateTime created, QDateTime modified, QString folderId, QString documentId,
    QString checksum, qint64 streamCount, SnapshotEntry* parentEntry, bool encrypt, QObject* parent)
    : SyncRequest(DOWNLOAD, client, folder, path, entry, parentEntry, parent)
    , m_user(user)
    , m_folderId(folderId)
    , m_documentId(documentId)
    , m_created(created)
    , m_cloudModified(modified)
    , m_cloudChecksum(checksum)
    , m_streamCount(streamCount)
    , m_encrypt(encrypt)
{
    m_size = size;
    m_modified = modified;
    // The download counts as pending from construction on, not from execute(). Success or abort
    // takes it off again, and m_countReleased keeps that to a single time even if both happen.
    if (m_syncFolder)
        m_syncFolder->setDownloadCount(m_syncFolder->getDownloadCount() + 1);
}

SyncRequestDownload::~SyncRequestDownload() = default;

bool SyncRequestDownload::execute()
{
    m_completedSize = 0;
    if (!m_syncFolder) {
        onFailed(SYNC_FOLDER_NOT_FOUND, false);
        return false;
    }
    // Every local path below is made from names the service gave; none may lead out of the sync folder.
    if (Utility::safeLocalPath(m_syncFolder->getPath(), m_path).isEmpty()) {
        qWarning().noquote() << "SyncRequestDownload: refused the cloud name" << m_path
                             << "- it cannot become a file inside" << m_syncFolder->getPath();
        onFailed(SYNC_UNSAFE_NAME, false);
        return false;
    }
    m_entry = m_syncFolder->getEntryByFilePath(m_path);
    // Read before anything below alters the entry. For an entry without a document id this stays
    // false, so a file already lying at the target is treated as unsynchronised.
    m_stored = m_entry && m_entry->isFile() && !m_entry->getVellumoDocumentId().isEmpty();
    if (m_stored) {
        m_storedSize = m_entry->getSize();
        // Whole seconds are kept, so a file time that differs only in its fraction still counts as
        // unchanged.
        m_storedSecond = m_entry->getModified().toSecsSinceEpoch();
    }
    if (!m_entry) {
        m_parentEntry = lookUpParentEntry();
        if (!m_parentEntry) {
            qWarning() << "SyncRequestDownload->parentEntry not found!";
            onFailed(SYNC_FOLDER_NOT_FOUND, false);
            return false;
        }
        const QString name = m_path.mid(m_path.lastIndexOf(QLatin1Char('/')) + 1);
        // Only a new entry takes the cloud's size and times now; an existing one keeps its last
        // synchronised values until the download has landed.
        m_entry = addFileEntryToParent(m_size, name, m_modified, m_parentEntry, m_syncFolder->getSnapshot());
        if (!m_entry)
            m_entry = m_syncFolder->addEntry(m_path, m_size, m_modified);
        if (m_entry) {
            m_entry->setVellumoModified(m_cloudModified);
            m_entry->setCreated(m_created);
            m_entry->setFirstStreamChecksum(m_cloudChecksum);
        }
    }
    if (!m_entry) {
        onFailed(SYNC_UNKNOWN_ERROR, false);
        return false;
    }
    m_requestState = StateRunning;
    m_entry->setState(SnapshotEntry::Running);

    QString localFolder = m_syncFolder->getPath();
    // For "a/b.txt" slash is 1 and the file belongs in "/a" below the sync folder; for "b.txt" it
    // is -1 and the sync folder itself is used. A missing directory is not created here but ends
    // the request.
    const int slash = m_path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        localFolder += QLatin1Char('/') + m_path.left(slash);
    if (!QDir(localFolder).exists()) {
        onFailed(SYNC_FOLDER_NOT_FOUND, false);
        return false;
    }
    // The entry's name can differ from the last part of m_path, so the path built from it needs
    // its own check even though m_path has passed.
    const QString relativeTarget = (slash > 0 ? m_path.left(slash) + QLatin1Char('/') : QString()) + m_entry->getName();
    const QString target = Utility::safeLocalPath(m_syncFolder->getPath(), relativeTarget);
    if (target.isEmpty()) {
        qWarning().noquote() << "SyncRequestDownload: refused the local name" << relativeTarget;
        onFailed(SYNC_UNSAFE_NAME, false);
        return false;
    }
    const bool favorite = m_syncFolder->getFolderType() == SyncFolder::FavoriteFolder;
    const QString favoriteId = favorite ? m_syncFolder->getFavoriteId() : QString();
    if (favorite && favoriteId.isEmpty()) {
        qWarning().noquote() << "SyncRequestDownload: the followed share has no favourite id:" << m_path;
        onFailed(SYNC_ID_NOT_FOUND, false);
        return false;
    }
    // The result can be left aside here, because the replace guard set below asks again when the
    // file lands.
    keepUnsyncedWork(target, false);
    // Marks the entry as partial while the transfer runs; success and abort both set the plain
    // name again.
    m_entry->setVellumoName(m_entry->getVellumoName() + VellumoDownloadRequest::partialSuffix);

    VellumoRequest* request = nullptr;
    if (favorite) {
        // A followed share is addressed by favourite id and path, not by folder and document id.
        // Without a client request stays null and is reported below.
        request = m_client ? m_client->downloadFileFromFavorite(favoriteId, target, m_path) : nullptr;
    } else {
        CloudFileInfo info;
        info.setStreamCount(int(m_streamCount));
        info.setFolderId(m_folderId);
        info.setId(m_documentId);
        info.setRemoteChecksum(m_cloudChecksum);
        info.setEncrypt(m_encrypt);
        info.setSize(m_entry->getSize());
        request = DownloadManager::getInstance()->createNewRequest(target, m_folderId, m_documentId, &info);
    }
    if (!request) {
        onFailed(SYNC_FILE_NOT_FOUND, false);
        return false;
    }
    // A file may be written at the target while the download runs (the watcher paused, or not yet told).
    QPointer<SyncRequestDownload> self(this);
    // If this object is gone by the time the guard is called, self is null and the answer is
    // false, so a file at the target is not replaced unchecked.
    request->setReplaceGuard([self](const QString& path) { return self && self->keepUnsyncedWork(path, true); });
    setRunningRequest(request);
    connect(request, qOverload<QString, bool>(&VellumoRequest::success), this, &SyncRequestDownload::onDownloadSuccess);
    connect(request, &VellumoRequest::progress, this, &SyncRequestDownload::onDownloadProgress);
    connect(request, &VellumoRequest::failed, this, qOverload<bool, bool, bool, QString>(&SyncRequest::onFailed));
    return true;
}

// True means the target may be written: nothing is there, the file is as last synchronised, its
// content equals the cloud's, or it has been moved aside. Before the transfer, true can also mean
// that the decision is put off.
bool SyncRequestDownload::keepUnsyncedWork(const QString& target, bool landing)
{
    const QFileInfo file(target);
    if (!m_syncFolder || !file.exists() || file.isDir())
        return true;
    // Both values must match. With 2048 bytes at second 100 stored, a file of 2048 bytes at second
    // 101 counts as changed and goes on to the content check.
    if (m_stored && file.size() == m_storedSize && file.lastModified().toSecsSinceEpoch() == m_storedSecond)
        return true;
    // The same content as the cloud's copy (edited alike on both sides) loses nothing when replaced. Before the
    // download only a known checksum tells; as it lands, the downloaded file itself does.
    const auto md5Of = [](const QString& path) {
        // A file that cannot be read gives an empty string, which the comparison below must not
        // take for a match.
        QFile in(path);
        QCryptographicHash hash(QCryptographicHash::Md5);
        return in.open(QIODevice::ReadOnly) && hash.addData(&in) ? QString::fromLatin1(hash.result().toHex())
                                                                 : QString();
    };
    if (!landing && m_cloudChecksum.isEmpty())
        return true; // decided as it lands, against the downloaded file
    const QString mine = md5Of(target);
    const QString partial = target + VellumoDownloadRequest::partialSuffix;
    // The service's checksum may use capitals, hence the comparison without case; the two local
    // ones are both lower-case hex. The partial file is hashed only if the cloud's checksum did
    // not settle it.
    if (!mine.isEmpty()
        && ((!m_cloudChecksum.isEmpty() && mine.compare(m_cloudChecksum, Qt::CaseInsensitive) == 0)
            || (QFileInfo::exists(partial) && mine == md5Of(partial))))
        return true;
    // Not what was synchronised: work nobody compared with the cloud's copy. It stays, under a conflict name
    // beside the download, and goes up as a file of its own.
    const QString relative = QDir(m_syncFolder->getPath()).relativeFilePath(target);
    const QString copy = m_syncFolder->getUniqueNameNew(relative, m_user ? m_user->getDeviceName() : QString(), true);
    const QString aside = file.absolutePath() + QLatin1Char('/') + copy;
    // The rename does not overwrite: if the conflict name is already taken it fails, the local
    // file stays where it is and the caller is told to keep off.
    if (QFile::rename(target, aside)) {
        qWarning().noquote() << "SyncRequestDownload: kept local work at" << target << "as" << copy;
        return true;
    }
    qWarning().noquote() << "SyncRequestDownload: could not move local work aside, the download keeps off" << target;
    return false;
}

void SyncRequestDownload::onDownloadProgress(qint64 done, qint64 total)
{
    m_completedSize = done;
    emit progress(this, done, total);
}

void SyncRequestDownload::onDownloadSuccess(QString checksum, bool renameFailed)
{
    qDebug().noquote() << "onDownloadSuccess: " + m_path + " | " + checksum;
    if (!m_countReleased && m_syncFolder) {
        m_syncFolder->setDownloadCount(m_syncFolder->getDownloadCount() - 1);
        m_countReleased = true;
    }
    // After an abort m_entry is null, which leaves the path empty and ends in the failure below.
    const QString localPath
        = m_entry ? Utility::safeLocalPath(m_syncFolder->getPath(), m_entry->getPath(true)) : QString();
    const QFileInfo file(localPath);
    if (localPath.isEmpty() || !file.exists()) {
        onFailed(SYNC_FILE_NOT_FOUND, true);
        return;
    }
    m_entry->setState(SnapshotEntry::Finished);
    // Name, times and size come from the file on disk, so the entry describes what really lies
    // there, whether or not the download took its final name.
    m_entry->setName(file.fileName());
    m_entry->setVellumoName(file.fileName());
    m_entry->setVellumoModified(file.lastModified());
    m_entry->setModified(file.lastModified());
    m_entry->setCreated(file.birthTime());
    m_entry->setVellumoSize(file.size());
    m_entry->setSize(file.size());
    // When the final rename failed, the target does not hold this download. The partial file is
    // deleted and neither the checksums nor the cloud ids are recorded, so the entry does not
    // claim the new content.
    if (renameFailed) {
        QFile::remove(localPath + VellumoDownloadRequest::partialSuffix);
        m_syncFolder->setHasLockedFiles(true);
    } else {
        // The file and its entry get the same cloud times, replacing the disk times recorded
        // above. They have to agree, because the next execute() compares them to tell an untouched
        // file from local work. If either time is invalid, the disk times stand.
        if (m_created.isValid() && m_cloudModified.isValid()) {
            Utility::setFileLocalTime(localPath, m_created, m_cloudModified);
            m_entry->setCreated(m_created);
            m_entry->setModified(m_cloudModified);
        }
        m_entry->setChecksum(checksum);
        m_entry->setEncrypt(m_encrypt);
        m_entry->setFirstStreamChecksum(m_cloudChecksum);
        // The listing gives the whole document's checksum; of several streams, the first one's stays unknown.
        m_entry->setAppendChecksum(m_streamCount <= 1 ? m_cloudChecksum : QString());
        qDebug().noquote() << "onDownloadSuccess, lModified: "
                + file.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        qDebug().noquote() << "onDownloadSuccess, eModified: "
                + m_cloudModified.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        m_entry->setVellumoFolderId(m_folderId);
        SnapshotEntryManager::updateSnapshotEntry(m_entry, m_documentId);
        // With a document id in place the next execute() treats the file as synchronised, and
        // abortRequest() keeps the entry.
        m_entry->setVellumoDocumentId(m_documentId);
    }
    m_requestState = StateCompleted;
    m_syncFolder->addWatchedPath(m_path, false);
    finishSuccess();
}

void SyncRequestDownload::abortRequest()
{
    if (!m_syncFolder)
        return;
    if (!m_countReleased) {
        m_syncFolder->setDownloadCount(m_syncFolder->getDownloadCount() - 1);
        m_countReleased = true;
    }
    SnapshotEntry* entry = m_syncFolder->getEntryByFilePath(m_path);
    // A document id means the file was synchronised before, so the entry survives and only loses
    // the partial suffix. An entry without one has no synchronised file behind it and is removed.
    if (entry && !entry->getVellumoDocumentId().isEmpty()) {
        entry->setVellumoName(entry->getName());
        entry->setState(SnapshotEntry::Finished);
    } else if (entry) {
        removeSnapshotEntryFromParent(m_syncFolder->getSnapshot(), entry->getParent(), entry, true);
    } else {
        m_syncFolder->removeEntry(m_path);
    }
    // The entry may have been deleted above; a late success signal then finds null instead of an
    // old pointer.
    m_entry = nullptr;
}
