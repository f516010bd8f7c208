/*
 * Reads replies about followed shares into the folder store inherited from CloudFolderIndex.
 * cacheFavorites builds or refreshes a drive's root and the tree below it, populateFolderTree
 * extends a given folder, and cacheFolderListing adds sub-folders and file records to a folder
 * already cached. These three take m_mutex once and then use only the store's *Locked members: the
 * mutex is not recursive, so calling a public store method while holding it would deadlock.
 */
#include "core/cloudfolderfavcache.h"

#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"

#include <QDomNodeList>
#include <QVector>

#include <mutex>

CloudFolderFavCache* CloudFolderFavCache::syncInstance = nullptr;

namespace {
const QString favoriteElement = QStringLiteral("favorite");

// The unnamed parent is there to fit the make(child, parent) call in populateLocked, which hangs
// the new folder below its parent itself.
CloudFavoriteFolder* makeFavorite(const QDomElement& element, CloudFavoriteFolder*)
{
    return CloudFavoriteFolder::fromFavoritesXml(element);
}

struct ListedEntry {
    QDomElement element;
    bool holdsChildFolder; // a "dc:childFolder" stands anywhere inside it: the entry is a folder
};

// The "atom:entry" elements below listing in document order, each with its folder test, in one walk over the
// listing: searching each entry's descendants would read nested entries once per enclosing entry.
QVector<ListedEntry> listedEntries(const QDomElement& listing)
{
    const QString entryTag = QStringLiteral("atom:entry");
    const QString childFolderTag = QStringLiteral("dc:childFolder");
    QVector<ListedEntry> entries;
    // Holds indexes, not pointers, because appending to entries may move its elements.
    QVector<int> open; // the entries enclosing the current node, innermost last
    // Closes an entry once its subtree is done and passes its flag outward. With entry A around
    // entry B around a "dc:childFolder", B is flagged at the tag and A when B is left, so both
    // count as folders.
    const auto leave = [&](const QDomNode& node) {
        if (!node.isElement() || node.nodeName() != entryTag)
            return;
        const int left = open.takeLast();
        if (entries.at(left).holdsChildFolder && !open.isEmpty())
            entries[open.last()].holdsChildFolder = true;
    };
    QDomNode node = listing.firstChild();
    while (!node.isNull()) {
        if (node.isElement()) {
            const QString tag = node.nodeName();
            if (tag == entryTag) {
                open.append(entries.size());
                entries.append(ListedEntry { node.toElement(), false });
            } else if (tag == childFolderTag && !open.isEmpty()) {
                entries[open.last()].holdsChildFolder = true;
            }
            if (node.hasChildNodes()) {
                node = node.firstChild();
                continue;
            }
        }
        // Climbs until a node has a next sibling, closing each finished node on the way. Stopping
        // at listing keeps the walk from running on into the siblings of listing itself.
        for (;;) {
            leave(node);
            if (!node.nextSibling().isNull()) {
                node = node.nextSibling();
                break;
            }
            node = node.parentNode();
            if (node.isNull() || node == listing) {
                node = QDomNode();
                break;
            }
        }
    }
    return entries;
}
}

CloudFolderFavCache* CloudFolderFavCache::getInstance()
{
    static std::once_flag created;
    std::call_once(created, [] { syncInstance = new CloudFolderFavCache; });
    return syncInstance;
}

CloudFolderFavCache::CloudFolderFavCache()
    : CloudFolderIndex("CloudFolderFavCache")
{
}

// The base destructor runs clear(), which deletes the owned folders and their file records.
CloudFolderFavCache::~CloudFolderFavCache() = default;

CloudFavoriteFolder* CloudFolderFavCache::cacheFavorites(const QString& drive, const QDomElement& reply)
{
    QDomElement element = reply;
    // Follows first children only. A first child that is text or a comment turns into a null
    // element and ends the search, just as a missing child does.
    while (!element.isNull() && !element.nodeName().contains(QLatin1String("favorites")))
        element = element.firstChild().toElement();
    if (element.isNull())
        return nullptr;

    // The id the root is cached under is the one its reader gives it, so a second listing finds the first's root.
    QString rootId = element.attribute(QStringLiteral("folder_id"));
    if (rootId.isEmpty())
        rootId = element.attribute(QStringLiteral("id"));

    QMutexLocker lock(&m_mutex);
    const auto makeRoot = [&element] {
        CloudFavoriteFolder* root = CloudFavoriteFolder::fromFavoritesXml(element);
        root->setName(QStringLiteral("RootFavorite"));
        return root;
    };
    return cacheRootLocked(drive, rootId, element, favoriteElement, makeRoot, makeFavorite);
}

// Keys are built from base alone; the drive argument is not used. A child named like an existing
// one is merged into it.
void CloudFolderFavCache::populateFolderTree(
    CloudFavoriteFolder* parent, const QDomElement& element, const QString& base, const QString&)
{
    QMutexLocker lock(&m_mutex);
    populateLocked(parent, element, base, favoriteElement, makeFavorite);
}

CloudFavoriteFolder* CloudFolderFavCache::cacheFolderListing(
    const QDomElement& listing, const QString& favoriteId, const QString& folderId)
{
    QMutexLocker lock(&m_mutex);
    CloudFavoriteFolder* parent = folderLocked(folderId);
    if (!parent)
        return parent;
    const QVector<ListedEntry> entries = listedEntries(listing);
    for (const ListedEntry& listed : entries) {
        const QDomElement& entry = listed.element;
        if (listed.holdsChildFolder) {
            CloudFavoriteFolder* folder = CloudFavoriteFolder::fromFavoriteFolderXml(entry, parent);
            folder->setFavoriteId(favoriteId);
            // The id is passed as the path too, so this call adds no path key: the folder can be
            // looked up by its id.
            addFolderLocked(folder, folder->getId());
            parent->appendChild(folder);
        } else {
            CloudFileInfo* record = CloudFileInfo::fromFavoriteXML(entry);
            record->setFolderId(folderId);
            const int before = parent->getFileCount();
            parent->addFile(record);
            // A record merged into an existing one of the same name stays with us.
            if (parent->getFileCount() == before)
                delete record;
        }
    }
    return parent;
}
