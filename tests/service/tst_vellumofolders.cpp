#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "core/cloudfolderfavcache.h"
#include "core/cloudselectfoldercache.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "tests/common/servicefixture.h"
#include "tests/common/signalrecorder.h"
#include "tests/common/soapoperation.h"

#include <QtTest>

Q_DECLARE_METATYPE(CloudFolder*)

// Creating, renaming and removing folders and documents against the development service: what goes on the wire,
// what the reply does to the two folder caches, and how each refusal is reported.
class TestVellumoFolders : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServiceFixture> m_fixture;
    VellumoUnthreaded& client() { return m_fixture->client(); }
    DevModel& model() { return m_fixture->service().model(); }
    QString root() { return m_fixture->rootId(QStringLiteral("quilm")); }

    // Runs the call and waits until its reply has been dispatched.
    std::unique_ptr<VellumoRequest> run(VellumoRequest* request)
    {
        std::unique_ptr<VellumoRequest> owned(request);
        if (!m_fixture->dispatched(request))
            qWarning("reply not dispatched");
        return owned;
    }

    QString lastOperation(const QString& action)
    {
        const QList<DevRequestLog::Record> sent = m_fixture->answered(DevMatch::soap(action));
        return sent.isEmpty() ? QString() : soapOperation(sent.last());
    }

    // A drive root in both caches, as a folder tree reply leaves it.
    void cacheRoots()
    {
        CloudFolderCache::getInstance()->addFolder(
            new CloudFolder(QStringLiteral("quilm"), QString(), root(), false), QStringLiteral("quilm://"));
        CloudSelectFolderCache::getInstance()->addFolder(
            new CloudFolder(QStringLiteral("quilm"), QString(), root(), false), QStringLiteral("quilm://"));
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<CloudFolder*>();
    }

    void init()
    {
        m_fixture = std::make_unique<ServiceFixture>();
        QVERIFY(m_fixture->start());
    }

    void cleanup()
    {
        m_fixture.reset();
        CloudFolderCache::getInstance()->clear();
        CloudSelectFolderCache::getInstance()->clear();
        CloudFolderFavCache::getInstance()->clear();
    }

    // Names escaped, ids raw, elements in their order with no blank but the one of a document removed by id.
    void bodies_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("body");
        QTest::newRow("new folder") << "newFolder" << QStringList { "11", "quilm://", "a&b<c>'\"" }
                                    << "<newFolder><folder id=\"11\"/><childFolder>a&amp;b&lt;c&gt;'\"</childFolder>"
                                       "</newFolder>";
        QTest::newRow("rename folder")
            << "modifyFolder" << QStringList { "11", "12", "x>y" }
            << "<modifyFolder><folder id=\"11\"/><childFolder id=\"12\"/><name>x&gt;y</name></modifyFolder>";
        QTest::newRow("rename document") << "renameDocument" << QStringList { "11", "13", "r&d.txt" }
                                         << "<renameDocument><folder id=\"11\"/><document id=\"13\"/>"
                                            "<newName>r&amp;d.txt</newName></renameDocument>";
        QTest::newRow("remove folder") << "deleteFolder" << QStringList { "11", "12", "quilm://a" }
                                       << "<deleteFolder><folder id=\"11\"/><childFolder id=\"12\"/></deleteFolder>";
        QTest::newRow("remove document by id ignores the name")
            << "deleteDocument" << QStringList { "11", "a<b", "13" }
            << "<deleteDocument><folder id=\"11\"/><document id=\"13\" /></deleteDocument>";
        QTest::newRow("remove document by name")
            << "deleteDocument" << QStringList { "11", "a<b", "" }
            << "<deleteDocument><folder id=\"11\"/><document>a&lt;b</document></deleteDocument>";
        QTest::newRow("create document keeps its markup")
            << "createDocument" << QStringList { "Mac & PC.xml", "11", "<sync version=\"1\"/>" }
            << "<createDocument><folder id=\"11\"/><atom:entry xmlns:atom=\"http://www.w3.org/2005/Atom\">"
               "<atom:title>Mac &amp; PC.xml</atom:title><atom:content type=\"application/xml\">"
               "<sync version=\"1\"/></atom:content></atom:entry><overwrite>true</overwrite></createDocument>";
        QTest::newRow("save document")
            << "saveDocument" << QStringList { "11", "Mac & PC.xml", "<sync/>" }
            << "<saveDocument><folder id=\"11\"/><document>Mac &amp; PC.xml</document>"
               "<stream id=\"1\" type=\"application/xml\"/><content><sync/></content></saveDocument>";
    }

    void bodies()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, arguments);
        QFETCH(QString, body);
        const QStringList& a = arguments;
        VellumoRequest* request = nullptr;
        if (action == QLatin1String("newFolder"))
            request = client().createFolder(a[0], a[1], a[2], QStringLiteral("true"), QString(), QString());
        else if (action == QLatin1String("modifyFolder"))
            request = client().renameFolder(a[0], a[1], a[2], QString());
        else if (action == QLatin1String("renameDocument"))
            request = client().renameDocument(a[0], a[1], a[2], QString());
        else if (action == QLatin1String("deleteFolder"))
            request = client().removeFolder(a[0], a[1], a[2]);
        else if (action == QLatin1String("deleteDocument"))
            request = client().removeDocument(a[0], a[1], a[2]);
        else if (action == QLatin1String("createDocument"))
            request = client().createDocument(a[0], a[1], a[2], QStringLiteral("application/xml"), true);
        else
            request = client().saveDocument(a[0], QStringLiteral("ignored"), a[1], a[2]);
        QVERIFY(request);
        run(request);
        QCOMPARE(lastOperation(action), body);
    }

    // The three reply options decide whether a folder object is built, announced and cached, and where.
    void createFolderOptions_data()
    {
        QTest::addColumn<QString>("noCache");
        QTest::addColumn<QString>("chooser");
        QTest::addColumn<QString>("announce");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<int>("cache"); // 0 none, 1 main, 2 picker
        QTest::newRow("sync request: success only") << "true"
                                                    << ""
                                                    << "" << false << 0;
        QTest::newRow("announced, never cached") << "true"
                                                 << ""
                                                 << "true" << true << 0;
        QTest::newRow("path walk: main cache") << ""
                                               << ""
                                               << "true" << true << 1;
        QTest::newRow("path walk for the picker") << ""
                                                  << "true"
                                                  << "true" << true << 2;
        QTest::newRow("picker without announce option") << ""
                                                        << "true"
                                                        << "" << true << 2;
        QTest::newRow("option text other than true") << "TRUE"
                                                     << "yes"
                                                     << "true" << true << 1;
    }

    void createFolderOptions()
    {
        QFETCH(QString, noCache);
        QFETCH(QString, chooser);
        QFETCH(QString, announce);
        QFETCH(bool, announced);
        QFETCH(int, cache);
        cacheRoots();
        QSignalSpy created(&client(), &VellumoUnthreaded::folderCreated);
        std::unique_ptr<VellumoRequest> request(client().createFolder(
            root(), QStringLiteral("quilm://"), QStringLiteral("New"), noCache, chooser, announce));
        QSignalSpy success(request.get(), qOverload<QString, bool>(&VellumoRequest::success));
        QVERIFY(m_fixture->dispatched(request.get()));

        const QString newId = model().folderIdByCloudPath(m_fixture->userId(), QStringLiteral("quilm://New"));
        QVERIFY(!newId.isEmpty());
        QCOMPARE(success.size(), 1);
        QCOMPARE(success.at(0).at(0).toString(), newId);
        QCOMPARE(success.at(0).at(1).toBool(), false);
        QCOMPARE(created.size(), announced ? 1 : 0);

        CloudFolderCache* main = CloudFolderCache::getInstance();
        CloudSelectFolderCache* picker = CloudSelectFolderCache::getInstance();
        QCOMPARE(main->getFolderById(newId) != nullptr, cache == 1);
        QCOMPARE(picker->getFolderById(newId) != nullptr, cache == 2);
        if (!announced)
            return;
        auto* folder = created.at(0).at(0).value<CloudFolder*>();
        QCOMPARE(folder->getId(), newId);
        QCOMPARE(folder->getName(), QStringLiteral("New"));
        QCOMPARE(folder->getDrive(), QStringLiteral("quilm"));
        if (cache == 0) {
            QVERIFY(!folder->getParent());
            delete folder;
            return;
        }
        CloudFolderIndex<CloudFolder>* chosen = cache == 1 ? static_cast<CloudFolderIndex<CloudFolder>*>(main) : picker;
        QCOMPARE(chosen->getFolder(QStringLiteral("quilm://New")), folder);
        QCOMPARE(folder->getParent(), chosen->getFolder(QStringLiteral("quilm://")));
        QCOMPARE(folder->getParent()->getChildByName(QStringLiteral("New")), folder);
    }

    // How the handler reads the full path it wrote: name after the last separator, the parent's key, the drive.
    void newFolderPath_data()
    {
        QTest::addColumn<QString>("userData");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("parentKey"); // empty: no parent cached under it
        QTest::newRow("below a folder") << "lib://Devices/New|1|||true"
                                        << "New"
                                        << "lib"
                                        << "lib://Devices";
        QTest::newRow("drive root") << "lib://New|1|||true"
                                    << "New"
                                    << "lib"
                                    << "lib://";
        QTest::newRow("no separator") << "New|1|||true"
                                      << "New"
                                      << "quilm"
                                      << "";
        QTest::newRow("backslash only without a slash") << "C:\\a\\New|1|||true"
                                                        << "New"
                                                        << "quilm"
                                                        << "";
        QTest::newRow("a name holding |") << "lib://Devices/a|b|1|||true"
                                          << "a|b"
                                          << "lib"
                                          << "lib://Devices";
    }

    void newFolderPath()
    {
        QFETCH(QString, userData);
        QFETCH(QString, name);
        QFETCH(QString, drive);
        QFETCH(QString, parentKey);
        CloudFolderCache* main = CloudFolderCache::getInstance();
        auto* libRoot = new CloudFolder(QStringLiteral("lib"), QString(), QStringLiteral("r"), false);
        auto* devices = new CloudFolder(QStringLiteral("lib"), QStringLiteral("Devices"), QStringLiteral("d"), false);
        main->addFolder(libRoot, QStringLiteral("lib://"));
        main->addFolder(devices, QStringLiteral("lib://Devices"));

        m_fixture->service().inject(DevMatch::soap(QStringLiteral("newFolder")),
            DevFault::replyWith(200, "<r><newFolderId>77</newFolderId></r>", {}, "text/xml"));
        QSignalSpy created(&client(), &VellumoUnthreaded::folderCreated);
        std::unique_ptr<VellumoRequest> request(
            client().soapRequest(QStringLiteral("newFolder"), QStringLiteral("<newFolder/>")));
        request->setUserDataString(userData);
        QVERIFY(m_fixture->dispatched(request.get()));
        QCOMPARE(created.size(), 1);
        auto* folder = created.at(0).at(0).value<CloudFolder*>();
        QCOMPARE(folder->getName(), name);
        QCOMPARE(folder->getDrive(), drive);
        QCOMPARE(main->getFolderById(QStringLiteral("77")), folder);
        QCOMPARE(main->getFolder(userData.left(userData.lastIndexOf(QStringLiteral("|1|")))), folder);
        QCOMPARE(folder->getParent(), parentKey.isEmpty() ? nullptr : main->getFolder(parentKey));
    }

    // A new id the chosen cache already holds renames that folder; the announced object is a new, uncached one.
    void newFolderAlreadyCached()
    {
        cacheRoots();
        m_fixture->service().inject(DevMatch::soap(QStringLiteral("newFolder")),
            DevFault::replyWith(200, "<r><newFolderId>77</newFolderId></r>", {}, "text/xml"));
        auto* cached = new CloudFolder(QStringLiteral("quilm"), QStringLiteral("Old"), QStringLiteral("77"), false);
        CloudFolderCache::getInstance()->addFolder(cached, QStringLiteral("quilm://Old"));
        QSignalSpy created(&client(), &VellumoUnthreaded::folderCreated);
        run(client().createFolder(
            root(), QStringLiteral("quilm://"), QStringLiteral("New"), QString(), QString(), QStringLiteral("true")));
        QCOMPARE(created.size(), 1);
        std::unique_ptr<CloudFolder> announced(created.at(0).at(0).value<CloudFolder*>());
        QVERIFY(announced.get() != cached);
        QCOMPARE(cached->getName(), QStringLiteral("New"));
        QCOMPARE(CloudFolderCache::getInstance()->getFolder(QStringLiteral("quilm://New")), cached);
    }

    void failures()
    {
        SignalRecorder raised(&client());
        run(client().createFolder(
            root(), QStringLiteral("quilm://"), QStringLiteral("Twice"), QStringLiteral("true"), QString(), QString()));
        std::unique_ptr<VellumoRequest> again(client().createFolder(
            root(), QStringLiteral("quilm://"), QStringLiteral("Twice"), QStringLiteral("true"), QString(), QString()));
        SignalRecorder requestSignals(again.get());
        QVERIFY(m_fixture->dispatched(again.get()));
        QCOMPARE(raised.lines(), QStringList { "folderCreateFailed(false, true)" });
        QCOMPARE(requestSignals.lines(), QStringList { "failed(false, false, false, \"409\")" });

        raised.clear();
        run(client().removeFolder(root(), QStringLiteral("999999"), QStringLiteral("quilm://gone")));
        run(client().removeDocument(root(), QStringLiteral("gone.txt"), QString()));
        run(client().renameFolder(root(), QStringLiteral("999999"), QStringLiteral("x"), QString()));
        QCOMPARE(raised.lines(),
            QStringList({ "pathRemoveFailed(false, false, true)", "pathRemoveFailed(false, false, true)",
                "renameFailed(false)" }));

        raised.clear();
        QVERIFY(model().setDriveWriteLocked(m_fixture->userId(), QStringLiteral("quilm"), true));
        run(client().createDocument(
            QStringLiteral("a.xml"), root(), QStringLiteral("<a/>"), QStringLiteral("application/xml"), true));
        run(client().saveDocument(root(), QString(), QStringLiteral("missing.xml"), QStringLiteral("<a/>")));
        QCOMPARE(raised.lines(), QStringList({ "fileCreateFailed(false, true)", "fileSaveFailed(\"404\", false, false)" }));
    }

    // The service removes the folder a delete names; naming only the parent would remove the parent.
    void removeFolderWithoutId()
    {
        const QString parent = model().folderIdByCloudPath(m_fixture->userId(), QStringLiteral("quilm://Keep"), true);
        SignalRecorder raised(&client());
        std::unique_ptr<VellumoRequest> request(
            client().removeFolder(parent, QString(), QStringLiteral("quilm://Keep")));
        QVERIFY(request);
        SignalRecorder requestSignals(request.get());
        QTRY_COMPARE(raised.lines(), QStringList { "pathRemoveFailed(false, false, false)" });
        QCOMPARE(requestSignals.lines(), QStringList { "failed(false, false, false, \"No folder id\")" });
        QVERIFY(m_fixture->answered(DevMatch::soap(QStringLiteral("deleteFolder"))).isEmpty());
        QVERIFY(model().folder(parent).has_value());
    }

    void changes()
    {
        const QString userId = m_fixture->userId();
        const QString docs = model().folderIdByCloudPath(userId, QStringLiteral("quilm://Docs"), true);
        const QString sub = model().folderIdByCloudPath(userId, QStringLiteral("quilm://Docs/Sub"), true);
        const QString doc = model().addDocument(docs, QStringLiteral("a.txt"), "a");
        CloudFolderCache* cache = CloudFolderCache::getInstance();
        auto* cachedDocs = new CloudFolder(QStringLiteral("quilm"), QStringLiteral("Docs"), docs, false);
        cache->addFolder(cachedDocs, QStringLiteral("quilm://Docs"));
        auto* cachedSub = new CloudFolder(QStringLiteral("quilm"), QStringLiteral("Sub"), sub, false);
        cache->addFolder(cachedSub, QStringLiteral("quilm://Docs/Sub"));
        cachedDocs->appendChild(cachedSub);
        cachedSub->setParent(cachedDocs);

        SignalRecorder raised(&client());
        std::unique_ptr<VellumoRequest> rename(
            client().renameFolder(docs, sub, QStringLiteral("Renamed"), QStringLiteral("true")));
        QSignalSpy renamed(rename.get(), qOverload<>(&VellumoRequest::success));
        QVERIFY(m_fixture->dispatched(rename.get()));
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(model().folder(sub)->name, QStringLiteral("Renamed"));
        QCOMPARE(cache->getFolder(QStringLiteral("quilm://Docs/Renamed")), cachedSub);
        // Without the cache option the cache keeps the name it had.
        run(client().renameFolder(docs, sub, QStringLiteral("Again"), QString()));
        QCOMPARE(cachedSub->getName(), QStringLiteral("Renamed"));

        run(client().renameDocument(docs, doc, QStringLiteral("b|c.txt"), QStringLiteral("true")));
        QCOMPARE(model().document(doc)->name, QStringLiteral("b|c.txt"));
        QVERIFY(cachedDocs->getFileById(doc));
        QCOMPARE(cachedDocs->getFileById(doc)->getName(), QStringLiteral("b|c.txt"));
        QCOMPARE(cachedDocs->getFileById(doc)->getFolderId(), docs);

        run(client().createDocument(QStringLiteral("dev & co.xml"), docs, QStringLiteral("<sync a=\"1\"/>"),
            QStringLiteral("application/xml"), true));
        const std::optional<DevModel::Document> made = model().documentByName(docs, QStringLiteral("dev & co.xml"));
        QVERIFY(made);
        QCOMPARE(model().streamData(made->id, QStringLiteral("1")), QByteArray("<sync a=\"1\"/>"));
        run(client().saveDocument(docs, QString(), QStringLiteral("dev & co.xml"), QStringLiteral("<sync a=\"2\"/>")));
        QCOMPARE(model().streamData(made->id, QStringLiteral("1")), QByteArray("<sync a=\"2\"/>"));

        run(client().removeDocument(docs, QStringLiteral("dev & co.xml"), QString()));
        QVERIFY(!model().documentByName(docs, QStringLiteral("dev & co.xml")));
        run(client().removeDocument(docs, QStringLiteral("ignored"), doc));
        QVERIFY(!model().document(doc));
        run(client().removeFolder(docs, sub, QStringLiteral("quilm://Docs/A|B")));
        QVERIFY(!model().folder(sub));
        QVERIFY(model().folder(docs));
        QCOMPARE(raised.lines(),
            QStringList({ "folderRenamed(\"" + sub + "\")", "folderRenamed(\"" + sub + "\")",
                "documentRenamed(\"" + docs + "\", \"" + doc + "\")", "pathRemoveSuccess(\"\")",
                "pathRemoveSuccess(\"\")", "pathRemoveSuccess(\"" + docs + "|" + sub + "|quilm://Docs/A|B\")",
                "fileCreated()", "fileCreated()" }));
    }
    // Replies of the favourite variants share these handlers; their user data starts with "favorite".
    void favoriteReplies()
    {
        CloudFolderFavCache* favorites = CloudFolderFavCache::getInstance();
        auto* share = new CloudFavoriteFolder(
            CloudFavoriteFolder::InboundCreate, QStringLiteral("Share"), QStringLiteral("F1"), QStringLiteral("50"));
        favorites->addFolder(share, QStringLiteral("Favorites://Share"));
        auto reply = [&](const QString& action, const QString& userData, const QByteArray& body) {
            m_fixture->service().inject(DevMatch::soap(action), DevFault::replyWith(200, body, {}, "text/xml"));
            std::unique_ptr<VellumoRequest> request(client().soapRequest(action, QStringLiteral("<x/>")));
            request->setUserDataString(userData);
            QVERIFY(m_fixture->dispatched(request.get()));
        };
        QSignalSpy created(&client(), &VellumoUnthreaded::folderCreated);
        reply(
            QStringLiteral("newFolder"), QStringLiteral("favorite|F1|50|a|b|"), "<r><newFolderId>51</newFolderId></r>");
        reply(QStringLiteral("newFolder"), QStringLiteral("favorite|F1|99|Loose|"),
            "<r><newFolderId>52</newFolderId></r>");
        reply(QStringLiteral("newFolder"), QStringLiteral("favorite|F1|50|Again|"),
            "<r><newFolderId>51</newFolderId></r>");
        QCOMPARE(created.size(), 3);

        auto* inShare = dynamic_cast<CloudFavoriteFolder*>(created.at(0).at(0).value<CloudFolder*>());
        QVERIFY(inShare);
        QCOMPARE(inShare->getInboundAccess(), CloudFavoriteFolder::InboundCreate);
        QCOMPARE(inShare->getParent(), share);
        QCOMPARE(share->getChildByName(QStringLiteral("Again")), inShare);
        QCOMPARE(inShare->getFavoriteId(), QStringLiteral("F1"));
        auto* loose = dynamic_cast<CloudFavoriteFolder*>(created.at(1).at(0).value<CloudFolder*>());
        QVERIFY(loose);
        QCOMPARE(loose->getInboundAccess(), CloudFavoriteFolder::InboundRead);
        QVERIFY(!loose->getParent());
        QCOMPARE(created.at(2).at(0).value<CloudFolder*>(), inShare); // the same id again: renamed, not made twice
        QCOMPARE(inShare->getName(), QStringLiteral("Again"));

        reply(QStringLiteral("modifyFolder"), QStringLiteral("favorite|51|New|name|F1"), "<r/>");
        QCOMPARE(inShare->getName(), QStringLiteral("New|name"));
        reply(QStringLiteral("renameDocument"), QStringLiteral("favorite|50|61|doc.txt|F1"), "<r/>");
        CloudFileInfo* file = share->getFileById(QStringLiteral("61"));
        QVERIFY(file);
        QCOMPARE(file->getName(), QStringLiteral("doc.txt"));
        QCOMPARE(file->getFavoriteId(), QStringLiteral("F1"));
        QCOMPARE(file->getFolderId(), QStringLiteral("50"));
    }
};

QTEST_GUILESS_MAIN(TestVellumoFolders)
#include "tst_vellumofolders.moc"
