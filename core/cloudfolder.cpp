#include "core/cloudfolder.h"

#include "core/cloudfileinfo.h"

namespace {
// Below this length a scan is cheaper than keeping a hash.
constexpr int indexThreshold = 32;

template <class T> T* scanByName(const QList<T*>& list, const QString& name)
{
    for (T* object : list) {
        if (object->getName() == name)
            return object;
    }
    return nullptr;
}

template <class T> T* scanById(const QList<T*>& list, const QString& id)
{
    for (T* object : list) {
        if (object->getId() == id)
            return object;
    }
    return nullptr;
}
}

bool CloudFolder::NameIndex::usable() const { return valid && generation == CloudFileObject::nameGeneration(); }

void CloudFolder::NameIndex::invalidate()
{
    QMutexLocker lock(&mutex);
    invalidateLocked();
}

void CloudFolder::NameIndex::invalidateLocked()
{
    entries.clear();
    valid = false;
}

template <class T> void CloudFolder::NameIndex::rebuild(const QList<T*>& list)
{
    entries.clear();
    entries.reserve(list.size());
    generation = CloudFileObject::nameGeneration();
    for (T* object : list) {
        auto it = entries.find(object->getName());
        if (it == entries.end())
            entries.insert(object->getName(), Slot { object, 1 });
        else
            ++it->count;
    }
    valid = true;
}

template <class T> T* CloudFolder::NameIndex::find(const QList<T*>& list, const QString& name)
{
    if (list.size() < indexThreshold)
        return scanByName(list, name);
    QMutexLocker lock(&mutex);
    if (!usable())
        rebuild(list);
    const auto it = entries.constFind(name);
    return it == entries.constEnd() ? nullptr : static_cast<T*>(it->first);
}

template <class T> void CloudFolder::NameIndex::appended(T* object)
{
    QMutexLocker lock(&mutex);
    if (!usable()) {
        invalidateLocked();
        return;
    }
    auto it = entries.find(object->getName());
    if (it == entries.end())
        entries.insert(object->getName(), Slot { object, 1 });
    else
        ++it->count;
}

template <class T> void CloudFolder::NameIndex::removed(const QList<T*>& listAfter, T* object)
{
    QMutexLocker lock(&mutex);
    if (!usable()) {
        invalidateLocked();
        return;
    }
    auto it = entries.find(object->getName());
    if (it == entries.end()) {
        invalidateLocked();
        return;
    }
    if (--it->count == 0) {
        entries.erase(it);
    } else if (it->first == object) {
        it->first = scanByName(listAfter, object->getName());
        if (!it->first)
            invalidateLocked();
    }
}

CloudFolder::CloudFolder(const QString& drive, const QString& name, bool favorite)
    : CloudFileObject(name)
    , drive(drive)
    , favorite(favorite)
{
}

CloudFolder::CloudFolder(const QString& drive, const QString& name, const QString& id, bool favorite)
    : CloudFileObject(name, id)
    , drive(drive)
    , favorite(favorite)
{
}

CloudFolder::~CloudFolder() = default;

void CloudFolder::setLink(bool value) { link = value; }
bool CloudFolder::isLink() const { return link; }
void CloudFolder::setLoaded(bool value) { loaded = value; }
bool CloudFolder::isLoaded() const { return loaded; }
void CloudFolder::setDeleted(bool value) { deleted = value; }
bool CloudFolder::isDeleted() const { return deleted; }
void CloudFolder::setMovedFolder(bool value) { moved = value; }
bool CloudFolder::isMoved() const { return moved; }
bool CloudFolder::isFavorite() const { return favorite; }

void CloudFolder::setParentId(const QString& value) { parentId = value; }
QString CloudFolder::getParentId() const { return parentId; }
void CloudFolder::setChecksum(const QString& value) { checksum = value; }
QString CloudFolder::getChecksum() const { return checksum; }
void CloudFolder::setType(const QString& value) { type = value; }
QString CloudFolder::getType() const { return type; }
void CloudFolder::setSystem(const QString& value) { system = value; }
QString CloudFolder::getSystem() const { return system; }
void CloudFolder::setContent(const QString& value) { content = value; }
QString CloudFolder::getContent() const { return content; }
void CloudFolder::setCustom(const QString& value) { custom = value; }
QString CloudFolder::getCustom() const { return custom; }
void CloudFolder::setListview(const QString& value) { listview = value; }
QString CloudFolder::getListview() const { return listview; }
void CloudFolder::setAction(const QString& value) { action = value; }
QString CloudFolder::getAction() const { return action; }
void CloudFolder::setClientId(const QString& value) { clientId = value; }
QString CloudFolder::getClientId() const { return clientId; }
QString CloudFolder::getDrive() const { return drive; }

void CloudFolder::setParent(CloudFolder* folder) { parent = folder; }
CloudFolder* CloudFolder::getParent() const { return parent; }

void CloudFolder::appendChild(CloudFolder* child)
{
    child->heldByFolder = true;
    children.append(child);
    childIndex.appended(child);
}

void CloudFolder::removeChild(CloudFolder* child)
{
    const int at = children.indexOf(child);
    if (at < 0)
        return;
    children.removeAt(at);
    childIndex.removed(children, child);
}

int CloudFolder::getChildCount() const { return children.size(); }

CloudFolder* CloudFolder::getChild(int index) const { return children.at(index); }

CloudFolder* CloudFolder::getChildByName(const QString& name) const { return childIndex.find(children, name); }

CloudFolder* CloudFolder::getChildById(const QString& id) const { return scanById(children, id); }

CloudFolder* CloudFolder::takeFirstChild()
{
    CloudFolder* child = children.takeFirst();
    childIndex.removed(children, child);
    return child;
}

CloudFolder* CloudFolder::getFirstParent()
{
    CloudFolder* top = this;
    while (top->parent)
        top = top->parent;
    return top;
}

void CloudFolder::addFile(CloudFileInfo* file)
{
    CloudFileInfo* existing = fileIndex.find(files, file->getName());
    if (existing) {
        existing->setMime(file->getMime());
        existing->setId(file->getId());
        existing->setSize(file->getSize());
        existing->setUpdated(file->getUpdated());
        existing->setAction(file->getAction());
        existing->setRemoteChecksum(file->getRemoteChecksum());
        return;
    }
    file->heldByFolder = true;
    files.append(file);
    fileIndex.appended(file);
}

bool CloudFolder::removeFile(const QString& name)
{
    CloudFileInfo* file = fileIndex.find(files, name);
    if (!file)
        return false;
    files.removeAt(files.indexOf(file));
    fileIndex.removed(files, file);
    return true;
}

bool CloudFolder::removeFileById(const QString& id)
{
    CloudFileInfo* file = scanById(files, id);
    if (!file)
        return false;
    files.removeAt(files.indexOf(file));
    fileIndex.removed(files, file);
    return true;
}

int CloudFolder::getFileCount() const { return files.size(); }

CloudFileInfo* CloudFolder::getFile(int index) const { return files.at(index); }

CloudFileInfo* CloudFolder::getFileByName(const QString& name) const { return fileIndex.find(files, name); }

CloudFileInfo* CloudFolder::getFileById(const QString& id) const { return scanById(files, id); }

CloudFileInfo* CloudFolder::takeFirstFile()
{
    CloudFileInfo* file = files.takeFirst();
    fileIndex.removed(files, file);
    return file;
}

bool CloudFolder::clearAll()
{
    childIndex.invalidate();
    fileIndex.invalidate();
    while (!children.isEmpty()) {
        CloudFolder* child = children.takeFirst();
        child->clearAll();
        delete child;
    }
    while (!files.isEmpty())
        delete files.takeFirst();
    return true;
}

QString CloudFolder::getPath() const
{
    QList<const CloudFolder*> chain;
    for (const CloudFolder* folder = this; folder; folder = folder->parent)
        chain.prepend(folder);
    const CloudFolder* root = chain.first();
    QString path = root->favorite ? root->name : root->drive + QLatin1String("://") + root->name;
    for (int i = 1; i < chain.size(); ++i) {
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += chain.at(i)->name;
    }
    return path;
}

CloudFolder* CloudFolder::fromXML(const QString& drive, const QDomElement& element, CloudFolder* parent)
{
    auto* folder = new CloudFolder(
        drive, element.attribute(QStringLiteral("name")), element.attribute(QStringLiteral("id")), false);
    folder->checksum = element.attribute(QStringLiteral("checksum"));
    folder->type = element.attribute(QStringLiteral("type"), QStringLiteral("folder"));
    folder->content = element.attribute(QStringLiteral("content"));
    folder->custom = element.attribute(QStringLiteral("custom"));
    folder->link = element.attribute(QStringLiteral("link")) == QLatin1String("true");
    folder->listview = element.attribute(QStringLiteral("listview"));
    folder->system = element.attribute(QStringLiteral("system"));
    folder->parent = parent;
    return folder;
}

CloudFolder* CloudFolder::fromPortsXML(const QString& drive, const QDomElement& element)
{
    const QString none = QStringLiteral("none");
    const QString childId = element.attribute(QStringLiteral("childFolderId"), none);
    const QDomElement own = findFolderElement(childId, element);
    const QString name = own.isNull() ? none : own.attribute(QStringLiteral("name"), none);

    auto* folder = new CloudFolder(drive, name, childId, false);
    folder->action = element.attribute(QStringLiteral("action"), none);
    folder->parentId = element.attribute(QStringLiteral("folderId"), none);
    folder->clientId = element.attribute(QStringLiteral("client"));
    folder->moved = element.attribute(QStringLiteral("moving")) == QLatin1String("1");
    folder->type = QStringLiteral("folder");
    return folder;
}

QDomElement CloudFolder::findFolderElement(const QString& id, const QDomElement& element)
{
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement candidate = node.toElement();
        if (candidate.attribute(QStringLiteral("id")) == id)
            return candidate;
        if (node.hasChildNodes()) {
            const QDomElement found = findFolderElement(id, candidate);
            if (!found.isNull())
                return found;
        }
    }
    return QDomElement();
}
