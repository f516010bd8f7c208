/*
 * Runs a real development service and talks to it over HTTPS, checking both the raw replies and
 * what the application's own readers make of them. Each test gets a fresh service with one
 * account; it sets up state directly through the service's model, sends requests through a Client,
 * waits with finish(), then compares the reply with the model or with the service's request log.
 * Faults injected by rule let tests replace, delay, cut or hold a reply. The profile and folder
 * cache are process-wide singletons, so tests that fill them clear them again.
 */
#include "core/clouddrive.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "devservice/devservice.h"

#include <QAuthenticator>
#include <QDomDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

namespace {

// The envelope is split in two so that an operation's XML can be put between the halves.
// requestLog() rebuilds the same text to check that the logged body equals what was sent.
const QString soapEnvelopeStart
    = QStringLiteral("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                     "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>");
const QString soapEnvelopeEnd = QStringLiteral("</SOAP-ENV:Body></SOAP-ENV:Envelope>");

// A client as the application makes one: it answers every challenge with the user name and the HA1 digest,
// and trusts the service's authority for its own requests only.
class Client {
public:
    // The client keeps a reference to the service, so the service object has to outlive it. Tests
    // get this by declaring the client after the service, or by using the fixture's service, which
    // lasts until cleanup().
    Client(DevService& service, const QString& user, const QString& ha1)
        : m_service(service)
    {
        // The manager emits this signal when a reply asks for credentials. The HA1 digest goes in
        // the password's place, so the service must be able to check a login from the digest
        // alone. Both strings are captured by value because the signal comes long after the
        // constructor has returned.
        QObject::connect(
            &m_nam, &QNetworkAccessManager::authenticationRequired, [user, ha1](QNetworkReply*, QAuthenticator* auth) {
                auth->setUser(user);
                auth->setPassword(ha1);
            });
    }

    // Trust is set on the request, not on the manager, so a request built without this method gets
    // no trust from the client. The two header values are compared literally in requestLog(); a
    // change here needs the same change there.
    QNetworkRequest request(const QUrl& url) const
    {
        QNetworkRequest r(url);
        r.setSslConfiguration(m_service.sslConfiguration());
        r.setRawHeader("User-Agent", "Vellumo Sync 1.11.9 MAC");
        r.setRawHeader("X-Client-Id", "{0f8fad5b-d9cb-469f-a165-70867728950e}");
        return r;
    }

    // Every operation is posted to the same address, and the soapaction header names it. The
    // operation is inserted as it stands, so a caller must escape XML text itself, as
    // folderCalls() does when it writes the title a <1>.txt with &lt; and &gt;.
    std::unique_ptr<QNetworkReply> soap(const QString& action, const QString& operation)
    {
        QNetworkRequest r = request(m_service.baseUrl());
        r.setRawHeader("soapaction", action.toUtf8());
        r.setRawHeader("Content-Type", "text/xml; charset=utf-8");
        return std::unique_ptr<QNetworkReply>(
            m_nam.post(r, (soapEnvelopeStart + operation + soapEnvelopeEnd).toUtf8()));
    }

    // Addressed as the client's GET does it: the text upgraded to https and percent-encoded all but unreserved
    // characters, ":" and "/"; the query set apart.
    std::unique_ptr<QNetworkReply> get(const QString& path, const QString& query = QString())
    {
        // Text that starts with "http" is taken as a complete address, which lets a test pass an
        // entry's href straight in. Other text is appended to the base URL: "folders/5" ends up
        // under /v1/folders/5.
        QString text = path.startsWith(QLatin1String("http")) ? path : m_service.baseUrl().toString() + path;
        text.replace(QLatin1String("http://"), QLatin1String("https://"));
        // Encoding comes before parsing so that a "?" or "#" in a folder name becomes %3F or %23
        // and does not start a query or fragment. A "%" becomes %25, so the service decodes it
        // back to a plain percent sign. The result is pure ASCII, which makes fromLatin1 lossless.
        QUrl url(QString::fromLatin1(QUrl::toPercentEncoding(text, ":/")), QUrl::TolerantMode);
        // The query has to be added after the encoding; a "?" already in the text would have
        // become part of the path.
        if (!query.isEmpty())
            url.setQuery(query, QUrl::TolerantMode);
        return std::unique_ptr<QNetworkReply>(m_nam.get(request(url)));
    }

    // For requests the helpers don't build, such as the multipart upload in requestLog().
    // Credentials are still answered, but the caller has to start from request() to get the TLS
    // settings.
    QNetworkAccessManager& nam() { return m_nam; }

private:
    DevService& m_service;
    QNetworkAccessManager m_nam;
};

// Runs an event loop until the reply ends, and returns false after 20 seconds. The check for a
// finished reply comes first because its signal is not emitted a second time. True means only that
// the reply ended, so callers still check error() or the status.
bool finish(QNetworkReply* reply)
{
    if (!reply->isFinished()) {
        QSignalSpy spy(reply, &QNetworkReply::finished);
        if (!spy.wait(20000))
            return false;
    }
    return true;
}

// Gives 0 when no HTTP answer arrived, for example after a failed handshake, because the attribute
// is then missing.
int statusOf(QNetworkReply* reply) { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

// Finds the first match in document order below the document element, not the document element
// itself. The name includes its prefix, as in "os:totalResults", because the tests parse with
// namespace processing turned off. Without a match the result is a null element with empty text,
// so a comparison with an expected value fails instead of crashing.
QDomElement firstDescendant(const QDomDocument& doc, const QString& name)
{
    return doc.documentElement().elementsByTagName(name).item(0).toElement();
}

} // namespace

// The fixture's service, user name and account id belong together: the helpers combine them, so a
// test that replaces one has to renew the others, as login() does.
class TestDevService : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DevService> m_service;
    QString m_user;
    // The password itself isn't sent by the clients; it reaches the service through addAccount()
    // and the clients as part of the digest.
    QString m_password = QStringLiteral("analytical&engine");
    QString m_userId;

    // The digest as the application makes it; the service must accept it as it stands.
    QString ha1() const { return Utility::createHA1(m_user, m_password); }
    // Reads the service and user name at the moment of the call, so a test that changes either
    // must do so first. Tests with a service of their own build a Client directly.
    std::unique_ptr<Client> client() { return std::make_unique<Client>(*m_service, m_user, ha1()); }
    // The drive is dereferenced without a check, so the account must have one with this system
    // name. The tests use "quilm" and "lib", the two drives the login reply lists.
    QString rootId(const QString& sysname) const { return m_service->model().drive(m_userId, sysname)->rootFolderId; }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The account is added once the service has started. If the start fails, QVERIFY2 marks the
    // failure here and Qt Test skips the test function, so no test runs against a dead service.
    void init()
    {
        m_service = std::make_unique<DevService>();
        QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
        // The account is registered as "Ada  Lovelace", with capitals and two spaces, while the
        // clients log in and compute their digest as "ada lovelace". Logins succeed only if the
        // service brings names to this one form before it hashes and compares them.
        m_user = QStringLiteral("ada lovelace");
        m_userId = m_service->addAccount(QStringLiteral("Ada  Lovelace"), m_password);
    }

    // Ending the service after each test keeps its folders, log records and leftover fault rules
    // away from the next one.
    void cleanup() { m_service.reset(); }

    void login_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("rightDigest");
        QTest::addColumn<QString>("user");
        const QString plain = QStringLiteral("ada lovelace");
        // The name has letters outside ASCII, so the login works only when client and service turn
        // it into the same bytes, both for the digest and for the user name in the header.
        const QString accented = QStringLiteral("jürgen ßæ");
        QTest::newRow("digest, right HA1") << int(DevAuth::Digest) << true << plain;
        QTest::newRow("digest, wrong HA1") << int(DevAuth::Digest) << false << plain;
        QTest::newRow("digest, accented name") << int(DevAuth::Digest) << true << accented;
        QTest::newRow("basic, right HA1") << int(DevAuth::Basic) << true << plain;
        QTest::newRow("basic, wrong HA1") << int(DevAuth::Basic) << false << plain;
        QTest::newRow("basic, accented name") << int(DevAuth::Basic) << true << accented;
    }

    // The login reply carries the account's properties and both drives; a wrong digest is refused again and again.
    void login()
    {
        QFETCH(int, scheme);
        QFETCH(bool, rightDigest);
        QFETCH(QString, user);
        // Set before the account is added and before ha1() is called, since both read it. The
        // wrong-digest rows therefore differ from the right ones in the digest alone.
        m_user = user;
        // Replaces the service that init() started, because the authentication scheme is an option
        // of start(). The new service begins without accounts, so the user is added again and
        // m_userId renewed.
        m_service = std::make_unique<DevService>();
        DevService::Options options;
        options.authScheme = DevAuth::Scheme(scheme);
        QVERIFY(m_service->start(options));
        m_userId = m_service->addAccount(m_user, m_password);

        // The wrong digest has the right shape, 32 hexadecimal digits, so it is refused for its
        // value and not for its form.
        Client c(*m_service, m_user, rightDigest ? ha1() : QStringLiteral("0123456789abcdef0123456789abcdef"));
        auto reply = c.soap(QStringLiteral("login"), QStringLiteral("<login><client>Vellumo Sync</client></login>"));
        QVERIFY(finish(reply.get()));
        if (!rightDigest) {
            // The manager gives up once the credentials it is offered have been refused, so the
            // reply finishes with the last 401 instead of hanging.
            QCOMPARE(reply->error(), QNetworkReply::AuthenticationRequiredError);
            QCOMPARE(statusOf(reply.get()), 401);
            return;
        }
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QDomDocument doc;
        // With false, namespace processing stays off and element names keep their prefix. The
        // lookup of "pmd:loginResponse" below depends on that.
        QVERIFY(doc.setContent(reply->readAll(), false));
        const QDomElement login = firstDescendant(doc, QStringLiteral("pmd:loginResponse"));
        QVERIFY(!login.isNull());
        QCOMPARE(login.firstChildElement(QStringLiteral("userid")).text(), m_userId);
        const QDomNodeList drives = doc.elementsByTagName(QStringLiteral("drive"));
        QCOMPARE(drives.size(), 2);
        QCOMPARE(drives.item(0).firstChildElement(QStringLiteral("sysname")).text(), QStringLiteral("quilm"));
        QCOMPARE(drives.item(0).firstChildElement(QStringLiteral("system")).text(), QStringLiteral("home"));
        QCOMPARE(drives.item(0).firstChildElement(QStringLiteral("folderId")).text(), rootId(QStringLiteral("quilm")));
        QCOMPARE(drives.item(0).firstChildElement(QStringLiteral("ownerId")).text(), m_userId);
        QCOMPARE(drives.item(1).firstChildElement(QStringLiteral("sysname")).text(), QStringLiteral("lib"));
        // One call can leave several records, since the first attempt goes out without credentials
        // and is answered with 401. The last record is the one that was let in, hence 200 and the
        // user name.
        const auto logged = m_service->requests(DevMatch::soap(QStringLiteral("login")));
        QCOMPARE(logged.last().status, 200);
        QCOMPARE(logged.last().userName, m_user);
    }

    // The service's authority is trusted only where a request says so; without it the handshake fails.
    void certificateTrustedPerRequest()
    {
        // A manager of its own, without credentials or trust, shows what a request gets by
        // default. The request goes out first without the service's configuration and then with
        // it, so the configuration makes the difference.
        QNetworkAccessManager nam;
        QNetworkRequest r(m_service->baseUrl().resolved(QUrl(QStringLiteral("folders/1"))));
        std::unique_ptr<QNetworkReply> plain(nam.get(r));
        QVERIFY(finish(plain.get()));
        QCOMPARE(plain->error(), QNetworkReply::SslHandshakeFailedError);

        QVERIFY(QFile::exists(m_service->caCertificatePath()));
        // The same service is addressed as "localhost", so its certificate has to be valid for
        // that name as well.
        QUrl localhost = m_service->baseUrl();
        localhost.setHost(QStringLiteral("localhost"));
        r.setUrl(localhost);
        r.setSslConfiguration(m_service->sslConfiguration());
        std::unique_ptr<QNetworkReply> trusted(nam.get(r));
        QVERIFY(finish(trusted.get()));
        QCOMPARE(statusOf(trusted.get()), 401); // TLS passed; the service now asks for credentials

        // The alive address answers 200 to a request with neither the service's configuration nor
        // credentials, unlike the two requests above.
        std::unique_ptr<QNetworkReply> alive(nam.get(QNetworkRequest(m_service->aliveUrl())));
        QVERIFY(finish(alive.get()));
        QCOMPARE(statusOf(alive.get()), 200);
    }

    // Code under test that makes its own requests can trust the service process-wide (this process only).
    void trustInProcess()
    {
        // The default configuration belongs to the whole process, so its present value is kept to
        // be put back below.
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        m_service->trustInProcess();
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(m_service->baseUrl())));
        QVERIFY(finish(reply.get()));
        // Restored before the status is compared, because a failing QCOMPARE returns at once and
        // would leave the trust in place for later tests. The 401 shows that the handshake passed
        // and the request got as far as authentication.
        QSslConfiguration::setDefaultConfiguration(saved);
        QCOMPARE(statusOf(reply.get()), 401);
    }

    // A port in use makes the start fail instead of sharing the port.
    void portInUse()
    {
        DevService second;
        DevService::Options options;
        // Takes the port the fixture's service is listening on, so the clash is certain. The error
        // text must name the port.
        options.apiPort = quint16(m_service->baseUrl().port());
        QVERIFY(!second.start(options));
        QVERIFY(second.errorString().contains(QString::number(options.apiPort)));
    }

    // The tree, the sub-folder listing, the listing by path and a page of documents, in the shapes the client reads.
    void folderCalls()
    {
        DevModel& model = m_service->model();
        const QString root = rootId(QStringLiteral("quilm"));
        const QString docs = model.createFolder(root, QStringLiteral("Documents"));
        // One name gathers characters with a meaning in XML (&) and in addresses (?, %, + and #),
        // along with spaces and letters outside ASCII. It has to survive both the XML replies and
        // the path of a GET.
        const QString photos = model.createFolder(docs, QStringLiteral("Photos & Films? 100% +#1 Über 日本"));
        const QString linked = model.createFolder(docs, QStringLiteral("Linked"));
        model.createFolder(linked, QStringLiteral("Hidden below the link"));
        // The linked folder was given a child first. When the reply shows the link without
        // children, that is due to the link flag and not to an empty folder.
        model.setFolderLink(linked, true);
        // b.jpg is added first but published in 2024, after the 2023 document added next.
        // Insertion order and publication order thus differ, and the paged query below can tell
        // them apart.
        const QString a = model.addDocument(
            photos, QStringLiteral("b.jpg"), "bbb", QDateTime(QDate(2024, 1, 2), QTime(10, 0), Qt::UTC));
        model.addDocument(
            photos, QStringLiteral("a <1>.txt"), "hello", QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9), Qt::UTC));
        auto c = client();

        // getFolderXML: the first-child walk reaches the requested folder; a link's sub-tree is left out.
        auto tree = c->soap(QStringLiteral("getFolderXML"),
            QStringLiteral("<getFolderXML><folder id=\"%1\"/></getFolderXML>").arg(root));
        QVERIFY(finish(tree.get()));
        QDomDocument doc;
        QVERIFY(doc.setContent(tree->readAll(), false));
        QDomElement e = doc.documentElement();
        // Steps down through first children past the envelope and response elements until a folder
        // element appears. If there is none, e becomes null and the id comparison after the loop
        // fails.
        while (!e.isNull() && !e.tagName().contains(QLatin1String("fs:folder")))
            e = e.firstChildElement();
        QCOMPARE(e.attribute(QStringLiteral("id")), root);
        const QDomElement documents = e.firstChildElement(QStringLiteral("fs:folder"));
        QCOMPARE(documents.attribute(QStringLiteral("name")), QStringLiteral("Documents"));
        // Linked was created after the photo folder, so it is the last child of Documents.
        const QDomElement linkElement = documents.lastChildElement(QStringLiteral("fs:folder"));
        QCOMPARE(linkElement.attribute(QStringLiteral("link")), QStringLiteral("true"));
        QVERIFY(!linkElement.hasChildNodes());

        // folderpath: each path part is the first child of the one before; the last one lists its sub-folders.
        auto byPath = c->get(QStringLiteral("folderpath/%1/Documents/Photos & Films? 100% +#1 Über 日本").arg(root));
        QVERIFY(finish(byPath.get()));
        QCOMPARE(byPath->error(), QNetworkReply::NoError);
        QVERIFY(doc.setContent(byPath->readAll(), false));
        e = doc.documentElement();
        // Each step takes the first child whatever it is, so a sibling listed before the wanted
        // folder would fail the name check. After two steps e stands on the photo folder.
        for (const QString& part :
            { QStringLiteral("Documents"), QStringLiteral("Photos & Films? 100% +#1 Über 日本") }) {
            e = e.firstChild().toElement();
            QCOMPARE(e.attribute(QStringLiteral("name")), part);
        }
        QCOMPARE(e.attribute(QStringLiteral("id")), photos);
        // The log also keeps the target as it came over the wire, before decoding, so the encoding
        // can be checked and not just its result.
        const QByteArray sentTarget
            = m_service->requests(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folderpath/*")))
                  .last()
                  .request.target;
        // The part "? 100% +#1" must arrive as %3F, %20, 100, %25, %20, %2B, %23, 1. A bare "+"
        // could be read as a space, and a bare "#" would have cut the path off.
        QVERIFY2(sentTarget.contains("%3F%20100%25%20%2B%231"), sentTarget.constData());
        auto missing = c->get(QStringLiteral("folderpath/%1/Documents/Nothing").arg(root));
        QVERIFY(finish(missing.get()));
        QCOMPARE(missing->error(), QNetworkReply::ContentNotFoundError);

        // folders/ID: the document element is the folder, its direct children its sub-folders.
        auto listing = c->get(QStringLiteral("folders/%1").arg(docs));
        QVERIFY(finish(listing.get()));
        QVERIFY(doc.setContent(listing->readAll(), false));
        QCOMPARE(doc.documentElement().attribute(QStringLiteral("id")), docs);
        // The search goes through all levels, so the count of 2 also shows that the folder below
        // the link is not listed. It would have been the third.
        QCOMPARE(doc.documentElement().elementsByTagName(QStringLiteral("fs:folder")).size(), 2);

        // queryFolder: paging values and the entries in publication order, with every value the client reads.
        auto page = c->soap(QStringLiteral("queryFolder"),
            QStringLiteral("<queryFolder><folder id=\"%1\"/><query/><filter/><order>published</order><count>1</count>"
                           "<offset>1</offset><ascending>true</ascending></queryFolder>")
                .arg(photos));
        QVERIFY(finish(page.get()));
        QVERIFY(doc.setContent(page->readAll(), false));
        // The total counts both documents in the folder, while the page holds one. The start index
        // counts from zero: offset 1 in ascending order skips the 2023 document and leaves b.jpg.
        QCOMPARE(firstDescendant(doc, QStringLiteral("os:totalResults")).text(), QStringLiteral("2"));
        QCOMPARE(firstDescendant(doc, QStringLiteral("os:itemsPerPage")).text(), QStringLiteral("1"));
        QCOMPARE(firstDescendant(doc, QStringLiteral("os:startIndex")).text(), QStringLiteral("1"));
        const QDomNodeList entries = doc.elementsByTagName(QStringLiteral("atom:entry"));
        QCOMPARE(entries.size(), 1);
        const QDomElement entry = entries.item(0).toElement();
        QCOMPARE(entry.firstChildElement(QStringLiteral("atom:title")).text(), QStringLiteral("b.jpg"));
        QCOMPARE(
            entry.firstChildElement(QStringLiteral("atom:published")).text(), QStringLiteral("2024-01-02T10:00:00Z"));
        QCOMPARE(entry.firstChildElement(QStringLiteral("dc:folder")).text(), photos);
        QCOMPARE(entry.firstChildElement(QStringLiteral("dc:document")).text(), a);
        QCOMPARE(entry.firstChildElement(QStringLiteral("dc:nrStreams")).text(), QStringLiteral("1"));
        QCOMPARE(entry.firstChildElement(QStringLiteral("dc:md5")).text(),
            QString::fromLatin1(QCryptographicHash::hash("bbb", QCryptographicHash::Md5).toHex()));
        const QDomElement link = entry.firstChildElement(QStringLiteral("atom:link"));
        // The length is the size in bytes, 3 for "bbb", and the checksum above is the MD5 of those
        // same bytes.
        QCOMPARE(link.attribute(QStringLiteral("length")), QStringLiteral("3"));

        // The device-name check's form: a title query, no offset, title order.
        auto named = c->soap(QStringLiteral("queryFolder"),
            QStringLiteral("<queryFolder><folder id=\"%1\"/><query>title:'a &lt;1&gt;.txt'</query><filter/>"
                           "<order>title</order><count>1000</count><ascending>false</ascending></queryFolder>")
                .arg(photos));
        // The title must match as a whole, so b.jpg is left out and the total is 1, although up to
        // 1000 entries were asked for.
        QVERIFY(finish(named.get()));
        QDomDocument namedDoc;
        QVERIFY(namedDoc.setContent(named->readAll(), false));
        QCOMPARE(firstDescendant(namedDoc, QStringLiteral("os:totalResults")).text(), QStringLiteral("1"));
        QCOMPARE(namedDoc.elementsByTagName(QStringLiteral("atom:title")).item(0).toElement().text(),
            QStringLiteral("a <1>.txt"));

        // The entry's address serves the document's bytes.
        auto bytes = c->get(link.attribute(QStringLiteral("href")));
        QVERIFY(finish(bytes.get()));
        QCOMPARE(bytes->readAll(), QByteArray("bbb"));

        // Another account's folders are not found.
        m_service->addAccount(QStringLiteral("grace"), QStringLiteral("cobol"));
        // The second account logs in with its own valid digest, so the refusal below is about the
        // folder and not the login. It is answered as not found, the same as a folder that doesn't
        // exist.
        Client grace(
            *m_service, QStringLiteral("grace"), m_service->ha1(QStringLiteral("grace"), QStringLiteral("cobol")));
        auto foreign = grace.get(QStringLiteral("folders/%1").arg(docs));
        QVERIFY(finish(foreign.get()));
        QCOMPARE(foreign->error(), QNetworkReply::ContentNotFoundError);
    }

    // The application's own readers rebuild the model's tree from the getFolderXML reply, and path resolution
    // finds every folder under its path.
    void folderTreeReadByClient()
    {
        // An HA1 digest is computed over user name, realm and password. If the two sides used
        // different realms, each digest made by the application would be refused, whatever the
        // password.
        QCOMPARE(m_service->realm(), Utility::getDefaultRealm());
        DevModel& model = m_service->model();
        const QString root = rootId(QStringLiteral("quilm"));
        const QString docs = model.createFolder(root, QStringLiteral("Documents"));
        model.createFolder(docs, QStringLiteral("Photos"));
        const QString music = model.createFolder(docs, QStringLiteral("Music"));
        model.createFolder(music, QStringLiteral("Live <2024>"));
        const QString linked = model.createFolder(root, QStringLiteral("Linked"));
        model.createFolder(linked, QStringLiteral("Behind the link"));
        model.setFolderLink(linked, true);

        auto c = client();
        auto reply = c->soap(QStringLiteral("getFolderXML"),
            QStringLiteral("<getFolderXML><folder id=\"%1\"/></getFolderXML>").arg(root));
        QVERIFY(finish(reply.get()));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QDomDocument doc;
        QVERIFY(doc.setContent(reply->readAll(), false));
        QDomElement e = doc.documentElement();
        while (!e.isNull() && !e.tagName().contains(QLatin1String("fs:folder")))
            e = e.firstChildElement();

        // Built the way the client builds trees: fromXML per "fs:folder" element, linked both ways by the caller.
        std::function<CloudFolder*(const QDomElement&, CloudFolder*)> build
            = [&](const QDomElement& el, CloudFolder* parent) {
                  CloudFolder* f = CloudFolder::fromXML(QStringLiteral("quilm"), el, parent);
                  for (QDomElement ch = el.firstChildElement(); !ch.isNull(); ch = ch.nextSiblingElement()) {
                      if (ch.tagName() == QLatin1String("fs:folder"))
                          f->appendChild(build(ch, f));
                  }
                  return f;
              };
        std::unique_ptr<CloudFolder> tree(build(e, nullptr));
        // Every node matches the model: id, name, children in order; a link is marked and its sub-tree left out.
        std::function<void(CloudFolder*)> compare = [&](CloudFolder* f) {
            const auto m = model.folder(f->getId());
            QVERIFY(m.has_value());
            QCOMPARE(f->getName(), m->name);
            QCOMPARE(f->getType(), QStringLiteral("folder"));
            QCOMPARE(f->isLink(), m->link);
            // For a link the comparison stops here: the model still has the child below it, the
            // reply does not, so comparing child counts would fail. The root is exempt because the
            // folder that was asked for is listed in full.
            if (f != tree.get() && m->link) {
                QCOMPARE(f->getChildCount(), 0);
                return;
            }
            // Comparing counts first keeps childIds.at(i) in range. The ids are then compared
            // position by position, so a changed order fails as well.
            QCOMPARE(f->getChildCount(), m->childIds.size());
            for (int i = 0; i < f->getChildCount(); ++i) {
                QCOMPARE(f->getChild(i)->getId(), m->childIds.at(i));
                compare(f->getChild(i));
            }
        };
        compare(tree.get());
        // The path starts with the drive's system name and leaves out the root folder. The angle
        // brackets, escaped in the XML, are plain again in the name.
        QCOMPARE(tree->getChildByName(QStringLiteral("Documents"))
                     ->getChildByName(QStringLiteral("Music"))
                     ->getChild(0)
                     ->getPath(),
            QStringLiteral("quilm://Documents/Music/Live <2024>"));
        tree->clearAll();

        // The cache is one object for the whole process. It is filled from the same reply and
        // cleared at the end, so that no folders of this service remain when the next one starts.
        CloudFolderCache* cache = CloudFolderCache::getInstance();
        QVERIFY(cache->cacheFolders(QStringLiteral("quilm"), doc.documentElement()) != nullptr);
        QCOMPARE(cache->getFolder(QStringLiteral("quilm://Documents/Music"))->getId(), music);
        QCOMPARE(cache->getFolder(QStringLiteral("quilm://Linked"))->getId(), linked);
        // The reply stops at the link, so the cache has nothing to find at this path, though the
        // model has the folder.
        QVERIFY(!cache->getFolder(QStringLiteral("quilm://Linked/Behind the link")));
        cache->clear();
    }

    // The application's profile reader takes the login reply's properties and drives, and a drive-info reply
    // asked for by drive id updates that drive.
    void loginReadByClient()
    {
        // The details hold "&" and "<", so they come back intact only if the service escapes them
        // and the reader unescapes them.
        DevModel& model = m_service->model();
        model.setAccountDetails(m_userId, QStringLiteral("Ada & Co"), QStringLiteral("Lovelace <AL>"),
            QStringLiteral("ada@example.invalid"));
        model.setDriveWriteLocked(m_userId, QStringLiteral("quilm"), true);
        model.setDriveQuota(m_userId, QStringLiteral("quilm"), 5000);
        // One byte over the quota of 5000, which is why isFull() is expected to be true further
        // down.
        model.setDriveCurrentSize(m_userId, QStringLiteral("quilm"), 5001);
        model.setDriveMaxFileSize(m_userId, QStringLiteral("quilm"), 157286400);
        // These are copies taken after the settings above. The id, name and root folder stay valid
        // for the rest of the test; the quota and the lock in them go stale when the model changes
        // below.
        const DevModel::Drive quilm = *model.drive(m_userId, QStringLiteral("quilm"));
        const DevModel::Drive lib = *model.drive(m_userId, QStringLiteral("lib"));
        auto c = client();
        auto reply = c->soap(QStringLiteral("login"), QStringLiteral("<login><client>Vellumo Sync</client></login>"));
        QVERIFY(finish(reply.get()));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QByteArray body = reply->readAll();

        // The profile is a process-wide singleton. It is cleared first so that the count of two
        // drives comes from this reply alone, and again at the end of the test.
        CloudProfile* profile = CloudProfile::getInstance();
        profile->clear();
        profile->parseLoginResponse(&body);
        QCOMPARE(profile->getProperty(CloudProfile::userid), m_userId);
        QCOMPARE(profile->getProperty(QStringLiteral("firstname")), QStringLiteral("Ada & Co"));
        QCOMPARE(profile->getProperty(QStringLiteral("lastname")), QStringLiteral("Lovelace <AL>"));
        QCOMPARE(profile->getDrives().size(), 2);
        CloudDrive* main = profile->getDriveByName(QStringLiteral("quilm"));
        QVERIFY(main);
        // The home drive must be the very same object as the one found by name, not a second copy.
        QCOMPARE(profile->getHomeDrive(), main);
        QCOMPARE(main->getId(), quilm.id);
        QCOMPARE(main->getOwnerId(), m_userId);
        QCOMPARE(main->getFolderId(), quilm.rootFolderId);
        QCOMPARE(main->getName(), quilm.name);
        QCOMPARE(main->getQuotaLimit(), qint64(5000));
        QCOMPARE(main->getCurrentSize(), qint64(5001));
        QVERIFY(main->isFull());
        QVERIFY(main->isWriteLocked());
        QVERIFY(!main->isReadLocked());
        QCOMPARE(main->getUploadSizeLimit(), qint64(157286400));
        QVERIFY(main->getCreated().isValid());
        CloudDrive* library = profile->getDriveByName(QStringLiteral("lib"));
        QVERIFY(library);
        QCOMPARE(library->getFolderId(), lib.rootFolderId);
        QVERIFY(!library->isWriteLocked());

        // The client names the drive by its id and reads the reply for the drive it names (or, unnamed, by the
        // reply's system name).
        model.setDriveQuota(m_userId, QStringLiteral("quilm"), 90000);
        model.setDriveWriteLocked(m_userId, QStringLiteral("quilm"), false);
        // The first round names the drive for the reader. The second passes no name, so the reader
        // has to take it from the reply. Both must update the existing drive and leave the number
        // of drives at two.
        for (const QString& sysname : { QStringLiteral("quilm"), QString() }) {
            auto info = c->soap(QStringLiteral("getDriveInfo"),
                QStringLiteral("<getDriveInfo><drive id=\"%1\"/></getDriveInfo>").arg(quilm.id));
            QVERIFY(finish(info.get()));
            QCOMPARE(info->error(), QNetworkReply::NoError);
            body = info->readAll();
            // Reset before each parse, so that the 90000 has to come from this reply. In the
            // second round the value left by the first would otherwise hide a reader that did
            // nothing. With 5001 bytes used, the drive is then no longer full.
            main->setQuotaLimit(0);
            profile->parseDriveInfoResponse(&body, sysname);
            QCOMPARE(profile->getDrives().size(), 2);
            QCOMPARE(main->getQuotaLimit(), qint64(90000));
            QVERIFY(!main->isWriteLocked());
            QVERIFY(!main->isFull());
        }
        profile->clear();
    }

    // Every page of a listing, paged the way the client pages, read back by the application's document reader:
    // each document once, with the values the model holds; a document of several streams downloads whole.
    void listingReadByClient()
    {
        DevModel& model = m_service->model();
        const QString folder = model.createFolder(rootId(QStringLiteral("quilm")), QStringLiteral("Reports"));
        // The documents are published one second apart, which makes the publication order certain.
        // The first also gets a separate update time, so a reader that mixed up the two times
        // would fail.
        const QDateTime t0(QDate(2024, 3, 1), QTime(8, 15), Qt::UTC);
        QStringList ids;
        ids << model.addDocument(folder, QStringLiteral("plain.txt"), "plain", t0, t0.addSecs(60), "text/plain");
        // The suffix is part of the stored name. The reader is expected to strip it and mark the
        // document as encrypted, while the size stays the stored 528 bytes.
        ids << model.addDocument(folder, QStringLiteral("report.pdf.cse"), QByteArray(528, 'c'), t0.addSecs(1));
        ids << model.addDocument(folder, QStringLiteral("a & <b>.txt"), "x", t0.addSecs(2));
        ids << model.addDocument(folder, QStringLiteral("appended.log"), "first", t0.addSecs(3));
        ids << model.addDocument(folder, QStringLiteral("times.txt"), "t", t0.addSecs(4));
        // The stored content becomes 5 + 7 = 12 bytes in two streams, the values checked after the
        // listing is read.
        QVERIFY(model.appendStream(ids[3], " second"));
        // As an upload sends them: the client's local clock.
        QVERIFY(model.setDocumentClientTimes(
            ids[4], QStringLiteral("2023-12-24 18:30:05"), QStringLiteral("2023-12-25 07:00:00")));

        auto c = client();
        // Owns the documents read, keyed by id. emplace reports an id that is already there, so a
        // document appearing on two pages fails the test.
        std::map<QString, std::unique_ptr<CloudFileInfo>> read;
        int start = 0;
        const int perPage = 2;
        int total = -1;
        // The total is unknown until the first reply, so -1 lets the first round in. With five
        // documents and two per page the requests start at 0, 2 and 4, and the third page brings
        // the single one left.
        while (total < 0 || start < total) {
            auto page = c->soap(QStringLiteral("queryFolder"),
                QStringLiteral("<queryFolder><folder id=\"%1\"/><query/><filter/><order>published</order><count>%2"
                               "</count><offset>%3</offset><ascending>true</ascending></queryFolder>")
                    .arg(folder)
                    .arg(perPage)
                    .arg(start));
            QVERIFY(finish(page.get()));
            QCOMPARE(page->error(), QNetworkReply::NoError);
            QDomDocument doc;
            QVERIFY(doc.setContent(page->readAll(), false));
            total = firstDescendant(doc, QStringLiteral("os:totalResults")).text().toInt();
            QCOMPARE(firstDescendant(doc, QStringLiteral("os:startIndex")).text().toInt(), start);
            const QDomNodeList entries = doc.documentElement().elementsByTagName(QStringLiteral("atom:entry"));
            for (int i = 0; i < entries.size(); ++i) {
                std::unique_ptr<CloudFileInfo> f(CloudFileInfo::fromXML(entries.item(i).toElement()));
                // The id is copied out before the object is moved into the map, so the key doesn't
                // depend on an object that is being given away.
                const QString id = f->getId();
                QVERIFY(read.emplace(id, std::move(f)).second);
            }
            // The next start comes from the page size in the reply, not from perPage, as the
            // service may report another number than was asked for. A reported 0 would keep the
            // loop on the same page.
            start += firstDescendant(doc, QStringLiteral("os:itemsPerPage")).text().toInt();
        }
        QCOMPARE(total, ids.size());
        QCOMPARE(int(read.size()), ids.size());

        for (const QString& id : ids) {
            const DevModel::Document d = *model.document(id);
            QVERIFY(read.count(id));
            const CloudFileInfo* f = read.at(id).get();
            QCOMPARE(f->getFolderId(), folder);
            QCOMPARE(f->getSize(), d.size);
            QCOMPARE(f->getRemoteChecksum(), d.md5);
            QCOMPARE(f->getStreamCount(), qint64(d.streams.size()));
            QCOMPARE(f->getMime(), d.mime);
            // The address in the listing points to stream "1", the document's first part. Further
            // streams have to be asked for separately.
            QVERIFY(f->getHref().endsWith(QStringLiteral("documents/%1/%2/1").arg(folder, id)));
            // The document with client times is left out here, because its times are read as local
            // time. They are checked separately below.
            if (id != ids[4]) {
                QCOMPARE(f->getPublished(), d.published);
                QCOMPARE(f->getUpdated(), d.updated);
            }
        }
        QCOMPARE(read.at(ids[0])->getName(), QStringLiteral("plain.txt"));
        QCOMPARE(read.at(ids[0])->getMime(), QStringLiteral("text/plain"));
        QCOMPARE(read.at(ids[1])->getName(), QStringLiteral("report.pdf"));
        QVERIFY(read.at(ids[1])->isEncrypt());
        QCOMPARE(read.at(ids[2])->getName(), QStringLiteral("a & <b>.txt"));
        QCOMPARE(read.at(ids[3])->getStreamCount(), qint64(2));
        QCOMPARE(read.at(ids[3])->getSize(), qint64(12));
        QCOMPARE(read.at(ids[4])->getPublished(), QDateTime(QDate(2023, 12, 24), QTime(18, 30, 5), Qt::LocalTime));
        QCOMPARE(read.at(ids[4])->getUpdated(), QDateTime(QDate(2023, 12, 25), QTime(7, 0), Qt::LocalTime));

        // A document of several streams is fetched as the download does it: the appended streams' ids first,
        // then stream "1" and each listed one, back to back, giving the listed size and checksum.
        auto streams = c->soap(QStringLiteral("getAppendStreams"),
            QStringLiteral("<getAppendStreams><folder id=\"%1\" /><document id=\"%2\" /></getAppendStreams>")
                .arg(folder, ids[3]));
        QVERIFY(finish(streams.get()));
        QCOMPARE(streams->error(), QNetworkReply::NoError);
        QDomDocument streamDoc;
        QVERIFY(streamDoc.setContent(streams->readAll(), false));
        // The reply lists just the appended streams, so the first one is put in by hand. Download
        // order matters, since the parts are joined in the order of this list.
        QStringList streamIds { QStringLiteral("1") };
        const QDomNodeList streamEntries = streamDoc.elementsByTagName(QStringLiteral("atom:entry"));
        for (int i = 0; i < streamEntries.size(); ++i) {
            for (QDomNode n = streamEntries.item(i).firstChild(); !n.isNull(); n = n.nextSibling()) {
                if (n.nodeName() == QLatin1String("dc:stream"))
                    streamIds << n.toElement().text();
            }
        }
        QCOMPARE(streamIds, QStringList({ QStringLiteral("1"), QStringLiteral("2") }));
        QByteArray whole;
        for (const QString& stream : streamIds) {
            auto part = c->get(QStringLiteral("documents/%1/%2/%3").arg(folder, ids[3], stream));
            QVERIFY(finish(part.get()));
            QCOMPARE(part->error(), QNetworkReply::NoError);
            whole += part->readAll();
        }
        // The size and checksum in the listing cover all the streams joined together. A download
        // of stream "1" alone would give 5 of the 12 bytes and another checksum.
        QCOMPARE(whole, QByteArray("first second"));
        QCOMPARE(qint64(whole.size()), read.at(ids[3])->getSize());
        QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(whole, QCryptographicHash::Md5).toHex()),
            read.at(ids[3])->getRemoteChecksum());
    }

    // An injected status, header and body arrive exactly as given, for the given number of calls only.
    void injectedReply()
    {
        const QByteArray body = "<response><error code=\"403\" description=\"locked\">locked</error></response>";
        // The last argument limits the rule to one call. The same operation sent again below
        // therefore gets the service's normal answer.
        const int rule = m_service->inject(DevMatch::soap(QStringLiteral("getDriveInfo")),
            DevFault::replyWith(403, body, { { "X-Error-Code", "7101" } }, "application/xml"), 1);
        auto c = client();
        // The drive is named by its system name here; loginReadByClient() names it by its id. The
        // service has to accept both.
        const QString op = QStringLiteral("<getDriveInfo><drive id=\"quilm\"/></getDriveInfo>");
        auto refused = c->soap(QStringLiteral("getDriveInfo"), op);
        QVERIFY(finish(refused.get()));
        QCOMPARE(refused->error(), QNetworkReply::ContentAccessDenied);
        QCOMPARE(statusOf(refused.get()), 403);
        QCOMPARE(refused->rawHeader("X-Error-Code"), QByteArray("7101"));
        QCOMPARE(refused->readAll(), body);
        // A replaced reply is sent at once, so nothing may be waiting for a release. The log must
        // hold the injected 403 too, not the status the call would have had.
        QCOMPARE(m_service->heldRequests().size(), 0);
        QCOMPARE(m_service->requests(DevMatch::soap(QStringLiteral("getDriveInfo"))).last().status, 403);

        auto normal = c->soap(QStringLiteral("getDriveInfo"), op);
        QVERIFY(finish(normal.get()));
        QCOMPARE(normal->error(), QNetworkReply::NoError);
        QVERIFY(normal->readAll().contains("<sysname>quilm</sysname>"));
        m_service->removeFault(rule);
    }

    // A held request stays open until the test releases it, with the call's own answer or a given one.
    void heldReply()
    {
        // The rule covers two requests, one for each half of the test: the first is released with
        // its own answer, the second with a given one.
        m_service->inject(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folders/*")), DevFault::held(), 2);
        // The spy is created before the request is sent, so the signal can't be missed.
        QSignalSpy held(m_service.get(), &DevService::requestHeld);
        auto c = client();
        auto first = c->get(QStringLiteral("folders/%1").arg(rootId(QStringLiteral("lib"))));
        QVERIFY(held.wait(20000));
        // The signal's first argument is the id that release() needs. Taking the entry out of the
        // spy leaves it empty for the second request.
        const int id = held.takeFirst().at(0).toInt();
        QCOMPARE(m_service->heldRequests(), QList<int> { id });
        QVERIFY(!first->isFinished());
        QVERIFY(m_service->release(id));
        QVERIFY(finish(first.get()));
        QCOMPARE(first->error(), QNetworkReply::NoError);
        QVERIFY(first->readAll().contains("name=\"Devices\""));

        auto second = c->get(QStringLiteral("folders/%1").arg(rootId(QStringLiteral("lib"))));
        QVERIFY(held.wait(20000));
        // The reply passed to release() is sent in place of the folder listing, so the client sees
        // 503 and exactly this body.
        QVERIFY(m_service->release(held.takeFirst().at(0).toInt(), DevReply(503, "later")));
        QVERIFY(finish(second.get()));
        QCOMPARE(second->error(), QNetworkReply::ServiceUnavailableError);
        QCOMPARE(second->readAll(), QByteArray("later"));
        QVERIFY(m_service->heldRequests().isEmpty());
    }

    // Stopping the service ends a held request instead of waiting for a release.
    void stopEndsHeldRequest()
    {
        m_service->inject(DevMatch::soap(QStringLiteral("login")), DevFault::held(), 1);
        QSignalSpy held(m_service.get(), &DevService::requestHeld);
        auto c = client();
        auto reply = c->soap(QStringLiteral("login"), QStringLiteral("<login><client>Vellumo Sync</client></login>"));
        QVERIFY(held.wait(20000));
        // No release is given. The stop has to end the open request itself, and the client must
        // see an error and not a normal answer. The service object stays alive until cleanup(), so
        // the client's reference remains valid.
        m_service->stop();
        QVERIFY(finish(reply.get()));
        QVERIFY(reply->error() != QNetworkReply::NoError);
    }

    void shapedBody_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("dropped midway") << 0;
        QTest::newRow("slow") << 1;
        QTest::newRow("latency") << 2;
    }

    // A body dropped midway fails the download as a closed connection; a slow or late body arrives whole.
    void shapedBody()
    {
        QFETCH(int, kind);
        const QByteArray content(100000, 'x');
        const QString folder = m_service->model().createFolder(rootId(QStringLiteral("quilm")), QStringLiteral("F"));
        const QString doc = m_service->model().addDocument(folder, QStringLiteral("big.bin"), content);
        // Kind 0 cuts the body after 1000 of its 100000 bytes, kind 1 sends it in steps, and kind
        // 2 delays it by 200 ms.
        const DevFault fault = kind == 0 ? DevFault::dropAfter(1000)
            : kind == 1                  ? DevFault::slow(20000, 20)
                                         : DevFault::latency(200);
        m_service->inject(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*")), fault, 1);
        auto c = client();
        // Started before the request is sent, so the measured time can't be shorter than the
        // injected delay.
        QElapsedTimer timer;
        timer.start();
        auto reply = c->get(QStringLiteral("documents/%1/%2/1").arg(folder, doc));
        QVERIFY(finish(reply.get()));
        // A cut body has nothing whole to compare, so this case ends with the error check.
        if (kind == 0) {
            QCOMPARE(reply->error(), QNetworkReply::RemoteHostClosedError);
            return;
        }
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), content);
        // 100000 bytes in steps of 20000 make five pieces with four pauses of 20 ms between them,
        // hence 80. Only a lower bound is checked, because a busy machine may take longer.
        QVERIFY(timer.elapsed() >= (kind == 1 ? 80 : 200));
    }

    // The log holds what the client sent: method, decoded path, raw query, headers and body.
    void requestLog()
    {
        QSignalSpy received(m_service.get(), &DevService::requestReceived);
        auto c = client();
        auto get = c->get(
            QStringLiteral("folders/%1/").arg(rootId(QStringLiteral("lib"))), QStringLiteral("extended=true&count=5"));
        QVERIFY(finish(get.get()));
        const QString op = QStringLiteral("<getDriveInfo><drive id=\"lib\"/></getDriveInfo>");
        auto post = c->soap(QStringLiteral("getDriveInfo"), op);
        QVERIFY(finish(post.get()));
        // The signals may still be queued when the replies have finished, so this keeps processing
        // events until they arrive. At least two are expected, as a challenged call counts more
        // than once.
        QTRY_VERIFY(received.size() >= 2);

        const auto gets = m_service->requests(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folders/*")));
        QVERIFY(!gets.isEmpty());
        // The reference points into the list held in gets, so that list has to stay in scope while
        // g is used.
        const DevRequestLog::Record& g = gets.last();
        QCOMPARE(g.request.method, QByteArray("GET"));
        QCOMPARE(g.request.path, QStringLiteral("/v1/folders/%1/").arg(rootId(QStringLiteral("lib"))));
        QCOMPARE(g.request.query, QByteArray("extended=true&count=5"));
        // The header was sent as "User-Agent" and is asked for in lower case, which checks that
        // names are compared without regard to case.
        QCOMPARE(g.request.header("user-agent"), QByteArray("Vellumo Sync 1.11.9 MAC"));
        QCOMPARE(g.request.header("X-Client-Id"), QByteArray("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
        QCOMPARE(g.status, 200);

        const auto posts = m_service->requests(DevMatch::soap(QStringLiteral("getDriveInfo")));
        const DevRequestLog::Record& p = posts.last();
        QCOMPARE(p.request.method, QByteArray("POST"));
        QCOMPARE(p.request.path, QStringLiteral("/v1/"));
        QCOMPARE(p.request.header("Content-Type"), QByteArray("text/xml; charset=utf-8"));
        // The full envelope is expected, so the text added around the operation is logged as well.
        // The record can also be fetched on its own by its id, as checked next.
        QCOMPARE(p.request.body, (soapEnvelopeStart + op + soapEnvelopeEnd).toUtf8());
        QVERIFY(m_service->request(p.id).has_value());

        // A multipart body is kept byte for byte.
        const QByteArray multipart = "--7d44e178b0434\r\nContent-Disposition: form-data; name=\"Filedata\"; "
                                     "filename=\"a.txt\"\r\nContent-Type: application/octet-stream\r\n\r\nabc\r\n"
                                     "--7d44e178b0434--\r\n";
        QNetworkRequest r = c->request(m_service->baseUrl().resolved(QUrl(QStringLiteral("documents/1/"))));
        r.setRawHeader("Content-Type", "multipart/form-data; boundary=7d44e178b0434");
        std::unique_ptr<QNetworkReply> upload(c->nam().post(r, multipart));
        // How the upload ends isn't checked, just that its bytes and boundary were logged
        // unchanged. Folder "1" need not accept the document.
        QVERIFY(finish(upload.get()));
        const auto uploads
            = m_service->requests(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/documents/1/")));
        QCOMPARE(uploads.last().request.body, multipart);
        QCOMPARE(
            uploads.last().request.header("Content-Type"), QByteArray("multipart/form-data; boundary=7d44e178b0434"));

        m_service->clearRequests();
        QCOMPARE(m_service->requests().size(), 0);

        // A bounded log keeps the newest records.
        DevService bounded;
        DevService::Options options;
        // Three probes numbered 0, 1 and 2 go to a log with room for two records. Probe 0 must
        // have been dropped, and 1 and 2 kept in order of arrival.
        options.requestLogLimit = 2;
        QVERIFY(bounded.start(options));
        QNetworkAccessManager nam;
        for (int i = 0; i < 3; ++i) {
            QNetworkRequest alive(bounded.aliveUrl());
            alive.setRawHeader("X-Probe", QByteArray::number(i));
            std::unique_ptr<QNetworkReply> probe(nam.get(alive));
            QVERIFY(finish(probe.get()));
        }
        const auto kept = bounded.requests();
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept.first().request.header("X-Probe"), QByteArray("1"));
        QCOMPARE(kept.last().request.header("X-Probe"), QByteArray("2"));
    }

    // Folders, documents (bytes included), ids and the certificate authority survive a restart on the same folder.
    void restartKeepsData()
    {
        // Declared before the services, so the folder is deleted after they have been destroyed.
        QTemporaryDir dir;
        DevService::Options options;
        options.dataFolder = dir.filePath(QStringLiteral("data"));
        QString folder, doc, userId;
        QByteArray ca;
        {
            // The inner block ends this service before the next one opens the same folder. What
            // the test finds afterwards must therefore have been written to disk.
            DevService first;
            QVERIFY2(first.start(options), qPrintable(first.errorString()));
            userId = first.addAccount(m_user, m_password);
            const QString root = first.model().drive(userId, QStringLiteral("quilm"))->rootFolderId;
            folder = first.model().createFolder(root, QStringLiteral("Kept"));
            doc = first.model().addDocument(folder, QStringLiteral("kept.txt"), "kept bytes");
            first.model().setDriveWriteLocked(userId, QStringLiteral("quilm"), true);
            QVERIFY(first.model().appendStream(doc, " and more"));
            ca = first.caCertificate().toPem();
            DevModel::WebShare share;
            share.ownerId = userId;
            share.name = QStringLiteral("Holiday");
            share.folderId = folder;
            share.access = QStringLiteral("create");
            // The share's id ties the records together: the favorite refers to it, and the event
            // uses it as its thread. The check after the restart compares the favorite's reference
            // with the share that was read back.
            const QString shareId = first.model().addWebShare(share);
            DevModel::Favorite favorite;
            favorite.userId = userId;
            favorite.name = QStringLiteral("Holiday");
            favorite.webShareId = shareId;
            favorite.folderId = folder;
            first.model().addFavorite(favorite);
            DevModel::LifeStreamEvent event;
            event.userId = userId;
            event.thread = shareId;
            event.message = QStringLiteral("Look <here>");
            first.model().addLifeStreamEvent(event);

            // One data folder serves one service at a time.
            DevService second;
            // The second service is started while the first still holds the folder, so it has to
            // be refused.
            QVERIFY(!second.start(options));
        }
        DevService again;
        QVERIFY2(again.start(options), qPrintable(again.errorString()));
        // Adding a name that already exists must return the stored account's id and not create a
        // second account. The later lookups by userId depend on this.
        QCOMPARE(again.addAccount(m_user, m_password), userId);
        QCOMPARE(again.caCertificate().toPem(), ca);
        QCOMPARE(again.model().folder(folder)->name, QStringLiteral("Kept"));
        QCOMPARE(again.model().drive(userId, QStringLiteral("quilm"))->writeLocked, true);
        const auto kept = again.model().document(doc);
        QVERIFY(kept.has_value());
        QCOMPARE(kept->name, QStringLiteral("kept.txt"));
        QCOMPARE(kept->streams.size(), 2);
        // 10 bytes of "kept bytes" and 9 of " and more" make 19. The two streams must also come
        // back as separate parts, not joined into one.
        QCOMPARE(kept->size, qint64(19));
        QCOMPARE(again.model().streamData(doc, QStringLiteral("1")), QByteArray("kept bytes"));
        QCOMPARE(again.model().streamData(doc, QStringLiteral("2")), QByteArray(" and more"));
        QCOMPARE(again.model().drive(userId, QStringLiteral("lib"))->rootFolderId.isEmpty(), false);
        QCOMPARE(again.model().webShares(userId).size(), 1);
        QCOMPARE(again.model().webShares(userId).first().access, QStringLiteral("create"));
        QCOMPARE(again.model().favorites(userId).size(), 1);
        QCOMPARE(again.model().favorites(userId).first().webShareId, again.model().webShares(userId).first().id);
        const auto events = again.model().lifeStream(userId, QStringLiteral("webshareInvite"));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().message, QStringLiteral("Look <here>"));
        // New ids never reuse the old ones.
        QVERIFY(again.model().createFolder(folder, QStringLiteral("New")).toLongLong() > doc.toLongLong());

        // The kept document is served over the wire too.
        Client c(again, m_user, ha1());
        auto reply = c.get(QStringLiteral("documents/%1/%2/1").arg(folder, doc));
        QVERIFY(finish(reply.get()));
        QCOMPARE(reply->readAll(), QByteArray("kept bytes"));
    }
};

// Starts the tests with an event loop but without a window system. The waits in finish() and the
// signal spies run on that loop.
QTEST_GUILESS_MAIN(TestDevService)
#include "tst_devservice.moc"
