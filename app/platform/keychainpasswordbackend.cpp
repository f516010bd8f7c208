/*
 * Runs each read, write and removal as one QKeychain job and turns the outcome into an Answer. The
 * three calls only build the job; run starts it beside a timer, and the two share a flag so that
 * done is called once at most. A failure other than a missing entry goes through failureOf, which
 * asks the session bus whether a store exists and picks the cause from that.
 */
#include "app/platform/keychainpasswordbackend.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>

#include <qt5keychain/keychain.h>

#include <memory>

namespace {

const QString secretsService = QStringLiteral("org.freedesktop.secrets");

// A failing job says little that a user could act on; the bus tells whether any store could have answered at all.
// Asked only after a failure, of the bus daemon, never of the store.
PasswordBackend::Answer failureOf(const QKeychain::Job* job)
{
    PasswordBackend::Answer answer;
    answer.status = PasswordBackend::NotAvailable;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        answer.cause = PasswordBackend::NoStoreRunning;
        answer.detail = QStringLiteral("no session bus (%1)").arg(job->errorString());
        return answer;
    }
    QDBusConnectionInterface* daemon = bus.interface();
    // The bus interface pointer is tested first, so without one both answers are false and the
    // cause becomes NoStoreRunning.
    const bool running = daemon && daemon->isServiceRegistered(secretsService).value();
    const bool startable = daemon && daemon->activatableServiceNames().value().contains(secretsService);
    // A store that is not running but that the bus can start counts as present, so its failure is
    // reported as StoreRefused.
    if (!running && !startable) {
        answer.cause = PasswordBackend::NoStoreRunning;
        answer.detail = QStringLiteral("no Secret Service on the session bus (%1)").arg(job->errorString());
        return answer;
    }
    answer.cause = PasswordBackend::StoreRefused;
    answer.detail = QStringLiteral("the Secret Service failed or refused: %1").arg(job->errorString());
    return answer;
}

} // namespace

KeychainPasswordBackend::KeychainPasswordBackend(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
}

KeychainPasswordBackend::~KeychainPasswordBackend() = default;

QString KeychainPasswordBackend::name() const { return QStringLiteral("Secret Service on the session bus"); }

void KeychainPasswordBackend::run(QKeychain::Job* job, Callback done)
{
    job->setAutoDelete(true);
    // The store's one safeguard against a plain settings file holding the secret.
    job->setInsecureFallback(false);
    // Shared by both lambdas because either can fire last: a slow job may finish after the
    // time-out, and the timer still fires after an answer. Both run in the thread of m_context, so
    // a plain bool is enough.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(job, &QKeychain::Job::finished, &m_context, [answered, done](QKeychain::Job* finished) {
        if (*answered)
            return;
        *answered = true;
        PasswordBackend::Answer answer;
        switch (finished->error()) {
        case QKeychain::NoError:
            answer.status = Ok;
            // Write and delete jobs fail this cast, so their answers carry no data.
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                answer.data = read->binaryData();
            break;
        case QKeychain::EntryNotFound:
            answer.status = NotFound;
            break;
        default:
            answer = failureOf(finished);
            break;
        }
        done(answer);
    });
    // A job still running past the time-out ends on its own later, reporting to no one.
    QTimer::singleShot(m_timeoutMs, &m_context, [answered, done, timeoutMs = m_timeoutMs] {
        if (*answered)
            return;
        *answered = true;
        PasswordBackend::Answer answer;
        answer.cause = StoreSilent;
        // The division drops the remainder: 60000 ms reads as 60 s, 1500 ms as 1 s.
        answer.detail = QStringLiteral("no answer within %1 s").arg(timeoutMs / 1000);
        done(answer);
    });
    // Started last, so that finished is already connected when the job emits it.
    job->start();
}

void KeychainPasswordBackend::read(const QString& service, const QString& account, Callback done)
{
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    run(job, std::move(done));
}

void KeychainPasswordBackend::write(
    const QString& service, const QString& account, const QByteArray& data, Callback done)
{
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setBinaryData(data);
    // Counts attempts, since the outcome is not known yet; a write that fails later is included.
    ++m_writes;
    run(job, std::move(done));
}

void KeychainPasswordBackend::remove(const QString& service, const QString& account, Callback done)
{
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    run(job, std::move(done));
}
