#include "devservice/devservice.h"

#include "devservice/devaccountcalls.h"
#include "devservice/devcertificates.h"
#include "devservice/devdocumentcalls.h"
#include "devservice/devfoldercalls.h"
#include "devservice/devportcalls.h"
#include "devservice/devsharecalls.h"
#include "devservice/devsitecalls.h"
#include "devservice/devsockets.h"
#include "devservice/devtransfercalls.h"
#include "devservice/devusercalls.h"
#include "devservice/devworkerpool.h"
#include "devservice/devxml.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <httplib.h>

#include <chrono>
#include <memory>

namespace {

const char* host = "127.0.0.1";
// Multipart bodies are kept byte for byte: the HTTP library would otherwise parse them away.
const char* stashedContentType = "X-Devservice-Stashed-Content-Type";

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    return QByteArray::fromStdString(text).toLower().startsWith(QByteArray(prefix));
}

// Deeper SOAP bodies are refused before the DOM parser, which recurses once per level, can run out of stack.
const int soapDepthLimit = 256;
const int listenBacklog = 1024;
// Smaller replies go out as they are. The library makes a compressor per reply (a quarter of a megabyte of
// state, allocated, cleared and freed each time), which cost more than the rest of a small call together; only a
// large reply, a long listing, gains anything from compression.
const int compressionThreshold = 32 * 1024;

bool isChunked(const httplib::Request& req)
{
    return QByteArray::fromStdString(req.get_header_value("Transfer-Encoding")).trimmed().toLower() == "chunked";
}

// 0 when the body may be read; otherwise the status to refuse it with. A method that may carry a body but has
// neither a length nor chunks has none: it is given a length of 0, so that the library does not wait for the
// connection to close.
int bodyStatus(httplib::Request& req, qint64 limit)
{
    auto range = req.headers.equal_range("Content-Length");
    if (range.first == range.second) {
        if (!isChunked(req)
            && (req.method == "POST" || req.method == "PUT" || req.method == "PATCH" || req.method == "DELETE"))
            req.headers.emplace("Content-Length", "0");
        return 0;
    }
    qint64 length = -1;
    for (auto it = range.first; it != range.second; ++it) {
        const QByteArray text = QByteArray::fromStdString(it->second).trimmed();
        bool digits = !text.isEmpty() && text.size() <= 18;
        for (const char c : text)
            digits = digits && c >= '0' && c <= '9';
        if (!digits || (length >= 0 && text.toLongLong() != length))
            return 400;
        length = text.toLongLong();
    }
    return !isChunked(req) && length > limit ? 413 : 0;
}

} // namespace

DevService::DevService(QObject* parent)
    : QObject(parent)
{
    DevAccountCalls::install(m_router);
    DevFolderCalls::install(m_router);
    DevSiteCalls::install(m_router);
    DevDocumentCalls::install(m_router);
    DevUserCalls::install(m_router, [this] { return m_options.realm; });
    DevPortCalls::install(m_router);
    DevShareCalls::install(m_router);
    m_uploads = DevTransferCalls::install(m_router);
}

DevService::~DevService() { stop(); }

QString DevService::defaultRealm() { return QStringLiteral(":VellumoService:"); }

QString DevService::ha1(const QString& userName, const QString& password) const
{
    return DevAuth::makeHA1(DevModel::normalizedUserName(userName), m_options.realm, password);
}

QString DevService::addAccount(const QString& userName, const QString& password)
{
    return m_model.ensureAccount(userName, ha1(userName, password));
}

void DevService::setUp(httplib::Server& server, int kind)
{
    const int minimum = kind == DevRequest::Api ? std::max(1, m_options.workerThreads) : 4;
    const int maximum = std::max(minimum, m_options.maxWorkerThreads);
    const std::chrono::milliseconds hold(m_options.workerHoldMs);
    server.new_task_queue = [minimum, maximum, hold] { return new DevWorkerPool(minimum, maximum, hold); };
    // Replies are written as head and body apart: without this each one waits for the peer's delayed ACK.
    // Accepted connections inherit the option from the listening socket.
    server.set_tcp_nodelay(true);
    // Without the library's SO_REUSEPORT: a second service on the same port must fail, not share the port.
    int* listening = &m_listeningSockets[kind];
    server.set_socket_options([listening](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        *listening = sock;
    });
    server.set_keep_alive_max_count(1000);
    server.set_keep_alive_timeout(2);
    server.set_read_timeout(30);
    server.set_write_timeout(30);
    server.set_payload_max_length(size_t(m_options.bodyLimit));
    server.set_expect_100_continue_handler([this, kind](const httplib::Request& req, httplib::Response& res) {
        const int status = bodyStatus(const_cast<httplib::Request&>(req), m_options.bodyLimit);
        if (status == 0)
            return 100;
        // The client has not sent the body, so the connection stays usable.
        refuse(kind, req, status, res, false);
        return status;
    });
    server.set_pre_routing_handler([this, kind](const httplib::Request& req, httplib::Response& res) {
        // The request object is the server's own, non-const one; only the handlers see it as const.
        auto& r = const_cast<httplib::Request&>(req);
        const int status = bodyStatus(r, m_options.bodyLimit);
        if (status != 0) {
            refuse(kind, req, status, res, true);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (DevWorkerPool::shouldReleaseWorker()) {
            // The reply then says "Connection: close", and the client's next call waits its turn.
            r.headers.erase("Connection");
            r.headers.emplace("Connection", "close");
        }
        auto it = r.headers.find("Content-Type");
        if (it != r.headers.end() && startsWithNoCase(it->second, "multipart/")) {
            const std::string value = it->second;
            r.headers.erase(it);
            r.headers.emplace(stashedContentType, value);
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    auto handler = [this, kind](const httplib::Request& req, httplib::Response& res) { serve(kind, req, res); };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);
}

bool DevService::start() { return start(Options()); }

bool DevService::start(const Options& options)
{
    if (m_running)
        return true;
    m_options = options;
    m_error.clear();
    m_log.setLimit(options.requestLogLimit);

    QString certFolder;
    if (!options.dataFolder.isEmpty()) {
        // Opened once per object: a stopped service started again keeps its model.
        if (!m_modelOpened) {
            if (!m_model.open(options.dataFolder, &m_error))
                return false;
            m_modelOpened = true;
        }
        certFolder = QDir(options.dataFolder).filePath(QStringLiteral("certs"));
    } else {
        // A service started again keeps its authority, as a real one does across a restart.
        if (!m_tempDir)
            m_tempDir = std::make_unique<QTemporaryDir>();
        if (!m_tempDir->isValid()) {
            m_error = QStringLiteral("cannot create a temporary folder");
            return false;
        }
        certFolder = m_tempDir->path();
    }
    m_certificates = std::make_unique<DevCertificates>();
    if (!m_certificates->prepare(certFolder, &m_error))
        return false;
    m_auth = std::make_unique<DevAuth>(m_model, options.authScheme, options.realm);
    DevTransferCalls::forget(*m_uploads);

    auto api = std::make_unique<httplib::SSLServer>(m_certificates->serverCertificate(), m_certificates->serverKey());
    auto web = std::make_unique<httplib::SSLServer>(m_certificates->serverCertificate(), m_certificates->serverKey());
    auto alive = std::make_unique<httplib::Server>();
    if (!api->is_valid() || !web->is_valid()) {
        m_error = QStringLiteral("cannot set up TLS");
        return false;
    }
    setUp(*api, DevRequest::Api);
    setUp(*web, DevRequest::Web);
    setUp(*alive, DevRequest::Alive);

    auto listenOn = [this](httplib::Server& s, int kind, quint16 port, const char* what) {
        const int bound = port ? (s.bind_to_port(host, port) ? port : -1) : s.bind_to_any_port(host);
        if (bound <= 0)
            m_error = QStringLiteral("cannot listen on %1:%2 (%3)")
                          .arg(QLatin1String(host))
                          .arg(port)
                          .arg(QLatin1String(what));
        else if (!DevSockets::raiseBacklog(m_listeningSockets[kind], listenBacklog))
            qWarning("DevService: the %s server keeps the library's listen backlog", what);
        return bound;
    };
    m_apiPort = listenOn(*api, DevRequest::Api, options.apiPort, "api");
    m_webPort = m_apiPort > 0 ? listenOn(*web, DevRequest::Web, options.webPort, "web host") : -1;
    m_alivePort = m_webPort > 0 ? listenOn(*alive, DevRequest::Alive, options.alivePort, "alive") : -1;
    if (m_apiPort <= 0 || m_webPort <= 0 || m_alivePort <= 0)
        return false;
    m_baseUrl = QStringLiteral("https://%1:%2/v1/").arg(QLatin1String(host)).arg(m_apiPort);

    m_api = std::move(api);
    m_web = std::move(web);
    m_alive = std::move(alive);
    m_faults.restart();
    m_model.setPortsClosed(false);
    m_apiThread = std::thread([s = m_api.get()] { s->listen_after_bind(); });
    m_webThread = std::thread([s = m_web.get()] { s->listen_after_bind(); });
    m_aliveThread = std::thread([s = m_alive.get()] { s->listen_after_bind(); });
    // A server stopped before its loop runs would never notice, so start() returns only once all three run.
    for (httplib::Server* s : { m_api.get(), m_web.get(), m_alive.get() }) {
        while (!s->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_running = true;
    return true;
}

bool DevService::startAgain()
{
    Options again = m_options;
    again.apiPort = quint16(qMax(m_apiPort, 0));
    again.webPort = quint16(qMax(m_webPort, 0));
    again.alivePort = quint16(qMax(m_alivePort, 0));
    // The ports were the kernel's pick, in the range it also hands to outgoing connections: while stopped, another
    // process's connection may hold one for a moment. Keep asking for a while rather than fail the restart.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!start(again)) {
        if (std::chrono::steady_clock::now() >= deadline || !m_error.startsWith(QLatin1String("cannot listen")))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_error.clear();
    return true;
}

void DevService::stop()
{
    if (!m_running)
        return;
    // Held and slow replies end first, so that the worker threads can finish.
    m_faults.shutdown();
    m_model.setPortsClosed(true);
    for (httplib::Server* s : { m_api.get(), m_web.get(), m_alive.get() })
        s->stop();
    // Replies under way get a moment to finish. A connection that keeps sending a byte now and then would keep
    // its worker (and the service) for ever, so what is still open after that is shut down.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    auto running = [this] { return m_api->is_running() || m_web->is_running() || m_alive->is_running(); };
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    while (running()) {
        DevSockets::shutdownAccepted({ m_apiPort, m_webPort, m_alivePort });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::thread* t : { &m_apiThread, &m_webThread, &m_aliveThread }) {
        if (t->joinable())
            t->join();
    }
    m_api.reset();
    m_web.reset();
    m_alive.reset();
    m_model.flush();
    m_running = false;
}

QUrl DevService::baseUrl() const { return QUrl(m_baseUrl); }

QUrl DevService::webUrl() const
{
    return QUrl(QStringLiteral("https://%1:%2/").arg(QLatin1String(host)).arg(m_webPort));
}

QUrl DevService::aliveUrl() const
{
    return QUrl(QStringLiteral("http://%1:%2/v1/alive").arg(QLatin1String(host)).arg(m_alivePort));
}

QString DevService::caCertificatePath() const
{
    return m_certificates ? m_certificates->caCertificatePath() : QString();
}

QSslCertificate DevService::caCertificate() const
{
    return m_certificates ? QSslCertificate(m_certificates->caCertificatePem(), QSsl::Pem) : QSslCertificate();
}

QSslConfiguration DevService::sslConfiguration() const
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates({ caCertificate() });
    return conf;
}

void DevService::trustInProcess() const
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> cas = conf.caCertificates();
    const QSslCertificate ca = caCertificate();
    if (!ca.isNull() && !cas.contains(ca)) {
        cas.append(ca);
        conf.setCaCertificates(cas);
        QSslConfiguration::setDefaultConfiguration(conf);
    }
}

int DevService::inject(const DevMatch& match, const DevFault& fault, int count)
{
    return m_faults.add(match, fault, count);
}

void DevService::removeFault(int ruleId) { m_faults.remove(ruleId); }

void DevService::clearFaults() { m_faults.clear(); }

QList<int> DevService::heldRequests() const { return m_faults.heldRequests(); }

bool DevService::release(int requestId) { return m_faults.release(requestId); }

bool DevService::release(int requestId, const DevReply& reply) { return m_faults.release(requestId, reply); }

int DevService::releaseAll() { return m_faults.releaseAll(); }

QList<DevRequestLog::Record> DevService::requests() const { return m_log.records(); }

QList<DevRequestLog::Record> DevService::requests(const DevMatch& match) const { return m_log.records(match); }

std::optional<DevRequestLog::Record> DevService::request(int requestId) const { return m_log.record(requestId); }

void DevService::clearRequests() { m_log.clear(); }

void DevService::post(void (DevService::*signal)(int), int id)
{
    // Worker threads hand the signal to the object's own thread, so receivers (and QSignalSpy) run there.
    QMetaObject::invokeMethod(
        this, [this, signal, id] { (this->*signal)(id); }, Qt::QueuedConnection);
}

namespace {

// The request as the service sees it, without its body.
DevRequest requestOf(int kind, const httplib::Request& req)
{
    DevRequest r;
    r.server = static_cast<DevRequest::Server>(kind);
    r.method = QByteArray::fromStdString(req.method);
    r.path = QString::fromStdString(req.path);
    r.target = QByteArray::fromStdString(req.target);
    const int q = r.target.indexOf('?');
    if (q >= 0)
        r.query = r.target.mid(q + 1);
    for (const auto& h : req.headers) {
        const QByteArray name = QByteArray::fromStdString(h.first);
        r.headers.append(
            { name == stashedContentType ? QByteArray("Content-Type") : name, QByteArray::fromStdString(h.second) });
    }
    return r;
}

} // namespace

void DevService::serve(int kind, const httplib::Request& req, httplib::Response& res)
{
    DevRequest r = requestOf(kind, req);
    r.body = QByteArray::fromStdString(req.body);

    QStringList captures;
    const DevRouter::Route* route = m_router.find(r, &captures);
    const bool needsAuth = route ? route->auth == DevRouter::HttpAuth : r.server == DevRequest::Api;
    std::optional<DevModel::Account> account;
    bool stale = false;
    if (needsAuth)
        account = m_auth->check(r, &stale);
    // Anyone can send a body without credentials, so the log keeps none of it.
    const bool challenged = needsAuth && !account;
    const int id = m_log.append(r, !challenged, challenged ? 401 : 0);
    post(&DevService::requestReceived, id);
    std::optional<DevFault> fault;
    const DevReply reply
        = challenged ? m_auth->challenge(stale) : answer(r, route, captures, account, id, &fault);
    m_log.setOutcome(id, reply.status, account ? account->userName : QString());
    // The request object is the server's own, non-const one; the log has its headers as the client sent them.
    if (reply.bodyFile || reply.body.size() < compressionThreshold)
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    writeReply(reply, fault, res);
    const int status = reply.status;
    QMetaObject::invokeMethod(
        this, [this, id, status] { emit requestAnswered(id, status); }, Qt::QueuedConnection);
}

void DevService::refuse(int kind, const httplib::Request& req, int status, httplib::Response& res, bool close)
{
    const int id = m_log.append(requestOf(kind, req), false);
    post(&DevService::requestReceived, id);
    const DevReply reply = DevXml::error(
        status, status == 413 ? QStringLiteral("Request Entity Too Large") : QStringLiteral("Bad Content-Length"));
    m_log.setOutcome(id, status, QString());
    res.status = status;
    if (close) {
        auto body = std::make_shared<std::string>(reply.body.toStdString());
        res.set_chunked_content_provider(reply.contentType.toStdString(), [body](size_t, httplib::DataSink& sink) {
            sink.write(body->data(), body->size());
            sink.done();
            // Failing after the last chunk makes the library close the connection, so the unread body that
            // follows is never taken for the next request.
            return false;
        });
    } else {
        // Answered before the body, where the library adds no length of its own.
        res.set_content(reply.body.constData(), size_t(reply.body.size()), reply.contentType.toStdString());
        res.set_header("Content-Length", std::to_string(reply.body.size()));
    }
    QMetaObject::invokeMethod(
        this, [this, id, status] { emit requestAnswered(id, status); }, Qt::QueuedConnection);
}

DevReply DevService::answer(const DevRequest& request, const DevRouter::Route* route, const QStringList& captures,
    const std::optional<DevModel::Account>& account, int id, std::optional<DevFault>* fault)
{
    DevCall call(request, m_model);
    if (account)
        call.account = *account;

    *fault = m_faults.take(request);
    if (*fault) {
        const DevFault& f = **fault;
        if (f.latencyMs > 0 && !m_faults.sleep(f.latencyMs))
            return DevXml::error(503, QStringLiteral("Service stopping"));
        if (f.hold) {
            std::optional<DevReply> given = m_faults.hold(id, [this, id] { post(&DevService::requestHeld, id); });
            if (m_faults.isShuttingDown())
                return DevXml::error(503, QStringLiteral("Service stopping"));
            if (given)
                return *given;
        }
        if (f.replace)
            return f.reply;
    }

    if (!route) {
        if (m_router.isSoap(request))
            return DevXml::error(501, QStringLiteral("Unknown action"));
        return DevXml::error(404, QStringLiteral("Not Found"));
    }
    call.captures = captures;
    call.baseUrl = m_baseUrl;
    QDomDocument doc;
    if (!route->action.isEmpty()) {
        if (!DevXml::nestedWithin(request.body, soapDepthLimit) || !doc.setContent(request.body, false))
            return DevXml::error(400, QStringLiteral("Malformed request"));
        call.operation = DevXml::operation(doc);
        if (call.operation.isNull())
            return DevXml::error(400, QStringLiteral("Malformed request"));
    }
    // What the call changes reaches the owner's ports as messages naming the client that made the change.
    const DevModel::ChangeOrigin origin(QString::fromUtf8(request.header("X-Client-Id")), m_baseUrl);
    return route->handler(call);
}

void DevService::streamFile(const std::shared_ptr<QFile>& file, const std::string& contentType, httplib::Response& res)
{
    if (file->size() == 0) {
        res.set_content(std::string(), contentType);
        return;
    }
    // Read a piece at a time as the connection takes it: a large stream never sits in memory whole.
    res.set_content_provider(
        size_t(file->size()), contentType, [file](size_t offset, size_t length, httplib::DataSink& sink) {
            const qint64 piece = 1 << 20;
            QByteArray buffer(int(std::min<qint64>(qint64(length), piece)), Qt::Uninitialized);
            if (file->pos() != qint64(offset) && !file->seek(qint64(offset)))
                return false;
            const qint64 n = file->read(buffer.data(), buffer.size());
            return n > 0 && sink.write(buffer.constData(), size_t(n));
        });
}

void DevService::writeReply(const DevReply& reply, const std::optional<DevFault>& fault, httplib::Response& res)
{
    res.status = reply.status;
    std::string contentType = reply.contentType.isEmpty() ? std::string("text/plain") : reply.contentType.toStdString();
    for (const auto& h : reply.headers) {
        if (h.first.compare("Content-Type", Qt::CaseInsensitive) == 0)
            contentType = h.second.toStdString();
        else
            res.set_header(h.first.toStdString(), h.second.toStdString());
    }
    const bool shaped = fault && (fault->dropAfterBytes >= 0 || fault->slowChunkBytes > 0);
    if (reply.bodyFile && !shaped) {
        streamFile(reply.bodyFile, contentType, res);
        return;
    }
    if (!shaped) {
        res.set_content(reply.body.constData(), size_t(reply.body.size()), contentType);
        return;
    }
    auto body = std::make_shared<QByteArray>(reply.bodyFile ? reply.bodyFile->readAll() : reply.body);
    const qint64 drop = fault->dropAfterBytes;
    const qint64 chunk = fault->slowChunkBytes > 0 ? fault->slowChunkBytes : body->size();
    const int interval = fault->slowIntervalMs;
    res.set_content_provider(size_t(body->size()), contentType,
        [this, body, drop, chunk, interval](size_t offset, size_t length, httplib::DataSink& sink) {
            // Returning false closes the connection: the client sees it drop midway.
            if (drop >= 0 && qint64(offset) >= drop)
                return false;
            qint64 n = std::min<qint64>(qint64(length), chunk);
            if (drop >= 0)
                n = std::min<qint64>(n, drop - qint64(offset));
            if (!sink.write(body->constData() + offset, size_t(n)))
                return false;
            if (interval > 0 && qint64(offset) + n < body->size() && !m_faults.sleep(interval))
                return false;
            return true;
        });
}
