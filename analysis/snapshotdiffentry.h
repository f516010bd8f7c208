#ifndef VELLUMO_ANALYSIS_SNAPSHOTDIFFENTRY_H
#define VELLUMO_ANALYSIS_SNAPSHOTDIFFENTRY_H

#include <QDateTime>
#include <QString>

class SnapshotEntry;

// One difference between a folder's stored snapshot and one current side (local or cloud). The size and time
// are those of the entry when the difference was found; the entry itself is not owned.
class SnapshotDiffEntry {
public:
    enum Action { ADDED = 0, DELETED = 1, UPDATED = 2, RENAME = 3 };
    enum Type { FILE = 0, FOLDER = 1 };

    SnapshotDiffEntry(
        int action, qint64 size, const QDateTime& modified, SnapshotEntry* entry, const QString& folderId);

    void setPath(const QString& path, int type);
    void setEntry(SnapshotEntry* entry);

    int getAction() const;
    int getType() const;
    const QString& getPath() const;
    QString getFolderId() const;
    qint64 getSize() const;
    QDateTime getModified() const;
    SnapshotEntry* getEntry() const;

    bool isFile() const;
    bool isAdded() const;
    bool isDeleted() const;
    bool isUpdated() const;
    bool isRenamed() const;

    QString toString() const;

private:
    int m_action;
    int m_type = FILE;
    QString m_folderId;
    QString m_path;
    qint64 m_size;
    QDateTime m_modified;
    SnapshotEntry* m_entry;
};

#endif
