#include "service/lowdelaynetworkaccessmanager.h"

#include <QEvent>
#include <QSocketNotifier>

#include <mutex>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

// Sees every event Qt delivers, on any thread, before its receiver does; never consumes one.
bool lowDelayOnWrite(void** data)
{
    auto* event = static_cast<QEvent*>(data[1]);
    if (event->type() != QEvent::SockAct)
        return false;
    auto* notifier = qobject_cast<QSocketNotifier*>(static_cast<QObject*>(data[0]));
    if (notifier && notifier->type() == QSocketNotifier::Write) {
        // Fails harmlessly for sockets that are not TCP.
        const int on = 1;
        setsockopt(int(notifier->socket()), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return false;
}

// Installed while the library loads, before any thread can deliver events: the callback table is not guarded.
void installLowDelay() { LowDelayNetworkAccessManager::install(); }
Q_CONSTRUCTOR_FUNCTION(installLowDelay)

} // namespace

void LowDelayNetworkAccessManager::install()
{
    static std::once_flag once;
    std::call_once(once, [] { QInternal::registerCallback(QInternal::EventNotifyCallback, lowDelayOnWrite); });
}

LowDelayNetworkAccessManager::LowDelayNetworkAccessManager(QObject* parent)
    : QNetworkAccessManager(parent)
{
    install();
}
