#include "core/cloudfolderfavcache.h"

#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"

#include <QDomNodeList>

#include <mutex>

CloudFolderFavCache* CloudFolderFavCache::syncInstance = nullptr;

namespace {
const QString favoriteElement = QStringLiteral("favorite");

CloudFavoriteFolder* makeFavorite(const QDomElement& element, CloudFavoriteFolder*)
{
    return CloudFavoriteFolder::fromFavoritesXml(element);
}

bool holdsChildFolder(const QDomElement& entry)
{
    return !entry.elementsByTagName(QStringLiteral("dc:childFolder")).isEmpty();
}
}

CloudFolderFavCache* CloudFolderFavCache::getInstance()
{
    static std::once_flag created;
    std::call_once(created, [] { syncInstance = new CloudFolderFavCache; });
    return syncInstance;
}

CloudFolderFavCache::CloudFolderFavCache()
    : CloudFolderIndex("CloudFolderFavCache::dump")
{
}

CloudFolderFavCache::~CloudFolderFavCache() = default;

CloudFavoriteFolder* CloudFolderFavCache::cacheFavorites(const QString& drive, const QDomElement& reply)
{
    QDomElement element = reply;
    while (!element.isNull() && !element.nodeName().contains(QLatin1String("favorites")))
        element = element.firstChild().toElement();
    if (element.isNull())
        return nullptr;

    QString rootId = element.attribute(QStringLiteral("folderId"));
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
    const QDomNodeList entries = listing.elementsByTagName(QStringLiteral("atom:entry"));
    if (!parent || entries.isEmpty())
        return parent;
    for (int i = 0; i < entries.size(); ++i) {
        const QDomElement entry = entries.item(i).toElement();
        if (holdsChildFolder(entry)) {
            CloudFavoriteFolder* folder = CloudFavoriteFolder::fromFavoriteFolderXml(entry, parent);
            folder->setFavoriteId(favoriteId);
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
