/*
 * Turns folder replies for a drive into cached CloudFolder trees. It finds the starting element
 * and supplies the functions that make folders, while the inherited CloudFolderIndex methods do
 * the caching under the mutex taken here.
 */
#include "core/cloudfoldercache.h"

#include "core/cloudfolder.h"

#include <mutex>

CloudFolderCache* CloudFolderCache::instance = nullptr;

namespace {
const QString folderElement = QStringLiteral("fs:folder");

// Makes the folders of one drive's tree from their "fs:folder" elements.
struct DriveFolderMaker {
    // A reference, so a maker must not outlive the call whose drive it was given.
    const QString& drive;
    CloudFolder* operator()(const QDomElement& element, CloudFolder* parent) const
    {
        return CloudFolder::fromXML(drive, element, parent);
    }
};
}

CloudFolderCache* CloudFolderCache::getInstance()
{
    // Concurrent first calls still create just one cache.
    static std::once_flag created;
    std::call_once(created, [] { instance = new CloudFolderCache; });
    return instance;
}

CloudFolderCache::CloudFolderCache()
    : CloudFolderIndex("CloudFolderCache")
{
}

CloudFolderCache::~CloudFolderCache() = default;

CloudFolder* CloudFolderCache::cacheFolders(const QString& drive, const QDomElement& reply)
{
    QDomElement element = reply;
    // Follows first children only; a text node there becomes a null element and ends the search.
    while (!element.isNull() && !element.nodeName().contains(folderElement))
        element = element.firstChild().toElement();
    if (element.isNull())
        return nullptr;

    // Taken only now, since the descent reads nothing but the reply.
    QMutexLocker lock(&m_mutex);
    return cacheRootLocked(
        drive, element.attribute(QStringLiteral("id")), element, folderElement,
        [&] { return CloudFolder::fromXML(drive, element, nullptr); }, DriveFolderMaker { drive });
}

void CloudFolderCache::populateFolderTree(
    CloudFolder* parent, const QDomElement& element, const QString& base, const QString& drive)
{
    QMutexLocker lock(&m_mutex);
    populateLocked(parent, element, base, folderElement, DriveFolderMaker { drive });
}

CloudFolder* CloudFolderCache::cacheFolderFileListing(const QDomElement& listing) { return cacheFileListing(listing); }
