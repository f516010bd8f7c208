#ifndef VELLUMO_TESTS_WATCHDOG_H
#define VELLUMO_TESTS_WATCHDOG_H

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {

// Ends the test run with a message naming what it watches when that has not finished within the time given, so a
// hang shows as a failure of its own case instead of a CTest timeout of the whole executable.
class Watchdog {
public:
    Watchdog(int milliseconds, const QString& what);
    ~Watchdog();

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    QByteArray m_what;
    std::thread m_thread;
};

}

#endif
