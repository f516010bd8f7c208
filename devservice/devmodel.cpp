/*
 * Holds the service's accounts, drives, folders, documents, smaller records and notification ports
 * in memory, keyed by id, and writes changes through to a DevStore once open has loaded one.
 * Public methods lock m_mutex; the private helpers they share, such as those ending in "Locked",
 * expect it to be held, and since the mutex is not recursive they must not call a locking method.
 * Child lists, the name index and the cached publication order are derived data that each change
 * has to keep in step. Changes made under a ChangeOrigin are also queued as messages on the
 * owner's ports, where waitPortMessages collects them.
 */
#include "devservice/devmodel.h"

#include "devservice/devportmessages.h"
#include "devservice/devstore.h"

#include <QCryptographicHash>
#include <algorithm>
#include <chrono>

namespace {

// 10 GiB, 10,737,418,240 bytes. The LL suffix makes the product 64-bit; it would overflow an int.
const qint64 defaultQuota = 10LL * 1024 * 1024 * 1024;

// Ids are decimal strings, so they are compared as numbers: "9" comes before "10", which a string
// comparison would turn round.
bool byNumericId(const QString& a, const QString& b) { return a.toLongLong() < b.toLongLong(); }

QDateTime nowUtc()
{
    // Whole seconds: the wire form carries no fractions.
    QDateTime t = QDateTime::currentDateTimeUtc();
    return t.addMSecs(-t.time().msec());
}

// Favourites, shares, invitations and life-stream events are all kept by id, stamped when added and listed in id order.
template <typename Record> void stampNew(Record& record, const QString& id)
{
    record.id = id;
    // A creation time set by the caller is kept, so a record can be added with a date in the past.
    if (!record.created.isValid())
        record.created = nowUtc();
}

// Copies out the records that keep accepts. The sort is needed because a QHash is walked in no
// defined order.
template <typename Record, typename Keep> QList<Record> recordsWhere(const QHash<QString, Record>& records, Keep keep)
{
    QList<Record> l;
    for (const Record& r : records) {
        if (keep(r))
            l.append(r);
    }
    std::sort(l.begin(), l.end(), [](const Record& a, const Record& b) { return byNumericId(a.id, b.id); });
    return l;
}

// Puts a new record in the map and, when there is a store, saves it through the given member
// function. The caller holds m_mutex. The record is taken by value because its id and perhaps its
// time are filled in here.
template <typename Record>
QString insertNew(QHash<QString, Record>& records, Record record, const QString& id, DevStore* store,
    void (DevStore::*save)(const Record&))
{
    stampNew(record, id);
    records.insert(record.id, record);
    if (store)
        (store->*save)(record);
    return record.id;
}

// Drops a record from the map and then from the store, where kind names the type of record. An
// unknown id returns false and leaves the store untouched.
template <typename Record>
bool removeById(QHash<QString, Record>& records, const QString& id, DevStore* store, const QString& kind)
{
    if (!records.remove(id))
        return false;
    if (store)
        store->remove(kind, id);
    return true;
}

} // namespace

DevModel::DevModel() = default;

DevModel::~DevModel() = default;

QString DevModel::md5(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// Trims the name, reduces inner runs of white space to one space and lowers the case: "  Test
// USER " becomes "test user". Accounts are stored and looked up in this form, so both sides must
// go through it.
QString DevModel::normalizedUserName(const QString& userName) { return userName.simplified().toLower(); }

// Loads a data folder into the model and keeps its store for later writes. If the store cannot be
// opened, the method returns before anything in the model has changed.
bool DevModel::open(const QString& dataFolder, QString* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto store = std::make_unique<DevStore>(dataFolder);
    DevStore::Contents c;
    if (!store->open(&c, error))
        return false;
    // Starts from the ids already handed out, so the counter never goes back. With the next id at
    // 100, a highest stored id of 250 makes it 251, while a highest of 40 leaves it at 100.
    qint64 maxId = m_nextId - 1;
    auto seen = [&](const QString& id) { maxId = std::max(maxId, id.toLongLong()); };
    for (const Account& a : c.accounts) {
        m_accounts.insert(a.userId, a);
        seen(a.userId);
    }
    for (const Drive& d : c.drives) {
        m_drives.append(d);
        seen(d.id);
    }
    for (const Folder& f : c.folders) {
        m_folders.insert(f.id, f);
        seen(f.id);
    }
    for (const Document& d : c.documents) {
        m_documents.insert(d.id, d);
        seen(d.id);
    }
    for (const Favorite& f : c.favorites) {
        m_favorites.insert(f.id, f);
        seen(f.id);
    }
    for (const WebShare& w : c.webShares) {
        m_webShares.insert(w.id, w);
        seen(w.id);
    }
    for (const Invitation& i : c.invitations) {
        m_invitations.insert(i.id, i);
        seen(i.id);
    }
    for (const LifeStreamEvent& e : c.lifeStream) {
        m_lifeStream.insert(e.id, e);
        seen(e.id);
    }
    // The counter and the store must both be in place before completeAccount runs, since it may
    // draw new ids and save the drives and folders it adds.
    m_nextId = maxId + 1;
    m_store = std::move(store);
    for (const Account& a : c.accounts)
        completeAccount(a, true);
    // Child lists are not stored; rebuild them in id (creation) order.
    for (auto it = m_folders.begin(); it != m_folders.end(); ++it) {
        // completeAccount may already have linked a new folder to its parent; clearing first keeps
        // that folder from being listed twice.
        it->childIds.clear();
        it->documentIds.clear();
    }
    QStringList folderIds = m_folders.keys();
    std::sort(folderIds.begin(), folderIds.end(), byNumericId);
    for (const QString& id : folderIds) {
        const QString parent = m_folders.value(id).parentId;
        // A root folder has an empty parentId and so is added to no child list.
        if (m_folders.contains(parent))
            m_folders[parent].childIds.append(id);
    }
    QStringList documentIds = m_documents.keys();
    std::sort(documentIds.begin(), documentIds.end(), byNumericId);
    m_documentsByName.clear();
    for (const QString& id : documentIds) {
        // A reference into the map, not a copy; it stays valid because the loop does not change
        // m_documents.
        const Document& d = *m_documents.constFind(id);
        if (m_folders.contains(d.folderId)) {
            // Ids arrive in ascending order, so the list ends up in the order in which
            // addDocumentContent would have built it.
            m_folders[d.folderId].documentIds.append(id);
            indexDocumentLocked(d);
        }
    }
    return true;
}

// The mutex is held only to read the pointer, so other threads can use the model while the store
// is flushed. Without a store there is nothing to do.
void DevModel::flush()
{
    DevStore* store = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        store = m_store.get();
    }
    if (store)
        store->flush();
}

// One counter serves every kind of record, so a folder and a document never get the same id. The
// caller holds m_mutex, which also guards the counter.
QString DevModel::nextId() { return QString::number(m_nextId++); }

// ---- accounts and drives

QString DevModel::ensureAccount(const QString& userName, const QString& ha1)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The lookup is by normalised name, so spellings that differ in case or spacing reach the same
    // account. A known account takes the new ha1 and keeps its id, drives and folders.
    const QString name = normalizedUserName(userName);
    for (auto it = m_accounts.begin(); it != m_accounts.end(); ++it) {
        if (it->userName == name) {
            it->ha1 = ha1;
            return it->userId;
        }
    }
    Account a;
    a.userId = nextId();
    a.userName = name;
    a.ha1 = ha1;
    a.firstName = name;
    a.email = name + QStringLiteral("@example.invalid");
    m_accounts.insert(a.userId, a);
    // Passing false has the new account saved together with its drives and folders.
    completeAccount(a, false);
    return a.userId;
}

// Makes sure an account has its two drives, each with a root folder, and saves whatever had to be
// added in one call. It serves both new accounts and those loaded by open, so it must leave
// existing drives as they are. The caller holds m_mutex.
void DevModel::completeAccount(const Account& a, bool stored)
{
    QList<Drive> drives;
    QList<Folder> folders;
    // Returns true only when the drive was created, not when just its root folder had to be
    // restored.
    auto ensureDrive = [&](const QString& sysname, const QString& name, const QString& system) {
        Drive* d = findDrive(a.userId, sysname);
        if (!d) {
            // addDrive has already put the drive and its root folder into the model; the copies
            // collected here are for the store.
            drives.append(addDrive(a.userId, sysname, name, system));
            folders.append(m_folders.value(drives.last().rootFolderId));
            return true;
        }
        // The drive exists but its root folder does not. The folder is made again under the id the
        // drive already refers to, and takes the drive's creation time where that is valid.
        if (!m_folders.contains(d->rootFolderId)) {
            Folder root;
            root.id = d->rootFolderId;
            root.ownerId = a.userId;
            root.drive = sysname;
            root.created = root.modified = d->created.isValid() ? d->created : nowUtc();
            m_folders.insert(root.id, root);
            folders.append(root);
        }
        return false;
    };
    ensureDrive(QStringLiteral("quilm"), QStringLiteral("Vellumo"), QStringLiteral("home"));
    // The "Devices" folder is made only along with a new "lib" drive, so one that was deleted
    // later does not come back at the next open.
    if (ensureDrive(QStringLiteral("lib"), QStringLiteral("Library"), QStringLiteral("library"))) {
        // The library drive carries the devices' configuration folder.
        const Drive* lib = findDrive(a.userId, QStringLiteral("lib"));
        Folder devices;
        devices.id = nextId();
        devices.parentId = lib->rootFolderId;
        devices.ownerId = a.userId;
        devices.drive = lib->sysname;
        devices.name = QStringLiteral("Devices");
        devices.created = devices.modified = nowUtc();
        m_folders.insert(devices.id, devices);
        // lib stays valid here: it points into m_drives, which inserting a folder does not touch.
        m_folders[lib->rootFolderId].childIds.append(devices.id);
        folders.append(devices);
    }
    // A new account is always written, a stored one only if something was added. Testing folders
    // is enough, because a new drive always brings a root folder with it.
    if (m_store && (!stored || !folders.isEmpty()))
        m_store->saveAccount(a, drives, folders);
}

// Creates a drive and its root folder, which refer to each other by rootFolderId and sysname. The
// root keeps an empty parentId, and that is how renameFolder and removeFolder recognise a root and
// refuse it. The caller holds m_mutex. Appending to m_drives can move its elements, so Drive
// pointers obtained earlier must not be used afterwards.
DevModel::Drive DevModel::addDrive(
    const QString& userId, const QString& sysname, const QString& name, const QString& system)
{
    Drive d;
    d.id = nextId();
    d.ownerId = userId;
    d.sysname = sysname;
    d.name = name;
    d.system = system;
    d.quotaLimit = defaultQuota;
    d.created = nowUtc();
    Folder root;
    root.id = nextId();
    root.ownerId = userId;
    root.drive = sysname;
    root.created = root.modified = d.created;
    d.rootFolderId = root.id;
    m_drives.append(d);
    m_folders.insert(root.id, root);
    return d;
}

void DevModel::setAccountDetails(
    const QString& userId, const QString& firstName, const QString& lastName, const QString& email)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_accounts.find(userId);
    if (it == m_accounts.end())
        return;
    it->firstName = firstName;
    it->lastName = lastName;
    it->email = email;
    if (m_store)
        m_store->saveAccount(*it);
}

std::optional<DevModel::Account> DevModel::accountByName(const QString& userName) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString name = normalizedUserName(userName);
    // The map is keyed by user id, so finding a name takes a scan.
    for (const Account& a : m_accounts) {
        if (a.userName == name)
            return a;
    }
    return std::nullopt;
}

std::optional<DevModel::Account> DevModel::accountById(const QString& userId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_accounts.find(userId);
    if (it == m_accounts.end())
        return std::nullopt;
    return *it;
}

QList<DevModel::Account> DevModel::accounts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<Account> l = m_accounts.values();
    std::sort(l.begin(), l.end(), [](const Account& a, const Account& b) { return byNumericId(a.userId, b.userId); });
    return l;
}

// Ids are tried on all the user's drives before any sysname, so an id wins if a text could be
// either. The pointer leads into m_drives: use it only while m_mutex is held and before a drive is
// added.
DevModel::Drive* DevModel::findDrive(const QString& userId, const QString& idOrSysname)
{
    for (Drive& d : m_drives) {
        if (d.ownerId == userId && d.id == idOrSysname)
            return &d;
    }
    for (Drive& d : m_drives) {
        if (d.ownerId == userId && d.sysname == idOrSysname)
            return &d;
    }
    return nullptr;
}

QList<DevModel::Drive> DevModel::drives(const QString& userId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<Drive> l;
    for (const Drive& d : m_drives) {
        if (d.ownerId == userId)
            l.append(d);
    }
    return l;
}

std::optional<DevModel::Drive> DevModel::drive(const QString& userId, const QString& idOrSysname) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // findDrive is not const because it hands out a pointer that can be written through; here the
    // drive is only read and copied.
    Drive* d = const_cast<DevModel*>(this)->findDrive(userId, idOrSysname);
    if (!d)
        return std::nullopt;
    return *d;
}

// Applies a change to one drive and saves it, as the common path of the setters below. The change
// runs under m_mutex and so must not call the model. Returns false, without calling it, when the
// user has no such drive.
bool DevModel::updateDrive(const QString& userId, const QString& sysname, const std::function<void(Drive&)>& change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Drive* d = findDrive(userId, sysname);
    if (!d)
        return false;
    change(*d);
    if (m_store)
        m_store->saveDrive(*d);
    return true;
}

bool DevModel::setDriveWriteLocked(const QString& userId, const QString& sysname, bool locked)
{
    return updateDrive(userId, sysname, [locked](Drive& d) { d.writeLocked = locked; });
}

bool DevModel::setDriveReadLocked(const QString& userId, const QString& sysname, bool locked)
{
    return updateDrive(userId, sysname, [locked](Drive& d) { d.readLocked = locked; });
}

bool DevModel::setDriveQuota(const QString& userId, const QString& sysname, qint64 quotaLimit)
{
    return updateDrive(userId, sysname, [quotaLimit](Drive& d) { d.quotaLimit = quotaLimit; });
}

// Replaces the running total that adjustDriveSize keeps, and later changes count on from here:
// after setting 1000, adding a 50-byte document gives 1050.
bool DevModel::setDriveCurrentSize(const QString& userId, const QString& sysname, qint64 currentSize)
{
    return updateDrive(userId, sysname, [currentSize](Drive& d) { d.currentSize = currentSize; });
}

bool DevModel::setDriveMaxFileSize(const QString& userId, const QString& sysname, qint64 maxFileSize)
{
    return updateDrive(userId, sysname, [maxFileSize](Drive& d) { d.maxFileSize = maxFileSize; });
}

// Adds delta bytes to the drive that holds the folder, found through the folder's owner and drive
// name. The folder must therefore still be in m_folders when its documents are removed, or their
// size would not be subtracted. The caller holds m_mutex.
void DevModel::adjustDriveSize(const QString& folderId, qint64 delta)
{
    auto f = m_folders.constFind(folderId);
    if (f == m_folders.constEnd() || delta == 0)
        return;
    Drive* d = findDrive(f->ownerId, f->drive);
    if (!d)
        return;
    // The size stops at zero: 100 with a delta of -250 gives 0. This can happen after
    // setDriveCurrentSize has set a smaller figure than the documents add up to.
    d->currentSize = std::max<qint64>(0, d->currentSize + delta);
    if (m_store)
        m_store->saveDrive(*d);
}

// ---- folders

std::optional<DevModel::Folder> DevModel::folder(const QString& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_folders.constFind(id);
    if (it == m_folders.constEnd())
        return std::nullopt;
    return *it;
}

QList<DevModel::Folder> DevModel::childFolders(const QString& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<Folder> l;
    // An unknown id yields a default folder without children, so the result is an empty list.
    for (const QString& c : m_folders.value(id).childIds)
        l.append(m_folders.value(c));
    return l;
}

// Walks down by exact, case-sensitive names. An empty result means that the start folder or a step
// is missing; an empty path gives fromId back.
QString DevModel::folderIdByPath(const QString& fromId, const QStringList& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_folders.contains(fromId))
        return QString();
    QString current = fromId;
    for (const QString& part : path) {
        if (part.isEmpty())
            continue;
        QString next;
        for (const QString& c : m_folders.value(current).childIds) {
            if (m_folders.value(c).name == part) {
                next = c;
                break;
            }
        }
        if (next.isEmpty())
            return QString();
        current = next;
    }
    return current;
}

QString DevModel::folderIdByCloudPath(const QString& userId, const QString& cloudPath, bool create)
{
    const int sep = cloudPath.indexOf(QStringLiteral("://"));
    const QString driveName = sep < 0 ? QStringLiteral("quilm") : cloudPath.left(sep);
    const QStringList parts
        = (sep < 0 ? cloudPath : cloudPath.mid(sep + 3)).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    std::optional<Drive> d = drive(userId, driveName);
    if (!d)
        return QString();
    QString current = d->rootFolderId;
    for (const QString& part : parts) {
        QString next = folderIdByPath(current, { part });
        if (next.isEmpty()) {
            if (!create)
                return QString();
            next = createFolder(current, part);
            if (next.isEmpty())
                return QString();
        }
        current = next;
    }
    return current;
}

// Returns the new id, or an empty string for an unknown parent, an empty name or a name already in
// use. Only in the last case is *exists true, which lets a caller tell a duplicate from a bad
// request.
QString DevModel::createFolder(const QString& parentId, const QString& name, bool* exists)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (exists)
        *exists = false;
    auto parent = m_folders.find(parentId);
    if (parent == m_folders.end() || name.isEmpty())
        return QString();
    for (const QString& c : parent->childIds) {
        if (m_folders.value(c).name == name) {
            if (exists)
                *exists = true;
            return QString();
        }
    }
    Folder f;
    f.id = nextId();
    f.parentId = parentId;
    f.ownerId = parent->ownerId;
    f.drive = parent->drive;
    f.name = name;
    f.created = f.modified = nowUtc();
    // This must come before the insert below, which can rehash m_folders and make the parent
    // iterator invalid.
    parent->childIds.append(f.id);
    m_folders.insert(f.id, f);
    if (m_store)
        m_store->saveFolder(f);
    announceLocked(QStringLiteral("addFolder"), f);
    return f.id;
}

bool DevModel::renameFolder(const QString& id, const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_folders.find(id);
    // Root folders, known by their empty parentId, cannot be renamed.
    if (it == m_folders.end() || it->parentId.isEmpty() || name.isEmpty())
        return false;
    it->name = name;
    it->modified = nowUtc();
    if (m_store)
        m_store->saveFolder(*it);
    announceLocked(QStringLiteral("replaceFolder"), *it);
    return true;
}

// Sets the flag that makes a tree listing stop at this folder. The modification time stays as it
// was and no port is told.
bool DevModel::setFolderLink(const QString& id, bool link)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_folders.find(id);
    if (it == m_folders.end())
        return false;
    it->link = link;
    if (m_store)
        m_store->saveFolder(*it);
    return true;
}

bool DevModel::removeFolder(const QString& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_folders.constFind(id);
    if (it == m_folders.constEnd() || it->parentId.isEmpty())
        return false;
    // Copied because the iterator is no longer valid once the folder has been removed.
    const QString parent = it->parentId;
    // Announced while the folder still exists, and once for the whole subtree: the folders and
    // documents inside get no message of their own.
    announceLocked(QStringLiteral("removeFolder"), *it);
    removeFolderLocked(id);
    // removeFolderLocked leaves the parent's child list alone, so the id is taken out here.
    if (m_folders.contains(parent))
        m_folders[parent].childIds.removeAll(id);
    return true;
}

// Removes a folder with all it contains, deepest folders first. The caller holds m_mutex and takes
// the id out of the parent's list.
void DevModel::removeFolderLocked(const QString& id)
{
    // Works on a copy, since the recursive calls change m_folders while these lists are being
    // walked.
    const Folder f = m_folders.value(id);
    for (const QString& c : f.childIds)
        removeFolderLocked(c);
    // Documents go before their folder, because adjustDriveSize needs the folder to find the drive
    // whose size shrinks.
    for (const QString& d : f.documentIds)
        removeDocumentLocked(d);
    m_folders.remove(id);
    m_publishedOrder.remove(id);
    if (m_store)
        m_store->remove(QStringLiteral("folder"), id);
}

// Collects a folder and everything below it with a work list instead of recursion. The result has
// no order of its own; readers follow childIds from rootId. An unknown root gives an empty hash.
QHash<QString, DevModel::Folder> DevModel::subtree(const QString& rootId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QHash<QString, Folder> result;
    QStringList todo { rootId };
    while (!todo.isEmpty()) {
        const QString id = todo.takeLast();
        auto it = m_folders.constFind(id);
        if (it == m_folders.constEnd())
            continue;
        result.insert(id, *it);
        todo.append(it->childIds);
    }
    return result;
}

// ---- documents

void DevModel::storeDocument(const Document& d)
{
    if (m_store)
        m_store->saveDocument(d);
}

QString DevModel::addDocument(const QString& folderId, const QString& name, const QByteArray& content,
    const QDateTime& published, const QDateTime& updated, const QString& mime)
{
    return addDocumentContent(folderId, name, contentOf(content), published, updated, mime);
}

// Adds a document with its content as the first stream, and returns its id, or an empty string for
// an unknown folder or an empty name. A name already used in the folder is accepted, so two
// documents can share one.
QString DevModel::addDocumentContent(const QString& folderId, const QString& name, const Content& content,
    const QDateTime& published, const QDateTime& updated, const QString& mime)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto folder = m_folders.find(folderId);
    if (folder == m_folders.end() || name.isEmpty())
        return QString();
    Document d;
    d.id = nextId();
    d.folderId = folderId;
    d.name = name;
    if (!mime.isEmpty())
        d.mime = mime;
    // Without a valid publication time the document counts as published now, and without a valid
    // update time as last updated when it was published.
    d.published = published.isValid() ? published.toUTC() : nowUtc();
    d.updated = updated.isValid() ? updated.toUTC() : d.published;
    Stream s;
    s.id = QStringLiteral("1");
    // Must run before the size and checksum are read from s, since it fills them in from the
    // content.
    putStreamLocked(d.id, s, content);
    d.size = s.size;
    d.md5 = s.md5;
    d.streams.append(s);
    folder->documentIds.append(d.id);
    // The new document may be published earlier than others in the folder, so its place in the
    // cached order is unknown and the order is built again when needed.
    m_publishedOrder.remove(folderId);
    m_documents.insert(d.id, d);
    indexDocumentLocked(d);
    storeDocument(d);
    adjustDriveSize(folderId, d.size);
    announceLocked(QStringLiteral("addEntry"), d);
    return d.id;
}

std::optional<DevModel::Document> DevModel::document(const QString& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_documents.constFind(id);
    if (it == m_documents.constEnd())
        return std::nullopt;
    Document d = *it;
    // The copy is returned without stream bytes; streamData delivers those on request.
    for (Stream& s : d.streams)
        s.data.clear();
    return d;
}

std::optional<DevModel::Document> DevModel::documentByName(const QString& folderId, const QString& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto ids = m_documentsByName.constFind(qMakePair(folderId, name));
    if (ids == m_documentsByName.constEnd() || ids->isEmpty())
        return std::nullopt;
    // The ids under one name are kept in ascending order, so with duplicates the document created
    // first is returned.
    auto it = m_documents.constFind(ids->first());
    if (it == m_documents.constEnd())
        return std::nullopt;
    Document copy = *it;
    for (Stream& s : copy.streams)
        s.data.clear();
    return copy;
}

// Files the document under its folder and name; the caller holds m_mutex. Renaming document 5 to a
// name that 3 and 8 already have gives 3, 5, 8. The search for the place relies on the list being
// sorted already.
void DevModel::indexDocumentLocked(const Document& d)
{
    QStringList& ids = m_documentsByName[qMakePair(d.folderId, d.name)];
    // In the folder's own order (creation, that is id order), so the first is the one a scan would find.
    ids.insert(std::upper_bound(ids.begin(), ids.end(), d.id, byNumericId), d.id);
}

// The key is made from the document's present folder and name, so this must run before either
// changes; otherwise the old entry would stay behind. A list that becomes empty is removed with
// its key.
void DevModel::unindexDocumentLocked(const Document& d)
{
    auto it = m_documentsByName.find(qMakePair(d.folderId, d.name));
    if (it == m_documentsByName.end())
        return;
    it->removeOne(d.id);
    if (it->isEmpty())
        m_documentsByName.erase(it);
}

QList<DevModel::Document> DevModel::documents(const QString& folderId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<Document> l;
    for (const QString& id : m_folders.value(folderId).documentIds) {
        Document d = m_documents.value(id);
        for (Stream& s : d.streams)
            s.data.clear();
        l.append(d);
    }
    return l;
}

// Collects the same page as visitDocumentPage, but as copies without stream bytes that the caller
// may keep after the lock is gone.
QList<DevModel::Document> DevModel::documentPage(const QString& folderId, const QString& onlyTitle, bool byTitle,
    bool ascending, int offset, int count, int* total) const
{
    QList<Document> page;
    visitDocumentPage(folderId, onlyTitle, byTitle, ascending, offset, count, total, [&page](const Document& found) {
        Document d = found;
        for (Stream& s : d.streams)
            s.data.clear();
        page.append(d);
    });
    return page;
}

// Calls visit for the documents on one page and sets *total to the number in the whole listing.
// visit runs under m_mutex: it must not call the model, and the reference it gets is good only
// during the call. A request is either sorted on the spot or, for large folders in plain
// publication order, served from m_publishedOrder.
void DevModel::visitDocumentPage(const QString& folderId, const QString& onlyTitle, bool byTitle, bool ascending,
    int offset, int count, int* total, const std::function<void(const Document&)>& visit) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Holds the sort values ready, so that dates and ids are converted once per document and not
    // at each comparison. The pointer leads into m_documents and is valid while the lock is held.
    struct Key {
        qint64 time;
        qint64 id;
        const Document* document;
    };
    const QStringList none;
    const QStringList* ids = &none;
    // Null means no filter. Any other title, the empty one included, goes through the name index,
    // so the folder's other documents are not looked at.
    if (onlyTitle.isNull()) {
        const auto folder = m_folders.constFind(folderId);
        if (folder != m_folders.constEnd())
            ids = &folder->documentIds;
    } else {
        const auto named = m_documentsByName.constFind(qMakePair(folderId, onlyTitle));
        if (named != m_documentsByName.constEnd())
            ids = &named.value();
    }
    auto sorted = [&](bool ascendingOrder) {
        std::vector<Key> keys;
        keys.reserve(size_t(ids->size()));
        for (const QString& id : *ids) {
            auto it = m_documents.constFind(id);
            if (it == m_documents.constEnd() || (!onlyTitle.isNull() && it->name != onlyTitle))
                continue;
            keys.push_back({ byTitle ? 0 : it->published.toMSecsSinceEpoch(), it->id.toLongLong(), &*it });
        }
        // The id decides last, so no two documents compare equal and their order is the same on
        // each request; otherwise one could appear on two pages or on none. Descending swaps every
        // comparison and is thus the exact reverse of ascending.
        std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
            if (byTitle && a.document->name != b.document->name)
                return ascendingOrder ? a.document->name < b.document->name : b.document->name < a.document->name;
            if (a.time != b.time)
                return ascendingOrder ? a.time < b.time : b.time < a.time;
            return ascendingOrder ? a.id < b.id : b.id < a.id;
        });
        return keys;
    };
    const auto idsOf = [](const std::vector<Key>& keys) {
        QStringList order;
        order.reserve(int(keys.size()));
        for (const Key& k : keys)
            order.append(k.document->id);
        return order;
    };
    // Offset 10 with count 5 covers positions 10 to 14. The sum is 64-bit, so a large offset plus
    // a large count cannot overflow.
    const auto inPage = [&](int i) { return i >= std::max(0, offset) && qint64(i) < qint64(offset) + count; };
    // A large folder is listed page by page; the plain publication order is kept until the folder changes. A
    // folder listed whole in one page needs no order kept: copying every id into it touches every id's memory.
    const bool plain = onlyTitle.isNull() && !byTitle;
    auto cached = plain ? m_publishedOrder.constFind(folderId) : m_publishedOrder.constEnd();
    // Sorts afresh for a title filter or title order, and for a folder that fits on the first page
    // while no order is cached. An order that is already there is used even for a small folder.
    if (!plain || (cached == m_publishedOrder.constEnd() && offset <= 0 && qint64(ids->size()) <= count)) {
        // Plain listings are sorted ascending even if descending was asked for, and then read from
        // the back below: with four documents, position 0 takes the entry at index 3.
        const std::vector<Key> keys = sorted(plain || ascending);
        *total = int(keys.size());
        for (int i = 0; i < *total; ++i) {
            if (inPage(i))
                visit(*keys[size_t(plain && !ascending ? *total - 1 - i : i)].document);
        }
        return;
    }
    // Built at the first request for part of a folder and always kept ascending, so one list
    // serves both directions. Adding or removing a document drops it; a rename or new content does
    // not, as neither changes the publication time or the id.
    if (cached == m_publishedOrder.constEnd())
        cached = m_publishedOrder.insert(folderId, idsOf(sorted(true)));
    const QStringList& order = *cached;
    *total = order.size();
    // With 2500 documents, offset 2000 and count 1000, positions 2000 to 2499 are visited; in
    // descending order the first of them is read from index 499.
    for (int i = std::max(0, offset); i < order.size() && inPage(i); ++i) {
        const int at = !ascending ? order.size() - 1 - i : i;
        const auto it = m_documents.constFind(order.at(at));
        if (it != m_documents.constEnd())
            visit(*it);
        else
            visit(Document());
    }
}

// With a store the bytes are read from it, and the copy in the Stream is used only when the model
// lives in memory alone. An unknown document or stream gives an empty array, just as an empty
// stream does.
QByteArray DevModel::streamData(const QString& documentId, const QString& streamId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_documents.constFind(documentId);
    if (it == m_documents.constEnd())
        return QByteArray();
    for (const Stream& s : it->streams) {
        if (s.id == streamId)
            return m_store ? m_store->readStream(documentId, streamId) : s.data;
    }
    return QByteArray();
}

bool DevModel::appendStream(const QString& documentId, const QByteArray& content)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_documents.find(documentId);
    if (it == m_documents.end())
        return false;
    // The state before the change is needed for the "removeEntry" message further down.
    const Document before = *it;
    // The document's checksum covers all streams joined in order. It cannot be worked out from the
    // checksums of the parts, so the old streams are read back and the new content is added at the
    // end.
    QByteArray whole;
    for (const Stream& s : it->streams)
        whole += m_store ? m_store->readStream(documentId, s.id) : s.data;
    whole += content;
    Stream s;
    // Streams are numbered from 1 without gaps, so a document with streams 1 and 2 gets "3".
    s.id = QString::number(it->streams.size() + 1);
    s.size = content.size();
    s.md5 = md5(content);
    if (m_store)
        m_store->writeStream(documentId, s.id, content);
    else
        s.data = content;
    it->streams.append(s);
    it->size += content.size();
    it->md5 = md5(whole);
    it->updated = nowUtc();
    storeDocument(*it);
    announceNewContentLocked(before, *it);
    adjustDriveSize(it->folderId, content.size());
    return true;
}

bool DevModel::replaceDocument(const QString& documentId, const QByteArray& content)
{
    return replaceDocumentContent(documentId, contentOf(content));
}

// Puts one new stream in place of all the old ones. The id, name and publication time stay, so the
// name index and the cached order remain right.
bool DevModel::replaceDocumentContent(const QString& documentId, const Content& content)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_documents.find(documentId);
    if (it == m_documents.end())
        return false;
    const Document before = *it;
    const qint64 oldSize = it->size;
    // Removed before the new stream is written: of streams 1 to 3 only the first gets new content,
    // and 2 and 3 would otherwise be left in the store.
    if (m_store)
        m_store->removeStreams(documentId);
    Stream s;
    s.id = QStringLiteral("1");
    putStreamLocked(documentId, s, content);
    it->streams = { s };
    it->size = s.size;
    it->md5 = s.md5;
    it->updated = nowUtc();
    storeDocument(*it);
    announceNewContentLocked(before, *it);
    // Only the difference is booked: going from 300 to 120 bytes passes -180.
    adjustDriveSize(it->folderId, it->size - oldSize);
    return true;
}

// Stores the client's own times as the text it sent. The update time is left alone and no port is
// told.
bool DevModel::setDocumentClientTimes(
    const QString& documentId, const QString& clientCreated, const QString& clientModified)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_documents.find(documentId);
    if (it == m_documents.end())
        return false;
    it->clientCreated = clientCreated;
    it->clientModified = clientModified;
    storeDocument(*it);
    return true;
}

bool DevModel::renameDocument(const QString& id, const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_documents.find(id);
    if (it == m_documents.end() || name.isEmpty())
        return false;
    // Taken out under the old name and filed again under the new one; the assignment has to stay
    // between the two calls.
    unindexDocumentLocked(*it);
    it->name = name;
    indexDocumentLocked(*it);
    it->updated = nowUtc();
    storeDocument(*it);
    announceLocked(QStringLiteral("replaceEntry"), *it);
    return true;
}

bool DevModel::removeDocument(const QString& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_documents.constFind(id);
    if (it == m_documents.constEnd())
        return false;
    const QString folderId = it->folderId;
    // Sent before the removal, which invalidates the iterator.
    announceLocked(QStringLiteral("removeEntry"), *it);
    removeDocumentLocked(id);
    // removeDocumentLocked does not touch the folder's list. Its other caller, removeFolderLocked,
    // drops the whole folder, so the id is taken out only here.
    if (m_folders.contains(folderId))
        m_folders[folderId].documentIds.removeAll(id);
    return true;
}

// Removes a document from the map, the name index, the cached order, the drive's size and the
// store. The caller holds m_mutex, and the folder must still exist so that the size can be
// subtracted.
void DevModel::removeDocumentLocked(const QString& id)
{
    const Document d = m_documents.take(id);
    unindexDocumentLocked(d);
    m_publishedOrder.remove(d.folderId);
    adjustDriveSize(d.folderId, -d.size);
    if (m_store) {
        // The record and the stream contents are removed from the store by separate calls, so both
        // are needed.
        m_store->remove(QStringLiteral("document"), id);
        m_store->removeStreams(id);
    }
}

// ---- favourites, web shares, invitations, life stream

QString DevModel::addFavorite(Favorite favorite)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The id is drawn under the lock taken above, as nextId requires. Web shares, invitations and
    // life-stream events are added in the same way, each with its own save function.
    return insertNew(m_favorites, std::move(favorite), nextId(), m_store.get(), &DevStore::saveFavorite);
}

QList<DevModel::Favorite> DevModel::favorites(const QString& userId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return recordsWhere(m_favorites, [&userId](const Favorite& f) { return f.userId == userId; });
}

std::optional<DevModel::Favorite> DevModel::favorite(const QString& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_favorites.constFind(id);
    if (it == m_favorites.constEnd())
        return std::nullopt;
    return *it;
}

bool DevModel::setFavoritePassword(const QString& id, const QString& password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_favorites.find(id);
    if (it == m_favorites.end())
        return false;
    it->password = password;
    if (m_store)
        m_store->saveFavorite(*it);
    return true;
}

bool DevModel::removeFavorite(const QString& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return removeById(m_favorites, id, m_store.get(), QStringLiteral("favorite"));
}

QString DevModel::addWebShare(WebShare share)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return insertNew(m_webShares, std::move(share), nextId(), m_store.get(), &DevStore::saveWebShare);
}

QList<DevModel::WebShare> DevModel::webShares(const QString& ownerId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return recordsWhere(m_webShares, [&ownerId](const WebShare& w) { return w.ownerId == ownerId; });
}

std::optional<DevModel::WebShare> DevModel::webShare(const QString& id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_webShares.constFind(id);
    if (it == m_webShares.constEnd())
        return std::nullopt;
    return *it;
}

bool DevModel::removeWebShare(const QString& id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return removeById(m_webShares, id, m_store.get(), QStringLiteral("webshare"));
}

QString DevModel::addInvitation(Invitation invitation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return insertNew(m_invitations, std::move(invitation), nextId(), m_store.get(), &DevStore::saveInvitation);
}

// Returns the invitations of all accounts, unlike the favourites and web shares, which are
// filtered by user.
QList<DevModel::Invitation> DevModel::invitations() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return recordsWhere(m_invitations, [](const Invitation&) { return true; });
}

QString DevModel::addLifeStreamEvent(LifeStreamEvent event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return insertNew(m_lifeStream, std::move(event), nextId(), m_store.get(), &DevStore::saveLifeStreamEvent);
}

QList<DevModel::LifeStreamEvent> DevModel::lifeStream(const QString& userId, const QString& type) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return recordsWhere(m_lifeStream, [&userId, &type](const LifeStreamEvent& e) {
        // An empty type stands for events of any type.
        return e.userId == userId && (type.isEmpty() || e.type == type);
    });
}

// Removes the events that match all three values exactly and returns how many there were. Here an
// empty type matches only events whose type is empty, unlike in lifeStream.
int DevModel::removeLifeStreamEvents(const QString& userId, const QString& type, const QString& thread)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The ids are collected first, because removing entries while walking the hash would
    // invalidate the loop.
    QStringList gone;
    for (const LifeStreamEvent& e : m_lifeStream) {
        if (e.userId == userId && e.type == type && e.thread == thread)
            gone.append(e.id);
    }
    for (const QString& id : gone) {
        m_lifeStream.remove(id);
        if (m_store)
            m_store->remove(QStringLiteral("lifestream"), id);
    }
    return gone.size();
}

// ---- notification ports

DevModel::Port DevModel::createPort(
    const QString& userId, const QStringList& driveIds, const QString& pathPrefix, const QString& clientId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A client has at most one port per user: registering again replaces the old port, and
    // messages still waiting on it are dropped.
    for (auto it = m_ports.begin(); it != m_ports.end();) {
        if (it->userId == userId && it->clientId == clientId)
            it = m_ports.erase(it);
        else
            ++it;
    }
    Port p;
    p.id = nextId();
    p.userId = userId;
    p.clientId = clientId;
    p.driveIds = driveIds;
    // The id at the end makes the path unique, and portByPath finds the port by the full path.
    p.path = pathPrefix + p.id;
    m_ports.insert(p.id, p);
    // Wakes a thread that is still waiting on the replaced port, so that it finds the port gone
    // and returns.
    m_portsChanged.notify_all();
    return p;
}

std::optional<DevModel::Port> DevModel::portByPath(const QString& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Port& p : m_ports) {
        if (p.path == path)
            return p;
    }
    return std::nullopt;
}

QList<DevModel::Port> DevModel::ports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ports.values();
}

void DevModel::postToPorts(const QString& userId, const QString& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    postLocked(userId, message);
}

// Queues the message on all ports of the owner, including the one of the client that made the
// change. The caller holds m_mutex; the woken waiters go on once it is released.
void DevModel::postLocked(const QString& ownerId, const QString& message)
{
    for (Port& p : m_ports) {
        if (p.userId == ownerId)
            p.pending.append(message);
    }
    m_portsChanged.notify_all();
}

// Queues a message on one port, whoever owns it. An unknown port id is ignored.
void DevModel::postToPort(const QString& portId, const QString& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_ports.find(portId);
    if (it != m_ports.end())
        it->pending.append(message);
    m_portsChanged.notify_all();
}

// Waits for messages on a port and takes them. No value means the port does not exist or has been
// replaced; an empty list means that the time ran out or the ports were closed with nothing
// pending.
std::optional<QStringList> DevModel::waitPortMessages(const QString& portId, int timeoutMs)
{
    // The steady clock keeps the wait right when the system time is changed. A negative timeout
    // counts as 0, so the call returns at once with whatever is pending.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    std::unique_lock<std::mutex> lock(m_mutex);
    // A burst of changes (a client uploading file after file) goes out in one answer, not one poll per change.
    bool gathering = false;
    std::chrono::steady_clock::time_point gatherEnd;
    for (;;) {
        // Looked up again after every wait: the port may have been replaced meanwhile.
        auto it = m_ports.find(portId);
        if (it == m_ports.end())
            return std::nullopt;
        const auto now = std::chrono::steady_clock::now();
        // The first message starts the gathering time, later ones do not extend it, and the
        // deadline limits it. With 200 ms of gathering and a timeout of 1000 ms, a message at 300
        // ms is returned at 500 ms, and one at 900 ms at 1000 ms.
        if (!it->pending.isEmpty() && !gathering) {
            gathering = true;
            gatherEnd = std::min(deadline, now + std::chrono::milliseconds(m_portGatherMs));
        }
        // Closing the ports ends the wait at once, even while gathering, and still hands over what
        // has arrived.
        if ((gathering && now >= gatherEnd) || m_portsClosed || now >= deadline) {
            QStringList taken = it->pending;
            it->pending.clear();
            return taken;
        }
        // The condition variable is shared by all ports, so a wake-up may concern another one; the
        // loop then checks again and waits for the time left.
        m_portsChanged.wait_until(lock, gathering ? gatherEnd : deadline);
    }
}

// While closed, the ports stay registered and keep collecting messages, but a wait on them returns
// immediately.
void DevModel::setPortsClosed(bool closed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_portsClosed = closed;
    m_portsChanged.notify_all();
}

// Only stored here for callers to read; waitPortMessages goes by the timeout it is given.
void DevModel::setPortIdleMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_portIdleMs = ms;
}

int DevModel::portIdleMs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_portIdleMs;
}

void DevModel::setPortGatherMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // With 0 a waiting client is answered as soon as the first message arrives; negative values
    // count as 0.
    m_portGatherMs = std::max(0, ms);
}

namespace {
// The client on whose behalf the current thread is changing the model. It is kept per thread, so
// requests handled at the same time do not mix, and a change made on a thread without an origin is
// not announced.
thread_local const DevModel::ChangeOrigin* currentOrigin = nullptr;
}

// Marks the changes made on this thread as coming from the given client for as long as the object
// lives. The previous origin is remembered and restored by the destructor, so origins can be
// nested if they end in reverse order on the same thread.
DevModel::ChangeOrigin::ChangeOrigin(const QString& clientId, const QString& baseUrl)
    : clientId(clientId)
    , baseUrl(baseUrl)
    , m_outer(currentOrigin)
{
    currentOrigin = this;
}

DevModel::ChangeOrigin::~ChangeOrigin() { currentOrigin = m_outer; }

// Queues a folder change for the folder's owner; the caller holds m_mutex. Without an origin or
// with no ports open, the message is not even built.
void DevModel::announceLocked(const QString& action, const Folder& f)
{
    if (currentOrigin && !m_ports.isEmpty())
        postLocked(f.ownerId, DevPortMessages::folderTree(action, f, currentOrigin->clientId));
}

void DevModel::announceLocked(const QString& action, const Document& d, bool replacing)
{
    if (!currentOrigin || m_ports.isEmpty())
        return;
    // A document does not carry its owner, so the owner is taken from its folder. The announcement
    // therefore has to be made while the folder is still in the model.
    const auto folder = m_folders.constFind(d.folderId);
    if (folder != m_folders.constEnd())
        postLocked(folder->ownerId,
            DevPortMessages::folderEntry(action, d, currentOrigin->clientId, currentOrigin->baseUrl, replacing));
}

// New content is told as the old entry going and the new one coming, in that order. Both messages
// carry the replacing flag, which a plain add or removal does not set.
void DevModel::announceNewContentLocked(const Document& before, const Document& after)
{
    announceLocked(QStringLiteral("removeEntry"), before, true);
    announceLocked(QStringLiteral("addEntry"), after, true);
}

// Takes what is pending without waiting. An unknown port gives an empty list, the same as a port
// with no messages, where waitPortMessages would return no value.
QStringList DevModel::takePortMessages(const QString& portId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_ports.find(portId);
    if (it == m_ports.end())
        return QStringList();
    QStringList l = it->pending;
    it->pending.clear();
    return l;
}
