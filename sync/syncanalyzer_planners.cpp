#include "sync/syncanalyzer.h"

#include "app/platform/trashcan.h"
#include "core/clouddrive.h"
#include "core/syncevent.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "sync/syncrequestqueue.h"
#include "transfer/syncrequest.h"
#include "transfer/syncrequestcreatefolder.h"
#include "transfer/syncrequestdownload.h"
#include "transfer/syncrequestremove.h"
#include "transfer/syncrequestrename.h"
#include "transfer/syncrequestupload.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QStorageInfo>
#include <QWaitCondition>

#include <sys/statvfs.h>

namespace {

const qint64 liveUploadLimit = 10000000;
const qint64 liveDownloadLimit = 100000000;

bool isBusy(SnapshotEntry* entry)
{
    return entry && (entry->getState() == SnapshotEntry::Queued || entry->getState() == SnapshotEntry::Running);
}

bool isRunning(SnapshotEntry* entry) { return entry && entry->getState() == SnapshotEntry::Running; }

bool isZozEdedaPlus(SyncFolder* folder) { return folder->getFavoriteType() == SyncFolder::CreateFavorite; }

// The event's path with the last component replaced by its new name.
QString renamedPath(const QString& path, const QString& newName)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? newName : path.left(slash + 1) + newName;
}

QString withoutLeadingSlash(const QString& path) { return path.startsWith(QLatin1Char('/')) ? path.mid(1) : path; }

// Equal to the second, whatever zone each time was kept in.
bool sameSecond(const QDateTime& a, const QDateTime& b)
{
    return a.isValid() && b.isValid() && a.toSecsSinceEpoch() == b.toSecsSinceEpoch();
}

} // namespace

QString SyncAnalyzer::localPathOf(SyncFolder* folder, const QString& relativePath, const char* planner)
{
    const QString path = Utility::safeLocalPath(folder->getPath(), withoutLeadingSlash(relativePath));
    if (path.isEmpty())
        qWarning().noquote() << QString::fromLatin1(planner) + ": refused, the path leaves the sync folder: "
                + QString(relativePath).replace(QChar(0), QLatin1String("\\0"));
    return path;
}

void SyncAnalyzer::reportRetired()
{
    // Outside the mutex: the controller's failure handling sends the next request and may call back in here.
    const QList<QPointer<SyncRequest>> retired = std::move(m_retired);
    m_retired.clear();
    for (const QPointer<SyncRequest>& request : retired) {
        if (!request)
            continue;
        request->setError(SyncRequest::SYNC_UNKNOWN_ERROR);
        emit request->syncRequestFailed(request);
    }
}

bool SyncAnalyzer::requestAlreadyInQueue(SyncFolder* folder, int type, SyncEvent* event, SyncRequestQueue* list)
{
    if (!event || !list)
        return false;
    SyncRequest* request = list->firstOn(folder, event->getPath());
    if (!request)
        return false;
    const int found = request->getRequestType();
    if (found == type) {
        if (type != SyncRequest::UPLOAD)
            return true;
        if (request->getSize() == event->getSize() && request->getModified() == event->getModified())
            return true;
        qDebug().noquote() << "requestAlreadyInQueue: Upload and active, aborting and removing old one. "
                + event->getPath();
        retire(request, list);
        return false;
    }
    if (type == SyncRequest::REMOVE_FILE && found == SyncRequest::UPLOAD) {
        qDebug().noquote() << "requestAlreadyInQueue2: and active, aborting and removing old one. " + event->getPath();
        retire(request, list);
        return false;
    }
    if (type == SyncRequest::REMOVE_FOLDER && found == SyncRequest::CREATE_FOLDER) {
        retire(request, list);
        qDebug().noquote() << "requestAlreadyInQueue3: and active, aborting and removing old one. " + event->getPath();
        return false;
    }
    return true;
}

void SyncAnalyzer::retire(SyncRequest* request, SyncRequestQueue* list)
{
    if (request->getRequestState() == SyncRequest::StateRunning) {
        // Stopped now, so that its entry is free for the plan that replaces it; its failure is reported once the
        // planner has let go of the mutex (reportRetired).
        request->abort(SyncRequest::SYNC_NO_ERROR);
        m_retired.append(QPointer<SyncRequest>(request));
        return;
    }
    list->removeOne(request);
    emit decrementCountersAndDelete(request);
}

void SyncAnalyzer::removeRequestsAssociatedWith(SyncRequest* request)
{
    if (!request)
        return;
    const QString prefix = request->getPath() + QLatin1Char('/');
    SyncFolder* folder = request->getSyncFolder();
    qDebug().noquote() << "removeRequestsAssociatedWith: " + prefix;
    struct Searched {
        SyncRequestQueue* list;
        const char* label;
        bool descend;
    };
    const Searched lists[] = {
        { m_folderQueue, "removeRequestsAssociatedWith (folder), removing: ", true },
        { m_normalQueue, "removeRequestsAssociatedWith (file), removing: ", false },
        { m_liveQueue, "removeRequestsAssociatedWith (live), removing: ", false },
        { m_activeList, "removeRequestsAssociatedWith (active), removing: ", true },
    };
    for (const Searched& searched : lists) {
        if (!searched.list)
            continue;
        for (int i = 0; i < searched.list->size();) {
            SyncRequest* beneath = searched.list->at(i);
            const QString path = beneath->getPath();
            if (beneath->getSyncFolder() != folder || path.size() <= prefix.size() || !path.startsWith(prefix)) {
                ++i;
                continue;
            }
            qDebug().noquote() << QString::fromLatin1(searched.label) + path;
            if (beneath->getRequestState() == SyncRequest::StateRunning)
                beneath->abort(SyncRequest::SYNC_NO_ERROR);
            searched.list->takeAt(i);
            emit decrementCountersAndDelete(beneath);
            if (searched.descend && (searched.list != m_activeList || !beneath->isFile()))
                removeRequestsAssociatedWith(beneath);
        }
    }
}

void SyncAnalyzer::pause()
{
    // A fresh wait condition nobody wakes: the mutex is free while it waits, so Abort is not held up.
    QMutexLocker lock(&m_mutex);
    QWaitCondition condition;
    condition.wait(&m_mutex, static_cast<unsigned long>(m_removeDirPause));
}

bool SyncAnalyzer::trashFile(SyncFolder* folder, const QString& path)
{
    if (Trashcan::moveToTrashcan(path))
        return true;
    if (!folder || trashRefused(folder))
        return false;
    folder->removeWatchedPath(path, true, false);
    pause();
    if (Trashcan::moveToTrashcan(path))
        return true;
    m_trashRefused.insert(folder);
    qWarning().noquote() << "The trash refused " + path + "; the removals of " + folder->getPath()
            + " wait for its next run";
    // Once per walk, as the log line: the removals after it wait for the same reason.
    folder->addFailure(QDir(folder->getPath()).relativeFilePath(path), SyncPlanFailure::TrashRefused);
    return false;
}

bool SyncAnalyzer::removeDir(SyncFolder* folder, const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (folder) {
        const QString root = QDir::cleanPath(folder->getPath());
        if (!QDir::cleanPath(path).startsWith(root + QLatin1Char('/'))) {
            qWarning().noquote() << "removeDir: refused, the path is not inside the sync folder: " + path;
            return false;
        }
    }
    const QFileInfoList items = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst | QDir::Name);
    for (const QFileInfo& item : items) {
        const QString itemPath = item.absoluteFilePath();
        const bool isDirectory = item.isDir() && !item.isSymLink();
        bool gone = isDirectory ? removeDir(folder, itemPath) : trashFile(folder, itemPath);
        if (!gone && isDirectory && folder && !trashRefused(folder)) {
            folder->removeWatchedPath(itemPath, false, false);
            gone = removeDir(folder, itemPath);
        }
        if (!gone && !trashRefused(folder))
            qWarning().noquote() << "Couldn't delete: " + itemPath;
    }
    if (trashRefused(folder))
        return false;
    pause();
    return Trashcan::moveToTrashcan(path);
}

SyncAnalyzer::Trashed SyncAnalyzer::trashSynchronised(
    SyncFolder* folder, const QString& path, SnapshotEntry* entry, Snapshot* snapshot)
{
    Trashed outcome;
    const QString marker = Utility::folderIdFileName(folder->getName());
    const QFileInfoList items = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst | QDir::Name);
    for (const QFileInfo& item : items) {
        const QString itemPath = item.absoluteFilePath();
        SnapshotEntry* stored = entry ? entry->findChildEntry(item.fileName(), false) : nullptr;
        if (item.isDir() && !item.isSymLink()) {
            if (!stored || stored->isFile()) {
                qDebug().noquote() << "addRemoveLocalFolder: kept, never synchronised: " + itemPath;
                outcome.kept = true;
                continue;
            }
            const Trashed below = trashSynchronised(folder, itemPath, stored, snapshot);
            outcome.kept = outcome.kept || below.kept;
            outcome.failed = outcome.failed || below.failed;
            continue;
        }
        bool known = item.fileName() == marker;
        if (!known && stored && stored->isFile()) {
            known = (item.size() == stored->getSize() && sameSecond(item.lastModified(), stored->getModified()));
            if (!known) {
                const QString checksum = calculateNewChecksum(itemPath, QString(), snapshot);
                known = !checksum.isEmpty() && checksum == stored->getChecksum();
            }
        }
        if (!known) {
            qDebug().noquote() << "addRemoveLocalFolder: kept, new or changed: " + itemPath;
            outcome.kept = true;
            continue;
        }
        if (!trashFile(folder, itemPath)) {
            if (!trashRefused(folder))
                qWarning().noquote() << "Couldn't delete: " + itemPath;
            outcome.failed = true;
        }
    }
    if (outcome.kept || outcome.failed)
        return outcome;
    pause();
    if (!Trashcan::moveToTrashcan(path))
        outcome.failed = true;
    return outcome;
}

SyncRequestUpload* SyncAnalyzer::addUpload(SyncFolder* folder, SyncEvent* event, bool send)
{
    if (!folder || !event || stopRightNow(folder->getSnapshot()))
        return nullptr;
    const QString path = event->getPath();
    const QString full = localPathOf(folder, path, "addUpload");
    qDebug().noquote() << "addUpload, creating checksum: " + full;
    if (full.isEmpty())
        return nullptr;
    CloudDrive* drive = folder->getDrive();
    {
        QMutexLocker lock(&m_mutex);
        if (folder->getFolderMode() == SyncFolder::DownloadMode) {
            qDebug().noquote() << "addUpload: Folder in download mode, cannot upload: " + path;
            return nullptr;
        }
        if (event->getAction() == SyncEvent::Update && folder->getFolderType() == SyncFolder::FavoriteFolder
            && isZozEdedaPlus(folder)) {
            qDebug().noquote() << "addUpload: Zozededa+, ignore update upload of file: " + path;
            return nullptr;
        }
        bool duplicate = false;
        if (requestAlreadyInQueue(folder, SyncRequest::UPLOAD, event, m_normalQueue)) {
            qDebug().noquote() << "addUpload: Request already in queue->" + path;
            duplicate = true;
        } else if (requestAlreadyInQueue(folder, SyncRequest::UPLOAD, event, m_liveQueue)) {
            qDebug().noquote() << "addUpload: Request active in queue2->" + path;
            duplicate = true;
        } else if (requestAlreadyInQueue(folder, SyncRequest::UPLOAD, event, m_activeList)) {
            qDebug().noquote() << "addUpload: Request active in queue3->" + path;
            duplicate = true;
        }
        if (!duplicate && drive && drive->getUploadSizeLimit() < event->getSize()) {
            qDebug().noquote() << "addUpload: File size to big: " + path;
            lock.unlock();
            reportRetired();
            emit fileSizeToBig(drive, full, event->getSize());
            return nullptr;
        }
        if (!duplicate && isRunning(event->getEntry())) {
            qDebug().noquote() << "addUpload: Request is active->" + path;
            duplicate = true;
        }
        if (duplicate) {
            lock.unlock();
            reportRetired();
            return nullptr;
        }
    }
    reportRetired();
    folder->addWatchedPath(path, false);
    qDebug().noquote() << "addUpload: " + full;
    auto* request = new SyncRequestUpload(m_client, folder, path, QString(), event->getEntry(), event->getParentId(),
        event->getAction() == SyncEvent::Update, event->getParentEntry());
    if (m_user)
        request->setConflictAuthor(m_user->getDeviceName());
    folder->setUploadCount(folder->getUploadCount() + 1);
    if (send)
        queue(request, event->isLiveUpdateEvent() && event->getSize() < liveUploadLimit ? m_liveQueue : m_normalQueue);
    return request;
}

void SyncAnalyzer::queue(SyncRequest* request, SyncRequestQueue* list)
{
    if (list)
        list->append(request);
    emit sendRequest(request);
}

SyncRequestCreateFolder* SyncAnalyzer::addCreateRemoteFolder(SyncFolder* folder, SyncEvent* event, bool send)
{
    if (!folder || !event || stopRightNow(folder->getSnapshot()))
        return nullptr;
    const QString path = event->getPath();
    const QString full = localPathOf(folder, path, "addCreateRemoteFolder");
    if (full.isEmpty())
        return nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (folder->getFolderMode() == SyncFolder::DownloadMode) {
            qDebug().noquote() << "addCreateRemoteFolder: Folder in download mode, cannot create remote folder: "
                    + path;
            return nullptr;
        }
        bool refused = false;
        if (requestAlreadyInQueue(folder, SyncRequest::CREATE_FOLDER, event, m_folderQueue)) {
            qDebug().noquote() << "addCreateRemoteFolder: Request already in queue->" + path;
            refused = true;
        } else if (requestAlreadyInQueue(folder, SyncRequest::CREATE_FOLDER, event, m_activeList)) {
            qDebug().noquote() << "addCreateRemoteFolder: Request already in queue2->" + path;
            refused = true;
        } else if (isRunning(event->getEntry())) {
            qDebug().noquote() << "addCreateRemoteFolder: Request is active->" + path;
            refused = true;
        } else if (folder->getFolderType() != SyncFolder::FavoriteFolder) {
            CloudDrive* drive = folder->getDrive();
            refused = true;
            if (!drive)
                emit driveNotFound(folder);
            else if (drive->isFull())
                emit driveIsFull(drive, folder);
            else if (drive->isWriteLocked())
                emit driveIsWriteLocked(drive, folder);
            else
                refused = false;
        }
        if (refused) {
            lock.unlock();
            reportRetired();
            return nullptr;
        }
        folder->setUploadCount(folder->getUploadCount() + 1);
    }
    reportRetired();
    qDebug().noquote() << "addCreateRemoteFolder: " + full;
    auto* request = new SyncRequestCreateFolder(
        m_client, folder, path, QString(), event->getEntry(), event->getParentId(), event->getParentEntry());
    if (send)
        queue(request, m_folderQueue);
    return request;
}

SyncRequestDownload* SyncAnalyzer::addDownload(SyncFolder* folder, SyncEvent* event, bool send)
{
    if (!folder || !event || stopRightNow(folder->getSnapshot()))
        return nullptr;
    const QString path = withoutLeadingSlash(event->getPath());
    const QString full = localPathOf(folder, path, "addDownload");
    if (full.isEmpty())
        return nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (folder->getFolderMode() == SyncFolder::UploadMode) {
            qDebug().noquote() << "addDownload: Folder in upload mode, cannot download: " + event->getPath();
            return nullptr;
        }
        bool refused = true;
        if (requestAlreadyInQueue(folder, SyncRequest::DOWNLOAD, event, m_normalQueue))
            qDebug().noquote() << "addDownload: Request already in queue->" + event->getPath();
        else if (requestAlreadyInQueue(folder, SyncRequest::DOWNLOAD, event, m_liveQueue))
            qDebug().noquote() << "addDownload: Request active in queue2->" + event->getPath();
        else if (requestAlreadyInQueue(folder, SyncRequest::DOWNLOAD, event, m_activeList))
            qDebug().noquote() << "addDownload: Request active in queue3->" + event->getPath();
        else if (isRunning(event->getEntry()))
            qDebug().noquote() << "addDownload: Request is active->" + event->getPath();
        else
            refused = false;
        if (!refused) {
            const qint64 available = freeSpace(folder->getPath());
            if (available >= 0 && available < event->getSize()) {
                qWarning().noquote() << "addDownload: Drive free space: " + QString::number(available)
                        + ", file size: " + QString::number(event->getSize()) + ". Cannot download: " + path;
                refused = true;
            }
        }
        if (refused) {
            lock.unlock();
            reportRetired();
            return nullptr;
        }
    }
    reportRetired();
    if (!Utility::isValidOSCharacters(event->getName()))
        return nullptr;
    qDebug().noquote() << "addDownload: " + path;
    auto* request = new SyncRequestDownload(m_client, m_user, folder, path, event->getEntry(), event->getSize(),
        event->getCreated(), event->getModified(), event->getParentId(), event->getId(), event->getChecksum(),
        event->getStreamCount(), event->getParentEntry(), event->isEncrypt());
    if (send)
        queue(
            request, event->isLiveUpdateEvent() && event->getSize() < liveDownloadLimit ? m_liveQueue : m_normalQueue);
    return request;
}

qint64 SyncAnalyzer::freeSpace(const QString& path) const
{
    if (m_freeSpace)
        return m_freeSpace(path);
    // QStorageInfo finds the volume in the mount table, which a chroot or a private mount namespace may not show;
    // the file system itself still answers. Unknown (-1) refuses nothing: a full disk fails the download's write.
    const QStorageInfo volume(path);
    if (volume.isValid() && volume.isReady())
        return volume.bytesAvailable();
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(path).constData(), &fs) == 0)
        return qint64(fs.f_bavail) * qint64(fs.f_frsize);
    return -1;
}

void SyncAnalyzer::addCreateLocalFolder(SyncFolder* folder, SyncEvent* event)
{
    if (!folder || !event || stopRightNow(folder->getSnapshot()))
        return;
    const QString path = event->getPath();
    {
        QMutexLocker lock(&m_mutex);
        bool refused = true;
        if (folder->getFolderMode() == SyncFolder::UploadMode)
            qDebug().noquote() << "addCreateLocalFolder: Folder in Upload mode, cannot create local folder: " + path;
        else if (requestAlreadyInQueue(folder, -1, event, m_folderQueue))
            qDebug().noquote() << "addCreateLocalFolder: Request already in queue->" + path;
        else if (requestAlreadyInQueue(folder, -1, event, m_activeList))
            qDebug().noquote() << "addCreateLocalFolder: Request active in queue->" + path;
        else if (!Utility::isValidOSCharacters(event->getName()))
            qWarning().noquote() << "Folder contains invalid characters for OS, cannot create folder called: "
                    + event->getName();
        else
            refused = false;
        if (refused)
            return;
    }
    const QString full = localPathOf(folder, path, "addCreateLocalFolder");
    if (full.isEmpty())
        return;
    folder->incrementSyncRequests();
    qDebug().noquote() << "addCreateLocalFolder: " + full;
    const QString folderName = folder->getName();
    const QString id = event->getId();
    auto recordEntry = [&]() -> SnapshotEntry* {
        SnapshotEntry* entry = addFolderEntryToParent(id, QFileInfo(full), event->getParentEntry(), folderName);
        if (!entry) {
            entry = folder->addEntry(path);
            SnapshotEntryManager::updateSnapshotEntry(entry, id);
            return nullptr;
        }
        return entry;
    };
    if (QFileInfo(full).isDir()) {
        SnapshotEntry* entry = folder->getEntryByFilePath(path);
        if (entry) {
            qWarning() << "addCreateLocalFolder - updatedSnapshot";
            SnapshotEntryManager::updateSnapshotEntry(entry, id);
        } else {
            qWarning() << "addCreateLocalFolder - addedNewSnapshot";
            entry = recordEntry();
            if (!entry)
                entry = folder->getEntryByFilePath(path);
        }
        if (entry)
            entry->setState(SnapshotEntry::Finished);
        folder->decrementSyncRequests(false);
        folder->addWatchedPath(path, false);
        Utility::createLocalFolderIdFile(full, id, folderName);
        return;
    }
    if (!QDir().mkpath(full)) {
        // Recorded for the run; the walk passes over its subtree (nothing can be written below it).
        qWarning().noquote() << "addCreateLocalFolder: cannot make " + full + ", its cloud folder is left out";
        folder->addFailure(path,
            event->getName().toUtf8().size() > 255 ? SyncPlanFailure::NameTooLong : SyncPlanFailure::LocalFileNotFound);
        folder->decrementSyncRequests(false);
        return;
    }
    qDebug().noquote() << "addCreateLocalFolder: success" + full;
    Utility::createLocalFolderIdFile(full, id, folderName);
    if (SnapshotEntry* entry = recordEntry())
        entry->setState(SnapshotEntry::Finished);
    folder->addWatchedPath(path, false);
    folder->decrementSyncRequests(false);
}

SyncRequest* SyncAnalyzer::addRenameRemoteFile(SyncFolder* folder, SyncEvent* event, bool send)
{
    if (!folder || !event || stopRightNow(folder->getSnapshot()))
        return nullptr;
    const QString path = event->getPath();
    SyncRequest* holder = nullptr;
    bool uploadInstead = false;
    {
        QMutexLocker lock(&m_mutex);
        bool refused = true;
        if (folder->getFolderMode() == SyncFolder::DownloadMode) {
            qDebug().noquote() << "addRenameRemoteFile: Folder in download mode, cannot rename remote file: " + path;
        } else if (isZozEdedaPlus(folder)) {
            qDebug().noquote() << "addRenameRemoteFile: ZozEdeda+, cannot rename remote file: " + path;
        } else if (requestAlreadyInQueue(folder, SyncRequest::RENAME_FILE, event, m_normalQueue)) {
            qDebug().noquote() << "addRenameRemoteFile: Request already in queue->" + path;
        } else if (requestAlreadyInQueue(folder, SyncRequest::RENAME_FILE, event, m_liveQueue)) {
            qDebug().noquote() << "addRenameRemoteFile: Request already in queue2->" + path;
        } else if (requestAlreadyInQueue(folder, SyncRequest::RENAME_FILE, event, m_activeList)) {
            qDebug().noquote() << "addRenameRemoteFile: Request already in queue3->" + path;
            if (!requestAlreadyInQueue(folder, SyncRequest::UPLOAD, event, m_activeList)) {
                qDebug().noquote() << "addRenameRemoteFile: Request already in queue4->" + path;
                uploadInstead = true;
            }
        } else {
            refused = false;
        }
        if (!refused) {
            SnapshotEntry* entry = event->getEntry();
            if (isBusy(entry)) {
                qDebug().noquote() << "addRenameRemoteFile: Request is "
                        + QLatin1String(entry->getState() == SnapshotEntry::Running ? "active" : "taken") + "->" + path
                        + " | continue.";
                if (m_activeList) {
                    for (int i = 0; i < m_activeList->size(); ++i) {
                        if (m_activeList->at(i)->getEntry() == entry)
                            holder = m_activeList->at(i);
                    }
                }
            }
            if (folder->getFolderType() != SyncFolder::FavoriteFolder) {
                CloudDrive* drive = folder->getDrive();
                if (!drive) {
                    emit driveNotFound(folder);
                    refused = true;
                } else if (drive->isWriteLocked()) {
                    emit driveIsWriteLocked(drive, folder);
                    refused = true;
                }
            }
        }
        if (refused && !uploadInstead) {
            lock.unlock();
            reportRetired();
            return nullptr;
        }
    }
    reportRetired();
    if (uploadInstead) {
        // The running upload was of an older content: the file goes up again, under its new name.
        event->changeAction(SyncEvent::Add);
        event->setName(event->getNewName());
        event->setNewName(QString());
        return addUpload(folder, event, true);
    }
    const QString full = localPathOf(folder, path, "addRenameRemoteFile");
    const QString newPath = renamedPath(path, event->getNewName());
    if (full.isEmpty() || !Utility::isSafeRemoteName(event->getNewName()))
        return nullptr;
    qDebug().noquote() << "addRenameRemoteFile: " + full;
    folder->removeWatchedPath(path, true, false);
    folder->addWatchedPath(newPath, false);
    auto* request = new SyncRequestRename(m_client, folder, newPath, event->getEntry(), event->getParentId(),
        event->getId(), event->getNewName(), event->getParentEntry(), event->isEncrypt());
    if (holder) {
        holder->setNextRequest(request);
        if (event->getEntry())
            event->getEntry()->setName(event->getNewName());
        return nullptr;
    }
    if (send) {
        if (event->getEntry())
            event->getEntry()->setName(event->getNewName());
        queue(request, event->isLiveUpdateEvent() ? m_liveQueue : m_normalQueue);
    }
    folder->setRenameCount(folder->getRenameCount() + 1);
    return request;
}

SyncRequestRename* SyncAnalyzer::addRenameRemoteFolder(SyncFolder* folder, SyncEvent* event, bool send)
{
    if (!folder || !event || stopRightNow(folder->getSnapshot()))
        return nullptr;
    const QString path = event->getPath();
    {
        QMutexLocker lock(&m_mutex);
        bool refused = true;
        if (folder->getFolderMode() == SyncFolder::DownloadMode) {
            qDebug().noquote() << "addRenameRemoteFolder: Folder in download mode, cannot rename remote folder: "
                    + path;
        } else if (isZozEdedaPlus(folder)) {
            qDebug().noquote() << "addRenameRemoteFolder: ZozEdeda+, cannot rename remote folder " + path;
        } else if (requestAlreadyInQueue(folder, SyncRequest::RENAME_FOLDER, event, m_folderQueue)) {
            qDebug().noquote() << "addRenameRemoteFolder: Request already in queue->" + path;
        } else if (requestAlreadyInQueue(folder, SyncRequest::RENAME_FOLDER, event, m_activeList)) {
            qDebug().noquote() << "addRenameRemoteFolder: Request already in queue2->" + path;
        } else {
            refused = false;
            SnapshotEntry* entry = event->getEntry();
            if (isBusy(entry))
                qDebug().noquote() << "addRenameRemoteFolder: Request is "
                        + QLatin1String(entry->getState() == SnapshotEntry::Running ? "active" : "taken") + "->" + path
                        + " | continue.";
            if (folder->getFolderType() != SyncFolder::FavoriteFolder) {
                CloudDrive* drive = folder->getDrive();
                if (!drive) {
                    emit driveNotFound(folder);
                    refused = true;
                } else if (drive->isWriteLocked()) {
                    emit driveIsWriteLocked(drive, folder);
                    refused = true;
                }
            }
        }
        if (refused) {
            lock.unlock();
            reportRetired();
            return nullptr;
        }
        folder->setRenameCount(folder->getRenameCount() + 1);
    }
    reportRetired();
    const QString full = localPathOf(folder, path, "addRenameRemoteFolder");
    if (full.isEmpty() || !Utility::isSafeRemoteName(event->getNewName()))
        return nullptr;
    qDebug().noquote() << "addRenameRemoteFolder: " + full;
    const QString newPath = renamedPath(path, event->getNewName());
    folder->removeWatchedPath(path, false, true);
    folder->addWatchedPath(newPath, true);
    auto* request = new SyncRequestRename(m_client, folder, newPath, event->getEntry(), event->getCloudFolder(),
        event->getParentId(), event->getId(), event->getNewName(), event->getParentEntry());
    if (send) {
        if (event->getEntry())
            event->getEntry()->setName(event->getNewName());
        queue(request, m_folderQueue);
    }
    return request;
}

SyncRequestRemove* SyncAnalyzer::addRemoveRemoteFile(SyncFolder* folder, SyncEvent* event, bool send)
{
    if (!folder || !event || stopRightNow(folder->getSnapshot()))
        return nullptr;
    const QString path = event->getPath();
    {
        QMutexLocker lock(&m_mutex);
        bool refused = true;
        if (folder->getFolderMode() != SyncFolder::BidirectionalMode)
            qDebug().noquote() << "addRemoveRemoteFile: Folder in download/upload mode, cannot addRemoveRemoteFile: "
                    + path;
        else if (isZozEdedaPlus(folder))
            qDebug().noquote() << "addRemoveRemoteFile: ZozEdeda+, cannot remove remote file: " + path;
        else if (requestAlreadyInQueue(folder, SyncRequest::REMOVE_FILE, event, m_normalQueue))
            qDebug().noquote() << "addRemoveRemoteFile: Request already in queue->" + path;
        else if (requestAlreadyInQueue(folder, SyncRequest::REMOVE_FILE, event, m_liveQueue))
            qDebug().noquote() << "addRemoveRemoteFile: Request already in queue2->" + path;
        else if (requestAlreadyInQueue(folder, SyncRequest::REMOVE_FILE, event, m_activeList))
            qDebug().noquote() << "addRemoveRemoteFile: Request already in queue3->" + path;
        else if (isRunning(event->getEntry()))
            qDebug().noquote() << "addRemoveRemoteFile: Request is active->" + path;
        else
            refused = false;
        if (refused) {
            lock.unlock();
            reportRetired();
            return nullptr;
        }
        folder->setRemoveCount(folder->getRemoveCount() + 1);
    }
    reportRetired();
    folder->removeWatchedPath(path, true, false);
    qDebug().noquote() << "addRemoveRemoteFile: " + path;
    auto* request = new SyncRequestRemove(
        m_client, folder, path, event->getEntry(), event->getParentId(), event->getId(), event->getParentEntry());
    if (send)
        queue(request, event->isLiveUpdateEvent() ? m_liveQueue : m_normalQueue);
    return request;
}

SyncRequestRemove* SyncAnalyzer::addRemoveRemoteFolder(SyncFolder* folder, SyncEvent* event, bool send)
{
    if (!folder || !event || stopRightNow(folder->getSnapshot()))
        return nullptr;
    const QString path = event->getPath();
    SyncRequest* holder = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        bool refused = true;
        if (folder->getFolderMode() != SyncFolder::BidirectionalMode)
            qDebug().noquote() << "addRemoveRemoteFolder: Folder in download/upload mode, cannot remove remote folder: "
                    + path;
        else if (isZozEdedaPlus(folder))
            qDebug().noquote() << "addRemoveRemoteFolder: Zozededa+, cannot remote remote folder: " + path;
        else if (requestAlreadyInQueue(folder, SyncRequest::REMOVE_FOLDER, event, m_folderQueue)
            || requestAlreadyInQueue(folder, SyncRequest::REMOVE_FOLDER, event, m_activeList))
            qDebug().noquote() << "addRemoveRemoteFolder: Request already in queue->" + path;
        else
            refused = false;
        if (refused) {
            lock.unlock();
            reportRetired();
            return nullptr;
        }
        SnapshotEntry* entry = event->getEntry();
        if (isBusy(entry)) {
            qDebug().noquote() << "addRemoveRemoteFolder: Request is busy, continue: " + path;
            if (m_activeList) {
                for (int i = 0; i < m_activeList->size(); ++i) {
                    if (m_activeList->at(i)->getEntry() == entry)
                        holder = m_activeList->at(i);
                }
            }
        }
    }
    reportRetired();
    folder->removeWatchedPath(path, false, true);
    qDebug().noquote() << "SyncRequestRemove: " + path;
    auto* request = new SyncRequestRemove(m_client, folder, path, event->getEntry(), event->getCloudFolder(),
        event->getParentId(), event->getId(), event->getParentEntry());
    removeRequestsAssociatedWith(request);
    if (holder && holder->getPath().startsWith(path + QLatin1Char('/')))
        holder = nullptr; // dropped just now
    if (holder) {
        holder->setNextRequest(request);
        return nullptr;
    }
    if (send)
        queue(request, m_folderQueue);
    return request;
}

void SyncAnalyzer::addRenameLocal(SyncFolder* folder, SyncEvent* event)
{
    if (!folder || !event || stopRightNow(folder->getSnapshot()))
        return;
    const QString path = event->getPath();
    {
        QMutexLocker lock(&m_mutex);
        bool refused = true;
        if (folder->getFolderMode() == SyncFolder::UploadMode)
            qDebug().noquote() << "addRenameLocal: Folder in upload mode, cannot rename local: " + path;
        else if (requestAlreadyInQueue(folder, -1, event, m_normalQueue))
            qDebug().noquote() << "addRenameLocal: Request already in queue->" + path;
        else if (requestAlreadyInQueue(folder, -1, event, m_liveQueue)
            || requestAlreadyInQueue(folder, -1, event, m_activeList))
            qDebug().noquote() << "addRenameLocal: Request active in queue->" + path;
        else if (isBusy(event->getEntry()))
            qDebug().noquote() << "addRenameLocal: Request is active->" + path;
        else if (!Utility::isValidOSCharacters(event->getNewName()) || !Utility::isSafeRemoteName(event->getNewName()))
            qWarning().noquote() << "File/Folder contains invalid characters for OS, cannot rename to: "
                    + QString(event->getNewName()).replace(QChar(0), QLatin1String("\\0"));
        else
            refused = false;
        if (refused)
            return;
    }
    const QString full = localPathOf(folder, path, "addRenameLocal");
    if (full.isEmpty()) {
        event->setFailed(true);
        return;
    }
    qDebug().noquote() << "SyncAnalyzer->addRenameLocal: Folder: " + folder->getPath() + " " + path + " "
            + event->getNewName();
    const bool isFile = event->isFile();
    folder->removeWatchedPath(path, isFile, !isFile);
    const QString target = renamedPath(full, event->getNewName());
    // Never over something that is there already: the other item would be lost.
    const bool renamed = !QFileInfo::exists(target) && !QFileInfo(target).isSymLink()
        && Utility::changeFileName(folder->getPath(), withoutLeadingSlash(path), event->getNewName());
    if (!renamed) {
        folder->addWatchedPath(path, !isFile);
        qDebug().noquote() << "SyncAnalyzer->ChangeFileName: Failed!" + path;
        event->setFailed(true);
        return;
    }
    event->setFailed(false);
    qDebug().noquote() << "SyncAnalyzer->ChangeFileName: Success!" + path + " to: " + event->getNewName();
    if (SnapshotEntry* entry = event->getEntry()) {
        entry->setName(event->getNewName());
        entry->setVellumoName(event->getNewName());
        entry->setNewName(QString());
        SnapshotEntryManager::updateSnapshotEntry(entry, QString());
        folder->addWatchedPath(entry->getPath(false), !isFile);
    }
}

bool SyncAnalyzer::removalWaits(
    SyncFolder* folder, SyncEvent* event, std::initializer_list<SyncRequestQueue*> lists, const char* planner)
{
    const QString path = event->getPath();
    for (SyncRequestQueue* list : lists) {
        if (requestAlreadyInQueue(folder, -1, event, list)) {
            qDebug().noquote() << QString::fromLatin1(planner) + ": Request already in queue->" + path;
            return true;
        }
    }
    if (isBusy(event->getEntry())) {
        qDebug().noquote() << QString::fromLatin1(planner) + ": Request is active->" + path;
        return true;
    }
    return false;
}

QString SyncAnalyzer::removalPath(SyncFolder* folder, SyncEvent* event, bool isFile, const char* planner)
{
    const QString full = localPathOf(folder, event->getPath(), planner);
    if (full.isEmpty()) {
        event->setFailed(true);
        return full;
    }
    qDebug().noquote() << QString::fromLatin1(planner) + ": " + full;
    folder->removeWatchedPath(event->getPath(), isFile, !isFile);
    return full;
}

bool SyncAnalyzer::addRemoveLocalFile(SyncFolder* folder, SyncEvent* event)
{
    if (!folder || !event || stopRightNow(folder->getSnapshot()))
        return false;
    const QString path = event->getPath();
    {
        QMutexLocker lock(&m_mutex);
        const SyncFolder::FolderMode mode = folder->getFolderMode();
        if (mode != SyncFolder::BidirectionalMode) {
            qDebug().noquote() << "addRemoveLocalFile: Folder in download or upload mode, cannot remove local file: "
                    + path;
            lock.unlock();
            // Upload only: the cloud copy is restored from the local one.
            return mode == SyncFolder::UploadMode && addUpload(folder, event, true);
        }
        if (removalWaits(folder, event, { m_normalQueue, m_liveQueue, m_activeList }, "addRemoveLocalFile"))
            return false;
    }
    const QString full = removalPath(folder, event, true, "addRemoveLocalFile");
    if (full.isEmpty())
        return false;
    Snapshot* snapshot = folder->getSnapshot();
    SnapshotEntry* entry = event->getEntry();
    const QFileInfo info(full);
    if (!info.exists() && !info.isSymLink()) {
        qDebug().noquote() << "addRemoveLocalFile: file wasn't found (success?)" + path;
        removeFileEntryFromParent(entry, event->getParentEntry(), snapshot);
        event->setFailed(false);
        return false;
    }
    // Change notifications come without a local comparison: a file changed here since it was stored is local
    // work, which goes up again instead of into the trash.
    bool unchanged = false;
    if (entry && info.isFile()) {
        unchanged = info.size() == entry->getSize() && sameSecond(info.lastModified(), entry->getModified());
        if (!unchanged) {
            const QString checksum = calculateNewChecksum(full, QString(), snapshot);
            unchanged = !checksum.isEmpty() && checksum == entry->getChecksum();
        }
    }
    if (!unchanged) {
        qDebug().noquote() << "addRemoveLocalFile: changed locally, uploaded instead: " + path;
        removeFileEntryFromParent(entry, event->getParentEntry(), snapshot);
        SyncEvent upload(
            SyncEvent::Add, path, QString(), event->getParentId(), info.size(), info.lastModified(), nullptr);
        upload.setParentEntry(event->getParentEntry());
        upload.setLiveUpdateEvent(event->isLiveUpdateEvent());
        event->setFailed(false);
        return addUpload(folder, &upload, true) != nullptr;
    }
    if (!Trashcan::moveToTrashcan(full)) {
        // The entry stays, so that a later resolution tries again; nothing is deleted without the trash.
        qDebug().noquote() << "addRemoveLocalFile: failure" + path;
        event->setFailed(true);
        return false;
    }
    qDebug().noquote() << "addRemoveLocalFile: success" + path;
    removeFileEntryFromParent(entry, event->getParentEntry(), snapshot);
    event->setFailed(false);
    return false;
}

bool SyncAnalyzer::addRemoveLocalFolder(SyncFolder* folder, SyncEvent* event)
{
    if (!folder || !event || !event->getEntry() || stopRightNow(folder->getSnapshot()))
        return false;
    const QString path = event->getPath();
    {
        QMutexLocker lock(&m_mutex);
        const SyncFolder::FolderMode mode = folder->getFolderMode();
        if (mode != SyncFolder::BidirectionalMode) {
            qDebug().noquote()
                << "addRemoveLocalFolder: Folder in download or upload mode, cannot remove local folder: " + path;
            lock.unlock();
            return mode == SyncFolder::UploadMode && addCreateRemoteFolder(folder, event, true);
        }
        if (removalWaits(folder, event, { m_folderQueue, m_activeList }, "addRemoveLocalFolder"))
            return false;
    }
    const QString full = removalPath(folder, event, false, "addRemoveLocalFolder");
    if (full.isEmpty())
        return false;
    Snapshot* snapshot = folder->getSnapshot();
    const QFileInfo info(full);
    if (!info.isDir()) {
        qDebug().noquote() << "addRemoveLocalFolder: folder doesn't exist (success?)" + path;
        removeFolderEntryFromParent(event->getEntry(), event->getParentEntry(), snapshot, true);
        event->setFailed(false);
        return false;
    }
    // Only what was synchronised goes: a file that is new or changed here stays, with the folders holding it.
    const Trashed outcome = trashSynchronised(folder, full, event->getEntry(), snapshot);
    if (outcome.failed) {
        qWarning().noquote() << "addRemoveLocalFolder:Fail: " + path;
        event->setFailed(true);
        return false;
    }
    removeFolderEntryFromParent(event->getEntry(), event->getParentEntry(), snapshot, true);
    event->setFailed(false);
    if (!outcome.kept) {
        qDebug().noquote() << "addRemoveLocalFolder: success" + path;
        return false;
    }
    // The parent's comparison has run already and saw the folder as synchronised: made again in the cloud now, its
    // new content is planned when the folder exists there, instead of waiting for another run.
    qDebug().noquote() << "addRemoveLocalFolder: kept what was never synchronised in, made again in the cloud: " + path;
    SyncEvent again(SyncEvent::Add, path, QString(), event->getParentId(), nullptr);
    again.setParentEntry(event->getParentEntry());
    again.setLiveUpdateEvent(event->isLiveUpdateEvent());
    return addCreateRemoteFolder(folder, &again, true) != nullptr;
}

void SyncAnalyzer::setRemoveDirPause(int milliseconds) { m_removeDirPause = qMax(0, milliseconds); }

void SyncAnalyzer::setFreeSpaceProbe(std::function<qint64(const QString&)> probe) { m_freeSpace = std::move(probe); }

void SyncAnalyzer::setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
