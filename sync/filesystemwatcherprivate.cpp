/*
 * Keeps the kernel side of a watcher: its inotify descriptor, the maps between paths and watch
 * descriptors, and the limits that bound both. addWatch, removeWatch, forgetWatch and closeInotify
 * change the maps and the process-wide watch count together, and limitReached relies on that
 * count. The system calls for the limits and for adding watches go through replaceable functions
 * shared by the whole process.
 */
#include "sync/filesystemwatcherprivate.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Like the three below, a static inside a function, so it is built on first use whatever the order
// of static initialization. An empty function means the real system call is used.
FileSystemWatcherPrivate::GetLimit& getLimitCall()
{
    static FileSystemWatcherPrivate::GetLimit call;
    return call;
}

FileSystemWatcherPrivate::SetLimit& setLimitCall()
{
    static FileSystemWatcherPrivate::SetLimit call;
    return call;
}

FileSystemWatcherPrivate::ReadWatchLimit& watchLimitCall()
{
    static FileSystemWatcherPrivate::ReadWatchLimit call;
    return call;
}

FileSystemWatcherPrivate::AddWatch& addWatchCall()
{
    static FileSystemWatcherPrivate::AddWatch call;
    return call;
}

// Counts watch descriptors, not paths. It is atomic because watchers in different threads may
// share it.
std::atomic<int> processWatches { 0 };

int readLimit(rlimit* limit) { return getLimitCall() ? getLimitCall()(limit) : getrlimit(RLIMIT_NOFILE, limit); }

int writeLimit(const rlimit* limit) { return setLimitCall() ? setLimitCall()(limit) : setrlimit(RLIMIT_NOFILE, limit); }

// Contents written in place come as IN_MODIFY and IN_CLOSE_WRITE; a directory's own loss or move as the SELF
// events, so a watched root that goes is seen.
constexpr uint32_t directoryMask = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM
    | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A file has no entries of its own, so the events for names created, deleted or moved inside a
// directory are left out.
constexpr uint32_t fileMask = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

}

FileSystemWatcherPrivate::FileSystemWatcherPrivate(int id)
    : m_id(id)
    , m_openFileLimit(raiseOpenFileLimit())
    , m_watchLimit(readWatchLimit())
    , m_settleTime(1000)
{
}

FileSystemWatcherPrivate::~FileSystemWatcherPrivate() { closeInotify(); }

bool FileSystemWatcherPrivate::checkLimit(int extra) const { return limitReached(extra) == 0; }

int FileSystemWatcherPrivate::limitReached(int extra) const
{
    // The entries already include paths waiting for their watch, so extra is not added here. A
    // limit of 1024 refuses once 512 entries exist; a limit of 0, from a failed read, refuses at
    // once.
    if (quint64(m_files.size() + m_directories.size()) >= m_openFileLimit / 2)
        return 1;
    // With a limit of 8192 and 4090 watches held, six waiting paths reach 4096, and the next path
    // is refused.
    if (m_watchLimit > 0 && quint64(watchesInProcess() + extra) >= m_watchLimit / 2)
        return 2;
    return 0;
}

quint64 FileSystemWatcherPrivate::raiseOpenFileLimit()
{
    rlimit limit {};
    if (readLimit(&limit) != 0)
        return 0;
    rlim_t wanted = limit.rlim_cur;
    // Takes the largest step the hard limit allows: a hard limit of 4096 gives 1024, so a soft
    // limit of 256 is raised to that and one of 2048 stays. Below 512 no step fits and wanted
    // keeps the current value.
    for (rlim_t step : { rlim_t(10240), rlim_t(1024), rlim_t(512) }) {
        if (limit.rlim_max >= step) {
            wanted = step;
            break;
        }
    }
    if (wanted > limit.rlim_cur) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        writeLimit(&raised);
        if (readLimit(&limit) != 0)
            return 0;
    }
    return limit.rlim_cur;
}

void FileSystemWatcherPrivate::setLimitCalls(const GetLimit& get, const SetLimit& set)
{
    getLimitCall() = get;
    setLimitCall() = set;
}

quint64 FileSystemWatcherPrivate::readWatchLimit()
{
    if (watchLimitCall())
        return watchLimitCall()();
    QFile file(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Text that is not a number gives 0, which limitReached takes as no bound.
    return file.readAll().trimmed().toULongLong();
}

void FileSystemWatcherPrivate::setWatchCalls(const ReadWatchLimit& limit, const AddWatch& add)
{
    watchLimitCall() = limit;
    addWatchCall() = add;
}

int FileSystemWatcherPrivate::watchesInProcess() { return processWatches.load(); }

bool FileSystemWatcherPrivate::openInotify()
{
    if (m_inotify >= 0)
        return true;
    // Without IN_NONBLOCK the read loop of the watcher would block on an empty queue. IN_CLOEXEC
    // keeps the descriptor out of programs the process starts.
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0) {
        qWarning("No inotify instance for the file watcher: %s", strerror(errno));
        return false;
    }
    return true;
}

int FileSystemWatcherPrivate::addWatch(const QString& path, bool directory)
{
    if (!openInotify()) {
        // Set again because the warning may have changed errno, which addPaths reads after a
        // failure.
        errno = EMFILE;
        return -1;
    }
    const QByteArray native = QFile::encodeName(path);
    const uint32_t mask = directory ? directoryMask : fileMask;
    const int wd = addWatchCall() ? addWatchCall()(m_inotify, native.constData(), mask)
                                  : inotify_add_watch(m_inotify, native.constData(), mask);
    if (wd < 0)
        return -1;
    // The kernel returns the same descriptor for a second path to the same directory, so the count
    // rises only with the first path on it.
    QStringList& paths = m_pathsOfWatch[wd];
    if (paths.isEmpty())
        ++processWatches;
    if (!paths.contains(path))
        paths.append(path);
    (directory ? m_directoryWatches : m_fileWatches).insert(path, wd);
    return wd;
}

void FileSystemWatcherPrivate::removeWatch(const QString& path, bool directory)
{
    QHash<QString, int>& watches = directory ? m_directoryWatches : m_fileWatches;
    const auto found = watches.find(path);
    if (found == watches.end())
        return;
    const int wd = found.value();
    watches.erase(found);
    QStringList& paths = m_pathsOfWatch[wd];
    paths.removeAll(path);
    if (!paths.isEmpty())
        return;
    // Forgotten before the kernel is told: the IN_IGNORED event that follows then finds nothing in
    // forgetWatch, and the count is not lowered twice.
    m_pathsOfWatch.remove(wd);
    --processWatches;
    inotify_rm_watch(m_inotify, wd);
}

void FileSystemWatcherPrivate::forgetWatch(int wd)
{
    const auto found = m_pathsOfWatch.find(wd);
    if (found == m_pathsOfWatch.end())
        return;
    for (const QString& path : found.value()) {
        // The path may since have been added again under a newer descriptor, which must survive.
        if (m_directoryWatches.value(path, -1) == wd)
            m_directoryWatches.remove(path);
        if (m_fileWatches.value(path, -1) == wd)
            m_fileWatches.remove(path);
    }
    m_pathsOfWatch.erase(found);
    --processWatches;
}

// Does nothing when already closed. The count is lowered before the map is cleared, since it needs
// the map's size.
void FileSystemWatcherPrivate::closeInotify()
{
    if (m_inotify < 0)
        return;
    // Closing the descriptor drops all of its watches at once.
    processWatches -= m_pathsOfWatch.size();
    m_pathsOfWatch.clear();
    m_directoryWatches.clear();
    m_fileWatches.clear();
    ::close(m_inotify);
    m_inotify = -1;
}
