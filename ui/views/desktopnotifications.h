#ifndef VELLUMO_UI_VIEWS_DESKTOPNOTIFICATIONS_H
#define VELLUMO_UI_VIEWS_DESKTOPNOTIFICATIONS_H

#include "ui/views/notificationpresenter.h"

#include <QDBusConnection>

// Balloons through the desktop's notification server (org.freedesktop.Notifications on the session bus), for
// desktops without a tray. Its "default" action counts as a click on the balloon.
class DesktopNotificationPresenter : public NotificationPresenter {
    Q_OBJECT
public:
    explicit DesktopNotificationPresenter(
        const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~DesktopNotificationPresenter() override;

    void showBalloon(const QString& title, const QString& body, int displayMsecs) override;
    // The server's id of the balloon shown last, once it answered; 0 until then.
    uint shownId() const { return m_shownId; }

    // A server runs on the bus or the bus starts one on demand.
    static bool serverAvailable(const QDBusConnection& bus = QDBusConnection::sessionBus());
    // The server lists "body-markup" among its capabilities; false without a server or an answer.
    static bool serverReadsBodyMarkup(const QDBusConnection& bus = QDBusConnection::sessionBus());

private slots:
    void onActionInvoked(uint id, const QString& actionKey);

private:
    QDBusConnection m_bus;
    uint m_shownId = 0;
    // Counts the balloons sent, so that a late answer about an older one does not take the place of the last.
    quint64 m_sent = 0;
};

#endif // VELLUMO_UI_VIEWS_DESKTOPNOTIFICATIONS_H
