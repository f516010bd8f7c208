/*
 * Runs drop scans and snapshot walks one after another on a worker thread. The generate methods
 * queue a request and start or wake the thread; run takes the oldest one and process picks the
 * scan by its type. m_queueMutex covers the queue and the pause, abort and cancel flags, and is
 * released during a scan so that other threads can still queue or cancel. The scans call
 * stopRightNow between steps, where a pause holds them and a stop is noticed. Results leave
 * through signals.
 */
#include "ui/share/filedb.h"

#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "sync/filewatcher.h"
#include "sync/syncfolder.h"
#include "ui/share/filedbrequest.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

// Counted in UTF-16 units of the bare name, not the path: a name of 240 is kept, one of 241 is
// skipped.
const int maxNameLength = 240;
// Only a drop with this target has its folder walked by makeDrop.
const QString droppedFilesTarget = QStringLiteral("quilm://Documents/Dropped Files");
const QString tooLongFile = QStringLiteral("makeSnapshot: Couldn't read file, filename too long!");
const QString tooLongFolder = QStringLiteral("makeSnapshot: Couldn't read folder, filename too long!");

// Lists a directory by name, ignoring case, so entries are planned in a steady order. Without
// NoDotAndDotDot the recursive walks would enter the directory itself and its parent. Hidden
// entries are left out, as QDir::Hidden is not asked for.
QFileInfoList listEntries(const QDir& dir, QDir::Filters filters)
{
    return dir.entryInfoList(filters | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

} // namespace

FileDB::FileDB(QObject* parent)
    : QThread(parent)
{
}

FileDB::~FileDB()
{
    {
        // The abort flag has to be set before m_workMutex is taken below: a scan under way holds
        // that mutex and would otherwise run to its end first. Clearing the pause and waking the
        // thread frees a worker that sits in a paused check point or waits for requests.
        QMutexLocker lock(&m_queueMutex);
        m_aborted = true;
        m_paused = false;
        m_waitCondition.wakeAll();
    }
    {
        QMutexLocker work(&m_workMutex);
        qDeleteAll(m_ownedSnapshots);
        m_ownedSnapshots.clear();
    }
    // A QThread must not be destroyed while its thread runs. Once it has ended, the queue can be
    // emptied without the lock.
    wait();
    // Requests still queued are never processed; the queue is ours to free.
    qDeleteAll(m_requests);
    m_requests.clear();
}

// Puts new requests at the front while run takes from the back, which makes the queue first in,
// first out: after A and then B the list is B, A, and A is taken first. The request belongs to the
// queue from here on.
void FileDB::enqueue(FileDBRequest* request, bool resetProgress)
{
    QMutexLocker lock(&m_queueMutex);
    // Drops count their progress from 0 again; snapshot requests leave the counter alone.
    if (resetProgress)
        m_progressCount = 0;
    m_requests.prepend(request);
    // A running thread may be asleep on the empty queue and needs the wake; start would do nothing
    // for it.
    if (isRunning())
        m_waitCondition.wakeOne();
    else
        start(QThread::LowPriority);
}

void FileDB::generateDrop(Snapshot* snapshot, SyncFolder* folder)
{
    enqueue(new FileDBRequest(DROP_FOLDER, snapshot, folder), true);
}

void FileDB::generateDrop(Snapshot* snapshot, SyncFolder* folder, QStringList files)
{
    enqueue(new FileDBRequest(DROP_FILES, snapshot, folder, files), true);
}

void FileDB::generateSnapshot(FileDB::FileDBType type, const QString& path, Snapshot* snapshot, FileWatcher* watcher)
{
    enqueue(new FileDBRequest(type, path, snapshot, watcher), false);
}

// Takes effect at the scan's next check point. run itself does not look at m_paused, so a request
// may still be taken from the queue and is then held at its first check.
void FileDB::pauseSnapshots()
{
    QMutexLocker lock(&m_queueMutex);
    if (!m_paused && !m_aborted)
        m_paused = true;
}

void FileDB::resumeSnapshots()
{
    QMutexLocker lock(&m_queueMutex);
    if (m_paused && !m_aborted) {
        m_paused = false;
        m_waitCondition.wakeAll();
    }
}

// An abort is final, as nothing sets m_aborted back. The loop in run ends, a later start returns
// at once, and requests still queued stay there until the destructor frees them.
void FileDB::abortSnapshots()
{
    QMutexLocker lock(&m_queueMutex);
    if (!m_aborted) {
        m_paused = false;
        m_aborted = true;
        m_waitCondition.wakeAll();
    }
}

// True only while a request is in hand; a thread that sleeps on an empty queue counts as not
// running one.
bool FileDB::isRunningRequest()
{
    if (!isRunning())
        return false;
    QMutexLocker lock(&m_queueMutex);
    return m_runningCount > 0;
}

QList<SyncFolder*> FileDB::cancelDrops()
{
    QMutexLocker lock(&m_queueMutex);
    QList<SyncFolder*> dropped;
    // The queue runs from its back; the oldest request is last.
    for (int i = m_requests.size() - 1; i >= 0; --i) {
        FileDBRequest* request = m_requests.at(i);
        if (request->getType() != DROP_FOLDER && request->getType() != DROP_FILES)
            continue;
        dropped.append(request->getSyncFolder());
        // Only the request is deleted; its folder goes back to the caller in the returned list.
        delete request;
        m_requests.removeAt(i);
    }
    // The flag is set only for a drop in hand, so a snapshot being built is not stopped by this.
    if (m_dropInHand) {
        m_dropCancelled = true;
        // A paused check point would otherwise hold the cancelled scan until a resume.
        m_waitCondition.wakeAll();
    }
    return dropped;
}

// Holds m_queueMutex except while a request is processed or the thread sleeps. The wait releases
// the mutex and takes it again before returning, so no request can slip in unseen between the test
// for an empty queue and the sleep.
void FileDB::run()
{
    m_queueMutex.lock();
    if (m_aborted) {
        m_queueMutex.unlock();
        return;
    }
    for (;;) {
        if (!m_requests.isEmpty()) {
            FileDBRequest* request = m_requests.takeLast();
            const int type = request ? request->getType() : -1;
            // Set under the same lock that took the request off, so cancelDrops finds a drop
            // either in the queue or in hand, never in neither place.
            m_dropInHand = type == DROP_FOLDER || type == DROP_FILES;
            m_dropCancelled = false;
            ++m_runningCount;
            m_queueMutex.unlock();
            if (request) {
                {
                    // Held for the whole scan, which makes the destructor wait for it before it
                    // deletes the owned snapshots.
                    QMutexLocker work(&m_workMutex);
                    process(request);
                }
                delete request;
            }
            // The flags belong to the finished request and are cleared before the next one is
            // taken, so a late cancel cannot hit its successor.
            m_queueMutex.lock();
            --m_runningCount;
            m_dropInHand = false;
            m_dropCancelled = false;
        }
        // With more requests waiting the loop goes on without sleeping.
        if (m_requests.isEmpty() && !m_aborted)
            m_waitCondition.wait(&m_queueMutex);
        if (m_aborted)
            break;
    }
    m_queueMutex.unlock();
}

void FileDB::process(FileDBRequest* request)
{
    switch (request->getType()) {
    case DROP_FOLDER:
    case DROP_FILES:
        processDrop(request);
        break;
    case FULL_SNAPSHOT: {
        Snapshot* snapshot = request->getSnapshot();
        if (!snapshot)
            break;
        // Recorded before the walk, so a snapshot whose walk is stopped is still freed by the
        // destructor. No snapshotGenerated is emitted for it in that case.
        m_ownedSnapshots.append(snapshot);
        snapshot->getRoot()->setLocalId(QString());
        emit filesAdded(snapshot, snapshot->getFileCount(), snapshot->getByteCount());
        QDir dir(request->getPath());
        makeSnapshot(snapshot, snapshot->getRoot(), dir, request->getFileWatcher());
        if (!stopRightNow(snapshot)) {
            qDebug().noquote() << "Emitting snapshotGenerated" << snapshot->getRootPath();
            emit snapshotGenerated(snapshot);
        }
        break;
    }
    // The snapshot is added to, not taken over: it does not go into m_ownedSnapshots.
    case HOTSYNC_SNAPSHOT: {
        Snapshot* snapshot = request->getSnapshot();
        if (!snapshot)
            break;
        QDir dir(request->getPath());
        makeHotSnapshot(snapshot, snapshot->getRoot(), dir);
        if (!stopRightNow(snapshot)) {
            qDebug().noquote() << "Emitting hotsync snapshotGenerated" << snapshot->getRootPath();
            emit snapshotGenerated(snapshot);
        }
        break;
    }
    default:
        break;
    }
}

// Runs the matching makeDrop and turns its outcome into one signal. A null result means that
// traverseStopped has gone out already, so nothing more may be emitted for the folder.
void FileDB::processDrop(FileDBRequest* request)
{
    m_dropRootPrefix.clear();
    SyncFolder* folder = request->getSyncFolder();
    Snapshot* snapshot = request->getSnapshot();
    SyncFolder* result = request->getType() == DROP_FOLDER ? makeDrop(folder, snapshot)
                                                           : makeDrop(folder, snapshot, request->getList());
    if (!result)
        return; // makeDrop reported the stop
    // Every processed drop request is heard once: a stop seen after the scan still releases the folder.
    if (stopRightNow(snapshot))
        emit traverseStopped(folder);
    else
        emit dropLoaded(result);
}

// The check point of the scans. It blocks while paused and then tests for a stop, in that order,
// so an abort or cancel that ended the pause is seen at once. A cancelled drop skips the pause.
// The snapshot may be null; then only the worker's own flags count.
bool FileDB::stopRightNow(Snapshot* snapshot)
{
    const QString root = snapshot ? snapshot->getRootPath() : QString();
    QMutexLocker lock(&m_queueMutex);
    if (m_paused && !m_dropCancelled) {
        qDebug().noquote() << "FileDB is waiting, folder: " + root;
        m_waitCondition.wait(&m_queueMutex);
        qDebug().noquote() << "FileDB is resumed!" + root;
    }
    if (m_aborted || m_dropCancelled || (snapshot && snapshot->shouldAbort())) {
        // Released first so that logging does not hold up threads that want the queue.
        lock.unlock();
        qDebug().noquote() << "FileDB::stopRightNow: " + root;
        return true;
    }
    return false;
}

// Plans a dropped folder and returns it, or reports the stop and returns null. For a target other
// than droppedFilesTarget no entries are added here and the folder is returned as it came.
SyncFolder* FileDB::makeDrop(SyncFolder* folder, Snapshot* snapshot)
{
    if (stopRightNow(snapshot)) {
        emit traverseStopped(folder);
        return nullptr;
    }
    // The closing slash keeps a sibling from matching: with the folder /data/Trip, the path
    // /data/Trip2/a does not start with /data/Trip/.
    m_dropRootPrefix = folder->getPath() + QLatin1Char('/');
    m_dropRootName = folder->getName();
    emit traversedDirProgress(folder->getName(), m_progressCount);
    ++m_progressCount;
    if (folder->getVellumoPath() == droppedFilesTarget) {
        m_enteredDirs.clear();
        m_dropRootCanonical = QFileInfo(folder->getPath()).canonicalFilePath();
        // The root counts as entered, so a link inside the folder that leads back to it is
        // refused.
        m_enteredDirs.insert(m_dropRootCanonical);
        traverseDir(QDir(folder->getPath()), folder, snapshot);
        m_enteredDirs.clear();
    }
    // traverseDir's result is not used; this check notices a stop during the walk, since an abort
    // or cancel stays set until the request ends.
    if (stopRightNow(snapshot)) {
        emit traverseStopped(folder);
        return nullptr;
    }
    return folder;
}

// Compares canonical paths, in which links are resolved, so two links to one directory count as
// the same place. An accepted directory is recorded, and a second link to it is then refused.
bool FileDB::mayEnter(const QString& directory)
{
    const QString canonical = QFileInfo(directory).canonicalFilePath();
    // The canonical path is empty when the target does not exist.
    if (canonical.isEmpty() || m_enteredDirs.contains(canonical))
        return false;
    if (canonical != m_dropRootCanonical && !canonical.startsWith(m_dropRootCanonical + QLatin1Char('/')))
        return false;
    m_enteredDirs.insert(canonical);
    return true;
}

// Walks depth first, planning a folder before its contents. A stop ends the walk with false, and
// what was planned up to then stays in the folder's queue.
bool FileDB::traverseDir(QDir dir, SyncFolder* folder, Snapshot* snapshot)
{
    const QFileInfoList entries = listEntries(dir, QDir::Files | QDir::Dirs);
    for (const QFileInfo& info : entries) {
        if (stopRightNow(snapshot))
            return false;
        // Applies to directories too, and skipping one leaves out everything below it.
        if (info.fileName().size() > maxNameLength) {
            qDebug().noquote() << tooLongFile;
            continue;
        }
        QString planPath = info.absoluteFilePath();
        // Paths are planned from the dropped folder's name on: with the root /data/Trip named
        // Trip, /data/Trip/img/a.jpg becomes Trip/img/a.jpg. Below a link the path keeps the
        // link's name, since the walk goes on with the absolute path and not the canonical one.
        if (planPath.startsWith(m_dropRootPrefix))
            planPath = m_dropRootName + QLatin1Char('/') + planPath.mid(m_dropRootPrefix.size());
        if (info.isDir()) {
            // A link is checked before anything is planned for it: a skipped one leaves no empty cloud folder.
            if (info.isSymLink() && !mayEnter(info.absoluteFilePath())) {
                qDebug().noquote() << "FileDB: skipping the link" << planPath;
                continue;
            }
            // A real directory cannot close a loop; it is noted so that no link enters it again.
            if (!info.isSymLink())
                m_enteredDirs.insert(info.canonicalFilePath());
            emit traversedDirProgress(folder->getName(), m_progressCount);
            ++m_progressCount;
            folder->addCreateRemoteFolder(planPath, false);
            qDebug().noquote() << "FOLDER: " + planPath;
            traverseDir(QDir(info.absoluteFilePath()), folder, snapshot);
        } else {
            emit traversedDirProgress(folder->getName(), m_progressCount);
            ++m_progressCount;
            folder->addUpload(planPath, info.size());
            qDebug().noquote() << "FILE: " + planPath;
        }
    }
    return true;
}

// Plans single files by their absolute paths, as there is no dropped root to shorten them against.
// An empty list is no error: the folder is returned unless a stop is pending.
SyncFolder* FileDB::makeDrop(SyncFolder* folder, Snapshot* snapshot, QStringList files)
{
    for (const QString& path : qAsConst(files)) {
        if (stopRightNow(snapshot)) {
            emit traverseStopped(folder);
            return nullptr;
        }
        // Counted before it is reported, so the first file after a reset shows 1, while a folder
        // scan starts at 0. Files with too long a name are counted as well.
        ++m_progressCount;
        emit traversedDirProgress(QStringLiteral("Adding single files"), m_progressCount);
        const QFileInfo info(path);
        if (info.fileName().size() <= maxNameLength)
            folder->addUpload(info.absoluteFilePath(), info.size());
        else
            qDebug().noquote() << tooLongFile;
    }
    if (stopRightNow(snapshot)) {
        emit traverseStopped(folder);
        return nullptr;
    }
    return folder;
}

// Adds a directory's files and then its subfolders to entry, each subfolder being filled before
// the next. A stop leaves the tree partly built; process checks again and does not announce it.
void FileDB::makeSnapshot(Snapshot* snapshot, SnapshotEntry* entry, QDir& dir, FileWatcher* watcher)
{
    if (stopRightNow(snapshot))
        return;
    const QFileInfoList files = listEntries(dir, QDir::Files);
    for (const QFileInfo& info : files) {
        if (info.fileName().size() > maxNameLength) {
            qDebug().noquote() << tooLongFile;
            continue;
        }
        auto* file = new SnapshotEntry(entry, info.fileName(), info.size(), info.lastModified());
        entry->addChild(file);
        snapshot->incrementFiles(1);
        snapshot->incrementBytes(info.size());
        if (stopRightNow(snapshot))
            return;
        // The watcher is optional; without one the tree is built all the same.
        if (watcher)
            watcher->addPath(info.absoluteFilePath(), false);
    }
    const QString rootPrefix = snapshot->getRootPath() + QLatin1Char('/');
    // Links to directories are left out, so the recursion cannot run in a loop. Links to files are
    // still listed above.
    const QFileInfoList dirs = listEntries(dir, QDir::Dirs | QDir::NoSymLinks);
    for (const QFileInfo& info : dirs) {
        if (info.fileName().size() > maxNameLength) {
            qDebug().noquote() << tooLongFolder;
            continue;
        }
        // A folder entry gets its path below the root besides its name: with the root /data/Trip,
        // /data/Trip/a/b is entered as a/b with the name b.
        QString relative = info.absoluteFilePath();
        if (relative.startsWith(rootPrefix))
            relative = relative.mid(rootPrefix.size());
        auto* folder = new SnapshotEntry(entry, relative, info.fileName());
        entry->addChild(folder);
        if (stopRightNow(snapshot))
            return;
        if (watcher)
            watcher->addPath(info.absoluteFilePath(), false);
        QDir sub(info.absoluteFilePath());
        makeSnapshot(snapshot, folder, sub, watcher);
    }
}

// Adds to a snapshot what it does not hold yet. A file that is found is passed over without
// comparing size or time, and the counts grow by new files alone.
void FileDB::makeHotSnapshot(Snapshot* snapshot, SnapshotEntry* entry, QDir& dir)
{
    if (stopRightNow(snapshot))
        return;
    const QString rootPrefix = snapshot->getRootPath() + QLatin1Char('/');
    const QFileInfoList files = listEntries(dir, QDir::Files);
    for (const QFileInfo& info : files) {
        if (info.fileName().size() > maxNameLength) {
            qDebug().noquote() << tooLongFile;
            continue;
        }
        // Held files are found by their place below the root; an absolute path names no entry.
        const QString absolute = info.absoluteFilePath();
        // With the root /data/Trip, /data/Trip/img/a.jpg is looked up as img/a.jpg.
        const QString relative = absolute.startsWith(rootPrefix) ? absolute.mid(rootPrefix.size()) : absolute;
        if (snapshot->getEntryByFilePath(relative))
            continue;
        auto* file = new SnapshotEntry(entry, info.fileName(), info.size(), info.lastModified());
        entry->addChild(file);
        snapshot->incrementFiles(1);
        snapshot->incrementBytes(info.size());
    }
    const QFileInfoList dirs = listEntries(dir, QDir::Dirs | QDir::NoSymLinks);
    for (const QFileInfo& info : dirs) {
        if (stopRightNow(snapshot))
            break;
        if (info.fileName().size() > maxNameLength) {
            qDebug().noquote() << tooLongFolder;
            continue;
        }
        // A folder the snapshot holds already is filled, not added a second time.
        SnapshotEntry* folder = entry->findChildEntry(info.fileName(), false);
        // A held file of the same name cannot take children, so a folder entry is added beside it.
        if (!folder || folder->isFile()) {
            folder = new SnapshotEntry(entry, info.fileName(), info.fileName());
            entry->addChild(folder);
        }
        QDir sub(info.absoluteFilePath());
        makeHotSnapshot(snapshot, folder, sub);
    }
}

// Follows a chain of folder names downwards and takes a hot snapshot only of the last one. With a
// and b in the list it enters a, then b inside it, and adds everything below b, while the siblings
// of both stay out. A name not found on disk ends the walk with nothing added below that level.
void FileDB::makeHotFolderStructure(Snapshot* snapshot, SnapshotEntry* entry, QDir& dir, QStringList folders)
{
    if (stopRightNow(snapshot))
        return;
    if (folders.isEmpty()) {
        makeHotSnapshot(snapshot, entry, dir);
        return;
    }
    // The list is passed by value, so taking a name off does not change the caller's list.
    const QString name = folders.takeFirst();
    const QFileInfoList dirs = listEntries(dir, QDir::Dirs | QDir::NoSymLinks);
    for (const QFileInfo& info : dirs) {
        if (info.fileName() != name)
            continue;
        SnapshotEntry* folder = entry->findChildEntry(name, false);
        if (!folder || folder->isFile()) {
            folder = new SnapshotEntry(entry, name, name);
            entry->addChild(folder);
        }
        QDir sub(info.absoluteFilePath());
        makeHotFolderStructure(snapshot, folder, sub, folders);
    }
}

QString FileDB::getFolderId(QString) { return QString(); }

QString FileDB::getFileId(QString) { return QString(); }
