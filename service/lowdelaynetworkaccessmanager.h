#ifndef VELLUMO_SERVICE_LOWDELAYNETWORKACCESSMANAGER_H
#define VELLUMO_SERVICE_LOWDELAYNETWORKACCESSMANAGER_H

#include <QNetworkAccessManager>

// The network manager every client and transfer manager uses. Qt's HTTP stack writes a request's header and its
// body in two sends and leaves Nagle's algorithm on, so every small POST waits for the peer's delayed
// acknowledgement of the header (about 40 ms). The stack gives no access to its sockets, and its "encrypted"
// notice is missed by connections opened or re-opened while no request waits on them. A Qt socket writes only
// when its write notifier fires, and it fires first when the connection is made; so Nagle is turned off for
// the notifier's socket as that event is delivered, before the socket sends anything. This holds for every Qt
// TCP socket of the process, whichever thread it lives on, at the cost of one system call per write
// notification.
class LowDelayNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit LowDelayNetworkAccessManager(QObject* parent = nullptr);

    // Installs the process-wide hook (once; the constructor calls it too).
    static void install();
};

#endif // VELLUMO_SERVICE_LOWDELAYNETWORKACCESSMANAGER_H
