/*
 * Keeps a folder's child folders and file records in two plain lists, with a name index beside
 * each. The append, remove and take methods change a list first and then tell its index, while the
 * clearing methods drop the index before deleting what it points to. That order matters because
 * the index holds bare pointers to the listed objects. Lookups by id scan the list. Paths are
 * built on demand by following parent links, and the static readers make single folders from XML
 * without adding them to a list.
 */
#include "core/cloudfolder.h"

#include "core/cloudfileinfo.h"

#include <algorithm>

namespace {
// Below this length a scan is cheaper than keeping a hash.
constexpr int indexThreshold = 32;

// Gives the first match in list order, the answer the index must give too, so find can choose
// between them by size alone.
template <class T> T* scanByName(const QList<T*>& list, const QString& name)
{
    for (T* object : list) {
        if (object->getName() == name)
            return object;
    }
    return nullptr;
}

// Ids have no index, so setId on a listed file needs no upkeep here; the price is a pass over the
// list.
template <class T> T* scanById(const QList<T*>& list, const QString& id)
{
    for (T* object : list) {
        if (object->getId() == id)
            return object;
    }
    return nullptr;
}
}

// The caller holds m_mutex. Entries count only while the shared counter still has the value
// rebuild read: built at 5, they are stale at 6 although m_valid is still true.
bool CloudFolder::NameIndex::usable() const
{
    return m_valid && m_generation == m_renames->load(std::memory_order_relaxed);
}

void CloudFolder::NameIndex::invalidate()
{
    QMutexLocker lock(&m_mutex);
    invalidateLocked();
}

// For callers that already hold m_mutex. A default QMutex is not recursive, so calling invalidate
// from appended or removed would deadlock.
void CloudFolder::NameIndex::invalidateLocked()
{
    m_entries.clear();
    m_valid = false;
}

template <class T> void CloudFolder::NameIndex::rebuild(const QList<T*>& list)
{
    m_entries.clear();
    m_entries.reserve(list.size());
    // Read before the names, so that a counter moving during the loop leaves the index stale
    // instead of seemingly current.
    m_generation = m_renames->load(std::memory_order_relaxed);
    for (T* object : list) {
        // Later objects of a name only raise the count: a list named a, b, a gives a its first
        // object with count 2, and b count 1.
        auto it = m_entries.find(object->getName());
        if (it == m_entries.end())
            m_entries.insert(object->getName(), Slot { object, 1 });
        else
            ++it->count;
    }
    m_valid = true;
}

template <class T> T* CloudFolder::NameIndex::find(const QList<T*>& list, const QString& name)
{
    // Needs no lock because the index is not touched: 31 entries are scanned, 32 go through the
    // index.
    if (list.size() < indexThreshold)
        return scanByName(list, name);
    QMutexLocker lock(&m_mutex);
    if (!usable())
        rebuild(list);
    const auto it = m_entries.constFind(name);
    // Slots hold base class pointers. The cast back is sound because each index serves one list,
    // and so one T.
    return it == m_entries.constEnd() ? nullptr : static_cast<T*>(it->first);
}

// Call after the object has joined the end of its list; an existing slot then rightly keeps its
// earlier first object. A stale index is emptied, not extended, and the next indexed lookup
// rebuilds it.
template <class T> void CloudFolder::NameIndex::appended(T* object)
{
    // Done even when the index is unusable, because rebuild does not hand the counter to the
    // objects it finds.
    object->m_listings.append(m_renames);
    QMutexLocker lock(&m_mutex);
    if (!usable()) {
        invalidateLocked();
        return;
    }
    auto it = m_entries.find(object->getName());
    if (it == m_entries.end())
        m_entries.insert(object->getName(), Slot { object, 1 });
    else
        ++it->count;
}

// The list must already lack the object, or the search for a successor could find the same object
// again.
template <class T> void CloudFolder::NameIndex::removed(const QList<T*>& listAfter, T* object)
{
    auto& listings = object->m_listings;
    // Takes out one entry only, so an object listed twice keeps the counter for its other place.
    const auto listing = std::find(listings.begin(), listings.end(), m_renames);
    if (listing != listings.end())
        listings.erase(listing);
    QMutexLocker lock(&m_mutex);
    if (!usable()) {
        invalidateLocked();
        return;
    }
    auto it = m_entries.find(object->getName());
    if (it == m_entries.end()) {
        invalidateLocked();
        return;
    }
    // With a, b, a listed, removing the first a leaves count 1 and the scan makes the last a the
    // slot's first object. Removing the last a only lowers the count.
    if (--it->count == 0) {
        m_entries.erase(it);
    } else if (it->first == object) {
        it->first = scanByName(listAfter, object->getName());
        if (!it->first)
            invalidateLocked();
    }
}

CloudFolder::CloudFolder(const QString& drive, const QString& name, bool favorite)
    : CloudFileObject(name)
    , m_drive(drive)
    , m_favorite(favorite)
{
}

CloudFolder::CloudFolder(const QString& drive, const QString& name, const QString& id, bool favorite)
    : CloudFileObject(name, id)
    , m_drive(drive)
    , m_favorite(favorite)
{
}

CloudFolder::~CloudFolder() = default;

void CloudFolder::setLink(bool value) { m_link = value; }
bool CloudFolder::isLink() const { return m_link; }
void CloudFolder::setLoaded(bool value) { m_loaded = value; }
bool CloudFolder::isLoaded() const { return m_loaded; }
void CloudFolder::setDeleted(bool value) { m_deleted = value; }
bool CloudFolder::isDeleted() const { return m_deleted; }
void CloudFolder::setMovedFolder(bool value) { m_moved = value; }
bool CloudFolder::isMoved() const { return m_moved; }
bool CloudFolder::isFavorite() const { return m_favorite; }

void CloudFolder::setParentId(const QString& value) { m_parentId = value; }
QString CloudFolder::getParentId() const { return m_parentId; }
void CloudFolder::setChecksum(const QString& value) { m_checksum = value; }
QString CloudFolder::getChecksum() const { return m_checksum; }
void CloudFolder::setType(const QString& value) { m_type = value; }
QString CloudFolder::getType() const { return m_type; }
void CloudFolder::setSystem(const QString& value) { m_system = value; }
QString CloudFolder::getSystem() const { return m_system; }
void CloudFolder::setContent(const QString& value) { m_content = value; }
QString CloudFolder::getContent() const { return m_content; }
void CloudFolder::setCustom(const QString& value) { m_custom = value; }
QString CloudFolder::getCustom() const { return m_custom; }
void CloudFolder::setListview(const QString& value) { m_listview = value; }
QString CloudFolder::getListview() const { return m_listview; }
void CloudFolder::setAction(const QString& value) { m_action = value; }
QString CloudFolder::getAction() const { return m_action; }
void CloudFolder::setClientId(const QString& value) { m_clientId = value; }
QString CloudFolder::getClientId() const { return m_clientId; }
QString CloudFolder::getDrive() const { return m_drive; }

void CloudFolder::setParent(CloudFolder* folder) { m_parent = folder; }
CloudFolder* CloudFolder::getParent() const { return m_parent; }

// Leaves the child's parent link alone; getPath and getFirstParent follow the new place only after
// setParent.
void CloudFolder::appendChild(CloudFolder* child)
{
    m_children.append(child);
    m_childIndex.appended(child);
}

// Unlinks without deleting, and the child keeps its parent pointer. A folder that is not in the
// list is ignored.
void CloudFolder::removeChild(CloudFolder* child)
{
    const int at = m_children.indexOf(child);
    if (at < 0)
        return;
    m_children.removeAt(at);
    m_childIndex.removed(m_children, child);
}

int CloudFolder::getChildCount() const { return m_children.size(); }

CloudFolder* CloudFolder::getChild(int index) const { return m_children.at(index); }

CloudFolder* CloudFolder::getChildByName(const QString& name) const { return m_childIndex.find(m_children, name); }

CloudFolder* CloudFolder::getChildById(const QString& id) const { return scanById(m_children, id); }

// The list must not be empty, as takeFirst requires; check getChildCount first. The same holds for
// takeFirstFile.
CloudFolder* CloudFolder::takeFirstChild()
{
    CloudFolder* child = m_children.takeFirst();
    m_childIndex.removed(m_children, child);
    return child;
}

// A folder without a parent returns itself. Parent links must never form a cycle, or this loop and
// the one in getPath would not end.
CloudFolder* CloudFolder::getFirstParent()
{
    CloudFolder* top = this;
    while (top->m_parent)
        top = top->m_parent;
    return top;
}

// When the name is already listed, the new values are copied into the existing record, so pointers
// to it stay good; the passed object is then neither stored nor deleted. While filling a folder,
// the 33rd call is the first to build the index, and appended keeps it current from there.
void CloudFolder::addFile(CloudFileInfo* file)
{
    CloudFileInfo* existing = m_fileIndex.find(m_files, file->getName());
    if (existing) {
        existing->setMime(file->getMime());
        existing->setId(file->getId());
        existing->setSize(file->getSize());
        existing->setUpdated(file->getUpdated());
        existing->setAction(file->getAction());
        existing->setRemoteChecksum(file->getRemoteChecksum());
        return;
    }
    m_files.append(file);
    m_fileIndex.appended(file);
}

bool CloudFolder::removeFile(const QString& name)
{
    CloudFileInfo* file = m_fileIndex.find(m_files, name);
    if (!file)
        return false;
    // The record came from this list, so indexOf finds it. It is unlinked, not deleted.
    m_files.removeAt(m_files.indexOf(file));
    m_fileIndex.removed(m_files, file);
    return true;
}

bool CloudFolder::removeFileById(const QString& id)
{
    CloudFileInfo* file = scanById(m_files, id);
    if (!file)
        return false;
    m_files.removeAt(m_files.indexOf(file));
    m_fileIndex.removed(m_files, file);
    return true;
}

int CloudFolder::getFileCount() const { return m_files.size(); }

CloudFileInfo* CloudFolder::getFile(int index) const { return m_files.at(index); }

CloudFileInfo* CloudFolder::getFileByName(const QString& name) const { return m_fileIndex.find(m_files, name); }

CloudFileInfo* CloudFolder::getFileById(const QString& id) const { return scanById(m_files, id); }

CloudFileInfo* CloudFolder::takeFirstFile()
{
    CloudFileInfo* file = m_files.takeFirst();
    m_fileIndex.removed(m_files, file);
    return file;
}

void CloudFolder::clearFiles()
{
    // Must come before the deletion, or the index would keep pointers to freed records.
    m_fileIndex.invalidate();
    qDeleteAll(m_files);
    m_files.clear();
}

// Disposes of everything below this folder but not the folder itself, recursing one call per tree
// level. Each child is emptied before its delete, since the destructor would leave its contents
// behind.
bool CloudFolder::clearAll()
{
    m_childIndex.invalidate();
    m_fileIndex.invalidate();
    while (!m_children.isEmpty()) {
        CloudFolder* child = m_children.takeFirst();
        child->clearAll();
        delete child;
    }
    while (!m_files.isEmpty())
        delete m_files.takeFirst();
    return true;
}

QString CloudFolder::getPath() const
{
    QList<const CloudFolder*> chain;
    for (const CloudFolder* folder = this; folder; folder = folder->m_parent)
        chain.prepend(folder);
    const CloudFolder* root = chain.first();
    QString path = root->m_favorite ? root->m_name : root->m_drive + QLatin1String("://") + root->m_name;
    for (int i = 1; i < chain.size(); ++i) {
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += chain.at(i)->m_name;
    }
    return path;
}

// Sets only the upward link: the caller must still append the folder to the parent's children.
// Missing attributes become empty strings, except type, which falls back to "folder".
CloudFolder* CloudFolder::fromXML(const QString& drive, const QDomElement& element, CloudFolder* parent)
{
    auto* folder = new CloudFolder(
        drive, element.attribute(QStringLiteral("name")), element.attribute(QStringLiteral("id")), false);
    folder->m_checksum = element.attribute(QStringLiteral("checksum"));
    folder->m_type = element.attribute(QStringLiteral("type"), QStringLiteral("folder"));
    folder->m_content = element.attribute(QStringLiteral("content"));
    folder->m_custom = element.attribute(QStringLiteral("custom"));
    folder->m_link = element.attribute(QStringLiteral("link")) == QLatin1String("true");
    folder->m_listview = element.attribute(QStringLiteral("listview"));
    folder->m_system = element.attribute(QStringLiteral("system"));
    folder->m_parent = parent;
    return folder;
}

// The folder's id comes from the element itself, but its name from the descendant bearing that id.
// Missing values become "none", so callers must not take that word for a real id. The parent is
// recorded by id only; m_parent stays null.
CloudFolder* CloudFolder::fromPortsXML(const QString& drive, const QDomElement& element)
{
    const QString none = QStringLiteral("none");
    const QString childId = element.attribute(QStringLiteral("childFolderId"), none);
    const QDomElement own = findFolderElement(childId, element);
    const QString name = own.isNull() ? none : own.attribute(QStringLiteral("name"), none);

    auto* folder = new CloudFolder(drive, name, childId, false);
    folder->m_action = element.attribute(QStringLiteral("action"), none);
    folder->m_parentId = element.attribute(QStringLiteral("folderId"), none);
    folder->m_clientId = element.attribute(QStringLiteral("client"));
    folder->m_moved = element.attribute(QStringLiteral("moving")) == QLatin1String("1");
    folder->m_type = QStringLiteral("folder");
    return folder;
}

// Tests descendants only, not the given element, and returns a null element when nothing matches.
QDomElement CloudFolder::findFolderElement(const QString& id, const QDomElement& element)
{
    // Depth first in document order, without a machine stack frame per level.
    QDomNode node = element.firstChild();
    while (!node.isNull()) {
        const QDomElement candidate = node.toElement();
        if (candidate.attribute(QStringLiteral("id")) == id)
            return candidate;
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        // Climbs until a level has a next sibling. Reaching the starting element ends the search,
        // so its own siblings are not visited.
        while (node.nextSibling().isNull()) {
            node = node.parentNode();
            if (node.isNull() || node == element)
                return QDomElement();
        }
        node = node.nextSibling();
    }
    return QDomElement();
}
