/*
 * Works on raw descriptors through Linux socket calls. The backlog methods act on one given
 * listening socket, while the shutdown walks the process's descriptors and picks connections with
 * the two local helpers. No state is kept between calls.
 */
#include "devservice/devsockets.h"

#include <QDir>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

int localPort(int fd)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    // Other families, such as Unix sockets, have no port; -1 matches no real port in the caller's
    // list.
    return -1;
}

// A listener shares its local port with the connections accepted from it, so the port alone cannot
// tell them apart.
bool isListening(int fd)
{
    int listening = 0;
    socklen_t length = sizeof listening;
    return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening;
}

} // namespace

bool DevSockets::raiseBacklog(int listeningSocket, int backlog)
{
    return listeningSocket >= 0 && ::listen(listeningSocket, backlog) == 0;
}

int DevSockets::backlog(int listeningSocket)
{
    // For a listening socket the kernel reports its maximum backlog in the "sacked" field.
    tcp_info info {};
    socklen_t length = sizeof info;
    // In other states the field counts segments, hence the state check.
    if (getsockopt(listeningSocket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || info.tcpi_state != TCP_LISTEN)
        return -1;
    return int(info.tcpi_sacked);
}

int DevSockets::shutdownAccepted(const QList<int>& localPorts)
{
    int count = 0;
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    for (const QString& name : fds) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        struct stat st { };
        if (!ok || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        // Our clients in the same process (tests) have the port as their peer, never as their own.
        if (!localPorts.contains(localPort(fd)) || isListening(fd))
            continue;
        // Closing here would free the number while a worker still uses it. Sockets no longer
        // connected fail and are not counted.
        if (::shutdown(fd, SHUT_RDWR) == 0)
            ++count;
    }
    return count;
}
