#include "core/cloudselectfoldercache.h"

#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"

#include <QVector>

#include <mutex>

CloudSelectFolderCache* CloudSelectFolderCache::instance = nullptr;
const QString CloudSelectFolderCache::favoritesDrive = QStringLiteral("Favorites");

namespace {
const QString folderTag = QStringLiteral("fs:folder");
const QString favoriteTag = QStringLiteral("favorite");
// No path on a Linux disk is longer; keys of a deep tree of long names would grow with the square of its depth.
const int pathByteLimit = 4096;
}

CloudSelectFolderCache* CloudSelectFolderCache::getInstance()
{
    static std::once_flag created;
    std::call_once(created, [] { instance = new CloudSelectFolderCache; });
    return instance;
}

CloudSelectFolderCache::CloudSelectFolderCache()
    : CloudFolderIndex("CloudSelectFolderCache")
{
}

CloudSelectFolderCache::~CloudSelectFolderCache() = default;

CloudFolder* CloudSelectFolderCache::cacheFolders(const QString& drive, const QDomElement& element)
{
    const bool favorites = drive == favoritesDrive;
    const QString rootTag = favorites ? QStringLiteral("favorites") : folderTag;
    QDomElement root = element;
    while (!root.isNull() && !root.nodeName().contains(rootTag))
        root = root.firstChild().toElement();
    if (root.isNull())
        return nullptr;

    QMutexLocker lock(&m_mutex);
    const QString rootKey = drive + QLatin1String("://");
    if (CloudFolder* found = folderLocked(root.attribute(QStringLiteral("id")))) {
        // A root keeps the base of its first caching, so that its new sub-folders are keyed like the old ones.
        const QString base = folderLocked(rootKey) == found ? drive + QLatin1String(":/") : found->getPath();
        populateLocked(found, root, base, drive);
        return found;
    }
    CloudFolder* made
        = favorites ? CloudFavoriteFolder::fromFavoritesXml(root) : CloudFolder::fromXML(drive, root, nullptr);
    addFolderLocked(made, rootKey);
    populateLocked(made, root, drive + QLatin1String(":/"), drive);
    return made;
}

void CloudSelectFolderCache::populateFolderTree(
    CloudFolder* parent, const QDomElement& element, const QString& parentPath, const QString& drive)
{
    QMutexLocker lock(&m_mutex);
    populateLocked(parent, element, parentPath, drive);
}

// Favourites of a favourites tree first, then the "fs:folder" children, at every level. A folder already there
// by name takes the new one's sub-folders and the new record goes. Walks with a stack of its own, so a deep
// tree needs no deep machine stack.
void CloudSelectFolderCache::populateLocked(
    CloudFolder* parent, const QDomElement& element, const QString& parentPath, const QString& drive)
{
    struct Level {
        CloudFolder* folder;
        QVector<QDomElement> children;
        int next;
        QString base;
        int baseBytes;
    };
    const bool favorites = drive == favoritesDrive;
    const auto childrenOf = [favorites](const QDomElement& e) {
        QVector<QDomElement> out;
        for (int pass = favorites ? 0 : 1; pass < 2; ++pass) {
            const QString& tag = pass == 0 ? favoriteTag : folderTag;
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                if (c.nodeName() == tag)
                    out.append(c);
            }
        }
        return out;
    };
    QVector<Level> levels { Level { parent, childrenOf(element), 0, parentPath, int(parentPath.toUtf8().size()) } };
    int skipped = 0;
    while (!levels.isEmpty()) {
        Level& level = levels.last();
        if (level.next >= level.children.size()) {
            levels.removeLast();
            continue;
        }
        const QDomElement child = level.children.at(level.next++);
        const bool favorite = child.nodeName() == favoriteTag;
        CloudFolder* record = favorite ? CloudFavoriteFolder::fromFavoritesXml(child)
                                       : CloudFolder::fromXML(drive, child, level.folder);
        const QString name = record->getName();
        // A nameless entry names no folder: its key would be its parent's key + "/", which for a child of a drive
        // root is the root's own key. It goes with everything below it.
        if (name.isEmpty()) {
            delete record;
            continue;
        }
        const int keyBytes = level.baseBytes + 1 + int(name.toUtf8().size());
        if (keyBytes > pathByteLimit) {
            delete record;
            ++skipped;
            continue;
        }
        const QString key = level.base + QLatin1Char('/') + name;
        CloudFolder* folder = level.folder->getChildByName(name);
        if (folder) {
            delete record;
        } else {
            folder = record;
            addFolderLocked(folder, key);
            level.folder->appendChild(folder);
            folder->setParent(level.folder);
        }
        if (child.hasChildNodes()) {
            QVector<QDomElement> grandChildren = childrenOf(child);
            if (!grandChildren.isEmpty())
                levels.append(Level { folder, std::move(grandChildren), 0, key, keyBytes });
        }
    }
    if (skipped > 0)
        qWarning().noquote() << QStringLiteral("CloudSelectFolderCache: skipped %1 folder(s) below %2 whose path would "
                                               "pass %3 bytes")
                                    .arg(skipped)
                                    .arg(parentPath.left(200))
                                    .arg(pathByteLimit);
}

CloudFolder* CloudSelectFolderCache::cacheFolderListing(const QDomElement& listing)
{
    return cacheFileListing(listing);
}
