#ifndef VELLUMO_APP_PLATFORM_PASSWORDSTORE_H
#define VELLUMO_APP_PLATFORM_PASSWORDSTORE_H

#include "app/platform/passwordbackend.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>

// The account's login secret (the digest, never the typed password) in the desktop's password store: one item
// per account under the service "Vellumo Sync". Used from the GUI thread, and never waits there: every operation
// answers later through its callback. Operations run one after another in the order they were asked for, so a
// removal at logout is never overtaken by the store of an earlier login. Nothing logged ever names the secret or
// its length. No callback is called once the store is gone.
class PasswordStore {
public:
    using Answer = PasswordBackend::Answer;
    using Done = std::function<void(const Answer&)>;
    using Found = std::function<void(const QString& password, const Answer&)>;

    // Without a backend the desktop's password store is used.
    explicit PasswordStore(std::unique_ptr<PasswordBackend> backend = nullptr);
    ~PasswordStore();

    // The answer is Ok once the item holds the password (unchanged counts as stored).
    void storePassword(const QString& user, const QString& password, Done done = {});
    void replacePassword(const QString& user, const QString& password, Done done = {});
    // An empty password when there is none or the store cannot be used; the answer says which.
    void lookupPassword(const QString& user, Found found);
    void removePassword(const QString& user, Done done = {});

    // Whether an operation is running or waiting.
    bool isBusy() const { return m_running || !m_queue.empty(); }
    PasswordBackend* backend() const { return m_backend.get(); }

private:
    using Operation = std::function<void(Done finish)>;
    void enqueue(Operation operation, Done done);
    void runNext();
    void logUnavailable(const Answer& answer) const;
    void replaceThen(const QString& user, const QString& password, Done finish);

    std::unique_ptr<PasswordBackend> m_backend;
    std::deque<std::pair<Operation, Done>> m_queue;
    bool m_running = false;
    // Lets a finishing operation see that its caller's callback destroyed the store.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

#endif // VELLUMO_APP_PLATFORM_PASSWORDSTORE_H
