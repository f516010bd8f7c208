/*
 * Checks where a login takes its settings from and what happens to the old XML files of a user.
 * loadUserSettings uses the account's row when there is one, otherwise imports the file set with
 * setFilepath, and otherwise stores a new row. Which account is meant depends on the user id in
 * the CloudProfile singleton, so logIn has to run before anything is loaded or stored. init
 * empties the data folder and the database before each case and logs in as account 1; a case that
 * imports again for the same account must reset the database itself, because an existing row would
 * win over the file.
 */
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "store/favoriterejdbmanager.h"
#include "store/sqmanager.h"
#include "store/user.h"
#include "store/usermanager.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"
#include "tests/common/testsupport.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

void logIn(const QString& owner) { CloudProfile::getInstance()->setProperty(CloudProfile::userid, owner); }

// No row and a failed statement both give an invalid QVariant, which toInt() turns into 0.
// Expected counts should therefore be above 0 to prove anything.
QVariant scalar(const QString& sql)
{
    QSqlQuery query(sql, sqManager::getInstance()->database());
    return query.next() ? query.value(0) : QVariant();
}

// The marker keeps a missing file apart from an empty one, so a comparison with expected bytes
// fails clearly when the file is not there.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A user as a login fills it in; it deletes the folders it was given.
struct LoggedIn {
    User user;
};

QStringList names(const User& user)
{
    QStringList list;
    for (SyncFolder* f : user.getFolders())
        list << f->getName();
    return list;
}

}

class TestUserManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // ".xml" inside the data folder's own path: only the file name may be changed to name the companions.
        QVERIFY(testsupport::isolateHome(m_home));
        // The location follows from the home directory, so it may only be asked for after
        // isolateHome has changed it.
        m_data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(m_data.contains(QStringLiteral(".xml")));
    }

    void init()
    {
        // removeRecursively also reports success when the folder does not exist yet, so this holds
        // before the first case too.
        QVERIFY(QDir(m_data).removeRecursively());
        QVERIFY(QDir().mkpath(m_data));
        QVERIFY(testsupport::resetDatabase({}));
        logIn(QStringLiteral("1"));
    }

    void loginDecision()
    {
        {
            LoggedIn first;
            // The flag starts as the opposite of the expected answer, here and in the second
            // login, so a call that never writes it is caught.
            bool missing = false;
            QCOMPARE(UserManager::loadUserSettings(&first.user, &missing), UserManager::LoginSource::FirstLogin);
            QVERIFY(missing);
            QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM user_table WHERE user_id = 1")).toInt(), 1);

            first.user.setDeviceName(QStringLiteral("box"));
            QVERIFY(UserManager::updateUser(&first.user));
            // The folder goes into the store only and never into the list of first.user, so the
            // unique_ptr has to free it. "Docs" in the second login can then come from nowhere but
            // the database.
            std::unique_ptr<SyncFolder> stored(
                new SyncFolder(QStringLiteral("/home/u/Docs"), QStringLiteral("quilm://Docs")));
            stored->setName(QStringLiteral("Docs"));
            QVERIFY(SyncFolderManager::addSyncFolder(stored.get()));
        }
        // A legacy file is not looked at once the account has a row.
        QVERIFY(QFile::copy(
            QStringLiteral(VELLUMO_TEST_DATA "/legacy_user_full.xml"), m_data + QStringLiteral("/ann.xml")));
        LoggedIn again;
        again.user.setFilepath(m_data + QStringLiteral("/ann.xml"));
        bool missing = true;
        QCOMPARE(UserManager::loadUserSettings(&again.user, &missing), UserManager::LoginSource::Database);
        QVERIFY(!missing);
        QCOMPARE(again.user.getDeviceName(), QStringLiteral("box"));
        QCOMPARE(names(again.user), QStringList { QStringLiteral("Docs") });
        // Loading from the row leaves the old file in place as well as unread.
        QVERIFY(QFile::exists(m_data + QStringLiteral("/ann.xml")));

        // Account 2 has no row yet, so the very file that was passed over for account 1 is now
        // imported.
        logIn(QStringLiteral("2"));
        LoggedIn imported;
        imported.user.setUsername(QStringLiteral("ann"));
        imported.user.setFilepath(m_data + QStringLiteral("/ann.xml"));
        // Collects the callback's reports: exactly one "on" followed by one "off", with no
        // repeats.
        QStringList signals_;
        const auto source = UserManager::loadUserSettings(&imported.user, &missing,
            [&signals_](bool on) { signals_ << (on ? QStringLiteral("on") : QStringLiteral("off")); });
        QCOMPARE(source, UserManager::LoginSource::LegacyFile);
        QCOMPARE(signals_, (QStringList { QStringLiteral("on"), QStringLiteral("off") }));
        QVERIFY(!missing);
    }

    void importRootAndFolders()
    {
        QVERIFY(QFile::copy(
            QStringLiteral(VELLUMO_TEST_DATA "/legacy_user_full.xml"), m_data + QStringLiteral("/ann.xml")));
        LoggedIn ann;
        ann.user.setUsername(QStringLiteral("ann"));
        ann.user.setFilepath(m_data + QStringLiteral("/ann.xml"));
        // The import is called directly and not through loadUserSettings, so this case sees its
        // effect alone, without the choice of a source.
        QVERIFY(ann.user.canLoadUserFromXml());
        QVERIFY(ann.user.loadUserFromXml());
        User& user = ann.user;
        QCOMPARE(user.getDeviceName(), QStringLiteral("Fallback"));
        QVERIFY(!user.schedulerIsDaily());
        QCOMPARE(user.getSchedulerTime(), QTime(22, 0));
        QCOMPARE(user.getSchedulerDay(), 3);
        QVERIFY(user.hasUnfinishedSync());
        QVERIFY(!user.useScheduler());
        QCOMPARE(user.getSpeedlimitType(), QStringLiteral("CUSTOM"));
        QCOMPARE(user.getCustomSpeed(), 99999);
        QCOMPARE(user.getPreferredWindowSize(), QSize(-1, -1));
        QVERIFY(!user.hasSynchronized());
        // The creation time comes from the clock here, so it is compared with a margin of two
        // minutes.
        QVERIFY(qAbs(user.getCreationTime().secsTo(QDateTime::currentDateTime())) < 120);
        // At any depth, in document order, duplicates kept, nothing after the NUL.
        QCOMPARE(names(user), (QStringList { "Deep", "Top", "Top again" }));
        QCOMPARE(int(user.getFolder(0)->getFolderMethod()), int(SyncFolder::HotsyncMethod));
        // Three folders are in memory but only two rows are stored, since the store holds the
        // duplicate once. lastImportComplete() is still true below: a duplicate does not count as
        // a lost folder.
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM syncfolder_table WHERE owner = 1")).toInt(), 2);
        // One comparison covers three columns. A NULL in any of them would make the whole ||
        // result NULL and fail it.
        QCOMPARE(
            scalar(QStringLiteral("SELECT devicename || speed_limit_type || custom_speed FROM user_table")).toString(),
            QStringLiteral("FallbackCUSTOM99999"));
        QVERIFY(user.lastImportComplete());
    }

    void importDatesAndUnknownSpeedType()
    {
        QVERIFY(QFile::copy(
            QStringLiteral(VELLUMO_TEST_DATA "/legacy_user_dates.xml"), m_data + QStringLiteral("/bob.xml")));
        LoggedIn bob;
        bob.user.setFilepath(m_data + QStringLiteral("/bob.xml"));
        bool missing = false;
        QCOMPARE(UserManager::loadUserSettings(&bob.user, &missing), UserManager::LoginSource::LegacyFile);
        QVERIFY(missing);
        // Being synchronized does not depend on a usable date: the user counts as synchronized
        // while the last run is an invalid QDateTime.
        QVERIFY(bob.user.hasSynchronized());
        QVERIFY(!bob.user.getLastRun().isValid());
        QCOMPARE(bob.user.getCreationTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(bob.user.getCustomSpeed(), 250);
        QVERIFY(!bob.user.useScheduler());
        // An unknown kind is read as "MAX", so the row can be stored.
        QCOMPARE(bob.user.getSpeedlimitType(), QStringLiteral("MAX"));
        QCOMPARE(
            scalar(QStringLiteral("SELECT speed_limit_type || created FROM user_table WHERE user_id = 1")).toString(),
            QStringLiteral("MAX2020-01-02 03:04:05"));
    }

    void backupCompanionOnlyWithoutFolders()
    {
        QVERIFY(QFile::copy(
            QStringLiteral(VELLUMO_TEST_DATA "/legacy_user_nofolders.xml"), m_data + QStringLiteral("/cy.xml")));
        QVERIFY(QFile::copy(QStringLiteral(VELLUMO_TEST_DATA "/legacy_user_nofolders_backup.xml"),
            m_data + QStringLiteral("/cy_backup.xml")));
        LoggedIn cy;
        cy.user.setFilepath(m_data + QStringLiteral("/cy.xml"));
        QVERIFY(cy.user.loadUserFromXml());
        QCOMPARE(names(cy.user), (QStringList { "One", "Two" }));
        // The companion supplies the settings as well as the folders, and its device name also
        // reaches the row.
        QCOMPARE(cy.user.getDeviceName(), QStringLiteral("backup"));
        QCOMPARE(cy.user.getCustomSpeed(), 250);
        QCOMPARE(scalar(QStringLiteral("SELECT devicename FROM user_table WHERE user_id = 1")).toString(),
            QStringLiteral("backup"));

        // With folders in the main file the companion is not read.
        QVERIFY(testsupport::resetDatabase({}));
        // The roles are swapped: the file listing "One" and "Two" is now the main one. If the
        // companion were read, "Deep" and "Top" would turn up in the list.
        QVERIFY(QFile::copy(QStringLiteral(VELLUMO_TEST_DATA "/legacy_user_nofolders_backup.xml"),
            m_data + QStringLiteral("/dee.xml")));
        QVERIFY(QFile::copy(
            QStringLiteral(VELLUMO_TEST_DATA "/legacy_user_full.xml"), m_data + QStringLiteral("/dee_backup.xml")));
        LoggedIn dee;
        dee.user.setFilepath(m_data + QStringLiteral("/dee.xml"));
        QVERIFY(dee.user.loadUserFromXml());
        QCOMPARE(names(dee.user), (QStringList { "One", "Two" }));
    }

    void oldFilesGoOnlyWhenSafe()
    {
        const QString settings = m_data + QStringLiteral("/ann.xml");
        const QStringList legacy { settings, m_data + QStringLiteral("/ann_backup.xml"),
            m_data + QStringLiteral("/annfvxs.xml") };
        // QFile::copy refuses to overwrite, so what an earlier round left must be removed first. A
        // failing QVERIFY ends only the lambda, not the test.
        auto lay = [&](const QString& fixture) {
            for (const QString& path : legacy)
                QFile::remove(path);
            QVERIFY(QFile::copy(fixture, legacy.at(0)));
            QVERIFY(QFile::copy(QStringLiteral(VELLUMO_TEST_DATA "/legacy_user_nofolders.xml"), legacy.at(1)));
            QVERIFY(QFile::copy(QStringLiteral(VELLUMO_TEST_DATA "/legacy_user_fvxs.xml"), legacy.at(2)));
        };
        // Each run uses a new User that is gone when the lambda returns, so only files and rows
        // carry over to the next round.
        auto import = [&] {
            LoggedIn ann;
            ann.user.setUsername(QStringLiteral("ann"));
            ann.user.setFilepath(settings);
            return UserManager::loadUserSettings(&ann.user);
        };

        // Everything stored: one backup copy, every old file gone, the declined favourites imported.
        lay(QStringLiteral(VELLUMO_TEST_DATA "/legacy_user_full.xml"));
        // Read before the import, which removes the file.
        const QByteArray full = contents(settings);
        QCOMPARE(import(), UserManager::LoginSource::LegacyFile);
        QCOMPARE(contents(m_data + QStringLiteral("/backup/ann.xml")), full);
        for (const QString& path : legacy)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        QCOMPARE(FavoriteRejDBManager::selectRejectedFavorites().size(), 1);

        // An earlier backup is kept; this one gets a name of its own.
        QVERIFY(testsupport::resetDatabase({}));
        lay(QStringLiteral(VELLUMO_TEST_DATA "/legacy_user_dates.xml"));
        QCOMPARE(import(), UserManager::LoginSource::LegacyFile);
        // The second fixture has other contents, so unchanged bytes here rule out an overwrite,
        // and the count of 2 below shows that the new copy was written too.
        QCOMPARE(contents(m_data + QStringLiteral("/backup/ann.xml")), full);
        const QStringList backups = QDir(m_data + QStringLiteral("/backup")).entryList(QDir::Files);
        QCOMPARE(backups.size(), 2);
        for (const QString& path : legacy)
            QVERIFY2(!QFile::exists(path), qPrintable(path));

        // A folder the store refused keeps the old files.
        QVERIFY(testsupport::resetDatabase({}));
        lay(QStringLiteral(VELLUMO_TEST_DATA "/legacy_user_lost_folder.xml"));
        // The result says where the settings came from, not whether every folder was stored, so it
        // is the same as in a complete import.
        QCOMPARE(import(), UserManager::LoginSource::LegacyFile);
        for (const QString& path : legacy)
            QVERIFY2(QFile::exists(path), qPrintable(path));

        // No backup copy, no removal.
        QVERIFY(testsupport::resetDatabase({}));
        lay(QStringLiteral(VELLUMO_TEST_DATA "/legacy_user_dates.xml"));
        // The real backup folder has to go first, as a file cannot be created where a directory
        // stands.
        QVERIFY(QDir(m_data + QStringLiteral("/backup")).removeRecursively());
        // A plain file under the folder's name makes creating the folder fail whatever rights the
        // test runs with, which removing write permission would not do for root.
        QFile blocker(m_data + QStringLiteral("/backup"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(import(), UserManager::LoginSource::LegacyFile);
        for (const QString& path : legacy)
            QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    void companionNames()
    {
        User user;
        // Each ".xml" in the file name is replaced by the suffix, not just the last: "a.xml.xml"
        // with "_backup.xml" becomes "a_backup.xml_backup.xml". The ".xml" in the folder part of
        // m_data stays as it is.
        user.setFilepath(m_data + QStringLiteral("/a.xml.xml"));
        QCOMPARE(
            user.companionPath(QStringLiteral("_backup.xml")), m_data + QStringLiteral("/a_backup.xml_backup.xml"));
        QCOMPARE(user.companionPath(QStringLiteral("fvxs.xml")), m_data + QStringLiteral("/afvxs.xmlfvxs.xml"));
    }

    // One name climbs out of the data folder, the other stays beneath it but not directly in it.
    // Both must be treated as having no old file.
    void userNamesThatLeaveTheDataFolder_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::newRow("parent") << QStringLiteral("../outside");
        QTest::newRow("sub folder") << QStringLiteral("sub/inside");
    }
    void userNamesThatLeaveTheDataFolder()
    {
        QFETCH(QString, userName);
        const QString path = m_data + QLatin1Char('/') + userName + QStringLiteral(".xml");
        // The file has to exist, so that a first login results from the rejected path and not from
        // a missing file.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::copy(QStringLiteral(VELLUMO_TEST_DATA "/legacy_user_full.xml"), path));
        LoggedIn named;
        named.user.setUsername(userName);
        named.user.setFilepath(path);
        QCOMPARE(UserManager::loadUserSettings(&named.user), UserManager::LoginSource::FirstLogin);
        QCOMPARE(named.user.getFolderCount(), 0);
        // The login above ended without an import, so both steps are called directly to show that
        // they leave such a path alone too.
        named.user.backupXmlFile();
        named.user.removeOldXmlFiles();
        QVERIFY(QFile::exists(path));
        // For the parent name the file lies beside the data folder, where init does not clear it
        // away.
        QVERIFY(QFile::remove(path));
    }

    void configurationDocument()
    {
        // A static value shared by the whole process; it is set here so that the expected text can
        // be fixed.
        Utility::xClientId = QStringLiteral("{c1}");
        User user;
        user.setDeviceName(QStringLiteral("A&B <x> \"q\""));
        // Markup characters and quotes in the name must be escaped inside the attribute. Without
        // folders the element still gets a separate closing tag.
        QCOMPARE(user.exportXMLString(QStringLiteral("1.11.9")),
            QStringLiteral(
                "<sync version=\"1.11.9\" dName=\"A&amp;B &lt;x&gt; &quot;q&quot;\" clientId=\"{c1}\"></sync>"));

        auto* mine = new SyncFolder(QStringLiteral("/home/u/Mine"), QStringLiteral("quilm://Mine"));
        mine->setName(QStringLiteral("Mine"));
        mine->setOtherDeviceOwner(QStringLiteral("laptop"));
        auto* theirs = new SyncFolder(QStringLiteral("/home/u/Theirs"), QStringLiteral("quilm://Theirs"));
        theirs->setName(QStringLiteral("Theirs"));
        theirs->setOtherDeviceFolder(true);
        theirs->setOtherDeviceOwner(QStringLiteral("desktop"));
        // The user now owns both folders; the pointers stay valid for the checks because the user
        // lives to the end of the case.
        user.addFolder(mine);
        user.addFolder(theirs);
        user.setDeviceName(QStringLiteral("box"));
        const QString element = mine->exportXMLString();
        // Only "Mine" appears in the document. "Theirs" is marked as a folder of another device
        // and leaves no element.
        QCOMPARE(user.exportXMLString(QStringLiteral("1.11.9")),
            QStringLiteral("<sync version=\"1.11.9\" dName=\"box\" clientId=\"{c1}\">") + element
                + QStringLiteral("</sync>"));
        // Exporting is not read-only: it leaves a folder of this device without an owner name,
        // while one from another device keeps its own.
        QVERIFY(mine->getOtherDeviceOwner().isEmpty());
        QCOMPARE(theirs->getOtherDeviceOwner(), QStringLiteral("desktop"));
    }

private:
    // Qt replaces the six X's and keeps the rest, so the ".xml" that initTestCase insists on gets
    // into each path below. A replacement over the whole path would then point into a folder that
    // does not exist.
    QTemporaryDir m_home { QDir::tempPath() + QStringLiteral("/home.xml-XXXXXX") };
    QString m_data;
};

QTEST_GUILESS_MAIN(TestUserManager)
#include "tst_usermanager.moc"
