#ifndef VELLUMO_SYNC_SYNCFOLDERMANAGER_H
#define VELLUMO_SYNC_SYNCFOLDERMANAGER_H

#include "sync/syncfolder.h"

#include <QDateTime>
#include <QString>

// Applies a change of a sync folder's stored settings to the folder and to its row in one step. A setter whose
// update finds no row (the folder was never stored, or its id is -1) inserts the whole folder instead, so a
// folder becomes stored on its first persisted change. Every function ignores a null folder.
class SyncFolderManager {
public:
    SyncFolderManager() = delete;

    // Whether the store takes the folder at all: it has a local path, is no followed favourite (those are tiles of
    // the Following tab), no favourite without favourite id and no other device's folder.
    static bool isStorable(const SyncFolder* folder);
    // Inserts the folder for the logged-in account; true when it got a row. A folder the store does not take is
    // skipped (a followed favourite with a log line).
    static bool addSyncFolder(SyncFolder* folder);
    // Also moves the stored snapshot tree to the new root id.
    static void setFolderId(SyncFolder* folder, const QString& id);
    static void setName(SyncFolder* folder, const QString& name);
    static void setLocalPath(SyncFolder* folder, const QString& path);
    static void setCloudPath(SyncFolder* folder, const QString& path);
    static void setCreated(SyncFolder* folder, const QDateTime& time);
    static void setSpecialFlags(SyncFolder* folder, bool encrypt, bool compress);
    static void setInactivated(SyncFolder* folder, bool inactivated);
    // Stores the mode the folder has afterwards: a mode the folder refused (while queued or running, or upload on
    // a read-only share) is not written.
    static void setFolderMode(SyncFolder* folder, SyncFolder::FolderMode mode);
    static void setFolderMethod(SyncFolder* folder, SyncFolder::FolderMethod method);
    static void setFolderType(SyncFolder* folder, SyncFolder::FolderType type);
    // A share that becomes read-only also stores the download mode the folder switches to.
    static void setFavoriteType(SyncFolder* folder, SyncFolder::FavoriteType type);
    static void setFavoriteId(SyncFolder* folder, const QString& id);
    static void setWebShareId(SyncFolder* folder, const QString& id);
    static void setFavoriteSharingUser(SyncFolder* folder, const QString& user);
    static void updateSyncFolder(SyncFolder* folder, const QString& newLocalPath);
    static void removeSyncFolder(SyncFolder* folder);
};

#endif // VELLUMO_SYNC_SYNCFOLDERMANAGER_H
