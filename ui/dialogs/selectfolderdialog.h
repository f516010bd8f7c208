#ifndef VELLUMO_UI_DIALOGS_SELECTFOLDERDIALOG_H
#define VELLUMO_UI_DIALOGS_SELECTFOLDERDIALOG_H

#include "ui/dialogs/loadingthread.h"
#include "ui/views/handleroverride.h"

#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QString>

#include <functional>

class CloudFavoriteFolder;
class CloudFolder;
class CreatePathRequest;
class FileFolderTreeItem;
class QFileSystemModel;
class QTimer;
class QTreeWidgetItem;
class ResolvePathRequest;
class User;
class VellumoRequest;
class VellumoUnthreaded;
namespace Ui {
class SelectFolderDialog;
}

// The modal picker of where a sync folder lives: a cloud tree filled one folder level per request through the
// picker's own cache, and a local tree over the file system. It can make folders in both and follows renames of
// cloud items. It stores nothing; its results are read through the getters after it was accepted.
//
// Modes: 0 choose a cloud folder, 1 choose a local folder, 2 choose the cloud folder for a given local folder
// (with the followed shares under "Following").
class SelectFolderDialog : public QDialog {
    Q_OBJECT

public:
    SelectFolderDialog(int mode, VellumoUnthreaded* client, User* user, QString localPath, QString remotePath,
        QString language, QWidget* parent);
    ~SelectFolderDialog() override;

    // exec(), or the test's runner when one is installed.
    int run();

    QString getRemotePath();
    QString getLocalPath(bool silent);
    bool onIsFavoriteFolder() const;
    QString getFavoriteid() const;
    QString getWebShareId() const;
    int getFavoriteType() const;
    QString getSharingUsername() const;
    QString getUniqueName(const QString& name, const QString& parentPath);

    // The test seam. While a RunnerOverride lives, run() hands the picker to the test's runner instead of exec()
    // and answers what the runner returns. setRetryDelayMs changes the wait before a failed load or a failed
    // creation is tried again (5 s unless a test sets it).
    using Runner = std::function<int(SelectFolderDialog*)>;
    class RunnerOverride : public HandlerOverride<Runner> {
    public:
        explicit RunnerOverride(Runner runner);
    };
    static void setRetryDelayMs(int ms);

public slots:
    void onExpanding(QTreeWidgetItem* item);
    void onFailedExpanding();
    void onloadedFavorites(CloudFavoriteFolder* folder);
    void loadPathInformation(QString localPath);
    void onDirModelLoaded(QString localPath);
    void onCancel();
    void onOK();
    void onNewRemoteFolder();
    void onNewLocalFolder();
    void onFolderLoaded(CloudFolder* folder);
    void onFolderXMLFailed(bool internetConnectionLost);
    void onPathCreated(CreatePathRequest* request);
    void onPathCreateFail(CreatePathRequest* request, bool internetConnectionLost, bool folderAlreadyExist);
    void onItemChanged(QTreeWidgetItem* item);
    void onFolderRenamed(QString folderId);
    void onRenameFailed();
    void createFolderXMLLoaded();
    bool showMessageBox(QString windowTitle, QString informationLabel, bool cancelButton = false);
    void onFailedResolve(bool internetConnectionLost, bool driveNotFound);
    void onFolderClicked(QModelIndex index);
    void onLocalListExpanded(QModelIndex index);
    void onCloudClicked(QModelIndex index);
    QString replaceDriveName(QString driveName, bool remote);

protected:
    void changeEvent(QEvent* event) override;

private:
    static int retryDelayMs();
    static QString qdialogTr(const char* text);
    static bool askName(const QString& title, QString* name);
    FileFolderTreeItem* getItem(const QString& path) const;
    void loadFavorites();
    void requestFolder(FileFolderTreeItem* item);
    void setTexts();
    void setCurrentCloudItem(QTreeWidgetItem* item);
    // A followed share under "Following": the share is what is chosen, it has no sub-folders to load here.
    bool isFollowedShare(const QTreeWidgetItem* item) const;
    // The favourite fields from the item chosen, however it became current.
    void takeFavoriteState(QTreeWidgetItem* item);
    void releaseResolveRequest();
    void releaseCreateRequest(CreatePathRequest* request);
    void retryNewRemoteFolderLater();
    void track(VellumoRequest* request);
    // Frees the request the client is answering now when this picker sent it.
    void releaseAnswered();

    QPointer<VellumoUnthreaded> m_client;
    User* m_user;
    Ui::SelectFolderDialog* m_ui;
    bool m_favoriteFolder = false;
    int m_favoriteType = -1;
    QString m_favoriteId;
    QString m_webShareId;
    QString m_sharingUsername;
    FileFolderTreeItem* m_followingItem = nullptr;
    QFileSystemModel* m_localModel = nullptr;
    int m_mode;
    QString m_remotePath;
    QTreeWidgetItem* m_expandedItem = nullptr;
    bool m_selectGivenRemotePath = false;
    QString m_language;
    FileFolderTreeItem* m_driveItem = nullptr;
    LoadingThread m_loadingThread;

    bool m_creatingRemoteFolder = false;
    bool m_askFolderName = false;
    QTreeWidgetItem* m_newFolderParent = nullptr;
    QString m_newFolderPath;
    ResolvePathRequest* m_resolveRequest = nullptr;
    CreatePathRequest* m_createRequest = nullptr;
    bool m_renaming = false;
    QTreeWidgetItem* m_renamingItem = nullptr;
    QString m_renamingName;
    QMetaObject::Connection m_favoritesConnection;
    QList<VellumoRequest*> m_requests; // sent by this picker, not answered yet
};

#endif // VELLUMO_UI_DIALOGS_SELECTFOLDERDIALOG_H
