// Login, user search and the web site's account pages (user-name check, registration).
#include "service/vellumounthreaded.h"

#include "core/cloudprofile.h"
#include "core/safexml.h"
#include "service/vellumorequest.h"

#include <QDebug>
#include <QDomDocument>
#include <QSslSocket>
#include <QUrl>

// Sends the login, user search and registration requests and turns their replies into signals.
// Each sending method returns a VellumoRequest, and the matching handler later reads the reply
// body. What a handler must know about its request travels in the request's user data string: the
// silent flag for a login, the query text for a search. A login also changes shared state, namely
// the stored user and password, Utility::xClientId and, once answered, the cloud profile.
QString VellumoUnthreaded::queryExpression(const QString& field, const QString& value)
{
    QString quoted;
    quoted.reserve(value.size() + 8);
    for (const QChar c : value) {
        // A backslash goes before each quote and backslash so the value cannot end the quoted text
        // early: field title with value O'Neil becomes title:'O\'Neil'.
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return field + QStringLiteral(":'") + quoted + QLatin1Char('\'');
}

// Joins with exactly one slash however many the configured address ends in, so path must come
// without a leading slash.
QString VellumoUnthreaded::webSiteAddress(const QString& path) const
{
    QString base = m_webAddress;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + path;
}

// Only the exact text "true" makes a login silent: no connectStatus is emitted, and the flag is
// left on the request for handleLoginResponse.
VellumoRequest* VellumoUnthreaded::login(const QString& user, const QString& password, const QString& silent)
{
    qWarning().noquote() << QStringLiteral("LOGIN->SSLSUPP:")
            + (QSslSocket::supportsSsl() ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" host: ")
            + m_host;
    // User, password and client id are set before the request is built; the login body itself
    // holds nothing but the client name.
    m_user = user;
    m_password = password;
    // The client id belongs to the account: the login itself already carries it. Written only when it changes,
    // since the sync thread's client reads it while a touch login of the same account runs.
    const QString clientId = Utility::getXClientId(user);
    if (Utility::xClientId != clientId)
        Utility::xClientId = clientId;
    VellumoRequest* request
        = soapRequest(QStringLiteral("login"), QStringLiteral("<login><client>Vellumo Sync</client></login>"));
    if (silent != QLatin1String("true"))
        emit connectStatus(1);
    else
        request->setUserDataString(QStringLiteral("true"));
    return request;
}

// An aborted login returns before anything is changed. Otherwise m_portsStopped is cleared for
// both kinds of login, but a silent one stops at touchedLoginSuccess and leaves the profile as it
// was.
void VellumoUnthreaded::handleLoginResponse(QNetworkReply* reply, VellumoRequest* request)
{
    if (request->isAbort())
        return;
    m_portsStopped = false;
    QByteArray body = reply->readAll();
    if (request->getUserDataString() == QLatin1String("true")) {
        emit touchedLoginSuccess();
        return;
    }
    // The profile is filled before status 2 goes out, so directly connected slots already see the
    // new account data.
    CloudProfile::getInstance()->parseLoginResponse(&body);
    emit connectStatus(2);
}

// Asks for the first 100 matches ordered by title. The query is escaped for the XML body, while
// the unescaped text is kept as user data so the result signal can name the search it answers.
VellumoRequest* VellumoUnthreaded::queryUserDB(const QString& query)
{
    const QString body = QStringLiteral("<queryUserDB><offset>0</offset><count>100</count><ascending>true</ascending>"
                                        "<order>title</order><group id=\"17179869184\" /><query>")
        + Utility::entityify(query) + QStringLiteral("</query></queryUserDB>");
    VellumoRequest* request = soapRequest(QStringLiteral("queryUserDB"), body);
    request->setUserDataString(query);
    return request;
}

void VellumoUnthreaded::handleQueryUserDBResponse(QNetworkReply* reply, VellumoRequest* request)
{
    QDomDocument doc;
    // A reply that does not parse still ends in the signal, with a null element, so receivers must
    // cope with one.
    if (!SafeXml::setContent(doc, reply->readAll(), QStringLiteral("queryUserDB")))
        doc = QDomDocument();
    emit queryUserDBSuccess(doc.documentElement(), request->getUserDataString());
}

VellumoRequest* VellumoUnthreaded::VerifyUsername(const QString& userName)
{
    // Percent-encoding keeps the name inside its parameter: a&b is sent as a%26b. The encoded text
    // is plain ASCII, so fromLatin1 loses nothing.
    QNetworkReply* reply = doGet(webSiteAddress(QStringLiteral("ajax/username_check.php")),
        QStringLiteral("username=") + QString::fromLatin1(QUrl::toPercentEncoding(userName)));
    return registerRequest(QStringLiteral("verifyUsername"), reply);
}

void VellumoUnthreaded::handleVerifyUsernameResponse(QNetworkReply* reply)
{
    const QByteArray body = reply->readAll();
    // The body is compared byte for byte. The second flag is true only for a taken name; an empty
    // or unknown reply gives false for both.
    if (body == "occupied")
        emit veriFyUsernameFailed(false, true);
    else if (body == "available")
        emit verifyUsernameSuccess();
    else
        emit veriFyUsernameFailed(false, false);
}

VellumoRequest* VellumoUnthreaded::createAccount(const QString& firstName, const QString& lastName,
    const QString& userName, const QString& password, const QString& email, const QString& signupLocation)
{
    const QList<QPair<QString, QString>> items {
        { QStringLiteral("human"), QStringLiteral("human") },
        { QStringLiteral("firstname"), firstName },
        { QStringLiteral("lastname"), lastName },
        { QStringLiteral("username"), userName },
        { QStringLiteral("password"), password },
        { QStringLiteral("email"), email },
        { QStringLiteral("signup_location"), signupLocation },
        { QStringLiteral("client"), QStringLiteral("Vellumo Sync") },
        { QStringLiteral("gender"), QStringLiteral("m") },
        { QStringLiteral("EULA"), QStringLiteral("1") },
    };
    QByteArray body;
    // Names and values are both encoded, so the only bare & and = are the separators: a password
    // a&b=c is sent as password=a%26b%3Dc.
    for (const auto& item : items) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(item.first) + '=' + QUrl::toPercentEncoding(item.second);
    }
    QNetworkReply* reply = doPost(webSiteAddress(QStringLiteral("register/remote")), body, FormEncoding);
    return registerRequest(QStringLiteral("createAccount"), reply);
}

void VellumoUnthreaded::handleCreateAccountResponse(QNetworkReply* reply)
{
    const QByteArray body = reply->readAll();
    // At most one flag is set: the second for a taken user name, the third for an email already in
    // use. Any other reply except SUCCESS fails with all three false.
    if (body == "<p>USERNAME_OCCUPIED</p>")
        emit createAccountFailed(false, true, false);
    else if (body == "SUCCESS")
        emit createAccountSuccess();
    else
        emit createAccountFailed(false, false, body == "<p>EMAIL_NOT_UNIQUE</p>");
}
