/*
 * Checks how sqManager::openDB() treats a database file it cannot use. Damaged content is moved to
 * a copy named cache.db.broken-* with its bytes unchanged, and a new working database takes its
 * place; a file that is merely locked by another connection stays where it is. The tests change or
 * lock the file while the manager has it closed, reopen it, and then look at the rows, the
 * directory and the log. init() deletes the database and all kept copies, so each row counts from
 * zero.
 */
#include "store/dbfacade.h"
#include "store/sqmanager.h"
#include "tests/common/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString dbPath() { return sqManager::getInstance()->getFilePath(); }

QStringList keptCopies()
{
    return QDir(QFileInfo(dbPath()).absolutePath())
        .entryList({ QStringLiteral("cache.db.broken-*") }, QDir::Files, QDir::Name);
}

bool insertUser(int id)
{
    return DBFacade::insertIntoTable(QStringLiteral("user_table"),
        { id, QStringLiteral("u"), QStringLiteral("d"), 0, 0, 0, QStringLiteral("false"),
            QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("MAX"), 250 });
}

// Returns -1 if the query yields no row, which keeps a failed query apart from an empty table.
int users()
{
    QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM user_table"), sqManager::getInstance()->database());
    return query.next() ? query.value(0).toInt() : -1;
}

// Builds a real database and returns its bytes. The 2000 rows spread it over many pages, so that
// cutting it in half loses content. An empty result means that opening or reading failed.
QByteArray wholeDatabase()
{
    sqManager::getInstance()->deleteDB();
    if (!sqManager::getInstance()->openDB())
        return QByteArray();
    for (int i = 1; i <= 2000; ++i)
        insertUser(i);
    sqManager::getInstance()->closeDB(); // checkpoints the journal into the file
    QFile file(dbPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

class TestBrokenDatabase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        qInstallMessageHandler(testsupport::collectMessages);
    }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }
    void init()
    {
        sqManager::getInstance()->deleteDB();
        for (const QString& name : keptCopies())
            QFile::remove(QFileInfo(dbPath()).absolutePath() + QLatin1Char('/') + name);
        testsupport::takeLog();
    }

    void brokenFileIsKeptAndReplaced_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray random(20000, '\0');
        for (char& c : random)
            c = char(QRandomGenerator::global()->bounded(256));
        QTest::newRow("random bytes") << random;
        // Data functions run before init(), so the database made here is deleted again before the
        // first row is tested.
        const QByteArray whole = wholeDatabase();
        QTest::newRow("truncated") << whole.left(whole.size() / 2);
        // An SQLite file starts with a 100-byte header; here it is intact, but nothing follows it.
        QTest::newRow("header only") << whole.left(100);
    }
    void brokenFileIsKeptAndReplaced()
    {
        QFETCH(QByteArray, bytes);
        // Catches an empty result of wholeDatabase(), which would otherwise test an empty file.
        QVERIFY(bytes.size() >= 100);
        sqManager::getInstance()->closeDB();
        QFile file(dbPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        QVERIFY(sqManager::getInstance()->openDB());
        QVERIFY(insertUser(7));
        QCOMPARE(users(), 1);
        const QStringList kept = keptCopies();
        QCOMPARE(kept.size(), 1);
        QFile copy(QFileInfo(dbPath()).absolutePath() + QLatin1Char('/') + kept.first());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bytes);
        QVERIFY(!testsupport::takeLog().filter(kept.first()).isEmpty());
    }

    void lockedDatabaseStaysInPlace()
    {
        QVERIFY(sqManager::getInstance()->openDB());
        QVERIFY(insertUser(1));
        sqManager::getInstance()->closeDB();
        {
            // Another connection holds the file exclusively in a write transaction.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            other.setDatabaseName(dbPath());
            QVERIFY(other.open());
            QSqlQuery query(other);
            QVERIFY(query.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
            QVERIFY(query.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            QVERIFY(query.exec(QStringLiteral("UPDATE user_table SET devicename = 'held'")));

            // The open has to fail without taking the lock for damage; otherwise a good database
            // would be moved aside.
            QVERIFY(!sqManager::getInstance()->openDB());
            QVERIFY(keptCopies().isEmpty());
            QVERIFY(query.exec(QStringLiteral("ROLLBACK")));
            query.finish();
            other.close();
        }
        // A connection can be removed only once no handle or query uses it, hence the block above.
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        QVERIFY(sqManager::getInstance()->openDB());
        QCOMPARE(users(), 1);
        QVERIFY(keptCopies().isEmpty());
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestBrokenDatabase)
#include "tst_brokendatabase.moc"
