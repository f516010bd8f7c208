#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/utility.h"
#include "devservice/devxml.h"
#include "service/vellumorequest.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "sync/syncfolder.h"
#include "sync/syncremotemanager.h"
#include "tests/common/testsupport.h"
#include "tests/common/transferfixture.h"
#include "transfer/syncrequest.h"

#include <QDir>
#include <QtTest>

#include <functional>

// The remote listing against the development service: a real client, a real sync folder with its stored tree
// in the database, faults and held replies from the service.
class TestSyncRemoteManager : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<TransferFixture> m_f;
    std::unique_ptr<SyncRemoteManager> m_manager;
    std::vector<std::unique_ptr<SyncFolder>> m_folders;
    QStringList m_events;
    // Whether a folderFetched asks for the next step at once, as the controller does.
    bool m_walk = true;

    DevModel& model() { return m_f->service().model(); }
    DevService& service() { return m_f->service(); }

    // A sync folder on "quilm://<name>" whose cloud root exists with the given id (made when empty).
    SyncFolder* addSyncFolder(const QString& name, QString cloudId = QString())
    {
        if (cloudId.isEmpty())
            cloudId = model().createFolder(m_f->rootId(), name);
        const QString local = m_f->dir() + QLatin1Char('/') + name;
        QDir().mkpath(local);
        m_folders.push_back(std::make_unique<SyncFolder>(local, QStringLiteral("quilm://") + name));
        SyncFolder* folder = m_folders.back().get();
        folder->setName(name);
        folder->getSnapshot()->setFolderId(cloudId);
        SnapshotEntryManager::updateSnapshotEntry(folder->getSnapshot()->getRoot(), cloudId);
        return folder;
    }

    // A stored folder entry at the path (its parent stored already) with the cloud id given.
    SnapshotEntry* storeEntry(SyncFolder* folder, const QString& path, const QString& cloudId)
    {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        SnapshotEntry* parent
            = slash < 0 ? folder->getSnapshot()->getRoot() : folder->getEntryByFilePath(path.left(slash));
        auto* entry = new SnapshotEntry(parent, QString(), path.mid(slash + 1));
        entry->setVellumoFolderId(cloudId);
        SnapshotEntryManager::addChildToParent(parent, entry);
        return entry;
    }

    // Cloud folders below the parent id and stored entries for them: "a", "a/c" ... in order; returns the ids.
    QHash<QString, QString> mirrorTree(SyncFolder* folder, const QStringList& paths)
    {
        QHash<QString, QString> ids;
        ids.insert(QString(), folder->getSnapshot()->getFolderId());
        for (const QString& path : paths) {
            const int slash = path.lastIndexOf(QLatin1Char('/'));
            const QString parentPath = slash < 0 ? QString() : path.left(slash);
            const QString id = model().createFolder(ids.value(parentPath), path.mid(slash + 1));
            ids.insert(path, id);
            storeEntry(folder, path, id);
        }
        return ids;
    }

    QString describe(SyncFolder* folder) const { return folder ? folder->getName() : QStringLiteral("null"); }

    void record(const QString& line) { m_events << line; }

    // Waits until the events hold n lines; prints them on a timeout.
    bool waitEvents(int n, int timeoutMs = 20000)
    {
        if (QTest::qWaitFor([&] { return m_events.size() >= n; }, timeoutMs))
            return true;
        qWarning().noquote() << "events so far:" << m_events;
        return false;
    }

    // Waits until the client has dispatched every answer it waits for and (unless managerIdle is false) the
    // manager has no step running or waiting: no further event can come then.
    bool waitQuiet(bool managerIdle = true)
    {
        if (QTest::qWaitFor(
                [&] {
                    return m_f->client().getRequests().isEmpty() && m_f->client().getPortRequests().isEmpty()
                        && (!managerIdle
                            || (!m_manager->getCurrentFolder() && m_manager->getWaitingFolders().isEmpty()));
                },
                20000))
            return true;
        qWarning().noquote() << "still busy, events so far:" << m_events;
        return false;
    }

    QList<int> queryOffsets()
    {
        QList<int> offsets;
        for (const DevRequestLog::Record& r : m_f->fixture().answered(DevMatch::soap(QStringLiteral("queryFolder")))) {
            const QByteArray body = r.request.body;
            const int at = body.indexOf("<offset>");
            offsets << body.mid(at + 8, body.indexOf("</offset>") - at - 8).toInt();
        }
        return offsets;
    }

    // A listing reply of the folder as the service writes it, with attributes changed by the edit.
    QByteArray folderListing(const QString& id, const std::function<void(DevModel::Folder&)>& edit)
    {
        DevModel::Folder f = *model().folder(id);
        edit(f);
        return (
            QStringLiteral("<fs:folder") + DevXml::namespaces() + DevXml::folderAttributes(f) + QStringLiteral("/>"))
            .toUtf8();
    }

    int heldCount() { return service().heldRequests().size(); }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        qRegisterMetaType<SyncRequest*>("SyncRequest*");
        Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    }

    void init()
    {
        m_f = std::make_unique<TransferFixture>();
        QVERIFY(m_f->start());
        QVERIFY(testsupport::resetDatabase({ m_f->userId().toInt() }));
        m_manager = std::make_unique<SyncRemoteManager>(&m_f->client());
        m_events.clear();
        m_walk = true;
        connect(m_manager.get(), &SyncRemoteManager::folderFetched, this,
            [this](SyncFolder* folder, CloudFolder* remote, SnapshotEntry* entry) {
                QString at = QStringLiteral("null");
                if (entry)
                    at = entry == folder->getSnapshot()->getRoot() ? QStringLiteral("root") : entry->getPath(true);
                QString path = remote->getPath();
                path.remove(QStringLiteral("quilm://"));
                record(QStringLiteral("fetched %1 %2 entry=%3 files=%4 folders=%5")
                           .arg(describe(folder), path, at)
                           .arg(remote->getFileCount())
                           .arg(remote->getChildCount()));
                if (m_walk)
                    m_manager->executeNextFetch(folder, false);
            });
        connect(m_manager.get(), &SyncRemoteManager::folderFetchFailed, this,
            [this](SyncFolder* folder, bool down, bool locked, bool notFound, bool auth) {
                record(QStringLiteral("failed %1 %2%3%4%5")
                           .arg(describe(folder))
                           .arg(int(down))
                           .arg(int(locked))
                           .arg(int(notFound))
                           .arg(int(auth)));
            });
        connect(m_manager.get(), &SyncRemoteManager::remoteFetchComplete, this,
            [this](SyncFolder* folder) { record(QStringLiteral("complete ") + describe(folder)); });
    }

    void cleanup()
    {
        service().releaseAll();
        m_manager.reset();
        m_folders.clear();
        m_f.reset();
    }

    // The whole walk, first child at once and the other children first in, first out, each listed folder
    // matched with its stored entry; names that cannot become local names are dropped from the listing.
    void walksTheTreeInOrder()
    {
        SyncFolder* folder = addSyncFolder(QStringLiteral("Sync"));
        const QHash<QString, QString> ids
            = mirrorTree(folder, { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a/c") });
        model().addDocument(ids.value(QStringLiteral("a")), QStringLiteral("x.txt"), "x");
        model().addDocument(ids.value(QStringLiteral("a/c")), QStringLiteral("y.txt"), "yy");
        for (const QString& unsafe : { QStringLiteral(".."), QStringLiteral("p/q"), QStringLiteral("n") + QChar(0) }) {
            model().createFolder(ids.value(QString()), unsafe);
            model().addDocument(ids.value(QStringLiteral("b")), unsafe, "z");
        }

        QVERIFY(m_manager->executeNextFetch(folder, false));
        QVERIFY(waitEvents(4));
        QVERIFY(waitQuiet());
        QCOMPARE(m_events,
            QStringList({ "fetched Sync Sync entry=root files=0 folders=2",
                "fetched Sync Sync/a entry=a files=1 folders=1", "fetched Sync Sync/a/c entry=a/c files=1 folders=0",
                "fetched Sync Sync/b entry=b files=0 folders=0" }));
        QVERIFY(!m_manager->getCurrentFolder());
        QCOMPARE(folder->getSnapshot()->getFolderId(), ids.value(QString()));
    }

    // The listings of the next steps go out while a step is handled ("b"'s with the root's answer, two steps before
    // its turn). A document is added to "a/c" after its listings went out: a request of the run on "a/c", on what
    // holds it or under way at its turn makes its step ask again; one in another folder makes only that folder's
    // step ask again. A listing lost on the way fails its step, stale or not.
    void listingsAhead_data()
    {
        QTest::addColumn<QString>("started"); // the path of a request started after the listings went out
        QTest::addColumn<QString>("running"); // the path of a request under way at "a/c"'s turn
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QString>("step"); // "a/c"'s step
        QTest::addColumn<int>("listings"); // of "a/c"'s sub-folders
        QTest::addColumn<int>("listingsOfB");
        const QString taken = QStringLiteral("fetched Sync Sync/a/c entry=a/c files=1 folders=0");
        const QString again = QStringLiteral("fetched Sync Sync/a/c entry=a/c files=2 folders=0");
        QTest::newRow("taken") << ""
                               << "" << false << taken << 1 << 1;
        QTest::newRow("taken after a request in another folder") << "b/x.txt"
                                                                 << "a/cx" << false << taken << 1 << 2;
        QTest::newRow("asked again after a request in it") << "a/c/x.txt"
                                                           << "" << false << again << 2 << 1;
        QTest::newRow("asked again after a request on what holds it") << "a"
                                                                      << "" << false << again << 2 << 1;
        QTest::newRow("asked again while a request on it runs") << ""
                                                                << "a/c" << false << again << 2 << 1;
        QTest::newRow("lost") << ""
                              << "" << true << "failed Sync 1000" << 1 << 1;
        QTest::newRow("lost and stale") << "a/c/x.txt"
                                        << "" << true << "failed Sync 1000" << 1 << 1;
    }

    void listingsAhead()
    {
        QFETCH(QString, started);
        QFETCH(QString, running);
        QFETCH(bool, lost);
        QFETCH(QString, step);
        QFETCH(int, listings);
        QFETCH(int, listingsOfB);
        SyncFolder* folder = addSyncFolder(QStringLiteral("Sync"));
        const QHash<QString, QString> ids
            = mirrorTree(folder, { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a/c") });
        model().addDocument(ids.value(QStringLiteral("a/c")), QStringLiteral("y.txt"), "yy");
        const auto listingOf = [&](const char* path) {
            return DevMatch::rest(
                QStringLiteral("GET"), QStringLiteral("/v1/folders/") + ids.value(QLatin1String(path)));
        };
        if (lost)
            service().inject(listingOf("a/c"), DevFault::dropAfter(0));
        QString runningNow;
        m_manager->setTouchCheck([&](SyncFolder* in, const QString& path) {
            return in == folder && !runningNow.isEmpty() && SyncRemoteManager::touches(runningNow, path);
        });
        m_walk = false;
        QVERIFY(m_manager->executeNextFetch(folder, false));
        QVERIFY(waitEvents(1));
        QVERIFY(m_manager->executeNextFetch(folder, false));
        QVERIFY(waitEvents(2));
        // Every page went out before its step: the root's, then a's and b's with the root's answer, c's with a's.
        // The service's log tells when a request arrived, not when its end reached the client: a lost listing is
        // waited for on the client. When a connection drops, Qt fails the requests still waiting for one, so
        // after a loss the other pages may never reach the service.
        if (lost)
            QTRY_VERIFY_WITH_TIMEOUT(m_f->client().isListingAheadLost(ids.value(QStringLiteral("a/c"))), 20000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(m_f->fixture().answered(listingOf("a/c")).size() == 1
                    && m_f->fixture().answered(listingOf("b")).size() == 1 && queryOffsets().size() == 4,
                20000);
        model().addDocument(ids.value(QStringLiteral("a/c")), QStringLiteral("z.txt"), "zz");
        if (!started.isEmpty()) {
            SyncRequest request(SyncRequest::UPLOAD, nullptr, folder, started, nullptr, nullptr);
            m_manager->noteRequestStarted(&request);
        }
        runningNow = running;
        QVERIFY(m_manager->executeNextFetch(folder, false));
        QVERIFY(waitEvents(3));
        QCOMPARE(m_events.last(), step);
        QCOMPARE(m_f->fixture().answered(listingOf("a/c")).size(), listings);
        if (lost)
            return;
        QVERIFY(m_manager->executeNextFetch(folder, false));
        QVERIFY(waitEvents(4));
        QCOMPARE(m_events.last(), QStringLiteral("fetched Sync Sync/b entry=b files=0 folders=0"));
        QCOMPARE(m_f->fixture().answered(listingOf("b")).size(), listingsOfB);
        QVERIFY(!m_manager->executeNextFetch(folder, false));
        QVERIFY(waitQuiet());
    }

    // When a connection to the host drops in the middle of a reply, Qt fails the requests still waiting for a
    // connection with the same error. Six held replies fill the client's connections, so "d"'s listings wait; then
    // "a"'s listing drops after its headers. "a"'s loss is kept for its step, while "d"'s listings, which failed
    // before any answer began, are asked again when "d"'s step takes them.
    void listingsAheadFailedUnanswered()
    {
        SyncFolder* folder = addSyncFolder(QStringLiteral("Sync"));
        const QHash<QString, QString> ids = mirrorTree(
            folder, { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") });
        model().addDocument(ids.value(QStringLiteral("d")), QStringLiteral("y.txt"), "yy");
        const auto listingOf = [&](const char* path) {
            return DevMatch::rest(
                QStringLiteral("GET"), QStringLiteral("/v1/folders/") + ids.value(QLatin1String(path)));
        };
        DevFault dropped = DevFault::held();
        dropped.dropAfterBytes = 0;
        service().inject(listingOf("a"), dropped);
        service().inject(DevMatch::any(), DevFault::held(), 5);
        VellumoUnthreaded& client = m_f->client();
        const int count = SyncRemoteManager::pageSize;
        for (const char* name : { "a", "b", "c" })
            client.listAhead(ids.value(QLatin1String(name)), count);
        QTRY_COMPARE_WITH_TIMEOUT(heldCount(), 6, 20000);
        const QString d = ids.value(QStringLiteral("d"));
        client.listAhead(d, count);
        QCOMPARE(m_f->fixture().answered(listingOf("a")).size(), 1);
        QVERIFY(service().release(m_f->fixture().answered(listingOf("a")).first().id));
        QTRY_VERIFY_WITH_TIMEOUT(client.isListingAheadLost(ids.value(QStringLiteral("a"))), 20000);
        QVERIFY(!client.isListingAheadLost(d));
        service().releaseAll();

        QSignalSpy folders(
            &client, qOverload<QDomElement, SnapshotEntry*, QString>(&VellumoUnthreaded::folderFolderList));
        QSignalSpy pages(&client, &VellumoUnthreaded::folderFilePage);
        QSignalSpy failed(&client, &VellumoUnthreaded::folderListFailed);
        SnapshotEntry entry(nullptr, folder->getVellumoPath(), QStringLiteral("temp"));
        client.claimListingAhead(d);
        QPointer<VellumoRequest> listing = client.listFolderFolders(
            QStringLiteral("folders/") + d, &entry, QString(), QString(), QStringLiteral("false"));
        QPointer<VellumoRequest> page = client.listFolderFilePage(d, &entry, 0, count);
        QTRY_VERIFY_WITH_TIMEOUT(folders.size() + pages.size() + failed.size() >= 2, 20000);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(folders.size(), 1);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(m_f->fixture().answered(listingOf("d")).size(), 1);
        for (VellumoRequest* request : { listing.data(), page.data() }) {
            if (request)
                request->deleteLater();
        }
        client.dropListingsAhead();
    }

    // An empty folder completes its step after both halves, whichever answer comes first.
    void emptyFolderInEitherOrder_data()
    {
        QTest::addColumn<bool>("foldersFirst");
        QTest::newRow("sub-folders first") << true;
        QTest::newRow("files first") << false;
    }

    void emptyFolderInEitherOrder()
    {
        QFETCH(bool, foldersFirst);
        SyncFolder* folder = addSyncFolder(QStringLiteral("Sync"));
        const QString a = mirrorTree(folder, { QStringLiteral("a") }).value(QStringLiteral("a"));
        // The step of "a" sends both listings together; the later one is held until the earlier is answered.
        const DevMatch later = foldersFirst ? DevMatch::soap(QStringLiteral("queryFolder"))
                                            : DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folders/") + a);
        m_walk = false;
        QVERIFY(m_manager->executeNextFetch(folder, false));
        QVERIFY(waitEvents(1));
        service().inject(later, DevFault::held());
        QVERIFY(m_manager->executeNextFetch(folder, false));
        QTRY_COMPARE_WITH_TIMEOUT(heldCount(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->getPartsDone(), 1, 20000);
        QCOMPARE(m_events.size(), 1);
        service().releaseAll();
        QVERIFY(waitEvents(2));
        QCOMPARE(m_events.last(), QStringLiteral("fetched Sync Sync/a entry=a files=0 folders=0"));
        QVERIFY(!m_manager->executeNextFetch(folder, false));
    }

    // 2 500 documents come in pages at 0, 1000 and 2000; each further page is asked for before the page in
    // hand is read, and the step ends only with the last page.
    void pagesOfAThousand()
    {
        SyncFolder* folder = addSyncFolder(QStringLiteral("Sync"));
        const QString root = folder->getSnapshot()->getFolderId();
        for (int i = 0; i < 2500; ++i)
            model().addDocument(root, QStringLiteral("f%1.txt").arg(i), QByteArray::number(i));
        qInstallMessageHandler(testsupport::collectMessages);
        testsupport::takeLog();
        QVERIFY(m_manager->executeNextFetch(folder, false));
        const bool done = waitEvents(1, 60000);
        qInstallMessageHandler(nullptr);
        QVERIFY(done);
        QCOMPARE(m_events, QStringList { "fetched Sync Sync entry=root files=2500 folders=0" });
        QCOMPARE(queryOffsets(), QList<int>({ 0, 1000, 2000 }));
        QStringList order;
        for (const QString& line : testsupport::takeLog()) {
            if (line.contains(QLatin1String("asking for the page at"))
                || line.contains(QLatin1String("onFolderItemsFetched listing done")))
                order
                    << line.section(QLatin1String("onFolderItemsFetched"), 1).section(QLatin1String(" folder:"), 0, 0);
        }
        QCOMPARE(order,
            QStringList({ ": asking for the page at 1000", " listing done: 1000/2500", ": asking for the page at 2000",
                " listing done: 2000/2500", " listing done: 2500/2500" }));
    }

    // Each way a step can fail, caused through the service, and the flags it reaches the controller with.
    void failures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("rootLookup");
        QTest::newRow("root path not found") << "root 404"
                                             << "failed Sync 0010" << true;
        QTest::newRow("root renamed on the service") << "root renamed"
                                                     << "failed Sync 0000" << true;
        QTest::newRow("root listed without id") << "root no id"
                                                << "failed Sync 0000" << true;
        QTest::newRow("root lookup refused") << "root 403"
                                             << "failed Sync 0001" << true;
        QTest::newRow("root lookup server error") << "root 500"
                                                  << "failed Sync 1000" << true;
        QTest::newRow("connection dropped") << "root drop"
                                            << "failed Sync 1000" << true;
        QTest::newRow("sub-folders not found") << "folders 404"
                                               << "failed Sync 0010" << false;
        QTest::newRow("file page refused") << "files 403"
                                           << "failed Sync 0001" << false;
        QTest::newRow("sub-folders of another folder") << "folders other"
                                                       << "failed Sync 0000" << false;
        QTest::newRow("file of another folder") << "files other"
                                                << "failed Sync 0000" << false;
        // A partial listing must not complete the step: what it lacks would read as removed.
        QTest::newRow("file page repeated") << "files page 0"
                                            << "failed Sync 0000" << false;
        QTest::newRow("file page not the one asked for") << "files page 1000"
                                                         << "failed Sync 0000" << false;
        QTest::newRow("file page cut short") << "files cut"
                                             << "failed Sync 0000" << false;
        QTest::newRow("stored entry holds another id") << "entry id"
                                                       << "failed Sync 0010" << false;
        QTest::newRow("no stored entry") << "no entry"
                                         << "failed Sync 0010" << false;
    }

    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        QFETCH(bool, rootLookup);
        SyncFolder* folder = addSyncFolder(QStringLiteral("Sync"));
        const QString root = folder->getSnapshot()->getFolderId();
        const QString a = model().createFolder(root, QStringLiteral("a"));
        model().addDocument(a, QStringLiteral("x.txt"), "x");
        if (fault != QLatin1String("no entry"))
            storeEntry(folder, QStringLiteral("a"), fault == QLatin1String("entry id") ? QStringLiteral("999") : a);
        else // the folder is here, only its stored entry is missing
            QVERIFY(QDir().mkpath(folder->getPath() + QStringLiteral("/a")));
        const DevMatch rootLookupCall = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folderpath/*"));
        const DevMatch foldersOfA = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folders/") + a);
        const DevMatch files = DevMatch::soap(QStringLiteral("queryFolder"));
        const QString homeRoot = m_f->rootId();
        const auto chain = [&](const QString& name, bool withId) {
            DevModel::Folder top = *model().folder(homeRoot);
            DevModel::Folder own = *model().folder(root);
            own.name = name;
            if (!withId)
                own.id.clear();
            return (QStringLiteral("<fs:folder") + DevXml::namespaces() + DevXml::folderAttributes(top)
                + QStringLiteral("><fs:folder") + DevXml::folderAttributes(own) + QStringLiteral("/></fs:folder>"))
                .toUtf8();
        };
        const QList<QPair<QByteArray, QByteArray>> xml { { "Content-Type", "text/xml" } };
        if (fault == QLatin1String("root 404"))
            model().renameFolder(root, QStringLiteral("Elsewhere"));
        else if (fault == QLatin1String("root renamed"))
            service().inject(rootLookupCall, DevFault::replyWith(200, chain(QStringLiteral("Renamed"), true), xml));
        else if (fault == QLatin1String("root no id"))
            service().inject(rootLookupCall, DevFault::replyWith(200, chain(QStringLiteral("Sync"), false), xml));
        else if (fault == QLatin1String("root 403"))
            service().inject(rootLookupCall, DevFault::replyWith(403));
        else if (fault == QLatin1String("root 500"))
            service().inject(rootLookupCall, DevFault::replyWith(500));
        else if (fault == QLatin1String("root drop"))
            service().inject(rootLookupCall, DevFault::dropAfter(0));
        else if (fault == QLatin1String("folders 404"))
            service().inject(foldersOfA, DevFault::replyWith(404, "Not Found"));
        else if (fault == QLatin1String("files 403")) {
            service().inject(files, DevFault(), 1); // the root's page passes
            service().inject(files, DevFault::replyWith(403));
        } else if (fault == QLatin1String("folders other"))
            service().inject(foldersOfA, DevFault::replyWith(200, folderListing(root, [](DevModel::Folder&) {}), xml));
        else if (fault.startsWith(QLatin1String("files page "))) {
            // Every page of a's files answered from this start, of a listing of 1500.
            const QString page
                = QStringLiteral("<queryFolderResponse><atom:feed><os:totalResults>1500</os:totalResults>"
                                 "<os:itemsPerPage>1000</os:itemsPerPage><os:startIndex>%1</os:startIndex>")
                      .arg(fault.section(QLatin1Char(' '), 2))
                + DevXml::entry(model().documents(a).first(), service().baseUrl().toString())
                + QStringLiteral("</atom:feed></queryFolderResponse>");
            service().inject(files, DevFault(), 1); // the root's page passes
            service().inject(files, DevFault::replyWith(200, DevXml::envelope(page), xml), 2);
        } else if (fault == QLatin1String("files cut")) {
            const QByteArray page = DevXml::envelope(QStringLiteral("<queryFolderResponse><atom:feed>"
                                                                    "<os:totalResults>1</os:totalResults>"));
            service().inject(files, DevFault(), 1); // the root's page passes
            service().inject(files, DevFault::replyWith(200, page.left(page.indexOf("</os:totalResults>") + 12), xml));
        } else if (fault == QLatin1String("files other")) {
            DevModel::Document doc = model().documents(a).first();
            doc.folderId = root;
            const QString page
                = QStringLiteral("<queryFolderResponse><atom:feed><os:totalResults>1</os:totalResults>"
                                 "<os:itemsPerPage>1000</os:itemsPerPage><os:startIndex>0</os:startIndex>")
                + DevXml::entry(doc, service().baseUrl().toString())
                + QStringLiteral("</atom:feed></queryFolderResponse>");
            service().inject(files, DevFault(), 1); // the root's page passes
            service().inject(files, DevFault::replyWith(200, DevXml::envelope(page), xml));
        }

        QVERIFY(m_manager->executeNextFetch(folder, false));
        QVERIFY(waitEvents(rootLookup ? 1 : 2));
        QVERIFY(waitQuiet());
        const QStringList expectedEvents = rootLookup
            ? QStringList { expected }
            : QStringList { QStringLiteral("fetched Sync Sync entry=root files=0 folders=1"), expected };
        QCOMPARE(m_events, expectedEvents);
        QCOMPARE(m_manager->isRootLookupFailure(), rootLookup);
        QVERIFY(!m_manager->getCurrentFolder());
        QCOMPARE(service().heldRequests().size(), 0);
    }

    // A folder without a stored entry: an upload-only folder takes it as it is; in another mode only a name the
    // disk cannot hold explains the missing entry.
    void missingEntry_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upload only") << 0 << "a"
                                     << "fetched Sync Sync/a entry=null files=0 folders=1";
        QTest::newRow("both ways, name with colon") << 2 << "a:b"
                                                    << "fetched Sync Sync/a:b entry=null files=0 folders=1";
        QTest::newRow("both ways, plain name") << 2 << "a"
                                               << "failed Sync 0010";
        // A folder this disk could not make (a file holds its name): passed over, so the walk goes on.
        QTest::newRow("both ways, not made here") << 2 << "made not"
                                                  << "fetched Sync Sync/made not entry=null files=0 folders=1";
    }

    void missingEntry()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        SyncFolder* folder = addSyncFolder(QStringLiteral("Sync"));
        folder->setFolderMode(SyncFolder::FolderMode(mode));
        const QString a = model().createFolder(folder->getSnapshot()->getFolderId(), name);
        model().createFolder(a, QStringLiteral("inner"));
        if (name == QLatin1String("a"))
            QVERIFY(QDir().mkpath(folder->getPath() + QStringLiteral("/a")));
        else if (name == QLatin1String("made not"))
            QVERIFY(QFile(folder->getPath() + QStringLiteral("/made not")).open(QIODevice::WriteOnly));
        m_walk = false;
        QVERIFY(m_manager->executeNextFetch(folder, false));
        QVERIFY(waitEvents(1));
        QVERIFY(m_manager->executeNextFetch(folder, false));
        QVERIFY(waitEvents(2));
        QCOMPARE(m_events.last(), expected);
    }

    // Folders that ask while another is listed wait in order, each once; one whose listing was aborted in the
    // meantime is dropped; a walk started from the waiting list reports its end.
    void waitingFolders()
    {
        SyncFolder* one = addSyncFolder(QStringLiteral("One"));
        SyncFolder* two = addSyncFolder(QStringLiteral("Two"));
        SyncFolder* three = addSyncFolder(QStringLiteral("Three"));
        SyncFolder* four = addSyncFolder(QStringLiteral("Four"));
        m_walk = false;
        service().inject(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folderpath/*")), DevFault::held());
        QVERIFY(m_manager->executeNextFetch(one, false));
        QTRY_COMPARE_WITH_TIMEOUT(heldCount(), 1, 20000);
        QVERIFY(m_manager->executeNextFetch(one, false)); // the folder being listed: nothing changes
        QVERIFY(m_manager->executeNextFetch(three, false));
        QVERIFY(m_manager->executeNextFetch(two, false));
        QVERIFY(m_manager->executeNextFetch(three, false));
        QVERIFY(m_manager->executeNextFetch(four, false));
        QCOMPARE(m_manager->getWaitingFolders(), QList<SyncFolder*>({ three, two, four }));
        two->getSnapshot()->setAbort(true);
        // Each listed root asks for its walk's next step; the waiting ones report its end.
        connect(m_manager.get(), &SyncRemoteManager::folderFetched, this,
            [this](SyncFolder* folder) { m_manager->executeNextFetch(folder, true); });
        service().releaseAll();
        QVERIFY(waitEvents(6));
        QVERIFY(waitQuiet());
        // The manager has moved on to the next waiting folder before a step is reported, so a folder's next step
        // waits as well and ends its walk later; Two, aborted while it waited, is never listed.
        QCOMPARE(m_events,
            QStringList({ "fetched One One entry=root files=0 folders=0",
                "fetched Three Three entry=root files=0 folders=0", "complete One", "complete Three",
                "fetched Four Four entry=root files=0 folders=0", "complete Four" }));
        QCOMPARE(
            m_f->fixture().answered(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folderpath/*"))).size(),
            3);
    }

    // After abort the step's answers reach nobody, the first request for a step ends quietly and clears the
    // mark, and the next one works; resetAborted clears the mark without a step.
    void abortThenStartAgain_data()
    {
        QTest::addColumn<bool>("resetFirst");
        QTest::newRow("next step clears the mark") << false;
        QTest::newRow("resetAborted clears the mark") << true;
    }

    void abortThenStartAgain()
    {
        QFETCH(bool, resetFirst);
        SyncFolder* folder = addSyncFolder(QStringLiteral("Sync"));
        SyncFolder* waiting = addSyncFolder(QStringLiteral("Other"));
        service().inject(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folderpath/*")), DevFault::held());
        QVERIFY(m_manager->executeNextFetch(folder, false));
        QVERIFY(m_manager->executeNextFetch(waiting, false));
        QTRY_COMPARE_WITH_TIMEOUT(heldCount(), 1, 20000);
        QVERIFY(m_manager->abort());
        QVERIFY(m_manager->isAborted());
        QVERIFY(m_manager->getWaitingFolders().isEmpty());
        service().releaseAll();
        QVERIFY(waitQuiet(false));
        QCOMPARE(m_events, QStringList());
        folder->resetRemoteFolder();
        if (resetFirst) {
            m_manager->resetAborted();
        } else {
            QVERIFY(!m_manager->executeNextFetch(folder, false));
            QVERIFY(!m_manager->isAborted());
        }
        m_walk = false;
        QVERIFY(m_manager->executeNextFetch(folder, false));
        QVERIFY(waitEvents(1));
        QCOMPARE(m_events, QStringList { "fetched Sync Sync entry=root files=0 folders=0" });
    }

    // Another caller's listing on the same client is answered while a step waits: the step takes only its own
    // answers and ends normally when they come.
    void takesOnlyItsOwnAnswers()
    {
        SyncFolder* folder = addSyncFolder(QStringLiteral("Sync"));
        const QString a = mirrorTree(folder, { QStringLiteral("a") }).value(QStringLiteral("a"));
        const QString elsewhere = model().createFolder(m_f->rootId(), QStringLiteral("Elsewhere"));
        m_walk = false;
        QVERIFY(m_manager->executeNextFetch(folder, false));
        QVERIFY(waitEvents(1));
        service().inject(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folders/") + a), DevFault::held());
        service().inject(DevMatch::soap(QStringLiteral("queryFolder")), DevFault::held());
        QVERIFY(m_manager->executeNextFetch(folder, false));
        QTRY_COMPARE_WITH_TIMEOUT(heldCount(), 2, 20000);

        SnapshotEntry other(nullptr, QStringLiteral("temp"), QStringLiteral("temp"));
        VellumoRequest* foreignFolders = m_f->client().listFolderFolders(QStringLiteral("folders/") + elsewhere, &other,
            QStringLiteral("quilm"), QString(), QStringLiteral("false"));
        VellumoRequest* foreignFiles = m_f->client().listFolderFiles(a, &other, 0, 1000, QStringLiteral("queryFolder"));
        VellumoRequest* foreignFailure = m_f->client().listFolderFolders(
            QStringLiteral("folders/424242"), &other, QStringLiteral("quilm"), QString(), QStringLiteral("false"));
        // The foreign file page names the very folder the step lists.
        QVERIFY(m_f->fixture().dispatched(foreignFolders));
        QVERIFY(m_f->fixture().dispatched(foreignFiles));
        QVERIFY(m_f->fixture().dispatched(foreignFailure));
        QCOMPARE(heldCount(), 2);
        QCOMPARE(m_events.size(), 1);
        QCOMPARE(m_manager->getCurrentFolder(), folder);
        QCOMPARE(m_manager->getPartsDone(), 0);

        service().releaseAll();
        QVERIFY(waitEvents(2));
        QCOMPARE(m_events.last(), QStringLiteral("fetched Sync Sync/a entry=a files=0 folders=0"));
        delete foreignFolders;
        delete foreignFiles;
        delete foreignFailure;
    }

    // A followed share: the share is found in the list of shares (by favourite id or web-share id), its folder
    // id becomes the folder's root id, and its items are listed page by page.
    void followedShare_data()
    {
        QTest::addColumn<QString>("known"); // what the sync folder knows of its share
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("by favourite id") << "favourite"
                                         << QStringList { "fetched Share Holiday share entry=root files=1 folders=1",
                                                "fetched Share Holiday share/sub entry=sub files=1 folders=0" };
        QTest::newRow("by web-share id") << "webshare"
                                         << QStringList { "fetched Share Holiday share entry=root files=1 folders=1",
                                                "fetched Share Holiday share/sub entry=sub files=1 folders=0" };
        QTest::newRow("no longer followed") << "none" << QStringList { "failed Share 0010" };
    }

    void followedShare()
    {
        QFETCH(QString, known);
        QFETCH(QStringList, expected);
        const QString bob = service().addAccount(QStringLiteral("bob"), QStringLiteral("pw"));
        const QString holiday = model().createFolder(
            model().drive(bob, QStringLiteral("quilm"))->rootFolderId, QStringLiteral("Holiday"));
        const QString sub = model().createFolder(holiday, QStringLiteral("sub"));
        model().addDocument(holiday, QStringLiteral("a.txt"), "alpha");
        model().addDocument(sub, QStringLiteral("b.txt"), "beta");
        model().createFolder(holiday, QStringLiteral(".."));
        DevModel::WebShare w;
        w.ownerId = bob;
        w.name = QStringLiteral("Holiday share");
        w.access = QStringLiteral("update");
        w.folderId = holiday;
        const QString shareId = model().addWebShare(w);
        DevModel::Favorite f;
        f.userId = m_f->userId();
        f.name = w.name;
        f.access = w.access;
        f.folderId = holiday;
        f.webShareId = shareId;
        f.webShareName = w.name;
        f.sharingUserName = QStringLiteral("bob");
        const QString favoriteId = model().addFavorite(f);

        const QString local = m_f->dir() + QStringLiteral("/share");
        QDir().mkpath(local);
        m_folders.push_back(std::make_unique<SyncFolder>(local, QStringLiteral("Favorites://Holiday share"),
            known == QLatin1String("favourite") ? favoriteId : QStringLiteral("gone"), SyncFolder::ReadFavorite));
        SyncFolder* folder = m_folders.back().get();
        folder->setName(QStringLiteral("Share"));
        if (known == QLatin1String("webshare"))
            folder->setWebShareId(shareId);
        SnapshotEntryManager::updateSnapshotEntry(folder->getSnapshot()->getRoot(), QStringLiteral("old"));
        storeEntry(folder, QStringLiteral("sub"), sub);

        QVERIFY(m_manager->executeNextFetch(folder, false));
        QVERIFY(waitEvents(expected.size()));
        QVERIFY(waitQuiet());
        QCOMPARE(m_events, expected);
        if (known != QLatin1String("none")) {
            QCOMPARE(folder->getSnapshot()->getFolderId(), holiday);
            QCOMPARE(folder->getFavoriteId(), favoriteId);
            QCOMPARE(folder->getWebShareId(), shareId);
            QCOMPARE(int(folder->getFavoriteType()), int(SyncFolder::UpdateFavorite));
        }
    }

    // A cloud root that is gone is reported as not existing; created on request, the walk starts again and
    // finds the new root by its path.
    void missingRootIsCreated()
    {
        SyncFolder* folder = addSyncFolder(QStringLiteral("Docs/Sync"), QStringLiteral("777"));
        m_walk = false;
        QVERIFY(m_manager->executeNextFetch(folder, false));
        QVERIFY(waitEvents(1));
        QCOMPARE(m_events.first(), QStringLiteral("failed Docs/Sync 0010"));
        folder->resetRemoteFolder();
        QVERIFY(m_manager->executeCreateRoot(folder));
        QVERIFY(waitEvents(2, 30000));
        const QString created
            = model().folderIdByPath(m_f->rootId(), { QStringLiteral("Docs"), QStringLiteral("Sync") });
        QVERIFY(!created.isEmpty());
        QCOMPARE(folder->getSnapshot()->getFolderId(), created);
        QCOMPARE(m_events.last(), QStringLiteral("fetched Docs/Sync Sync entry=root files=0 folders=0"));
    }
};

QTEST_GUILESS_MAIN(TestSyncRemoteManager)
#include "tst_syncremotemanager.moc"
