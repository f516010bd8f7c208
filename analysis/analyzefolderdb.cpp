/*
 * Compares the stored snapshot, the local scan and the cloud listing of a sync folder and turns
 * the differences into plan items. Requests wait in a queue under m_queueMutex; the thread takes
 * them one by one and analyses each under m_analysisMutex, which is locked first where both are
 * held. The diff-based analyses build SnapshotDiff lists and then turn them into a plan, while the
 * modern ones walk the three trees together and plan as they go. Both correct the stored tree
 * meanwhile. A stop is latched in m_stopped and makes the callers unwind.
 */
#include "analysis/analyzefolderdb.h"

#include "analysis/analyzefolder.h"
#include "analysis/cloudidindex.h"
#include "analysis/snapshotdiff.h"
#include "analysis/snapshotdiffentry.h"
#include "core/localrootcheck.h"
#include "core/syncplanitem.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "sync/syncfolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <openssl/evp.h>

#include <cmath>
#include <memory>

namespace {

// Bytes hashed between two stop checks, so a pause or an abort is noticed after one read even in a
// very large file. A file of 40000 bytes takes three reads: 16384, 16384 and 7232.
constexpr qint64 kChecksumChunk = 16384;

// The working lists of one walk level; whatever a stopped walk leaves in them is dropped with them.
struct WorkingLists {
    // Stored entries missing on the compared side. In the local walk one of them can still turn
    // into a rename before the level ends, which is why they do not go straight to the diff.
    QList<SnapshotDiffEntry*> deleted;
    // Renames that wait until the second pass meets an item with the new name, or until the level
    // ends.
    QList<SnapshotDiffEntry*> renamed;
    ~WorkingLists()
    {
        // An element moved to the diff must be taken out of its list first, or the diff would be
        // left with a freed pointer.
        qDeleteAll(deleted);
        qDeleteAll(renamed);
    }
};

// Lets unique_ptr free the digest context on the early returns of the checksum loop.
struct EvpMdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

QDateTime folderCreated(const QFileInfo& info)
{
    // The store's folder checksum falls back the same way where the file system keeps no birth time.
    const QDateTime created = info.birthTime();
    return created.isValid() ? created : info.lastModified();
}

} // namespace

// Starts no thread: the first accepted request does that in enqueue().
AnalyzeFolderDB::AnalyzeFolderDB(QObject* parent)
    : QThread(parent)
{
}

// Ends the thread in a fixed order: raise the abort, let a running analysis unwind, drop the
// requests that never ran, then wake the loop and join it. The join has to happen here, because
// the mutexes and the queue that run() uses are destroyed before the QThread base is.
AnalyzeFolderDB::~AnalyzeFolderDB()
{
    {
        QMutexLocker lock(&m_queueMutex);
        m_abortFlag = true;
        m_pauseFlag = false;
        // A walk paused in stopRightNow() holds m_analysisMutex while it sleeps. It has to be
        // woken here, or the lock below would never be granted.
        m_waitCondition.wakeAll();
    }
    {
        // handle() holds this mutex for a whole analysis, so getting it means that the running one
        // has unwound. It is taken before the queue mutex because stopRightNow() locks the queue
        // inside an analysis; the reverse order could deadlock.
        QMutexLocker analysis(&m_analysisMutex);
        QMutexLocker lock(&m_queueMutex);
        // The queue owns its requests until run() takes them out. The loop tests the abort flag
        // before it looks at the queue, so it will not take these any more.
        qDeleteAll(m_requests);
        m_requests.clear();
    }
    {
        QMutexLocker lock(&m_queueMutex);
        m_waitCondition.wakeOne();
    }
    wait();
    // Comes after the join, when the worker can no longer append to m_dropped.
    releaseDropped();
}

// --- the request queue and the thread loop ---------------------------------------------------------------------

void AnalyzeFolderDB::generateAnalyze(AnalyzeFolderDB::type type, SyncFolder* folder, const QString& dirLevel)
{
    // Ownership goes to enqueue(), which either queues the request or deletes it.
    enqueue(new AnalyzeFolder(type, folder, dirLevel));
}

void AnalyzeFolderDB::generateAnalyze(AnalyzeFolderDB::type type, SyncFolder* folder, SnapshotEntry* localEntry)
{
    enqueue(new AnalyzeFolder(type, folder, localEntry));
}

// Queues a request and makes sure that a loop is there to take it. A refused request is deleted
// and, if it names a folder, reported. An accepted one also cancels an earlier abort, both the
// worker's flag and the one on the folder's snapshot; otherwise an analysis asked for after
// abortLater() would end at its first check.
void AnalyzeFolderDB::enqueue(AnalyzeFolder* request)
{
    // Read before the request may be deleted, since the refusal signal still needs the folder.
    SyncFolder* folder = request->getFolder();
    if (!folder || !folder->getSnapshot()) {
        qWarning().noquote() << "AnalyzeFolderDB::generateAnalyze: no folder or no stored snapshot, request refused";
        delete request;
        if (folder)
            emit analyzeRefused(folder);
        return;
    }
    QMutexLocker lock(&m_queueMutex);
    m_abortFlag = false;
    folder->getSnapshot()->setAbort(false);
    // New requests go to the front and run() takes from the back. Requests A, B and C thus stand
    // as C, B, A and are handled as A, B, C.
    m_requests.prepend(request);
    if (m_loopRunning) {
        m_waitCondition.wakeOne();
        return;
    }
    // Claimed under the lock, so a second caller only wakes the loop that this one starts.
    m_loopRunning = true;
    // On a thread that was never started or has already finished, the wait below returns at once,
    // so the first request goes straight on to start().
    lock.unlock();
    // A loop that has just seen the abort leaves run() without touching the queue again: let its thread
    // finish so that start() begins a new one. Waiting with the queue locked would hold up every pause,
    // resume and stop check meanwhile.
    wait();
    start(QThread::LowPriority);
}

// Takes effect at the worker's next stop check, not at once. A pause set while nothing runs stays
// set and holds the next analysis at its first check. A pending abort wins over a pause.
void AnalyzeFolderDB::pauseAnalyze()
{
    QMutexLocker lock(&m_queueMutex);
    if (!m_pauseFlag && !m_abortFlag)
        m_pauseFlag = true;
}

void AnalyzeFolderDB::resumeAnalyze()
{
    QMutexLocker lock(&m_queueMutex);
    if (m_pauseFlag && !m_abortFlag) {
        m_pauseFlag = false;
        // The condition serves both the idle loop in run() and a walk paused in stopRightNow();
        // wakeAll() reaches whichever of them is waiting.
        m_waitCondition.wakeAll();
    }
}

// Raises the flag and returns without waiting; the worker unwinds at its next check and then
// leaves run(). Requests still queued are kept, and once a later enqueue() has the loop going
// again they are handled before the new one.
void AnalyzeFolderDB::abortLater()
{
    QMutexLocker lock(&m_queueMutex);
    if (!m_abortFlag) {
        m_abortFlag = true;
        // A paused walk has to be let go as well, or it would sleep on and never see the abort.
        m_pauseFlag = false;
        m_waitCondition.wakeAll();
    }
}

// True while a request is being handled, not merely while the thread is alive: an idle loop has
// m_runningCount at 0, and a request still in the queue does not count either.
bool AnalyzeFolderDB::isRunningRequest()
{
    if (!isRunning())
        return false;
    QMutexLocker lock(&m_queueMutex);
    return m_runningCount > 0;
}

// Tells whether the work must stop and, during a pause, holds the calling walk here until it is
// woken. The pause therefore works through the same calls as the abort. A null snapshot is
// accepted; then the worker's own flag decides alone.
bool AnalyzeFolderDB::stopRightNow(Snapshot* snapshot)
{
    const QString rootPath = snapshot ? snapshot->getRootPath() : QString();
    QMutexLocker lock(&m_queueMutex);
    if (m_pauseFlag) {
        qWarning().noquote() << "AnalyzeFolderDB is waiting, folder: " + rootPath;
        // The wait gives up m_queueMutex while it sleeps, so resumeAnalyze() and abortLater() can
        // get in, and holds it again on return. The test below then sees an abort raised during
        // the pause.
        m_waitCondition.wait(&m_queueMutex);
        qWarning().noquote() << "AnalyzeFolderDB is resumed!";
    }
    // Two sources can end the work: the abort of the whole worker and one set on this snapshot
    // alone.
    if (m_abortFlag || (snapshot && snapshot->shouldAbort())) {
        lock.unlock();
        qWarning().noquote() << "AnalyzeFolderDB::stopRightNow: " + rootPath;
        return true;
    }
    return false;
}

// Latching form of the check. Once true it stays true for the rest of the analysis, even if
// enqueue() clears the abort flag meanwhile, so a walk can never go on with half of its levels
// missing. After a nested call it is therefore enough to test m_stopped.
bool AnalyzeFolderDB::stop(Snapshot* snapshot)
{
    if (!m_stopped && stopRightNow(snapshot))
        m_stopped = true;
    return m_stopped;
}

// The thread loop. The queue mutex is held except while a request is handled or the loop sleeps,
// so no request can slip in unseen between the test for an empty queue and the wait.
void AnalyzeFolderDB::run()
{
    QMutexLocker lock(&m_queueMutex);
    for (;;) {
        if (m_abortFlag) {
            // Cleared under the same lock as the decision to leave. An enqueue() that gets the
            // lock afterwards sees that no loop runs and starts a new one.
            m_loopRunning = false;
            return;
        }
        if (!m_requests.isEmpty()) {
            AnalyzeFolder* request = m_requests.takeLast();
            // Counted before the lock is dropped, so isRunningRequest() sees no gap between taking
            // a request and handling it.
            ++m_runningCount;
            // An analysis can take long, and its own stop checks need this mutex.
            lock.unlock();
            handle(request);
            delete request;
            lock.relock();
            --m_runningCount;
            continue;
        }
        // Reached with an empty queue and no abort. After waking, the loop tests both again, so a
        // wake-up meant for something else does no harm.
        m_waitCondition.wait(&m_queueMutex);
    }
}

// Runs one request and reports the outcome. A refusal emits analyzeRefused, a normal end emits
// analyzeFinished, and a stop clears the items planned so far without a signal from here.
void AnalyzeFolderDB::handle(AnalyzeFolder* request)
{
    const int kind = request->getType();
    // A kind outside this range is dropped without a signal; run() frees the request.
    if (kind < HOTSYNC_FOLDER || kind > LOCAL_FOLDER)
        return;
    QMutexLocker analysis(&m_analysisMutex);
    SyncFolder* folder = request->getFolder();
    Snapshot* snapshot = folder->getSnapshot();
    // Tested again although enqueue() has done so: the request may have waited in the queue, and
    // the folder may have lost its snapshot since.
    if (!snapshot) {
        qWarning().noquote() << "AnalyzeFolderDB: folder" << folder->getPath()
                             << "has no stored snapshot, not analysed";
        emit analyzeRefused(folder);
        return;
    }
    // The analyses below report a refusal through this flag, since some of them return nothing. It
    // must start clean for each request.
    m_refused = false;
    switch (kind) {
    case HOTSYNC_FOLDER:
        AnalyzeHotsyncFolder(folder, nullptr);
        break;
    case SYNC_FOLDER:
        AnalyzeSyncFolder(folder);
        break;
    case MODERN_SYNC_FOLDER:
        AnalyzeModernSyncFolder(folder);
        break;
    case MODERN_HOTSYNC_FOLDER:
        AnalyzeModernHotsyncFolder(folder, request->getDirLevel());
        break;
    case LOCAL_FOLDER:
        if (!request->getLocalEntry()) {
            qWarning().noquote() << "AnalyzeFolderDB: no entry to refresh in" << folder->getPath();
            emit analyzeRefused(folder);
            return;
        }
        AnalyzeLocalFolder(folder, request->getLocalEntry());
        break;
    default:
        return;
    }
    // A refused analysis has planned nothing, so the items already on the folder are left as they
    // are.
    if (m_refused) {
        emit analyzeRefused(folder);
        return;
    }
    // The latch outlives the analysis, as it is reset when the next one begins, so a stop seen
    // inside is still known here. A plan cut short describes just a part of the folder and must
    // not be kept.
    if (m_stopped || stopRightNow(snapshot))
        folder->clearSyncItems();
    else
        emit analyzeFinished(folder);
}

// --- checksums and the local-folder pass ----------------------------------------------------------------------

QString AnalyzeFolderDB::calculateNewChecksum(const QString& rootPath, const QString& relativePath, Snapshot* snapshot)
{
    // The result is a hex MD5 for a file and the store's own folder checksum for a directory. It
    // is empty for a missing or unreadable item and also after a stop, so callers ask stop()
    // before they use or keep an empty value.
    const QString path = SnapshotDiff::diskPath(rootPath, relativePath);
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (info.isDir())
        return Utility::calculateNewChecksum(path);

    QFile file(path);
    // The loop reads in whole chunks itself, so a second buffer inside QFile would bring nothing.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QString();
    std::unique_ptr<EVP_MD_CTX, EvpMdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || !EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr))
        return QString();

    const qint64 size = file.size();
    char buffer[kChecksumChunk];
    qint64 done = 0;
    double lastReported = -1;
    for (;;) {
        // Asked before each read: a pause holds here with the file open, and an abort ends without
        // a digest.
        if (stop(snapshot))
            return QString();
        // An empty file counts as complete, which also avoids a division by zero. A file of 65536
        // bytes passes here with 0, 25, 50 and 75 percent.
        const double percent = size <= 0 ? 100.0 : double(done) * 100.0 / double(size);
        if (int(std::fmod(percent, 5.0)) == 0 && percent != lastReported) {
            emit entryAnalyzed(nullptr, relativePath, QStringLiteral("."), int(percent), 0);
            lastReported = int(percent);
        }
        // A negative count is a read error. The digest of the part read so far must not be
        // returned, because it would look like the checksum of a different file.
        const qint64 got = file.read(buffer, kChecksumChunk);
        if (got < 0)
            return QString();
        if (got > 0 && !EVP_DigestUpdate(ctx.get(), buffer, size_t(got)))
            return QString();
        done += got;
        // A read of zero bytes ends the loop as well, so a file that shrinks while it is read
        // cannot keep it going.
        if (got == 0 || file.atEnd())
            break;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_DigestFinal_ex(ctx.get(), digest, &length))
        return QString();
    // The 16 bytes of the digest become 32 lower-case hex digits.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

// Refreshes creation times one level deep: it lists the directories on disk and sets the time on
// the children of entry that have the same name. Directories without an entry are passed over, and
// nothing is planned.
void AnalyzeFolderDB::AnalyzeLocalFolder(SyncFolder* folder, SnapshotEntry* entry)
{
    // Has to come before the first stop(), because the outermost Run clears the latch that stop()
    // reads.
    const Run run(this);
    if (!folder || !entry)
        return;
    Snapshot* snapshot = folder->getSnapshot();
    if (stop(snapshot))
        return;
    const QString path = SnapshotDiff::diskPath(folder->getPath(), entry->getPath(false));
    if (path.isEmpty())
        return;
    // Symbolic links are left out, so a link to a directory elsewhere does not lend its time to an
    // entry.
    const QFileInfoList dirs = QDir(path).entryInfoList(QDir::Dirs | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& dir : dirs) {
        if (stop(snapshot))
            return;
        if (SnapshotEntry* child = entry->findChildEntry(dir.fileName(), false))
            child->setCreated(folderCreated(dir));
    }
    // Called for its effect on the latch alone: handle() reads m_stopped to learn whether the pass
    // was cut short.
    stop(snapshot);
}

// --- the diff-building walks ------------------------------------------------------------------------------------

void AnalyzeFolderDB::progress(SnapshotDiff* diff, const QString& path, const QString& name)
{
    // Walks and checksums share one signal. A walk fills in the snapshot and the file total and
    // leaves the percentage at 0, while the checksum loop sends a null snapshot, a percentage and
    // a total of 0.
    emit entryAnalyzed(diff->getSnapshot(), path, name, 0, diff->getTotalFiles());
}

// Builds the differences of one side against the stored tree; other is the opposite side, needed
// to tell a change from an item that is gone everywhere. The caller owns the result. It is never
// null, but stays empty when a tree is missing or the root names differ, and can be incomplete
// after a stop, so callers ask stop() before they use it.
SnapshotDiff* AnalyzeFolderDB::runDiff(
    Snapshot* base, Snapshot* side, Snapshot* other, bool remote, int mode, int favType)
{
    const Run run(this);
    // The files of both sides are added up, a missing tree counting as 0: 120 and 80 give 200.
    auto* diff = new SnapshotDiff(base, int((side ? side->getFileCount() : 0) + (other ? other->getFileCount() : 0)));
    SnapshotEntry* baseRoot = base ? base->getRoot() : nullptr;
    SnapshotEntry* sideRoot = side ? side->getRoot() : nullptr;
    SnapshotEntry* otherRoot = other ? other->getRoot() : nullptr;
    if (stop(base) || !baseRoot || !sideRoot || !otherRoot || baseRoot->getName() != sideRoot->getName())
        return diff;
    if (remote)
        compareDirectoriesRemote(diff, baseRoot, sideRoot, otherRoot, mode);
    else
        compareDirectoriesLocal(diff, baseRoot, sideRoot, otherRoot, mode, favType);
    return diff;
}

// Decides whether a cloud file differs from its stored record. Mode 1 goes by the recorded cloud
// size and time and reads nothing from disk; the other modes go by checksum and fill in a missing
// stored one from the disk first. The answer is false after a stop, so callers test m_stopped
// before they rely on it.
bool AnalyzeFolderDB::cloudContentChanged(SnapshotDiff* diff, SnapshotEntry* stored, SnapshotEntry* cloud, int mode)
{
    if (mode == 1) {
        return !(SnapshotDiff::sameSecond(stored->getVellumoModified(), cloud->getModified())
            && stored->getVellumoSize() == cloud->getSize());
    }
    if (stored->getChecksum().isEmpty()) {
        Snapshot* snapshot = diff->getSnapshot();
        const QString checksum = calculateNewChecksum(snapshot->getRootPath(), stored->getPath(false), snapshot);
        if (stop(snapshot))
            return false;
        // Kept on the record, so a readable file is not hashed again at the next comparison.
        stored->setChecksum(checksum);
    }
    return !SnapshotDiff::sameChecksum(stored->getChecksum(), cloud->getChecksum());
}

// Finds the first subfolder, in child order, with the given checksum, which is how a folder is
// recognised under a new name. Missing checksums are filled in on the way and stay on the
// children. Null can mean no match or a stop; m_stopped tells the two apart.
SnapshotEntry* AnalyzeFolderDB::folderWithChecksum(SnapshotDiff* diff, SnapshotEntry* parent, const QString& checksum)
{
    // An unknown checksum identifies nothing, so it must not pair two folders that merely could
    // not be read.
    if (!parent || !SnapshotDiff::isKnownChecksum(checksum))
        return nullptr;
    Snapshot* snapshot = diff->getSnapshot();
    for (int i = 0; i < parent->getChildCount(); ++i) {
        SnapshotEntry* child = parent->getChild(i);
        if (child->isFile())
            continue;
        if (stop(snapshot))
            return nullptr;
        if (child->getChecksum().isEmpty())
            child->setChecksum(calculateNewChecksum(snapshot->getRootPath(), child->getPath(false), snapshot));
        if (SnapshotDiff::sameChecksum(child->getChecksum(), checksum))
            return child;
    }
    return nullptr;
}

// Compares one level of the cloud tree (side) with the stored one (base); other is the local
// folder or null. The first pass goes through the stored children and finds updates, renames and
// deletions, by cloud ids first and by name as a fallback. The second looks for cloud children
// without a stored partner. Stored records with nothing behind them are dropped on the way, while
// deletions and unclaimed renames join the diff at the end.
void AnalyzeFolderDB::compareDirectoriesRemote(
    SnapshotDiff* diff, SnapshotEntry* base, SnapshotEntry* side, SnapshotEntry* other, int mode)
{
    const Run run(this);
    Snapshot* snapshot = diff->getSnapshot();
    if (stop(snapshot) || !base || !side)
        return;
    WorkingLists lists;
    const QString sidePath = side->getPath(false);
    const QString otherPath = other ? other->getPath(false) : QString();
    progress(diff, sidePath, base->getName());

    {
        // Kept inside this block because the second pass can take children out of side, which the
        // index would not follow.
        CloudIdIndex sideIds(side);
        for (int i = 0; i < base->getChildCount(); ++i) {
            SnapshotEntry* stored = base->getChild(i);
            if (stop(snapshot))
                return;
            if (stored->isSkipped()) {
                qDebug().noquote() << "compareDirectoriesRemote->Skip file: " + stored->getPath(false);
                continue;
            }
            // A file repeats the folder id of its parent. If the parent was given a new id, its
            // files must take it over before the lookup by ids.
            if (stored->isFile() && stored->getVellumoFolderId() != base->getVellumoFolderId())
                stored->setVellumoFolderId(base->getVellumoFolderId());
            // A folder has no document id; a leftover one is cleared before the lookup by ids.
            if (!stored->isFile())
                stored->setVellumoDocumentId(QString());
            SnapshotEntry* cloud = sideIds.find(stored);
            progress(diff, otherPath, stored->getName());
            if (stop(snapshot))
                return;
            // Keeps how the partner was found. A match by ids under another name is a rename; a
            // match by name alone means that the cloud has given the item new ids.
            const bool byIds = cloud != nullptr;
            if (!cloud)
                cloud = side->findChildEntry(stored, false, false, false);
            // A cloud name that cannot be a local name never reaches the plan, and neither does its entry.
            if (cloud && !Utility::isSafeRemoteName(cloud->getName())) {
                qWarning().noquote() << "compareDirectoriesRemote: cloud name refused, left alone:"
                                     << stored->getPath(false);
                continue;
            }
            SnapshotEntry* local = other ? other->findChildEntry(stored, false, false, false) : nullptr;
            // Stored a.txt has ids that the cloud now shows as b.txt. With a.txt still on disk
            // this is a rename to b.txt. Without it there is nothing to rename, so the record goes
            // and the second pass finds b.txt as a new file.
            if (byIds && cloud->getName() != stored->getName()) {
                if (!local) {
                    qDebug().noquote() << "REMOTE REMOVECHILD delete local rename remote";
                    removeSnapshotEntryFromParent(snapshot, base, stored);
                    // The next child moves into this slot when one is removed; the step back keeps
                    // it from being skipped.
                    --i;
                    continue;
                }
                stored->setNewName(cloud->getName());
                diff->addDiff(SnapshotDiffEntry::RENAME, stored, lists.renamed, false);
                // What lies below a renamed folder may have changed as well, so it is compared
                // against the cloud folder under its new name.
                if (!stored->isFile())
                    compareDirectoriesRemote(diff, stored, cloud, local, mode);
                continue;
            }
            if (byIds && !stored->isFile()) {
                compareDirectoriesRemote(diff, stored, cloud, local, mode);
                continue;
            }
            if (cloud) {
                if (!byIds) {
                    // Same name, new ids in the cloud.
                    stored->setVellumoFolderId(cloud->getVellumoFolderId());
                    stored->setVellumoDocumentId(cloud->getVellumoDocumentId());
                }
                const bool changed = cloudContentChanged(diff, stored, cloud, mode);
                // After a stop the answer above is false, which must not pass for an unchanged
                // file.
                if (m_stopped)
                    return;
                if (changed)
                    diff->addDiff(SnapshotDiffEntry::UPDATED, cloud, *diff->getDiff(), false);
                continue;
            }
            // Neither the cloud nor the disk has the item, so there is nothing to delete anywhere
            // and just the stored record goes.
            if (!local) {
                qDebug().noquote() << "REMOTE REMOVECHILD Unnecessary delete";
                removeSnapshotEntryFromParent(snapshot, base, stored);
                --i;
                continue;
            }
            diff->addDiff(SnapshotDiffEntry::DELETED, stored, lists.deleted, false);
        }
    }

    // Built after the first pass, so that it reflects the records removed there and the ids taken
    // over by name.
    CloudIdIndex storedIds(base);
    for (int j = 0; j < side->getChildCount(); ++j) {
        SnapshotEntry* cloud = side->getChild(j);
        if (stop(snapshot))
            return;
        progress(diff, sidePath, cloud->getName());
        if (stop(snapshot))
            return;
        if (cloud->getVellumoFolderId().isEmpty()) {
            qDebug().noquote() << "REMOTE REMOVECHILD nofolder";
            side->removeChild(cloud);
            --j;
            continue;
        }
        if (!Utility::isSafeRemoteName(cloud->getName())) {
            qWarning().noquote() << "compareDirectoriesRemote: cloud name refused, left alone in" << sidePath;
            continue;
        }
        // A stored partner means that the first pass has already dealt with this child.
        if (storedIds.find(cloud))
            continue;
        bool renamed = false;
        // A child that bears the new name of a waiting rename is that rename. Without this search
        // it would be listed as an addition too.
        for (int k = 0; k < lists.renamed.size(); ++k) {
            if (stop(snapshot))
                return;
            SnapshotEntry* entry = lists.renamed.at(k)->getEntry();
            if (entry && entry->getNewName() == cloud->getName()) {
                diff->getDiff()->append(lists.renamed.takeAt(k));
                renamed = true;
                break;
            }
        }
        if (!renamed)
            diff->addDiff(SnapshotDiffEntry::ADDED, cloud, *diff->getDiff(), true);
    }

    if (stop(snapshot))
        return;
    // What still waits goes behind the additions and updates found above.
    doDelRenDiffQueueFix(*diff->getDiff(), lists.deleted, lists.renamed, snapshot);
}

// Handles a local folder that has no stored record of its name. If the cloud lacks it too, it is
// an addition, except in mode 1, where additions on disk are not passed on. If the cloud has it,
// both sides agree that it exists: it is recorded in the stored tree and its contents are
// compared.
void AnalyzeFolderDB::newLocalFolder(
    SnapshotDiff* diff, SnapshotEntry* base, SnapshotEntry* local, SnapshotEntry* other, int mode, int favType)
{
    Snapshot* snapshot = diff->getSnapshot();
    SnapshotEntry* cloud = other ? other->findChildEntry(local, false, false, false) : nullptr;
    // A cloud file of the same name is no partner for a folder, so the folder counts as new.
    if (cloud && cloud->isFile())
        cloud = nullptr;
    const QString checksum = calculateNewChecksum(snapshot->getRootPath(), local->getPath(false), snapshot);
    if (stop(snapshot))
        return;
    local->setChecksum(checksum);
    if (!cloud) {
        if (mode != 1)
            diff->addDiff(SnapshotDiffEntry::ADDED, local, *diff->getDiff(), true);
        return;
    }
    cloud->setChecksum(checksum);
    if (SnapshotEntry* stored = addSnapshotEntryToParent(snapshot, base, local, cloud))
        compareDirectoriesLocal(diff, stored, local, cloud, mode, favType);
}

// Compares one level of the disk (side) with the stored tree (base); base and other, the cloud
// folder, may be null. The first pass finds updates, missing items and renamed folders, the second
// finds new and moved items, and the last one settles the missing ones against the cloud. The
// order matters: a file can be recognised as moved only when the first pass has listed what is
// missing.
void AnalyzeFolderDB::compareDirectoriesLocal(
    SnapshotDiff* diff, SnapshotEntry* base, SnapshotEntry* side, SnapshotEntry* other, int mode, int favType)
{
    const Run run(this);
    Snapshot* snapshot = diff->getSnapshot();
    if (stop(snapshot) || !side)
        return;
    WorkingLists lists;
    const QString rootPath = snapshot->getRootPath();
    const QString sidePath = side->getPath(false);
    // With favType 1 outside mode 1, an item missing on disk just loses its stored record; no
    // deletion or rename is made of it.
    const bool restricted = favType == 1 && mode != 1;

    for (int i = 0; base && i < base->getChildCount(); ++i) {
        SnapshotEntry* stored = base->getChild(i);
        if (stop(snapshot))
            return;
        // A skipped record takes no part in the comparison. It goes only when the disk and the
        // cloud have both lost the item; with no cloud folder to ask, it stays.
        if (stored->isSkipped()) {
            if (side->findChildEntry(stored, false, false, false))
                continue;
            if (other && !other->findChildEntry(stored, false, false, false)) {
                qDebug().noquote() << "compareDirectoriesLocal->Skip file (& Remove): " + stored->getPath(false);
                removeSnapshotEntryFromParent(snapshot, base, stored);
                --i;
            } else {
                qDebug().noquote() << "compareDirectoriesLocal->Skip file: " + stored->getPath(false);
            }
            continue;
        }
        // Records that cannot be compared are dropped before any lookup. In mode -1 these are
        // entries without a folder id or checksum; in the other modes as well, files without a
        // document id, entries lacking one of their two names and partial downloads.
        const char* dropReason = nullptr;
        if (mode == -1 && (stored->getVellumoFolderId().isEmpty() || stored->getChecksum().isEmpty()))
            dropReason = "LOCAL REMOVECHILD folder no checksum";
        else if (stored->isFile() && stored->getVellumoDocumentId().isEmpty())
            dropReason = "LOCAL REMOVECHILD file no id";
        else if (stored->getName().isEmpty() || stored->getVellumoName().isEmpty()
            || SnapshotDiff::isPartialDownloadName(stored->getName()))
            dropReason = "LOCAL REMOVECHILD no name";
        if (dropReason) {
            qDebug().noquote() << dropReason;
            removeSnapshotEntryFromParent(snapshot, base, stored);
            --i;
            continue;
        }
        progress(diff, sidePath, stored->getName());
        if (stop(snapshot))
            return;
        SnapshotEntry* local = side->findChildEntry(stored, false, false, false);
        if (local) {
            // Tells the second pass that progress was already reported for this item.
            local->setHandled(true);
            if (!stored->isFile()) {
                SnapshotEntry* cloud = other ? other->findChildEntry(stored, false, false, false) : nullptr;
                compareDirectoriesLocal(diff, stored, local, cloud, mode, favType);
            } else if (mode != 1 && !SnapshotDiff::isUnchanged(stored, local)) {
                diff->addDiff(SnapshotDiffEntry::UPDATED, local, *diff->getDiff(), false);
            }
            continue;
        }
        if (stored->isFile()) {
            if (restricted) {
                removeSnapshotEntryFromParent(snapshot, base, stored);
                --i;
            } else {
                // The deletion waits, because the second pass may find the same content under
                // another name and make a rename of it.
                diff->addDiff(SnapshotDiffEntry::DELETED, stored, lists.deleted, false);
            }
            continue;
        }
        // A stored folder that is missing by name may have been renamed on disk, so a folder with
        // its checksum is looked for on the same level.
        SnapshotEntry* sameFolder = folderWithChecksum(diff, side, stored->getChecksum());
        if (m_stopped)
            return;
        if (!sameFolder) {
            if (restricted) {
                removeSnapshotEntryFromParent(snapshot, base, stored);
                --i;
            } else {
                qDebug().noquote() << "DELETED FOLDER: " + rootPath + "/" + stored->getPath(false);
                diff->addDiff(SnapshotDiffEntry::DELETED, stored, lists.deleted, false);
            }
            continue;
        }
        // The folder found has a stored record of its own, so it is not this one under a new name.
        // This record is left as it is.
        if (SnapshotEntry* sibling = base->findChildEntry(sameFolder, false, false, false)) {
            qDebug().noquote() << "Folder same checksum: " + sibling->getName() + " == " + stored->getName();
            continue;
        }
        progress(diff, sidePath, stored->getName());
        if (stop(snapshot))
            return;
        SnapshotEntry* cloud = other ? other->findChildEntry(stored, false, false, false) : nullptr;
        // The cloud lacks the old name, so there is nothing to rename there. The record goes, and
        // the second pass can take the folder on disk as a new one.
        if (!cloud) {
            qDebug().noquote() << "LOCAL REMOVECHILD NOT ORDINARY RENAME";
            removeSnapshotEntryFromParent(snapshot, base, stored);
            --i;
            continue;
        }
        // Stored A is now B on disk. With no B in the cloud, A is listed as a rename to B. With a
        // B there the rename would collide, so A is listed as deleted and the second pass joins
        // the folder on disk with the cloud's B.
        const bool taken = other->findChildEntry(sameFolder, false, false, false) != nullptr;
        if (restricted) {
            removeSnapshotEntryFromParent(snapshot, base, stored);
            --i;
        } else if (!taken) {
            stored->setNewName(sameFolder->getName());
            diff->addDiff(SnapshotDiffEntry::RENAME, stored, lists.renamed, false);
            compareDirectoriesLocal(diff, stored, sameFolder, cloud, mode, favType);
        } else {
            qDebug().noquote() << "DELETE FOLDER: " + rootPath + "/" + stored->getPath(false);
            diff->addDiff(SnapshotDiffEntry::DELETED, stored, lists.deleted, false);
        }
    }

    if (stop(snapshot))
        return;
    for (int j = 0; j < side->getChildCount(); ++j) {
        SnapshotEntry* local = side->getChild(j);
        if (stop(snapshot))
            return;
        if (!local->isFile()) {
            local->setHandled(false);
            progress(diff, sidePath, local->getName());
            if (stop(snapshot))
                return;
            SnapshotEntry* byName = base ? base->findChildEntry(local, false, false, false) : nullptr;
            // A folder found by name with the same checksum is found by checksum too, whatever the scan would
            // meet first: the scan of the whole level is only needed when the two differ.
            SnapshotEntry* byChecksum
                = byName && SnapshotDiff::sameChecksum(byName->getChecksum(), local->getChecksum()) ? byName
                : base ? folderWithChecksum(diff, base, local->getChecksum())
                       : nullptr;
            // folderWithChecksum() returns null after a stop, which would read as a new folder
            // below.
            if (m_stopped)
                return;
            // Found neither by name nor by checksum, the folder is new. Found by checksum alone,
            // it is a renamed one. Found by name alone, it is the known folder with another
            // checksum, which the record takes over. Found both ways, nothing is left to do, as
            // the first pass has walked it.
            if (!byName && !byChecksum) {
                newLocalFolder(diff, base, local, other, mode, favType);
                if (m_stopped)
                    return;
            } else if (byChecksum && !byName) {
                // The first pass put the new name on the renamed record. A waiting rename to this
                // folder's name settles the case, and the item moves on to the diff.
                bool renamed = false;
                for (int k = 0; k < lists.renamed.size(); ++k) {
                    SnapshotEntry* entry = lists.renamed.at(k)->getEntry();
                    if (entry && entry->getNewName() == local->getName()) {
                        diff->getDiff()->append(lists.renamed.takeAt(k));
                        renamed = true;
                        break;
                    }
                }
                if (renamed)
                    continue;
                if (!other) {
                    qDebug().noquote() << "foundWithChecksumInOld != 0, but not rename, wooot?";
                } else if (other->findChildEntry(byChecksum, false, false, false)) {
                    // The record with this checksum still exists in the cloud under its own name,
                    // and no rename leads to this folder, for instance because the cloud already
                    // has its new name. It is handled as new, which joins it with a cloud folder
                    // of that name.
                    newLocalFolder(diff, base, local, other, mode, favType);
                    if (m_stopped)
                        return;
                }
            } else if (byName && !byChecksum) {
                byName->setChecksum(local->getChecksum());
            }
            continue;
        }

        if (!local->isHandled())
            progress(diff, sidePath, local->getName());
        // The mark has done its work for this walk; a later walk over the same tree starts clean.
        local->setHandled(false);
        if (stop(snapshot))
            return;
        // Leftovers of unfinished downloads are cleared away and leave the local tree before
        // anything could list them as additions.
        if (SnapshotDiff::isPartialDownloadName(local->getName())) {
            SnapshotDiff::removePartialDownload(rootPath, local->getPath(false));
            side->removeChild(local);
            --j;
            continue;
        }
        // A file with a record of the same name was judged in the first pass.
        if (base && base->findChildEntry(local, false, false, false))
            continue;

        bool moved = false;
        // A move needs a missing entry to pair with, so without one the file is not read here. If
        // a.txt is missing and the new b.txt has its checksum, the waiting deletion is replaced by
        // a rename from a.txt to b.txt.
        if (!lists.deleted.isEmpty()) {
            const QString checksum = calculateNewChecksum(rootPath, local->getPath(false), snapshot);
            if (stop(snapshot))
                return;
            local->setChecksum(checksum);
            for (int k = 0; k < lists.deleted.size(); ++k) {
                if (stop(snapshot))
                    return;
                SnapshotEntry* stored = lists.deleted.at(k)->getEntry();
                if (!stored || !SnapshotDiff::sameChecksum(stored->getChecksum(), checksum))
                    continue;
                // The entry is still on disk under its old name, or under a new name given to it
                // earlier, so it is not free to become this file.
                if (side->findChildEntry(stored, false, false, false)
                    || (!stored->getNewName().isEmpty() && side->findChildEntry(stored, true, false, false)))
                    continue;
                // The rename is to be carried out in the cloud, so the old name must still exist
                // there.
                if (!other || !other->findChildEntry(stored, false, false, false))
                    continue;
                stored->setNewName(local->getName());
                diff->addDiff(SnapshotDiffEntry::RENAME, stored, lists.renamed, false);
                stored->setSkip(false);
                // The rename takes the place of the deletion; left in the list, the deletion would
                // be listed too.
                delete lists.deleted.takeAt(k);
                moved = true;
                break;
            }
        }
        if (moved)
            continue;

        SnapshotEntry* cloud = other ? other->findChildEntry(local, false, false, false) : nullptr;
        if (!cloud || !cloud->isFile()) {
            if (mode != 1)
                diff->addDiff(SnapshotDiffEntry::ADDED, local, *diff->getDiff(), true);
            continue;
        }
        // The name is on disk and in the cloud but not recorded, so the checksums decide. Equal
        // content is recorded as in step. Different content is an addition, except in mode 1,
        // where the pair is recorded as long as both checksums are known.
        const QString checksum = calculateNewChecksum(rootPath, local->getPath(false), snapshot);
        if (stop(snapshot))
            return;
        local->setChecksum(checksum);
        const bool same = SnapshotDiff::sameChecksum(checksum, cloud->getChecksum());
        if (!same && mode != 1)
            diff->addDiff(SnapshotDiffEntry::ADDED, local, *diff->getDiff(), true);
        else if (same
            || (SnapshotDiff::isKnownChecksum(cloud->getChecksum()) && SnapshotDiff::isKnownChecksum(checksum)))
            addSnapshotEntryToParent(snapshot, base, local, cloud);
        else
            // Content nobody could read is no proof that the two sides agree.
            qDebug().noquote() << "compareDirectoriesLocal: unknown checksum, not recorded: " + local->getPath(false);
    }

    if (stop(snapshot))
        return;
    // Looked up by ids, so an item that was renamed in the cloud still counts as present there.
    std::unique_ptr<CloudIdIndex> otherIds(other ? new CloudIdIndex(other) : nullptr);
    while (!lists.deleted.isEmpty()) {
        if (stop(snapshot))
            return;
        std::unique_ptr<SnapshotDiffEntry> gone(lists.deleted.takeFirst());
        SnapshotEntry* stored = gone->getEntry();
        // With no cloud folder there is nothing left to delete on that side, and the waiting entry
        // is just freed.
        if (!other || !stored)
            continue;
        if (!otherIds->find(stored)) {
            if (base) {
                qDebug().noquote() << "LOCAL REMOVECHILD NOT ORDINARY RENAME";
                removeSnapshotEntryFromParent(snapshot, base, stored);
                gone->setEntry(nullptr);
            }
            continue;
        }
        // In mode 1 a deletion on disk does not reach the diff and the record is dropped instead.
        // With favType 2 it is listed even then.
        if (favType == 2 || mode != 1 || !base) {
            diff->addDiff(SnapshotDiffEntry::DELETED, stored, *diff->getDiff(), false);
        } else {
            qDebug().noquote() << "LOCAL REMOVECHILD FAVORITE FOLDER";
            removeSnapshotEntryFromParent(snapshot, base, stored);
        }
    }
    doDelRenDiffQueueFix(*diff->getDiff(), lists.deleted, lists.renamed, snapshot);
}

// Moves the waiting items to the target, the deletions before the renames, each in list order.
// Each item changes owner singly, so after a stop the rest stays in the working lists and is freed
// with them, and nothing is freed twice.
void AnalyzeFolderDB::doDelRenDiffQueueFix(QList<SnapshotDiffEntry*>& target, QList<SnapshotDiffEntry*>& deletedList,
    QList<SnapshotDiffEntry*>& renameList, Snapshot* snapshot)
{
    while (!deletedList.isEmpty()) {
        if (stop(snapshot))
            return;
        target.append(deletedList.takeFirst());
    }
    while (!renameList.isEmpty()) {
        if (stop(snapshot))
            return;
        target.append(renameList.takeFirst());
    }
}

SnapshotEntry* AnalyzeFolderDB::addSnapshotEntryToParent(
    Snapshot* snapshot, SnapshotEntry* parent, SnapshotEntry* local, SnapshotEntry* cloud)
{
    return SnapshotDiff::recordEntry(snapshot, parent, local, cloud);
}

// The other children move up when one is taken out, so a loop over the parent has to step its
// index back after the call.
void AnalyzeFolderDB::removeSnapshotEntryFromParent(Snapshot* snapshot, SnapshotEntry* parent, SnapshotEntry* entry)
{
    // Differences found earlier in the same analysis may still point into the subtree (the local diff is
    // built before the cloud walk drops entries): it leaves the tree now and memory when the analysis ends.
    if (SnapshotEntry* taken = SnapshotDiff::detachEntry(snapshot, parent, entry))
        m_dropped.append(taken);
}

// Marks the span of an analysis. Nested spans, such as those of the recursive walks, are counted
// in m_runDepth and share the outermost one: the step from 0 to 1 clears the stop latch, and the
// step back to 0 frees the dropped entries.
AnalyzeFolderDB::Run::Run(AnalyzeFolderDB* db)
    : m_db(db)
{
    // A stop belongs to the analysis it ended, not to the worker: a later analysis starts unstopped.
    if (m_db->m_runDepth++ == 0)
        m_db->m_stopped = false;
}

AnalyzeFolderDB::Run::~Run()
{
    // An inner walk must not free anything, because its callers may hold differences that point to
    // the entries. The analyses declare their Run before their diffs, so it is destroyed after
    // them.
    if (--m_db->m_runDepth == 0)
        m_db->releaseDropped();
}

void AnalyzeFolderDB::releaseDropped()
{
    qDeleteAll(m_dropped);
    m_dropped.clear();
}

// Renames a file on disk and returns its new path relative to folder, or an empty string if
// nothing was renamed. The name used can differ from newName when that one is taken, so callers
// have to go by the result.
QString AnalyzeFolderDB::changeFileName(const QString& folder, const QString& file, const QString& newName)
{
    qDebug().noquote() << "ChangeFileName: Folder: " + folder + "file" + file + " to " + newName;
    // docs/a/b.txt splits into the name b.txt and the directory docs/a. A bare b.txt leaves the
    // directory part empty, which stands for the folder itself.
    const QStringList parts = file.split(QLatin1Char('/'));
    const QString oldName = parts.last();
    const QString subPath = parts.mid(0, parts.size() - 1).join(QLatin1Char('/'));
    qDebug().noquote() << "changeFileName:"
                       << "path: " + folder + "/" + subPath + " - oldname: " + oldName + " - newName: " + newName;
    // Both names are joined to the directory below, so both must be usable as a plain file name.
    if (!Utility::isSafeRemoteName(newName) || !Utility::isSafeRemoteName(oldName))
        return QString();
    const QString directory = SnapshotDiff::diskPath(folder, subPath);
    if (directory.isEmpty() || !QFileInfo(directory).isDir())
        return QString();
    const QString oldPath = directory + QLatin1Char('/') + oldName;
    QString used;
    for (int attempt = 0; attempt <= 10 && used.isEmpty(); ++attempt) {
        // QFile::rename() does not overwrite, so a taken name fails and the next one is tried:
        // report.txt, then report.txt - 1 and so on up to report.txt - 10, eleven attempts in all.
        const QString candidate = attempt == 0 ? newName : newName + QStringLiteral(" - %1").arg(attempt);
        if (QFile::rename(oldPath, directory + QLatin1Char('/') + candidate))
            used = candidate;
    }
    qDebug().noquote() << "Renamed: " + QString::fromLatin1(used.isEmpty() ? "false" : "true");
    if (used.isEmpty())
        return QString();
    return subPath.isEmpty() ? used : subPath + QLatin1Char('/') + used;
}

// --- the three-way analyses -------------------------------------------------------------------------------------

namespace {

// Ties a plan item to its three entries. A null item is accepted, because plan() returns null for
// a path it refuses and callers pass its result straight in.
void setEntries(SyncPlanItem* item, SnapshotEntry* stored, SnapshotEntry* local, SnapshotEntry* cloud)
{
    if (!item)
        return;
    item->setEntry(stored);
    item->setLocalEntry(local);
    item->setVellumoEntry(cloud);
}

// Chooses the side that is looked up by the stored entry's path in place of the given one: the
// local side for RemoteRename, the cloud side for LocalRename.
enum EntryForm { Plain, RemoteRename, LocalRename };

// The stored, local and cloud entries at a path; a rename looks its other side up under the stored entry's
// pending new name.
void standardEntries(SyncFolder* folder, SyncPlanItem* item, const QString& path, EntryForm form = Plain)
{
    if (!item)
        return;
    SnapshotEntry* stored = folder->getEntryByFilePath(path);
    Snapshot* local = folder->getLocalSnapshot();
    Snapshot* cloud = folder->getVellumoSnapshot();
    const QString localPath = stored && form == RemoteRename ? stored->getPath(false) : path;
    const QString cloudPath = stored && form == LocalRename ? stored->getPath(false) : path;
    setEntries(item, stored, local ? local->getEntryByFilePath(localPath) : nullptr,
        cloud ? cloud->getEntryByFilePath(cloudPath) : nullptr);
}

SnapshotEntry* cloudAt(SyncFolder* folder, const QString& path)
{
    Snapshot* cloud = folder->getVellumoSnapshot();
    return cloud ? cloud->getEntryByFilePath(path) : nullptr;
}

SnapshotEntry* localAt(SyncFolder* folder, const QString& path)
{
    Snapshot* local = folder->getLocalSnapshot();
    return local ? local->getEntryByFilePath(path) : nullptr;
}

// The cloud diff by path, first match in list order, kept in step with the entries the local pass takes out
// or moves, so pairing costs one lookup per local difference.
class DiffPathIndex {
public:
    explicit DiffPathIndex(SnapshotDiff* diff)
        : m_diff(diff)
    {
        for (SnapshotDiffEntry* entry : *diff->getDiff())
            m_byPath[entry->getPath()].append(entry);
    }
    SnapshotDiffEntry* find(const QString& path) const
    {
        // remove() can leave an empty list behind, which counts as not found.
        const auto it = m_byPath.constFind(path);
        return it == m_byPath.constEnd() || it->isEmpty() ? nullptr : it->first();
    }
    // Must be called while the entry still exists and has the path it was filed under, as that
    // path is the key.
    void remove(SnapshotDiffEntry* entry) { m_byPath[entry->getPath()].removeOne(entry); }
    // Refiles an entry whose path has already been changed, which is why the old one is passed in.
    // It is placed by its position in the diff: between entries at positions 2 and 7, one at
    // position 5 goes in the middle, so find() still returns the earliest.
    void repath(SnapshotDiffEntry* entry, const QString& oldPath)
    {
        m_byPath[oldPath].removeOne(entry);
        QList<SnapshotDiffEntry*>& list = m_byPath[entry->getPath()];
        const int position = m_diff->getDiff()->indexOf(entry);
        int at = 0;
        while (at < list.size() && m_diff->getDiff()->indexOf(list.at(at)) < position)
            ++at;
        list.insert(at, entry);
    }

private:
    // Borrowed; it must outlive the index.
    SnapshotDiff* m_diff;
    QHash<QString, QList<SnapshotDiffEntry*>> m_byPath;
};

// Clears the handled marks of a folder's children when a hotsync level ends, however it ends.
struct CloudMarkReset {
    SnapshotEntry* folder;
    // Set for a hotsync level only, because its walk leaves out the cloud pass that otherwise
    // clears the marks.
    bool active;
    ~CloudMarkReset()
    {
        if (!active || !folder)
            return;
        for (int i = 0; i < folder->getChildCount(); ++i)
            folder->getChild(i)->setHandled(false);
    }
};

} // namespace

// Checks what an analysis depends on before anything is changed: the folder, its three snapshots,
// the directory level if asked, and the local root. On a problem it logs the reason, sets
// m_refused for handle() and returns true, and the caller must then leave without planning.
bool AnalyzeFolderDB::refuse(SyncFolder* folder, const QString& dirLevel, bool withDirLevel)
{
    QString what;
    if (!folder)
        what = QStringLiteral("no folder");
    else if (!folder->getSnapshot())
        what = QStringLiteral("no stored snapshot");
    else if (!folder->getLocalSnapshot())
        what = QStringLiteral("no local snapshot");
    else if (!folder->getVellumoSnapshot())
        what = QStringLiteral("no cloud snapshot");
    if (what.isEmpty() && withDirLevel && !dirLevel.isEmpty()) {
        // The descent takes the parts as child names one by one. a//b yields an empty part and
        // ../b a parent reference, so both are refused. An empty level stands for the root and is
        // not split.
        for (const QString& part : dirLevel.split(QLatin1Char('/'))) {
            if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
                what
                    = QStringLiteral("the directory \"") + dirLevel + QStringLiteral("\" is not a clean relative path");
        }
    }
    if (what.isEmpty()) {
        // Reached only if no problem was found so far, so the snapshots read here are known to
        // exist.
        SnapshotEntry* storedRoot = folder->getSnapshot()->getRoot();
        QStringList names;
        for (int i = 0; i < storedRoot->getChildCount(); ++i)
            names << storedRoot->getChild(i)->getName();
        QString rootId = folder->getVellumoSnapshot()->getRoot()->getVellumoFolderId();
        if (rootId.isEmpty())
            rootId = storedRoot->getVellumoFolderId();
        what = LocalRootCheck::problem(folder->getPath(), folder->getName(), rootId, names);
    }
    if (what.isEmpty())
        return false;
    qWarning().noquote() << "AnalyzeFolderDB: folder \"" + (folder ? folder->getPath() : QString())
            + "\" not analysed: " + what;
    m_refused = true;
    return true;
}

// Adds one item to the folder's plan. The size matters for transfers only, the folder id for
// creating a local folder, and first for renames and folder creation. The result is null for a
// path outside the folder, so callers must cope with a missing item and take back a new name they
// have set for it.
SyncPlanItem* AnalyzeFolderDB::plan(
    SyncFolder* folder, int itemType, const QString& path, qint64 size, const QString& folderId, bool first)
{
    if (!Utility::isSafeLocalPath(folder->getPath(), path)) {
        qWarning().noquote() << "AnalyzeFolderDB: nothing planned for a path outside the folder: " + path;
        return nullptr;
    }
    switch (itemType) {
    case SyncPlanItem::Upload:
        return folder->addUpload(path, size);
    case SyncPlanItem::Download:
        return folder->addDownload(path, size);
    case SyncPlanItem::RemoveLocalFile:
        return folder->addRemoveLocalFile(path);
    case SyncPlanItem::RemoveRemoteFile:
        return folder->addRemoveRemoteFile(path);
    case SyncPlanItem::CreateLocalFolder:
        return folder->addCreateLocalFolder(path, folderId, first);
    case SyncPlanItem::CreateRemoteFolder:
        return folder->addCreateRemoteFolder(path, first);
    case SyncPlanItem::RemoveLocalFolder:
        return folder->addRemoveLocalFolder(path);
    case SyncPlanItem::RemoveRemoteFolder:
        return folder->addRemoveRemoteFolder(path);
    case SyncPlanItem::RenameRemoteFolder:
        return folder->addRenameRemoteFolder(path, first);
    case SyncPlanItem::RenameRemoteFile:
        return folder->addRenameRemoteFile(path, first);
    case SyncPlanItem::RenameLocalFile:
        return folder->addRenameLocalFile(path, first);
    case SyncPlanItem::RenameLocalFolder:
        return folder->addRenameLocalFolder(path, first);
    default:
        return nullptr;
    }
}

// Hashes a file that is about to be uploaded and keeps the result on its local entry. False means
// stopped and nothing else: an unreadable file gives true with an empty checksum.
bool AnalyzeFolderDB::checksumForUpload(SyncFolder* folder, SnapshotEntry* local)
{
    Snapshot* stored = folder->getSnapshot();
    const QString checksum = calculateNewChecksum(folder->getPath(), local->getPath(false), stored);
    if (stop(stored))
        return false;
    local->setChecksum(checksum);
    return true;
}

// Looks below a folder for something that exists on disk alone: a new item, a changed file, or a
// file where a folder was recorded or the reverse. Recorded items missing on disk do not count, as
// removing the folder cannot lose them. The search ends at the first find.
bool AnalyzeFolderDB::hasLocalWork(SnapshotEntry* stored, SnapshotEntry* local)
{
    for (int i = 0; i < local->getChildCount(); ++i) {
        SnapshotEntry* child = local->getChild(i);
        SnapshotEntry* known = stored->findChildEntry(child, false, false, false);
        if (!known || known->isFile() != child->isFile())
            return true;
        if (child->isFile() ? !SnapshotDiff::isUnchanged(known, child) : hasLocalWork(known, child))
            return true;
    }
    return false;
}

// Runs the full comparison, with the cloud's changes planned as well, inside one Run that covers
// the recursion.
void AnalyzeFolderDB::compareDirectories(
    SyncFolder* folder, SnapshotEntry* old, SnapshotEntry* local, SnapshotEntry* cloud)
{
    const Run run(this);
    walk(folder, old, local, cloud, false);
}

// Starts the walk with hotsync set. That holds for this level alone; the folders below get the
// full comparison.
void AnalyzeFolderDB::compareHotsyncDirectories(
    SyncFolder* folder, SnapshotEntry* old, SnapshotEntry* local, SnapshotEntry* cloud)
{
    const Run run(this);
    walk(folder, old, local, cloud, true);
}

// Compares one level of three trees; old, local or cloud may be null. Unusable cloud names are set
// aside first. Then the stored entries are matched with both sides, the leftover local children
// are taken as moved or new, the leftover cloud children as new, and unclaimed deletions come
// last. A handled mark tells a later pass that an item is settled, and that pass clears it. With
// hotsync set, cloud changes are not brought to the disk at this level.
void AnalyzeFolderDB::walk(
    SyncFolder* folder, SnapshotEntry* old, SnapshotEntry* local, SnapshotEntry* cloud, bool hotsync)
{
    Snapshot* snapshot = folder->getSnapshot();
    if (stop(snapshot))
        return;
    const int mode = folder->getFolderMode();
    const QString rootPath = folder->getPath();
    CloudMarkReset markReset { cloud, hotsync };
    CloudIdIndex cloudIds(cloud);
    // Stored entries missing on disk but present in the cloud. They are held back until the local
    // pass has had the chance to recognise them under a new name.
    QList<SnapshotEntry*> deletions;

    // A cloud name that cannot be a local name is left alone together with the entries it pairs with.
    QSet<SnapshotEntry*> leftAlone;
    std::unique_ptr<CloudIdIndex> oldIds;
    for (int k = 0; cloud && k < cloud->getChildCount(); ++k) {
        SnapshotEntry* c = cloud->getChild(k);
        if (Utility::isSafeRemoteName(c->getName()))
            continue;
        qWarning().noquote() << "compareDirectories: cloud name refused, left alone in \"" + cloud->getPath(false)
                + "\"";
        // The mark makes the cloud pass go by this child. Its stored partner is kept out through
        // leftAlone and its local partner through a mark of its own; otherwise they would look
        // deleted in the cloud.
        c->setHandled(true);
        if (!old)
            continue;
        if (!oldIds)
            oldIds.reset(new CloudIdIndex(old));
        // Paired by ids, as the unusable name cannot be expected on the other sides.
        if (SnapshotEntry* o = oldIds->find(c)) {
            leftAlone.insert(o);
            if (SnapshotEntry* l = local ? local->findChildEntry(o, false, false, false) : nullptr)
                l->setHandled(true);
        }
    }

    for (int i = 0; old && i < old->getChildCount(); ++i) {
        if (stop(snapshot))
            return;
        SnapshotEntry* o = old->getChild(i);
        if (leftAlone.contains(o))
            continue;
        // Kept while the disk or the cloud still has the item, and also when there is no cloud
        // folder to ask.
        if (o->isSkipped()) {
            if (local && local->findChildEntry(o, false, false, false))
                continue;
            if (!cloud || cloud->findChildEntry(o, false, false, true)) {
                qDebug().noquote() << "compareDirectories->Skip file: " + o->getPath(false);
                continue;
            }
            qDebug().noquote() << "compareDirectories->Skip file (& Remove): " + o->getPath(false);
            removeSnapshotEntryFromParent(snapshot, old, o);
            --i;
            continue;
        }
        // The local partner is found by name, the cloud partner by ids. A rename on disk therefore
        // shows up as a missing item, and a rename in the cloud as a pair whose names differ.
        SnapshotEntry* l = local ? local->findChildEntry(o, false, false, false) : nullptr;
        SnapshotEntry* c = cloudIds.find(o);
        if (!l && !c) {
            qDebug().noquote() << "compareDirectories: Neither right or left found: " + o->getName();
            removeSnapshotEntryFromParent(snapshot, old, o);
            --i;
            continue;
        }

        if (l && c) {
            l->setHandled(true);
            c->setHandled(true);
            const bool sameName = o->getVellumoName() == c->getName();
            if (!o->isFile()) {
                // At a hotsync level a folder renamed in the cloud keeps its local name and is
                // just walked.
                if (hotsync || sameName) {
                    walk(folder, o, l, c, false);
                    continue;
                }
                // The pending name is needed by the rename item. If plan() refuses the path no
                // rename will take place, so the name is taken back after the walk.
                o->setNewName(c->getName());
                SyncPlanItem* item = plan(folder, SyncPlanItem::RenameLocalFolder, c->getPath(false));
                setEntries(item, o, l, c);
                walk(folder, o, l, c, false);
                if (m_stopped)
                    return;
                if (!item)
                    o->setNewName(QString());
                continue;
            }
            const bool unchanged = SnapshotDiff::isUnchanged(o, l);
            if (hotsync || sameName) {
                // Changed on both sides, the file is a conflict; changed on disk alone, it is
                // uploaded; changed in the cloud alone, it is downloaded. A hotsync level does not
                // ask about the cloud, so there a file changed on both sides is uploaded.
                const bool same = SnapshotDiff::sameChecksum(o->getChecksum(), c->getChecksum());
                if (!hotsync && !unchanged && !same) {
                    folder->addConflict(l->getPath(false),
                        SnapshotDiff::conflictAnalysis(SnapshotDiffEntry::UPDATED, SnapshotDiffEntry::UPDATED));
                } else if (!unchanged) {
                    if (SyncPlanItem* item = plan(folder, SyncPlanItem::Upload, l->getPath(false), l->getSize())) {
                        if (!checksumForUpload(folder, l))
                            return;
                        qDebug().noquote() << "Local Updated addUpload " + l->getPath(false);
                        setEntries(item, o, l, c);
                    }
                } else if (!hotsync && !same) {
                    setEntries(plan(folder, SyncPlanItem::Download, c->getPath(false), c->getSize()), o, l, c);
                }
                continue;
            }
            // Renamed in the cloud and untouched on disk: the local file follows the new name.
            if (unchanged) {
                o->setNewName(c->getName());
                SyncPlanItem* item = plan(folder, SyncPlanItem::RenameLocalFile, c->getPath(false));
                setEntries(item, o, l, c);
                if (!item)
                    o->setNewName(QString());
                continue;
            }
            // Stored a.txt was edited on disk while the cloud renamed it to b.txt. The shared
            // record goes, b.txt is downloaded and a.txt is uploaded as a file of its own, so both
            // versions survive. The items carry no stored entry, since it has left the tree.
            removeSnapshotEntryFromParent(snapshot, old, o);
            --i;
            setEntries(plan(folder, SyncPlanItem::Download, c->getPath(false), c->getSize()), nullptr, nullptr, c);
            qDebug().noquote() << "Renamed->updated addUpload " + l->getPath(false);
            if (SyncPlanItem* item = plan(folder, SyncPlanItem::Upload, l->getPath(false), l->getSize())) {
                if (!checksumForUpload(folder, l))
                    return;
                setEntries(item, nullptr, l, nullptr);
            }
            continue;
        }

        if (l) {
            l->setHandled(true);
            if (!o->isFile()) {
                if (hotsync)
                    continue;
                // Local work below a folder the cloud lost is the user's: never remove it unseen.
                if (hasLocalWork(o, l)) {
                    qDebug().noquote() << "compareDirectories: folder gone from the cloud keeps local changes: "
                            + l->getPath(false);
                    folder->addConflict(l->getPath(false),
                        SnapshotDiff::conflictAnalysis(SnapshotDiffEntry::UPDATED, SnapshotDiffEntry::DELETED));
                } else {
                    setEntries(plan(folder, SyncPlanItem::RemoveLocalFolder, l->getPath(false)), o, l, nullptr);
                }
                continue;
            }
            // In mode 0 the copy on disk counts. With the record gone and the mark cleared, the
            // local pass meets the file as a new one and uploads it if the cloud has nothing of
            // that name.
            if (mode == 0) {
                l->setHandled(false);
                qDebug().noquote() << "compareDirectories: Folder is backup/upload, oldChild removed";
                removeSnapshotEntryFromParent(snapshot, old, o);
                --i;
                continue;
            }
            // An untouched file follows its deletion in the cloud, except at a hotsync level,
            // where it stays. A file changed since the last agreement is uploaded again instead of
            // being lost.
            if (SnapshotDiff::isUnchanged(o, l)) {
                if (!hotsync)
                    setEntries(plan(folder, SyncPlanItem::RemoveLocalFile, l->getPath(false)), o, l, nullptr);
                continue;
            }
            if (SyncPlanItem* item = plan(folder, SyncPlanItem::Upload, l->getPath(false), l->getSize())) {
                if (!checksumForUpload(folder, l))
                    return;
                qDebug().noquote() << "Removed->updated addUpload " + l->getPath(false);
                setEntries(item, o, l, nullptr);
            }
            continue;
        }

        c->setHandled(true);
        if (!o->isFile()) {
            deletions.append(o);
            continue;
        }
        // The counterpart of mode 0 above: the record goes and the cloud pass fetches the file as
        // a new one. Not at a hotsync level, where no cloud pass follows.
        if (mode == 1 && !hotsync) {
            c->setHandled(false);
            qDebug().noquote() << "compareDirectories: Folder is Recover/download, oldChild removed";
            removeSnapshotEntryFromParent(snapshot, old, o);
            --i;
            continue;
        }
        // The deletion is passed on only if the cloud still has the recorded content. Otherwise
        // the cleared mark leaves the file to the cloud pass, which can download the changed
        // version.
        if (SnapshotDiff::sameChecksum(o->getChecksum(), c->getChecksum()))
            deletions.append(o);
        else
            c->setHandled(false);
    }

    const int localCount = local ? local->getChildCount() : 0;
    for (int j = 0; j < localCount; ++j) {
        if (stop(snapshot))
            return;
        SnapshotEntry* l = local->getChild(j);
        // Kept across the candidates, so a readable item is not hashed anew for each deletion. For
        // a folder, createdKnown tells an empty result from one not yet asked for.
        QString fileChecksum;
        QString created;
        bool createdKnown = false;
        // If the cloud already has an item with the new name, a rename there would collide, so no
        // moved entry is looked for.
        const bool nameInCloud = cloud && cloud->findChildEntry(l, false, false, false);
        for (int d = 0; d < deletions.size() && !l->isHandled() && !nameInCloud; ++d) {
            SnapshotEntry* gone = deletions.at(d);
            if (gone->isFile() != l->isFile())
                continue;
            if (l->isFile()) {
                // Asked first, so that the file is read only for a likely candidate.
                if (!SnapshotDiff::isUnchanged(gone, l))
                    continue;
                if (fileChecksum.isEmpty()) {
                    fileChecksum = calculateNewChecksum(rootPath, l->getPath(false), snapshot);
                    if (stop(snapshot))
                        return;
                }
                if (!SnapshotDiff::sameChecksum(gone->getChecksum(), fileChecksum))
                    continue;
                // The entry is no longer a deletion: a.txt that is now b.txt with the same content
                // becomes one rename in the cloud instead of a removal and an upload. The loop is
                // left afterwards, so taking out an element upsets no index.
                deletions.removeAt(d);
                gone->setNewName(l->getName());
                gone->setSkip(false);
                SyncPlanItem* item = plan(folder, SyncPlanItem::RenameRemoteFile, gone->getPath(true));
                setEntries(item, gone, l, cloudIds.find(gone));
                if (!item)
                    gone->setNewName(QString());
                l->setHandled(true);
                break;
            }
            if (!createdKnown) {
                created = calculateNewChecksum(rootPath, l->getPath(false), snapshot);
                if (stop(snapshot))
                    return;
                createdKnown = true;
            }
            if (!SnapshotDiff::sameChecksum(gone->getChecksum(), created))
                continue;
            deletions.removeAt(d);
            gone->setNewName(l->getName());
            SnapshotEntry* movedCloud = cloudIds.find(gone);
            SyncPlanItem* item = plan(folder, SyncPlanItem::RenameRemoteFolder, gone->getPath(false));
            setEntries(item, gone, l, movedCloud);
            // The cloud folder bears the local name during the walk, so that cloud paths built
            // below it come out under the new folder name. The real name is put back even after a
            // stop.
            const QString cloudName = movedCloud ? movedCloud->getName() : QString();
            if (movedCloud)
                movedCloud->setName(l->getName());
            l->setHandled(true);
            walk(folder, gone, l, movedCloud, false);
            if (movedCloud)
                movedCloud->setName(cloudName);
            if (m_stopped)
                return;
            if (!item)
                gone->setNewName(QString());
            break;
        }

        // Settled earlier, by the stored pass or as a move just now; clearing the mark leaves the
        // tree ready for a later walk.
        if (l->isHandled()) {
            l->setHandled(false);
            continue;
        }
        SnapshotEntry* c2 = cloud ? cloud->findChildEntry(l, false, false, false) : nullptr;
        if (l->getChecksum().isEmpty()) {
            const QString checksum = calculateNewChecksum(rootPath, l->getPath(false), snapshot);
            if (stop(snapshot))
                return;
            l->setChecksum(checksum);
        }
        if (c2) {
            c2->setHandled(true);
            // Same name but different content: the local version goes up. Equal files, and local
            // folders, are taken as agreed, and where a stored folder exists a record is made so
            // that the next analysis starts from it.
            if (l->isFile() && !SnapshotDiff::sameChecksum(l->getChecksum(), c2->getChecksum())) {
                SnapshotEntry* stored = hotsync && old ? old->findChildEntry(l, false, false, false) : nullptr;
                setEntries(plan(folder, SyncPlanItem::Upload, l->getPath(false), l->getSize()), stored, l, c2);
            } else if (old) {
                // A file's record takes its size and time from the disk, while the cloud's values
                // go into fields of their own below, because each side is later compared with its
                // own.
                auto* agreed = l->isFile() ? new SnapshotEntry(old, l->getName(), l->getSize(), l->getModified())
                                           : new SnapshotEntry(old, l->getName(), l->getName());
                agreed->setVellumoFolderId(c2->getVellumoFolderId());
                agreed->setVellumoDocumentId(c2->getVellumoDocumentId());
                agreed->setVellumoSize(c2->getSize());
                agreed->setVellumoModified(c2->getModified());
                agreed->setVellumoName(c2->getName());
                agreed->setChecksum(l->getChecksum());
                old->addChild(agreed);
                SnapshotDiff::countFile(snapshot, agreed, 1);
                // A new record has no stored children yet, so what lies below is matched by name
                // in the local pass and recorded there.
                if (!l->isFile())
                    walk(folder, agreed, l, c2, false);
            } else {
                // No stored directory to record the agreement in: the next analysis records it.
                qDebug().noquote() << "compareDirectories: already in the cloud, not recorded: " + l->getPath(false);
                if (!l->isFile())
                    walk(folder, nullptr, l, c2, false);
            }
        } else if (l->isFile()) {
            setEntries(plan(folder, SyncPlanItem::Upload, l->getPath(false), l->getSize()), nullptr, l, nullptr);
        } else {
            // Planned ahead of the walk, so the folder comes before its contents in the order of
            // planning.
            setEntries(plan(folder, SyncPlanItem::CreateRemoteFolder, l->getPath(false)), nullptr, l, nullptr);
            walk(folder, nullptr, l, nullptr, false);
        }
        if (m_stopped)
            return;
        l->setHandled(false);
    }

    // A marked child has been settled and just loses its mark; the others are unknown to the disk
    // and the stored tree and are brought in. A hotsync level leaves this out, and CloudMarkReset
    // clears the marks there.
    for (int k = 0; !hotsync && cloud && k < cloud->getChildCount(); ++k) {
        if (stop(snapshot))
            return;
        SnapshotEntry* c = cloud->getChild(k);
        if (c->isHandled()) {
            c->setHandled(false);
            continue;
        }
        // A cloud entry without a folder id leaves the tree without being planned.
        if (c->getVellumoFolderId().isEmpty()) {
            cloud->removeChild(c);
            --k;
            continue;
        }
        if (c->isFile()) {
            setEntries(plan(folder, SyncPlanItem::Download, c->getPath(false), c->getSize()), nullptr, nullptr, c);
        } else {
            setEntries(plan(folder, SyncPlanItem::CreateLocalFolder, c->getPath(false), 0, c->getVellumoFolderId()),
                nullptr, nullptr, c);
            walk(folder, nullptr, nullptr, c, false);
            if (m_stopped)
                return;
        }
        c->setHandled(false);
    }

    std::unique_ptr<CloudIdIndex> cloudNow;
    // Comes last, because only now is it certain that no local item is one of these entries under
    // a new name.
    while (!deletions.isEmpty()) {
        if (stop(snapshot))
            return;
        SnapshotEntry* gone = deletions.takeFirst();
        if (gone->isFile()) {
            setEntries(plan(folder, SyncPlanItem::RemoveRemoteFile, gone->getPath(false)), gone, cloud, nullptr);
            continue;
        }
        SyncPlanItem* item = plan(folder, SyncPlanItem::RemoveRemoteFolder, gone->getPath(false));
        // Nothing is planned below a folder whose own removal was refused.
        if (!item)
            continue;
        setEntries(item, gone, cloud, nullptr);
        // Phase 3 may have taken children out of the cloud folder: look the counterpart up afresh.
        if (!cloudNow)
            cloudNow.reset(new CloudIdIndex(cloud));
        // Walked without a local folder, so the files below are judged one by one: outside mode 1,
        // a cloud file still equal to its record is planned for removal, while one with other
        // content is downloaded.
        walk(folder, gone, nullptr, cloudNow->find(gone), false);
        if (m_stopped)
            return;
    }
}

// Compares the whole folder in one walk. The result tells whether the analysis was stopped, not
// whether it succeeded: a refusal returns false just like a normal end and shows in m_refused.
bool AnalyzeFolderDB::AnalyzeModernSyncFolder(SyncFolder* folder)
{
    const Run run(this);
    if (refuse(folder, QString(), false))
        return false;
    Snapshot* stored = folder->getSnapshot();
    if (stop(stored))
        return true;
    SnapshotEntry* cloudRoot = folder->getVellumoSnapshot()->getRoot();
    stored->getRoot()->setVellumoFolderId(cloudRoot->getVellumoFolderId());
    compareDirectories(folder, stored->getRoot(), folder->getLocalSnapshot()->getRoot(), cloudRoot);
    return stop(stored);
}

// Compares the folder from one directory on, or from the root if dirLevel is empty. As in
// AnalyzeModernSyncFolder(), true means stopped.
bool AnalyzeFolderDB::AnalyzeModernHotsyncFolder(SyncFolder* folder, const QString& dirLevel)
{
    const Run run(this);
    if (refuse(folder, dirLevel, true))
        return false;
    Snapshot* stored = folder->getSnapshot();
    if (stop(stored))
        return true;
    SnapshotEntry* old = stored->getRoot();
    SnapshotEntry* local = folder->getLocalSnapshot()->getRoot();
    SnapshotEntry* cloud = folder->getVellumoSnapshot()->getRoot();
    old->setVellumoFolderId(cloud->getVellumoFolderId());
    if (!dirLevel.isEmpty()) {
        // All three trees go down together. For docs/a, a tree that lacks docs yields null from
        // there on, and the walk accepts that as a side with nothing in it.
        for (const QString& part : dirLevel.split(QLatin1Char('/'))) {
            old = old ? old->findChildEntry(part, false) : nullptr;
            local = local ? local->findChildEntry(part, false) : nullptr;
            cloud = cloud ? cloud->findChildEntry(part, true) : nullptr;
        }
    }
    compareHotsyncDirectories(folder, old, local, cloud);
    if (stop(stored))
        return true;
    folder->dumpItemQueue();
    return false;
}

// Plans towards the cloud only: the local diff is built and its entries become uploads, folder
// creations, removals and renames there. Changes made in the cloud are not looked for.
void AnalyzeFolderDB::AnalyzeHotsyncFolder(SyncFolder* folder, SyncPlanItem* item)
{
    const Run run(this);
    Q_UNUSED(item)
    if (refuse(folder, QString(), false))
        return;
    Snapshot* stored = folder->getSnapshot();
    if (stop(stored))
        return;
    Snapshot* cloud = folder->getVellumoSnapshot();
    stored->getRoot()->setVellumoFolderId(cloud->getRoot()->getVellumoFolderId());
    std::unique_ptr<SnapshotDiff> diff(
        runDiff(stored, folder->getLocalSnapshot(), cloud, false, folder->getFolderMode(), folder->getFavoriteType()));
    if (stop(stored))
        return;
    qDebug().noquote() << "Diffs in folder: " + folder->getPath();
    qDebug().noquote() << "Dumping local diff";
    diff->dump();
    while (!diff->isEmpty()) {
        if (stop(stored))
            return;
        // Each entry leaves the diff here and is freed at the end of its turn, also when a stop
        // returns from the middle of it.
        std::unique_ptr<SnapshotDiffEntry> e(diff->takeFirstEntry());
        const QString& path = e->getPath();
        switch (e->getAction()) {
        case SnapshotDiffEntry::ADDED:
        case SnapshotDiffEntry::UPDATED:
            if (!e->isFile()) {
                plan(folder, SyncPlanItem::CreateRemoteFolder, path);
            } else if (SyncPlanItem* upload = plan(folder, SyncPlanItem::Upload, path, e->getSize())) {
                const QString checksum = calculateNewChecksum(folder->getPath(), path, stored);
                if (stop(stored))
                    return;
                if (SnapshotEntry* local = localAt(folder, path))
                    local->setChecksum(checksum);
                standardEntries(folder, upload, path);
                upload->setChecksum(checksum);
            }
            break;
        case SnapshotDiffEntry::DELETED:
            standardEntries(folder,
                plan(folder, e->isFile() ? SyncPlanItem::RemoveRemoteFile : SyncPlanItem::RemoveRemoteFolder, path),
                path);
            break;
        case SnapshotDiffEntry::RENAME:
            standardEntries(folder,
                e->isFile() ? plan(folder, SyncPlanItem::RenameRemoteFile, path)
                            : plan(folder, SyncPlanItem::RenameRemoteFolder, path, 0, QString(), true),
                path, RemoteRename);
            break;
        default:
            break;
        }
    }
}

// Compares both sides through two diffs. Each local difference is looked up by path among those of
// the cloud. A pair is decided by both actions together, while a lone local difference is passed
// on as the mode and the remove mode allow. Cloud differences that found no partner are handled at
// the end.
void AnalyzeFolderDB::AnalyzeSyncFolder(SyncFolder* folder)
{
    const Run run(this);
    if (refuse(folder, QString(), false))
        return;
    Snapshot* stored = folder->getSnapshot();
    if (stop(stored))
        return;
    Snapshot* local = folder->getLocalSnapshot();
    Snapshot* cloud = folder->getVellumoSnapshot();
    // Has to be done before the diffs are built: the remote walk hands a folder's id on to its
    // stored files and then looks them up by ids.
    stored->getRoot()->setVellumoFolderId(cloud->getRoot()->getVellumoFolderId());
    const int mode = folder->getFolderMode();
    const bool removeMode = folder->getRemoveMode();
    // Both walks change the stored tree, so the second one already sees the records that the first
    // has added or dropped.
    std::unique_ptr<SnapshotDiff> localDiff(runDiff(stored, local, cloud, false, mode, folder->getFavoriteType()));
    // The favourite type is a plain -1 here, since runDiff() hands it to the local walk only.
    std::unique_ptr<SnapshotDiff> cloudDiff(runDiff(stored, cloud, local, true, mode, -1));
    if (stop(stored))
        return;
    qDebug().noquote() << "Diffs for folder: " + folder->getPath();

    // The upload procedure; false when the analysis was stopped.
    auto upload = [&](SnapshotDiffEntry* e) {
        SyncPlanItem* item = plan(folder, SyncPlanItem::Upload, e->getPath(), e->getSize());
        // A refused path is not a stop; true lets the loops go on to the next difference.
        if (!item)
            return true;
        const QString checksum = calculateNewChecksum(folder->getPath(), e->getPath(), stored);
        if (stop(stored))
            return false;
        if (SnapshotEntry* entry = localAt(folder, e->getPath()))
            entry->setChecksum(checksum);
        standardEntries(folder, item, e->getPath());
        item->setChecksum(checksum);
        return true;
    };
    // A deletion on disk reaches the cloud only in remove mode and outside mode 1. In the other
    // cases the item is brought back from the cloud.
    const bool removesRemotely = removeMode && mode != 1;

    DiffPathIndex cloudPaths(cloudDiff.get());
    while (!localDiff->isEmpty()) {
        if (stop(stored))
            return;
        std::unique_ptr<SnapshotDiffEntry> e(localDiff->takeFirstEntry());
        // A copy, because a clash of kinds below can change the entry's path while the old one is
        // still needed.
        const QString path = e->getPath();
        QString lookup = path;
        // The cloud diff goes by the names used in the cloud. If the record for docs/a.txt has
        // b.txt as its cloud name, docs/b.txt is looked up. A top-level name has no slash, so the
        // folder part comes out empty.
        if (SnapshotEntry* known = folder->getEntryByFilePath(path)) {
            if (!known->getVellumoName().isEmpty() && known->getVellumoName() != known->getName())
                lookup = path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + known->getVellumoName();
        }
        SnapshotDiffEntry* ce = cloudPaths.find(lookup);
        bool unmatched = ce == nullptr;

        // A folder on disk and a cloud file share the path. For notes, the cloud file is renamed
        // to notes.file and its difference stays in the cloud list under that path, while the
        // folder goes on as unmatched and is created in the cloud. Paths with a dot are left out
        // of this.
        if (ce && ce->isFile() && !e->isFile() && !ce->getPath().contains(QLatin1Char('.')) && ce->getEntry()) {
            qWarning().noquote() << "File and folder conflict: Folder: " + path;
            qWarning().noquote() << "File and folder conflict: File: " + ce->getPath();
            SnapshotEntry* cloudFile = ce->getEntry();
            const QString newPath = path + QStringLiteral(".file");
            const QString newName = cloudFile->getName() + QStringLiteral(".file");
            // The index has the entry filed under this path, so it is kept for repath().
            const QString oldPath = ce->getPath();
            ce->setPath(newPath, ce->getType());
            cloudPaths.repath(ce, oldPath);
            // Planned while the cloud entry still has its old name; the tree gets the new one
            // further down.
            plan(folder, SyncPlanItem::RenameRemoteFile, cloudFile->getPath(true), 0, QString(), true);
            SnapshotEntry* record = folder->getEntryByFilePath(newPath);
            if (!record) {
                // The store counts its files and bytes; the category is ours to keep in step.
                record = folder->addEntry(newPath, cloudFile->getSize(), cloudFile->getModified());
                stored->setFileCategorySize(record->getFileCategory(),
                    stored->getFileCategorySize(record->getFileCategory()) + record->getSize());
            }
            record->setVellumoDocumentId(cloudFile->getVellumoDocumentId());
            record->setVellumoFolderId(cloudFile->getVellumoFolderId());
            record->setVellumoName(cloudFile->getName());
            record->setNewName(newName);
            cloudFile->setName(newName);
            unmatched = true;
        } else if (ce && e->isFile() && !ce->isFile() && !path.contains(QLatin1Char('.')) && e->getEntry()) {
            qWarning().noquote() << "File and folder conflict: Folder: " + ce->getPath();
            qWarning().noquote() << "File and folder conflict: File: " + path;
            SnapshotEntry* localFile = e->getEntry();
            const QString newName = localFile->getName() + QStringLiteral(".file");
            // The reverse case: a file on disk and a cloud folder of the same path. The file is
            // renamed on disk at once, not through the plan, and the diff and the tree follow only
            // if that worked. The cloud folder stays in its list and is created on disk later.
            if (Utility::changeFileName(folder->getPath(), localFile->getPath(false), newName)) {
                e->setPath(path + QStringLiteral(".file"), e->getType());
                localFile->setName(newName);
                unmatched = true;
            } else {
                // The disk kept the old name, so the plan must too: the pair is decided as it stands.
                qWarning().noquote() << "File and folder conflict: could not rename " + path + ", kept its name";
            }
        }

        if (!unmatched) {
            // Where one side deleted an item that the other added or changed, the addition or
            // change wins. Combinations without a rule of their own go to conflictAnalysis().
            const int local = e->getAction();
            const int remote = ce->getAction();
            using D = SnapshotDiffEntry;
            if (local == D::DELETED && remote == D::DELETED) {
                // Deleted on both sides: there is nothing to transfer, so the path just leaves the
                // trees.
                emit removeEntry(folder, path);
                cloud->removeEntry(ce->getPath());
                folder->getLocalSnapshot()->removeEntry(path);
            } else if ((local == D::ADDED || local == D::UPDATED) && remote == D::DELETED) {
                if (!e->isFile())
                    plan(folder, SyncPlanItem::CreateRemoteFolder, path);
                else if (!upload(e.get()))
                    return;
            } else if (local == D::RENAME && (remote == D::ADDED || remote == D::UPDATED)) {
                qDebug().noquote() << "Loc: renamed, vellumo: upd/add";
                SyncPlanItem* item = plan(
                    folder, e->isFile() ? SyncPlanItem::RenameRemoteFile : SyncPlanItem::RenameRemoteFolder, path);
                if (item) {
                    standardEntries(folder, item, path, RemoteRename);
                    if (ce->getEntry() && e->getEntry())
                        ce->getEntry()->setName(e->getEntry()->getNewName());
                }
                if (e->getEntry())
                    e->getEntry()->setName(e->getEntry()->getVellumoName());
            } else if (local == D::RENAME && remote == D::DELETED) {
                if (!ce->isFile()) {
                    plan(folder, SyncPlanItem::RemoveLocalFolder, ce->getPath());
                    plan(folder, SyncPlanItem::CreateRemoteFolder, path);
                } else if (!upload(e.get())) {
                    return;
                }
            } else if (local == D::RENAME && remote == D::RENAME) {
            } else if (local == D::DELETED && (remote == D::ADDED || remote == D::UPDATED)) {
                if (ce->isFile()) {
                    standardEntries(
                        folder, plan(folder, SyncPlanItem::Download, ce->getPath(), ce->getSize()), ce->getPath());
                } else {
                    setEntries(plan(folder, SyncPlanItem::CreateLocalFolder, ce->getPath(), 0, ce->getFolderId()),
                        nullptr, nullptr, cloudAt(folder, ce->getPath()));
                }
            } else {
                const int conflict = SnapshotDiff::conflictAnalysis(local, remote);
                // A file is reported with the code of its conflict. A folder has no content of its
                // own to clash over, so at most it is created on disk.
                if (e->isFile()) {
                    folder->addConflict(path, conflict);
                } else if (conflict == 1) {
                    setEntries(plan(folder, SyncPlanItem::CreateLocalFolder, path, 0, ce->getFolderId()), nullptr,
                        localAt(folder, path), cloudAt(folder, path));
                }
            }
            // Taken out of the index first, since that reads the entry's path. It must also leave
            // the diff, or the last loop would decide the same path a second time.
            cloudPaths.remove(ce);
            cloudDiff->removeEntry(ce);
            continue;
        }

        switch (e->getAction()) {
        case SnapshotDiffEntry::ADDED:
        case SnapshotDiffEntry::UPDATED:
            if (!e->isFile()) {
                plan(folder, SyncPlanItem::CreateRemoteFolder, e->getPath());
            } else if (e->isUpdated() && folder->getFolderType() == SyncFolder::FavoriteFolder
                && folder->getFavoriteType() == SyncFolder::CreateFavorite) {
                // A changed file in this kind of favourite folder is not simply uploaded. It
                // becomes a conflict, with the cloud side given as an addition although no cloud
                // difference was found.
                folder->addConflict(
                    e->getPath(), SnapshotDiff::conflictAnalysis(SnapshotDiffEntry::UPDATED, SnapshotDiffEntry::ADDED));
            } else if (!upload(e.get())) {
                return;
            }
            break;
        case SnapshotDiffEntry::DELETED:
            if (e->isFile()) {
                standardEntries(folder,
                    removesRemotely ? plan(folder, SyncPlanItem::RemoveRemoteFile, e->getPath())
                                    : plan(folder, SyncPlanItem::Download, e->getPath(), e->getSize()),
                    e->getPath());
            } else if (removesRemotely) {
                standardEntries(folder, plan(folder, SyncPlanItem::RemoveRemoteFolder, e->getPath()), e->getPath());
            } else {
                setEntries(plan(folder, SyncPlanItem::CreateLocalFolder, e->getPath(), 0, e->getFolderId(), true),
                    nullptr, nullptr, cloudAt(folder, e->getPath()));
            }
            break;
        case SnapshotDiffEntry::RENAME:
            standardEntries(folder,
                plan(folder, e->isFile() ? SyncPlanItem::RenameRemoteFile : SyncPlanItem::RenameRemoteFolder,
                    e->getPath()),
                e->getPath(), RemoteRename);
            break;
        default:
            break;
        }
    }

    // Handles the cloud differences that no local one has settled, among them files that were
    // given the .file ending above.
    while (!cloudDiff->isEmpty()) {
        if (stop(stored))
            return;
        std::unique_ptr<SnapshotDiffEntry> e(cloudDiff->takeFirstEntry());
        const QString& path = e->getPath();
        switch (e->getAction()) {
        case SnapshotDiffEntry::DELETED:
            // In mode 0 without the remove mode, what the cloud has lost is put back there: a
            // folder is created again and a file uploaded.
            if (!removeMode && mode == 0) {
                if (!e->isFile())
                    plan(folder, SyncPlanItem::CreateRemoteFolder, path, 0, QString(), true);
                else if (!upload(e.get()))
                    return;
            } else if (e->isFile()) {
                standardEntries(folder, plan(folder, SyncPlanItem::RemoveLocalFile, path), path);
            } else {
                SnapshotEntry* known = folder->getEntryByFilePath(path);
                SnapshotEntry* onDisk = localAt(folder, path);
                // The absence of a local difference for the folder itself says nothing about what
                // lies below it. New or changed items there turn the removal into a conflict, so
                // they are not deleted along with the folder.
                if (known && onDisk && hasLocalWork(known, onDisk)) {
                    qDebug().noquote() << "Folder gone from the cloud keeps local changes: " + path;
                    folder->addConflict(
                        path, SnapshotDiff::conflictAnalysis(SnapshotDiffEntry::UPDATED, SnapshotDiffEntry::DELETED));
                } else {
                    standardEntries(folder, plan(folder, SyncPlanItem::RemoveLocalFolder, path), path);
                }
            }
            break;
        case SnapshotDiffEntry::RENAME:
            standardEntries(folder,
                plan(folder, e->isFile() ? SyncPlanItem::RenameLocalFile : SyncPlanItem::RenameLocalFolder, path), path,
                LocalRename);
            break;
        case SnapshotDiffEntry::ADDED:
        case SnapshotDiffEntry::UPDATED:
            if (e->isFile()) {
                standardEntries(folder, plan(folder, SyncPlanItem::Download, path, e->getSize()), path);
            } else {
                // There is no stored or local entry for a folder that is new to this side, so the
                // item gets the cloud entry alone.
                setEntries(plan(folder, SyncPlanItem::CreateLocalFolder, path, 0, e->getFolderId()), nullptr, nullptr,
                    cloudAt(folder, path));
            }
            break;
        default:
            break;
        }
    }
}
