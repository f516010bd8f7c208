// Utility: Share, favourite and account data read from the service, and the digest helpers.
#include "core/utility.h"

#include "core/datetext.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

// The realm of the service's digest authentication, with the colons that join it to user name and password.
const QString digestRealm = QStringLiteral(":VellumoService:");

// Gives the value types names in Qt's meta-type system, which queued signal and slot connections
// need to copy an argument between threads. A signature that uses another spelling, such as the
// short name given to the invite list here, has to match the registered string exactly.
void registerUtilityMetaTypes()
{
    qRegisterMetaType<Utility::Favorite>("Utility::Favorite");
    qRegisterMetaType<Utility::WebShareInvite>("Utility::WebShareInvite");
    qRegisterMetaType<QList<Utility::WebShareInvite>>("WebShareInviteType");
}
// Runs the registration while the binary's static objects are set up, so no caller has to trigger
// it.
Q_CONSTRUCTOR_FUNCTION(registerUtilityMetaTypes)

QDateTime parseServiceDate(const QString& text) { return DateText::fromServiceText(text); }

// The prefix must go before the slashes: "/v1/documents/abc" becomes "/abc" and then "abc",
// whereas stripping slashes first would leave a prefix that no longer matches.
QString stripAvatarPath(QString value)
{
    value.remove(QStringLiteral("v1/documents/"));
    value.remove(QLatin1Char('/'));
    return value;
}

} // namespace

// Copies the attributes as text; an absent one yields an empty string, so a null element gives a
// share with empty fields rather than a failure.
Utility::ZozEdeda Utility::parseWebShareElement(QDomElement element)
{
    ZozEdeda share;
    share.id = element.attribute(QStringLiteral("id"));
    share.userId = element.attribute(QStringLiteral("userId"));
    share.sharingUsername = element.attribute(QStringLiteral("sharingUsername"));
    share.sharingUserFirstName = element.attribute(QStringLiteral("sharingUserFirstName"));
    share.sharingUserLastName = element.attribute(QStringLiteral("sharingUserLastName"));
    const QString avatar = element.attribute(QStringLiteral("sharingUserAvatar"));
    if (!avatar.isEmpty())
        share.sharingUserAvatar = stripAvatarPath(avatar);
    share.name = element.attribute(QStringLiteral("name"));
    share.description = element.attribute(QStringLiteral("description"));
    share.password = element.attribute(QStringLiteral("password"));
    share.url = element.attribute(QStringLiteral("url"));
    share.access = element.attribute(QStringLiteral("access"));
    // Set without any condition: it tells that the share came through this method, not that its
    // attributes were present.
    share.parsed = true;
    share.created = parseServiceDate(element.attribute(QStringLiteral("created")));

    // The first child alone decides between a folder share and a document share. Without children
    // the node is null, its name is empty and neither branch runs.
    const QDomNode first = element.firstChild();
    if (first.nodeName() == QLatin1String("folder")) {
        const QDomElement folder = first.toElement();
        share.folderName = folder.attribute(QStringLiteral("name"));
        share.folderId = folder.attribute(QStringLiteral("id"));
        share.documentId.clear();
    } else if (first.nodeName() == QLatin1String("document")) {
        const QDomElement document = first.toElement();
        share.documentName = document.attribute(QStringLiteral("name"));
        // The parent folder of a shared document is kept apart from folderId, which is filled only
        // when the folder itself is shared.
        share.documentFolderId = document.attribute(QStringLiteral("folder"));
        share.documentId = document.attribute(QStringLiteral("id"));
    }
    return share;
}

Utility::Favorite Utility::parseFollowWebshareResponse(QDomElement element)
{
    Favorite favorite;
    favorite.id = element.attribute(QStringLiteral("id"));
    favorite.name = element.attribute(QStringLiteral("name"));
    favorite.password = element.attribute(QStringLiteral("password"));
    favorite.folderId = element.attribute(QStringLiteral("folder_id"));
    favorite.created = parseServiceDate(element.attribute(QStringLiteral("created")));
    // An absent access attribute leaves the value that Favorite starts with.
    const QString access = element.attribute(QStringLiteral("access"));
    if (!access.isEmpty())
        favorite.access = access;
    favorite.webShare = parseWebShareElement(element.firstChild().toElement());
    // Has to follow the assignment above, which replaces the whole webShare. The outer element
    // spells this attribute with a capital N, and XML names are case-sensitive.
    favorite.webShare.sharingUsername = element.attribute(QStringLiteral("sharingUserName"));
    return favorite;
}

Utility::WebShareInvite Utility::parseWebShareInviteElement(QDomElement element)
{
    WebShareInvite invite;
    // Children may come in either order and other names are skipped; if one is repeated, the last
    // wins.
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.nodeName() == QLatin1String("webshare"))
            invite.webShare = parseWebShareElement(child.toElement());
        else if (child.nodeName() == QLatin1String("message"))
            invite.message = child.toElement().text();
    }
    return invite;
}

Utility::UserDBEntry Utility::parseUserDB(QDomElement entry)
{
    UserDBEntry user;
    // Node names are compared with their prefix as literal text, so the entry has to use exactly
    // these prefixes.
    for (QDomNode child = entry.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = child.nodeName();
        if (name == QLatin1String("atom:title")) {
            user.title = child.toElement().text();
        } else if (name == QLatin1String("dc:user")) {
            user.user = child.toElement().text();
        } else if (name == QLatin1String("ni:avatar")) {
            user.avatar = stripAvatarPath(child.toElement().text());
        } else if (name == QLatin1String("atom:author")) {
            // Name and e-mail sit one level deeper, inside the author element, hence the second
            // walk.
            for (QDomNode part = child.firstChild(); !part.isNull(); part = part.nextSibling()) {
                if (part.nodeName() == QLatin1String("atom:name"))
                    user.name = part.toElement().text();
                else if (part.nodeName() == QLatin1String("atom:email"))
                    user.email = part.toElement().text();
            }
        }
    }
    return user;
}

Utility::Favorite Utility::parseFavoriteElement(QDomElement element)
{
    Q_UNUSED(element)
    return Favorite();
}

// Matches the exact lower-case access words; another value gives a null string.
QString Utility::shareAccessStringToName(const QString& access)
{
    if (access == QLatin1String("read"))
        return QStringLiteral("Webshare");
    if (access == QLatin1String("create"))
        return QStringLiteral("Zozededa+ (Upload activated)");
    if (access == QLatin1String("update"))
        return QStringLiteral("Collaborate");
    return QString();
}

// Goes through the access word so that the labels are kept in one place: 2 becomes "update" and
// then "Collaborate".
QString Utility::shareAccessIntToName(int access)
{
    switch (access) {
    case 0:
        return shareAccessStringToName(QStringLiteral("read"));
    case 1:
        return shareAccessStringToName(QStringLiteral("create"));
    case 2:
        return shareAccessStringToName(QStringLiteral("update"));
    default:
        return QString();
    }
}

// Knows the same three words as shareAccessStringToName; a new access level needs a branch in
// both.
QString Utility::shareAccessStringToIcon(const QString& access)
{
    if (access == QLatin1String("read"))
        return QStringLiteral(":/vellumo/resources/Icons for Vellumo/folder_webshare_96.png");
    if (access == QLatin1String("create"))
        return QStringLiteral(":/vellumo/resources/Icons for Vellumo/folder_webshareplus96.png");
    if (access == QLatin1String("update"))
        return QStringLiteral(":/vellumo/resources/Icons for Vellumo/folder_col96.png");
    return QString();
}

// Hashes user name, realm and password as one UTF-8 string: "u" and "p" give the digest of
// "u:VellumoService:p", returned as 32 lower-case hex digits.
QString Utility::createHA1(const QString& userName, const QString& password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((userName + digestRealm + password).toUtf8(), QCryptographicHash::Md5).toHex());
}

QString Utility::getDefaultRealm() { return digestRealm; }

int Utility::randInt(int low, int high)
{
    // Both bounds are included, hence the 1. The 64-bit sum cannot overflow even for the full int
    // range, and a high below low gives no positive span, so low is returned.
    const qint64 span = qint64(high) - qint64(low) + 1;
    if (span <= 0)
        return low;
    const qint64 draw = qint64(QRandomGenerator::global()->generate() & 0x7fffffffu);
    // With low 5 and high 7 the span is 3; a draw of 10 leaves 1 and the result is 6.
    return int(qint64(low) + draw % span);
}

void Utility::printBytesDifferentials(
    QString label, unsigned long startTicks, unsigned long endTicks, qint64 inBytes, qint64 outBytes)
{
    // Also keeps the percentage below from dividing by zero.
    if (inBytes < 1 || outBytes < 1)
        return;
    const QByteArray labelBytes = label.toUtf8();
    qDebug("%s %llu bytes into %llu bytes ==> %.2f%%\n", labelBytes.constData(),
        static_cast<unsigned long long>(inBytes), static_cast<unsigned long long>(outBytes),
        100.0 * double(outBytes) / double(inBytes));
    // The divisor treats ticks as microseconds: 2097152 bytes in 500000 ticks are 0.5 s and 4.00
    // MB/s. With no elapsed time the rate is reported as 0.
    const double seconds = double(endTicks - startTicks) / 1000000.0;
    const double rate = seconds > 0 ? double(inBytes) / seconds / 1024.0 / 1024.0 : 0.0;
    qDebug("Done in %.2f s ==> %.2f MB/s\n", seconds, rate);
}
