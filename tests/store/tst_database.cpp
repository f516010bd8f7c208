/*
 * Tests the SQLite store through DBFacade, DBTransaction and DBBurst, and reads results back with
 * plain queries on sqManager's connection, or on a second connection where only committed rows
 * should count. init() deletes the database before each test, and many tests then simply start
 * writing: a statement opens or creates the database when it needs it. Covered are the schema and
 * its repair, connections per thread, transactions and bursts, constraints and cascades, and the
 * log lines caught by the message handler. The home folder is redirected first, so that the
 * deleted files lie in a temporary directory.
 */
#include "store/databaseutility.h"
#include "store/dbfacade.h"
#include "store/dbtransaction.h"
#include "store/sqmanager.h"
#include "tests/common/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using testsupport::collectMessages;
using testsupport::isolateHome;
using testsupport::takeLog;

namespace {

// The log lines checked with this go on with text the tests do not pin down, such as the driver's
// message, so only their beginning is compared.
bool anyStartsWith(const QStringList& lines, const QString& prefix)
{
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            return true;
    return false;
}

// Leaves out SQLite's own entries, such as the automatic indexes behind UNIQUE constraints, which
// would otherwise show up among the index names. The names come back sorted, so expected lists
// must be sorted too.
QStringList schemaNames(const QString& type)
{
    QSqlQuery query(sqManager::getInstance()->database());
    query.prepare(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    query.addBindValue(type);
    query.exec();
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// Returns the first column of the first row. A failed query or an empty result gives an invalid
// QVariant, whose toInt() is 0.
QVariant scalar(const QString& sql)
{
    QSqlQuery query(sqManager::getInstance()->database());
    if (!query.exec(sql) || !query.next())
        return QVariant();
    return query.value(0);
}

int countRows(const QString& table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

// Passes no column list, so the values must follow the column order of user_table. The speed limit
// type is a parameter because constraints() tries out allowed and refused values.
bool insertUser(qint64 id, const QString& speedLimitType = QStringLiteral("DEFAULT"))
{
    return DBFacade::insertIntoTable(QStringLiteral("user_table"),
        { id, QStringLiteral("user%1").arg(id), QStringLiteral("device"), 0, 3, 0, QStringLiteral("true"),
            QStringLiteral("2024-01-02 03:04:05"), speedLimitType, 0 });
}

// Leaves out the id column so that the database assigns it. The order must match the value list in
// insertSyncFolder().
const QString syncFolderColumns = QStringLiteral("owner, name, local_path, cloud_path, folder_method, folder_mode, "
                                                 "folder_id, created, folder_type, last_run, inactivated, encrypted");

// On request, id receives the number given to the new row. The owner must exist in user_table, or
// the foreign key refuses the row.
bool insertSyncFolder(qint64 owner, const QString& localPath, int type, qint64* id = nullptr)
{
    return DBFacade::insertIntoTable(QStringLiteral("syncfolder_table"),
        { owner, QStringLiteral("Docs"), localPath, QStringLiteral("quilm://Docs"), 0, 2, 77,
            QStringLiteral("2024-01-02 03:04:05"), type, QVariant(), QStringLiteral("false"), QStringLiteral("false") },
        syncFolderColumns, id);
}

// The value order of insertFolderRow() and of the upsert tests. folder_id holds the parent, while
// child_folder_id is the row's own id and the key that conflicts are resolved on.
const QString folderColumns = QStringLiteral("name, root_folder_id, folder_id, child_folder_id, creation_date, owner");

// A root folder is written with root, parent and id all equal, so that its parent reference points
// to its own row.
bool insertFolderRow(qint64 root, qint64 parent, qint64 id, qint64 owner = 1)
{
    return DBFacade::insertIntoTable(QStringLiteral("syncfolder_folder_table"),
        { QStringLiteral("f%1").arg(id), root, parent, id, QStringLiteral("2024-01-02 03:04:05:006"), owner },
        folderColumns);
}

// Without a column list the values follow the table's order, which
// firstOpenCreatesFolderFileAndSchema() pins down. The folder must already have a row of its own,
// unless the foreign key check is deferred.
bool insertDocumentRow(qint64 root, qint64 folder, qint64 id, qint64 owner = 1)
{
    return DBFacade::insertIntoTable(QStringLiteral("syncfolder_document_table"),
        { owner, QStringLiteral("d%1").arg(id), root, folder, id, 10, QStringLiteral("2024-01-02 03:04:05"),
            QStringLiteral("abc"), QStringLiteral("abc") });
}

} // namespace

// The test functions share one process and one sqManager singleton, so each relies on init() to
// remove what the one before it left behind.
class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(isolateHome(m_home));
        QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
        QCoreApplication::setApplicationName(QStringLiteral("Sync"));
        // Checked before any test runs, because init() deletes whatever database lies at this
        // path.
        QVERIFY(sqManager::getInstance()->getFilePath().startsWith(m_home.path()));
        qInstallMessageHandler(collectMessages);
    }

    void init()
    {
        sqManager::getInstance()->deleteDB();
        // Empties the collected log, so that lines from the deletion or from an earlier test do
        // not count for the next one.
        takeLog();
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(nullptr);
        sqManager::getInstance()->closeDB();
    }

    void firstOpenCreatesFolderFileAndSchema()
    {
        const QString path = sqManager::getInstance()->getFilePath();
        const QString folder = QFileInfo(path).absolutePath();
        // Takes away the folder as well as the file, so that openDB() has to create both.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(!QDir(folder).exists());

        QVERIFY(sqManager::getInstance()->openDB());
        QVERIFY(QFile::exists(path));
        QCOMPARE(path, folder + QStringLiteral("/cache.db"));
        QCOMPARE(schemaNames(QStringLiteral("table")),
            QStringList({ "favorite_rejected_table", "favorite_table", "syncfolder_document_table",
                "syncfolder_folder_table", "syncfolder_table", "user_table" }));
        QCOMPARE(schemaNames(QStringLiteral("index")),
            QStringList({ "document_folder_id_index", "document_root_folder_id_index", "folder_folder_id_index",
                "folder_root_folder_id_index" }));
        // Foreign keys and the busy timeout are settings of a connection and are not stored in the
        // file, so they show that openDB() applied them to this one. WAL mode, in contrast, is
        // remembered by the file.
        QCOMPARE(scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        QCOMPARE(scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), sqManager::busyTimeoutMs);
        // Column order and declared types are part of the file format.
        QCOMPARE(scalar(QStringLiteral("SELECT group_concat(name || ' ' || type, ', ') FROM "
                                       "pragma_table_info('syncfolder_document_table')"))
                     .toString(),
            QStringLiteral("owner INTEGER, name VARCHAR(45), root_folder_id INTEGER, folder_id INTEGER, "
                           "document_id INTEGER, size INTEGER, modified_date DATETIME, checksum LONG VARCHAR, "
                           "main_checksum LONG VARCHAR"));
    }

    void unusableDataFolderFailsTheOpen()
    {
        const QString folder = QFileInfo(sqManager::getInstance()->getFilePath()).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        const QString parent = QFileInfo(folder).absolutePath();
        // The parent directory has to go as well, so that a plain file can take its name and block
        // the creation of the folder below it.
        QVERIFY(QDir(parent).removeRecursively());
        {
            QFile blocker(parent); // a file where the folder's parent should be
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QVERIFY(!sqManager::getInstance()->openDB());
        QVERIFY(takeLog().contains(QStringLiteral("Couldn't create datalocaiton: ") + folder));
        // The insert needs an open database too, so it has to fail and report that instead of
        // appearing to work.
        QVERIFY(!insertUser(1));
        // The blocking file must go, or later tests could not create the data folder either.
        QVERIFY(QFile::remove(parent));
    }

    // The setup is SQL run on the file before the manager opens it. An empty setup leaves a file
    // of zero bytes, which SQLite accepts as a database without tables.
    void repairsHalfMadeFiles_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("empty file") << QString();
        // Only user_table exists here, so opening has to add the five other tables and the four
        // indexes while leaving the row of user 5 alone.
        QTest::newRow("missing one table")
            << QStringLiteral("CREATE TABLE user_table (user_id INTEGER PRIMARY KEY, username VARCHAR(45) NOT NULL, "
                              "devicename VARCHAR(45), schedule_daily BOOL, schedule_time_index INTEGER, "
                              "schedule_day_index INTEGER, use_scheduler BOOL NOT NULL, created DATETIME NOT NULL, "
                              "speed_limit_type TEXT NOT NULL, custom_speed INTEGER);"
                              "INSERT INTO user_table VALUES (5, 'kept', NULL, 0, 0, 0, 'true', 'x', 'lower', 0);");
    }

    void repairsHalfMadeFiles()
    {
        QFETCH(QString, setup);
        const QString path = sqManager::getInstance()->getFilePath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (!setup.isEmpty()) {
            // The SQL goes through the sqlite3 command-line program, so that the file is prepared
            // without the store's own code. The program must be found in the PATH.
            QProcess shell;
            shell.start(QStringLiteral("sqlite3"), { path });
            QVERIFY(shell.waitForStarted());
            shell.write(setup.toUtf8());
            // The shell reads its statements from standard input and exits when that is closed;
            // without this the wait below would time out.
            shell.closeWriteChannel();
            QVERIFY(shell.waitForFinished());
            QCOMPARE(shell.exitCode(), 0);
        }

        QVERIFY(sqManager::getInstance()->openDB());
        QCOMPARE(schemaNames(QStringLiteral("table")).size(), 6);
        QCOMPARE(schemaNames(QStringLiteral("index")).size(), 4);
        if (!setup.isEmpty()) {
            // The existing table is neither altered nor emptied.
            QCOMPARE(scalar(QStringLiteral("SELECT username FROM user_table WHERE user_id = 5")).toString(),
                QStringLiteral("kept"));
        }
        // The sync folder refers to user 1, so these two inserts also show that old and newly
        // added tables work together.
        QVERIFY(insertUser(1));
        QVERIFY(insertSyncFolder(1, QStringLiteral("/home/a/Docs"), 0));
    }

    void otherThreadUsesItsOwnConnection()
    {
        QVERIFY(sqManager::getInstance()->openDB());
        const QString mainConnection = sqManager::getInstance()->connectionName();
        QString workerConnection;
        // Starts at -1, so that a worker whose query gave nothing is not mistaken for one that
        // counted 0 users.
        int usersSeenDuringTransaction = -1;
        bool workerInsert = false;
        // The two semaphores fix the order: the main thread inserts without committing, the worker
        // counts, the main thread commits, the worker inserts. SQLite allows one writer at a time,
        // so the worker's insert has to wait for the commit.
        QSemaphore workerRead;
        QSemaphore mainCommitted;

        auto transaction = std::make_unique<DBTransaction>();
        QVERIFY(transaction->isActive());
        QVERIFY(insertUser(1));

        std::unique_ptr<QThread> worker(QThread::create([&] {
            // The object name becomes part of the connection name, which is checked further down.
            QThread::currentThread()->setObjectName(QStringLiteral("worker"));
            workerConnection = sqManager::getInstance()->connectionName();
            QSqlQuery query = DBFacade::selectFromTable(
                QStringLiteral("user_table"), QStringLiteral("COUNT(*)"), QStringLiteral("1"));
            if (query.next())
                usersSeenDuringTransaction = query.value(0).toInt();
            // Ends the read before the main thread commits. In WAL mode an unfinished SELECT would
            // hold the connection to its old snapshot, and the later insert on it would be
            // refused.
            query = QSqlQuery();
            workerRead.release();
            mainCommitted.acquire();
            workerInsert = insertUser(2);
        }));
        worker->start();
        // The timeout turns a stuck worker into a failed check instead of a test that never ends.
        QVERIFY(workerRead.tryAcquire(1, 30000));
        QVERIFY(transaction->commit());
        mainCommitted.release();
        QVERIFY(worker->wait(30000));

        QVERIFY(workerConnection != mainConnection);
        QVERIFY(workerConnection.contains(QStringLiteral("worker")));
        QCOMPARE(usersSeenDuringTransaction, 0); // the uncommitted row is only on the main thread's connection
        QVERIFY(workerInsert);
        QCOMPARE(countRows(QStringLiteral("user_table")), 2);
        // A finished thread leaves no connection behind: released on the thread before wait() returns, so a
        // program ending right after the wait does not see it go.
        QVERIFY(!QSqlDatabase::connectionNames().contains(workerConnection));
    }

    // Another thread's connection outlives the deleted file; its next statement must reach the new one, and a
    // transaction begun on the old file must fail as a whole rather than finish half in the new file.
    void deletedDatabaseIsLeftByEveryThread()
    {
        // The threads take turns: workerStep tells the main thread that it may delete the file,
        // and mainStep tells the worker that the new file is in place.
        QSemaphore workerStep;
        QSemaphore mainStep;
        // Each flag starts with the opposite of the value expected at the end, so a step that the
        // worker never reaches cannot pass as a success.
        bool beforeDelete = false;
        bool afterDelete = false;
        bool inTransactionBefore = false;
        bool inTransactionAfter = true;
        bool committed = true;
        bool afterTransaction = false;

        std::unique_ptr<QThread> worker(QThread::create([&] {
            QThread::currentThread()->setObjectName(QStringLiteral("writer"));
            beforeDelete = insertUser(1);
            workerStep.release();
            mainStep.acquire();
            afterDelete = insertUser(3);
            {
                DBTransaction transaction;
                inTransactionBefore = insertUser(4);
                workerStep.release();
                mainStep.acquire();
                inTransactionAfter = insertUser(6);
                committed = transaction.commit();
            }
            afterTransaction = insertUser(7);
        }));
        worker->start();
        // Traced through: the worker writes 1, the file is deleted and 2 written; the worker
        // writes 3 to the new file and 4 inside a transaction; the file is deleted again and 5
        // written; 6 and the commit fail, then 7 succeeds. The last file holds 5 and 7.
        for (const qint64 mainUser : { 2, 5 }) {
            QVERIFY(workerStep.tryAcquire(1, 30000));
            QVERIFY(sqManager::getInstance()->deleteDB());
            QVERIFY(insertUser(mainUser)); // makes the new file the writer must not mistake for its old one
            mainStep.release();
        }
        QVERIFY(worker->wait(30000));

        QVERIFY(beforeDelete);
        QVERIFY(afterDelete);
        QVERIFY(inTransactionBefore);
        QVERIFY(!inTransactionAfter);
        QVERIFY(!committed);
        QVERIFY(afterTransaction);
        QCOMPARE(scalar(QStringLiteral("SELECT group_concat(user_id) FROM (SELECT user_id FROM user_table ORDER BY 1)"))
                     .toString(),
            QStringLiteral("5,7"));
    }

    void rolledBackTransactionLeavesNothing()
    {
        {
            DBTransaction transaction;
            QVERIFY(insertUser(1));
            {
                // This scope ends without commit() or rollback(), which leaves its row to the
                // outer transaction. The outer rollback must then remove both users.
                DBTransaction nested;
                QVERIFY(insertUser(2));
            }
            transaction.rollback();
        }
        QCOMPARE(countRows(QStringLiteral("user_table")), 0);
        QVERIFY(!sqManager::getInstance()->inTransaction());
    }

    void refusedCommitLeavesNoOpenTransaction()
    {
        QVERIFY(insertUser(1));
        {
            DBTransaction transaction;
            QVERIFY(
                QSqlQuery(sqManager::getInstance()->database()).exec(QStringLiteral("PRAGMA defer_foreign_keys=ON")));
            QVERIFY(insertDocumentRow(100, 999, 500)); // no such folder: refused only at COMMIT
            // SQLite keeps a transaction open when its COMMIT is refused over a foreign key.
            // commit() therefore has to roll back as well, or the next insert would join the
            // refused transaction and not be stored on its own.
            QVERIFY(!transaction.commit());
        }
        QVERIFY(insertUser(2));
        // Seen from another connection: the later write was committed on its own, the refused row is gone.
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("observer"));
            other.setDatabaseName(sqManager::getInstance()->getFilePath());
            QVERIFY(other.open());
            QSqlQuery query(other);
            QVERIFY(query.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM user_table), "
                                              "(SELECT COUNT(*) FROM syncfolder_document_table)")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toInt(), 2);
            QCOMPARE(query.value(1).toInt(), 0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("observer"));
    }

    // Writes joined to a burst are one transaction, nested scopes included: another connection sees them only once
    // the burst ends, by end(), by its time bound or when more writes join than it holds. A scope inside it that
    // rolls back takes only its own rows.
    void burstCommitsOnlyWhenItEnds()
    {
        QVERIFY(sqManager::getInstance()->openDB());
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("observer"));
        other.setDatabaseName(sqManager::getInstance()->getFilePath());
        QVERIFY(other.open());
        // Each call runs a new query, so it sees what has been committed up to that moment. It
        // returns -1 if the query fails, which none of the comparisons expects.
        const auto seenElsewhere = [&other] {
            QSqlQuery query(other);
            return query.exec(QStringLiteral("SELECT COUNT(*) FROM user_table")) && query.next()
                ? query.value(0).toInt()
                : -1;
        };

        // join() comes before each write: the first call opens the burst, and later ones attach
        // the next write to it.
        DBBurst::join();
        QVERIFY(insertUser(1));
        DBBurst::join();
        {
            DBTransaction nested;
            QVERIFY(insertUser(2));
        }
        {
            // The inner scope ends normally, yet its user 51 must vanish along with 50, because
            // the scope around it rolls back. Users 1 and 2, written earlier in the burst, must
            // stay.
            DBTransaction refused;
            QVERIFY(insertUser(50));
            {
                DBTransaction inner;
                QVERIFY(insertUser(51));
            }
            refused.rollback();
        }
        DBBurst::join();
        QVERIFY(insertUser(4));
        QVERIFY(DBBurst::isOpen());
        QCOMPARE(seenElsewhere(), 0);
        DBBurst::end();
        QVERIFY(!sqManager::getInstance()->inTransaction());
        // Users 1, 2 and 4 arrive together; the two rolled-back rows are not among them.
        QCOMPARE(seenElsewhere(), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT group_concat(user_id) FROM (SELECT user_id FROM user_table ORDER BY 1)"))
                     .toString(),
            QStringLiteral("1,2,4"));

        DBBurst::join();
        QVERIFY(insertUser(3));
        QCOMPARE(seenElsewhere(), 3);
        // Nobody calls end() here; the burst has to end by its time limit while this macro keeps
        // the event loop running. Ten times the limit leaves room for slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(seenElsewhere(), 4, 10 * DBBurst::maxMilliseconds);
        QVERIFY(!DBBurst::isOpen());

        // Runs once more than a burst holds. The join before the last write ends the full burst
        // and opens another, so the observer sees the 4 earlier users plus maxWrites, and the last
        // one only after end(). The ids start at 10 to stay clear of users 1 to 4.
        for (int i = 0; i <= DBBurst::maxWrites; ++i) {
            DBBurst::join();
            QVERIFY(insertUser(10 + i));
        }
        QCOMPARE(seenElsewhere(), 4 + DBBurst::maxWrites);
        DBBurst::end();
        QCOMPARE(seenElsewhere(), 5 + DBBurst::maxWrites);
        other.close();
        // The handle lives in the same scope as the removal, so it is reset by hand before the
        // connection can be removed.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("observer"));
    }

    void constraints()
    {
        // The allowed types are compared with regard to case: "max" is refused while "MAX" is
        // accepted. A refused insert leaves no row, so id 1 is still free for the third attempt.
        QVERIFY(!insertUser(1, QStringLiteral("max")));
        QVERIFY(!insertUser(1, QStringLiteral("FAST")));
        QVERIFY(insertUser(1, QStringLiteral("MAX")));
        QVERIFY(insertUser(2, QStringLiteral("CUSTOM")));

        qint64 first = -1;
        QVERIFY(insertSyncFolder(1, QStringLiteral("/home/a/Docs"), 0, &first));
        // The same owner, path and type together count as a duplicate. The next two inserts differ
        // in the type or in the owner alone and are accepted.
        QVERIFY(!insertSyncFolder(1, QStringLiteral("/home/a/Docs"), 0));
        QVERIFY(insertSyncFolder(1, QStringLiteral("/home/a/Docs"), 1));
        QVERIFY(insertSyncFolder(2, QStringLiteral("/home/a/Docs"), 0));
        QVERIFY(!insertSyncFolder(9, QStringLiteral("/home/a/Other"), 0)); // no such user

        QVERIFY(DBFacade::insertIntoTable(QStringLiteral("favorite_table"),
            { first, 400, 1, QStringLiteral("bob"), QStringLiteral("12"), QStringLiteral("ws") }));
        // The favourite belongs to this sync folder and has to disappear with it through the
        // foreign key, without a delete of its own.
        QVERIFY(DBFacade::deleteFromTable(QStringLiteral("syncfolder_table"), QStringLiteral("id = ?"), { first }));
        QCOMPARE(countRows(QStringLiteral("favorite_table")), 0);
    }

    void folderRowDeleteCascadesAtAnyDepth()
    {
        QVERIFY(insertUser(1));
        // 100 is the root (its row names itself), 101 a child, 102 a grandchild, 103 a great-grandchild.
        QVERIFY(insertFolderRow(100, 100, 100));
        QVERIFY(insertFolderRow(100, 100, 101));
        QVERIFY(insertFolderRow(100, 101, 102));
        QVERIFY(insertFolderRow(100, 102, 103));
        // Folder 110 is a sibling of 101 outside the deleted branch, so it and its document 503
        // must survive.
        QVERIFY(insertFolderRow(100, 100, 110));
        QVERIFY(insertDocumentRow(100, 100, 500));
        QVERIFY(insertDocumentRow(100, 101, 501));
        QVERIFY(insertDocumentRow(100, 103, 502));
        QVERIFY(insertDocumentRow(100, 110, 503));
        QVERIFY(!insertDocumentRow(100, 999, 504)); // no such folder

        // Deletes the row of 101 alone; the cascade has to take 102 and 103 as well as documents
        // 501 and 502. Folders 100 and 110 with documents 500 and 503 remain.
        QVERIFY(DBFacade::deleteFromTable(
            QStringLiteral("syncfolder_folder_table"), QStringLiteral("child_folder_id = ?"), { 101 }));
        QCOMPARE(scalar(QStringLiteral("SELECT group_concat(child_folder_id) FROM (SELECT child_folder_id FROM "
                                       "syncfolder_folder_table ORDER BY 1)"))
                     .toString(),
            QStringLiteral("100,110"));
        QCOMPARE(scalar(QStringLiteral("SELECT group_concat(document_id) FROM (SELECT document_id FROM "
                                       "syncfolder_document_table ORDER BY 1)"))
                     .toString(),
            QStringLiteral("500,503"));
        // The owner of snapshot rows cannot go while they exist.
        QVERIFY(!DBFacade::deleteFromTable(QStringLiteral("user_table"), QStringLiteral("user_id = ?"), { 1 }));
    }

    void upsertKeepsSubtreeWhereReplaceWipesIt()
    {
        QVERIFY(insertUser(1));
        QVERIFY(insertFolderRow(100, 100, 100));
        QVERIFY(insertFolderRow(100, 100, 101));
        QVERIFY(insertFolderRow(100, 101, 102));
        QVERIFY(insertDocumentRow(100, 102, 500));

        // Folder 101 already exists, so the conflict on child_folder_id changes its row in place.
        // No row is deleted, no cascade starts, and folder 102 with its document stays.
        QVERIFY(DBFacade::upsertIntoTable(QStringLiteral("syncfolder_folder_table"), folderColumns,
            { QStringLiteral("renamed"), 100, 100, 101, QStringLiteral("c"), 1 }, QStringLiteral("child_folder_id")));
        QCOMPARE(countRows(QStringLiteral("syncfolder_folder_table")), 3);
        QCOMPARE(countRows(QStringLiteral("syncfolder_document_table")), 1);
        QCOMPARE(scalar(QStringLiteral("SELECT name FROM syncfolder_folder_table WHERE child_folder_id = 101")),
            QVariant(QStringLiteral("renamed")));
        // The same row as a new one: inserted.
        QVERIFY(DBFacade::upsertIntoTable(QStringLiteral("syncfolder_folder_table"), folderColumns,
            { QStringLiteral("new"), 100, 100, 120, QStringLiteral("c"), 1 }, QStringLiteral("child_folder_id")));
        QCOMPARE(countRows(QStringLiteral("syncfolder_folder_table")), 4);

        // Why the store never replaces these rows: the replace deletes the old row first, and the cascade
        // takes the subtree with it.
        QVERIFY(DBFacade::insertOrReplaceIntoTable(QStringLiteral("syncfolder_folder_table"), folderColumns,
            { QStringLiteral("renamed"), 100, 100, 101, QStringLiteral("c"), 1 }));
        // Replacing 101 removed its child 102 and with it document 500, after which 101 was
        // inserted again. Of the four folders 100, 101 and 120 are left.
        QCOMPARE(countRows(QStringLiteral("syncfolder_document_table")), 0);
        QCOMPARE(countRows(QStringLiteral("syncfolder_folder_table")), 3);
    }

    void genericAccess()
    {
        QVERIFY(insertUser(1));

        // No match: false and silent.
        takeLog();
        QVERIFY(!DBFacade::updateTable(QStringLiteral("user_table"), { { QStringLiteral("devicename"), "x" } },
            QStringLiteral("user_id = ?"), { 42 }));
        QVERIFY(takeLog().isEmpty());
        // updateTable() returns false both for no match and for an error; this call tells the two
        // apart.
        QVERIFY(DBFacade::lastStatementSucceeded());

        // Writing the current values again still counts as a match.
        QVERIFY(DBFacade::updateTable(QStringLiteral("user_table"), { { QStringLiteral("devicename"), "device" } },
            QStringLiteral("user_id = ?"), { 1 }));

        // A duplicate key: false, logged with the driver's text.
        QVERIFY(!insertUser(1));
        const QStringList log = takeLog();
        QVERIFY2(anyStartsWith(log, QStringLiteral("insertIntoTable error: UNIQUE constraint failed")),
            qPrintable(log.join('\n')));
        QVERIFY(!DBFacade::lastStatementSucceeded());
        QVERIFY(DBFacade::insertOrReplaceIntoTable(QStringLiteral("user_table"),
            { 1, QStringLiteral("again"), QVariant(), 0, 3, 0, QStringLiteral("true"),
                QStringLiteral("2024-01-02 03:04:05"), QStringLiteral("MAX"), 0 }));
        // The replace with the same id takes the place of the old row, so the count stays at 1.
        QCOMPARE(countRows(QStringLiteral("user_table")), 1);

        // Bound values come back unchanged.
        const QString tricky = QStringLiteral("O'Brien \"%1\" %2; DROP TABLE user_table; --");
        QVERIFY(DBFacade::updateTable(QStringLiteral("user_table"), { { QStringLiteral("devicename"), tricky } },
            QStringLiteral("user_id = ?"), { 1 }));
        // The same text is used as a condition value, which shows that binding also works on the
        // reading side.
        QSqlQuery query = DBFacade::selectFromTable(
            QStringLiteral("user_table"), QStringLiteral("user_id"), QStringLiteral("devicename = ?"), { tricky });
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);

        // A condition naming a missing column: logged, no row.
        takeLog();
        query = DBFacade::selectFromTable(
            QStringLiteral("user_table"), QStringLiteral("*"), QStringLiteral("nosuchcolumn = ?"), { 1 });
        QVERIFY(!query.next());
        QVERIFY(anyStartsWith(takeLog(), QStringLiteral("selectFromTable error: ")));

        // A delete that matches nothing: false, timed, but no failure line.
        QVERIFY(!DBFacade::deleteFromTable(QStringLiteral("user_table"), QStringLiteral("user_id = ?"), { 42 }));
        const QStringList deleteLog = takeLog();
        QVERIFY(anyStartsWith(deleteLog, QStringLiteral("deleteFromTable start: ")));
        QVERIFY(anyStartsWith(deleteLog, QStringLiteral("deleteFromTable diff: ")));
        QVERIFY(!anyStartsWith(deleteLog, QStringLiteral("deleteFromTable error: ")));
    }

    void sequenceIds()
    {
        QVERIFY(insertUser(1));
        // A table that has not yet numbered a row has no sequence, which is reported as -1.
        QCOMPARE(DBFacade::getLastSequenceId(QStringLiteral("syncfolder_table")), -1);
        qint64 a = -1;
        qint64 b = -1;
        QVERIFY(insertSyncFolder(1, QStringLiteral("/a"), 0, &a));
        QVERIFY(insertSyncFolder(1, QStringLiteral("/b"), 0, &b));
        QVERIFY(a > 0);
        QCOMPARE(b, a + 1);
        QVERIFY(DBFacade::deleteFromTable(QStringLiteral("syncfolder_table"), QStringLiteral("owner = ?"), { 1 }));
        // Deleting all rows does not set the sequence back: it stays at b, the highest number
        // given out, so ids of deleted sync folders are not used again.
        QCOMPARE(DBFacade::getLastSequenceId(QStringLiteral("syncfolder_table")), int(b));
        // Still -1 although user 1 exists, because user ids come from the caller and this table
        // keeps no sequence.
        QCOMPARE(DBFacade::getLastSequenceId(QStringLiteral("user_table")), -1);
    }

    void fileRemovedWhileRunningIsMadeAgain()
    {
        QVERIFY(insertUser(1));
        const QString path = sqManager::getInstance()->getFilePath();
        // The file disappears while the connection is open, without the manager being told as it
        // would be by deleteDB().
        QVERIFY(QFile::remove(path));
        // The WAL side files belong to the removed database and go with it. Their results are not
        // checked, since they need not exist.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        // This insert has to notice that the file is gone and create a new database; on the old
        // connection the row would end up in the deleted file.
        QVERIFY(insertUser(2));
        QVERIFY(QFile::exists(path));
        // User 1 went with the old file, so only user 2 is counted.
        QCOMPARE(countRows(QStringLiteral("user_table")), 1);
    }

private:
    // Serves as the home folder for all tests and is deleted along with the test object.
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
