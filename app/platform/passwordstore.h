#ifndef VELLUMO_APP_PLATFORM_PASSWORDSTORE_H
#define VELLUMO_APP_PLATFORM_PASSWORDSTORE_H

#include <QString>

#include <memory>

class PasswordBackend;

// The account's login secret (the digest, never the typed password) in the desktop's password store: one item
// per account under the service "Vellumo Sync". Used from the GUI thread. No call reports failure except an
// empty lookup; nothing logged ever names the secret or its length.
class PasswordStore {
public:
    // Without a backend the desktop's password store is used.
    explicit PasswordStore(std::unique_ptr<PasswordBackend> backend = nullptr);
    ~PasswordStore();

    void storePassword(const QString& user, const QString& password);
    void replacePassword(const QString& user, const QString& password);
    QString lookupPassword(const QString& user);
    void removePassword(const QString& user);

    PasswordBackend* backend() const { return m_backend.get(); }

private:
    std::unique_ptr<PasswordBackend> m_backend;
};

#endif // VELLUMO_APP_PLATFORM_PASSWORDSTORE_H
