#ifndef VELLUMO_SYNC_FILESYSTEMWATCHERPRIVATE_H
#define VELLUMO_SYNC_FILESYSTEMWATCHERPRIVATE_H

#include "sync/watchentry.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <sys/resource.h>

class QFileSystemWatcher;

// The state of one FileSystemWatcher. The open-file limit is read (and raised) when it is made.
class FileSystemWatcherPrivate {
public:
    // The process's getrlimit/setrlimit for RLIMIT_NOFILE; tests put their own in with setLimitCalls.
    using GetLimit = std::function<int(rlimit*)>;
    using SetLimit = std::function<int(const rlimit*)>;

    explicit FileSystemWatcherPrivate(int id);

    // Whether one more path fits below half of the open-file limit.
    bool checkLimit() const;

    // Raises the soft limit of open files to 10240, else 1024, else 512, as the hard limit allows, but never
    // lowers it; returns the soft limit then in force, read back, so a refused raise leaves the old one.
    static quint64 raiseOpenFileLimit();
    // Empty functions bring back the process's own calls.
    static void setLimitCalls(const GetLimit& get, const SetLimit& set);

    QHash<QString, WatchEntry> m_files;
    QHash<QString, WatchEntry> m_directories;
    int m_id;
    quint64 m_openFileLimit;
    int m_objectCount = 0;
    QHash<QString, int> m_fileUseCounts;
    QHash<QString, int> m_directoryUseCounts;
    QFileSystemWatcher* m_platformWatcher = nullptr;
};

#endif // VELLUMO_SYNC_FILESYSTEMWATCHERPRIVATE_H
