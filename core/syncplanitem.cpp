#include "core/syncplanitem.h"

SyncPlanItem::SyncPlanItem(const QString& path, qint64 size, itemType type, const QString& folderId)
    : path(path)
    , folderId(folderId)
    , size(size)
    , type(type)
{
}

QString SyncPlanItem::typeLabel(itemType type)
{
    switch (type) {
    case Upload:
        return QStringLiteral("UPLOAD");
    case Download:
        return QStringLiteral("UPDATED");
    case RemoveLocalFile:
        return QStringLiteral("REMOVE LOCAL");
    case RemoveRemoteFile:
        return QStringLiteral("REMOVE REMOTE");
    case CreateLocalFolder:
        return QStringLiteral("CREATE LOCAL FOLDER");
    case CreateRemoteFolder:
        return QStringLiteral("CREATE REMOTE FOLDER");
    case RemoveLocalFolder:
        return QStringLiteral("REMOVE LOCAL FOLDER");
    case RemoveRemoteFolder:
        return QStringLiteral("REMOVE REMOTE FOLDER");
    case RenameRemoteFolder:
        return QStringLiteral("RENAME REMOTE FOLDER");
    case RenameRemoteFile:
        return QStringLiteral("RENAME REMOTE");
    case RenameLocalFile:
        return QStringLiteral("RENAME LOCAL");
    case RenameLocalFolder:
        return QStringLiteral("RENAME LOCAL FOLDER");
    }
    return QString();
}

QString SyncPlanItem::getPath() const { return path; }
qint64 SyncPlanItem::getSize() const { return size; }
SyncPlanItem::itemType SyncPlanItem::getType() const { return type; }
QString SyncPlanItem::getFolderId() const { return folderId; }
QString SyncPlanItem::getChecksum() const { return checksum; }
SnapshotEntry* SyncPlanItem::getEntry() const { return entry; }
SnapshotEntry* SyncPlanItem::getLocalEntry() const { return localEntry; }
SnapshotEntry* SyncPlanItem::getVellumoEntry() const { return vellumoEntry; }
void SyncPlanItem::setChecksum(QString value) { checksum = value; }
void SyncPlanItem::setEntry(SnapshotEntry* value) { entry = value; }
void SyncPlanItem::setLocalEntry(SnapshotEntry* value) { localEntry = value; }
void SyncPlanItem::setVellumoEntry(SnapshotEntry* value) { vellumoEntry = value; }
