#include "analysis/analyzefolderdb.h"

#include "analysis/analyzefolder.h"
#include "analysis/cloudidindex.h"
#include "analysis/snapshotdiff.h"
#include "analysis/snapshotdiffentry.h"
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

constexpr qint64 kChecksumChunk = 16384;

// The working lists of one walk level; whatever a stopped walk leaves in them is dropped with them.
struct WorkingLists {
    QList<SnapshotDiffEntry*> deleted;
    QList<SnapshotDiffEntry*> renamed;
    ~WorkingLists()
    {
        qDeleteAll(deleted);
        qDeleteAll(renamed);
    }
};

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

AnalyzeFolderDB::AnalyzeFolderDB(QObject* parent)
    : QThread(parent)
{
}

AnalyzeFolderDB::~AnalyzeFolderDB()
{
    {
        QMutexLocker lock(&m_queueMutex);
        m_abortFlag = true;
        m_pauseFlag = false;
        m_waitCondition.wakeAll();
    }
    {
        QMutexLocker analysis(&m_analysisMutex);
        QMutexLocker lock(&m_queueMutex);
        qDeleteAll(m_requests);
        m_requests.clear();
    }
    {
        QMutexLocker lock(&m_queueMutex);
        m_waitCondition.wakeOne();
    }
    wait();
}

// --- the request queue and the thread loop ---------------------------------------------------------------------

void AnalyzeFolderDB::generateAnalyze(AnalyzeFolderDB::type type, SyncFolder* folder, const QString& dirLevel)
{
    enqueue(new AnalyzeFolder(type, folder, dirLevel));
}

void AnalyzeFolderDB::generateAnalyze(AnalyzeFolderDB::type type, SyncFolder* folder, SnapshotEntry* localEntry)
{
    enqueue(new AnalyzeFolder(type, folder, localEntry));
}

void AnalyzeFolderDB::enqueue(AnalyzeFolder* request)
{
    SyncFolder* folder = request->getFolder();
    if (!folder || !folder->getSnapshot()) {
        qWarning().noquote() << "AnalyzeFolderDB::generateAnalyze: no folder or no stored snapshot, request refused";
        delete request;
        return;
    }
    QMutexLocker lock(&m_queueMutex);
    m_abortFlag = false;
    folder->getSnapshot()->setAbort(false);
    m_requests.prepend(request);
    if (m_loopRunning) {
        m_waitCondition.wakeOne();
        return;
    }
    // A loop that has just seen the abort leaves run() without touching the queue again: let its thread
    // finish so that start() begins a new one.
    wait();
    m_loopRunning = true;
    start(QThread::LowPriority);
}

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
        m_waitCondition.wakeAll();
    }
}

void AnalyzeFolderDB::abortLater()
{
    QMutexLocker lock(&m_queueMutex);
    if (!m_abortFlag) {
        m_abortFlag = true;
        m_pauseFlag = false;
        m_waitCondition.wakeAll();
    }
}

bool AnalyzeFolderDB::isRunningRequest()
{
    if (!isRunning())
        return false;
    QMutexLocker lock(&m_queueMutex);
    return m_runningCount > 0;
}

bool AnalyzeFolderDB::stopRightNow(Snapshot* snapshot)
{
    const QString rootPath = snapshot ? snapshot->getRootPath() : QString();
    QMutexLocker lock(&m_queueMutex);
    if (m_pauseFlag) {
        qWarning().noquote() << "AnalyzeFolderDB is waiting, folder: " + rootPath;
        m_waitCondition.wait(&m_queueMutex);
        qWarning().noquote() << "AnalyzeFolderDB is resumed!";
    }
    if (m_abortFlag || (snapshot && snapshot->shouldAbort())) {
        lock.unlock();
        qWarning().noquote() << "AnalyzeFolderDB::stopRightNow: " + rootPath;
        return true;
    }
    return false;
}

bool AnalyzeFolderDB::stop(Snapshot* snapshot)
{
    if (!m_stopped && stopRightNow(snapshot))
        m_stopped = true;
    return m_stopped;
}

void AnalyzeFolderDB::run()
{
    QMutexLocker lock(&m_queueMutex);
    for (;;) {
        if (m_abortFlag) {
            m_loopRunning = false;
            return;
        }
        if (!m_requests.isEmpty()) {
            AnalyzeFolder* request = m_requests.takeLast();
            ++m_runningCount;
            lock.unlock();
            handle(request);
            delete request;
            lock.relock();
            --m_runningCount;
            continue;
        }
        m_waitCondition.wait(&m_queueMutex);
    }
}

void AnalyzeFolderDB::handle(AnalyzeFolder* request)
{
    const int kind = request->getType();
    if (kind < HOTSYNC_FOLDER || kind > LOCAL_FOLDER)
        return;
    QMutexLocker analysis(&m_analysisMutex);
    SyncFolder* folder = request->getFolder();
    Snapshot* snapshot = folder->getSnapshot();
    if (!snapshot) {
        qWarning().noquote() << "AnalyzeFolderDB: folder" << folder->getPath()
                             << "has no stored snapshot, not analysed";
        return;
    }
    m_stopped = false;
    switch (kind) {
    case LOCAL_FOLDER:
        if (!request->getLocalEntry()) {
            qWarning().noquote() << "AnalyzeFolderDB: no entry to refresh in" << folder->getPath();
            return;
        }
        AnalyzeLocalFolder(folder, request->getLocalEntry());
        break;
    default:
        return;
    }
    if (m_stopped || stopRightNow(snapshot))
        folder->clearSyncItems();
    else
        emit analyzeFinished(folder);
}

// --- checksums and the local-folder pass ----------------------------------------------------------------------

QString AnalyzeFolderDB::calculateNewChecksum(const QString& rootPath, const QString& relativePath, Snapshot* snapshot)
{
    const QString path = SnapshotDiff::diskPath(rootPath, relativePath);
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (info.isDir())
        return Utility::calculateNewChecksum(path);

    QFile file(path);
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
        if (stop(snapshot))
            return QString();
        const double percent = size <= 0 ? 100.0 : double(done) * 100.0 / double(size);
        if (int(std::fmod(percent, 5.0)) == 0 && percent != lastReported) {
            emit entryAnalyzed(nullptr, relativePath, QStringLiteral("."), int(percent), 0);
            lastReported = int(percent);
        }
        const qint64 got = file.read(buffer, kChecksumChunk);
        if (got < 0)
            return QString();
        if (got > 0 && !EVP_DigestUpdate(ctx.get(), buffer, size_t(got)))
            return QString();
        done += got;
        if (got == 0 || file.atEnd())
            break;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_DigestFinal_ex(ctx.get(), digest, &length))
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

void AnalyzeFolderDB::AnalyzeLocalFolder(SyncFolder* folder, SnapshotEntry* entry)
{
    if (!folder || !entry)
        return;
    Snapshot* snapshot = folder->getSnapshot();
    if (stop(snapshot))
        return;
    const QString path = SnapshotDiff::diskPath(folder->getPath(), entry->getPath(false));
    if (path.isEmpty())
        return;
    const QFileInfoList dirs = QDir(path).entryInfoList(QDir::Dirs | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& dir : dirs) {
        if (stop(snapshot))
            return;
        if (SnapshotEntry* child = entry->findChildEntry(dir.fileName(), false))
            child->setCreated(folderCreated(dir));
    }
    stop(snapshot);
}

// --- the diff-building walks ------------------------------------------------------------------------------------

void AnalyzeFolderDB::progress(SnapshotDiff* diff, const QString& path, const QString& name)
{
    emit entryAnalyzed(diff->getSnapshot(), path, name, 0, diff->getTotalFiles());
}

SnapshotDiff* AnalyzeFolderDB::runDiff(
    Snapshot* base, Snapshot* side, Snapshot* other, bool remote, int mode, int favType)
{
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
        stored->setChecksum(checksum);
    }
    return !SnapshotDiff::sameChecksum(stored->getChecksum(), cloud->getChecksum());
}

SnapshotEntry* AnalyzeFolderDB::folderWithChecksum(SnapshotDiff* diff, SnapshotEntry* parent, const QString& checksum)
{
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

void AnalyzeFolderDB::compareDirectoriesRemote(
    SnapshotDiff* diff, SnapshotEntry* base, SnapshotEntry* side, SnapshotEntry* other, int mode)
{
    Snapshot* snapshot = diff->getSnapshot();
    if (stop(snapshot) || !base || !side)
        return;
    WorkingLists lists;
    const QString sidePath = side->getPath(false);
    const QString otherPath = other ? other->getPath(false) : QString();
    progress(diff, sidePath, base->getName());

    {
        CloudIdIndex sideIds(side);
        for (int i = 0; i < base->getChildCount(); ++i) {
            SnapshotEntry* stored = base->getChild(i);
            if (stop(snapshot))
                return;
            if (stored->isSkipped()) {
                qDebug().noquote() << "compareDirectoriesRemote->Skip file: " + stored->getPath(false);
                continue;
            }
            if (stored->isFile() && stored->getVellumoFolderId() != base->getVellumoFolderId())
                stored->setVellumoFolderId(base->getVellumoFolderId());
            if (!stored->isFile())
                stored->setVellumoDocumentId(QString());
            SnapshotEntry* cloud = sideIds.find(stored);
            progress(diff, otherPath, stored->getName());
            if (stop(snapshot))
                return;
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
            if (byIds && cloud->getName() != stored->getName()) {
                if (!local) {
                    qDebug().noquote() << "REMOTE REMOVECHILD delete local rename remote";
                    removeSnapshotEntryFromParent(snapshot, base, stored);
                    --i;
                    continue;
                }
                stored->setNewName(cloud->getName());
                diff->addDiff(SnapshotDiffEntry::RENAME, stored, lists.renamed, false);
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
                if (m_stopped)
                    return;
                if (changed)
                    diff->addDiff(SnapshotDiffEntry::UPDATED, cloud, *diff->getDiff(), false);
                continue;
            }
            if (!local) {
                qDebug().noquote() << "REMOTE REMOVECHILD Unnecessary delete";
                removeSnapshotEntryFromParent(snapshot, base, stored);
                --i;
                continue;
            }
            diff->addDiff(SnapshotDiffEntry::DELETED, stored, lists.deleted, false);
        }
    }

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
        if (storedIds.find(cloud))
            continue;
        bool renamed = false;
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
    doDelRenDiffQueueFix(*diff->getDiff(), lists.deleted, lists.renamed, snapshot);
}

void AnalyzeFolderDB::newLocalFolder(
    SnapshotDiff* diff, SnapshotEntry* base, SnapshotEntry* local, SnapshotEntry* other, int mode, int favType)
{
    Snapshot* snapshot = diff->getSnapshot();
    SnapshotEntry* cloud = other ? other->findChildEntry(local, false, false, false) : nullptr;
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

void AnalyzeFolderDB::compareDirectoriesLocal(
    SnapshotDiff* diff, SnapshotEntry* base, SnapshotEntry* side, SnapshotEntry* other, int mode, int favType)
{
    Snapshot* snapshot = diff->getSnapshot();
    if (stop(snapshot) || !side)
        return;
    WorkingLists lists;
    const QString rootPath = snapshot->getRootPath();
    const QString sidePath = side->getPath(false);
    const bool restricted = favType == 1 && mode != 1;

    for (int i = 0; base && i < base->getChildCount(); ++i) {
        SnapshotEntry* stored = base->getChild(i);
        if (stop(snapshot))
            return;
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
                diff->addDiff(SnapshotDiffEntry::DELETED, stored, lists.deleted, false);
            }
            continue;
        }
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
        if (SnapshotEntry* sibling = base->findChildEntry(sameFolder, false, false, false)) {
            qDebug().noquote() << "Folder same checksum: " + sibling->getName() + " == " + stored->getName();
            continue;
        }
        progress(diff, sidePath, stored->getName());
        if (stop(snapshot))
            return;
        SnapshotEntry* cloud = other ? other->findChildEntry(stored, false, false, false) : nullptr;
        if (!cloud) {
            qDebug().noquote() << "LOCAL REMOVECHILD NOT ORDINARY RENAME";
            removeSnapshotEntryFromParent(snapshot, base, stored);
            --i;
            continue;
        }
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
            SnapshotEntry* byChecksum = base ? folderWithChecksum(diff, base, local->getChecksum()) : nullptr;
            if (m_stopped)
                return;
            if (!byName && !byChecksum) {
                newLocalFolder(diff, base, local, other, mode, favType);
                if (m_stopped)
                    return;
            } else if (byChecksum && !byName) {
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
        if (SnapshotDiff::isPartialDownloadName(local->getName())) {
            SnapshotDiff::removePartialDownload(rootPath, local->getPath(false));
            side->removeChild(local);
            --j;
            continue;
        }
        if (base && base->findChildEntry(local, false, false, false))
            continue;

        bool moved = false;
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
                if (side->findChildEntry(stored, false, false, false)
                    || (!stored->getNewName().isEmpty() && side->findChildEntry(stored, true, false, false)))
                    continue;
                if (!other || !other->findChildEntry(stored, false, false, false))
                    continue;
                stored->setNewName(local->getName());
                diff->addDiff(SnapshotDiffEntry::RENAME, stored, lists.renamed, false);
                stored->setSkip(false);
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
        const QString checksum = calculateNewChecksum(rootPath, local->getPath(false), snapshot);
        if (stop(snapshot))
            return;
        local->setChecksum(checksum);
        if (!SnapshotDiff::sameChecksum(checksum, cloud->getChecksum()) && mode != 1)
            diff->addDiff(SnapshotDiffEntry::ADDED, local, *diff->getDiff(), true);
        else
            addSnapshotEntryToParent(snapshot, base, local, cloud);
    }

    if (stop(snapshot))
        return;
    std::unique_ptr<CloudIdIndex> otherIds(other ? new CloudIdIndex(other) : nullptr);
    while (!lists.deleted.isEmpty()) {
        if (stop(snapshot))
            return;
        std::unique_ptr<SnapshotDiffEntry> gone(lists.deleted.takeFirst());
        SnapshotEntry* stored = gone->getEntry();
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
        if (favType == 2 || mode != 1 || !base) {
            diff->addDiff(SnapshotDiffEntry::DELETED, stored, *diff->getDiff(), false);
        } else {
            qDebug().noquote() << "LOCAL REMOVECHILD FAVORITE FOLDER";
            removeSnapshotEntryFromParent(snapshot, base, stored);
        }
    }
    doDelRenDiffQueueFix(*diff->getDiff(), lists.deleted, lists.renamed, snapshot);
}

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

void AnalyzeFolderDB::removeSnapshotEntryFromParent(Snapshot* snapshot, SnapshotEntry* parent, SnapshotEntry* entry)
{
    SnapshotDiff::dropEntry(snapshot, parent, entry);
}

QString AnalyzeFolderDB::changeFileName(const QString& folder, const QString& file, const QString& newName)
{
    qDebug().noquote() << "ChangeFileName: Folder: " + folder + "file" + file + " to " + newName;
    const QStringList parts = file.split(QLatin1Char('/'));
    const QString oldName = parts.last();
    const QString subPath = parts.mid(0, parts.size() - 1).join(QLatin1Char('/'));
    qDebug().noquote() << "changeFileName:"
                       << "path: " + folder + "/" + subPath + " - oldname: " + oldName + " - newName: " + newName;
    if (!Utility::isSafeRemoteName(newName) || !Utility::isSafeRemoteName(oldName))
        return QString();
    const QString directory = SnapshotDiff::diskPath(folder, subPath);
    if (directory.isEmpty() || !QFileInfo(directory).isDir())
        return QString();
    const QString oldPath = directory + QLatin1Char('/') + oldName;
    QString used;
    for (int attempt = 0; attempt <= 10 && used.isEmpty(); ++attempt) {
        const QString candidate = attempt == 0 ? newName : newName + QStringLiteral(" - %1").arg(attempt);
        if (QFile::rename(oldPath, directory + QLatin1Char('/') + candidate))
            used = candidate;
    }
    qDebug().noquote() << "Renamed: " + QString::fromLatin1(used.isEmpty() ? "false" : "true");
    if (used.isEmpty())
        return QString();
    return subPath.isEmpty() ? used : subPath + QLatin1Char('/') + used;
}
