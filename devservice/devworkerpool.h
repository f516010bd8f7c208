#ifndef VELLUMO_DEVSERVICE_DEVWORKERPOOL_H
#define VELLUMO_DEVSERVICE_DEVWORKERPOOL_H

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The connection workers of one server. Each accepted connection keeps a worker for as long as it stays open
// (kept alive, held by a fault, or trickling its headers), so a fixed pool lets a few such connections starve
// every later client of even its TLS handshake. This pool starts `minimum` workers and adds one whenever a
// connection arrives while all are busy, up to `maximum`; only beyond that do connections queue, and then a
// connection that has held its worker longer than `holdLimit` is asked to close after its current reply.
class DevWorkerPool : public httplib::TaskQueue {
public:
    DevWorkerPool(int minimum, int maximum, std::chrono::milliseconds holdLimit);
    ~DevWorkerPool() override;

    void enqueue(std::function<void()> fn) override;
    // Runs what is queued, then joins every worker.
    void shutdown() override;

    // Called on a worker while it serves a request: true when connections wait for a worker and this one has
    // held its worker longer than the hold limit.
    static bool shouldReleaseWorker();

    int workerCount() const;

private:
    void work();

    const int m_minimum;
    const int m_maximum;
    const std::chrono::milliseconds m_holdLimit;
    mutable std::mutex m_mutex; // guards everything below
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_workers;
    int m_idle = 0;
    bool m_shutdown = false;
};

#endif // VELLUMO_DEVSERVICE_DEVWORKERPOOL_H
