#include "app/platform/keychainpasswordbackend.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <qt5keychain/keychain.h>

namespace {

// Anything but an answer about the item itself means the store cannot be used now.
PasswordBackend::Status statusOf(QKeychain::Error error)
{
    if (error == QKeychain::NoError)
        return PasswordBackend::Ok;
    return error == QKeychain::EntryNotFound ? PasswordBackend::NotFound : PasswordBackend::NotAvailable;
}

} // namespace

KeychainPasswordBackend::KeychainPasswordBackend(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
}

PasswordBackend::Status KeychainPasswordBackend::run(QKeychain::Job* job, QByteArray* data)
{
    job->setAutoDelete(true);
    // The store's one safeguard against a plain settings file holding the secret.
    job->setInsecureFallback(false);
    Status status = NotAvailable;
    bool finished = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        status = statusOf(done->error());
        if (status == Ok && data)
            *data = static_cast<QKeychain::ReadPasswordJob*>(done)->binaryData();
        finished = true;
        loop.quit();
    });
    job->start();
    // Some backends answer within start itself; a quit before exec would be lost.
    if (!finished) {
        timer.start(m_timeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // A job still running past the time-out ends on its own later, reporting to no one.
    return status;
}

PasswordBackend::Status KeychainPasswordBackend::read(const QString& service, const QString& account, QByteArray* data)
{
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    QByteArray found;
    const Status status = run(job, &found);
    if (status == Ok)
        *data = found;
    return status;
}

PasswordBackend::Status KeychainPasswordBackend::write(
    const QString& service, const QString& account, const QByteArray& data)
{
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setBinaryData(data);
    ++m_writes;
    return run(job, nullptr);
}

PasswordBackend::Status KeychainPasswordBackend::remove(const QString& service, const QString& account)
{
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    return run(job, nullptr);
}
