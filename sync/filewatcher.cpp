/*
 * Turns raw notifications from a list of FileSystemWatcher objects into batched maps of changed
 * paths. The change slots record normalised paths under m_mutex and start a single-shot timer;
 * when it fires, emitChanges swaps the whole map out under the lock and emits it after unlocking.
 * A pause stops the emitting but not the recording, so resumeWatch can deliver what piled up. When
 * events may have been missed, requestFullWalk queues a walk that records each directory it finds
 * as changed and joins the same path. The constructor creates a first watcher, but nothing is
 * watched until addPath or setRootPath is called.
 */
#include "sync/filewatcher.h"

#include "sync/filesystemwatcher.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {

QString threadId() { return QString::number(quintptr(QThread::currentThreadId())); }

QString withoutTrailingSlash(QString path)
{
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Brings different spellings of one directory to one map key, so "/a//b/" and "/a/b" both end as
// "/a/b" and are recorded once. The comparisons with the root rely on both sides having passed
// through here.
QString normalisedDirectory(QString path)
{
    if (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    return withoutTrailingSlash(path);
}

}

FileWatcher::FileWatcher(const QString& rootPath, QObject* parent)
    : QObject(parent)
    , m_rootPath(rootPath)
{
    registerLiveSyncMap();
    qDebug().noquote() << QStringLiteral("FileWatcher created in: ") + threadId();
    createNewFileSystemWatcher();
}

FileWatcher::~FileWatcher()
{
    // Each watcher is disconnected before its delete, so nothing it emits while going down can
    // reach the slots of an object that is already being destroyed.
    while (!m_watchers.isEmpty()) {
        FileSystemWatcher* watcher = m_watchers.takeFirst();
        disconnect(watcher, nullptr, this, nullptr);
        delete watcher;
    }
}

FileSystemWatcher* FileWatcher::createNewFileSystemWatcher()
{
    // The first argument is the index the watcher is about to get in m_watchers. It holds only
    // because the append comes afterwards: the first watcher gets 0, the next one 1, and after
    // resetWatcher has emptied the list counting starts at 0 again.
    auto* watcher = new FileSystemWatcher(m_watchers.size(), this);
    connect(watcher, &FileSystemWatcher::fileChanged, this, &FileWatcher::onfileChanged);
    connect(watcher, &FileSystemWatcher::directoryChanged, this, &FileWatcher::ondirectoryChanged);
    // Passing this as the context object lets the blanket disconnect in the destructor and in
    // resetWatcher remove the lambda along with the two slots.
    connect(watcher, &FileSystemWatcher::eventsLost, this,
        [this] { requestFullWalk(QStringLiteral("the system dropped change events")); });
    m_watchers.append(watcher);
    return watcher;
}

void FileWatcher::setRootPath(const QString& path)
{
    // Only the new root itself is offered for watching, not its subdirectories, and watches held
    // for the previous root stay until removePath or resetWatcher lets them go.
    m_rootPath = path;
    addPath(path, false);
}

QString FileWatcher::getRootPath() const { return m_rootPath; }

void FileWatcher::addPath(const QString& path, bool withChildren)
{
    if (path.isEmpty()) {
        qDebug() << "FileWatcher::addPath: No Path";
        return;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        qDebug() << "FileWatcher::addPath: Path doesn't exist";
        return;
    }
    if (!info.isDir())
        return;
    // This returns before the children are looked at, so calling with withChildren on a directory
    // that is already watched adds none of its subdirectories.
    if (isWatched(path))
        return;
    // The watchers are tried in list order and the first one that accepts the directory keeps it.
    // Children are descended into only after their parent was accepted, so below a refused
    // directory nothing is added.
    for (FileSystemWatcher* watcher : qAsConst(m_watchers)) {
        if (watcher->addDirectory(path, FileSystemWatcher::EveryChangeMode)) {
            m_refused.remove(path);
            if (withChildren)
                addChildren(path);
            return;
        }
    }
    qWarning().noquote() << QStringLiteral("FileWatcher (MAC/LINUX) ULIMIT reached! ") + path;
    // The engine offers a directory again each time it compares it: one walk per directory that stays unwatched,
    // not one per offer.
    if (!m_refused.contains(path)) {
        m_refused.insert(path);
        requestFullWalk(QStringLiteral("a directory could not be watched"));
    }
}

void FileWatcher::addChildren(const QString& dir)
{
    QDir directory(dir);
    if (!directory.exists())
        return;
    // Only directories are watched, so files are not even listed.
    const QFileInfoList entries = directory.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries)
        addPath(entry.absoluteFilePath(), true);
}

void FileWatcher::removePath(const QString& path, bool isFile, bool withChildren)
{
    if (path.isEmpty()) {
        qDebug() << "FileWatcher::removePath->No Path";
        return;
    }
    QStringList directories;
    QStringList files;
    // Children can be listed only while the directory is still on disk; for one that has vanished,
    // just the path itself is handed to the watchers.
    if (withChildren && QFileInfo::exists(path))
        removeChildren(path, &directories, &files);
    (isFile ? files : directories).append(path);
    // Forgetting the refusal means that a directory which comes back and is refused again can ask
    // for a new walk.
    for (const QString& directory : qAsConst(directories))
        m_refused.remove(directory);
    // Each watcher hands back the paths still to be dealt with, and these go on to the next one.
    // The loop ends early once both lists are empty.
    for (FileSystemWatcher* watcher : qAsConst(m_watchers)) {
        if (directories.isEmpty() && files.isEmpty())
            break;
        if (!directories.isEmpty())
            directories = watcher->removeDirectories(directories);
        if (!files.isEmpty())
            files = watcher->removeFiles(files);
    }
}

void FileWatcher::removeChildren(const QString& dir, QStringList* directories, QStringList* files)
{
    const QFileInfoList entries
        = QDir(dir).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (entry.isDir()) {
            // Descending before appending puts the deepest directories first: for /r/a holding
            // /r/a/b the caller ends up with /r/a/b and then /r/a.
            removeChildren(path, directories, files);
            directories->append(path);
        } else {
            files->append(path);
        }
    }
}

void FileWatcher::checkLists()
{
    QMutexLocker lock(&m_mutex);
    checkListsLocked();
}

// The caller must hold m_mutex, which is not recursive, so nothing called from here may lock it
// again. removePath takes no lock and is fine; addPath is not, because a refusal there leads to
// requestFullWalk, which locks.
void FileWatcher::checkListsLocked()
{
    for (auto it = m_changedFiles.begin(); it != m_changedFiles.end();) {
        if (QFileInfo::exists(it.key())) {
            ++it;
            continue;
        }
        removePath(it.key(), true, false);
        it = m_changedFiles.erase(it);
    }
    const QString root = normalisedDirectory(m_rootPath);
    for (auto it = m_changedFolders.begin(); it != m_changedFolders.end();) {
        // The root stays recorded even when it is gone, since its entry with value 0 is how a
        // receiver learns that the whole folder is missing.
        if (it.key() == root || QFileInfo::exists(it.key())) {
            ++it;
            continue;
        }
        removePath(it.key(), false, false);
        it = m_changedFolders.erase(it);
    }
}

void FileWatcher::ondirectoryChanged(const QString& reported)
{
    const QString path = normalisedDirectory(reported);
    {
        QMutexLocker lock(&m_mutex);
        if (QFileInfo::exists(path)) {
            if (!m_changedFolders.contains(path) && !m_changedFolders.contains(path + QLatin1Char('/'))) {
                qDebug().noquote() << QStringLiteral("Filewatcher::ondirectoryChanged: ") + path;
                m_changedFolders.insert(path, 1);
            }
        } else {
            qDebug().noquote() << QStringLiteral("Filewatcher::ondirectoryChanged, dir does not exist: ") + path;
            // A vanished root is recorded with 0, replacing a 1 from an earlier change. Any other
            // vanished directory is not recorded here; its watches are merely let go.
            if (path == normalisedDirectory(m_rootPath))
                m_changedFolders.insert(path, 0);
            else
                removePath(path, false, true);
        }
        // Recorded paths that vanished are dropped at the emission, not at every change: a burst over many
        // directories would otherwise check every recorded path again for each one.
        if (m_paused)
            return;
    }
    // Each event outside a pause starts its own timer. With a delay of 1000 ms and changes at 0
    // and 300 ms, the timer at 1000 emits both, and the one at 1300 finds an empty map unless
    // something new was recorded in between, which then goes out early.
    QTimer::singleShot(m_delay, this, &FileWatcher::activateFolderChanges);
}

void FileWatcher::onfileChanged(const QString& reported)
{
    const QString path = withoutTrailingSlash(reported);
    {
        QMutexLocker lock(&m_mutex);
        if (QFileInfo::exists(path)) {
            if (!m_changedFiles.contains(path) && !m_changedFiles.contains(path + QLatin1Char('/'))) {
                qDebug().noquote() << QStringLiteral("Filewatcher::onfileChanged: ") + path;
                m_changedFiles.insert(path, 1);
            }
        } else {
            qDebug().noquote() << QStringLiteral("Filewatcher::onfileChanged, file not found: ") + path;
            removePath(path, true, false);
        }
        if (m_paused)
            return;
    }
    QTimer::singleShot(m_delay, this, &FileWatcher::activateFileChanges);
}

void FileWatcher::requestFullWalk(const QString& reason)
{
    {
        QMutexLocker lock(&m_mutex);
        // The flag stays set until walkWholeFolder has its result, so ten directories refused
        // during one recursive addPath lead to a single walk.
        if (m_walkDue)
            return;
        m_walkDue = true;
    }
    qWarning().noquote() << QStringLiteral("FileWatcher: %1, comparing the whole folder: %2").arg(reason, m_rootPath);
    QTimer::singleShot(0, this, &FileWatcher::walkWholeFolder);
}

void FileWatcher::walkWholeFolder()
{
    const QString root = normalisedDirectory(m_rootPath);
    // The same tree the watching covers: the root and its non-hidden directories; links are not followed, so a
    // link back up the tree cannot make the walk endless.
    QStringList found;
    if (QFileInfo(root).isDir()) {
        // The listing runs without the lock, so change events can still be recorded during a long
        // walk. The root is taken first, which is why found is empty only if the root is not a
        // directory.
        QStringList pending { root };
        while (!pending.isEmpty()) {
            const QString dir = pending.takeLast();
            found << dir;
            const QFileInfoList entries
                = QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
            for (const QFileInfo& entry : entries)
                pending << entry.absoluteFilePath();
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        m_walkDue = false;
        if (found.isEmpty())
            m_changedFolders.insert(root, 0);
        for (const QString& dir : qAsConst(found)) {
            if (!m_changedFolders.contains(dir))
                m_changedFolders.insert(dir, 1);
        }
        if (m_paused)
            return;
    }
    QTimer::singleShot(m_delay, this, &FileWatcher::activateFolderChanges);
}

void FileWatcher::activateFolderChanges() { emitChanges(true); }

void FileWatcher::activateFileChanges() { emitChanges(false); }

void FileWatcher::emitChanges(bool folders)
{
    LiveSyncMap changes;
    {
        QMutexLocker lock(&m_mutex);
        // The pause may have begun after the timer was started, so it is tested again here; the
        // recorded map stays untouched for resumeWatch.
        if (m_paused)
            return;
        checkListsLocked();
        LiveSyncMap& recorded = folders ? m_changedFolders : m_changedFiles;
        changes.swap(recorded);
    }
    // Emitted outside the lock: the sync folder's handler may call back into this watcher.
    if (changes.isEmpty())
        return;
    if (folders)
        emit directoryChanged(changes);
    else
        emit fileChanged(changes);
}

bool FileWatcher::pauseWatch()
{
    QMutexLocker lock(&m_mutex);
    // Pauses do not nest: a second call returns false, and a single resumeWatch ends the pause for
    // everyone.
    if (m_paused)
        return false;
    // What was recorded before the pause stays: the engine pauses just before it writes into the folder, and
    // dropping the user's last changes would leave them unsynced until the next full run.
    m_paused = true;
    return true;
}

bool FileWatcher::resumeWatch()
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_paused)
            return false;
        m_paused = false;
    }
    // The first emission may lead its receiver to drop this watcher.
    QPointer<FileWatcher> self(this);
    activateFileChanges();
    if (self)
        activateFolderChanges();
    return true;
}

bool FileWatcher::isPaused()
{
    QMutexLocker lock(&m_mutex);
    return m_paused;
}

bool FileWatcher::hasPendingChanges()
{
    QMutexLocker lock(&m_mutex);
    return !m_changedFiles.isEmpty() || !m_changedFolders.isEmpty();
}

void FileWatcher::clearQueue()
{
    QMutexLocker lock(&m_mutex);
    m_changedFiles.clear();
    m_changedFolders.clear();
}

FileSystemWatcher* FileWatcher::resetWatcher()
{
    QMutexLocker lock(&m_mutex);
    // deleteLater keeps a watcher alive until control is back in the event loop, in case this call
    // came out of one of its own signals. The replacement watches nothing, so the caller has to
    // add the directories again.
    while (!m_watchers.isEmpty()) {
        FileSystemWatcher* watcher = m_watchers.takeFirst();
        disconnect(watcher, nullptr, this, nullptr);
        watcher->deleteLater();
    }
    m_changedFiles.clear();
    m_changedFolders.clear();
    m_refused.clear();
    return createNewFileSystemWatcher();
}

void FileWatcher::printWatchedDirectories()
{
    for (int i = 0; i < m_watchers.size(); ++i) {
        qDebug().noquote() << QStringLiteral("---Printing watcher (%1)---").arg(i);
        qDebug().noquote() << QStringLiteral("------Printing watched dirs-------");
        for (const QString& dir : m_watchers.at(i)->directories())
            qDebug().noquote() << QStringLiteral(" | Watches: ") + dir;
        qDebug().noquote() << QStringLiteral("------Printing watched files-------");
        for (const QString& file : m_watchers.at(i)->files())
            qDebug().noquote() << QStringLiteral(" | Watches: ") + file;
    }
}

void FileWatcher::setDelay(int msec) { m_delay = msec; }

int FileWatcher::getDelay() const { return m_delay; }

QList<FileSystemWatcher*> FileWatcher::getWatchers() const { return m_watchers; }

bool FileWatcher::isWatched(const QString& directory) const
{
    for (FileSystemWatcher* watcher : m_watchers) {
        if (watcher->watchesDirectory(directory))
            return true;
    }
    return false;
}
