#ifndef VELLUMO_CORE_CLOUDSELECTFOLDERCACHE_H
#define VELLUMO_CORE_CLOUDSELECTFOLDERCACHE_H

#include "core/cloudfolderindex.h"

#include <QDomElement>
#include <QString>

// The folder picker's own cache of remote folder trees, by path and by id in one map, apart from the sync
// engine's caches so that what the picker fetches never mixes with what the engine has cached. Filled by the
// folder-tree and favourites replies made for the picker and emptied whenever the picker opens or closes.
// Its users run on the GUI thread; the store's mutex still guards every operation.
//
// Path keys: a drive's root is "<drive>://", the favourites root "Favorites://", every other folder its
// parent's key (the root's "<drive>:/") + "/" + its name. The cache owns what it indexed until clear().
//
// getFolder, getFolderById, addFolder, removeFolder, renameFolder, dump and clear come from CloudFolderIndex.
class CloudSelectFolderCache : public CloudFolderIndex<CloudFolder> {
public:
    static const QString favoritesDrive; // "Favorites"

    static CloudSelectFolderCache* getInstance();
    CloudSelectFolderCache();
    ~CloudSelectFolderCache();

    // The root folder of a folder-tree reply ("fs:folder") of the drive, or with the drive "Favorites" of a
    // favourites reply; a root already cached by id takes the new sub-folders. Null when the reply's chain of
    // first children holds no such element.
    CloudFolder* cacheFolders(const QString& drive, const QDomElement& element);
    void populateFolderTree(
        CloudFolder* parent, const QDomElement& element, const QString& parentPath, const QString& drive);
    // Adds the listed documents to the cached folder of the first entry; null when it is not cached.
    CloudFolder* cacheFolderListing(const QDomElement& listing);

private:
    void populateLocked(
        CloudFolder* parent, const QDomElement& element, const QString& parentPath, const QString& drive);

    static CloudSelectFolderCache* instance;
};

#endif // VELLUMO_CORE_CLOUDSELECTFOLDERCACHE_H
