#ifndef VELLUMO_UI_VIEWS_CONTEXTMENU_H
#define VELLUMO_UI_VIEWS_CONTEXTMENU_H

#include <QMenu>
#include <QPointer>

class QAction;
class SyncFolder;

// The right-click menu of a tile in the sync-folder grid. Built from the folder's state when it is shown; a
// chosen entry becomes a signal carrying the folder, decided from the state at the moment of the choice (the
// state may change while the menu is open). Made for one request and destroyed after it.
class ContextMenu : public QMenu {
    Q_OBJECT

public:
    static const QString styleSheetText;

    explicit ContextMenu(QWidget* parent = nullptr);

    // Nothing for a null folder or one without a cloud path; otherwise shows the menu and returns when it closes.
    void exec(SyncFolder* folder);
    void showMenuOnGlobal();

    void buildMainActions();
    void buildRemoveAction();

signals:
    void activateFolder(SyncFolder* folder);
    void inactivateFolder(SyncFolder* folder);
    void stopFolder(SyncFolder* folder);
    void syncFolder(SyncFolder* folder);
    void shareFolder(SyncFolder* folder);
    void openFolder(SyncFolder* folder);
    void openInBrowser(SyncFolder* folder);
    void removeFolder(SyncFolder* folder);
    void showSettings(SyncFolder* folder);

protected slots:
    void onContextSettings();
    void onContextShare();
    void onContextSync();
    void onContextOpenFolder();
    void onContextOpenInBrowser();
    void onContextRemoveFolder();
    void onContextInactivateFolder();

private:
    void createActions();
    void execContextMenu();
    void buildSyncActions();
    void buildInactivateActions();

    QPointer<SyncFolder> m_folder;
    QAction* m_open = nullptr;
    QAction* m_browser = nullptr;
    QAction* m_sync = nullptr;
    QAction* m_share = nullptr;
    QAction* m_remove = nullptr;
    QAction* m_activation = nullptr;
    QAction* m_settings = nullptr;
};

// The right-click menu of a followed share's tile.
class ContextMenuFollow : public QMenu {
    Q_OBJECT

public:
    explicit ContextMenuFollow(QWidget* parent = nullptr);

    void exec(SyncFolder* folder);
    void showMenuOnGlobal();
    void buildInactivateActions();

signals:
    void syncFolder(SyncFolder* folder);
    void openFolder(SyncFolder* folder);
    void openInBrowser(SyncFolder* folder);
    void unfollowWebshare(SyncFolder* folder);

protected slots:
    void onContextSync();
    void onContextOpenFolder();
    void onContextOpenInBrowser();
    void onContextUnfollowWebshare();

private:
    void execContextMenuFollow();

    QPointer<SyncFolder> m_folder;
    QAction* m_sync = nullptr;
    QAction* m_open = nullptr;
    QAction* m_browser = nullptr;
    QAction* m_unfollow = nullptr;
};

#endif // VELLUMO_UI_VIEWS_CONTEXTMENU_H
