#include "devservice/devauth.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMap>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrl>

namespace {

QByteArray md5Hex(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex(); }

// Compares without stopping at the first difference, so the time taken says nothing about the secret.
bool sameSecret(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// name=value pairs of a Digest header; values may be quoted and hold commas.
QMap<QByteArray, QByteArray> parseParams(const QByteArray& text)
{
    QMap<QByteArray, QByteArray> params;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == ','))
            ++i;
        const int eq = text.indexOf('=', i);
        if (eq < 0)
            break;
        const QByteArray name = text.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        QByteArray value;
        if (i < n && text[i] == '"') {
            ++i;
            while (i < n && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < n)
                    ++i;
                value += text[i++];
            }
            ++i;
        } else {
            const int comma = text.indexOf(',', i);
            const int end = comma < 0 ? n : comma;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        params.insert(name, value);
    }
    return params;
}

const qint64 nonceLifetimeSeconds = 3600;

} // namespace

DevAuth::DevAuth(const DevModel& model, Scheme scheme, const QString& realmSetting)
    : m_model(model)
    , m_scheme(scheme)
{
    m_httpRealm = realmSetting;
    while (m_httpRealm.startsWith(QLatin1Char(':')))
        m_httpRealm.remove(0, 1);
    while (m_httpRealm.endsWith(QLatin1Char(':')))
        m_httpRealm.chop(1);
    if (m_httpRealm.isEmpty())
        m_httpRealm = QStringLiteral("Vellumo");
    m_secret.resize(32);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(m_secret.data()), 8);
    m_decoyHa1 = QString::fromLatin1(md5Hex(m_secret));
}

QString DevAuth::makeHA1(const QString& userName, const QString& realmSetting, const QString& password)
{
    return QString::fromLatin1(md5Hex((userName + realmSetting + password).toUtf8()));
}

std::optional<DevModel::Account> DevAuth::check(const DevRequest& request, bool* stale) const
{
    if (stale)
        *stale = false;
    const QByteArray header = request.header("Authorization").trimmed();
    const int space = header.indexOf(' ');
    if (space < 0)
        return std::nullopt;
    const QByteArray scheme = header.left(space).toLower();
    const QByteArray rest = header.mid(space + 1).trimmed();
    if (scheme == "basic" && m_scheme == Basic)
        return checkBasic(rest);
    if (scheme == "digest" && m_scheme == Digest)
        return checkDigest(request, rest, stale);
    return std::nullopt;
}

std::optional<DevModel::Account> DevAuth::checkBasic(const QByteArray& credentials) const
{
    const QByteArray decoded = QByteArray::fromBase64(credentials);
    const int colon = decoded.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QList<DevModel::Account> accounts = accountsNamed(decoded.left(colon));
    if (accounts.isEmpty())
        sameSecret(decoded.mid(colon + 1), m_decoyHa1.toLatin1());
    for (const DevModel::Account& account : accounts) {
        if (sameSecret(decoded.mid(colon + 1), account.ha1.toLatin1()))
            return account;
    }
    return std::nullopt;
}

QList<DevModel::Account> DevAuth::accountsNamed(const QByteArray& userName) const
{
    // Qt writes the user name of both schemes as Latin-1; other clients may send UTF-8.
    QStringList names { QString::fromLatin1(userName) };
    const QString utf8 = QString::fromUtf8(userName);
    if (!utf8.contains(QChar::ReplacementCharacter) && utf8 != names.first())
        names.append(utf8);
    QList<DevModel::Account> found;
    for (const QString& name : names) {
        std::optional<DevModel::Account> account = m_model.accountByName(name);
        if (account && !account->ha1.isEmpty())
            found.append(*account);
    }
    return found;
}

std::optional<DevModel::Account> DevAuth::checkDigest(
    const DevRequest& request, const QByteArray& text, bool* stale) const
{
    const QMap<QByteArray, QByteArray> p = parseParams(text);
    const QByteArray nonce = p.value("nonce");
    // A nonce this service never gave (one from before it restarted) is still checked: with the right digest the
    // client knows the credentials and is told only to take a fresh nonce, as for an outdated one. Refused
    // outright, it would take the refusal for wrong credentials and give up.
    const int nonceIs = nonceState(nonce);
    if (QString::fromUtf8(p.value("realm")) != m_httpRealm || nonce.isEmpty())
        return std::nullopt;
    // The digest must be for this very request, or it could be replayed against another address.
    // Qt writes the target decoded into "uri"; decoding that text again would mangle a literal "%" in a name.
    const QByteArray uri = p.value("uri");
    const QString target = QUrl::fromPercentEncoding(request.target);
    if (uri != request.target && QString::fromUtf8(uri) != target && QUrl::fromPercentEncoding(uri) != target)
        return std::nullopt;
    const QByteArray qop = p.value("qop");
    if (!qop.isEmpty() && qop != "auth")
        return std::nullopt;
    const QList<DevModel::Account> accounts = accountsNamed(p.value("username"));
    // An unknown name is checked against a decoy digest, so the time taken does not tell which names exist.
    DevModel::Account decoy;
    decoy.ha1 = m_decoyHa1;
    for (const DevModel::Account& account : accounts.isEmpty() ? QList<DevModel::Account> { decoy } : accounts) {
        // The client's password is the HA1 text itself, so the digest's own HA1 is made from it.
        const QByteArray ha1 = md5Hex(p.value("username") + ':' + m_httpRealm.toUtf8() + ':' + account.ha1.toLatin1());
        // Qt hashes the encoded request target but may write the path decoded into "uri"; either form is
        // accepted, both name this request.
        for (const QByteArray& uri : { p.value("uri"), request.target }) {
            const QByteArray ha2 = md5Hex(request.method + ':' + uri);
            const QByteArray expected = qop.isEmpty()
                ? md5Hex(ha1 + ':' + nonce + ':' + ha2)
                : md5Hex(ha1 + ':' + nonce + ':' + p.value("nc") + ':' + p.value("cnonce") + ':' + qop + ':' + ha2);
            if (sameSecret(expected, p.value("response").toLower()) && !accounts.isEmpty()) {
                // Right credentials on an outdated or unknown nonce, or a nonce count used before (a captured
                // header sent again): the client is told to retry with a fresh nonce.
                bool countOk = false;
                const quint64 count = qop.isEmpty() ? 0 : p.value("nc").toULongLong(&countOk, 16);
                if (nonceIs != 1 || (!qop.isEmpty() && !countOk) || !takeNonceCount(nonce, count)) {
                    if (stale)
                        *stale = true;
                    return std::nullopt;
                }
                return account;
            }
        }
    }
    return std::nullopt;
}

QByteArray DevAuth::nonceMac(const QByteArray& stamp) const
{
    return QMessageAuthenticationCode::hash(stamp, m_secret, QCryptographicHash::Sha256).toHex().left(32);
}

QByteArray DevAuth::makeNonce(qint64 seconds) const
{
    // Each challenge gets a nonce of its own: connections challenged in the same second count separately.
    const QByteArray stamp
        = QByteArray::number(seconds) + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    return stamp + '-' + nonceMac(stamp);
}

int DevAuth::nonceState(const QByteArray& nonce) const
{
    const int dash = nonce.indexOf('-');
    if (dash < 0)
        return -1;
    const QByteArray stamp = nonce.left(dash);
    bool ok = false;
    const qint64 seconds = stamp.left(stamp.indexOf('.')).toLongLong(&ok);
    if (!ok || !sameSecret(nonceMac(stamp), nonce.mid(dash + 1)))
        return -1;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return seconds <= now && now - seconds < nonceLifetimeSeconds ? 1 : 0;
}

bool DevAuth::takeNonceCount(const QByteArray& nonce, quint64 count) const
{
    std::lock_guard<std::mutex> lock(m_nonceMutex);
    auto it = m_nonceCounts.find(nonce);
    if (it != m_nonceCounts.end()) {
        if (count <= *it)
            return false;
        *it = count;
        return true;
    }
    // Outdated nonces are refused before their counts are looked at, so they need not be kept.
    if (m_nonceCounts.size() >= 10000) {
        for (auto old = m_nonceCounts.begin(); old != m_nonceCounts.end();)
            old = nonceState(old.key()) == 1 ? std::next(old) : m_nonceCounts.erase(old);
    }
    m_nonceCounts.insert(nonce, count);
    return true;
}

DevReply DevAuth::challenge(bool stale) const
{
    DevReply reply(401,
        QByteArray("<response><error code=\"401\" description=\"Authentication required\"/></response>"),
        "application/xml; charset=utf-8");
    if (m_scheme == Basic) {
        reply.withHeader("WWW-Authenticate", "Basic realm=\"" + m_httpRealm.toUtf8() + "\"");
    } else {
        reply.withHeader("WWW-Authenticate",
            "Digest realm=\"" + m_httpRealm.toUtf8() + "\", qop=\"auth\", algorithm=MD5, nonce=\""
                + makeNonce(QDateTime::currentSecsSinceEpoch()) + "\", opaque=\"" + md5Hex(m_secret) + "\""
                + (stale ? ", stale=true" : ""));
    }
    return reply;
}
