/*
 * Checks that the tree of snapshot entries in memory and its folder and document rows stay in
 * step. The tests change the tree through SnapshotEntryManager or the tables through the facades,
 * then count rows by SQL or load a second Snapshot with the same folder id and compare the two
 * trees as text. All of them share the database, the current account and the message log, which
 * init() puts into a known state. It also stores the root folder, id 100, so the folder counts
 * include the root's own row.
 */
#include "core/cloudprofile.h"
#include "store/databaseutility.h"
#include "store/dbfacade.h"
#include "store/dbmanager.h"
#include "store/documentdbfacade.h"
#include "store/folderdbfacade.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/sqmanager.h"
#include "tests/common/testsupport.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using testsupport::collectMessages;
using testsupport::isolateHome;
using testsupport::takeLog;

namespace {

// Returns the first column of the first row. A statement that fails and one that finds nothing
// both give an invalid value, which count() turns into 0. The values are bound to the question
// marks in order.
QVariant scalar(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(sqManager::getInstance()->database());
    query.prepare(sql);
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(0);
}

// The default condition "1" holds for every row. Table and condition become part of the SQL text,
// and only the values are bound.
int count(const QString& table, const QString& condition = QStringLiteral("1"), const QVariantList& values = {})
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + condition, values)
        .toInt();
}

const QString folders = QStringLiteral("syncfolder_folder_table");
const QString documents = QStringLiteral("syncfolder_document_table");

// The account is shared state that the entry manager uses when it writes and loads rows, so a
// change here affects the calls that follow, not rows already stored.
void setOwner(const QString& owner) { CloudProfile::getInstance()->setProperty(CloudProfile::userid, owner); }

// Makes the object only: it is neither among the parent's children nor in the tables until the
// caller adds it. A folder's checksum is what its row keeps as creation_date.
SnapshotEntry* folder(SnapshotEntry* parent, const QString& name, const QString& id)
{
    auto* entry = new SnapshotEntry(parent, name, name);
    entry->setVellumoFolderId(id);
    entry->setChecksum(QStringLiteral("2024-05-06 07:08:09:010"));
    return entry;
}

// Like folder(), this only makes the object. The folder id is copied from the parent at this
// moment, so the parent needs its id first. Local and cloud size and date are set alike, because a
// document row has one size and one date for both; otherwise a reloaded file would not match the
// live one.
SnapshotEntry* file(SnapshotEntry* parent, const QString& name, const QString& id, long long size = 10)
{
    auto* entry = new SnapshotEntry(parent, name, size, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    entry->setVellumoDocumentId(id);
    entry->setVellumoFolderId(parent ? parent->getVellumoFolderId() : QString());
    entry->setVellumoSize(size);
    entry->setVellumoModified(entry->getModified());
    entry->setChecksum(QStringLiteral("md5-%1").arg(id));
    return entry;
}

// A line per entry, children in name order, so that trees built in different orders compare equal.
QString describe(SnapshotEntry* entry, int depth = 0)
{
    QString text;
    QList<SnapshotEntry*> children;
    for (int i = 0; i < entry->getChildCount(); ++i)
        children << entry->getChild(i);
    // The sort gives equal names no fixed order, so trees compared this way need distinct names
    // within a folder.
    std::sort(children.begin(), children.end(),
        [](SnapshotEntry* a, SnapshotEntry* b) { return a->getName() < b->getName(); });
    for (SnapshotEntry* child : children) {
        text += QString(depth * 2, QLatin1Char(' '));
        if (child->isFile()) {
            // One call: a chained arg() would fill a "%1" inside a name with the next value.
            text += QStringLiteral("file %1 size=%2 cloud=%3/%4/%5 doc=%6 folder=%7 md5=%8 first=%9 mod=%10\n")
                        .arg(child->getName(), QString::number(child->getSize()), child->getVellumoName(),
                            QString::number(child->getVellumoSize()), child->getVellumoModified().toString(Qt::ISODate),
                            child->getVellumoDocumentId(), child->getVellumoFolderId(), child->getChecksum(),
                            child->getFirstStreamChecksum(), child->getModified().toString(Qt::ISODate));
        } else {
            text += QStringLiteral("folder %1 id=%2 c=%3\n")
                        .arg(child->getName(), child->getVellumoFolderId(), child->getChecksum());
            text += describe(child, depth + 1);
        }
    }
    return text;
}

// Loads an entry before looping over its children, since the load is what creates them. Folders
// loaded earlier are still descended into, so this can also finish a tree that is only partly
// loaded.
void loadAll(SnapshotEntry* entry)
{
    SnapshotEntryManager::loadSnapshotEntry(entry);
    for (int i = 0; i < entry->getChildCount(); ++i)
        if (!entry->getChild(i)->isFile())
            loadAll(entry->getChild(i));
}

} // namespace

// Qt Test calls init() and cleanup() around each test and each of its data rows, so a test starts
// without the rows and entries of the one before.
class TestSnapshotMirror : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(isolateHome(m_home));
        qInstallMessageHandler(collectMessages);
    }

    void init()
    {
        // Account 1 owns the tree under test; account 2 exists so that tests can store foreign
        // rows that the foreign key accepts.
        QVERIFY(testsupport::resetDatabase({ 1, 2 }));
        // Set anew each time, as a test may leave another account behind:
        // failedStatementIsLoggedWithThePath() ends with 77.
        setOwner(QStringLiteral("1"));
        m_snapshot = std::make_unique<Snapshot>(QStringLiteral("/home/u/Docs"), QString(), QStringLiteral("Docs"));
        m_snapshot->setFolderId(QStringLiteral("100"));
        // Stores the root's row before any test adds children below it. The entry already has id
        // 100, so this call inserts the row without changing the id.
        SnapshotEntryManager::updateSnapshotEntry(m_snapshot->getRoot(), QStringLiteral("100"));
        takeLog();
    }

    // Frees the tree, and with it the entries that the test added to it.
    void cleanup() { m_snapshot.reset(); }

    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void rowForms()
    {
        SnapshotEntry* root = m_snapshot->getRoot();
        // The root's row names itself as its parent. A load that asks for the rows with parent 100
        // therefore meets the root too and has to leave it out.
        QCOMPARE(scalar(QStringLiteral("SELECT folder_id FROM syncfolder_folder_table WHERE child_folder_id = 100"))
                     .toString(),
            QStringLiteral("100"));

        // Names go in and come out verbatim.
        SnapshotEntry* a = folder(root, QStringLiteral("a&amp;b"), QStringLiteral("101"));
        SnapshotEntryManager::addChildToParent(root, a);
        SnapshotEntry* f = file(a, QStringLiteral("x&amp;y.txt"), QStringLiteral("500"));
        f->setFirstStreamChecksum(QStringLiteral("first"));
        SnapshotEntryManager::addChildToParent(a, f);
        // Never uploaded: appended, no row.
        SnapshotEntry* local = new SnapshotEntry(a, QStringLiteral("local.txt"), 3, QDateTime());
        SnapshotEntryManager::addChildToParent(a, local);
        QCOMPARE(a->getChildCount(), 2);
        // The facade called directly also refuses a file without a document id and reports this by
        // returning false.
        QVERIFY(!DocumentDBFacade::insertDocInDocumentTable(local, QStringLiteral("1")));
        QCOMPARE(count(documents), 1);

        // A second snapshot with the same folder id starts without children, so what it shows
        // after loading comes from the rows and not from the live objects.
        Snapshot reloaded(QStringLiteral("/home/u/Docs"), QString(), QStringLiteral("Docs"));
        reloaded.setFolderId(QStringLiteral("100"));
        SnapshotEntryManager::loadSnapshotEntry(reloaded.getRoot());
        QCOMPARE(reloaded.getRoot()->getChildCount(), 1); // not the root's own row
        SnapshotEntry* loadedFolder = reloaded.getRoot()->getChild(0);
        QCOMPARE(loadedFolder->getName(), QStringLiteral("a&amp;b"));
        QCOMPARE(loadedFolder->getFavoriteHref(), QStringLiteral("a&amp;b"));
        // A load goes one level deep: the folder now exists, but its own children are read only
        // when it is loaded itself.
        QVERIFY(!loadedFolder->isDbLoaded());
        SnapshotEntryManager::loadSnapshotEntry(loadedFolder);
        QCOMPARE(loadedFolder->getChildCount(), 1);
        SnapshotEntry* loadedFile = loadedFolder->getChild(0);
        QCOMPARE(loadedFile->getName(), QStringLiteral("x&amp;y.txt"));
        QCOMPARE(loadedFile->getVellumoName(), QStringLiteral("x&amp;y.txt"));
        QCOMPARE(loadedFile->getFirstStreamChecksum(), QStringLiteral("first"));
        QCOMPARE(loadedFile->getVellumoModified(), f->getModified());

        // Loading twice reads once.
        QVERIFY(DBFacade::insertIntoTable(documents,
            { 1, QStringLiteral("late.txt"), 100, 101, 501, QStringLiteral("notanumber"), QStringLiteral("garbage"),
                QStringLiteral("c"), QStringLiteral("c") }));
        // The folder is already marked as loaded, so the row added behind its back is not read. A
        // second read would give two children.
        SnapshotEntryManager::loadSnapshotEntry(loadedFolder);
        QCOMPARE(loadedFolder->getChildCount(), 1);
        // A bad size reads as 0, a bad date as null.
        QSqlQuery q
            = DBFacade::selectFromTable(documents, QStringLiteral("*"), QStringLiteral("document_id = ?"), { 501 });
        QVERIFY(q.next());
        // The entry is made without a parent, so the test owns it and has to free it.
        std::unique_ptr<SnapshotEntry> odd(DatabaseUtility::rowDocToSnapshotEntry(nullptr, q.record()));
        QCOMPARE(odd->getSize(), 0LL);
        QVERIFY(!odd->getModified().isValid());
    }

    // A folder made during a run holds live children before its rows are ever read: the load adds only the rows
    // that are not among them, so no file or folder gets a stored twin.
    void loadBesideLiveChildren()
    {
        SnapshotEntry* root = m_snapshot->getRoot();
        SnapshotEntry* a = folder(root, QStringLiteral("a"), QStringLiteral("101"));
        SnapshotEntryManager::addChildToParent(root, a);
        SnapshotEntryManager::addChildToParent(a, file(a, QStringLiteral("live.txt"), QStringLiteral("500")));
        SnapshotEntryManager::addChildToParent(a, folder(a, QStringLiteral("sub"), QStringLiteral("102")));
        // A row the live tree does not hold (stored by an earlier run).
        SnapshotEntry* other = file(a, QStringLiteral("other.txt"), QStringLiteral("501"));
        // Stores the row through the facade alone and then deletes the object, which leaves a row
        // without a live entry.
        QVERIFY(DocumentDBFacade::insertDocInDocumentTable(other, QStringLiteral("1")));
        delete other;
        QVERIFY(!a->isDbLoaded());
        // The table holds three rows below a: 500, 501 and 102. Two of them match live children,
        // so only other.txt is added and the folder ends with three children, not five.
        SnapshotEntryManager::loadSnapshotEntry(a);
        QStringList names;
        for (int i = 0; i < a->getChildCount(); ++i)
            names << a->getChild(i)->getName();
        names.sort();
        QCOMPARE(names, QStringList({ "live.txt", "other.txt", "sub" }));
    }

    void deletedRowsAreSkippedAndPurged()
    {
        QVERIFY(DBManager::clearAllDeleted()); // nothing marked: succeeds, removes nothing
        SnapshotEntry* root = m_snapshot->getRoot();
        SnapshotEntryManager::addChildToParent(root, folder(root, QStringLiteral("gone"), QStringLiteral("101")));
        SnapshotEntryManager::addChildToParent(root, folder(root, QStringLiteral("kept"), QStringLiteral("102")));
        // The root, gone and kept.
        QCOMPARE(count(folders), 3);
        // A date in this column marks the row as deleted. Loading passes over such a row, but it
        // stays in the table until clearAllDeleted() removes it.
        QVERIFY(DBFacade::updateTable(folders, { { QStringLiteral("deleted"), QStringLiteral("2024-01-01 00:00:00") } },
            QStringLiteral("child_folder_id = ?"), { 101 }));
        // An entry outside any Snapshot can be loaded as well; its folder id is enough to find the
        // rows.
        SnapshotEntry fresh(nullptr, QString(), QStringLiteral("Docs"));
        fresh.setVellumoFolderId(QStringLiteral("100"));
        SnapshotEntryManager::loadSnapshotEntry(&fresh);
        QCOMPARE(fresh.getChildCount(), 1);
        QCOMPARE(fresh.getChild(0)->getName(), QStringLiteral("kept"));
        QVERIFY(DBManager::clearAllDeleted());
        QCOMPARE(count(folders), 2);
    }

    void documentFacade()
    {
        SnapshotEntry* root = m_snapshot->getRoot();
        SnapshotEntry* f = file(root, QStringLiteral("f.txt"), QStringLiteral("500"));
        SnapshotEntryManager::addChildToParent(root, f);

        // No new id, or the current one: the key stays.
        f->setSize(42);
        // The row is found by the entry's current id. The second argument is the id it should have
        // afterwards, where an empty one means no change.
        QVERIFY(DocumentDBFacade::updateDocumentInTable(f, QString()));
        QVERIFY(DocumentDBFacade::updateDocumentInTable(f, QStringLiteral("500")));
        QCOMPARE(
            scalar(QStringLiteral("SELECT size FROM syncfolder_document_table WHERE document_id = 500")).toInt(), 42);
        // A new id: found by the old one, carries the new one.
        QVERIFY(DocumentDBFacade::updateDocumentInTable(f, QStringLiteral("600")));
        QCOMPARE(count(documents, QStringLiteral("document_id = 600")), 1);
        QCOMPARE(count(documents), 1);
        // The facade re-keyed only the row. The entry has to follow, or later calls would still
        // look for document 500.
        f->setVellumoDocumentId(QStringLiteral("600"));

        // Every row of that name in that folder goes, whatever its id.
        QVERIFY(DBFacade::insertIntoTable(
            documents, { 1, QStringLiteral("f.txt"), 100, 100, 601, 1, QString(), QString(), QString() }));
        // This one shares the folder but not the name. Of the three rows now present, 600, 601 and
        // 602, it is the one that must survive the removal.
        QVERIFY(DBFacade::insertIntoTable(
            documents, { 1, QStringLiteral("other.txt"), 100, 100, 602, 1, QString(), QString(), QString() }));
        SnapshotEntryManager::removeChildFromParent(root, f);
        QCOMPARE(root->getChildCount(), 0);
        QCOMPARE(count(documents), 1);

        // Documents of trees without any folder row.
        QVERIFY(DBFacade::insertIntoTable(
            documents, { 2, QStringLiteral("orphan"), 999, QVariant(), 700, 1, QString(), QString(), QString() }));
        // Root 999 has no row in the folder table, so the orphan goes, while other.txt stays
        // because root 100 still has one.
        QVERIFY(DocumentDBFacade::deleteWrongRootInDocTable());
        QCOMPARE(count(documents), 1);
        // Empties both tables for root 100, so that the next orphan is checked against a folder
        // table with no rows at all.
        QVERIFY(DocumentDBFacade::deleteAllInRootDocTable(QStringLiteral("100"), QStringLiteral("1")));
        QVERIFY(FolderDBFacade::deleteAllInRootTable(QStringLiteral("100"), QStringLiteral("1")));
        QVERIFY(DBFacade::insertIntoTable(
            documents, { 2, QStringLiteral("orphan"), 999, QVariant(), 701, 1, QString(), QString(), QString() }));
        // The orphan must also be found when there is no root left to compare with.
        QVERIFY(DocumentDBFacade::deleteWrongRootInDocTable());
        QCOMPARE(count(documents), 0);
    }

    // Follows the ids through a small tree: a (101) holds folder b (102) and file f.txt (500).
    // Giving a new id to a has to change its own row and the rows that name it as their parent.
    void rekeyingAFolder()
    {
        SnapshotEntry* root = m_snapshot->getRoot();
        SnapshotEntry* a = folder(root, QStringLiteral("a"), QStringLiteral("101"));
        SnapshotEntryManager::addChildToParent(root, a);
        SnapshotEntry* b = folder(a, QStringLiteral("b"), QStringLiteral("102"));
        SnapshotEntryManager::addChildToParent(a, b);
        SnapshotEntryManager::addChildToParent(a, file(a, QStringLiteral("f.txt"), QStringLiteral("500")));

        // Renamed and re-keyed: the row keeps its creation date but takes the new key and the current name.
        a->setName(QStringLiteral("renamed"));
        // One call writes the new key and the name set just before, and moves the rows of both
        // children from parent 101 to 201.
        SnapshotEntryManager::updateSnapshotEntry(a, QStringLiteral("201"));
        QCOMPARE(a->getVellumoFolderId(), QStringLiteral("201"));
        QCOMPARE(count(folders,
                     QStringLiteral("child_folder_id = 201 AND name = 'renamed' AND "
                                    "creation_date = '2024-05-06 07:08:09:010'")),
            1);
        QCOMPARE(count(folders, QStringLiteral("child_folder_id = 101")), 0);
        QCOMPARE(count(folders, QStringLiteral("child_folder_id = 102 AND folder_id = 201")), 1);
        QCOMPARE(count(documents, QStringLiteral("document_id = 500 AND folder_id = 201")), 1);

        // An empty id never changes a stored row.
        SnapshotEntryManager::updateSnapshotEntry(a, QString());
        // The root, renamed and b: nothing was added or removed by the empty id.
        QCOMPARE(count(folders), 3);

        // A folder without a row is inserted under its parent.
        SnapshotEntry* c = folder(a, QStringLiteral("c"), QString());
        // Adds the folder in memory only, so the next call finds no row to update and has to
        // insert one. Its parent 201 and root 100 come from its place in the tree.
        a->addChild(c);
        SnapshotEntryManager::updateSnapshotEntry(c, QStringLiteral("103"));
        QCOMPARE(
            count(folders, QStringLiteral("child_folder_id = 103 AND folder_id = 201 AND root_folder_id = 100")), 1);

        // A file with an empty id: columns rewritten, key kept.
        SnapshotEntry* f = a->getChild(1);
        // The children of a are b, f.txt and c in the order they were added, so index 1 is the
        // file.
        f->setSize(77);
        SnapshotEntryManager::updateSnapshotEntry(f, QString());
        QCOMPARE(f->getVellumoFolderId(), QStringLiteral("201")); // moved with its folder
        QCOMPARE(
            scalar(QStringLiteral("SELECT size FROM syncfolder_document_table WHERE document_id = 500")).toInt(), 77);
        // A file without a row is inserted under its new id.
        SnapshotEntry* g = file(a, QStringLiteral("g.txt"), QString());
        // As with c, only memory knows the file yet. It was made after the new id was given to a,
        // so it already carries folder id 201.
        a->addChild(g);
        SnapshotEntryManager::updateSnapshotEntry(g, QStringLiteral("501"));
        QCOMPARE(g->getVellumoDocumentId(), QStringLiteral("501"));
        QCOMPARE(count(documents, QStringLiteral("document_id = 501 AND folder_id = 201")), 1);
    }

    // The root's id stands in three columns of its own row, in the parent column of its direct
    // children and in the root column of every row of the tree. All of these must change together,
    // but only for the current account.
    void newRootIdMovesOnlyTheOwnersTree()
    {
        SnapshotEntry* root = m_snapshot->getRoot();
        SnapshotEntry* a = folder(root, QStringLiteral("a"), QStringLiteral("101"));
        SnapshotEntryManager::addChildToParent(root, a);
        SnapshotEntryManager::addChildToParent(a, file(a, QStringLiteral("f.txt"), QStringLiteral("500")));
        SnapshotEntryManager::addChildToParent(root, file(root, QStringLiteral("top.txt"), QStringLiteral("501")));
        // Another account's rows that name the same old root id.
        QVERIFY(DBFacade::insertIntoTable(folders, { QStringLiteral("theirs"), 100, QVariant(), 900, QString(), 2 },
            QStringLiteral("name, root_folder_id, folder_id, child_folder_id, creation_date, owner")));

        // An empty id leaves the root as it is.
        SnapshotEntryManager::updateRootId(root, QString());
        QCOMPARE(root->getVellumoFolderId(), QStringLiteral("100"));

        SnapshotEntryManager::updateRootId(root, QStringLiteral("300"));
        QCOMPARE(root->getVellumoFolderId(), QStringLiteral("300"));
        QCOMPARE(
            count(folders, QStringLiteral("child_folder_id = 300 AND folder_id = 300 AND root_folder_id = 300")), 1);
        QCOMPARE(
            count(folders, QStringLiteral("child_folder_id = 101 AND folder_id = 300 AND root_folder_id = 300")), 1);
        // Both files get the new root id, but only top.txt gets a new parent. f.txt lies in folder
        // 101, whose own id has not changed.
        QCOMPARE(count(documents, QStringLiteral("root_folder_id = 300")), 2);
        QCOMPARE(count(documents, QStringLiteral("document_id = 501 AND folder_id = 300")), 1);
        QCOMPARE(count(folders, QStringLiteral("child_folder_id = 900 AND root_folder_id = 100")), 1);

        // Removing the root touches only this account's rows.
        SnapshotEntryManager::removeRootEntry(a);
        // The call was given folder a and not the root, yet the whole tree is cleared: of the rows
        // for root, a and theirs only the last is left.
        QCOMPARE(count(folders), 1);
        QCOMPARE(count(documents), 0);
        const QStringList log = takeLog();
        // The removal logs its start, its end and the time it took, one line each.
        QVERIFY(
            log.filter(QRegularExpression(QStringLiteral("^removeRootEntry (starting at|ended at|time to delete): ")))
                .size()
            == 3);
    }

    // Another account's rows under this account's root and parent ids never join this account's tree.
    void loadingTakesOnlyTheOwnersRows()
    {
        SnapshotEntry* root = m_snapshot->getRoot();
        SnapshotEntry* a = folder(root, QStringLiteral("a"), QStringLiteral("101"));
        SnapshotEntryManager::addChildToParent(root, a);
        SnapshotEntryManager::addChildToParent(a, file(a, QStringLiteral("f.txt"), QStringLiteral("500")));
        // The columns are named because these rows fill only some of them, and the values must
        // follow the same order.
        const QString folderColumns = QStringLiteral("name, root_folder_id, folder_id, child_folder_id, owner");
        const QString documentColumns = QStringLiteral("owner, name, root_folder_id, folder_id, document_id, size");
        // Puts a foreign folder and file directly below the root, with id 1000, and below a, with
        // id 1001. Both levels are needed, as each folder is loaded by its own parent id.
        for (const QVariant& parent : { QVariant(100), QVariant(101) }) {
            const int id = 900 + parent.toInt();
            QVERIFY(
                DBFacade::insertIntoTable(folders, { QStringLiteral("theirs"), 100, parent, id, 2 }, folderColumns));
            QVERIFY(DBFacade::insertIntoTable(
                documents, { 2, QStringLiteral("theirs.txt"), 100, parent, id, 1 }, documentColumns));
        }
        Snapshot reloaded(QStringLiteral("/home/u/Docs"), QString(), QStringLiteral("Docs"));
        reloaded.setFolderId(QStringLiteral("100"));
        loadAll(reloaded.getRoot());
        // Had a load gone by root and parent id alone, the reloaded tree would show the foreign
        // names as well.
        QCOMPARE(describe(reloaded.getRoot()), describe(root));
    }

    // Storing an id that is already present must change its row in place. Deleting and inserting
    // it again could take the rows that hang below it along.
    void upsertOfAnExistingFolderKeepsItsSubtree()
    {
        SnapshotEntry* root = m_snapshot->getRoot();
        SnapshotEntry* a = folder(root, QStringLiteral("a"), QStringLiteral("101"));
        SnapshotEntryManager::addChildToParent(root, a);
        SnapshotEntry* b = folder(a, QStringLiteral("b"), QStringLiteral("102"));
        SnapshotEntryManager::addChildToParent(a, b);
        SnapshotEntryManager::addChildToParent(b, file(b, QStringLiteral("f.txt"), QStringLiteral("500")));

        // The same folder added again (a second listing of it): its row is updated, nothing below it is lost.
        SnapshotEntry* again = folder(root, QStringLiteral("a2"), QStringLiteral("101"));
        SnapshotEntryManager::addChildToParent(root, again);
        // The root, a and b. The new entry took over the row of 101 and did not add one, although
        // memory now holds two entries with that id.
        QCOMPARE(count(folders), 3);
        QCOMPARE(count(documents), 1);
        QCOMPARE(count(folders, QStringLiteral("child_folder_id = 101 AND name = 'a2'")), 1);
        // So does re-storing the root itself.
        SnapshotEntryManager::updateSnapshotEntry(root, QString());
        // Writes the whole tree again over its existing rows, including both entries with id 101,
        // and the counts still stay the same.
        SnapshotEntryManager::storeEntryTree(root);
        QCOMPARE(count(folders), 3);
        QCOMPARE(count(documents), 1);
    }

    // Starts with four folder rows (root, a, deep, b) and two document rows (f.txt with 5 bytes,
    // g.txt with 7), then removes them step by step. The expected counts build on each other, so
    // the order of the steps matters.
    void removals()
    {
        SnapshotEntry* root = m_snapshot->getRoot();
        SnapshotEntry* a = folder(root, QStringLiteral("a"), QStringLiteral("101"));
        SnapshotEntryManager::addChildToParent(root, a);
        SnapshotEntry* deep = folder(a, QStringLiteral("deep"), QStringLiteral("102"));
        SnapshotEntryManager::addChildToParent(a, deep);
        SnapshotEntry* f = file(deep, QStringLiteral("f.txt"), QStringLiteral("500"), 5);
        SnapshotEntryManager::addChildToParent(deep, f);
        SnapshotEntry* b = folder(root, QStringLiteral("b"), QStringLiteral("103"));
        SnapshotEntryManager::addChildToParent(root, b);
        SnapshotEntry* g = file(root, QStringLiteral("g.txt"), QStringLiteral("501"), 7);
        SnapshotEntryManager::addChildToParent(root, g);
        // The totals are set by hand to match the two files, 5 + 7 = 12 bytes, so that the later
        // subtraction can be checked.
        m_snapshot->setFileCount(2);
        m_snapshot->setByteCount(12);

        // a is being renamed to b: its path now reads "b", the name of its twin. Removal goes by pointer.
        a->setNewName(QStringLiteral("b"));
        SnapshotEntryManager::removeChildEntryFromSnapshot(m_snapshot.get(), a);
        // With a its whole subtree is gone from the tables: root and b remain as folders, and
        // g.txt as the only document.
        QCOMPARE(root->getChildCount(), 2);
        QCOMPARE(root->getChild(0), b);
        QCOMPARE(count(folders), 2);
        QCOMPARE(count(documents), 1);
        QCOMPARE(m_snapshot->getFileCount(), 2LL); // a folder changes no total

        // A single file does lower the totals: 2 - 1 = 1 file and 12 - 7 = 5 bytes.
        SnapshotEntryManager::removeChildEntryFromSnapshot(m_snapshot.get(), g);
        QCOMPARE(root->getChildCount(), 1);
        QCOMPARE(count(documents), 0);
        QCOMPARE(m_snapshot->getFileCount(), 1LL);
        QCOMPARE(m_snapshot->getByteCount(), 5LL);

        // An entry of another tree is left alone.
        SnapshotEntry stranger(nullptr, QString(), QStringLiteral("x"));
        SnapshotEntry* inside = folder(&stranger, QStringLiteral("in"), QStringLiteral("104"));
        stranger.addChild(inside);
        // The real tree gets a folder with the same name and id as the one in the other tree. A
        // removal that searched by path or id would hit this one.
        SnapshotEntryManager::addChildToParent(root, folder(root, QStringLiteral("in"), QStringLiteral("104")));
        QCOMPARE(count(folders, QStringLiteral("child_folder_id = 104")), 1);
        SnapshotEntryManager::removeChildEntryFromSnapshot(m_snapshot.get(), inside);
        QCOMPARE(stranger.getChildCount(), 1);
        // Nor is the root: its row (and with it every row of the tree) stays.
        SnapshotEntryManager::removeChildEntryFromSnapshot(m_snapshot.get(), root);
        QCOMPARE(count(folders, QStringLiteral("child_folder_id = 104")), 1);
        QCOMPARE(root->getChildCount(), 2);
        // The root holds b and in, so index 1 is the folder in.
        SnapshotEntryManager::removeChildEntryFromSnapshot(m_snapshot.get(), root->getChild(1));
        QCOMPARE(root->getChildCount(), 1);

        // removeAllChildrenFromDB: only an entry with children, memory untouched.
        SnapshotEntryManager::removeAllChildrenFromDB(b);
        QCOMPARE(count(folders), 2);
        // The child is in memory only, without a document id or a row. It is there just to make b
        // an entry with children.
        b->addChild(new SnapshotEntry(b, QStringLiteral("x"), 1, QDateTime()));
        SnapshotEntryManager::removeAllChildrenFromDB(b);
        // The row that went is b's own, which leaves the root's. The child in memory is still
        // there.
        QCOMPARE(count(folders), 1);
        QCOMPARE(b->getChildCount(), 1);
    }

    void failedStatementIsLoggedWithThePath()
    {
        SnapshotEntry* root = m_snapshot->getRoot();
        SnapshotEntry* a = folder(root, QStringLiteral("a"), QStringLiteral("101"));
        SnapshotEntryManager::addChildToParent(root, a);
        setOwner(QStringLiteral("77")); // no such account: the foreign key refuses the row
        takeLog();
        SnapshotEntryManager::addChildToParent(a, file(a, QStringLiteral("f.txt"), QStringLiteral("500")));
        // The entry joins the tree even though its row was refused, so the log line is the only
        // sign that tree and tables now differ.
        QCOMPARE(a->getChildCount(), 1);
        QCOMPARE(count(documents), 0);
        // contains() on a string list compares whole lines, so the wording and the path, which
        // starts below the root, must match exactly.
        QVERIFY(takeLog().contains(
            QStringLiteral("SnapshotEntryManager::addChildToParent: the database was not changed for \"a/f.txt\"")));
    }

    void resetEmptiesTreeAndRows()
    {
        SnapshotEntry* root = m_snapshot->getRoot();
        SnapshotEntry* a = folder(root, QStringLiteral("a"), QStringLiteral("101"));
        SnapshotEntryManager::addChildToParent(root, a);
        SnapshotEntryManager::addChildToParent(a, file(a, QStringLiteral("f.txt"), QStringLiteral("500"), 5));
        SnapshotEntryManager::addChildToParent(root, file(root, QStringLiteral("g.jpg"), QStringLiteral("501"), 7));
        // Has no document id and 3 bytes; it is there to show which files the totals take in.
        root->addChild(new SnapshotEntry(root, QStringLiteral("local.txt"), 3, QDateTime()));
        m_snapshot->setFileCategorySize(Utility::Picture, 7);
        m_snapshot->setLastSyncTime(QDateTime::currentDateTime());
        // Set by hand, as the children were added without a load. The reset has to leave this mark
        // alone.
        root->setDbLoaded(true);

        m_snapshot->resetSnapshot();
        // The totals are those of the files that were in the tree, 5 + 7 = 12 bytes. local.txt is
        // left out; with it there would be 3 files and 15 bytes.
        QCOMPARE(m_snapshot->getFileCount(), 2LL);
        QCOMPARE(m_snapshot->getByteCount(), 12LL);
        QCOMPARE(m_snapshot->getFileCategorySize(Utility::Picture), 0LL);
        QCOMPARE(root->getChildCount(), 0);
        QCOMPARE(m_snapshot->getLastSyncTime(), QString());
        // The root still counts as loaded, so the emptied folder is not read again by the next
        // load.
        QVERIFY(root->isDbLoaded());
        QCOMPARE(m_snapshot->getFolderId(), QStringLiteral("100"));
        // The reset removes the root's own row too, although the snapshot keeps its folder id.
        QCOMPARE(count(folders), 0);
        QCOMPARE(count(documents), 0);
    }

    void roundTripOfALargerTree()
    {
        SnapshotEntry* root = m_snapshot->getRoot();
        // Files and folders draw from the same counter, so every id in the tree is different.
        int nextId = 1000;
        // Fills a folder with six files and, above depth 3, with four subfolders that are filled
        // the same way. Entries are added in memory only, so no row is written until
        // storeEntryTree(). The names hold quotes, spaces and ampersands, which have to come back
        // unchanged.
        std::function<void(SnapshotEntry*, int)> grow = [&](SnapshotEntry* parent, int depth) {
            for (int i = 0; i < 6; ++i) {
                const int id = nextId++;
                SnapshotEntry* f
                    = file(parent, QStringLiteral("file %1 'q' %2.txt").arg(depth).arg(i), QString::number(id), id * 3);
                // One file in six gets a first stream checksum, so the tree has files with and
                // without one.
                if (i == 2)
                    f->setFirstStreamChecksum(QStringLiteral("stream"));
                parent->addChild(f);
            }
            // Folders at depth 3 get files but no subfolders, which ends the recursion.
            if (depth == 3)
                return;
            for (int i = 0; i < 4; ++i) {
                SnapshotEntry* sub
                    = folder(parent, QStringLiteral("dir %1.%2 & co").arg(depth).arg(i), QString::number(nextId++));
                parent->addChild(sub);
                grow(sub, depth + 1);
            }
        };
        grow(root, 0);
        // Makes sure that the tree really is large: 85 folders with six files each and 84 folders
        // below the root use 510 + 84 = 594 ids.
        QVERIFY(nextId - 1000 > 300);
        // The name looks like placeholders for arg(). The check below shows that describe() prints
        // it as it is, without which the comparison at the end would prove little for this file.
        const QString percentName = QStringLiteral("50%1 off %10.txt");
        root->addChild(file(root, percentName, QString::number(nextId++), 4));
        QVERIFY(describe(root).contains(QStringLiteral("file ") + percentName + QStringLiteral(" size=")));

        SnapshotEntryManager::storeEntryTree(root);
        // The root and three levels with four times as many folders each, 85 rows.
        QCOMPARE(count(folders), 1 + 4 + 16 + 64);

        Snapshot reloaded(QStringLiteral("/home/u/Docs"), QString(), QStringLiteral("Docs"));
        reloaded.setFolderId(QStringLiteral("100"));
        loadAll(reloaded.getRoot());
        QCOMPARE(describe(reloaded.getRoot()), describe(root));
    }

    void rowsWrittenDuringAWalk_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("document added to a folder still to come") << 0;
        QTest::newRow("folder removed from a folder still to come") << 1;
        QTest::newRow("document renamed in a folder still to come") << 2;
    }

    // A walk reads the stored rows of its sync folder once; a row written while it goes on is read all the same
    // when its folder's turn comes.
    void rowsWrittenDuringAWalk()
    {
        QFETCH(int, change);
        SnapshotEntry* root = m_snapshot->getRoot();
        SnapshotEntry* a = folder(root, QStringLiteral("a"), QStringLiteral("101"));
        root->addChild(a);
        a->addChild(file(a, QStringLiteral("fa.txt"), QStringLiteral("500")));
        SnapshotEntry* b = folder(root, QStringLiteral("b"), QStringLiteral("102"));
        root->addChild(b);
        b->addChild(file(b, QStringLiteral("fb.txt"), QStringLiteral("501")));
        b->addChild(folder(b, QStringLiteral("c"), QStringLiteral("103")));
        SnapshotEntryManager::storeEntryTree(root);

        Snapshot walked(QStringLiteral("/home/u/Docs"), QString(), QStringLiteral("Docs"));
        walked.setFolderId(QStringLiteral("100"));
        // Loading the root and then a puts the walk in the middle: a is done, while b is known but
        // not yet read. Each change below concerns b.
        SnapshotEntryManager::loadSnapshotEntry(walked.getRoot());
        QCOMPARE(walked.getRoot()->getChildCount(), 2);
        SnapshotEntryManager::loadSnapshotEntry(walked.getRoot()->getEntryByFilePath(QStringLiteral("a")));
        // Made with b as its parent only to get the right ids. It never joins b's children, so the
        // test owns it and the live tree keeps its old state.
        const std::unique_ptr<SnapshotEntry> added(file(b, QStringLiteral("new.txt"), QStringLiteral("502")));
        if (change == 0)
            QVERIFY(DocumentDBFacade::insertDocInDocumentTable(added.get(), QStringLiteral("1")));
        else if (change == 1)
            QVERIFY(FolderDBFacade::deleteFolInFolderTable(
                QStringLiteral("103"), QStringLiteral("100"), QStringLiteral("1")));
        else
            QVERIFY(DBFacade::updateTable(documents, { { QStringLiteral("name"), QStringLiteral("renamed.txt") } },
                QStringLiteral("document_id = ?"), { 501 }));
        // Goes on from where the walk stopped: root and a are not read again, b and what lies
        // below it are.
        loadAll(walked.getRoot());

        Snapshot fresh(QStringLiteral("/home/u/Docs"), QString(), QStringLiteral("Docs"));
        fresh.setFolderId(QStringLiteral("100"));
        loadAll(fresh.getRoot());
        // Proves that the change reached the tables. If it had not, the walked tree could match
        // the fresh one without having seen any write.
        QVERIFY(describe(fresh.getRoot()) != describe(root));
        QCOMPARE(describe(walked.getRoot()), describe(fresh.getRoot()));
    }

    // The run's read takes its rows from SQLite itself, a folder's own read through the Qt driver: whatever a row
    // holds (values of any storage class, texts beyond ASCII or with a NUL, NULL beside empty texts), both make the
    // same entries in the same order.
    void runReadAgreesWithFolderReads()
    {
        // Runs the SQL without going through DBFacade, so the facade does not notice the write.
        // The late row below depends on this.
        const auto exec = [](const QString& sql) {
            QSqlQuery query(sqManager::getInstance()->database());
            return query.exec(sql);
        };
        // The placeholders take SQL literals with their own quotes, which lets a row hold NULL, a
        // blob or a number where a text is usual.
        const QString folderRow = QStringLiteral(
            "INSERT INTO syncfolder_folder_table (owner, name, root_folder_id, folder_id, child_folder_id, "
            "creation_date) VALUES (1, %1, 100, %2, %3, %4)");
        const QString documentRow = QStringLiteral(
            "INSERT INTO syncfolder_document_table (owner, name, root_folder_id, folder_id, document_id, size, "
            "modified_date, checksum, main_checksum) VALUES (1, %1, 100, %2, %3, %4, %5, %6, %7)");
        // Parents come before their children: 101 and 102 lie below the root, 103 and 104 below
        // 101, and 105 below 102. The names and dates vary between text, number, blob, NULL and
        // empty text.
        const QStringList folderRows {
            folderRow.arg("'a'", "100", "101", "'2024-05-06 07:08:09:010'"),
            folderRow.arg("'Ünï ☃ 😀'", "100", "102", "20240506.5"),
            folderRow.arg("NULL", "101", "103", "X'00ff'"),
            folderRow.arg("X'4142'", "101", "104", "NULL"),
            folderRow.arg("''", "102", "105", "''"),
        };
        // Sizes come as integer, text, real, blob and as 1e20, which is beyond a 64-bit integer.
        // Dates include a number, an empty text and a month 13, and one name has a NUL character
        // in the middle.
        const QStringList documentRows {
            documentRow.arg(
                "'plain.txt'", "101", "500", "10", "'2024-05-06 07:08:09'", "'0cc175b9c0f1b6a8'", "'0cc175b9c0f1b6a8'"),
            documentRow.arg("'Grüße.txt'", "101", "501", "'12'", "'2024-05-06 07:08:09'", "''", "''"),
            documentRow.arg("'bad size'", "101", "502", "'notanumber'", "'garbage'", "NULL", "'first'"),
            documentRow.arg("'real size'", "101", "503", "12.5", "20240506", "X'6869'", "X''"),
            documentRow.arg("'huge'", "102", "504", "1e20", "NULL", "'x'", "NULL"),
            documentRow.arg("X'41'", "102", "505", "-5", "'2024-13-45 99:99:99'", "'a'", "'a'"),
            documentRow.arg("'a' || char(0) || 'b'", "102", "506", "X'3132'", "''", "'Ä'", "'Ä'"),
            documentRow.arg("'😀.txt'", "103", "507", "0", "'2024-05-06 07:08:09'", "NULL", "''"),
        };
        // Folders are stored before the documents that name them.
        for (const QString& sql : folderRows + documentRows)
            QVERIFY2(exec(sql), qPrintable(sql));

        // Everything an entry holds, children in list order, null texts marked.
        std::function<QString(SnapshotEntry*, int)> shape = [&](SnapshotEntry* entry, int depth) {
            // Sets a null text apart from an empty one, "<null>" against "[]", because a plain
            // comparison of strings treats them as equal.
            const auto text = [](const QString& value) {
                return value.isNull() ? QStringLiteral("<null>") : QLatin1Char('[') + value + QLatin1Char(']');
            };
            QString out;
            for (int i = 0; i < entry->getChildCount(); ++i) {
                SnapshotEntry* child = entry->getChild(i);
                // Unlike describe(), this keeps the order of the children and shows milliseconds,
                // so that a difference in either makes the test fail.
                out += QString(depth * 2, QLatin1Char(' ')) + (child->isFile() ? "file " : "folder ")
                    + text(child->getName()) + " " + text(child->getVellumoName()) + " "
                    + QString::number(child->getSize()) + " " + QString::number(child->getVellumoSize()) + " "
                    + child->getModified().toString(Qt::ISODateWithMs) + " "
                    + child->getVellumoModified().toString(Qt::ISODateWithMs) + " " + text(child->getChecksum()) + " "
                    + text(child->getFirstStreamChecksum()) + " " + text(child->getVellumoDocumentId()) + " "
                    + text(child->getVellumoFolderId()) + " " + text(child->getFavoriteHref()) + "\n";
                if (!child->isFile())
                    out += shape(child, depth + 1);
            }
            return out;
        };
        // A write before each folder's load sends every folder to its own read.
        std::function<void(SnapshotEntry*)> loadByFolder = [&](SnapshotEntry* entry) {
            // No document has the id -1, so nothing is deleted and the call returns false. It
            // still counts as a write, which is all that is wanted here.
            QVERIFY(!DBFacade::deleteFromTable(documents, QStringLiteral("document_id = ?"), { -1 }));
            SnapshotEntryManager::loadSnapshotEntry(entry);
            for (int i = 0; i < entry->getChildCount(); ++i)
                if (!entry->getChild(i)->isFile())
                    loadByFolder(entry->getChild(i));
        };
        Snapshot byFolder(QStringLiteral("/home/u/Docs"), QString(), QStringLiteral("Docs"));
        byFolder.setFolderId(QStringLiteral("100"));
        // This tree is complete before the late row is inserted, so it can serve as the reference.
        loadByFolder(byFolder.getRoot());

        Snapshot inOneRead(QStringLiteral("/home/u/Docs"), QString(), QStringLiteral("Docs"));
        inOneRead.setFolderId(QStringLiteral("100"));
        takeLog();
        // Loading the root with no write in between reads the rows of the whole sync folder, and
        // the folders below are to be served from that read.
        SnapshotEntryManager::loadSnapshotEntry(inOneRead.getRoot());
        // Written past the facade, which therefore counts no write: only rows read with the root's stay unseen.
        QVERIFY(exec(documentRow.arg("'late.txt'", "101", "508", "1", "NULL", "NULL", "NULL")));
        // Folder 101 would show late.txt if it were read on its own, so the comparison at the end
        // also proves that the rows came from the first read.
        loadAll(inOneRead.getRoot());
        // Odd values must not make the shared read complain.
        QCOMPARE(takeLog(), QStringList());

        const QString loaded = shape(byFolder.getRoot(), 0);
        // All 8 documents and 5 folders must be there, or both ways could drop the same row and
        // still agree. The text is printed on failure.
        QVERIFY2(loaded.count(QStringLiteral("file ")) == documentRows.size()
                && loaded.count(QStringLiteral("folder ")) == folderRows.size(),
            qPrintable(loaded));
        QCOMPARE(shape(inOneRead.getRoot(), 0), loaded);
    }

private:
    QTemporaryDir m_home;
    // Made in init() and freed in cleanup(). The entry pointers in the tests point into its tree
    // and are valid no longer than it is.
    std::unique_ptr<Snapshot> m_snapshot;
};

QTEST_GUILESS_MAIN(TestSnapshotMirror)
#include "tst_snapshotmirror.moc"
