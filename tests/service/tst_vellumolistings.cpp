/*
 * Drives a client against an in-process development service and checks three things: the request
 * text that went out, the signal that came back, and what the caches and profile hold afterwards.
 * A test builds folders, documents or drives in the service's model, attaches spies, sends a
 * request through run(), then compares. Replies the model would not produce are injected
 * beforehand as faults. The caches and the profile are process-wide singletons, so init() and
 * cleanup() give each test row a new service and empty stores.
 */
#include "core/clouddrive.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "core/cloudprofile.h"
#include "core/cloudselectfoldercache.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshotentry.h"
#include "tests/common/servicefixture.h"
#include "tests/common/signalrecorder.h"
#include "tests/common/soapoperation.h"
#include "tests/common/watchdog.h"

#include <QtTest>

// QSignalSpy keeps signal arguments as QVariant, so these types must be declared before
// value<CloudFolder*>() and the like can take them out again.
Q_DECLARE_METATYPE(CloudFolder*)
Q_DECLARE_METATYPE(SnapshotEntry*)
Q_DECLARE_METATYPE(QDomElement)

// Folder trees, document pages, sub-folder listings, the device-name search and drive information, read from the
// development service into the caches, the profile and the signals the listeners take them from.
class TestVellumoListings : public QObject {
    Q_OBJECT

private:
    // Holds the service and the client for one test row: created in init(), destroyed in
    // cleanup(), and null between the two, so the accessors below may be used only inside a test.
    std::unique_ptr<ServiceFixture> m_fixture;
    VellumoUnthreaded& client() { return m_fixture->client(); }
    DevModel& model() { return m_fixture->service().model(); }
    QString userId() { return m_fixture->userId(); }
    // Called for its effect as well as its result: several tests drop the id and later expect the
    // folder in a listing, with parents such as Documents created on the way to Documents/Photos.
    QString folderAt(const QString& path) { return model().folderIdByCloudPath(userId(), path, true); }

    // Takes ownership of the request and returns once the fixture has waited for its reply.
    // Callers drop the result, which deletes the request at the end of the statement, so signals
    // must be read from spies and not from the request. QVERIFY cannot be used here because it
    // returns without a value; a reply that never arrives is only warned about and shows up as a
    // failed comparison in the caller.
    std::unique_ptr<VellumoRequest> run(VellumoRequest* request)
    {
        std::unique_ptr<VellumoRequest> owned(request);
        if (!m_fixture->dispatched(request))
            qWarning("reply not dispatched");
        return owned;
    }

private slots:
    // Runs once, before the first init(). Test mode has to be on before anything asks for a
    // standard path, so that the user's own settings and cache directories stay untouched.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<CloudFolder*>();
        qRegisterMetaType<SnapshotEntry*>();
        qRegisterMetaType<QDomElement>();
    }

    // Runs before each data row, not just each test function. If the service does not start, Qt
    // Test skips the body of that row.
    void init()
    {
        m_fixture = std::make_unique<ServiceFixture>();
        QVERIFY(m_fixture->start());
    }

    // Runs after each row, also after a failed one. The client and service go first; the
    // singletons outlive them and would otherwise carry folders or drives into the next row, where
    // tests expect a lookup to find nothing.
    void cleanup()
    {
        m_fixture.reset();
        CloudFolderCache::getInstance()->clear();
        CloudSelectFolderCache::getInstance()->clear();
        CloudProfile::getInstance()->clear();
    }

    // The same tree lands in the main cache or, for the picker, only in the picker's.
    void folderTree_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("main cache") << "";
        QTest::newRow("picker cache") << "selectFolder";
    }

    // The mode decides only where the answer goes. The request is the same in both rows, so the
    // expected XML has no trace of "selectFolder".
    void folderTree()
    {
        QFETCH(QString, mode);
        // Asking for the nested path gives a tree two levels deep, which the parent check further
        // down depends on.
        folderAt(QStringLiteral("quilm://Documents/Photos"));
        folderAt(QStringLiteral("quilm://Music"));
        const QString root = m_fixture->rootId(QStringLiteral("quilm"));
        QSignalSpy main(&client(), &VellumoUnthreaded::foldersXML);
        QSignalSpy picker(&client(), &VellumoUnthreaded::selectFolderXML);
        run(client().getFoldersXML(QStringLiteral("quilm"), root, mode));
        QCOMPARE(soapOperation(m_fixture->answered(DevMatch::soap(QStringLiteral("getFolderXML"))).last()),
            "<getFolderXML><folder id=\"" + root + "\"/></getFolderXML>");

        // An empty mode means the main cache. Both spies are counted, so a tree announced on both
        // signals fails even when the right one was raised.
        const bool forPicker = !mode.isEmpty();
        QCOMPARE(main.size(), forPicker ? 0 : 1);
        QCOMPARE(picker.size(), forPicker ? 1 : 0);
        auto* folder = (forPicker ? picker : main).at(0).at(0).value<CloudFolder*>();
        // The two caches are different types with a common base. A conditional expression needs
        // one operand cast to that base before the other converts to it; without the cast this
        // does not compile.
        CloudFolderIndex<CloudFolder>* chosen = forPicker
            ? static_cast<CloudFolderIndex<CloudFolder>*>(CloudSelectFolderCache::getInstance())
            : CloudFolderCache::getInstance();
        CloudFolderIndex<CloudFolder>* other = forPicker
            ? static_cast<CloudFolderIndex<CloudFolder>*>(CloudFolderCache::getInstance())
            : CloudSelectFolderCache::getInstance();
        QCOMPARE(folder->getId(), root);
        // The signal must carry the very object that is in the cache, not a second copy of the
        // root: the pointers are compared, not the ids.
        QCOMPARE(chosen->getFolder(QStringLiteral("quilm://")), folder);
        // Looked up with a trailing slash here and without one on the next lines; both spellings
        // have to find the folder.
        CloudFolder* photos = chosen->getFolder(QStringLiteral("quilm://Documents/Photos/"));
        QVERIFY(photos);
        QCOMPARE(photos->getParent(), chosen->getFolder(QStringLiteral("quilm://Documents")));
        QVERIFY(chosen->getFolder(QStringLiteral("quilm://Music")));
        QVERIFY(!other->getFolderById(root));
    }

    // 2 500 documents in pages of 1 000: each page's paging values, and without an entry the cached folder takes
    // every document while with one the cache is left alone.
    void pagedListing_data()
    {
        QTest::addColumn<bool>("withEntry");
        QTest::newRow("into the cache") << false;
        QTest::newRow("for an entry") << true;
    }

    // Sends three requests for one folder, at offsets 0, 1000 and 2000. The entry pointer alone
    // decides which folderList overload is raised and whether the cached folder is filled.
    void pagedListing()
    {
        QFETCH(bool, withEntry);
        const QString big = folderAt(QStringLiteral("quilm://Big"));
        for (int i = 0; i < 2500; ++i)
            model().addDocument(big, QStringLiteral("f%1.txt").arg(i), QByteArray::number(i));
        // The folder must be in the cache under the service's id before the first request, because
        // the listing names it by id alone and the signal is expected to return this same object.
        auto* cached = new CloudFolder(QStringLiteral("quilm"), QStringLiteral("Big"), big, false);
        CloudFolderCache::getInstance()->addFolder(cached, QStringLiteral("quilm://Big"));
        SnapshotEntry entry(nullptr, QStringLiteral("/tmp/Big"), QStringLiteral("Big"));

        // folderList is overloaded, so each spy names the full argument list: one form begins with
        // the folder, the other with the page element and the entry.
        QSignalSpy toCache(&client(), qOverload<CloudFolder*, int, int, int, QString>(&VellumoUnthreaded::folderList));
        QSignalSpy toEntry(
            &client(), qOverload<QDomElement, SnapshotEntry*, int, int, int, QString>(&VellumoUnthreaded::folderList));
        QList<int> pageSizes;
        for (int offset = 0; offset < 2500; offset += 1000) {
            run(client().listFolderFiles(
                big, withEntry ? &entry : nullptr, offset, 1000, QStringLiteral("queryFolder")));
            if (withEntry) {
                const QDomElement page = toEntry.last().at(0).value<QDomElement>();
                // Counted on the parsed page itself, since with an entry the documents are not
                // stored in the cached folder.
                pageSizes << page.elementsByTagName(QStringLiteral("atom:entry")).size();
            }
        }
        // The last request is the one for offset 2000. It still asks for 1000 documents although
        // 500 remain, and it is identical in both rows.
        QCOMPARE(soapOperation(m_fixture->answered(DevMatch::soap(QStringLiteral("queryFolder"))).last()),
            "<queryFolder><folder id=\"" + big
                + "\"/><query/><filter/><order>published</order><count>1000</count><offset>2000</offset>"
                  "<ascending>true</ascending></queryFolder>");

        QSignalSpy& spy = withEntry ? toEntry : toCache;
        QCOMPARE(toCache.size(), withEntry ? 0 : 3);
        QCOMPARE(toEntry.size(), withEntry ? 3 : 0);
        // Without an entry the arguments are folder, total, start, items, id, so the total is at
        // 1. With one they are element, entry, total, start, items, id, which moves it to 2.
        const int firstNumber = withEntry ? 2 : 1; // total, start, items per page follow the folder or entry
        for (int page = 0; page < 3; ++page) {
            const QList<QVariant>& args = spy.at(page);
            // The total is that of the whole folder on each page, and items per page stays 1000 on
            // the last one; the number actually received, 500, has to be counted from the page.
            QCOMPARE(args.at(firstNumber).toInt(), 2500);
            QCOMPARE(args.at(firstNumber + 1).toInt(), page * 1000);
            QCOMPARE(args.at(firstNumber + 2).toInt(), 1000);
            QCOMPARE(args.at(firstNumber + 3).toString(), big);
            if (withEntry)
                QCOMPARE(args.at(1).value<SnapshotEntry*>(), &entry);
            else
                QCOMPARE(args.at(0).value<CloudFolder*>(), cached);
        }
        if (withEntry)
            QCOMPARE(pageSizes, QList<int>({ 1000, 1000, 500 }));
        // Reaching 2500 requires that later pages add to the folder instead of replacing what
        // earlier ones put there; replacing would leave 500.
        QCOMPARE(cached->getFileCount(), withEntry ? 0 : 2500);
        if (!withEntry) {
            CloudFileInfo* last = cached->getFileByName(QStringLiteral("f2499.txt"));
            QVERIFY(last);
            QCOMPARE(last->getFolderId(), big);
        }
    }

    // Paging values a reply lacks or garbles, and an empty page for a folder the cache may not know.
    void pagingDefaults_data()
    {
        // Missing and unreadable values differ. An absent total or start gives 0 and an absent
        // page size gives 1000, but a page size of "x" gives 0. In "nested anywhere" the total 7
        // is found two levels down, start is 5, and the absent page size falls back to 1000. Text
        // that is not XML counts as a reply with nothing in it.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QList<int>>("paging"); // total, start, items per page
        QTest::newRow("no paging elements, cached folder")
            << QByteArray("<r><atom:feed/></r>") << true << QList<int>({ 0, 0, 1000 });
        QTest::newRow("no paging elements, unknown folder")
            << QByteArray("<r><atom:feed/></r>") << false << QList<int>({ 0, 0, 1000 });
        QTest::newRow("not numbers") << QByteArray("<r><os:totalResults>many</os:totalResults><os:itemsPerPage>x"
                                                   "</os:itemsPerPage><os:startIndex>-</os:startIndex></r>")
                                     << true << QList<int>({ 0, 0, 0 });
        QTest::newRow("nested anywhere") << QByteArray("<r><a><b><os:totalResults>7</os:totalResults></b></a>"
                                                       "<os:startIndex>5</os:startIndex></r>")
                                         << true << QList<int>({ 7, 5, 1000 });
        QTest::newRow("not XML") << QByteArray("<<<") << true << QList<int>({ 0, 0, 1000 });
    }

    // The cache holds folder 42 in all rows. The unknown case asks for 43, so the lookup misses in
    // a filled cache; the signal is still raised once, with a null folder and the requested id,
    // which is what a listener can then go by.
    void pagingDefaults()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, cached);
        QFETCH(QList<int>, paging);
        auto* folder = new CloudFolder(QStringLiteral("quilm"), QStringLiteral("F"), QStringLiteral("42"), false);
        CloudFolderCache::getInstance()->addFolder(folder, QStringLiteral("quilm://F"));
        const QString id = cached ? QStringLiteral("42") : QStringLiteral("43");
        // Must be injected before the request is sent; the prepared body then stands in for the
        // model's answer to queryFolder.
        m_fixture->service().inject(
            DevMatch::soap(QStringLiteral("queryFolder")), DevFault::replyWith(200, reply, {}, "text/xml"));
        QSignalSpy spy(&client(), qOverload<CloudFolder*, int, int, int, QString>(&VellumoUnthreaded::folderList));
        run(client().listFolderFiles(id, nullptr, 0, 1000, QStringLiteral("queryFolder")));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).value<CloudFolder*>(), cached ? folder : nullptr);
        QCOMPARE(QList<int>({ spy.at(0).at(1).toInt(), spy.at(0).at(2).toInt(), spy.at(0).at(3).toInt() }), paging);
        QCOMPARE(spy.at(0).at(4).toString(), id);
    }

    // The device name stays inside its quotes: "&" escaped for the XML, apostrophes and backslashes for the query.
    void deviceName()
    {
        const QString devices = folderAt(QStringLiteral("lib://Devices"));
        const QString name = QStringLiteral("Bob's Mac & \\ Co");
        model().addDocument(devices, name, "<sync/>");
        // "Bob" is the part of the searched name before its apostrophe. A query that ended there
        // would ask for this document instead, so the search must return one title and not this
        // one.
        model().addDocument(devices, QStringLiteral("Bob"), "<sync/>");
        QSignalSpy found(&client(), &VellumoUnthreaded::deviceListToCheck);
        QSignalSpy failed(&client(), &VellumoUnthreaded::checkDeviceNameFailed);
        run(client().checkDeviceName(devices, name, 0, 1000, QStringLiteral("checkDeviceName")));
        // checkDeviceName is the client's own action name; on the wire the search travels as a
        // queryFolder call, so that is what the log is asked for.
        const QList<DevRequestLog::Record> sent = m_fixture->answered(DevMatch::soap(QStringLiteral("queryFolder")));
        QCOMPARE(sent.size(), 1);
        // Traced through: the apostrophe in Bob's gains a backslash, the single backslash becomes
        // two, and "&" becomes "&amp;". The literal shows the backslashes doubled once more for
        // C++. Offset 0 is passed in, yet no offset element is sent.
        QCOMPARE(soapOperation(sent.at(0)),
            "<queryFolder><folder id=\"" + devices
                + "\"/><query>title:'Bob\\'s Mac &amp; \\\\ Co'</query><filter/><order>title</order><count>1000"
                  "</count><ascending>false</ascending></queryFolder>");
        QCOMPARE(failed.size(), 0);
        QCOMPARE(found.size(), 1);
        const QDomNodeList titles
            = found.at(0).at(0).value<QDomElement>().elementsByTagName(QStringLiteral("atom:title"));
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles.item(0).toElement().text(), name);
    }

    // The literals carry C++ escaping too: "o\\'neil" is o\'neil in the query. The third row has
    // quotes that would end the value and start a second condition; escaped, all of it remains one
    // title. In the last row an undoubled backslash would escape the closing quote and leave the
    // value open.
    void expression_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expression");
        QTest::newRow("plain") << "ann"
                               << "title:'ann'";
        QTest::newRow("apostrophe") << "o'neil"
                                    << "title:'o\\'neil'";
        QTest::newRow("closing quote and more") << "x' OR title:'y"
                                                << "title:'x\\' OR title:\\'y'";
        QTest::newRow("trailing backslash") << "a\\"
                                            << "title:'a\\\\'";
    }

    // A static function, so the quoting is checked without any request. It covers the query syntax
    // alone; the XML escaping appears in deviceName().
    void expression()
    {
        QFETCH(QString, value);
        QFETCH(QString, expression);
        QCOMPARE(VellumoUnthreaded::queryExpression(QStringLiteral("title"), value), expression);
    }

    // By id ("folders/ID", with or without the trailing slash) and by path ("folderpath/ROOT/PATH"): the entry comes
    // back with the listed folder's id and its direct sub-folders; no cache is touched.
    void subFolders_data()
    {
        // Ids exist only once the service is running, so the rows hold the placeholders ID and
        // ROOT, which the test fills in.
        QTest::addColumn<QString>("form");
        QTest::newRow("by id") << "folders/ID";
        QTest::newRow("by id with slash") << "folders/ID/";
        QTest::newRow("by path") << "folderpath/ROOT/Docs";
    }

    void subFolders()
    {
        QFETCH(QString, form);
        const QString docs = folderAt(QStringLiteral("quilm://Docs"));
        folderAt(QStringLiteral("quilm://Docs/A"));
        folderAt(QStringLiteral("quilm://Docs/B/Deep"));
        // Works on a copy, because the unfilled form is needed again below to tell the id rows
        // from the path row.
        const QString path = QString(form)
                                 .replace(QLatin1String("ID"), docs)
                                 .replace(QLatin1String("ROOT"), m_fixture->rootId(QStringLiteral("quilm")));
        SnapshotEntry entry(nullptr, QStringLiteral("/tmp/Docs"), QStringLiteral("Docs"));
        QSignalSpy listed(
            &client(), qOverload<QDomElement, SnapshotEntry*, QString>(&VellumoUnthreaded::folderFolderList));
        run(client().listFolderFolders(
            path, &entry, QStringLiteral("quilm"), QStringLiteral("quilm://Docs"), QStringLiteral("false")));
        // The logged address must equal the path as given, trailing slash included, and the
        // listing must take a single GET.
        QCOMPARE(m_fixture->answered(DevMatch::rest(QStringLiteral("GET"), "/v1/" + path)).size(), 1);
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.at(0).at(1).value<SnapshotEntry*>(), &entry);
        QDomElement element = listed.at(0).at(0).value<QDomElement>();
        // In the row with a trailing slash the id still has to come back without it.
        if (form.startsWith(QLatin1String("folders/")))
            QCOMPARE(listed.at(0).at(2).toString(), docs);
        // The listed folder may be wrapped in other elements, so this goes down through first
        // children until it meets the one with the folder's id.
        while (element.attribute(QStringLiteral("id")) != docs)
            element = element.firstChildElement();
        QStringList names;
        // Walks one level only: A and B are the direct sub-folders, while Deep belongs to B and
        // must not turn up among the names.
        for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            names << c.attribute(QStringLiteral("name"));
        QCOMPARE(names, QStringList({ "A", "B" }));
        QVERIFY(!CloudFolderCache::getInstance()->getFolderById(docs));
    }

    // Asks for a folder id the model does not have, through all three kinds of listing. The
    // recorder's whole output is compared, so an additional signal, such as a success next to the
    // failure, would fail the test too.
    void listingFailures()
    {
        SignalRecorder raised(&client());
        SnapshotEntry entry(nullptr, QStringLiteral("/tmp/x"), QStringLiteral("x"));
        run(client().listFolderFolders(
            QStringLiteral("folders/999999"), &entry, QStringLiteral("quilm"), QString(), QStringLiteral("false")));
        run(client().listFolderFiles(QStringLiteral("999999"), &entry, 0, 1000, QStringLiteral("queryFolder")));
        run(client().getFoldersXML(QStringLiteral("quilm"), QStringLiteral("999999"), QString()));
        QCOMPARE(raised.lines(),
            QStringList({ "folderXMLFailed(false)", "folderListFailed(false, false, false, true)",
                "folderListFailed(false, false, false, true)" }));
    }

    // Listings that move no byte for the set time are cut and fail as a lost connection.
    void stalledListings()
    {
        // The short limit has to be set before the requests go out, and the two held replies are
        // one for each listing below. any() is used because the first listing is a plain GET and
        // not a SOAP call.
        client().setStallTimeout(300);
        m_fixture->service().inject(DevMatch::any(), DevFault::held(), 2);
        SignalRecorder raised(&client());
        SnapshotEntry entry(nullptr, QStringLiteral("/tmp/x"), QStringLiteral("x"));
        run(client().listFolderFolders(
            QStringLiteral("folders/1"), &entry, QStringLiteral("quilm"), QString(), QStringLiteral("false")));
        run(client().listFolderFilePage(QStringLiteral("1"), &entry, 0, 1000));
        // The limit is raised and the held replies are let go before the comparison, since a
        // failing QCOMPARE returns at once and would skip both. The first flag is true here and
        // the last false, the reverse of the missing folder in listingFailures().
        client().setStallTimeout(60000);
        m_fixture->service().releaseAll();
        QCOMPARE(raised.lines(),
            QStringList(
                { "folderListFailed(true, false, false, false)", "folderListFailed(true, false, false, false)" }));
    }

    // The drive's record in the profile follows the service; a failure hands back what the caller gave.
    void driveInfo()
    {
        // A copy, taken before the model is changed. Only its id and root folder id are used
        // later, and the calls below alter neither.
        DevModel::Drive drive = *model().drive(userId(), QStringLiteral("quilm"));
        // Quota and current size get different values so that a mix-up between the two fields
        // would be noticed.
        QVERIFY(model().setDriveQuota(userId(), QStringLiteral("quilm"), 5000));
        QVERIFY(model().setDriveCurrentSize(userId(), QStringLiteral("quilm"), 4000));
        QVERIFY(model().setDriveWriteLocked(userId(), QStringLiteral("quilm"), true));
        SignalRecorder raised(&client());
        run(client().getDriveInfo(drive.id, QStringLiteral("quilm"), QStringLiteral("quilm://A|B")));
        CloudDrive* record = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
        QVERIFY(record);
        QCOMPARE(record->getQuotaLimit(), qint64(5000));
        QCOMPARE(record->getCurrentSize(), qint64(4000));
        QCOMPARE(record->isWriteLocked(), true);
        QCOMPARE(record->getFolderId(), drive.rootFolderId);
        QVERIFY(model().setDriveCurrentSize(userId(), QStringLiteral("quilm"), 100));
        // The same record pointer is read after this second request, so the profile must update
        // the existing drive and not put a new one in its place.
        run(client().getDriveInfo(drive.id, QStringLiteral("quilm"), QString()));
        QCOMPARE(record->getCurrentSize(), qint64(100));

        // Injected after two successful reads, so the third call alone fails. It must return the
        // name and path it was given, as a caller has nothing else to match the failure to its
        // request.
        m_fixture->service().inject(DevMatch::soap(QStringLiteral("getDriveInfo")), DevFault::replyWith(503, ""));
        run(client().getDriveInfo(drive.id, QStringLiteral("quilm"), QStringLiteral("quilm://A|B")));
        QCOMPARE(raised.lines(),
            QStringList({ "driveInfoUpdated(\"quilm\", \"quilm://A|B\")", "driveInfoUpdated(\"quilm\", \"\")",
                "driveInfoFailed(true, \"quilm\", \"quilm://A|B\")" }));
        // Only the drive's id is sent. The name and the path stay on the client and come back
        // through the signal.
        QCOMPARE(soapOperation(m_fixture->answered(DevMatch::soap(QStringLiteral("getDriveInfo"))).first()),
            "<getDriveInfo><drive id=\"" + drive.id + "\"/></getDriveInfo>");
    }
    // Every reader of these replies parses through the guarded parser: a reply declaring entities or nesting
    // thousands deep is read as an empty one, at once, and still answered with the action's signal.
    void hostileReplies_data()
    {
        // Eight actions are crossed with two bodies, giving sixteen rows. The signal is stored as
        // text so that one test body can spy on a different signal in each row.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("userData");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QByteArray>("body");
        // Small on the wire, large if expanded: e is 16 characters, f is 8 times that, 128, and g
        // is 8 times f, 1024. With g used twice in each of 2000 rounds, full expansion would come
        // to about 4 million characters.
        QByteArray entities("<!DOCTYPE r [<!ENTITY e \"xxxxxxxxxxxxxxxx\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;\">"
                            "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;\">]><r>");
        for (int i = 0; i < 2000; ++i)
            entities += "<os:totalResults>&g;</os:totalResults><drive><sysname>&g;</sysname></drive>";
        entities += "</r>";
        // 5000 folders, each inside the one before, which would take a reader that recurses per
        // level just as deep.
        const QByteArray deep
            = QByteArray("<fs:folder id=\"1\" name=\"a\">").repeated(5000) + QByteArray("</fs:folder>").repeated(5000);
        const QList<QPair<QByteArray, QByteArray>> bodies { { "entities", entities }, { "deep", deep } };
        for (const auto& body : bodies) {
            // Captures the current body by reference, which holds because the rows are added
            // within the same pass of the loop.
            auto row = [&](const char* name, const char* action, const char* userData, const char* signal) {
                QTest::newRow((QByteArray(name) + ", " + body.first).constData())
                    << action << userData << QByteArray(signal) << body.second;
            };
            // User data is what a reply handler gets besides the body: here the drive name, then
            // the mode after the bar. An empty mode leads to foldersXML, "selectFolder" to
            // selectFolderXML.
            row("folder tree", "getFolderXML", "quilm|", SIGNAL(foldersXML(CloudFolder*)));
            row("picker tree", "getFolderXML", "quilm|selectFolder", SIGNAL(selectFolderXML(CloudFolder*)));
            row("page", "queryFolder", "42", SIGNAL(folderList(CloudFolder*, int, int, int, QString)));
            row("device names", "checkDeviceName", "42", SIGNAL(deviceListToCheck(QDomElement)));
            // With no snapshot entry behind the request, the overload that carries a CloudFolder
            // pointer is expected.
            row("sub-folders", "getFolderListing", "quilm||false", SIGNAL(folderFolderList(CloudFolder*, QString)));
            row("drive", "getDriveInfo", "quilm|", SIGNAL(driveInfoUpdated(QString, QString)));
            row("login", "login", "", SIGNAL(connectStatus(int)));
            row("user search", "queryUserDB", "q", SIGNAL(queryUserDBSuccess(QDomElement, QString)));
        }
    }

    // Builds the request by hand instead of calling the listing methods, so one body serves all
    // actions. The payload can be a dummy because the injected reply does not depend on it.
    void hostileReplies()
    {
        QFETCH(QString, action);
        QFETCH(QString, userData);
        QFETCH(QByteArray, signal);
        QFETCH(QByteArray, body);
        testsupport::Watchdog watchdog(20000, action + QStringLiteral(" reply"));
        // The fault is matched by the name on the wire, and the device search is sent as
        // queryFolder; matching on the action itself would leave the reply uninjected.
        const QString wire = action == QLatin1String("checkDeviceName") ? QStringLiteral("queryFolder") : action;
        m_fixture->service().inject(DevMatch::soap(wire), DevFault::replyWith(200, body, {}, "text/xml"));
        QSignalSpy spy(&client(), signal.constData());
        QVERIFY(spy.isValid());
        std::unique_ptr<VellumoRequest> request(client().soapRequest(action, QStringLiteral("<x/>")));
        // Set before the request is dispatched, so that it is in place when the reply is handled.
        request->setUserDataString(userData);
        QVERIFY(m_fixture->dispatched(request.get()));
        // One signal and nothing stored: even the root that a tree reply would normally register
        // is absent from both caches, and no drive reaches the profile.
        QCOMPARE(spy.size(), 1);
        QVERIFY(CloudFolderCache::getInstance()->getFolder(QStringLiteral("quilm://")) == nullptr);
        QVERIFY(CloudSelectFolderCache::getInstance()->getFolder(QStringLiteral("quilm://")) == nullptr);
        QVERIFY(CloudProfile::getInstance()->getDrives().isEmpty());
    }
};

// Supplies main() with a core application and no GUI, so no display is needed. The moc output is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestVellumoListings)
#include "tst_vellumolistings.moc"
