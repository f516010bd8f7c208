#include "sync/syncanalyzer.h"

#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/syncevent.h"
#include "core/synceventdiff.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "sync/syncfolder.h"

#include <QDebug>
#include <QHash>
#include <QSet>

namespace {

// The listing's child folders and files by cloud id, first in listing order per id, as the folder's own
// look-ups by id answer; built once per comparison so that a directory of many thousands of items is
// compared in linear time.
class ListingIds {
public:
    explicit ListingIds(CloudFolder* listing)
    {
        m_folders.reserve(listing->getChildCount());
        for (int i = 0; i < listing->getChildCount(); ++i) {
            CloudFolder* child = listing->getChild(i);
            if (child && !m_folders.contains(child->getId()))
                m_folders.insert(child->getId(), child);
        }
        m_files.reserve(listing->getFileCount());
        for (int i = 0; i < listing->getFileCount(); ++i) {
            CloudFileInfo* file = listing->getFile(i);
            if (file && !m_files.contains(file->getId()))
                m_files.insert(file->getId(), file);
        }
    }
    CloudFolder* folder(const QString& id) const { return m_folders.value(id); }
    CloudFileInfo* file(const QString& id) const { return m_files.value(id); }

private:
    QHash<QString, CloudFolder*> m_folders;
    QHash<QString, CloudFileInfo*> m_files;
};

void warnUnsafe(const QString& kind, const QString& directory, const QString& name)
{
    qWarning().noquote() << "SyncAnalyzer::analyzeRemoteFolders - " + kind + " with a name that cannot be a local name"
            + " ignored in \"" + directory + "\": \"" + QString(name).replace(QChar(0), QLatin1String("\\0")) + "\"";
}

SyncEvent* remoteFileEvent(SyncEvent::Action action, const QString& path, const QString& id, const QString& parentId,
    CloudFileInfo* remote, SnapshotEntry* entry)
{
    auto* event = new SyncEvent(action, path, id, parentId, remote->getSize(), remote->getUpdated(), entry);
    event->setCreated(remote->getPublished());
    event->setEncrypt(remote->isEncrypt());
    // A rename carries the service's checksum too: a file renamed on both sides is one file under two names only
    // when the contents agree, and that is told by this checksum.
    event->setChecksum(remote->getRemoteChecksum());
    if (action == SyncEvent::Rename) {
        event->setNewName(remote->getName());
        return event;
    }
    event->setHref(remote->getHref());
    event->setStreamCount(remote->getStreamCount());
    if (action == SyncEvent::Update)
        event->setNewName(remote->getName());
    return event;
}

// A stored folder whose cloud folder is gone while another stands under its name (removed and made again, or
// renamed away and replaced, on another device): nothing stored below it belongs to the new folder. Taken for a
// removal, every synchronised file below it would go to the trash; instead its stored subtree is forgotten and
// the folder takes the new id, so that the walk compares the local files with the new folder as on a first sync.
// An entry of the subtree that a waiting event still points to keeps the subtree as it is for this run (nothing
// is removed either way). False when left alone.
bool forgetReplacedFolder(Snapshot* snapshot, SnapshotEntry* stored, const QString& newId)
{
    if (!stored->isDbLoaded())
        SnapshotEntryManager::loadSnapshotEntry(stored);
    QList<SnapshotEntry*> pending { stored };
    while (!pending.isEmpty()) {
        SnapshotEntry* current = pending.takeLast();
        if (!current->isFree())
            return false;
        for (int i = 0; i < current->getChildCount(); ++i)
            pending.append(current->getChild(i));
    }
    qWarning().noquote() << "SyncAnalyzer::analyzeRemoteFolders - the cloud folder \"" + stored->getPath(false)
            + "\" was replaced by another of its name; its local content is compared with the new one";
    // The stored rows go with the folder's row (the keys cascade); the row comes back under the new id.
    SnapshotEntryManager::removeAllChildrenFromDB(stored);
    while (stored->getChildCount() > 0) {
        SnapshotEntry* child = stored->getChild(stored->getChildCount() - 1);
        if (child->isFile() && snapshot) {
            snapshot->decrementBytes(child->getSize());
            snapshot->decrementFiles(1);
        }
        stored->removeChild(child);
    }
    stored->setDbLoaded(true);
    SnapshotEntryManager::updateSnapshotEntry(stored, newId);
    return true;
}

// Whether no stored folder of the level has the id: a listed folder of that id is then new to this device.
bool unknownFolderId(SnapshotEntry* level, const QString& id)
{
    for (int i = 0; i < level->getChildCount(); ++i) {
        SnapshotEntry* child = level->getChild(i);
        if (!child->isFile() && child->getVellumoFolderId() == id)
            return false;
    }
    return true;
}

} // namespace

bool SyncAnalyzer::analyzeRemoteFolders(SyncFolder* folder, SnapshotEntry* entry, CloudFolder* remoteFolder)
{
    if (!folder || !entry || !remoteFolder)
        return false;
    Snapshot* snapshot = folder->getSnapshot();
    if (stopRightNow(snapshot))
        return false;

    SyncEventDiff* events = folder->getRemoteEvents();
    const ListingIds ids(remoteFolder);
    const QString directoryPath = entry->getPath(false);
    const QString directoryId = entry->getVellumoFolderId();
    // Listed items that phase A matched by id to a stored child: a rename is that child's event, not a new item.
    QSet<CloudFolder*> matchedFolders;
    QSet<CloudFileInfo*> matchedFiles;
    bool result = false;
    auto append = [&](SyncEvent* event) {
        event->setParentEntry(entry);
        events->addEvent(event);
        result = true;
    };

    for (int i = 0; i < entry->getChildCount(); ++i) {
        if (stopRightNow(snapshot))
            return false;
        SnapshotEntry* child = entry->getChild(i);
        const QString childPath = child->getPath(false);

        if (!child->isFile()) {
            const QString folderId = child->getVellumoFolderId();
            CloudFolder* match = ids.folder(folderId);
            CloudFolder* replacement
                = match || folderId.isEmpty() ? nullptr : remoteFolder->getChildByName(child->getName());
            if (replacement && !replacement->getId().isEmpty() && !matchedFolders.contains(replacement)
                && unknownFolderId(entry, replacement->getId())) {
                matchedFolders.insert(replacement);
                forgetReplacedFolder(snapshot, child, replacement->getId());
                continue;
            }
            if (!match) {
                append(new SyncEvent(SyncEvent::Remove, childPath, folderId, directoryId, child));
                continue;
            }
            matchedFolders.insert(match);
            if (match->getName() == child->getName())
                continue;
            if (!Utility::isSafeRemoteName(match->getName())) {
                warnUnsafe(QStringLiteral("Folder"), directoryPath, match->getName());
                continue;
            }
            auto* event = new SyncEvent(SyncEvent::Rename, childPath, folderId, directoryId, child);
            event->setNewName(match->getName());
            append(event);
            continue;
        }

        const QString documentId = child->getVellumoDocumentId();
        if (CloudFileInfo* match = ids.file(documentId)) {
            matchedFiles.insert(match);
            if (!Utility::isSafeRemoteName(match->getName())) {
                warnUnsafe(QStringLiteral("File"), directoryPath, match->getName());
                continue;
            }
            if (match->getName() != child->getName()) {
                append(remoteFileEvent(
                    SyncEvent::Rename, childPath, documentId, child->getVellumoFolderId(), match, child));
                continue;
            }
            // What this computer last synchronised is no change there, whatever the stored record says.
            const QString listed = match->getRemoteChecksum();
            const bool changed = (child->getFirstStreamChecksum() != listed && child->getChecksum() != listed)
                || (child->getSize() == 0 && match->getSize() != 0);
            if (changed)
                append(remoteFileEvent(
                    SyncEvent::Update, childPath, documentId, child->getVellumoFolderId(), match, child));
            continue;
        }
        if (CloudFileInfo* sameName = remoteFolder->getFileByName(child->getName())) {
            if (child->getFirstStreamChecksum() != sameName->getRemoteChecksum())
                append(remoteFileEvent(
                    SyncEvent::Update, childPath, sameName->getId(), sameName->getFolderId(), sameName, child));
            continue;
        }
        if (child->getVellumoFolderId() == remoteFolder->getId()) {
            auto* event = new SyncEvent(SyncEvent::Remove, childPath, documentId, child->getVellumoFolderId(),
                child->getSize(), child->getModified(), child);
            append(event);
            continue;
        }
        qWarning().noquote() << "SyncAnalyzer::analyzeRemoteFolders - Database file object not matching cloud folder."
                + child->getVellumoFolderId() + " != " + remoteFolder->getId();
    }

    const QString prefix = directoryPath.isEmpty() ? QString() : directoryPath + QLatin1Char('/');
    // The stored item at prefix + name, found from the stored directory at the prefix, which is looked up once:
    // a name that passed isSafeRemoteName is one more step of the path.
    SnapshotEntry* const level = folder->getEntryByFilePath(directoryPath);
    const auto storedAt = [level](const QString& name) { return level ? level->getEntryByFilePath(name) : nullptr; };
    for (int i = 0; i < remoteFolder->getChildCount(); ++i) {
        if (stopRightNow(snapshot))
            return false;
        CloudFolder* remote = remoteFolder->getChild(i);
        if (!remote || matchedFolders.contains(remote))
            continue;
        if (!Utility::isSafeRemoteName(remote->getName())) {
            warnUnsafe(QStringLiteral("Folder"), directoryPath, remote->getName());
            continue;
        }
        if (!storedAt(remote->getName()))
            append(new SyncEvent(SyncEvent::Add, prefix + remote->getName(), remote->getId(), directoryId, nullptr));
    }

    for (int i = 0; i < remoteFolder->getFileCount(); ++i) {
        if (stopRightNow(snapshot))
            return false;
        CloudFileInfo* remote = remoteFolder->getFile(i);
        if (!remote)
            continue;
        if (remote->getName().isEmpty()) {
            qWarning() << "Error: Server DB has a file with empty name";
            continue;
        }
        // A stored file matched by id already has its event; only its encrypt flag is refreshed here.
        const bool matched = matchedFiles.contains(remote);
        if (!Utility::isSafeRemoteName(remote->getName())) {
            if (!matched)
                warnUnsafe(QStringLiteral("File"), directoryPath, remote->getName());
            continue;
        }
        if (SnapshotEntry* existing = storedAt(remote->getName())) {
            existing->setEncrypt(remote->isEncrypt());
            continue;
        }
        if (matched)
            continue;
        append(remoteFileEvent(
            SyncEvent::Add, prefix + remote->getName(), remote->getId(), remote->getFolderId(), remote, nullptr));
    }
    return result;
}
