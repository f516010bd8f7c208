/*
 * Runs a ConfigurationManager against a development service and checks both ends: the documents in
 * the service's model and the requests it answered. Before each test row a new service is started,
 * an account logged in and the request log emptied, so the expected counts are exact for that row.
 * A test starts an upload, listing, removal or name check, waits for a signal or for the client's
 * request list to empty, and then compares. Injected faults hold, drop or fail a single request to
 * produce overlapping calls and lost answers.
 */
#include "config/configurationmanager.h"
#include "core/cloudfolder.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshotentry.h"
#include "store/user.h"
#include "tests/common/servicefixture.h"
#include "tests/common/signalrecorder.h"

#include <QDomDocument>
#include <QtTest>

#include <memory>

// QSignalSpy keeps signal arguments as QVariants, and this lets a QVariant hold the pointer.
Q_DECLARE_METATYPE(CloudFolder*)

// The device documents in "Devices" of the library drive, against the development service: what the service
// holds afterwards and which requests reached it.
class TestConfigurationManager : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServiceFixture> m_fixture;
    std::unique_ptr<User> m_user;
    std::unique_ptr<ConfigurationManager> m_manager;

    VellumoUnthreaded& client() { return m_fixture->client(); }
    DevService& service() { return m_fixture->service(); }
    DevModel& model() { return service().model(); }
    // Looked up anew on each call, so after the folder has been removed and made again this gives
    // the id of the new one.
    QString devices() { return model().folderIdByCloudPath(m_fixture->userId(), QStringLiteral("lib://Devices")); }
    int count(const DevMatch& match) { return m_fixture->answered(match).size(); }
    static DevMatch soap(const char* action) { return DevMatch::soap(QString::fromLatin1(action)); }
    // A missing document reads as "(none)", which keeps it apart from one that exists but is
    // empty.
    QByteArray stored(const QString& name)
    {
        const auto document = model().documentByName(devices(), name);
        return document ? model().streamData(document->id, QStringLiteral("1")) : QByteArray("(none)");
    }
    // A failed QVERIFY in here returns only from this helper; the calling test is marked as failed
    // but runs on.
    void addDocument(const QString& name, const QByteArray& content)
    {
        QVERIFY(!model()
                     .addDocument(devices(), name, content, QDateTime(), QDateTime(), QStringLiteral("application/xml"))
                     .isEmpty());
    }
    // Waits until every request sent so far has been answered.
    bool settled()
    {
        return QTest::qWaitFor([this] { return client().getRequests().isEmpty(); }, 20000);
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ServiceFixture>();
        QVERIFY(m_fixture->start());
        QVERIFY(m_fixture->logIn());
        // Drops the requests of the login, so that counts start at zero and a test can demand that
        // nothing at all was sent.
        service().clearRequests();
        m_user = std::make_unique<User>();
        m_user->setDeviceName(QStringLiteral("Office"));
        // The manager gets plain pointers to the client and the user, so both have to outlive it.
        m_manager = std::make_unique<ConfigurationManager>(
            &client(), m_user.get(), nullptr, nullptr, QStringLiteral("en"), nullptr);
    }

    void numberedName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("next");
        QTest::newRow("plain") << "Office"
                               << "Office(1)";
        QTest::newRow("counts on") << "Office(1)"
                                   << "Office(2)";
        QTest::newRow("carry") << "Office(9)"
                               << "Office(10)";
        QTest::newRow("digits inside the name stay") << "Mac2015"
                                                     << "Mac2015(1)";
        QTest::newRow("trailing digits without brackets") << "PC1"
                                                          << "PC1(1)";
        // Twenty nines are more than an unsigned 64-bit integer can hold, so the expected carry to
        // a one and twenty zeros cannot come from counting in such a type.
        QTest::newRow("no overflow") << "A(99999999999999999999)"
                                     << "A(100000000000000000000)";
        // Brackets count as a number only with digits between them, so "A()" gets a new pair
        // behind it instead of becoming "A(1)".
        QTest::newRow("empty brackets are part of the name") << "A()"
                                                             << "A()(1)";
    }

    void numberedName()
    {
        QFETCH(QString, name);
        QFETCH(QString, next);
        QCOMPARE(ConfigurationManager::nextNumberedName(name), next);
    }

    // Runs after each data row and takes things down against the order of init(): the manager
    // before the user and the client it points to.
    void cleanup()
    {
        m_manager.reset();
        m_user.reset();
        m_fixture.reset();
    }

    void documentAsSaved_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "Office"
                               << "Office.xml";
        // Slash and colon each become an underscore in the file name, while the device name inside
        // the document has to stay "a/b:c".
        QTest::newRow("slash and colon") << "a/b:c"
                                         << "a_b_c.xml";
        // These characters stay in the file name but have to be escaped in the XML; the test
        // parses the document and compares dName to prove that they come back unchanged.
        QTest::newRow("quotation mark and ampersand") << "Bob's \"big\" <PC> & co"
                                                      << "Bob's \"big\" <PC> & co.xml";
    }

    // The first save finds no document and creates it once; the next one replaces it.
    void documentAsSaved()
    {
        QFETCH(QString, device);
        QFETCH(QString, fileName);
        m_user->setDeviceName(device);
        QSignalSpy saved(m_manager.get(), &ConfigurationManager::fileSaveSuccess);
        QSignalSpy failed(m_manager.get(), &ConfigurationManager::fileSaveFailure);

        m_manager->executeUploadConfigFile();
        QVERIFY(saved.wait(20000));
        QVERIFY(settled());
        const QByteArray first = stored(fileName);
        // The stored bytes have to equal what the user object exports now, so the version passed
        // here must be the one that was set during the upload.
        QCOMPARE(QString::fromUtf8(first), m_user->exportXMLString(QCoreApplication::applicationVersion()));
        QDomDocument parsed;
        QVERIFY(parsed.setContent(first));
        QCOMPARE(parsed.documentElement().attribute(QStringLiteral("dName")), device);
        // One save and one create for a single upload: the save is answered first without a
        // document to replace, and the create then makes it.
        QCOMPARE(count(soap("saveDocument")), 1);
        QCOMPARE(count(soap("createDocument")), 1);
        QVERIFY(m_fixture->answered(soap("createDocument")).at(0).request.body.contains("<overwrite>true</overwrite>"));

        // The version is written into the document, so changing it makes the second upload tell
        // itself apart from the first.
        QCoreApplication::setApplicationVersion(QStringLiteral("9.9.9"));
        m_manager->executeUploadConfigFile();
        QVERIFY(saved.wait(20000));
        // The version belongs to the whole process and would otherwise carry over into the tests
        // that follow.
        QCoreApplication::setApplicationVersion(QString());
        QVERIFY(stored(fileName).contains("version=\"9.9.9\""));
        // The second upload adds a save but no create, as the document now exists.
        QCOMPARE(count(soap("saveDocument")), 2);
        QCOMPARE(count(soap("createDocument")), 1);
        QCOMPARE(failed.count(), 0);
    }

    // Without "Devices" the drive root is listed, the folder made and listed, and the document then saved.
    void createsTheDevicesFolder()
    {
        // Takes away the folder that a new service comes with, so the manager finds nothing at the
        // path.
        QVERIFY(model().removeFolder(devices()));
        // Four signals write into one list, so the later comparison covers their order, their
        // number and the absence of a failure.
        QStringList order;
        ConfigurationManager* manager = m_manager.get();
        connect(manager, &ConfigurationManager::deviceNameOk, this, [&] { order << "deviceNameOk"; });
        connect(manager, &ConfigurationManager::updateDevice, this, [&] { order << "updateDevice"; });
        connect(manager, &ConfigurationManager::fileSaveSuccess, this, [&] { order << "fileSaveSuccess"; });
        connect(manager, &ConfigurationManager::fileSaveFailure, this, [&] { order << "fileSaveFailure"; });
        m_manager->executeUploadConfigFile();
        // fileSaveSuccess is the last signal expected, so once it is in the list the whole
        // sequence can be compared.
        QTRY_VERIFY_WITH_TIMEOUT(order.contains(QStringLiteral("fileSaveSuccess")), 20000);
        QCOMPARE(order, QStringList({ "deviceNameOk", "updateDevice", "fileSaveSuccess" }));
        QCOMPARE(count(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folderpath/*"))), 1);
        QCOMPARE(count(soap("newFolder")), 1);
        QCOMPARE(count(soap("queryFolder")), 1);
        QVERIFY(stored(QStringLiteral("Office.xml")).startsWith("<sync "));
        QVERIFY(m_manager->getDeviceFolder());
        // devices() now yields the id of the folder made during the upload, and the manager has to
        // have taken over that one.
        QCOMPARE(m_manager->getDeviceFolder()->getId(), devices());
    }

    void deviceList_data()
    {
        QTest::addColumn<bool>("ownDocument");
        QTest::newRow("first install") << false;
        QTest::newRow("own document present") << true;
    }

    // A nameless ".xml" is removed; the pre-install document is fetched only when this device has none yet.
    void deviceList()
    {
        QFETCH(bool, ownDocument);
        addDocument(QStringLiteral(".xml"), "<sync/>");
        addDocument(QStringLiteral("Other.xml"), "<sync dName=\"Other\"/>");
        addDocument(QStringLiteral("preinstall_sync.xml"), "<sync/>");
        if (ownDocument)
            addDocument(QStringLiteral("Office.xml"), "<sync/>");
        // The id is read beforehand because the fetch is recognised by the document id in its
        // request path.
        const QString preinstall = model().documentByName(devices(), QStringLiteral("preinstall_sync.xml"))->id;
        QSignalSpy listed(m_manager.get(), &ConfigurationManager::updateDevice);
        m_manager->executeUpdateDeviceList(false, QString(), QString());
        QVERIFY(listed.wait(20000));
        // The removal of ".xml" and the fetch of the pre-install document may still be under way
        // when the list is reported.
        QVERIFY(settled());
        // The second argument counts the documents as listed: ".xml", "Other.xml" and
        // "preinstall_sync.xml" make 3, and "Office.xml" makes 4. The folder's own count further
        // down is one less, because ".xml" has been removed by then.
        QCOMPARE(listed.at(0).at(1).toInt(), ownDocument ? 4 : 3);
        QVERIFY(!model().documentByName(devices(), QStringLiteral(".xml")));
        QCOMPARE(m_manager->getDeviceFolder()->getFileCount(), ownDocument ? 3 : 2);
        const int fetched
            = count(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*/") + preinstall + "/*"));
        QCOMPARE(fetched, ownDocument ? 0 : 1);
    }

    // Answers to other listings through the same client, and a removal while one waits, leave everything alone.
    void foreignAnswersAndWaitingRemoval()
    {
        // Records from the start, because the test ends by demanding that neither the foreign
        // listing nor the removals raised a signal of the manager.
        SignalRecorder raised(m_manager.get());
        // Declared before the request that is given its address, so it is destroyed after that
        // request.
        SnapshotEntry temp(nullptr, QStringLiteral("temp"), QStringLiteral("0"));
        std::unique_ptr<VellumoRequest> foreign(client().listFolderFolders(
            QStringLiteral("folders/") + model().drive(m_fixture->userId(), QStringLiteral("lib"))->rootFolderId + "/",
            &temp, QStringLiteral("lib"), QString(), QStringLiteral("false")));
        QVERIFY(m_fixture->dispatched(foreign.get()));
        // The foreign listing came through the same client, yet the manager must not take its
        // answer for the device folder.
        QVERIFY(!m_manager->getDeviceFolder());

        addDocument(QStringLiteral("Old.xml"), "<sync/>");
        // Holds the first path lookup, which keeps the first removal waiting while the second one
        // is asked for.
        const int rule = service().inject(
            DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folderpath/*")), DevFault::held(), 1);
        m_manager->executeRemoveOldConfigFile(QStringLiteral("Old"));
        QTRY_COMPARE_WITH_TIMEOUT(service().heldRequests().size(), 1, 20000);
        m_manager->executeRemoveOldConfigFile(QStringLiteral("Old"));
        service().releaseAll();
        service().removeFault(rule);
        QTRY_VERIFY_WITH_TIMEOUT(!model().documentByName(devices(), QStringLiteral("Old.xml")), 20000);
        QVERIFY(settled());
        // Two calls but one lookup and one deletion: the second call, made while the first was
        // waiting, sent nothing of its own.
        QCOMPARE(count(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folderpath/*"))), 1);
        QCOMPARE(count(soap("deleteDocument")), 1);
        QCOMPARE(raised.lines(), QStringList());
    }

    void nothingWithoutDeviceName()
    {
        m_user->setDeviceName(QString());
        SignalRecorder raised(m_manager.get());
        m_manager->executeUploadConfigFile();
        // There is no signal to wait for, so the event loop gets a short while in which a wrongly
        // sent request would show up.
        QTest::qWait(50);
        QCOMPARE(raised.lines(), QStringList());
        QCOMPARE(service().requests().size(), 0);
    }

    // A save cut off with the connection reports it, so that the window can send it again.
    void lostSaveReportsTheLostConnection()
    {
        // With the document in place the save has something to replace, which leaves the dropped
        // connection as the cause of the failure.
        addDocument(QStringLiteral("Office.xml"), "<sync/>");
        service().inject(soap("saveDocument"), DevFault::dropAfter(0), 1);
        QSignalSpy failed(m_manager.get(), &ConfigurationManager::fileSaveFailure);
        m_manager->executeUploadConfigFile();
        QVERIFY(failed.wait(20000));
        QCOMPARE(failed.at(0), QVariantList({ true, false }));
    }

    // An upload asked for while a save waits is sent when that save ends, with the newest document.
    void newestDocumentIsSent()
    {
        addDocument(QStringLiteral("Office.xml"), "<sync/>");
        m_manager->executeUploadConfigFile(); // finds the folder
        QVERIFY(settled());
        // The spies start after the first upload, so its success is not among the two counted
        // below.
        QSignalSpy saved(m_manager.get(), &ConfigurationManager::fileSaveSuccess);
        QSignalSpy failed(m_manager.get(), &ConfigurationManager::fileSaveFailure);
        // Only one save is held; the one that follows it goes through.
        service().inject(soap("saveDocument"), DevFault::held(), 1);
        QCoreApplication::setApplicationVersion(QStringLiteral("1"));
        m_manager->executeUploadConfigFile();
        QTRY_COMPARE_WITH_TIMEOUT(service().heldRequests().size(), 1, 20000);
        QCoreApplication::setApplicationVersion(QStringLiteral("2"));
        m_manager->executeUploadConfigFile();
        QCoreApplication::setApplicationVersion(QStringLiteral("3"));
        m_manager->executeUploadConfigFile();
        service().releaseAll();
        // Two successes for three uploads: the held save and a single follow-up. Version "2" was
        // overtaken by "3" while the save waited and is never sent by itself.
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 2, 20000);
        QVERIFY(settled());
        QCoreApplication::setApplicationVersion(QString());
        QVERIFY(stored(QStringLiteral("Office.xml")).contains("version=\"3\""));
        // The first upload, the held save and the follow-up make three.
        QCOMPARE(count(soap("saveDocument")), 3);
        QCOMPARE(failed.count(), 0);
    }

    void nameCheck_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<bool>("taken");
        QTest::newRow("free") << "Office"
                              << "Other.xml" << false;
        QTest::newRow("taken") << "Office"
                               << "Office.xml" << true;
        QTest::newRow("looked for under its file name") << "a/b"
                                                        << "a_b.xml" << true;
        // "Office.xml" must not make "Off" count as taken, so the whole file name has to match.
        QTest::newRow("a prefix is no match") << "Off"
                                              << "Office.xml" << false;
    }

    // Looked up twice: once while "Devices" is unknown, once after.
    void nameCheck()
    {
        QFETCH(QString, name);
        QFETCH(QString, existing);
        QFETCH(bool, taken);
        addDocument(existing, "<sync clientId=\"other\"/>");
        QSignalSpy free(m_manager.get(), &ConfigurationManager::deviceNameOk);
        // A taken name is answered by the client with the existing document, a free one by the
        // manager with deviceNameOk.
        QSignalSpy document(&client(), &VellumoUnthreaded::deviceXmlLoaded);
        for (int round = 1; round <= 2; ++round) {
            m_manager->checkDeviceName(name);
            // Each check has to give exactly one of the two answers, so their sum equals the
            // round; a second answer to the first check would upset the count.
            QTRY_COMPARE_WITH_TIMEOUT(free.count() + document.count(), round, 20000);
            // The waiting state has to be over once the answer is out, or the next round's check
            // could be held back.
            QVERIFY(!m_manager->isNameCheckWaiting());
        }
        QCOMPARE(document.count(), taken ? 2 : 0);
        if (taken)
            QCOMPARE(document.at(0).at(0).toByteArray(), QByteArray("<sync clientId=\"other\"/>"));
    }

    void nameCheckFailure_data()
    {
        QTest::addColumn<bool>("folderKnown");
        QTest::newRow("drive root listing fails") << false;
        QTest::newRow("name query fails") << true;
    }

    // A failed check answers, no longer counts as waiting, and the next check is sent.
    void nameCheckFailure()
    {
        QFETCH(bool, folderKnown);
        // Listing the devices first lets the manager learn the folder, so the check begins with
        // the name query. Without it the check has to list the drive root first, and the fault is
        // set on that request instead.
        if (folderKnown) {
            m_manager->executeUpdateDeviceList(false, QString(), QString());
            QVERIFY(settled());
        }
        const DevMatch match = folderKnown ? soap("queryFolder")
                                           : DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folders/*"));
        // Only one request fails, so the second check meets a working service and finds the name
        // free.
        service().inject(match, DevFault::replyWith(500), 1);
        QSignalSpy failed(m_manager.get(), &ConfigurationManager::checkDeviceNameFailed);
        QSignalSpy free(m_manager.get(), &ConfigurationManager::deviceNameOk);
        m_manager->checkDeviceName(QStringLiteral("Office"));
        QVERIFY(failed.wait(20000));
        QVERIFY(!m_manager->isNameCheckWaiting());
        m_manager->checkDeviceName(QStringLiteral("Office"));
        QVERIFY(free.wait(20000));
        // Still the one failure from the first check; the second must not report another.
        QCOMPARE(failed.count(), 1);
    }

    // Another device's document is written back as itself: never created when missing, never replaced by ours.
    void givenDocument()
    {
        addDocument(QStringLiteral("Other.xml"), "<sync dName=\"Other\"/>");
        QSignalSpy saved(m_manager.get(), &ConfigurationManager::fileSaveSuccess);
        m_manager->executeChangeDeviceConfigFile(QStringLiteral("Other.xml"), QStringLiteral("<sync dName=\"New\"/>"));
        QVERIFY(saved.wait(20000));
        QCOMPARE(stored(QStringLiteral("Other.xml")), QByteArray("<sync dName=\"New\"/>"));

        // Neither call may change the service's documents: the first names a document that does
        // not exist, the second gives no text. Empty text must not be filled in with this device's
        // own document either.
        m_manager->executeChangeDeviceConfigFile(QStringLiteral("Gone.xml"), QStringLiteral("<sync/>"));
        m_manager->executeChangeDeviceConfigFile(QStringLiteral("Other.xml"), QString());
        QVERIFY(settled());
        QVERIFY(!model().documentByName(devices(), QStringLiteral("Gone.xml")));
        QCOMPARE(stored(QStringLiteral("Other.xml")), QByteArray("<sync dName=\"New\"/>"));
        QCOMPARE(count(soap("createDocument")), 0);
        // Three calls, but only two saves reach the service.
        QCOMPARE(count(soap("saveDocument")), 2);
        // The text written for another device must not be kept as the last configuration of this
        // one.
        QCOMPARE(m_manager->getLastConfigXml(), QString());
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it, or its meta-object would be undefined when linking.
QTEST_MAIN(TestConfigurationManager)
#include "tst_configurationmanager.moc"
