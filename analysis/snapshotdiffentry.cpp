/*
 * Holds one difference as plain values with simple queries on them. The constructor fixes action,
 * folder id, size and time; path and type follow through setPath, and setEntry can exchange the
 * entry pointer later.
 */
#include "analysis/snapshotdiffentry.h"

SnapshotDiffEntry::SnapshotDiffEntry(
    int action, qint64 size, const QDateTime& modified, SnapshotEntry* entry, const QString& folderId)
    : m_action(action)
    , m_folderId(folderId)
    , m_size(size)
    , m_modified(modified)
    , m_entry(entry)
{
}

// Until this has run, the path is empty and the type is FILE, so isFile() answers true even when
// the difference belongs to a folder.
void SnapshotDiffEntry::setPath(const QString& path, int type)
{
    m_path = path;
    m_type = type;
}

// Exchanges the pointer alone: size and time stay as the constructor got them, and the former
// entry is not deleted here.
void SnapshotDiffEntry::setEntry(SnapshotEntry* entry) { m_entry = entry; }
int SnapshotDiffEntry::getAction() const { return m_action; }
int SnapshotDiffEntry::getType() const { return m_type; }
const QString& SnapshotDiffEntry::getPath() const { return m_path; }
QString SnapshotDiffEntry::getFolderId() const { return m_folderId; }
qint64 SnapshotDiffEntry::getSize() const { return m_size; }
QDateTime SnapshotDiffEntry::getModified() const { return m_modified; }
SnapshotEntry* SnapshotDiffEntry::getEntry() const { return m_entry; }
bool SnapshotDiffEntry::isFile() const { return m_type == FILE; }
bool SnapshotDiffEntry::isAdded() const { return m_action == ADDED; }
bool SnapshotDiffEntry::isDeleted() const { return m_action == DELETED; }
bool SnapshotDiffEntry::isUpdated() const { return m_action == UPDATED; }
bool SnapshotDiffEntry::isRenamed() const { return m_action == RENAME; }

QString SnapshotDiffEntry::toString() const
{
    QString text = m_type == FILE ? QStringLiteral("FILE ") : QStringLiteral("FOLDER ");
    if (m_action == ADDED)
        text += QStringLiteral("ADDED ");
    else if (m_action == DELETED)
        text += QStringLiteral("DELETED ");
    else
        text += QStringLiteral("UPDATED ");
    return text + m_path;
}
