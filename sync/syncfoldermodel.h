#ifndef VELLUMO_SYNC_SYNCFOLDERMODEL_H
#define VELLUMO_SYNC_SYNCFOLDERMODEL_H

#include <QString>

class SyncFolder;

// The three things the sync controller asks of the main window's folder model. The model itself lives in the
// GUI library, which the engine must not link, so the controller only knows this face of it.
class SyncFolderModel {
public:
    virtual ~SyncFolderModel() = default;

    // Makes sure the home sync folder exists.
    virtual void setupVellumoSyncFolder() = 0;
    // Marks the folder as being removed and drops it from the views.
    virtual void removeFolder(SyncFolder* folder) = 0;
    // Forgets the ids kept for that folder.
    virtual void removeFolderIds(const QString& path, const QString& name) = 0;
};

#endif // VELLUMO_SYNC_SYNCFOLDERMODEL_H
