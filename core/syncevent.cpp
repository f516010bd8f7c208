#include "core/syncevent.h"

SyncEvent::SyncEvent(
    Action action, const QString& path, const QString& id, const QString& parentId, SnapshotEntry* entry)
    : action(action)
    , kind(1)
    , parentId(parentId)
    , id(id)
    , path(path)
    , name(nameFromPath(path))
    , size(0)
    , entry(entry)
{
}

SyncEvent::SyncEvent(Action action, const QString& path, const QString& id, const QString& parentId, qint64 size,
    QDateTime modified, SnapshotEntry* entry)
    : action(action)
    , kind(0)
    , parentId(parentId)
    , id(id)
    , path(path)
    , name(nameFromPath(path))
    , size(size)
    , modified(modified)
    , entry(entry)
{
}

QString SyncEvent::nameFromPath(const QString& path)
{
    int separator = path.lastIndexOf(QLatin1Char('/'));
    if (separator < 0)
        separator = path.lastIndexOf(QLatin1Char('\\'));
    return separator < 0 ? path : path.mid(separator + 1);
}

void SyncEvent::setName(const QString& newValue)
{
    int separator = path.lastIndexOf(QLatin1Char('/'));
    if (separator < 0)
        separator = path.lastIndexOf(QLatin1Char('\\'));
    path = path.left(separator + 1) + newValue;
    name = newValue;
}

void SyncEvent::setNewName(const QString& value) { newName = value; }
void SyncEvent::setHref(const QString& value) { href = value; }
void SyncEvent::setRootId(const QString& value) { rootId = value; }
void SyncEvent::setChecksum(QString value) { checksum = value; }
void SyncEvent::setCreated(QDateTime value) { created = value; }
void SyncEvent::setParentEntry(SnapshotEntry* value) { parentEntry = value; }
void SyncEvent::setCloudFolder(CloudFolder* value) { cloudFolder = value; }
void SyncEvent::setEntry(SnapshotEntry* value) { entry = value; }
void SyncEvent::setStreamCount(qint64 value) { streamCount = value; }
void SyncEvent::setEncrypt(bool value) { encrypt = value; }
void SyncEvent::setFailed(bool value) { failed = value; }
void SyncEvent::setLiveUpdateEvent(bool value) { liveUpdateEvent = value; }
void SyncEvent::changeAction(Action value) { action = value; }

SyncEvent::Action SyncEvent::getAction() const { return action; }
QString SyncEvent::getPath() const { return path; }
QString SyncEvent::getName() const { return name; }
QString SyncEvent::getNewName() const { return newName; }
QString SyncEvent::getId() const { return id; }
QString SyncEvent::getParentId() const { return parentId; }
QString SyncEvent::getRootId() const { return rootId; }
QString SyncEvent::getHref() const { return href; }
QString SyncEvent::getChecksum() const { return checksum; }
qint64 SyncEvent::getSize() const { return size; }
qint64 SyncEvent::getStreamCount() const { return streamCount; }
QDateTime SyncEvent::getModified() const { return modified; }
QDateTime SyncEvent::getCreated() const { return created; }
SnapshotEntry* SyncEvent::getEntry() const { return entry; }
SnapshotEntry* SyncEvent::getParentEntry() const { return parentEntry; }
CloudFolder* SyncEvent::getCloudFolder() const { return cloudFolder; }
bool SyncEvent::isEncrypt() const { return encrypt; }
bool SyncEvent::hasFailed() const { return failed; }
bool SyncEvent::isLiveUpdateEvent() const { return liveUpdateEvent; }
bool SyncEvent::isFile() const { return kind == 0; }
