#ifndef VELLUMO_UI_VIEWS_NOTIFICATIONMANAGER_H
#define VELLUMO_UI_VIEWS_NOTIFICATIONMANAGER_H

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>

class NotificationPresenter;
class NotificationRequest;
class Scheduler;

// Queues the balloons about downloaded files, merges those about one folder, and shows one per display time.
class NotificationManager : public QObject {
    Q_OBJECT
public:
    // Whether the desktop's notification server reads markup in a balloon's body.
    using MarkupQuery = std::function<bool()>;

    NotificationManager(QSystemTrayIcon* trayIcon, Scheduler* scheduler, QObject* parent = nullptr);
    ~NotificationManager() override;

    void sendNextNotification();
    void sendNotification(NotificationRequest* request);
    void showNotification();
    bool isInQueue(NotificationRequest* request) const;
    void clearNotificationQueue();

    int displayTime() const { return m_displayTime; }
    void setDisplayTime(int msecs) { m_displayTime = msecs; }
    // Replaces where balloons go (the manager takes it over); null shows them nowhere. Without a call, the tray
    // icon when the desktop has a tray, else the desktop's notification server, else nowhere.
    void setPresenter(NotificationPresenter* presenter);
    NotificationPresenter* presenter() const { return m_presenter; }
    void setMarkupQuery(const MarkupQuery& query);

    NotificationRequest* currentRequest() const { return m_currentRequest; }
    QList<NotificationRequest*> queue() const { return m_queue; }

signals:
    void notificationClicked(QString folderPath);

public slots:
    void sendWebshareInvite(int webShareType, QString webShareId, QString webShareName, QString sharingUserName,
        QString sharingFirstName, QString sharingLastName, bool activate = false);
    void sendNewContentInSf(QString rootId, QString syncFolderPath, QString filePath, QString fileActionStr,
        bool onScheduledTime = false, bool activate = false);
    void sendNewContentInFav(QString favoriteId, QString favoriteName, QString addingUser, QString fileName,
        QString fileAction, bool onScheduledTime = false, bool activate = false);
    void onTimeoutEvent();
    void onNotificationClicked();

private:
    using Key = QPair<int, QString>;

    QString scheduledTimeText(bool onScheduledTime) const;
    void enqueueOrShow(NotificationRequest* request, bool activate);
    void makeCurrent(NotificationRequest* request);
    bool bodyReadsMarkup();
    void choosePresenter();

    QPointer<QSystemTrayIcon> m_trayIcon;
    Scheduler* m_scheduler;
    NotificationRequest* m_currentRequest = nullptr;
    int m_displayTime = 10000;
    QList<NotificationRequest*> m_queue;
    // The first queued request of each kind and id, the one a new request merges into.
    QHash<Key, NotificationRequest*> m_queuedByKey;
    QSettings m_settings;
    QPointer<NotificationPresenter> m_presenter;
    bool m_presenterChosen = false;
    // One display time at a time: a balloon shown while it runs would move the current request on under the
    // balloon on screen, and a click would then open another folder.
    QTimer m_displayTimer;
    MarkupQuery m_markupQuery;
    int m_bodyMarkup = -1;
};

#endif // VELLUMO_UI_VIEWS_NOTIFICATIONMANAGER_H
