#ifndef VELLUMO_DEVSERVICE_DEVMODEL_H
#define VELLUMO_DEVSERVICE_DEVMODEL_H

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DevStore;
class QFile;

// What the service holds: accounts, their drives ("quilm" and "lib"), folders and documents with numeric ids,
// favourites, web shares, invitations, life-stream events and notification ports. In memory; with a data folder
// every change is also written through to it (DevStore). All methods are thread-safe (one mutex).
class DevModel {
public:
    struct Account {
        QString userId;
        QString userName; // lower-cased, white space simplified
        QString ha1; // never persisted
        QString firstName;
        QString lastName;
        QString email;
    };
    struct Drive {
        QString id;
        QString ownerId;
        QString sysname; // "quilm" or "lib"
        QString name;
        QString system; // "home" for the main drive
        QString rootFolderId;
        qint64 currentSize = 0;
        qint64 quotaLimit = 0;
        qint64 maxFileSize = 2147483648LL;
        bool readLocked = false;
        bool writeLocked = false;
        QDateTime created;
    };
    struct Stream {
        QString id; // "1", then further appended streams
        qint64 size = 0;
        QString md5;
        QByteArray data; // only without a data folder; otherwise the bytes live in a file
    };
    struct Document {
        QString id;
        QString folderId;
        QString name;
        QString mime = QStringLiteral("application/octet-stream");
        QDateTime published;
        QDateTime updated;
        QString clientCreated; // "yyyy-MM-dd hh:mm:ss" local time as the client sent it; empty when not sent
        QString clientModified;
        qint64 size = 0;
        QString md5; // of the whole content
        QList<Stream> streams;
    };
    struct Folder {
        QString id;
        QString parentId; // empty for a drive's root
        QString ownerId;
        QString drive; // the drive's sysname
        QString name;
        QDateTime created;
        QDateTime modified;
        bool link = false;
        QString system;
        QStringList childIds;
        QStringList documentIds;
    };
    struct Favorite {
        QString id;
        QString userId; // the follower
        QString name;
        QString access = QStringLiteral("read");
        QString folderId;
        QString documentId = QStringLiteral("0");
        QDateTime created;
        QString sharingUserName;
        QString webShareId;
        QString webShareName;
        QString password;
    };
    struct WebShare {
        QString id;
        QString ownerId;
        QString name;
        QString description;
        QString password;
        QString visibility = QStringLiteral("private");
        QString access = QStringLiteral("read");
        QString type = QStringLiteral("vellumo");
        QString folderId;
        QString documentId; // empty for a folder share
        QDateTime created;
    };
    struct Invitation {
        QString id;
        QString fromUserId;
        QStringList webShareIds;
        QStringList recipientUserIds;
        QStringList recipientEmails;
        QString message;
        QDateTime created;
    };
    struct LifeStreamEvent {
        QString id;
        QString userId;
        QString type = QStringLiteral("webshareInvite");
        QString thread; // the invited web share's id
        QString webShareId;
        QString message;
        QDateTime created;
    };
    struct Port {
        QString id;
        QString userId;
        QString clientId; // the X-Client-Id of the client that made it
        QStringList driveIds;
        QString path; // absolute path on the API server
        QStringList pending; // change messages not yet delivered
    };

    DevModel();
    ~DevModel();

    // Loads the model from the folder and writes every later change there. Without it the model stays in memory.
    bool open(const QString& dataFolder, QString* error);
    void flush();

    // Accounts. ensureAccount creates the account with its drives when the name is new.
    QString ensureAccount(const QString& userName, const QString& ha1);
    void setAccountDetails(
        const QString& userId, const QString& firstName, const QString& lastName, const QString& email);
    std::optional<Account> accountByName(const QString& userName) const;
    std::optional<Account> accountById(const QString& userId) const;
    QList<Account> accounts() const;
    static QString normalizedUserName(const QString& userName);

    // Drives, looked up by drive id or sysname.
    QList<Drive> drives(const QString& userId) const;
    std::optional<Drive> drive(const QString& userId, const QString& idOrSysname) const;
    bool setDriveWriteLocked(const QString& userId, const QString& sysname, bool locked);
    bool setDriveReadLocked(const QString& userId, const QString& sysname, bool locked);
    bool setDriveQuota(const QString& userId, const QString& sysname, qint64 quotaLimit);
    bool setDriveCurrentSize(const QString& userId, const QString& sysname, qint64 currentSize);
    bool setDriveMaxFileSize(const QString& userId, const QString& sysname, qint64 maxFileSize);

    // Folders.
    std::optional<Folder> folder(const QString& id) const;
    QList<Folder> childFolders(const QString& id) const;
    // The folder below `fromId` reached by the names in `path` (empty parts are skipped); empty when missing.
    QString folderIdByPath(const QString& fromId, const QStringList& path) const;
    // The folder at "drive://a/b" of the user (created with its parents when `create` is set).
    QString folderIdByCloudPath(const QString& userId, const QString& cloudPath, bool create = false);
    // Returns the new id, or empty with *exists set when a sub-folder of that name is there already.
    QString createFolder(const QString& parentId, const QString& name, bool* exists = nullptr);
    bool renameFolder(const QString& id, const QString& name);
    bool removeFolder(const QString& id);
    bool setFolderLink(const QString& id, bool link);
    // The folder and everything below it, keyed by id.
    QHash<QString, Folder> subtree(const QString& rootId) const;

    // Documents.
    QString addDocument(const QString& folderId, const QString& name, const QByteArray& content,
        const QDateTime& published = QDateTime(), const QDateTime& updated = QDateTime(),
        const QString& mime = QString());
    std::optional<Document> document(const QString& id) const; // stream bytes not included
    std::optional<Document> documentByName(const QString& folderId, const QString& name) const;
    QList<Document> documents(const QString& folderId) const; // stream bytes not included
    // One page of a folder's documents in publication order (or by title), optionally only those of one title.
    // Stream bytes not included. *total receives the number of matching documents.
    QList<Document> documentPage(const QString& folderId, const QString& onlyTitle, bool byTitle, bool ascending,
        int offset, int count, int* total) const;
    // The same page, each document handed to `visit` in order while the model is locked: nothing is copied, so a
    // listing is written straight from the model. `visit` must not call the model.
    void visitDocumentPage(const QString& folderId, const QString& onlyTitle, bool byTitle, bool ascending, int offset,
        int count, int* total, const std::function<void(const Document&)>& visit) const;
    QByteArray streamData(const QString& documentId, const QString& streamId) const;
    bool appendStream(const QString& documentId, const QByteArray& content);
    bool replaceDocument(const QString& documentId, const QByteArray& content);
    // With a data folder, uploads of any size are assembled in a file (newIncomingPath, empty without one) that
    // becomes the document's content, and a stream is read from its file as it is sent (null when the stream
    // is held in memory).
    QString newIncomingPath() const;
    QString addDocumentFromFile(
        const QString& folderId, const QString& name, const QString& incomingPath, qint64 size, const QString& md5);
    bool replaceDocumentFromFile(
        const QString& documentId, const QString& incomingPath, qint64 size, const QString& md5);
    std::shared_ptr<QFile> openStream(const QString& documentId, const QString& streamId) const;
    bool setDocumentClientTimes(const QString& documentId, const QString& clientCreated, const QString& clientModified);
    bool renameDocument(const QString& id, const QString& name);
    // Moves keep the item's id, as the service's own move does; a name taken in the target makes them fail.
    bool moveDocument(const QString& id, const QString& folderId);
    bool moveFolder(const QString& id, const QString& parentId);
    bool removeDocument(const QString& id);

    // Favourites, web shares, invitations, life stream: kept here, answered by later calls.
    QString addFavorite(Favorite favorite);
    QList<Favorite> favorites(const QString& userId) const;
    bool removeFavorite(const QString& id);
    std::optional<Favorite> favorite(const QString& id) const;
    bool setFavoritePassword(const QString& id, const QString& password);
    QString addWebShare(WebShare share);
    QList<WebShare> webShares(const QString& ownerId) const;
    std::optional<WebShare> webShare(const QString& id) const;
    bool removeWebShare(const QString& id);
    QString addInvitation(Invitation invitation);
    QList<Invitation> invitations() const;
    QString addLifeStreamEvent(LifeStreamEvent event);
    QList<LifeStreamEvent> lifeStream(const QString& userId, const QString& type) const;
    int removeLifeStreamEvents(const QString& userId, const QString& type, const QString& thread);

    // Notification ports (not persisted: a restarted service makes the client create new ones). A client's new
    // port replaces the ports it made before, so messages are not kept for ports nobody polls.
    Port createPort(
        const QString& userId, const QStringList& driveIds, const QString& pathPrefix, const QString& clientId = {});
    std::optional<Port> portByPath(const QString& path) const;
    QList<Port> ports() const;
    void postToPorts(const QString& userId, const QString& message);
    QStringList takePortMessages(const QString& portId);
    void postToPort(const QString& portId, const QString& message);
    // Waits until messages are pending for the port or timeoutMs pass, then takes them (possibly none); from the
    // first pending message it waits the gathering time more for others. Empty for a port that does not exist
    // (or stops existing meanwhile).
    std::optional<QStringList> waitPortMessages(const QString& portId, int timeoutMs);
    // Closed, every waiting poll returns at once (the service is stopping).
    void setPortsClosed(bool closed);
    // How long a poll waits for a change before an empty answer.
    void setPortIdleMs(int ms);
    int portIdleMs() const;
    // How long a poll that has a message waits for more before it answers (0: at once).
    void setPortGatherMs(int ms);

    // Within the scope of one, every change of a folder or document is posted to its owner's ports as a change
    // message naming clientId: the service opens one around each call it answers.
    class ChangeOrigin {
    public:
        ChangeOrigin(const QString& clientId, const QString& baseUrl);
        ~ChangeOrigin();
        ChangeOrigin(const ChangeOrigin&) = delete;
        ChangeOrigin& operator=(const ChangeOrigin&) = delete;

        QString clientId;
        QString baseUrl;

    private:
        const ChangeOrigin* m_outer;
    };

private:
    QString nextId();
    // Gives an account what a login needs: both drives and their root folders (a new account, or one stored by a
    // service that was killed between writing the account and its drives). What is added is stored with the
    // account in one transaction. `stored`: the account itself is in the store already.
    void completeAccount(const Account& a, bool stored);
    Drive addDrive(const QString& userId, const QString& sysname, const QString& name, const QString& system);
    Drive* findDrive(const QString& userId, const QString& idOrSysname);
    // Changes one drive under the model lock and writes it through to the store.
    bool updateDrive(const QString& userId, const QString& sysname, const std::function<void(Drive&)>& change);
    void adjustDriveSize(const QString& folderId, qint64 delta);
    void removeFolderLocked(const QString& id);
    void removeDocumentLocked(const QString& id);
    // Keeps the by-name index in step with a document that enters or leaves a folder under that name.
    void indexDocumentLocked(const Document& d);
    void unindexDocumentLocked(const Document& d);
    void storeDocument(const Document& d);
    // A document's new content: bytes, or a finished incoming file with its size and MD5.
    struct Content {
        QByteArray bytes;
        QString incomingPath;
        qint64 size = 0;
        QString md5;
    };
    static Content contentOf(const QByteArray& bytes);
    QString addDocumentContent(const QString& folderId, const QString& name, const Content& content,
        const QDateTime& published, const QDateTime& updated, const QString& mime);
    bool replaceDocumentContent(const QString& documentId, const Content& content);
    // Gives the stream the content's size and MD5 and keeps its bytes (in the stream or the store). Lock held.
    bool putStreamLocked(const QString& documentId, Stream& s, const Content& content);
    static QString md5(const QByteArray& data);
    // Posts the change to the owner's ports when it is made within a ChangeOrigin. Model lock held.
    void announceLocked(const QString& action, const Folder& f);
    void announceLocked(const QString& action, const Document& d, bool replacing = false);
    // New content of an existing document: the old version leaves ("removeEntry", replacing, which a client keeps
    // its file for) and the new one arrives ("addEntry", which a client downloads over its file), so the sizes the
    // two carry also keep a client's count of the drive's used space right. "replaceEntry" is for renames.
    void announceNewContentLocked(const Document& before, const Document& after);
    void postLocked(const QString& ownerId, const QString& message);

    mutable std::mutex m_mutex; // guards every member below
    std::unique_ptr<DevStore> m_store;
    qint64 m_nextId = 1000;
    QHash<QString, Account> m_accounts;
    QList<Drive> m_drives;
    QHash<QString, Folder> m_folders;
    QHash<QString, Document> m_documents;
    QHash<QString, Favorite> m_favorites;
    QHash<QString, WebShare> m_webShares;
    QHash<QString, Invitation> m_invitations;
    QHash<QString, LifeStreamEvent> m_lifeStream;
    QHash<QString, Port> m_ports;
    std::condition_variable m_portsChanged; // a port got a message, was removed, or ports closed
    bool m_portsClosed = false;
    int m_portIdleMs = 2000;
    int m_portGatherMs = 25;
    // Folder id -> its document ids in publication order, made on the first listing after a change.
    mutable QHash<QString, QStringList> m_publishedOrder;
    // (folder id, name) -> the ids of the folder's documents of that name, oldest first: an upload looks its
    // name up, and scanning a folder of thousands of documents for it made every upload slower than the last.
    QHash<QPair<QString, QString>, QStringList> m_documentsByName;
};

#endif // VELLUMO_DEVSERVICE_DEVMODEL_H
