/*
 * Runs password operations one at a time over a backend that answers later. Each public call wraps
 * its backend calls in an Operation and queues it; runNext takes the oldest one and hands it a
 * finish callback, which tells the caller and then starts the next. An operation may span several
 * backend round trips, so every path through it has to end in exactly one call of finish, or the
 * queue stands still.
 */
#include "app/platform/passwordstore.h"
#include "app/platform/keychainpasswordbackend.h"

#include <QDebug>

namespace {

const QString service = QStringLiteral("Vellumo Sync");

}

PasswordStore::PasswordStore(std::unique_ptr<PasswordBackend> backend)
    : m_backend(backend ? std::move(backend) : std::make_unique<KeychainPasswordBackend>())
{
}

// The backend goes first with the store, and with it every answer still on its way.
PasswordStore::~PasswordStore() = default;

// Starts the operation at once when none is running. One asked for inside a done callback finds
// m_running still true, so it waits at the back instead of starting nested.
void PasswordStore::enqueue(Operation operation, Done done)
{
    m_queue.emplace_back(std::move(operation), std::move(done));
    if (!m_running)
        runNext();
}

void PasswordStore::runNext()
{
    if (m_queue.empty()) {
        m_running = false;
        return;
    }
    m_running = true;
    // The operation object ends with this function, before the backend answers, so the callbacks
    // nested in it hold copies of user, password and finish.
    auto [operation, done] = std::move(m_queue.front());
    m_queue.pop_front();
    operation([this, done = std::move(done)](const Answer& answer) {
        // A local copy, because done may delete the store and m_alive with it; after that neither
        // this object nor its queue may be touched.
        const std::weak_ptr<bool> alive = m_alive;
        if (done)
            done(answer);
        if (alive.lock())
            runNext();
    });
}

void PasswordStore::logUnavailable(const Answer& answer) const
{
    if (answer.status == PasswordBackend::NotAvailable)
        qWarning().noquote() << "password store" << m_backend->name() << "not available:" << answer.detail;
}

void PasswordStore::storePassword(const QString& user, const QString& password, Done done)
{
    enqueue(
        [this, user, password](Done finish) {
            // The store replaces silently; look first so that an existing item takes the replace path, which
            // leaves an unchanged secret unwritten.
            m_backend->read(service, user, [this, user, password, finish](const Answer& found) {
                if (found.status == PasswordBackend::Ok) {
                    qDebug() << "item already exists, update password";
                    replaceThen(user, password, finish);
                    return;
                }
                auto report = [this, finish](const Answer& written) {
                    if (written.status == PasswordBackend::Ok) {
                        qDebug() << "writing credential succeeded";
                    } else {
                        qDebug().nospace() << "writing credential failed: " << int(written.status);
                        logUnavailable(written);
                    }
                    finish(written);
                };
                // Only a clear NotFound leads to a write. After NotAvailable the write is skipped
                // and the read's answer goes through report, so the caller still gets its one
                // answer.
                if (found.status == PasswordBackend::NotFound)
                    m_backend->write(service, user, password.toUtf8(), report);
                else
                    report(found);
            });
        },
        std::move(done));
}

// Runs inside an operation that already has its turn, so it calls finish itself and does not
// queue: storePassword would otherwise wait for an operation standing behind its own. A missing
// item ends as NotFound and is not created.
void PasswordStore::replaceThen(const QString& user, const QString& password, Done finish)
{
    m_backend->read(service, user, [this, user, password, finish](const Answer& found) {
        if (found.status != PasswordBackend::Ok) {
            qDebug().nospace() << "reading credential failed: " << int(found.status);
            logUnavailable(found);
            finish(found);
            return;
        }
        if (QString::fromUtf8(found.data) == password) {
            Answer unchanged;
            // A new Answer starts as NotAvailable, so Ok has to be set. The stored bytes stay out
            // of what the caller gets.
            unchanged.status = PasswordBackend::Ok;
            finish(unchanged);
            return;
        }
        m_backend->write(service, user, password.toUtf8(), [this, finish](const Answer& written) {
            if (written.status == PasswordBackend::Ok) {
                qDebug() << "stored credential updated";
            } else {
                qDebug().nospace() << "updating credential failed: " << int(written.status);
                logUnavailable(written);
            }
            finish(written);
        });
    });
}

void PasswordStore::replacePassword(const QString& user, const QString& password, Done done)
{
    enqueue([this, user, password](Done finish) { replaceThen(user, password, finish); }, std::move(done));
}

void PasswordStore::lookupPassword(const QString& user, Found found)
{
    enqueue(
        [this, user](Done finish) {
            m_backend->read(service, user, [this, finish](const Answer& answer) {
                if (answer.status != PasswordBackend::Ok) {
                    qDebug().nospace() << "reading credential failed: " << int(answer.status);
                    logUnavailable(answer);
                }
                finish(answer);
            });
        },
        [found = std::move(found)](const Answer& answer) {
            // A stored empty password also arrives as an empty string; only the status tells it
            // from a missing item.
            if (found)
                found(answer.status == PasswordBackend::Ok ? QString::fromUtf8(answer.data) : QString(), answer);
        });
}

void PasswordStore::removePassword(const QString& user, Done done)
{
    enqueue(
        [this, user](Done finish) {
            m_backend->read(service, user, [this, user, finish](const Answer& found) {
                // Removing a missing item ends here with NotFound, not Ok, and the backend's
                // remove is not called.
                if (found.status != PasswordBackend::Ok) {
                    qDebug() << "Failed to delete item from keychain";
                    logUnavailable(found);
                    finish(found);
                    return;
                }
                m_backend->remove(service, user, [this, finish](const Answer& removed) {
                    if (removed.status == PasswordBackend::Ok) {
                        qDebug() << "item deleted from keychain";
                    } else {
                        qDebug() << "Failed to delete item from keychain";
                        logUnavailable(removed);
                    }
                    finish(removed);
                });
            });
        },
        std::move(done));
}
