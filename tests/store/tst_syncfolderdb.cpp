/*
 * Drives SyncFolderDBFacade and checks its effect with plain SQL on syncfolder_table and
 * favorite_table. The helpers build SyncFolder objects in memory; insertInSFTable stores one and
 * gives it its database id, by which column and favoriteColumn then read single values. Before
 * each test function and data row, init resets the database with accounts 1 and 2 and logs in
 * account 1, so the tests do not depend on each other. The login in CloudProfile is shared state
 * that the facade obeys: secondAccountUntouched shows that another account's rows are neither
 * found nor changed.
 */
#include "core/cloudprofile.h"
#include "store/databaseutility.h"
#include "store/dbfacade.h"
#include "store/snapshot.h"
#include "store/sqmanager.h"
#include "store/syncfolderdbfacade.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

using Folder = std::unique_ptr<SyncFolder>;

// Changes the account for the facade calls that follow, until the next logIn or init. The owner
// passed to insertInSFTable is a separate argument.
void logIn(const QString& owner) { CloudProfile::getInstance()->setProperty(CloudProfile::userid, owner); }

// Gives the first column of the first row, with values bound to the placeholders in order. A
// statement that fails and one that returns no row both give a null QVariant.
QVariant scalar(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(sqManager::getInstance()->database());
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(0);
}

// The table name is joined into the text because SQL placeholders stand for values, not for names.
// toInt turns a null QVariant into 0.
int count(const QString& table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

// The name goes into the statement as text, so it can also be an expression, as in
// secondAccountUntouched, which joins several columns into one value.
QVariant column(int id, const QString& name)
{
    return scalar(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM syncfolder_table WHERE id = ?"), { id });
}

// Finds the row by the sync folder's id and not by the favourite id, so it can still be read after
// updateFavoriteIdInSFTable has changed the latter.
QVariant favoriteColumn(int id, const QString& name)
{
    return scalar(
        QStringLiteral("SELECT ") + name + QStringLiteral(" FROM favorite_table WHERE syncfolder_id = ?"), { id });
}

// Active unless told otherwise, with folder id 900 and a fixed creation time, so the values to
// expect in the row are known beforehand. The database id is set only by a successful
// insertInSFTable.
Folder folder(const QString& name, const QString& local, SyncFolder::FolderType type = SyncFolder::NormalFolder,
    bool inactivated = false)
{
    Folder f(new SyncFolder(local, QStringLiteral("quilm://") + name));
    f->setName(name);
    f->setFolderType(type);
    f->setInactivated(inactivated);
    f->getSnapshot()->setFolderId(QStringLiteral("900"));
    f->getSnapshot()->setCreated(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    return f;
}

// Unlike folder, this sets no folder id in the snapshot. The web share id follows from the
// favourite id: 7 gives ws-7. An empty favoriteId is accepted here and makes a favourite that
// insertInSFTable refuses.
Folder favorite(const QString& name, const QString& local, const QString& favoriteId)
{
    Folder f(new SyncFolder(local, QStringLiteral("Favorites://") + name, favoriteId, SyncFolder::CreateFavorite));
    f->setName(name);
    f->setInactivated(false);
    f->setFavoriteSharingUser(QStringLiteral("sharer"));
    f->setWebShareId(QStringLiteral("ws-") + favoriteId);
    f->getSnapshot()->setCreated(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    return f;
}

// Deletes the folders a facade call handed out, also when a comparison fails.
struct Loaded {
    // Owned by this object, so a copy of Loaded would delete the same folders twice.
    QList<SyncFolder*> list;
    ~Loaded() { qDeleteAll(list); }
};

// Keeps the order of the list, since the order is what the callers compare.
QStringList names(const QList<SyncFolder*>& folders)
{
    QStringList list;
    for (SyncFolder* f : folders)
        list << f->getName();
    return list;
}

}

class TestSyncFolderDB : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        qInstallMessageHandler(testsupport::collectMessages);
    }
    // Puts back Qt's own message handler, so that later messages are printed again and not
    // collected.
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }
    // Qt Test calls this before each test function and again for each data row. The log is emptied
    // last, so that messages from the reset and the login do not count as those of the test.
    void init()
    {
        QVERIFY(testsupport::resetDatabase({ 1, 2 }));
        logIn(QStringLiteral("1"));
        testsupport::takeLog();
    }

    void insertRules()
    {
        Folder normal = folder(QStringLiteral("Docs"), QStringLiteral("/home/u/Docs"));
        QVERIFY(SyncFolderDBFacade::insertInSFTable(normal.get(), QStringLiteral("1")));
        // The insert writes the new row's id into the object, and the lookups below depend on it.
        QVERIFY(normal->getDBId() > 0);
        QCOMPARE(column(normal->getDBId(), QStringLiteral("local_path")).toString(), QStringLiteral("/home/u/Docs"));
        QCOMPARE(column(normal->getDBId(), QStringLiteral("folder_id")).toString(), QStringLiteral("900"));
        // Null stands for a folder that has not synchronized yet; rowMapping shows how it is read
        // back.
        QCOMPARE(column(normal->getDBId(), QStringLiteral("last_run")), QVariant(QVariant::String));
        // A normal folder gets no favourite row. The next insert shows that a favourite gets one
        // in the same call.
        QCOMPARE(count(QStringLiteral("favorite_table")), 0);

        Folder fav = favorite(QStringLiteral("Shared"), QStringLiteral("/home/u/Shared"), QStringLiteral("44"));
        QVERIFY(SyncFolderDBFacade::insertInSFTable(fav.get(), QStringLiteral("1")));
        QCOMPARE(favoriteColumn(fav->getDBId(), QStringLiteral("favorite_id")).toString(), QStringLiteral("44"));
        QCOMPARE(
            favoriteColumn(fav->getDBId(), QStringLiteral("sharing_user_id")).toString(), QStringLiteral("sharer"));

        // A favourite without a favourite id is refused as a whole: the object keeps the id -1,
        // and the row count at the end shows that no folder row was left behind.
        Folder noId = favorite(QStringLiteral("NoId"), QStringLiteral("/home/u/NoId"), QString());
        QVERIFY(!SyncFolderDBFacade::insertInSFTable(noId.get(), QStringLiteral("1")));
        QCOMPARE(noId->getDBId(), -1);

        // One row per local path, owner and type.
        Folder twin = folder(QStringLiteral("Twin"), QStringLiteral("/home/u/Docs"));
        // Name and cloud path differ from those of the first folder, so it is the local path that
        // collides.
        QVERIFY(!SyncFolderDBFacade::insertInSFTable(twin.get(), QStringLiteral("1")));
        QCOMPARE(twin->getDBId(), -1);
        Folder otherType
            = folder(QStringLiteral("Root"), QStringLiteral("/home/u/Docs"), SyncFolder::VellumoRootFolder);
        QVERIFY(SyncFolderDBFacade::insertInSFTable(otherType.get(), QStringLiteral("1")));
        Folder otherOwner = folder(QStringLiteral("Docs"), QStringLiteral("/home/u/Docs"));
        // Account 1 is still logged in here; the owner argument decides whose row this becomes.
        QVERIFY(SyncFolderDBFacade::insertInSFTable(otherOwner.get(), QStringLiteral("2")));
        // Docs, Shared, Root and the Docs of account 2. The refused NoId and Twin have left
        // nothing.
        QCOMPARE(count(QStringLiteral("syncfolder_table")), 4);
    }

    void loadSortedWithFavoriteData()
    {
        Folder beta = folder(QStringLiteral("beta"), QStringLiteral("/b"));
        Folder alphaOff = folder(QStringLiteral("Alpha"), QStringLiteral("/a"), SyncFolder::NormalFolder, true);
        Folder alpha2 = folder(QStringLiteral("alpha2"), QStringLiteral("/a2"));
        Folder root = folder(QStringLiteral("zroot"), QStringLiteral("/r"), SyncFolder::VellumoRootFolder, true);
        Folder fav = favorite(QStringLiteral("Mid"), QStringLiteral("/m"), QStringLiteral("7"));
        fav->setFavoriteType(SyncFolder::ReadFavorite);
        // Stored in an order that differs from the expected one, so the result cannot come from
        // the order of insertion.
        for (SyncFolder* f : { beta.get(), alphaOff.get(), alpha2.get(), root.get(), fav.get() })
            QVERIFY(SyncFolderDBFacade::insertInSFTable(f, QStringLiteral("1")));

        const Loaded owned { SyncFolderDBFacade::getAllSFInSFTable(QStringLiteral("1")) };
        const QList<SyncFolder*>& loaded = owned.list;
        // zroot leads as the root folder, although it is inactivated and last by name. The active
        // folders follow without regard to case, where a comparison by character code would put
        // Mid before alpha2. Alpha, first by name, comes last because it is inactivated. The
        // parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(names(loaded), (QStringList { "zroot", "alpha2", "beta", "Mid", "Alpha" }));
        SyncFolder* mid = loaded.at(3);
        QCOMPARE(mid->getFavoriteId(), QStringLiteral("7"));
        QCOMPARE(mid->getWebShareId(), QStringLiteral("ws-7"));
        QCOMPARE(mid->getFavoriteSharingUser(), QStringLiteral("sharer"));
        QCOMPARE(mid->getFavoriteType(), SyncFolder::ReadFavorite);
        // The test never set a mode on this folder, yet a read favourite is expected to load as
        // download only.
        QCOMPARE(mid->getFolderMode(), SyncFolder::DownloadMode);
        // The number counts the inactivated folders too.
        QVERIFY(testsupport::takeLog().contains(QStringLiteral("getFoldersFromDB complete: 5")));
    }

    void rowMapping_data()
    {
        QTest::addColumn<QVariant>("folderId");
        QTest::addColumn<QVariant>("lastRun");
        QTest::addColumn<QString>("expectedFolderId");
        QTest::addColumn<QString>("expectedLastSync");
        // A null of type string, which is bound as SQL NULL.
        const QVariant null(QVariant::String);
        // The rows pair up two columns that are read independently. Both -1 and NULL mean no
        // folder id; NULL, an empty text and an impossible date mean no last run. 2024-13-45
        // 99:00:00 has month 13 and hour 99, so it cannot be parsed and the folder counts as never
        // synchronized.
        QTest::newRow("-1, never") << QVariant("-1") << null << QString() << QString();
        QTest::newRow("NULL, empty") << null << QVariant("") << QString() << QString();
        QTest::newRow("id, unparsable") << QVariant(77) << QVariant("2024-13-45 99:00:00") << "77" << QString();
        QTest::newRow("id, time") << QVariant(78) << QVariant("2024-01-02 03:04:05") << "78"
                                  << "2024-01-02 03:04:05";
    }
    void rowMapping()
    {
        QFETCH(QVariant, folderId);
        QFETCH(QVariant, lastRun);
        QFETCH(QString, expectedFolderId);
        QFETCH(QString, expectedLastSync);
        // Written without insertInSFTable, to put texts into the row that a SyncFolder object
        // would not produce. Values and column names pair up by position: the leading 1 is the
        // owner, the 0 and 1 after the cloud path are method and mode, and "TRUE" goes to
        // inactivated. A change to one list needs the same change in the other.
        QVERIFY(DBFacade::insertIntoTable(SyncFolderDBFacade::tableName,
            { 1, QStringLiteral("Row"), QStringLiteral("/row"), QStringLiteral("quilm://Row"), 0, 1, folderId,
                QStringLiteral("2023-05-06 07:08:09"), 0, lastRun, QStringLiteral("TRUE"), QStringLiteral("true") },
            QStringLiteral("owner, name, local_path, cloud_path, folder_method, folder_mode, folder_id, created, "
                           "folder_type, last_run, inactivated, encrypted")));
        testsupport::takeLog();
        const Loaded owned { SyncFolderDBFacade::getAllSFInSFTable(QStringLiteral("1")) };
        const QList<SyncFolder*>& loaded = owned.list;
        QCOMPARE(loaded.size(), 1);
        SyncFolder* f = loaded.first();
        QCOMPARE(f->getSnapshot()->getFolderId(), expectedFolderId);
        QCOMPARE(f->getLastSyncTime(), expectedLastSync);
        QCOMPARE(f->hasSynchronized(), !expectedLastSync.isEmpty());
        // The line is expected only when a time was really set, so it has to be absent for the
        // first three data rows.
        const bool logged = testsupport::takeLog().filter(QStringLiteral("Set last sync time: ")).size() == 1;
        QCOMPARE(logged, !expectedLastSync.isEmpty());
        QCOMPARE(f->getSnapshot()->getCreated(), QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9)));
        // The row holds 0 for this method and 1 for the mode below, so the numbers behind the two
        // enums are part of the stored format.
        QCOMPARE(f->getFolderMethod(), SyncFolder::ScheduledMethod);
        QCOMPARE(f->getFolderMode(), SyncFolder::DownloadMode);
        QVERIFY(!f->isInactivated()); // only the exact text "true" counts
        QVERIFY(f->Encrypt());
        // The insert gave no value for compression, and it loads as off.
        QVERIFY(!f->Compress());
    }

    // Calls the comparator without the database. The expected order shows its ranking: the root
    // folder type counts before activity, as the inactivated root is first, and activity counts
    // before name, as the inactivated Alpha is last.
    void sortOrder()
    {
        Folder beta = folder(QStringLiteral("beta"), QStringLiteral("/b"));
        Folder alphaOff = folder(QStringLiteral("Alpha"), QStringLiteral("/a"), SyncFolder::NormalFolder, true);
        Folder alpha2 = folder(QStringLiteral("alpha2"), QStringLiteral("/a2"));
        Folder root = folder(QStringLiteral("root"), QStringLiteral("/r"), SyncFolder::VellumoRootFolder, true);
        QList<SyncFolder*> list { beta.get(), alphaOff.get(), alpha2.get(), root.get() };
        std::sort(list.begin(), list.end(), DatabaseUtility::LessThanSort);
        QCOMPARE(names(list), (QStringList { "root", "alpha2", "beta", "Alpha" }));
    }

    void updateWholeFolder()
    {
        Folder unstored = folder(QStringLiteral("New"), QStringLiteral("/new"));
        // The folder was never inserted, so there is no row to update and the call has to report
        // that.
        QVERIFY(!SyncFolderDBFacade::updateSyncFolder(unstored.get(), QString()));

        Folder normal = folder(QStringLiteral("Docs"), QStringLiteral("/docs"));
        QVERIFY(SyncFolderDBFacade::insertInSFTable(normal.get(), QStringLiteral("1")));
        normal->setName(QStringLiteral("Renamed"));
        normal->setLastSyncTime(QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)));
        // The second argument is a new local path; an empty one means that the folder is not being
        // moved.
        QVERIFY(SyncFolderDBFacade::updateSyncFolder(normal.get(), QString()));
        QCOMPARE(column(normal->getDBId(), QStringLiteral("name")).toString(), QStringLiteral("Renamed"));
        QCOMPARE(
            column(normal->getDBId(), QStringLiteral("last_run")).toString(), QStringLiteral("2024-02-03 04:05:06"));
        QVERIFY(SyncFolderDBFacade::updateSyncFolder(normal.get(), QStringLiteral("/moved")));
        QCOMPARE(column(normal->getDBId(), QStringLiteral("local_path")).toString(), QStringLiteral("/moved"));
        // The new path goes to the row only. The object still holds the old one, so whoever moves
        // a folder has to update the object separately.
        QCOMPARE(normal->getPath(), QStringLiteral("/docs"));

        Folder fav = favorite(QStringLiteral("Shared"), QStringLiteral("/shared"), QStringLiteral("5"));
        QVERIFY(SyncFolderDBFacade::insertInSFTable(fav.get(), QStringLiteral("1")));
        fav->setWebShareId(QStringLiteral("ws-new"));
        // One call covers both tables: the web share id is kept in the favourite row, not in the
        // folder row.
        QVERIFY(SyncFolderDBFacade::updateSyncFolder(fav.get(), QString()));
        QCOMPARE(favoriteColumn(fav->getDBId(), QStringLiteral("webshare_id")).toString(), QStringLiteral("ws-new"));
        // A DELETE returns no row, so scalar gives null after running it. The folder row is still
        // there, and the update below must fail for want of the favourite row alone.
        QVERIFY(scalar(QStringLiteral("DELETE FROM favorite_table")).isNull());
        QVERIFY(!SyncFolderDBFacade::updateSyncFolder(fav.get(), QString()));
    }

    // Puts each update method through the same steps, from one table of cases. The folder is a
    // favourite because that has a row in both tables, so one object serves all cases. They run in
    // order on the same rows, and each one leaves its change behind for the next.
    void singlePropertyUpdates()
    {
        Folder fav = favorite(QStringLiteral("Shared"), QStringLiteral("/shared"), QStringLiteral("5"));
        QVERIFY(SyncFolderDBFacade::insertInSFTable(fav.get(), QStringLiteral("1")));
        const int id = fav->getDBId();
        const QDateTime when(QDate(2020, 1, 1), QTime(1, 2, 3));
        // One update method: how to call it, how to read back what it wrote and what must be there
        // after a call that succeeds.
        struct Case {
            const char* name;
            std::function<bool(int)> run; // with the folder's id, or -1
            // Queries the database on each call, so the same function gives the value before and
            // after an update.
            std::function<QVariant()> stored;
            QVariant expected;
            // Left null where no refused argument is tried; the loop tests for that before calling
            // it.
            std::function<bool()> guarded; // valid id, refused arguments
        };
        const QString five = QStringLiteral("5");
        // The lambdas capture by value. Where a reader adds toString or toInt, it gives the stored
        // value the type of the expected one, so that the == in the loop compares like with like.
        const QList<Case> cases {
            { "name", [](int i) { return SyncFolderDBFacade::updateNameInSFTable(i, QStringLiteral("N")); },
                [=] { return column(id, QStringLiteral("name")); }, QStringLiteral("N"), nullptr },
            { "folder id", [](int i) { return SyncFolderDBFacade::updateFolderIdInSFTable(i, QStringLiteral("31")); },
                [=] { return column(id, QStringLiteral("folder_id")).toString(); }, QStringLiteral("31"),
                [=] { return SyncFolderDBFacade::updateFolderIdInSFTable(id, QString()); } },
            { "local path", [](int i) { return SyncFolderDBFacade::updateLocalPathInSFTable(i, QStringLiteral("/l")); },
                [=] { return column(id, QStringLiteral("local_path")); }, QStringLiteral("/l"), nullptr },
            { "cloud path",
                [](int i) { return SyncFolderDBFacade::updateCloudPathInSFTable(i, QStringLiteral("x://c")); },
                [=] { return column(id, QStringLiteral("cloud_path")); }, QStringLiteral("x://c"),
                [=] { return SyncFolderDBFacade::updateCloudPathInSFTable(id, QString()); } },
            { "created", [=](int i) { return SyncFolderDBFacade::updateCreatedIdInSFTable(i, when); },
                [=] { return column(id, QStringLiteral("created")); }, QStringLiteral("2020-01-01 01:02:03"),
                [=] { return SyncFolderDBFacade::updateCreatedIdInSFTable(id, QDateTime()); } },
            { "flags", [](int i) { return SyncFolderDBFacade::updateSpecialFlagsInSFTable(i, true, true); },
                [=] { return column(id, QStringLiteral("encrypted")); }, QStringLiteral("true"), nullptr },
            { "inactivated", [](int i) { return SyncFolderDBFacade::updateInactivatedInSFTable(i, true); },
                [=] { return column(id, QStringLiteral("inactivated")); }, QStringLiteral("true"), nullptr },
            { "mode", [](int i) { return SyncFolderDBFacade::updateFolderModeInSFTable(i, 0); },
                [=] { return column(id, QStringLiteral("folder_mode")).toInt(); }, 0,
                [=] { return SyncFolderDBFacade::updateFolderModeInSFTable(id, -1); } },
            { "method", [](int i) { return SyncFolderDBFacade::updateFolderMethodInSFTable(i, 0); },
                [=] { return column(id, QStringLiteral("folder_method")).toInt(); }, 0,
                [=] { return SyncFolderDBFacade::updateFolderMethodInSFTable(id, -1); } },
            { "type", [](int i) { return SyncFolderDBFacade::updateFolderTypeIdInSFTable(i, 1); },
                [=] { return column(id, QStringLiteral("folder_type")).toInt(); }, 1,
                [=] { return SyncFolderDBFacade::updateFolderTypeIdInSFTable(id, -1); } },
            { "favourite type", [=](int i) { return SyncFolderDBFacade::updateFavoriteTypeInFavTable(five, 0, i); },
                [=] { return favoriteColumn(id, QStringLiteral("favorite_type")).toInt(); }, 0,
                [=] { return SyncFolderDBFacade::updateFavoriteTypeInFavTable(five, -1, id); } },
            { "sharing user",
                [=](int i) {
                    // The favourite id is right while the folder id i varies, so a refusal of -1
                    // or id + 100 is due to the folder id.
                    return SyncFolderDBFacade::updateFavoriteShareUsernameInFavTable(five, QStringLiteral("s2"), i);
                },
                [=] { return favoriteColumn(id, QStringLiteral("sharing_username")); }, QStringLiteral("s2"),
                [=] { return SyncFolderDBFacade::updateFavoriteShareUsernameInFavTable(five, QString(), id); } },
            { "web share",
                [=](int i) {
                    return SyncFolderDBFacade::updateFavoriteWebshareIdInFavTable(five, QStringLiteral("w2"), i);
                },
                [=] { return favoriteColumn(id, QStringLiteral("webshare_id")); }, QStringLiteral("w2"),
                [=] {
                    // Here the key is empty and the value is valid, the other way round from the
                    // sharing user case.
                    return SyncFolderDBFacade::updateFavoriteWebshareIdInFavTable(QString(), QStringLiteral("w"), id);
                } },
            // Last: it re-keys the favourite row the three above select by.
            { "favourite id",
                [](int i) { return SyncFolderDBFacade::updateFavoriteIdInSFTable(i, QStringLiteral("6")); },
                [=] { return favoriteColumn(id, QStringLiteral("favorite_id")).toString(); }, QStringLiteral("6"),
                [=] { return SyncFolderDBFacade::updateFavoriteIdInSFTable(id, QString()); } },
        };
        for (const Case& c : cases) {
            // Taken before the refused calls, because a call can return false and still have
            // written something.
            const QVariant before = c.stored();
            QVERIFY2(!c.run(-1), c.name);
            // init left the tables without folders and only one has been stored since, so id + 100
            // names no row. An update that matches nothing has to return false, not count as done.
            QVERIFY2(!c.run(id + 100), c.name);
            QVERIFY2(c.stored() == before, c.name);
            if (c.guarded) {
                QVERIFY2(!c.guarded(), c.name);
                QVERIFY2(c.stored() == before, c.name);
            }
            // The accepted call comes last, after the refused ones have been shown to leave the
            // old value in place.
            QVERIFY2(c.run(id), c.name);
            // The message names the case and the value found, since the line number is the same
            // for all cases.
            QVERIFY2(c.stored() == c.expected, qPrintable(QString::fromLatin1(c.name) + " " + c.stored().toString()));
        }
        // The web-share update selects by both keys.
        QVERIFY(!SyncFolderDBFacade::updateFavoriteWebshareIdInFavTable(QStringLiteral("5"), QStringLiteral("w3"), id));
        // The last case changed the favourite id to 6. The old id 5 therefore finds no row even
        // with the right folder id, and w2 from the web share case stays.
        QCOMPARE(favoriteColumn(id, QStringLiteral("webshare_id")).toString(), QStringLiteral("w2"));
    }

    void deleteCascades()
    {
        Folder fav = favorite(QStringLiteral("Shared"), QStringLiteral("/shared"), QStringLiteral("5"));
        QVERIFY(SyncFolderDBFacade::insertInSFTable(fav.get(), QStringLiteral("1")));
        // -1 is the id of a folder that was never stored.
        QVERIFY(!SyncFolderDBFacade::deleteSFInDb(-1));
        QVERIFY(SyncFolderDBFacade::deleteSFInDb(fav->getDBId()));
        QCOMPARE(count(QStringLiteral("syncfolder_table")), 0);
        // The single call with the folder's id has removed the favourite row as well.
        QCOMPARE(count(QStringLiteral("favorite_table")), 0);
    }

    // Stores a favourite for account 2, tries to reach it as account 1 through the lookups,
    // updates and delete of the facade, then compares both of its rows with their state at the
    // start.
    void secondAccountUntouched()
    {
        logIn(QStringLiteral("2"));
        Folder theirs = favorite(QStringLiteral("Theirs"), QStringLiteral("/same"), QStringLiteral("5"));
        QVERIFY(SyncFolderDBFacade::insertInSFTable(theirs.get(), QStringLiteral("2")));
        const int id = theirs->getDBId();
        // Joins the columns into one text, so that a change in one of them shows in a single
        // comparison. In SQL, joining a NULL makes the whole result NULL, hence the ifnull around
        // folder_id, which this favourite was not given.
        const QString rowBefore = column(id,
            QStringLiteral("name || local_path || cloud_path || folder_mode || "
                           "folder_method || folder_type || inactivated || encrypted || "
                           "created || ifnull(folder_id, '')"))
                                      .toString();
        const QString favBefore = favoriteColumn(id,
            QStringLiteral("favorite_id || favorite_type || sharing_username || "
                           "webshare_id"))
                                      .toString();

        // From here on account 1 uses the id, paths and keys of a row that exists but belongs to
        // account 2. The refusals must therefore come from the owner, not from a row that cannot
        // be found.
        logIn(QStringLiteral("1"));
        QVERIFY(SyncFolderDBFacade::getAllSFInSFTable(QStringLiteral("1")).isEmpty());
        QVERIFY(!SyncFolderDBFacade::getFolderFromFavoritePath(QStringLiteral("Favorites://Theirs")));
        QVERIFY(!SyncFolderDBFacade::favoriteFolderHasLocalPath(QStringLiteral("5")));
        // The object carries the database id of a stored row, which is not enough when that row
        // belongs to another account.
        QVERIFY(!SyncFolderDBFacade::loadSFFromFavTable(theirs.get()));
        QVERIFY(!SyncFolderDBFacade::insertInFavoriteTable(theirs.get()));
        QVERIFY(!SyncFolderDBFacade::updateSyncFolder(theirs.get(), QStringLiteral("/mine")));
        // singlePropertyUpdates shows that this method and the ones down to the web share id
        // succeed for the account that owns the row.
        QVERIFY(!SyncFolderDBFacade::updateNameInSFTable(id, QStringLiteral("x")));
        QVERIFY(!SyncFolderDBFacade::updateFolderIdInSFTable(id, QStringLiteral("1")));
        QVERIFY(!SyncFolderDBFacade::updateLocalPathInSFTable(id, QStringLiteral("/x")));
        QVERIFY(!SyncFolderDBFacade::updateCloudPathInSFTable(id, QStringLiteral("x://x")));
        QVERIFY(!SyncFolderDBFacade::updateCreatedIdInSFTable(id, QDateTime::currentDateTime()));
        QVERIFY(!SyncFolderDBFacade::updateSpecialFlagsInSFTable(id, true, false));
        QVERIFY(!SyncFolderDBFacade::updateInactivatedInSFTable(id, true));
        QVERIFY(!SyncFolderDBFacade::updateFolderModeInSFTable(id, 0));
        QVERIFY(!SyncFolderDBFacade::updateFolderMethodInSFTable(id, 0));
        QVERIFY(!SyncFolderDBFacade::updateFolderTypeIdInSFTable(id, 0));
        QVERIFY(!SyncFolderDBFacade::updateFavoriteIdInSFTable(id, QStringLiteral("9")));
        QVERIFY(!SyncFolderDBFacade::updateFavoriteTypeInFavTable(QStringLiteral("5"), 0, id));
        QVERIFY(
            !SyncFolderDBFacade::updateFavoriteShareUsernameInFavTable(QStringLiteral("5"), QStringLiteral("x"), id));
        QVERIFY(!SyncFolderDBFacade::updateFavoriteWebshareIdInFavTable(QStringLiteral("5"), QStringLiteral("x"), id));
        QVERIFY(!SyncFolderDBFacade::deleteSFInDb(id));

        // The same local path and type is free for this account.
        Folder mine = folder(QStringLiteral("Mine"), QStringLiteral("/same"));
        QVERIFY(SyncFolderDBFacade::insertInSFTable(mine.get(), QStringLiteral("1")));
        // Asked again now that account 1 has a folder with the same local path, which must not
        // lead to the other account's favourite.
        QVERIFY(SyncFolderDBFacade::getFolderFromFavoritePath(QStringLiteral("Favorites://Theirs")) == nullptr);

        // The expression has to list the same columns in the same order as the one used for
        // rowBefore, or the texts differ without any change in the row.
        QCOMPARE(column(id,
                     QStringLiteral("name || local_path || cloud_path || folder_mode || folder_method || "
                                    "folder_type || inactivated || encrypted || created || ifnull(folder_id, '')"))
                     .toString(),
            rowBefore);
        QCOMPARE(favoriteColumn(id, QStringLiteral("favorite_id || favorite_type || sharing_username || webshare_id"))
                     .toString(),
            favBefore);
        // Back as the owner, the same lookups succeed. This shows that the empty results above
        // came from the login and not from a wrong path or id.
        logIn(QStringLiteral("2"));
        // The caller owns the folder that is handed out, so the unique_ptr deletes it, also when a
        // check below fails.
        std::unique_ptr<SyncFolder> found(
            SyncFolderDBFacade::getFolderFromFavoritePath(QStringLiteral("Favorites://Theirs")));
        QVERIFY(found);
        QCOMPARE(found->getDBId(), id);
        QVERIFY(SyncFolderDBFacade::favoriteFolderHasLocalPath(QStringLiteral("5")));
    }

private:
    // Removes its directory when the test object is destroyed, so as a member it lasts for all the
    // tests that use the isolated home.
    QTemporaryDir m_home;
};

// These tests need an event loop at most and no windows, so the main function without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestSyncFolderDB)
#include "tst_syncfolderdb.moc"
