/*
 * Runs the HTTP side shared by the transfer managers: it builds GET, multipart POST and SOAP
 * requests with common headers and a stall timeout, and keeps the list of requests in progress.
 * The network manager's finished signal goes to the subclass's finished(), where getRequest() can
 * match the reply to its request. Pausing, resuming, aborting and resetting queue themselves to
 * this object's thread when called from another. Host, user agent and credentials are read when a
 * request is made or challenged, so they must be set before that.
 */
#include "transfer/networkmanager.h"

#include "core/safexml.h"
#include "core/utility.h"
#include "service/lowdelaynetworkaccessmanager.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "transfer/throttleddevice.h"

#include <QAuthenticator>
#include <QDebug>
#include <QDomDocument>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QUrl>

NetworkManager::NetworkManager(QObject* parent)
    : QObject(parent)
{
    resetNetworkAccessManager();
}

NetworkManager::~NetworkManager()
{
    if (m_manager) {
        m_manager->disconnect(this);
        delete m_manager;
    }
}

void NetworkManager::setUserInformation(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
}

void NetworkManager::setUploadSpeedLimit(qint64 limit, bool unlimited)
{
    m_uploadLimit = limit;
    m_unlimited = unlimited;
}

void NetworkManager::setStallTimeout(int ms)
{
    // A negative value becomes 0, which switches the timeout off. Requests already made through
    // setCommonHeaders() keep the timeout they were given.
    m_stallTimeoutMs = qMax(0, ms);
    applyStallTimeout();
}

void NetworkManager::applyStallTimeout()
{
    // Requests made through setCommonHeaders() carry the timeout themselves; the manager's applies to the others.
    if (m_manager)
        m_manager->setTransferTimeout(m_managerTimesStalls ? m_stallTimeoutMs : 0);
}

bool NetworkManager::onOwnThread(const std::function<void()>& call)
{
    if (QThread::currentThread() == thread())
        return true;
    // The queued call runs the whole operation again on the right thread, so the caller has to
    // return at once on false. It is tied to this object and is dropped if the manager is
    // destroyed first.
    QMetaObject::invokeMethod(this, call, Qt::QueuedConnection);
    return false;
}

void NetworkManager::pauseRequests()
{
    if (!onOwnThread([this] { pauseRequests(); }))
        return;
    // Pausing a request may change m_requests, so the loop walks a copy.
    const QList<VellumoRequest*> snapshot = m_requests;
    for (VellumoRequest* request : snapshot)
        pauseRequest(request);
}

void NetworkManager::resumeRequests()
{
    if (!onOwnThread([this] { resumeRequests(); }))
        return;
    // Only a paused request starts again: a running one restarted would send or fetch its data a second time
    // beside the transfer still under way.
    QList<VellumoRequest*> paused;
    for (VellumoRequest* request : qAsConst(m_requests)) {
        if (request->isPausedRequest())
            paused.append(request);
    }
    if (paused.isEmpty()) {
        emit resumeComplete();
        return;
    }
    // Resuming one request may take others off the list, so each is looked up again before it is
    // used.
    for (VellumoRequest* request : qAsConst(paused)) {
        if (m_requests.contains(request))
            resumeRequest(request);
    }
}

void NetworkManager::abortRequests()
{
    if (!onOwnThread([this] { abortRequests(); }))
        return;
    while (!m_requests.isEmpty()) {
        // Taken off the list before the abort: the finished signal of the aborted reply arrives
        // queued, and getRequest() then finds no request for it.
        VellumoRequest* request = m_requests.takeFirst();
        request->abortRequest();
        request->deleteLater();
    }
    dropKept();
}

void NetworkManager::abortRequest(VellumoRequest* request)
{
    if (!request)
        return;
    if (QThread::currentThread() != thread()) {
        // The request may be deleted before the queued call runs; the guarded pointer is then null
        // and the call does nothing.
        QPointer<VellumoRequest> guarded(request);
        QMetaObject::invokeMethod(
            this, [this, guarded] { abortRequest(guarded.data()); }, Qt::QueuedConnection);
        return;
    }
    m_requests.removeAll(request);
    request->abortRequest();
    request->deleteLater();
}

void NetworkManager::resetManager()
{
    if (!onOwnThread([this] { resetManager(); }))
        return;
    // Must come first, because the clearing below only drops the pointers and would leave
    // transfers running. Host, user agent, speed limit and stall timeout survive the reset; the
    // credentials do not.
    abortRequests();
    m_user = QStringLiteral("/");
    m_password = QStringLiteral("/");
    m_requests.clear();
    resetNetworkAccessManager();
}

// Hands the request over: a match leaves m_requests, so a caller that goes on with it has to put
// it back, or pauseRequests() and abortRequests() no longer reach it. Returns null when no listed
// request owns the reply.
VellumoRequest* NetworkManager::getRequest(QNetworkReply* reply)
{
    for (int i = 0; i < m_requests.size(); ++i) {
        if (m_requests.at(i)->isReply(reply))
            return m_requests.takeAt(i);
    }
    return nullptr;
}

void NetworkManager::resetNetworkAccessManager()
{
    qDebug() << "UploadManager::resetNetworkAccessManager()";
    m_requests.clear();
    if (m_manager) {
        m_manager->disconnect(this);
        m_manager->deleteLater();
    }
    m_manager = new LowDelayNetworkAccessManager();
    m_manager->moveToThread(thread());
    // The timeout belongs to the manager object, so a new one has to be given it again.
    applyStallTimeout();
    // The authenticator must be filled in before the signal returns, hence the direct connection.
    // The finished signal is queued instead, so its slot runs later from the event loop.
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, &NetworkManager::authenticate,
        Qt::DirectConnection);
    connect(m_manager, &QNetworkAccessManager::finished, this, &NetworkManager::finished, Qt::QueuedConnection);
    connect(m_manager, &QNetworkAccessManager::proxyAuthenticationRequired, this, &NetworkManager::authenticateProxy,
        Qt::QueuedConnection);
    connect(m_manager, &QNetworkAccessManager::sslErrors, this, &NetworkManager::reportSslErrors, Qt::QueuedConnection);
    QNetworkProxy proxy = m_manager->proxy();
    proxy.setHostName(QStringLiteral(" "));
    m_manager->setProxy(proxy);
}

void NetworkManager::setCommonHeaders(QNetworkRequest& request) const
{
    request.setRawHeader("User-Agent", m_userAgent);
    request.setRawHeader("X-Client-Id", Utility::xClientId.toUtf8());
    // A reply that stalls after its headers would otherwise hold its transfer for ever.
    request.setTransferTimeout(m_stallTimeoutMs);
}

QNetworkReply* NetworkManager::doGet(const QString& url)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    setCommonHeaders(request);
    return m_manager->get(request);
}

QNetworkReply* NetworkManager::doPost(const QString& url, ThrottledDevice* device)
{
    return doPost(url, device, QMap<QByteArray, QByteArray>());
}

QNetworkReply* NetworkManager::doPost(
    const QString& url, ThrottledDevice* device, const QMap<QByteArray, QByteArray>& headers)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    setCommonHeaders(request);
    request.setRawHeader(
        "Content-Type", QByteArrayLiteral("multipart/form-data; boundary=") + ThrottledDevice::boundary);
    // These may replace the Content-Type set above, but not the length, which is set after them.
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        request.setRawHeader(it.key(), ThrottledDevice::headerSafe(QString::fromUtf8(it.value())));
    request.setHeader(QNetworkRequest::ContentLengthHeader, device->size());
    const QDateTime created = device->getCreatedTime();
    if (!created.isNull())
        request.setRawHeader("Created-Date", created.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8());
    const QDateTime modified = device->getModifiedTime();
    if (!modified.isNull())
        request.setRawHeader("Modified-Date", modified.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8());
    // The body is read from the device while it is sent, so the device has to stay open and alive
    // until the reply has finished.
    return m_manager->post(request, device);
}

QNetworkReply* NetworkManager::soapRequest(const QString& action, const QString& body)
{
    QNetworkRequest request(QUrl(m_host, QUrl::TolerantMode));
    setCommonHeaders(request);
    // These two actions go out under the name "queryFolder"; any other action is sent under its
    // own name.
    const bool queryShaped
        = action == QLatin1String("getFolderDeviceList") || action == QLatin1String("checkDeviceName");
    request.setRawHeader("soapaction", queryShaped ? QByteArrayLiteral("queryFolder") : action.toUtf8());
    request.setRawHeader("Content-Type", "text/xml; charset=utf-8");
    return m_manager->post(request, createEnvelope(body).toUtf8());
}

QString NetworkManager::createEnvelope(const QString& body) { return VellumoUnthreaded::createEnvelope(body); }

// Uses up the reply's body. With exactly one error element it returns that element's code as
// decimal text, such as "409", or "0" when the code is missing or not a number; otherwise it
// returns the raw body. SyncRequest::mapFailure() compares against such texts.
QString NetworkManager::getSOAPError(QNetworkReply* reply)
{
    const QByteArray body = reply->readAll();
    QDomDocument doc;
    if (!SafeXml::setContent(doc, body, QStringLiteral("transfer error reply")))
        return QString::fromUtf8(body);
    const QDomNodeList errors = doc.documentElement().elementsByTagName(QStringLiteral("error"));
    if (errors.size() != 1)
        return QString::fromUtf8(body);
    const QDomElement error = errors.item(0).toElement();
    bool ok = false;
    const int code = error.attribute(QStringLiteral("code")).toInt(&ok);
    if (error.hasAttribute(QStringLiteral("description")))
        qDebug().noquote() << "TEXT" << error.text().left(120);
    return QString::number(ok ? code : 0);
}

void NetworkManager::handleErrorOnRequest(VellumoRequest*, QNetworkReply*) { }

void NetworkManager::slotError(QNetworkReply::NetworkError) { qDebug() << "Sloterror"; }

void NetworkManager::authenticate(QNetworkReply* reply, QAuthenticator* authenticator)
{
    // The account's credentials go only to the service itself, over TLS.
    const QUrl host(m_host);
    const QUrl asked = reply ? reply->url() : QUrl();
    // With 443 as the default, a URL without a port equals one that names 443. m_host has to be a
    // full URL: a bare host name parses as a path, leaves the host empty and matches no challenge.
    // A null reply fails on the scheme.
    if (asked.scheme() != QLatin1String("https") || asked.host().compare(host.host(), Qt::CaseInsensitive) != 0
        || asked.port(443) != host.port(443)) {
        qWarning() << "NetworkManager::authenticate: challenge from" << asked.host() << "left unanswered";
        return;
    }
    if (authenticator) {
        authenticator->setUser(m_user);
        authenticator->setPassword(m_password);
    }
}

void NetworkManager::authenticateProxy(const QNetworkProxy&, QAuthenticator*) { qDebug() << "authenticateProxy"; }

void NetworkManager::reportSslErrors(QNetworkReply*, const QList<QSslError>&) { qDebug() << "reportSslErrors"; }
