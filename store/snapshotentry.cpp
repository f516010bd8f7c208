/*
 * Implements one node of a folder tree: its metadata, an ordered list of the children it owns, and
 * a second list of files taken out of the tree but not yet freed. Single additions and removals go
 * through addChild and takeChildAt, which keep the order stamps, the new-name count and two name
 * hashes in step; collectNotUploaded rewrites the list in bulk and drops the hashes. m_listOwner
 * names the folder whose list holds an entry, while m_parent is the upward link used for paths,
 * and the two are set separately. The name setters tell the list owner before the field changes. A
 * lookup may build a hash, so even a search changes the node.
 */
#include "store/snapshotentry.h"

#include "core/datetext.h"
#include "core/safesize.h"
#include "core/safexml.h"
#include "store/snapshotentryxml.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDomElement>
#include <QDomNode>
#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>

#include <algorithm>

namespace {
// Below this many children a scan is cheaper than keeping a hash.
constexpr int kIndexThreshold = 16;
// Files are hashed in blocks of this many bytes, so a large file is not loaded whole.
constexpr qint64 kChecksumBlockSize = 16384;
// Stored in place of a digest when the path is refused or the file cannot be read. It is not
// empty, so the checksum search does not try the same file again.
const QString kUnavailable = QStringLiteral("unavailable");
const QString kDumpDateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// Listings are read entry by entry; an entry nested in another's field is not part of that field's text.
const QString entryTag = QStringLiteral("atom:entry");
} // namespace

// Makes a folder. The parent link is set, but the parent's list does not contain the entry until
// addChild is called. The given path is kept as it is; getPath does not use it.
SnapshotEntry::SnapshotEntry(SnapshotEntry* parent, const QString& path, const QString& name)
    : m_parent(parent)
    , m_path(path)
    , m_name(name)
    , m_vellumoName(name)
    , m_size(0)
    , m_folder(1)
    , m_fileCategory(Utility::getFileCategory(name))
{
}

// Makes a file, again without listing it in the parent. m_path stays empty, and the cloud name
// starts out equal to the local one.
SnapshotEntry::SnapshotEntry(SnapshotEntry* parent, const QString& name, long long size, const QDateTime& modified)
    : m_parent(parent)
    , m_name(name)
    , m_vellumoName(name)
    , m_size(size)
    , m_modified(modified)
    , m_folder(0)
    , m_fileCategory(Utility::getFileCategory(name))
{
}

SnapshotEntry::~SnapshotEntry()
{
    // Deleting an entry that is still listed must not leave its folder holding a dangling pointer.
    if (m_listOwner) {
        SnapshotEntry* owner = m_listOwner;
        int index = owner->indexOfChild(this);
        // The search gives -1 when the entry is not found, which must not reach takeChildAt.
        if (index >= 0)
            owner->takeChildAt(index);
    }
    unlinkAll();
    // unlinkAll has cleared the children's m_listOwner, so their destructors leave m_children
    // alone while this loop walks it.
    for (SnapshotEntry* child : qAsConst(m_children))
        delete child;
    // Detached files are still owned here although they are no longer children. Their m_listOwner
    // was cleared when they were moved.
    for (SnapshotEntry* entry : qAsConst(m_detached))
        delete entry;
}

// Children are about to go with this entry: they must not try to unlink themselves from it.
void SnapshotEntry::unlinkAll()
{
    for (SnapshotEntry* child : qAsConst(m_children))
        child->m_listOwner = nullptr;
    // The hashes hold plain pointers to the children, so they go before the children do.
    dropIndexes();
    m_childrenWithNewName = 0;
}

// Takes ownership of the child and puts it last. The child must not be listed elsewhere, because
// it is not taken out of an earlier list, and m_parent is left as it was. Null is ignored.
void SnapshotEntry::addChild(SnapshotEntry* child)
{
    if (!child)
        return;
    child->m_listOwner = this;
    // Stamps grow and are not reused: after 5, 6 and 7, with 6 taken out, the next child gets 8.
    // Appending therefore keeps the list sorted by stamp, which indexOfChild needs for its binary
    // search.
    child->m_order = m_nextOrder++;
    m_children.append(child);
    if (!child->isFile() && !child->m_newName.isEmpty())
        ++m_childrenWithNewName;
    // Both calls do nothing while the hash in question has not been built; a later build reads the
    // child from the list.
    indexInsert(ByName, child->m_name, child);
    indexInsert(ByCloudName, child->m_vellumoName, child);
}

// Unlinks the child at a valid index and hands its ownership to the caller. m_parent is not
// cleared, so the child still points up to its former folder.
SnapshotEntry* SnapshotEntry::takeChildAt(int index)
{
    SnapshotEntry* child = m_children.takeAt(index);
    child->m_listOwner = nullptr;
    if (!child->isFile() && !child->m_newName.isEmpty())
        --m_childrenWithNewName;
    // The child has already left m_children, so a search for another entry of the same name sees
    // just the remaining siblings.
    indexRemove(ByName, child->m_name, child);
    indexRemove(ByCloudName, child->m_vellumoName, child);
    return child;
}

// The list keeps its children in stamp order, so a listed child is found by halving, not by a scan: dropping
// many children of one large folder stays well below quadratic.
int SnapshotEntry::indexOfChild(const SnapshotEntry* child) const
{
    // Stamps are counted per folder, so a child of another folder may carry the same one. The
    // owner check rules that out before the search.
    if (!child || child->m_listOwner != this)
        return -1;
    // With stamps 4, 7 and 9, a child stamped 7 gives the iterator at index 1. The pointer is then
    // compared, so a matching stamp alone is not enough.
    const auto it = std::lower_bound(m_children.cbegin(), m_children.cend(), child->m_order,
        [](const SnapshotEntry* listed, quint64 order) { return listed->m_order < order; });
    return it != m_children.cend() && *it == child ? int(it - m_children.cbegin()) : -1;
}

// Unlinks the child without freeing it; null means it was not listed here and nothing changed.
SnapshotEntry* SnapshotEntry::takeChild(SnapshotEntry* child)
{
    const int index = indexOfChild(child);
    return index < 0 ? nullptr : takeChildAt(index);
}

// Deletes the child if it is listed here and returns null. Otherwise the child comes back
// untouched, so a result that is not null tells the caller that it still exists.
SnapshotEntry* SnapshotEntry::removeChild(SnapshotEntry* child)
{
    if (!child)
        return child;
    SnapshotEntry* taken = takeChild(child);
    if (!taken)
        return child;
    delete taken;
    return nullptr;
}

// Frees the whole tree below the entry but keeps the entry itself and its own detached list. Null
// is ignored.
void SnapshotEntry::removeAllChilds(SnapshotEntry* entry)
{
    if (!entry)
        return;
    // Every child goes: keeping the indexes up to date child by child would only cost a scan per removal.
    entry->dropIndexes();
    while (!entry->m_children.isEmpty()) {
        // Each child is unlisted before it is deleted, so its destructor has no owner to call
        // back. Taking it through takeChildAt also brings the new-name count down correctly.
        SnapshotEntry* child = entry->takeChildAt(0);
        if (!child->isFile())
            removeAllChilds(child);
        delete child;
    }
}

// Unlinks the entry at a path relative to this folder and hands it to the caller, who must free
// it. For "a/b", the child "a" is found here and then asked to remove "b". An empty segment gives
// null, so "a/" removes nothing.
SnapshotEntry* SnapshotEntry::removeEntry(const QString& path)
{
    if (isFile())
        return nullptr;
    int slash = path.indexOf(QLatin1Char('/'));
    QString first = slash < 0 ? path : path.left(slash);
    if (first.isEmpty())
        return nullptr;
    SnapshotEntry* child = firstChildNamed(first);
    if (!child)
        return nullptr;
    // The child was just found in this folder, so its index is valid.
    if (slash < 0)
        return takeChildAt(indexOfChild(child));
    return child->removeEntry(path.mid(slash + 1));
}

// Takes the first child out of the list rather than just returning it; the caller becomes its
// owner. Repeated calls empty the folder and then give null.
SnapshotEntry* SnapshotEntry::getFirstChild()
{
    if (m_children.isEmpty())
        return nullptr;
    return takeChildAt(0);
}

// The index must lie between 0 and getChildCount() - 1; QList::at does not accept others.
SnapshotEntry* SnapshotEntry::getChild(int index) const { return m_children.at(index); }

int SnapshotEntry::getChildCount() const { return m_children.size(); }

SnapshotEntry* SnapshotEntry::getParent() const { return m_parent; }

// Changes just the upward link. Moving an entry also takes takeChild on the old folder and
// addChild on the new one.
void SnapshotEntry::setParent(SnapshotEntry* parent) { m_parent = parent; }

// Joins the names from below the topmost entry down to this one; the topmost entry adds nothing
// and gives an empty path. A pending new name replaces the old one, except that ownName keeps this
// entry's present name. For a folder "docs" being renamed to "papers", getPath(true) gives "docs"
// and getPath(false) gives "papers", while a file "a.txt" in it gives "papers/a.txt" either way.
QString SnapshotEntry::getPath(bool ownName) const
{
    // The names are gathered first and joined once: built level by level, the text of a deep entry is copied once
    // per level, and an import that names every entry of a deep tree becomes cubic in its depth.
    QVarLengthArray<const QString*, 32> segments;
    int length = 0;
    for (const SnapshotEntry* entry = this; entry->m_parent; entry = entry->m_parent) {
        const bool own = ownName && entry == this;
        // Both choices are members of the entry, not temporaries, so the stored pointer stays
        // valid after this pass of the loop.
        const QString& segment = (own || entry->m_newName.isEmpty()) ? entry->m_name : entry->m_newName;
        segments.append(&segment);
        // Counts one separator per name, which is one more than the joined text needs: "papers"
        // and "a.txt" reserve 13 characters for a text of 12.
        length += segment.size() + 1;
    }
    QString path;
    path.reserve(length);
    // No separator follows an empty beginning, so leading empty names leave no "/" in front.
    for (int i = segments.size() - 1; i >= 0; --i) {
        if (!path.isEmpty())
            path += QLatin1Char('/');
        path += *segments.at(i);
    }
    return path;
}

// Climbs to the entry without a parent and returns its folder id; called on that entry, it returns
// the entry's own.
QString SnapshotEntry::getRootFolderId() const
{
    const SnapshotEntry* entry = this;
    while (entry->m_parent)
        entry = entry->m_parent;
    return entry->m_vellumoFolderId;
}

// Follows the path by present names, not by pending new ones. An empty path gives this entry. A
// trailing slash is accepted: for "a/" the start moves to 2, the loop ends and "a" is returned.
SnapshotEntry* SnapshotEntry::getEntryByFilePath(QString path)
{
    SnapshotEntry* current = this;
    int start = 0;
    while (start < path.size()) {
        int slash = path.indexOf(QLatin1Char('/'), start);
        int end = slash < 0 ? path.size() : slash;
        // An empty segment (leading or doubled "/") never names a child.
        if (end == start)
            return nullptr;
        current = current->firstChildNamed(path.mid(start, end - start));
        if (!current)
            return nullptr;
        if (slash < 0)
            break;
        start = slash + 1;
    }
    return current;
}

// Detaches the files rather than freeing them, since someone may still be using them;
// releaseDetachedEntries frees them later. A skipped folder is left alone with all that is below
// it.
void SnapshotEntry::removeEntriesNotUploaded()
{
    if (m_skip)
        return;
    collectNotUploaded();
}

// Moves never-uploaded files out of the child lists of this subtree into the detached lists; true when any moved.
bool SnapshotEntry::collectNotUploaded()
{
    QList<SnapshotEntry*> kept;
    bool removed = false;
    for (SnapshotEntry* child : qAsConst(m_children)) {
        if (!child->isFile()) {
            if (!child->m_skip)
                child->collectNotUploaded();
            // Folders stay in the list even when no file is left in them.
            kept.append(child);
        } else if (child->m_vellumoSize == -1 && !child->m_skip && !child->m_toLarge) {
            // Without this, a later rename or delete of the detached file would still work on this
            // folder's list and hashes.
            child->m_listOwner = nullptr;
            m_detached.append(child);
            removed = true;
        } else {
            kept.append(child);
        }
    }
    // This concerns the folder's own list; the folders below have replaced theirs in their own
    // calls.
    if (removed) {
        // The kept children stay in their old order, so the stamps are still sorted.
        m_children = kept;
        // Detached entries are files, so the new-name count is unchanged; the indexes are rebuilt on demand.
        dropIndexes();
    }
    return removed;
}

// Frees the detached files in this subtree that no event holds any more and returns how many there
// were. The others stay for a later call.
int SnapshotEntry::releaseDetachedEntries()
{
    int released = 0;
    for (SnapshotEntry* child : qAsConst(m_children))
        released += child->releaseDetachedEntries();
    QList<SnapshotEntry*> kept;
    for (SnapshotEntry* entry : qAsConst(m_detached)) {
        if (entry->isFree()) {
            delete entry;
            ++released;
        } else {
            kept.append(entry);
        }
    }
    m_detached = kept;
    return released;
}

// Counts the detached files of the whole subtree, not just those of this folder.
int SnapshotEntry::getDetachedCount() const
{
    int count = m_detached.size();
    for (SnapshotEntry* child : qAsConst(m_children))
        count += child->getDetachedCount();
    return count;
}

// --- name indexes ---------------------------------------------------------------------------------------------

// Each index is built only when its own kind of lookup comes: a walk looks children up by name, and a cloud-name
// index beside it would cost every stored child a second node for nothing.
void SnapshotEntry::buildIndex(IndexKey key)
{
    // The hash must answer as a scan of the list would, so for two children named "a" it keeps the
    // one listed first.
    auto index = std::make_unique<QHash<QString, SnapshotEntry*>>();
    index->reserve(m_children.size());
    bool duplicates = false;
    for (SnapshotEntry* child : qAsConst(m_children)) {
        const QString& value = key == ByName ? child->m_name : child->m_vellumoName;
        // List order: the first entry of a name is the one kept.
        if (!index->contains(value))
            index->insert(value, child);
        else
            duplicates = true;
    }
    // The duplicates flag lets indexRemove skip its scan when each name occurs once.
    if (key == ByName) {
        m_nameIndex = std::move(index);
        m_nameDuplicates = duplicates;
    } else {
        m_cloudNameIndex = std::move(index);
        m_cloudNameDuplicates = duplicates;
    }
}

void SnapshotEntry::dropIndexes()
{
    m_nameIndex.reset();
    m_cloudNameIndex.reset();
    m_nameDuplicates = false;
    m_cloudNameDuplicates = false;
}

// Adds a child to a hash that already exists. If the name is taken, the flag is set and the entry
// with the lower stamp wins.
void SnapshotEntry::indexInsert(IndexKey key, const QString& value, SnapshotEntry* child)
{
    QHash<QString, SnapshotEntry*>* index = key == ByName ? m_nameIndex.get() : m_cloudNameIndex.get();
    if (!index)
        return;
    auto it = index->find(value);
    if (it == index->end()) {
        index->insert(value, child);
        return;
    }
    (key == ByName ? m_nameDuplicates : m_cloudNameDuplicates) = true;
    // This matters on a rename. If the child with stamp 3 takes a name held by the child with
    // stamp 8, it must replace it, because a scan would meet stamp 3 first.
    if (it.value()->m_order > child->m_order)
        it.value() = child;
}

void SnapshotEntry::indexRemove(IndexKey key, const QString& value, SnapshotEntry* child)
{
    QHash<QString, SnapshotEntry*>* index = key == ByName ? m_nameIndex.get() : m_cloudNameIndex.get();
    if (!index)
        return;
    auto it = index->find(value);
    // If another child holds the name, that one comes earlier in the list and remains the right
    // answer.
    if (it == index->end() || it.value() != child)
        return;
    // The flag is not cleared when a duplicate goes away, only when the hash is dropped or
    // rebuilt. Until then it costs at most a needless scan.
    if (!(key == ByName ? m_nameDuplicates : m_cloudNameDuplicates)) {
        index->erase(it);
        return;
    }
    // The next entry of the same name in list order takes its place.
    for (SnapshotEntry* other : qAsConst(m_children)) {
        // During a rename the child is still listed under its old name, so it has to be left out
        // here.
        if (other != child && (key == ByName ? other->m_name : other->m_vellumoName) == value) {
            it.value() = other;
            return;
        }
    }
    index->erase(it);
}

// Must run before the child's field is assigned, since the removal works with the old value.
void SnapshotEntry::childKeyChanged(
    IndexKey key, SnapshotEntry* child, const QString& oldValue, const QString& newValue)
{
    indexRemove(key, oldValue, child);
    indexInsert(key, newValue, child);
}

// Only a change between empty and not empty counts; replacing one new name by another leaves the
// number as it is.
void SnapshotEntry::childNewNameChanged(bool hadNewName, bool hasNewName)
{
    if (hadNewName && !hasNewName)
        --m_childrenWithNewName;
    else if (!hadNewName && hasNewName)
        ++m_childrenWithNewName;
}

// Finds the first child in list order with this present name. With 15 children it scans; with 16
// the first lookup builds the hash.
SnapshotEntry* SnapshotEntry::firstChildNamed(const QString& name)
{
    if (!m_nameIndex && m_children.size() >= kIndexThreshold)
        buildIndex(ByName);
    // An existing hash is kept up to date and used even after the folder has shrunk below the
    // threshold.
    if (m_nameIndex)
        return m_nameIndex->value(name, nullptr);
    for (SnapshotEntry* child : qAsConst(m_children)) {
        if (child->m_name == name)
            return child;
    }
    return nullptr;
}

// Also matches folders by their pending new name, which the hash does not know. While no listed
// folder has one, the faster lookup by name is enough.
SnapshotEntry* SnapshotEntry::firstChildByNameOrNewName(const QString& key)
{
    if (m_childrenWithNewName == 0)
        return firstChildNamed(key);
    // List order decides, not the kind of match: a folder being renamed to "x" wins over a later
    // child already named "x".
    for (SnapshotEntry* child : qAsConst(m_children)) {
        if (child->m_name == key)
            return child;
        // An empty new name means no rename is under way; it never matches.
        if (!child->isFile() && !child->m_newName.isEmpty() && child->m_newName == key)
            return child;
    }
    return nullptr;
}

// Works like firstChildNamed, but with the cloud names and their own hash.
SnapshotEntry* SnapshotEntry::firstChildByCloudName(const QString& name)
{
    if (!m_cloudNameIndex && m_children.size() >= kIndexThreshold)
        buildIndex(ByCloudName);
    if (m_cloudNameIndex)
        return m_cloudNameIndex->value(name, nullptr);
    for (SnapshotEntry* child : qAsConst(m_children)) {
        if (child->m_vellumoName == name)
            return child;
    }
    return nullptr;
}

// --- lookups --------------------------------------------------------------------------------------------------

SnapshotEntry* SnapshotEntry::findChildEntry(SnapshotEntry* other, bool useNewName, bool recursive, bool useCloudName)
{
    if (!other)
        return nullptr;
    // A request for the new name takes precedence over one for the cloud name.
    const QString& key = useNewName ? other->m_newName : (useCloudName ? other->m_vellumoName : other->m_name);
    if (!recursive)
        return firstChildByNameOrNewName(key);
    // Goes depth first: the contents of one folder are searched before its next sibling is looked
    // at.
    for (SnapshotEntry* child : qAsConst(m_children)) {
        if (child->m_name == key)
            return child;
        if (child->isFile())
            continue;
        if (!child->m_newName.isEmpty() && child->m_newName == key)
            return child;
        if (SnapshotEntry* found = child->findChildEntry(other, useNewName, true, false))
            return found;
    }
    return nullptr;
}

SnapshotEntry* SnapshotEntry::findChildEntry(const QString& name, bool useCloudName)
{
    return useCloudName ? firstChildByCloudName(name) : firstChildByNameOrNewName(name);
}

SnapshotEntry* SnapshotEntry::findChildEntry(const QString& checksum, QString rootPath)
{
    // Looks at direct children only. With a root path, missing checksums are worked out on the way
    // and stored, so the first search may read many files and a later one need not. With an empty
    // root path it just compares.
    for (SnapshotEntry* child : qAsConst(m_children)) {
        if (child->m_checksum.isEmpty() && !rootPath.isEmpty())
            child->calculateNewChecksum(rootPath);
        if (child->m_checksum == checksum)
            return child;
    }
    return nullptr;
}

SnapshotEntry* SnapshotEntry::findChildEntry(
    const QString& documentId, const QString& folderId, bool flag, bool recursive)
{
    for (SnapshotEntry* child : qAsConst(m_children)) {
        if (child->m_vellumoFolderId == folderId) {
            // The folder id must match in both cases. An empty document id then asks for a folder,
            // any other for the entry with that document id.
            if (documentId.isEmpty() ? !child->isFile() : child->m_vellumoDocumentId == documentId)
                return child;
        }
        if (recursive && !child->isFile()) {
            if (SnapshotEntry* found = child->findChildEntry(documentId, folderId, flag, true))
                return found;
        }
    }
    return nullptr;
}

// --- counting and checksums -----------------------------------------------------------------------------------

int SnapshotEntry::getFileCount(bool uploadedOnly) const
{
    // A skipped or too large folder hides its whole subtree from the count. Folders themselves are
    // not counted.
    if (m_skip || m_toLarge)
        return 0;
    if (isFile())
        return (!uploadedOnly || isUploaded()) ? 1 : 0;
    int count = 0;
    for (SnapshotEntry* child : qAsConst(m_children))
        count += child->getFileCount(uploadedOnly);
    return count;
}

long long SnapshotEntry::getFileSize(bool uploadedOnly) const
{
    if (m_skip || m_toLarge)
        return 0;
    // Adds up the local sizes, even when only uploaded files are asked for.
    if (isFile())
        return (!uploadedOnly || isUploaded()) ? m_size : 0;
    // Cloud sizes come from outside: the total saturates instead of wrapping.
    long long size = 0;
    for (SnapshotEntry* child : qAsConst(m_children))
        size = SafeSize::add(size, child->getFileSize(uploadedOnly));
    return size;
}

void SnapshotEntry::countFileTypes(
    long long* files, long long* documents, long long* pictures, long long* music, long long* video, long long* other)
{
    // The order is fixed, because countFileTypesInto picks the counter by its position. Pointers
    // may be null, and the results are added to what the counters already hold.
    long long* counters[6] = { files, documents, pictures, music, video, other };
    countFileTypesInto(counters);
}

void SnapshotEntry::countFileTypesInto(long long* counters[6])
{
    if (m_skip || m_toLarge)
        return;
    if (!isFile()) {
        for (SnapshotEntry* child : qAsConst(m_children))
            child->countFileTypesInto(counters);
        return;
    }
    // Besides leaving out files that are not in the cloud, this keeps their size marker of -1 out
    // of the sums.
    if (!isUploaded())
        return;
    if (counters[0])
        ++*counters[0];
    // Categories 0 to 3 use counters 1 to 4, and 4 and 5 share the last one: category 2 adds to
    // music, category 5 to other. A file of another category is still counted in files, but its
    // bytes go nowhere.
    int category = static_cast<int>(m_fileCategory);
    long long* slot = nullptr;
    if (category >= 0 && category <= 3)
        slot = counters[category + 1];
    else if (category == 4 || category == 5)
        slot = counters[5];
    if (slot)
        *slot = SafeSize::add(*slot, m_vellumoSize);
}

QString SnapshotEntry::calculateNewChecksum(QString rootPath)
{
    // The names come from the service, the database or an imported file: a ".." among them must not make a file
    // outside the sync folder look like the entry's content.
    const QString fullPath = m_parent ? Utility::safeLocalPath(rootPath, getPath(false)) : rootPath;
    if (fullPath.isEmpty()) {
        qDebug() << "calculateNewChecksum(): Refused path:" << m_name;
        m_checksum = kUnavailable;
        return m_checksum;
    }
    QFileInfo info(fullPath);
    // A missing file keeps the checksum it had, which may be empty.
    if (!info.exists())
        return m_checksum;
    if (info.isDir()) {
        m_checksum = Utility::calculateNewChecksum(fullPath, -1, nullptr);
        return m_checksum;
    }
    QFile file(fullPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "calculateNewChecksum(): Cannot open file:" << m_name;
        m_checksum = kUnavailable;
        return m_checksum;
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The buffer need not be cleared, since only the bytes actually read are hashed.
    QByteArray block(kChecksumBlockSize, Qt::Uninitialized);
    for (;;) {
        qint64 read = file.read(block.data(), kChecksumBlockSize);
        if (read < 0) {
            // A digest of the bytes read so far would pass for the file's content.
            qDebug() << "calculateNewChecksum(): Cannot read file:" << m_name;
            m_checksum = kUnavailable;
            return m_checksum;
        }
        // Zero marks the end of the file. If the blocks come back full, 40000 bytes are read as
        // 16384, 16384 and 7232, and the fourth read gives 0.
        if (read == 0)
            break;
        hash.addData(block.constData(), static_cast<int>(read));
    }
    // The digest is stored as 32 lower-case hex digits. Checksums are compared as plain text, so
    // the letter case matters.
    m_checksum = QString::fromLatin1(hash.result().toHex());
    return m_checksum;
}

QString SnapshotEntry::toXML(QXmlStreamWriter* writer) { return SnapshotEntryXml::toXML(this, writer); }

QString SnapshotEntry::toXMLString(int level) const { return SnapshotEntryXml::toXMLString(this, level); }

void SnapshotEntry::fromXML(const QDomElement& element, const QString& text)
{
    SnapshotEntryXml::fromXML(this, element, text);
}

// --- service XML readers --------------------------------------------------------------------------------------

SnapshotEntry* SnapshotEntry::fromFileXml(QDomElement element, SnapshotEntry* parent)
{
    // Builds a file from one listing entry. The parent link is set but the parent does not list
    // it, so the caller owns it and has to add it. Since no list or hash knows the entry yet, its
    // fields can be set directly.
    auto* entry = new SnapshotEntry(parent, QString(), 0, QDateTime());
    // The last of each time wins; each is converted once.
    QDomElement published;
    QDomElement updated;
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        QDomElement child = node.toElement();
        // Text and comments between the elements are not elements and are passed over.
        if (child.isNull())
            continue;
        // The tag is compared with its prefix as written in the document.
        QString const tag = child.tagName();
        if (tag == QLatin1String("atom:title")) {
            entry->m_name = SafeXml::text(child, entryTag);
            // The constructor only saw an empty name.
            entry->m_fileCategory = Utility::getFileCategory(entry->m_name);
        } else if (tag == QLatin1String("atom:published"))
            published = child;
        else if (tag == QLatin1String("atom:updated"))
            updated = child;
        else if (tag == QLatin1String("dc:folder"))
            entry->m_vellumoFolderId = SafeXml::text(child, entryTag);
        else if (tag == QLatin1String("dc:document"))
            entry->m_vellumoDocumentId = SafeXml::text(child, entryTag);
        else if (tag == QLatin1String("dc:md5"))
            entry->m_checksum = SafeXml::text(child, entryTag);
        else if (tag == QLatin1String("atom:link"))
            entry->m_size = SafeSize::parse(child.attribute(QStringLiteral("length")));
    }
    // Without a published or updated element the date stays null.
    if (!published.isNull())
        entry->m_created = DateText::fromServiceText(SafeXml::text(published, entryTag));
    if (!updated.isNull())
        entry->m_modified = DateText::fromServiceText(SafeXml::text(updated, entryTag));
    return entry;
}

SnapshotEntry* SnapshotEntry::fromFolderXml(QDomElement element, SnapshotEntry* parent)
{
    // Builds an unlisted folder that the caller owns. The name also serves as its stored path, and
    // a missing attribute gives an empty text.
    QString const name = element.attribute(QStringLiteral("name"));
    auto* entry = new SnapshotEntry(parent, name, name);
    entry->m_vellumoFolderId = element.attribute(QStringLiteral("id"));
    entry->m_checksum = element.attribute(QStringLiteral("checksum"));
    return entry;
}

void SnapshotEntry::dump(int level)
{
    // Three spaces per level; this entry itself is not printed, only what is below it.
    QString const indent = QString(QStringLiteral("   ")).repeated(level);
    for (SnapshotEntry* child : qAsConst(m_children)) {
        if (!child->isFile()) {
            qDebug() << indent + QStringLiteral("[folder] N:") << child->m_name << " ID: " << child->m_vellumoFolderId;
            child->dump(level + 1);
            continue;
        }
        // For a file not uploaded the cloud half stays blank, so a size of 12 shows as [12:] and
        // not as [12:-1].
        bool uploaded = child->isUploaded();
        qDebug().noquote() << indent + QStringLiteral("[file] ") + child->m_name + QLatin1Char('[')
                + QString::number(child->m_size) + QLatin1Char(':')
                + (uploaded ? QString::number(child->m_vellumoSize) : QString()) + QLatin1Char(']') + QLatin1Char('[')
                + child->m_modified.toString(kDumpDateFormat) + QLatin1Char(':')
                + (uploaded ? child->m_vellumoModified.toString(kDumpDateFormat) : QString()) + QLatin1Char(']')
                + QStringLiteral("DOCId[") + child->m_vellumoDocumentId + QLatin1Char(']') + QStringLiteral("PFId[")
                + child->m_vellumoFolderId + QLatin1Char(']');
    }
}

// --- accessors ------------------------------------------------------------------------------------------------

bool SnapshotEntry::isFile() const { return m_folder == 0; }
bool SnapshotEntry::isDbLoaded() const { return m_dbLoaded; }
void SnapshotEntry::setDbLoaded(bool loaded) { m_dbLoaded = loaded; }
QString SnapshotEntry::getName() const { return m_name; }

void SnapshotEntry::setName(const QString& name)
{
    // The owner's hash is moved to the new name while m_name still holds the old one.
    if (m_listOwner && name != m_name)
        m_listOwner->childKeyChanged(ByName, this, m_name, name);
    m_name = name;
}

QString SnapshotEntry::getNewName() const { return m_newName; }

void SnapshotEntry::setNewName(const QString& newName)
{
    // Only listed folders take part in the count, the same rule as in addChild and takeChildAt.
    if (m_listOwner && !isFile())
        m_listOwner->childNewNameChanged(!m_newName.isEmpty(), !newName.isEmpty());
    m_newName = newName;
}

// Returns the stored path text, not the path that getPath builds from the names.
QString SnapshotEntry::getFavoriteHref() { return m_path; }
void SnapshotEntry::setPath(const QString& path) { m_path = path; }
long long SnapshotEntry::getSize() const { return m_size; }
void SnapshotEntry::setSize(long long size) { m_size = size; }
QDateTime SnapshotEntry::getModified() const { return m_modified; }
void SnapshotEntry::setModified(const QDateTime& modified) { m_modified = modified; }
QDateTime SnapshotEntry::getCreated() const { return m_created; }
void SnapshotEntry::setCreated(const QDateTime& created) { m_created = created; }
QString SnapshotEntry::getVellumoName() const { return m_vellumoName; }

void SnapshotEntry::setVellumoName(const QString& name)
{
    // The cloud name has its own hash, so this leaves the one for present names alone.
    if (m_listOwner && name != m_vellumoName)
        m_listOwner->childKeyChanged(ByCloudName, this, m_vellumoName, name);
    m_vellumoName = name;
}

long long SnapshotEntry::getVellumoSize() const { return m_vellumoSize; }
// Only -1 means not uploaded; an empty file in the cloud has size 0 and counts as uploaded.
bool SnapshotEntry::isUploaded() const { return m_vellumoSize != -1; }
void SnapshotEntry::setVellumoSize(long long size) { m_vellumoSize = size; }
QDateTime SnapshotEntry::getVellumoModified() const { return m_vellumoModified; }
void SnapshotEntry::setVellumoModified(const QDateTime& modified) { m_vellumoModified = modified; }
QString SnapshotEntry::getChecksum() const { return m_checksum; }
void SnapshotEntry::setChecksum(QString checksum) { m_checksum = checksum; }

QString SnapshotEntry::getFirstStreamChecksum() const
{
    // Falls back to the checksum of the whole file when none was set for the first stream.
    return m_firstStreamChecksum.isEmpty() ? m_checksum : m_firstStreamChecksum;
}

void SnapshotEntry::setFirstStreamChecksum(QString checksum) { m_firstStreamChecksum = checksum; }
QString SnapshotEntry::getAppendChecksum() const { return m_appendChecksum; }
void SnapshotEntry::setAppendChecksum(QString checksum) { m_appendChecksum = checksum; }
QString SnapshotEntry::getVellumoDocumentId() const { return m_vellumoDocumentId; }
void SnapshotEntry::setVellumoDocumentId(const QString& id) { m_vellumoDocumentId = id; }
QString SnapshotEntry::getVellumoFolderId() const { return m_vellumoFolderId; }
void SnapshotEntry::setVellumoFolderId(const QString& id) { m_vellumoFolderId = id; }
QString SnapshotEntry::getLocalId() const { return m_localId; }
void SnapshotEntry::setLocalId(const QString& id) { m_localId = id; }
QString SnapshotEntry::getLocalPFolderId() const { return m_localPFolderId; }
void SnapshotEntry::setLocalPFolderId(const QString& id) { m_localPFolderId = id; }
bool SnapshotEntry::isSkipped() const { return m_skip; }
void SnapshotEntry::setSkip(bool skip) { m_skip = skip; }
bool SnapshotEntry::isHandled() const { return m_handled; }
void SnapshotEntry::setHandled(bool handled) { m_handled = handled; }
bool SnapshotEntry::isEncrypt() const { return m_encrypt; }
void SnapshotEntry::setEncrypt(bool encrypt) { m_encrypt = encrypt; }
bool SnapshotEntry::isCheckAgain() { return m_checkAgain; }
void SnapshotEntry::setCheckAgain(bool checkAgain) { m_checkAgain = checkAgain; }
bool SnapshotEntry::isCheckedFailure() { return m_checkedFailure; }
void SnapshotEntry::setCheckedFailure(bool checkedFailure) { m_checkedFailure = checkedFailure; }
bool SnapshotEntry::isToLarge() const { return m_toLarge; }
void SnapshotEntry::setToLarge(bool toLarge) { m_toLarge = toLarge; }
SnapshotEntry::State SnapshotEntry::getState() { return m_state; }
void SnapshotEntry::setState(State state) { m_state = state; }
Utility::FileCategory SnapshotEntry::getFileCategory() const { return m_fileCategory; }
// Tells releaseDetachedEntries that no event holds the entry any more and it may be deleted.
bool SnapshotEntry::isFree() { return m_eventsCount <= 0; }
void SnapshotEntry::incrementEventsCount() { ++m_eventsCount; }

int SnapshotEntry::decrementEventsCount()
{
    // Stops at zero. If a surplus call took the count to -1, the next increment would only bring
    // it to 0, and an entry in use would look free.
    if (m_eventsCount > 0)
        --m_eventsCount;
    return m_eventsCount;
}
