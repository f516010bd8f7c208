#ifndef VELLUMO_DEVSERVICE_DEVSERVICE_H
#define VELLUMO_DEVSERVICE_DEVSERVICE_H

#include "devservice/devauth.h"
#include "devservice/devfault.h"
#include "devservice/devfaults.h"
#include "devservice/devmatch.h"
#include "devservice/devmodel.h"
#include "devservice/devreply.h"
#include "devservice/devrequestlog.h"
#include "devservice/devrouter.h"
#include "devservice/devtransfercalls.h"

#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <thread>

class DevCertificates;
class QTemporaryDir;
namespace httplib {
class Server;
class Request;
class Response;
}

// The development service: a local stand-in for the Vellumo service. It serves the API base address and the web
// host over HTTPS and the alive address over plain HTTP, on 127.0.0.1 only, answers from its model, records every
// request and lets tests inject faults. Signals are emitted on the thread that owns the object.
class DevService : public QObject {
    Q_OBJECT
public:
    struct Options {
        quint16 apiPort = 0; // 0: any free port
        quint16 webPort = 0;
        quint16 alivePort = 0;
        QString dataFolder; // empty: in memory, certificates in a temporary folder
        QString realm = defaultRealm();
        DevAuth::Scheme authScheme = DevAuth::Digest;
        // Each open connection keeps a worker (held replies and slow clients included): the API server starts
        // workerThreads and adds more while all are busy, up to maxWorkerThreads. Beyond that connections wait,
        // and one that has kept its worker workerHoldMs is asked to close after its current reply.
        int workerThreads = 16;
        int maxWorkerThreads = 512;
        int workerHoldMs = 1000;
        qint64 bodyLimit = 1024LL * 1024 * 1024; // larger bodies are refused with 413 before they are read
        int requestLogLimit = -1; // records kept (oldest dropped first); < 0: all
    };

    explicit DevService(QObject* parent = nullptr);
    ~DevService() override;

    bool start();
    bool start(const Options& options);
    // A stopped service started again on the ports, model and authority it had: what it held only in memory
    // (upload tokens and sessions, Digest nonces) is gone, as after a restart of the real service.
    bool startAgain();
    void stop();
    bool isRunning() const { return m_running; }
    QString errorString() const { return m_error; }

    QUrl baseUrl() const; // https://127.0.0.1:PORT/v1/
    QUrl webUrl() const; // https://127.0.0.1:PORT/
    QUrl aliveUrl() const; // http://127.0.0.1:PORT/v1/alive
    QString caCertificatePath() const;
    QSslCertificate caCertificate() const;
    // The default TLS configuration with the service's CA as the only trusted authority; set it on a request
    // to trust the service for that request only.
    QSslConfiguration sslConfiguration() const;
    // Adds the service's CA to this process's default TLS configuration, for code under test that builds its own
    // requests. Only the calling process trusts it; certificate checks stay on for every host.
    void trustInProcess() const;

    // The realm setting that HA1 digests are made with (16 characters, ":" at both ends).
    static QString defaultRealm();
    QString realm() const { return m_options.realm; }
    QString ha1(const QString& userName, const QString& password) const;
    // Adds the account (with its drives) or, when it exists, sets its password. Returns the user id.
    QString addAccount(const QString& userName, const QString& password);

    DevModel& model() { return m_model; }
    // Calls are registered before start(); the table is read by the worker threads without a lock.
    DevRouter& router() { return m_router; }

    // Fault injection: applies the fault to the next `count` matching requests (count < 0: until removed).
    int inject(const DevMatch& match, const DevFault& fault, int count = 1);
    void removeFault(int ruleId);
    void clearFaults();
    QList<int> heldRequests() const;
    bool release(int requestId);
    bool release(int requestId, const DevReply& reply);
    int releaseAll();

    // The request log.
    QList<DevRequestLog::Record> requests() const;
    QList<DevRequestLog::Record> requests(const DevMatch& match) const;
    std::optional<DevRequestLog::Record> request(int requestId) const;
    void clearRequests();

signals:
    void requestReceived(int requestId);
    void requestHeld(int requestId);
    void requestAnswered(int requestId, int status);

private:
    void serve(int server, const httplib::Request& req, httplib::Response& res);
    DevReply answer(const DevRequest& request, const DevRouter::Route* route, const QStringList& captures,
        const std::optional<DevModel::Account>& account, int id, std::optional<DevFault>* fault);
    // Answers a request whose body will not be read; `close`: the body may be on its way, so the connection is
    // closed after the reply.
    void refuse(int server, const httplib::Request& req, int status, httplib::Response& res, bool close);
    void writeReply(const DevReply& reply, const std::optional<DevFault>& fault, httplib::Response& res);
    static void streamFile(const std::shared_ptr<QFile>& file, const std::string& contentType, httplib::Response& res);
    void setUp(httplib::Server& server, int kind);
    void post(void (DevService::*signal)(int), int id);

    Options m_options;
    bool m_running = false;
    bool m_modelOpened = false;
    QString m_error;
    DevModel m_model;
    DevRouter m_router;
    DevFaults m_faults;
    DevRequestLog m_log;
    std::unique_ptr<DevAuth> m_auth;
    std::shared_ptr<DevTransferCalls::Sessions> m_uploads;
    std::unique_ptr<DevCertificates> m_certificates;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    std::unique_ptr<httplib::Server> m_api;
    std::unique_ptr<httplib::Server> m_web;
    std::unique_ptr<httplib::Server> m_alive;
    std::thread m_apiThread;
    std::thread m_webThread;
    std::thread m_aliveThread;
    int m_listeningSockets[3] = { -1, -1, -1 }; // by DevRequest::Server
    int m_apiPort = 0;
    int m_webPort = 0;
    int m_alivePort = 0;
    QString m_baseUrl;
};

#endif // VELLUMO_DEVSERVICE_DEVSERVICE_H
