/*
 * Shows balloons through the system tray icon and passes the icon's message clicks on as
 * clicked().
 */
#include "ui/views/notificationpresenter.h"

NotificationPresenter::NotificationPresenter(QObject* parent)
    : QObject(parent)
{
}

NotificationPresenter::~NotificationPresenter() = default;

TrayNotificationPresenter::TrayNotificationPresenter(QSystemTrayIcon* trayIcon, QObject* parent)
    : NotificationPresenter(parent)
    , m_trayIcon(trayIcon)
{
    connect(trayIcon, &QSystemTrayIcon::messageClicked, this, &NotificationPresenter::clicked);
}

void TrayNotificationPresenter::showBalloon(const QString& title, const QString& body, int displayMsecs)
{
    // The pointer turns null when the icon is deleted elsewhere; the balloon is then dropped.
    if (m_trayIcon)
        m_trayIcon->showMessage(title, body, QSystemTrayIcon::Information, displayMsecs);
}
