/*
 * Runs a web-service client against a development service started for each test and checks what
 * the client does with the answers to its long poll. A listener turns the client's signals into
 * text lines, and the tests compare those lines with the expected ones, along with request counts
 * taken from the service's log and the client's error counters. Faults and scripted answers are
 * injected into the service before the request they are meant for, in most tests before the port
 * is created. Since the poll chain runs on the event loop, the tests wait for a number of polls or
 * port creations before they check that something did not happen.
 */
#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "devservice/devportmessages.h"
#include "devservice/devxml.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "tests/common/portsupport.h"
#include "tests/common/servicefixture.h"
#include "tests/common/testsupport.h"

#include <QtTest>

namespace {

// Matches a poll on whatever port the service handed out, so counts run on across a change of
// port.
const QString portPaths = QStringLiteral("/v1/ports/*");

// What the client's ports raised, in the order it raised it; emitted objects are described and released.
class PortListener : public QObject {
public:
    // One line per signal, in the order of arrival; tests compare the whole list, so an unexpected
    // extra event fails them too.
    QStringList events;

    explicit PortListener(VellumoUnthreaded* client)
    {
        // The listener is the context object, so the connection ends with it. The handler deletes
        // the object it is given, so no second receiver may be connected that still reads it
        // afterwards.
        connect(client, &VellumoUnthreaded::remoteFileChanged, this, [this](CloudFileInfo* f) {
            QString line = QStringLiteral("file %1 %2 in %3 \"%4\"")
                               .arg(f->getAction(), f->getId(), f->getFolderId(), f->getName());
            // The favourite and client parts are added only when present, so a plain change gives
            // a line such as: file addEntry d1 in f1 "a.txt".
            if (f->isFavorite())
                line += QStringLiteral(" fav ") + f->getFavoriteId();
            if (!f->getClientId().isEmpty())
                line += QStringLiteral(" by ") + f->getClientId();
            events << line;
            delete f;
        });
        // Same ownership as for files: the emitted folder is deleted here once its line is
        // recorded.
        connect(client, &VellumoUnthreaded::remoteFolderChanged, this, [this](CloudFolder* f) {
            QString line = QStringLiteral("folder %1 %2 in %3 \"%4\"")
                               .arg(f->getAction(), f->getId(), f->getParentId(), f->getName());
            // A favourite folder arrives through the same signal as a plain one and is told apart
            // by its dynamic type, so the emitting side must create the derived class for the
            // favourite id to show up.
            if (auto* fav = dynamic_cast<CloudFavoriteFolder*>(f))
                line += QStringLiteral(" fav ") + fav->getFavoriteId();
            if (!f->getClientId().isEmpty())
                line += QStringLiteral(" by ") + f->getClientId();
            events << line;
            delete f;
        });
        // All invitations of one signal go into one line, such as "invites w1:hi,w2:yo", so the
        // line also shows that they were delivered together.
        connect(client, &VellumoUnthreaded::sendWebShareInvites, this, [this](const WebShareInviteType& invites) {
            QStringList ids;
            for (const Utility::WebShareInvite& i : invites)
                ids << i.webShare.id + QLatin1Char(':') + i.message;
            events << QStringLiteral("invites ") + ids.join(QLatin1Char(','));
        });
        connect(client, &VellumoUnthreaded::updateDriveInfo, this, [this] { events << QStringLiteral("account"); });
        connect(client, &VellumoUnthreaded::internetConnectionDown, this, [this] { events << QStringLiteral("down"); });
        connect(client, &VellumoUnthreaded::driveInfoFailed, this,
            [this](bool lost, const QString& drive, const QString& path) {
                // The bool is written as 0 or 1. The second arg call then fills the two lowest
                // markers left, %2 and %3, which gives for example: driveInfoFailed 0 quilm "".
                events << QStringLiteral("driveInfoFailed %1 %2 \"%3\"").arg(lost).arg(drive, path);
            });
    }
};

// The title goes in as it stands, without XML escaping, so a caller must pass text that is already
// valid inside an element.
QByteArray entry(const char* title)
{
    return QByteArray("<atom:entry><atom:title>") + title + "</atom:title></atom:entry>";
}

// The folder id is fixed, which is why the expected lines for these messages all read "in f1".
QByteArray fileMessage(const char* action, const char* id, const char* title)
{
    return QByteArray("<updateFolderEntry action=\"") + action + "\" documentId=\"" + id + "\" folderId=\"f1\">"
        + entry(title) + "</updateFolderEntry>";
}

} // namespace

// The ports of the web-service client against the development service: the long poll and its answers, the change
// messages, the self-repair and how changes made through the service reach a listening client.
class TestNotificationPorts : public QObject {
    Q_OBJECT

private:
    // Declared before the listener, so that the listener, which is connected to the fixture's
    // client, is also destroyed first when the members go.
    std::unique_ptr<ServiceFixture> m_fixture;
    std::unique_ptr<PortListener> m_listener;

    VellumoUnthreaded& client() { return m_fixture->client(); }
    DevService& service() { return m_fixture->service(); }
    // Counts the records the fixture returns for this match; nothing is cached, so repeated calls
    // in a waiting macro see new requests.
    int count(const DevMatch& match) const { return m_fixture->answered(match).size(); }
    int polls() const { return count(DevMatch::rest(QStringLiteral("GET"), portPaths)); }
    int creations() const { return count(DevMatch::soap(QStringLiteral("createPorts"))); }

    // Starts the chain: a createPorts request for the main drive, the library drive and the user,
    // after which the client polls the port by itself. Faults for the first request or poll have
    // to be injected before this call.
    void startPort()
    {
        const QString user = m_fixture->userId();
        client().createPorts(service().model().drive(user, QStringLiteral("quilm"))->id,
            service().model().drive(user, QStringLiteral("lib"))->id, user);
    }
    // Needs at least one logged poll, because last() must not be called on an empty list; wait on
    // polls() first.
    QString lastPollPath() const
    {
        return m_fixture->answered(DevMatch::rest(QStringLiteral("GET"), portPaths)).last().request.path;
    }

private slots:
    void initTestCase()
    {
        // Makes the standard paths point to Qt's test locations, so the run does not touch the
        // user's own settings and data.
        QStandardPaths::setTestModeEnabled(true);
        // The id is static and shared by all clients in the process. A test that changes it has to
        // put this value back before it uses client() again.
        Utility::xClientId = QStringLiteral("this-device");
    }

    void init()
    {
        m_fixture = std::make_unique<ServiceFixture>();
        QVERIFY(m_fixture->start());
        // Keeps the idle time of a long poll at 50 ms, so that tests waiting for two or three
        // polls finish quickly.
        service().model().setPortIdleMs(50);
        portsupport::loadProfile(service(), m_fixture->userId());
        m_listener = std::make_unique<PortListener>(&client());
        // No pause between repairs, so even seventeen failures in a row fit into the 10 second
        // waits. The back-off test sets its own delays.
        client().setPortRetryDelays(0, 0);
    }

    void cleanup()
    {
        // The listener goes before the fixture, so its connections are gone by the time the client
        // is torn down. The profile is a singleton and has to be emptied by hand, or the next test
        // would start with its contents.
        m_listener.reset();
        m_fixture.reset();
        CloudProfile::getInstance()->clear();
    }

    void createsPortForBothDrivesAndPolls()
    {
        startPort();
        // The second poll shows that an idle answer armed the port again.
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= 2, 10000);
        const QString user = m_fixture->userId();
        const QByteArray body = m_fixture->answered(DevMatch::soap(QStringLiteral("createPorts"))).first().request.body;
        // Compared byte for byte, including the space before the slash in the user elements and
        // its absence in the drive elements. %3 occurs twice and both places get the user id.
        const QString expected = QStringLiteral("<createPorts><driveListener><drive id=\"%1\"/></driveListener>"
                                                "<driveListener><drive id=\"%2\"/></driveListener><favoriteListener>"
                                                "<user id=\"%3\" /></favoriteListener><userListener><user id=\"%3\" />"
                                                "</userListener></createPorts>")
                                     .arg(service().model().drive(user, QStringLiteral("quilm"))->id,
                                         service().model().drive(user, QStringLiteral("lib"))->id, user);
        QVERIFY2(body.contains(expected.toUtf8()), body.constData());
        QCOMPARE(service().model().ports().size(), 1);
        // Every poll goes to the one port; idle answers re-arm it and raise nothing.
        const QList<DevRequestLog::Record> all = m_fixture->answered(DevMatch::rest(QStringLiteral("GET"), portPaths));
        for (const DevRequestLog::Record& r : all)
            QCOMPARE(r.request.path, service().model().ports().first().path);
        QCOMPARE(m_listener->events, QStringList());
        QCOMPARE(creations(), 1);
    }

    // Each row is one HTTP status and body for the first poll, with the events the client must
    // raise for it. Expected lists are in order of emission, which is not always the order in the
    // body.
    void answer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("events");

        const QByteArray idle = "COM_XMLFS.handleServerMessage('', 204, '');";
        const QByteArray one = fileMessage("addEntry", "d1", "a.txt");
        QTest::newRow("one message in the 200 call, then the 204 call")
            << 200 << portsupport::answer(one) << QStringList { "file addEntry d1 in f1 \"a.txt\"" };
        QTest::newRow("the 204 call alone") << 200 << idle << QStringList();
        QTest::newRow("an empty HTTP 204") << 204 << QByteArray() << QStringList();
        // Here the tail carries on after the first call without naming the function again, so the
        // client cannot rely on finding two complete calls.
        QTest::newRow("200 call closed by a bare 204 tail") << 200
                                                            << QByteArray("COM_XMLFS.handleServerMessage('") + one
                + "', 200, 'application/xml; charset=UTF-8');', 204, '');"
                                                            << QStringList { "file addEntry d1 in f1 \"a.txt\"" };
        QTest::newRow("200 call without the 204 call")
            << 200 << QByteArray("COM_XMLFS.handleServerMessage('") + one + "', 200, 'application/xml; charset=UTF-8');"
            << QStringList { "file addEntry d1 in f1 \"a.txt\"" };
        // After C++ unescaping the title is a\\b\'.txt, and the client must report ab'.txt: every
        // backslash is dropped, so a doubled one does not leave a single one behind.
        QTest::newRow("backslashes are removed")
            << 200 << portsupport::answer(fileMessage("addEntry", "d1", "a\\\\b\\'.txt"))
            << QStringList { "file addEntry d1 in f1 \"ab'.txt\"" };
        // The surviving message also keeps its later place: d1 is sent first and third, and is
        // raised after d2, not before it.
        QTest::newRow("same id and action: the later one")
            << 200
            << portsupport::answer(fileMessage("addEntry", "d1", "old.txt") + fileMessage("addEntry", "d2", "b.txt")
                   + fileMessage("addEntry", "d1", "new.txt"))
            << QStringList { "file addEntry d2 in f1 \"b.txt\"", "file addEntry d1 in f1 \"new.txt\"" };
        QTest::newRow("same id, other action: both in order")
            << 200
            << portsupport::answer(fileMessage("addEntry", "d1", "a.txt") + fileMessage("removeEntry", "d1", "a.txt"))
            << QStringList { "file addEntry d1 in f1 \"a.txt\"", "file removeEntry d1 in f1 \"a.txt\"" };
        // The body holds folder, file, invitations, account, and the client reorders them. The
        // folder's name comes from the nested element whose id equals childFolderId, so "Photos"
        // is taken and the enclosing "no" is passed over.
        QTest::newRow("files before folders, account update first, invitations last")
            << 200
            << portsupport::answer("<updateFolderTree action=\"addFolder\" childFolderId=\"c1\" folderId=\"p1\" "
                                   "client=\"other\"><fs:folder id=\"x\" name=\"no\"><fs:folder id=\"c1\" "
                                   "name=\"Photos\"/></fs:folder></updateFolderTree>"
                   + fileMessage("addEntry", "d1", "a.txt")
                   + "<webshareInvite><webshare id=\"w1\" name=\"Share\" password=\"secret\"/><message>hi</message>"
                     "</webshareInvite><webshareInvite><webshare id=\"w2\"/><message>yo</message></webshareInvite>"
                     "<updateUserAccount/>")
            << QStringList { "account", "file addEntry d1 in f1 \"a.txt\"",
                   "folder addFolder c1 in p1 \"Photos\" by other", "invites w1:hi,w2:yo" };
        // The same message is sent twice and raised once, so the rule of one event per id and
        // action holds for folders as well.
        QTest::newRow("folder without its own element is named none")
            << 200
            << portsupport::answer("<updateFolderTree action=\"removeFolder\" childFolderId=\"c1\" folderId=\"p1\"/>"
                                   "<updateFolderTree action=\"removeFolder\" childFolderId=\"c1\" folderId=\"p1\"/>")
            << QStringList { "folder removeFolder c1 in p1 \"none\"" };
        // The attributes decide the kind. A documentId makes it a file; a childFolderId makes that
        // the folder and folderId its parent; with neither, folderId is the folder itself and
        // parentFolderId the parent. A missing name is reported as "unknown".
        QTest::newRow("favourite document and folder forms")
            << 200
            << portsupport::answer(
                   "<updateUserFavoriteEntry favoriteId=\"fv\" folderId=\"s1\" documentId=\"d9\" action=\"addEntry\" "
                   "name=\"n.txt\" length=\"5\" client=\"other\"/><updateUserFavoriteEntry favoriteId=\"fv\" "
                   "childFolderId=\"s2\" folderId=\"s1\" action=\"addFolder\" name=\"Sub\"/>"
                   "<updateUserFavoriteEntry favoriteId=\"fv\" folderId=\"s3\" parentFolderId=\"s1\" "
                   "action=\"removeFolder\"/>")
            << QStringList { "file addEntry d9 in s1 \"n.txt\" fav fv by other",
                   "folder addFolder s2 in s1 \"Sub\" fav fv", "folder removeFolder s3 in s1 \"unknown\" fav fv" };
        QTest::newRow("unknown messages are skipped")
            << 200 << portsupport::answer("<somethingNew a=\"1\"/>" + fileMessage("addEntry", "d1", "a.txt"))
            << QStringList { "file addEntry d1 in f1 \"a.txt\"" };
        // The test also expects a single port creation, so an answer that cannot be parsed is
        // dropped and the same port is polled on.
        QTest::newRow("malformed answer raises nothing")
            << 200 << portsupport::answer("<updateFolderEntry action=\"addEntry\"><unclosed>") << QStringList();
        // 20000 nested elements in well-formed XML, so it is the depth and not a syntax error that
        // has to stop the client.
        QTest::newRow("absurd nesting is refused, not parsed")
            << 200
            << portsupport::answer("<updateFolderTree action=\"addFolder\" childFolderId=\"c\" folderId=\"p\">"
                   + QByteArray("<a>").repeated(20000) + QByteArray("</a>").repeated(20000) + "</updateFolderTree>")
            << QStringList();
    }

    // One scripted answer, then the port is polled again and nothing else happens.
    void answer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, events);
        service().inject(
            DevMatch::rest(QStringLiteral("GET"), portPaths), DevFault::replyWith(status, body, {}, "text/javascript"));
        startPort();
        // The first poll takes the scripted answer. Waiting for the third gives the client time to
        // handle it and one ordinary answer after it, so a late or repeated event would be in the
        // list by now.
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= 3, 10000);
        QCOMPARE(m_listener->events, events);
        QCOMPARE(creations(), 1);
        QCOMPARE(client().getSendPortUriErrorCounter(), 0);
    }

    void errorMessageCreatesNewPortAndDropsTheAnswer()
    {
        // The error stands between two file changes, so the test covers changes read before it as
        // well as after it: neither d1 nor d2 may be raised.
        service().inject(DevMatch::rest(QStringLiteral("GET"), portPaths),
            DevFault::replyWith(200,
                portsupport::answer("<updateUserAccount/>" + fileMessage("addEntry", "d1", "a.txt") + "<error/>"
                    + fileMessage("addEntry", "d2", "b.txt"))));
        startPort();
        QTRY_COMPARE_WITH_TIMEOUT(creations(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= 2, 10000);
        // The account message before the error was acted on at once; the changes were dropped.
        QCOMPARE(m_listener->events, QStringList { "account" });
        QCOMPARE(client().getCreatePortsErrorCounter(), 0);
        QCOMPARE(client().getSendPortUriErrorCounter(), 0);
        // The repair leaves the service with one port, not the old one beside the new.
        QCOMPARE(service().model().ports().size(), 1);
        // Waited for, because the newest logged poll may still be one to the old port.
        QTRY_COMPARE_WITH_TIMEOUT(lastPollPath(), service().model().ports().first().path, 10000);
    }

    // In these rows sixteen refusals in a row are repaired and the seventeenth ends the attempts
    // with "down", while a lost connection raises "down" at once without a retry.
    void failures_data()
    {
        QTest::addColumn<QString>("action"); // which port request fails
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("times"); // consecutive failures
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("creations");
        QTest::addColumn<int>("createCounter"); // once settled: a port that was made resets it
        QTest::addColumn<int>("pollCounter");

        // 503 is a lost connection, 404 is not.
        QTest::newRow("createPorts lost") << "createPorts" << 503 << 1 << QStringList { "down" } << 1 << 0 << 0;
        QTest::newRow("createPorts refused, retried") << "createPorts" << 404 << 1 << QStringList() << 2 << 0 << 0;
        // Sixteen refused requests and the good one after them make 17 creations, and the success
        // sets the counter back to 0.
        QTest::newRow("createPorts refused sixteen times, still retried")
            << "createPorts" << 404 << 16 << QStringList() << 17 << 0 << 0;
        QTest::newRow("the seventeenth refusal gives up")
            << "createPorts" << 404 << 17 << QStringList { "down" } << 17 << 17 << 0;
        // No new port is asked for, so creations stay at 1. The lost poll is counted, unlike a
        // lost createPorts, whose counter stays at 0.
        QTest::newRow("poll lost") << "sendPortURI" << 503 << 1 << QStringList { "down" } << 1 << 0 << 1;
        QTest::newRow("poll refused, new port") << "sendPortURI" << 404 << 1 << QStringList() << 2 << 0 << 1;
        // The first creation and one repair after each of the first sixteen refusals make 17; the
        // last refusal asks for no port. The ports made in between reset the creation counter but
        // not the poll counter, which is how it can reach 17.
        QTest::newRow("the seventeenth poll refusal gives up")
            << "sendPortURI" << 404 << 17 << QStringList { "down" } << 17 << 0 << 17;
    }

    void failures()
    {
        QFETCH(QString, action);
        QFETCH(int, status);
        QFETCH(int, times);
        QFETCH(QStringList, events);
        // This local hides the method of the same name, hence this->creations() further down.
        QFETCH(int, creations);
        QFETCH(int, createCounter);
        QFETCH(int, pollCounter);
        const DevMatch match = action == QLatin1String("createPorts")
            ? DevMatch::soap(action)
            : DevMatch::rest(QStringLiteral("GET"), portPaths);
        service().inject(match, DevFault::replyWith(status, "<response><error code=\"1\"/></response>"), times);
        startPort();
        const DevMatch failing = action == QLatin1String("createPorts")
            ? DevMatch::soap(action)
            : DevMatch::rest(QStringLiteral("GET"), portPaths);
        // Lets all injected failures be used up before the outcome is judged.
        QTRY_VERIFY_WITH_TIMEOUT(count(failing) >= times, 10000);
        // No expected event means the client recovers by itself; otherwise it must have given up
        // with "down".
        if (events.isEmpty()) {
            // The repair goes on: a port is made and polled again.
            QTRY_VERIFY_WITH_TIMEOUT(polls() >= (action == QLatin1String("createPorts") ? 1 : times + 1), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(this->creations(), creations, 10000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_listener->events, events, 10000);
        }
        QCOMPARE(this->creations(), creations);
        QCOMPARE(client().getCreatePortsErrorCounter(), createCounter);
        // After a recovery the counter goes back to 0 with a later good poll, so it is waited for.
        // After a lost or abandoned poll no good answer follows and the count stays where it was.
        if (events.isEmpty() && action == QLatin1String("sendPortURI"))
            QTRY_COMPARE_WITH_TIMEOUT(client().getSendPortUriErrorCounter(), 0, 10000); // a later good answer
        else
            QCOMPARE(client().getSendPortUriErrorCounter(), pollCounter);
        QCOMPARE(m_listener->events, events);
    }

    // After a bad hour the ports are given up; a good answer later gives the repair its whole allowance back.
    void goodAnswerRestoresTheRetries()
    {
        // Seventeen refusals use up the whole allowance, as in the failures table.
        service().inject(DevMatch::soap(QStringLiteral("createPorts")), DevFault::replyWith(404), 17);
        startPort();
        QTRY_COMPARE_WITH_TIMEOUT(m_listener->events, QStringList { "down" }, 10000);
        QCOMPARE(client().getCreatePortsErrorCounter(), 17);
        client().createPorts();
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= 1, 10000);
        QCOMPARE(client().getCreatePortsErrorCounter(), 0);
        m_listener->events.clear();
        // Taken after the recovery. The refused poll then causes one createPorts that is refused
        // and another that succeeds, hence two more. Had the old count of 17 survived, the single
        // refusal would have raised "down".
        const int before = creations();
        service().inject(DevMatch::rest(QStringLiteral("GET"), portPaths), DevFault::replyWith(404), 1);
        service().inject(DevMatch::soap(QStringLiteral("createPorts")), DevFault::replyWith(404), 1);
        QTRY_COMPARE_WITH_TIMEOUT(creations(), before + 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= 3, 10000);
        QCOMPARE(m_listener->events, QStringList());
    }

    // A service that fails every poll at once gets new port requests ever more slowly: 200, 400 and 800 ms
    // pass before the fourth.
    void failingPollsBackOff()
    {
        // Replaces the zero delays from init(): the first wait is 200 ms and 60000 is far above
        // any wait reached here.
        client().setPortRetryDelays(200, 60000);
        // The count of -1 leaves the fault standing, so each new port fails on its first poll as
        // well.
        service().inject(DevMatch::rest(QStringLiteral("GET"), portPaths),
            DevFault::replyWith(200, portsupport::answer("<error/>")), -1);
        QElapsedTimer clock;
        clock.start();
        startPort();
        QTRY_VERIFY_WITH_TIMEOUT(creations() >= 4, 20000);
        // 200 + 400 + 800 = 1400 ms is the least time before the fourth request. The next wait
        // would be longer still, so the count is exactly 4 when it is checked below.
        QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(creations(), 4);
    }

    void portAddressOutsideTheService_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("a local file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("plain http on the service's host") << QStringLiteral("http://127.0.0.1:%1/v1/ports/p1");
        QTest::newRow("another host") << QStringLiteral("https://elsewhere.invalid:%1/v1/ports/p1");
    }

    // A port address is polled only on the service's own host over TLS; any other is refused with a log line.
    void portAddressOutsideTheService()
    {
        QFETCH(QString, address);
        // Puts in the service's real port, so those rows differ from an acceptable address by
        // scheme or host and not by port number. The file address has no marker and stays as it
        // is.
        const QString uri = address.arg(service().baseUrl().port());
        service().inject(DevMatch::soap(QStringLiteral("createPorts")),
            DevFault::replyWith(200,
                DevXml::envelope(QStringLiteral("<createPortsResponse><portURI>") + DevXml::escape(uri)
                    + QStringLiteral("</portURI></createPortsResponse>")),
                {}, "text/xml"));
        qInstallMessageHandler(testsupport::collectMessages);
        // Throws away what was collected earlier, so that the line found below comes from this
        // port address.
        testsupport::takeLog();
        startPort();
        QTRY_COMPARE_WITH_TIMEOUT(creations(), 1, 10000);
        QStringList log;
        // The macro evaluates the expression again on each try, so every batch taken from the
        // collector is added to the local list and no line is lost between tries.
        QTRY_VERIFY_WITH_TIMEOUT(
            !(log += testsupport::takeLog()).filter(QStringLiteral("refused a port address")).isEmpty(), 10000);
        qInstallMessageHandler(nullptr);
        // The service's log would not show a request sent to another host or a local file, so the
        // client's own list of port requests is checked as well.
        QVERIFY(client().getPortRequests().isEmpty());
        QCOMPARE(polls(), 0);
        QCOMPARE(m_listener->events, QStringList());
    }

    void stoppedPortsEndTheChain()
    {
        startPort();
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= 1, 10000);
        client().stopCreatePorts(true);
        const int seen = polls();
        // Posted after the stop, so the poll still open may carry this change back; the client
        // must not raise it.
        service().model().postToPorts(m_fixture->userId(), QString::fromUtf8(fileMessage("addEntry", "d1", "a.txt")));
        // Re-arming would have put a new request in the port list before the handler returned.
        QTRY_VERIFY_WITH_TIMEOUT(client().getPortRequests().isEmpty(), 10000);
        // One more is allowed for the poll that was already under way when the ports were stopped.
        QVERIFY(polls() <= seen + 1);
        QCOMPARE(m_listener->events, QStringList());
    }

    void missingMainDriveStopsPolling()
    {
        startPort();
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= 1, 10000);
        // With the profile empty the client can no longer find its main drive while handling the
        // next answer. It reports that once and does not poll again.
        CloudProfile::getInstance()->clear();
        QTRY_COMPARE_WITH_TIMEOUT(m_listener->events, QStringList { "driveInfoFailed 0 quilm \"\"" }, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(client().getPortRequests().isEmpty(), 10000);
    }

    // What another device changes through the service reaches this client, named after the device that made it;
    // this device's own changes come named after it, for the sync engine to pass over.
    void serviceChangesReachThePort()
    {
        startPort();
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= 1, 10000);
        // A second client for the same user that never creates a port, so it only makes changes
        // and the listener hears of them through client().
        VellumoUnthreaded other;
        other.setHost(service().baseUrl().toString());
        other.setWebAddress(service().webUrl().toString());
        other.setUser(ServiceFixture::userName, m_fixture->ha1());
        other.setUserId(m_fixture->userId());
        const QString root = m_fixture->rootId(QStringLiteral("quilm"));
        // Takes over the request and runs the event loop until it has left the client's list, for
        // at most 20 seconds. Returns false for a null request or a timeout; the request is
        // deleted on return in either case.
        auto sent = [](VellumoUnthreaded& c, VellumoRequest* r) {
            std::unique_ptr<VellumoRequest> owned(r);
            QElapsedTimer timer;
            timer.start();
            while (owned && c.getRequests().contains(r) && timer.elapsed() < 20000)
                QTest::qWait(5);
            return owned && !c.getRequests().contains(r);
        };

        // Set before the requests are created, since both clients read the same static id and the
        // service names the change after it.
        Utility::xClientId = QStringLiteral("other-device");
        // The apostrophe here and the ampersand below have a meaning in a port answer, one as the
        // script's string delimiter and the other in XML, so the names show that both come through
        // unchanged.
        QVERIFY(sent(other, other.createFolder(root, "quilm://", "Shared it's", "", "", "")));
        const QString folder = service().model().folderIdByPath(root, { QStringLiteral("Shared it's") });
        QVERIFY(!folder.isEmpty());
        QVERIFY(sent(other, other.createDocument("a&b.xml", folder, "<x/>", "application/xml", false)));
        const QString doc = service().model().documentByName(folder, QStringLiteral("a&b.xml"))->id;
        Utility::xClientId = QStringLiteral("this-device");
        QVERIFY(sent(client(), client().renameDocument(folder, doc, "c.xml", "false")));
        // Written straight into the model, past the service's calls. The count of three below and
        // again at the end shows that it is not announced.
        service().model().addDocument(folder, QStringLiteral("quiet.txt"), "made outside any call: not announced");

        QTRY_COMPARE_WITH_TIMEOUT(m_listener->events.size(), 3, 10000);
        QStringList expected { QStringLiteral("file addEntry %1 in %2 \"a&b.xml\" by other-device").arg(doc, folder),
            QStringLiteral("file replaceEntry %1 in %2 \"c.xml\" by this-device").arg(doc, folder),
            QStringLiteral("folder addFolder %1 in %2 \"Shared it's\" by other-device").arg(folder, root) };
        // The changes may arrive in one answer or in several.
        QStringList got = m_listener->events;
        // Sorting removes the effect of how the changes were split: within one answer files come
        // before folders, across answers the order of the changes counts.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(got, expected);
        const int seen = polls();
        // Two further polls leave time for a repeated or late event to arrive before the count is
        // checked again.
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= seen + 2, 10000);
        QCOMPARE(m_listener->events.size(), 3);
    }
};

// Runs on a core application with an event loop, which the network requests need, and without a
// display.
QTEST_GUILESS_MAIN(TestNotificationPorts)
#include "tst_notificationports.moc"
