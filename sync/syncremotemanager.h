#ifndef VELLUMO_SYNC_SYNCREMOTEMANAGER_H
#define VELLUMO_SYNC_SYNCREMOTEMANAGER_H

#include <QDomElement>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CloudFavoriteFolder;
class CloudFilePage;
class CloudFolder;
class SnapshotEntry;
class SyncFolder;
class SyncRequest;
class VellumoRequest;
class VellumoUnthreaded;

// Lists the remote tree of one sync folder at a time for the sync controller, one remote folder per step. An
// ordinary step sends the sub-folder listing and the first file page together; a followed share's step is one
// paged listing of the share's items. The walk order belongs to the sync folder; the manager keeps only the
// step under way and the folders that asked while another was listed.
//
// Everything runs on the sync thread and every connection is direct, so the controller may ask for the next
// step from inside its folderFetched handler. Each step ends in a reset, and the reset comes before the step's
// signal: when the controller hears of a step, the manager may already be listing a waiting folder.
//
// The client's listing signals name no request and are raised for every caller's listing; the manager takes
// only the answers that the client is dispatching for its own requests, so another caller's listing (the
// controller's parent listing of a removal, say) can neither complete nor fail a step.
class SyncRemoteManager : public QObject {
    Q_OBJECT
public:
    // Files come in pages of at most this many.
    static const int pageSize = 1000;

    SyncRemoteManager(VellumoUnthreaded* client, QObject* parent = nullptr);
    ~SyncRemoteManager() override;

    // Starts or continues the walk of a folder; false when the walk has ended (or cannot start) and nothing was
    // sent. With reportCompletion the end of the walk is announced with remoteFetchComplete.
    bool executeNextFetch(SyncFolder* folder, bool reportCompletion);
    bool executeFolderFetch(CloudFolder* folder);
    bool executeFavoriteFolderFetch(const QString& favoriteId, CloudFavoriteFolder* folder);
    void getAllFavorites();
    void getFavoriteFolder(
        const QString& favoriteId, const QString& folderId, const QString& favoritePath, int startIndex, int count);
    void executeSuccess();
    bool executeCreateRoot(SyncFolder* folder);
    bool abort();
    void removeFolder(SyncFolder* folder);
    void resetManager();

    // Whether the last folderFetchFailed came from looking up the root of a walk by its path (its path was not
    // found, or the lookup itself failed): the controller treats a root that keeps failing apart from a
    // listing that fails below it. Cleared when the next step starts.
    bool isRootLookupFailure() const { return m_rootLookupFailure; }

    // State, for the controller's logs and the tests.
    SyncFolder* getCurrentFolder() const { return m_currentFolder; }
    QList<SyncFolder*> getWaitingFolders() const { return m_waitingFolders; }
    int getPartsDone() const { return m_partsDone; }
    bool isAborted() const { return m_aborted; }
    bool isCreatingRoot() const { return m_createRootRequest != nullptr; }

    // The listings of the next steps are asked for while the controller analyses a step. A listing is stale once a
    // request of the run that touches its folder (see touches) ran after it was asked for: the controller answers
    // whether one runs now and tells of each request it starts, and a stale listing is asked for again.
    void setTouchCheck(std::function<bool(SyncFolder*, const QString&)> running) { m_running = std::move(running); }
    void noteRequestStarted(SyncRequest* request);
    // Whether a request on the item at requestPath may change the listing of the folder at folderPath (both
    // relative to the sync folder): the item is the folder, lies below it or holds it.
    static bool touches(const QString& requestPath, const QString& folderPath);
    // How many steps' listings are on their way at most.
    static const int stepsAhead = 4;

public slots:
    void onGetRootFolder(QDomElement element, SnapshotEntry* entry, QString folderId);
    void onGetRootFolderFailed(bool internetDown, bool driveWriteLocked, bool authenticatefailure, bool notFound);
    void onFolderFoldersFetched(QDomElement root, SnapshotEntry* parentEntry, QString folderId);
    void onFolderItemsFetched(CloudFilePage* page, SnapshotEntry* parentEntry, QString folderId);
    void onFolderFetchFailed(bool internetConnection, bool driveWriteLocked, bool authenticatefailure, bool notFound);
    void onGetAllFavorites(QDomElement element);
    void onGetAllFavoritesFailed(bool internetDown, bool driveWriteLocked, bool authenticationFailure);
    void onGetFavoriteFolder(QDomElement element, int totalResult, int startIndex, int itemsPerPage);
    void onGetFavoriteFolderFailed(
        bool internetConnection, bool driveNoteFound, bool authenticationerror, bool favoriteNotFound);
    void onCreateRoot(SyncRequest* request);
    void onCreateRootFailed(SyncRequest* request);
    void resetAborted();

signals:
    void folderFetched(SyncFolder* folder, CloudFolder* remote, SnapshotEntry* entry);
    void folderFetchFailed(SyncFolder* folder, bool internetconnectiondown, bool driveLocked, bool folderDoNotExist,
        bool authenticationfailure);
    void remoteFetchComplete(SyncFolder* folder);

private:
    enum Link {
        RootReply,
        RootFailed,
        FoldersReply,
        FilesReply,
        ListFailed,
        SharesReply,
        SharesFailed,
        SharePageReply,
        SharePageFailed,
        LinkCount
    };

    void connectLink(Link link);
    void disconnectLink(Link link);
    void disconnectListing();
    void disconnectAll();
    // Whether the client is dispatching the answer to this request of ours. The request is released once its
    // answer has been handled (the dispatch still uses it, hence later) and forgotten.
    bool isDispatching(VellumoRequest* request) const;
    void releaseDispatched(VellumoRequest** request);
    void dropRequest(VellumoRequest** request);
    bool stopped(SyncFolder* folder);
    void newTempEntry(SyncFolder* folder);
    void failStep(SyncFolder* folder, bool down, bool locked, bool notFound, bool auth);
    // The folder whose step an answer belongs to; null once the step has failed or the manager was reset.
    SyncFolder* answeredFolder();
    void handleFolders(const QDomElement& root, SnapshotEntry* parentEntry, const QString& folderId);
    void finishHalf();
    void listNextAhead(SyncFolder* folder);
    void dropListingsAhead();
    // Whether this folder's step takes its listings asked for ahead; stale ones are dropped, to be asked again.
    bool takeListingAhead(CloudFolder* folder);

    VellumoUnthreaded* m_client = nullptr;
    VellumoRequest* m_folderListRequest = nullptr;
    VellumoRequest* m_filePageRequest = nullptr;
    // The share list or share page under way; a followed share's step has one request at a time.
    VellumoRequest* m_shareRequest = nullptr;
    SyncRequest* m_createRootRequest = nullptr;
    SyncFolder* m_currentFolder = nullptr;
    int m_partsDone = 0;
    // The offset of the page last asked for, so that a reply that does not move on cannot loop.
    int m_fileOffset = 0;
    QList<SyncFolder*> m_waitingFolders;
    bool m_aborted = false;
    bool m_rootLookupFailure = false;
    // Carries the cloud path to the reply handlers; lives as long as the step's requests may name it.
    std::unique_ptr<SnapshotEntry> m_tempEntry;
    QMetaObject::Connection m_links[LinkCount];
    std::function<bool(SyncFolder*, const QString&)> m_running;
    // The folders whose listings were asked for ahead, in walk order, all of one sync folder's walk.
    struct Ahead {
        QString folderId;
        QString path;
        bool stale = false;
    };
    QList<Ahead> m_ahead;
    SyncFolder* m_aheadFolder = nullptr;
};

#endif // VELLUMO_SYNC_SYNCREMOTEMANAGER_H
