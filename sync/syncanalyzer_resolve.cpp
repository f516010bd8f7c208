#include "sync/syncanalyzer.h"

#include "core/syncevent.h"
#include "sync/syncfolder.h"

bool SyncAnalyzer::ResolveSyncFolder(SyncFolder* folder)
{
    // Pairing and planning come with the planners; until then the events wait in the folder's lists.
    Q_UNUSED(folder)
    return false;
}

bool SyncAnalyzer::executeEvent(SyncFolder* folder, SyncEvent* event, bool local)
{
    Q_UNUSED(folder)
    Q_UNUSED(local)
    delete event;
    return false;
}
