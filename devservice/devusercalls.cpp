/*
 * Answers the account search and the web pages that need no login. install binds the handlers to
 * the router once; after that each one works only from the call it is handed, reading the request
 * and the service's model and returning a finished reply. Only registration changes the model. The
 * search rejects a bad query with status 400, while the user-name check and the registration reply
 * 200 whatever the outcome and put the result in the body.
 */
#include "devservice/devusercalls.h"

#include "devservice/devauth.h"
#include "devservice/devquery.h"
#include "devservice/devrouter.h"
#include "devservice/devxml.h"

#include <QUrlQuery>

namespace {

// Trimmed because the joining blank would otherwise stay when an account has only a first or only
// a last name. The four values go in with one arg call, so a "%1" inside a name is not taken for a
// placeholder.
QString userEntry(const DevModel::Account& a)
{
    const QString name = (a.firstName + QLatin1Char(' ') + a.lastName).trimmed();
    return QStringLiteral("<atom:entry><atom:title>%1</atom:title><atom:author><atom:name>%2</atom:name>"
                          "<atom:email>%3</atom:email></atom:author><dc:user>%4</dc:user></atom:entry>")
        .arg(DevXml::escape(a.userName), DevXml::escape(name), DevXml::escape(a.email), DevXml::escape(a.userId));
}

// "title:'…'" finds the accounts whose user name or full name holds the text, "email:'…'" the one of that address;
// case is ignored.
DevReply queryUserDB(const DevCall& call)
{
    DevQuery query;
    if (!DevQuery::parse(call.operation.firstChildElement(QStringLiteral("query")).text(), &query)
        || (query.field != QLatin1String("title") && query.field != QLatin1String("email")))
        return DevXml::error(400, QStringLiteral("Malformed query"));
    QString entries;
    int found = 0;
    for (const DevModel::Account& a : call.model.accounts()) {
        // An address must match whole, a title anywhere in the text: "ann" finds both "Ann Lee"
        // and "Joanna", and "n l" finds "Ann Lee" across the blank.
        const bool match = query.field == QLatin1String("email")
            ? a.email.compare(query.value, Qt::CaseInsensitive) == 0
            : a.userName.contains(query.value, Qt::CaseInsensitive)
                || (a.firstName + QLatin1Char(' ') + a.lastName).contains(query.value, Qt::CaseInsensitive);
        // Every text contains the empty one, so without this test an empty title would list all
        // accounts.
        if (match && !query.value.isEmpty()) {
            entries += userEntry(a);
            ++found;
        }
    }
    return DevReply::soap(DevXml::envelope(
        QStringLiteral("<queryUserDBResponse><atom:feed><os:totalResults>%1</os:totalResults>").arg(found) + entries
        + QStringLiteral("</atom:feed></queryUserDBResponse>")));
}

// The plus signs are replaced before percent-decoding, so an encoded plus survives: "a+b%2Bc"
// reads as "a b+c". A missing key gives an empty string.
QString queryValue(const QByteArray& encoded, const QString& key)
{
    // Form bodies encode a blank as "+"; the client encodes it as "%20", both read the same.
    QByteArray text = encoded;
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text)).queryItemValue(key, QUrl::FullyDecoded);
}

DevReply usernameCheck(const DevCall& call)
{
    const QString name = queryValue(call.request.query, QStringLiteral("username"));
    return DevReply(200, call.model.accountByName(name) ? "occupied" : "available", "text/html");
}

// All refusals come before the first write, so a refused form leaves the model as it was. The
// realm is asked for at each registration, not once at install.
DevReply registration(const DevCall& call, const std::function<QString()>& realm)
{
    const QByteArray& body = call.request.body;
    const QString userName = DevModel::normalizedUserName(queryValue(body, QStringLiteral("username")));
    const QString password = queryValue(body, QStringLiteral("password"));
    const QString email = queryValue(body, QStringLiteral("email"));
    // A missing field reads as empty and fails here like a wrong one.
    if (queryValue(body, QStringLiteral("human")) != QLatin1String("human") || userName.isEmpty() || password.isEmpty()
        || !email.contains(QLatin1Char('@')) || queryValue(body, QStringLiteral("EULA")) != QLatin1String("1"))
        return DevReply(200, "<p>INVALID_REQUEST</p>", "text/html");
    if (call.model.accountByName(userName))
        return DevReply(200, "<p>USERNAME_OCCUPIED</p>", "text/html");
    for (const DevModel::Account& a : call.model.accounts()) {
        if (a.email.compare(email, Qt::CaseInsensitive) == 0)
            return DevReply(200, "<p>EMAIL_NOT_UNIQUE</p>", "text/html");
    }
    const QString id = call.model.ensureAccount(userName, DevAuth::makeHA1(userName, realm(), password));
    call.model.setAccountDetails(
        id, queryValue(body, QStringLiteral("firstname")), queryValue(body, QStringLiteral("lastname")), email);
    return DevReply(200, "SUCCESS", "text/html");
}

} // namespace

void DevUserCalls::install(DevRouter& router, std::function<QString()> realm)
{
    router.soap(QStringLiteral("queryUserDB"), queryUserDB);
    router.rest(DevRequest::Web, "GET", QStringLiteral("/ajax/username_check\\.php"), usernameCheck, DevRouter::NoAuth);
    // The lambda holds its own copy of realm, since the parameter is gone once install returns.
    router.rest(
        DevRequest::Web, "POST", QStringLiteral("/register/remote"),
        [realm](const DevCall& call) { return registration(call, realm); }, DevRouter::NoAuth);
    router.rest(
        DevRequest::Web, "GET", QStringLiteral("/alert\\.txt"), [](const DevCall&) { return DevReply(200, ""); },
        DevRouter::NoAuth);
}
