#ifndef VELLUMO_CORE_SYNCEVENT_H
#define VELLUMO_CORE_SYNCEVENT_H

#include <QDateTime>
#include <QString>

class CloudFolder;
class SnapshotEntry;

// One change to one item of a sync folder, seen on the local disk or in the cloud. The entries and the cloud
// folder it points to are never owned by the event.
class SyncEvent {
public:
    enum Action : qint32 { Add = 0, Update = 1, Rename = 2, Remove = 3 };

    // Folder event.
    SyncEvent(Action action, const QString& path, const QString& id, const QString& parentId, SnapshotEntry* entry);
    // File event.
    SyncEvent(Action action, const QString& path, const QString& id, const QString& parentId, qint64 size,
        QDateTime modified, SnapshotEntry* entry);

    // Replaces the last component of the path only: an ancestor of the same name keeps its name.
    void setName(const QString& name);
    void setNewName(const QString& newName);
    void setHref(const QString& href);
    void setRootId(const QString& rootId);
    void setChecksum(QString checksum);
    void setCreated(QDateTime created);
    void setParentEntry(SnapshotEntry* parentEntry);
    void setCloudFolder(CloudFolder* cloudFolder);
    void setEntry(SnapshotEntry* entry);
    void setStreamCount(qint64 streamCount);
    void setEncrypt(bool encrypt);
    void setFailed(bool failed);
    void setLiveUpdateEvent(bool liveUpdateEvent);
    void changeAction(Action action);

    Action getAction() const;
    const QString& getPath() const;
    const QString& getName() const;
    const QString& getNewName() const;
    const QString& getId() const;
    const QString& getParentId() const;
    const QString& getRootId() const;
    const QString& getHref() const;
    const QString& getChecksum() const;
    qint64 getSize() const;
    qint64 getStreamCount() const;
    QDateTime getModified() const;
    QDateTime getCreated() const;
    SnapshotEntry* getEntry() const;
    SnapshotEntry* getParentEntry() const;
    CloudFolder* getCloudFolder() const;
    bool isEncrypt() const;
    bool hasFailed() const;
    bool isLiveUpdateEvent() const;
    bool isFile() const;

private:
    static QString nameFromPath(const QString& path);

    Action m_action;
    qint32 m_kind;
    bool m_failed = false;
    bool m_liveUpdateEvent = false;
    bool m_encrypt = false;
    QString m_parentId;
    QString m_href;
    QString m_id;
    QString m_path;
    QString m_name;
    QString m_newName;
    qint64 m_size;
    qint64 m_streamCount = 1;
    QDateTime m_modified;
    QDateTime m_created;
    SnapshotEntry* m_entry;
    SnapshotEntry* m_parentEntry = nullptr;
    CloudFolder* m_cloudFolder = nullptr;
    QString m_checksum;
    QString m_rootId;
};

#endif // VELLUMO_CORE_SYNCEVENT_H
