/*
 * Registers the map type under the name that signal signatures spell.
 */
#include "core/livesyncmap.h"

#include <QMetaType>

void registerLiveSyncMap() { qRegisterMetaType<LiveSyncMap>("LiveSyncMap"); }
