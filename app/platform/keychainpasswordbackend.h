#ifndef VELLUMO_APP_PLATFORM_KEYCHAINPASSWORDBACKEND_H
#define VELLUMO_APP_PLATFORM_KEYCHAINPASSWORDBACKEND_H

#include "app/platform/passwordbackend.h"

namespace QKeychain {
class Job;
}

// The desktop's password store (the Secret Service on the session bus) through QtKeychain's jobs, which answer
// from the event loop. Never falls back to a plain file: with no store running every call answers NotAvailable.
class KeychainPasswordBackend : public PasswordBackend {
public:
    // A store may be asking the user to unlock it; only a store that never answers is given up on.
    static constexpr int defaultTimeoutMs = 60000;

    explicit KeychainPasswordBackend(int timeoutMs = defaultTimeoutMs);
    ~KeychainPasswordBackend() override;

    void read(const QString& service, const QString& account, Callback done) override;
    void write(const QString& service, const QString& account, const QByteArray& data, Callback done) override;
    void remove(const QString& service, const QString& account, Callback done) override;
    QString name() const override;

    void setTimeout(int timeoutMs) { m_timeoutMs = timeoutMs; }
    int writes() const { return m_writes; }

private:
    // Starts the job; its answer, or the time-out, whichever comes first, goes to done. The job deletes itself
    // whenever it ends.
    void run(QKeychain::Job* job, Callback done);

    int m_timeoutMs;
    int m_writes = 0;
    // Answers are delivered through this object, so none arrives once the backend is gone.
    QObject m_context;
};

#endif // VELLUMO_APP_PLATFORM_KEYCHAINPASSWORDBACKEND_H
