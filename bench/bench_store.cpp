// Stores a snapshot of 100 000 files in 1 000 folders, loads it back lazily folder by folder, and times the
// sqlite3 shell inserting the same rows in one transaction as the floor.
// Run by hand from a release build: ./bench_store   (needs the sqlite3 command-line shell)
#include "core/cloudprofile.h"
#include "store/dbfacade.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/sqmanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// The label printed for the store time spells out 100000 files and 1000 folders as fixed text, so
// a change to either count has to be made there as well.
const int folderCount = 1000;
const int filesPerFolder = 100;
// buildTree parses this text into a QDateTime while floorScript writes it as it stands, so it must
// keep the format given to fromString.
const QString modified = QStringLiteral("2024-03-04 05:06:07");

// Ids, names, sizes and checksums follow the same formulas as floorScript, and the two must change
// together or the ratio compares different work. Each new entry is handed to its parent through
// addChild and is not deleted here.
void buildTree(Snapshot* snapshot)
{
    SnapshotEntry* root = snapshot->getRoot();
    const QDateTime when = QDateTime::fromString(modified, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // One counter runs on across all folders, so file i of folder f gets 1000000 + f * 100 + i:
    // file 5 of folder 2 has id 1000205.
    qint64 documentId = 1000000;
    for (int f = 0; f < folderCount; ++f) {
        auto* folder = new SnapshotEntry(root, QString(), QStringLiteral("folder %1").arg(f));
        folder->setVellumoFolderId(QString::number(10000 + f));
        folder->setChecksum(QStringLiteral("2024-03-04 05:06:07:008"));
        root->addChild(folder);
        for (int i = 0; i < filesPerFolder; ++i) {
            auto* file = new SnapshotEntry(folder, QStringLiteral("file %1.txt").arg(i), 1000 + i, when);
            file->setVellumoFolderId(folder->getVellumoFolderId());
            file->setVellumoDocumentId(QString::number(documentId++));
            file->setVellumoSize(1000 + i);
            file->setChecksum(QStringLiteral("0123456789abcdef0123456789abcdef"));
            folder->addChild(file);
        }
    }
}

// Quotes inside the text are doubled, as SQL requires: it's becomes 'it''s'. The copy is needed
// because replace changes the string it is called on.
QString sqlText(const QString& text) { return QLatin1Char('\'') + QString(text).replace('\'', "''") + '\''; }

// The same rows as the store writes, as one script for the shell.
QString floorScript(const QString& schema)
{
    QString sql;
    QTextStream out(&sql);
    out << "PRAGMA foreign_keys=ON;\nPRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\n"
        << schema
        << "INSERT INTO user_table VALUES (1, 'u', NULL, 0, 0, 0, 'false', '2024-01-01 00:00:00', 'DEFAULT', 0);\n"
        << "BEGIN;\n";
    // The root row has 100 in all three id columns. For the folders below it, folder_id is the
    // parent (100) and child_folder_id is their own id.
    out << "INSERT INTO syncfolder_folder_table (name, root_folder_id, folder_id, child_folder_id, creation_date, "
           "owner) "
           "VALUES ('Root', 100, 100, 100, '', 1);\n";
    qint64 documentId = 1000000;
    for (int f = 0; f < folderCount; ++f) {
        const int folderId = 10000 + f;
        out << "INSERT INTO syncfolder_folder_table (name, root_folder_id, folder_id, child_folder_id, "
               "creation_date, owner) VALUES ("
            << sqlText(QStringLiteral("folder %1").arg(f)) << ", 100, 100, " << folderId
            << ", '2024-03-04 05:06:07:008', 1);\n";
        for (int i = 0; i < filesPerFolder; ++i) {
            out << "INSERT INTO syncfolder_document_table (owner, name, root_folder_id, folder_id, document_id, size, "
                   "modified_date, checksum, main_checksum) VALUES (1, "
                << sqlText(QStringLiteral("file %1.txt").arg(i)) << ", 100, " << folderId << ", " << documentId++
                << ", " << 1000 + i << ", '" << modified
                << "', '0123456789abcdef0123456789abcdef', '0123456789abcdef0123456789abcdef');\n";
        }
    }
    // All 101001 folder and document inserts share this one commit. Without the transaction SQLite
    // would commit after every statement, and the floor would measure commits instead of inserts.
    out << "COMMIT;\n";
    return sql;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    // HOME and the test mode are set before the first use of sqManager, so that a path derived
    // from either resolves below the temporary directory and not in the user's own home.
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });

    sqManager* db = sqManager::getInstance();
    if (!db->openDB())
        return 1;
    // The profile and the user row both use id 1, the owner that the floor script writes too.
    CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));
    DBFacade::insertIntoTable(QStringLiteral("user_table"),
        { 1, QStringLiteral("u"), QVariant(), 0, 0, 0, QStringLiteral("false"), QStringLiteral("2024-01-01 00:00:00"),
            QStringLiteral("DEFAULT"), 0 });

    QElapsedTimer timer;
    auto original = std::make_unique<Snapshot>(QStringLiteral("/tmp/Root"), QString(), QStringLiteral("Root"));
    original->setFolderId(QStringLiteral("100"));
    buildTree(original.get());

    timer.start();
    SnapshotEntryManager::storeEntryTree(original->getRoot());
    const qint64 storeMs = timer.elapsed();

    // The floor script inserts 1001 folder rows (1000 and Root) and 100000 document rows, so the
    // same figures here show that both sides did equal work.
    QSqlQuery check(db->database());
    check.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM syncfolder_folder_table), "
                              "(SELECT COUNT(*) FROM syncfolder_document_table)"));
    check.next();
    std::printf("stored rows: %d folders, %d documents\n", check.value(0).toInt(), check.value(1).toInt());
    // Dropping the query releases its statement, so no open read is left while the load is timed.
    check = QSqlQuery();

    // A second snapshot with the same folder id starts without the tree built above, so the
    // entries counted below come from the load.
    Snapshot loaded(QStringLiteral("/tmp/Root"), QString(), QStringLiteral("Root"));
    loaded.setFolderId(QStringLiteral("100"));
    timer.restart();
    SnapshotEntry* root = loaded.getRoot();
    // The root has to be loaded first, because the loop takes its folders from the root's
    // children; each folder is then loaded on its own.
    SnapshotEntryManager::loadSnapshotEntry(root);
    long long files = 0;
    for (int i = 0; i < root->getChildCount(); ++i) {
        SnapshotEntryManager::loadSnapshotEntry(root->getChild(i));
        files += root->getChild(i)->getChildCount();
    }
    const qint64 loadMs = timer.elapsed();
    std::printf("loaded: %d folders, %lld files\n", root->getChildCount(), files);

    timer.restart();
    // The tree was kept until now so that its release is timed apart from the store and the load.
    original.reset();
    const qint64 freeMs = timer.elapsed();

    // The floor: the shell running the same inserts on a fresh file with the same schema and settings.
    QSqlQuery schemaQuery(db->database());
    // SQLite reserves names starting with sqlite_ and refuses to create them, and automatic
    // indexes have no SQL text, so both are left out of the replayed schema.
    schemaQuery.exec(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%'"));
    QString schema;
    while (schemaQuery.next())
        schema += schemaQuery.value(0).toString() + QStringLiteral(";\n");
    schemaQuery = QSqlQuery();
    const QString scriptPath = home.filePath(QStringLiteral("floor.sql"));
    QFile script(scriptPath);
    if (!script.open(QIODevice::WriteOnly))
        return 1;
    script.write(floorScript(schema).toUtf8());
    script.close();
    QProcess shell;
    shell.setStandardInputFile(scriptPath);
    // The script is already on disk, so the floor covers the shell's start, its parsing and the
    // inserts, but not the building of the text.
    timer.restart();
    shell.start(QStringLiteral("sqlite3"), { home.filePath(QStringLiteral("floor.db")) });
    // The wait ends after ten minutes; it also returns false when the shell could not be started.
    if (!shell.waitForFinished(600000) || shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed: %s\n", shell.readAllStandardError().constData());
        return 1;
    }
    const qint64 floorMs = timer.elapsed();

    std::printf("store 100000 files in 1000 folders: %lld ms\n", storeMs);
    std::printf("lazy load folder by folder:         %lld ms\n", loadMs);
    std::printf("free the stored tree:               %lld ms\n", freeMs);
    std::printf("sqlite3 shell floor (same rows):    %lld ms\n", floorMs);
    // A floor of 0 ms prints 0.00 instead of dividing by zero; a store of 1500 ms over a floor of
    // 500 ms prints 3.00.
    std::printf("store / floor ratio:                %.2f\n", floorMs > 0 ? double(storeMs) / double(floorMs) : 0.0);
    db->closeDB();
    return 0;
}
