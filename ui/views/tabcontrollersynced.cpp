/*
 * Sets up the grid of sync folders and turns input on it into the folder actions of the base
 * class. Model and delegate are attached to the view first, then the signals of the view and of
 * the delegate's tile buttons are connected to base slots. The context menu leads to the same
 * slots, so a change to an action there affects tile and menu alike.
 */
#include "ui/views/tabcontrollersynced.h"

#include "store/snapshot.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "ui/views/clickabletableview.h"
#include "ui/views/contextmenu.h"
#include "ui/views/folderdelegate.h"
#include "ui/views/foldermodel.h"
#include "ui/views/signedinpage.h"

TabControllerSynced::TabControllerSynced(User* user, VellumoUnthreaded* client, SyncController* controller,
    FolderModel* model, ClickableTableView* view, QObject* parent)
    : TabController(user, client, controller, view, parent)
{
    m_model = model;
    // Parented to this controller because a view does not take ownership of its item delegate.
    auto* delegate = new FolderDelegateSync(user, this);
    m_delegate = delegate;
    // Keeps a double click from opening a cell editor, leaving it to the connection below.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setModel(model);
    view->setItemDelegate(delegate);
    // The view emits customContextMenuRequested only under this policy.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QAbstractItemView::doubleClicked, this, &TabController::onDoubleClick);
    connect(view, &QWidget::customContextMenuRequested, this, &TabController::onContextMenuRequest);
    connect(delegate, &FolderDelegate::folderActivate, this, &TabController::onActivateFolder);
    connect(delegate, &FolderDelegate::folderInactivate, this, &TabController::onInactivateFolder);
    connect(delegate, &FolderDelegate::folderSettings, this, qOverload<SyncFolder*>(&TabController::onShowSettings));
    connect(delegate, &FolderDelegate::folderShare, this, &TabController::onShareFolder);
    connect(delegate, &FolderDelegate::folderSync, this, &TabController::onStartSyncFolder);
    // Selects the tile in the top left corner; in an empty grid the index is invalid and no tile
    // becomes current.
    view->setCurrentIndex(view->indexAt(QPoint(0, 0)));
    update();
}

void TabControllerSynced::showContextMenu(SyncFolder* folder)
{
    if (!folder)
        return;
    // Lives on the stack for one call, so the connections must be made before exec() and end with
    // the menu.
    ContextMenu menu(m_view);
    connect(&menu, &ContextMenu::activateFolder, this, &TabController::onActivateFolder);
    connect(&menu, &ContextMenu::inactivateFolder, this, &TabController::onInactivateFolder);
    connect(&menu, &ContextMenu::openFolder, this, &TabController::onOpenFolder);
    connect(&menu, &ContextMenu::openInBrowser, this, &TabController::onOpenInBrowser);
    connect(&menu, &ContextMenu::removeFolder, this, &TabController::onRemoveFolder);
    connect(&menu, &ContextMenu::shareFolder, this, &TabController::onShareFolder);
    connect(&menu, &ContextMenu::stopFolder, this, &TabController::onStopFolder);
    connect(&menu, &ContextMenu::syncFolder, this, &TabController::onStartSyncFolder);
    connect(&menu, &ContextMenu::showSettings, this, qOverload<SyncFolder*>(&TabController::onShowSettings));
    menu.exec(folder);
}

void TabControllerSynced::openInBrowser(SyncFolder* folder)
{
    if (!folder)
        return;
    // Taken before the wait for the sign-in: the folder may be gone when it ends.
    const QString folderId = folder->getSnapshot() ? folder->getSnapshot()->getFolderId() : QString();
    // A folder without a snapshot passes an empty id. The address pattern is handed over with its
    // places unfilled, and the folder is not touched after this call.
    openUrl(SignedInPage::address(
        m_client, m_user ? m_user->getUsername() : QString(), QStringLiteral("en/%1#sync:/%2"), folderId));
}
