/*
 * Walks the cloud side of one sync folder at a time, one remote folder per step, and hands a
 * finished listing to the listeners of folderFetched. executeNextFetch is the way in; a folder
 * that comes while another is being listed waits in a queue. An ordinary folder's step joins two
 * answers, sub-folders and file pages, while a followed share's step reads one paged list, and
 * both run into executeSuccess. Unless abort cuts it off, a step ends in resetManager, which frees
 * the manager and starts the next waiting folder; the walk goes on when executeNextFetch is called
 * again.
 */
#include "sync/syncremotemanager.h"

#include "core/clouddrive.h"
#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfilepage.h"
#include "core/cloudfolder.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"
#include "transfer/syncrequest.h"
#include "transfer/syncrequestcreatepath.h"

#include <QDebug>
#include <QDomNodeList>
#include <QFileInfo>
#include <QStringList>

namespace {

// Stripped from a cloud path before the path goes into a request or is split into folder names.
const QString homeScheme = QStringLiteral("quilm://");

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The next offset of a paged listing, -1 when the page in hand is the last, or pageFault when the page is not the
// one asked for or does not move on: such a listing is partial, and whatever it lacks would read as removed.
constexpr int pageFault = -2;

int nextOffset(int asked, int totalResult, int startIndex, int itemsPerPage)
{
    // Added in 64 bits, because both values come from the reply and their sum could overflow an
    // int. With 250 items, a page asked for at 100 that starts at 100 with 100 per page gives 200;
    // the page at 200 reaches 300, past the total, and gives -1. An empty folder answering 0 of
    // everything is no fault either: 0 < 0 is false, so the result is -1.
    const qint64 next = qint64(startIndex) + itemsPerPage;
    if (startIndex != asked || (next < totalResult && (itemsPerPage <= 0 || next <= asked))) {
        qWarning().noquote() << QStringLiteral("SyncRemoteManager: asked for the page at %1, got one at %2 (%3 per "
                                               "page, %4 in all); the listing fails")
                                    .arg(asked)
                                    .arg(startIndex)
                                    .arg(itemsPerPage)
                                    .arg(totalResult);
        return pageFault;
    }
    return next >= totalResult ? -1 : int(next);
}

// The stored name of the item with the cloud id inside the listed folder, when the service now gives it a name
// that cannot be a local name: kept, so the item reads as unchanged rather than gone (its local copy would be
// removed). Empty when nothing of that id is stored.
QString keptName(SyncFolder* folder, CloudFolder* listed, const QString& documentId, const QString& folderId)
{
    SnapshotEntry* stored = folder->findSnapshotEntry(listed);
    if (!stored)
        return QString();
    SnapshotEntryManager::loadSnapshotEntry(stored);
    // A caller looking for a sub-folder passes an empty document id and the sub-folder's own id;
    // one looking for a file passes the file's id and the id of the folder that holds it.
    SnapshotEntry* child = stored->findChildEntry(documentId, folderId, false, false);
    // The stored name is tested as well, since it is about to take the place of the refused one in
    // the listing.
    if (!child || !Utility::isSafeRemoteName(child->getVellumoName()))
        return QString();
    qWarning().noquote() << "SyncRemoteManager: a rename on the service to a name that cannot be a local name is "
                            "not followed; kept as"
                         << child->getPath(true);
    return child->getVellumoName();
}

} // namespace

SyncRemoteManager::SyncRemoteManager(VellumoUnthreaded* client, QObject* parent)
    : QObject(parent)
    , m_client(client)
{
    resetManager();
}

SyncRemoteManager::~SyncRemoteManager()
{
    dropListingsAhead();
    // Disconnected before the step's requests are dropped, so nothing the client signals while it
    // stops them can call back into an object being destroyed.
    disconnectAll();
    for (VellumoRequest** request : { &m_folderListRequest, &m_filePageRequest, &m_shareRequest })
        dropRequest(request);
}

// --- connections and requests -------------------------------------------------------------------------------

void SyncRemoteManager::connectLink(Link link)
{
    // A link that is already up is left alone: a second connection would run the slot twice for
    // one reply. The handlers take their link down when a reply arrives, and asking for a further
    // page puts it up again.
    if (m_links[link])
        return;
    VellumoUnthreaded* c = m_client;
    QMetaObject::Connection& slot = m_links[link];
    switch (link) {
    case RootReply:
        // The same client signal as FoldersReply below, with another slot: the link that is up
        // decides whether a folder list is read as the root lookup or as a folder's children. A
        // step therefore connects one of the two. RootFailed and ListFailed share a signal in the
        // same way.
        slot = connect(c, qOverload<QDomElement, SnapshotEntry*, QString>(&VellumoUnthreaded::folderFolderList), this,
            &SyncRemoteManager::onGetRootFolder);
        break;
    case RootFailed:
        slot = connect(c, &VellumoUnthreaded::folderListFailed, this, &SyncRemoteManager::onGetRootFolderFailed);
        break;
    case FoldersReply:
        slot = connect(c, qOverload<QDomElement, SnapshotEntry*, QString>(&VellumoUnthreaded::folderFolderList), this,
            &SyncRemoteManager::onFolderFoldersFetched);
        break;
    case FilesReply:
        slot = connect(c, &VellumoUnthreaded::folderFilePage, this, &SyncRemoteManager::onFolderItemsFetched);
        break;
    case ListFailed:
        slot = connect(c, &VellumoUnthreaded::folderListFailed, this, &SyncRemoteManager::onFolderFetchFailed);
        break;
    case SharesReply:
        slot = connect(c, qOverload<QDomElement>(&VellumoUnthreaded::loadedFavorites), this,
            &SyncRemoteManager::onGetAllFavorites);
        break;
    case SharesFailed:
        slot = connect(c, &VellumoUnthreaded::favoriteListFailed, this, &SyncRemoteManager::onGetAllFavoritesFailed);
        break;
    case SharePageReply:
        slot = connect(c, qOverload<QDomElement, int, int, int>(&VellumoUnthreaded::getFavoritesRequestLoaded), this,
            &SyncRemoteManager::onGetFavoriteFolder);
        break;
    case SharePageFailed:
        slot = connect(c, &VellumoUnthreaded::favoriteItemsFailed, this, &SyncRemoteManager::onGetFavoriteFolderFailed);
        break;
    case LinkCount:
        break;
    }
}

void SyncRemoteManager::disconnectLink(Link link)
{
    if (m_links[link])
        disconnect(m_links[link]);
    // connectLink goes by this handle, so clearing it is what lets the link be connected again.
    m_links[link] = QMetaObject::Connection();
}

void SyncRemoteManager::disconnectListing()
{
    for (Link link : { RootReply, RootFailed, FoldersReply, FilesReply, ListFailed })
        disconnectLink(link);
}

void SyncRemoteManager::disconnectAll()
{
    for (int link = 0; link < LinkCount; ++link)
        disconnectLink(Link(link));
}

// The reply slots carry no request, so a slot compares the request the client is delivering right
// now with the one its step waits for, and ignores the signal if they differ. An empty request
// pointer matches nothing, even while the client delivers nothing. The test has to come before
// releaseDispatched, which empties the pointer.
bool SyncRemoteManager::isDispatching(VellumoRequest* request) const
{
    return request && m_client && m_client->getDispatchingRequest() == request;
}

// For a request whose signal is being handled at this moment: it is still on the call stack, so it
// is deleted later and not aborted. Emptying the pointer at once keeps the reset that usually
// follows from aborting it in the middle of its delivery.
void SyncRemoteManager::releaseDispatched(VellumoRequest** request)
{
    if (*request)
        (*request)->deleteLater();
    *request = nullptr;
}

// A request whose answer nobody waits for any more: stopped and freed, so that it can neither reach a later
// step nor name the step's temporary entry once that is gone.
void SyncRemoteManager::dropRequest(VellumoRequest** request)
{
    if (*request && m_client)
        m_client->abortRequest(*request);
    else if (*request)
        (*request)->deleteLater();
    *request = nullptr;
}

// Two things end a step early: the manager's own flag, set by abort, and the abort wish on the
// snapshot of the folder. Without a folder or a snapshot the flag alone decides.
bool SyncRemoteManager::stopped(SyncFolder* folder)
{
    if (m_aborted)
        return true;
    Snapshot* snapshot = folder ? folder->getSnapshot() : nullptr;
    return snapshot && snapshot->shouldAbort();
}

void SyncRemoteManager::newTempEntry(SyncFolder* folder)
{
    // The step's requests may still name the old entry; they are gone by now, since every step ends in a reset.
    m_tempEntry = std::make_unique<SnapshotEntry>(nullptr, folder->getVellumoPath(), QStringLiteral("temp"));
}

// Gives the folder a reply belongs to, or ends the step and returns null. A stopped step ends
// without a signal, a missing folder is reported as a failure. On null the caller must return at
// once: the reset may already have started a waiting folder, and the members then describe that
// folder's step.
SyncFolder* SyncRemoteManager::answeredFolder()
{
    SyncFolder* folder = m_currentFolder;
    if (!folder) {
        failStep(nullptr, false, false, false, false);
        return nullptr;
    }
    if (stopped(folder)) {
        resetManager();
        return nullptr;
    }
    return folder;
}

// The reset comes before the signal, so a listener can ask for the next fetch straight away. It
// also means m_currentFolder may be another folder by then, which is why the failed one is passed
// as an argument. Mind the order of the flags: the client's listing failures deliver the login
// failure third and not found fourth, whereas this method and the signal take not found third and
// the login failure fourth.
void SyncRemoteManager::failStep(SyncFolder* folder, bool down, bool locked, bool notFound, bool auth)
{
    dropListingsAhead();
    resetManager();
    emit folderFetchFailed(folder, down, locked, notFound, auth);
}

// --- admission and reset ------------------------------------------------------------------------------------

bool SyncRemoteManager::executeNextFetch(SyncFolder* folder, bool reportCompletion)
{
    // The result is true when a request has gone out, or when the folder is already current or
    // queued. It is false when there is no folder, the walk is over, or the step could not start.
    if (!folder)
        return false;
    if (folder == m_currentFolder) {
        qDebug() << "SyncRemoteManager::executeNextFetch, same folder!";
        return true;
    }
    if (m_currentFolder) {
        // A folder waits once, however often it is asked for. The caller's reportCompletion is not
        // kept with it; resetManager starts waiting folders with true.
        if (!m_waitingFolders.contains(folder))
            m_waitingFolders.append(folder);
        qDebug().noquote() << "SyncRemoteManager::executeNextFetch, OCCUPIED: " + folder->getPath();
        return true;
    }
    // The folder may still stand in the queue when it is asked for directly; left there, it would
    // be started a second time after this step.
    m_waitingFolders.removeAll(folder);
    m_currentFolder = folder;
    m_rootLookupFailure = false;
    if (stopped(folder)) {
        resetManager();
        return false;
    }

    // Without a last remote folder a new walk begins, from a placeholder root that has no id. The
    // empty id is what makes executeFolderFetch look the root up by its path, and
    // executeFavoriteFolderFetch ask for the list of shares. With a last remote folder the walk
    // moves on to the one after it.
    if (!folder->getLastRemoteFolder()) {
        // A new walk asks for all it lists from now on.
        dropListingsAhead();
        Snapshot* snapshot = folder->getSnapshot();
        SnapshotEntry* rootEntry = snapshot ? snapshot->getRoot() : nullptr;
        if (!rootEntry) {
            emit folderFetchFailed(folder, false, false, false, false);
            resetManager();
            return false;
        }
        if (folder->getFolderType() == SyncFolder::FavoriteFolder) {
            // A negative type becomes 0 for the placeholder. onGetAllFavorites replaces that root
            // with the share found on the service and takes the access type from there.
            const int type = folder->getFavoriteType();
            auto* root = new CloudFavoriteFolder(CloudFavoriteFolder::InboundAccess(type < 0 ? 0 : type),
                rootEntry->getName(), folder->getFavoriteId(), QString());
            folder->setLastRemoteFolder(root);
            return executeFavoriteFolderFetch(folder->getFavoriteId(), root);
        }
        CloudDrive* drive = folder->getDrive();
        auto* root = new CloudFolder(drive ? drive->getSysname() : QString(), rootEntry->getName(), QString(), false);
        folder->setLastRemoteFolder(root);
        return executeFolderFetch(root);
    }

    CloudFolder* next = folder->getNextRemoteFolder();
    if (!next) {
        dropListingsAhead();
        if (reportCompletion) {
            qDebug().noquote() << "remoteFetchComplete: " + folder->getPath();
            // Sent while the folder is still current. A directly connected listener that asks for
            // another folder here has it queued until the reset below, and one that asks for the
            // same folder gets true without anything being started.
            emit remoteFetchComplete(folder);
        }
        resetManager();
        return false;
    }
    if (folder->getFolderType() == SyncFolder::FavoriteFolder) {
        // The share listing needs the favourite path of the folder, which a plain CloudFolder does
        // not offer, so a walk that yields one is ended as failed.
        auto* share = dynamic_cast<CloudFavoriteFolder*>(next);
        if (!share) {
            qWarning().noquote() << "SyncRemoteManager: a followed share's walk reached a plain folder: "
                    + next->getPath();
            failStep(folder, false, false, false, false);
            return false;
        }
        return executeFavoriteFolderFetch(folder->getFavoriteId(), share);
    }
    return executeFolderFetch(next);
}

// Ends the step and passes the manager on to the first waiting folder that is not being aborted.
// Take what is still needed of the step into locals before calling this, and do not expect
// m_currentFolder to be null afterwards. The listings asked for ahead are left alone, since they
// belong to the walk and not to one step.
void SyncRemoteManager::resetManager()
{
    // Outstanding answers belong to a step that is over; the client's signals stay quiet for this manager until
    // the next step connects them again.
    for (VellumoRequest** request : { &m_folderListRequest, &m_filePageRequest, &m_shareRequest })
        dropRequest(request);
    disconnectAll();
    // The requests were given a raw pointer to this entry, so it is freed after they have been
    // dropped.
    m_tempEntry.reset();
    m_currentFolder = nullptr;
    m_partsDone = 0;
    m_aborted = false;
    qDebug() << "resetManager()";
    while (!m_waitingFolders.isEmpty()) {
        SyncFolder* folder = m_waitingFolders.takeFirst();
        Snapshot* snapshot = folder->getSnapshot();
        // A waiting folder whose run is being aborted leaves the queue without a signal.
        if (snapshot && snapshot->shouldAbort())
            continue;
        // One folder is enough here: if it cannot start, the attempt ends in a reset of its own,
        // which goes on with the rest of the queue.
        executeNextFetch(folder, true);
        break;
    }
}

// --- ordinary folders ---------------------------------------------------------------------------------------

bool SyncRemoteManager::executeFolderFetch(CloudFolder* folder)
{
    if (!m_currentFolder) {
        resetManager();
        emit folderFetchFailed(nullptr, false, false, false, false);
        return false;
    }
    if (!folder || stopped(m_currentFolder)) {
        resetManager();
        return false;
    }
    SyncFolder* syncFolder = m_currentFolder;
    CloudDrive* home = CloudProfile::getInstance()->getHomeDrive();
    const QString homeName = home ? home->getSysname() : QString();
    newTempEntry(syncFolder);

    if (folder->getId().isEmpty()) {
        // The root of every walk is looked up by its path again, so a root moved or re-created on the service
        // is found where the folder says it is.
        if (!home) {
            qWarning().noquote() << "executeFolderFetch: no home drive for " + syncFolder->getPath();
            m_rootLookupFailure = true;
            failStep(syncFolder, false, false, false, false);
            return false;
        }
        const QString cloudPath = syncFolder->getVellumoPath();
        QString relative = cloudPath;
        relative.remove(homeScheme);
        const QString path = QStringLiteral("folderpath/") + home->getFolderId() + QLatin1Char('/') + relative;
        connectLink(RootReply);
        connectLink(RootFailed);
        qDebug().noquote() << "executeFolderFetch: Sending root request " + path;
        m_folderListRequest
            = m_client->listFolderFolders(path, m_tempEntry.get(), homeName, cloudPath, QStringLiteral("false"));
        return true;
    }

    // The claim is made before the two requests below and the listing is dropped after them, so it
    // is at hand while both are made. listNextAhead asked for it with the same pageSize as the
    // first file page here.
    const bool ahead = takeListingAhead(folder);
    // Sub-folders and files are asked for together and may be answered in either order.
    // m_partsDone counts the finished halves, and finishHalf ends the step at two. One failure
    // link serves both requests; onFolderFetchFailed finds out which of them it was.
    connectLink(FilesReply);
    connectLink(FoldersReply);
    connectLink(ListFailed);
    qDebug().noquote() << "executeFolderFetch: Sending folder request " + folder->getPath();
    m_folderListRequest = m_client->listFolderFolders(
        QStringLiteral("folders/") + folder->getId(), m_tempEntry.get(), homeName, QString(), QStringLiteral("false"));
    qDebug().noquote() << "executeFilesFetch: Sending files request " + folder->getPath();
    m_filePageRequest = m_client->listFolderFilePage(folder->getId(), m_tempEntry.get(), 0, pageSize);
    m_fileOffset = 0;
    if (ahead)
        m_client->dropListingAhead(folder->getId());
    return true;
}

namespace {

// The folder's path below the root of the walk, as the sync requests name their items.
QString walkPath(const CloudFolder* folder)
{
    // The root has no parent and is left out: in a walk that starts at Docs, the folder
    // Docs/Work/2024 gives Work/2024 and the root itself gives an empty path.
    QStringList names;
    for (; folder && folder->getParent(); folder = folder->getParent())
        names.prepend(folder->getName());
    return names.join(QLatin1Char('/'));
}

} // namespace

// Two paths touch when they are equal or one lies below the other. A request on Work/a.txt touches
// the folder Work, and one on Work touches the folder Work/2024. Workshop does not touch Work,
// because the character after the common part is no slash. An empty path is the root and touches
// every other.
bool SyncRemoteManager::touches(const QString& requestPath, const QString& folderPath)
{
    const auto within = [](const QString& inner, const QString& outer) {
        return outer.isEmpty() || inner == outer
            || (inner.size() > outer.size() && inner.startsWith(outer) && inner.at(outer.size()) == QLatin1Char('/'));
    };
    return within(requestPath, folderPath) || within(folderPath, requestPath);
}

// Marks the listings held ahead that a starting request may change on the service. The mark alone
// does nothing yet: the listing stays held until takeListingAhead comes to it, drops it and has
// the folder listed again.
void SyncRemoteManager::noteRequestStarted(SyncRequest* request)
{
    if (m_ahead.isEmpty())
        return;
    // A request runs what follows it on its own; those are counted now.
    for (SyncRequest* r = request; r; r = r->getNextRequest()) {
        if (r->getSyncFolder() != m_aheadFolder)
            continue;
        for (Ahead& ahead : m_ahead) {
            if (!ahead.stale && touches(r->getPath(), ahead.path))
                ahead.stale = true;
        }
    }
}

// True means that a listing asked for ahead has been claimed for this folder, and that the caller
// has to drop it once its requests are made. False means the folder is listed from scratch,
// because nothing is held for it or what was held is out of date.
bool SyncRemoteManager::takeListingAhead(CloudFolder* folder)
{
    if (m_ahead.isEmpty())
        return false;
    // The listings belong to the walk of another sync folder, so none of them can serve this one.
    if (m_aheadFolder != m_currentFolder) {
        dropListingsAhead();
        return false;
    }
    const QString id = folder->getId();
    for (int i = 0; i < m_ahead.size(); ++i) {
        if (m_ahead.at(i).folderId != id)
            continue;
        const Ahead ahead = m_ahead.takeAt(i);
        // The mark covers requests that started since the listing was asked for; m_running adds
        // those under way on the path now. Without that callback nobody can tell, so the listing
        // counts as stale.
        const bool stale = ahead.stale || !m_running || m_running(m_aheadFolder, ahead.path);
        // A listing lost on the way fails the step as the step's own listing would have, stale or not.
        if (stale && !m_client->isListingAheadLost(id)) {
            qDebug().noquote() << "executeFolderFetch: asking again for a listing made stale " + folder->getPath();
            m_client->dropListingAhead(id);
            return false;
        }
        m_client->claimListingAhead(id);
        return true;
    }
    return false;
}

// Brings the listings held ahead in line with the folders the walk reaches next: those still near
// are kept, missing ones are asked for, the rest are dropped. It needs m_running to see requests
// under way, and it leaves followed shares out, as their content comes from other requests.
void SyncRemoteManager::listNextAhead(SyncFolder* folder)
{
    if (!m_client || !m_running || !folder || folder->getFolderType() == SyncFolder::FavoriteFolder) {
        dropListingsAhead();
        return;
    }
    if (m_aheadFolder != folder)
        dropListingsAhead();
    m_aheadFolder = folder;
    // The walk goes into a listed folder's first child before the folders queued, so a listing asked for a folder
    // that then moved back stays a while: it is still on the walk.
    const QList<CloudFolder*> next = folder->peekNextRemoteFolders(2 * stepsAhead);
    // Were stepsAhead 3, six coming folders would be looked at: the first three are asked for
    // unless already held, and the fourth to sixth merely keep a listing they have. An entry moves
    // from m_ahead to kept when its folder is met, so what remains in m_ahead at the end has left
    // the window.
    QList<Ahead> kept;
    for (int i = 0; i < next.size(); ++i) {
        const QString id = next.at(i)->getId();
        // A listing is asked for and found again by folder id, so a folder without one cannot be
        // listed ahead.
        if (id.isEmpty())
            continue;
        bool held = false;
        for (int j = 0; j < m_ahead.size() && !held; ++j) {
            if (m_ahead.at(j).folderId == id) {
                kept.append(m_ahead.takeAt(j));
                held = true;
            }
        }
        // A listing marked stale counts as held too and is not asked for again here;
        // takeListingAhead settles that when the walk gets there.
        if (held || i >= stepsAhead)
            continue;
        const QString path = walkPath(next.at(i));
        // A request under way on the folder may or may not show in an answer asked for now.
        if (m_running(folder, path))
            continue;
        m_client->listAhead(id, pageSize);
        kept.append({ id, path, false });
    }
    for (const Ahead& gone : qAsConst(m_ahead))
        m_client->dropListingAhead(gone.folderId);
    m_ahead = kept;
}

void SyncRemoteManager::dropListingsAhead()
{
    m_aheadFolder = nullptr;
    // Copied and cleared before the client is called, so a call that comes back here meets an
    // empty list instead of one being walked through.
    const QList<Ahead> dropped = m_ahead;
    m_ahead.clear();
    for (const Ahead& ahead : dropped) {
        if (m_client)
            m_client->dropListingAhead(ahead.folderId);
    }
}

void SyncRemoteManager::onGetRootFolder(QDomElement element, SnapshotEntry* entry, QString)
{
    if (!isDispatching(m_folderListRequest))
        return;
    disconnectLink(RootReply);
    disconnectLink(RootFailed);
    SyncFolder* folder = m_currentFolder;
    if (!folder) {
        releaseDispatched(&m_folderListRequest);
        failStep(nullptr, false, false, false, false);
        return;
    }
    QString relative = entry ? entry->getFavoriteHref() : QString();
    relative.remove(homeScheme);
    QDomElement found = element;
    // The reply nests one element per part of the path, and at each level the first child element
    // has to carry the expected name. For Docs/Work the first child must be Docs and its first
    // child Work; found then stands on Work, whose own children handleFolders reads as the
    // sub-folders of the root.
    for (const QString& part : relative.split(QLatin1Char('/'))) {
        found = found.firstChildElement();
        if (found.attribute(QStringLiteral("name")) != part) {
            qWarning().noquote() << "onGetRootFolder: " + folder->getPath() + " | no folder \"" + part
                    + "\" on the path " + relative;
            releaseDispatched(&m_folderListRequest);
            m_rootLookupFailure = true;
            failStep(folder, false, false, false, false);
            return;
        }
    }
    CloudFolder* remote = folder->getLastRemoteFolder();
    const QString id = found.attribute(QStringLiteral("id"));
    if (!remote || id.isEmpty()) {
        // A root without an id cannot be listed; asking for the files of "" would only come back as not found,
        // which the controller would take for a missing root to create.
        if (remote)
            qWarning().noquote() << "onGetRootFolder: the root of " + folder->getPath() + " came without an id";
        releaseDispatched(&m_folderListRequest);
        m_rootLookupFailure = true;
        failStep(folder, false, false, false, false);
        return;
    }
    Snapshot* snapshot = folder->getSnapshot();
    // An empty stored id is a first sync and no replacement, so it takes the second branch, as
    // does an unchanged id: the id is stored and the snapshot stays. With A stored and B in the
    // reply the first branch runs, and it resets the snapshot before B is written.
    const QString storedId = snapshot ? snapshot->getFolderId() : QString();
    if (snapshot && !storedId.isEmpty() && storedId != id) {
        // Another cloud folder now stands at the path (the old one renamed or removed and a new one made): nothing
        // stored belongs to it, so the run is a first sync against it. Comparing with the old tree would read every
        // synchronised file as removed remotely.
        qWarning().noquote() << "onGetRootFolder: the cloud folder of " + folder->getPath()
                + " was replaced by another; synchronising with it as a new folder";
        folder->resetSnapshot();
        SyncFolderManager::setFolderId(folder, id);
        SnapshotEntryManager::updateSnapshotEntry(snapshot->getRoot(), id);
    } else {
        SyncFolderManager::setFolderId(folder, id);
    }
    // The placeholder becomes the real root. This has to happen before handleFolders, which
    // refuses a listing whose id differs from that of the remote folder.
    remote->setId(id);
    if (stopped(folder)) {
        releaseDispatched(&m_folderListRequest);
        resetManager();
        return;
    }
    connectLink(FilesReply);
    connectLink(ListFailed);
    // Asked for before handleFolders, which may end the step. A reset in there then drops this
    // request along with the others, while asking afterwards would hand the client a temporary
    // entry that is already gone.
    m_filePageRequest = m_client->listFolderFilePage(id, m_tempEntry.get(), 0, pageSize);
    m_fileOffset = 0;
    // The root's reply already lists its sub-folders: it stands for the sub-folder half of this step.
    releaseDispatched(&m_folderListRequest);
    handleFolders(found, m_tempEntry.get(), id);
}

void SyncRemoteManager::onGetRootFolderFailed(
    bool internetDown, bool driveWriteLocked, bool authenticatefailure, bool notFound)
{
    if (!isDispatching(m_folderListRequest))
        return;
    releaseDispatched(&m_folderListRequest);
    disconnectLink(RootReply);
    disconnectLink(RootFailed);
    SyncFolder* folder = m_currentFolder;
    if (!folder) {
        qDebug() << "onGetRootFolderFailed: already been here";
        return;
    }
    Snapshot* snapshot = folder->getSnapshot();
    qWarning().noquote() << "onGetRootFolderFailed: " + folder->getPath() + ":"
            + (snapshot ? snapshot->getFolderId() : QString());
    qDebug().noquote() << "onGetRootFolderFailed settings: " + flagText(internetDown) + " " + flagText(driveWriteLocked)
            + " " + flagText(authenticatefailure) + " " + flagText(notFound);
    m_rootLookupFailure = true;
    // Not found is passed on when it is the one thing that went wrong. If the connection is down
    // as well, the reply says nothing about whether the root exists, and a listener told of a
    // missing root might create one.
    failStep(folder, internetDown, driveWriteLocked,
        notFound && !internetDown && !driveWriteLocked && !authenticatefailure, authenticatefailure);
}

void SyncRemoteManager::onFolderFoldersFetched(QDomElement root, SnapshotEntry* parentEntry, QString folderId)
{
    if (!isDispatching(m_folderListRequest))
        return;
    releaseDispatched(&m_folderListRequest);
    handleFolders(root, parentEntry, folderId);
}

// The sub-folder half of a step, reached from an ordinary folder's reply and from the root lookup,
// whose reply holds the same children. The temporary entry is not needed here; the children go to
// the folder's last remote folder.
void SyncRemoteManager::handleFolders(const QDomElement& root, SnapshotEntry*, const QString& folderId)
{
    disconnectLink(FoldersReply);
    SyncFolder* folder = answeredFolder();
    if (!folder)
        return;
    qDebug().noquote() << "onFolderFoldersFetched:" << folder->getPath();
    const QString rootId = root.attribute(QStringLiteral("id"));
    CloudFolder* remote = folder->getLastRemoteFolder();
    if (!remote) {
        failStep(folder, false, false, false, false);
        return;
    }
    // The id asked for, the id in the reply and the id of the folder now being walked must agree.
    // Children hung under the wrong folder would be taken for that folder's content.
    if (folderId != rootId || rootId != remote->getId()) {
        qWarning().noquote() << "Trying to add folders to wrong folder! " + remote->getId() + " <- " + rootId;
        failStep(folder, false, false, false, false);
        return;
    }
    ++m_partsDone;
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.nodeName() != QLatin1String("fs:folder"))
            continue;
        QDomElement element = node.toElement();
        // The stored name is written into the element before the folder is built from it, so the
        // folder has the kept name from the start. If nothing is stored under the id, the name
        // stays as it is and the test further down refuses the folder.
        if (!Utility::isSafeRemoteName(element.attribute(QStringLiteral("name")))) {
            const QString kept = keptName(folder, remote, QString(), element.attribute(QStringLiteral("id")));
            if (!kept.isEmpty())
                element.setAttribute(QStringLiteral("name"), kept);
        }
        CloudFolder* sub = CloudFolder::fromXML(remote->getDrive(), element, remote);
        if (sub->getName().isEmpty()) {
            qWarning().noquote() << "SyncRemoteManager: Tried to add folder with empty name->" + sub->getId();
            // Freed here because it has not been appended to the remote folder yet. Leaving out
            // one folder does not fail the listing.
            delete sub;
            continue;
        }
        if (!Utility::isSafeRemoteName(sub->getName())) {
            qWarning().noquote() << "SyncRemoteManager: refused a folder name that cannot be a local name->"
                    + sub->getId();
            delete sub;
            continue;
        }
        sub->setParentId(rootId);
        remote->appendChild(sub);
    }
    qDebug().noquote() << "onFolderFoldersFetched listing done: " + remote->getPath();
    finishHalf();
}

void SyncRemoteManager::onFolderItemsFetched(CloudFilePage* page, SnapshotEntry* parentEntry, QString folderId)
{
    if (!isDispatching(m_filePageRequest))
        return;
    releaseDispatched(&m_filePageRequest);
    disconnectLink(FilesReply);
    SyncFolder* folder = answeredFolder();
    if (!folder)
        return;
    CloudFolder* remote = folder->getLastRemoteFolder();
    if (!remote) {
        failStep(folder, false, false, false, false);
        return;
    }
    if (folderId != remote->getId()) {
        qWarning().noquote() << "1:Trying to add files(1) to wrong folder! " + remote->getId() + " <- " + folderId;
        failStep(folder, false, false, false, false);
        return;
    }
    // A reply cut short or malformed reads as an empty page: taken as the folder's last page, it would list every
    // document of the folder as removed on the service.
    if (!page->parsed() || !page->pagingRead()) {
        // The reason is logged with the offset of the page, since a folder's earlier pages may
        // have been read without trouble.
        qWarning().noquote() << "SyncRemoteManager: the page at" << m_fileOffset << "of" << remote->getPath()
                             << (page->parsed() ? "came without its paging values" : "did not parse")
                             << "; the listing fails";
        failStep(folder, false, false, false, false);
        return;
    }
    const int totalResult = page->totalResults();
    // The next page is on its way while this one is read.
    const int next = nextOffset(m_fileOffset, totalResult, page->startIndex(), page->itemsPerPage());
    if (next == pageFault) {
        failStep(folder, false, false, false, false);
        return;
    }
    if (next >= 0) {
        connectLink(FilesReply);
        qDebug().noquote() << QStringLiteral("onFolderItemsFetched: asking for the page at %1").arg(next);
        // Later pages are asked for with the page size the service reported, not with pageSize, so
        // that the offsets keep to the service's steps. If a record below fails the listing, the
        // reset drops this request too.
        m_filePageRequest = m_client->listFolderFilePage(remote->getId(), parentEntry, next, page->itemsPerPage());
        m_fileOffset = next;
    } else {
        // The file half counts once, on its last page: with 250 files at 100 per page, the pages
        // at 0 and 100 leave the count alone and the page at 200 raises it.
        ++m_partsDone;
    }
    // What is not taken into the folder stays with the page.
    const QVector<CloudFileInfo*> records = page->records();
    for (int i = 0; i < records.size(); ++i) {
        CloudFileInfo* file = records.at(i);
        // A record from another folder means the page does not belong to this listing, so the
        // whole step fails. A name that cannot be used concerns one file: it is kept under its
        // stored name or passed over, and the listing stands.
        if (file->getFolderId() != remote->getId()) {
            qWarning().noquote() << "2:Trying to add files(2) to wrong folder! " + remote->getId() + " <- "
                    + file->getFolderId();
            failStep(folder, false, false, false, false);
            return;
        }
        if (!Utility::isSafeRemoteName(file->getName())) {
            const QString kept = keptName(folder, remote, file->getId(), remote->getId());
            if (kept.isEmpty()) {
                qWarning().noquote() << "SyncRemoteManager: refused a file name that cannot be a local name->"
                        + file->getId();
                continue;
            }
            file->setName(kept);
        }
        remote->addFile(file);
        // A second record of a name updates the first and is not kept.
        if (remote->getFileByName(file->getName()) == file)
            page->release(i);
    }
    qDebug().noquote() << QStringLiteral("onFolderItemsFetched listing done: %1/%2 folder: %3")
                              .arg(next < 0 ? totalResult : next)
                              .arg(totalResult)
                              .arg(remote->getPath());
    finishHalf();
}

// Runs after the sub-folders and after each file page. Two halves are reached when the sub-folders
// and the last file page are in, whichever came last; until then the step waits for further
// replies.
void SyncRemoteManager::finishHalf()
{
    if (stopped(m_currentFolder)) {
        resetManager();
        return;
    }
    if (m_partsDone == 2) {
        disconnectLink(ListFailed);
        executeSuccess();
    }
}

void SyncRemoteManager::onFolderFetchFailed(
    bool internetConnection, bool driveWriteLocked, bool authenticatefailure, bool notFound)
{
    // Both requests of the step report failure through the same signal. The one being delivered is
    // released here; the other, if still out, is aborted by the reset inside failStep. A failure
    // that belongs to neither is ignored.
    if (isDispatching(m_folderListRequest))
        releaseDispatched(&m_folderListRequest);
    else if (isDispatching(m_filePageRequest))
        releaseDispatched(&m_filePageRequest);
    else
        return;
    disconnectListing();
    SyncFolder* folder = m_currentFolder;
    if (!folder) {
        qDebug() << "onFolderFetchFailed : already been here!";
        return;
    }
    Snapshot* snapshot = folder->getSnapshot();
    qWarning().noquote() << "onFolderFetchFailed: " + folder->getPath() + ":"
            + (snapshot ? snapshot->getFolderId() : QString());
    failStep(folder, internetConnection, driveWriteLocked,
        notFound && !internetConnection && !driveWriteLocked && !authenticatefailure, authenticatefailure);
}

// --- the final check ----------------------------------------------------------------------------------------

void SyncRemoteManager::executeSuccess()
{
    // The common end of both kinds of step: the listing is matched with what is stored locally. A
    // stored entry with the same id goes out with the listing, and one with a different id fails
    // the step as not found. Without an entry, the cases below decide whether that is to be
    // expected, in which case listeners get a null entry, or is again reported as not found.
    SyncFolder* folder = m_currentFolder;
    if (!folder) {
        qWarning() << "executeSuccess: currentFolder is null";
        failStep(nullptr, false, false, false, false);
        return;
    }
    CloudFolder* remote = folder->getLastRemoteFolder();
    if (!remote) {
        failStep(folder, false, false, false, false);
        return;
    }
    const QString id = remote->getId();
    if (id.isEmpty()) {
        // Nothing can be matched or changed below a folder without an id.
        qWarning().noquote() << "executeSuccess: Response folder id is empty. " + folder->getPath() + ":"
                + remote->getPath();
        failStep(folder, false, false, false, false);
        return;
    }
    SnapshotEntry* entry = folder->findSnapshotEntry(remote);
    if (entry && entry->getVellumoFolderId() == id) {
        qDebug().noquote() << "executeSuccess: " + folder->getPath() + ":" + remote->getPath() + " | Id: " + id;
        // The reset may have started a waiting folder. Nothing is listed ahead then, because
        // takeListingAhead drops listings held for a sync folder other than the current one.
        resetManager();
        // The wire and the service work on the next step while this one is analysed.
        if (!m_currentFolder)
            listNextAhead(folder);
        emit folderFetched(folder, remote, entry);
        return;
    }
    if (entry) {
        qWarning().noquote() << "Possible wrong match of local folder and cloud folder: " + entry->getVellumoFolderId()
                + " != " + id;
        failStep(folder, false, false, true, false);
        return;
    }
    // In upload mode a cloud folder without a stored entry is no error, so the listing goes out
    // with a null entry.
    if (folder->getFolderMode() == SyncFolder::UploadMode) {
        qDebug().noquote() << "executeSuccess: " + folder->getPath() + ":" + remote->getPath() + " | Id: " + id;
        resetManager();
        emit folderFetched(folder, remote, nullptr);
        return;
    }
    // A folder whose name (or an ancestor's) cannot exist on this disk has no stored entry by nature; the
    // analysis decides what becomes of it.
    for (CloudFolder* f = remote; f;) {
        if (!Utility::isValidOSCharacters(f->getName())) {
            resetManager();
            emit folderFetched(folder, remote, nullptr);
            return;
        }
        // One unusable name anywhere up the path is enough, as the folder could not exist below
        // it. The climb ends at a parent that is not of type folder.
        CloudFolder* parent = f->getParent();
        if (!parent || parent->getType() != QLatin1String("folder"))
            break;
        f = parent;
    }
    // Nor has a folder that could not be made here (a name too long for this disk, a file of that name): the
    // analysis recorded it as a failure of the run, and the walk goes on past it.
    QString relative = remote->getPath();
    relative.remove(QStringLiteral("quilm://"));
    const QString ownName = folder->getVellumoPath().split(QLatin1Char('/')).last();
    if (relative.startsWith(ownName + QLatin1Char('/')))
        relative.remove(0, ownName.size() + 1);
    const QString local = Utility::safeLocalPath(folder->getPath(), relative);
    // An empty path from safeLocalPath counts as having no local folder, like a path where no
    // directory stands.
    if (local.isEmpty() || !QFileInfo(local).isDir()) {
        qDebug().noquote() << "executeSuccess: no local folder for " + remote->getPath() + ", passed over";
        // A local file holding the name kept the analysis from making the folder: the run says so.
        if (!local.isEmpty() && QFileInfo::exists(local))
            folder->addFailure(relative, SyncPlanFailure::LocalFileNotFound);
        resetManager();
        emit folderFetched(folder, remote, nullptr);
        return;
    }
    // What is left is a folder that does exist on this disk but has no stored entry. The step
    // fails as not found, since there is nothing to compare the listing with.
    qWarning().noquote() << "executeSuccess: " + folder->getPath() + ":" + remote->getPath() + " | Entry not found->"
            + id;
    failStep(folder, false, false, true, false);
}

// --- followed shares ----------------------------------------------------------------------------------------

bool SyncRemoteManager::executeFavoriteFolderFetch(const QString& favoriteId, CloudFavoriteFolder* folder)
{
    if (!m_currentFolder)
        return false;
    if (!folder) {
        failStep(m_currentFolder, false, false, false, false);
        return false;
    }
    // The placeholder root of a new walk has no id yet, so the list of all shares is fetched
    // first. onGetAllFavorites finds the share in it and goes on to its first page within the same
    // step.
    if (folder->getId().isEmpty()) {
        getAllFavorites();
        return true;
    }
    getFavoriteFolder(favoriteId, folder->getId(), folder->getFavoritePath(), 0, pageSize);
    return true;
}

void SyncRemoteManager::getAllFavorites()
{
    connectLink(SharesReply);
    connectLink(SharesFailed);
    m_shareRequest = m_client->getFavoriteRequest(QString());
}

void SyncRemoteManager::getFavoriteFolder(
    const QString& favoriteId, const QString& folderId, const QString& favoritePath, int startIndex, int count)
{
    connectLink(SharePageReply);
    connectLink(SharePageFailed);
    // Remembered so that nextOffset can check that the page in the reply is the one asked for.
    m_fileOffset = startIndex;
    m_shareRequest = m_client->getFavoriteItemListRequest(favoriteId, folderId, favoritePath, startIndex, count);
}

void SyncRemoteManager::onGetAllFavorites(QDomElement element)
{
    if (!isDispatching(m_shareRequest))
        return;
    releaseDispatched(&m_shareRequest);
    disconnectLink(SharesReply);
    disconnectLink(SharesFailed);
    SyncFolder* folder = answeredFolder();
    if (!folder)
        return;
    const QString favoriteId = folder->getFavoriteId();
    const QString webShareId = folder->getWebShareId();
    CloudFavoriteFolder* match = nullptr;
    const QDomNodeList shares = element.elementsByTagName(QStringLiteral("favorite"));
    for (int i = 0; i < shares.size() && !match; ++i) {
        const QDomElement share = shares.item(i).toElement();
        // An empty web-share id names no share: a folder without one would otherwise take the first share
        // that has none either.
        const QString shareWebId = share.attribute(QStringLiteral("webShareId"));
        // Either id is enough. A share whose favourite id is no longer the stored one can still be
        // found by its web-share id, and the folder then takes over both ids from the match. The
        // first share that fits ends the search.
        if ((!favoriteId.isEmpty() && share.attribute(QStringLiteral("id")) == favoriteId)
            || (!webShareId.isEmpty() && shareWebId == webShareId))
            match = CloudFavoriteFolder::fromFavoritesXml(share);
    }
    if (!match) {
        qDebug().noquote() << "onGetAllFavorites, Couldn't find favorite: " + folder->getName();
        failStep(folder, false, false, true, false);
        return;
    }
    if (match->getId().isEmpty()) {
        qWarning().noquote() << "onGetAllFavorites: the followed share of " + folder->getName() + " has no folder id";
        // Nobody has taken the match over yet, so it is freed here.
        delete match;
        failStep(folder, false, false, false, false);
        return;
    }
    // The old root has to go before the match is set as the new one; the other way round, the
    // reset would take away the root just found.
    folder->resetRemoteFolder(); // the placeholder root
    if (folder->getFavoriteType() != int(match->getInboundAccess()))
        folder->setFavoriteType(SyncFolder::FavoriteType(match->getInboundAccess()));
    folder->setWebShareId(match->getWebshareId());
    folder->setWebShareName(match->getWebShareName());
    folder->setFavoriteId(match->getFavoriteId());
    folder->setLastRemoteFolder(match);
    Snapshot* snapshot = folder->getSnapshot();
    // Relies on the snapshot and root entry that executeNextFetch found when it opened the walk.
    // The share's folder id goes into the snapshot before the folder is updated, and the stored
    // root entry follows.
    snapshot->setFolderId(match->getId());
    SyncFolderManager::updateSyncFolder(folder, QString());
    SnapshotEntryManager::updateRootId(snapshot->getRoot(), match->getId());
    getFavoriteFolder(match->getFavoriteId(), match->getId(), QString(), 0, pageSize);
}

void SyncRemoteManager::onGetAllFavoritesFailed(bool internetDown, bool driveWriteLocked, bool authenticationFailure)
{
    if (!isDispatching(m_shareRequest))
        return;
    releaseDispatched(&m_shareRequest);
    disconnectLink(SharesReply);
    disconnectLink(SharesFailed);
    SyncFolder* folder = m_currentFolder;
    if (folder)
        qWarning().noquote() << "onGetAllFavoritesFailed: " + folder->getVellumoPath() + " " + folder->getFavoriteId();
    // A list that could not be fetched does not show that the share is gone, so not found stays
    // false.
    failStep(folder, internetDown, driveWriteLocked, false, authenticationFailure);
}

void SyncRemoteManager::onGetFavoriteFolder(QDomElement element, int totalResult, int startIndex, int itemsPerPage)
{
    if (!isDispatching(m_shareRequest))
        return;
    releaseDispatched(&m_shareRequest);
    disconnectLink(SharePageReply);
    disconnectLink(SharePageFailed);
    SyncFolder* folder = m_currentFolder;
    if (!folder || !folder->isFavoriteFolder()) {
        failStep(folder, false, false, false, false);
        return;
    }
    if (stopped(folder)) {
        resetManager();
        return;
    }
    auto* share = dynamic_cast<CloudFavoriteFolder*>(folder->getLastRemoteFolder());
    if (!share) {
        failStep(folder, false, false, true, false);
        return;
    }
    // As for a folder's pages: a reply that did not parse, or gave no count, says nothing about the share.
    if (element.isNull() || element.elementsByTagName(QStringLiteral("os:totalResults")).isEmpty()) {
        // Tested before the records are read, because such a reply would otherwise look like an
        // empty share.
        qWarning().noquote() << "SyncRemoteManager: a page of the share" << share->getName()
                             << "did not parse or came without its count; the listing fails";
        failStep(folder, false, false, false, false);
        return;
    }
    const QString shareId = share->getId();
    const QDomNodeList entries = element.elementsByTagName(QStringLiteral("atom:entry"));
    for (int i = 0; i < entries.size(); ++i) {
        const QDomElement item = entries.item(i).toElement();
        bool wrongFolder = false;
        // Files and sub-folders of a share come mixed in one list; an entry with a dc:childFolder
        // element is a sub-folder, any other is read as a file.
        if (item.elementsByTagName(QStringLiteral("dc:childFolder")).isEmpty()) {
            CloudFileInfo* file = CloudFileInfo::fromFavoriteXML(item);
            if (!file)
                continue;
            if (file->getFolderId() != shareId) {
                wrongFolder = true;
                delete file;
            } else if (!Utility::isSafeRemoteName(file->getName())) {
                qWarning().noquote() << "SyncRemoteManager: refused a share file name that cannot be a local name->"
                        + file->getId();
                delete file;
            } else {
                share->addFile(file);
                // No page object owns these records, unlike the file pages of an ordinary folder.
                // One that addFile did not keep, because the name was already there, has to be
                // freed here.
                if (share->getFileByName(file->getName()) != file)
                    delete file;
            }
        } else {
            CloudFavoriteFolder* sub = CloudFavoriteFolder::fromFavoriteFolderXml(item, share);
            if (sub->getParentId() != shareId) {
                wrongFolder = true;
                delete sub;
            } else if (sub->getName().isEmpty()) {
                qWarning().noquote() << "SyncRemoteManager: Tried to add favorite subfolder with empty name->"
                        + sub->getId();
                delete sub;
            } else if (!Utility::isSafeRemoteName(sub->getName())) {
                qWarning().noquote() << "SyncRemoteManager: refused a share folder name that cannot be a local name->"
                        + sub->getId();
                delete sub;
            } else {
                // Handed down from the parent, so the folders further down the walk carry the id
                // of the share they belong to.
                sub->setFavoriteId(share->getFavoriteId());
                share->appendChild(sub);
            }
        }
        if (wrongFolder) {
            qWarning().noquote() << "Trying to add favorite items to wrong folder! " + shareId;
            failStep(folder, false, false, false, false);
            return;
        }
    }
    qDebug().noquote() << "onGetFavoriteFolder | folder: " + share->getName();
    // The next page is asked for after this one has been taken in, so one request at a time is out
    // for a share, and the last page leads straight to the final check without counting halves.
    const int next = nextOffset(m_fileOffset, totalResult, startIndex, itemsPerPage);
    if (next == pageFault) {
        failStep(folder, false, false, false, false);
        return;
    }
    if (next >= 0) {
        getFavoriteFolder(folder->getFavoriteId(), shareId, share->getFavoritePath(), next, itemsPerPage);
        return;
    }
    executeSuccess();
}

void SyncRemoteManager::onGetFavoriteFolderFailed(
    bool internetConnection, bool driveNoteFound, bool authenticationerror, bool favoriteNotFound)
{
    if (!isDispatching(m_shareRequest))
        return;
    releaseDispatched(&m_shareRequest);
    disconnectLink(SharePageReply);
    disconnectLink(SharePageFailed);
    qWarning() << "onGetFavoriteFolderFailed";
    failStep(m_currentFolder, internetConnection, driveNoteFound, favoriteNotFound, authenticationerror);
}

// --- abort, removal and root creation -----------------------------------------------------------------------

bool SyncRemoteManager::abort()
{
    // Stops everything without telling the listeners. It does not go through resetManager, which
    // would start the next waiting folder; the queue is emptied instead.
    dropListingsAhead();
    for (VellumoRequest** request : { &m_folderListRequest, &m_filePageRequest, &m_shareRequest })
        dropRequest(request);
    disconnectAll();
    if (SyncRequest* creation = m_createRootRequest) {
        m_createRootRequest = nullptr;
        // Disconnected before it is aborted, so a failure it signals on the way out does not reach
        // onCreateRootFailed and go out as folderFetchFailed.
        creation->disconnect(this);
        creation->abort(SyncRequest::SYNC_NO_ERROR);
        creation->deleteLater();
    }
    m_tempEntry.reset();
    m_currentFolder = nullptr;
    m_partsDone = 0;
    // The flag stays up until resetAborted or the next reset. An executeNextFetch made before that
    // is turned away by stopped, and the reset on that path clears the flag.
    m_aborted = true;
    m_waitingFolders.clear();
    return true;
}

void SyncRemoteManager::resetAborted() { m_aborted = false; }

// Takes the folder's pointer out of all the places the manager keeps it in: the listings ahead, a
// root creation, the current step and the queue. Call it while the folder still exists.
void SyncRemoteManager::removeFolder(SyncFolder* folder)
{
    if (!folder)
        return;
    dropListingsAhead();
    // A root creation keeps the folder's pointer until it ends; the folder is about to go.
    if (m_createRootRequest && m_createRootRequest->getSyncFolder() == folder) {
        SyncRequest* creation = m_createRootRequest;
        m_createRootRequest = nullptr;
        creation->disconnect(this);
        creation->abort(SyncRequest::SYNC_NO_ERROR);
        creation->deleteLater();
    }
    if (folder == m_currentFolder) {
        // A current folder is not in the queue as well, because executeNextFetch took it out when
        // the step began. The reset ends its step without a signal and goes on with the next
        // waiting folder.
        resetManager();
        return;
    }
    m_waitingFolders.removeAll(folder);
}

// Creates the missing cloud root outside the steps: m_currentFolder is not set, so the manager can
// list other folders meanwhile. The result is true even if the request could not start; that case
// goes through onCreateRootFailed and reaches the listeners as folderFetchFailed.
bool SyncRemoteManager::executeCreateRoot(SyncFolder* folder)
{
    dropListingsAhead();
    auto* request = new SyncRequestCreatePath(m_client, folder, this);
    m_createRootRequest = request;
    connect(request, &SyncRequest::syncRequestComplete, this, &SyncRemoteManager::onCreateRoot);
    connect(request, &SyncRequest::syncRequestFailed, this, &SyncRemoteManager::onCreateRootFailed);
    if (!request->execute())
        onCreateRootFailed(request);
    return true;
}

void SyncRemoteManager::onCreateRoot(SyncRequest* request)
{
    request->disconnect(this);
    // Deleted once control is back in the event loop, so the request can still be asked for its
    // folder below.
    request->deleteLater();
    if (request == m_createRootRequest)
        m_createRootRequest = nullptr;
    SyncFolder* folder = request->getSyncFolder();
    // The walk that found no root still holds its id-less placeholder; continuing from it would end the walk
    // at once instead of looking the new root up.
    CloudFolder* last = folder ? folder->getLastRemoteFolder() : nullptr;
    // Just the placeholder is dropped: a root without parent and without id. A remote folder with
    // an id is a real position in a walk and is kept.
    if (last && !last->getParent() && last->getId().isEmpty())
        folder->resetRemoteFolder();
    // Passing false means that a walk which turns out to be over already is not reported as
    // complete.
    executeNextFetch(folder, false);
}

void SyncRemoteManager::onCreateRootFailed(SyncRequest* request)
{
    request->disconnect(this);
    const SyncRequest::ErrorCode code = request->getErrorCode();
    request->deleteLater();
    if (request == m_createRootRequest)
        m_createRootRequest = nullptr;
    // Not found stays false whatever the error code, so a failed creation is not reported as a
    // missing root once more. A code other than the three tested here goes out as a failure with
    // no flag set.
    emit folderFetchFailed(request->getSyncFolder(), code == SyncRequest::SYNC_NO_NETWORK,
        code == SyncRequest::SYNC_DRIVE_WRITE_LOCKED, false, code == SyncRequest::SYNC_NOT_PERMITTED);
}
