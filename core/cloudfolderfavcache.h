#ifndef VELLUMO_CLOUDFOLDERFAVCACHE_H
#define VELLUMO_CLOUDFOLDERFAVCACHE_H

#include <QDomElement>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>

class CloudFavoriteFolder;

// Process-wide cache of the folder trees of followed shares, by path and by id in one map. Same rules as
// CloudFolderCache: every public operation holds the cache's mutex; call getInstance once before any thread
// starts; the cache owns what it indexed, and a pointer it hands out stays valid until clear(), which only the
// GUI thread calls (at logout and before the device configuration is created) while no other thread uses
// folders obtained earlier.
class CloudFolderFavCache {
public:
    static CloudFolderFavCache* getInstance();
    CloudFolderFavCache();
    ~CloudFolderFavCache();

    CloudFavoriteFolder* getFolder(const QString& path);
    CloudFavoriteFolder* getFolderById(const QString& id);
    void addFolder(CloudFavoriteFolder* folder, const QString& path);
    // Drops the folder's keys only; the folder stays owned by the cache and is deleted by clear().
    bool removeFolder(CloudFavoriteFolder* folder);
    void renameFolder(const QString& oldPath, const QString& newName);
    // Null when the reply holds no "favorites" element along its first children: a failed listing.
    CloudFavoriteFolder* cacheFavorites(const QString& drive, const QDomElement& reply);
    void populateFolderTree(
        CloudFavoriteFolder* parent, const QDomElement& element, const QString& base, const QString& drive);
    CloudFavoriteFolder* cacheFolderListing(
        const QDomElement& listing, const QString& favoriteId, const QString& folderId);
    void dump();
    void clear();

private:
    void addFolderLocked(CloudFavoriteFolder* folder, const QString& path);
    void populateLocked(
        CloudFavoriteFolder* parent, const QDomElement& element, const QString& base, const QString& drive);

    static CloudFolderFavCache* syncInstance;

    QMutex mutex; // guards folders and owned
    QMap<QString, CloudFavoriteFolder*> folders;
    // Every folder ever indexed, so that one overwritten under both keys is still deleted by clear().
    QSet<CloudFavoriteFolder*> owned;
};

#endif
