/*
 * Builds web share records in two ways: with read access for a new share, or filled from one XML
 * element of a list. The parser copies the element's own attributes and then looks at its first
 * child alone, whose tag name tells a shared folder from a shared document. A missing attribute
 * becomes an empty string, so a sparse element still yields a record.
 */
#include "ui/share/cloudwebshare.h"

#include <QDebug>

CloudWebShare::CloudWebShare()
    : m_access(QStringLiteral("read"))
{
}

CloudWebShare* CloudWebShare::parseWebShareElement(QDomElement element)
{
    auto* share = new CloudWebShare;
    share->m_webShareId = element.attribute(QStringLiteral("id"));
    share->m_sharingUserId = element.attribute(QStringLiteral("userId"));
    share->m_webShareName = element.attribute(QStringLiteral("name"));
    share->m_description = element.attribute(QStringLiteral("description"));
    share->m_password = element.attribute(QStringLiteral("password"));
    // A list entry states its access; one without it has none, not the default of a new share.
    share->m_access = element.attribute(QStringLiteral("access"));
    // Text that does not fit this pattern gives an invalid QDateTime.
    share->m_created = QDateTime::fromString(
        element.attribute(QStringLiteral("created")), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));

    const QDomNode child = element.firstChild();
    if (child.isNull()) {
        qDebug() << "Child is null!";
        return share;
    }
    const QDomElement item = child.toElement();
    if (item.tagName() == QLatin1String("folder")) {
        share->m_sharedItemName = item.attribute(QStringLiteral("name"));
        share->m_sharedItemFolderId = item.attribute(QStringLiteral("id"));
        share->m_folderFlag = true;
    } else if (item.tagName() == QLatin1String("document")) {
        share->m_sharedItemName = item.attribute(QStringLiteral("name"));
        // For a document the folder id is that of the folder holding it, and its own id goes to
        // the document field.
        share->m_sharedItemFolderId = item.attribute(QStringLiteral("folder"));
        share->m_sharedItemDocumentId = item.attribute(QStringLiteral("id"));
        share->m_folderFlag = false;
    }
    return share;
}
