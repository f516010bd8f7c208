/*
 * Holds the data of one web share as plain values. The setters store what they are given without
 * checking it and the getters return copies, so a record can be filled in any order. The parser
 * writes the same fields directly and leaves the sharing user's name and the synced and public
 * flags at their defaults.
 */
#ifndef VELLUMO_UI_SHARE_CLOUDWEBSHARE_H
#define VELLUMO_UI_SHARE_CLOUDWEBSHARE_H

#include <QDateTime>
#include <QDomElement>
#include <QString>

// One web share: the one the share window is about to make, or one of the user's list as the service sends it.
class CloudWebShare {
public:
    // Access starts as "read"; the other strings are empty and the creation time is invalid until
    // set.
    CloudWebShare();

    // A new record from one "webshare" element; the caller owns it.
    static CloudWebShare* parseWebShareElement(QDomElement element);

    void setWebShareName(const QString& name) { m_webShareName = name; }
    void setWebShareId(const QString& id) { m_webShareId = id; }
    void setDescription(const QString& description) { m_description = description; }
    void setSharingUserName(const QString& name) { m_sharingUserName = name; }
    void setSharingUserId(const QString& id) { m_sharingUserId = id; }
    void setPassword(const QString& password) { m_password = password; }
    void setCreated(QDateTime created) { m_created = created; }
    void setAccess(const QString& access) { m_access = access; }
    void setSharedItemName(const QString& name) { m_sharedItemName = name; }
    void setSharedItemFolderId(const QString& id) { m_sharedItemFolderId = id; }
    void setSharedItemDocumentId(const QString& id) { m_sharedItemDocumentId = id; }
    void setIsFolder(bool folder) { m_folderFlag = folder; }
    void setIsSynced(bool synced) { m_syncedFlag = synced; }
    void setIsPublic(bool isPublic) { m_publicFlag = isPublic; }

    QString getWebShareName() const { return m_webShareName; }
    QString getWebShareId() const { return m_webShareId; }
    QString getDescription() const { return m_description; }
    QString getSharingUserName() const { return m_sharingUserName; }
    QString getSharingUserId() const { return m_sharingUserId; }
    QString getPassword() const { return m_password; }
    QDateTime getCreated() const { return m_created; }
    QString getAccess() const { return m_access; }
    QString getSharedItemName() const { return m_sharedItemName; }
    QString getSharedItemFolderId() const { return m_sharedItemFolderId; }
    QString getSharedItemDocumentId() const { return m_sharedItemDocumentId; }
    bool isFolder() const { return m_folderFlag; }
    bool isSynced() const { return m_syncedFlag; }
    bool isPublic() const { return m_publicFlag; }

private:
    QString m_webShareName;
    QString m_webShareId;
    QString m_description;
    // Not filled by parseWebShareElement, which reads the user's id only.
    QString m_sharingUserName;
    QString m_sharingUserId;
    QString m_password;
    QDateTime m_created;
    QString m_access;
    QString m_sharedItemName;
    // The shared folder itself when m_folderFlag is true, otherwise the folder that holds the
    // shared document.
    QString m_sharedItemFolderId;
    // Stays empty in a parsed folder share.
    QString m_sharedItemDocumentId;
    bool m_publicFlag = false;
    // Starts true, so a parsed record whose element has no folder or document child still answers
    // true; the item's name and ids are empty then.
    bool m_folderFlag = true;
    bool m_syncedFlag = false;
};

#endif // VELLUMO_UI_SHARE_CLOUDWEBSHARE_H
