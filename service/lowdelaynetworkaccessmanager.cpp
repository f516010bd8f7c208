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
// The threads' event loops are chosen here too, for the same reason (before any thread starts, so no other
// thread reads the environment as it changes). The GLib loop Qt gives its threads by default writes to an event
// fd for every event posted to a thread, even one already awake; the network layer posts several per piece of a
// reply, and a download spent more time in those writes than in decrypting. Qt's own loop wakes a thread once.
// Only threads are concerned: the main thread keeps GLib's loop for the desktop's libraries.
void installProcessHooks()
{
    if (qEnvironmentVariableIsEmpty("QT_NO_THREADED_GLIB"))
        qputenv("QT_NO_THREADED_GLIB", "1");
    LowDelayNetworkAccessManager::install();
}
Q_CONSTRUCTOR_FUNCTION(installProcessHooks)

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
