#ifndef VELLUMO_CORE_SYNCPLANITEM_H
#define VELLUMO_CORE_SYNCPLANITEM_H

#include <QString>

class SnapshotEntry;

// One planned step of a sync folder's plan queue. The entries are not owned.
class SyncPlanItem {
public:
    enum itemType : qint32 {
        Upload = 0,
        Download = 1,
        RemoveLocalFile = 2,
        RemoveRemoteFile = 3,
        CreateLocalFolder = 4,
        CreateRemoteFolder = 5,
        RemoveLocalFolder = 6,
        RemoveRemoteFolder = 7,
        RenameRemoteFolder = 8,
        RenameRemoteFile = 9,
        RenameLocalFile = 10,
        RenameLocalFolder = 11,
    };

    SyncPlanItem(const QString& path, qint64 size, itemType type, const QString& folderId);

    // The label under which the plan dump logs a step; empty for a value outside the table.
    static QString typeLabel(itemType type);

    QString getPath() const;
    qint64 getSize() const;
    itemType getType() const;
    QString getFolderId() const;
    QString getChecksum() const;
    SnapshotEntry* getEntry() const;
    SnapshotEntry* getLocalEntry() const;
    SnapshotEntry* getVellumoEntry() const;
    void setChecksum(QString checksum);
    void setEntry(SnapshotEntry* entry);
    void setLocalEntry(SnapshotEntry* entry);
    void setVellumoEntry(SnapshotEntry* entry);

private:
    SnapshotEntry* m_entry = nullptr;
    SnapshotEntry* m_localEntry = nullptr;
    SnapshotEntry* m_vellumoEntry = nullptr;
    QString m_path;
    QString m_folderId;
    qint64 m_size;
    QString m_checksum;
    itemType m_type;
};

#endif // VELLUMO_CORE_SYNCPLANITEM_H
