#include "tests/common/watchdog.h"

#include <QtGlobal>

#include <chrono>

namespace testsupport {

Watchdog::Watchdog(int milliseconds, const QString& what)
    : m_what(what.toUtf8())
{
    m_thread = std::thread([this, milliseconds] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_finished.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_done; }))
            qFatal("watchdog: %s did not finish within %d ms", m_what.constData(), milliseconds);
    });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_finished.notify_one();
    m_thread.join();
}

}
