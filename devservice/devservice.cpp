#include "devservice/devservice.h"

#include "devservice/devaccountcalls.h"
#include "devservice/devcertificates.h"
#include "devservice/devfoldercalls.h"
#include "devservice/devsitecalls.h"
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

} // namespace

DevService::DevService(QObject* parent)
    : QObject(parent)
{
    DevAccountCalls::install(m_router);
    DevFolderCalls::install(m_router);
    DevSiteCalls::install(m_router);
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
    const int threads = kind == DevRequest::Api ? std::max(4, m_options.workerThreads) : 8;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Without the library's SO_REUSEPORT: a second service on the same port must fail, not share the port.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_keep_alive_max_count(1000);
    server.set_keep_alive_timeout(2);
    server.set_read_timeout(30);
    server.set_write_timeout(30);
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        // The request object is the server's own, non-const one; only the handlers see it as const.
        auto& r = const_cast<httplib::Request&>(req);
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

    auto listenOn = [this](httplib::Server& s, quint16 port, const char* what) {
        const int bound = port ? (s.bind_to_port(host, port) ? port : -1) : s.bind_to_any_port(host);
        if (bound <= 0)
            m_error = QStringLiteral("cannot listen on %1:%2 (%3)")
                          .arg(QLatin1String(host))
                          .arg(port)
                          .arg(QLatin1String(what));
        return bound;
    };
    m_apiPort = listenOn(*api, options.apiPort, "api");
    m_webPort = m_apiPort > 0 ? listenOn(*web, options.webPort, "web host") : -1;
    m_alivePort = m_webPort > 0 ? listenOn(*alive, options.alivePort, "alive") : -1;
    if (m_apiPort <= 0 || m_webPort <= 0 || m_alivePort <= 0)
        return false;
    m_baseUrl = QStringLiteral("https://%1:%2/v1/").arg(QLatin1String(host)).arg(m_apiPort);

    m_api = std::move(api);
    m_web = std::move(web);
    m_alive = std::move(alive);
    m_faults.restart();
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

void DevService::stop()
{
    if (!m_running)
        return;
    // Held and slow replies end first, so that the worker threads can finish.
    m_faults.shutdown();
    for (httplib::Server* s : { m_api.get(), m_web.get(), m_alive.get() })
        s->stop();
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

void DevService::serve(int kind, const httplib::Request& req, httplib::Response& res)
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
    r.body = QByteArray::fromStdString(req.body);

    const int id = m_log.append(r);
    post(&DevService::requestReceived, id);
    QString userName;
    std::optional<DevFault> fault;
    const DevReply reply = answer(r, id, &userName, &fault);
    m_log.setOutcome(id, reply.status, userName);
    writeReply(reply, fault, res);
    const int status = reply.status;
    QMetaObject::invokeMethod(
        this, [this, id, status] { emit requestAnswered(id, status); }, Qt::QueuedConnection);
}

DevReply DevService::answer(const DevRequest& request, int id, QString* userName, std::optional<DevFault>* fault)
{
    QStringList captures;
    const DevRouter::Route* route = m_router.find(request, &captures);
    DevCall call(request, m_model);
    const bool needsAuth = route ? route->auth == DevRouter::HttpAuth : request.server == DevRequest::Api;
    if (needsAuth) {
        bool stale = false;
        std::optional<DevModel::Account> account = m_auth->check(request, &stale);
        if (!account)
            return m_auth->challenge(stale);
        call.account = *account;
        *userName = account->userName;
    }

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
        if (!doc.setContent(request.body, false))
            return DevXml::error(400, QStringLiteral("Malformed request"));
        call.operation = DevXml::operation(doc);
        if (call.operation.isNull())
            return DevXml::error(400, QStringLiteral("Malformed request"));
    }
    return route->handler(call);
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
    if (!shaped) {
        res.set_content(reply.body.constData(), size_t(reply.body.size()), contentType);
        return;
    }
    auto body = std::make_shared<QByteArray>(reply.body);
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
