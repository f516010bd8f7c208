/*
 * Turns one of two sources into sleep and wake signals. The constructor picks the source once: the
 * login manager's D-Bus signal if the subscription succeeds, else a timer that compares two
 * clocks. Both end in OnSystemWake, where m_awake drops repeated wakes; the clock source reports
 * wakes but not the sleep before them.
 */
#include "app/platform/powernotifier.h"

#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QDebug>

#include <time.h>

namespace {

const QString loginService = QStringLiteral("org.freedesktop.login1");

qint64 monotonicMs()
{
    // CLOCK_MONOTONIC does not advance while the computer is suspended.
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

PowerNotifier* PowerNotifier::getInstance()
{
    // Lives until the process ends, like the window that listens to it.
    static PowerNotifier* instance = new PowerNotifier(QDBusConnection::systemBus());
    return instance;
}

PowerNotifier::PowerNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , m_wallClock([] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_monotonicClock(monotonicMs)
{
    m_checkTimer.setInterval(defaultCheckIntervalMs);
    connect(&m_checkTimer, &QTimer::timeout, this, &PowerNotifier::checkClockJump);
    QDBusConnection connection(bus);
    if (connection.isConnected() && connection.interface()
        && connection.interface()->isServiceRegistered(loginService).value()) {
        // A failed subscription leaves this false, and the clock check takes over.
        m_loginManager = connection.connect(loginService, QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(onPrepareForSleep(bool)));
    }
    if (!m_loginManager) {
        qDebug() << "PowerNotifier: no login manager, watching the clocks for wakes";
        startClockCheck();
    }
}

void PowerNotifier::setClocks(std::function<qint64()> wallClock, std::function<qint64()> monotonicClock)
{
    m_wallClock = std::move(wallClock);
    m_monotonicClock = std::move(monotonicClock);
    // New baselines from the new clocks; a difference against the old ones could look like a
    // sleep.
    m_lastWall = m_wallClock();
    m_lastMonotonic = m_monotonicClock();
}

void PowerNotifier::setCheckInterval(int milliseconds) { m_checkTimer.setInterval(milliseconds); }

void PowerNotifier::startClockCheck()
{
    m_lastWall = m_wallClock();
    m_lastMonotonic = m_monotonicClock();
    m_checkTimer.start();
}

void PowerNotifier::checkClockJump()
{
    const qint64 wall = m_wallClock();
    const qint64 monotonic = m_monotonicClock();
    // If the monotonic clock moved 10000 ms since the last check and the wall clock 70000 ms,
    // slept is 60000, above the default threshold of 30000. A wall clock set back makes it smaller
    // or negative, which is no wake.
    const qint64 slept = (wall - m_lastWall) - (monotonic - m_lastMonotonic);
    // Each check measures from the one before, so slow drift between the clocks does not add up.
    m_lastWall = wall;
    m_lastMonotonic = monotonic;
    if (slept > m_jumpThresholdMs) {
        // The sleep itself went unseen: it is over by the time the clocks show it.
        m_awake = false;
        OnSystemWake();
    }
}

void PowerNotifier::onPrepareForSleep(bool sleeping)
{
    if (sleeping)
        OnSystemSleep();
    else
        OnSystemWake();
}

void PowerNotifier::OnSystemSleep()
{
    m_awake = false;
    emit SystemSleep();
}

void PowerNotifier::OnSystemWake()
{
    // m_awake starts true, so a wake with no sleep before it emits nothing.
    if (m_awake)
        return;
    m_awake = true;
    emit SystemWake();
}
