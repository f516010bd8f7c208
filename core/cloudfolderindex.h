#ifndef VELLUMO_CORE_CLOUDFOLDERINDEX_H
#define VELLUMO_CORE_CLOUDFOLDERINDEX_H

#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"

#include <QDebug>
#include <QDomElement>
#include <QDomNodeList>
#include <QHash>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>

// The keyed store behind the folder caches: folders of type T by path and by id in one map, and the folders it owns.
// Every public operation holds the store's mutex; a cache built on it takes the same mutex for its own operations
// and uses the *Locked members only while holding it. Each cache is its own store, so each has its own mutex. The
// folders' own child and file lists are shared by every thread that uses the store: change or walk them inside
// withTrees.
template <class T> class CloudFolderIndex {
public:
    CloudFolderIndex(const CloudFolderIndex&) = delete;
    CloudFolderIndex& operator=(const CloudFolderIndex&) = delete;

    T* getFolder(const QString& path)
    {
        const QString key = pathKey(path);
        QMutexLocker lock(&m_mutex);
        return m_folders.value(key);
    }

    T* getFolderById(const QString& id)
    {
        QMutexLocker lock(&m_mutex);
        return m_folders.value(id);
    }

    void addFolder(T* folder, const QString& path)
    {
        QMutexLocker lock(&m_mutex);
        addFolderLocked(folder, path);
    }

    // Caches a folder made on the service under path and its id, and hangs it below the cached folder at parentPath
    // (a path or an id) when there is one, in one step; false, with nothing kept, when its id is cached already.
    bool addChildFolder(T* folder, const QString& path, const QString& parentPath)
    {
        const QString parentKey = pathKey(parentPath);
        QMutexLocker lock(&m_mutex);
        if (m_folders.contains(folder->getId()))
            return false;
        addFolderLocked(folder, path);
        if (T* parent = m_folders.value(parentKey)) {
            parent->appendChild(folder);
            folder->setParent(parent);
        }
        return true;
    }

    // Runs call with the store's mutex held. Changes to the children and files of cached folders, and walks over
    // them, go through here: another thread caching a reply into the same tree, or clearing the store, waits
    // meanwhile. Inside, only lookUpLocked and ownsLocked may be used, and nothing may be emitted.
    template <class Call> void withTrees(const Call& call)
    {
        QMutexLocker lock(&m_mutex);
        call();
    }
    T* lookUpLocked(const QString& pathOrId) const { return m_folders.value(pathKey(pathOrId)); }

    // For readers outside the caches (the folder picker, the drop upload): runs call(folder) with the store's mutex
    // held when folder, compared as a pointer first, is still one of the store's own, so that nothing call reads of
    // it or below it changes or goes meanwhile; answers whether it ran. A pointer handed on in a signal may have
    // been freed by a clear() since. call copies what it needs; it must not emit, show anything, nor call into the
    // store.
    template <class Call> bool readFolder(const T* folder, const Call& call)
    {
        QMutexLocker lock(&m_mutex);
        if (!folder || !m_owned.contains(const_cast<T*>(folder)))
            return false;
        call(folder);
        return true;
    }
    // The same for the folder cached under that path or id.
    template <class Call> bool readFolder(const QString& pathOrId, const Call& call)
    {
        QMutexLocker lock(&m_mutex);
        const T* folder = m_folders.value(pathKey(pathOrId));
        if (!folder)
            return false;
        call(folder);
        return true;
    }
    // Whether the folder is one of the store's own (compares the pointer only: it may be gone otherwise).
    bool ownsLocked(const T* folder) const { return m_owned.contains(const_cast<T*>(folder)); }

    // Drops the folder's keys only; the folder stays owned by the cache and is deleted by clear().
    bool removeFolder(T* folder)
    {
        QMutexLocker lock(&m_mutex);
        m_folders.remove(folder->getPath());
        return m_folders.remove(folder->getId()) > 0;
    }

    void renameFolder(const QString& oldPath, const QString& newName)
    {
        QMutexLocker lock(&m_mutex);
        T* folder = m_folders.value(oldPath);
        if (!folder)
            return;
        // Looked up by its path, the folder is keyed by that path; looked up by id, by the path it names.
        const bool byId = oldPath == folder->getId();
        const QString oldKey = byId ? folder->getPath() : oldPath;
        const QString newKey = oldKey.left(oldKey.lastIndexOf(QLatin1Char('/'))) + QLatin1Char('/') + newName;
        const QVector<Rekey> descendants = descendantKeys(folder, oldKey, newKey);

        if (m_folders.value(oldKey) == folder)
            m_folders.remove(oldKey);
        const QString currentPath = folder->getPath();
        if (currentPath != folder->getId() && m_folders.value(currentPath) == folder)
            m_folders.remove(currentPath);
        QVector<QPair<QString, T*>> moved;
        for (const Rekey& entry : descendants) {
            T* cached = m_folders.value(entry.oldKey);
            if (cached && cached == entry.folder && entry.oldKey != cached->getId()) {
                m_folders.remove(entry.oldKey);
                moved.append(qMakePair(entry.newKey, cached));
            }
        }

        folder->setName(newName);
        m_folders.insert(newKey, folder);
        for (const auto& entry : qAsConst(moved))
            m_folders.insert(entry.first, entry.second);
    }

    void dump()
    {
        QMutexLocker lock(&m_mutex);
        // In key order, as it always was listed.
        QStringList keys = m_folders.keys();
        std::sort(keys.begin(), keys.end());
        for (const QString& key : qAsConst(keys))
            qDebug().noquote() << QString::fromLatin1(m_name) + QLatin1String("::dump")
                               << key + QLatin1Char(':') + m_folders.value(key)->getPath();
    }

    void clear()
    {
        QMutexLocker lock(&m_mutex);
        // The folders' records go with them; child folders are cached folders themselves and deleted in turn.
        for (T* folder : qAsConst(m_owned)) {
            while (folder->getFileCount() > 0)
                delete folder->takeFirstFile();
            delete folder;
        }
        m_owned.clear();
        m_folders.clear();
    }

protected:
    // name, the cache's class name, starts every line the store logs.
    explicit CloudFolderIndex(const char* name)
        : m_name(name)
    {
    }
    ~CloudFolderIndex() { clear(); }

    T* folderLocked(const QString& key) const { return m_folders.value(key); }

    // Adds the documents of a file listing ("atom:entry" records) to the cached folder of the first one, which
    // takes them all; null, with nothing kept, when the listing is empty or that folder is not cached.
    T* cacheFileListing(const QDomElement& listing)
    {
        const QDomNodeList entries = listing.elementsByTagName(QStringLiteral("atom:entry"));
        if (entries.isEmpty())
            return nullptr;
        // Parsing needs no lock; only attaching the records does.
        QVector<CloudFileInfo*> records;
        records.reserve(entries.size());
        for (int i = 0; i < entries.size(); ++i)
            records.append(CloudFileInfo::fromXML(entries.item(i).toElement()));

        QMutexLocker lock(&m_mutex);
        T* folder = folderLocked(records.first()->getFolderId());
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

    void addFolderLocked(T* folder, const QString& path)
    {
        m_folders.insert(path, folder);
        m_folders.insert(folder->getId(), folder);
        m_owned.insert(folder);
    }

    // Indexes the folders the "tag" elements below element describe, made by make(child element, parent), under
    // base + "/" + name. A nameless one is dropped with all below it; one named like a folder already there is
    // merged into that folder. A folder whose key would pass maxPathBytes is skipped with all below it: no such
    // path exists on a Linux disk, and keys of a deep tree of long names would grow with the square of its depth.
    // Walks with a stack of its own, so a deep tree needs no deep machine stack.
    template <class Make>
    void populateLocked(
        T* parent, const QDomElement& element, const QString& base, const QString& tag, const Make& make)
    {
        struct Level {
            T* folder;
            QDomElement next;
            QString base;
            int baseBytes;
        };
        QVector<Level> levels { Level { parent, element.firstChildElement(), base, int(base.toUtf8().size()) } };
        int skipped = 0;
        while (!levels.isEmpty()) {
            const QDomElement child = levels.last().next;
            if (child.isNull()) {
                levels.removeLast();
                continue;
            }
            levels.last().next = child.nextSiblingElement();
            if (child.nodeName() != tag)
                continue;
            const Level level = levels.last();
            T* candidate = make(child, level.folder);
            const QString name = candidate->getName();
            if (name.isEmpty()) {
                delete candidate;
                continue;
            }
            const int keyBytes = level.baseBytes + 1 + int(name.toUtf8().size());
            if (keyBytes > maxPathBytes) {
                delete candidate;
                ++skipped;
                continue;
            }
            const QString key = level.base + QLatin1Char('/') + name;
            T* folder = dynamic_cast<T*>(level.folder->getChildByName(name));
            if (folder) {
                delete candidate;
            } else {
                folder = candidate;
                addFolderLocked(folder, key);
                level.folder->appendChild(folder);
            }
            if (child.hasChildNodes())
                levels.append(Level { folder, child.firstChildElement(), key, keyBytes });
        }
        if (skipped > 0)
            qWarning().noquote() << QStringLiteral("%1: skipped %2 folder(s) below %3 whose path would pass %4 bytes")
                                        .arg(QLatin1String(m_name))
                                        .arg(skipped)
                                        .arg(base.left(200))
                                        .arg(maxPathBytes);
    }

    // The root of a drive's tree, keyed "<drive>://": the folder already cached under rootId, or the one makeRoot()
    // gives; either way with the folders below element indexed as populateLocked does.
    template <class MakeRoot, class Make>
    T* cacheRootLocked(const QString& drive, const QString& rootId, const QDomElement& element, const QString& tag,
        const MakeRoot& makeRoot, const Make& make)
    {
        const QString rootKey = drive + QLatin1String("://");
        T* found = m_folders.value(rootId);
        if (found) {
            // A drive root is re-read with the base of its first caching, so its new sub-folders are keyed alike.
            const QString base = m_folders.value(rootKey) == found ? drive + QLatin1String(":/") : found->getPath();
            populateLocked(found, element, base, tag, make);
            return found;
        }
        T* root = makeRoot();
        addFolderLocked(root, rootKey);
        populateLocked(root, element, drive + QLatin1String(":/"), tag, make);
        return root;
    }

    QMutex m_mutex; // guards m_folders and m_owned

private:
    struct Rekey {
        CloudFolder* folder;
        QString oldKey;
        QString newKey;
    };

    // Keys below a folder are its key, "/" and the names down from it; a drive root's key already ends in "/".
    static QString childPrefix(const QString& key) { return key.endsWith(QLatin1Char('/')) ? key.chopped(1) : key; }

    // The keys the descendants of a folder were cached under, and those they get when the folder's key changes.
    static QVector<Rekey> descendantKeys(CloudFolder* top, const QString& oldKey, const QString& newKey)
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

    static constexpr int maxPathBytes = 4096;

    // A path without its trailing separator, except the "//" of a drive root's key.
    static QString pathKey(const QString& path)
    {
        QString key = path;
        if ((key.endsWith(QLatin1Char('/')) && !key.endsWith(QLatin1String("//"))) || key.endsWith(QLatin1Char('\\')))
            key.chop(1);
        return key;
    }

    const char* const m_name;
    // Keys of a deep tree are long paths sharing their beginnings: hashed once each instead of compared at every
    // level of an ordered map.
    QHash<QString, T*> m_folders;
    // Every folder ever indexed, so that one overwritten under both keys is still deleted by clear().
    QSet<T*> m_owned;
};

#endif // VELLUMO_CORE_CLOUDFOLDERINDEX_H
