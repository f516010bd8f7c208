#ifndef VELLUMO_CORE_CLOUDFAVORITEFOLDER_H
#define VELLUMO_CORE_CLOUDFAVORITEFOLDER_H

#include "core/cloudfolder.h"

// A folder of a share that the user follows: always on drive "Favorites" with the favourite flag set.
class CloudFavoriteFolder : public CloudFolder {
public:
    enum InboundAccess { InboundRead = 0, InboundCreate = 1, InboundUpdate = 2 };

    CloudFavoriteFolder(InboundAccess access, const QString& name, const QString& favoriteId);
    CloudFavoriteFolder(InboundAccess access, const QString& name, const QString& favoriteId, const QString& id);
    ~CloudFavoriteFolder() override;

    void setAccess(InboundAccess value);
    InboundAccess getInboundAccess() const;
    void setFavoriteId(const QString& value);
    QString getFavoriteId() const;
    void setHref(const QString& value);
    void setSharingUserName(const QString& value);
    QString getSharingUsername() const;
    void setWebShareName(const QString& value);
    QString getWebShareName() const;
    void setWebshareId(const QString& value);
    QString getWebshareId() const;

    // Null when there is no parent or the parent is no followed folder.
    CloudFavoriteFolder* getFavoriteParent() const;
    QString getFavoritePath() const;

    // Readers: the caller owns the result.
    static CloudFavoriteFolder* fromFavoritesXml(const QDomElement& element);
    static CloudFavoriteFolder* fromFavoritePortsXml(const QDomElement& element);
    static CloudFavoriteFolder* fromFavoriteFolderXml(const QDomElement& entry, CloudFavoriteFolder* parent);

private:
    QString m_favoriteId;
    InboundAccess m_access;
    QString m_href;
    QString m_sharingUserName;
    QString m_webShareName;
    QString m_webshareId;
};

#endif // VELLUMO_CORE_CLOUDFAVORITEFOLDER_H
