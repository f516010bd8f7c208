#ifndef VELLUMO_CORE_CLOUDFOLDERCACHE_H
#define VELLUMO_CORE_CLOUDFOLDERCACHE_H

#include "core/cloudfolderindex.h"

#include <QDomElement>
#include <QString>

// Process-wide cache of the remote folder trees of the account's drives, by path ("quilm://Documents") and by
// folder id in one map. Used from the GUI thread, the sync thread and the folder picker's loader thread: every
// public operation holds the cache's mutex. Call getInstance once before any thread starts.
//
// The cache owns every folder it has indexed and the document records in those folders. A pointer it hands out
// stays valid until clear(). clear() is called only by the GUI thread (at logout and before the device
// configuration is created) and by the drop upload when its run ends or fails, at moments when no other thread
// still uses folders obtained earlier. The mutex guards the cache's own operations; walking a returned folder's
// children or files while another thread caches a reply into the same tree is not safe.
//
// getFolder, getFolderById, addFolder, removeFolder, renameFolder, dump and clear come from CloudFolderIndex.
class CloudFolderCache : public CloudFolderIndex<CloudFolder> {
public:
    static CloudFolderCache* getInstance();
    CloudFolderCache();
    ~CloudFolderCache();

    // Null when the reply holds no "fs:folder" element along its first children: a failed listing.
    CloudFolder* cacheFolders(const QString& drive, const QDomElement& reply);
    void populateFolderTree(CloudFolder* parent, const QDomElement& element, const QString& base, const QString& drive);
    CloudFolder* cacheFolderFileListing(const QDomElement& listing);

private:
    static CloudFolderCache* instance;
};

#endif // VELLUMO_CORE_CLOUDFOLDERCACHE_H
