#ifndef VELLUMO_SERVICE_LOWDELAYNETWORKACCESSMANAGER_H
#define VELLUMO_SERVICE_LOWDELAYNETWORKACCESSMANAGER_H

#include <QNetworkAccessManager>

class QNetworkReply;

// The network manager every client and transfer manager uses. Qt's HTTP stack writes a request's header and its
// body in two sends and leaves Nagle's algorithm on, so every small POST waits for the peer's delayed
// acknowledgement of the header (about 40 ms). The stack gives no access to its sockets; this manager turns
// Nagle off on each new connection itself: for TLS while the handshake's "encrypted" notice holds the
// connection, before the first request is written; for plain HTTP when a reply finishes, before the
// connection is reused.
class LowDelayNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit LowDelayNetworkAccessManager(QObject* parent = nullptr);

    // Sets TCP_NODELAY on every TCP socket of this process connected to a peer on `port`; the number of
    // sockets that had it off.
    static int setLowDelay(quint16 port);

private:
    void onEncrypted(QNetworkReply* reply);
    void onFinished(QNetworkReply* reply);
};

#endif // VELLUMO_SERVICE_LOWDELAYNETWORKACCESSMANAGER_H
