#ifndef VELLUMO_DEVSERVICE_DEVSOCKETS_H
#define VELLUMO_DEVSERVICE_DEVSOCKETS_H

#include <QList>

// Socket work the HTTP library leaves no option for.
class DevSockets {
public:
    // The library listens with a backlog of 5, fixed when it was built. Linux takes a second listen() on a
    // listening socket as a change of its backlog, so bursts of new clients are not dropped before accept().
    static bool raiseBacklog(int listeningSocket, int backlog);
    // The backlog the kernel applies to a listening socket (-1 when unknown).
    static int backlog(int listeningSocket);

    // Shuts down (without closing) every connection this process accepted on one of the local ports. A worker
    // blocked reading from such a connection wakes up at once and closes it; the library has no other way to
    // end a connection that keeps sending a byte now and then.
    static int shutdownAccepted(const QList<int>& localPorts);
};

#endif // VELLUMO_DEVSERVICE_DEVSOCKETS_H
