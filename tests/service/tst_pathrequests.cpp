/*
 * Runs path resolution, drive-tree fetching and folder creation through a real client against the
 * fixture's development service. A test seeds folders straight into the service's model, injects
 * faults or held replies, attaches its signal spies, and then calls execute on one request object.
 * The outcome is checked from three sides: the signals raised, the calls the service logged, and
 * the folders in the caches or the model. Spies and faults have to be in place before execute,
 * because a request that needs no reply raises its signal before execute returns. The folder
 * caches and the profile are process-wide singletons, so they are emptied between tests.
 */
#include "core/clouddrive.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "core/cloudpath.h"
#include "core/cloudprofile.h"
#include "core/cloudselectfoldercache.h"
#include "service/createpathrequest.h"
#include "service/getfoldertree.h"
#include "service/resolvepathrequest.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshotentry.h"
#include "sync/syncfolder.h"
#include "tests/common/servicefixture.h"
#include "tests/common/signalrecorder.h"
#include "tests/common/soapoperation.h"
#include "tests/common/watchdog.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

// QSignalSpy stores signal arguments as QVariant, so these pointer types must be known to the
// meta-type system before value<CloudPath*>() can read one back.
Q_DECLARE_METATYPE(CloudPath*)
Q_DECLARE_METATYPE(GetFolderTree*)
Q_DECLARE_METATYPE(CreatePathRequest*)

// Resolving a cloud path against the folder cache (fetching the drive's tree and its linked trees first) and
// creating the folders a path lacks, against the development service.
class TestPathRequests : public QObject {
    Q_OBJECT

private:
    // Made anew in init for each test function and each data row, so the service's request log and
    // model start afresh and counts of calls need no allowance for earlier tests.
    std::unique_ptr<ServiceFixture> m_fixture;
    VellumoUnthreaded& client() { return m_fixture->client(); }
    DevService& service() { return m_fixture->service(); }
    DevModel& model() { return service().model(); }
    QString root() { return m_fixture->rootId(QStringLiteral("quilm")); }
    // Works on the service's model directly and leaves no call in the request log. With create
    // true it seeds the path, parents included; with create false it is a pure lookup that gives
    // an empty string when the path is absent, which is how tests check what a request really
    // created.
    QString folderAt(const QString& path, bool create = true)
    {
        return model().folderIdByCloudPath(m_fixture->userId(), path, create);
    }
    // Counts from the start of the current test, so a tree loaded by cacheDriveTree is included;
    // resolve() therefore compares a difference.
    int fetches() { return m_fixture->answered(DevMatch::soap(QStringLiteral("getFolderXML"))).size(); }
    // Refused creations count as well: createForeignAnswers expects 3 for two folders made and one
    // refused.
    QList<DevRequestLog::Record> creations()
    {
        return m_fixture->answered(DevMatch::soap(QStringLiteral("newFolder")));
    }

    // Fills the main folder cache through a plain client call and returns once the reply was
    // dispatched, so a request executed afterwards finds the tree without fetching. It adds one
    // getFolderXML call to the log.
    void cacheDriveTree()
    {
        std::unique_ptr<VellumoRequest> r(client().getFoldersXML(QStringLiteral("quilm"), root(), QString()));
        QVERIFY(m_fixture->dispatched(r.get()));
    }

    // A reply for the next folder-tree fetch, in the service's shape.
    void injectTree(const QString& tree)
    {
        // Replies queued by repeated calls are used up in order: in linkCycle the first answers
        // the fetch of R and the second the fetch of A.
        service().inject(DevMatch::soap(QStringLiteral("getFolderXML")),
            DevFault::replyWith(200,
                ("<e><b><getFolderXMLResponse>" + tree + "</getFolderXMLResponse></b></e>").toUtf8(), {}, "text/xml"));
    }

private slots:
    void initTestCase()
    {
        // Points the standard paths at test locations, so a run does not touch the user's own
        // settings and data. It has to come before the first fixture is built.
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<CloudPath*>();
        qRegisterMetaType<GetFolderTree*>();
        qRegisterMetaType<CreatePathRequest*>();
    }

    // A QVERIFY that fails here makes Qt Test skip the test function, so a service or login
    // problem is not reported as a path error.
    void init()
    {
        m_fixture = std::make_unique<ServiceFixture>();
        QVERIFY(m_fixture->start());
        QVERIFY(m_fixture->logIn());
        // The paths below name this drive; a login that did not load it into the profile would
        // otherwise look like the "unknown drive" failure.
        QVERIFY(CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm")));
    }

    void cleanup()
    {
        // The singletons outlive the fixture. A drive tree left in the cache would, for example,
        // let the "fetched first" row of resolve succeed with 0 fetches where it expects 1.
        m_fixture.reset();
        CloudFolderCache::getInstance()->clear();
        CloudSelectFolderCache::getInstance()->clear();
        CloudProfile::getInstance()->clear();
    }

    // The type column is 1 when the whole path was reached and 0 when a component is missing; a
    // missing component is still a resolved path, not a failure.
    void resolve_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("treeCached");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("folder"); // cloud path of the folder reached; empty: none
        QTest::newRow("fetched first") << "quilm://Docs/Sub" << false << 1 << "quilm://Docs/Sub";
        QTest::newRow("cached: no request") << "quilm://Docs/Sub" << true << 1 << "quilm://Docs/Sub";
        // The walk keeps the deepest folder it reached: Docs is found, Gone is not, so the result
        // has type 0 and holds Docs.
        QTest::newRow("second component missing") << "quilm://Docs/Gone" << true << 0 << "quilm://Docs";
        // Nothing matched before the walk stopped, so the result holds no folder at all, not even
        // the drive root.
        QTest::newRow("first component missing") << "quilm://Gone/Sub" << true << 0 << "";
        QTest::newRow("trailing slash: the folder before") << "quilm://Docs/" << true << 1 << "quilm://Docs";
        QTest::newRow("drive root") << "quilm://" << true << 1 << "quilm://";
    }

    void resolve()
    {
        QFETCH(QString, path);
        QFETCH(bool, treeCached);
        QFETCH(int, type);
        QFETCH(QString, folder);
        folderAt(QStringLiteral("quilm://Docs/Sub"));
        if (treeCached)
            cacheDriveTree();
        // Taken after the optional caching, whose own fetch would otherwise be counted: with the
        // tree cached the log goes from 1 to 1, without it from 0 to 1.
        const int before = fetches();
        ResolvePathRequest request(path);
        QSignalSpy resolved(&request, &ResolvePathRequest::pathResolved);
        QSignalSpy failed(&request, &ResolvePathRequest::pathResolveFailed);
        request.execute(&client());
        // With a cached tree the signal is raised inside execute. Calling wait() then would wait
        // for a second signal and time out, so the two cases are checked differently.
        if (treeCached)
            QCOMPARE(resolved.size(), 1); // before execute returned
        else
            QVERIFY(resolved.wait(20000));
        QCOMPARE(fetches() - before, treeCached ? 0 : 1);
        QCOMPARE(failed.size(), 0);
        auto* result = resolved.at(0).at(0).value<CloudPath*>();
        // The signal hands out the request's own path object, so the pointer is good for as long
        // as the request lives.
        QCOMPARE(result, request.getCloudPath());
        QCOMPARE(result->getType(), type);
        CloudFolder* expected = folder.isEmpty() ? nullptr : CloudFolderCache::getInstance()->getFolder(folder);
        // Without this check, a named folder absent from the cache would give a null expectation,
        // and a null result would then pass the comparison below.
        QVERIFY(folder.isEmpty() || expected);
        // Compares pointers: the path must refer to the cache's own folder object, not to an equal
        // copy.
        QCOMPARE(result->getFolder(), expected);
    }

    void resolveFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("fault"); // 0 none, 1 the tree fetch fails, 2 the connection drops
        QTest::addColumn<QString>("raised");
        // The text is the signal with its arguments in order. The second flag is true for a drive
        // the profile does not know, the first for a dropped connection, and both are false for
        // other failures.
        QTest::newRow("unknown drive") << "nowhere://Docs" << 0 << "pathResolveFailed(false, true)";
        QTest::newRow("fetch refused") << "quilm://Docs" << 1 << "pathResolveFailed(false, false)";
        QTest::newRow("connection lost") << "quilm://Docs" << 2 << "pathResolveFailed(true, false)";
        // Unlike a missing component, which resolves with type 0, a special name such as .acl
        // makes the resolution fail.
        QTest::newRow("special document ends the walk")
            << "quilm://Docs/.acl/x" << 0 << "pathResolveFailed(false, false)";
    }

    void resolveFailures()
    {
        QFETCH(QString, path);
        QFETCH(int, fault);
        QFETCH(QString, raised);
        // Docs exists on the service, so in the two fault rows the failure can come from the fetch
        // alone and not from the path.
        folderAt(QStringLiteral("quilm://Docs"));
        const DevMatch fetch = DevMatch::soap(QStringLiteral("getFolderXML"));
        if (fault == 1)
            service().inject(fetch, DevFault::replyWith(404, "<r><error code=\"404\"/></r>"));
        else if (fault == 2)
            service().inject(fetch, DevFault::dropAfter(0));
        ResolvePathRequest request(path);
        SignalRecorder recorder(&request);
        QSignalSpy resolved(&request, &ResolvePathRequest::pathResolved);
        request.execute(&client());
        // Polls instead of waiting for a signal, because the unknown drive may fail before execute
        // returns. Comparing the whole list also catches a failure that is raised twice.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.lines(), QStringList { raised }, 20000);
        QCOMPARE(resolved.size(), 0);
    }

    // Linked folders are listed without their trees: each is fetched after the tree it was found in.
    void linkedTrees()
    {
        // Shared and Shared/Inner/Deep become links, one inside the other, so the second link is
        // unknown until the tree of the first has arrived.
        const QString first = folderAt(QStringLiteral("quilm://Shared"));
        const QString second = folderAt(QStringLiteral("quilm://Shared/Inner/Deep"));
        folderAt(QStringLiteral("quilm://Shared/Inner/Deep/Leaf"));
        QVERIFY(model().setFolderLink(first, true));
        QVERIFY(model().setFolderLink(second, true));
        GetFolderTree tree(QStringLiteral("quilm"), root());
        QSignalSpy done(&tree, &GetFolderTree::folderTree);
        tree.execute(&client());
        QVERIFY(done.wait(20000));
        const QList<DevRequestLog::Record> sent = m_fixture->answered(DevMatch::soap(QStringLiteral("getFolderXML")));
        QStringList asked;
        // Splitting at the double quotes, field 1 is the first quoted value: from id="7" it takes
        // 7, the id of the folder asked for.
        for (const DevRequestLog::Record& r : sent)
            asked << soapOperation(r).section(QLatin1Char('"'), 1, 1);
        QCOMPARE(asked, QStringList({ root(), first, second }));
        // Leaf lies below both links, so it can be found by path only if the third tree was joined
        // on under the second.
        QVERIFY(CloudFolderCache::getInstance()->getFolder(QStringLiteral("quilm://Shared/Inner/Deep/Leaf")));
    }

    // The folder cache cleared on another thread (a logout) while a linked tree is fetched: the walk goes on with
    // the links it found by their ids, never through the folders the clear freed.
    void cacheClearedBetweenFetches()
    {
        // One and Two are siblings, both found in the root's tree. While One is being fetched, Two
        // is still waiting its turn, and that is the state the clear must not disturb.
        const QString first = folderAt(QStringLiteral("quilm://One"));
        const QString second = folderAt(QStringLiteral("quilm://Two"));
        QVERIFY(model().setFolderLink(first, true));
        QVERIFY(model().setFolderLink(second, true));
        const DevMatch fetch = DevMatch::soap(QStringLiteral("getFolderXML"));
        // Uses up one match without changing the reply, so the root's fetch passes and the held
        // fault below falls on the second fetch, that of One.
        service().inject(fetch, DevFault::latency(0), 1);
        service().inject(fetch, DevFault::held(), 1);
        QSignalSpy held(&service(), &DevService::requestHeld);
        GetFolderTree tree(QStringLiteral("quilm"), root());
        QSignalSpy done(&tree, &GetFolderTree::folderTree);
        QSignalSpy failed(&tree, &GetFolderTree::foldersXMLFailed);
        tree.execute(&client());
        QVERIFY(held.wait(20000));
        // Joining at once makes sure the clear is complete before the held reply is released, so
        // the order of events is fixed although two threads take part.
        std::thread([] { CloudFolderCache::getInstance()->clear(); }).join();
        QCOMPARE(service().releaseAll(), 1);
        QVERIFY(done.wait(20000));
        QCOMPARE(failed.size(), 0);
        QStringList asked;
        for (const DevRequestLog::Record& r : m_fixture->answered(fetch))
            asked << soapOperation(r).section(QLatin1Char('"'), 1, 1);
        QCOMPARE(asked, QStringList({ root(), first, second }));
    }

    // The path keeps naming its folder after the outcome was told; a clear of the cache since (a logout on another
    // thread) leaves nothing to read through it.
    void resolvedFolderAfterAClear()
    {
        folderAt(QStringLiteral("quilm://Docs/Sub"));
        cacheDriveTree();
        ResolvePathRequest request(QStringLiteral("quilm://Docs/Sub"));
        QSignalSpy resolved(&request, &ResolvePathRequest::pathResolved);
        request.execute(&client());
        QCOMPARE(resolved.size(), 1);
        const CloudPath* path = request.getCloudPath();
        QString id;
        // The folder is reached through a callback and its id copied out inside it; a pointer kept
        // beyond the callback could outlive the folder.
        QVERIFY(path->readFolder([&id](const CloudFolder* folder) { id = folder->getId(); }));
        QCOMPARE(id, folderAt(QStringLiteral("quilm://Docs/Sub"), false));

        std::thread([] { CloudFolderCache::getInstance()->clear(); }).join();
        bool read = false;
        // With the folder gone, readFolder returns false and must not run the callback at all,
        // which the flag proves.
        QVERIFY(!path->readFolder([&read](const CloudFolder*) { read = true; }));
        QVERIFY(!read);
    }

    // Two linked trees that link back to each other are each fetched once.
    void linkCycle()
    {
        // A walk that loops without returning to the event loop would not be ended by the 20
        // second wait below, so a watchdog with a longer limit stands behind it.
        testsupport::Watchdog watchdog(30000, QStringLiteral("a cycle of linked folders"));
        injectTree(QStringLiteral("<fs:folder id=\"R\" name=\"\"><fs:folder id=\"A\" name=\"A\" link=\"true\"/>"
                                  "</fs:folder>"));
        injectTree(QStringLiteral("<fs:folder id=\"A\" name=\"A\" link=\"true\"><fs:folder id=\"R\" name=\"Back\" "
                                  "link=\"true\"><fs:folder id=\"A\" name=\"Again\" link=\"true\"/></fs:folder>"
                                  "</fs:folder>"));
        GetFolderTree tree(QStringLiteral("quilm"), QStringLiteral("R"));
        QSignalSpy done(&tree, &GetFolderTree::folderTree);
        QSignalSpy failed(&tree, &GetFolderTree::foldersXMLFailed);
        tree.execute(&client());
        QVERIFY(done.wait(20000));
        // R is fetched and lists A; A is fetched and lists R and A again. Both ids were already
        // asked for, so the walk ends after 2 fetches.
        QCOMPARE(fetches(), 2);
        QCOMPARE(failed.size(), 0);
    }

    // While its fetch is out, the answers and failures of the client's other callers are not the tree's.
    void foreignAnswers()
    {
        service().inject(DevMatch::soap(QStringLiteral("getFolderXML")), DevFault::held());
        QSignalSpy held(&service(), &DevService::requestHeld);
        GetFolderTree tree(QStringLiteral("quilm"), root());
        QSignalSpy done(&tree, &GetFolderTree::folderTree);
        QSignalSpy failed(&tree, &GetFolderTree::foldersXMLFailed);
        tree.execute(&client());
        QVERIFY(held.wait(20000));

        // Has the same operation, drive and folder id as the tree's own call, so the tree can tell
        // the replies apart only by the request they belong to.
        std::unique_ptr<VellumoRequest> same(client().getFoldersXML(QStringLiteral("quilm"), root(), QString()));
        std::unique_ptr<VellumoRequest> missing(
            client().getFoldersXML(QStringLiteral("quilm"), QStringLiteral("999999"), QString()));
        QVERIFY(m_fixture->dispatched(same.get()));
        QVERIFY(m_fixture->dispatched(missing.get()));
        // Both foreign replies have been dispatched by now, so an answer or failure wrongly taken
        // for the tree's would already show in these counts.
        QCOMPARE(done.size(), 0);
        QCOMPARE(failed.size(), 0);

        QCOMPARE(service().releaseAll(), 1);
        QVERIFY(done.wait(20000));
        QCOMPARE(failed.size(), 0);
    }

    // A reset of the client (a logout, a new login) forgets the call in flight: the walk waiting on it ends with
    // its failure, once, and the held answer released afterwards does not revive it.
    void resetEndsTheWalk_data()
    {
        QTest::addColumn<QString>("walk");
        QTest::newRow("path resolution fetching the tree") << "resolve";
        QTest::newRow("path creation") << "create";
    }

    void resetEndsTheWalk()
    {
        QFETCH(QString, walk);
        const bool resolving = walk == QLatin1String("resolve");
        folderAt(QStringLiteral("quilm://Docs"));
        // Holds the call that the chosen walk makes first, so the reset is certain to meet a
        // request still in flight.
        service().inject(
            DevMatch::soap(resolving ? QStringLiteral("getFolderXML") : QStringLiteral("newFolder")), DevFault::held());
        QSignalSpy held(&service(), &DevService::requestHeld);
        // Both requests are built in either row but one is executed; the spies on the other stay
        // at 0, which lets the final check simply add the two success counts.
        ResolvePathRequest resolve(QStringLiteral("quilm://Docs"));
        CreatePathRequest create(QStringLiteral("quilm://New"), false);
        QSignalSpy resolveFailed(&resolve, &ResolvePathRequest::pathResolveFailed);
        QSignalSpy createFailed(&create, &CreatePathRequest::failedCreatePath);
        QSignalSpy resolved(&resolve, &ResolvePathRequest::pathResolved);
        QSignalSpy created(&create, &CreatePathRequest::pathCreated);
        if (resolving)
            resolve.execute(&client());
        else
            create.execute(&client());
        QVERIFY(held.wait(20000));
        client().resetNetworkAccessManager();
        QSignalSpy& failed = resolving ? resolveFailed : createFailed;
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        // For a resolution this is the flag that is true on a dropped connection, so a reset must
        // not be told as one. In failedCreatePath the flag checked sits at index 1.
        QCOMPARE(failed.at(0).at(resolving ? 0 : 1).toBool(), false);
        // The client has forgotten the call, but the service still holds it; releasing 1 shows
        // that a late answer really is sent.
        QCOMPARE(service().releaseAll(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(resolved.size() + created.size(), 0);
    }

    // Two missing levels: the first below the drive root, the second below the first.
    void createTwoLevels_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("picker");
        QTest::newRow("main cache") << "quilm://New/Deeper" << false;
        QTest::newRow("trailing slash") << "quilm://New/Deeper/" << false;
        QTest::newRow("for the picker") << "quilm://New/Deeper" << true;
    }

    void createTwoLevels()
    {
        QFETCH(QString, path);
        QFETCH(bool, picker);
        CreatePathRequest request(path, picker);
        QSignalSpy created(&request, &CreatePathRequest::pathCreated);
        QSignalSpy failed(&request, &CreatePathRequest::failedCreatePath);
        request.execute(&client());
        QVERIFY(created.wait(20000));
        QCOMPARE(failed.size(), 0);
        // Looks up without creating, since a seeding lookup would make the very folders the
        // request is supposed to have made.
        const QString first = folderAt(QStringLiteral("quilm://New"), false);
        const QString second = folderAt(QStringLiteral("quilm://New/Deeper"), false);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        const QList<DevRequestLog::Record> sent = creations();
        // Also holds for the trailing slash: the empty last part asks for no third folder.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(soapOperation(sent.at(0)),
            "<newFolder><folder id=\"" + root() + "\"/><childFolder>New</childFolder></newFolder>");
        // The second call names the id the service gave the first folder, so the creations must
        // run one after the other.
        QCOMPARE(soapOperation(sent.at(1)),
            "<newFolder><folder id=\"" + first + "\"/><childFolder>Deeper</childFolder></newFolder>");
        QVERIFY(request.getPrev());
        QCOMPARE(request.getPrev()->getId(), second);
        // The two caches have different types, and the conditional needs one operand cast to their
        // common base to have a type of its own.
        CloudFolderIndex<CloudFolder>* chosen = picker
            ? static_cast<CloudFolderIndex<CloudFolder>*>(CloudSelectFolderCache::getInstance())
            : CloudFolderCache::getInstance();
        // The request's last folder must be the very object in the chosen cache, linked to its
        // parent there, as the next comparison checks.
        QCOMPARE(chosen->getFolder(QStringLiteral("quilm://New/Deeper")), request.getPrev());
        QCOMPARE(request.getPrev()->getParent(), chosen->getFolder(QStringLiteral("quilm://New")));
    }

    void createExisting()
    {
        folderAt(QStringLiteral("quilm://Docs/Sub"));
        cacheDriveTree();
        CreatePathRequest plain(QStringLiteral("quilm://Docs/Sub"), false);
        QSignalSpy created(&plain, &CreatePathRequest::pathCreated);
        plain.execute(&client());
        // Everything is cached, so the walk ends inside execute with no wait, and getPrev gives
        // the cached folder.
        QCOMPARE(created.size(), 1);
        QCOMPARE(plain.getPrev(), CloudFolderCache::getInstance()->getFolder(QStringLiteral("quilm://Docs/Sub")));

        // For a sync folder, a walk that created nothing is a failure of its own.
        SyncFolder folder(QStringLiteral("/tmp/none"), QStringLiteral("quilm://Docs/Sub"));
        folder.setName(QStringLiteral("Sub"));
        CreatePathRequest forFolder(QStringLiteral("quilm://Docs/Sub"), &folder, QString(), nullptr, false);
        QSignalSpy folderCreated(&forFolder, &CreatePathRequest::pathCreated);
        QSignalSpy folderFailed(&forFolder, &CreatePathRequest::failedCreatePath);
        // Must come before execute. Qt Test also fails the test if the announced warning does not
        // appear, so this checks the message as well as silencing it.
        QTest::ignoreMessage(QtWarningMsg, "CP:RR:ERR: Sub");
        forFolder.execute(&client());
        QCOMPARE(folderCreated.size(), 0);
        QCOMPARE(folderFailed.size(), 1);
        QCOMPARE(creations().size(), 0);
    }

    void createFailures()
    {
        folderAt(QStringLiteral("quilm://Taken"));
        // The cache does not know "Taken", so the walk asks for it and the service says it exists.
        CreatePathRequest taken(QStringLiteral("quilm://Taken"), false);
        QSignalSpy failed(&taken, &CreatePathRequest::failedCreatePath);
        taken.execute(&client());
        QVERIFY(failed.wait(20000));
        // The flag at index 2 tells that the folder already exists; entryMode expects it false for
        // its failures.
        QCOMPARE(failed.at(0).at(1).toBool(), false);
        QCOMPARE(failed.at(0).at(2).toBool(), true);

        CreatePathRequest nowhere(QStringLiteral("nowhere://x"), false);
        QSignalSpy refused(&nowhere, &CreatePathRequest::failedCreatePath);
        nowhere.execute(&client());
        // An unknown drive is refused inside execute, before anything is sent, and leaves the
        // request without a drive.
        QCOMPARE(refused.size(), 1);
        QVERIFY(!nowhere.getDrive());

        // The walk creates a, then meets the empty part between the slashes and fails once without
        // reaching b. What it made before stays on the service.
        CreatePathRequest empty(QStringLiteral("quilm://a//b"), false);
        QSignalSpy stopped(&empty, &CreatePathRequest::failedCreatePath);
        empty.execute(&client());
        QVERIFY(stopped.wait(20000));
        QCOMPARE(stopped.size(), 1);
        QVERIFY(!folderAt(QStringLiteral("quilm://a"), false).isEmpty());
    }

    // While its creation is out, another caller's answer or failure on the same client is not the walk's.
    void createForeignAnswers()
    {
        service().inject(DevMatch::soap(QStringLiteral("newFolder")), DevFault::held());
        QSignalSpy held(&service(), &DevService::requestHeld);
        CreatePathRequest request(QStringLiteral("quilm://Mine"), false);
        QSignalSpy created(&request, &CreatePathRequest::pathCreated);
        QSignalSpy failed(&request, &CreatePathRequest::failedCreatePath);
        request.execute(&client());
        QVERIFY(held.wait(20000));

        // A valid creation below the same parent as the walk's own, so the parent id alone does
        // not show whose answer it is.
        std::unique_ptr<VellumoRequest> other(client().createFolder(
            root(), QStringLiteral("quilm://"), QStringLiteral("Other"), QString(), QString(), QStringLiteral("true")));
        std::unique_ptr<VellumoRequest> refused(client().createFolder(QStringLiteral("999999"),
            QStringLiteral("quilm://x"), QStringLiteral("Nope"), QString(), QString(), QStringLiteral("true")));
        QVERIFY(m_fixture->dispatched(other.get()));
        QVERIFY(m_fixture->dispatched(refused.get()));
        QCOMPARE(created.size(), 0);
        QCOMPARE(failed.size(), 0);

        QCOMPARE(service().releaseAll(), 1);
        QVERIFY(created.wait(20000));
        QCOMPARE(failed.size(), 0);
        // Had the walk taken the foreign answer, its last folder would be Other.
        QCOMPARE(request.getPrev()->getName(), QStringLiteral("Mine"));
        QCOMPARE(creations().size(), 3);
    }

    // The entry of a sync folder is created in one step below its parent's cloud folder; without a usable parent
    // id the request fails instead of leaving its caller waiting.
    void entryMode_data()
    {
        QTest::addColumn<QString>("parentId");
        QTest::addColumn<bool>("created");
        // ROOT is a marker that the test swaps for the real id, because Qt Test runs data
        // functions before init, when there is no fixture to ask.
        QTest::newRow("parent known") << "ROOT" << true;
        QTest::newRow("parent not created yet") << "createme" << false;
        QTest::newRow("parent unavailable") << "unavailable" << false;
        QTest::newRow("no parent id") << "" << false;
    }

    void entryMode()
    {
        QFETCH(QString, parentId);
        QFETCH(bool, created);
        QTemporaryDir local;
        SyncFolder folder(local.path(), QStringLiteral("quilm://Box"));
        folder.setName(QStringLiteral("Box"));
        SnapshotEntry parent(nullptr, local.path(), QStringLiteral("Box"));
        parent.setVellumoFolderId(parentId == QLatin1String("ROOT") ? root() : parentId);
        // Handed to the parent by addChild and not deleted here.
        auto* entry = new SnapshotEntry(&parent, local.path(), QStringLiteral("Box"));
        parent.addChild(entry);
        CreatePathRequest request(QStringLiteral("quilm://Box"), &folder, local.path(), entry, false);
        QSignalSpy done(&request, &CreatePathRequest::pathCreated);
        QSignalSpy failed(&request, &CreatePathRequest::failedCreatePath);
        request.execute(&client());
        // Either signal may come, and a failure may come before execute returns, so the sum is
        // polled; it also rejects an outcome told twice.
        QTRY_COMPARE_WITH_TIMEOUT(done.size() + failed.size(), 1, 20000);
        QCOMPARE(done.size(), created ? 1 : 0);
        if (!created) {
            QCOMPARE(failed.at(0).at(1).toBool(), false);
            QCOMPARE(failed.at(0).at(2).toBool(), false);
            QCOMPARE(creations().size(), 0);
            return;
        }
        const QString id = folderAt(QStringLiteral("quilm://Box"), false);
        // The new id and name are written back to the entry, so its own children can later be
        // created below it.
        QCOMPARE(entry->getVellumoFolderId(), id);
        QCOMPARE(entry->getVellumoName(), QStringLiteral("Box"));
        // Sent not to be cached: the request keeps the folder itself.
        QVERIFY(!CloudFolderCache::getInstance()->getFolderById(id));
    }

    void entryModeRefusesUnsafeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow(".") << ".";
        QTest::newRow("..") << "..";
        QTest::newRow("a/b") << "a/b";
        // Joined from parts with QChar(0), since text converted from a plain C string would end at
        // the NUL.
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    }

    // A name that is no folder of its own on disk is neither renamed locally nor sent: one failure, no request,
    // and the folders around it stay as they were.
    void entryModeRefusesUnsafeNames()
    {
        QFETCH(QString, name);
        QTemporaryDir local;
        // Makes the name a/b point at a folder that really exists, as . and .. do, so a rename by
        // mistake would have something to move.
        QVERIFY(QDir(local.path()).mkpath(QStringLiteral("a/b")));
        SyncFolder folder(local.path(), QStringLiteral("quilm://Box"));
        folder.setName(QStringLiteral("Box"));
        SnapshotEntry parent(nullptr, local.path(), QStringLiteral("Box"));
        // The parent id is usable, so the refusal can be due to the name alone.
        parent.setVellumoFolderId(root());
        auto* entry = new SnapshotEntry(&parent, local.path(), name);
        parent.addChild(entry);
        CreatePathRequest request(QStringLiteral("quilm://Box"), &folder, local.path(), entry, false);
        QSignalSpy done(&request, &CreatePathRequest::pathCreated);
        QSignalSpy failed(&request, &CreatePathRequest::failedCreatePath);
        request.execute(&client());
        // Checked without waiting: the refusal has to come inside execute, and the empty request
        // list below shows that nothing was left in flight.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(done.size(), 0);
        QVERIFY(QDir(local.filePath(QStringLiteral("a/b"))).exists());
        QCOMPARE(QDir(local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "a" });
        QVERIFY(client().getRequests().isEmpty());
    }

    // A local name the service refuses is made valid on disk where the folder lies, then created under it.
    void dropRenamesInPlace()
    {
        QTemporaryDir local;
        QVERIFY(QDir(local.path()).mkpath(QStringLiteral("a/b/x:y")));
        QVERIFY(QDir(local.path()).mkpath(QStringLiteral("a/b/x_y"))); // taken: the next free name is used
        // A file inside keeps x_y from being empty; on POSIX systems a rename onto an empty
        // directory succeeds and would silently take its place.
        QFile occupied(local.filePath(QStringLiteral("a/b/x_y/file")));
        QVERIFY(occupied.open(QIODevice::WriteOnly));
        occupied.close();
        const QString b = folderAt(QStringLiteral("quilm://Drop/a/b"));
        SyncFolder folder(local.path(), QStringLiteral("quilm://Drop"));
        // The entries mirror the disk as Drop, a, b and x:y. Of these just b gets a cloud id, the
        // one the new folder is created under.
        SnapshotEntry top(nullptr, local.path(), QStringLiteral("Drop"));
        auto* a = new SnapshotEntry(&top, local.path(), QStringLiteral("a"));
        top.addChild(a);
        auto* bEntry = new SnapshotEntry(a, local.path(), QStringLiteral("b"));
        a->addChild(bEntry);
        bEntry->setVellumoFolderId(b);
        auto* entry = new SnapshotEntry(bEntry, local.path(), QStringLiteral("x:y"));
        bEntry->addChild(entry);

        CreatePathRequest request(QStringLiteral("quilm://Drop/a/b/x:y"), &folder, QString(), nullptr, false);
        request.setLocalEntry(entry);
        QSignalSpy done(&request, &CreatePathRequest::pathCreated);
        request.executeDrop(&client());
        QVERIFY(done.wait(20000));
        // The refused x:y becomes x_y, which is taken, so the next name tried is x_y - 1.
        QVERIFY(QDir(local.filePath(QStringLiteral("a/b/x_y - 1"))).exists());
        QVERIFY(!QDir(local.filePath(QStringLiteral("a/b/x:y"))).exists());
        // A rename worked out from the top of the sync folder instead of from a/b would have left
        // x_y here.
        QVERIFY(!QDir(local.filePath(QStringLiteral("x_y"))).exists());
        // Disk, entry, service and request must agree on the new name and id, or a later sync
        // would see two different folders.
        QCOMPARE(entry->getName(), QStringLiteral("x_y - 1"));
        const QString id = folderAt(QStringLiteral("quilm://Drop/a/b/x_y - 1"), false);
        QVERIFY(!id.isEmpty());
        QCOMPARE(entry->getVellumoFolderId(), id);
        QCOMPARE(request.getPrev()->getId(), id);
    }
};

// Runs the tests with a QCoreApplication, which supplies the event loop the spies wait on without
// needing a display.
QTEST_GUILESS_MAIN(TestPathRequests)
#include "tst_pathrequests.moc"
