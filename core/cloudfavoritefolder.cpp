/*
 * Builds followed-share folders from three XML shapes: a list of favourites, a change report and a
 * feed entry. The first two readers take everything from attributes of one element, while the
 * third walks child elements and inherits access and favourite id from the parent it is given.
 * Only the third links the new folder to a parent, and getFavoritePath depends on that link
 * because it climbs the parent chain.
 */
#include "core/cloudfavoritefolder.h"

#include "core/safexml.h"

#include <QStringList>

namespace {
const QString favoritesDrive = QStringLiteral("Favorites");

// The match is exact and case-sensitive. Every other text, including the empty one of a missing
// attribute, falls through to read, so an unknown value never grants more than the least access.
CloudFavoriteFolder::InboundAccess accessFromText(const QString& text)
{
    if (text == QLatin1String("create"))
        return CloudFavoriteFolder::InboundCreate;
    if (text == QLatin1String("update"))
        return CloudFavoriteFolder::InboundUpdate;
    return CloudFavoriteFolder::InboundRead;
}
}

CloudFavoriteFolder::CloudFavoriteFolder(InboundAccess access, const QString& name, const QString& favoriteId)
    : CloudFolder(favoritesDrive, name, true)
    , m_favoriteId(favoriteId)
    , m_access(access)
{
}

// For callers that know the folder's id up front; with the shorter constructor the id has to
// follow through setId, as fromFavoriteFolderXml does.
CloudFavoriteFolder::CloudFavoriteFolder(
    InboundAccess access, const QString& name, const QString& favoriteId, const QString& id)
    : CloudFolder(favoritesDrive, name, id, true)
    , m_favoriteId(favoriteId)
    , m_access(access)
{
}

CloudFavoriteFolder::~CloudFavoriteFolder() = default;

void CloudFavoriteFolder::setAccess(InboundAccess value) { m_access = value; }
CloudFavoriteFolder::InboundAccess CloudFavoriteFolder::getInboundAccess() const { return m_access; }
void CloudFavoriteFolder::setFavoriteId(const QString& value) { m_favoriteId = value; }
QString CloudFavoriteFolder::getFavoriteId() const { return m_favoriteId; }
void CloudFavoriteFolder::setHref(const QString& value) { m_href = value; }
void CloudFavoriteFolder::setSharingUserName(const QString& value) { m_sharingUserName = value; }
QString CloudFavoriteFolder::getSharingUsername() const { return m_sharingUserName; }
void CloudFavoriteFolder::setWebShareName(const QString& value) { m_webShareName = value; }
QString CloudFavoriteFolder::getWebShareName() const { return m_webShareName; }
void CloudFavoriteFolder::setWebshareId(const QString& value) { m_webshareId = value; }
QString CloudFavoriteFolder::getWebshareId() const { return m_webshareId; }

CloudFavoriteFolder* CloudFavoriteFolder::getFavoriteParent() const
{
    return dynamic_cast<CloudFavoriteFolder*>(getParent());
}

QString CloudFavoriteFolder::getFavoritePath() const
{
    // The followed share's own folder (the top of the chain) contributes nothing.
    QStringList names;
    // The walk goes from this folder upwards, hence prepend. The condition tests the parent, so
    // the loop stops before adding the topmost name: "Team" > "Docs" > "Plans" gives "Docs/Plans",
    // and "Team" itself gives an empty path.
    for (const CloudFolder* folder = this; folder->getParent(); folder = folder->getParent())
        names.prepend(folder->getName());
    QString path;
    for (const QString& name : qAsConst(names)) {
        // A slash goes in only between parts that need one. A name that already ends in a slash
        // gets no second one ("a/" and "b" give "a/b"), and an empty path gets no leading one.
        if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += name;
    }
    return path;
}

CloudFavoriteFolder* CloudFavoriteFolder::fromFavoritesXml(const QDomElement& element)
{
    const QString favId = element.attribute(QStringLiteral("id"));
    QString objectId = element.attribute(QStringLiteral("folder_id"));
    // Without a "folder_id" the favourite's own id doubles as the object id: id="7" alone gives 7
    // for both.
    if (objectId.isEmpty())
        objectId = favId;
    auto* folder = new CloudFavoriteFolder(accessFromText(element.attribute(QStringLiteral("access"))),
        element.attribute(QStringLiteral("name")), favId, objectId);
    folder->setChecksum(element.attribute(QStringLiteral("created")));
    folder->m_sharingUserName = element.attribute(QStringLiteral("sharingUserName"));
    folder->m_webshareId = element.attribute(QStringLiteral("webShareId"));
    folder->m_webShareName = element.attribute(QStringLiteral("webShareName"));
    // A missing "document_id" counts as "0" and means that a whole folder is followed. Another
    // value, such as "55", means a single document; the result is still a CloudFavoriteFolder, and
    // only its type text "file" tells the two apart.
    const bool wholeFolder
        = element.attribute(QStringLiteral("document_id"), QStringLiteral("0")) == QLatin1String("0");
    folder->setType(wholeFolder ? QStringLiteral("folder") : QStringLiteral("file"));
    return folder;
}

CloudFavoriteFolder* CloudFavoriteFolder::fromFavoritePortsXml(const QDomElement& element)
{
    QString parentIdValue;
    QString idValue;
    // The meaning of "folderId" depends on the form. With childFolderId="9" folderId="4" the
    // folder is 9 inside 4; without "childFolderId", folderId="4" parentFolderId="2" means folder
    // 4 inside 2. Presence decides, so even an empty "childFolderId" selects the first form.
    if (element.hasAttribute(QStringLiteral("childFolderId"))) {
        parentIdValue = element.attribute(QStringLiteral("folderId"));
        idValue = element.attribute(QStringLiteral("childFolderId"));
    } else {
        parentIdValue = element.attribute(QStringLiteral("parentFolderId"));
        idValue = element.attribute(QStringLiteral("folderId"));
    }
    // Access is not read from the change, so the folder starts with read access until setAccess is
    // called.
    auto* folder
        = new CloudFavoriteFolder(InboundRead, element.attribute(QStringLiteral("name"), QStringLiteral("unknown")),
            element.attribute(QStringLiteral("favoriteId")), idValue);
    folder->setParentId(parentIdValue);
    folder->setAction(element.attribute(QStringLiteral("action")));
    folder->m_href = element.attribute(QStringLiteral("href"), QStringLiteral("not set"));
    folder->setType(QStringLiteral("folder"));
    return folder;
}

CloudFavoriteFolder* CloudFavoriteFolder::fromFavoriteFolderXml(const QDomElement& entry, CloudFavoriteFolder* parent)
{
    // Access and favourite id are copied from the parent now; a later change to the parent does
    // not reach this folder. Without a parent they are read access and an empty id. Name and id
    // stay open until the loop meets their elements.
    auto* folder = new CloudFavoriteFolder(
        parent ? parent->m_access : InboundRead, QString(), parent ? parent->m_favoriteId : QString());
    for (QDomNode node = entry.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QDomElement child = node.toElement();
        const QString tag = child.nodeName();
        // Tags are compared with their prefix, and a repeated element overwrites the earlier one.
        // "dc:folder" names the containing folder, "dc:childFolder" this one.
        if (tag == QLatin1String("atom:title"))
            folder->setName(SafeXml::text(child, QStringLiteral("atom:entry")));
        else if (tag == QLatin1String("dc:folder"))
            folder->setParentId(SafeXml::text(child, QStringLiteral("atom:entry")));
        else if (tag == QLatin1String("dc:childFolder"))
            folder->setId(SafeXml::text(child, QStringLiteral("atom:entry")));
        else if (tag == QLatin1String("atom:link")
            && child.attribute(QStringLiteral("rel")) == QLatin1String("enclosure"))
            folder->m_href = child.attribute(QStringLiteral("href"));
    }
    folder->setParent(parent);
    return folder;
}
