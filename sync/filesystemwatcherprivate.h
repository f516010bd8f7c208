#ifndef VELLUMO_SYNC_FILESYSTEMWATCHERPRIVATE_H
#define VELLUMO_SYNC_FILESYSTEMWATCHERPRIVATE_H

#include "sync/watchentry.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <sys/resource.h>

class QSocketNotifier;
class QTimer;

// The state of one FileSystemWatcher: its paths, their use counts, and the kernel watches behind them on one
// inotify descriptor. The open-file limit and the inotify watch limit are read (the first raised) when it is made.
class FileSystemWatcherPrivate {
public:
    // The process's getrlimit/setrlimit for RLIMIT_NOFILE; tests put their own in with setLimitCalls.
    using GetLimit = std::function<int(rlimit*)>;
    using SetLimit = std::function<int(const rlimit*)>;
    // The user's limit of inotify watches (0: unknown, no bound from it) and inotify_add_watch, both replaceable
    // so that tests can reach the limits without changing the machine's.
    using ReadWatchLimit = std::function<quint64()>;
    using AddWatch = std::function<int(int fd, const char* path, uint32_t mask)>;

    explicit FileSystemWatcherPrivate(int id);
    ~FileSystemWatcherPrivate();
    FileSystemWatcherPrivate(const FileSystemWatcherPrivate&) = delete;
    FileSystemWatcherPrivate& operator=(const FileSystemWatcherPrivate&) = delete;

    // Whether `extra` more paths fit below half of the open-file limit and half of the user's inotify watches.
    bool checkLimit(int extra = 0) const;
    // Which of the two limits refuses `extra` more paths: 0 none, 1 open files, 2 inotify watches.
    int limitReached(int extra) const;

    // Raises the soft limit of open files to 10240, else 1024, else 512, as the hard limit allows, but never
    // lowers it; returns the soft limit then in force, read back, so a refused raise leaves the old one.
    static quint64 raiseOpenFileLimit();
    // Empty functions bring back the process's own calls.
    static void setLimitCalls(const GetLimit& get, const SetLimit& set);
    static quint64 readWatchLimit();
    static void setWatchCalls(const ReadWatchLimit& limit, const AddWatch& add);
    // Kernel watches held by every watcher of the process: the user's limit is shared by all of them.
    static int watchesInProcess();

    // Opens the inotify descriptor once; false (with a warning) when the system has none to give.
    bool openInotify();
    // The kernel watch for a path: its descriptor, or -1 with errno set.
    int addWatch(const QString& path, bool directory);
    void removeWatch(const QString& path, bool directory);
    // The kernel dropped a watch (its directory was deleted or unmounted): the paths on it are no longer watched.
    void forgetWatch(int wd);
    void closeInotify();

    QHash<QString, WatchEntry> m_files;
    QHash<QString, WatchEntry> m_directories;
    int m_id;
    quint64 m_openFileLimit;
    quint64 m_watchLimit;
    int m_objectCount = 0;
    QHash<QString, int> m_fileUseCounts;
    QHash<QString, int> m_directoryUseCounts;

    int m_inotify = -1;
    QSocketNotifier* m_notifier = nullptr; // owned by the FileSystemWatcher
    // The paths the kernel watches, each with its watch descriptor, and the paths on each descriptor: two paths
    // of one directory share a descriptor.
    QHash<QString, int> m_fileWatches;
    QHash<QString, int> m_directoryWatches;
    QHash<int, QStringList> m_pathsOfWatch;

    // A file being written: its directory's (or, for a watched file, its own) report waits until the writer
    // closes it or leaves it alone for the settle time.
    struct Writer {
        QString owner;
        bool ownerIsDirectory;
        qint64 started;
        qint64 lastActivity;
    };
    QHash<QString, Writer> m_writers;
    // Owners with a report held back for a writer.
    QHash<QString, bool> m_heldReports;
    QTimer* m_settleTimer = nullptr; // owned by the FileSystemWatcher
    int m_settleTime;
};

#endif // VELLUMO_SYNC_FILESYSTEMWATCHERPRIVATE_H
