#ifndef VELLUMO_UI_VIEWS_FOLDERMODELSYNC_H
#define VELLUMO_UI_VIEWS_FOLDERMODELSYNC_H

#include "sync/syncfoldermodel.h"
#include "ui/dialogs/loadingthread.h"
#include "ui/views/foldermodel.h"

#include <QSettings>

class SnapshotEntry;
class User;

// The grid of the user's own sync folders. The list belongs to the User; this model adds and removes through it,
// stores and activates what it adds, relays every folder's local change signals as its own, keeps the byte
// totals per file category and sets up the home folder at login.
//
// Threads: the model lives on the GUI thread, and every list change happens there. The home folder set-up is
// called on the sync thread; it does its disk work there and posts the list change to the model's thread, ahead
// of whatever the sync thread posts afterwards.
class FolderModelSync : public FolderModel, public SyncFolderModel {
    Q_OBJECT

public:
    FolderModelSync(User* user, QObject* parent = nullptr);
    ~FolderModelSync() override;

    void sortFolders() override;
    int getFolderCount() const override;
    SyncFolder* getFolder(int position) const override;
    SyncFolder* getFolder(int row, int column) const override;
    int getFolderColumn(SyncFolder* folder) const override;
    int getFolderRow(SyncFolder* folder) const override;
    void removeFolder(int position) override;
    // Marks the folder as being removed and takes it out of the list; the engine deletes it later. Its bytes
    // leave the category totals only when it was listed, so a second call changes no total.
    void removeFolder(SyncFolder* folder) override;
    // A folder the user's list refuses (its local and cloud paths are both listed already) is deleted and the
    // answer is null.
    SyncFolder* addSyncFolder(const QString& localPath, const QString& cloudPath, bool otherDeviceFolder) override;
    // Lists, stores and (when it is this device's) activates the folder. Null when the list refuses it; the
    // caller keeps such a folder.
    SyncFolder* addSyncFolder(SyncFolder* folder) override;

    SyncFolder* getFolderByPath(const QString& path) const;
    // The snapshot entry of the file or folder at a full local path, from the first non-favourite folder whose
    // path it lies below; the folder's root entry for the folder's own path. Null when none.
    SnapshotEntry* findEntryWithFullPath(QString path);
    // Queues the deletion of the folder's id marker files below path; returns at once.
    void removeFolderIds(const QString& path, const QString& name) override;
    // Deletes a directory tree. A symbolic link is removed as a link; its target stays.
    bool removeDir(const QString& path);
    void gatherFileRatioData();
    qint64 getCategorySize(Utility::FileCategory category) const;
    void setupVellumoSyncFolder() override;

private:
    qint64* totalOf(int category);
    void takeHomeFolder(SyncFolder* folder);

    QSettings m_settings;
    LoadingThread m_loadingThread;
    User* m_user = nullptr;
    qint64 m_documentBytes = 0;
    qint64 m_pictureBytes = 0;
    qint64 m_musicBytes = 0;
    qint64 m_videoBytes = 0;
    qint64 m_otherBytes = 0;
};

#endif // VELLUMO_UI_VIEWS_FOLDERMODELSYNC_H
