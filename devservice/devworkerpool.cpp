#include "devservice/devworkerpool.h"

#include <algorithm>

namespace {

// The pool and the start of the connection the current thread serves; read by the request handlers, which
// httplib runs on the worker that owns the connection.
thread_local DevWorkerPool* t_pool = nullptr;
thread_local std::chrono::steady_clock::time_point t_connectionStarted;

} // namespace

DevWorkerPool::DevWorkerPool(int minimum, int maximum, std::chrono::milliseconds holdLimit)
    : m_minimum(std::max(1, minimum))
    , m_maximum(std::max(m_minimum, maximum))
    , m_holdLimit(holdLimit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < m_minimum; ++i)
        m_workers.emplace_back([this] { work(); });
}

DevWorkerPool::~DevWorkerPool() { shutdown(); }

void DevWorkerPool::enqueue(std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(fn));
        if (m_idle < int(m_jobs.size()) && int(m_workers.size()) < m_maximum)
            m_workers.emplace_back([this] { work(); });
    }
    m_wake.notify_one();
}

void DevWorkerPool::shutdown()
{
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shutdown = true;
        workers.swap(m_workers);
    }
    m_wake.notify_all();
    for (std::thread& t : workers)
        t.join();
}

bool DevWorkerPool::shouldReleaseWorker()
{
    DevWorkerPool* pool = t_pool;
    if (!pool)
        return false;
    if (std::chrono::steady_clock::now() - t_connectionStarted < pool->m_holdLimit)
        return false;
    std::lock_guard<std::mutex> lock(pool->m_mutex);
    // A connection just queued while a worker is idle or still being added is taken up in a moment; only one that
    // waits because every worker is busy needs this worker.
    return int(pool->m_workers.size()) >= pool->m_maximum && int(pool->m_jobs.size()) > pool->m_idle;
}

int DevWorkerPool::workerCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_workers.size());
}

void DevWorkerPool::work()
{
    t_pool = this;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_idle;
            m_wake.wait(lock, [this] { return m_shutdown || !m_jobs.empty(); });
            --m_idle;
            // Queued connections are still served at shutdown: each is closed at once, as the listener is gone.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        t_connectionStarted = std::chrono::steady_clock::now();
        job();
    }
}
