/*
 * Holds the data of one change and derives the item's name from its path. The constructor used
 * decides for good whether the event is about a file or a folder, since no setter touches m_kind.
 * Name and path are kept in step by setName alone; the other setters store a value and nothing
 * more, and the getters hand back what was stored.
 */
#include "core/syncevent.h"

// Size stays 0 and the modified time stays null for a folder, as neither has a setter.
SyncEvent::SyncEvent(
    Action action, const QString& path, const QString& id, const QString& parentId, SnapshotEntry* entry)
    : m_action(action)
    , m_kind(1)
    , m_parentId(parentId)
    , m_id(id)
    , m_path(path)
    , m_name(nameFromPath(path))
    , m_size(0)
    , m_entry(entry)
{
}

SyncEvent::SyncEvent(Action action, const QString& path, const QString& id, const QString& parentId, qint64 size,
    QDateTime modified, SnapshotEntry* entry)
    : m_action(action)
    , m_kind(0)
    , m_parentId(parentId)
    , m_id(id)
    , m_path(path)
    , m_name(nameFromPath(path))
    , m_size(size)
    , m_modified(modified)
    , m_entry(entry)
{
}

QString SyncEvent::nameFromPath(const QString& path)
{
    // The backslash is tried only when there is no slash at all: "a/b.txt" and "a\b.txt" both give
    // "b.txt", but "a/b\c" gives "b\c". A path that ends in its separator gives an empty name.
    int separator = path.lastIndexOf(QLatin1Char('/'));
    if (separator < 0)
        separator = path.lastIndexOf(QLatin1Char('\\'));
    return separator < 0 ? path : path.mid(separator + 1);
}

void SyncEvent::setName(const QString& newValue)
{
    int separator = m_path.lastIndexOf(QLatin1Char('/'));
    if (separator < 0)
        separator = m_path.lastIndexOf(QLatin1Char('\\'));
    // Without a separator the index is -1, so left(0) is empty and the path becomes the new name
    // alone. With one, "docs/a/a" set to "b" becomes "docs/a/b".
    m_path = m_path.left(separator + 1) + newValue;
    m_name = newValue;
}

// The new name is held beside the current one; path and name stay as they are until setName is
// called.
void SyncEvent::setNewName(const QString& value) { m_newName = value; }
void SyncEvent::setHref(const QString& value) { m_href = value; }
void SyncEvent::setRootId(const QString& value) { m_rootId = value; }
void SyncEvent::setChecksum(QString value) { m_checksum = value; }
void SyncEvent::setCreated(QDateTime value) { m_created = value; }
void SyncEvent::setParentEntry(SnapshotEntry* value) { m_parentEntry = value; }
void SyncEvent::setCloudFolder(CloudFolder* value) { m_cloudFolder = value; }
// Only the pointer is replaced; the event counts of the old and the new entry are not adjusted
// here.
void SyncEvent::setEntry(SnapshotEntry* value) { m_entry = value; }
void SyncEvent::setStreamCount(qint64 value) { m_streamCount = value; }
void SyncEvent::setEncrypt(bool value) { m_encrypt = value; }
void SyncEvent::setFailed(bool value) { m_failed = value; }
void SyncEvent::setLiveUpdateEvent(bool value) { m_liveUpdateEvent = value; }
void SyncEvent::changeAction(Action value) { m_action = value; }

SyncEvent::Action SyncEvent::getAction() const { return m_action; }
const QString& SyncEvent::getPath() const { return m_path; }
const QString& SyncEvent::getName() const { return m_name; }
const QString& SyncEvent::getNewName() const { return m_newName; }
const QString& SyncEvent::getId() const { return m_id; }
const QString& SyncEvent::getParentId() const { return m_parentId; }
const QString& SyncEvent::getRootId() const { return m_rootId; }
const QString& SyncEvent::getHref() const { return m_href; }
const QString& SyncEvent::getChecksum() const { return m_checksum; }
qint64 SyncEvent::getSize() const { return m_size; }
qint64 SyncEvent::getStreamCount() const { return m_streamCount; }
QDateTime SyncEvent::getModified() const { return m_modified; }
QDateTime SyncEvent::getCreated() const { return m_created; }
SnapshotEntry* SyncEvent::getEntry() const { return m_entry; }
SnapshotEntry* SyncEvent::getParentEntry() const { return m_parentEntry; }
CloudFolder* SyncEvent::getCloudFolder() const { return m_cloudFolder; }
bool SyncEvent::isEncrypt() const { return m_encrypt; }
bool SyncEvent::hasFailed() const { return m_failed; }
bool SyncEvent::isLiveUpdateEvent() const { return m_liveUpdateEvent; }
bool SyncEvent::isFile() const { return m_kind == 0; }
