/*
 * Turns model records into JSON rows of one SQLite table, keyed by kind and id, and back. open()
 * must come first: it takes the folder's lock, loads the rows into Contents over a short-lived
 * connection and only then starts the writer thread. After that the save and remove calls just
 * queue closures, which run() executes batch by batch in queue order; flush() waits until nothing
 * is pending, and the destructor lets the queue drain. Stream bytes take a separate path: they go
 * to files at once on the calling thread, outside the queue and its transactions.
 */
#include "devservice/devstore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <atomic>

namespace {

// An invalid time becomes an empty string, which timeFrom() reads back as an invalid time, so an
// unset time survives a save and a load. Valid times are written in UTC with milliseconds: 14:30
// at +02:00 ends in 12:30:00.000Z.
QString timeText(const QDateTime& t) { return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString(); }

QDateTime timeFrom(const QJsonValue& v)
{
    // A missing key or a value that is no string gives an empty text here and so an invalid time.
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODate);
    if (t.isValid())
        t = t.toUTC();
    return t;
}

QJsonArray listToJson(const QStringList& l) { return QJsonArray::fromStringList(l); }

// A value that is no array yields an empty list, so a record without the key still loads.
QStringList listFrom(const QJsonValue& v)
{
    QStringList l;
    for (const QJsonValue& e : v.toArray())
        l.append(e.toString());
    return l;
}

// The id is left out here and in the other toJson() overloads: it is part of the row's key, and
// open() sets it again from the id column.
QJsonObject toJson(const DevModel::Account& a)
{
    // The password digest is given at every start and never written down.
    return { { "userName", a.userName }, { "firstName", a.firstName }, { "lastName", a.lastName },
        { "email", a.email } };
}

QJsonObject toJson(const DevModel::Drive& d)
{
    // Sizes go out as decimal text, because a JSON number handled as a double is exact only up to
    // 2^53: 9007199254740993 would come back as 9007199254740992. The loading side reads them with
    // toString().toLongLong(), so both sides must change together.
    return { { "ownerId", d.ownerId }, { "sysname", d.sysname }, { "name", d.name }, { "system", d.system },
        { "rootFolderId", d.rootFolderId }, { "currentSize", QString::number(d.currentSize) },
        { "quotaLimit", QString::number(d.quotaLimit) }, { "maxFileSize", QString::number(d.maxFileSize) },
        { "readLocked", d.readLocked }, { "writeLocked", d.writeLocked }, { "created", timeText(d.created) } };
}

QJsonObject toJson(const DevModel::Folder& f)
{
    return { { "parentId", f.parentId }, { "ownerId", f.ownerId }, { "drive", f.drive }, { "name", f.name },
        { "created", timeText(f.created) }, { "modified", timeText(f.modified) }, { "link", f.link },
        { "system", f.system } };
}

// Documents keep the stream list; the bytes live in files.
QJsonObject toJson(const DevModel::Document& d)
{
    // Order matters: documentFrom() appends in array order, so the first stream stays first, and
    // an append upload is checked against the MD5 of that one.
    QJsonArray streams;
    for (const DevModel::Stream& s : d.streams)
        streams.append(QJsonObject { { "id", s.id }, { "size", QString::number(s.size) }, { "md5", s.md5 } });
    return QJsonObject { { "folderId", d.folderId }, { "name", d.name }, { "mime", d.mime },
        { "published", timeText(d.published) }, { "updated", timeText(d.updated) },
        { "clientCreated", d.clientCreated }, { "clientModified", d.clientModified },
        { "size", QString::number(d.size) }, { "md5", d.md5 }, { "streams", streams } };
}

// Reads what toJson() wrote for a document. An absent key leaves an empty text, 0 or an invalid
// time instead of failing, so a row that lacks a field still loads.
DevModel::Document documentFrom(const QString& id, const QJsonObject& o)
{
    DevModel::Document d;
    d.id = id;
    d.folderId = o["folderId"].toString();
    d.name = o["name"].toString();
    d.mime = o["mime"].toString();
    d.published = timeFrom(o["published"]);
    d.updated = timeFrom(o["updated"]);
    d.clientCreated = o["clientCreated"].toString();
    d.clientModified = o["clientModified"].toString();
    d.size = o["size"].toString().toLongLong();
    d.md5 = o["md5"].toString();
    for (const QJsonValue& v : o["streams"].toArray()) {
        QJsonObject so = v.toObject();
        DevModel::Stream s;
        s.id = so["id"].toString();
        s.size = so["size"].toString().toLongLong();
        s.md5 = so["md5"].toString();
        d.streams.append(s);
    }
    return d;
}

} // namespace

DevStore::DevStore(const QString& folder)
    : m_folder(folder)
    , m_dbPath(QDir(folder).filePath(QStringLiteral("devservice.db")))
{
}

// Runs the queue dry before the object goes: run() leaves its loop only when m_stop is set and no
// job is waiting. The join has to happen here, since the writer uses the mutex, the condition and
// the queue, and destroying a std::thread that is still joinable ends the program. If open()
// failed or was not called, there is no writer to wait for.
DevStore::~DevStore()
{
    if (m_writer.joinable()) {
        {
            // Set under the mutex, so that the writer cannot test the old value and fall asleep
            // just after the notification has passed.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cond.notify_all();
        m_writer.join();
    }
}

// Call it once per object: a second success would assign to a running std::thread, which ends the
// program. Records are appended to the lists in contents, so the caller passes empty ones. On
// failure it returns false with *error set and starts no writer.
bool DevStore::open(Contents* contents, QString* error)
{
    if (!QDir().mkpath(m_folder) || !QDir().mkpath(QDir(m_folder).filePath(QStringLiteral("files")))) {
        *error = QStringLiteral("cannot create the data folder %1").arg(m_folder);
        return false;
    }
    // Uploads that a stopped service left unfinished are not resumed.
    QDir(QDir(m_folder).filePath(QStringLiteral("incoming"))).removeRecursively();
    // Documents and keys are the owner's only.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(QStringLiteral("devservice.lock")));
    // Zero switches off the ageing of the lock, by which a lock held for long could count as
    // abandoned. tryLock(0) does not wait, so a folder in use is reported at once. The lock
    // belongs to m_lock and is held as long as the store lives.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        *error = QStringLiteral("the data folder %1 is in use by another service").arg(m_folder);
        return false;
    }

    // Connection names are global to the process; the random part keeps several stores apart.
    const QString connection = QStringLiteral("devservice-load-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = true;
    {
        // db and q live in this inner block only, because both must be destroyed before
        // removeDatabase() is called for their connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(m_dbPath);
        if (!db.open()) {
            *error = QStringLiteral("cannot open %1: %2").arg(m_dbPath, db.lastError().text());
            ok = false;
        } else {
            QSqlQuery q(db);
            // In WAL mode readers and the writer do not block each other. The mode is stored in
            // the database file, so the writer's connection finds it set.
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            // The pair of kind and id is unique, not the id alone. INSERT OR REPLACE in
            // saveTogether() relies on this primary key to overwrite a record instead of adding a
            // second row.
            if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS objects (kind TEXT NOT NULL, id TEXT NOT NULL, "
                                       "data TEXT NOT NULL, PRIMARY KEY (kind, id))"))) {
                *error = q.lastError().text();
                ok = false;
            } else if (!q.exec(
                           QStringLiteral("SELECT kind, id, data FROM objects ORDER BY kind, CAST(id AS INTEGER)"))) {
                *error = q.lastError().text();
                ok = false;
            }
            // Rows come ordered by the number in the id, so "9" precedes "10", where text order
            // would put "10" first. A row of a kind not named below is passed over without an
            // error.
            while (ok && q.next()) {
                const QString kind = q.value(0).toString();
                const QString id = q.value(1).toString();
                // Text that does not parse gives an empty object, and the record then has its id
                // and default values only.
                const QJsonObject o = QJsonDocument::fromJson(q.value(2).toByteArray()).object();
                if (kind == QLatin1String("account")) {
                    DevModel::Account a;
                    a.userId = id;
                    a.userName = o["userName"].toString();
                    a.firstName = o["firstName"].toString();
                    a.lastName = o["lastName"].toString();
                    a.email = o["email"].toString();
                    contents->accounts.append(a);
                } else if (kind == QLatin1String("drive")) {
                    DevModel::Drive d;
                    d.id = id;
                    d.ownerId = o["ownerId"].toString();
                    d.sysname = o["sysname"].toString();
                    d.name = o["name"].toString();
                    d.system = o["system"].toString();
                    d.rootFolderId = o["rootFolderId"].toString();
                    d.currentSize = o["currentSize"].toString().toLongLong();
                    d.quotaLimit = o["quotaLimit"].toString().toLongLong();
                    d.maxFileSize = o["maxFileSize"].toString().toLongLong();
                    d.readLocked = o["readLocked"].toBool();
                    d.writeLocked = o["writeLocked"].toBool();
                    d.created = timeFrom(o["created"]);
                    contents->drives.append(d);
                } else if (kind == QLatin1String("folder")) {
                    DevModel::Folder f;
                    f.id = id;
                    f.parentId = o["parentId"].toString();
                    f.ownerId = o["ownerId"].toString();
                    f.drive = o["drive"].toString();
                    f.name = o["name"].toString();
                    f.created = timeFrom(o["created"]);
                    f.modified = timeFrom(o["modified"]);
                    f.link = o["link"].toBool();
                    f.system = o["system"].toString();
                    contents->folders.append(f);
                } else if (kind == QLatin1String("document")) {
                    contents->documents.append(documentFrom(id, o));
                } else if (kind == QLatin1String("favorite")) {
                    DevModel::Favorite f;
                    f.id = id;
                    f.userId = o["userId"].toString();
                    f.name = o["name"].toString();
                    f.access = o["access"].toString();
                    f.folderId = o["folderId"].toString();
                    f.documentId = o["documentId"].toString();
                    f.created = timeFrom(o["created"]);
                    f.sharingUserName = o["sharingUserName"].toString();
                    f.webShareId = o["webShareId"].toString();
                    f.webShareName = o["webShareName"].toString();
                    f.password = o["password"].toString();
                    contents->favorites.append(f);
                } else if (kind == QLatin1String("webshare")) {
                    DevModel::WebShare w;
                    w.id = id;
                    w.ownerId = o["ownerId"].toString();
                    w.name = o["name"].toString();
                    w.description = o["description"].toString();
                    w.password = o["password"].toString();
                    w.visibility = o["visibility"].toString();
                    w.access = o["access"].toString();
                    w.type = o["type"].toString();
                    w.folderId = o["folderId"].toString();
                    w.documentId = o["documentId"].toString();
                    w.created = timeFrom(o["created"]);
                    contents->webShares.append(w);
                } else if (kind == QLatin1String("invitation")) {
                    DevModel::Invitation i;
                    i.id = id;
                    i.fromUserId = o["fromUserId"].toString();
                    i.webShareIds = listFrom(o["webShareIds"]);
                    i.recipientUserIds = listFrom(o["recipientUserIds"]);
                    i.recipientEmails = listFrom(o["recipientEmails"]);
                    i.message = o["message"].toString();
                    i.created = timeFrom(o["created"]);
                    contents->invitations.append(i);
                } else if (kind == QLatin1String("lifestream")) {
                    DevModel::LifeStreamEvent e;
                    e.id = id;
                    e.userId = o["userId"].toString();
                    e.type = o["type"].toString();
                    e.thread = o["thread"].toString();
                    e.webShareId = o["webShareId"].toString();
                    e.message = o["message"].toString();
                    e.created = timeFrom(o["created"]);
                    contents->lifeStream.append(e);
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!ok)
        return false;
    // Started last, when the loading connection is gone, so the load and the writer never compete.
    // Jobs queued earlier have stayed in m_jobs and are taken up in the first round.
    m_writer = std::thread([this] { run(); });
    return true;
}

// Body of the writer thread. It opens a connection of its own, because Qt allows a connection to
// be used only in the thread that created it. Each round waits for work, takes the whole queue and
// commits it together: if three saves arrive during a commit, the next round writes all three in
// one transaction. Failures are logged; the caller who queued the job is not told.
void DevStore::run()
{
    const QString connection = QStringLiteral("devservice-write-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(m_dbPath);
        const bool opened = db.open();
        if (opened) {
            QSqlQuery q(db);
            // SQLite then waits up to 5000 ms for a lock held by another connection before a
            // statement fails as busy.
            q.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
        } else {
            qWarning("DevStore: cannot open the database: %s", qPrintable(db.lastError().text()));
        }
        for (;;) {
            std::deque<std::function<void(QSqlDatabase&)>> batch;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // Reached again only after the previous batch is dealt with, so clearing m_busy
                // here is what releases flush(). The notification is for flush(), which waits on
                // the same condition as the writer.
                m_busy = false;
                m_cond.notify_all();
                m_cond.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
                // Both tests are needed: with m_stop set and jobs left, another round writes them
                // first.
                if (m_jobs.empty() && m_stop)
                    break;
                // The queue is emptied and m_busy set under the same lock, so flush() cannot see
                // an empty queue while the batch is still unwritten. The jobs then run without the
                // mutex, and callers can go on queueing.
                batch.swap(m_jobs);
                m_busy = true;
            }
            // Without a database the batch is dropped, but the loop goes on, so that flush() and
            // the destructor do not wait forever.
            if (!opened)
                continue;
            // One transaction per batch keeps bulk changes fast.
            db.transaction();
            // Queue order is kept, so a remove() queued after a save() of the same record takes
            // effect last.
            for (auto& job : batch)
                job(db);
            if (!db.commit())
                qWarning("DevStore: commit failed: %s", qPrintable(db.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

void DevStore::enqueue(std::function<void(QSqlDatabase&)> job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    // Not notify_one(): callers in flush() wait on the same condition, and a single wake-up could
    // reach one of them instead of the writer.
    m_cond.notify_all();
}

// Blocks until the queue is empty and the current batch has been through its commit; jobs added
// meanwhile by other threads prolong the wait. Its return does not prove that the writes
// succeeded, since failures only reach the log. Without a writer it returns at once, as nobody
// would empty the queue. Do not call it from inside a job: m_busy stays set while the job runs, so
// the wait would never end.
void DevStore::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [&] { return (m_jobs.empty() && !m_busy) || !m_writer.joinable(); });
}

void DevStore::save(const QString& kind, const QString& id, const QJsonObject& data)
{
    saveTogether({ { kind, id, data } });
}

void DevStore::saveTogether(const QList<Row>& rows)
{
    // One job runs within one transaction of the writer.
    QList<std::tuple<QString, QString, QByteArray>> texts;
    // The JSON text is made on the calling thread and captured by value, so later changes to the
    // caller's objects do not reach a write that is still queued.
    for (const Row& row : rows)
        texts.append({ row.kind, row.id, QJsonDocument(row.data).toJson(QJsonDocument::Compact) });
    enqueue([texts](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO objects (kind, id, data) VALUES (?, ?, ?)"));
        for (const auto& [kind, id, json] : texts) {
            // exec() closes a round of bindings, so the next addBindValue() starts at the first
            // placeholder again and one prepared statement serves every row. The order must follow
            // the column list.
            q.addBindValue(kind);
            q.addBindValue(id);
            q.addBindValue(QString::fromUtf8(json));
            if (!q.exec())
                qWarning("DevStore: saving %s %s failed: %s", qPrintable(kind), qPrintable(id),
                    qPrintable(q.lastError().text()));
        }
    });
}

// Uses the same queue as the saves, so the two keep their order. kind must be the exact text the
// save functions use, such as "document". Only the row goes; a document's files need
// removeStreams().
void DevStore::remove(const QString& kind, const QString& id)
{
    enqueue([kind, id](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM objects WHERE kind = ? AND id = ?"));
        q.addBindValue(kind);
        q.addBindValue(id);
        if (!q.exec())
            qWarning("DevStore: removing %s %s failed: %s", qPrintable(kind), qPrintable(id),
                qPrintable(q.lastError().text()));
    });
}

void DevStore::saveAccount(const DevModel::Account& a) { save(QStringLiteral("account"), a.userId, toJson(a)); }

void DevStore::saveAccount(
    const DevModel::Account& a, const QList<DevModel::Drive>& drives, const QList<DevModel::Folder>& folders)
{
    // All rows travel as one job. Separate save() calls could land in different batches, and a
    // stop between two commits would leave the account without its drives.
    QList<Row> rows { { QStringLiteral("account"), a.userId, toJson(a) } };
    for (const DevModel::Drive& d : drives)
        rows.append({ QStringLiteral("drive"), d.id, toJson(d) });
    for (const DevModel::Folder& f : folders)
        rows.append({ QStringLiteral("folder"), f.id, toJson(f) });
    saveTogether(rows);
}

void DevStore::saveDrive(const DevModel::Drive& d) { save(QStringLiteral("drive"), d.id, toJson(d)); }

void DevStore::saveFolder(const DevModel::Folder& f) { save(QStringLiteral("folder"), f.id, toJson(f)); }

void DevStore::saveDocument(const DevModel::Document& d) { save(QStringLiteral("document"), d.id, toJson(d)); }

// The keys must match those open() reads for "favorite": a key that differs would load as an empty
// text without any error. The same holds for the three functions below.
void DevStore::saveFavorite(const DevModel::Favorite& f)
{
    save(QStringLiteral("favorite"), f.id,
        { { "userId", f.userId }, { "name", f.name }, { "access", f.access }, { "folderId", f.folderId },
            { "documentId", f.documentId }, { "created", timeText(f.created) },
            { "sharingUserName", f.sharingUserName }, { "webShareId", f.webShareId },
            { "webShareName", f.webShareName }, { "password", f.password } });
}

void DevStore::saveWebShare(const DevModel::WebShare& w)
{
    save(QStringLiteral("webshare"), w.id,
        { { "ownerId", w.ownerId }, { "name", w.name }, { "description", w.description }, { "password", w.password },
            { "visibility", w.visibility }, { "access", w.access }, { "type", w.type }, { "folderId", w.folderId },
            { "documentId", w.documentId }, { "created", timeText(w.created) } });
}

void DevStore::saveInvitation(const DevModel::Invitation& i)
{
    save(QStringLiteral("invitation"), i.id,
        { { "fromUserId", i.fromUserId }, { "webShareIds", listToJson(i.webShareIds) },
            { "recipientUserIds", listToJson(i.recipientUserIds) },
            { "recipientEmails", listToJson(i.recipientEmails) }, { "message", i.message },
            { "created", timeText(i.created) } });
}

void DevStore::saveLifeStreamEvent(const DevModel::LifeStreamEvent& e)
{
    save(QStringLiteral("lifestream"), e.id,
        { { "userId", e.userId }, { "type", e.type }, { "thread", e.thread }, { "webShareId", e.webShareId },
            { "message", e.message }, { "created", timeText(e.created) } });
}

// Stream 1 of document 12 is files/12/1 below the data folder. removeStreams() relies on each
// document having a folder of its own.
QString DevStore::streamPath(const QString& documentId, const QString& streamId) const
{
    // Ids are the service's own numbers, never client text, so they are safe as file names.
    return QDir(m_folder).filePath(QStringLiteral("files/%1/%2").arg(documentId, streamId));
}

bool DevStore::writeStream(const QString& documentId, const QString& streamId, const QByteArray& data)
{
    // Opening a file does not create its folder, so that has to exist first.
    QDir().mkpath(QDir(m_folder).filePath(QStringLiteral("files/") + documentId));
    // QSaveFile writes to a temporary file and puts it in place in commit(), so a failed write
    // leaves the stream's earlier content as it was.
    QSaveFile f(streamPath(documentId, streamId));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A write error makes commit() return false, so the result below covers this line too.
    f.write(data);
    return f.commit();
}

// An empty result can mean an empty stream or a file that could not be opened; openStream() tells
// the two apart by its null pointer.
QByteArray DevStore::readStream(const QString& documentId, const QString& streamId) const
{
    QFile f(streamPath(documentId, streamId));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Deletes the document's whole folder at once, not through the queue, and leaves its record alone.
void DevStore::removeStreams(const QString& documentId)
{
    QDir(QDir(m_folder).filePath(QStringLiteral("files/") + documentId)).removeRecursively();
}

QString DevStore::newIncomingPath() const
{
    // Atomic and shared by all stores of the process, so concurrent uploads get different names,
    // "1" being the first. Each process counts from the start again, which works because open()
    // clears "incoming".
    static std::atomic<quint64> next { 0 };
    const QString dir = QDir(m_folder).filePath(QStringLiteral("incoming"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(QString::number(++next));
}

bool DevStore::adoptStream(const QString& documentId, const QString& streamId, const QString& incomingPath)
{
    QDir().mkpath(QDir(m_folder).filePath(QStringLiteral("files/") + documentId));
    const QString target = streamPath(documentId, streamId);
    // QFile::rename() does not overwrite an existing file, so an earlier stream of that id has to
    // go first.
    QFile::remove(target);
    return QFile::rename(incomingPath, target);
}

// The file comes back already open for reading and is closed when the last holder lets go of the
// pointer. Null means it could not be opened.
std::shared_ptr<QFile> DevStore::openStream(const QString& documentId, const QString& streamId) const
{
    auto f = std::make_shared<QFile>(streamPath(documentId, streamId));
    return f->open(QIODevice::ReadOnly) ? f : nullptr;
}
