/*
 * Keeps passwords in a shared in-memory keyring and answers from the event loop. Read, write and
 * remove hand their map operation to answer, which runs it only when a zero-length timer fires.
 * While m_holding is set, these steps wait in m_held until release posts them in order. Backends
 * given the same Keyring see the same entries.
 */
#include "app/platform/passwordbackend.h"

#include <QTimer>

#include <utility>

MemoryPasswordBackend::MemoryPasswordBackend(std::shared_ptr<Keyring> keyring)
    : m_keyring(std::move(keyring))
{
}

MemoryPasswordBackend::~MemoryPasswordBackend() = default;

void MemoryPasswordBackend::answer(std::function<Answer()> work, Callback done)
{
    auto post = [this, work = std::move(work), done = std::move(done)] {
        // With m_context as its context, a pending timer does not fire once that object is gone.
        QTimer::singleShot(0, &m_context, [this, work, done] {
            // The keyring is read when the answer goes out, as a real store's state is when it answers.
            Answer result;
            // While the keyring is switched off the work is not run, so a write neither stores nor
            // counts.
            if (!m_keyring->available) {
                result.cause = NoStoreRunning;
                result.detail = QStringLiteral("the memory keyring is switched off");
            } else {
                result = work();
            }
            done(result);
        });
    };
    if (m_holding)
        m_held << post;
    else
        post();
}

void MemoryPasswordBackend::release()
{
    m_holding = false;
    // The list is emptied as it is taken, so a second release posts nothing twice.
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto& post : held)
        post();
}

void MemoryPasswordBackend::read(const QString& service, const QString& account, Callback done)
{
    answer(
        [this, key = qMakePair(service, account)] {
            Answer result;
            const auto found = m_keyring->items.constFind(key);
            result.status = found == m_keyring->items.constEnd() ? NotFound : Ok;
            if (result.status == Ok)
                result.data = found.value();
            return result;
        },
        std::move(done));
}

void MemoryPasswordBackend::write(const QString& service, const QString& account, const QByteArray& data, Callback done)
{
    // The data is captured by value, so the caller may change its own array before the write runs.
    answer(
        [this, key = qMakePair(service, account), data] {
            m_keyring->items.insert(key, data);
            ++m_keyring->writes;
            Answer result;
            result.status = Ok;
            return result;
        },
        std::move(done));
}

void MemoryPasswordBackend::remove(const QString& service, const QString& account, Callback done)
{
    answer(
        [this, key = qMakePair(service, account)] {
            Answer result;
            // The number of entries removed decides: removing the same key twice gives Ok, then
            // NotFound.
            result.status = m_keyring->items.remove(key) > 0 ? Ok : NotFound;
            return result;
        },
        std::move(done));
}
