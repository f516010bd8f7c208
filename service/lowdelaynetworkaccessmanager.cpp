#include "service/lowdelaynetworkaccessmanager.h"

#include <QNetworkReply>
#include <QUrl>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

LowDelayNetworkAccessManager::LowDelayNetworkAccessManager(QObject* parent)
    : QNetworkAccessManager(parent)
{
    // Direct: "encrypted" is delivered while the connection's thread waits, so the option is set before the
    // first request on the connection is written.
    connect(this, &QNetworkAccessManager::encrypted, this, &LowDelayNetworkAccessManager::onEncrypted,
        Qt::DirectConnection);
    connect(
        this, &QNetworkAccessManager::finished, this, &LowDelayNetworkAccessManager::onFinished, Qt::DirectConnection);
}

int LowDelayNetworkAccessManager::setLowDelay(quint16 port)
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return 0;
    const int own = dirfd(dir);
    int changed = 0;
    while (dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        int type = 0;
        socklen_t length = sizeof type;
        if (getsockopt(int(fd), SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
            continue;
        sockaddr_storage peer {};
        length = sizeof peer;
        if (getpeername(int(fd), reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            continue;
        quint16 peerPort = 0;
        if (peer.ss_family == AF_INET)
            peerPort = ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port);
        else if (peer.ss_family == AF_INET6)
            peerPort = ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port);
        if (peerPort == 0 || peerPort != port)
            continue;
        int on = 0;
        length = sizeof on;
        if (getsockopt(int(fd), IPPROTO_TCP, TCP_NODELAY, &on, &length) == 0 && on)
            continue;
        on = 1;
        if (setsockopt(int(fd), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0)
            ++changed;
    }
    closedir(dir);
    return changed;
}

namespace {
quint16 portOf(const QUrl& url) { return quint16(url.port(url.scheme() == QLatin1String("https") ? 443 : 80)); }
}

void LowDelayNetworkAccessManager::onEncrypted(QNetworkReply* reply) { setLowDelay(portOf(reply->url())); }

void LowDelayNetworkAccessManager::onFinished(QNetworkReply* reply)
{
    if (reply->url().scheme() == QLatin1String("http"))
        setLowDelay(portOf(reply->url()));
}
