#ifndef VELLUMO_UI_VIEWS_NOTIFICATIONPRESENTER_H
#define VELLUMO_UI_VIEWS_NOTIFICATIONPRESENTER_H

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

// Where a balloon goes: the tray icon, the desktop's notification server, or a test's recorder.
class NotificationPresenter : public QObject {
    Q_OBJECT
public:
    explicit NotificationPresenter(QObject* parent = nullptr);
    ~NotificationPresenter() override;

    virtual void showBalloon(const QString& title, const QString& body, int displayMsecs) = 0;

signals:
    // The user clicked the balloon shown last.
    void clicked();
};

class TrayNotificationPresenter : public NotificationPresenter {
    Q_OBJECT
public:
    TrayNotificationPresenter(QSystemTrayIcon* trayIcon, QObject* parent = nullptr);
    void showBalloon(const QString& title, const QString& body, int displayMsecs) override;

private:
    QPointer<QSystemTrayIcon> m_trayIcon;
};

#endif // VELLUMO_UI_VIEWS_NOTIFICATIONPRESENTER_H
