/*
 * Compares a sync folder and its snapshot tree with the local disk and the remote listing, and
 * keeps the snapshot's totals in step as file entries come and go. Analyze runs a remote step, a
 * local step and then ResolveSyncFolder for one entry, while AnalyzeLocalHotsync leaves the remote
 * step out. The runs share one abort flag guarded by m_mutex: it is cleared when a run starts and
 * polled through stopRightNow between steps and while hashing. Entries that events or requests
 * still use are refused for removal, so those pointers do not dangle.
 */
#include "sync/syncanalyzer.h"

#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "sync/syncfolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QMutexLocker>

namespace {

const QString logTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss zzz");
// Unlike the log format this one is data: folder checksums are strings in this form and are
// compared for equality down to the millisecond. Changing it would stop checksums already held by
// entries from matching.
const QString folderChecksumFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz");

bool isBusy(SnapshotEntry* entry)
{
    return entry->getState() == SnapshotEntry::Queued || entry->getState() == SnapshotEntry::Running;
}

// Bytes of every file below entry by category, for taking a removed folder out of its snapshot's totals.
void addFileTotals(SnapshotEntry* entry, long long* files, long long* bytes, long long categories[6])
{
    if (entry->isFile()) {
        *files += 1;
        *bytes += entry->getSize();
        // A file whose category lies outside 0 to 5 still counts in files and bytes but in no
        // category. With 100 bytes in category 2 and 50 bytes in category 7, bytes becomes 150 and
        // only categories[2] grows, by 100.
        const int category = Utility::getFileCategory(entry->getPath(true));
        if (category >= 0 && category < 6)
            categories[category] += entry->getSize();
        return;
    }
    for (int i = 0; i < entry->getChildCount(); ++i)
        addFileTotals(entry->getChild(i), files, bytes, categories);
}

// Whether an event or a request still points into the subtree below entry; removing it would leave them dangling.
bool subtreeTaken(SnapshotEntry* entry)
{
    // Only what lies below entry is examined; the caller has to test entry itself with isFree and
    // isBusy. One taken descendant at any depth is enough to answer true.
    for (int i = 0; i < entry->getChildCount(); ++i) {
        SnapshotEntry* child = entry->getChild(i);
        if (!child->isFree() || isBusy(child) || (!child->isFile() && subtreeTaken(child)))
            return true;
    }
    return false;
}

} // namespace

SyncAnalyzer::SyncAnalyzer(VellumoUnthreaded* client, User* user, QObject* parent)
    : QObject(parent)
    , m_user(user)
    , m_client(client)
{
}

SyncAnalyzer::~SyncAnalyzer() = default;

void SyncAnalyzer::setQueues(SyncRequestQueue* normalQueue, SyncRequestQueue* folderQueue, SyncRequestQueue* activeList,
    SyncRequestQueue* liveQueue)
{
    // Only the pointers are kept and the defaulted destructor deletes none of them, so the queues
    // belong to someone else and must outlive their use here.
    m_normalQueue = normalQueue;
    m_folderQueue = folderQueue;
    m_activeList = activeList;
    m_liveQueue = liveQueue;
}

bool SyncAnalyzer::Abort()
{
    QMutexLocker lock(&m_mutex);
    // Only the call that sets the flag returns true; a repeat before the next clearAbort returns
    // false.
    if (m_abort)
        return false;
    m_abort = true;
    return true;
}

bool SyncAnalyzer::stopRightNow(Snapshot* snapshot)
{
    // This locks m_mutex, so it must not be called while that mutex is held. Without a snapshot
    // only the analyzer's own flag counts.
    QMutexLocker lock(&m_mutex);
    if (m_abort || (snapshot && snapshot->shouldAbort())) {
        qWarning() << "SyncAnalyzer::stopRightNow.";
        return true;
    }
    return false;
}

void SyncAnalyzer::clearAbort()
{
    QMutexLocker lock(&m_mutex);
    m_abort = false;
}

bool SyncAnalyzer::Analyze(SyncFolder* folder, CloudFolder* remoteFolder, SnapshotEntry* entry)
{
    if (!folder)
        return false;
    Snapshot* snapshot = folder->getSnapshot();
    // A flag left over from an earlier Abort would otherwise end this run at once. The snapshot's
    // own shouldAbort is not touched by this and still stops the run below.
    clearAbort();
    // A walk begins at the root: the trash is given another chance.
    if (snapshot && entry == snapshot->getRoot())
        m_trashRefused.remove(folder);
    if (stopRightNow(snapshot))
        return false;
    if (entry)
        entry->setState(SnapshotEntry::Idle);

    const QDateTime start = QDateTime::currentDateTime();
    qDebug().noquote() << "Analyze before: " + start.toString(logTimeFormat);
    // A false result does not end the run: the local step still follows, and the resolve step too
    // unless a stop is pending. At the end one success is enough, so false, true, false yields
    // true.
    const bool remoteResult = analyzeRemote(folder, entry, remoteFolder);
    // The events carry what they need of the records: a walk need not hold every record of the tree until it ends.
    if (remoteFolder)
        remoteFolder->clearFiles();
    // Clears the abort flag first: an Abort that ended the remote step does not end this one.
    const bool localResult = analyzeLocal(folder, entry, remoteFolder, false);
    if (stopRightNow(snapshot))
        return false;
    const bool resolveResult = ResolveSyncFolder(folder);

    const QDateTime end = QDateTime::currentDateTime();
    qDebug().noquote() << "Analyze after: " + end.toString(logTimeFormat);
    qDebug().noquote() << "Analyze diff: " + QString::number(Utility::MillisecondsBetween(start, end));
    // Only an entry still Idle becomes Finished. If a step has moved it to another state, such as
    // Queued, that state must survive.
    if (entry && entry->getState() == SnapshotEntry::Idle)
        entry->setState(SnapshotEntry::Finished);
    folder->incrementAnalyzedFolders();
    return (remoteResult || localResult || resolveResult) && !stopRightNow(snapshot);
}

bool SyncAnalyzer::analyzeRemote(SyncFolder* folder, SnapshotEntry* entry, CloudFolder* remoteFolder)
{
    if (!folder)
        return false;
    Snapshot* snapshot = folder->getSnapshot();
    if (stopRightNow(snapshot))
        return false;
    const bool result = analyzeRemoteFolders(folder, entry, remoteFolder);
    return result && !stopRightNow(snapshot);
}

bool SyncAnalyzer::analyzeLocal(SyncFolder* folder, SnapshotEntry* entry, CloudFolder* remoteFolder, bool hotsync)
{
    clearAbort();
    if (!folder)
        return false;
    Snapshot* snapshot = folder->getSnapshot();
    if (stopRightNow(snapshot))
        return false;
    const bool result = analyzeLocalFolders(folder, entry, remoteFolder, hotsync);
    return result && !stopRightNow(snapshot);
}

// Serves local changes without a remote listing, hence the nullptr below. Unlike Analyze it
// neither gives the trash another chance nor adds to the count of analyzed folders.
bool SyncAnalyzer::AnalyzeLocalHotsync(SyncFolder* folder, SnapshotEntry* entry)
{
    if (!folder)
        return false;
    Snapshot* snapshot = folder->getSnapshot();
    clearAbort();
    if (stopRightNow(snapshot))
        return false;
    if (entry)
        entry->setState(SnapshotEntry::Idle);

    clearAbort();
    bool localResult = false;
    if (!stopRightNow(snapshot)) {
        localResult = analyzeLocalFolders(folder, entry, nullptr, true);
        localResult = localResult && !stopRightNow(snapshot);
    }
    if (stopRightNow(snapshot))
        return false;
    const bool resolveResult = ResolveSyncFolder(folder);
    if (entry)
        entry->setState(SnapshotEntry::Finished);
    return (localResult || resolveResult) && !stopRightNow(snapshot);
}

bool SyncAnalyzer::processEvents(int value)
{
    Q_UNUSED(value)
    return false;
}

SnapshotEntry* SyncAnalyzer::addFolderEntryToParent(
    const QString& folderId, const QFileInfo& localDir, SnapshotEntry* parent, const QString& folderName)
{
    if (!parent)
        return nullptr;
    auto* entry = new SnapshotEntry(parent, parent->getPath(false), localDir.fileName());
    entry->setVellumoFolderId(folderId);
    // Made here, not read from the database: a later load must not add its stored rows beside the live children.
    entry->setDbLoaded(true);
    // A folder's checksum here is its modification time as text, the same form
    // findLocalFolderWithChecksum builds for its comparison.
    entry->setChecksum(localDir.lastModified().toString(folderChecksumFormat));
    SnapshotEntryManager::addChildToParent(parent, entry);
    qDebug().noquote() << "addFolderEntryToParent: " + entry->getPath(false);
    Utility::createLocalFolderIdFile(localDir.absoluteFilePath(), folderId, folderName);
    return entry;
}

void SyncAnalyzer::removeFolderEntryFromParent(
    SnapshotEntry* entry, SnapshotEntry* parent, Snapshot* snapshot, bool removeNow)
{
    if (!entry || !parent || !snapshot || !entry->isFree()) {
        qDebug() << "removeFolderEntryFromParent->Trying to remove entry without parent or similar: ";
        return;
    }
    if (isBusy(entry) || subtreeTaken(entry)) {
        qDebug().noquote() << "removeFolderEntryFromParent->Trying to remove active/taken child: "
                + entry->getPath(false);
        return;
    }
    qDebug().noquote() << "removeFolderEntryFromParent: " + entry->getPath(false);
    // With removeNow false the call ends after the checks and the log line, leaving tree and
    // totals as they were.
    if (!removeNow)
        return;
    // The files below leave the tree with the folder, so they leave the totals too.
    long long files = 0;
    // The totals have to be gathered while the subtree is still attached. Two files of 10 and 20
    // bytes in category 1 and one of 5 bytes in category 4 lower those categories by 30 and 5, the
    // bytes by 35 and the file count by 3.
    long long bytes = 0;
    long long categories[6] = {};
    addFileTotals(entry, &files, &bytes, categories);
    if (files > 0) {
        for (int category = 0; category < 6; ++category) {
            if (categories[category] == 0)
                continue;
            const auto key = static_cast<Utility::FileCategory>(category);
            snapshot->setFileCategorySize(key, snapshot->getFileCategorySize(key) - categories[category]);
        }
        snapshot->decrementBytes(bytes);
        snapshot->decrementFiles(int(files));
        snapshot->updateRatio();
    }
    SnapshotEntryManager::removeChildFromParent(parent, entry);
}

void SyncAnalyzer::removeFileEntryFromParent(SnapshotEntry* entry, SnapshotEntry* parent, Snapshot* snapshot)
{
    if (!entry || !parent || !snapshot || !entry->isFree())
        return;
    if (isBusy(entry)) {
        qDebug().noquote() << "removeFileEntryFromParent->Trying to remove active/taken child: "
                + entry->getPath(false);
        return;
    }
    {
        // The lock covers the totals only and is released before the tree changes. The size is
        // read from the entry, so this block must come before the removal.
        QMutexLocker lock(&m_mutex);
        qDebug().noquote() << "removeFileEntryFromParent: " + entry->getPath(false);
        const int category = Utility::getFileCategory(entry->getPath(false));
        if (category >= 0 && category < 6) {
            const auto key = static_cast<Utility::FileCategory>(category);
            snapshot->setFileCategorySize(key, snapshot->getFileCategorySize(key) - entry->getSize());
        }
        snapshot->decrementBytes(entry->getSize());
        snapshot->decrementFiles(1);
        snapshot->updateRatio();
    }
    SnapshotEntryManager::removeChildFromParent(parent, entry);
}

SnapshotEntry* SyncAnalyzer::addFileEntryToParent(
    CloudFileInfo* remoteFile, const QFileInfo& localFile, SnapshotEntry* parent, Snapshot* snapshot, bool flag)
{
    Q_UNUSED(flag)
    if (!remoteFile || !parent || !snapshot)
        return nullptr;
    // The category comes from the remote name, but the bytes counted are those of the local file.
    // The entry is built with that same local size, so removeFileEntryFromParent takes off what
    // was added here as long as entry size and totals are changed together.
    const int category = Utility::getFileCategory(remoteFile->getName());
    if (category >= 0 && category < 6) {
        const auto key = static_cast<Utility::FileCategory>(category);
        snapshot->setFileCategorySize(key, snapshot->getFileCategorySize(key) + localFile.size());
    }
    snapshot->incrementFiles(1);
    snapshot->incrementBytes(localFile.size());
    snapshot->updateRatio();

    auto* entry = new SnapshotEntry(parent, remoteFile->getName(), localFile.size(), localFile.lastModified());
    entry->setVellumoDocumentId(remoteFile->getId());
    entry->setVellumoFolderId(remoteFile->getFolderId());
    // The checksum is taken over from the remote record; the local file is not hashed here. Local
    // and remote size are kept side by side on the entry and may differ.
    entry->setChecksum(remoteFile->getRemoteChecksum());
    entry->setVellumoSize(remoteFile->getSize());
    entry->setVellumoModified(remoteFile->getUpdated());
    entry->setVellumoName(remoteFile->getName());
    SnapshotEntryManager::addChildToParent(parent, entry);
    qDebug().noquote() << "addFileEntryToParent: " + entry->getPath(false);
    return entry;
}

int SyncAnalyzer::findLocal(QList<QFileInfo>& list, QFileInfo& out, const QString& key, bool* found)
{
    // The name must match exactly, including case, and the first hit wins. On a miss the result is
    // -1 while out and found stay untouched, so the caller has to set found to false beforehand.
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).fileName() == key) {
            out = list.at(i);
            if (found)
                *found = true;
            return i;
        }
    }
    return -1;
}

int SyncAnalyzer::findLocalFolderWithChecksum(QList<QFileInfo>& list, QFileInfo& out, const QString& key, bool* found)
{
    for (int i = 0; i < list.size(); ++i) {
        // The name plays no part here, so a folder can be found under another name. Two folders
        // with the same modification time cannot be told apart; the first in the list is taken.
        if (list.at(i).lastModified().toString(folderChecksumFormat) == key) {
            out = list.at(i);
            if (found)
                *found = true;
            return i;
        }
    }
    return -1;
}

QString SyncAnalyzer::calculateNewChecksum(const QString& root, const QString& relativePath, Snapshot* snapshot)
{
    // With root "/r" and relative path "a/b" this gives "/r/a/b"; an empty relative path means the
    // root itself. An empty result stands for a missing path, a failed read or a stop alike,
    // whereas an empty file still yields the MD5 of no data.
    const QString path = relativePath.isEmpty() ? root : root + QLatin1Char('/') + relativePath;
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (info.isDir()) {
        // Not every file system keeps a birth time; the modification time is the stable stand-in.
        QDateTime created = info.birthTime();
        if (!created.isValid())
            created = info.lastModified();
        return created.toString(folderChecksumFormat);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray block(16384, Qt::Uninitialized);
    for (;;) {
        // Testing before each block lets an abort end the hashing of a large file within 16384
        // bytes.
        if (stopRightNow(snapshot))
            return QString();
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            return QString();
        if (read == 0)
            break;
        hash.addData(block.constData(), int(read));
        // A file of 40000 bytes arrives as 16384, 16384 and 7232, and the short last block ends
        // the loop here. One of 32768 bytes has no short block, so it may take a further read
        // returning 0 to finish. A short read before the end of the file just continues.
        if (read < block.size() && file.atEnd())
            break;
    }
    return QString::fromLatin1(hash.result().toHex());
}
