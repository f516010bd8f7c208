#ifndef VELLUMO_TRANSFER_DIRECTSTREAMREPLY_H
#define VELLUMO_TRANSFER_DIRECTSTREAMREPLY_H

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

class QNetworkAccessManager;
class QThread;

// A large stream GET read on a thread and a TLS connection of its own, its body handed over in large pieces.
// Through the network manager every few KiB of a reply cross from Qt's network thread to the receiving thread
// as a queued signal, with a buffer copy and an allocation on each side: for a large download that thread used
// about half of the client's processor time.
//
// Only a plain answer is taken here: status 200 with a Content-Length and an unencoded, unchunked body. A 401 is
// answered once with the account's credentials (Basic or Digest, as the network manager answers it). Before any
// byte of a body has been given, anything else (another status, a refused answer, another scheme, a connection
// or TLS failure) closes the connection and emits handOver(): the caller makes the request through the network
// manager, whose own answer and error mapping then apply. Once the body runs, a cut connection ends the reply
// with RemoteHostClosedError; abort() ends it with OperationCanceledError, as with the manager's replies.
//
// The TLS configuration is the request's, as the manager would use it; certificate errors are never ignored.
class DirectStreamReply : public QNetworkReply {
    Q_OBJECT
public:
    // user and password answer a challenge from the request's own host only.
    DirectStreamReply(
        const QNetworkRequest& request, const QString& user, const QString& password, QObject* parent = nullptr);
    ~DirectStreamReply() override;

    // False when the manager would send requests to this address through a proxy, or not over TLS.
    static bool usable(const QNetworkAccessManager* manager, const QUrl& url);

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

signals:
    // Nothing was given of a body; the request is to be made through the network manager.
    void handOver();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Shared;
    class Worker;

    void onWorker();
    void stopWorker();

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThread> m_thread;
    bool m_headersSet = false;
    qint64 m_reported = 0;
};

#endif // VELLUMO_TRANSFER_DIRECTSTREAMREPLY_H
