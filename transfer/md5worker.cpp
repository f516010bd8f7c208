/*
 * Hashes a byte stream with MD5, on the caller's thread while it is small and on one worker thread
 * after that. addData() feeds the digest directly until the total passes inlineBytes, then starts
 * run() and hands the chunks over through a queue guarded by m_mutex. result() and reset() first
 * wait until the queue is empty and no chunk is being hashed, so they have the digest context to
 * themselves.
 */
#include "transfer/md5worker.h"

#include <openssl/evp.h>

Md5Worker::Md5Worker()
    : m_context(EVP_MD_CTX_new())
{
    EVP_DigestInit_ex(m_context, EVP_md5(), nullptr);
}

Md5Worker::~Md5Worker()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    EVP_MD_CTX_free(m_context);
}

void Md5Worker::addData(const QByteArray& chunk)
{
    if (chunk.isEmpty())
        return;
    m_total += chunk.size();
    // The thread outlives reset(), so a later small stream goes through the queue too.
    if (!m_thread.joinable()) {
        if (m_total <= inlineBytes) {
            EVP_DigestUpdate(m_context, chunk.constData(), size_t(chunk.size()));
            return;
        }
        m_thread = std::thread(&Md5Worker::run, this);
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // The limit is tested before the chunk is added, so the queue can pass it by one chunk: with
    // 20 MiB queued another 20 MiB is accepted, and the next call waits.
    m_changed.wait(lock, [this] { return m_queued < maxQueued; });
    m_queue.push_back(chunk);
    m_queued += chunk.size();
    lock.unlock();
    m_changed.notify_all();
}

void Md5Worker::waitIdle(std::unique_lock<std::mutex>& lock) const
{
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void Md5Worker::reset()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    waitIdle(lock);
    EVP_DigestInit_ex(m_context, EVP_md5(), nullptr);
    m_total = 0;
}

QString Md5Worker::result() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    waitIdle(lock);
    // Finishing a copy leaves the running digest open for more data.
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX_copy_ex(copy, m_context);
    EVP_DigestFinal_ex(copy, digest, &length);
    EVP_MD_CTX_free(copy);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

void Md5Worker::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Stopped: the digest will not be asked for, so what is queued is dropped.
        if (m_stop)
            return;
        const QByteArray chunk = m_queue.front();
        m_queue.pop_front();
        // Keeps waitIdle() waiting while the last chunk, already off the queue, is hashed outside
        // the lock.
        m_busy = true;
        lock.unlock();
        EVP_DigestUpdate(m_context, chunk.constData(), size_t(chunk.size()));
        lock.lock();
        m_busy = false;
        m_queued -= chunk.size();
        m_changed.notify_all();
    }
}
