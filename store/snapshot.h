#ifndef VELLUMO_STORE_SNAPSHOT_H
#define VELLUMO_STORE_SNAPSHOT_H

#include "core/utility.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>

class QDomElement;
class QXmlStreamAttributes;
class QXmlStreamWriter;
class SnapshotEntry;

// What is known of one synchronised folder tree: its root entry (owned, never null) with the tree below it,
// the local root path, the root's cloud folder id and running totals. The tree is changed by one thread at a
// time (the callers serialise); the totals and flags are atomic so that the GUI thread can read them whole
// while the sync thread changes them.
class Snapshot {
public:
    Snapshot(const QString& rootPath, const QString& rootEntryPath, const QString& rootName);
    ~Snapshot();
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    SnapshotEntry* getRoot() const;
    QString getRootPath() const;
    QString getFolderId() const;
    void setFolderId(const QString& folderId);
    QDateTime getCreated() const;
    void setCreated(const QDateTime& created);
    QString getLastSyncTime() const;
    void setLastSyncTime(QDateTime lastSyncTime);
    void setHassynced(bool hasSynced);

    long long getFileCount() const;
    void setFileCount(long long count);
    void incrementFiles(int count);
    void decrementFiles(int count);
    long long getByteCount() const;
    void setByteCount(long long count);
    void incrementBytes(long long count);
    void decrementBytes(long long count);
    long long getFileCategorySize(Utility::FileCategory category);
    void setFileCategorySize(Utility::FileCategory category, long long size);
    void updateRatio();
    bool isRatioUpdated();

    void cancelGeneration();
    void setAbort(bool abort);
    bool shouldAbort();

    SnapshotEntry* getEntryByFilePath(const QString& path);
    SnapshotEntry* addEntry(const QString& path, long long size, QDateTime modified);
    SnapshotEntry* addEntry(const QString& path);
    bool removeEntry(const QString& path);
    void removeEntriesNotUploaded();
    // Empties the tree (the root stays). With taken, the root's children are handed to the caller instead of
    // being freed: someone may still hold them.
    void resetSnapshot(QList<SnapshotEntry*>* taken = nullptr);

    QString toXML(QXmlStreamWriter* writer) const;
    QString toXMLString() const;
    static Snapshot* fromXML(const QDomElement& element, bool full);
    // What fromXML reads from the element's own attributes, from a stream reader: the snapshot without rows or
    // entries (SnapshotXmlReader reads and stores those).
    static Snapshot* headerFromXML(const QXmlStreamAttributes& attributes, bool full);
    void dump();

private:
    std::atomic<long long>* categorySlot(Utility::FileCategory category);
    SnapshotEntry* findOrCreateParent(const QString& parentPath);

    mutable QMutex m_timesMutex; // guards m_created and m_lastSyncTime: the GUI reads them while a sync writes
    QDateTime m_created;
    QDateTime m_lastSyncTime;
    std::atomic<long long> m_fileCount { 0 };
    std::atomic<long long> m_byteCount { 0 };
    std::atomic<long long> m_documentBytes { 0 };
    std::atomic<long long> m_pictureBytes { 0 };
    std::atomic<long long> m_musicBytes { 0 };
    std::atomic<long long> m_videoBytes { 0 };
    std::atomic<long long> m_otherBytes { 0 };
    QString m_folderId;
    QString m_rootPath;
    SnapshotEntry* m_root;
    std::atomic<bool> m_abort { false };
    std::atomic<bool> m_hasSynced { false };
    std::atomic<bool> m_ratioUpdated { false };
};

#endif // VELLUMO_STORE_SNAPSHOT_H
