/*
 * Keeps a cloud location's path and ids on a tree item and fills in its sub-folders on demand.
 * childrenOf() first copies what is needed from a cloud folder, then addVellumoChildren() makes
 * items from the copies and marks this item as loaded. Lookups and duplicate checks go by the last
 * component of the path, not by the text shown.
 */
#include "ui/dialogs/filefoldertreeitem.h"

#include "core/cloudfolder.h"

#include <QIcon>

FileFolderTreeItem::FileFolderTreeItem(const QString& name, const QString& path, const QString& folderId)
    : QTreeWidgetItem(QTreeWidgetItem::Type)
    , m_path(path)
    , m_folderId(folderId)
{
    setText(0, name);
}

FileFolderTreeItem::~FileFolderTreeItem() = default;

QString FileFolderTreeItem::getVellumoPath() const { return m_path; }

QString FileFolderTreeItem::getFolderId() const { return m_folderId; }

bool FileFolderTreeItem::childrenAreLoaded() const { return m_childrenLoaded; }

void FileFolderTreeItem::setChildrenAreLoaded(bool loaded) { m_childrenLoaded = loaded; }

QString FileFolderTreeItem::getFavoriteId() const { return m_favoriteId; }

void FileFolderTreeItem::setFavoriteId(const QString& id) { m_favoriteId = id; }

QString FileFolderTreeItem::getWebShareId() const { return m_webShareId; }

void FileFolderTreeItem::setWebShareId(const QString& id) { m_webShareId = id; }

QString FileFolderTreeItem::getSharingUsername() const { return m_sharingUsername; }

void FileFolderTreeItem::setSharingUsername(const QString& name) { m_sharingUsername = name; }

int FileFolderTreeItem::getFavoriteType() const { return m_favoriteType; }

void FileFolderTreeItem::setFavoriteType(int type) { m_favoriteType = type; }

QString FileFolderTreeItem::getDriveName() const
{
    const int marker = m_path.indexOf(QLatin1String("://"));
    return marker < 0 ? m_path : m_path.left(marker);
}

// Without a slash lastIndexOf() gives -1, so the whole path is returned.
QString FileFolderTreeItem::getFolderName() const { return m_path.mid(m_path.lastIndexOf(QLatin1Char('/')) + 1); }

FileFolderTreeItem* FileFolderTreeItem::getChildByName(const QString& name) const
{
    for (int i = 0; i < childCount(); ++i) {
        // The cast requires that children of this item are FileFolderTreeItem objects too.
        auto* item = static_cast<FileFolderTreeItem*>(child(i));
        if (item->getFolderName() == name)
            return item;
    }
    return nullptr;
}

QVector<FileFolderTreeItem::CloudChild> FileFolderTreeItem::childrenOf(const CloudFolder* folder)
{
    QVector<CloudChild> children;
    // A null folder gives an empty list, and null children are skipped.
    for (int i = 0; folder && i < folder->getChildCount(); ++i) {
        // A link counts as expandable even when no children of it are known yet.
        if (const CloudFolder* sub = folder->getChild(i))
            children.append({ sub->getName(), sub->getId(), sub->getChildCount() > 0 || sub->isLink() });
    }
    return children;
}

void FileFolderTreeItem::addVellumoChildren(const QVector<CloudChild>& children)
{
    QList<QTreeWidgetItem*> added;
    const QString prefix = m_path.endsWith(QLatin1Char('/')) ? m_path : m_path + QLatin1Char('/');
    for (const CloudChild& sub : children) {
        const QString& name = sub.name;
        if (getChildByName(name))
            continue;
        bool pending = false;
        // New items are attached at the end, so getChildByName() cannot see them yet; this catches
        // a name occurring twice in the same list.
        for (QTreeWidgetItem* item : qAsConst(added))
            pending = pending || static_cast<FileFolderTreeItem*>(item)->getFolderName() == name;
        if (pending)
            continue;
        const QString path = prefix + name;
        // The whole path is compared, so a "Groups" folder deeper down is still listed.
        if (path == QLatin1String("quilm://Groups"))
            continue;
        auto* item = new FileFolderTreeItem(name, path, sub.id);
        item->setIcon(0, QIcon(QStringLiteral(":/resources/folder.png")));
        // Shows the expand arrow although the item has no child items yet.
        if (sub.expandable)
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        added << item;
    }
    // Set for an empty list as well: loaded with nothing inside differs from not loaded.
    m_childrenLoaded = true;
    addChildren(added);
}

void FileFolderTreeItem::renameTo(const QString& newName)
{
    m_path = m_path.left(m_path.lastIndexOf(QLatin1Char('/'))) + QLatin1Char('/') + newName;
}
