#ifndef VELLUMO_CORE_SYNCPLANCONFLICT_H
#define VELLUMO_CORE_SYNCPLANCONFLICT_H

#include <QString>

class SnapshotEntry;

// A conflict found by the three-way snapshot analysis. Path and file name stay empty: readers take the entry,
// which is not owned.
class SyncPlanConflict {
public:
    SyncPlanConflict(SnapshotEntry* entry, int conflictType);

    SnapshotEntry* getSnapshotEntry() const;
    int getConflictType() const;
    QString getPath() const;
    QString getFilename() const;

private:
    qint32 m_conflictType;
    QString m_path;
    QString m_filename;
    SnapshotEntry* m_snapshotEntry;
};

#endif // VELLUMO_CORE_SYNCPLANCONFLICT_H
