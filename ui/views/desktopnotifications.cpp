/*
 * Sends balloons as asynchronous Notify calls over D-Bus and turns the server's ActionInvoked
 * signal back into clicked(). showBalloon numbers its calls, and the id from a reply is kept only
 * if no newer balloon has gone out meanwhile; onActionInvoked compares incoming ids with that one.
 * The two static checks need no instance and block on the bus, so they can be asked before a
 * presenter is created.
 */
#include "ui/views/desktopnotifications.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// A server that does not answer must not hold up the window for long.
const int capabilityTimeout = 2000;

}

DesktopNotificationPresenter::DesktopNotificationPresenter(const QDBusConnection& bus, QObject* parent)
    : NotificationPresenter(parent)
    , m_bus(bus)
{
    // The match names no notification id, so signals about other programs' notifications can
    // arrive too, and the slot has to filter them.
    m_bus.connect(
        service, path, interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
}

DesktopNotificationPresenter::~DesktopNotificationPresenter()
{
    m_bus.disconnect(
        service, path, interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
}

bool DesktopNotificationPresenter::serverAvailable(const QDBusConnection& bus)
{
    // interface() can be null, for instance on a peer-to-peer connection, and it is dereferenced
    // below.
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(service).value())
        return true;
    return bus.interface()->activatableServiceNames().value().contains(service);
}

bool DesktopNotificationPresenter::serverReadsBodyMarkup(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return false;
    const QDBusMessage call
        = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, capabilityTimeout);
    // An error or a timeout comes back as an error message, so constFirst() is reached only with
    // an argument present.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
}

void DesktopNotificationPresenter::showBalloon(const QString& title, const QString& body, int displayMsecs)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Order and types follow Notify's signature: uint(0) asks for a new notification instead of
    // replacing one, and the action list holds pairs of key and label.
    call << QStringLiteral("Vellumo Sync") << uint(0) << QString() << title << body
         << QStringList { QStringLiteral("default"), tr("Open") } << QVariantMap() << displayMsecs;
    const quint64 sent = ++m_sent;
    // The manager's current request is this balloon's from now on: a click on the previous one must not
    // open this one's folder.
    m_shownId = 0;
    // Not waited for: the server answers in its own time, and the window goes on meanwhile.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, sent](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<uint> reply = *finished;
        finished->deleteLater();
        if (reply.isError()) {
            qWarning().noquote() << "DesktopNotificationPresenter::showBalloon->" + reply.error().message();
            return;
        }
        // If balloon 1 is answered after balloon 2 went out, sent is 1 and m_sent is 2, and the id
        // is dropped.
        if (sent == m_sent)
            m_shownId = reply.value();
    });
}

void DesktopNotificationPresenter::onActionInvoked(uint id, const QString& actionKey)
{
    // m_shownId is 0 while an answer is pending, so an id of 0 must not count as a match.
    if (id != 0 && id == m_shownId && actionKey == QLatin1String("default"))
        emit clicked();
}
