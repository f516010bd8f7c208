/*
 * Takes write locks on session files without waiting and remembers in heldPaths which account
 * files this process has locked. The set is shared by all managers in the process, so
 * accountIsLocked can answer from it before it probes the file. setAccountLock handles one account
 * at a time: switching to another needs a release first, then a new take.
 */
#include "store/lockedfilemanager.h"

#include "store/lockedfile.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

namespace {

QMutex heldMutex;
QSet<QString> heldPaths; // session files this process holds the lock of; guarded by heldMutex

bool heldHere(const QString& path)
{
    QMutexLocker lock(&heldMutex);
    return heldPaths.contains(path);
}

void setHeld(const QString& path, bool held)
{
    QMutexLocker lock(&heldMutex);
    if (held)
        heldPaths.insert(path);
    else
        heldPaths.remove(path);
}

QString dataFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

}

LockedFileManager::LockedFileManager() = default;

LockedFileManager::~LockedFileManager()
{
    // Only the shared set needs clearing here; the lock itself ends when m_accountLock is
    // destroyed.
    if (m_accountLock && m_accountLock->isLocked())
        setHeld(m_accountLock->fileName(), false);
}

QString LockedFileManager::sessionFilePath(const QString& account)
{
    QString name;
    name.reserve(account.size() + 8);
    for (const QChar c : account) {
        // The percent sign is escaped too, so that two names cannot share a file: a/b gives a%2Fb,
        // while an account really named a%2Fb gives a%252Fb.
        if (c == QLatin1Char('%') || c == QLatin1Char('/') || c.unicode() == 0)
            name += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            name += c;
    }
    return dataFolder() + QLatin1Char('/') + name + QStringLiteral("_session");
}

bool LockedFileManager::accountIsLocked(const QString& account) const
{
    const QString path = sessionFilePath(account);
    if (!QFile::exists(path))
        return false;
    if (heldHere(path))
        return false;
    LockedFile probe(path);
    // A session file that cannot be opened for writing counts as locked.
    if (!probe.open(QIODevice::WriteOnly))
        return true;
    if (!probe.lock(LockedFile::WriteLock, false))
        return true;
    probe.unlock();
    return false;
}

bool LockedFileManager::setAccountLock(const QString& account, bool take)
{
    if (!take) {
        if (m_accountLock) {
            // The path is in the set only if the lock was really obtained: after a refused take
            // m_accountLock exists and is open, but unlocked.
            if (m_accountLock->isLocked())
                setHeld(m_accountLock->fileName(), false);
            m_accountLock->unlock();
            m_accountLock->close();
            m_accountLock.reset();
        }
        return true;
    }

    const QString path = sessionFilePath(account);
    if (m_accountLock && m_accountLock->fileName() != path) {
        // The held file stays as it is, also when it is not locked: a release comes first.
        qWarning().noquote() << QStringLiteral("LockedFileManager: another account's session is held, not taking ")
                + account;
        return false;
    }
    // Kept after a failed open or lock, so a retry for the same account reuses it, while another
    // account is refused until a release.
    if (!m_accountLock)
        m_accountLock = std::make_unique<LockedFile>(path);
    if (!m_accountLock->isOpen() && !m_accountLock->open(QIODevice::WriteOnly)) {
        qWarning().noquote() << QStringLiteral("LockedFileManager: cannot open the session file of ") + account
                + QStringLiteral(": ") + m_accountLock->errorString();
        return false;
    }
    if (m_accountLock->isLocked())
        return true;
    if (!m_accountLock->lock(LockedFile::WriteLock, false)) {
        qWarning().noquote() << QStringLiteral("LockedFileManager: the session of ") + account
                + QStringLiteral(" is held by another process");
        return false;
    }
    setHeld(path, true);
    return true;
}

// The lock stays with this manager for its lifetime, and a second instance is refused at once
// instead of waiting.
bool LockedFileManager::tryToLockInstance()
{
    if (!m_instanceLock)
        m_instanceLock = std::make_unique<LockedFile>(dataFolder() + QStringLiteral("/vellumo_session"));
    if (!m_instanceLock->open(QIODevice::WriteOnly))
        return false;
    return m_instanceLock->lock(LockedFile::WriteLock, false);
}
