/*
 * Holds the data of one planned step. Path, size, type and folder id come from the constructor and
 * have no setter, while the checksum and the three entry pointers start out empty or null and are
 * filled in afterwards. The entries must stay alive for as long as a reader of the step may follow
 * them. typeLabel needs no instance and turns a type into log text.
 */
#include "core/syncplanitem.h"

SyncPlanItem::SyncPlanItem(const QString& path, qint64 size, itemType type, const QString& folderId)
    : m_path(path)
    , m_folderId(folderId)
    , m_size(size)
    , m_type(type)
{
}

QString SyncPlanItem::typeLabel(itemType type)
{
    switch (type) {
    case Upload:
        return QStringLiteral("UPLOAD");
    // A download is logged as UPDATED, so a search of the log for DOWNLOAD finds no step.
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
    // With no default case above, the compiler can warn when a new type is added without a label.
    return QString();
}

QString SyncPlanItem::getPath() const { return m_path; }
qint64 SyncPlanItem::getSize() const { return m_size; }
SyncPlanItem::itemType SyncPlanItem::getType() const { return m_type; }
QString SyncPlanItem::getFolderId() const { return m_folderId; }
QString SyncPlanItem::getChecksum() const { return m_checksum; }
SnapshotEntry* SyncPlanItem::getEntry() const { return m_entry; }
SnapshotEntry* SyncPlanItem::getLocalEntry() const { return m_localEntry; }
SnapshotEntry* SyncPlanItem::getVellumoEntry() const { return m_vellumoEntry; }
void SyncPlanItem::setChecksum(QString value) { m_checksum = value; }
void SyncPlanItem::setEntry(SnapshotEntry* value) { m_entry = value; }
void SyncPlanItem::setLocalEntry(SnapshotEntry* value) { m_localEntry = value; }
void SyncPlanItem::setVellumoEntry(SnapshotEntry* value) { m_vellumoEntry = value; }
