#ifndef VELLUMO_CORE_CLOUDFOLDERFAVCACHE_H
#define VELLUMO_CORE_CLOUDFOLDERFAVCACHE_H

#include "core/cloudfavoritefolder.h"
#include "core/cloudfolderindex.h"

#include <QDomElement>
#include <QString>

// Process-wide cache of the folder trees of followed shares, by path and by id in one map. Same rules as
// CloudFolderCache: every public operation holds the cache's mutex; call getInstance once before any thread
// starts; the cache owns what it indexed, and a pointer it hands out stays valid until clear(), which only the
// GUI thread calls (at logout and before the device configuration is created) while no other thread uses
// folders obtained earlier.
//
// getFolder, getFolderById, addFolder, removeFolder, renameFolder, dump and clear come from CloudFolderIndex.
class CloudFolderFavCache : public CloudFolderIndex<CloudFavoriteFolder> {
public:
    static CloudFolderFavCache* getInstance();
    CloudFolderFavCache();
    ~CloudFolderFavCache();

    // Null when the reply holds no "favorites" element along its first children: a failed listing.
    CloudFavoriteFolder* cacheFavorites(const QString& drive, const QDomElement& reply);
    void populateFolderTree(
        CloudFavoriteFolder* parent, const QDomElement& element, const QString& base, const QString& drive);
    CloudFavoriteFolder* cacheFolderListing(
        const QDomElement& listing, const QString& favoriteId, const QString& folderId);

private:
    static CloudFolderFavCache* syncInstance;
};

#endif // VELLUMO_CORE_CLOUDFOLDERFAVCACHE_H
