#ifndef VELLUMO_UI_VIEWS_TABCONTROLLERSYNCED_H
#define VELLUMO_UI_VIEWS_TABCONTROLLERSYNCED_H

#include "ui/views/tabcontroller.h"

// The Synced tab: the grid of the user's sync folders. Tile buttons, double clicks and right clicks reach the
// folder actions; a folder's page on the web site opens signed in.
class TabControllerSynced : public TabController {
    Q_OBJECT

public:
    TabControllerSynced(User* user, VellumoUnthreaded* client, SyncController* controller, FolderModel* model,
        ClickableTableView* view, QObject* parent);

    void showContextMenu(SyncFolder* folder) override;
    void openInBrowser(SyncFolder* folder) override;
};

#endif // VELLUMO_UI_VIEWS_TABCONTROLLERSYNCED_H
