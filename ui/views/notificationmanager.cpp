/*
 * Turns sync events into balloons and shows them one after another. Each send slot builds a
 * request, which is merged into a queued one, queued, or shown at once. Queuing alone shows
 * nothing: sendNextNotification() has to be called to start, and from then on the display timer
 * calls it until the queue is empty. The manager owns the queued requests and the current one,
 * which stays current after its display time so that a late click still finds its folder.
 */
#include "ui/views/notificationmanager.h"

#include "sync/scheduler.h"
#include "ui/views/desktopnotifications.h"
#include "ui/views/notificationpresenter.h"
#include "ui/views/notificationrequest.h"
#include "ui/views/systemtrayicon.h"

#include <QDebug>

NotificationManager::NotificationManager(QSystemTrayIcon* trayIcon, Scheduler* scheduler, QObject* parent)
    : QObject(parent)
    , m_trayIcon(trayIcon)
    , m_scheduler(scheduler)
{
    m_displayTimer.setSingleShot(true);
    connect(&m_displayTimer, &QTimer::timeout, this, &NotificationManager::onTimeoutEvent);
    m_markupQuery = [] { return DesktopNotificationPresenter::serverReadsBodyMarkup(); };
}

NotificationManager::~NotificationManager()
{
    // The current request has left the queue by now, so it is deleted on its own. Merged requests
    // go with the request that owns them.
    delete m_currentRequest;
    qDeleteAll(m_queue);
}

void NotificationManager::choosePresenter()
{
    // Chosen when the first balloon is due, not at start-up: a tray or a notification server may come later.
    if (m_trayIcon && SystemTrayIcon::systemTrayAvailable())
        setPresenter(new TrayNotificationPresenter(m_trayIcon));
    else if (DesktopNotificationPresenter::serverAvailable())
        setPresenter(new DesktopNotificationPresenter());
    else
        setPresenter(nullptr);
}

void NotificationManager::setPresenter(NotificationPresenter* presenter)
{
    // Set for null too, so that "nowhere" counts as a choice and showNotification() does not
    // choose again.
    m_presenterChosen = true;
    // Passing the present presenter again must not delete it; the unique connection below likewise
    // keeps one click from being reported twice.
    if (m_presenter && m_presenter != presenter)
        delete m_presenter.data();
    m_presenter = presenter;
    if (presenter) {
        presenter->setParent(this);
        connect(presenter, &NotificationPresenter::clicked, this, &NotificationManager::onNotificationClicked,
            Qt::UniqueConnection);
    }
}

void NotificationManager::setMarkupQuery(const MarkupQuery& query)
{
    // Forgets the cached answer, so the new query is asked at the next balloon.
    m_markupQuery = query;
    m_bodyMarkup = -1;
}

// m_bodyMarkup is -1 until asked, then 0 or 1. An empty query counts as no.
bool NotificationManager::bodyReadsMarkup()
{
    // Asked once: the server's capabilities do not change while it runs.
    if (m_bodyMarkup < 0)
        m_bodyMarkup = m_markupQuery && m_markupQuery() ? 1 : 0;
    return m_bodyMarkup == 1;
}

// Empty when the event was not on schedule, the next run's time while the scheduler runs, and a
// fixed text otherwise.
QString NotificationManager::scheduledTimeText(bool onScheduledTime) const
{
    if (!onScheduledTime)
        return QString();
    if (m_scheduler && m_scheduler->isRunning())
        return m_scheduler->getNextEventTime().toString(Qt::TextDate);
    return QStringLiteral("Not active!");
}

void NotificationManager::sendNewContentInSf(QString rootId, QString syncFolderPath, QString filePath,
    QString fileActionStr, bool onScheduledTime, bool activate)
{
    const QString scheduled = scheduledTimeText(onScheduledTime);
    qDebug().noquote() << "Notification::sendNewContentInSf->" + filePath + " | " + fileActionStr;
    enqueueOrShow(
        new NotificationRequestNewContentInSF(rootId, syncFolderPath, filePath, fileActionStr, scheduled), activate);
}

void NotificationManager::sendNewContentInFav(QString favoriteId, QString favoriteName, QString addingUser,
    QString fileName, QString fileAction, bool onScheduledTime, bool activate)
{
    const QString scheduled = scheduledTimeText(onScheduledTime);
    qDebug().noquote() << "Notification::sendNewContentInFav->" + fileName + " | " + fileAction;
    enqueueOrShow(
        new NotificationRequestNewContentInFav(favoriteId, favoriteName, addingUser, fileName, fileAction, scheduled),
        activate);
}

void NotificationManager::sendWebshareInvite(int webShareType, QString webShareId, QString webShareName,
    QString sharingUserName, QString sharingFirstName, QString sharingLastName, bool activate)
{
    enqueueOrShow(new NotificationRequestWsInvite(
                      webShareType, webShareId, webShareName, sharingUserName, sharingFirstName, sharingLastName),
        activate);
}

// Takes over the request. Merging comes first, even with activate set, so a request that joins a
// queued one waits with it. Three files under one root id make one queue entry: the second and
// third are merged into the first, whose title then counts 2 + 1 = 3 files.
void NotificationManager::enqueueOrShow(NotificationRequest* request, bool activate)
{
    const Key key(request->getType(), request->getId());
    if (NotificationRequest* queued = m_queuedByKey.value(key)) {
        if (queued->addSameRequest(request))
            return;
    }
    // Skips the queue and replaces the balloon on show; the queued ones wait for a full new
    // display time.
    if (activate) {
        sendNotification(request);
        return;
    }
    m_queue.append(request);
    // A request that refused to merge, such as a second invite with the same id, is queued as
    // well, but the key stays with the first.
    if (!m_queuedByKey.contains(key))
        m_queuedByKey.insert(key, request);
}

void NotificationManager::sendNextNotification()
{
    if (m_displayTimer.isActive())
        return; // the running display time shows the next one when it ends
    if (m_queue.isEmpty()) {
        qDebug() << "Notification::sendNextNotification->No More Notifications";
        return;
    }
    NotificationRequest* next = m_queue.takeFirst();
    // Once taken, a request must not collect further files, so its key goes. The entry may belong
    // to another request: with invites A and B of one id queued, taking A frees the key, a later C
    // claims it, and taking B must leave C's entry alone.
    const Key key(next->getType(), next->getId());
    if (m_queuedByKey.value(key) == next)
        m_queuedByKey.remove(key);
    qDebug().noquote() << "Notification::sendNextNotification->" + next->getTitle();
    makeCurrent(next);
}

// Takes over the request and shows it without waiting for the running display time. Null is
// ignored.
void NotificationManager::sendNotification(NotificationRequest* request)
{
    if (!request)
        return;
    makeCurrent(request);
}

// Deletes the previous request, so pointers from currentRequest() end here. The timer starts even
// if no balloon appeared, because its timeout is what moves the queue on.
void NotificationManager::makeCurrent(NotificationRequest* request)
{
    delete m_currentRequest;
    m_currentRequest = request;
    showNotification();
    m_displayTimer.start(m_displayTime);
}

void NotificationManager::showNotification()
{
    if (!m_currentRequest)
        return;
    if (!m_presenterChosen)
        choosePresenter();
    if (!m_presenter)
        return;
    // Read for each balloon, so a changed setting counts from the next one.
    if (m_settings.value(QStringLiteral("balloonHidden"), false).toBool())
        return;
    qDebug().noquote() << "Notification::showNotification->" + m_currentRequest->getTitle();
    m_currentRequest->buildTexts();
    qDebug().noquote() << "Notification::showNotification->" + m_currentRequest->getTitle();
    QString body = m_currentRequest->getText();
    // Names come from disk and from other users' shares: a server that reads markup must see them as text.
    if (bodyReadsMarkup())
        body = body.toHtmlEscaped();
    m_presenter->showBalloon(m_currentRequest->getTitle(), body, m_displayTime);
}

// Compares pointers; a request merged into a queued one is not found.
bool NotificationManager::isInQueue(NotificationRequest* request) const { return m_queue.contains(request); }

// The key table must be emptied with the queue, or new requests would merge into deleted ones. The
// current request and its display time are left alone.
void NotificationManager::clearNotificationQueue()
{
    qDeleteAll(m_queue);
    m_queue.clear();
    m_queuedByKey.clear();
}

void NotificationManager::onTimeoutEvent() { sendNextNotification(); }

void NotificationManager::onNotificationClicked()
{
    if (!m_currentRequest)
        return;
    // Invites have no folder, so for them the signal carries an empty path.
    m_currentRequest->setClicked(true);
    emit notificationClicked(m_currentRequest->getFolderPath());
}
