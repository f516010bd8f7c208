/*
 * Works on one sync tree in three places: the local disk, the development service's model and the
 * stored snapshot in SQLite. start() has to come first, because it sets the local root and the
 * cloud folder that the path-based methods build on. Local edits go straight to the file system,
 * while edits of the second device go to the model with a ChangeOrigin in scope. seed() writes the
 * same state to the three places, and checkTrees() reads them back as sorted text lines, so that
 * equal trees are equal lists. Paths are relative to the sync root with "/" between the parts, and
 * the empty path is the root itself.
 */
#include "tests/common/enginefixture.h"

#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/sqmanager.h"
#include "sync/syncfolder.h"
#include "tests/common/portsupport.h"
#include "tests/common/testsupport.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>

const QString EngineFixture::otherDevice = QStringLiteral("{5f1c1a52-7e0b-4c0e-9d0a-0c0ffee00002}");

namespace {

// Gives lowercase hex. The three trees are compared as text, so the digest has to be spelled the
// same way on each side.
QString md5Of(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// The one place that formats a file line. localTree(), remoteTree() and storedTree() share it,
// because a difference in layout would count as a difference between the trees.
QString fileLine(const QString& path, qint64 size, const QString& md5)
{
    return QStringLiteral("F %1 %2 %3").arg(path).arg(size).arg(md5);
}

// "a/b/c.txt" gives "a/b"; "c.txt" has no slash and gives the empty string, which the callers take
// as the sync root.
QString parentOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// Without a slash lastIndexOf() gives -1, so mid(0) returns the whole path.
QString nameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

} // namespace

// Keeps a reference to the peer, which therefore has to outlive this object. Nothing is created on
// disk or on the service until start().
EngineFixture::EngineFixture(ServiceFixture& peer, const QString& dir)
    : m_peer(peer)
    , m_dir(dir)
{
}

EngineFixture::~EngineFixture() = default;

bool EngineFixture::start(bool resetDatabase)
{
    portsupport::loadProfile(service(), userId());
    if (resetDatabase && !testsupport::resetDatabase({ userId().toInt() }))
        return false;
    // A sync folder set up before (the controller's fixture makes its own) keeps its cloud folder.
    m_cloudRootId = model().folderIdByPath(homeRootId(), { QStringLiteral("Sync") });
    if (m_cloudRootId.isEmpty())
        m_cloudRootId = model().createFolder(homeRootId(), QStringLiteral("Sync"));
    m_localRoot = m_dir + QStringLiteral("/Sync");
    m_sentinel = m_dir + QStringLiteral("/sentinel");
    return !m_cloudRootId.isEmpty() && QDir().mkpath(m_localRoot) && QDir().mkpath(m_sentinel);
}

// Looks the folder up again on each call instead of relying on the id from start(). While nothing
// is at the path, as between a removal of the root and its re-creation, it falls back to the id
// that start() stored.
QString EngineFixture::cloudRootId() const
{
    const QString now
        = const_cast<EngineFixture*>(this)->model().folderIdByPath(homeRootId(), { QStringLiteral("Sync") });
    return now.isEmpty() ? m_cloudRootId : now;
}

// --- this disk ----------------------------------------------------------------------------------------------

bool EngineFixture::localWrite(const QString& path, const QByteArray& content, const QDateTime& modified) const
{
    const QString full = m_localRoot + QLatin1Char('/') + path;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    // A short write counts as a failure too, since the number of bytes written has to equal the
    // size of the content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    // The buffered bytes reach the disk at the latest on close, and that write would move the time again.
    if (modified.isValid())
        return file.flush() && file.setFileTime(modified, QFileDevice::FileModificationTime);
    // With no time to set there is no explicit flush; the QFile writes out its buffer when it goes
    // out of scope here.
    return true;
}

bool EngineFixture::localMkdir(const QString& path) const
{
    return QDir().mkpath(m_localRoot + QLatin1Char('/') + path);
}

bool EngineFixture::localRemove(const QString& path) const
{
    const QString full = m_localRoot + QLatin1Char('/') + path;
    // A path that does not exist is no directory either, so it reaches QFile::remove(), which
    // returns false for it.
    if (QFileInfo(full).isDir())
        return QDir(full).removeRecursively();
    return QFile::remove(full);
}

bool EngineFixture::localRename(const QString& from, const QString& to) const
{
    // Both names are resolved against the local root. QDir::rename() creates no parent folders and
    // refuses a target that already exists, so a move into a new folder needs localMkdir() first.
    return QDir(m_localRoot).rename(from, to);
}

// --- the second device --------------------------------------------------------------------------------------

QString EngineFixture::remoteFolderId(const QString& path) const
{
    if (path.isEmpty())
        return cloudRootId();
    return const_cast<EngineFixture*>(this)->model().folderIdByPath(cloudRootId(), path.split(QLatin1Char('/')));
}

// Walks down from the root one name at a time, reusing a folder that exists and creating one that
// does not. For "a/b" it finds or makes "a" under the root, then "b" under the id of "a". The
// empty path has no parts and returns the root's id; a failed creation returns an empty id.
QString EngineFixture::remoteMkdir(const QString& path)
{
    // Not used by name afterwards: it has to stay in scope while the model is changed, so that the
    // change is made under the second device's client id.
    DevModel::ChangeOrigin origin(otherDevice, service().baseUrl().toString());
    QString id = cloudRootId();
    for (const QString& name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString existing = model().folderIdByPath(id, { name });
        id = existing.isEmpty() ? model().createFolder(id, name) : existing;
        if (id.isEmpty())
            return QString();
    }
    return id;
}

QString EngineFixture::remoteWrite(const QString& path, const QByteArray& content)
{
    const QString folderId = remoteMkdir(parentOf(path));
    if (folderId.isEmpty())
        return QString();
    // The origin inside remoteMkdir() ended when that call returned, so the document's change
    // needs one of its own.
    DevModel::ChangeOrigin origin(otherDevice, service().baseUrl().toString());
    // An existing document is replaced in place and keeps its id, so the caller gets the same id
    // back; adding a second document under that name would be a different change.
    if (const std::optional<DevModel::Document> existing = model().documentByName(folderId, nameOf(path)))
        return model().replaceDocument(existing->id, content) ? existing->id : QString();
    return model().addDocument(folderId, nameOf(path), content);
}

bool EngineFixture::remoteAppend(const QString& path, const QByteArray& content)
{
    DevModel::ChangeOrigin origin(otherDevice, service().baseUrl().toString());
    const QString folderId = remoteFolderId(parentOf(path));
    // Neither the folder nor the document is created here: if either is absent, d stays empty and
    // the result is false.
    const std::optional<DevModel::Document> d
        = folderId.isEmpty() ? std::nullopt : model().documentByName(folderId, nameOf(path));
    return d && model().appendStream(d->id, content);
}

bool EngineFixture::remoteRemove(const QString& path)
{
    DevModel::ChangeOrigin origin(otherDevice, service().baseUrl().toString());
    const QString folderId = remoteFolderId(parentOf(path));
    if (folderId.isEmpty())
        return false;
    // A document is looked for first, and the path is tried as a folder when there is none. If a
    // document and a folder shared a name, the document would be the one removed.
    if (const std::optional<DevModel::Document> d = model().documentByName(folderId, nameOf(path)))
        return model().removeDocument(d->id);
    // remoteFolderId() turns the empty path into the root, so this step can also remove the sync
    // folder itself.
    const QString id = remoteFolderId(path);
    return !id.isEmpty() && model().removeFolder(id);
}

bool EngineFixture::remoteRename(const QString& path, const QString& newName)
{
    DevModel::ChangeOrigin origin(otherDevice, service().baseUrl().toString());
    const QString folderId = remoteFolderId(parentOf(path));
    if (folderId.isEmpty())
        return false;
    // newName is a bare name and not a path; the item stays in its parent folder. Documents come
    // before folders, as in remoteRemove().
    if (const std::optional<DevModel::Document> d = model().documentByName(folderId, nameOf(path)))
        return model().renameDocument(d->id, newName);
    const QString id = remoteFolderId(path);
    return !id.isEmpty() && model().renameFolder(id, newName);
}

bool EngineFixture::remoteMove(const QString& path, const QString& toFolder)
{
    // The target is made before the source is looked up, so it exists afterwards even when the
    // source is not found and the result is false.
    const QString target = remoteMkdir(toFolder);
    DevModel::ChangeOrigin origin(otherDevice, service().baseUrl().toString());
    const QString folderId = remoteFolderId(parentOf(path));
    if (folderId.isEmpty() || target.isEmpty())
        return false;
    if (const std::optional<DevModel::Document> d = model().documentByName(folderId, nameOf(path)))
        return model().moveDocument(d->id, target);
    const QString id = remoteFolderId(path);
    return !id.isEmpty() && model().moveFolder(id, target);
}

// --- faults and drive state ---------------------------------------------------------------------------------

int EngineFixture::failCalls(const DevMatch& match, int status, int errorCode, int count)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    // The default of -1 sends no header, whereas 0 counts as a code and is sent as "0".
    if (errorCode >= 0)
        headers.append({ "X-Error-Code", QByteArray::number(errorCode) });
    return service().inject(match, DevFault::replyWith(status, QByteArray(), headers), count);
}

int EngineFixture::holdCalls(const DevMatch& match, int count)
{
    return service().inject(match, DevFault::held(), count);
}

int EngineFixture::cutCalls(const DevMatch& match, qint64 afterBytes, int count)
{
    return service().inject(match, DevFault::dropAfter(afterBytes), count);
}

void EngineFixture::setQuota(qint64 bytes) { model().setDriveQuota(userId(), QStringLiteral("quilm"), bytes); }

void EngineFixture::setWriteLocked(bool locked)
{
    model().setDriveWriteLocked(userId(), QStringLiteral("quilm"), locked);
}

// --- seeding ------------------------------------------------------------------------------------------------

bool EngineFixture::seed(SyncFolder* folder, const QMap<QString, QByteArray>& files)
{
    Snapshot* snapshot = folder->getSnapshot();
    SnapshotEntry* root = snapshot->getRoot();
    // The snapshot and its root entry both carry the cloud folder's id, and both are set before
    // children are attached to the root.
    snapshot->setFolderId(cloudRootId());
    root->setVellumoFolderId(cloudRootId());
    // A single time, one hour back, is used for the file on disk, the document and the snapshot
    // entry, so that the three sides agree on it.
    const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // Both maps start with the root under the empty path. That entry ends the recursion in
    // folderEntry and gives top-level folders and files their parent.
    QHash<QString, SnapshotEntry*> folders { { QString(), root } };
    QHash<QString, QString> folderIds { { QString(), cloudRootId() } };
    // Returns the entry for a folder, making its ancestors first. For "a/b" it recurses to "a",
    // then to the empty path, which is known, and creates "a" and then "b" on the way back. A
    // std::function is needed because the lambda calls itself by name. It returns null as soon as
    // one side cannot be created.
    const std::function<SnapshotEntry*(const QString&)> folderEntry = [&](const QString& path) -> SnapshotEntry* {
        if (SnapshotEntry* known = folders.value(path))
            return known;
        SnapshotEntry* parent = folderEntry(parentOf(path));
        if (!parent)
            return nullptr;
        const QString id = model().createFolder(folderIds.value(parentOf(path)), nameOf(path));
        if (id.isEmpty() || !QDir().mkpath(m_localRoot + QLatin1Char('/') + path))
            return nullptr;
        auto* entry = new SnapshotEntry(parent, QString(), nameOf(path));
        entry->setVellumoFolderId(id);
        parent->addChild(entry);
        // Recorded so that the next file in this folder reuses the entry and the id instead of
        // creating the folder twice.
        folders.insert(path, entry);
        folderIds.insert(path, id);
        return entry;
    };
    // A failure part way returns before storeEntryTree(), so files already written stay on disk
    // and on the service while the new entries are not stored.
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        SnapshotEntry* parent = folderEntry(parentOf(it.key()));
        if (!parent || !localWrite(it.key(), it.value(), when))
            return false;
        // The id lookup relies on the folderEntry() call above, which has filled folderIds for
        // this parent.
        const QString documentId
            = model().addDocument(folderIds.value(parentOf(it.key())), nameOf(it.key()), it.value(), when, when);
        if (documentId.isEmpty())
            return false;
        // The constructor takes the local name, size and time; the setters below give the cloud
        // side the same values, so the entry describes a file already in step.
        auto* entry = new SnapshotEntry(parent, nameOf(it.key()), it.value().size(), when);
        entry->setVellumoDocumentId(documentId);
        entry->setVellumoFolderId(folderIds.value(parentOf(it.key())));
        entry->setVellumoName(nameOf(it.key()));
        entry->setVellumoSize(it.value().size());
        entry->setVellumoModified(when);
        entry->setChecksum(md5Of(it.value()));
        parent->addChild(entry);
    }
    // Stored once from the root, after the children are attached. With no files it is called with
    // the root as it stands.
    SnapshotEntryManager::storeEntryTree(root);
    return true;
}

// --- the three trees ----------------------------------------------------------------------------------------

QStringList EngineFixture::localTree() const
{
    QStringList lines;
    const QString marker = Utility::folderIdFileName(QStringLiteral("Sync"));
    const QDir base(m_localRoot);
    // Hidden and system entries are listed as well, so a leftover under such a name shows up as a
    // difference.
    QDirIterator it(m_localRoot, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString full = it.next();
        const QFileInfo info = it.fileInfo();
        const QString path = base.relativeFilePath(full);
        if (info.isDir()) {
            lines << QStringLiteral("D ") + path;
            continue;
        }
        // The marker file exists on this disk but is no document on the service, so listing it
        // would make the trees differ. The name is skipped at any depth.
        if (info.fileName() == marker)
            continue;
        QFile file(full);
        // A file that cannot be opened still gets a line, with its real size but the digest of
        // empty data, so a non-empty one does not match the other trees.
        const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        lines << fileLine(path, info.size(), md5Of(data));
    }
    // The iterator promises no order, and the lists are compared position by position. Sorting as
    // text puts the "D" lines before the "F" lines, each group by path.
    lines.sort();
    return lines;
}

QStringList EngineFixture::remoteTree() const
{
    DevModel& m = const_cast<EngineFixture*>(this)->model();
    QStringList lines;
    // Folders still to be visited, with their paths. The root's empty path gives an empty prefix,
    // so top-level lines have no leading slash; a folder "a" gives "a/" and its document "b.txt"
    // becomes "a/b.txt".
    QList<QPair<QString, QString>> pending { { QString(), cloudRootId() } };
    while (!pending.isEmpty()) {
        const auto [path, id] = pending.takeLast();
        const QString prefix = path.isEmpty() ? QString() : path + QLatin1Char('/');
        for (const DevModel::Folder& f : m.childFolders(id)) {
            lines << QStringLiteral("D ") + prefix + f.name;
            pending.append({ prefix + f.name, f.id });
        }
        for (const DevModel::Document& d : m.documents(id))
            lines << fileLine(prefix + d.name, d.size, d.md5);
    }
    lines.sort();
    return lines;
}

QStringList EngineFixture::storedTree() const
{
    // Qt's connection names are shared by the whole process, and adding one that is in use
    // replaces it, so each call takes a new number.
    static QAtomicInt serial;
    const QString connection = QStringLiteral("enginefixture-check-%1").arg(serial.fetchAndAddRelaxed(1));
    const QString rootId = cloudRootId();
    QStringList lines;
    {
        // The inner block makes the database handle and both queries go away before
        // removeDatabase(), which Qt requires to run with no handle or query still using the
        // connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(sqManager::getInstance()->getFilePath());
        // Has to be set before open() to take effect. The check can then read the file but not
        // change it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            return { QStringLiteral("! cannot open the database") };
        QHash<QString, QPair<QString, QString>> folders; // id -> (name, parent id)
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT child_folder_id, folder_id, name FROM syncfolder_folder_table "
                                 "WHERE root_folder_id = ? AND deleted IS NULL"));
        q.addBindValue(rootId);
        q.exec();
        while (q.next())
            folders.insert(q.value(0).toString(), { q.value(2).toString(), q.value(1).toString() });
        // Climbs from a folder to the root through the parent ids, putting each name in front.
        // With "b" inside "a" inside the root it gives "a/b". If the row of "a" is not in the map,
        // the climb stops there and gives "?/b", so a stray row appears as a difference instead of
        // being dropped. The root itself gives an empty path.
        const auto pathOf = [&](QString id) {
            QStringList names;
            // The step limit ends the climb if the stored parent ids form a loop.
            for (int guard = 0; id != rootId && folders.contains(id) && guard < 10000; ++guard) {
                names.prepend(folders.value(id).first);
                id = folders.value(id).second;
            }
            return id == rootId ? names.join(QLatin1Char('/')) : QStringLiteral("?/") + names.join('/');
        };
        for (auto it = folders.constBegin(); it != folders.constEnd(); ++it) {
            // A row for the root itself gets no line, since the other two trees do not list their
            // root either.
            if (it.key() != rootId)
                lines << QStringLiteral("D ") + pathOf(it.key());
        }
        QSqlQuery d(db);
        d.prepare(QStringLiteral(
            "SELECT folder_id, name, size, checksum FROM syncfolder_document_table WHERE root_folder_id = ?"));
        d.addBindValue(rootId);
        d.exec();
        while (d.next()) {
            const QString dir = pathOf(d.value(0).toString());
            lines << fileLine((dir.isEmpty() ? QString() : dir + QLatin1Char('/')) + d.value(1).toString(),
                d.value(2).toLongLong(), d.value(3).toString());
        }
    }
    // Runs after the block above has closed, when the handle and the queries are gone.
    QSqlDatabase::removeDatabase(connection);
    lines.sort();
    return lines;
}

QString EngineFixture::checkTrees() const
{
    // The trees are read one after another and not at one instant, so a sync still running can
    // show up as a difference. Call this when the engine is at rest.
    const QStringList local = localTree();
    const QStringList remote = remoteTree();
    const QStringList stored = storedTree();
    // Two comparisons are enough, because equality carries over from local to stored through
    // remote.
    if (local == remote && remote == stored)
        return QString();
    const auto block = [](const QString& title, const QStringList& lines) {
        return QStringLiteral("--- %1 (%2)\n  ").arg(title).arg(lines.size()) + lines.join(QStringLiteral("\n  "));
    };
    return QStringLiteral("the trees differ\n") + block(QStringLiteral("local disk"), local) + QLatin1Char('\n')
        + block(QStringLiteral("service"), remote) + QLatin1Char('\n')
        + block(QStringLiteral("stored snapshot"), stored);
}

bool EngineFixture::sentinelUntouched() const
{
    // Hidden and system entries count as a touch. "." and ".." are left out, as they would
    // otherwise keep the list from being empty.
    return QDir(m_sentinel).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}
