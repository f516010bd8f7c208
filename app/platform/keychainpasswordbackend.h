#ifndef VELLUMO_APP_PLATFORM_KEYCHAINPASSWORDBACKEND_H
#define VELLUMO_APP_PLATFORM_KEYCHAINPASSWORDBACKEND_H

#include "app/platform/passwordbackend.h"

namespace QKeychain {
class Job;
}

// The desktop's password store (the Secret Service) through QtKeychain. Never falls back to a plain file: with
// no store running every call answers NotAvailable.
class KeychainPasswordBackend : public PasswordBackend {
public:
    static constexpr int defaultTimeoutMs = 10000;

    explicit KeychainPasswordBackend(int timeoutMs = defaultTimeoutMs);

    Status read(const QString& service, const QString& account, QByteArray* data) override;
    Status write(const QString& service, const QString& account, const QByteArray& data) override;
    Status remove(const QString& service, const QString& account) override;

    void setTimeout(int timeoutMs) { m_timeoutMs = timeoutMs; }
    int writes() const { return m_writes; }

private:
    // Starts the job and waits for it, at most the time-out; the job deletes itself whenever it ends.
    Status run(QKeychain::Job* job, QByteArray* data);

    int m_timeoutMs;
    int m_writes = 0;
};

#endif // VELLUMO_APP_PLATFORM_KEYCHAINPASSWORDBACKEND_H
