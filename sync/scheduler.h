#ifndef VELLUMO_SYNC_SCHEDULER_H
#define VELLUMO_SYNC_SCHEDULER_H

#include <QDateTime>
#include <QThread>
#include <QTime>

#include <functional>

class QTimer;

// Emits scheduledEvent once a day, or once a week on one day, at a time of day. It is never run as a thread:
// start only arms a timer, so the timers and the event run on the thread that owns the object.
class Scheduler : public QThread {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit Scheduler(QObject* parent = nullptr);
    ~Scheduler() override;

    void start();
    void stop();
    void setEventInterval(const QTime& time, int weekday);
    void recalculateEventTimer();
    void setTimer(const QDateTime& when);
    QDateTime calculateNextEventTime(const QDateTime& from) const;
    void setLastRun(const QDateTime& lastRun);

    QTime getTime() const;
    int getWeekday() const;
    bool isWeekly() const;
    bool isRunning() const;
    QDateTime getNextEventTime() const;
    QDateTime getLastRun() const;

    // The current time as the scheduler sees it; tests put in their own clock.
    void setClock(const Clock& clock);

signals:
    void scheduledEvent();

public slots:
    void onTimedEvent();

private:
    QDateTime now() const;
    void dropTimer();

    QTime m_time;
    QDateTime m_lastRun;
    QTimer* m_timer = nullptr;
    int m_weekday = 0;
    bool m_running = false;
    QDateTime m_nextEvent;
    Clock m_clock;
};

#endif // VELLUMO_SYNC_SCHEDULER_H
