/*
 * Uploads dropped folders and loose files into one cloud folder, one plan step at a time. Local
 * scans, reported to onDropLoaded, and the listing of the target, ended by onFolderList, run side
 * by side; whichever comes last starts the queue. checkNextDropSyncFolder takes a scanned folder
 * and settles its root name, startSyncProcess runs its steps, and the slots of the finished
 * requests lead on to the next step until folderDone. m_dropGeneration ties delayed timers to one
 * drop, while m_pendingScans and m_staleReports keep a folder alive as long as the scanner owes a
 * report for it.
 */
#include "ui/share/syncmodeldrop.h"

#include "core/clouddrive.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "core/cloudpath.h"
#include "core/syncplanitem.h"
#include "service/createpathrequest.h"
#include "service/resolvepathrequest.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

namespace {

// Taken when the constructor is given an empty target path.
const QString defaultTarget = QStringLiteral("quilm://Documents/Dropped Files");
// Also the step by which onFolderList moves m_listingOffset. The two must stay equal: a larger
// step would leap over documents, and their names would be missing from the clash checks.
const int listingPageSize = 1000;

const char* const goldMessageBoxStyle
    = "QMessageBox {background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 rgba(165, 165, 165, "
      "255), stop:1 rgba(255, 255, 255, 255));} QPushButton {\n\tbackground:qlineargradient(spread:pad, x1:1, "
      "y1:0.989, x2:1, y2:0, stop:0 rgba(207, 144, 64, 255), stop:1 rgba(244, 233, 121, 255) "
      ");\n\tborder-radius:2px;\n\tcolor:black;\n\tfont-family:Tahoma;\n\tfont-size:12px;\n\tfont-weight:bold;\n\t"
      "padding:6px 24px;\n\ttext-decoration:none;\n}QPushButton:hover {\n\tbackground:qlineargradient(spread:pad, "
      "x1:1, y1:0.989, x2:1, y2:0, stop:0 rgba(244, 233, 121, 255), stop:1 rgba(207, 144, 64, "
      "255));\n}QPushButton:active {\n\tposition:relative;\n\ttop:1px;\n}\n";

QString trueFalse(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

void showListingFailure(const QString& title, const QString& text)
{
    // Non-modal: the model goes on at once and the box stays until the user closes it.
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    // The text is shown as written, with no markup read out of it. The box has no parent, so
    // WA_DeleteOnClose below is what frees it.
    box->setTextFormat(Qt::PlainText);
    box->setStyleSheet(QString::fromLatin1(goldMessageBoxStyle));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// A function-local static, built on first use, that setDefaultDelays writes to. Each model copies
// it in its constructor, so a change reaches only the models made afterwards.
SyncModelDrop::Delays& defaults()
{
    static SyncModelDrop::Delays delays;
    return delays;
}

// Releases a request object that may be the sender of the signal being handled.
template <class Request> void release(Request*& request, QObject* receiver)
{
    if (!request)
        return;
    // Disconnected first, so that nothing the request still emits reaches the model. The delete
    // waits for the event loop because the request may be further up the call stack, in the middle
    // of its emit. Clearing the caller's pointer makes the identity check at the top of the
    // request slots turn away a late call.
    QObject::disconnect(request, nullptr, receiver, nullptr);
    request->deleteLater();
    request = nullptr;
}

} // namespace

SyncModelDrop::SyncModelDrop(User* user, VellumoUnthreaded* client, const QString& targetPath, QObject* parent)
    : QObject(parent)
    , m_targetPath(targetPath.isEmpty() ? defaultTarget : targetPath)
    , m_user(user)
    , m_fileDB(nullptr)
    , m_analyzeFolderDB(nullptr)
    , m_client(client)
    , m_delays(defaults())
    , m_listingFailureNotifier(showListingFailure)
    , m_listingCall(client)
    , m_driveInfoCall(client)
{
    // Collects the loose files. Its local path is empty, and that is how the rest of the class
    // tells it from a dropped folder. It lives as long as the model and is used again by each
    // drop.
    m_filesFolder = new SyncFolder(QString(), m_targetPath);
    m_elapsedTimer = new QTimer();
    qDebug() << "After FilesFolder!";
    // Queued, so that the slots run from the model's own event loop and not in the middle of the
    // scanner's work. A report can therefore arrive after the drop it belongs to was cancelled,
    // which scanReported sorts out.
    connect(&m_fileDB, &FileDB::dropLoaded, this, &SyncModelDrop::onDropLoaded, Qt::QueuedConnection);
    connect(
        &m_fileDB, &FileDB::traversedDirProgress, this, &SyncModelDrop::onDropLoadFilesProgress, Qt::QueuedConnection);
    // Every scan ends in one of the two reports; a stopped scan still hands its folder back.
    connect(&m_fileDB, &FileDB::traverseStopped, this, &SyncModelDrop::onTraverseStopped, Qt::QueuedConnection);
    // Connected once: a unique connection cannot tell two lambdas apart, so one made per call would pile up.
    if (m_client) {
        auto answered = [this] { m_driveInfoCall.takeAnswer(); };
        connect(m_client, &VellumoUnthreaded::driveInfoUpdated, this, answered);
        connect(m_client, &VellumoUnthreaded::driveInfoFailed, this, answered);
    }
}

SyncModelDrop::~SyncModelDrop()
{
    // The scanner may still hold a folder of ours: it stops at its next check point and ends before they go.
    m_fileDB.abortSnapshots();
    // Must come before the folders are deleted below, since the scan in hand may still be writing
    // to one of them.
    m_fileDB.wait();
    if (m_client)
        disconnect(m_client, nullptr, this, nullptr);
    m_listingCall.end();
    m_driveInfoCall.end();
    delete m_currentUpload;
    delete m_currentCreatePath;
    delete m_currentRename;
    delete m_resolveRequest;
    // After putCurrentItemBack the item belongs to its folder's plan again, and deleting it here
    // as well would free it twice.
    if (m_currentItemOwned)
        delete m_currentItem;
    // A set, so a folder is deleted once even if it were in both. The second set holds folders
    // that left the drop while the scanner still owed a report for them.
    QSet<SyncFolder*> folders = m_dropFolders;
    folders.unite(m_releaseAfterReport);
    qDeleteAll(folders);
    delete m_filesFolder;
    delete m_elapsedTimer;
}

void SyncModelDrop::setDelays(const Delays& delays) { m_delays = delays; }

void SyncModelDrop::setDefaultDelays(const Delays& delays) { defaults() = delays; }

void SyncModelDrop::setListingFailureNotifier(ListingFailureNotifier notifier)
{
    // An empty notifier brings back the message box, so the calls on the failure paths need no
    // check of their own.
    m_listingFailureNotifier = notifier ? std::move(notifier) : ListingFailureNotifier(showListingFailure);
}

QString SyncModelDrop::filesFolderCloudPath() const
{
    return m_subFolderName.isEmpty() ? m_targetPath : m_targetPath + QLatin1Char('/') + m_subFolderName;
}

QString SyncModelDrop::remoteFolderForJobs() const { return filesFolderCloudPath() + QLatin1Char('/'); }

// --- drop start ----------------------------------------------------------------------------------------------

bool SyncModelDrop::startDrop(QStringList paths, QString subFolderName)
{
    // Set before resetDrop, which builds the target path from it and starts to resolve that path
    // at once.
    m_subFolderName = subFolderName;
    // Only an idle model starts afresh. While a drop is under way, the new paths join it and its
    // counters, names and listing are kept; the return value tells the caller which of the two
    // happened.
    const bool wasIdle = m_dropState == DropIdle;
    if (wasIdle)
        resetDrop();
    m_dropPaths = paths;
    QStringList files;
    while (!m_dropPaths.isEmpty()) {
        // A dropped path names what it names: "a/../b" is b, and a relative one is taken from the working folder.
        const QString path = QDir::cleanPath(QFileInfo(m_dropPaths.takeFirst()).absoluteFilePath());
        const QFileInfo info(path);
        qDebug().noquote() << "dir" + info.absoluteFilePath();
        const QStringList parts = info.absoluteFilePath().split(QLatin1Char('/'));
        if (info.isDir()) {
            m_droppedFolderName = parts.last();
            SyncFolder* folder = addTempSyncFolder(info.absoluteFilePath(), m_targetPath);
            folder->addCreateRemoteFolder(m_droppedFolderName, false);
            qDebug().noquote() << "DROPPEDFOLDER: " + m_droppedFolderName;
            folder->setMode(SyncFolder::MODE_STARTED);
            // From here until scanReported counts the report, isScanning holds and
            // checkNextDropSyncFolder passes the folder over.
            ++m_pendingScans[folder];
            m_fileDB.generateDrop(m_filesFolder->getSnapshot(), folder);
        } else {
            files.append(path);
            qDebug().noquote() << "Single file added: " + path;
        }
    }
    // Loose files go one of three ways: held back while their folder is being scanned, added
    // straight to its plan when it is already queued, or else handed to a new scan. The last way
    // is taken even when the list is empty.
    if (isScanning(m_filesFolder)) {
        // Its plan belongs to the scanner until the scan reports.
        m_heldFiles += files;
    } else if (m_folderQueue2.contains(m_filesFolder)) {
        for (const QString& file : qAsConst(files)) {
            const QFileInfo info(file);
            m_filesFolder->addUpload(info.absoluteFilePath(), info.size());
            // Added to the total and to the size already counted for this folder, so that a later
            // onDropLoaded adds only the difference.
            m_totalSize += info.size();
            m_countedSize[m_filesFolder] += info.size();
        }
    } else {
        m_filesFolder->setMode(SyncFolder::MODE_STARTED);
        ++m_pendingScans[m_filesFolder];
        m_fileDB.generateDrop(m_filesFolder->getSnapshot(), m_filesFolder, files);
    }
    return wasIdle;
}

// Makes the folder for one dropped directory and records it in m_dropFolders, which owns it until
// releaseFolder. A folder whose drive is full or locked is not queued here; onDropLoaded appends
// it when its scan reports.
SyncFolder* SyncModelDrop::addTempSyncFolder(QString localPath, QString cloudPath)
{
    auto* folder = new SyncFolder(localPath, cloudPath);
    // The scan names the plan steps after the dropped folder, not after the target.
    folder->setName(QFileInfo(localPath).fileName());
    m_dropFolders.insert(folder);
    CloudDrive* drive = folder->getDrive();
    if (drive && (drive->isFull() || drive->isReadLocked() || drive->isWriteLocked())) {
        folder->setMode(SyncFolder::MODE_ERROR);
    } else if (m_dropState == DropRunning || m_dropState == DropPaused) {
        folder->setMode(SyncFolder::MODE_STARTED);
        // Put at the front, so dropping A and then B leaves B ahead of A. The folder can be queued
        // before its plan exists because folders still being scanned are passed over.
        m_folderQueue2.prepend(folder);
    }
    return folder;
}

bool SyncModelDrop::resetDrop()
{
    m_currentFolder = nullptr;
    m_remoteListed = false;
    m_isLoaded = false;
    m_listingRequested = false;
    m_loadedFileCount = 0;
    m_dropState = DropRunning;
    resetElapsedTimeCounter();
    m_started = false;
    m_checkScheduled = false;
    // Timers remember the generation they were started in and do nothing once it has moved on.
    // Without this a retry left from an earlier drop would act on this one.
    ++m_dropGeneration;
    m_rootNames.clear();
    // Goes together with the zeroing of m_totalSize in resetElapsedTimeCounter. Sizes left from
    // the last drop would be subtracted from the new total in onDropLoaded.
    m_countedSize.clear();
    m_heldFiles.clear();
    startElapsedTimeCounter();
    m_filesFolder->setVellumoPath(filesFolderCloudPath());
    m_filesFolder->createVellumoSnapshot();
    m_filesFolder->createLocalSnapshot();
    m_filesFolder->resetSyncCounters();
    m_filesFolder->getSnapshot()->setAbort(false);
    m_droppedFolderName.clear();
    m_uniqueRootName.clear();
    // Last, since the answer leads to a listing that is written into the snapshots made above.
    doPathResolve();
    return true;
}

bool SyncModelDrop::removeFolderFromQueue(SyncFolder* folder, QList<SyncFolder*>* queue)
{
    return queue && queue->removeOne(folder);
}

// --- cloud listing -------------------------------------------------------------------------------------------

void SyncModelDrop::doPathResolve()
{
    // The earlier request is let go first, so that a retry leaves a single resolver connected to
    // the model.
    release(m_resolveRequest, this);
    m_resolveRequest = new ResolvePathRequest(filesFolderCloudPath());
    connect(m_resolveRequest, &ResolvePathRequest::pathResolved, this, &SyncModelDrop::onPathResolved);
    connect(m_resolveRequest, &ResolvePathRequest::pathResolveFailed, this, &SyncModelDrop::onFailedRequest);
    m_resolveRequest->execute(m_client);
}

void SyncModelDrop::onFailedRequest(bool internetConnectionLost, bool)
{
    if (m_dropState == DropIdle)
        return;
    qDebug() << "SyncModelDrop: Failed to load folder listing";
    // The folder cache is left alone: the sync thread holds its folders across requests.
    if (internetConnectionLost)
        qDebug() << "Connection lost.. Trying again in 10 secs..";
    // The path is resolved again after any failure; a lost connection only adds the signal below.
    // The generation check keeps the retry from running in a drop that began in the meantime.
    const int generation = m_dropGeneration;
    QTimer::singleShot(m_delays.resolveRetry, this, [this, generation] {
        if (generation == m_dropGeneration && m_dropState != DropIdle)
            doPathResolve();
    });
    if (internetConnectionLost)
        emit connectionLost();
}

void SyncModelDrop::onPathResolved(CloudPath* path)
{
    if (m_dropState == DropIdle)
        return;
    qDebug().noquote() << "onpathresolved: loaded: " + trueFalse(m_isLoaded)
                       << "Current Thread: " << QThread::currentThreadId();
    // A path whose last folders are missing resolves to the deepest one that exists: not the target. A folder the
    // cache no longer holds is no target either.
    QString folderId;
    // The id is copied inside the callback, so the folder itself isn't touched after readFolder
    // returns. A null path, another type or a failed read all leave the target unresolved.
    const bool resolved = path && path->getType() == 1
        && path->readFolder([&folderId](const CloudFolder* folder) { folderId = folder->getId(); });
    if (!resolved || m_listingRequested) {
        qDebug().noquote() << "SyncModelDrop->onPathResolved, Documents folder doesn't exist! \nisLoaded: "
                + trueFalse(m_isLoaded);
        // A direct call without a folder ends the listing: the sender at this point is the
        // resolver and not the client, so onFolderList skips its paging branch. No names are
        // added, and the drop may start.
        onFolderList(nullptr, 0, 0, 0, QString());
        return;
    }
    qDebug().noquote() << "folder is not 0, list folderstructure.." << path->getPath();
    m_listingRequested = true;
    m_listingFolderId = folderId;
    m_listingOffset = 0;
    connect(m_client, qOverload<CloudFolder*, int, int, int, QString>(&VellumoUnthreaded::folderList), this,
        &SyncModelDrop::onFolderList, Qt::UniqueConnection);
    connect(
        m_client, &VellumoUnthreaded::folderListFailed, this, &SyncModelDrop::onFolderListFailed, Qt::UniqueConnection);
    // Comes after the connections, so that an answer given at once isn't missed.
    requestListingPage();
}

void SyncModelDrop::requestListingPage()
{
    // m_listingCall keeps hold of the call just made. onFolderList and onFolderListFailed ask it
    // whether the answer they get belongs to this listing.
    m_listingCall.start(
        m_client->listFolderFiles(m_listingFolderId, nullptr, m_listingOffset, listingPageSize, "queryFolder"));
}

void SyncModelDrop::stopListening()
{
    if (m_client) {
        disconnect(m_client, qOverload<CloudFolder*, int, int, int, QString>(&VellumoUnthreaded::folderList), this,
            &SyncModelDrop::onFolderList);
        disconnect(m_client, &VellumoUnthreaded::folderListFailed, this, &SyncModelDrop::onFolderListFailed);
    }
    m_listingCall.end();
}

void SyncModelDrop::requestDriveInfo(CloudDrive* drive)
{
    // One call at a time: a request made while another is open is dropped. The constructor's
    // lambda takes the answer, whether the call succeeded or failed.
    if (!drive || !m_client || m_driveInfoCall)
        return;
    m_driveInfoCall.start(m_client->getDriveInfo(drive->getId(), drive->getName(), QString()));
}

void SyncModelDrop::onFolderList(CloudFolder* folder, int totalResult, int, int, QString folderId)
{
    if (m_dropState == DropIdle)
        return;
    // Called by the client, it may be answering someone else's listing; called directly, it ends the listing.
    if (sender() && sender() == m_client) {
        // The folder id is compared too, so that an answer for another folder cannot move the
        // offset or end this listing.
        if (!m_listingCall.isAnswering() || folderId != m_listingFolderId)
            return;
        // The name checks must see every document of the target, not only the first page.
        m_listingCall.end();
        // With 2500 results the pages start at 0, 1000 and 2000; the next offset, 3000, is not
        // below 2500 and the listing is complete. An empty target stops after the first page.
        m_listingOffset += listingPageSize;
        if (m_listingOffset < totalResult) {
            requestListingPage();
            return;
        }
        // The last answer may come without a folder; the cache is then asked for it by id. If that
        // finds nothing either, the listing ends with no names added.
        if (!folder)
            folder = CloudFolderCache::getInstance()->getFolderById(folderId);
        // The client's folder is the shared cache's; a clear on another thread may have freed it since.
        if (folder && !fillListing(folder, true)) {
            qWarning() << "SyncModelDrop::onFolderList: the listed folder left the cache before it was read";
            stopListening();
            m_listingFailureNotifier(tr("Drop to Vellumo"), tr("Service is not responding, please try again!"));
            cancelSync();
            emit synchronized();
            return;
        }
    } else if (folder) {
        fillListing(folder, false);
    }
    stopListening();
    qDebug().noquote() << "SyncModelDrop->onFolderList: loaded: " + trueFalse(m_isLoaded);
    // One half of the start condition; m_isLoaded, set by the first scan report, is the other.
    // When the scan comes last, onDropLoaded makes the matching check and starts the drop itself.
    m_remoteListed = true;
    if (m_isLoaded && !m_currentFolder && !m_started)
        startFirstFolder();
}

bool SyncModelDrop::fillListing(CloudFolder* listed, bool cached)
{
    // The listed folder is the shared cache's: another thread may cache into it or clear the cache meanwhile, so
    // what the name checks need is copied under the cache's lock. A folder the caller made itself is read as it is.
    struct Item {
        QString name;
        QString id;
        QString folderId;
        qint64 size = 0;
        QDateTime updated;
    };
    QString id;
    QString name;
    QString path;
    QVector<Item> folders;
    QVector<Item> files;
    // Copies plain values and keeps no pointer into the folder, so the snapshots can be filled
    // after the lock is gone. Null children and files are passed over.
    const auto copy = [&](const CloudFolder* folder) {
        id = folder->getId();
        name = folder->getName();
        path = folder->getPath();
        for (int i = 0; i < folder->getChildCount(); ++i) {
            if (const CloudFolder* child = folder->getChild(i))
                folders.append({ child->getName(), child->getId(), QString(), 0, QDateTime() });
        }
        for (int i = 0; i < folder->getFileCount(); ++i) {
            if (const CloudFileInfo* file = folder->getFile(i))
                files.append(
                    { file->getName(), file->getId(), file->getFolderId(), file->getSize(), file->getUpdated() });
        }
    };
    if (!cached)
        copy(listed);
    else if (!CloudFolderCache::getInstance()->readFolder(static_cast<const CloudFolder*>(listed), copy))
        return false;
    qDebug().noquote() << "SyncModelDrop, onFolderList: " + path + " id: " + id;
    Snapshot* snapshot = m_filesFolder->getSnapshot();
    Snapshot* cloud = m_filesFolder->getVellumoSnapshot();
    Snapshot* local = m_filesFolder->getLocalSnapshot();
    snapshot->getRoot()->setVellumoFolderId(id);
    snapshot->getRoot()->setName(name);
    snapshot->getRoot()->setPath(path);
    // The names go into both snapshots, as in recordName, so that the two sides agree about what
    // the target holds.
    for (Snapshot* side : { cloud, local }) {
        side->getRoot()->setName(name);
        side->getRoot()->setPath(path);
    }
    for (const Item& child : qAsConst(folders)) {
        // A listed name that isn't safe gets no entry, and neither does one that addEntry refuses.
        // The rest of the listing is still taken.
        if (!Utility::isSafeRemoteName(child.name))
            continue;
        for (Snapshot* side : { cloud, local }) {
            if (SnapshotEntry* entry = side->addEntry(child.name))
                entry->setVellumoFolderId(child.id);
        }
    }
    for (const Item& file : qAsConst(files)) {
        if (!Utility::isSafeRemoteName(file.name))
            continue;
        for (Snapshot* side : { cloud, local }) {
            if (SnapshotEntry* entry = side->addEntry(file.name, file.size, file.updated)) {
                entry->setVellumoDocumentId(file.id);
                entry->setVellumoFolderId(file.folderId);
            }
        }
    }
    return true;
}

// Adds a name that came into use during the drop, so that later items are checked against it as
// they are against the listed ones. A side that already has the name keeps its entry. A file gets
// size 0 and the current time, because only its name is known here.
void SyncModelDrop::recordName(const QString& name, bool isFolder)
{
    if (name.isEmpty() || !Utility::isSafeRemoteName(name))
        return;
    for (Snapshot* side : { m_filesFolder->getVellumoSnapshot(), m_filesFolder->getLocalSnapshot() }) {
        if (!side || side->getEntryByFilePath(name))
            continue;
        if (isFolder)
            side->addEntry(name);
        else
            side->addEntry(name, 0, QDateTime::currentDateTimeUtc());
    }
}

void SyncModelDrop::onFolderListFailed(bool internetConnectionLost, bool, bool, bool)
{
    // A failure sent by the client counts only if it answers this model's own listing call, since
    // the client's signal may concern someone else's. A direct call passes this test.
    if (m_dropState == DropIdle || (sender() && sender() == m_client && !m_listingCall.isAnswering()))
        return;
    qDebug() << "SyncModelDrop::onFolderListFailed: Failed to load file or folder listing";
    stopListening();
    if (internetConnectionLost) {
        // Listed again before anything is created: without the target's names a new folder would take the name
        // of one that is there, and the drop would land in it.
        m_listingRequested = false;
        // Clearing m_listingRequested above matters here: the retry resolves the path again, and
        // with the flag still set onPathResolved would end the listing without names instead of
        // asking for them.
        onFailedRequest(true, false);
        return;
    }
    m_listingFailureNotifier(tr("Drop to Vellumo"), tr("Service is not responding, please try again!"));
    cancelSync();
    emit synchronized();
}

// --- scans ---------------------------------------------------------------------------------------------------

bool SyncModelDrop::isScanning(SyncFolder* folder) const { return m_pendingScans.value(folder) > 0; }

// Counts a scan's report against its folder. False for a report nobody waits for any more: one of a scan a
// cancel left behind (its folder is released now when nothing else is outstanding) or of an unknown folder.
bool SyncModelDrop::scanReported(SyncFolder* folder)
{
    // Old reports are used up before new ones. The loose-files folder is shared by successive
    // drops: if a cancel left one scan outstanding and the next drop begins another, the first
    // report is swallowed here and the second counts as the new drop's.
    auto stale = m_staleReports.find(folder);
    if (stale != m_staleReports.end()) {
        if (--stale.value() <= 0) {
            m_staleReports.erase(stale);
            // A dropped folder parked by releaseFolder is deleted with its last outstanding
            // report. The loose-files folder is not put in that set and survives.
            if (m_releaseAfterReport.remove(folder))
                delete folder;
        }
        return false;
    }
    auto pending = m_pendingScans.find(folder);
    if (pending == m_pendingScans.end())
        return false;
    if (--pending.value() <= 0)
        m_pendingScans.erase(pending);
    return true;
}

void SyncModelDrop::onDropLoadFilesProgress(QString path, int count)
{
    if (m_dropState == DropIdle)
        return;
    m_loadedFileCount = count;
    emit dropLoadProgress(path, count);
}

void SyncModelDrop::onDropLoaded(SyncFolder* folder)
{
    // scanReported comes first because it must count the report even when the drop is idle. In the
    // other order a cancelled folder would stay parked and its stale count would spoil the next
    // drop.
    if (!scanReported(folder) || m_dropState == DropIdle)
        return;
    // Files dropped during the scan can join the plan now that the scanner has handed it back.
    // This happens before the size is read below, so they are part of it.
    if (folder == m_filesFolder && !m_heldFiles.isEmpty()) {
        for (const QString& file : qAsConst(m_heldFiles)) {
            const QFileInfo info(file);
            m_filesFolder->addUpload(info.absoluteFilePath(), info.size());
        }
        m_heldFiles.clear();
    }
    if (!m_folderQueue2.contains(folder))
        m_folderQueue2.append(folder);
    folder->setMode(SyncFolder::MODE_DROP_LOADED);
    qDebug().noquote() << "Ondroploaded! Folder: " + folder->getVellumoPath();
    const qint64 size = folder->getUploadSize();
    // Adds only what isn't counted yet. If 300 bytes were counted for the folder and its plan now
    // holds 500, the total grows by 200.
    m_totalSize += size - m_countedSize.value(folder);
    m_countedSize[folder] = size;
    emit dropLoadProgress(
        QStringLiteral("Local files/folders Information loaded, Waiting for remote information..."), m_loadedFileCount);
    m_isLoaded = true;
    // A folder in hand will call for the next one itself in folderDone. Otherwise a running drop
    // is woken, and one that hasn't begun starts here if the listing is complete.
    if (m_currentFolder)
        return;
    if (m_started)
        scheduleCheckNext(0);
    else if (m_remoteListed)
        startFirstFolder();
}

void SyncModelDrop::onTraverseStopped(SyncFolder* folder)
{
    if (!scanReported(folder) || m_dropState == DropIdle)
        return;
    // A scan stopped from outside the drop: its folder leaves the drop with what was planned.
    if (folder == m_filesFolder) {
        m_heldFiles.clear();
        return;
    }
    // Taken out of the queue before releaseFolder, which may delete it; the queue would otherwise
    // keep a dangling pointer.
    m_folderQueue2.removeOne(folder);
    releaseFolder(folder);
    if (!m_currentFolder && m_started)
        scheduleCheckNext(0);
}

void SyncModelDrop::startFirstFolder()
{
    // Set before the check is scheduled, so that a scan reporting in between wakes the queue and
    // doesn't start the drop a second time.
    m_started = true;
    emit wasStarted();
    scheduleCheckNext(0);
}

// Runs checkNextDropSyncFolder from the event loop. Several requests without delay fold into one
// through m_checkScheduled, so three scans reporting together lead to a single check.
void SyncModelDrop::scheduleCheckNext(int delay)
{
    if (delay == 0 && m_checkScheduled)
        return;
    if (delay == 0)
        m_checkScheduled = true;
    const int generation = m_dropGeneration;
    QTimer::singleShot(delay, this, [this, generation, delay] {
        // Cleared before the check runs, because the check may finish a folder and has to be able
        // to schedule the next one.
        if (delay == 0)
            m_checkScheduled = false;
        if (generation == m_dropGeneration)
            checkNextDropSyncFolder();
    });
}

void SyncModelDrop::releaseFolder(SyncFolder* folder)
{
    if (!folder || folder == m_filesFolder)
        return;
    // The folder is taken out of the bookkeeping in either case, so that no later lookup meets its
    // pointer after the delete.
    m_dropFolders.remove(folder);
    m_countedSize.remove(folder);
    m_rootNames.remove(folder);
    // While a report is outstanding the scanner may still use the folder, so it is parked and
    // scanReported deletes it later. For that, cancelSync turns its pending counts into stale ones
    // before it releases anything.
    if (m_staleReports.value(folder) > 0 || isScanning(folder))
        m_releaseAfterReport.insert(folder);
    else
        delete folder;
}

// --- taking folders ------------------------------------------------------------------------------------------

void SyncModelDrop::checkNextDropSyncFolder()
{
    // Nothing is taken before the target's names are known; the listing starts the drop when it ends.
    if (m_dropState != DropRunning || !m_remoteListed || m_currentUpload || m_currentCreatePath || m_currentRename)
        return;
    m_started = true;
    // Goes round again only when a dropped folder has vanished from the disk; otherwise one folder
    // is started or the queue is left waiting.
    for (;;) {
        qDebug() << "Getting folder from drop folder queue (folderQueue2 used) ";
        SyncFolder* next = nullptr;
        for (SyncFolder* folder : qAsConst(m_folderQueue2)) {
            // A folder still scanned is passed over: its plan is not ours yet.
            if (!isScanning(folder)) {
                next = folder;
                break;
            }
        }
        if (!next) {
            m_currentFolder = nullptr;
            // An empty queue isn't the end while scans are pending. The check returns, and the
            // next onDropLoaded schedules another.
            if (m_folderQueue2.isEmpty() && m_pendingScans.isEmpty()) {
                qDebug() << "Getting folder from drop folder queue: folderList empty ";
                finishedUploadOnce();
            }
            return;
        }
        m_currentFolder = next;
        m_uniqueRootName.clear();
        next->setMode(SyncFolder::MODE_DROP_PREPARING);
        if (!next->getPath().isEmpty()) {
            qDebug().noquote() << "Uploading " + next->getPath()
                    + " - Files: " + QString::number(next->getUploadCount());
            // The folder was there when it was dropped but may have been moved or deleted since.
            // It leaves the drop with a signal, and the next one is tried.
            if (!QFile::exists(next->getPath())) {
                emit localFolderNotFound(next->getPath());
                next->setMode(SyncFolder::MODE_IDLE);
                next->setHasSynchronized(false);
                m_folderQueue2.removeOne(next);
                releaseFolder(next);
                m_currentFolder = nullptr;
                continue;
            }
            next->setMode(SyncFolder::MODE_RUNNING);
            // Looked up with constFind and not value, because an empty name is a real answer: it
            // means the folder kept its own name the first time. A folder is taken again after a
            // pause or a lost connection.
            auto known = m_rootNames.constFind(next);
            if (known != m_rootNames.constEnd()) {
                // Taken again: its later steps go where its first ones went.
                m_uniqueRootName = known.value();
            } else {
                // A folder the cache knows in the target is taken as well: creating the root would find it there
                // and report it as made, and the drop (and a share of it) would land in someone's old folder.
                const QString target = filesFolderCloudPath() + QLatin1Char('/');
                const auto cachedInTarget = [&target](const QString& name) {
                    return CloudFolderCache::getInstance()->getFolder(target + name) != nullptr;
                };
                if (cachedInTarget(next->getName()))
                    recordName(next->getName(), true);
                Snapshot* cloud = m_filesFolder->getVellumoSnapshot();
                SnapshotEntry* taken = cloud ? cloud->getRoot()->findChildEntry(next->getName(), false) : nullptr;
                if (taken) {
                    QString unique = m_filesFolder->getUniqueName(taken->getName(), QString());
                    // getUniqueName goes by the snapshots and doesn't see what only the cache
                    // knows. Recording the refused name first makes the next round offer another
                    // one; without it the same name would come back.
                    while (cachedInTarget(unique)) {
                        recordName(unique, true);
                        unique = m_filesFolder->getUniqueName(taken->getName(), QString());
                    }
                    taken->setVellumoName(unique);
                    m_uniqueRootName = unique;
                }
                // Stored even when it is empty. Without it, a resumed folder would find its own
                // root, recorded by runCreateFolderStep, among the taken names and would go up
                // under a second name.
                m_rootNames.insert(next, m_uniqueRootName);
            }
        } else {
            qDebug().noquote() << "FilesFolder upload... Files: " + QString::number(next->getUploadCount());
            next->setMode(SyncFolder::MODE_RUNNING);
        }
        startSyncProcess();
        return;
    }
}

// --- plan steps ----------------------------------------------------------------------------------------------

QString SyncModelDrop::rewrittenPath(const QString& stepPath) const
{
    if (m_uniqueRootName.isEmpty())
        return stepPath;
    // Only the first part changes: with the unique name Trip2, Trip/day1/a.jpg becomes
    // Trip2/day1/a.jpg. The step keeps its own path, which is still needed to name the local file.
    QStringList parts = stepPath.split(QLatin1Char('/'));
    parts[0] = m_uniqueRootName;
    return parts.join(QLatin1Char('/'));
}

QString SyncModelDrop::localFileOf(const QString& stepPath) const
{
    // The steps of the loose-files folder already carry the full local path, as startDrop added
    // them.
    if (!m_currentFolder || m_currentFolder->getPath().isEmpty())
        return stepPath;
    return m_currentFolder->getPath() + QLatin1Char('/') + stepPath;
}

// Returns the step to the front of its plan so that it runs next. Ownership goes with it, but
// m_currentItem keeps pointing at the item, so that onUploadFailed can still clear the item's
// entry pointers afterwards.
void SyncModelDrop::putCurrentItemBack()
{
    if (!m_currentFolder || !m_currentItem || !m_currentItemOwned)
        return;
    m_currentFolder->prependExistingUpload(m_currentItem);
    m_currentItemOwned = false;
}

// Deletes the item only while the model owns it; one that was put back is merely forgotten.
void SyncModelDrop::dropCurrentItem()
{
    if (m_currentItemOwned)
        delete m_currentItem;
    m_currentItem = nullptr;
    m_currentItemOwned = false;
}

void SyncModelDrop::startSyncProcess()
{
    // Steps that end at once (a skipped file, a refused name, a job failing before it sends anything) come back
    // here from inside a step; they are run by the loop below, not by a deeper call.
    if (m_inSyncProcess) {
        m_runAgain = true;
        return;
    }
    m_inSyncProcess = true;
    do {
        // Cleared before the step, so that the loop goes round only for a request made while this
        // step ran. A step waiting for its answer leaves the flag down and the loop ends.
        m_runAgain = false;
        runNextStep();
    } while (m_runAgain);
    m_inSyncProcess = false;
}

void SyncModelDrop::runNextStep()
{
    if (!m_currentFolder || m_dropState == DropIdle)
        return;
    // Comes before the next item is taken, as m_currentItem is the only pointer to an item the
    // model still owns.
    dropCurrentItem();
    m_currentItem = m_currentFolder->getNextSyncItem();
    if (!m_currentItem) {
        folderDone(m_currentFolder);
        return;
    }
    m_currentItemOwned = true;
    ++m_syncedItemCount;
    m_lastFilePath = m_currentItem->getPath();
    m_lastItemType = m_currentItem->getType();
    const int type = m_currentItem->getType();
    SnapshotEntry* uniqueNameEntry = nullptr;
    // Only loose files land in the target one by one and need a name check each. In a dropped
    // folder the root's name settles it, in checkNextDropSyncFolder.
    if (m_currentFolder == m_filesFolder && (type == SyncPlanItem::Upload || type == SyncPlanItem::CreateRemoteFolder))
        uniqueNameEntry = checkIfNameChange(m_currentFolder, m_currentItem);
    switch (type) {
    case SyncPlanItem::Upload:
        runUploadStep(uniqueNameEntry);
        break;
    case SyncPlanItem::CreateRemoteFolder:
        runCreateFolderStep();
        break;
    case SyncPlanItem::RenameRemoteFolder:
        runRenameStep(true);
        break;
    case SyncPlanItem::RenameRemoteFile:
        runRenameStep(false);
        break;
    default:
        // No drop plans such a step; it is passed over rather than left to stall the folder.
        qDebug() << "SyncModelDrop: skipping a step of kind" << type;
        --m_syncedItemCount;
        m_runAgain = true;
        break;
    }
}

// Ends a step that sent nothing or whose request failed for good. It takes back the count made in
// runNextStep and clears the last path, so that getLastFileString doesn't name the item, then asks
// the loop for the next step.
void SyncModelDrop::failStep(const QString& path, SyncPlanFailure::Reason reason)
{
    m_currentFolder->addFailure(path, reason);
    --m_syncedItemCount;
    m_lastFilePath.clear();
    m_lastItemType = -1;
    m_runAgain = true;
}

void SyncModelDrop::runUploadStep(SnapshotEntry* uniqueNameEntry)
{
    const QString stepPath = m_currentItem->getPath();
    CloudDrive* drive = m_currentFolder->getDrive();
    if (!drive) {
        emit driveNotFound(m_currentFolder);
        // Nothing of the folder can go up: every step left is a failure the user hears of.
        m_currentFolder->addFailure(stepPath, SyncPlanFailure::UploadFailed);
        dropCurrentItem();
        // The plan is emptied here, and whoever takes an item from it must delete it. The failures
        // are emitted before releaseFolder, which may delete the folder.
        while (SyncPlanItem* item = m_currentFolder->getNextSyncItem()) {
            m_currentFolder->addFailure(item->getPath(), SyncPlanFailure::UploadFailed);
            delete item;
        }
        emitFailures(m_currentFolder);
        SyncFolder* folder = m_currentFolder;
        setMode(folder, SyncFolder::MODE_IDLE);
        m_currentFolder = nullptr;
        m_folderQueue2.removeOne(folder);
        releaseFolder(folder);
        scheduleCheckNext(0);
        return;
    }
    // onDriveInfoUpdated tests the same two conditions, tells the user and cancels the drop. The
    // folder and the item may be gone when it returns, so nothing may follow but the return.
    if (drive->isFull() || drive->isWriteLocked()) {
        qDebug() << "cloudDrive->isFull() || cloudDrive->isWriteLocked()";
        onDriveInfoUpdated();
        return;
    }
    const QString localFile = localFileOf(stepPath);
    // Only this file is passed over and the folder goes on: with a limit of 100 bytes, a file of
    // 100 is sent and one of 101 is not.
    if (drive->hasUploadSizeLimit() && m_currentItem->getSize() > drive->getUploadSizeLimit()) {
        emit fileSizeToBig(drive, localFile, m_currentItem->getSize());
        m_runAgain = true;
        return;
    }
    // Opened only to learn its present size, which may differ from the one in the plan. If it
    // can't be opened the space check is left out and the upload request is still made. Too little
    // space ends the whole drop, not just this file.
    QFile file(localFile);
    if (file.open(QIODevice::ReadOnly)) {
        const qint64 size = file.size();
        file.close();
        if (drive->isAboutToBeFull(size)) {
            emit driveWillBeFull(drive, m_currentFolder, drive->getAmountOfFreeSpace(), size);
            cancelSync();
            emit synchronized();
            return;
        }
    }
    QString jobPath = stepPath;
    if (m_uniqueRootName.isEmpty()) {
        qDebug().noquote() << "VellumoDrop->startNextUpload: " + stepPath;
    } else {
        jobPath = rewrittenPath(stepPath);
        qDebug().noquote() << "xPath" << jobPath;
        qDebug().noquote() << "VellumoDrop->startNextUpload: " + m_uniqueRootName + "/" + stepPath.section('/', -1);
    }
    m_currentUpload = new UploadRequest(m_client, m_currentFolder, jobPath, remoteFolderForJobs(), uniqueNameEntry);
    connect(m_currentUpload, &UploadRequest::uploadFinished, this, &SyncModelDrop::onUploadDropFinished);
    connect(m_currentUpload, &UploadRequest::uploadFailed, this, &SyncModelDrop::onUploadFailed);
    connect(m_currentUpload, &UploadRequest::uploadProgress, this, &SyncModelDrop::onUploadProgress);
    m_currentUpload->setChecksum(m_currentItem->getChecksum());
    // Last in the step, because the request may fail before it returns. onUploadFailed has then
    // already released m_currentUpload, and its call to startSyncProcess only sets m_runAgain.
    m_currentUpload->executeOnce();
}

void SyncModelDrop::runCreateFolderStep()
{
    const QString stepPath = m_currentItem->getPath();
    const QString path = rewrittenPath(stepPath);
    if (m_uniqueRootName.isEmpty() == false)
        qDebug().noquote() << "xPath" << path;
    // Each part of the path is tested, not just the last. One refused name fails the step before
    // any request is made.
    for (const QString& name : path.split(QLatin1Char('/'))) {
        if (!Utility::isSafeRemoteName(name)) {
            qWarning().noquote() << "SyncModelDrop: refused the folder path" << stepPath;
            failStep(stepPath, SyncPlanFailure::UploadFailed);
            return;
        }
    }
    const QString remotePath = m_currentFolder->getVellumoPath() + QLatin1Char('/') + path;
    qDebug().noquote() << "VellumoDrop->createRemoteFolder: " + remotePath;
    // A drop folder's root lands in the target: its name joins the names taken there.
    m_rootStep = !stepPath.contains(QLatin1Char('/'));
    // Recorded before the request goes out. onPathCreatedDropSuccess looks this entry up by name
    // to give it the new folder's id.
    if (m_rootStep)
        recordName(path, true);
    m_currentCreatePath = new CreatePathRequest(remotePath, false);
    connect(m_currentCreatePath, &CreatePathRequest::pathCreated, this, &SyncModelDrop::onPathCreatedDropSuccess);
    connect(m_currentCreatePath, &CreatePathRequest::failedCreatePath, this, &SyncModelDrop::onPathCreatedDropFail);
    m_currentCreatePath->execute(m_client);
}

void SyncModelDrop::runRenameStep(bool folder)
{
    const QString stepPath = m_currentItem->getPath();
    SnapshotEntry* entry = m_currentFolder->getEntryByFilePath(stepPath);
    // A step without an entry gets one here, since the request takes its ids and the new name from
    // it. The step fails only if that cannot be made either.
    if (!entry)
        entry = m_currentFolder->addEntry(stepPath);
    if (!entry) {
        failStep(stepPath, SyncPlanFailure::UploadFailed);
        return;
    }
    if (folder) {
        qDebug().noquote() << "SyncModelHotsync->renameRemoteFolder: " + stepPath << "new name: " + entry->getNewName();
        // A folder is renamed by its parent's id and its own; an entry without a parent sends an
        // empty parent id. A file is renamed by its folder's id and its document id.
        const QString parentId = entry->getParent() ? entry->getParent()->getVellumoFolderId() : QString();
        m_currentRename = new RenameRequest(m_client, m_currentFolder, entry, nullptr, nullptr, parentId,
            entry->getVellumoFolderId(), entry->getNewName(), true);
        connect(m_currentRename, &RenameRequest::folderRenameFinished, this, &SyncModelDrop::onRenamedDropSuccess);
    } else {
        qDebug().noquote() << "SyncModelHotsync->renameRemoteFile: " + stepPath << "new name: " + entry->getNewName();
        m_currentRename = new RenameRequest(m_client, m_currentFolder, entry, nullptr, nullptr,
            entry->getVellumoFolderId(), entry->getVellumoDocumentId(), entry->getNewName(), false);
        connect(m_currentRename, &RenameRequest::documentRenameFinished, this, &SyncModelDrop::onRenamedDropSuccess);
    }
    connect(m_currentRename, &RenameRequest::renameFailed, this, &SyncModelDrop::onRenameFailed);
    m_currentRename->execute();
}

// Gives the entry in the target that already has the item's name, with a free name set on it, for
// the upload request to use. Null means there is no clash to settle.
SnapshotEntry* SyncModelDrop::checkIfNameChange(SyncFolder* folder, SyncPlanItem* item)
{
    Snapshot* cloud = folder ? folder->getVellumoSnapshot() : nullptr;
    if (!cloud || !item)
        return nullptr;
    // The part after the last slash, so /home/x/a.txt is looked up as a.txt.
    const QString name = item->getPath().section(QLatin1Char('/'), -1);
    // The name index finds the first child of that name without a walk of the listing.
    SnapshotEntry* child = cloud->getRoot()->findChildEntry(name, false);
    if (!child || child->getName() != name || !child->getNewName().isEmpty())
        return nullptr;
    child->setVellumoName(folder->getUniqueName(name, QString()));
    return child;
}

void SyncModelDrop::emitFailures(SyncFolder* folder)
{
    if (!folder->hasFailures())
        return;
    emit failedUploads(folder->getPath(), folder->getFailuresDescription());
    // Cleared once told, so that the same failures aren't reported again if the folder takes
    // further steps.
    folder->clearFailures(false);
}

// Ends the folder whose plan has run out. The failures, the mode and the queue are dealt with
// before releaseFolder, which deletes a dropped folder unless the scanner still owes a report for
// it.
void SyncModelDrop::folderDone(SyncFolder* folder)
{
    qDebug() << "VellumoDrop: uploadNextItem-Done.";
    emitFailures(folder);
    setMode(folder, SyncFolder::MODE_DONE);
    m_folderQueue2.removeOne(folder);
    m_currentFolder = nullptr;
    releaseFolder(folder);
    // Taken from the event loop, so that a long drop of many folders does not nest deeper with each one.
    scheduleCheckNext(0);
}

void SyncModelDrop::onUploadDropFinished(UploadRequest* rq, qint64)
{
    // A request that was released is no longer m_currentUpload, so a late signal from it cannot
    // move the drop on. The other request slots begin with the same test.
    if (!rq || rq != m_currentUpload)
        return;
    emit fileUploaded(rq->getPath(), rq->getUploadName(), rq->getFolderId(), rq->getDocumentId());
    // A loose file now occupies its upload name in the target, and the next one of that name must
    // see it. Files inside a dropped folder don't lie in the target itself and are left out.
    if (rq->getSyncFolder() == m_filesFolder)
        recordName(rq->getUploadName(), false);
    qDebug() << "onUploadDropFinished";
    emit onupdateSpaceLeftProgress();
    release(m_currentUpload, this);
    startSyncProcess();
}

void SyncModelDrop::onPathCreatedDropSuccess(CreatePathRequest* req)
{
    if (!req || req != m_currentCreatePath)
        return;
    CloudFolder* created = req->getPrev();
    if (created)
        emit folderCreated(created->getName(), created->getId());
    if (created && m_rootStep) {
        // Fills in the id of the entry that runCreateFolderStep recorded before the folder
        // existed.
        if (SnapshotEntry* entry = m_filesFolder->getVellumoSnapshot()
                ? m_filesFolder->getVellumoSnapshot()->getEntryByFilePath(created->getName())
                : nullptr)
            entry->setVellumoFolderId(created->getId());
    }
    release(m_currentCreatePath, this);
    startSyncProcess();
}

void SyncModelDrop::onPathCreatedDropFail(CreatePathRequest* req, bool internetConnectionLost, bool)
{
    if (!req || req != m_currentCreatePath)
        return;
    // Handed over with the request still held: onConnectionLost puts the step back only if it
    // finds a request in progress. Releasing it here first would lose the step.
    if (internetConnectionLost) {
        onConnectionLost();
        return;
    }
    qDebug().noquote() << "onPathCreatedFail: " + req->getPath();
    release(m_currentCreatePath, this);
    // The folder's steps below still run (their jobs create what is missing), but the user hears of this one.
    if (m_currentFolder && m_currentItem)
        failStep(m_currentItem->getPath(), SyncPlanFailure::UploadFailed);
    startSyncProcess();
}

void SyncModelDrop::onRenamedDropSuccess(RenameRequest* req)
{
    if (!req || req != m_currentRename)
        return;
    release(m_currentRename, this);
    startSyncProcess();
}

// --- ending --------------------------------------------------------------------------------------------------

void SyncModelDrop::finishedUploadOnce()
{
    setMode(m_filesFolder, SyncFolder::MODE_DONE);
    syncFinished();
}

void SyncModelDrop::syncFinished()
{
    qDebug() << "SyncModelDrop: syncFinished!";
    m_remoteListed = false;
    m_isLoaded = false;
    m_listingRequested = false;
    m_droppedFolderName.clear();
    m_uniqueRootName.clear();
    dropCurrentItem();
    m_currentFolder = nullptr;
    m_filesFolder->getSnapshot()->setAbort(false);
    release(m_resolveRequest, this);
    stopListening();
    // The model is idle and the generation has moved on before synchronized is emitted, so a
    // listener can start a new drop from its slot.
    m_dropState = DropIdle;
    ++m_dropGeneration;
    // The shared folder cache stays: the sync thread holds its folders across requests.
    emit synchronized();
}

// Each request is aborted while it still exists and then released, which clears the pointer.
// checkNextDropSyncFolder takes no folder while one of the three is set.
void SyncModelDrop::releaseCurrentRequests()
{
    if (m_currentUpload)
        m_currentUpload->abort();
    if (m_currentCreatePath)
        m_currentCreatePath->abort();
    if (m_currentRename)
        m_currentRename->abort();
    release(m_currentUpload, this);
    release(m_currentCreatePath, this);
    release(m_currentRename, this);
}

// Gives up the drop and leaves it to the caller to say so; the callers in this class emit
// synchronized afterwards. The state and the generation change first, so that slots and timers
// firing from here on find an idle model. Dropped folders may be deleted by the time it returns.
void SyncModelDrop::cancelSync()
{
    stopElapsedTimeCounter();
    m_dropState = DropIdle;
    ++m_dropGeneration;
    m_checkScheduled = false;
    if (Snapshot* snapshot = m_filesFolder->getSnapshot())
        snapshot->cancelGeneration();
    setMode(m_filesFolder, SyncFolder::MODE_DONE);
    m_filesFolder->getSnapshot()->setAbort(false);
    releaseCurrentRequests();
    stopListening();
    // Scans not begun are dropped; the one in hand stops at its next check point and still reports. Its folder
    // is released only then.
    for (SyncFolder* folder : m_fileDB.cancelDrops()) {
        auto pending = m_pendingScans.find(folder);
        if (pending != m_pendingScans.end() && --pending.value() <= 0)
            m_pendingScans.erase(pending);
    }
    // What is left here will still report. Moving it to m_staleReports makes scanReported swallow
    // those reports and tells releaseFolder, further down, to wait for them.
    for (auto it = m_pendingScans.constBegin(); it != m_pendingScans.constEnd(); ++it)
        m_staleReports[it.key()] += it.value();
    m_pendingScans.clear();
    dropCurrentItem();
    while (!m_folderQueue2.isEmpty()) {
        SyncFolder* folder = m_folderQueue2.takeFirst();
        // The plans are emptied while the folders surely exist; the queue only borrows them, and
        // releaseFolder comes after.
        folder->clearSyncItems();
        folder->clearFailures(false);
    }
    m_filesFolder->clearSyncItems();
    // Copied because releaseFolder removes each folder from m_dropFolders while the loop runs.
    const QSet<SyncFolder*> dropFolders = m_dropFolders;
    for (SyncFolder* folder : dropFolders)
        releaseFolder(folder);
    m_heldFiles.clear();
    m_currentFolder = nullptr;
}

void SyncModelDrop::stopSynchronizing()
{
    cancelSync();
    emit synchronized();
}

void SyncModelDrop::syncCancelled()
{
    m_remoteListed = false;
    m_isLoaded = false;
    m_droppedFolderName.clear();
    m_uniqueRootName.clear();
    m_dropState = DropRunning;
    dropCurrentItem();
    m_currentFolder = nullptr;
    release(m_resolveRequest, this);
}

void SyncModelDrop::RestartSync() { }

// Unlike the folder's own setMode, this also keeps the sync record: idle clears the mark that it
// has synchronized, done sets it together with the time.
void SyncModelDrop::setMode(SyncFolder* folder, SyncFolder::SyncMode mode)
{
    if (!folder)
        return;
    folder->setMode(mode);
    if (mode == SyncFolder::MODE_IDLE)
        folder->setHasSynchronized(false);
    if (mode == SyncFolder::MODE_DONE) {
        folder->setHasSynchronized(true);
        folder->setLastSyncTime(QDateTime::currentDateTime());
    }
}

// --- failures and retries ------------------------------------------------------------------------------------

void SyncModelDrop::onUploadFailed(UploadRequest* rq, UploadRequest::errorCode error)
{
    if (!rq || rq != m_currentUpload)
        return;
    // Read before the switch, since some of its branches release the request or cancel the drop.
    SyncFolder* folder = rq->getSyncFolder();
    SnapshotEntry* entry = rq->getEntry();
    SnapshotEntry* cloudEntry = rq->getVellumoEntry();
    SnapshotEntry* localEntry = rq->getLocalEntry();
    const QString path = rq->getPath();
    qWarning().noquote() << "onUploadFailed: " + path << "(Error: " + QString::number(error) + ")"
                         << "(folder: " + (folder ? folder->getName() : QString()) + ")";
    emit uploadFailed(path);
    // Takes back what runNextStep noted when it began the step, so that getLastFileString doesn't
    // count or name a file that didn't go up.
    --m_syncedItemCount;
    m_lastFilePath.clear();
    m_lastItemType = -1;
    switch (error) {
    case UploadRequest::CONNECTION_LOST:
        qDebug() << "(FAILED)UploadRequstFailed: Connection lost";
        // Returns without releasing the request, because onConnectionLost aborts it itself and
        // puts the step back for the resume.
        onConnectionLost();
        return;
    case UploadRequest::DRIVE_WRITE_LOCKED:
        folder->addFailure(path, SyncPlanFailure::DriveWriteLocked);
        // The drop goes on with the next step; the answer refreshes what is known of the drive,
        // and runUploadStep tests the lock again before each upload.
        requestDriveInfo(folder->getDrive());
        break;
    case UploadRequest::FOLDER_EXISTS:
    case UploadRequest::CACHE_ERROR:
        qDebug() << "(FAILED)UploadRequstFailed: Folder already exists, cache error?";
        cancelSync();
        emit synchronized();
        return;
    case UploadRequest::FILE_NOT_FOUND:
        // A missing file gets one more try. The first failure marks the local entry and puts the
        // step back; the second clears the mark, records the failure and removes the entry.
        // Without a local entry there is nowhere to keep the mark, so the first failure is final.
        if (!localEntry) {
            folder->addFailure(path, SyncPlanFailure::LocalFileNotFound);
        } else if (localEntry->isCheckedFailure()) {
            localEntry->setCheckedFailure(false);
            folder->addFailure(path, SyncPlanFailure::LocalFileNotFound);
            if (folder->getLocalSnapshot())
                folder->getLocalSnapshot()->removeEntry(path);
            // The entry has just been removed from the snapshot, so the item must not keep
            // pointing at it.
            if (m_currentItem)
                m_currentItem->setLocalEntry(nullptr);
        } else {
            qDebug() << "(FAILED)UploadRequestFailed: File not found, trying once more";
            putCurrentItemBack();
            localEntry->setCheckedFailure(true);
        }
        break;
    case UploadRequest::TERM_TOO_LONG:
        folder->addFailure(path, SyncPlanFailure::NameTooLong);
        break;
    default:
        // The same single retry as for a missing file, but the local entry stays in the snapshot
        // after the second failure.
        if (!localEntry) {
            folder->addFailure(path, SyncPlanFailure::UploadFailed);
        } else if (localEntry->isCheckedFailure()) {
            localEntry->setCheckedFailure(false);
            folder->addFailure(path, SyncPlanFailure::UploadFailed);
        } else {
            qDebug().noquote() << "(FAILED)UploadRequstFailed: Upload failed, trying once more! | "
                    + localEntry->getPath(false);
            putCurrentItemBack();
            localEntry->setCheckedFailure(true);
        }
        break;
    }
    if (entry && !entry->isCheckedFailure() && !cloudEntry && folder->getVellumoSnapshot()
        && !folder->getVellumoSnapshot()->getEntryByFilePath(path)) {
        // The entry has no counterpart in the cloud, so it is taken out and the item's pointer to
        // it cleared. That works for a step just put back too, because m_currentItem still points
        // at it.
        folder->removeEntry(path);
        if (m_currentItem)
            m_currentItem->setEntry(nullptr);
    }
    release(m_currentUpload, this);
    startSyncProcess();
}

void SyncModelDrop::onRenameFailed(RenameRequest* req, RenameRequest::errorCode error)
{
    if (!req || req != m_currentRename)
        return;
    SyncFolder* folder = req->getSyncFolder();
    SnapshotEntry* entry = req->getEntry();
    qWarning().noquote() << "onRenameFailed: " + (folder ? folder->getPath() : QString())
            + (entry ? QStringLiteral("/") + entry->getPath(false) : QStringLiteral("/unknown"))
                         << "(Error: " + QString::number(error) + ")"
                         << "(folder: " + (folder ? folder->getName() : QString()) + ")";
    --m_syncedItemCount;
    m_lastFilePath.clear();
    m_lastItemType = -1;
    if (error == RenameRequest::RenameConnectionLost) {
        qDebug() << "RenameRequestFailed: connection lost";
        onConnectionLost();
        return;
    }
    // The mark on the entry allows one retry: the first failure puts the step back, and the next
    // one finds the mark and moves on to the following step.
    if (entry && !entry->isCheckedFailure()) {
        qDebug().noquote() << (error == RenameRequest::RenameNotIssued ? "Rename failed, trying once more! | "
                                                                       : "RenameRequestFailed, trying once more! | ")
                + entry->getPath(true) + "-> New name: " + req->getNewname();
        putCurrentItemBack();
        entry->setCheckedFailure(true);
    }
    release(m_currentRename, this);
    startSyncProcess();
}

void SyncModelDrop::onConnectionLost()
{
    qDebug() << "SyncModelOrdinary::onConnectionLost()";
    // A paused or idle drop schedules nothing here. A paused one waits for resumeSynchronization.
    if (m_dropState != DropRunning)
        return;
    const int generation = m_dropGeneration;
    // Both ways of going on are tied to the present generation, so a drop cancelled during the
    // wait isn't woken.
    auto later = [this, generation](int delay, bool resume) {
        QTimer::singleShot(delay, this, [this, generation, resume] {
            if (generation != m_dropGeneration)
                return;
            if (resume)
                resumeSynchronization();
            else
                checkNextDropSyncFolder();
        });
    };
    if (!m_currentFolder) {
        later(m_delays.nextFolderAfterLoss, false);
        return;
    }
    const int mode = m_currentFolder->getSyncMode();
    qWarning().noquote() << "DROP internetconnection down| SyncMode:" << mode;
    if (mode == SyncFolder::MODE_DROP_PREPARING || mode == SyncFolder::MODE_REAL_TIME) {
        m_currentFolder->cancelSnapshots();
        m_resumeMode = SyncFolder::MODE_DROP_PREPARING;
        later(m_delays.resumeAfterLoss, true);
    } else if (mode == SyncFolder::MODE_RUNNING) {
        // Worked out before the branches below, since release clears the pointer it is given. Only
        // a step with a request in progress is put back.
        const bool running = m_currentUpload || m_currentRename || m_currentCreatePath;
        if (m_currentUpload) {
            m_currentUpload->abort();
            release(m_currentUpload, this);
        } else if (m_currentRename) {
            m_currentRename->abort();
            release(m_currentRename, this);
        } else if (m_currentCreatePath) {
            m_currentCreatePath->abort();
            release(m_currentCreatePath, this);
        }
        if (running)
            putCurrentItemBack();
        m_resumeMode = SyncFolder::MODE_RUNNING;
        // The folder stays in m_folderQueue2 during the wait. The resumed check can take it again,
        // finds its root name in m_rootNames and goes on with the step put back above.
        later(m_delays.resumeAfterLoss, true);
    } else {
        later(m_delays.nextFolderAfterLoss, false);
    }
}

void SyncModelDrop::onDriveInfoUpdated()
{
    if ((m_dropState != DropRunning && m_dropState != DropPaused) || !m_currentFolder)
        return;
    CloudDrive* drive = m_currentFolder->getDrive();
    if (!drive || (!drive->isFull() && !drive->isWriteLocked()))
        return;
    if (Snapshot* snapshot = m_currentFolder->getSnapshot())
        snapshot->removeEntriesNotUploaded();
    // The signals go out before cancelSync, which clears m_currentFolder and may delete the folder
    // they carry. A drive that is both full and locked is reported as full.
    if (drive->isFull())
        emit driveIsFull(drive, m_currentFolder);
    else
        emit driveIsWriteLocked(drive, m_currentFolder);
    cancelSync();
    // The drop was given up: whoever waits for its end hears it.
    emit synchronized();
}

// Pauses the folder in hand. While its steps run, only an upload can be interrupted: it is aborted
// and its step put back. During a folder creation or a rename the call returns false and changes
// nothing.
bool SyncModelDrop::pauseSynchronization()
{
    if (m_dropState != DropRunning || !m_currentFolder)
        return false;
    const int mode = m_currentFolder->getSyncMode();
    if (mode == SyncFolder::MODE_RUNNING) {
        if (!m_currentUpload)
            return false;
        m_currentUpload->abort();
        release(m_currentUpload, this);
        putCurrentItemBack();
    } else if (mode != SyncFolder::MODE_DROP_PREPARING) {
        return false;
    }
    m_currentFolder->setMode(SyncFolder::MODE_PAUSED);
    // Remembers the mode from before the pause, so that resumeSynchronization knows how to go on.
    m_resumeMode = mode;
    m_dropState = DropPaused;
    return true;
}

// Continues after a pause and also after a lost connection, where onConnectionLost has set
// m_resumeMode. The state must be running again before checkNextDropSyncFolder is called, as that
// returns at once otherwise.
bool SyncModelDrop::resumeSynchronization()
{
    if (m_dropState == DropIdle)
        return false;
    startElapsedTimeCounter();
    m_dropState = DropRunning;
    if (m_resumeMode == SyncFolder::MODE_DROP_PREPARING) {
        checkNextDropSyncFolder();
    } else if (m_resumeMode == SyncFolder::MODE_RUNNING) {
        if (m_currentFolder)
            m_currentFolder->setMode(SyncFolder::MODE_RUNNING);
        checkNextDropSyncFolder();
    }
    return true;
}

// --- progress and time ---------------------------------------------------------------------------------------

void SyncModelDrop::onUploadProgress(UploadRequest* rq, qint64 completed, qint64 total)
{
    if (m_uploadSpeed < 0)
        m_uploadSpeed = 0;
    const bool isDrop = rq ? rq->isDrop() : false;
    const qint64 remaining = getTotalSyncSizeRemaining();
    // A completed count above the total has the total taken off, so 150 of 100 becomes 50. With
    // 1000 bytes in the drop and 600 remaining, the line below then gives 450 completed.
    const qint64 done = completed > total ? completed - total : completed;
    m_completedSize = m_totalSize - remaining + done;
    emit syncProgress(m_totalSize, m_completedSize, total, done, m_uploadSpeed, isDrop);
}

void SyncModelDrop::onElapsedTimeCounter()
{
    if (!m_currentFolder) {
        emit timeElapsed(m_elapsedSeconds, 0);
        return;
    }
    const qint64 e = m_elapsedSeconds;
    const qint64 t = m_totalSize;
    const qint64 c = m_completedSize;
    // Scales the time so far by the share completed: 10 seconds for 250 of 1000 bytes gives 40 in
    // all, and 30 are reported as left. With nothing completed the division is left out.
    const qint64 estimatedTotal = c == 0 ? e * t : e * t / c;
    const int mode = m_currentFolder->getSyncMode();
    if (mode == SyncFolder::MODE_DROP_PREPARING || mode == 7)
        ++m_checkingSeconds;
    else if (mode == SyncFolder::MODE_RUNNING)
        ++m_uploadingSeconds;
    // While the speed is zero it is measured again on each tick. After that it is the mean of
    // three ticks, taken when the count divides by 3: from 100 to 400 bytes gives 100 per tick.
    if (m_uploadSpeed == 0) {
        m_uploadSpeed = c - m_lastCompletedSize;
        m_lastCompletedSize = c;
    } else if (e % 3 == 0) {
        m_uploadSpeed = (c - m_lastCompletedSize) / 3;
        m_lastCompletedSize = c;
    }
    m_elapsedSeconds = e + 1;
    emit timeElapsed(e + 1, estimatedTotal - e);
}

void SyncModelDrop::startElapsedTimeCounter()
{
    // A timer already running is left alone, so that resuming or adding to a drop doesn't restart
    // the tick in progress.
    if (m_elapsedTimer->isActive())
        return;
    m_elapsedTimer->start(m_delays.elapsedTick);
    connect(m_elapsedTimer, &QTimer::timeout, this, &SyncModelDrop::onElapsedTimeCounter, Qt::UniqueConnection);
}

void SyncModelDrop::stopElapsedTimeCounter()
{
    m_elapsedTimer->stop();
    disconnect(m_elapsedTimer, &QTimer::timeout, this, &SyncModelDrop::onElapsedTimeCounter);
}

void SyncModelDrop::resetElapsedTimeCounter()
{
    m_totalSize = 0;
    m_completedSize = 0;
    m_checkingSeconds = 0;
    m_elapsedSeconds = 0;
    m_uploadingSeconds = 0;
    m_lastCompletedSize = 0;
    m_uploadSpeed = 0;
}

// Covers the folders in the queue. Those finished were taken out by folderDone, so their files no
// longer count here.
int SyncModelDrop::getTotalFiles() const
{
    int total = 0;
    for (SyncFolder* folder : m_folderQueue2) {
        const int mode = folder->getSyncMode();
        if (mode == SyncFolder::MODE_STARTED || mode == SyncFolder::MODE_DROP_LOADED || mode == SyncFolder::MODE_RUNNING
            || mode == SyncFolder::MODE_DONE)
            total += folder->getUploadCount();
    }
    return total;
}

int SyncModelDrop::getTotalFilesLeft() const
{
    int total = 0;
    for (SyncFolder* folder : m_folderQueue2) {
        const int mode = folder->getSyncMode();
        if (mode == SyncFolder::MODE_STARTED || mode == SyncFolder::MODE_DROP_LOADED
            || mode == SyncFolder::MODE_RUNNING)
            total += folder->getUploadRemaining();
    }
    return total;
}

// Adds up the whole queue whatever the mode, so folders still waiting count as remaining in
// onUploadProgress.
qint64 SyncModelDrop::getTotalSyncSizeRemaining() const
{
    qint64 total = 0;
    for (SyncFolder* folder : m_folderQueue2)
        total += folder->getItemsSizeRemaining();
    return total;
}

QString SyncModelDrop::getCurrentFilePath() const { return m_currentItem ? m_currentItem->getPath() : QString(); }

// Reading the text uses it up: the path and the count are cleared at the end, and a second call
// gives an empty string until another step has begun. One item is described by name and kind,
// several only by their number.
QString SyncModelDrop::getLastFileString(bool flag)
{
    if (m_lastFilePath.isEmpty())
        return QString();
    const QStringList parts = m_lastFilePath.split(QLatin1Char('/'));
    QString text;
    if (m_syncedItemCount == 1) {
        // For Trip/a.jpg this puts Folder: Trip on a line above a.jpg; with the flag set, the text
        // starts with the file name.
        if (!flag)
            text = tr("Folder: ") + parts.first() + QLatin1Char('\n');
        text += parts.last() + tr("\nType: ");
        switch (m_lastItemType) {
        case 0:
            text += tr("Uploaded");
            break;
        case 1:
            text += tr("Downloaded");
            break;
        case 2:
        case 6:
            text += tr("Removed locally");
            break;
        case 3:
        case 7:
            text += tr("Removed on Vellumo");
            break;
        case 4:
            text += tr("Folder created locally");
            break;
        case 5:
            text += tr("Folder created on Vellumo");
            break;
        case 8:
        case 9:
            text += tr("Renamed on Vellumo");
            break;
        case 10:
        case 11:
            text += tr("Renamed locally");
            break;
        default:
            break;
        }
    } else {
        text = (flag ? QStringLiteral("Multiple files uploaded: ") : QStringLiteral("Multiple files synced: "))
            + QString::number(m_syncedItemCount);
    }
    m_lastFilePath.clear();
    m_syncedItemCount = 0;
    return text;
}
