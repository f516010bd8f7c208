/*
 * Hands XML documents to ConfigurationManager and checks which sync folders are added, started or
 * removed, what the user is asked, and what reaches the service. Most tests pass a body straight
 * to onGetConfigXmlRequestLoaded, whose second argument gives the kind of document as "true",
 * "false" or an empty string; others start from a device listing or a change notice, so that the
 * document is fetched first. DocumentFixture supplies folders and stored documents, records the
 * dialogs and plays back queued replies. Questions are answered inside the call that raises them,
 * so replies are queued beforehand. The fixture is built anew for each data row, while the
 * temporary home directory lasts for the whole run.
 */
#include "config/configurationmanager.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "service/vellumounthreaded.h"
#include "store/snapshot.h"
#include "store/user.h"
#include "sync/syncfoldermanager.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testsupport.h"
#include "ui/views/prompt.h"

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Element = QMap<QString, QString>;

// The alias is needed here: written out, the map type contains a comma, which the preprocessor
// would take as separating two macro arguments.
Q_DECLARE_METATYPE(Element)

// Documents from the web pages applied to this device: folders made where they ask, removals, syncs started,
// the questions about folders that already lie inside a sync folder, and changes of device documents.
class TestWebDocument : public QObject {
    Q_OBJECT

private:
    // Declared before the fixture and kept for the whole run, so the directory outlives each
    // fixture that works in it.
    QTemporaryDir m_home;
    std::unique_ptr<DocumentFixture> m_doc;
    // Valid only between init() and cleanup(), as the pointer is empty outside of them.
    DocumentFixture& doc() { return *m_doc; }
    ConfigurationManager& manager() { return m_doc->manager(); }
    static Element pictures(const QString& cloudPath)
    {
        return { { "cloudPath", cloudPath }, { "path", "pictures" }, { "newFolder", "true" } };
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ControllerFixture::setUpProgram(m_home));
        // QSignalSpy keeps signal arguments as QVariants, which requires the pointer type to be
        // registered under the name used in the signal.
        qRegisterMetaType<SyncFolder*>("SyncFolder*");
    }
    void init()
    {
        m_doc = std::make_unique<DocumentFixture>();
        // A failure here makes Qt Test skip the test function, so no test runs on a half-started
        // fixture.
        QVERIFY(m_doc->start());
    }
    void cleanup() { m_doc.reset(); }

    // The pre-install document found at a first installation: both folders are made in the pictures folder
    // and announced, then one summary and one save of this device's document; with syncAll everything is
    // started instead, without a summary and without a save of its own.
    void preinstall_data()
    {
        QTest::addColumn<bool>("syncAll");
        QTest::newRow("summary") << false;
        QTest::newRow("syncAll") << true;
    }
    void preinstall()
    {
        QFETCH(bool, syncAll);
        // Stored before the listing is requested, because the listing is what leads the manager to
        // this document. The second argument of document() puts syncAll on the root element.
        doc().putDocument(QStringLiteral("preinstall_sync.xml"),
            DocumentFixture::document({ pictures("quilm://Campaign/One"), pictures("quilm://Campaign/Two") },
                syncAll ? QStringLiteral("syncAll=\"true\"") : QString()));
        QSignalSpy added(&manager(), &ConfigurationManager::folderAdded);
        QSignalSpy syncNow(&manager(), &ConfigurationManager::onSyncNow);
        QSignalSpy saved(&manager(), &ConfigurationManager::fileSaveSuccess);
        manager().executeUpdateDeviceList(false, QString(), QString());
        // The folders are announced only after the listing and then the document have been
        // fetched, so the test has to wait for the count to reach 2.
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 2, 20000);
        QVERIFY(doc().settled());
        QVERIFY(doc().settled());
        QVERIFY(QDir(doc().pictures() + QStringLiteral("/One")).exists());
        QVERIFY(QDir(doc().pictures() + QStringLiteral("/Two")).exists());
        SyncFolder* one = doc().byCloudPath(QStringLiteral("quilm://Campaign/One"));
        QVERIFY(one);
        QCOMPARE(one->getPath(), doc().pictures() + QStringLiteral("/One"));
        QVERIFY(one->isFolderSyncedToXml());
        // A manager left busy would ignore later changes of device documents, as busy() shows.
        QVERIFY(!manager().isBusy());
        if (syncAll) {
            QCOMPARE(syncNow.count(), 1);
            QVERIFY(doc().dialogs.isEmpty());
            QCOMPARE(saved.count(), 0);
            // "(none)" stands for a document the service does not hold, which tells a document
            // never saved from one saved empty.
            QCOMPARE(doc().storedDocument(QStringLiteral("Office.xml")), QByteArray("(none)"));
        } else {
            QCOMPARE(syncNow.count(), 0);
            QCOMPARE(doc().dialogs.size(), 1);
            // The number in the title is the count of folders added from the document, here One
            // and Two.
            QCOMPARE(doc().dialogs.at(0).title, QStringLiteral("Do you want to add '2' as a sync folders?"));
            // The save is answered after the summary has been dealt with, so it is waited for
            // before the stored copy is read.
            QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 20000);
            QVERIFY(doc().storedDocument(QStringLiteral("Office.xml")).contains("quilm://Campaign/Two"));
        }
    }

    // A listing may name the pre-install document with a plain http link, the scheme in any case: it is fetched
    // over https, as every other device document is, and applied.
    void preinstallLinkUpgraded_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("http") << "http";
        QTest::newRow("HTTP") << "HTTP";
    }
    void preinstallLinkUpgraded()
    {
        QFETCH(QString, scheme);
        // syncAll keeps the summary dialog out of this test, which is about the link alone.
        doc().putDocument(QStringLiteral("preinstall_sync.xml"),
            DocumentFixture::document({ pictures("quilm://Campaign/Plain") }, QStringLiteral("syncAll=\"true\"")));
        const auto stored = doc().model().documentByName(doc().devicesId(), QStringLiteral("preinstall_sync.xml"));
        QVERIFY(stored);
        QString link = doc().fx().service().baseUrl().toString()
            + QStringLiteral("documents/%1/%2/1").arg(doc().devicesId(), stored->id);
        // The next step replaces five characters blindly, so the link must really begin with
        // "https".
        QVERIFY(link.startsWith(QLatin1String("https://")));
        link.replace(0, 5, scheme);
        CloudFolder devices(QStringLiteral("lib"), QStringLiteral("Devices"), doc().devicesId(), false);
        auto* file = new CloudFileInfo();
        file->setName(QStringLiteral("preinstall_sync.xml"));
        file->setHref(link);
        devices.addFile(file);
        // A folder holds its files without owning them.
        const auto release = qScopeGuard([&devices] { devices.clearFiles(); });
        QSignalSpy added(&manager(), &ConfigurationManager::folderAdded);
        // The handmade listing goes in directly, in place of one fetched from the service, so that
        // it can carry the altered link.
        manager().onFolderDeviceList(&devices, 1);
        // Waiting for the folder proves that the document was fetched and applied, and not merely
        // that the link was accepted.
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 20000);
        QVERIFY(doc().byCloudPath(QStringLiteral("quilm://Campaign/Plain")));
        QVERIFY(doc().settled());
    }

    // An element for a folder this device has, by cloud path and id, starts that folder and adds nothing.
    void syncNow()
    {
        SyncFolder* docs = doc().ownFolder(QStringLiteral("Docs"));
        // A second folder, so that starting everything would be noticed as well as starting the
        // wrong one.
        doc().ownFolder(QStringLiteral("Other"));
        QSignalSpy started(&manager(), &ConfigurationManager::executeSyncNow);
        QSignalSpy added(&manager(), &ConfigurationManager::folderAdded);
        const QStringList before = doc().cloudPaths();
        // The element carries newFolder as well as syncNow. The match with an existing folder has
        // to win, or Docs would be added a second time.
        manager().onGetConfigXmlRequestLoaded(
            DocumentFixture::document({ { { "cloudPath", docs->getVellumoPath() },
                { "folderId", docs->getSnapshot()->getFolderId() }, { "syncNow", "true" }, { "newFolder", "true" } } }),
            QStringLiteral("false"));
        QCOMPARE(started.count(), 1);
        // The first argument of the first emission is the folder to start.
        QCOMPARE(started.at(0).at(0).value<SyncFolder*>(), docs);
        QCOMPARE(added.count(), 0);
        QCOMPARE(doc().cloudPaths(), before);
        QVERIFY(doc().dialogs.isEmpty());
    }

    // Removals are carried out only for a document of the kind "false"; the root folder always stays.
    void removal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("root");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("kind false") << "false" << false << true << 1;
        QTest::newRow("pre-install") << "true" << false << false << 0;
        QTest::newRow("pre-install added later") << "" << false << false << 0;
        // This row uses the kind that does carry out removals, so what keeps the folder is its
        // being the root folder and not the kind of document.
        QTest::newRow("root folder") << "false" << true << false << 0;
    }
    void removal()
    {
        QFETCH(QString, kind);
        QFETCH(bool, root);
        QFETCH(bool, gone);
        QFETCH(int, dialogs);
        SyncFolder* target = doc().ownFolder(root ? QStringLiteral("Vellumo") : QStringLiteral("Old"));
        // ownFolder makes an ordinary folder, even under this name; the type has to be set for it
        // to count as the root folder.
        if (root)
            target->setFolderType(SyncFolder::VellumoRootFolder);
        // Copied before the call, since the removal may delete the folder and target must not be
        // used after it.
        const QString cloud = target->getVellumoPath();
        manager().onGetConfigXmlRequestLoaded(
            DocumentFixture::document({ { { "cloudPath", cloud }, { "folderId", target->getSnapshot()->getFolderId() },
                { "deleteFolder", "true" } } }),
            kind);
        QCOMPARE(doc().byCloudPath(cloud) == nullptr, gone);
        QCOMPARE(doc().dialogs.size(), dialogs);
        if (dialogs) {
            QCOMPARE(doc().dialogs.at(0).message, QStringLiteral("Removed a sync folder remotely"));
            // The space after the closing quote belongs to the expected text, as the comparison is
            // exact.
            QCOMPARE(doc().dialogs.at(0).title,
                QStringLiteral("Vellumo Sync successfully removed the sync folder \"Old\" "));
        }
        // Lets requests set off by the removal finish before cleanup() takes the fixture down.
        QVERIFY(doc().settled());
    }

    // A folder asked for inside a sync folder that is not synced as it changes is not made; the user is asked
    // afterwards whether to sync the outer folder now.
    void enclosingFolder_data()
    {
        QTest::addColumn<QStringList>("inner");
        QTest::addColumn<bool>("untick");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("started");
        const QString title = QStringLiteral("Your \"Inner\" folder is in your \"Outer\" sync folder ");
        const QString message
            = QStringLiteral("Your files in  the \"Inner\" folder will be synced through your \"Outer\" folder");
        // OK is pressed in these rows, so the box alone decides: ticked starts Outer once, cleared
        // starts nothing.
        QTest::newRow("box ticked") << QStringList { "Outer/Inner" } << false << title << message << 1;
        QTest::newRow("box cleared") << QStringList { "Outer/Inner" } << true << title << message << 0;
        QTest::newRow("two levels inside") << QStringList { "Outer/Sub/Inner" } << false << title << message << 1;
        // Both folders share one question. The title then names neither of them, and the message
        // gives their number, 2, instead.
        QTest::newRow("two folders inside")
            << QStringList { "Outer/A", "Outer/Inner" } << false
            << QStringLiteral("Your folders is in your \"Outer\" sync folder ")
            << QStringLiteral("Your files in  \"2\" folders will be synced through your \"Outer\" folder") << 1;
    }
    void enclosingFolder()
    {
        QFETCH(QStringList, inner);
        QFETCH(bool, untick);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(int, started);
        // The scheduled method makes Outer a folder that is not synced as it changes, which is the
        // case this question is about.
        SyncFolder* outer = doc().ownFolder(QStringLiteral("Outer"), SyncFolder::ScheduledMethod);
        QList<Element> elements;
        for (const QString& relative : inner)
            elements << Element { { "cloudPath", QStringLiteral("quilm://Web/") + relative.section('/', -1) },
                { "path", doc().home() + QStringLiteral("/") + relative }, { "newFolder", "true" } };
        QSignalSpy startedSpy(&manager(), &ConfigurationManager::executeSyncNow);
        QSignalSpy added(&manager(), &ConfigurationManager::folderAdded);
        // A reply holds the button's result, whether to clear the box first, and a function to run
        // while the question is open.
        doc().replies << DocumentFixture::Reply { 1, untick, nullptr };
        manager().onGetConfigXmlRequestLoaded(DocumentFixture::document(elements), QStringLiteral("false"));
        QCOMPARE(added.count(), 0);
        // Refusing the folder must also leave the disk alone: no directory may have been made
        // before the enclosing folder was noticed.
        for (const QString& relative : inner)
            QVERIFY(!QDir(doc().home() + QStringLiteral("/") + relative).exists());
        QCOMPARE(doc().dialogs.size(), 1);
        QCOMPARE(doc().dialogs.at(0).title, title);
        QCOMPARE(doc().dialogs.at(0).message, message);
        QVERIFY(doc().dialogs.at(0).syncOption);
        QCOMPARE(startedSpy.count(), started);
        // The folder started is the outer one, since the inner folders never became sync folders
        // of their own.
        if (started)
            QCOMPARE(startedSpy.at(0).at(0).value<SyncFolder*>(), outer);
    }

    // Documents arriving while another one's question is open add nothing and leave the adding to that one;
    // once it is done, the same document is applied.
    void secondDocumentWhileAdding()
    {
        // Scheduled, so that the first document below raises a question during which the others
        // can arrive.
        doc().ownFolder(QStringLiteral("Outer"), SyncFolder::ScheduledMethod);
        const QByteArray second = DocumentFixture::document({ pictures("quilm://Campaign/Later") });
        // The second document arrives twice while the question is open. One arrival would not show
        // whether turning it away wrongly ends the adding in progress and so lets the next one
        // through.
        doc().replies << DocumentFixture::Reply { 0, false,
            [&] {
                manager().onGetConfigXmlRequestLoaded(second, QStringLiteral("true"));
                manager().onGetConfigXmlRequestLoaded(second, QStringLiteral("true"));
            } };
        manager().onGetConfigXmlRequestLoaded(
            DocumentFixture::document({ { { "cloudPath", "quilm://Web/Inner" },
                { "path", doc().home() + QStringLiteral("/Outer/Inner") }, { "newFolder", "true" } } }),
            QStringLiteral("false"));
        // The single dialog is the one about Inner; the nested calls asked nothing.
        QCOMPARE(doc().dialogs.size(), 1);
        QVERIFY(!doc().byCloudPath(QStringLiteral("quilm://Campaign/Later")));
        QVERIFY(!QDir(doc().pictures() + QStringLiteral("/Later")).exists());

        // The same body as before, so the earlier refusal was due to the moment and not to the
        // document.
        manager().onGetConfigXmlRequestLoaded(second, QStringLiteral("true"));
        QVERIFY(doc().byCloudPath(QStringLiteral("quilm://Campaign/Later")));
        QVERIFY(doc().settled());
    }

    // A folder asked for at the place of the root folder, under its name.
    void rootFolderConflict()
    {
        SyncFolder* root = doc().ownFolder(QStringLiteral("Vellumo"));
        root->setFolderType(SyncFolder::VellumoRootFolder);
        QSignalSpy added(&manager(), &ConfigurationManager::folderAdded);
        // The cloud path differs from the root folder's own, so the element is no match for that
        // folder and the clash is over the local path alone.
        manager().onGetConfigXmlRequestLoaded(DocumentFixture::document({ { { "cloudPath", "quilm://Web/Vellumo" },
                                                  { "path", root->getPath() }, { "newFolder", "true" } } }),
            QStringLiteral("false"));
        QCOMPARE(added.count(), 0);
        // This message goes through Prompt as a plain message box, so it is found among the
        // prompt's questions and not in dialogs.
        QCOMPARE(doc().prompt->questions().size(), 1);
        QCOMPARE(doc().prompt->questions().at(0).title, QStringLiteral("Vellumo folder error"));
        QCOMPARE(
            doc().prompt->questions().at(0).text, QStringLiteral("Your files will be synced to your Vellumo folder"));
        // OK is the one button: the user is told, not given a choice. The cast gives both sides
        // the same type, which QCOMPARE requires.
        QCOMPARE(doc().prompt->questions().at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // The web chooses no place outside the user's own folders.
    void unsafePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("cloudPath");
        QTest::newRow("outside the home folder") << "/etc/vellumo-web-x"
                                                 << "quilm://Web/x";
        // As text this path begins with the home folder, but once ".." is resolved it lies beside
        // it, so comparing prefixes is not enough.
        QTest::newRow("climbing out") << "<home>/../vellumo-web-x"
                                      << "quilm://Web/x";
        // Lies truly below home, yet is refused because a segment begins with a dot.
        QTest::newRow("hidden folder") << "<home>/.config/autostart"
                                       << "quilm://Web/autostart";
        QTest::newRow("the home folder itself") << "<home>"
                                                << "quilm://Web/home";
        // Would be resolved against the program's working directory, which is why that directory
        // is searched below too.
        QTest::newRow("relative") << "vellumo-web-x"
                                  << "quilm://Web/x";
        // Here the danger is in the cloud path: its last segment would become the local name and
        // lead to the parent of the pictures folder.
        QTest::newRow("pictures, ..") << "pictures"
                                      << "quilm://Web/..";
    }
    void unsafePaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, cloudPath);
        // Data functions run before init(), when there is no fixture to give the home folder, so
        // the rows use a placeholder that is filled in here.
        path.replace(QStringLiteral("<home>"), doc().home());
        QSignalSpy added(&manager(), &ConfigurationManager::folderAdded);
        const QStringList before = doc().cloudPaths();
        manager().onGetConfigXmlRequestLoaded(
            DocumentFixture::document({ { { "cloudPath", cloudPath }, { "path", path }, { "newFolder", "true" } } }),
            QStringLiteral("true"));
        QCOMPARE(added.count(), 0);
        QCOMPARE(doc().cloudPaths(), before);
        // Looking at the disk catches a directory that was made and then not taken up as a sync
        // folder, which the checks above would miss.
        QVERIFY(!QDir(QStringLiteral("/etc/vellumo-web-x")).exists());
        QVERIFY(!QDir(doc().home() + QStringLiteral("/../vellumo-web-x")).exists());
        QVERIFY(!QDir(doc().home() + QStringLiteral("/.config/autostart")).exists());
        QVERIFY(!QDir::current().exists(QStringLiteral("vellumo-web-x")));
        QVERIFY(doc().dialogs.isEmpty());
    }

    // A logout while one of the manager's questions is open lets the manager go inside the question's event
    // loop: nothing after the question runs, neither the answer nor the next question nor a save.
    void managerGoneDuringQuestion_data()
    {
        QTest::addColumn<QString>("question");
        QTest::newRow("take-up, own document") << "takeUpOwn";
        QTest::newRow("take-up, web document") << "takeUpWeb";
        QTest::newRow("camera offer") << "camera";
        QTest::newRow("summary of added folders") << "summary";
        QTest::newRow("removal confirmation") << "removal";
        QTest::newRow("enclosing sync folder") << "enclosing";
        QTest::newRow("box about a sync folder inside") << "inside";
    }
    void managerGoneDuringQuestion()
    {
        QFETCH(QString, question);
        // Becomes null when the manager is destroyed. After the calls below the test looks at this
        // pointer, the spies and the fixture, and no longer at manager().
        const QPointer<ConfigurationManager> watched(&manager());
        // A spy keeps its record after the sender is gone, so the counts can still be read at the
        // end.
        QSignalSpy added(&manager(), &ConfigurationManager::folderAdded);
        QSignalSpy started(&manager(), &ConfigurationManager::executeSyncNow);
        // The first reply destroys the manager and then answers OK, the answer that would normally
        // lead to further work. The second stands ready for a follow-up question, which the dialog
        // count at the end would reveal.
        doc().replies << DocumentFixture::Reply { 1, false, [this] { doc().dropManager(); } }
                      << DocumentFixture::Reply { 1, false, nullptr };
        // Message boxes do not use the queued replies, so the case "inside" needs its own way to
        // drop the manager. The override has to stay in scope until the calls below have returned.
        Prompt::Override box([this](const Prompt::Question&) {
            doc().dropManager();
            return Prompt::Answer::pressed(QMessageBox::Ok);
        });
        const QString outer = doc().home() + QStringLiteral("/Outer");
        if (question.startsWith(QLatin1String("takeUp"))) {
            // A take-up needs a folder that belongs to another device; the web's request for the
            // same cloud path then raises the question.
            QVERIFY(doc().otherFolder(QStringLiteral("quilm://Sync/Holiday"), "H1", "Laptop.xml"));
            const QByteArray body = DocumentFixture::document({ pictures("quilm://Sync/Holiday") });
            if (question == QLatin1String("takeUpWeb"))
                manager().onGetConfigXmlRequestLoaded(body, QStringLiteral("false"));
            else
                manager().onGetAllConfigXmlRequestLoaded(body, QStringLiteral("Office.xml"), QStringLiteral("false"));
        } else if (question == QLatin1String("camera")) {
            // Two cameras are offered so that there is something left to do after the first
            // question; the Android one must not appear.
            doc().ownFolder(QStringLiteral("Docs"));
            manager().onGetAllConfigXmlRequestLoaded(
                DocumentFixture::document(
                    { pictures("quilm://Mobile/iPhone Camera"), pictures("quilm://Mobile/Android Camera") }),
                QStringLiteral("Office.xml"), QStringLiteral("false"));
        } else if (question == QLatin1String("summary")) {
            manager().onGetConfigXmlRequestLoaded(
                DocumentFixture::document({ pictures("quilm://Campaign/One") }), QStringLiteral("false"));
        } else if (question == QLatin1String("removal")) {
            SyncFolder* old = doc().ownFolder(QStringLiteral("Old"));
            manager().onGetConfigXmlRequestLoaded(
                DocumentFixture::document({ { { "cloudPath", old->getVellumoPath() },
                    { "folderId", old->getSnapshot()->getFolderId() }, { "deleteFolder", "true" } } }),
                QStringLiteral("false"));
        } else if (question == QLatin1String("enclosing")) {
            // Two elements inside one scheduled folder lead to a single question, and its OK would
            // normally start Outer.
            doc().ownFolder(QStringLiteral("Outer"), SyncFolder::ScheduledMethod);
            manager().onGetConfigXmlRequestLoaded(
                DocumentFixture::document(
                    { { { "cloudPath", "quilm://Web/A" }, { "path", outer + "/A" }, { "newFolder", "true" } },
                        { { "cloudPath", "quilm://Web/B" }, { "path", outer + "/B" }, { "newFolder", "true" } } }),
                QStringLiteral("false"));
        } else {
            SyncFolder* inner = doc().ownFolder(QStringLiteral("Inner"));
            // Moves Inner to a place below the folder about to be requested, so that the new Outer
            // would contain an existing sync folder.
            SyncFolderManager::setLocalPath(inner, outer + QStringLiteral("/Inner"));
            doc().ownFolder(QStringLiteral("Later"));
            manager().onGetConfigXmlRequestLoaded(
                DocumentFixture::document({ { { "cloudPath", "quilm://Web/Outer" }, { "path", outer },
                    { "newFolder", "true" }, { "syncNow", "true" } } }),
                QStringLiteral("false"));
        }
        // Shows that the question was really reached. Without this, the zero counts below would
        // also hold if the document had simply been ignored.
        QVERIFY(watched.isNull());
        // The box about a folder inside comes through Prompt and is therefore not counted as a
        // dialog.
        QCOMPARE(doc().dialogs.size(), question == QLatin1String("inside") ? 0 : 1);
        // The summary comes after its folder has been announced, hence 1. In the take-up rows OK
        // would normally announce the folder, so 0 shows that the answer was dropped.
        QCOMPARE(added.count(), question == QLatin1String("summary") ? 1 : 0);
        QCOMPARE(started.count(), 0);
        QVERIFY(!doc().byCloudPath(QStringLiteral("quilm://Mobile/Android Camera")));
        QVERIFY(!doc().byCloudPath(QStringLiteral("quilm://Web/Outer")));
        // A pending request here would be a save or fetch begun after the manager was gone.
        QVERIFY(doc().fx().fixture().client().getRequests().isEmpty());
    }

    // A path that reads as one below home may lead elsewhere through a link on the way: it is judged where it
    // leads, and nothing is made or synced there. The pictures location is judged the same way.
    void linksLeadingOut_data()
    {
        QTest::addColumn<QString>("link"); // made below home (or below pictures with "pictures/")
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("cloudPath");
        QTest::newRow("below a link out of home") << "outlink"
                                                  << "<home>/outlink/Stuff"
                                                  << "quilm://Web/Stuff";
        // The requested folder is the link and not something below it, so looking at the parent
        // directories alone would miss this case.
        QTest::newRow("the link itself") << "outlink"
                                         << "<home>/outlink"
                                         << "quilm://Web/outlink";
        // The target stays inside home but is hidden, so it is refused by the rule for hidden
        // folders and not for leaving home.
        QTest::newRow("a link into a hidden folder") << "inlink"
                                                     << "<home>/inlink/Stuff"
                                                     << "quilm://Web/Stuff";
        // The target does not exist, so the path cannot be resolved to a real directory; that must
        // not count as permission to create one.
        QTest::newRow("a link leading nowhere") << "deadlink"
                                                << "<home>/deadlink/Stuff"
                                                << "quilm://Web/Stuff";
        // The path is just "pictures"; the last segment of the cloud path, outlink, is what lands
        // on the link there.
        QTest::newRow("pictures through a link") << "pictures/outlink"
                                                 << "pictures"
                                                 << "quilm://Web/outlink";
    }
    void linksLeadingOut()
    {
        QFETCH(QString, link);
        QFETCH(QString, path);
        QFETCH(QString, cloudPath);
        QTemporaryDir outside;
        // Made in each row, so the check at the end examines a directory that exists.
        QVERIFY(QDir().mkpath(doc().home() + QStringLiteral("/.hidden")));
        // For "pictures/outlink" the name is outlink and the link is made in the pictures folder;
        // a plain "outlink" is its own last segment and goes below home.
        const QString name = link.section(QLatin1Char('/'), -1);
        const QString at
            = (link.startsWith(QLatin1String("pictures/")) ? doc().pictures() : doc().home()) + QLatin1Char('/') + name;
        // The name selects the target: inlink leads to the hidden folder, deadlink to a path not
        // yet made in the outside directory, and the others to that directory itself.
        const QString target = name == QLatin1String("inlink") ? doc().home() + QStringLiteral("/.hidden")
            : name == QLatin1String("deadlink")                ? outside.path() + QStringLiteral("/none/yet")
                                                               : outside.path();
        // The link is created at the second argument and points to the first, which need not
        // exist.
        QVERIFY(QFile::link(target, at));
        path.replace(QStringLiteral("<home>"), doc().home());
        QSignalSpy added(&manager(), &ConfigurationManager::folderAdded);
        const QStringList before = doc().cloudPaths();
        manager().onGetConfigXmlRequestLoaded(
            DocumentFixture::document({ { { "cloudPath", cloudPath }, { "path", path }, { "newFolder", "true" } } }),
            QStringLiteral("true"));
        // Removed before the checks, because a failed check returns at once. The first two rows
        // use the same link name, so one left behind could get in the way of the next row.
        QFile::remove(at);
        QCOMPARE(added.count(), 0);
        QCOMPARE(doc().cloudPaths(), before);
        // Also covers the dead link: creating its target would leave a directory "none" here.
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(QDir(doc().home() + QStringLiteral("/.hidden")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList());
    }

    // While a document from the web is applied, changes of device documents are ignored; a document without
    // elements ends that, so later changes are fetched again.
    void busy()
    {
        // The listing makes the "Devices" folder known to the manager before a change in it is
        // reported.
        manager().executeUpdateDeviceList(false, QString(), QString());
        QVERIFY(doc().settled());
        doc().putDocument(QStringLiteral("Laptop.xml"),
            DocumentFixture::document(
                { { { "cloudPath", "quilm://Sync/Far" }, { "folderId", "F1" }, { "name", "Far" } } }));
        // Reports Laptop.xml as replaced, with a link to the stored copy. The document has to be
        // stored before this is called, as its id is read without a check, and a new CloudFileInfo
        // is made for each report.
        const auto change = [this] {
            auto* file = new CloudFileInfo();
            file->setName(QStringLiteral("Laptop.xml"));
            file->setAction(QStringLiteral("replaceEntry"));
            const auto stored = doc().model().documentByName(doc().devicesId(), QStringLiteral("Laptop.xml"));
            file->setHref(doc().fx().service().baseUrl().toString()
                + QStringLiteral("documents/%1/%2/1").arg(doc().devicesId(), stored->id));
            manager().onConfigurationXmlChanged(file);
        };
        // Set by hand to stand for a web document still being applied.
        manager().setBusy(true);
        change();
        // Checked straight after the call, when a fetch would still be waiting: the change is
        // dropped before anything is requested, not after the answer.
        QVERIFY(doc().fx().fixture().client().getRequests().isEmpty());
        manager().onGetConfigXmlRequestLoaded(DocumentFixture::document({}), QString());
        QVERIFY(!manager().isBusy());
        // The same change as before, so the busy state is the one difference between being ignored
        // and being fetched.
        change();
        QVERIFY(doc().settled());
        QVERIFY(doc().byCloudPath(QStringLiteral("quilm://Sync/Far")));
    }
};

// The test class is declared in this source file, so the moc output has to be included after it
// for its slots to be found.
QTEST_MAIN(TestWebDocument)
#include "tst_webdocument.moc"
