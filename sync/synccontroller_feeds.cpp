// The remote feed (notification ports) and the live feed (local watchers) of hotsync folders.
#include "sync/synccontroller.h"

#include "core/clouddrive.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudprofile.h"
#include "core/syncevent.h"
#include "core/synceventdiff.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/user.h"
#include "sync/syncanalyzer.h"
#include "sync/syncfoldermanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <memory>

// Guards the places where a name from the cloud would become a file or folder name on disk. The
// caller drops the change when the answer is false.
bool SyncController::acceptRemoteName(const QString& name, const char* where)
{
    if (Utility::isSafeRemoteName(name))
        return true;
    qWarning() << where << "refused a remote name that cannot be a local name:" << name;
    return false;
}

// Answers for the root first, which the index leaves out, then by a recursive search, or by the
// index while a feed batch runs. It takes no lock, which findSyncFolder relies on when calling it
// with the mutex held. The result is null for an empty id, a folder without a tree or an id not
// found.
SnapshotEntry* SyncController::folderEntryById(SyncFolder* folder, const QString& folderId)
{
    Snapshot* snapshot = folder->getSnapshot();
    SnapshotEntry* root = snapshot ? snapshot->getRoot() : nullptr;
    if (!root || folderId.isEmpty())
        return nullptr;
    if (root->getVellumoFolderId() == folderId)
        return root;
    if (!m_indexing)
        return root->findChildEntry(QString(), folderId, true, true);
    // A batch of changes looks up a parent per change: one walk of the tree per batch instead of one per change,
    // in the order of the recursive search, so the same entry is found.
    auto found = m_folderIndexes.find(snapshot);
    if (found == m_folderIndexes.end()) {
        QHash<QString, SnapshotEntry*> index;
        QList<SnapshotEntry*> stack { root };
        while (!stack.isEmpty()) {
            SnapshotEntry* entry = stack.takeLast();
            // Children are pushed last to first so that the first child is popped first. For a
            // root with A and B, where A holds C, the visits run A, C, B, parent before child.
            for (int i = entry->getChildCount() - 1; i >= 0; --i) {
                SnapshotEntry* child = entry->getChild(i);
                if (!child->isFile())
                    stack.append(child);
            }
            // The first entry with an id wins, as it would in the recursive search, so a duplicate
            // id further on does not replace it.
            if (entry != root && !index.contains(entry->getVellumoFolderId()))
                index.insert(entry->getVellumoFolderId(), entry);
        }
        found = m_folderIndexes.insert(snapshot, index);
    }
    // An id missing from the index gives a null pointer, the default value of the hash, so callers
    // test for null in both lookup modes.
    return found->value(folderId);
}

// Hands the event to the analyzer for immediate planning; without one it is deleted here. Whether
// it concerns a folder is read beforehand, because planning may free the event or its entry. An
// event without an entry, such as a new folder, counts as a folder change and drops the indexes.
void SyncController::executeFeedEvent(SyncFolder* folder, SyncEvent* event)
{
    // The index holds folder entries only: a file's removal or rename leaves it valid, so a batch of them costs
    // one walk of the tree instead of one per change. A folder's change may free or move indexed entries.
    const bool folderChange = !event || !event->getEntry() || !event->getEntry()->isFile();
    if (m_analyzer)
        m_analyzer->executeEvent(folder, event, false);
    else
        delete event;
    if (folderChange)
        dropFolderIndexes();
}

// Finds the sync folders a change may belong to. The file feed passes the containing folder and an
// empty second id; the folder feed passes the parent of the changed folder first and the changed
// folder second, so a sync folder also matches when its own root was renamed or removed, although
// that root's parent lies outside its tree. An empty first id matches nothing.
QList<SyncFolder*> SyncController::findSyncFolder(const QString& folderId, const QString& parentId)
{
    QList<SyncFolder*> out;
    if (folderId.isEmpty())
        return out;
    QMutexLocker lock(&m_mutex);
    const QList<SyncFolder*> folders = m_user ? m_user->getFolders() : QList<SyncFolder*>();
    for (SyncFolder* folder : folders) {
        if (folder->isInactivated() || folder->isOtherDeviceFolder() || !folder->getSnapshot())
            continue;
        const QString rootId = folder->getSnapshot()->getFolderId();
        if (rootId == folderId || (!parentId.isEmpty() && rootId == parentId) || folderEntryById(folder, folderId))
            out << folder;
    }
    return out;
}

namespace {

// Whether a change may be applied to the folder at all.
bool takesChanges(SyncFolder* folder, bool favorite)
{
    // Favorite changes go to favorite folders and the others to ordinary ones, so the flag must
    // agree and not merely be set. Idle, inactivated and other-device folders and those not on the
    // hotsync method are passed over.
    return folder->getSnapshot() && folder->getFolderState() != SyncFolder::STATE_IDLE
        && folder->isFavoriteFolder() == favorite && folder->getFolderMethod() == SyncFolder::HotsyncMethod
        && !folder->isInactivated() && !folder->isOtherDeviceFolder();
}

QString childPath(SnapshotEntry* parent, const QString& name)
{
    // The root's path is taken as empty, so a file directly under it gets its bare name: "a.txt"
    // under the root stays "a.txt", under "docs" it becomes "docs/a.txt".
    const QString parentPath = parent->getPath(true);
    return parentPath.isEmpty() ? name : parentPath + QLatin1Char('/') + name;
}

}

// Works through a batch of cloud file changes. Additions, updates and replacements with new
// content are collected as remote events and resolved per folder after the loop; removals and
// renames are planned at once through executeFeedEvent. The list's objects are owned here, and
// each is freed at the end of its turn unless it is passed on.
void SyncController::onRemoteFileChange(QList<CloudFileInfo*> files)
{
    bool usedSizeChanged = false;
    QList<SyncFolder*> toResolve;
    QString configurationFolderId;
    {
        QMutexLocker lock(&m_mutex);
        configurationFolderId = m_configurationFolderId;
    }
    CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
    // Whichever change of the batch moved the used size (a replacement's new size too), the views hear of it.
    const qint64 usedBefore = drive ? drive->getCurrentSize() : 0;
    // From here until the end of the loop folderEntryById answers from per-tree indexes, so code
    // in between that changes folder entries or their ids has to drop them.
    m_indexing = true;
    while (!files.isEmpty()) {
        std::unique_ptr<CloudFileInfo> file(files.takeFirst());
        if (!file)
            continue;
        const QString id = file->getId();
        const QString folderId = file->getFolderId();
        const QString action = file->getAction();
        if (id.isEmpty() && folderId.isEmpty() && file->getName().isEmpty())
            continue;
        if (!configurationFolderId.isEmpty() && folderId == configurationFolderId) {
            // Ownership of the object goes to the signal with release, so nothing below may use
            // it; the branch therefore ends the turn. A change made by this device is not
            // reported.
            if (file->getClientId() != Utility::xClientId)
                emit configurationXmlChanged(file.release());
            else
                qDebug() << "Ignore device event since the source is this device";
            continue;
        }
        if (drive && !file->isFavorite()) {
            // Read before the size changes below, so that the drive going from held to having room
            // can be seen afterwards. This accounting comes before the test for our own client id,
            // so uploads from this device count towards the used size too.
            const bool wasHeld = drive->isFull() || drive->isWriteLocked();
            if (action == QLatin1String("replaceEntry")) {
                // A replacement's old size is not known at this point, so the drive is asked now
                // and then instead. Starting from 0, the counter reaches 101 after 101
                // replacements, so the 102nd asks; it then restarts at 0, is raised to 1, and the
                // next question comes 101 replacements later.
                if (m_replaceEventCounter > 100) {
                    updateDriveInfo(drive->getId(), drive->getSysname(), QStringLiteral("update"));
                    m_replaceEventCounter = 0;
                }
                ++m_replaceEventCounter;
            } else if (action == QLatin1String("addEntry")) {
                drive->setCurrentSize(drive->getCurrentSize() + file->getSize());
                usedSizeChanged = true;
            } else if (action == QLatin1String("removeEntry")) {
                drive->setCurrentSize(drive->getCurrentSize() - file->getSize());
                usedSizeChanged = true;
            }
            // Room on a drive that was held releases the parked uploads and starts the index
            // folders, except that a paused or pausing controller starts no folders.
            if (wasHeld && !drive->isFull()) {
                drive->setWriteLocked(false);
                emit driveIsNotFull(drive);
                resumeParkedUploads();
                if (!m_pausing && m_state != PAUSED)
                    startIndexFolders();
            }
        }
        // The local tree already reflects what this device did, so its own events stop here, after
        // the size was counted; planning them would download our own uploads.
        if (file->getClientId() == Utility::xClientId) {
            qDebug() << "Ignore event since the source is this device";
            continue;
        }
        const QList<SyncFolder*> folders = findSyncFolder(folderId, QString());
        for (SyncFolder* folder : folders) {
            if (!takesChanges(folder, file->isFavorite()))
                continue;
            qDebug() << "onRemoteFileChange->Action: " << action << " fileId: " << id << " folId: " << folderId
                     << " name: " << file->getName() << " folder: " << folder->getName();
            SnapshotEntry* parent = folderEntryById(folder, folderId);
            // A sync folder can match through its root id as well as through its tree, so the
            // parent is looked up again and the folder passed over if it is not there.
            if (!parent) {
                qWarning() << "onRemoteFileChange->parentfolder == 0, folId: " << folderId
                           << " folder: " << folder->getName();
                continue;
            }
            const QString rootId = folder->getSnapshot()->getFolderId();
            // An update download goes through the folder's remote events, where a local change of the same file
            // pairs with it, and the download keeps unsynchronised local work aside.
            const auto planUpdate = [&](SnapshotEntry* existing) {
                qDebug() << "onRemoteFileChange->Adding Update Download: " << existing->getPath(true);
                auto* event = new SyncEvent(SyncEvent::Update, existing->getPath(true), id, folderId, file->getSize(),
                    file->getUpdated(), existing);
                event->setEncrypt(existing->isEncrypt());
                return event;
            };
            // Completes the event, adds it to the folder's remote events and notes the folder
            // once, however many files of the batch it gets. Nothing is planned until the loop is
            // over, so ResolveSyncFolder sees all of a folder's events together.
            const auto resolveLater = [&](SyncEvent* event) {
                event->setParentEntry(parent);
                event->setRootId(rootId);
                event->setHref(file->getHref());
                // As a listing's event: the download fetches every stream of an appended document, checks what it
                // got and records the checksum the next comparison is made against.
                event->setChecksum(file->getRemoteChecksum());
                event->setStreamCount(file->getStreamCount());
                event->setCreated(file->getPublished());
                event->setLiveUpdateEvent(true);
                folder->getRemoteEvents()->addEvent(event);
                if (!toResolve.contains(folder))
                    toResolve << folder;
            };
            if (action == QLatin1String("addEntry")) {
                // A folder that only uploads takes no new files from the cloud.
                if (folder->getFolderMode() == SyncFolder::UploadMode)
                    continue;
                if (!acceptRemoteName(file->getName(), "onRemoteFileChange"))
                    continue;
                const QString path = childPath(parent, file->getName());
                SyncEvent* event = nullptr;
                // A file of that name is already in the tree, so the addition becomes an update of
                // its entry; a second entry for the same path would otherwise be planned.
                if (SnapshotEntry* existing = parent->findChildEntry(file->getName(), false)) {
                    event = planUpdate(existing);
                } else {
                    qDebug() << "onRemoteFileChange->Adding Add Download: " << path;
                    event = new SyncEvent(
                        SyncEvent::Add, path, id, folderId, file->getSize(), file->getUpdated(), nullptr);
                }
                resolveLater(event);
            } else if (action == QLatin1String("removeEntry")) {
                SnapshotEntry* entry = parent->findChildEntry(id, folderId, false, false);
                // An entry that is queued or running already has a request at work on it, and
                // removing it now would pull the entry from under that request.
                if (!entry || entry->getState() == SnapshotEntry::Queued || entry->getState() == SnapshotEntry::Running)
                    continue;
                // This removal is one half of a replacement, so the local file stays.
                if (file->isReplacing() && !file->isFavorite())
                    continue;
                // One-way folders keep their local files: neither download nor upload mode carries
                // a cloud removal over to the disk.
                if (folder->getFolderMode() == SyncFolder::DownloadMode) {
                    qDebug() << "removeLocalFile, folder in download mode!";
                    continue;
                }
                if (folder->getFolderMode() == SyncFolder::UploadMode) {
                    qDebug() << "removeLocalFile, folder in upload mode!";
                    continue;
                }
                qDebug() << "onRemoteFileChange->Adding remove: " << entry->getPath(true);
                // The entry goes along, so that the planner can see whether the local file changed meanwhile.
                auto* event = new SyncEvent(
                    SyncEvent::Remove, entry->getPath(true), id, folderId, file->getSize(), file->getUpdated(), entry);
                event->setParentEntry(parent);
                event->setRootId(rootId);
                event->setLiveUpdateEvent(true);
                executeFeedEvent(folder, event);
            } else if (action == QLatin1String("replaceEntry")) {
                SnapshotEntry* entry = parent->findChildEntry(id, folderId, false, false);
                if (!entry)
                    continue;
                // The entry keeps the cloud's size and checksum as they were when the file was last in step: a
                // new content is fetched, and the entry takes its record when that download lands, so a later
                // comparison still sees the change when this download never happens.
                if (drive && !file->isFavorite())
                    drive->setCurrentSize(drive->getCurrentSize() + file->getSize() - entry->getVellumoSize());
                // New content is recognised by a checksum that differs from the first stream's, or
                // by a different size when the entry is not encrypted. An empty checksum proves
                // nothing, so then the size alone decides: 120 bytes against a recorded 100 is new
                // content, 100 against 100 is not.
                const QString checksum = file->getRemoteChecksum();
                // A downloaded encrypted file's stored size is the local, decrypted one.
                const bool newContent = (!checksum.isEmpty() && checksum != entry->getFirstStreamChecksum())
                    || (!entry->isEncrypt() && file->getSize() != entry->getVellumoSize());
                // Same name and new content means a download, which upload mode leaves out. With
                // the same name and the same content neither this branch nor the next one plans
                // anything.
                if (entry->getName() == file->getName() && newContent) {
                    if (folder->getFolderMode() != SyncFolder::UploadMode)
                        resolveLater(planUpdate(entry));
                    continue;
                }
                // A different name is planned as a rename of the existing entry, which keeps its
                // id and needs no download.
                if (entry->getName() != file->getName()) {
                    if (!acceptRemoteName(file->getName(), "onRemoteFileChange"))
                        continue;
                    qDebug() << "onRemoteFileChange->Adding Rename: " << entry->getPath(true);
                    auto* event = new SyncEvent(SyncEvent::Rename, entry->getPath(true), id, folderId, file->getSize(),
                        file->getUpdated(), entry);
                    event->setParentEntry(parent);
                    event->setNewName(file->getName());
                    event->setLiveUpdateEvent(true);
                    executeFeedEvent(folder, event);
                }
            }
        }
    }
    // Switched off before the folders are resolved, because resolving can change the trees and a
    // stale index would hand out freed or moved entries.
    m_indexing = false;
    dropFolderIndexes();
    // Both tests are needed: adding 50 bytes and removing 50 leaves the size as it was, yet sets
    // the flag, while a replacement moves the size without setting it.
    if (usedSizeChanged || (drive && drive->getCurrentSize() != usedBefore))
        emit updateSpaceLeftProgress();
    for (SyncFolder* folder : qAsConst(toResolve)) {
        {
            QMutexLocker lock(&m_mutex);
            // A folder still being analysed keeps its state, so that the run under way is not
            // taken for a finished or merely syncing one.
            if (folder->getFolderState() != SyncFolder::STATE_ANALYZING) {
                setState(folder, SyncFolder::STATE_SYNCING);
                folder->setHotsyncState(SyncFolder::REAL_TIME);
            }
        }
        const bool planned = m_analyzer && m_analyzer->ResolveSyncFolder(folder);
        // Nothing was planned and no earlier request is running, so no completion would ever close
        // the folder: it is set to done here, and the request loop is called to look for other
        // work.
        if (!planned && folder->getActiveSyncRequests() == 0) {
            {
                QMutexLocker lock(&m_mutex);
                setState(folder, SyncFolder::STATE_DONE);
            }
            sendNextRequest(nullptr, nullptr);
        }
    }
}

// Works through a batch of cloud folder changes and plans each at once. A change whose parent is
// in the tree concerns an entry below the root; if the parent is not found, the change matters
// just when it is the sync folder's own root. The objects in the list are freed here, one per
// turn.
void SyncController::onRemoteFolderChange(QList<CloudFolder*> folders)
{
    CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
    m_indexing = true;
    while (!folders.isEmpty()) {
        std::unique_ptr<CloudFolder> changed(folders.takeFirst());
        if (!changed)
            continue;
        const QString id = changed->getId();
        const QString parentId = changed->getParentId();
        const QString action = changed->getAction();
        const QString name = changed->getName();
        const bool removal = action == QLatin1String("removeFolder") || action == QLatin1String("removeEntry");
        if (id.isEmpty() && parentId.isEmpty() && name.isEmpty())
            continue;
        // A folder's removal does not say how many bytes it freed, so the drive is asked. When
        // uploads are held the path is empty, and an answer with room starts the index folders;
        // otherwise "update" just refreshes the space shown.
        if (drive && !changed->isFavorite() && action == QLatin1String("removeFolder")) {
            qDebug() << "onRemoteFolderChange->Update drive space, folder has been removed!";
            updateDriveInfo(drive->getId(), drive->getSysname(),
                drive->isFull() || drive->isWriteLocked() ? QString() : QStringLiteral("update"));
        }
        if (changed->getClientId() == Utility::xClientId)
            continue;
        // The arguments are parent first, changed folder second, so that a change to a sync
        // folder's own root still finds that folder.
        const QList<SyncFolder*> targets = findSyncFolder(parentId, id);
        for (SyncFolder* folder : targets) {
            if (!takesChanges(folder, changed->isFavorite()))
                continue;
            if (!folder->isActive())
                folder->setHotsyncState(SyncFolder::REAL_TIME);
            qDebug() << "onRemoteFolderChange->Action: " << action << " pFolderId: " << parentId << " folId: " << id
                     << " name: " << name;
            SnapshotEntry* parent = folderEntryById(folder, parentId);
            if (parent) {
                if (action == QLatin1String("replaceFolder") || action == QLatin1String("replaceEntry")) {
                    SnapshotEntry* entry = parent->findChildEntry(QString(), id, false, false);
                    // An entry with a running request is left alone, and a replacement that brings
                    // the same name has nothing to rename.
                    if (entry && entry->getState() != SnapshotEntry::Running && entry->getName() != name
                        && acceptRemoteName(name, "onRemoteFolderChange")) {
                        qDebug() << "onRemoteFolderChange->Adding Rename folder: " << entry->getPath(true);
                        auto* event = new SyncEvent(SyncEvent::Rename, entry->getPath(true), id, parentId, entry);
                        event->setParentEntry(parent);
                        event->setNewName(name);
                        event->setLiveUpdateEvent(true);
                        executeFeedEvent(folder, event);
                    }
                } else if (action == QLatin1String("addFolder") || action == QLatin1String("addEntry")) {
                    if (!acceptRemoteName(name, "onRemoteFolderChange"))
                        continue;
                    if (SnapshotEntry* existing = parent->findChildEntry(name, false)) {
                        // The folder is already in the tree under that name, so it takes over the
                        // cloud id and is not created again. The index maps ids to entries and
                        // would miss the new id, hence the drop.
                        existing->setVellumoFolderId(id);
                        dropFolderIndexes();
                    } else if (changed->isMoved()) {
                        // A moved folder may bring content along that a single creation event does
                        // not describe, so the whole sync folder is started in its place.
                        startSyncFolder(folder);
                    } else {
                        const QString path = childPath(parent, name);
                        qDebug() << "onRemoteFolderChange->Adding Create folder: " << path;
                        auto* event = new SyncEvent(SyncEvent::Add, path, id, parentId, nullptr);
                        event->setParentEntry(parent);
                        event->setLiveUpdateEvent(true);
                        executeFeedEvent(folder, event);
                    }
                } else if (removal) {
                    SnapshotEntry* entry = parent->findChildEntry(QString(), id, false, false);
                    if (entry && entry->getState() != SnapshotEntry::Running) {
                        qDebug() << "onRemoteFolderChange->Adding Remove folder: " << entry->getPath(true);
                        auto* event = new SyncEvent(
                            SyncEvent::Remove, entry->getPath(true), id, parent->getVellumoFolderId(), entry);
                        event->setParentEntry(parent);
                        event->setLiveUpdateEvent(true);
                        executeFeedEvent(folder, event);
                    }
                }
                // Handled as an entry below the root, so the steps for the root itself must not
                // run as well.
                continue;
            }
            qDebug() << "onRemoteFolderChange->parentfolder == 0, folId: " << id;
            // The parent is outside this tree. Unless the change concerns the root itself, there
            // is nothing here it could apply to.
            if (id != folder->getSnapshot()->getFolderId())
                continue;
            if (removal) {
                qWarning() << "SyncFolder->removeFolder: " << name;
                // The cloud side of the whole sync folder is gone, so it is stopped and
                // inactivated; its local files are not removed by a planned event, as they would
                // be for a folder further down.
                stopAndInactivate(folder);
            } else if (acceptRemoteName(name, "onRemoteFolderChange")) {
                qWarning() << "SyncFolder->ReplaceFolder: " << name;
                // The root's name is kept in three places, the tree entry, the cloud folder name
                // and the sync folder's own name. All three are set before the folder and the
                // entry are handed to their managers, so that both records carry the new name.
                SnapshotEntry* root = folder->getSnapshot()->getRoot();
                root->setName(name);
                folder->setVellumoFolderName(name);
                folder->setName(name);
                SyncFolderManager::updateSyncFolder(folder, QString());
                SnapshotEntryManager::updateSnapshotEntry(root, QString());
            }
        }
    }
    m_indexing = false;
    dropFolderIndexes();
}

// Turns watcher reports on files into local events, then lets the analyzer resolve them together
// with the folder's remote events. Nothing is done for an unknown path or while the folder has
// locked files. A reported file gets an event if its content differs from its entry, or if it has
// no entry, exists and its parent is finished.
void SyncController::onLocalFileChange(QString syncFolderPath, LiveSyncMap files)
{
    SyncFolder* folder = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        const QList<SyncFolder*> folders = m_user ? m_user->getFolders() : QList<SyncFolder*>();
        for (SyncFolder* f : folders) {
            if (f->getPath() == syncFolderPath) {
                folder = f;
                break;
            }
        }
    }
    if (!folder || folder->hasLockedFiles())
        return;
    qDebug() << "SyncModelSynchronous::onLocalFileChange: " << folder->getPath() << " (" << threadId() << ")";
    // The trailing slash keeps a neighbour out: with the folder "/data/sync", the path
    // "/data/sync2/a.txt" does not start with "/data/sync/".
    const QString prefix = folder->getPath() + QLatin1Char('/');
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        Snapshot* snapshot = folder->getSnapshot();
        if (!snapshot || folder->getFolderState() == SyncFolder::STATE_IDLE
            || folder->getFolderMethod() != SyncFolder::HotsyncMethod
            || (folder->isInactivated() && folder->isOtherDeviceFolder()))
            break;
        {
            QMutexLocker lock(&m_mutex);
            if (folder->getFolderState() != SyncFolder::STATE_ANALYZING)
                folder->setHotsyncState(SyncFolder::REAL_TIME);
        }
        // Reports with a value other than 1 and paths outside the folder are passed over; no
        // removal is planned from this map.
        if (it.value() != 1 || !it.key().startsWith(prefix))
            continue;
        // Tree paths are relative to the root: "/data/sync/docs/a.txt" in "/data/sync" becomes
        // "docs/a.txt".
        const QString relative = it.key().mid(prefix.size());
        const QFileInfo info(it.key());
        SnapshotEntry* entry = folder->getEntryByFilePath(relative);
        if (entry) {
            const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
            // A cheap test before the file is read: times are compared to the second, so a
            // difference of milliseconds does not count, and an equal time with an equal size ends
            // the turn without a checksum.
            if (entry->getModified().toString(format) == info.lastModified().toString(format)
                && entry->getSize() == info.size())
                continue;
            const QString checksum = m_analyzer ? m_analyzer->calculateNewChecksum(it.key(), QString(), snapshot)
                                                : Utility::calculateNewChecksum(it.key());
            // The time or size differs but the content is the same, as after a touch, so there is
            // nothing to upload.
            if (checksum == entry->getChecksum())
                continue;
            if (folder->getFavoriteType() == SyncFolder::CreateFavorite)
                continue;
            auto* event = new SyncEvent(SyncEvent::Update, relative, entry->getVellumoDocumentId(),
                entry->getVellumoFolderId(), info.size(), info.lastModified(), entry);
            event->setParentEntry(entry->getParent());
            event->setEncrypt(entry->isEncrypt());
            event->setRootId(snapshot->getFolderId());
            event->setLiveUpdateEvent(true);
            folder->getLocalEvents()->addEvent(event);
        } else if (info.exists()) {
            // Without a slash the file lies directly in the root. For "docs/a.txt" the slash is at
            // 4, and the first 4 characters, "docs", give the parent's path.
            const int slash = relative.lastIndexOf(QLatin1Char('/'));
            SnapshotEntry* parent = slash < 0 ? snapshot->getRoot() : folder->getEntryByFilePath(relative.left(slash));
            // A parent that is not in the tree, or not in the finished state, gets no addition
            // here, because the new event takes its cloud folder id from that parent.
            if (parent && parent->getState() == SnapshotEntry::Finished) {
                auto* event = new SyncEvent(SyncEvent::Add, relative, QString(), parent->getVellumoFolderId(),
                    info.size(), info.lastModified(), nullptr);
                event->setParentEntry(parent);
                event->setLiveUpdateEvent(true);
                folder->getLocalEvents()->addEvent(event);
            }
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        if (folder->getFolderState() != SyncFolder::STATE_ANALYZING)
            folder->setHotsyncState(SyncFolder::REAL_TIME);
    }
    // Called once after the loop, so a burst of changed files is planned together. It is also
    // called when no event was added.
    if (m_analyzer)
        m_analyzer->ResolveSyncFolder(folder);
}

// Handles watcher reports on directories: a changed one that has an entry is analysed again, and
// the loss of the sync folder's own directory stops the folder. The loss of a directory further
// down is not acted on here.
void SyncController::onLocalFolderChange(QString syncFolderPath, LiveSyncMap folders)
{
    SyncFolder* folder = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        const QList<SyncFolder*> all = m_user ? m_user->getFolders() : QList<SyncFolder*>();
        for (SyncFolder* f : all) {
            if (f->getPath() == syncFolderPath) {
                folder = f;
                break;
            }
        }
    }
    if (!folder || folder->hasLockedFiles())
        return;
    qDebug() << "SyncModelSynchronous::onLocalFolderChange: " << folder->getPath() << " (" << threadId() << ")";
    const QString own = QDir::toNativeSeparators(folder->getPath());
    const QString prefix = folder->getPath() + QLatin1Char('/');
    for (auto it = folders.constBegin(); it != folders.constEnd(); ++it) {
        // Asked again on each turn, because analyzeLocalHotsync takes in pending events and a stop
        // or logout among them can change the folder while the loop is under way.
        if (!folder->getSnapshot() || folder->getFolderState() == SyncFolder::STATE_IDLE
            || folder->getFolderMethod() != SyncFolder::HotsyncMethod
            || (folder->isInactivated() && folder->isOtherDeviceFolder()))
            break;
        // Both sides are brought to native separators, so the root is recognised whichever kind
        // the watcher reports; it needs its own test, since its path lacks the trailing slash of
        // the prefix.
        const bool isRoot = QDir::toNativeSeparators(it.key()) == own;
        SnapshotEntry* entry = isRoot     ? folder->getSnapshot()->getRoot()
            : it.key().startsWith(prefix) ? folder->getEntryByFilePath(it.key().mid(prefix.size()))
                                          : nullptr;
        if (it.value() == 1 && entry) {
            if (entry->getState() == SnapshotEntry::Queued || entry->getState() == SnapshotEntry::Running)
                qDebug() << "AnalyzeLocal->Livesync, Entry already taken." << entry->getPath(true);
            else
                analyzeLocalHotsync(folder, entry);
        } else if (it.value() == 0 && isRoot) {
            // The sync folder's own directory is gone.
            stopForMissingRoot(folder);
        }
    }
}

// Has one directory of a hotsync folder compared with its entry and sends what was planned. True
// means that requests were planned, or that the entry is not finished yet and was marked to be
// checked again; false covers a null argument, an aborted folder and an analysis without result.
bool SyncController::analyzeLocalHotsync(SyncFolder* folder, SnapshotEntry* entry)
{
    if (!folder)
        return false;
    if (shouldAbort(folder)) {
        qDebug() << "folder aborted! Do nothing, just return";
        return false;
    }
    if (!entry)
        return false;
    QMutexLocker lock(&m_mutex);
    if (folder->getFolderState() != SyncFolder::STATE_ANALYZING) {
        qDebug() << "status not indexing: " << folder->getPath();
        folder->setHotsyncState(SyncFolder::REAL_TIME);
    }
    // Analysing an entry that is still being worked on would compare against a half-built state.
    // The mark keeps the change from being lost.
    if (entry->getState() != SnapshotEntry::Finished) {
        entry->setCheckAgain(true);
        qDebug() << "SyncModelSynchronous: The folder is not done indexing yet: " << entry->getPath(true);
        return true;
    }
    folder->incrementHotFoldersCount();
    // Released before setMode, which notifies by default, and before the analysis: the mutex is
    // not recursive, and nothing may be emitted under it.
    lock.unlock();
    setMode(folder, SyncFolder::MODE_REAL_TIME);
    qDebug() << "SyncModelSynchronous::AnalyzeLocal: " << folder->getPath() + "/" + entry->getPath(true);
    const bool planned = m_analyzer && m_analyzer->AnalyzeLocalHotsync(folder, entry);
    // Balances the increment above. It comes before the pass through the event loop, so a call
    // handled there does not still count this analysis as running.
    folder->decrementHotFoldersCount();
    passEvents("analyzeLocalHotsync");
    // A stop, removal or logout taken in above: the entry may have left the tree, the folder the user.
    if (shouldAbort(folder))
        return false;
    // Another change to this directory came in during the analysis or the pass. The mark is
    // cleared first and the directory reported as changed again, so it gets one more look.
    if (entry->isCheckAgain()) {
        entry->setCheckAgain(false);
        folder->addDirectoryChanged(folder->getPath() + QLatin1Char('/') + entry->getPath(true));
    }
    qDebug() << "SyncModelSynchronous::AnalyzeLocalHotsync: After hotsync checkFolderState: " << folder->getPath();
    if (planned) {
        qDebug() << "SyncModelSynchronous::AnalyzeLocalHotsync: Requests sent->sendNextRequest";
        sendNextRequest(folder, entry);
    }
    return planned;
}
