#ifndef VELLUMO_CORE_LIVESYNCMAP_H
#define VELLUMO_CORE_LIVESYNCMAP_H

#include <QMap>
#include <QString>

// What a local change watcher reports: a changed local path and its change code, 1 when the path exists and
// changed, 0 when the watched root of the sync folder no longer exists. Signals carry it under this name, so
// queued connections need registerLiveSyncMap() once.
typedef QMap<QString, int> LiveSyncMap;

void registerLiveSyncMap();

#endif // VELLUMO_CORE_LIVESYNCMAP_H
