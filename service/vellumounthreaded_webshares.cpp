// Web shares (following, own shares, invitations) and the life stream of invitations.
#include "service/vellumounthreaded.h"

#include "core/cloudprofile.h"
#include "core/safexml.h"
#include "service/vellumorequest.h"

#include <QDebug>
#include <QDomDocument>
#include <QUrl>

namespace {

// Names, passwords, descriptions and addresses are the user's text; ids and fixed words go in unchanged.
QString text(const char* name, const QString& value)
{
    // The two-argument form of arg fills both places in one pass, so a value that itself contains
    // %1 or %2 is not expanded again. Chained arg calls would not give that. The leading space
    // lets the result be appended straight after an element name or another attribute.
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), Utility::entityifyAttribute(value));
}

// Writes value without escaping, so word("id", "42") gives id="42" after a space. A quote or an
// ampersand in value would break the document, so anything the user typed has to go through
// text().
QString word(const char* name, const QString& value)
{
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), value);
}

// The caller supplies doc so that the document outlives the element returned from it. If parsing
// fails, doc is replaced by an empty document and the element is null: its attributes read as
// empty and loops over its children do nothing.
QDomElement documentElement(QNetworkReply* reply, QDomDocument& doc, const QString& origin)
{
    if (!SafeXml::setContent(doc, reply->readAll(), origin))
        doc = QDomDocument();
    return doc.documentElement();
}

} // namespace

// Asks the service to add someone's share to the favourites of userId. The outcome arrives through
// followWebshareSuccess or followWebshareFailed, not through the return value, which only stands
// for the running request.
VellumoRequest* VellumoUnthreaded::followWebshare(
    const QString& userId, Utility::ZozEdeda share, const QString& flag, bool)
{
    QString body
        = QStringLiteral("<favorite") + word("name", QString()) + text("sharingUsername", share.sharingUsername);
    // The id identifies the share when it is known; without one the share's name is sent instead,
    // escaped because it is free text. The sharing user's name and the password are sent in both
    // cases.
    body += share.id.isEmpty() ? text("webShareName", share.name) : word("webShareId", share.id);
    body += text("password", share.password) + QStringLiteral(" />");
    QNetworkReply* reply = doPost(
        m_host + QStringLiteral("users/") + userId + QStringLiteral("/favorites/"), body.toUtf8(), XmlEncoding);
    return registerRequest(QStringLiteral("followWebshare"), reply,
        QStringList { share.name, share.sharingUsername, share.name, flag }.join(QLatin1Char('|')));
}

VellumoRequest* VellumoUnthreaded::unFollowWebshare(const QString& favoriteId)
{
    QNetworkReply* reply
        = doDelete(m_host + QStringLiteral("users/") + m_userId + QStringLiteral("/favorites/") + favoriteId);
    // The order of the fields matters: handleWebshareResponse takes field 1 as the favourite's id.
    // For user 5 and favourite 77 the data is 5|77 and the success signal carries 77.
    return registerRequest(QStringLiteral("unFollowWebshare"), reply, m_userId + QLatin1Char('|') + favoriteId);
}

VellumoRequest* VellumoUnthreaded::loadWebShares()
{
    QNetworkReply* reply = doGet(
        m_host + QStringLiteral("users/") + m_userId + QStringLiteral("/webshares/"), QStringLiteral("resources=true"));
    return registerRequest(QStringLiteral("webshareList"), reply);
}

// Builds the request shared by both createWebshare overloads. child is inserted as finished
// markup, so the caller must already have escaped any user text in it. userData is stored with the
// request unchanged.
VellumoRequest* VellumoUnthreaded::postWebshare(const QString& name, bool isPublic, const QString& access,
    const QString& password, const QString& description, const QString& child, const QString& userData)
{
    // A share is public only if that was asked for and its access is exactly "read". With isPublic
    // true and any other access it is still sent as private.
    const QString visibility
        = isPublic && access == QLatin1String("read") ? QStringLiteral("public") : QStringLiteral("private");
    const QString body = QStringLiteral("<webshare") + text("name", name) + word("visibility", visibility)
        + word("type", QStringLiteral("vellumo")) + text("password", password) + text("description", description)
        + word("access", access) + QStringLiteral(" >") + child + QStringLiteral("</webshare>");
    QNetworkReply* reply = doPost(
        m_host + QStringLiteral("users/") + m_userId + QStringLiteral("/webshares/"), body.toUtf8(), XmlEncoding);
    return registerRequest(QStringLiteral("createWebshare"), reply, userData);
}

// Shares a folder. The overloads differ only in their last string arguments, three for a document
// and two for a folder, so one argument too many or too few silently picks the other kind of
// share.
VellumoRequest* VellumoUnthreaded::createWebshare(const QString& name, bool isPublic, const QString& access,
    const QString& password, const QString& description, const QString& folderName, const QString& folderId)
{
    return postWebshare(name, isPublic, access, password, description,
        QStringLiteral("<folder") + text("name", folderName) + word("id", folderId) + QStringLiteral(" />"),
        QStringList { name, folderId, folderName }.join(QLatin1Char('|')));
}

// Shares a single document. The third field of the user data is the document's id here, while the
// folder overload stores the folder's name in that place.
VellumoRequest* VellumoUnthreaded::createWebshare(const QString& name, bool isPublic, const QString& access,
    const QString& password, const QString& description, const QString& documentName, const QString& folderId,
    const QString& documentId)
{
    return postWebshare(name, isPublic, access, password, description,
        QStringLiteral("<document") + text("name", documentName) + word("folder", folderId) + word("id", documentId)
            + QStringLiteral(" />"),
        QStringList { name, folderId, documentId }.join(QLatin1Char('|')));
}

// Invites registered users by id and other people by mail address, for several shares in one
// request. Empty lists still give a well-formed body, with no entries inside the webshares or
// recipients element.
VellumoRequest* VellumoUnthreaded::webshareInvite(
    const QList<Utility::ZozEdeda>& shares, const QStringList& userIds, const QStringList& emails, QString message)
{
    QString body = QStringLiteral("<webshareInvite><webshares>");
    for (const Utility::ZozEdeda& share : shares) {
        body += QStringLiteral("<webshare") + word("id", share.id);
        // The password attribute is left out altogether when the share has none, so the service
        // does not receive an empty password. postWebshare, by contrast, writes the attribute in
        // either case.
        if (!share.password.isEmpty())
            body += text("password", share.password);
        body += QStringLiteral("/>");
    }
    body += QStringLiteral("</webshares><recipients>");
    for (const QString& id : userIds)
        body += QStringLiteral("<recipient") + word("userId", id) + QStringLiteral("/>");
    for (const QString& email : emails)
        body += QStringLiteral("<recipient") + text("email", email) + QStringLiteral("/>");
    // The message is element content, not an attribute value, hence the other escaping function.
    body += QStringLiteral("</recipients><message>") + Utility::entityify(message)
        + QStringLiteral("</message></webshareInvite>");
    QNetworkReply* reply = doPost(m_host + QStringLiteral("webshares/invite/") + m_userId, body.toUtf8(), XmlEncoding);
    return registerRequest(QStringLiteral("webshareInvite"), reply, QString());
}

VellumoRequest* VellumoUnthreaded::removeWebshare() { return nullptr; }

// The user id comes from the profile and not from m_userId, which the share requests above use;
// deleteLifeStream does the same, so both work on the same stream.
VellumoRequest* VellumoUnthreaded::getLifeStream()
{
    QNetworkReply* reply = doGet(m_host + QStringLiteral("users/")
            + CloudProfile::getInstance()->getProperty(CloudProfile::userid) + QStringLiteral("/lifestream"),
        QStringLiteral("type=webshareInvite&count=1000"));
    return registerRequest(QStringLiteral("fetchLifeStream"), reply);
}

// For a thread a&b the query ends in thread=a%26b, one value instead of two parameters.
// Percent-encoding yields plain ASCII, so the conversion through Latin-1 loses nothing.
VellumoRequest* VellumoUnthreaded::deleteLifeStream(QString thread)
{
    // The thread is a share id from the service; encoded, no value can add a parameter to the query.
    QNetworkReply* reply
        = doDelete(m_host + QStringLiteral("users/") + CloudProfile::getInstance()->getProperty(CloudProfile::userid)
            + QStringLiteral("/lifestream?type=webshareInvite&thread=")
            + QString::fromLatin1(QUrl::toPercentEncoding(thread)));
    return registerRequest(QStringLiteral("deleteLifeStream"), reply);
}

// Serves the five share actions the dispatcher sends here, after it has sorted out network errors.
// Where a body is read, the success signal is sent even if it could not be parsed, so listeners
// must cope with a null element.
void VellumoUnthreaded::handleWebshareResponse(QNetworkReply* reply, VellumoRequest* request)
{
    const int action = request->getAction();
    // Handled before the body is read: the service's answer is not needed, since the id of the
    // removed favourite was stored when the request was made.
    if (action == VellumoRequest::UnFollowWebshare) {
        emit unFollowWebshareSuccess(request->getUserDataString().section(QLatin1Char('|'), 1, 1));
        return;
    }
    QDomDocument doc;
    const QDomElement root = documentElement(reply, doc, request->getActionName());
    switch (action) {
    case VellumoRequest::FollowWebshare:
        emit followWebshareSuccess(root);
        break;
    case VellumoRequest::WebshareList:
        emit loadWebsharesSuccess(root);
        break;
    case VellumoRequest::CreateWebshare:
        emit createWebshareSuccess(root);
        break;
    case VellumoRequest::WebshareInvite:
        emit webshareInviteSuccess(root);
        break;
    default:
        break;
    }
}

// Collects the invitations waiting in the stream and sends them in one signal, the same one the
// port handler uses for an invitation that arrives live, so listeners need no second path.
void VellumoUnthreaded::handleLifeStreamResponse(QNetworkReply* reply)
{
    QDomDocument doc;
    const QDomElement root = documentElement(reply, doc, QStringLiteral("fetchLifeStream"));
    qDebug() << "handleLifeStreamResponse->webshareInvite: ";
    QList<Utility::WebShareInvite> invites;
    const QDomNodeList events = root.elementsByTagName(QStringLiteral("event"));
    for (int i = 0; i < events.size(); ++i) {
        const QDomElement event = events.item(i).toElement();
        // The request already asks for this type, but the check is repeated here so that an event
        // of another kind is passed over instead of being read as an invitation.
        if (event.attribute(QStringLiteral("type")) != QLatin1String("webshareInvite"))
            continue;
        // An event without a data element gives a null element here. Its first child is null as
        // well, so the loop below ends at once and the event adds nothing.
        const QDomElement data = event.firstChildElement(QStringLiteral("data"));
        // One event may carry several invitations side by side, so all siblings of that name are
        // taken, not just the first.
        for (QDomElement invite = data.firstChildElement(QStringLiteral("webshareInvite")); !invite.isNull();
             invite = invite.nextSiblingElement(QStringLiteral("webshareInvite")))
            invites.append(Utility::parseWebShareInviteElement(invite));
    }
    if (!invites.isEmpty()) {
        qDebug() << "handleLifeStreamResponse->SendWebShareInvites";
        emit sendWebShareInvites(invites);
    }
}
