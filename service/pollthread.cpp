/*
 * Probes an HTTP address on a timer and emits ConnectionDown or ConnectionUp only when m_connected
 * changes. StartPoll sets up the timer, each tick runs NextPoll, and finishedSlot judges the
 * reply: status 200 means up, anything else down. Once stopPoll has set m_stopped, StartPoll and
 * the ticks do nothing.
 */
#include "service/pollthread.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

PollThread::PollThread(QObject* parent)
    : QObject(parent)
{
}

PollThread::~PollThread()
{
    if (m_timer) {
        disconnect(m_timer, &QTimer::timeout, this, &PollThread::NextPoll);
        m_timer->stop();
    }
    delete m_timer;
    // The manager takes its replies with it.
    delete m_manager;
}

QUrl PollThread::aliveUrlFor(const QString& webHost)
{
    return QUrl(QStringLiteral("http://") + webHost + QStringLiteral("/v1/alive"));
}

void PollThread::StartPoll()
{
    qDebug() << "Init Alive Poll";
    if (m_stopped.load())
        return;
    // Assumed up, so a good first probe emits nothing; it goes out only after one interval.
    m_connected = true;
    m_currentReply = nullptr;
    m_stallCount = 0;
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(this);
        connect(m_manager, &QNetworkAccessManager::finished, this, &PollThread::finishedSlot);
    }
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &PollThread::NextPoll);
    }
    m_timer->start(m_interval);
}

void PollThread::NextPoll()
{
    if (m_stopped.load())
        return;
    // With a hanging probe, tick 1 sends it, tick 2 reports the connection down, ticks 3 and 4
    // raise m_stallCount to 2, and tick 5 aborts.
    if (m_currentReply && m_currentReply->isRunning()) {
        if (m_connected) {
            m_connected = false;
            emit ConnectionDown();
            return;
        }
        // Down already: the third stalled tick in a row gives the probe up, so the next one sends a fresh probe.
        if (m_stallCount++ >= 2)
            m_currentReply->abort();
        return;
    }
    m_stallCount = 0;
    m_currentReply = m_manager->get(QNetworkRequest(m_aliveUrl));
}

void PollThread::finishedSlot(QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (m_stopped.load()) {
        // An aborted or late probe after the stop changes nothing.
    } else if (status.isValid() && status.toInt() == 200) {
        if (!m_connected) {
            m_connected = true;
            emit ConnectionUp();
        }
    } else if (m_connected) {
        m_connected = false;
        emit ConnectionDown();
    }
    reply->deleteLater();
    if (reply == m_currentReply)
        m_currentReply = nullptr;
}

// Emits nothing itself, but the next 200 then emits ConnectionUp, while a failed probe stays
// silent.
void PollThread::syncRequestFailed() { m_connected = false; }

void PollThread::stopPoll()
{
    m_stopped.store(true);
    // Queued so that the timer and the reply are touched on this object's own thread, whichever
    // thread calls; the flag takes effect before that.
    QMetaObject::invokeMethod(this, &PollThread::endProbing, Qt::QueuedConnection);
}

void PollThread::endProbing()
{
    if (m_timer)
        m_timer->stop();
    if (m_currentReply && m_currentReply->isRunning())
        m_currentReply->abort();
}
