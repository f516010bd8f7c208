/*
 * Compares a stored folder tree with its local or cloud counterpart and turns what differs into an
 * ordered list of added, deleted, updated and renamed entries. runDiff checks the three roots and
 * starts one of two recursive walks. A walk goes through the stored children first, then through
 * those of the compared side, and holds deletions and renames in lists of its own until the level
 * ends. The walks also change the trees: they drop stored entries that no longer serve, record
 * files found equal on both sides and keep checksums they had to compute.
 */
#include "analysis/snapshotdiff.h"

#include "analysis/cloudidindex.h"
#include "analysis/snapshotdiffentry.h"
#include "core/syncplanitem.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kPartialSuffix = QStringLiteral(".parts_downloading_vls");
const QString kUnavailable = QStringLiteral("unavailable");

void addCategoryBytes(Snapshot* snapshot, Utility::FileCategory category, qint64 bytes)
{
    snapshot->setFileCategorySize(category, snapshot->getFileCategorySize(category) + bytes);
    snapshot->updateRatio();
}

// Rounds down on both sides of the epoch: 1999 ms gives 1, -1 ms gives -1. Plain division would
// cut -1 ms to 0 and merge it with the first second after the epoch.
qint64 wholeSeconds(const QDateTime& time)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

bool isCurrent(SnapshotEntry* entry, SyncPlanItem* item)
{
    return item && entry && entry->getPath(false) == item->getPath();
}

} // namespace

SnapshotDiff::SnapshotDiff(Snapshot* snapshot, int totalFiles)
    : m_snapshot(snapshot)
    , m_totalFiles(totalFiles)
{
}

SnapshotDiff::~SnapshotDiff()
{
    compact();
    qDeleteAll(m_entries);
}

QString SnapshotDiff::diffPath(SnapshotEntry* entry)
{
    if (!entry->isFile())
        return entry->getPath(true);
    const QString parentPath = entry->getParent() ? entry->getParent()->getPath(true) : QString();
    return parentPath.isEmpty() ? entry->getName() : parentPath + QLatin1Char('/') + entry->getName();
}

// Appends a folder before its children, an order doDelRenDiffQueueFix relies on for deletions.
// Updates and renames cover the entry alone even when recursive is set. The list's owner must free
// the new objects.
void SnapshotDiff::addDiff(int action, SnapshotEntry* entry, QList<SnapshotDiffEntry*>& list, bool recursive)
{
    if (!entry)
        return;
    auto* diff
        = new SnapshotDiffEntry(action, entry->getSize(), entry->getModified(), entry, entry->getVellumoFolderId());
    diff->setPath(diffPath(entry), entry->isFile() ? SnapshotDiffEntry::FILE : SnapshotDiffEntry::FOLDER);
    list.append(diff);
    if (entry->isFile() || !recursive || (action != SnapshotDiffEntry::ADDED && action != SnapshotDiffEntry::DELETED))
        return;
    for (int i = 0; i < entry->getChildCount(); ++i) {
        SnapshotEntry* child = entry->getChild(i);
        // A name that cannot be a local path gets no difference, so nothing can plan with it.
        if (!Utility::isSafeRemoteName(child->getName())) {
            qWarning().noquote() << "SnapshotDiff::addDiff: unsafe name left alone below" << diff->getPath();
            continue;
        }
        addDiff(action, child, list, true);
    }
}

// Taking entries out one at a time would scan and shift the list for each: they are marked instead, and leave
// together at the next look at the list. A marked entry that is not in the list is simply forgotten.
void SnapshotDiff::compact() const
{
    if (m_removed.isEmpty())
        return;
    QList<SnapshotDiffEntry*> kept;
    kept.reserve(m_entries.size());
    for (SnapshotDiffEntry* entry : qAsConst(m_entries)) {
        if (m_removed.contains(entry))
            delete entry;
        else
            kept.append(entry);
    }
    m_entries = kept;
    m_removed.clear();
}

QList<SnapshotDiffEntry*>* SnapshotDiff::getDiff()
{
    compact();
    return &m_entries;
}

bool SnapshotDiff::isEmpty() const
{
    compact();
    return m_entries.isEmpty();
}

int SnapshotDiff::getEntryCount() const
{
    compact();
    return m_entries.size();
}

// Must not be called on an empty list, so ask isEmpty first; the entry taken belongs to the
// caller.
SnapshotDiffEntry* SnapshotDiff::takeFirstEntry()
{
    compact();
    return m_entries.takeFirst();
}

SnapshotDiffEntry* SnapshotDiff::getEntryByPath(const QString& path) const
{
    compact();
    for (SnapshotDiffEntry* entry : m_entries) {
        if (entry->getPath() == path)
            return entry;
    }
    return nullptr;
}

// Only marks the entry, so it stays readable and the list keeps its positions until the next
// accessor compacts; a loop over getDiff() can mark the entry it stands on.
void SnapshotDiff::removeEntry(SnapshotDiffEntry* entry)
{
    if (entry)
        m_removed.insert(entry);
}

Snapshot* SnapshotDiff::getSnapshot() const { return m_snapshot; }
int SnapshotDiff::getTotalFiles() const { return m_totalFiles; }
int SnapshotDiff::getRemovedUploadDiffCount() const { return m_removedUploadDiffCount; }
qint64 SnapshotDiff::getRemovedUploadDiffSize() const { return m_removedUploadDiffSize; }
int SnapshotDiff::getRemovedRemovedDiffCount() const { return m_removedRemovedDiffCount; }
int SnapshotDiff::getRemovedRenameDiffCount() const { return m_removedRenameDiffCount; }

// Takes out and frees the first plan item with this path; further items with the same path stay.
// Removing an upload of 500 bytes raises the upload count by 1 and the upload size by 500; kinds
// outside the switch are not counted.
bool SnapshotDiff::removeFromItemQueue(const QString& path, QList<SyncPlanItem*>* queue)
{
    if (!queue)
        return false;
    for (int i = 0; i < queue->size(); ++i) {
        SyncPlanItem* item = queue->at(i);
        if (item->getPath() != path)
            continue;
        queue->removeAt(i);
        switch (item->getType()) {
        case SyncPlanItem::Upload:
            ++m_removedUploadDiffCount;
            m_removedUploadDiffSize += item->getSize();
            break;
        case SyncPlanItem::RemoveRemoteFile:
        case SyncPlanItem::RemoveRemoteFolder:
            ++m_removedRemovedDiffCount;
            break;
        case SyncPlanItem::RenameRemoteFolder:
        case SyncPlanItem::RenameRemoteFile:
            ++m_removedRenameDiffCount;
            break;
        default:
            break;
        }
        // Nothing else refers to a step that left its queue.
        delete item;
        return true;
    }
    return false;
}

// Moves both lists into the result and leaves them empty. Prepending one at a time reverses the
// deletions: a folder collected as d, d/a, d/b comes out as d/b, d/a, d, so contents go before
// their folder. Renames keep their order at the end.
void SnapshotDiff::doDelRenDiffQueueFix(QList<SnapshotDiffEntry*>& deletedList, QList<SnapshotDiffEntry*>& renameList)
{
    compact();
    while (!deletedList.isEmpty())
        m_entries.prepend(deletedList.takeFirst());
    while (!renameList.isEmpty())
        m_entries.append(renameList.takeFirst());
}

// Rows are the local action, columns the cloud action: local 0 with cloud 2 gives 2, local 2 with
// cloud 1 gives 8. The result 0 covers both actions being 1 and an action out of range.
int SnapshotDiff::conflictAnalysis(int localAction, int cloudAction)
{
    static const int table[3][3] = { { 1, 5, 2 }, { 6, 0, 7 }, { 3, 8, 4 } };
    if (localAction < 0 || localAction > 2 || cloudAction < 0 || cloudAction > 2)
        return 0;
    return table[localAction][cloudAction];
}

void SnapshotDiff::dump() const
{
    compact();
    for (SnapshotDiffEntry* entry : m_entries) {
        QString word;
        switch (entry->getAction()) {
        case SnapshotDiffEntry::ADDED:
            word = QStringLiteral("ADDED");
            break;
        case SnapshotDiffEntry::DELETED:
            word = QStringLiteral("DELETED");
            break;
        case SnapshotDiffEntry::UPDATED:
            word = QStringLiteral("UPDATED");
            break;
        case SnapshotDiffEntry::RENAME:
            word = QStringLiteral("RENAME");
            break;
        default:
            break;
        }
        if (entry->getType() == SnapshotDiffEntry::FILE)
            qDebug().noquote() << " diff entry: " + word + " (FILE) " + entry->getPath();
        else if (entry->getType() == SnapshotDiffEntry::FOLDER)
            qDebug().noquote() << " diff entry: " + word + " (FOLDER) " + entry->getPath();
    }
}

// --- shared rules -----------------------------------------------------------------------------------------------

bool SnapshotDiff::isKnownChecksum(const QString& checksum) { return !checksum.isEmpty() && checksum != kUnavailable; }

// Two unknown checksums do not count as equal, so missing data cannot pass for identical content.
// Checking a is enough, since b must equal it.
bool SnapshotDiff::sameChecksum(const QString& a, const QString& b) { return isKnownChecksum(a) && a == b; }

bool SnapshotDiff::isPartialDownloadName(const QString& name)
{
    return name.size() > kPartialSuffix.size() && name.endsWith(kPartialSuffix);
}

// An empty relative path means the root itself. Callers take an empty result as a refusal and
// leave the disk alone.
QString SnapshotDiff::diskPath(const QString& rootPath, const QString& relativePath)
{
    if (relativePath.isEmpty())
        return rootPath.isEmpty() ? QString() : QDir::cleanPath(rootPath);
    return Utility::safeLocalPath(rootPath, relativePath);
}

void SnapshotDiff::removePartialDownload(const QString& rootPath, const QString& relativePath)
{
    const QString path = diskPath(rootPath, relativePath);
    if (path.isEmpty()) {
        qWarning().noquote() << "Partial download not removed, path refused:" << relativePath;
        return;
    }
    const QFileInfo info(path);
    // isFile() follows links, so a link to a regular file would pass without the separate
    // isSymLink() test.
    if (info.isSymLink() || !info.isFile()) {
        qWarning().noquote() << "Partial download not removed, not a regular file:" << path;
        return;
    }
    QFile file(path);
    if (!file.remove())
        qWarning().noquote() << "Partial download not removed:" << path << file.errorString();
}

// Compares at one-second resolution: 5000 ms and 5999 ms match, 5999 ms and 6000 ms do not. Two
// invalid times match; an invalid and a valid one differ.
bool SnapshotDiff::sameSecond(const QDateTime& a, const QDateTime& b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return wholeSeconds(a) == wholeSeconds(b);
}

bool SnapshotDiff::isUnchanged(const SnapshotEntry* stored, const SnapshotEntry* local)
{
    return stored->getSize() == local->getSize() && sameSecond(stored->getModified(), local->getModified());
}

// Stores something present on both sides. A file keeps the local name, size and time, which
// isUnchanged compares on later walks, and takes ids and checksum from the cloud. A folder is
// built from the cloud entry without its children and adds nothing to the totals.
SnapshotEntry* SnapshotDiff::recordEntry(
    Snapshot* snapshot, SnapshotEntry* parent, SnapshotEntry* local, SnapshotEntry* cloud)
{
    if (!snapshot || !parent || !local || !cloud)
        return nullptr;
    SnapshotEntry* entry = nullptr;
    if (!local->isFile()) {
        entry = new SnapshotEntry(parent, cloud->getName(), cloud->getName());
        entry->setVellumoFolderId(cloud->getVellumoFolderId());
        entry->setChecksum(cloud->getChecksum());
    } else {
        countFile(snapshot, local, 1);
        entry = new SnapshotEntry(parent, local->getName(), local->getSize(), local->getModified());
        entry->setVellumoDocumentId(cloud->getVellumoDocumentId());
        entry->setVellumoFolderId(cloud->getVellumoFolderId());
        entry->setChecksum(cloud->getChecksum());
        entry->setVellumoSize(cloud->getSize());
        entry->setVellumoModified(cloud->getModified());
        entry->setVellumoName(cloud->getName());
    }
    parent->addChild(entry);
    return entry;
}

void SnapshotDiff::countFile(Snapshot* snapshot, const SnapshotEntry* file, int sign)
{
    if (!snapshot || !file || !file->isFile())
        return;
    addCategoryBytes(snapshot, file->getFileCategory(), sign * file->getSize());
    snapshot->incrementFiles(sign);
    snapshot->incrementBytes(sign * file->getSize());
}

// Frees the entry at once, so no difference may still point at it; the walks below drop a stored
// child before they record any difference for it.
void SnapshotDiff::dropEntry(Snapshot* snapshot, SnapshotEntry* parent, SnapshotEntry* entry)
{
    delete detachEntry(snapshot, parent, entry);
}

namespace {

void uncountSubtree(Snapshot* snapshot, const SnapshotEntry* entry)
{
    if (entry->isFile()) {
        SnapshotDiff::countFile(snapshot, entry, -1);
        return;
    }
    for (int i = 0; i < entry->getChildCount(); ++i)
        uncountSubtree(snapshot, entry->getChild(i));
}

} // namespace

// Takes the entry out of parent and subtracts the files in its subtree from the snapshot's totals.
// The caller owns the result; when takeChild gives nothing back, the totals stay as they were.
SnapshotEntry* SnapshotDiff::detachEntry(Snapshot* snapshot, SnapshotEntry* parent, SnapshotEntry* entry)
{
    if (!snapshot || !parent || !entry)
        return nullptr;
    SnapshotEntry* taken = parent->takeChild(entry);
    if (taken)
        uncountSubtree(snapshot, taken);
    return taken;
}

// --- the plan-aware walks ------------------------------------------------------------------------------------------

QString SnapshotDiff::checksumOf(SnapshotEntry* entry)
{
    // The path is resolved below m_snapshot's root whichever tree the entry belongs to, so the
    // trees must share their relative paths. A refused path stores an empty checksum, which
    // matches nothing.
    const QString path = diskPath(m_snapshot->getRootPath(), entry->getPath(false));
    entry->setChecksum(path.isEmpty() ? QString() : Utility::calculateNewChecksum(path));
    return entry->getChecksum();
}

// Returns the first folder child with this checksum. Children without one get it computed and
// stored on the way, so a call can cost disk reads; an unknown checksum returns before that.
SnapshotEntry* SnapshotDiff::folderWithChecksum(SnapshotEntry* parent, const QString& checksum)
{
    if (!parent || !isKnownChecksum(checksum))
        return nullptr;
    for (int i = 0; i < parent->getChildCount(); ++i) {
        SnapshotEntry* child = parent->getChild(i);
        if (child->isFile())
            continue;
        if (child->getChecksum().isEmpty())
            checksumOf(child);
        if (sameChecksum(child->getChecksum(), checksum))
            return child;
    }
    return nullptr;
}

void SnapshotDiff::addDiffTakingQueue(
    int action, SnapshotEntry* entry, QList<SnapshotDiffEntry*>& list, bool recursive, QList<SyncPlanItem*>* queue)
{
    const int first = list.size();
    addDiff(action, entry, list, recursive);
    if (!queue)
        return;
    for (int i = first; i < list.size(); ++i)
        removeFromItemQueue(list.at(i)->getPath(), queue);
}

// The caller owns the result, which is never null. It is empty when a root is missing or the
// stored and compared roots differ in name, which reads the same as no differences.
SnapshotDiff* SnapshotDiff::runDiff(Snapshot* base, Snapshot* side, Snapshot* other, QList<SyncPlanItem*>* queue,
    SyncPlanItem* item, bool remote, bool flat)
{
    auto* diff = new SnapshotDiff(base, side ? int(side->getFileCount()) : 0);
    SnapshotEntry* baseRoot = base ? base->getRoot() : nullptr;
    SnapshotEntry* sideRoot = side ? side->getRoot() : nullptr;
    SnapshotEntry* otherRoot = other ? other->getRoot() : nullptr;
    if (!baseRoot || !sideRoot || !otherRoot || baseRoot->getName() != sideRoot->getName())
        return diff;
    if (remote)
        diff->compareDirectoriesRemote(baseRoot, sideRoot, otherRoot, nullptr, flat);
    else
        diff->compareDirectoriesLocal(baseRoot, sideRoot, otherRoot, queue, item, flat);
    return diff;
}

// Works on one folder in two passes. The first takes the stored children and finds updates,
// deletions and folder renames; the second takes local children without a stored match and finds
// additions and file renames. A null base, for a folder not stored yet, leaves just the second
// pass. The entry at item's path gets no difference of its own, though a folder there can still be
// entered.
void SnapshotDiff::compareDirectoriesLocal(SnapshotEntry* base, SnapshotEntry* side, SnapshotEntry* other,
    QList<SyncPlanItem*>* queue, SyncPlanItem* item, bool flat)
{
    if (!side)
        return;
    QList<SnapshotDiffEntry*> deletedList;
    QList<SnapshotDiffEntry*> renameList;
    const QString rootPath = m_snapshot ? m_snapshot->getRootPath() : QString();

    if (base) {
        for (int i = 0; i < base->getChildCount(); ++i) {
            SnapshotEntry* stored = base->getChild(i);
            const bool current = isCurrent(stored, item);
            // Without these values the entry cannot serve as a reference, so it is forgotten. A
            // local file of that name then reaches the second pass as unknown: recorded again if
            // the cloud has the same checksum, otherwise treated as new.
            if (!current && (stored->getVellumoFolderId().isEmpty() || stored->getChecksum().isEmpty())) {
                qDebug().noquote() << "LOCALSNAP REMOVECHILD folder no checksum";
                dropEntry(m_snapshot, base, stored);
                --i;
                continue;
            }
            if (!current && stored->isFile() && stored->getVellumoDocumentId().isEmpty()) {
                qDebug().noquote() << "LOCALSNAP REMOVECHILD file no id";
                dropEntry(m_snapshot, base, stored);
                --i;
                continue;
            }
            SnapshotEntry* local = side->findChildEntry(stored, false, false, false);
            if (local) {
                local->setHandled(true);
                if (!stored->isFile()) {
                    if (!flat) {
                        SnapshotEntry* cloud = other ? other->findChildEntry(stored, false, false, false) : nullptr;
                        compareDirectoriesLocal(stored, local, cloud, queue, item, false);
                    }
                } else if (!current && !stored->isSkipped() && !isUnchanged(stored, local)) {
                    addDiff(SnapshotDiffEntry::UPDATED, local, m_entries, false);
                }
                continue;
            }
            if (stored->isFile()) {
                if (!current)
                    addDiff(SnapshotDiffEntry::DELETED, stored, deletedList, false);
                continue;
            }
            // A folder missing by name may have been renamed, so its checksum is sought among the
            // local folders. With stored A matching local B and A still in the cloud, A is renamed
            // to B; if the cloud has B as well, A is deleted instead. If the cloud lacks A, the
            // stored entry goes without a difference.
            SnapshotEntry* sameFolder = folderWithChecksum(side, stored->getChecksum());
            if (!sameFolder) {
                if (!current)
                    addDiff(SnapshotDiffEntry::DELETED, stored, deletedList, false);
                continue;
            }
            SnapshotEntry* cloud = other ? other->findChildEntry(stored, false, false, false) : nullptr;
            if (!cloud) {
                if (!current) {
                    qDebug().noquote() << "LOCALSNAP REMOVECHILD NOT ORDINARY RENAME";
                    dropEntry(m_snapshot, base, stored);
                    --i;
                }
                continue;
            }
            if (current)
                continue;
            if (!other->findChildEntry(sameFolder, false, false, false)) {
                stored->setNewName(sameFolder->getName());
                addDiff(SnapshotDiffEntry::RENAME, stored, renameList, false);
                if (!flat)
                    compareDirectoriesLocal(stored, sameFolder, cloud, queue, item, false);
            } else {
                addDiff(SnapshotDiffEntry::DELETED, stored, deletedList, false);
            }
        }
    }

    // Moves a pending rename that leads to this name into the result. True means the local folder
    // is accounted for and must not be added as new.
    auto takePendingRename = [&](const QString& name) {
        for (int k = 0; k < renameList.size(); ++k) {
            if (renameList.at(k)->getEntry() && renameList.at(k)->getEntry()->getNewName() == name) {
                m_entries.append(renameList.takeAt(k));
                return true;
            }
        }
        return false;
    };

    for (int j = 0; j < side->getChildCount(); ++j) {
        SnapshotEntry* local = side->getChild(j);
        const bool current = isCurrent(local, item);
        if (!local->isFile()) {
            SnapshotEntry* byName = base ? base->findChildEntry(local, false, false, false) : nullptr;
            // A folder found by name with the same checksum needs no scan of the level for that checksum.
            SnapshotEntry* byChecksum = byName && sameChecksum(byName->getChecksum(), local->getChecksum()) ? byName
                : base ? folderWithChecksum(base, local->getChecksum())
                       : nullptr;
            if (byName && byChecksum)
                continue;
            if (takePendingRename(local->getName()))
                continue;
            SnapshotEntry* cloud = other ? other->findChildEntry(local, false, false, false) : nullptr;
            if (cloud && cloud->isFile())
                cloud = nullptr;
            if (!cloud) {
                if (!current)
                    addDiff(SnapshotDiffEntry::ADDED, local, m_entries, true);
                continue;
            }
            if (local->getChecksum().isEmpty())
                checksumOf(local);
            // The folder exists on both sides, so the entries share one checksum and the folder
            // itself needs no difference. A stored folder made here starts without children, so
            // the call below sends them through the second pass, which records files equal to the
            // cloud's. This descent happens even in a flat walk.
            cloud->setChecksum(local->getChecksum());
            SnapshotEntry* stored = nullptr;
            if (base) {
                stored = new SnapshotEntry(base, local->getName(), local->getName());
                stored->setVellumoFolderId(cloud->getVellumoFolderId());
                stored->setChecksum(local->getChecksum());
                base->addChild(stored);
            } else {
                qDebug().noquote() << "LOCALSNAP no stored folder for" << local->getPath(false);
            }
            compareDirectoriesLocal(stored, local, cloud, queue, item, flat);
            continue;
        }

        // The leftover leaves the local tree even when it could not be deleted from disk, so this
        // pass does not report it as added.
        if (isPartialDownloadName(local->getName())) {
            removePartialDownload(rootPath, local->getPath(false));
            side->removeChild(local);
            --j;
            continue;
        }
        if (base && base->findChildEntry(local, false, false, false))
            continue;

        bool moved = false;
        // A new file with the content of one deleted at this level is a rename. If a.txt is gone
        // and b.txt has its checksum, the deletion is freed and a rename of a.txt to b.txt takes
        // its place. Each deletion serves one file, so a further copy c.txt finds none left and
        // goes on as new.
        if (!deletedList.isEmpty()) {
            const QString checksum = checksumOf(local);
            for (int k = 0; k < deletedList.size(); ++k) {
                SnapshotDiffEntry* gone = deletedList.at(k);
                SnapshotEntry* stored = gone->getEntry();
                if (!stored || !sameChecksum(stored->getChecksum(), checksum))
                    continue;
                // The old name must be gone locally and still present in the cloud, or there is
                // nothing there to rename.
                if (side->findChildEntry(stored, false, false, false)
                    || (!stored->getNewName().isEmpty() && side->findChildEntry(stored, true, false, false)))
                    continue;
                if (!other || !other->findChildEntry(stored, false, false, false))
                    continue;
                if (!current && !isCurrent(stored, item)) {
                    stored->setNewName(local->getName());
                    addDiff(SnapshotDiffEntry::RENAME, stored, renameList, false);
                    stored->setSkip(false);
                }
                delete deletedList.takeAt(k);
                moved = true;
                break;
            }
        }
        if (moved)
            continue;

        SnapshotEntry* cloud = other ? other->findChildEntry(local, false, false, false) : nullptr;
        // Equal checksums mean the file is already on both sides, so recording it is enough.
        // Hashing is skipped when the cloud checksum is unavailable, since no result could match
        // it; the file is then treated as new.
        if (cloud && cloud->isFile()) {
            if (!isKnownChecksum(local->getChecksum()) && cloud->getChecksum() != kUnavailable)
                checksumOf(local);
            if (sameChecksum(local->getChecksum(), cloud->getChecksum())) {
                if (base)
                    recordEntry(m_snapshot, base, local, cloud);
                continue;
            }
        }
        if (!current)
            addDiff(SnapshotDiffEntry::ADDED, local, m_entries, true);
    }

    doDelRenDiffQueueFix(deletedList, renameList);
}

// Matches by cloud ids, so a new name on the same ids is a rename, not a deletion and an addition.
// Here side is the cloud tree and other the local one, the reverse of compareDirectoriesLocal.
void SnapshotDiff::compareDirectoriesRemote(
    SnapshotEntry* base, SnapshotEntry* side, SnapshotEntry* other, QList<SyncPlanItem*>* queue, bool flat)
{
    if (!base || !side)
        return;
    // Plan items are taken out only by a flat walk that was given a queue; deeper levels get none.
    QList<SyncPlanItem*>* taking = flat ? queue : nullptr;
    QList<SnapshotDiffEntry*> deletedList;
    QList<SnapshotDiffEntry*> renameList;

    {
        // The index mirrors side as it is now. The second pass removes children from side, so the
        // index ends with this block.
        CloudIdIndex sideIds(side);
        for (int i = 0; i < base->getChildCount(); ++i) {
            SnapshotEntry* stored = base->getChild(i);
            if (stored->isSkipped()) {
                qDebug().noquote() << "compareDirectoriesRemote->Skip file: " + stored->getPath(false);
                continue;
            }
            // The lookup uses both ids. A file whose folder id lags behind its folder's would not
            // be found and would come out as deleted and added again.
            if (stored->isFile() && stored->getVellumoFolderId() != base->getVellumoFolderId())
                stored->setVellumoFolderId(base->getVellumoFolderId());
            SnapshotEntry* cloud = sideIds.find(stored);
            if (cloud && !Utility::isSafeRemoteName(cloud->getName())) {
                qWarning().noquote() << "SnapshotDiff: cloud name refused, entry left alone:" << stored->getPath(false);
                continue;
            }
            if (!cloud) {
                addDiffTakingQueue(SnapshotDiffEntry::DELETED, stored, deletedList, true, taking);
                continue;
            }
            SnapshotEntry* local = other ? other->findChildEntry(stored, false, false, false) : nullptr;
            // The entry was renamed in the cloud. If a.txt became b.txt there but is gone locally,
            // there is nothing to rename: the stored entry is dropped, and the second pass finds
            // b.txt unknown and adds it.
            if (cloud->getName() != stored->getName()) {
                if (!local) {
                    qDebug().noquote() << "REMOTESNAP REMOVECHILD delete local rename remote";
                    dropEntry(m_snapshot, base, stored);
                    --i;
                    continue;
                }
                stored->setNewName(cloud->getName());
                addDiffTakingQueue(SnapshotDiffEntry::RENAME, stored, renameList, false, taking);
                if (!stored->isFile() && !flat)
                    compareDirectoriesRemote(stored, cloud, local, nullptr, false);
                continue;
            }
            if (!stored->isFile()) {
                if (!flat)
                    compareDirectoriesRemote(stored, cloud, local, nullptr, false);
                continue;
            }
            // A stored file without a checksum gets one from the local disk. If either checksum is
            // still unknown, the file counts as updated. The difference refers to the cloud entry,
            // not the stored one.
            if (stored->getChecksum().isEmpty())
                checksumOf(stored);
            if (!sameChecksum(stored->getChecksum(), cloud->getChecksum()))
                addDiffTakingQueue(SnapshotDiffEntry::UPDATED, cloud, m_entries, false, taking);
        }
    }

    // Built after the first pass, because that pass drops stored entries and corrects folder ids,
    // which an earlier index would not notice.
    CloudIdIndex storedIds(base);
    for (int j = 0; j < side->getChildCount(); ++j) {
        SnapshotEntry* cloud = side->getChild(j);
        if (cloud->getVellumoFolderId().isEmpty()) {
            qDebug().noquote() << "REMOTESNAP REMOVECHILD nofolder";
            side->removeChild(cloud);
            --j;
            continue;
        }
        if (!Utility::isSafeRemoteName(cloud->getName())) {
            qWarning().noquote() << "SnapshotDiff: cloud name refused, entry left alone in" << side->getPath(false);
            continue;
        }
        if (storedIds.find(cloud))
            continue;
        bool renamed = false;
        // A cloud child with unknown ids may carry the name a pending rename leads to. The rename
        // then stands in for it; adding it too would give one name two differences.
        for (int k = 0; k < renameList.size(); ++k) {
            if (renameList.at(k)->getEntry() && renameList.at(k)->getEntry()->getNewName() == cloud->getName()) {
                m_entries.append(renameList.takeAt(k));
                renamed = true;
                break;
            }
        }
        if (!renamed)
            addDiffTakingQueue(SnapshotDiffEntry::ADDED, cloud, m_entries, true, taking);
    }

    doDelRenDiffQueueFix(deletedList, renameList);
}
