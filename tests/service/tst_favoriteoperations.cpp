/*
 * Drives the client's favourite, web-share and life-stream calls against a service started afresh
 * for each test and each data row. The client hands back a request that the test owns, the fixture
 * dispatches it, and the outcome is read from the service's request log, from the client's
 * signals, or from the service's model. The table-driven tests pin the exact method, path, query
 * and body, while the round trips check what the service stores and what the client parses out of
 * its answers. Spies and connections have to be in place before the dispatch whose signals they
 * count.
 */
#include "core/cloudfileinfo.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "service/favoriterequest.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "tests/common/portsupport.h"
#include "tests/common/servicefixture.h"
#include "transfer/vellumodownloadrequest.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

using Call = std::function<VellumoRequest*(VellumoUnthreaded&)>;

// The user name holds double quotes on purpose: the follow rows below expect them as &quot; in the
// body but unchanged in the request's user data.
Utility::ZozEdeda share(const QString& id, const QString& name, const QString& password)
{
    Utility::ZozEdeda s;
    s.id = id;
    s.name = name;
    s.password = password;
    s.sharingUsername = QStringLiteral("bob \"b\"");
    return s;
}

} // namespace

// QtTest keeps column values as metatypes, so a std::function must be declared as one before
// addColumn and QFETCH can carry it. The macro has to stand at global scope, outside the anonymous
// namespace.
Q_DECLARE_METATYPE(Call)

// The favourite, web-share and life-stream operations of the client: what each sends, and what comes back from
// the development service's shares, favourites and invitations.
class TestFavoriteOperations : public QObject {
    Q_OBJECT

private:
    // Replaced in init for every test function and data row, and empty while a _data function
    // runs.
    std::unique_ptr<ServiceFixture> m_fixture;
    // Lives as long as the test object, so files written by one test or row are still there for
    // the next; file names must not clash unless overwriting is intended.
    QTemporaryDir m_dir;

    VellumoUnthreaded& client() { return m_fixture->client(); }
    DevModel& model() { return m_fixture->service().model(); }
    DevRequestLog::Record lastSent() const
    {
        // The log must hold at least one answered request, as last() may not be called on an empty
        // list. Callers therefore dispatch first.
        const QList<DevRequestLog::Record> all = m_fixture->answered(DevMatch::any());
        return all.last();
    }
    // A share of another account ("bob") over a folder of his, with a document in it.
    QString bobsShare(const QString& access, const QString& password = QString())
    {
        // favouritesBecomeValues calls this helper once per favourite, so the same account and the
        // same folder name are asked for up to three times within one fixture.
        const QString bob = m_fixture->service().addAccount(QStringLiteral("bob"), QStringLiteral("pw"));
        const QString root = model().drive(bob, QStringLiteral("quilm"))->rootFolderId;
        const QString folder = model().createFolder(root, QStringLiteral("Holiday"));
        // The only item in the folder, which is why followedShareRoundTrip expects a total of 1
        // for the share's first page.
        model().addDocument(folder, QStringLiteral("a.txt"), "alpha");
        DevModel::WebShare w;
        w.ownerId = bob;
        w.name = QStringLiteral("Holiday share");
        w.access = access;
        w.password = password;
        w.folderId = folder;
        return model().addWebShare(w);
    }

private slots:
    // Points QStandardPaths at its test locations, so that nothing looked up through it touches
    // the real user's files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_fixture = std::make_unique<ServiceFixture>();
        QVERIFY(m_fixture->start());
        // Needs the started service and its user id, so it comes last. The profile is a singleton,
        // which is why it is filled again for each fixture.
        portsupport::loadProfile(m_fixture->service(), m_fixture->userId());
    }

    void cleanup()
    {
        m_fixture.reset();
        // The singleton outlives the fixture; without this, ids such as the "P" that wire sets
        // would stay in it after the test ends.
        CloudProfile::getInstance()->clear();
    }

    void wire_data()
    {
        // A callable rather than a finished request: QtTest runs a _data function outside init and
        // cleanup, when there is no client yet. Each row's lambda is called later, in wire, with
        // that row's own client.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path"); // P: the profile's user id, C: the client's
        // Compared in its raw, still encoded form, whereas the path is compared decoded.
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("body");
        // The string the request carries for whoever handles its answer: fields joined by '|',
        // with names left unescaped.
        QTest::addColumn<QString>("userData");
        // True for work on or inside a favourite and for listing favourites; false for following,
        // unfollowing, web shares, invitations and the life stream.
        QTest::addColumn<bool>("favorite");

        // The parent travels as the folderId attribute, not in the path. The name a&b"c< must
        // reach the body as a&amp;b&quot;c&lt;, and the user data ends with an empty field after
        // the last '|'.
        QTest::newRow("create folder") << Call([](VellumoUnthreaded& c) {
            return c.createFolderInFavorite("fav1", "p1", "a&b\"c<");
        }) << "POST"
                                       << "/v1/users/P/favorites/fav1/webshare/" << QByteArray()
                                       << QByteArray("<newFolder folderId=\"p1\" childName=\"a&amp;b&quot;c&lt;\" />")
                                       << "favorite|fav1|p1|a&b\"c<|" << true;
        // The path names favourite, parent and folder, but the user data leaves out the parent p1
        // and puts the favourite id last.
        QTest::newRow("rename folder") << Call([](VellumoUnthreaded& c) {
            return c.renameFolderInFavorite("fav1", "p1", "f2", "N>");
        }) << "PUT"
                                       << "/v1/users/P/favorites/fav1/p1/folders/f2" << QByteArray()
                                       << QByteArray("<renameFolder newName=\"N&gt;\" />") << "favorite|f2|N>|fav1"
                                       << true;
        // Unlike a folder rename, the user data here also keeps the containing folder f1.
        QTest::newRow("rename document") << Call([](VellumoUnthreaded& c) {
            return c.renameDocumentInFavorite("fav1", "f1", "d1", "x.txt");
        }) << "PUT"
                                         << "/v1/users/P/favorites/fav1/f1/documents/d1" << QByteArray()
                                         << QByteArray("<renameDocument newName=\"x.txt\" />")
                                         << "favorite|f1|d1|x.txt|fav1" << true;
        QTest::newRow("remove document") << Call([](VellumoUnthreaded& c) {
            return c.removeDocumentInFavorite("fav1", "f1", "d1");
        }) << "DELETE"
                                         << "/v1/users/P/favorites/fav1/f1/documents/d1" << QByteArray() << QByteArray()
                                         << "favorite|f1|d1|fav1" << true;
        // Parent and folder ids both go into the user data, so p1 is present here although the
        // folder rename drops it.
        QTest::newRow("remove folder") << Call([](VellumoUnthreaded& c) {
            return c.removeFolderInFavorite("fav1", "p1", "f2");
        }) << "DELETE"
                                       << "/v1/users/P/favorites/fav1/p1/folders/f2" << QByteArray() << QByteArray()
                                       << "favorite|p1|f2|fav1" << true;
        // The lambda below captures this path by value, because it runs after wire_data has
        // returned and its locals are gone.
        const QString target = m_dir.filePath(QStringLiteral("t.bin"));
        QTest::newRow("download: the client's id, the item path escaped name by name")
            << Call([target](VellumoUnthreaded& c) {
                   // Slashes separate names and stay, while %, # and ? must be encoded inside a
                   // name: a%41#?.txt has to travel as a%2541%23%3F.txt. Sent raw, %41 would be
                   // read as A and the # would end the path.
                   return c.downloadFileFromFavorite("fav1", target, QStringLiteral("d 1/a%41#?.txt"));
               })
            << "GET"
            << "/v1/users/C/favorites/fav1/webshare/d 1/a%41#?.txt" << QByteArray() << QByteArray() << target << true;
        QTest::newRow("password") << Call([](VellumoUnthreaded& c) {
            return c.updateFavoritePassword("fav1", "p\"w&");
        }) << "PUT"
                                  << "/v1/users/P/favorites/fav1" << QByteArray()
                                  << QByteArray("<favorite password=\"p&quot;w&amp;\" />") << "fav1" << true;
        // The argument comes back unchanged as the whole of the user data.
        QTest::newRow("list for the picker")
            << Call([](VellumoUnthreaded& c) { return c.getFavoriteRequest("true"); }) << "GET"
            << "/v1/users/P/favorites/" << QByteArray("extended=true") << QByteArray() << "true" << true;
        // An empty path means the share's root, addressed by name under webshare/; the folder id
        // f1 shows up only in the user data. The root listing also asks for extended=true, which
        // the sub-folder rows do not.
        QTest::newRow("first page of the root")
            << Call([](VellumoUnthreaded& c) { return c.getFavoriteItemListRequest("fav1", "f1", "", 0, 1000); })
            << "GET"
            << "/v1/users/P/favorites/fav1/webshare/" << QByteArray("extended=true&count=1000&offset=0") << QByteArray()
            << "fav1|f1" << true;
        // The arguments are offset, then count, so 5 and 10 become count=10&offset=5. The folder's
        // path gains a closing slash.
        QTest::newRow("page of a sub-folder")
            << Call([](VellumoUnthreaded& c) { return c.getFavoriteItemListRequest("fav1", "f3", "A/B c", 5, 10); })
            << "GET"
            << "/v1/users/P/favorites/fav1/webshare/A/B c/" << QByteArray("count=10&offset=5") << QByteArray()
            << "fav1|f3" << true;
        // Each name escaped on its own: an escape in a folder's name is part of the name.
        QTest::newRow("page of a sub-folder named with an escape")
            << Call([](VellumoUnthreaded& c) {
                   // 50%20off has to travel as 50%2520off, so that decoding once gives the name
                   // back; sent as it is, it would name the folder "50 off". The offset is 0 and
                   // extended is still absent, so a zero offset alone does not add it.
                   return c.getFavoriteItemListRequest("fav1", "f4", "50%20off/a#b?", 0, 10);
               })
            << "GET"
            << "/v1/users/P/favorites/fav1/webshare/50%20off/a#b?/" << QByteArray("count=10&offset=0") << QByteArray()
            << "fav1|f4" << true;
        // The last argument picks how the share is named: false sends webShareName, true sends
        // webShareId as in the next row. The favourite's own name goes out empty, and an empty
        // password is still written.
        QTest::newRow("follow by name")
            << Call([](VellumoUnthreaded& c) { return c.followWebshare("P", share("", "S&", ""), "true", false); })
            << "POST"
            << "/v1/users/P/favorites/" << QByteArray()
            << QByteArray("<favorite name=\"\" sharingUsername=\"bob &quot;b&quot;\" webShareName=\"S&amp;\" "
                          "password=\"\" />")
            << "S&|bob \"b\"|S&|true" << false;
        // The name S is absent from the body when the id is used, but still fills the first and
        // third fields of the user data.
        QTest::newRow("follow by id")
            << Call([](VellumoUnthreaded& c) { return c.followWebshare("P", share("w9", "S", "x<"), "false", true); })
            << "POST"
            << "/v1/users/P/favorites/" << QByteArray()
            << QByteArray("<favorite name=\"\" sharingUsername=\"bob &quot;b&quot;\" webShareId=\"w9\" "
                          "password=\"x&lt;\" />")
            << "S|bob \"b\"|S|false" << false;
        // Here the client's user id, not the profile's, goes into both the path and the user data.
        QTest::newRow("unfollow") << Call([](VellumoUnthreaded& c) { return c.unFollowWebshare("fav1"); }) << "DELETE"
                                  << "/v1/users/C/favorites/fav1" << QByteArray() << QByteArray() << "C|fav1" << false;
        QTest::newRow("own shares") << Call([](VellumoUnthreaded& c) { return c.loadWebShares(); }) << "GET"
                                    << "/v1/users/C/webshares/" << QByteArray("resources=true") << QByteArray() << ""
                                    << false;
        // Bodies are compared byte for byte, so attribute order and the space before '>' count.
        // Password and description are escaped like the names, and the user data ends with the
        // folder's name.
        QTest::newRow("share a folder")
            << Call([](VellumoUnthreaded& c) { return c.createWebshare("N\"", true, "read", "pw&", "d<", "F&", "f1"); })
            << "POST"
            << "/v1/users/C/webshares/" << QByteArray()
            << QByteArray("<webshare name=\"N&quot;\" visibility=\"public\" type=\"vellumo\" password=\"pw&amp;\" "
                          "description=\"d&lt;\" access=\"read\" ><folder name=\"F&amp;\" id=\"f1\" /></webshare>")
            << "N\"|f1|F&" << false;
        // The extra last argument turns the shared item into a document element with its folder as
        // an attribute. The user data then ends with the document's id instead of a name.
        QTest::newRow("share a document")
            << Call([](VellumoUnthreaded& c) {
                   return c.createWebshare("N", false, "update", "", "", "D.txt", "f1", "d1");
               })
            << "POST"
            << "/v1/users/C/webshares/" << QByteArray()
            << QByteArray("<webshare name=\"N\" visibility=\"private\" type=\"vellumo\" password=\"\" description=\"\" "
                          "access=\"update\" ><document name=\"D.txt\" folder=\"f1\" id=\"d1\" /></webshare>")
            << "N|f1|d1" << false;
        // The password attribute is written only for a share that has one: w1 goes without, w2
        // with p&quot;. User ids come before e-mail addresses in one recipients list, and the
        // message is element text.
        QTest::newRow("invite")
            << Call([](VellumoUnthreaded& c) {
                   return c.webshareInvite(
                       { share("w1", "A", ""), share("w2", "B", "p\"") }, { "u1", "u2" }, { "a\"@b" }, "hi <&>");
               })
            << "POST"
            << "/v1/webshares/invite/C" << QByteArray()
            << QByteArray("<webshareInvite><webshares><webshare id=\"w1\"/><webshare id=\"w2\" password=\"p&quot;\"/>"
                          "</webshares><recipients><recipient userId=\"u1\"/><recipient userId=\"u2\"/>"
                          "<recipient email=\"a&quot;@b\"/></recipients><message>hi &lt;&amp;&gt;</message>"
                          "</webshareInvite>")
            << "" << false;
        // Empty lists and an empty message still produce their elements, each with an opening and
        // a closing tag.
        QTest::newRow("invite nobody")
            << Call([](VellumoUnthreaded& c) { return c.webshareInvite({}, {}, {}, QString()); }) << "POST"
            << "/v1/webshares/invite/C" << QByteArray()
            << QByteArray("<webshareInvite><webshares></webshares><recipients></recipients><message></message>"
                          "</webshareInvite>")
            << "" << false;
        QTest::newRow("life stream") << Call([](VellumoUnthreaded& c) { return c.getLifeStream(); }) << "GET"
                                     << "/v1/users/P/lifestream" << QByteArray("type=webshareInvite&count=1000")
                                     << QByteArray() << "" << false;
        // The value t 1&thread=2 becomes t%201%26thread%3D2. Left raw, the & would end the value
        // after "t 1" and start a second thread parameter.
        QTest::newRow("life stream thread is encoded")
            << Call([](VellumoUnthreaded& c) { return c.deleteLifeStream("t 1&thread=2"); }) << "DELETE"
            << "/v1/users/P/lifestream" << QByteArray("type=webshareInvite&thread=t%201%26thread%3D2") << QByteArray()
            << "" << false;
    }

    void wire()
    {
        // QFETCH finds a column by the variable's name and checks its type, so these must match
        // the columns declared in wire_data.
        QFETCH(Call, call);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, body);
        QFETCH(QString, userData);
        QFETCH(bool, favorite);
        // Distinct ids show which one each path names.
        CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("P"));
        // Set after init has loaded the real user id into the profile, so both replace working
        // ids. For that reason this test looks only at what was sent and not at how the service
        // answered.
        client().setUserId(QStringLiteral("C"));
        // The client returns a raw pointer that the caller owns.
        std::unique_ptr<VellumoRequest> request(call(client()));
        QVERIFY(request);
        // User data and the favourite flag are fixed when the client builds the request, so they
        // are checked before anything is dispatched.
        QCOMPARE(request->getUserDataString(), userData);
        QCOMPARE(request->isFavorite(), favorite);
        // Must come before lastSent, which reads only requests that have been answered.
        QVERIFY(m_fixture->dispatched(request.get()));
        const DevRequestLog::Record sent = lastSent();
        QCOMPARE(QString::fromLatin1(sent.request.method), method);
        QCOMPARE(sent.request.path, path);
        QCOMPARE(sent.request.query, query);
        QCOMPARE(sent.request.body, body);
    }

    // A partial file that cannot be made stops the download before anything is sent.
    void downloadWithoutPartialFileSendsNothing()
    {
        const int before = m_fixture->service().requests().size();
        // The target's directory "missing" does not exist, so no file can be created in it and the
        // client returns null instead of a request.
        QVERIFY(!client().downloadFileFromFavorite(
            "fav1", m_dir.filePath(QStringLiteral("missing/t.bin")), QStringLiteral("t.bin")));
        // The failed call must not leave a request registered with the client, nor create the
        // directory to make room for the file.
        QVERIFY(client().getRequests().isEmpty());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("missing"))));
        QCOMPARE(m_fixture->service().requests().size(), before);
    }

    void removeWebshareSendsNothing()
    {
        // The count is compared with its value just before the call rather than with zero, so
        // requests already logged make no difference.
        const int before = m_fixture->service().requests().size();
        QVERIFY(!client().removeWebshare());
        QCOMPARE(m_fixture->service().requests().size(), before);
    }

    // A share goes out as public only when the caller asks for it and the access is exactly
    // "read". So true with "update" gives private, and so does false with "read".
    void visibility_data()
    {
        QTest::addColumn<bool>("isPublic");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("visibility");
        QTest::newRow("public read") << true << "read"
                                     << "public";
        QTest::newRow("public create") << true << "create"
                                       << "private";
        QTest::newRow("public update") << true << "update"
                                       << "private";
        QTest::newRow("private read") << false << "read"
                                      << "private";
        // The comparison is case-sensitive: "Read" does not count as "read", and the share falls
        // back to private.
        QTest::newRow("public Read") << true << "Read"
                                     << "private";
    }

    // Against the service: the share it stores has the visibility the client chose.
    void visibility()
    {
        QFETCH(bool, isPublic);
        QFETCH(QString, access);
        QFETCH(QString, visibility);
        const QString root = m_fixture->rootId(QStringLiteral("quilm"));
        QSignalSpy created(&client(), &VellumoUnthreaded::createWebshareSuccess);
        std::unique_ptr<VellumoRequest> request(
            client().createWebshare("Mine", isPublic, access, QString(), QString(), "Root", root));
        QVERIFY(m_fixture->dispatched(request.get()));
        const QByteArray sent = lastSent().request.body;
        // The spaces around the attribute make the match cover the whole name and value, so
        // nothing longer can satisfy it.
        QVERIFY2(sent.contains(" visibility=\"" + visibility.toUtf8() + "\" "), sent.constData());
        if (access == QLatin1String("Read"))
            return; // not one of the service's words: refused
        QCOMPARE(created.size(), 1);
        // Read from the service's model, which shows that the value was stored as well as sent.
        QCOMPARE(model().webShares(m_fixture->userId()).first().visibility, visibility);
    }

    void relativePath_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QByteArray>("sent");
        // One leading slash is dropped, unless it is the whole path: "/Trip" is sent as "Trip"
        // while "/" stays "/".
        QTest::newRow("a lone slash stays") << "/" << QByteArray("/");
        QTest::newRow("a leading slash goes") << "/Trip" << QByteArray("Trip");
        QTest::newRow("no leading slash") << "Trip/Day 1" << QByteArray("Trip/Day 1");
        QTest::newRow("empty") << "" << QByteArray();
    }

    void relativePath()
    {
        QFETCH(QString, given);
        QFETCH(QByteArray, sent);
        const QString path = m_dir.filePath(QStringLiteral("up.txt"));
        QFile file(path);
        // Every row reuses up.txt; WriteOnly truncates it, so the content does not grow from row
        // to row.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("uploaded");
        // Closing flushes the data, which has to be on disk before the client opens the file by
        // its path.
        file.close();
        std::unique_ptr<VellumoRequest> request(client().uploadFileToFavorite("fav1", "f1", given, path, "up.txt"));
        QVERIFY(request);
        QCOMPARE(request->getUserDataString(), path + QStringLiteral("|fav1|f1"));
        QVERIFY(request->isFavorite());
        QVERIFY(m_fixture->dispatched(request.get()));
        const DevRequestLog::Record r = lastSent();
        // The request path ends with the folder id; the sub-path within the share goes in the
        // relative_path header checked below, not in the URL.
        QCOMPARE(r.request.path, QStringLiteral("/v1/users/%1/favorites/fav1/f1").arg(m_fixture->userId()));
        // Qt sends no header with an empty value: an empty path arrives as none.
        QVERIFY(r.request.hasHeader("relative_path") || sent.isEmpty());
        QCOMPARE(r.request.header("relative_path"), sent);
    }

    void uploadOfAMissingFileSendsNothing()
    {
        const int before = m_fixture->service().requests().size();
        QVERIFY(!client().uploadFileToFavorite("fav1", "f1", "/", m_dir.filePath("missing"), "missing"));
        QCOMPARE(m_fixture->service().requests().size(), before);
    }

    // Following a share, listing and changing it, uploading into it and leaving it, against the service's model.
    void followedShareRoundTrip()
    {
        // The '<' in the password takes it through XML escaping in both directions: the service
        // accepts the follow only if it reads back the same text.
        const QString shareId = bobsShare(QStringLiteral("update"), QStringLiteral("s<cret"));
        QList<Utility::Favorite> followed;
        // The element is parsed inside the slot, and the lambda refers to a local list, so no
        // follow answer may arrive after this function returns.
        connect(&client(), &VellumoUnthreaded::followWebshareSuccess, this,
            [&followed](const QDomElement& e) { followed << Utility::parseFollowWebshareResponse(e); });
        QSignalSpy refused(&client(), &VellumoUnthreaded::followWebshareFailed);
        std::unique_ptr<VellumoRequest> wrong(
            client().followWebshare(m_fixture->userId(), share(shareId, "Holiday share", "guess"), "true", false));
        QVERIFY(m_fixture->dispatched(wrong.get()));
        // The wrong password is refused, and the correct one below is tried on the same share, so
        // this failure must leave nothing behind that blocks it.
        QCOMPARE(refused.size(), 1);
        std::unique_ptr<VellumoRequest> right(
            client().followWebshare(m_fixture->userId(), share(shareId, "Holiday share", "s<cret"), "true", false));
        QVERIFY(m_fixture->dispatched(right.get()));
        QCOMPARE(followed.size(), 1);
        const Utility::Favorite fav = followed.first();
        QCOMPARE(fav.webShare.id, shareId);
        // The helper sent the user name with quotes in it, so the plain "bob" here comes from the
        // service's answer and not from the request.
        QCOMPARE(fav.webShare.sharingUsername, QStringLiteral("bob"));
        std::unique_ptr<VellumoRequest> again(
            client().followWebshare(m_fixture->userId(), share(shareId, "Holiday share", "s<cret"), "true", false));
        QVERIFY(m_fixture->dispatched(again.get()));
        QCOMPARE(refused.size(), 2);
        // A second follow of the same share fails with only the fourth flag set, which tells
        // "already followed" apart from the other failures.
        QCOMPARE(refused.last(), QVariantList({ false, false, false, true }));

        QList<QList<int>> page;
        // The signal is overloaded, so qOverload names the variant that carries the total, the
        // start and the page size.
        connect(&client(), qOverload<QDomElement, int, int, int>(&VellumoUnthreaded::getFavoritesRequestLoaded), this,
            [&page](const QDomElement&, int total, int start, int perPage) {
                page << QList<int> { total, start, perPage };
            });
        std::unique_ptr<VellumoRequest> list(client().getFavoriteItemListRequest(fav.id, fav.folderId, "", 0, 1000));
        QVERIFY(m_fixture->dispatched(list.get()));
        QCOMPARE(page.size(), 1);
        // One item in total, a.txt, starting at 0 with up to 1000 per page.
        QCOMPARE(page.first(), QList<int>({ 1, 0, 1000 }));
        // A sub-folder whose name holds what looks like an escape is listed, not its look-alike "50 off".
        const QString escaped = model().createFolder(fav.folderId, QStringLiteral("50%20off"));
        // Two documents here and none in "50 off" make the totals differ: 2 means the right folder
        // was listed, 0 would mean its look-alike.
        model().addDocument(escaped, QStringLiteral("x.txt"), "x");
        model().addDocument(escaped, QStringLiteral("y.txt"), "y");
        model().createFolder(fav.folderId, QStringLiteral("50 off"));
        std::unique_ptr<VellumoRequest> below(
            client().getFavoriteItemListRequest(fav.id, escaped, QStringLiteral("50%20off"), 0, 1000));
        QVERIFY(m_fixture->dispatched(below.get()));
        QCOMPARE(page.size(), 2);
        QCOMPARE(page.last(), QList<int>({ 2, 0, 1000 }));

        const QString path = m_dir.filePath(QStringLiteral("b.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bravo");
        file.close();
        // The path "/" puts the file directly into the shared folder, where documentByName looks
        // for it below.
        std::unique_ptr<VellumoRequest> upload(client().uploadFileToFavorite(fav.id, fav.folderId, "/", path, "b.txt"));
        QStringList uploaded;
        // The receiver owns the CloudFileInfo, so the slot deletes it after copying the name out.
        connect(upload.get(), &VellumoRequest::uploadComplete, this, [&uploaded](CloudFileInfo* info) {
            uploaded << info->getName();
            delete info;
        });
        QVERIFY(m_fixture->dispatched(upload.get()));
        QCOMPARE(uploaded, QStringList { "b.txt" });
        const std::optional<DevModel::Document> stored = model().documentByName(fav.folderId, QStringLiteral("b.txt"));
        QVERIFY(stored);
        // Compares the stored bytes too, since a matching name alone would not show that the
        // content arrived.
        QCOMPARE(model().streamData(stored->id, QStringLiteral("1")), QByteArray("bravo"));

        QSignalSpy gone(&client(), &VellumoUnthreaded::unFollowWebshareSuccess);
        std::unique_ptr<VellumoRequest> leave(client().unFollowWebshare(fav.id));
        QVERIFY(m_fixture->dispatched(leave.get()));
        QCOMPARE(gone.size(), 1);
        // The signal reports the favourite's id, the same id that was passed to unFollowWebshare.
        QCOMPARE(gone.first().first().toString(), fav.id);
        QVERIFY(model().favorites(m_fixture->userId()).isEmpty());
    }

    void favouritesBecomeValues_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("three") << 3;
        // With no favourites the request must still finish, with an empty list rather than silence
        // or a failure.
        QTest::newRow("none") << 0;
    }

    void favouritesBecomeValues()
    {
        QFETCH(int, count);
        QStringList names;
        for (int i = 0; i < count; ++i) {
            DevModel::Favorite f;
            f.userId = m_fixture->userId();
            f.name = QStringLiteral("Share %1").arg(i);
            // Gives 100, 101 and 102 for i from 0 to 2, so every favourite has a folder id of its
            // own.
            f.folderId = QStringLiteral("10%1").arg(i);
            f.webShareId = bobsShare(QStringLiteral("read"));
            f.sharingUserName = QStringLiteral("bob");
            model().addFavorite(f);
            names << f.name;
        }
        FavoriteRequest request(&client());
        QSignalSpy done(&request, &FavoriteRequest::getFavoritesDone);
        request.getFavorites();
        request.getFavorites(); // one fetch at a time
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 20000);
        // Two calls to getFavorites were made, yet one listing was answered: the second call joins
        // the fetch that is still running.
        QCOMPARE(m_fixture->answered(DevMatch::rest("GET", "/v1/users/*/favorites/")).size(), 1);
        const auto favorites = done.first().first().value<QList<Utility::Favorite>>();
        QStringList got;
        for (const Utility::Favorite& f : favorites)
            got << f.name;
        // Sorting makes the check independent of the service's order. The names list is not sorted
        // itself and relies on "Share 0", "Share 1" and so on being in order already, which holds
        // up to ten entries.
        got.sort();
        QCOMPARE(got, names);
        for (const Utility::Favorite& f : favorites)
            QCOMPARE(f.webShare.sharingUsername, QStringLiteral("bob"));
    }

    // Another caller's listing does not complete the request, nor does its failure fail it.
    void favoriteRequestTakesOnlyItsOwnAnswer()
    {
        FavoriteRequest request(&client());
        QSignalSpy done(&request, &FavoriteRequest::getFavoritesDone);
        QSignalSpy failed(&request, &FavoriteRequest::getFavoritesFail);
        // Holds back the answer to the first listing, so that the second one is answered while the
        // first is still open.
        m_fixture->service().inject(DevMatch::rest("GET", "/v1/users/*/favorites/"), DevFault::held(), 1);
        request.getFavorites();
        // The request must be held before the 503 is set up; otherwise that reply could meet it
        // instead of the other caller's listing.
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->service().heldRequests().size(), 1, 20000);
        m_fixture->service().inject(DevMatch::rest("GET", "/v1/users/*/favorites/"), DevFault::replyWith(503), 1);
        std::unique_ptr<VellumoRequest> other(client().getFavoriteRequest());
        QSignalSpy otherFailed(&client(), &VellumoUnthreaded::favoriteListFailed);
        QVERIFY(m_fixture->dispatched(other.get()));
        // The client's signal is shared by all callers and does report the failure, yet the
        // FavoriteRequest stays silent because the answer belongs to another request.
        QCOMPARE(otherFailed.size(), 1);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(done.size(), 0);
        // Once released, the held listing completes normally, so the foreign failure has not ended
        // or disturbed the request.
        QVERIFY(m_fixture->service().release(m_fixture->service().heldRequests().first()));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 20000);
        QCOMPARE(failed.size(), 0);
    }

    void lifeStreamInvitations()
    {
        QSignalSpy invites(&client(), &VellumoUnthreaded::sendWebShareInvites);
        // Only invitations inside an event of type webshareInvite count, at whatever depth: w1 and
        // w2 at the top, w3 and w4 inside a group and split by another element. The one in the
        // comment event (x) and the one outside any event (y) must be skipped.
        const QByteArray reply = "<lifestream><event type=\"webshareInvite\"><data>"
                                 "<webshareInvite><webshare id=\"w1\"/><message>one</message></webshareInvite>"
                                 "<webshareInvite><webshare id=\"w2\"/><message>two</message></webshareInvite>"
                                 "</data></event><event type=\"comment\"><data><webshareInvite><webshare id=\"x\"/>"
                                 "</webshareInvite></data></event><webshareInvite><webshare id=\"y\"/>"
                                 "</webshareInvite><group><event type=\"webshareInvite\"><data>"
                                 "<webshareInvite><webshare id=\"w3\"/><message>three</message></webshareInvite>"
                                 "<other/><webshareInvite><webshare id=\"w4\"/><message>four</message>"
                                 "</webshareInvite></data></event></group></lifestream>";
        m_fixture->service().inject(
            DevMatch::rest("GET", "/v1/users/*/lifestream"), DevFault::replyWith(200, reply, {}, "application/xml"));
        std::unique_ptr<VellumoRequest> request(client().getLifeStream());
        QVERIFY(m_fixture->dispatched(request.get()));
        // All invitations of one answer arrive together in a single signal, not one signal each.
        QCOMPARE(invites.size(), 1);
        QStringList got;
        for (const Utility::WebShareInvite& i : invites.first().first().value<WebShareInviteType>())
            got << i.webShare.id + QLatin1Char(':') + i.message;
        // Document order is kept, including across the two matching events.
        QCOMPARE(got, QStringList({ "w1:one", "w2:two", "w3:three", "w4:four" }));

        std::unique_ptr<VellumoRequest> empty(client().getLifeStream());
        QVERIFY(m_fixture->dispatched(empty.get()));
        // The second answer brings no invitations, and the client then emits nothing rather than
        // an empty list, so the count stays at 1.
        QCOMPARE(invites.size(), 1);
    }

    // An invitation sent through the service reaches the recipient's life stream, and leaves it when deleted.
    void invitationReachesTheLifeStream()
    {
        const QString root = m_fixture->rootId(QStringLiteral("quilm"));
        DevModel::WebShare w;
        // The user shares a folder of his own and invites himself, so one client can both send the
        // invitation and read it.
        w.ownerId = m_fixture->userId();
        w.name = QStringLiteral("Mine");
        w.folderId = root;
        w.password = QStringLiteral("hidden");
        const QString shareId = model().addWebShare(w);
        std::unique_ptr<VellumoRequest> sent(
            client().webshareInvite({ share(shareId, "Mine", "hidden") }, { m_fixture->userId() }, {}, "look"));
        QVERIFY(m_fixture->dispatched(sent.get()));
        QSignalSpy invites(&client(), &VellumoUnthreaded::sendWebShareInvites);
        std::unique_ptr<VellumoRequest> fetch(client().getLifeStream());
        QVERIFY(m_fixture->dispatched(fetch.get()));
        QCOMPARE(invites.size(), 1);
        const auto list = invites.first().first().value<WebShareInviteType>();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().webShare.id, shareId);
        QCOMPARE(list.first().message, QStringLiteral("look"));
        // The password was sent along with the invitation, but it must not come back to the
        // recipient in the life stream.
        QVERIFY(list.first().webShare.password.isEmpty());
        QSignalSpy deleted(&client(), &VellumoUnthreaded::deletedFromLifeStream);
        // The share's id serves as the thread that selects the invitation to delete.
        std::unique_ptr<VellumoRequest> remove(client().deleteLifeStream(shareId));
        QVERIFY(m_fixture->dispatched(remove.get()));
        QCOMPARE(deleted.size(), 1);
        QVERIFY(model().lifeStream(m_fixture->userId(), QStringLiteral("webshareInvite")).isEmpty());
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestFavoriteOperations)
#include "tst_favoriteoperations.moc"
