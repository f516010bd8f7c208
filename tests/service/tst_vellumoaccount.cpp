/*
 * Checks account calls by comparing complete lists of the signals a client raises, together with
 * the requests the service logged. run() is the common path: it waits until a reply has been
 * dispatched, then gives the request to the caller, who mostly lets it be destroyed at once. Three
 * pieces of state outlive a fixture, namely the CloudProfile singleton, the static client id and
 * the settings on disk, so tests clear or redirect them. Because SignalRecorder lists signals in
 * order, a surplus or missing one fails a test just as a wrong argument does.
 */
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "tests/common/servicefixture.h"
#include "tests/common/signalrecorder.h"
#include "tests/common/soapoperation.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// QDomElement needs this declaration before it can be kept in a QVariant, which is how the spy in
// userSearch() holds the search result.
Q_DECLARE_METATYPE(QDomElement)

// Login, the user search, the web site's account pages, the service alert and the plain GETs of configuration
// documents, against the development service.
class TestVellumoAccount : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServiceFixture> m_fixture;
    QTemporaryDir m_settings;
    VellumoUnthreaded& client() { return m_fixture->client(); }
    DevService& service() { return m_fixture->service(); }

    // Takes ownership, so a caller that ignores the result destroys the request at the end of its
    // statement, after the signals have been raised. A reply that fails to come gives just a
    // warning here; the comparison in the calling test then fails on the missing signals.
    std::unique_ptr<VellumoRequest> run(VellumoRequest* request)
    {
        std::unique_ptr<VellumoRequest> owned(request);
        if (!m_fixture->dispatched(request))
            qWarning("reply not dispatched");
        return owned;
    }

    // The path is appended as it stands, so callers leave out the leading slash.
    QString web(const QString& path) { return service().webUrl().toString() + path; }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Organisation and application name decide which settings a default QSettings opens, and
        // setPath applies to objects created after it. Both therefore come before the first login,
        // which can store a client id.
        QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
        QCoreApplication::setApplicationName(QStringLiteral("Sync"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        qRegisterMetaType<QDomElement>();
    }

    void init()
    {
        m_fixture = std::make_unique<ServiceFixture>();
        QVERIFY(m_fixture->start());
        // An empty profile answers "n/a" for the user id, and the tests use that to tell whether a
        // login filled it.
        CloudProfile::getInstance()->clear();
    }

    void cleanup()
    {
        m_fixture.reset();
        CloudProfile::getInstance()->clear();
    }

    void login()
    {
        // Created before the login call, so that signals raised while the call is still running
        // are recorded too.
        SignalRecorder raised(&client());
        run(client().login(ServiceFixture::userName, m_fixture->ha1(), QString()));
        // A normal login raises 1 and then 2, and nothing else. The profile must be filled by
        // then, with the user id and the drives.
        QCOMPARE(raised.lines(), QStringList({ "connectStatus(1)", "connectStatus(2)" }));
        QCOMPARE(CloudProfile::getInstance()->getProperty(CloudProfile::userid), m_fixture->userId());
        QVERIFY(CloudProfile::getInstance()->getDriveByName(QStringLiteral("lib")));
        const QList<DevRequestLog::Record> sent = m_fixture->answered(DevMatch::soap(QStringLiteral("login")));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(soapOperation(sent.at(0)), QStringLiteral("<login><client>Vellumo Sync</client></login>"));
        QCOMPARE(sent.at(0).userName, ServiceFixture::userName);
    }

    // The id belongs to the account and already goes out with the login that follows the process's start.
    void clientIdBeforeTheFirstLogin()
    {
        // Puts the static id into the state of a freshly started process, so the header seen below
        // must come from the login itself.
        Utility::xClientId.clear();
        run(client().login(ServiceFixture::userName, m_fixture->ha1(), QString()));
        // Asking again for the same account must give the id that was sent, so it is looked up per
        // account and not made anew for each call.
        const QString own = Utility::getXClientId(ServiceFixture::userName);
        QVERIFY(!own.isEmpty());
        QCOMPARE(Utility::xClientId, own);
        const QList<DevRequestLog::Record> sent = m_fixture->answered(DevMatch::soap(QStringLiteral("login")));
        QCOMPARE(sent.last().request.header("X-Client-Id"), own.toUtf8());

        // A client that only gets the credentials, as the sync thread's does, sends the account's id as well.
        Utility::xClientId.clear();
        // This client does not come from the fixture and has no login, so host and credentials are
        // set by hand. With the static id cleared once more, setUser() or the call after it has to
        // bring it back.
        VellumoUnthreaded second;
        second.setHost(service().baseUrl().toString());
        second.setUser(ServiceFixture::userName, m_fixture->ha1());
        std::unique_ptr<VellumoRequest> info(
            second.getDriveInfo(QStringLiteral("quilm"), QStringLiteral("quilm"), QString()));
        // Attaching the spy after the call is early enough: the reply needs the event loop, which
        // first runs inside wait().
        QSignalSpy updated(&second, &VellumoUnthreaded::driveInfoUpdated);
        QVERIFY(updated.wait(20000));
        QCOMPARE(
            m_fixture->answered(DevMatch::soap(QStringLiteral("getDriveInfo"))).last().request.header("X-Client-Id"),
            own.toUtf8());

        // A second account in the same process must not inherit the first one's id. The header has
        // to match its own id, and the static value has to change with it.
        const QString other = QStringLiteral("grace hopper");
        service().addAccount(other, QStringLiteral("cobol"));
        run(client().login(other, Utility::createHA1(other, QStringLiteral("cobol")), QString()));
        QCOMPARE(m_fixture->answered(DevMatch::soap(QStringLiteral("login"))).last().request.header("X-Client-Id"),
            Utility::getXClientId(other).toUtf8());
        QVERIFY(Utility::xClientId != own);
    }

    void silentLogin_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("raised");
        // A touch login reports success through one signal and leaves out the connectStatus steps.
        QTest::newRow("touch") << "true" << false << QStringList { "touchedLoginSuccess()" };
        // Only the exact text "true" selects the touch login; "TRUE" runs as a normal one and
        // raises both steps.
        QTest::newRow("flag compared exactly")
            << "TRUE" << false << QStringList { "connectStatus(1)", "connectStatus(2)" };
        // The refused touch raises the same signal as the accepted one, so the signal alone does
        // not show whether the credentials hold.
        QTest::newRow("touch refused re-arms its timer") << "true" << true << QStringList { "touchedLoginSuccess()" };
    }

    // A touch login proves nothing about the profile; refused, it is logged and leaves stopped ports stopped.
    void silentLogin()
    {
        QFETCH(QString, flag);
        QFETCH(bool, refused);
        QFETCH(QStringList, raised);
        // Starts from stopped ports, so their state afterwards shows what the login did: a
        // successful one gets them going again, a refused one leaves them stopped. That is why
        // isPortsStopped() is compared with refused.
        client().logOut();
        QVERIFY(client().isPortsStopped());
        SignalRecorder recorder(&client());
        // ignoreMessage does more than hide the text: Qt fails the test if the warning does not
        // come.
        if (refused)
            QTest::ignoreMessage(
                QtWarningMsg, "VellumoUnthreaded: silent login failed, the credentials are not confirmed");
        run(client().login(ServiceFixture::userName, refused ? QStringLiteral("0123") : m_fixture->ha1(), flag));
        QCOMPARE(recorder.lines(), raised);
        QCOMPARE(client().isPortsStopped(), refused);
        // Just the normal login writes to the profile. After a touch the user id stays at "n/a",
        // even when the credentials were right.
        const bool normal = flag != QLatin1String("true");
        QCOMPARE(CloudProfile::getInstance()->getProperty(CloudProfile::userid),
            normal ? m_fixture->userId() : QStringLiteral("n/a"));
    }

    void refusedLogin()
    {
        SignalRecorder recorder(&client());
        // "0123" takes the place of the HA1 hash, so the service cannot match it to the account.
        run(client().login(ServiceFixture::userName, QStringLiteral("0123"), QString()));
        const QStringList lines = recorder.lines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0), QStringLiteral("connectStatus(1)"));
        // The middle argument is an error text whose wording is left open; the check pins the
        // flags on both sides of it.
        QVERIFY2(lines.at(1).startsWith(QLatin1String("loginFailed(false, ")), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(1).endsWith(QLatin1String(", false)")), qPrintable(lines.at(1)));
        QCOMPARE(CloudProfile::getInstance()->getProperty(CloudProfile::userid), QStringLiteral("n/a"));
    }

    void abortedLogin()
    {
        SignalRecorder recorder(&client());
        // The abort comes before the event loop has run, so no reply can have been handled yet.
        std::unique_ptr<VellumoRequest> request(client().login(ServiceFixture::userName, m_fixture->ha1(), "true"));
        request->abortRequest();
        // A later call's reply is dispatched after anything the aborted one could still deliver.
        run(client().getRequest(web(QStringLiteral("alert.txt"))));
        // The empty alert page accounts for the one line. The aborted login must add nothing,
        // neither a success nor a failure.
        QCOMPARE(recorder.lines(), QStringList { "getRequestLoaded(\"\")" });
    }

    // The search text travels escaped for XML and comes back as given; a quoted value cannot end its quotes.
    void userSearch()
    {
        // The name mixes capitals, an apostrophe and a double space. It comes back as "o'neil
        // smith", in small letters and with one space.
        service().addAccount(QStringLiteral("O'Neil  Smith"), QStringLiteral("pw"));
        QSignalSpy found(&client(), &VellumoUnthreaded::queryUserDBSuccess);
        QSignalSpy failed(&client(), &VellumoUnthreaded::queryUserDBFailed);
        // The value contains the quote that also delimits it, so it goes through queryExpression()
        // instead of being joined by hand.
        const QString query = VellumoUnthreaded::queryExpression(QStringLiteral("title"), QStringLiteral("o'neil"));
        run(client().queryUserDB(query));
        QCOMPARE(failed.size(), 0);
        QCOMPARE(found.size(), 1);
        // The second argument returns the query unchanged, which lets a receiver match an answer
        // to its question.
        QCOMPARE(found.at(0).at(1).toString(), query);
        const QDomNodeList titles
            = found.at(0).at(0).value<QDomElement>().elementsByTagName(QStringLiteral("atom:title"));
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles.item(0).toElement().text(), QStringLiteral("o'neil smith"));

        // Here the "<" must travel as "&lt;" inside the XML body, while the signal still gives the
        // query as it was typed.
        run(client().queryUserDB(QStringLiteral("title:'a<b'")));
        QCOMPARE(soapOperation(m_fixture->answered(DevMatch::soap(QStringLiteral("queryUserDB"))).last()),
            QStringLiteral("<queryUserDB><offset>0</offset><count>100</count><ascending>true</ascending><order>title"
                           "</order><group id=\"17179869184\" /><query>title:'a&lt;b'</query></queryUserDB>"));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(1).at(1).toString(), QStringLiteral("title:'a<b'"));
    }

    void userNameCheck_data()
    {
        // injected replaces the page's own answer when it is not empty. query is the exact encoded
        // text the web server must receive.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("injected");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QStringList>("raised");
        // Both spaces are sent, as %20%20: the client does not tidy the name, and the service
        // recognises the account all the same. The second flag of the failure signal is true for a
        // taken name.
        QTest::newRow("taken") << "Ada  Lovelace" << QByteArray() << QByteArray("username=Ada%20%20Lovelace")
                               << QStringList { "veriFyUsernameFailed(false, true)" };
        // "&" and "=" are encoded, so "&x=1" stays part of the name and cannot turn into a second
        // parameter.
        QTest::newRow("free") << "new user&x=1" << QByteArray() << QByteArray("username=new%20user%26x%3D1")
                              << QStringList { "verifyUsernameSuccess()" };
        // A reply the client does not know counts as a failure too, but with both flags false, so
        // the name is not reported as taken.
        QTest::newRow("another body") << "x" << QByteArray("occupied\n") << QByteArray("username=x")
                                      << QStringList { "veriFyUsernameFailed(false, false)" };
    }

    void userNameCheck()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, injected);
        QFETCH(QByteArray, query);
        QFETCH(QStringList, raised);
        const DevMatch page = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/ajax/username_check.php"));
        if (!injected.isEmpty())
            service().inject(page, DevFault::replyWith(200, injected));
        client().logOut(); // the page is asked before any login
        SignalRecorder recorder(&client());
        run(client().VerifyUsername(name));
        QCOMPARE(recorder.lines(), raised);
        const QList<DevRequestLog::Record> sent = m_fixture->answered(page);
        QCOMPARE(sent.size(), 1);
        // The check goes to the web site's server and not to the service's own interface.
        QCOMPARE(sent.at(0).request.server, DevRequest::Web);
        QCOMPARE(sent.at(0).request.query, query);
    }

    // The form in its order, every value percent-encoded; the reply bodies the page gives.
    void registration()
    {
        client().logOut();
        SignalRecorder recorder(&client());
        // The password holds the characters that matter in a form body. "p&w=+ä" becomes
        // p%26w%3D%2B%C3%A4: a bare "&" would start a new field, a bare "+" would be read as a
        // space, and "ä" takes two UTF-8 bytes.
        run(client().createAccount(QStringLiteral("Ann"), QStringLiteral("O'Neil"), QStringLiteral("ann o"),
            QStringLiteral("p&w=+ä"), QStringLiteral("ann@example.org"), QStringLiteral("Sweden")));
        const DevMatch page = DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/register/remote"));
        const DevRequestLog::Record sent = m_fixture->answered(page).last();
        QCOMPARE(sent.request.body,
            QByteArray("human=human&firstname=Ann&lastname=O%27Neil&username=ann%20o&password=p%26w%3D%2B%C3%A4"
                       "&email=ann%40example.org&signup_location=Sweden&client=Vellumo%20Sync&gender=m&EULA=1"));
        QCOMPARE(sent.request.header("content-type"), QByteArray("application/x-www-form-urlencoded"));

        // "Ann  O" collides with "ann o" despite its capitals and double space, which sets the
        // second flag of createAccountFailed.
        run(client().createAccount(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Ann  O"),
            QStringLiteral("x"), QStringLiteral("other@example.org"), QString()));
        // The user name is new this time but the mail address differs from a registered one only
        // in case, which sets the third flag.
        run(client().createAccount(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("ann p"),
            QStringLiteral("x"), QStringLiteral("ANN@example.org"), QString()));
        QCOMPARE(recorder.lines(),
            QStringList({ "createAccountSuccess()", "createAccountFailed(false, true, false)",
                "createAccountFailed(false, false, true)" }));

        // The new account logs in with the password it was registered with.
        recorder.clear();
        // The hash is made from the plain password, so this login succeeds only if the encoded
        // form field was decoded to exactly the same text.
        run(client().login(
            QStringLiteral("ann o"), Utility::createHA1(QStringLiteral("ann o"), QStringLiteral("p&w=+ä")), QString()));
        QCOMPARE(recorder.lines(), QStringList({ "connectStatus(1)", "connectStatus(2)" }));
    }

    void alert_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // An empty body stands for the page as the service delivers it by default, and it still
        // raises the signal, with an empty message.
        QTest::newRow("no alert") << QByteArray() << "";
        QTest::newRow("lines joined") << QByteArray("Maintenance<br/>tonight") << "Maintenancetonight";
        // The length 19 is needed because a plain literal would end at the NUL: 4 + 5 + 1 + 5 + 4
        // bytes. The first break is removed, and the text stops at the NUL, leaving "Down".
        QTest::newRow("cut at the first NUL") << QByteArray("Down<br/>\0<br/>rest", 19) << "Down";
        QTest::newRow("only a break") << QByteArray("<br/>") << "";
        // Just the lower-case "<br/>" is removed, so "<BR/>" stays in the message. The two bytes
        // c3 a5 must arrive as one character.
        QTest::newRow("case matters, UTF-8") << QByteArray("Sm\xc3\xa5<BR/>") << QString::fromUtf8("Sm\xc3\xa5<BR/>");
    }

    void alert()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        if (!body.isEmpty())
            service().inject(
                DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/alert.txt")), DevFault::replyWith(200, body));
        SignalRecorder recorder(&client());
        run(client().popServiceMessage(web(QStringLiteral("alert.txt"))));
        QCOMPARE(recorder.lines(), QStringList { "popServiceMessageRecieved(\"" + message + "\")" });
    }

    // Configuration documents by their listing address, "http://" or not: which signal carries the body and the
    // caller's texts.
    void configDocuments_data()
    {
        // call selects the client method and texts holds its arguments, so the number of texts has
        // to fit the branch in configDocuments().
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("raised"); // BODY stands for the document's content
        // With getRequest the first text names the kind of document and the second is passed on;
        // the closing "false" in the signal is not among the caller's texts.
        QTest::newRow("all, by name") << "getRequest" << QStringList { "getAllConfigXml", "dev.xml" }
                                      << "getAllConfigXmlRequestLoaded(BODY, \"dev.xml\", \"false\")";
        // The last text decides the signal. With "false" the document is reported as one of the
        // listing, and "false" itself is not passed on.
        QTest::newRow("all, last text false") << "getConfig" << QStringList { "dev.xml", "quilm://x", "false" }
                                              << "getAllConfigXmlRequestLoaded(BODY, \"dev.xml\", \"quilm://x\")";
        // A last text other than "false", here "77", turns the same call into a removal check and
        // goes out as the fourth argument.
        QTest::newRow("removal check") << "getConfig" << QStringList { "dev.xml", "quilm://x", "77" }
                                       << "checkConfigForRemove(BODY, \"dev.xml\", \"quilm://x\", \"77\")";
        QTest::newRow("one, true") << "getRequest" << QStringList { "getConfigXml", "true" }
                                   << "getConfigXmlRequestLoaded(BODY, \"true\")";
        // The text is carried through even when it is empty, so a receiver can tell this case from
        // "true".
        QTest::newRow("one, empty") << "getRequest" << QStringList { "getConfigXml", "" }
                                    << "getConfigXmlRequestLoaded(BODY, \"\")";
        QTest::newRow("taken check") << "checkDeviceXmlForTaken" << QStringList {} << "deviceXmlLoaded(BODY)";
        QTest::newRow("plain GET") << "get" << QStringList {} << "getRequestLoaded(BODY)";
    }

    void configDocuments()
    {
        QFETCH(QString, call);
        QFETCH(QStringList, texts);
        QFETCH(QString, raised);
        DevModel& model = service().model();
        const QString devices = model.folderIdByCloudPath(m_fixture->userId(), QStringLiteral("lib://Devices"), true);
        // The escaped "&amp;" shows whether the body is passed on raw: a parsed and rewritten
        // document could come out differently.
        const QByteArray content("<sync version=\"1.11.9\" dName=\"Mac &amp; PC\"/>");
        const QString doc = model.addDocument(devices, QStringLiteral("Mac & PC.xml"), content);
        QString href = service().baseUrl().toString() + QStringLiteral("documents/%1/%2/1").arg(devices, doc);
        // Listings may give plain http addresses, so an https base address is turned into one
        // here. A base address without https is left as it is.
        href.replace(QLatin1String("https://"), QLatin1String("http://"));

        SignalRecorder recorder(&client());
        if (call == QLatin1String("getRequest"))
            run(client().getRequest(texts.at(0), href, texts.at(1)));
        else if (call == QLatin1String("getConfig"))
            run(client().getConfig(QStringLiteral("getAllConfigXml"), href, texts.at(0), texts.at(1), texts.at(2)));
        else if (call == QLatin1String("checkDeviceXmlForTaken"))
            run(client().checkDeviceXmlForTaken(href));
        else
            run(client().getRequest(href));
        // BODY is filled in at this point because the recorder prints strings in quotes; the
        // document must appear in them unchanged.
        QCOMPARE(recorder.lines(),
            QStringList { QString(raised).replace(
                QLatin1String("BODY"), QLatin1Char('"') + QString::fromUtf8(content) + QLatin1Char('"')) });
    }

    // Four GETs fail one after another, yet the list holds two signals, so at least two of the
    // failures pass in silence. Comparing the complete list keeps it that way.
    void getFailures()
    {
        SignalRecorder recorder(&client());
        const QString missing = service().baseUrl().toString() + QStringLiteral("documents/1/2/1");
        run(client().getRequest(QStringLiteral("getConfigXml"), missing, QStringLiteral("true")));
        run(client().getRequest(missing));
        run(client().getConfig(QStringLiteral("getAllConfigXml"), missing, QStringLiteral("a"), QStringLiteral("b"),
            QStringLiteral("false")));
        // The failing page has a body on purpose: "x" must not be shown as a service message when
        // the status is 500.
        service().inject(
            DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/alert.txt")), DevFault::replyWith(500, "x"));
        run(client().popServiceMessage(web(QStringLiteral("alert.txt"))));
        QCOMPARE(recorder.lines(), QStringList({ "getFailed(false, false)", "getConfigXmlFailed()" }));
    }
};

QTEST_GUILESS_MAIN(TestVellumoAccount)
#include "tst_vellumoaccount.moc"
