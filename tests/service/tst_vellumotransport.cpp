/*
 * Drives a client against a local test service and checks what crosses the wire: SOAP envelopes,
 * address encoding, bodies, multipart uploads, credentials, upload speed limits, socket options
 * and aborts. A test usually issues a call, checks the header order on the pending reply, waits
 * until the call is dispatched, then compares the service's log with literal bytes. The `_data`
 * functions supply rows for the test of the same name. Client and service come from a fixture that
 * is rebuilt for every row, so settings, logs and injected replies don't carry over. Injected
 * replies must be in place before the call they answer.
 */
#include "core/cloudfileinfo.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "tests/common/servicefixture.h"
#include "tests/common/signalrecorder.h"
#include "transfer/throttleddevice.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

QByteArray header(const DevRequestLog::Record& r, const QByteArray& name) { return r.request.header(name); }

// The position of each named header in the order the request writes them (-1 when absent). The service's log
// keeps headers by name, so the order is read from the request the network layer was handed.
QList<int> headerPositions(QNetworkReply* reply, const QList<QByteArray>& names)
{
    const QList<QByteArray> sent = reply->request().rawHeaderList();
    QList<int> out;
    for (const QByteArray& name : names)
        out << sent.indexOf(name);
    return out;
}

// Strictly increasing, with -1 for an absent header counted as failure: {0, 1, 4} passes, while
// {0, 4, 1} and {0, -1, 2} don't. Other headers may sit between the named ones, since only their
// relative order counts. An empty list passes.
bool ascending(const QList<int>& positions)
{
    for (int i = 0; i < positions.size(); ++i) {
        if (positions[i] < 0 || (i > 0 && positions[i] <= positions[i - 1]))
            return false;
    }
    return true;
}

// For each socket of this process connected to `port` on the peer's side: whether Nagle's algorithm is off.
QList<bool> lowDelayTo(quint16 port)
{
    QList<bool> out;
    // Linux lists a process's open descriptors here, one entry per number. If the directory can't
    // be opened, the result is empty, which callers can't tell from having no connection.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return out;
    while (dirent* entry = readdir(dir)) {
        // The entries "." and ".." become 0 here, so the `fd <= 2` test below drops them along
        // with the standard streams.
        const int fd = atoi(entry->d_name);
        sockaddr_in peer {};
        socklen_t length = sizeof peer;
        // The order matters: getpeername fails for files, pipes and listening sockets, so `peer`
        // is read only once it has been filled in, and the port only once the family is known to
        // be IPv4. Comparing the peer's port picks the client's end of a connection; a socket that
        // has `port` on its own side isn't matched by it.
        if (fd <= 2 || fd == dirfd(dir) || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0
            || peer.sin_family != AF_INET || ntohs(peer.sin_port) != port)
            continue;
        int on = 0;
        // getpeername has overwritten `length` with the address size, so it is set again to the
        // size of `on`. A failed getsockopt is recorded as false, the same as Nagle still being
        // on.
        length = sizeof on;
        out << (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length) == 0 && on);
    }
    closedir(dir);
    return out;
}

} // namespace

// Everything runs on one thread through the Qt event loop, so a request makes progress only while
// a test waits. State checked between issuing a call and waiting for it is that of a call still
// outstanding.
class TestVellumoTransport : public QObject {
    Q_OBJECT

private:
    // Set from init() to cleanup(). The accessors below dereference it unchecked, so they can't be
    // used in initTestCase() or in a `_data` function that runs before init().
    std::unique_ptr<ServiceFixture> m_fixture;
    VellumoUnthreaded& client() { return m_fixture->client(); }
    DevService& service() { return m_fixture->service(); }
    // Ends in "/v1/", so tests append a relative path without a leading slash: "folders/1" arrives
    // as "/v1/folders/1".
    QString base() { return service().baseUrl().toString(); }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Set once for the whole run; soapWire() compares the X-Client-Id header with this same
        // value.
        Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    }

    void init()
    {
        // QtTest calls init() before every data row, not just once per function, so each row
        // starts with an empty service log. That is what lets the tests expect exactly one record.
        m_fixture = std::make_unique<ServiceFixture>();
        QVERIFY(m_fixture->start());
    }

    void cleanup() { m_fixture.reset(); }

    void soapWire_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("soapaction");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("portList");
        // `soapaction` is the name expected on the wire, which can differ from the action asked
        // for; `code` is what getAction() returns; `portList` says which of the client's two lists
        // holds the request.
        QTest::newRow("login") << "login" << QByteArray("login") << 1 << false;
        QTest::newRow("device-name check asks queryFolder")
            << "checkDeviceName" << QByteArray("queryFolder") << 40 << false;
        QTest::newRow("device list asks queryFolder")
            << "getFolderDeviceList" << QByteArray("queryFolder") << 30 << false;
        QTest::newRow("ports go to the port list") << "createPorts" << QByteArray("createPorts") << 22 << true;
        // The name is matched with its case: "Login" gets code 0 where "login" gets 1, yet it is
        // still sent as written.
        QTest::newRow("case matters") << "Login" << QByteArray("Login") << 0 << false;
    }

    // The envelope, the header order and the soapaction as the service received them.
    void soapWire()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, soapaction);
        QFETCH(int, code);
        QFETCH(bool, portList);
        const QString body = QStringLiteral("<op><name>a &amp; b</name></op>");
        std::unique_ptr<VellumoRequest> owned(client().soapRequest(action, body));
        VellumoRequest* request = owned.get();
        QCOMPARE(request->getAction(), code);
        QVERIFY(ascending(
            headerPositions(request->getReply(), { "User-Agent", "X-Client-Id", "soapaction", "Content-Type" })));
        // A request sits in exactly one of the two lists. Both are checked before the wait below,
        // while the call is still outstanding.
        QCOMPARE(client().getPortRequests().contains(request), portList);
        QCOMPARE(client().getRequests().contains(request), !portList);
        QVERIFY(m_fixture->dispatched(request));

        // Looked up by the name on the wire, so the checkDeviceName row searches for queryFolder.
        const auto records = m_fixture->answered(DevMatch::soap(QString::fromUtf8(soapaction)));
        QCOMPARE(records.size(), 1);
        const DevRequestLog::Record& r = records.first();
        QCOMPARE(r.request.path, QStringLiteral("/v1/"));
        // The body is inserted as given: "&amp;" stays "&amp;" and isn't escaped again to
        // "&amp;amp;". Escaping is therefore the caller's job.
        QCOMPARE(r.request.body,
            QByteArray("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
                       "<op><name>a &amp; b</name></op></SOAP-ENV:Body></SOAP-ENV:Envelope>"));
        QCOMPARE(header(r, "User-Agent"), QByteArray("Vellumo Sync 1.11.9 MAC"));
        QCOMPARE(header(r, "X-Client-Id"), Utility::xClientId.toUtf8());
        QCOMPARE(header(r, "Content-Type"), QByteArray("text/xml; charset=utf-8"));
    }

    void getAddress_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("blank and question mark encoded") << "a b?c=1"
                                                         << "" << QByteArray("/v1/a%20b%3Fc%3D1");
        // A valid escape isn't encoded again, so %20 doesn't become %2520, but its hex digits are
        // put in upper case: %2f arrives as %2F.
        QTest::newRow("existing escape kept") << "a%20b%2fc"
                                              << "" << QByteArray("/v1/a%20b%2Fc");
        // A percent sign counts as an escape only with two hex digits after it. "%-x" has none and
        // "%4" ends after one, so both signs become %25.
        QTest::newRow("lone percent encoded") << "100%-x%4"
                                              << "" << QByteArray("/v1/100%25-x%254");
        QTest::newRow("only the leading scheme upgraded") << "x/http://y"
                                                          << "" << QByteArray("/v1/x/http://y");
        // Non-ASCII characters are encoded per UTF-8 byte, so é (U+00E9) gives %C3%A9. "&" and "+"
        // are encoded too, since this is path text and not a query.
        QTest::newRow("utf-8") << QStringLiteral("r\u00e9sum\u00e9 &+") << ""
                               << QByteArray("/v1/r%C3%A9sum%C3%A9%20%26%2B");
        // The second argument is joined after a "?" without further encoding, so the caller must
        // have escaped it already: %20 stays %20. A "?" inside the path argument is encoded
        // instead, as in the first row.
        QTest::newRow("query set apart") << "folders/1"
                                         << "username=a%20b&x=1" << QByteArray("/v1/folders/1?username=a%20b&x=1");
    }

    // A plain-HTTP address is sent over HTTPS, percent-encoded; the query travels apart.
    void getAddress()
    {
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QByteArray, target);
        QString url = base() + path;
        // Replaces the five characters of "https" with "http" and keeps the port. The check below
        // guards the assumption that the base address starts that way. The port speaks TLS, so the
        // call is answered only if doGet puts the scheme back.
        url.replace(0, 5, QStringLiteral("http"));
        QVERIFY(url.startsWith(QLatin1String("http://127.0.0.1")));
        QNetworkReply* reply = client().doGet(url, query);
        QVERIFY(ascending(headerPositions(reply, { "User-Agent", "X-Client-Id" })));
        std::unique_ptr<VellumoRequest> request(client().registerRequest(QStringLiteral("GET"), reply));
        QVERIFY(m_fixture->dispatched(request.get()));
        // No path is given to the matcher; the comparison of the raw target below judges the
        // address.
        const auto records = m_fixture->answered(DevMatch::rest(QStringLiteral("GET"), QString()));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().request.target, target);
        QVERIFY(!records.first().request.hasHeader("Content-Type"));
    }

    void bodyRequests_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("typeName");
        QTest::addColumn<QByteArray>("typeValue");
        // `encoding` is used by the POST rows alone; PUT and DELETE carry a 0 that isn't read.
        QTest::newRow("post xml") << "POST" << int(VellumoUnthreaded::XmlEncoding) << QByteArray("Content-Type")
                                  << QByteArray("application/xml; charset=utf-8");
        QTest::newRow("post form, lower-case name")
            << "POST" << int(VellumoUnthreaded::FormEncoding) << QByteArray("content-type")
            << QByteArray("application/x-www-form-urlencoded");
        QTest::newRow("post without type")
            << "POST" << int(VellumoUnthreaded::NoContentType) << QByteArray() << QByteArray();
        QTest::newRow("put") << "PUT" << 0 << QByteArray("Content-Type")
                             << QByteArray("application/xml; charset=utf-8");
        QTest::newRow("delete") << "DELETE" << 0 << QByteArray() << QByteArray();
    }

    // POST, PUT and DELETE leave their address as given (the query inside it included).
    void bodyRequests()
    {
        QFETCH(QString, method);
        QFETCH(int, encoding);
        QFETCH(QByteArray, typeName);
        QFETCH(QByteArray, typeValue);
        // The escapes show both kinds of change: decoding would turn %2F%26 into "/&" and split
        // the query, and encoding again would give %252F%2526.
        const QString url = base() + QStringLiteral("lifestream/a%20b?since=1&x=%2F%26");
        const QByteArray body("<a>1</a>");
        QNetworkReply* reply = method == QLatin1String("POST")
            ? client().doPost(url, body, VellumoUnthreaded::RequestEncoding(encoding))
            : method == QLatin1String("PUT") ? client().doPut(url, body)
                                             : client().doDelete(url);
        // "GET" here is only the action name the request is registered under. The HTTP method was
        // fixed by the doPost, doPut or doDelete call, and the log is searched by that.
        std::unique_ptr<VellumoRequest> request(client().registerRequest(QStringLiteral("GET"), reply));
        QVERIFY(m_fixture->dispatched(request.get()));
        const auto records = m_fixture->answered(DevMatch::rest(method, QString()));
        QCOMPARE(records.size(), 1);
        const DevRequestLog::Record& r = records.first();
        QCOMPARE(r.request.target, QByteArray("/v1/lifestream/a%20b?since=1&x=%2F%26"));
        if (method != QLatin1String("DELETE"))
            QCOMPARE(r.request.body, body);
        // Headers are found without regard to case but compared with it, so "content-type" in the
        // form row must arrive in lower case. The count catches a second header in another
        // spelling, and a header where none is expected.
        int types = 0;
        for (const auto& h : r.request.headers) {
            if (h.first.compare("Content-Type", Qt::CaseInsensitive) == 0) {
                ++types;
                QCOMPARE(h.first, typeName);
                QCOMPARE(h.second, typeValue);
            }
        }
        QCOMPARE(types, typeName.isEmpty() ? 0 : 1);
    }

    // The multipart body byte for byte (the file name raw between its quotes), its length, the extra headers in key
    // order and escaped, and the dates.
    void multipart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        // The repeating alphabet makes a lost or shifted block visible in the byte comparison.
        // 5000 isn't a multiple of 26, so the content ends in the middle of a run, at 'h'.
        QByteArray content;
        for (int i = 0; i < 5000; ++i)
            content += char('a' + i % 26);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        // A line break cannot go into the part's header line: such a device sends nothing.
        ThrottledDevice refused(path, QStringLiteral("x.txt\r\nContent-Type: text/html"));
        QVERIFY(!refused.open(QIODevice::ReadOnly));
        // The quote in the name is deliberate: the expected body below holds it unescaped, as
        // filename="x".txt".
        auto* device = new ThrottledDevice(path, QStringLiteral("x\".txt"));
        device->setMaxSpeed(0, true);
        QVERIFY(device->open(QIODevice::ReadOnly));
        device->close();
        // QMap sorts keys by byte value, and upper case comes before lower case, so the headers go
        // out as A-First, Z-Last, relative_path, whatever the order here.
        QMap<QByteArray, QByteArray> extra { { "relative_path", "a\\b\"c\r\nX-Injected: 1" }, { "Z-Last", "z" },
            { "A-First", "a" } };
        service().inject(
            DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/upload/1")), DevFault::replyWith(200, "<ok/>"));
        QNetworkReply* reply = client().doPost(base() + QStringLiteral("upload/1"), device, extra);
        QVERIFY(ascending(headerPositions(
            reply, { "User-Agent", "X-Client-Id", "Content-Type", "A-First", "Z-Last", "relative_path" })));
        std::unique_ptr<VellumoRequest> request(client().registerRequest(QStringLiteral("upload"), reply));
        request->registerUploadData(device);
        // The finished upload hands its document to the listener and lets the device go.
        const QDateTime created = device->getCreatedTime();
        QSignalSpy complete(request.get(), &VellumoRequest::uploadComplete);
        // `device` isn't touched after this wait, because the finished upload releases it; its
        // creation time was read beforehand for that reason.
        QVERIFY(m_fixture->dispatched(request.get()));
        QCOMPARE(complete.size(), 1);
        // The signal carries a bare pointer that the listener must delete, hence the unique_ptr.
        std::unique_ptr<CloudFileInfo> info(complete.first().first().value<CloudFileInfo*>());

        const auto records
            = m_fixture->answered(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/upload/1")));
        QCOMPARE(records.size(), 1);
        const DevRequestLog::Record& r = records.first();
        const QByteArray expected = QByteArray("--7d44e178b0434\r\n"
                                               "Content-Disposition: form-data; name=\"Filedata\"; "
                                               "filename=\"x\".txt\"\r\n"
                                               "Content-Type: application/octet-stream\r\n\r\n")
            + content + "\r\n--7d44e178b0434--\r\n";
        QCOMPARE(r.request.body, expected);
        // The length covers the framing as well as the file: 127 bytes before the content, 5000 of
        // content and 21 after it, 5148 in all.
        QCOMPARE(header(r, "Content-Length"), QByteArray::number(expected.size()));
        QCOMPARE(header(r, "Content-Type"), QByteArray("multipart/form-data; boundary=7d44e178b0434"));
        // The backslash is doubled, the quote gets a backslash before it, and the CR and LF are
        // dropped. The text after the break therefore stays inside this value and doesn't become a
        // header of its own, which the next check confirms.
        QCOMPARE(header(r, "relative_path"), QByteArray("a\\\\b\\\"cX-Injected: 1"));
        QVERIFY(!r.request.hasHeader("X-Injected"));
        // Not every file system records a creation time. The date is null then, and the header is
        // expected to be absent or empty.
        QCOMPARE(header(r, "Created-Date"),
            created.isNull() ? QByteArray() : created.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8());
        QCOMPARE(header(r, "Modified-Date"),
            QFileInfo(path).lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8());
        // The injected reply is just "<ok/>", so the checksum can't come from the service. It is
        // the MD5 of the file content alone, without the multipart framing.
        QCOMPARE(info->getRemoteChecksum(),
            QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));
    }

    void authentication_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("plainAllowed");
        QTest::addColumn<bool>("answered");
        // `where` picks the address to call, `plainAllowed` is handed to setPlainHttpAllowed(),
        // and `answered` says whether the guarded document must arrive.
        QTest::newRow("service over https") << "api" << false << true;
        QTest::newRow("web site over https") << "web" << false << true;
        QTest::newRow("another host") << "other" << false << false;
        QTest::newRow("plain http refused") << "plain" << false << false;
        QTest::newRow("plain http for a test service") << "plain" << true << true;
        QTest::newRow("after log-out") << "logout" << false << false;
    }

    // Credentials go only to the configured hosts, over HTTPS unless plain HTTP was asked for; the digest given
    // is the one the service accepts.
    void authentication()
    {
        QFETCH(QString, where);
        QFETCH(bool, plainAllowed);
        QFETCH(bool, answered);

        // A service of its own whose guarded address exists on all three servers.
        DevService own;
        // Any call that gets past authentication receives this text, so reading "secret" proves
        // the credentials were accepted.
        auto guarded = [](const DevCall&) { return DevReply(200, "secret"); };
        for (DevRequest::Server server : { DevRequest::Api, DevRequest::Web, DevRequest::Alive })
            own.router().rest(server, "GET", QStringLiteral("/v1/guarded"), guarded);
        QVERIFY(own.start());
        own.trustInProcess();
        // The test gives the client new addresses but no new user, so this account has to match
        // the credentials the fixture's client already holds, the two blanks in the name included.
        own.addAccount(QStringLiteral("Ada  Lovelace"), ServiceFixture::password);
        client().setHost(own.baseUrl().toString());
        client().setWebAddress(own.webUrl().toString());

        QString url = own.baseUrl().toString() + QStringLiteral("guarded");
        if (where == QLatin1String("web")) {
            // The web address has no "v1/" of its own, unlike the base address, so it is added
            // here.
            url = own.webUrl().toString() + QStringLiteral("v1/guarded");
        } else if (where == QLatin1String("other")) {
            // base() is the fixture's service, which stopped being the client's host when
            // setHost() was called above.
            url = base() + QStringLiteral("folders/") + m_fixture->rootId(QStringLiteral("quilm"));
        } else if (where == QLatin1String("plain")) {
            // The plain address is made the configured host, so a refusal in these rows can only
            // come from the scheme, not from an unknown host.
            client().setHost(QStringLiteral("http://127.0.0.1:%1/v1/").arg(own.aliveUrl().port()));
            url = client().getHost() + QStringLiteral("guarded");
        } else if (where == QLatin1String("logout")) {
            client().logOut();
        }
        client().setPlainHttpAllowed(plainAllowed);

        // Sent as the transfers send it, with the URL unchanged (GET upgrades plain HTTP).
        QNetworkRequest request { QUrl(url) };
        QNetworkReply* reply = client().getNetworkAccessManager()->get(request);
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(20000));
        QCOMPARE(reply->error() == QNetworkReply::NoError, answered);
        // When the client withholds its credentials, the service's challenge stands and the reply
        // ends with this error. Checking the exact code keeps a connection or TLS failure from
        // passing as a refusal.
        if (!answered)
            QCOMPARE(reply->error(), QNetworkReply::AuthenticationRequiredError);
        else
            QVERIFY(reply->readAll() == "secret" || where == QLatin1String("other"));
        reply->deleteLater();
    }

    void speedLimit_data()
    {
        QTest::addColumn<qint64>("speed");
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<bool>("useDefault");
        QTest::addColumn<qint64>("stored");
        // Speeds are given in units of 1024 bytes per second and stored in bytes: 100 * 1024 =
        // 102400. With the default chosen, the 7 is ignored and 250 * 1024 = 256000 is stored.
        // Unlimited is a separate flag, so the number given is still kept.
        QTest::newRow("custom") << qint64(100) << false << false << qint64(102400);
        QTest::newRow("default wins") << qint64(7) << false << true << qint64(256000);
        QTest::newRow("unlimited") << qint64(100) << true << false << qint64(102400);
    }

    // The limit reaches uploads already running.
    void speedLimit()
    {
        QFETCH(qint64, speed);
        QFETCH(bool, unlimited);
        QFETCH(bool, useDefault);
        QFETCH(qint64, stored);
        auto* device = new ThrottledDevice(QStringLiteral("/nonexistent"), QStringLiteral("n"));
        VellumoRequest* request = client().soapRequest(QStringLiteral("upload"), QStringLiteral("<x/>"));
        // The device must be attached before the limit changes, because the test is about the
        // change reaching an upload that is already registered. The device is never opened, so its
        // path needn't exist.
        request->registerUploadData(device);
        client().setUploadSpeedLimit(speed, unlimited, useDefault);
        QCOMPARE(client().getUploadSpeedLimit(), stored);
        QCOMPARE(client().isUploadUnlimited(), unlimited);
        QCOMPARE(device->getMaxSpeed(), stored);
        QCOMPARE(device->isUnlimited(), unlimited);
        // The request is aborted first because the device was registered with it; the test still
        // owns the device and deletes it afterwards.
        client().abortRequest(request);
        delete device;
    }

    void lowDelay_data()
    {
        QTest::addColumn<bool>("reopened");
        QTest::newRow("first connection") << false;
        QTest::newRow("re-opened after the service closed it") << true;
    }

    // A small POST is written as two sends; with Nagle's algorithm on, its body waits for the service's delayed
    // acknowledgement of the header. Every connection, a re-opened one included, has it off before it sends.
    void lowDelay()
    {
        QFETCH(bool, reopened);
        const quint16 port = quint16(service().baseUrl().port());
        if (reopened) {
            service().inject(DevMatch::soap(QStringLiteral("login")),
                DevFault::replyWith(200, "<ok/>", { { "Connection", "close" } }));
            std::unique_ptr<VellumoRequest> first(
                client().soapRequest(QStringLiteral("login"), QStringLiteral("<x/>")));
            QVERIFY(m_fixture->dispatched(first.get()));
            // Waits until the client's old socket is gone. Otherwise the next call might not need
            // a new connection, or the old socket might be counted among those inspected below.
            QTRY_VERIFY(lowDelayTo(port).isEmpty());
        }
        // Holding the reply keeps the connection open while its socket option is read. The spy is
        // created before the call so that the signal can't be missed.
        service().inject(DevMatch::soap(QStringLiteral("moveFolder")), DevFault::held());
        QSignalSpy held(&service(), &DevService::requestHeld);
        std::unique_ptr<VellumoRequest> post(
            client().soapRequest(QStringLiteral("moveFolder"), QStringLiteral("<moveFolder/>")));
        QVERIFY(held.wait(20000));
        const QList<bool> connections = lowDelayTo(port);
        // An empty list contains no false, so without this check the next one would pass with
        // nothing inspected.
        QVERIFY(!connections.isEmpty());
        QVERIFY(!connections.contains(false));
        service().releaseAll();
        QVERIFY(m_fixture->dispatched(post.get()));
    }

    // An aborted request leaves the lists, is never reported, and a second abort does nothing.
    void abort()
    {
        // A null request is accepted and ignored.
        client().abortRequest(nullptr);
        service().inject(DevMatch::soap(QStringLiteral("login")), DevFault::held());
        SignalRecorder recorder(&client());
        // A QPointer, not a unique_ptr, because an aborted request deletes itself; the pointer
        // turns null when that happens.
        QPointer<VellumoRequest> request = client().soapRequest(QStringLiteral("login"), QStringLiteral("<login/>"));
        QSignalSpy held(&service(), &DevService::requestHeld);
        // The abort has to hit a call the service has already received, not one still waiting to
        // be sent.
        QVERIFY(held.wait(20000));
        request->abortRequest();
        QVERIFY(request->isAbort());
        // Repeated through both entry points, the request's own and the client's. The object still
        // exists here, since its deletion waits for the event loop.
        request->abortRequest();
        client().abortRequest(request);
        QVERIFY(!client().getRequests().contains(request));
        service().releaseAll();
        // Only now does the event loop run again, so the held reply and the deferred deletion can
        // both take place.
        QTRY_VERIFY(request.isNull());
        // A later call's reply is dispatched after anything the aborted one could still have delivered.
        service().inject(DevMatch::soap(QStringLiteral("moveFolder")), DevFault::replyWith(200, "<ok/>"));
        VellumoRequest* later = client().soapRequest(QStringLiteral("moveFolder"), QStringLiteral("<moveFolder/>"));
        QSignalSpy laterDone(later, qOverload<>(&VellumoRequest::success));
        QVERIFY(laterDone.wait(20000));
        // The recorder has listened to the client since before the first call, so an empty list
        // means that neither the abort nor the released reply was reported. The later call was
        // followed through its own signal and must leave no line either.
        QCOMPARE(recorder.lines(), QStringList());
        delete later;
    }
};

// Runs with a QCoreApplication, which supplies the event loop the waits need without requiring a
// display.
QTEST_GUILESS_MAIN(TestVellumoTransport)
#include "tst_vellumotransport.moc"
