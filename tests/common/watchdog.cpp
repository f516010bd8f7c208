/*
 * The thread sleeps on the condition variable until the destructor sets the shared flag, or until
 * the time runs out and it aborts the process.
 */
#include "tests/common/watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

Watchdog::Watchdog(int milliseconds, const QString& what)
    : m_what(what.toUtf8())
{
    m_thread = std::thread([this, milliseconds] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_finished.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_done; })) {
            // Straight to stderr: a test's message handler may keep messages instead of printing them.
            std::fprintf(stderr, "watchdog: %s did not finish within %d ms\n", m_what.constData(), milliseconds);
            std::fflush(stderr);
            std::abort();
        }
    });
}

Watchdog::~Watchdog()
{
    {
        // The flag changes under the mutex, so the change cannot fall between the thread's test of
        // it and its sleep and be missed.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_finished.notify_one();
    m_thread.join();
}

}
