/*
 * Carries one conflict as a borrowed entry and a numeric type, both set in the constructor and
 * read back unchanged afterwards.
 */
#include "core/syncplanconflict.h"

SyncPlanConflict::SyncPlanConflict(SnapshotEntry* entry, int conflictType)
    : m_conflictType(conflictType)
    , m_snapshotEntry(entry)
{
}

SnapshotEntry* SyncPlanConflict::getSnapshotEntry() const { return m_snapshotEntry; }
int SyncPlanConflict::getConflictType() const { return m_conflictType; }
QString SyncPlanConflict::getPath() const { return m_path; }
QString SyncPlanConflict::getFilename() const { return m_filename; }
