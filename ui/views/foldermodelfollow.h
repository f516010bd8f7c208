#ifndef VELLUMO_UI_VIEWS_FOLDERMODELFOLLOW_H
#define VELLUMO_UI_VIEWS_FOLDERMODELFOLLOW_H

#include "ui/views/foldermodel.h"

#include <QList>

// The grid of the followed web shares, with a list of its own. Removing a folder does not delete it;
// clearFolderList schedules every folder for deletion before the Following tab rebuilds the list.
class FolderModelFollow : public FolderModel {
    Q_OBJECT

public:
    explicit FolderModelFollow(QObject* parent = nullptr);

    void sortFolders() override;
    int getFolderCount() const override;
    SyncFolder* getFolder(int position) const override;
    SyncFolder* getFolder(int row, int column) const override;
    int getFolderColumn(SyncFolder* folder) const override;
    int getFolderRow(SyncFolder* folder) const override;
    void removeFolder(int position) override;
    void removeFolder(SyncFolder* folder) override;
    SyncFolder* addSyncFolder(const QString& localPath, const QString& cloudPath, bool otherDeviceFolder) override;
    SyncFolder* addSyncFolder(SyncFolder* folder) override;

private:
    QList<SyncFolder*> m_folders;
};

#endif // VELLUMO_UI_VIEWS_FOLDERMODELFOLLOW_H
