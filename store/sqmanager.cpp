#include "store/sqmanager.h"

#include "store/databaseutility.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <memory>

sqManager* sqManager::instance = nullptr;

namespace {

std::atomic<quint64> connectionCounter { 0 };

// Moved by deleteDB. A connection opened under an older value may still hold the unlinked file, which a name
// test cannot tell from the new file made at the same path, so each thread reopens at its next statement.
std::atomic<quint64> databaseGeneration { 0 };

// One per thread: the thread's connection, the file it was opened on, its open transaction depth and its
// prepared statements. Destroyed when the thread ends, which closes and unregisters the connection.
struct ThreadConnection;
ThreadConnection& threadConnection();

struct ThreadConnection {
    QString name;
    QSqlDatabase db;
    QString openedPath;
    quint64 generation = 0;
    bool open = false;
    int transactionDepth = 0;
    bool rollbackOnly = false;
    QHash<QString, std::shared_ptr<QSqlQuery>> queries;
    bool releaseOnFinish = false;

    ~ThreadConnection() { release(); }

    void clearQueries() { queries.clear(); }

    void closeConnection()
    {
        closeKeepingTransaction();
        transactionDepth = 0;
        rollbackOnly = false;
    }

    void closeKeepingTransaction()
    {
        clearQueries();
        if (db.isValid())
            db.close();
        open = false;
    }

    void release()
    {
        if (name.isEmpty())
            return;
        closeConnection();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }

    void ensureRegistered()
    {
        if (!name.isEmpty())
            return;
        QThread* thread = QThread::currentThread();
        QString threadName = thread ? thread->objectName() : QString();
        if (threadName.isEmpty())
            threadName = QStringLiteral("thread");
        name = QStringLiteral("cache-%1-%2").arg(threadName).arg(++connectionCounter);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // A thread's own variables go after QThread::wait() has returned, perhaps while the program is ending
        // and the driver with it: a QThread gives its connection back on its own thread as it finishes. The
        // main thread's goes with the thread-local as before.
        if (thread && QCoreApplication::instance() && thread != QCoreApplication::instance()->thread()
            && !releaseOnFinish) {
            releaseOnFinish = true;
            QObject::connect(thread, &QThread::finished, [] { threadConnection().release(); });
        }
    }
};

ThreadConnection& threadConnection()
{
    static thread_local ThreadConnection connection;
    return connection;
}

bool execPlain(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    qDebug().noquote() << QStringLiteral("sqManager: ") + sql + QStringLiteral(" failed: ") + query.lastError().text();
    return false;
}

bool schemaComplete(QSqlDatabase& db)
{
    static const QStringList expected { QStringLiteral("user_table"), QStringLiteral("syncfolder_table"),
        QStringLiteral("favorite_table"), QStringLiteral("favorite_rejected_table"),
        QStringLiteral("syncfolder_folder_table"), QStringLiteral("syncfolder_document_table"),
        QStringLiteral("folder_root_folder_id_index"), QStringLiteral("folder_folder_id_index"),
        QStringLiteral("document_root_folder_id_index"), QStringLiteral("document_folder_id_index") };
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'index')")))
        return false;
    int found = 0;
    while (query.next())
        found += expected.contains(query.value(0).toString()) ? 1 : 0;
    return found == expected.size();
}

// SQLite's primary result codes for a file that is no database at all and for a damaged one (a truncated file
// among them). Busy and locked files answer other codes and are never taken for broken.
constexpr int sqliteCorrupt = 11;
constexpr int sqliteNotADatabase = 26;

bool refusedAsDatabase(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return false;
    bool ok = false;
    const int code = query.lastError().nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == sqliteCorrupt || code == sqliteNotADatabase);
}

// Moves the refused file, with its journal files, beside itself under a name of its own; never deletes it.
// Answers the new name, or nothing when it could not be moved.
QString setBrokenFileAside(const QString& path)
{
    const QString stem = path + QStringLiteral(".broken-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem;
    for (int n = 2; QFile::exists(target); ++n)
        target = stem + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, target))
        return QString();
    for (const QString& suffix : { QStringLiteral("-wal"), QStringLiteral("-shm") }) {
        if (QFile::exists(path + suffix))
            QFile::rename(path + suffix, target + suffix);
    }
    return target;
}

} // namespace

sqManager::sqManager()
    : m_filePath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/cache.db"))
{
    qDebug().noquote() << QStringLiteral("sqManager datalocation: ") + m_filePath;
}

sqManager* sqManager::getInstance()
{
    static sqManager* const created = (instance = new sqManager());
    return created;
}

QString sqManager::getFilePath() const { return m_filePath; }

bool sqManager::openDB()
{
    ThreadConnection& tc = threadConnection();
    // Read before opening: a deleteDB that runs while this thread opens moves it again, so the open is redone.
    const quint64 generation = databaseGeneration.load();
    // Inside a transaction the file cannot usefully go away, so the existence test is skipped in bulk writes.
    if (tc.open && tc.openedPath == m_filePath && tc.generation == generation
        && (tc.transactionDepth > 0 || QFile::exists(m_filePath)))
        return true;

    // The database was deleted under an open transaction: its remaining statements must not land in the new
    // file one by one, so they fail on the closed connection and its commit reports a rollback.
    if (tc.transactionDepth > 0) {
        tc.closeKeepingTransaction();
        tc.rollbackOnly = true;
        return false;
    }

    tc.ensureRegistered();
    tc.closeConnection();

    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        qDebug().noquote() << QStringLiteral("Couldn't create datalocaiton: ") + folder;
        return false;
    }

    tc.db.setDatabaseName(m_filePath);
    tc.db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!tc.db.open()) {
        qDebug().noquote() << QStringLiteral("DB ERROR:") + tc.db.lastError().text();
        return false;
    }

    // A cache.db that was overwritten or cut short would otherwise fail every statement and keep the client from
    // starting: it is kept aside and a fresh database is made in its place.
    if (refusedAsDatabase(tc.db)) {
        tc.closeConnection();
        const QString kept = setBrokenFileAside(m_filePath);
        if (kept.isEmpty()) {
            qWarning().noquote() << QStringLiteral("sqManager: ") + m_filePath
                    + QStringLiteral(" is not a usable database and could not be moved aside");
            return false;
        }
        qWarning().noquote() << QStringLiteral("sqManager: ") + m_filePath
                + QStringLiteral(" is not a usable database; it is kept as ") + kept
                + QStringLiteral(" and a fresh database is made");
        if (!tc.db.open()) {
            qDebug().noquote() << QStringLiteral("DB ERROR:") + tc.db.lastError().text();
            return false;
        }
    }

    // The pragmas must run outside a transaction; WAL also needs them before the schema is written.
    if (!execPlain(tc.db, QStringLiteral("PRAGMA foreign_keys=ON;"))
        || !execPlain(tc.db, QStringLiteral("PRAGMA journal_mode=WAL;"))
        || !execPlain(tc.db, QStringLiteral("PRAGMA synchronous=NORMAL;"))) {
        qDebug().noquote() << QStringLiteral("DB ERROR:") + tc.db.lastError().text();
        tc.closeConnection();
        return false;
    }

    // A new, empty or half-made file gets every missing table and index; existing ones are left as they are.
    // A complete file is only read, so opening never waits for another thread's write transaction.
    // IMMEDIATE takes the write lock at once, so two threads repairing together wait instead of deadlocking.
    if (schemaComplete(tc.db)) {
        tc.open = true;
        tc.openedPath = m_filePath;
        tc.generation = generation;
        return true;
    }
    if (!execPlain(tc.db, QStringLiteral("BEGIN IMMEDIATE;"))) {
        tc.closeConnection();
        return false;
    }
    // A builder that fails has logged why; the tables that could be made are kept and the file stays usable.
    DatabaseUtility::createAllTables();
    if (!execPlain(tc.db, QStringLiteral("COMMIT;"))) {
        tc.closeConnection();
        return false;
    }

    tc.open = true;
    tc.openedPath = m_filePath;
    tc.generation = generation;
    return true;
}

void sqManager::closeDB() { threadConnection().closeConnection(); }

bool sqManager::deleteDB()
{
    closeDB();
    // Moved before and after the removal: a thread that opens in between has read the first value and reopens.
    ++databaseGeneration;
    QFile::remove(m_filePath + QStringLiteral("-wal"));
    QFile::remove(m_filePath + QStringLiteral("-shm"));
    const bool removed = QFile::remove(m_filePath);
    ++databaseGeneration;
    return removed;
}

QSqlError sqManager::lastError()
{
    ThreadConnection& tc = threadConnection();
    return tc.db.isValid() ? tc.db.lastError() : QSqlError();
}

QSqlDatabase sqManager::database()
{
    ThreadConnection& tc = threadConnection();
    tc.ensureRegistered();
    return tc.db;
}

QString sqManager::connectionName()
{
    ThreadConnection& tc = threadConnection();
    tc.ensureRegistered();
    return tc.name;
}

std::shared_ptr<QSqlQuery> sqManager::cachedQuery(const QString& sql, bool* prepared)
{
    ThreadConnection& tc = threadConnection();
    auto it = tc.queries.constFind(sql);
    if (it != tc.queries.constEnd()) {
        *prepared = true;
        return *it;
    }
    // The texts come from code, so the set stays small; the bound only guards against a caller that varies them.
    if (tc.queries.size() > 256)
        tc.queries.clear();
    tc.ensureRegistered();
    auto query = std::make_shared<QSqlQuery>(tc.db);
    *prepared = query->prepare(sql);
    // A statement that does not prepare is handed back with its error but not kept.
    if (*prepared)
        tc.queries.insert(sql, query);
    return query;
}

bool sqManager::beginTransaction()
{
    ThreadConnection& tc = threadConnection();
    if (!openDB())
        return false;
    if (tc.transactionDepth++ > 0)
        return true;
    tc.rollbackOnly = false;
    if (execPlain(tc.db, QStringLiteral("BEGIN IMMEDIATE;")))
        return true;
    tc.transactionDepth = 0;
    return false;
}

bool sqManager::commitTransaction()
{
    ThreadConnection& tc = threadConnection();
    if (tc.transactionDepth <= 0)
        return false;
    if (--tc.transactionDepth > 0)
        return true;
    // Prepared statements must not hold the transaction open.
    for (auto& q : tc.queries)
        q->finish();
    if (tc.rollbackOnly) {
        tc.rollbackOnly = false;
        execPlain(tc.db, QStringLiteral("ROLLBACK;"));
        return false;
    }
    if (execPlain(tc.db, QStringLiteral("COMMIT;")))
        return true;
    // A refused COMMIT can leave the transaction open: every later statement of this thread would join it, never
    // be committed and keep the other threads' writers waiting. When SQLite has already ended it, this fails
    // harmlessly.
    QSqlQuery(tc.db).exec(QStringLiteral("ROLLBACK;"));
    return false;
}

bool sqManager::rollbackTransaction()
{
    ThreadConnection& tc = threadConnection();
    if (tc.transactionDepth <= 0)
        return false;
    if (--tc.transactionDepth > 0) {
        tc.rollbackOnly = true;
        return true;
    }
    for (auto& q : tc.queries)
        q->finish();
    tc.rollbackOnly = false;
    return execPlain(tc.db, QStringLiteral("ROLLBACK;"));
}

bool sqManager::inTransaction() { return threadConnection().transactionDepth > 0; }
