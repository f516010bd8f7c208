/*
 * Puts SyncFolder objects through the static SyncFolderManager calls and through the legacy XML
 * readers and writers, then compares the objects with what plain SQL finds in the database. The
 * home directory is isolated once at the start, and the database is reset and a user logged in
 * before each test, so row counts start from zero. Small helpers build folders and read single
 * values back. The legacy cases come from an XML data file and are picked by id. Messages go to a
 * shared collector that is emptied before each test.
 */
#include "core/cloudprofile.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/sqmanager.h"
#include "store/syncfolderdbfacade.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"
#include "tests/common/testsupport.h"

#include <QDomElement>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

using Folder = std::unique_ptr<SyncFolder>;

// Sets the user id on the shared CloudProfile instance. The first test expects this value in the
// owner column of a new row.
void logIn(const QString& owner) { CloudProfile::getInstance()->setProperty(CloudProfile::userid, owner); }

// Binds the values to the placeholders in order and returns the first column of the first row. A
// failed statement and an empty result both give an invalid QVariant, which toInt() turns into 0
// and toString() into an empty string.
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

// The column name is joined into the statement because a placeholder can stand only for a value;
// the id is bound. An id without a row gives an invalid QVariant.
QVariant column(int id, const QString& name)
{
    return scalar(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM syncfolder_table WHERE id = ?"), { id });
}

int folderRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM syncfolder_table")).toInt(); }

// The caller owns the folder. It has no row until a manager call writes one, which the tests that
// count rows depend on.
Folder folder(const QString& name)
{
    Folder f(new SyncFolder(QStringLiteral("/home/u/") + name, QStringLiteral("quilm://") + name));
    // Starts the folder as active, so that setInactivated(true) is a real change later.
    f->setInactivated(false);
    return f;
}

// Walks the children of the document root and returns the syncfolder element inside the one with
// the given id. An unknown id ends the program through qFatal, so a mistyped id cannot pass as an
// empty element.
QDomElement legacyCase(const QString& id)
{
    // Parsed on the first call and kept for the later ones.
    static const QDomDocument cases = testsupport::readXml(QStringLiteral(VELLUMO_TEST_DATA "/legacy_syncfolders.xml"));
    for (QDomElement c = cases.documentElement().firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.attribute(QStringLiteral("id")) == id)
            return c.firstChildElement(QStringLiteral("syncfolder"));
    }
    qFatal("no case %s", qPrintable(id));
    return QDomElement();
}

}

class TestSyncFolderManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        qInstallMessageHandler(testsupport::collectMessages);
    }
    // A null handler puts Qt's default message output back.
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }
    // Qt Test calls this before each test function and also before each data row. That is why a
    // legacyElement row can expect exactly 0 or 1 rows in the table.
    void init()
    {
        QVERIFY(testsupport::resetDatabase({ 1, 2 }));
        logIn(QStringLiteral("1"));
        // Drops whatever the reset and the login may have logged, so that a test sees only its own
        // messages.
        testsupport::takeLog();
    }

    // A setter called on a folder without a row inserts one, with the new value and the owner
    // already in it. Later setters update that same row.
    void setterInsertsAMissingRowOnce()
    {
        Folder f = folder(QStringLiteral("Docs"));
        SyncFolderManager::setName(f.get(), QStringLiteral("Renamed"));
        QVERIFY(f->getDBId() > 0);
        QCOMPARE(column(f->getDBId(), QStringLiteral("name")).toString(), QStringLiteral("Renamed"));
        QCOMPARE(column(f->getDBId(), QStringLiteral("owner")).toInt(), 1);
        const int id = f->getDBId();
        // Neither repeating a value nor changing another field may add a second row or give the
        // folder a new id.
        SyncFolderManager::setName(f.get(), QStringLiteral("Renamed"));
        SyncFolderManager::setInactivated(f.get(), true);
        QCOMPARE(f->getDBId(), id);
        QCOMPARE(folderRows(), 1);
        // The flag is read back as the text "true", not as 1.
        QCOMPARE(column(id, QStringLiteral("inactivated")).toString(), QStringLiteral("true"));

        SyncFolderManager::setLocalPath(f.get(), QStringLiteral("/elsewhere/Docs"));
        QCOMPARE(column(id, QStringLiteral("local_path")).toString(), QStringLiteral("/elsewhere/Docs"));
        // An empty path leaves the path as it is. A path that is not empty, as in the next call,
        // replaces it both in the object and in the row.
        SyncFolderManager::updateSyncFolder(f.get(), QString());
        QCOMPARE(f->getPath(), QStringLiteral("/elsewhere/Docs"));
        SyncFolderManager::updateSyncFolder(f.get(), QStringLiteral("/third/Docs"));
        QCOMPARE(f->getPath(), QStringLiteral("/third/Docs"));
        QCOMPARE(column(id, QStringLiteral("local_path")).toString(), QStringLiteral("/third/Docs"));

        // Removing a folder that has no row must leave the row of the other folder alone.
        Folder unstored = folder(QStringLiteral("Never"));
        SyncFolderManager::removeSyncFolder(unstored.get());
        QCOMPARE(folderRows(), 1);
        SyncFolderManager::removeSyncFolder(f.get());
        QCOMPARE(folderRows(), 0);
    }

    // Three kinds of folder end up without a row: one with an empty name, one marked as belonging
    // to another device and one built from a followed favourite.
    void foldersTheStoreDoesNotTake()
    {
        Folder f = folder(QStringLiteral("Docs"));
        SyncFolderManager::setName(f.get(), QString());
        // The name is still empty, so this setter cannot create the missing row either.
        SyncFolderManager::setFavoriteId(f.get(), QStringLiteral("5"));
        QCOMPARE(folderRows(), 0);

        Folder other = folder(QStringLiteral("Other"));
        other->setOtherDeviceFolder(true);
        QVERIFY(!SyncFolderManager::addSyncFolder(other.get()));
        SyncFolderManager::updateSyncFolder(other.get(), QString());

        Utility::Favorite followed;
        followed.id = QStringLiteral("9");
        followed.name = QStringLiteral("Followed");
        Folder tile(new SyncFolder(followed));
        QVERIFY(!SyncFolderManager::addSyncFolder(tile.get()));
        // Negating the current value makes this a change whatever the constructor has set.
        SyncFolderManager::setInactivated(tile.get(), !tile->isInactivated());
        QCOMPARE(folderRows(), 0);
        QCOMPARE(tile->getDBId(), -1);
        QVERIFY(!testsupport::takeLog().filter(QStringLiteral("not storing the followed favourite")).isEmpty());
    }

    // When a folder refuses a mode, the row has to keep the mode that the object really has. The
    // stored numbers are 0 for UploadMode, 1 for DownloadMode and 2 for BidirectionalMode.
    void refusedModeIsNotStored()
    {
        Folder f = folder(QStringLiteral("Busy"));
        QVERIFY(SyncFolderManager::addSyncFolder(f.get()));
        QCOMPARE(column(f->getDBId(), QStringLiteral("folder_mode")).toInt(), 2);
        // While the folder is syncing it refuses the new mode, so the object stays bidirectional
        // and the row stays at 2. Once it is idle, the same call goes through and the row holds 0.
        f->setFolderState(SyncFolder::STATE_SYNCING);
        SyncFolderManager::setFolderMode(f.get(), SyncFolder::UploadMode);
        QCOMPARE(f->getFolderMode(), SyncFolder::BidirectionalMode);
        QCOMPARE(column(f->getDBId(), QStringLiteral("folder_mode")).toInt(), 2);
        f->setFolderState(SyncFolder::STATE_IDLE);
        SyncFolderManager::setFolderMode(f.get(), SyncFolder::UploadMode);
        QCOMPARE(column(f->getDBId(), QStringLiteral("folder_mode")).toInt(), 0);

        Folder readOnly(new SyncFolder(QStringLiteral("/home/u/Shared"), QStringLiteral("Favorites://Shared"),
            QStringLiteral("7"), SyncFolder::CreateFavorite));
        QVERIFY(SyncFolderManager::addSyncFolder(readOnly.get()));
        // Once the share is read-only, its favourite row holds type 0 and its folder row holds
        // mode 1, which is DownloadMode.
        SyncFolderManager::setFavoriteType(readOnly.get(), SyncFolder::ReadFavorite);
        QCOMPARE(scalar(QStringLiteral("SELECT favorite_type FROM favorite_table WHERE syncfolder_id = ?"),
                     { readOnly->getDBId() })
                     .toInt(),
            0);
        QCOMPARE(column(readOnly->getDBId(), QStringLiteral("folder_mode")).toInt(), 1);
        // Here the refusal comes from the read-only type, not from a running sync.
        SyncFolderManager::setFolderMode(readOnly.get(), SyncFolder::UploadMode);
        QCOMPARE(readOnly->getFolderMode(), SyncFolder::DownloadMode);
        QCOMPARE(column(readOnly->getDBId(), QStringLiteral("folder_mode")).toInt(), 1);
    }

    // A new folder id has to reach the rows of the stored tree and not just the row of the folder.
    // The root changes from 100 to 200, while child 101 keeps its own id and gets 200 as parent
    // and as root.
    void setFolderIdMovesTheStoredTree()
    {
        Folder f = folder(QStringLiteral("Tree"));
        Snapshot* snapshot = f->getSnapshot();
        // The tree gets its ids, 100 for the root and 101 for the child, before the folder is
        // added, so that the later change has an old id to replace.
        snapshot->setFolderId(QStringLiteral("100"));
        SnapshotEntryManager::updateSnapshotEntry(snapshot->getRoot(), QStringLiteral("100"));
        auto* child = new SnapshotEntry(snapshot->getRoot(), QStringLiteral("sub"), QStringLiteral("sub"));
        child->setVellumoFolderId(QStringLiteral("101"));
        SnapshotEntryManager::addChildToParent(snapshot->getRoot(), child);
        QVERIFY(SyncFolderManager::addSyncFolder(f.get()));

        SyncFolderManager::setFolderId(f.get(), QStringLiteral("200"));
        QCOMPARE(snapshot->getFolderId(), QStringLiteral("200"));
        QCOMPARE(column(f->getDBId(), QStringLiteral("folder_id")).toString(), QStringLiteral("200"));
        QCOMPARE(
            scalar(QStringLiteral("SELECT COUNT(*) FROM syncfolder_folder_table WHERE root_folder_id = 100")).toInt(),
            0);
        // Joins the parent id and the root id of the child into one text, so that one comparison
        // checks both.
        QCOMPARE(scalar(QStringLiteral("SELECT folder_id || '/' || root_folder_id FROM syncfolder_folder_table "
                                       "WHERE child_folder_id = 101"))
                     .toString(),
            QStringLiteral("200/200"));
        // The root has a row of its own in this table, with its id as the child id, and there must
        // be just one under the new id.
        QCOMPARE(
            scalar(QStringLiteral("SELECT COUNT(*) FROM syncfolder_folder_table WHERE child_folder_id = 200")).toInt(),
            1);

        // A folder without a row gets one by the same call.
        Folder fresh = folder(QStringLiteral("Fresh"));
        SyncFolderManager::setFolderId(fresh.get(), QStringLiteral("300"));
        QCOMPARE(column(fresh->getDBId(), QStringLiteral("folder_id")).toString(), QStringLiteral("300"));
    }

    // Each row tag is also the id of a case in the XML file, so the two have to change together. A
    // permission of -1 goes with folders that have no favourite type, and stored tells whether a
    // row is expected.
    void legacyElement_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("permission");
        QTest::addColumn<QString>("cloudPath");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("favoriteId");
        const int up = SyncFolder::UploadMode, down = SyncFolder::DownloadMode, both = SyncFolder::BidirectionalMode;
        QTest::newRow("minimal") << "Docs" << up << 0 << 0 << -1 << "quilm://Docs" << true << "";
        QTest::newRow("hotsync") << "Hot" << up << 1 << 0 << -1 << "quilm://Hot" << true << "";
        QTest::newRow("method beats hotsync") << "M" << up << 0 << 0 << -1 << "quilm://M" << true << "";
        QTest::newRow("both ways") << "Both" << both << 0 << 0 << -1 << "quilm://Both" << true << "";
        QTest::newRow("download only") << "Down" << down << 0 << 0 << -1 << "quilm://Down" << true << "";
        QTest::newRow("sync type wins") << "T" << both << 0 << 0 << -1 << "quilm://T" << true << "";
        QTest::newRow("bad number") << "N" << both << 0 << 0 << -1 << "quilm://N" << true << "";
        // The name column refuses an empty name.
        QTest::newRow("no name") << "" << up << 0 << 0 << -1 << "quilm://Unnamed" << false << "";
        // Without a path the folder object is still built, with its name and mode, but it gets no
        // row.
        QTest::newRow("no path") << "Nowhere" << up << 0 << 0 << -1 << "quilm://Nowhere" << false << "";
        QTest::newRow("icloud path") << "I" << up << 0 << 0 << -1 << "quilm://Old" << true << "";
        QTest::newRow("favorites path") << "F" << up << 0 << 2 << 1 << "Favorites://F" << true << "31";
        QTest::newRow("favorite flag") << "G" << up << 0 << 2 << 2 << "quilm://G" << true << "32";
        QTest::newRow("not a share") << "H" << up << 0 << 0 << -1 << "quilm://H" << true << "";
        // The type is 1 here, while the shares around it have type 2. The favourite id is kept,
        // but there is no permission.
        QTest::newRow("root wins") << "R" << up << 0 << 1 << -1 << "Favorites://R" << true << "34";
        // Permission 0 is the read-only one and goes with DownloadMode, as in
        // refusedModeIsNotStored().
        QTest::newRow("read-only share") << "RO" << down << 0 << 2 << 0 << "Favorites://RO" << true << "35";
        QTest::newRow("share without id") << "X" << up << 0 << 2 << -1 << "Favorites://X" << false << "";
    }
    void legacyElement()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QFETCH(int, method);
        QFETCH(int, type);
        QFETCH(int, permission);
        QFETCH(QString, cloudPath);
        QFETCH(bool, stored);
        QFETCH(QString, favoriteId);
        // fromXML() builds the folder and also writes its row, so the object and the table can
        // both be checked after this one call.
        Folder f(SyncFolder::fromXML(legacyCase(QString::fromLatin1(QTest::currentDataTag())), false));
        QVERIFY(f);
        QCOMPARE(f->getName(), name);
        QCOMPARE(int(f->getFolderMode()), mode);
        QCOMPARE(int(f->getFolderMethod()), method);
        QCOMPARE(int(f->getFolderType()), type);
        QCOMPARE(int(f->getFavoriteType()), permission);
        QCOMPARE(f->getVellumoPath(), cloudPath);
        QCOMPARE(f->getFavoriteId(), favoriteId);
        // An id of -1 means that the folder has no row, which has to agree with the row count
        // checked next.
        QCOMPARE(f->getDBId() != -1, stored);
        QCOMPARE(folderRows(), stored ? 1 : 0);
        // The cases in the table are active folders that have never synchronized. Stopped and
        // synchronized ones are covered by the next test.
        QVERIFY(!f->isInactivated());
        QVERIFY(!f->hasSynchronized());
        QCOMPARE(f->getSyncMode(), SyncFolder::MODE_IDLE);
        QVERIFY(f->isFolderSyncedToXml());
        if (stored)
            QCOMPARE(column(f->getDBId(), QStringLiteral("folder_mode")).toInt(), mode);
    }

    void legacySynchronisedAndSnapshot()
    {
        Folder stopped(SyncFolder::fromXML(legacyCase(QStringLiteral("stopped")), false));
        QVERIFY(stopped->isInactivated());

        // A stored last run carries over as the same text into the object and the row, and it puts
        // the folder in MODE_DONE instead of MODE_IDLE.
        Folder synced(SyncFolder::fromXML(legacyCase(QStringLiteral("synchronised")), false));
        QVERIFY(synced->hasSynchronized());
        QCOMPARE(synced->getLastSyncTime(), QStringLiteral("2019-03-04 05:06:07"));
        QCOMPARE(synced->getSyncMode(), SyncFolder::MODE_DONE);
        QCOMPARE(
            column(synced->getDBId(), QStringLiteral("last_run")).toString(), QStringLiteral("2019-03-04 05:06:07"));

        // The row is written after the snapshot element is read, so it carries that snapshot's ids.
        Folder withSnapshot(SyncFolder::fromXML(legacyCase(QStringLiteral("with snapshot")), false));
        QCOMPARE(withSnapshot->getSnapshot()->getFolderId(), QStringLiteral("4242"));
        QCOMPARE(withSnapshot->getSnapshot()->getLastSyncTime(), QStringLiteral("2019-03-04 05:06:07"));
        QCOMPARE(column(withSnapshot->getDBId(), QStringLiteral("folder_id")).toString(), QStringLiteral("4242"));
        QCOMPARE(column(withSnapshot->getDBId(), QStringLiteral("created")).toString(),
            QStringLiteral("2018-01-02 03:04:05"));
        // An ordinary folder element is not a followed web share, and this reader answers it with
        // null.
        QVERIFY(!SyncFolder::fromFollowWebshareXML(legacyCase(QStringLiteral("minimal"))));
    }

    // Covers both writers: toXMLString() returns the text, while toXML() writes into the given
    // stream writer and returns an empty string.
    void legacyWritersReadBack()
    {
        Folder f(SyncFolder::fromXML(legacyCase(QStringLiteral("favorite flag")), false));
        // These characters have to be escaped in an attribute. Left as they are, the quote would
        // end the value early and the ampersand would make the text unreadable to a parser.
        f->setName(QStringLiteral("A & \"B\" <C>"));
        const QString text = f->toXMLString();
        QVERIFY(
            text.startsWith(QStringLiteral("<syncfolder name=\"A &amp; &quot;B&quot; &lt;C&gt;\" path=\"/home/u/G\"")));
        // Compared as exact text, so the space before the closing bracket and the indent of the
        // snapshot element count too.
        QVERIFY(text.contains(QStringLiteral(" favoritefolder=\"false\" >\n  <snapshot")));
        QVERIFY(text.endsWith(QStringLiteral("</syncfolder>")));

        QString written;
        QXmlStreamWriter writer(&written);
        QCOMPARE(f->toXML(&writer), QString());
        QDomDocument document;
        // Parsing the output shows that it is well formed, and the name has to come back just as
        // it was set.
        QVERIFY(document.setContent(written));
        const QDomElement element = document.documentElement();
        QCOMPARE(element.attribute(QStringLiteral("name")), f->getName());
        QCOMPARE(element.attribute(QStringLiteral("folderSyncType")), QStringLiteral("0"));
        QCOMPARE(element.attribute(QStringLiteral("favoriteId")), QStringLiteral("32"));
        QCOMPARE(element.firstChildElement().tagName(), QStringLiteral("snapshot"));
    }

private:
    // A member, so that the directory exists for as long as the test object does; QTemporaryDir
    // deletes it when destroyed.
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestSyncFolderManager)
#include "tst_syncfoldermanager.moc"
