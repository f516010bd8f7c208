#ifndef VELLUMO_TRANSFER_MD5WORKER_H
#define VELLUMO_TRANSFER_MD5WORKER_H

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct evp_md_ctx_st;

// The MD5 of a stream of chunks, made on a thread of its own so that hashing overlaps receiving and writing:
// on the receiving thread MD5 cost about as much as the whole transfer. Small streams are hashed where they
// arrive, since a thread would cost more than their hash. Chunks are shared, not copied; at most maxQueued
// bytes wait, so a slow hash holds the sender back instead of piling data up.
class Md5Worker {
public:
    static constexpr qint64 inlineBytes = 256 * 1024; // hashed on the caller's thread until this much arrived
    static constexpr qint64 maxQueued = 32 * 1024 * 1024;

    Md5Worker();
    ~Md5Worker();
    Md5Worker(const Md5Worker&) = delete;
    Md5Worker& operator=(const Md5Worker&) = delete;

    void addData(const QByteArray& chunk);
    // Forgets what was added; waits for the chunks still queued.
    void reset();
    // The hex digest of what was added so far; waits for the chunks still queued.
    QString result() const;

private:
    void run();
    void waitIdle(std::unique_lock<std::mutex>& lock) const;

    evp_md_ctx_st* m_context = nullptr; // touched by the worker only while it holds a queued chunk
    qint64 m_total = 0; // bytes added since the last reset; caller's thread only
    std::thread m_thread;
    mutable std::mutex m_mutex; // guards m_queue, m_queued, m_busy, m_stop
    mutable std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;
    qint64 m_queued = 0;
    bool m_busy = false;
    bool m_stop = false;
};

#endif // VELLUMO_TRANSFER_MD5WORKER_H
