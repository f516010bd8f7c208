#ifndef VELLUMO_UI_VIEWS_NOTIFICATIONREQUEST_H
#define VELLUMO_UI_VIEWS_NOTIFICATIONREQUEST_H

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

// One tray balloon waiting to be shown. Later requests about the same folder are merged into the first one
// still queued, which then owns them and counts them in its title.
class NotificationRequest : public QObject {
    Q_OBJECT
public:
    enum Type { WebshareInvite = 0, NewContentInFav = 1, NewContentInSf = 2 };

    NotificationRequest(NotificationRequest::Type type, QObject* parent = nullptr);
    ~NotificationRequest() override;

    virtual QString getId() const;
    virtual QString getFolderPath() const;
    // True when other now belongs to this request; false when it was merged already.
    virtual bool addSameRequest(NotificationRequest* other);
    virtual void buildTexts();

    QString getTitle() const { return m_title; }
    QString getText() const { return m_text; }
    Type getType() const { return m_type; }
    void setClicked(bool clicked) { m_clicked = clicked; }
    bool isClicked() const { return m_clicked; }
    int sameRequestCount() const { return m_sameRequests.size(); }

    // The part of a path after its last "/", or after its last "\" when it has no "/"; else the whole path.
    static QString lastPart(const QString& path);
    // The part of a path before that separator; the whole path when it has none.
    static QString folderPart(const QString& path);

protected:
    bool m_clicked = false;
    Type m_type;
    QString m_title;
    QString m_text;
    QList<NotificationRequest*> m_sameRequests;

private:
    // A merge of thousands of files must not search the list once per file.
    QSet<NotificationRequest*> m_sameRequestSet;
};

class NotificationRequestWsInvite : public NotificationRequest {
    Q_OBJECT
public:
    NotificationRequestWsInvite(int webShareType, const QString& webShareId, const QString& webShareName,
        const QString& sharingUserName, const QString& firstName, const QString& lastName, QObject* parent = nullptr);

    QString getId() const override { return m_webShareId; }
    QString getFolderPath() const override { return QString(); }
    bool addSameRequest(NotificationRequest* other) override;
    void buildTexts() override;

    int getWebshareType() const { return m_webShareType; }
    QString getWebshareName() const { return m_webShareName; }
    QString getSharingUserName() const { return m_sharingUserName; }
    QString getFirstName() const { return m_firstName; }
    QString getLastName() const { return m_lastName; }
    QString getWsTypeString() const;

private:
    int m_webShareType;
    QString m_webShareId;
    QString m_webShareName;
    QString m_sharingUserName;
    QString m_firstName;
    QString m_lastName;
};

class NotificationRequestNewContentInFav : public NotificationRequest {
    Q_OBJECT
public:
    NotificationRequestNewContentInFav(const QString& favoriteId, const QString& favoriteName,
        const QString& addingUser, const QString& filePath, const QString& fileAction, const QString& scheduledTime,
        QObject* parent = nullptr);

    QString getId() const override { return m_favoriteId; }
    QString getFolderPath() const override { return folderPart(m_filePath); }
    void buildTexts() override;

    QString getFavoriteName() const { return m_favoriteName; }
    QString getAddingUser() const { return m_addingUser; }
    QString getFilePath() const { return m_filePath; }
    QString getFileName() const { return m_fileName; }
    QString getFileAction() const { return m_fileAction; }
    QString getScheduledTime() const { return m_scheduledTime; }

private:
    QString m_favoriteId;
    QString m_favoriteName;
    QString m_addingUser;
    QString m_filePath;
    QString m_fileName;
    QString m_fileAction;
    QString m_scheduledTime;
};

class NotificationRequestNewContentInSF : public NotificationRequest {
    Q_OBJECT
public:
    NotificationRequestNewContentInSF(const QString& rootId, const QString& syncFolderPath, const QString& filePath,
        const QString& fileAction, const QString& scheduledTime, QObject* parent = nullptr);

    QString getId() const override { return m_rootId; }
    QString getFolderPath() const override { return folderPart(m_filePath); }
    void buildTexts() override;

    QString getSyncFolderPath() const { return m_syncFolderPath; }
    QString getSyncFolderName() const { return m_syncFolderName; }
    QString getFilePath() const { return m_filePath; }
    QString getFileName() const { return m_fileName; }
    QString getFileAction() const { return m_fileAction; }
    QString getScheduledTime() const { return m_scheduledTime; }

private:
    QString m_rootId;
    QString m_syncFolderPath;
    QString m_syncFolderName;
    QString m_filePath;
    QString m_fileName;
    QString m_fileAction;
    QString m_scheduledTime;
};

#endif // VELLUMO_UI_VIEWS_NOTIFICATIONREQUEST_H
