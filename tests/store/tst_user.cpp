/*
 * Pins down how a User behaves in memory and how it survives a trip through its row in user_table,
 * then how it owns, orders and lays out its folders. Each test case builds its own User, and those
 * that use the store call resetDatabase before the first insert, so no case needs rows left by
 * another. The stored row is keyed by user id 5, which is also written into the SQL of the
 * helpers; id 6 serves as the id without a row. initTestCase has to succeed first, because it
 * moves the home directory into m_home.
 */
#include "store/databaseutility.h"
#include "store/dbfacade.h"
#include "store/sqmanager.h"
#include "store/user.h"
#include "store/userdbfacade.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

using Folder = std::unique_ptr<SyncFolder>;

// Both paths are derived from the name unless local is given, so two folders of one name are equal
// in name and in both paths, while passing local makes only the local path collide. The caller
// owns the result: it calls release() when a User is to take the folder over and keeps the pointer
// otherwise.
Folder folder(const QString& name, bool inactivated = false, SyncFolder::FolderType type = SyncFolder::NormalFolder,
    const QString& local = QString())
{
    Folder f(
        new SyncFolder(local.isEmpty() ? QStringLiteral("/home/u/") + name : local, QStringLiteral("quilm://") + name));
    f->setName(name);
    f->setInactivated(inactivated);
    f->setFolderType(type);
    return f;
}

QStringList names(const User& user)
{
    QStringList list;
    for (SyncFolder* f : user.getFolders())
        list << f->getName();
    return list;
}

// In SQL a NULL operand makes the whole || result NULL, which would read as an empty string here,
// just like a missing row. An expected value such as "0,,0" therefore also shows that the hour
// column holds empty text and not NULL.
QString storedSchedule()
{
    QSqlQuery query(QStringLiteral("SELECT schedule_daily || ',' || schedule_time_index || ',' || schedule_day_index "
                                   "FROM user_table WHERE user_id = 5"),
        sqManager::getInstance()->database());
    return query.next() ? query.value(0).toString() : QString();
}

// Writes to the row directly, past the setters of User, so a test can plant values of the wrong
// range or type. A failing QVERIFY leaves only this helper: the failure is recorded, but the
// calling test runs on.
void setColumn(const QString& column, const QVariant& value)
{
    QVERIFY(DBFacade::updateTable(UserDBFacade::tableName, { { column, value } }, QStringLiteral("user_id = 5")));
}

}

class TestUser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(testsupport::isolateHome(m_home)); }

    void defaults()
    {
        User user;
        QVERIFY(user.schedulerIsDaily());
        QCOMPARE(user.getSchedulerTime(), QTime(0, 0));
        QVERIFY(user.useScheduler());
        QCOMPARE(user.getSpeedlimitType(), QStringLiteral("MAX"));
        QCOMPARE(user.getCustomSpeed(), 250);
        QVERIFY(!user.hasSynchronized());
        QVERIFY(!user.hasUnfinishedSync());
        QCOMPARE(user.getFolderCount(), 0);
        QCOMPARE(user.getPreferredWindowSize(), QSize(-1, -1));
        // A size with a zero side is ignored as a whole: 800 by 0 leaves both values at -1.
        user.setPreferredWindowSize(800, 0);
        QCOMPARE(user.getPreferredWindowSize(), QSize(-1, -1));

        // The call itself marks the user as synchronized, even when the date is null.
        user.setLastRun(QDateTime());
        QVERIFY(user.hasSynchronized());
        user.setLastRun(QDateTime(QDate(2024, 1, 1), QTime(1, 0)));
        user.setDeviceName(QStringLiteral("box"));
        user.setSpeedlimitType(QStringLiteral("CUSTOM"));
        user.setCustomSpeed(7);
        // The reset clears the synchronized mark but keeps the date of the last run, so afterwards
        // the two no longer go together. Name and speed settings return to the values checked at
        // the top.
        user.resetUser();
        QVERIFY(!user.hasSynchronized());
        QCOMPARE(user.getLastRun(), QDateTime(QDate(2024, 1, 1), QTime(1, 0)));
        QVERIFY(user.getDeviceName().isEmpty());
        QCOMPARE(user.getSpeedlimitType(), QStringLiteral("MAX"));
        QCOMPARE(user.getCustomSpeed(), 250);
    }

    // Mode 0 is daily, while 1 and 4 are both weekly. Only that distinction is stored: mode 4
    // comes back as 1.
    void scheduler_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("day");
        QTest::addColumn<bool>("daily");
        QTest::addColumn<int>("dayRead");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("stored");
        // Day -1 is turned into 0, both in memory and in the row.
        QTest::newRow("daily") << 0 << 14 << -1 << true << 0 << QTime(14, 0) << "0,14,0";
        QTest::newRow("weekly") << 1 << 9 << 3 << false << 3 << QTime(9, 0) << "1,9,3";
        QTest::newRow("weekly, other kind") << 4 << 22 << 6 << false << 6 << QTime(22, 0) << "1,22,6";
        // QTime covers hours 0 to 23, so hour 24 yields an invalid time and is stored as empty
        // text.
        QTest::newRow("hour 24") << 0 << 24 << 0 << true << 0 << QTime() << "0,,0";
    }
    void scheduler()
    {
        QFETCH(int, mode);
        QFETCH(int, hour);
        QFETCH(int, day);
        QFETCH(bool, daily);
        QFETCH(int, dayRead);
        QFETCH(QTime, time);
        QFETCH(QString, stored);
        User user;
        user.setScheduler(mode, hour, day);
        QCOMPARE(user.schedulerIsDaily(), daily);
        QCOMPARE(user.getSchedulerDay(), dayRead);
        QCOMPARE(user.getSchedulerTime(), time);

        // Through user_table and back.
        QVERIFY(testsupport::resetDatabase({}));
        QVERIFY(UserDBFacade::insertInUserTable(&user, QStringLiteral("5")));
        QCOMPARE(storedSchedule(), stored);
        User loaded;
        QVERIFY(UserDBFacade::getUserFromtable(&loaded, QStringLiteral("5")));
        QCOMPARE(loaded.schedulerIsDaily(), daily);
        QCOMPARE(loaded.getSchedulerDay(), dayRead);
        // For hour 24 the kind, the day and the stored text are fixed by the checks above; the
        // reloaded hour is left open.
        if (time.isValid())
            QCOMPARE(loaded.getSchedulerTime(), time);
    }

    void userRow()
    {
        QVERIFY(testsupport::resetDatabase({}));
        User user;
        user.setUsername(QStringLiteral("ann"));
        // The apostrophe would end a string literal if the name were pasted unescaped into an SQL
        // statement.
        user.setDeviceName(QStringLiteral("Ann's box"));
        user.setUseScheduler(false);
        user.setSpeedlimitType(QStringLiteral("CUSTOM"));
        user.setCustomSpeed(640);
        user.setCreationTime(QDateTime(QDate(2022, 2, 2), QTime(2, 2, 2)));
        QVERIFY(UserDBFacade::insertInUserTable(&user, QStringLiteral("5")));
        user.setDeviceName(QStringLiteral("second"));
        // An insert never replaces an existing row: the name read back further down is "Ann's
        // box", not "second".
        QVERIFY(!UserDBFacade::insertInUserTable(&user, QStringLiteral("5")));
        QVERIFY(!UserDBFacade::updateUserInTable(&user, QStringLiteral("6")));
        QVERIFY(!UserDBFacade::insertInUserTable(nullptr, QStringLiteral("6")));

        User loaded;
        // The name is not taken from the row, so "kept" has to outlast both the failed load and
        // the successful one.
        loaded.setUsername(QStringLiteral("kept"));
        QVERIFY(!UserDBFacade::getUserFromtable(&loaded, QStringLiteral("6")));
        QCOMPARE(loaded.getDeviceName(), QString());
        QVERIFY(UserDBFacade::getUserFromtable(&loaded, QStringLiteral("5")));
        QCOMPARE(loaded.getUsername(), QStringLiteral("kept"));
        QCOMPARE(loaded.getDeviceName(), QStringLiteral("Ann's box"));
        QVERIFY(!loaded.useScheduler());
        QCOMPARE(loaded.getSpeedlimitType(), QStringLiteral("CUSTOM"));
        QCOMPARE(loaded.getCustomSpeed(), 640);
        QCOMPARE(loaded.getCreationTime(), QDateTime(QDate(2022, 2, 2), QTime(2, 2, 2)));
        QVERIFY(UserDBFacade::updateUserInTable(&loaded, QStringLiteral("5")));
        // The second update writes the same values again and must still report success, so true
        // does not mean that something changed.
        QVERIFY(UserDBFacade::updateUserInTable(&loaded, QStringLiteral("5")));

        // A new User has the scheduler switched on, so the false below must come from this column:
        // upper-case text does not count as true.
        setColumn(QStringLiteral("use_scheduler"), QStringLiteral("TRUE"));
        User upper;
        QVERIFY(UserDBFacade::getUserFromtable(&upper, QStringLiteral("5")));
        QVERIFY(!upper.useScheduler());

        // A record without the schedule columns leaves all three at -1.
        QSqlQuery query(QStringLiteral("SELECT devicename, custom_speed FROM user_table WHERE user_id = 5"),
            sqManager::getInstance()->database());
        QVERIFY(query.next());
        User partial;
        DatabaseUtility::rowToUser(&partial, query.record());
        // Mode -1 is not 0 and so is not daily, and an hour of -1 gives an invalid QTime.
        QVERIFY(!partial.schedulerIsDaily());
        QCOMPARE(partial.getSchedulerTime(), QTime());
        QCOMPARE(partial.getSchedulerDay(), -1);

        QVERIFY(!UserDBFacade::deleteUserFromTable(QString()));
        QVERIFY(UserDBFacade::deleteUserFromTable(QStringLiteral("5")));
    }

    // Speeds from 1 to 99999 load unchanged. The rows test both ends and one step beyond each, and
    // show that anything else, NULL and text included, becomes the default of 250.
    void customSpeed_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("loaded");
        QTest::newRow("0") << QVariant(0) << 250;
        QTest::newRow("-5") << QVariant(-5) << 250;
        QTest::newRow("100000") << QVariant(100000) << 250;
        QTest::newRow("NULL") << QVariant(QVariant::Int) << 250;
        QTest::newRow("text") << QVariant(QStringLiteral("fast")) << 250;
        QTest::newRow("1") << QVariant(1) << 1;
        QTest::newRow("99999") << QVariant(99999) << 99999;
    }
    void customSpeed()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, loaded);
        QVERIFY(testsupport::resetDatabase({}));
        User user;
        QVERIFY(UserDBFacade::insertInUserTable(&user, QStringLiteral("5")));
        setColumn(QStringLiteral("custom_speed"), stored);
        User back;
        // 3 is a valid speed other than the default, so a result of 250 proves that loading
        // replaced the value and did not just leave it alone.
        back.setCustomSpeed(3);
        QVERIFY(UserDBFacade::getUserFromtable(&back, QStringLiteral("5")));
        QCOMPARE(back.getCustomSpeed(), loaded);
    }

    void folderList()
    {
        User user;
        SyncFolder* alpha = folder(QStringLiteral("Alpha")).release();
        // addFolder returns the number of folders held before the call, not the place in the
        // sorted list: "zz root" gets 3 and is nevertheless listed first.
        QCOMPARE(user.addFolder(folder(QStringLiteral("beta")).release()), 0);
        QCOMPARE(user.addFolder(alpha), 1);
        QCOMPARE(user.addFolder(folder(QStringLiteral("aardvark"), true).release()), 2);
        QCOMPARE(user.addFolder(folder(QStringLiteral("zz root"), true, SyncFolder::VellumoRootFolder).release()), 3);
        // The root folder leads although it is inactive and last by name. Active folders follow by
        // name, and the inactive one comes last even though "aardvark" would sort before the
        // others.
        QCOMPARE(names(user), (QStringList { "zz root", "Alpha", "beta", "aardvark" }));

        // A folder equal in name and paths is refused with 0, the same number the first successful
        // add returned, so only the unchanged count shows the refusal. The caller still owns it,
        // hence get() and not release().
        Folder twin = folder(QStringLiteral("beta"));
        QCOMPARE(user.addFolder(twin.get()), 0);
        QCOMPARE(user.getFolderCount(), 4);
        // Sharing only the local path with "beta" is no duplicate, so this folder is accepted.
        QCOMPARE(user.addFolder(
                     folder(QStringLiteral("gamma"), false, SyncFolder::NormalFolder, QStringLiteral("/home/u/beta"))
                         .release()),
            4);
        QCOMPARE(user.getFolderCount(), 5);
        QCOMPARE(user.getActiveFolderCount(), 3);
        QCOMPARE(user.getInactiveFolderCount(), 2);

        // The list now holds indexes 0 to 4. Lookups on either side give null, and removals there
        // do nothing.
        QCOMPARE(user.getFolder(-1), nullptr);
        QCOMPARE(user.getFolder(5), nullptr);
        user.removeFolder(-1);
        user.removeFolder(5);
        QCOMPARE(user.getFolderCount(), 5);
        // removeFolder takes the folder off the list without deleting it, so the pointer has to be
        // caught first or the object would leak.
        const Folder removed(user.getFolder(0));
        user.removeFolder(0);
        QCOMPARE(user.getFolder(0), alpha);
    }

    // The user deletes the folders it still lists when it goes; one removed before is the caller's again.
    void ownsListedFolders()
    {
        // A QPointer becomes null when its object is deleted, so the checks after the scope can
        // tell freed folders from living ones without touching freed memory.
        QPointer<SyncFolder> listed = folder(QStringLiteral("listed")).release();
        QPointer<SyncFolder> removed = folder(QStringLiteral("removed")).release();
        // Equal to the listed folder and therefore not taken over. Had the user kept it, this
        // unique_ptr would delete it a second time.
        Folder refused = folder(QStringLiteral("listed"));
        {
            User user;
            user.addFolder(listed);
            user.addFolderAtPos(removed, 0);
            QCOMPARE(user.addFolder(refused.get()), 0);
            user.removeFolder(user.getFolders().indexOf(removed));
        }
        QVERIFY(listed.isNull());
        QVERIFY(!removed.isNull());
        delete removed.data();
    }

    void favoriteLookup()
    {
        User user;
        auto* noId = new SyncFolder(
            QStringLiteral("/a"), QStringLiteral("Favorites://a"), QString(), SyncFolder::ReadFavorite);
        auto* fav = new SyncFolder(
            QStringLiteral("/b"), QStringLiteral("Favorites://b"), QStringLiteral("8"), SyncFolder::ReadFavorite);
        Utility::Favorite followed;
        followed.id = QStringLiteral("9");
        followed.name = QStringLiteral("c");
        auto* tile = new SyncFolder(followed);
        // From here on the user owns the three folders; the pointers serve only to compare
        // identities.
        for (SyncFolder* f : { noId, fav, tile })
            user.addFolder(f);
        // The folder without an id must not be found by asking for an empty one.
        QCOMPARE(user.getFavoriteFolder(QString()), nullptr);
        QCOMPARE(user.getFavoriteFolder(QStringLiteral("8")), fav);
        // A folder built from a Utility::Favorite is not found by its id and counts among the
        // folders, not the favorites. It is number 0 there although it was added third.
        QCOMPARE(user.getFavoriteFolder(QStringLiteral("9")), nullptr);
        QCOMPARE(user.getFolderFavoriteCount(), 2);
        QCOMPARE(user.getFolderFolderCount(), 1);
        QCOMPARE(user.getFolderFolder(0), tile);
        QCOMPARE(user.getFolderFolder(1), nullptr);
    }

    // Rows are count / 6 rounded up, but at least 1, and columns are the count capped at 6. So 12
    // folders fill two rows exactly and the 13th opens a third.
    void grid_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::newRow("0") << 0 << 1 << 0;
        QTest::newRow("1") << 1 << 1 << 1;
        QTest::newRow("6") << 6 << 1 << 6;
        QTest::newRow("7") << 7 << 2 << 6;
        QTest::newRow("11") << 11 << 2 << 6;
        QTest::newRow("12") << 12 << 2 << 6;
        QTest::newRow("13") << 13 << 3 << 6;
    }
    void grid()
    {
        QFETCH(int, count);
        QFETCH(int, rows);
        QFETCH(int, columns);
        User user;
        // Two-digit names keep the order by name equal to the order of adding; without the padding
        // "f10" would sort before "f2".
        for (int i = 0; i < count; ++i)
            user.addFolder(folder(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'))).release());
        QCOMPARE(user.getRowCount(), rows);
        QCOMPARE(user.getColumnCount(), columns);
        for (int i = 0; i < count; ++i) {
            SyncFolder* f = user.getFolder(i);
            // Folder 8, for example, sits in row 1, column 2, and the lookup by cell must lead
            // back to it.
            QCOMPARE(user.getFolderRow(f), i / 6);
            QCOMPARE(user.getFolderColumn(f), i % 6);
            QCOMPARE(user.getFolder(i / 6, i % 6), f);
        }
        // This row lies past the last one for every count. With 6 folders it is row 2, so the next
        // check adds row 1, the first empty one.
        QCOMPARE(user.getFolder(count / 6 + 1, 0), nullptr);
        if (count <= 6)
            QCOMPARE(user.getFolder(1, 0), nullptr);
        Folder stranger = folder(QStringLiteral("stranger"));
        // Only the column reveals an unlisted folder, as row 0 is also a real row. These are the
        // values C++ gives for index -1: -1 / 6 is 0 and -1 % 6 is -1.
        QCOMPARE(user.getFolderRow(stranger.get()), 0);
        QCOMPARE(user.getFolderColumn(stranger.get()), -1);
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestUser)
#include "tst_user.moc"
