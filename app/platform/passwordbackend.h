#ifndef VELLUMO_APP_PLATFORM_PASSWORDBACKEND_H
#define VELLUMO_APP_PLATFORM_PASSWORDBACKEND_H

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>

// Where PasswordStore keeps its items: one secret per service and account.
class PasswordBackend {
public:
    enum Status {
        Ok = 0,
        NotFound = 1,
        // No store answered, or it refused or failed or timed out: to the caller the store is not available.
        NotAvailable = 2,
    };

    virtual ~PasswordBackend() = default;
    virtual Status read(const QString& service, const QString& account, QByteArray* data) = 0;
    // Adds the item or replaces its data.
    virtual Status write(const QString& service, const QString& account, const QByteArray& data) = 0;
    virtual Status remove(const QString& service, const QString& account) = 0;
};

// Items kept in this process only, for tests and for a machine without a password store.
class MemoryPasswordBackend : public PasswordBackend {
public:
    Status read(const QString& service, const QString& account, QByteArray* data) override;
    Status write(const QString& service, const QString& account, const QByteArray& data) override;
    Status remove(const QString& service, const QString& account) override;

    // While false every call answers NotAvailable.
    void setAvailable(bool available) { m_available = available; }
    int writes() const { return m_writes; }

private:
    QHash<QPair<QString, QString>, QByteArray> m_items;
    bool m_available = true;
    int m_writes = 0;
};

#endif // VELLUMO_APP_PLATFORM_PASSWORDBACKEND_H
