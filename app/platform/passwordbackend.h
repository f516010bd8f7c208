#ifndef VELLUMO_APP_PLATFORM_PASSWORDBACKEND_H
#define VELLUMO_APP_PLATFORM_PASSWORDBACKEND_H

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

// Where PasswordStore keeps its items: one secret per service and account. Every call answers exactly once, later
// (never from inside the call), and never once the backend is gone; nothing waits for a store to answer.
class PasswordBackend {
public:
    enum Status {
        Ok = 0,
        NotFound = 1,
        // No store answered, or it refused or failed or timed out: to the caller the store is not available.
        NotAvailable = 2,
    };
    // Why a store was not available, as far as the window can tell the user.
    enum Cause {
        NoCause = 0,
        NoStoreRunning,
        StoreRefused,
        StoreSilent,
    };
    struct Answer {
        Status status = NotAvailable;
        Cause cause = NoCause;
        // Read only: the item's bytes.
        QByteArray data;
        // The store's own words on a failure, for the log; never holds the secret.
        QString detail;
    };
    using Callback = std::function<void(const Answer&)>;

    virtual ~PasswordBackend() = default;
    virtual void read(const QString& service, const QString& account, Callback done) = 0;
    // Adds the item or replaces its data.
    virtual void write(const QString& service, const QString& account, const QByteArray& data, Callback done) = 0;
    virtual void remove(const QString& service, const QString& account, Callback done) = 0;
    // Names the store in log lines.
    virtual QString name() const = 0;
};

// Items kept in this process only, for tests. Several backends may share one keyring, as the windows of one desktop
// share its store.
class MemoryPasswordBackend : public PasswordBackend {
public:
    struct Keyring {
        QHash<QPair<QString, QString>, QByteArray> items;
        // While false every call answers NotAvailable, as with no store running.
        bool available = true;
        int writes = 0;
    };

    explicit MemoryPasswordBackend(std::shared_ptr<Keyring> keyring = std::make_shared<Keyring>());
    ~MemoryPasswordBackend() override;

    void read(const QString& service, const QString& account, Callback done) override;
    void write(const QString& service, const QString& account, const QByteArray& data, Callback done) override;
    void remove(const QString& service, const QString& account, Callback done) override;
    QString name() const override { return QStringLiteral("memory"); }

    Keyring& keyring() { return *m_keyring; }
    void setAvailable(bool available) { m_keyring->available = available; }
    int writes() const { return m_keyring->writes; }
    // From hold() to release() this backend's answers wait, as from a store that takes its time; then they go out
    // in the order the calls came.
    void hold() { m_holding = true; }
    void release();

private:
    void answer(std::function<Answer()> work, Callback done);

    std::shared_ptr<Keyring> m_keyring;
    QList<std::function<void()>> m_held;
    bool m_holding = false;
    // Answers are posted to this object, so none arrives once the backend is gone.
    QObject m_context;
};

#endif // VELLUMO_APP_PLATFORM_PASSWORDBACKEND_H
