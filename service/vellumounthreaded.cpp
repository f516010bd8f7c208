/*
 * Sends the client's SOAP and REST calls through one network access manager and keeps a request
 * object for each until its reply is matched back to it. A SOAP call goes through soapRequest,
 * which takes a reply asked for ahead or posts a new one; a REST call gets its reply from a get,
 * post, put or delete helper and is entered by registerRequest. The manager's end signal is queued
 * to finished, and getStoredRequest takes the request of a reply off its list. The addresses and
 * the user set beforehand decide in mayAuthenticate and authenticate whether a challenge gets the
 * credentials. A reset replaces the manager, so a reply pointer from before it must not be used
 * afterwards.
 */
#include "service/vellumounthreaded.h"

#include "service/lowdelaynetworkaccessmanager.h"
#include "service/vellumorequest.h"
#include "transfer/throttleddevice.h"

#include <QAuthenticator>
#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

#include <cctype>

const qint64 VellumoUnthreaded::defaultUploadSpeed = 250;

namespace {

// The header has to name the same boundary that separates the parts of the body, so it is taken
// from ThrottledDevice and not spelled out a second time.
QByteArray multipartType() { return QByteArrayLiteral("multipart/form-data; boundary=") + ThrottledDevice::boundary; }

// scheme, host (lower case) and effective port: what a challenge must come from to get the credentials.
QString originOf(const QUrl& url)
{
    // Empty means "no origin". mayAuthenticate refuses it before comparing, so an unset address
    // can never match another unset one.
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    // The default port is filled in so that equal addresses compare equal: https without a port
    // and https with ":443" both end in ":443".
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

} // namespace

VellumoUnthreaded::VellumoUnthreaded(QObject* parent)
    : QObject(parent)
{
    // The first manager is made by the same code as later ones; the request lists are still empty
    // here, so no request is told of a failure.
    resetNetworkAccessManager();
    // Nothing arms the watchdog; it stays for a caller that wants the ports reset after a silence.
    connect(&m_watchdogTimer, &QTimer::timeout, this, &VellumoUnthreaded::onRemoteWatcherTimeout);
}

VellumoUnthreaded::~VellumoUnthreaded()
{
    // Whatever file is still named here is deleted from disk, so code that wants to keep a
    // finished file has to clear the name first.
    if (!m_downloadFile.fileName().isEmpty())
        m_downloadFile.remove();
    if (!m_updateFile.fileName().isEmpty())
        m_updateFile.remove();
    dropListingsAhead();
    if (m_manager) {
        // The connections are cut before the delete, so that no signal of the dying manager
        // reaches this half-destroyed object.
        m_manager->disconnect(this);
        delete m_manager;
    }
}

void VellumoUnthreaded::setHost(const QString& host) { m_host = host; }

void VellumoUnthreaded::setWebAddress(const QString& address) { m_webAddress = address; }

void VellumoUnthreaded::setUserAgent(const QString& userAgent) { m_userAgent = userAgent.toUtf8(); }

// A client id that is already set stays, even when the user changes. The user "/" is the mark
// logOut leaves for "nobody" and yields no id.
void VellumoUnthreaded::setUser(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
    // A client given the account's credentials without a login of its own still sends the account's client id.
    if (Utility::xClientId.isEmpty() && !user.isEmpty() && user != QLatin1String("/"))
        Utility::xClientId = Utility::getXClientId(user);
}

void VellumoUnthreaded::abortRequest(VellumoRequest* request)
{
    if (!request)
        return;
    // Taken off both lists before the abort, so that the end of its reply, which is dispatched
    // later, no longer finds a request to handle.
    m_portRequests.removeOne(request);
    m_requests.removeOne(request);
    request->abortRequest();
    // Deleted later, because the caller may be running inside one of the request's own signals.
    request->deleteLater();
}

// Hands out the request of a reply and removes it from its list, so a second call for the same
// reply gives null. The caller then has to see to the request's release.
VellumoRequest* VellumoUnthreaded::getStoredRequest(QNetworkReply* reply)
{
    for (QList<VellumoRequest*>* list : { &m_requests, &m_portRequests }) {
        for (int i = 0; i < list->size(); ++i) {
            if (list->at(i)->isReply(reply))
                return list->takeAt(i);
        }
    }
    if (reply)
        qDebug() << "request error: couldn't find request";
    return nullptr;
}

void VellumoUnthreaded::resetNetworkAccessManager()
{
    qDebug() << "VellumoUnthreaded:resetNetworkAccessManager()";
    dropListingsAhead();
    clearPortsQueue();
    QList<QPointer<VellumoRequest>> forgotten;
    for (VellumoRequest* request : qAsConst(m_requests)) {
        // Their replies go with the old manager.
        request->nullReply();
        // Guarded, because a listener told of one failure below may delete another request that is
        // still waiting for its turn.
        forgotten.append(request);
    }
    m_requests.clear();
    if (m_manager) {
        m_manager->disconnect(this);
        // Not deleted at once: the reset may have been started from a signal of this manager or of
        // one of its replies.
        m_manager->deleteLater();
    }
    // The new manager is in place and the list is empty before any request is told of its failure,
    // so a listener that retries at once sends through the new manager.
    m_manager = new LowDelayNetworkAccessManager();
    // Direct, so the credentials are filled in before the signal returns.
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, &VellumoUnthreaded::authenticate,
        Qt::DirectConnection);
    // Handled later, as before, but never through a bare pointer: a reset or a nested loop may free the reply (with
    // its manager) before the posted call runs, and a later reply may even take its address.
    connect(
        m_manager, &QNetworkAccessManager::finished, this,
        [this](QNetworkReply* reply) {
            QPointer<QNetworkReply> guarded(reply);
            QMetaObject::invokeMethod(
                this,
                [this, guarded] {
                    if (guarded)
                        finished(guarded);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(m_manager, &QNetworkAccessManager::proxyAuthenticationRequired, this, &VellumoUnthreaded::authenticateProxy,
        Qt::QueuedConnection);
    connect(
        m_manager, &QNetworkAccessManager::sslErrors, this, &VellumoUnthreaded::reportSslErrors, Qt::QueuedConnection);
    // Each forgotten call ends, so that its owner does not wait for ever; only through the request's own signal,
    // as the client's signals would reach the listeners of newer calls.
    for (const QPointer<VellumoRequest>& request : qAsConst(forgotten)) {
        if (request && !request->isAbort())
            request->sendFailed(false, false, false, QStringLiteral("reset"));
    }
}

void VellumoUnthreaded::watchForStall(QNetworkReply* reply)
{
    if (!reply || m_stallTimeoutMs <= 0)
        return;
    // Owned by the reply, so the timer dies with it and the bare pointers held by the lambdas
    // cannot outlive what they point to.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply] {
        qWarning().noquote() << "VellumoUnthreaded: no byte for too long, cutting" << reply->url().path().left(200);
        // Set before the abort, which ends the reply at once; whoever handles that end needs the
        // mark to tell a stall from an ordinary cancel.
        reply->setProperty(stalledProperty, true);
        reply->abort();
    });
    // start() without a value reuses the interval given at the end of this method. With 60000 ms,
    // progress after 59 s moves the cut to 119 s after the start.
    const auto restart = [timer] { timer->start(); };
    connect(reply, &QNetworkReply::downloadProgress, timer, restart);
    connect(reply, &QNetworkReply::uploadProgress, timer, restart);
    // A reply asked ahead may be kept a while after its end; its silence then is no stall.
    connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(m_stallTimeoutMs);
}

void VellumoUnthreaded::logOut()
{
    // Replaced first, so a challenge that arrives during the rest of the log-out finds the user
    // "/" and authenticate leaves it unanswered.
    m_user = QStringLiteral("/");
    m_password = QStringLiteral("/");
    resetNetworkAccessManager();
    if (m_downloadReply) {
        m_downloadReply->abort();
        m_downloadReply = nullptr;
    }
    if (!m_downloadFile.fileName().isEmpty()) {
        m_downloadFile.close();
        m_downloadFile.remove();
        // With the name cleared, the destructor does not try to remove the file again.
        m_downloadFile.setFileName(QString());
    }
    m_portsStopped = true;
    // A port attempt still waiting for its back-off would otherwise start after the log-out.
    m_portRetryTimer.stop();
    // The reset above already emptied both lists, but listeners told of a failure there may have
    // started new requests since.
    clearPortsQueue();
    m_requests.clear();
}

void VellumoUnthreaded::setUploadSpeedLimit(qint64 speed, bool unlimited, bool useDefault)
{
    m_uploadsUnlimited = unlimited;
    // Speeds come in KiB per second and are kept in bytes per second: the default of 250 becomes
    // 256000.
    m_uploadSpeedLimit = 1024 * (useDefault ? defaultUploadSpeed : speed);
    // The new limit reaches uploads that are already running; requests without a throttled device
    // are passed over.
    for (VellumoRequest* request : qAsConst(m_requests)) {
        if (ThrottledDevice* device = request->getThrottledDevice())
            device->setMaxSpeed(m_uploadSpeedLimit, m_uploadsUnlimited);
    }
}

void VellumoUnthreaded::removeServerMessageFromByteArray(QByteArray& bytes)
{
    // The order matters: the whole empty 204 message has to go before the bare opening, whose
    // removal would leave "', 204, '');" behind. For one 200 message holding "<a/>" followed by an
    // empty 204 message, the first text removes the tail, the second the opening and the last the
    // 200 ending, which leaves "<a/>".
    static const char* const wrapping[] = {
        "COM_XMLFS.handleServerMessage('', 204, '');",
        "COM_XMLFS.handleServerMessage('",
        "', 200, 'application/xml; charset=UTF-8');COM_XMLFS.handleServerMessage('', 204, '');",
        "', 200, 'application/xml; charset=UTF-8');', 204, '');",
        "', 200, 'application/xml; charset=UTF-8');",
    };
    for (const char* text : wrapping)
        bytes.replace(QByteArray(text), QByteArray());
    // One root element around the rest lets several messages, or none, still parse as a single XML
    // document.
    bytes.prepend("<response>");
    bytes.append("</response>");
}

void VellumoUnthreaded::setCommonHeaders(QNetworkRequest& request) const
{
    request.setRawHeader("User-Agent", m_userAgent);
    request.setRawHeader("X-Client-Id", Utility::xClientId.toUtf8());
}

VellumoRequest* VellumoUnthreaded::soapRequest(const QString& action, const QString& body)
{
    // The key is the action and the whole body, so a reply asked for ahead serves only a request
    // that would have sent exactly the same.
    QNetworkReply* reply = takeListingAhead(action + QLatin1Char(' ') + body);
    if (!reply)
        reply = postSoap(action, body);
    auto* call = new VellumoRequest(action, reply, nullptr);
    call->setReqHost(m_host);
    // Port polls are kept apart: a reset leaves them to clearPortsQueue and reports "reset" only
    // to the requests of the general list.
    if (action == QLatin1String("createPorts"))
        m_portRequests.append(call);
    else
        m_requests.append(call);
    return call;
}

QNetworkReply* VellumoUnthreaded::postSoap(const QString& action, const QString& body)
{
    QNetworkRequest request(QUrl(m_host, QUrl::TolerantMode));
    if (m_useExtraCa) {
        // Read on first need and then kept. While the file is missing or unusable the list stays
        // empty, and the next post tries again.
        if (m_extraCaList.isEmpty())
            m_extraCaList = getSslConfigList();
    }
    // The extra authority is added to the usual ones, never put in their place: without the file a client that
    // once met an unknown issuer would otherwise trust nobody, the real service included.
    if (m_useExtraCa && !m_extraCaList.isEmpty()) {
        if (m_systemCaList.isEmpty())
            m_systemCaList = QSslConfiguration::systemCaCertificates();
        QSslConfiguration tls = request.sslConfiguration();
        tls.setCaCertificates(tls.caCertificates() + m_systemCaList + m_extraCaList);
        request.setSslConfiguration(tls);
        if (!m_extraCaLogged && !m_extraCaList.isEmpty()) {
            qWarning() << "SSLERROR: Retrying ssl connection";
            m_extraCaLogged = true;
        }
    }
    setCommonHeaders(request);
    // These three names tell the replies apart on the client only; the service is sent
    // "queryFolder" for each of them.
    const bool queryShaped = action == QLatin1String("getFolderDeviceList")
        || action == QLatin1String("checkDeviceName") || action == QLatin1String("findDocument");
    request.setRawHeader("soapaction", queryShaped ? QByteArrayLiteral("queryFolder") : action.toUtf8());
    request.setRawHeader("Content-Type", "text/xml; charset=utf-8");
    QNetworkReply* reply = m_manager->post(request, createEnvelope(body).toUtf8());
    connect(reply, &QNetworkReply::errorOccurred, this, &VellumoUnthreaded::slotError);
    if (action == QLatin1String("getFolderXML") || action == QLatin1String("queryFolder")
        || action == QLatin1String("getFolderDeviceList") || action == QLatin1String("findDocument"))
        watchForStall(reply);
    return reply;
}

// The body is inserted as it stands, so the caller must already have escaped the values inside it.
QString VellumoUnthreaded::createEnvelope(const QString& body)
{
    return QStringLiteral("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>")
        + body + QStringLiteral("</SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// Works on the UTF-8 bytes, so one character may give several escapes: "é" becomes "%C3%A9". A "?"
// is encoded as well, which turns "/a b?c" into "/a%20b%3Fc"; a query therefore cannot be part of
// this text.
QString VellumoUnthreaded::encodeGetAddress(const QString& url)
{
    QString text = url;
    // Only the scheme is upgraded, in any case; "http://" further on (inside a value) is left alone.
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        text.replace(0, 7, QStringLiteral("https://"));
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (int i = 0; i < utf8.size(); ++i) {
        const unsigned char c = uchar(utf8.at(i));
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~' || c == ':' || c == '/';
        // An escape the caller already made is kept, so "%20" does not become "%2520".
        const bool escape
            = c == '%' && i + 2 < utf8.size() && isxdigit(uchar(utf8.at(i + 1))) && isxdigit(uchar(utf8.at(i + 2)));
        // Only the "%" of an existing escape needs the exception, as its two digits pass as
        // unreserved. A "%" without two hex digits after it is encoded: "%4G" becomes "%254G".
        if (unreserved || escape) {
            out += char(c);
        } else {
            out += '%';
            // The high half of the byte comes first: a space, 0x20, gives "2" and then "0".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return QString::fromLatin1(out);
}

QNetworkReply* VellumoUnthreaded::doGet(QString url, QString query)
{
    QUrl address(encodeGetAddress(url), QUrl::TolerantMode);
    // The query is set separately, because a "?" inside the address would have been encoded as
    // part of the path.
    if (!query.isEmpty())
        address.setQuery(query, QUrl::TolerantMode);
    QNetworkRequest request(address);
    setCommonHeaders(request);
    return m_manager->get(request);
}

QNetworkReply* VellumoUnthreaded::doPost(const QString& url, QByteArray body, RequestEncoding encoding)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    setCommonHeaders(request);
    if (encoding == XmlEncoding)
        request.setRawHeader("Content-Type", "application/xml; charset=utf-8");
    else if (encoding == FormEncoding)
        request.setRawHeader("content-type", "application/x-www-form-urlencoded");
    else
        // Qt's own POST adds a form content type when none is set; a custom request with the same verb does not.
        return m_manager->sendCustomRequest(request, QByteArrayLiteral("POST"), body);
    return m_manager->post(request, body);
}

QNetworkReply* VellumoUnthreaded::doPost(const QString& url, ThrottledDevice* device)
{
    return doPost(url, device, QMap<QByteArray, QByteArray>());
}

QNetworkReply* VellumoUnthreaded::doPost(
    const QString& url, ThrottledDevice* device, QMap<QByteArray, QByteArray> headers)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    setCommonHeaders(request);
    request.setRawHeader("Content-Type", multipartType());
    // Set after the content type, so a caller's header of the same name replaces it; the length
    // and the dates below replace the caller's in turn.
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        request.setRawHeader(it.key(), ThrottledDevice::headerSafe(QString::fromUtf8(it.value())));
    // The size has to cover the whole multipart body with its framing, not just the file, or the
    // announced length would not match what is sent.
    request.setHeader(QNetworkRequest::ContentLengthHeader, device->size());
    const QDateTime created = device->getCreatedTime();
    // A date that is not known leaves its header out. The text carries no time zone, so it shows
    // the clock time of whatever zone the value is in.
    if (!created.isNull())
        request.setRawHeader("Created-Date", created.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8());
    const QDateTime modified = device->getModifiedTime();
    if (!modified.isNull())
        request.setRawHeader("Modified-Date", modified.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8());
    // The body is read from the device while it is being sent, so the device must be open and stay
    // alive until the reply has finished.
    return m_manager->post(request, device);
}

QNetworkReply* VellumoUnthreaded::doPut(const QString& url, QByteArray body)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    setCommonHeaders(request);
    request.setRawHeader("Content-Type", "application/xml; charset=utf-8");
    return m_manager->put(request, body);
}

QNetworkReply* VellumoUnthreaded::doDelete(const QString& url)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    setCommonHeaders(request);
    return m_manager->deleteResource(request);
}

// Call this with a non-null reply before control returns to the event loop: even a reply that
// fails at once is dispatched in a later turn, and the request must be on the list by then. The
// request gets no parent, so nothing frees it automatically.
VellumoRequest* VellumoUnthreaded::registerRequest(const QString& action, QNetworkReply* reply, const QString& userData)
{
    connect(reply, &QNetworkReply::errorOccurred, this, &VellumoUnthreaded::slotError);
    auto* request = new VellumoRequest(action, reply, nullptr);
    request->setReqHost(m_host);
    request->setUserDataString(userData);
    m_requests.append(request);
    return request;
}

// Logs only; an error is followed by the reply's end, and the failure is dealt with there.
void VellumoUnthreaded::slotError(QNetworkReply::NetworkError error) { qDebug() << "Vellumo: slotError " << error; }

bool VellumoUnthreaded::mayAuthenticate(const QUrl& url) const
{
    const QString origin = originOf(url);
    if (origin.isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    // Any scheme other than https is refused, except http when m_plainHttpAllowed is set.
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && m_plainHttpAllowed))
        return false;
    // The whole origin has to match, not just the host: the right host on port 8443 is refused
    // when the configured address implies 443.
    return origin == originOf(QUrl(m_host)) || origin == originOf(QUrl(m_webAddress));
}

void VellumoUnthreaded::authenticate(QNetworkReply* reply, QAuthenticator* authenticator)
{
    // Left empty, the authenticator makes the request fail with "authentication required".
    if (m_user.isEmpty() || m_user == QLatin1String("/")) {
        qWarning() << "VellumoUnthreaded::authenticate: not logged in, challenge left unanswered";
        return;
    }
    if (!reply || !mayAuthenticate(reply->url())) {
        qWarning() << "VellumoUnthreaded::authenticate: challenge from" << (reply ? reply->url().host() : QString())
                   << "left unanswered: not the service over a secure connection";
        return;
    }
    authenticator->setUser(m_user);
    authenticator->setPassword(m_password);
}

// The authenticator is left untouched, so a proxy that asks for credentials gets none.
void VellumoUnthreaded::authenticateProxy(const QNetworkProxy&, QAuthenticator*)
{
    qDebug() << "Vellumo: authenticateProxy";
}

// The errors are not ignored on the reply, so the connection that raised them still fails. An
// unknown issuer only switches on the extra authority for SOAP posts made afterwards.
void VellumoUnthreaded::reportSslErrors(QNetworkReply*, const QList<QSslError>& errors)
{
    qWarning() << "Vellumo: reportSslErrors";
    for (const QSslError& error : errors) {
        if (error.error() == QSslError::UnableToGetLocalIssuerCertificate) {
            qWarning() << "sslErrorTrigg:" << error.errorString();
            m_useExtraCa = true;
        } else {
            qWarning() << "sslError:" << error.errorString();
        }
    }
}

// Reads the first certificate of the file below the application folder, which must have been set
// before. A missing, unreadable, invalid or blacklisted one gives an empty list, and postSoap then
// keeps the usual authorities alone.
QList<QSslCertificate> VellumoUnthreaded::getSslConfigList()
{
    QFile file(m_appFolder + QStringLiteral("/certs/devs-cert.pem"));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return {};
    const QSslCertificate certificate(&file, QSsl::Pem);
    if (certificate.isNull() || certificate.isBlacklisted())
        return {};
    qWarning() << "VellumoUnthreaded::getSslConfigList: Retrying ssl connection";
    return { certificate };
}

void VellumoUnthreaded::incrementVellumoChangeCounter()
{
    // Only the first change of a window starts the timer; later ones just count and do not extend
    // the window.
    if (m_changeCounter == 0) {
        qDebug() << "Checking vellumochangeCounter in 30 secs...";
        QTimer::singleShot(15000, this, &VellumoUnthreaded::onCheckVellumoChangesCounter);
    }
    ++m_changeCounter;
}

void VellumoUnthreaded::onCheckVellumoChangesCounter()
{
    qDebug() << "onCheckVellumoChangesCounter, counter: " << m_changeCounter;
    // Eleven changes in one window raise the signal once, while ten raise nothing.
    if (m_changeCounter > 10)
        emit reCheckHotsyncFolders();
    // Zeroed after the emission, so changes a listener counts directly during it are dropped with
    // this window; the next change then starts a new one.
    m_changeCounter = 0;
}
