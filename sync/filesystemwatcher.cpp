#include "sync/filesystemwatcher.h"

#include "sync/filesystemwatcherprivate.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QSet>

#include <limits>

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

FileSystemWatcher::~FileSystemWatcher()
{
    delete m_d->m_platformWatcher;
    delete m_d;
}

void FileSystemWatcher::init()
{
    if (!m_d->m_platformWatcher)
        m_d->m_platformWatcher = new QFileSystemWatcher();
    ++m_d->m_objectCount;
    connect(m_d->m_platformWatcher, &QFileSystemWatcher::fileChanged, this, &FileSystemWatcher::slotFileChanged);
    connect(
        m_d->m_platformWatcher, &QFileSystemWatcher::directoryChanged, this, &FileSystemWatcher::slotDirectoryChanged);
}

bool FileSystemWatcher::addFile(const QString& path, WatchMode mode) { return addFiles(QStringList { path }, mode); }

bool FileSystemWatcher::addFiles(const QStringList& paths, WatchMode mode) { return addPaths(paths, mode, false); }

bool FileSystemWatcher::addDirectory(const QString& path, WatchMode mode)
{
    return addDirectories(QStringList { path }, mode);
}

bool FileSystemWatcher::addDirectories(const QStringList& paths, WatchMode mode) { return addPaths(paths, mode, true); }

bool FileSystemWatcher::addPaths(const QStringList& paths, WatchMode mode, bool directories)
{
    QHash<QString, WatchEntry>& entries = directories ? m_d->m_directories : m_d->m_files;
    QHash<QString, int>& useCounts = directories ? m_d->m_directoryUseCounts : m_d->m_fileUseCounts;
    bool accepted = true;
    QStringList handOver;
    QSet<QString> handedOver;
    for (const QString& path : paths) {
        if (directories ? watchesDirectory(path) : watchesFile(path))
            continue;
        if (!m_d->checkLimit()) {
            const QByteArray local = path.toLocal8Bit();
            const unsigned long long max = m_d->m_openFileLimit;
            if (directories)
                qWarning("Directory %s is not watched: Too many file handles are already open (max is %llu).",
                    local.constData(), max);
            else
                qWarning("File %s is not watched: Too many file handles are already open (max is %llu).",
                    local.constData(), max);
            accepted = false;
            break;
        }
        entries.insert(path, WatchEntry(mode, path));
        // The platform does not watch the path, so an older count is stale (a watched directory that was
        // deleted leaves the platform on its own): this add is its first.
        if (handedOver.contains(path)) {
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
        if (!m_d->m_platformWatcher->addPath(path)) {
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
    QStringList release;
    for (const QString& path : paths) {
        if (!entries.remove(path)) {
            notWatched.append(path);
            continue;
        }
        int& count = useCounts[path];
        if (count == 1)
            release.append(path);
        if (count > 0)
            --count;
    }
    for (const QString& path : qAsConst(release)) {
        if (m_d->m_platformWatcher->removePath(path) || !directories)
            continue;
        const QString native = QDir::toNativeSeparators(path);
        if (native != path)
            m_d->m_platformWatcher->removePath(native);
    }
    return notWatched;
}

bool FileSystemWatcher::watchesFile(const QString& path) const
{
    return m_d->m_platformWatcher && m_d->m_platformWatcher->files().contains(path);
}

bool FileSystemWatcher::watchesDirectory(const QString& path) const
{
    return m_d->m_platformWatcher && m_d->m_platformWatcher->directories().contains(path);
}

QStringList FileSystemWatcher::files() const
{
    return m_d->m_platformWatcher ? m_d->m_platformWatcher->files() : QStringList();
}

QStringList FileSystemWatcher::directories() const
{
    return m_d->m_platformWatcher ? m_d->m_platformWatcher->directories() : QStringList();
}

int FileSystemWatcher::getCapacity() const
{
    return int(qMin<quint64>(m_d->m_openFileLimit / 2, quint64(std::numeric_limits<int>::max())));
}

int FileSystemWatcher::getUseCount(const QString& path, bool isDirectory) const
{
    return (isDirectory ? m_d->m_directoryUseCounts : m_d->m_fileUseCounts).value(path);
}

void FileSystemWatcher::slotFileChanged(const QString& path)
{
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
