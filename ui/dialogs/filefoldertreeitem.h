#ifndef VELLUMO_UI_DIALOGS_FILEFOLDERTREEITEM_H
#define VELLUMO_UI_DIALOGS_FILEFOLDERTREEITEM_H

#include <QString>
#include <QTreeWidgetItem>
#include <QVector>

class CloudFolder;

// One cloud location in the folder picker's tree: a drive's root, the "Following" root, a followed share or a
// folder. It keeps the location's path and id as text, never a pointer into a cache, so the picker's cache can
// be emptied while items live.
class FileFolderTreeItem : public QTreeWidgetItem {
public:
    FileFolderTreeItem(const QString& name, const QString& path, const QString& folderId);
    ~FileFolderTreeItem() override;

    QString getVellumoPath() const;
    QString getFolderId() const;
    bool childrenAreLoaded() const;
    void setChildrenAreLoaded(bool loaded);
    QString getFavoriteId() const;
    void setFavoriteId(const QString& id);
    QString getWebShareId() const;
    void setWebShareId(const QString& id);
    QString getSharingUsername() const;
    void setSharingUsername(const QString& name);
    int getFavoriteType() const;
    void setFavoriteType(int type);

    // The part of the path before its first "://" (all of it without one).
    QString getDriveName() const;
    // The part of the path after its last "/": empty for a root such as "quilm://".
    QString getFolderName() const;
    FileFolderTreeItem* getChildByName(const QString& name) const;
    // What an item shows of a cloud sub-folder. A folder of the shared caches is read under the cache's lock
    // (CloudFolderIndex::readFolder) into these, and the items are made from the copies.
    struct CloudChild {
        QString name;
        QString id;
        bool expandable = false;
    };
    static QVector<CloudChild> childrenOf(const CloudFolder* folder);
    // Adds an item for each sub-folder that has none yet; the home drive's "Groups" is never offered.
    void addVellumoChildren(const QVector<CloudChild>& children);
    // The same for a folder nobody else changes meanwhile.
    void addVellumoChildren(CloudFolder* folder) { addVellumoChildren(childrenOf(folder)); }
    // Replaces the path's last component; the text shown stays.
    void renameTo(const QString& newName);

private:
    QString m_path;
    bool m_childrenLoaded = false;
    QString m_folderId;
    QString m_favoriteId;
    QString m_webShareId;
    QString m_sharingUsername;
    int m_favoriteType = -1;
};

#endif // VELLUMO_UI_DIALOGS_FILEFOLDERTREEITEM_H
