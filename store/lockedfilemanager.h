#ifndef VELLUMO_STORE_LOCKEDFILEMANAGER_H
#define VELLUMO_STORE_LOCKEDFILEMANAGER_H

#include <QString>
#include <memory>

class LockedFile;

// Marks an account as logged in by this process: a write lock on "<account>_session" in the data folder, held
// from the login until its release or the end of the process. Only the GUI thread uses it.
class LockedFileManager {
public:
    LockedFileManager();
    ~LockedFileManager();
    LockedFileManager(const LockedFileManager&) = delete;
    LockedFileManager& operator=(const LockedFileManager&) = delete;

    // Whether another process holds the account's lock. Never creates the file. The account this process holds
    // answers false without a probe: the probe's own descriptor would conflict with the held lock.
    bool accountIsLocked(const QString& account) const;
    // take true takes and keeps the account's lock (true when it is held now); false releases whatever account
    // lock is held. A refused take is logged.
    bool setAccountLock(const QString& account, bool take);
    bool tryToLockInstance();

    // The session file of an account. An account name may hold "/" or other characters that would leave the data
    // folder, so "%", "/" and NUL are written as %XX; other names are used as they are.
    static QString sessionFilePath(const QString& account);

private:
    std::unique_ptr<LockedFile> m_accountLock;
    std::unique_ptr<LockedFile> m_instanceLock;
};

#endif // VELLUMO_STORE_LOCKEDFILEMANAGER_H
