#include "core/cloudfolderfavcache.h"

#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"

#include <QDebug>
#include <QDomNodeList>
#include <QVector>

#include <mutex>

CloudFolderFavCache* CloudFolderFavCache::syncInstance = nullptr;

namespace {
QString childPrefix(const QString& key) { return key.endsWith(QLatin1Char('/')) ? key.chopped(1) : key; }

struct Rekey {
    CloudFolder* folder;
    QString oldKey;
    QString newKey;
};

QVector<Rekey> descendantKeys(CloudFolder* top, const QString& oldKey, const QString& newKey)
{
    QVector<Rekey> result;
    QVector<Rekey> pending { Rekey { top, childPrefix(oldKey), childPrefix(newKey) } };
    while (!pending.isEmpty()) {
        const Rekey current = pending.takeLast();
        for (int i = 0; i < current.folder->getChildCount(); ++i) {
            CloudFolder* child = current.folder->getChild(i);
            const QString suffix = QLatin1Char('/') + child->getName();
            Rekey next { child, current.oldKey + suffix, current.newKey + suffix };
            result.append(next);
            pending.append(next);
        }
    }
    return result;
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

CloudFolderFavCache::CloudFolderFavCache() = default;

CloudFolderFavCache::~CloudFolderFavCache() { clear(); }

CloudFavoriteFolder* CloudFolderFavCache::getFolder(const QString& path)
{
    QString key = path;
    if ((key.endsWith(QLatin1Char('/')) && !key.endsWith(QLatin1String("//"))) || key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    QMutexLocker lock(&mutex);
    return folders.value(key);
}

CloudFavoriteFolder* CloudFolderFavCache::getFolderById(const QString& id)
{
    QMutexLocker lock(&mutex);
    return folders.value(id);
}

void CloudFolderFavCache::addFolder(CloudFavoriteFolder* folder, const QString& path)
{
    QMutexLocker lock(&mutex);
    addFolderLocked(folder, path);
}

void CloudFolderFavCache::addFolderLocked(CloudFavoriteFolder* folder, const QString& path)
{
    folders.insert(path, folder);
    folders.insert(folder->getId(), folder);
    owned.insert(folder);
}

bool CloudFolderFavCache::removeFolder(CloudFavoriteFolder* folder)
{
    QMutexLocker lock(&mutex);
    folders.remove(folder->getPath());
    return folders.remove(folder->getId()) > 0;
}

void CloudFolderFavCache::renameFolder(const QString& oldPath, const QString& newName)
{
    QMutexLocker lock(&mutex);
    CloudFavoriteFolder* folder = folders.value(oldPath);
    if (!folder)
        return;
    const bool byId = oldPath == folder->getId();
    const QString oldKey = byId ? folder->getPath() : oldPath;
    const QString newKey = oldKey.left(oldKey.lastIndexOf(QLatin1Char('/'))) + QLatin1Char('/') + newName;
    const QVector<Rekey> descendants = descendantKeys(folder, oldKey, newKey);

    if (folders.value(oldKey) == folder)
        folders.remove(oldKey);
    const QString currentPath = folder->getPath();
    if (currentPath != folder->getId() && folders.value(currentPath) == folder)
        folders.remove(currentPath);
    QVector<QPair<QString, CloudFavoriteFolder*>> moved;
    for (const Rekey& entry : descendants) {
        CloudFavoriteFolder* cached = folders.value(entry.oldKey);
        if (cached && cached == entry.folder && entry.oldKey != cached->getId()) {
            folders.remove(entry.oldKey);
            moved.append(qMakePair(entry.newKey, cached));
        }
    }

    folder->setName(newName);
    folders.insert(newKey, folder);
    for (const auto& entry : qAsConst(moved))
        folders.insert(entry.first, entry.second);
}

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

    QMutexLocker lock(&mutex);
    const QString rootKey = drive + QLatin1String("://");
    CloudFavoriteFolder* found = folders.value(rootId);
    if (found) {
        // The root is re-read with the base of its first caching, so its new sub-folders are keyed alike.
        const QString base = folders.value(rootKey) == found ? drive + QLatin1String(":/") : found->getPath();
        populateLocked(found, element, base, drive);
        return found;
    }
    CloudFavoriteFolder* root = CloudFavoriteFolder::fromFavoritesXml(element);
    root->setName(QStringLiteral("RootFavorite"));
    addFolderLocked(root, rootKey);
    populateLocked(root, element, drive + QLatin1String(":/"), drive);
    return root;
}

void CloudFolderFavCache::populateFolderTree(
    CloudFavoriteFolder* parent, const QDomElement& element, const QString& base, const QString& drive)
{
    QMutexLocker lock(&mutex);
    populateLocked(parent, element, base, drive);
}

void CloudFolderFavCache::populateLocked(
    CloudFavoriteFolder* parent, const QDomElement& element, const QString& base, const QString& drive)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.nodeName() != QLatin1String("favorite"))
            continue;
        CloudFavoriteFolder* candidate = CloudFavoriteFolder::fromFavoritesXml(child);
        const QString name = candidate->getName();
        if (name.isEmpty()) {
            delete candidate;
            continue;
        }
        auto* folder = dynamic_cast<CloudFavoriteFolder*>(parent->getChildByName(name));
        if (folder) {
            delete candidate;
        } else {
            folder = candidate;
            addFolderLocked(folder, base + QLatin1Char('/') + name);
            parent->appendChild(folder);
        }
        if (child.hasChildNodes())
            populateLocked(folder, child, base + QLatin1Char('/') + folder->getName(), drive);
    }
}

CloudFavoriteFolder* CloudFolderFavCache::cacheFolderListing(
    const QDomElement& listing, const QString& favoriteId, const QString& folderId)
{
    QMutexLocker lock(&mutex);
    CloudFavoriteFolder* parent = folders.value(folderId);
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

void CloudFolderFavCache::dump()
{
    QMutexLocker lock(&mutex);
    for (auto it = folders.cbegin(); it != folders.cend(); ++it)
        qDebug().noquote() << "CloudFolderFavCache::dump" << it.key() + QLatin1Char(':') + it.value()->getPath();
}

void CloudFolderFavCache::clear()
{
    QMutexLocker lock(&mutex);
    // The folders' records go with them; child folders are cached folders themselves and deleted in turn.
    for (CloudFavoriteFolder* folder : qAsConst(owned)) {
        while (folder->getFileCount() > 0)
            delete folder->takeFirstFile();
        delete folder;
    }
    owned.clear();
    folders.clear();
}
