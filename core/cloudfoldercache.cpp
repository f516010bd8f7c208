#include "core/cloudfoldercache.h"

#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"

#include <QDebug>
#include <QDomNodeList>
#include <QVector>

#include <mutex>

CloudFolderCache* CloudFolderCache::instance = nullptr;

namespace {
const QString folderElement = QStringLiteral("fs:folder");

// Keys below a folder are its key, "/" and the names down from it; a drive root's key already ends in "/".
QString childPrefix(const QString& key) { return key.endsWith(QLatin1Char('/')) ? key.chopped(1) : key; }

struct Rekey {
    CloudFolder* folder;
    QString oldKey;
    QString newKey;
};

// The keys the descendants of a folder were cached under, and those they get when the folder's key changes.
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
}

CloudFolderCache* CloudFolderCache::getInstance()
{
    static std::once_flag created;
    std::call_once(created, [] { instance = new CloudFolderCache; });
    return instance;
}

CloudFolderCache::CloudFolderCache() = default;

CloudFolderCache::~CloudFolderCache() { clear(); }

CloudFolder* CloudFolderCache::getFolder(const QString& path)
{
    QString key = path;
    if ((key.endsWith(QLatin1Char('/')) && !key.endsWith(QLatin1String("//"))) || key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    QMutexLocker lock(&mutex);
    return folders.value(key);
}

CloudFolder* CloudFolderCache::getFolderById(const QString& id)
{
    QMutexLocker lock(&mutex);
    return folders.value(id);
}

void CloudFolderCache::addFolder(CloudFolder* folder, const QString& path)
{
    QMutexLocker lock(&mutex);
    addFolderLocked(folder, path);
}

void CloudFolderCache::addFolderLocked(CloudFolder* folder, const QString& path)
{
    folders.insert(path, folder);
    folders.insert(folder->getId(), folder);
    owned.insert(folder);
}

bool CloudFolderCache::removeFolder(CloudFolder* folder)
{
    QMutexLocker lock(&mutex);
    folders.remove(folder->getPath());
    return folders.remove(folder->getId()) > 0;
}

void CloudFolderCache::renameFolder(const QString& oldPath, const QString& newName)
{
    QMutexLocker lock(&mutex);
    CloudFolder* folder = folders.value(oldPath);
    if (!folder)
        return;
    // Looked up by its path, the folder is keyed by that path; looked up by id, by the path it names.
    const bool byId = oldPath == folder->getId();
    const QString oldKey = byId ? folder->getPath() : oldPath;
    const QString newKey = oldKey.left(oldKey.lastIndexOf(QLatin1Char('/'))) + QLatin1Char('/') + newName;
    const QVector<Rekey> descendants = descendantKeys(folder, oldKey, newKey);

    if (folders.value(oldKey) == folder)
        folders.remove(oldKey);
    const QString currentPath = folder->getPath();
    if (currentPath != folder->getId() && folders.value(currentPath) == folder)
        folders.remove(currentPath);
    QVector<Rekey> moved;
    for (const Rekey& entry : descendants) {
        if (folders.value(entry.oldKey) == entry.folder && entry.oldKey != entry.folder->getId()) {
            folders.remove(entry.oldKey);
            moved.append(entry);
        }
    }

    folder->setName(newName);
    folders.insert(newKey, folder);
    for (const Rekey& entry : qAsConst(moved))
        folders.insert(entry.newKey, entry.folder);
}

CloudFolder* CloudFolderCache::cacheFolders(const QString& drive, const QDomElement& reply)
{
    QDomElement element = reply;
    while (!element.isNull() && !element.nodeName().contains(folderElement))
        element = element.firstChild().toElement();
    if (element.isNull())
        return nullptr;

    QMutexLocker lock(&mutex);
    const QString rootKey = drive + QLatin1String("://");
    CloudFolder* found = folders.value(element.attribute(QStringLiteral("id")));
    if (found) {
        // A drive root is re-read with the base of its first caching, so its new sub-folders are keyed alike.
        const QString base = folders.value(rootKey) == found ? drive + QLatin1String(":/") : found->getPath();
        populateLocked(found, element, base, drive);
        return found;
    }
    CloudFolder* root = CloudFolder::fromXML(drive, element, nullptr);
    addFolderLocked(root, rootKey);
    populateLocked(root, element, drive + QLatin1String(":/"), drive);
    return root;
}

void CloudFolderCache::populateFolderTree(
    CloudFolder* parent, const QDomElement& element, const QString& base, const QString& drive)
{
    QMutexLocker lock(&mutex);
    populateLocked(parent, element, base, drive);
}

void CloudFolderCache::populateLocked(
    CloudFolder* parent, const QDomElement& element, const QString& base, const QString& drive)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.nodeName() != folderElement)
            continue;
        CloudFolder* candidate = CloudFolder::fromXML(drive, child, parent);
        const QString name = candidate->getName();
        if (name.isEmpty()) {
            delete candidate;
            continue;
        }
        CloudFolder* folder = parent->getChildByName(name);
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

CloudFolder* CloudFolderCache::cacheFolderFileListing(const QDomElement& listing)
{
    const QDomNodeList entries = listing.elementsByTagName(QStringLiteral("atom:entry"));
    if (entries.isEmpty())
        return nullptr;
    // Parsing needs no lock; only attaching the records does.
    QVector<CloudFileInfo*> records;
    records.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i)
        records.append(CloudFileInfo::fromXML(entries.item(i).toElement()));

    QMutexLocker lock(&mutex);
    // Every record goes to the folder of the first one.
    CloudFolder* folder = folders.value(records.first()->getFolderId());
    if (!folder) {
        qDeleteAll(records);
        return nullptr;
    }
    for (CloudFileInfo* record : qAsConst(records)) {
        const int before = folder->getFileCount();
        folder->addFile(record);
        // A record merged into an existing one of the same name stays with us.
        if (folder->getFileCount() == before)
            delete record;
    }
    return folder;
}

void CloudFolderCache::dump()
{
    QMutexLocker lock(&mutex);
    for (auto it = folders.cbegin(); it != folders.cend(); ++it)
        qDebug().noquote() << "CloudFolderCache::dump" << it.key() + QLatin1Char(':') + it.value()->getPath();
}

void CloudFolderCache::clear()
{
    QMutexLocker lock(&mutex);
    // The folders' records go with them; child folders are cached folders themselves and deleted in turn.
    for (CloudFolder* folder : qAsConst(owned)) {
        while (folder->getFileCount() > 0)
            delete folder->takeFirstFile();
        delete folder;
    }
    owned.clear();
    folders.clear();
}
