/*
 * Shows the followed favourites as a grid of folders: fetch asks the service for the list, and the
 * answer replaces all the tiles. m_fetching allows one request at a time and is cleared when the
 * tiles have been rebuilt or the request fails. m_adding holds back a rebuild while a tile is
 * being added as a synced folder, because a rebuild deletes the tiles; a list that arrives
 * meanwhile waits in m_pending.
 */
#include "ui/views/tabcontrollerfollowing.h"

#include "service/favoriterequest.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/favoriterejdbmanager.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "ui/views/clickabletableview.h"
#include "ui/views/contextmenu.h"
#include "ui/views/folderdelegate.h"
#include "ui/views/foldermodelfollow.h"
#include "ui/views/signedinpage.h"

#include <QDebug>

TabControllerFollowing::TabControllerFollowing(
    User* user, VellumoUnthreaded* client, SyncController* controller, ClickableTableView* view, QObject* parent)
    : TabController(user, client, controller, view, parent)
    , m_followView(view)
    , m_followModel(std::make_unique<FolderModelFollow>())
    , m_request(std::make_unique<FavoriteRequest>(client))
{
    // The base class works through this plain pointer while m_followModel keeps the ownership. It
    // is set before the connections, so the slots find a model from the first signal on.
    m_model = m_followModel.get();
    auto* delegate = new FolderDelegateFollow(user, m_followModel.get(), this);
    m_delegate = delegate;
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setModel(m_followModel.get());
    view->setItemDelegate(delegate);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QAbstractItemView::doubleClicked, this, &TabController::onDoubleClick);
    connect(view, &QWidget::customContextMenuRequested, this, &TabController::onContextMenuRequest);
    connect(m_request.get(), &FavoriteRequest::getFavoritesDone, this, &TabControllerFollowing::onGetFavoritesDone);
    connect(m_request.get(), &FavoriteRequest::getFavoritesFail, this, &TabControllerFollowing::onGetFavoritesFailed);
    connect(delegate, &FolderDelegate::folderActivate, this, &TabController::onActivateFolder);
    connect(delegate, &FolderDelegate::folderInactivate, this, &TabController::onInactivateFolder);
    connect(delegate, &FolderDelegate::folderSettings, this, qOverload<SyncFolder*>(&TabController::onShowSettings));
    connect(delegate, &FolderDelegate::folderSyncFavorite, this, &TabControllerFollowing::onFolderSyncFavorite);
}

TabControllerFollowing::~TabControllerFollowing()
{
    // The view outlives this controller in the window; it must not paint from a model that is gone.
    if (m_followView && m_followView->model() == m_followModel.get())
        m_followView->setModel(nullptr);
}

void TabControllerFollowing::update()
{
    FavoriteRejDBManager::deleteRejectedFavorite();
    fetch();
    TabController::update();
}

void TabControllerFollowing::updateFavorites() { fetch(); }

// A call during a running request is dropped, not queued. A list waiting in m_pending also leaves
// m_fetching set, so no second one is requested before the first has been used.
void TabControllerFollowing::fetch()
{
    if (m_fetching)
        return;
    m_fetching = true;
    m_request->getFavorites();
}

void TabControllerFollowing::onGetFavoritesDone(QList<Utility::Favorite> favorites)
{
    if (m_adding) {
        // A folder of this grid is in the add's hands; its tile stays until the add is over.
        m_pending = favorites;
        return;
    }
    rebuild(favorites);
}

void TabControllerFollowing::rebuild(const QList<Utility::Favorite>& favorites)
{
    m_model->clearFolderList();
    for (const Utility::Favorite& favorite : favorites)
        m_model->addSyncFolder(new SyncFolder(favorite, this));
    m_model->sortFolders();
    // This runs the override, which calls fetch again; m_fetching is still true, so that call does
    // nothing. Were it cleared earlier, each answer would send the next request, without end.
    update();
    m_fetching = false;
}

void TabControllerFollowing::onGetFavoritesFailed() { m_fetching = false; }

void TabControllerFollowing::onFolderSyncFavorite(SyncFolder* folder)
{
    if (!folder || m_adding)
        return;
    m_adding = true;
    // m_adding covers the add only if the receiver runs inside this emit, as with a direct
    // connection; with a queued one the flag would be cleared before the add began. The folder
    // must not be used after the rebuild below, which can delete it.
    emit addSyncFolderFromFollow(folder);
    m_adding = false;
    if (m_pending) {
        const QList<Utility::Favorite> favorites = *m_pending;
        m_pending.reset();
        rebuild(favorites);
    }
}

void TabControllerFollowing::onUnfollowWebshare(SyncFolder* folder)
{
    if (!folder)
        return;
    qDebug().noquote() << QStringLiteral("Unfollowing ") + folder->getName();
    if (m_client) {
        // Nobody waits for the answer: the refresh below shows the service's list as it then is.
        if (QPointer<VellumoRequest> unfollow = m_client->unFollowWebshare(folder->getFavoriteId())) {
            VellumoUnthreaded* client = m_client;
            // The client's signals are not tied to one request, so the lambda compares the request
            // being dispatched with its own before freeing it. With the request as context object,
            // the connections end when it is deleted.
            auto release = [client, unfollow] {
                if (unfollow && client->getDispatchingRequest() == unfollow)
                    unfollow->deleteLater();
            };
            connect(m_client, &VellumoUnthreaded::unFollowWebshareSuccess, unfollow, release);
            connect(m_client, &VellumoUnthreaded::unFollowWebshareFailed, unfollow, release);
        }
    }
    fetch();
}

void TabControllerFollowing::showContextMenu(SyncFolder* folder)
{
    if (!folder)
        return;
    ContextMenuFollow menu(m_view);
    connect(&menu, &ContextMenuFollow::openFolder, this, &TabController::onOpenFolder);
    connect(&menu, &ContextMenuFollow::openInBrowser, this, &TabController::onOpenInBrowser);
    connect(&menu, &ContextMenuFollow::syncFolder, this, &TabControllerFollowing::onFolderSyncFavorite);
    connect(&menu, &ContextMenuFollow::unfollowWebshare, this, &TabControllerFollowing::onUnfollowWebshare);
    menu.exec(folder);
}

// A folder "Photos" shared by "anna" gives the target "anna_Photos".
void TabControllerFollowing::openInBrowser(SyncFolder* folder)
{
    if (!folder)
        return;
    // Taken before the wait for the sign-in: a rebuild during the wait deletes the folder.
    const QString target = folder->getFavoriteSharingUser() + QLatin1Char('_') + folder->getName();
    openUrl(SignedInPage::address(
        m_client, m_user ? m_user->getUsername() : QString(), QStringLiteral("en/%1#following:/%2"), target));
}
