#ifndef VELLUMO_APP_PLATFORM_POWERNOTIFIER_H
#define VELLUMO_APP_PLATFORM_POWERNOTIFIER_H

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// Reports the computer going to sleep and waking up. Listens to the login manager's PrepareForSleep on the
// system bus where it answers; elsewhere a wake shows as the wall clock running ahead of the monotonic clock,
// which stands still while the computer sleeps.
class PowerNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr int defaultCheckIntervalMs = 10000;
    static constexpr qint64 defaultJumpThresholdMs = 30000;

    static PowerNotifier* getInstance();

    // On the given bus (the system bus for the instance); a bus without a login manager means the clock check.
    explicit PowerNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

    bool usesLoginManager() const { return m_loginManager; }

    // For tests: the clocks in milliseconds, the check interval and the jump that counts as a wake.
    void setClocks(std::function<qint64()> wallClock, std::function<qint64()> monotonicClock);
    void setCheckInterval(int milliseconds);
    void setJumpThreshold(qint64 milliseconds) { m_jumpThresholdMs = milliseconds; }

    void OnSystemSleep();
    void OnSystemWake();

signals:
    void SystemSleep();
    void SystemWake();

public slots:
    // One comparison of the two clocks since the last one.
    void checkClockJump();

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    void startClockCheck();

    bool m_loginManager = false;
    // Each wake is reported once, however many sources or repeats announce it.
    bool m_awake = true;
    std::function<qint64()> m_wallClock;
    std::function<qint64()> m_monotonicClock;
    qint64 m_lastWall = 0;
    qint64 m_lastMonotonic = 0;
    qint64 m_jumpThresholdMs = defaultJumpThresholdMs;
    QTimer m_checkTimer;
};

#endif // VELLUMO_APP_PLATFORM_POWERNOTIFIER_H
