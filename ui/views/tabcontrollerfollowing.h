#ifndef VELLUMO_UI_VIEWS_TABCONTROLLERFOLLOWING_H
#define VELLUMO_UI_VIEWS_TABCONTROLLERFOLLOWING_H

#include "core/utility.h"
#include "ui/views/tabcontroller.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class FavoriteRequest;
class FolderModelFollow;

// The Following tab: the grid of the web shares the user follows, rebuilt from the service's list each time the
// tab is shown. A share can be synchronised into a local folder (the Synced tab's controller does the adding),
// opened, or unfollowed.
//
// A rebuild deletes the tiles' folders. It can be asked for while a folder of the grid is still in use further
// up the stack, in the dialog of an add: a list that arrives then is kept and applied when the add is over.
class TabControllerFollowing : public TabController {
    Q_OBJECT

public:
    TabControllerFollowing(
        User* user, VellumoUnthreaded* client, SyncController* controller, ClickableTableView* view, QObject* parent);
    ~TabControllerFollowing() override;

    void update() override;
    void showContextMenu(SyncFolder* folder) override;
    void openInBrowser(SyncFolder* folder) override;
    void updateFavorites();
    void setAddingFavorite(bool adding) { m_adding = adding; }
    bool isFetching() const { return m_fetching; }

signals:
    void addSyncFolderFromFollow(SyncFolder* folder);

public slots:
    void onGetFavoritesDone(QList<Utility::Favorite> favorites);
    void onGetFavoritesFailed();
    void onFolderSyncFavorite(SyncFolder* folder);
    void onUnfollowWebshare(SyncFolder* folder);

private:
    void fetch();
    void rebuild(const QList<Utility::Favorite>& favorites);

    QPointer<ClickableTableView> m_followView; // the window may delete it first
    std::unique_ptr<FolderModelFollow> m_followModel;
    std::unique_ptr<FavoriteRequest> m_request;
    bool m_fetching = false;
    bool m_adding = false;
    std::optional<QList<Utility::Favorite>> m_pending;
};

#endif // VELLUMO_UI_VIEWS_TABCONTROLLERFOLLOWING_H
