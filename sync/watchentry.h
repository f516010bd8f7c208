#ifndef VELLUMO_SYNC_WATCHENTRY_H
#define VELLUMO_SYNC_WATCHENTRY_H

#include "sync/filesystemwatcher.h"

#include <QDateTime>
#include <QString>

// One watched path: what counts as a change of it, and its modification time when last seen.
class WatchEntry {
public:
    WatchEntry() = default;
    WatchEntry(FileSystemWatcher::WatchMode mode, const QString& path);

    // Whether a platform report for path is a change in this entry's mode; remembers the time it saw.
    bool trigger(const QString& path);

    FileSystemWatcher::WatchMode m_mode = FileSystemWatcher::EveryChangeMode;
    QDateTime m_lastModified;
};

#endif // VELLUMO_SYNC_WATCHENTRY_H
