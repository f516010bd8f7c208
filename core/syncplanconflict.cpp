#include "core/syncplanconflict.h"

SyncPlanConflict::SyncPlanConflict(SnapshotEntry* entry, int conflictType)
    : conflictType(conflictType)
    , snapshotEntry(entry)
{
}

SnapshotEntry* SyncPlanConflict::getSnapshotEntry() const { return snapshotEntry; }
int SyncPlanConflict::getConflictType() const { return conflictType; }
QString SyncPlanConflict::getPath() const { return path; }
QString SyncPlanConflict::getFilename() const { return filename; }
