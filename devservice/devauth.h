#ifndef VELLUMO_DEVSERVICE_DEVAUTH_H
#define VELLUMO_DEVSERVICE_DEVAUTH_H

#include "devservice/devmodel.h"
#include "devservice/devreply.h"
#include "devservice/devrequest.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <mutex>
#include <optional>

// HTTP authentication of the API: the client answers every challenge with its user name and, as the password,
// the HA1 digest of user name, realm setting and password. The service keeps only that digest.
class DevAuth {
public:
    enum Scheme { Basic, Digest };

    DevAuth(const DevModel& model, Scheme scheme, const QString& realmSetting);

    // The account whose credentials the request carries, when they are right.
    // *stale is set when the credentials were right but made with a Digest nonce that is outdated or not this
    // service's own (given before it restarted).
    std::optional<DevModel::Account> check(const DevRequest& request, bool* stale = nullptr) const;
    DevReply challenge(bool stale = false) const;

    Scheme scheme() const { return m_scheme; }
    QString httpRealm() const { return m_httpRealm; }

    // Lower-case hex MD5 of user name + realm setting (which carries its own colons) + password.
    static QString makeHA1(const QString& userName, const QString& realmSetting, const QString& password);

private:
    std::optional<DevModel::Account> checkBasic(const QByteArray& credentials) const;
    // The accounts a user name sent in a header may stand for (Latin-1 or UTF-8), with a digest to check.
    QList<DevModel::Account> accountsNamed(const QByteArray& userName) const;
    std::optional<DevModel::Account> checkDigest(
        const DevRequest& request, const QByteArray& params, bool* stale) const;
    QByteArray makeNonce(qint64 seconds) const;
    QByteArray nonceMac(const QByteArray& stamp) const;
    // 1: ours and current, 0: ours but outdated, -1: not ours (made up, or given before a restart).
    int nonceState(const QByteArray& nonce) const;
    // Records the nonce count; false when it is not above every count seen with the nonce (a replay).
    bool takeNonceCount(const QByteArray& nonce, quint64 count) const;

    const DevModel& m_model;
    Scheme m_scheme;
    QString m_httpRealm;
    QByteArray m_secret;
    // Stands in for the digest of an unknown user, so that refusing one costs as much as a wrong password.
    QString m_decoyHa1;
    mutable std::mutex m_nonceMutex; // guards m_nonceCounts
    mutable QHash<QByteArray, quint64> m_nonceCounts; // highest nonce count accepted, by nonce
};

#endif // VELLUMO_DEVSERVICE_DEVAUTH_H
