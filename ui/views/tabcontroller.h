#ifndef VELLUMO_UI_VIEWS_TABCONTROLLER_H
#define VELLUMO_UI_VIEWS_TABCONTROLLER_H

#include <QModelIndex>
#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class ClickableTableView;
class FolderModel;
class QAbstractItemDelegate;
class SyncController;
class SyncFolder;
class User;
class VellumoUnthreaded;

// What the three tabs of the main window (Home, Synced, Following) share: the user's actions on one folder,
// turned into calls on the sync controller, the folder grid model and the folder dialogs. A controller owns no
// window; the subclasses supply the grid, the context menu and the folder's page on the web site.
//
// Dialogs run through DialogRunner and questions through Prompt, both nested event loops in the program: any
// other slot of the window may run while one is open.
class TabController : public QObject {
    Q_OBJECT

public:
    // The cloud folder a folder added from a local path is paired with: this, then the folder's name.
    static const QString newFolderCloudRoot;

    TabController(User* user, VellumoUnthreaded* client, SyncController* controller, QObject* parent = nullptr);
    TabController(User* user, VellumoUnthreaded* client, SyncController* controller, ClickableTableView* view,
        QObject* parent = nullptr);
    ~TabController() override;

    void setupDefaults();
    FolderModel* getModel() const { return m_model; }

    virtual void update();
    virtual void showContextMenu(SyncFolder* folder) = 0;
    virtual void openInBrowser(SyncFolder* folder) = 0;

    // Whether a folder may have localPath: no other sync folder may have the same path, lie inside it or hold
    // it (by whole path components, at any depth). A nested folder of this device can be replaced after a
    // question; the user's home folder can not. A favourite and an ordinary folder do not clash, nor does
    // another device's folder or one without a local path. `self`, when given, is the folder that is to get the
    // path and is not compared with itself.
    bool validateAddSyncFolder(
        const QString& localPath, const QString& name, bool isFavorite, SyncFolder* self = nullptr);
    bool validateAddRemoteFolder(QString localPath, const QString& name);
    // Asks where a folder that has no local place here yet is to live and gives it that place; false when the
    // user cancelled or the place was refused.
    bool onShowAddNewFolderDialog(SyncFolder* folder);
    // The folder chooser; an empty string when cancelled.
    QString onBrowseLocal();

    static void openLocalFolder(const QString& path);
    static void openUrl(const QString& url);

signals:
    void updateFolder(SyncFolder* folder);
    void folderAdded(SyncFolder* folder);
    void switchTab(int tab);
    void executeSyncNow(int launchState);

public slots:
    void onAddSyncFolder(SyncFolder* followed);
    void onAddSyncFolder(QString localPath);
    void onAddSyncFolder();
    void onStartSyncFolder(SyncFolder* folder);
    void onActivateFolder(SyncFolder* folder);
    void onInactivateFolder(SyncFolder* folder);
    void onOpenFolder(SyncFolder* folder);
    void onOpenInBrowser(SyncFolder* folder);
    void onStopFolder(SyncFolder* folder);
    void onShareFolder(SyncFolder* folder);
    void onDoubleClick(QModelIndex index);
    virtual void onContextMenuRequest(QPoint point);
    virtual void onShowSettings(SyncFolder* folder, bool folderJustAdded);
    void onShowSettings(SyncFolder* folder);
    virtual void onRemoveFolder(SyncFolder* folder);

protected:
    User* m_user = nullptr;
    ClickableTableView* m_view = nullptr;
    FolderModel* m_model = nullptr;
    QAbstractItemDelegate* m_delegate = nullptr;
    SyncController* m_controller = nullptr;
    VellumoUnthreaded* m_client = nullptr;

private:
    QMutex m_mutex;
};

#endif // VELLUMO_UI_VIEWS_TABCONTROLLER_H
