#include "config/configurationmanager.h"
#include "store/snapshot.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testsupport.h"

#include <QDir>
#include <QDomDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Element = QMap<QString, QString>;

// Device documents fetched from "Devices" of the development service: other devices' folders shown as theirs,
// this device's own document taking folders up, folders a document no longer lists removed, and the removal
// check rewriting documents after a local removal.
class TestDeviceDocuments : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<DocumentFixture> m_doc;
    DocumentFixture& doc() { return *m_doc; }
    ConfigurationManager& manager() { return m_doc->manager(); }
    static QString snapshotId(SyncFolder* folder) { return folder->getSnapshot()->getFolderId(); }

    // Lists "Devices", which fetches every document there, and waits for the answers.
    bool listDevices()
    {
        manager().executeUpdateDeviceList(false, QString(), QString());
        return doc().settled() && doc().settled();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ControllerFixture::setUpProgram(m_home));
        qRegisterMetaType<SyncFolder*>("SyncFolder*");
    }
    void init()
    {
        m_doc = std::make_unique<DocumentFixture>();
        QVERIFY(m_doc->start());
    }
    void cleanup() { m_doc.reset(); }

    // Another device's folders are shown as its own, inactivated and nowhere on disk; a folder this device syncs
    // itself is only confirmed; the next fetch changes nothing; one the document drops goes again.
    void otherDevice()
    {
        SyncFolder* docs = doc().ownFolder(QStringLiteral("Docs"));
        const Element photos { { "cloudPath", "quilm://Sync/Holiday Photos" }, { "folderId", "P1" },
            { "name", "Holiday Photos" } };
        const Element shared { { "cloudPath", docs->getVellumoPath() }, { "folderId", snapshotId(docs) },
            { "name", "Docs" } };
        doc().putDocument(QStringLiteral("Laptop.xml"), DocumentFixture::document({ photos, shared }));
        QSignalSpy added(&manager(), &ConfigurationManager::folderAdded);
        const QStringList storedBefore = doc().storedFolders();

        QVERIFY(listDevices());
        SyncFolder* other = doc().byCloudPath(QStringLiteral("quilm://Sync/Holiday Photos"));
        QVERIFY(other);
        QVERIFY(other->isOtherDeviceFolder());
        QCOMPARE(other->getOtherDeviceOwner(), QStringLiteral("Laptop.xml"));
        QCOMPARE(other->getPath(), QStringLiteral("Holiday Photos"));
        QCOMPARE(snapshotId(other), QStringLiteral("P1"));
        QVERIFY(other->isInactivated());
        QVERIFY(!other->isFolderSyncedToXml());
        QVERIFY(!docs->isFolderSyncedToXml());
        QCOMPARE(doc().cloudPaths().count(docs->getVellumoPath()), 1);
        QCOMPARE(added.count(), 0);
        QVERIFY(doc().dialogs.isEmpty());
        QVERIFY(!QDir::current().exists(QStringLiteral("Holiday Photos")));
        QVERIFY(!QDir::home().exists(QStringLiteral("Holiday Photos")));
        QCOMPARE(doc().storedFolders(), storedBefore);

        const QStringList listed = doc().cloudPaths();
        QVERIFY(listDevices());
        QCOMPARE(doc().cloudPaths(), listed);

        // Dropped by its device: it goes without being reported as a removal of this device's (which would take
        // the folder out of every other device's document).
        QPointer<SyncFolder> dropped = other;
        manager().onGetAllConfigXmlRequestLoaded(DocumentFixture::document({ shared }), QStringLiteral("Laptop.xml"));
        QVERIFY(!doc().byCloudPath(QStringLiteral("quilm://Sync/Holiday Photos")));
        QTRY_VERIFY(!dropped);
        doc().fx().flush();
        QVERIFY(!doc().fx().recorder().lines.join(' ').contains(QStringLiteral("folderRemovedSuccess")));
        QVERIFY(doc().byCloudPath(docs->getVellumoPath()));
    }

    // This device's own document: a confirmed folder it no longer lists goes, an unconfirmed one stays and the
    // root folder always stays. A body that is no device document removes nothing.
    void ownDocumentRemovals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("left");
        const QStringList all { "Confirmed", "Unconfirmed", "Vellumo" };
        QTest::newRow("sync root without elements")
            << DocumentFixture::document({}) << QStringList { "Unconfirmed", "Vellumo" };
        QTest::newRow("truncated body") << QByteArray("<?xml version=\"1.0\"?>\n<sync version=\"1\">\n  <syncfol")
                                        << all;
        QTest::newRow("html root") << QByteArray("<html><body>Service unavailable</body></html>") << all;
        QTest::newRow("empty body") << QByteArray() << all;
    }
    void ownDocumentRemovals()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, left);
        doc().ownFolder(QStringLiteral("Confirmed"))->setFolderNotSyncedToXml(false);
        doc().ownFolder(QStringLiteral("Unconfirmed"));
        SyncFolder* root = doc().ownFolder(QStringLiteral("Vellumo"));
        root->setFolderType(SyncFolder::VellumoRootFolder);
        root->setFolderNotSyncedToXml(false);
        manager().onGetAllConfigXmlRequestLoaded(body, QStringLiteral("Office.xml"), QStringLiteral("false"));
        QStringList names;
        for (SyncFolder* folder : doc().user()->getFolders())
            names << folder->getName();
        QCOMPARE(names, left);
    }

    // The web asks for another device's folder in this device's pictures folder: it becomes this device's,
    // stored where it was taken up; Cancel leaves it stored but inactivated.
    void picturesTakeUp_data()
    {
        QTest::addColumn<bool>("fromWeb");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("announced");
        const QString synced = QStringLiteral("Syncing the folder Holiday");
        const QString asked = QStringLiteral("Do you want to add 'Holiday' as a sync folder?");
        QTest::newRow("own document, OK") << false << 1 << synced << 1;
        QTest::newRow("own document, Cancel") << false << 0 << synced << 0;
        QTest::newRow("web document, OK") << true << 1 << asked << 1;
        QTest::newRow("web document, Cancel") << true << 0 << asked << 1;
    }
    void picturesTakeUp()
    {
        QFETCH(bool, fromWeb);
        QFETCH(int, answer);
        QFETCH(QString, title);
        QFETCH(int, announced);
        doc().ownFolder(QStringLiteral("Docs"));
        SyncFolder* holiday = doc().otherFolder(QStringLiteral("quilm://Sync/Holiday"), "H1", "Laptop.xml");
        QVERIFY(holiday);
        QSignalSpy added(&manager(), &ConfigurationManager::folderAdded);
        doc().replies << DocumentFixture::Reply { answer, false, nullptr };
        const QByteArray body = DocumentFixture::document(
            { { { "cloudPath", "quilm://Sync/Holiday" }, { "path", "pictures" }, { "newFolder", "true" } } });
        if (fromWeb)
            manager().onGetConfigXmlRequestLoaded(body, QStringLiteral("false"));
        else
            manager().onGetAllConfigXmlRequestLoaded(body, QStringLiteral("Office.xml"), QStringLiteral("false"));
        QCOMPARE(doc().dialogs.size(), 1);
        QCOMPARE(doc().dialogs.at(0).title, title);
        QVERIFY(!doc().dialogs.at(0).syncOption);
        const QString path = doc().pictures() + QStringLiteral("/Holiday");
        QCOMPARE(holiday->getPath(), path);
        QVERIFY(!holiday->isOtherDeviceFolder());
        QVERIFY(holiday->getOtherDeviceOwner().isEmpty());
        QVERIFY(holiday->isFolderSyncedToXml());
        QCOMPARE(holiday->isInactivated(), answer == 0);
        QCOMPARE(added.count(), announced);
        QCOMPARE(doc().storedFolders().filter(path),
            QStringList { path + (answer ? QStringLiteral("|active") : QStringLiteral("|inactivated")) });
    }

    // One offer per camera folder at a time: the same offer arriving again while the first is open is skipped.
    void cameraOffer()
    {
        doc().ownFolder(QStringLiteral("Docs"));
        const QString cloud = QStringLiteral("quilm://Mobile/iPhone Camera");
        const QByteArray body = DocumentFixture::document(
            { { { "cloudPath", cloud }, { "path", "pictures" }, { "newFolder", "true" } } });
        QSignalSpy added(&manager(), &ConfigurationManager::folderAdded);
        doc().replies << DocumentFixture::Reply { 1, false, [&] {
                                                     manager().onGetAllConfigXmlRequestLoaded(
                                                         body, QStringLiteral("Office.xml"), QStringLiteral("false"));
                                                 } };
        manager().onGetAllConfigXmlRequestLoaded(body, QStringLiteral("Office.xml"), QStringLiteral("false"));
        QCOMPARE(doc().dialogs.size(), 1);
        QCOMPARE(doc().dialogs.at(0).title, QStringLiteral("Do you want to add 'iPhone Camera' as a sync folder?"));
        QCOMPARE(doc().dialogs.at(0).message, QStringLiteral("A new folder will be created in your 'Pictures' folder"));
        SyncFolder* camera = doc().byCloudPath(cloud);
        QVERIFY(camera);
        QCOMPARE(camera->getPath(), doc().pictures() + QStringLiteral("/iPhone Camera"));
        QCOMPARE(snapshotId(camera), QStringLiteral("campaign"));
        QVERIFY(camera->isFolderSyncedToXml());
        QVERIFY(!camera->isInactivated());
        QCOMPARE(added.count(), 1);
        QCOMPARE(doc().cloudPaths().count(cloud), 1);

        // Answered: the same request again finds the folder and asks nothing.
        manager().onGetAllConfigXmlRequestLoaded(body, QStringLiteral("Office.xml"), QStringLiteral("false"));
        QCOMPARE(doc().dialogs.size(), 1);
    }

    // Favourites of another device: a read-only or unknown kind is download only; one without id ends the adding.
    void favourites()
    {
        doc().ownFolder(QStringLiteral("Docs"));
        const Element first { { "cloudPath", "quilm://Sync/First" }, { "folderId", "F1" }, { "name", "First" } };
        const Element shared { { "cloudPath", "Favorites://bob/Shared" }, { "folderId", "S1" }, { "name", "Shared" },
            { "favoritefolder", "true" }, { "favoriteId", "fav1" }, { "favoritetype", "x" },
            { "sharingUsername", "bob" } };
        const Element broken { { "cloudPath", "Favorites://bob/Broken" }, { "folderId", "B1" }, { "name", "Broken" },
            { "favoritefolder", "true" } };
        const Element last { { "cloudPath", "quilm://Sync/Last" }, { "folderId", "L1" }, { "name", "Last" } };
        manager().onGetAllConfigXmlRequestLoaded(
            DocumentFixture::document({ first, shared, broken, last }), QStringLiteral("Laptop.xml"));
        QVERIFY(doc().byCloudPath(QStringLiteral("quilm://Sync/First")));
        QVERIFY(!doc().byCloudPath(QStringLiteral("Favorites://bob/Broken")));
        QVERIFY(!doc().byCloudPath(QStringLiteral("quilm://Sync/Last")));
        SyncFolder* favourite = doc().byCloudPath(QStringLiteral("Favorites://bob/Shared"));
        QVERIFY(favourite);
        QCOMPARE(favourite->getFolderType(), SyncFolder::FavoriteFolder);
        QCOMPARE(favourite->getFavoriteId(), QStringLiteral("fav1"));
        QCOMPARE(favourite->getFavoriteSharingUser(), QStringLiteral("bob"));
        QCOMPARE(favourite->getFavoriteType(), SyncFolder::ReadFavorite);
        QCOMPARE(favourite->getFolderMode(), SyncFolder::DownloadMode);
        QVERIFY(favourite->isOtherDeviceFolder());
    }

    // A cloud path whose last segment is no safe name never becomes a local folder or an offer.
    void unsafeNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("cloudPath");
        QTest::addColumn<bool>("pictures");
        QTest::newRow("other device, ..") << "Laptop.xml"
                                          << "quilm://Sync/.." << false;
        QTest::newRow("other device, trailing slash") << "Laptop.xml"
                                                      << "quilm://Sync/" << false;
        QTest::newRow("pictures offer, ..") << "Office.xml"
                                            << "quilm://Sync/.." << true;
    }
    void unsafeNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, cloudPath);
        QFETCH(bool, pictures);
        doc().ownFolder(QStringLiteral("Docs"));
        Element element { { "cloudPath", cloudPath }, { "folderId", "X1" }, { "name", "x" } };
        if (pictures)
            element = { { "cloudPath", cloudPath }, { "path", "pictures" }, { "newFolder", "true" } };
        const QStringList before = doc().cloudPaths();
        manager().onGetAllConfigXmlRequestLoaded(DocumentFixture::document({ element }), url);
        QCOMPARE(doc().cloudPaths(), before);
        QVERIFY(doc().dialogs.isEmpty());
    }

    // After a local removal every device's document loses the folder's elements and is saved once; the root
    // folder's element and documents without a match stay as they are.
    void removalCheck()
    {
        const QString cloud = QStringLiteral("quilm://Sync/Gone");
        const Element byId { { "cloudPath", cloud }, { "folderId", "G1" }, { "name", "Gone" } };
        const Element notSynced { { "cloudPath", cloud }, { "folderId", "notSynced" }, { "name", "Gone" } };
        const Element keep { { "cloudPath", "quilm://Sync/Keep" }, { "folderId", "K1" }, { "name", "Keep" } };
        const Element marked { { "cloudPath", cloud }, { "folderId", "G1" }, { "deleteFolder", "true" } };
        const Element root { { "cloudPath", "quilm://Documents/Vellumo" }, { "folderId", "R1" },
            { "name", "Vellumo" } };
        doc().putDocument(QStringLiteral("Laptop.xml"), DocumentFixture::document({ byId, keep, notSynced, marked }));
        const QByteArray desk = DocumentFixture::document({ keep, root });
        doc().putDocument(QStringLiteral("Desk.xml"), desk);
        const int savesBefore = doc().answered("saveDocument");

        manager().checkConfigFiles(nullptr, cloud, QStringLiteral("G1"));
        QVERIFY(doc().settled());
        QVERIFY(doc().settled());
        QDomDocument laptop;
        QVERIFY(laptop.setContent(doc().storedDocument(QStringLiteral("Laptop.xml"))));
        const QDomNodeList left = laptop.documentElement().elementsByTagName(QStringLiteral("syncfolder"));
        QCOMPARE(left.count(), 2);
        QCOMPARE(left.at(0).toElement().attribute(QStringLiteral("cloudPath")), QStringLiteral("quilm://Sync/Keep"));
        QCOMPARE(left.at(1).toElement().attribute(QStringLiteral("deleteFolder")), QStringLiteral("true"));
        QCOMPARE(doc().storedDocument(QStringLiteral("Desk.xml")), desk);
        QCOMPARE(doc().answered("saveDocument") - savesBefore, 1);

        // The root folder's element is never taken out.
        manager().onCheckConfigForRemove(
            desk, QStringLiteral("Desk.xml"), QStringLiteral("quilm://Documents/Vellumo"), QStringLiteral("R1"));
        QVERIFY(doc().settled());
        QCOMPARE(doc().answered("saveDocument") - savesBefore, 1);
    }

    // While the rewritten copy of a document is being saved, a fetch of that document brings the old copy: it is
    // ignored, and taken again once the save is done.
    void documentBeingRewritten()
    {
        QVERIFY(listDevices()); // "Devices" is known from here on
        const QString cloud = QStringLiteral("quilm://Sync/Gone");
        const Element gone { { "cloudPath", cloud }, { "folderId", "G1" }, { "name", "Gone" } };
        const Element fresh { { "cloudPath", "quilm://Sync/Fresh" }, { "folderId", "N1" }, { "name", "Fresh" } };
        const QByteArray old = DocumentFixture::document({ gone, fresh });
        doc().putDocument(QStringLiteral("Laptop.xml"), old);
        manager().onCheckConfigForRemove(old, QStringLiteral("Laptop.xml"), cloud, QStringLiteral("G1"));
        manager().onGetAllConfigXmlRequestLoaded(old, QStringLiteral("Laptop.xml"));
        QVERIFY(!doc().byCloudPath(QStringLiteral("quilm://Sync/Fresh")));
        QVERIFY(doc().settled());
        QVERIFY(!doc().storedDocument(QStringLiteral("Laptop.xml")).contains("Gone"));
        manager().onGetAllConfigXmlRequestLoaded(
            doc().storedDocument(QStringLiteral("Laptop.xml")), QStringLiteral("Laptop.xml"));
        QVERIFY(doc().byCloudPath(QStringLiteral("quilm://Sync/Fresh")));
    }
};

QTEST_MAIN(TestDeviceDocuments)
#include "tst_devicedocuments.moc"
