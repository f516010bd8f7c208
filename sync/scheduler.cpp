#include "sync/scheduler.h"

#include <QTimer>

#include <limits>

Scheduler::Scheduler(QObject* parent)
    : QThread()
    , m_time(QTime::currentTime())
    , m_lastRun(QDateTime::currentDateTime())
{
    // The owner keeps the scheduler as a member; a parent would delete it a second time.
    Q_UNUSED(parent);
}

Scheduler::~Scheduler() { dropTimer(); }

void Scheduler::start()
{
    // A second start re-arms instead of adding a timer beside the pending one, which would fire as well.
    dropTimer();
    m_running = true;
    setTimer(calculateNextEventTime(now()));
}

void Scheduler::stop()
{
    if (!m_running)
        return;
    m_running = false;
    dropTimer();
}

void Scheduler::setEventInterval(const QTime& time, int weekday)
{
    if (time == m_time && weekday == m_weekday)
        return;
    m_time = time;
    m_weekday = weekday;
    recalculateEventTimer();
}

void Scheduler::recalculateEventTimer()
{
    if (!m_running)
        return;
    dropTimer();
    setTimer(calculateNextEventTime(now()));
}

void Scheduler::setTimer(const QDateTime& when)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_nextEvent = when;
    connect(m_timer, &QTimer::timeout, this, &Scheduler::onTimedEvent);
    const qint64 wait = qBound<qint64>(0, now().msecsTo(when), std::numeric_limits<qint32>::max());
    m_timer->start(int(wait));
}

QDateTime Scheduler::calculateNextEventTime(const QDateTime& from) const
{
    QDateTime result = from;
    if (from.time() > m_time)
        result = result.addDays(1);
    result.setTime(m_time);
    if (m_weekday > 0) {
        const int day = result.date().dayOfWeek();
        if (day < m_weekday)
            result = result.addDays(m_weekday - day);
        else if (day > m_weekday)
            result = result.addDays(m_weekday - day + 7);
    }
    return result;
}

void Scheduler::onTimedEvent()
{
    const QDateTime fired = m_nextEvent;
    if (m_timer == sender())
        dropTimer();
    emit scheduledEvent();
    m_lastRun = now();
    if (!m_running || m_timer)
        return;
    // A timer may fire a little early (long coarse timers are rounded); the next event still lies strictly
    // after the one just fired, never at it again.
    const QDateTime from = fired.isValid() ? qMax(now(), fired.addMSecs(1)) : now();
    setTimer(calculateNextEventTime(from));
}

void Scheduler::setLastRun(const QDateTime& lastRun) { m_lastRun = lastRun; }

QTime Scheduler::getTime() const { return m_time; }

int Scheduler::getWeekday() const { return m_weekday; }

bool Scheduler::isWeekly() const { return m_weekday > 0; }

bool Scheduler::isRunning() const { return m_running; }

QDateTime Scheduler::getNextEventTime() const { return m_nextEvent; }

QDateTime Scheduler::getLastRun() const { return m_lastRun; }

void Scheduler::setClock(const Clock& clock) { m_clock = clock; }

QDateTime Scheduler::now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

void Scheduler::dropTimer()
{
    if (!m_timer)
        return;
    // Deleted later: this may run inside the timer's own timeout.
    m_timer->stop();
    m_timer->deleteLater();
    m_timer = nullptr;
}
