/*
 * Turns raw inotify events into one change signal per watched path, held back while a file is
 * still being written. Adding a path records an entry and a use count, then asks the private
 * object for a kernel watch. Events come in through readEvents and handleEvent, which either note
 * a writer or call report; report emits through the slots once no writer is left under the path. A
 * single-shot timer settles writers that never close. The state lives in m_d, and signals are
 * emitted in the middle of event handling, so receivers may change the watched paths while a loop
 * here is running.
 */
#include "sync/filesystemwatcher.h"

#include "sync/filesystemwatcherprivate.h"

#include <QFile>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Uses the steady clock, so a change of the system time neither cuts a writer's wait short nor
// stretches it.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}

FileSystemWatcher::FileSystemWatcher(QObject* parent)
    : FileSystemWatcher(0, parent)
{
}

FileSystemWatcher::FileSystemWatcher(int id, QObject* parent)
    : QObject(parent)
    , m_d(new FileSystemWatcherPrivate(id))
{
    init();
}

// Deleting m_d closes the inotify descriptor. The settle timer is a child of this object, so
// QObject deletes it.
FileSystemWatcher::~FileSystemWatcher()
{
    // The notifier goes before its descriptor is closed.
    delete m_d->m_notifier;
    m_d->m_notifier = nullptr;
    delete m_d;
}

void FileSystemWatcher::init()
{
    ++m_d->m_objectCount;
    if (!m_d->m_settleTimer) {
        m_d->m_settleTimer = new QTimer(this);
        m_d->m_settleTimer->setSingleShot(true);
        connect(m_d->m_settleTimer, &QTimer::timeout, this, &FileSystemWatcher::settleWriters);
    }
    if (m_d->m_notifier || !m_d->openInotify())
        return;
    // The notifier needs a valid descriptor, so it is made only after openInotify has succeeded.
    m_d->m_notifier = new QSocketNotifier(m_d->m_inotify, QSocketNotifier::Read, this);
    connect(m_d->m_notifier, &QSocketNotifier::activated, this, &FileSystemWatcher::readEvents);
}

bool FileSystemWatcher::addFile(const QString& path, WatchMode mode) { return addFiles(QStringList { path }, mode); }

bool FileSystemWatcher::addFiles(const QStringList& paths, WatchMode mode) { return addPaths(paths, mode, false); }

bool FileSystemWatcher::addDirectory(const QString& path, WatchMode mode)
{
    return addDirectories(QStringList { path }, mode);
}

bool FileSystemWatcher::addDirectories(const QStringList& paths, WatchMode mode) { return addPaths(paths, mode, true); }

// Works in two passes: the first checks the limits and records entries and counts, the second asks
// the kernel for the watches. A path that the kernel refuses is taken out of the records again,
// and the paths after it are still tried.
bool FileSystemWatcher::addPaths(const QStringList& paths, WatchMode mode, bool directories)
{
    QHash<QString, WatchEntry>& entries = directories ? m_d->m_directories : m_d->m_files;
    QHash<QString, int>& useCounts = directories ? m_d->m_directoryUseCounts : m_d->m_fileUseCounts;
    bool accepted = true;
    QStringList handOver;
    QSet<QString> handedOver;
    for (const QString& path : paths) {
        // A path the kernel already watches is passed over, so it keeps the entry and mode it was
        // first added with.
        if (directories ? watchesDirectory(path) : watchesFile(path))
            continue;
        // The paths waiting in handOver are already in the entries, but have no kernel watch yet.
        // Their number is passed along so that the inotify limit counts them too.
        const int reached = m_d->limitReached(handOver.size());
        if (reached != 0) {
            const QByteArray local = path.toLocal8Bit();
            const char* kind = directories ? "Directory" : "File";
            if (reached == 1)
                qWarning("%s %s is not watched: Too many file handles are already open (max is %llu).", kind,
                    local.constData(), static_cast<unsigned long long>(m_d->m_openFileLimit));
            else
                qWarning("%s %s is not watched: Too many inotify watches are already in use (max is %llu).", kind,
                    local.constData(), static_cast<unsigned long long>(m_d->m_watchLimit));
            accepted = false;
            break;
        }
        entries.insert(path, WatchEntry(mode, path));
        // The kernel does not watch the path, so an older count is stale (a watched directory that was deleted
        // lost its watch on its own): this add is its first.
        if (handedOver.contains(path)) {
            // A path listed twice in one call is handed to the kernel once, with a count of 2.
            ++useCounts[path];
        } else {
            useCounts[path] = 1;
            handedOver.insert(path);
            handOver.append(path);
        }
    }
    // Paths taken before a refusal are within the limit; they are handed over so that none is counted as
    // watched without being watched.
    for (const QString& path : qAsConst(handOver)) {
        if (m_d->addWatch(path, directories) < 0) {
            // Saved at once, because the conversions and logging below may change errno.
            const int error = errno;
            // These errors mean that the system is out of watches, memory or descriptors. Others,
            // such as a path that no longer exists, are refused without a warning and show only in
            // the return value.
            if (error == ENOSPC || error == ENOMEM || error == EMFILE)
                qWarning("%s %s is not watched: %s.", directories ? "Directory" : "File",
                    path.toLocal8Bit().constData(), strerror(error));
            entries.remove(path);
            useCounts.remove(path);
            accepted = false;
        }
    }
    return accepted;
}

QStringList FileSystemWatcher::removeFile(const QString& path) { return removeFiles(QStringList { path }); }

QStringList FileSystemWatcher::removeFiles(const QStringList& paths) { return removePaths(paths, false); }

QStringList FileSystemWatcher::removeDirectory(const QString& path) { return removeDirectories(QStringList { path }); }

QStringList FileSystemWatcher::removeDirectories(const QStringList& paths) { return removePaths(paths, true); }

QStringList FileSystemWatcher::removePaths(const QStringList& paths, bool directories)
{
    QHash<QString, WatchEntry>& entries = directories ? m_d->m_directories : m_d->m_files;
    QHash<QString, int>& useCounts = directories ? m_d->m_directoryUseCounts : m_d->m_fileUseCounts;
    QStringList notWatched;
    for (const QString& path : paths) {
        if (!entries.remove(path)) {
            notWatched.append(path);
            continue;
        }
        int& count = useCounts[path];
        if (count == 1) {
            m_d->removeWatch(path, directories);
            m_d->m_heldReports.remove(path);
        }
        if (count > 0)
            --count;
    }
    return notWatched;
}

// Answers from the kernel watches, not from the entries. A deleted directory loses its watch
// through forgetWatch while its entry stays, so this turns false and addPaths can take the path
// again.
bool FileSystemWatcher::watchesFile(const QString& path) const { return m_d->m_fileWatches.contains(path); }

bool FileSystemWatcher::watchesDirectory(const QString& path) const { return m_d->m_directoryWatches.contains(path); }

QStringList FileSystemWatcher::files() const { return m_d->m_fileWatches.keys(); }

QStringList FileSystemWatcher::directories() const { return m_d->m_directoryWatches.keys(); }

int FileSystemWatcher::getCapacity() const
{
    // An open-file limit of 1024 gives 512. The clamp matters for an unlimited or huge limit,
    // whose half does not fit an int.
    return int(qMin<quint64>(m_d->m_openFileLimit / 2, quint64(std::numeric_limits<int>::max())));
}

int FileSystemWatcher::getUseCount(const QString& path, bool isDirectory) const
{
    // A path that was never added gives 0.
    return (isDirectory ? m_d->m_directoryUseCounts : m_d->m_fileUseCounts).value(path);
}

// A negative time becomes 0, which makes a writer due as soon as the timer next runs.
void FileSystemWatcher::setSettleTime(int msec) { m_d->m_settleTime = qMax(0, msec); }

int FileSystemWatcher::getSettleTime() const { return m_d->m_settleTime; }

void FileSystemWatcher::slotFileChanged(const QString& path)
{
    // The path may have been removed since the event was queued; without an entry nothing is
    // emitted. Otherwise the entry decides whether this counts as a change.
    auto entry = m_d->m_files.find(path);
    if (entry != m_d->m_files.end() && entry->trigger(path))
        emit fileChanged(path);
}

void FileSystemWatcher::slotDirectoryChanged(const QString& path)
{
    auto entry = m_d->m_directories.find(path);
    if (entry != m_d->m_directories.end() && entry->trigger(path))
        emit directoryChanged(path);
}

// Drains the descriptor in one go. It is non-blocking, so once the queue is empty read fails and
// the loop ends; a read interrupted by a signal is tried again.
void FileSystemWatcher::readEvents()
{
    // Room for many events per read; a name is at most NAME_MAX bytes.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_d->m_inotify, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && errno == EINTR)
                continue;
            return;
        }
        // Events vary in length: a fixed header, then len bytes of name padded with zeros. With a
        // 16-byte header and a len of 16, the next event starts 32 bytes on. decodeName stops at
        // the first zero, so the padding does not get into the name.
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const QString name = event->len > 0 ? QFile::decodeName(event->name) : QString();
            handleEvent(event->wd, event->mask, name);
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
}

// Sorts one event into writing, finished or plain change. For a new file in a watched directory,
// IN_CREATE and IN_MODIFY note a writer, then IN_CLOSE_WRITE removes it and reports the directory
// once.
void FileSystemWatcher::handleEvent(int wd, uint32_t mask, const QString& name)
{
    // An overflow event belongs to no watch, so it has to be handled before wd is looked up.
    if (mask & IN_Q_OVERFLOW) {
        emit eventsLost();
        return;
    }
    if (mask & IN_IGNORED) {
        m_d->forgetWatch(wd);
        return;
    }
    // This is a copy, so a receiver that removes paths during the loop does not disturb it. One
    // descriptor can stand for several paths of the same directory or file.
    const QStringList paths = m_d->m_pathsOfWatch.value(wd);
    for (const QString& path : paths) {
        // The default of -1 matches no real descriptor, so a path without a directory watch is
        // treated as a file. Events about subdirectories skip the writer handling below and are
        // reported at once.
        const bool directory = m_d->m_directoryWatches.value(path, -1) == wd;
        if (directory && !name.isEmpty() && !(mask & IN_ISDIR)) {
            const QString child = path + QLatin1Char('/') + name;
            if (mask & (IN_MODIFY | IN_CREATE)) {
                // A new file is empty or partly written until its writer closes it.
                noteWriter(child, path, true);
            } else if ((mask & IN_ATTRIB) && m_d->m_writers.contains(child)) {
                // An attribute change counts as activity while the file is being written. For a
                // file without a writer it goes to the branch below and is reported straight away.
                noteWriter(child, path, true);
            } else {
                // Closed, gone, moved away, or in place whole: no longer being written.
                finishWriter(child);
                report(path, true);
            }
            continue;
        }
        if (!directory && (mask & IN_MODIFY || ((mask & IN_ATTRIB) && m_d->m_writers.contains(path)))) {
            // A watched file is its own owner, so its writer holds back its own report.
            noteWriter(path, path, false);
            continue;
        }
        // Writers left under the lost path would make report hold back the news of the loss
        // itself.
        if (mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
            // Whatever was being written below it is no longer there under this name.
            for (auto it = m_d->m_writers.begin(); it != m_d->m_writers.end();)
                it = it->owner == path ? m_d->m_writers.erase(it) : std::next(it);
        }
        finishWriter(path);
        report(path, directory);
    }
}

// The first write sets both times; later ones move only lastActivity. started stays put, so that
// MaxHoldTime runs from the first write.
void FileSystemWatcher::noteWriter(const QString& file, const QString& owner, bool ownerIsDirectory)
{
    const qint64 now = nowMs();
    auto found = m_d->m_writers.find(file);
    if (found == m_d->m_writers.end())
        m_d->m_writers.insert(file, FileSystemWatcherPrivate::Writer { owner, ownerIsDirectory, now, now });
    else
        found->lastActivity = now;
    armSettleTimer();
}

void FileSystemWatcher::finishWriter(const QString& file) { m_d->m_writers.remove(file); }

bool FileSystemWatcher::hasWriters(const QString& owner) const
{
    for (const FileSystemWatcherPrivate::Writer& writer : qAsConst(m_d->m_writers)) {
        if (writer.owner == owner)
            return true;
    }
    return false;
}

// Holding back emits nothing now: the owner is reported again when its remaining writers close or
// settle. With two files being written in a directory, the first close is held and the second
// emits one signal for both.
void FileSystemWatcher::report(const QString& owner, bool ownerIsDirectory)
{
    if (hasWriters(owner)) {
        m_d->m_heldReports.insert(owner, ownerIsDirectory);
        return;
    }
    m_d->m_heldReports.remove(owner);
    if (ownerIsDirectory)
        slotDirectoryChanged(owner);
    else
        slotFileChanged(owner);
}

// Takes the due writers out before reporting, since report would otherwise still find them and
// hold back. due is keyed by owner, so several files settling in one directory give one report.
void FileSystemWatcher::settleWriters()
{
    const qint64 now = nowMs();
    QHash<QString, bool> due;
    for (auto it = m_d->m_writers.begin(); it != m_d->m_writers.end();) {
        // With a settle time of 1000, a last write at 5000 is due from 6000 on. A file written
        // every 500 ms never gets that far and is due 60000 ms after its first write.
        if (now - it->lastActivity >= m_d->m_settleTime || now - it->started >= MaxHoldTime) {
            due.insert(it->owner, it->ownerIsDirectory);
            it = m_d->m_writers.erase(it);
        } else {
            ++it;
        }
    }
    // A report can lead a receiver to remove paths of this watcher; the owners were copied out first.
    for (auto it = due.constBegin(); it != due.constEnd(); ++it)
        report(it.key(), it.value());
    // The single-shot timer has already stopped when this slot runs, so it can be started again
    // for the writers that remain.
    armSettleTimer();
}

void FileSystemWatcher::armSettleTimer()
{
    // Armed for the earliest a writer can settle; a later write only moves that writer's own time on, and the
    // timer finds it then and waits again, so a burst of writes does not restart the timer for each one.
    if (m_d->m_writers.isEmpty()) {
        m_d->m_settleTimer->stop();
        return;
    }
    if (m_d->m_settleTimer->isActive())
        return;
    const qint64 now = nowMs();
    qint64 next = std::numeric_limits<qint64>::max();
    for (const FileSystemWatcherPrivate::Writer& writer : qAsConst(m_d->m_writers))
        next = qMin(next, qMin(writer.lastActivity + m_d->m_settleTime, writer.started + MaxHoldTime));
    // For a writer started at 4000 and last active at 5000, with a settle time of 1000, next is
    // 6000; at 5200 the timer gets 800 ms. An overdue writer would give a negative time, which is
    // raised to 0.
    m_d->m_settleTimer->start(int(qBound<qint64>(0, next - now, std::numeric_limits<int>::max())));
}
