#ifndef VELLUMO_SERVICE_VELLUMOUNTHREADED_H
#define VELLUMO_SERVICE_VELLUMOUNTHREADED_H

#include "core/utility.h"

#include <QByteArray>
#include <QDomElement>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMap>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <QTimer>

class CloudFavoriteFolder;
class CloudFileInfo;
class CloudFilePage;
class CloudFolder;
class QAuthenticator;
class QNetworkAccessManager;
class QNetworkRequest;
class SnapshotEntry;
class ThrottledDevice;
class VellumoDownloadRequest;
class VellumoRequest;

// Set on a reply the client cut for moving no byte for too long.
constexpr const char* stalledProperty = "vellumoStalled";

using WebShareInviteType = QList<Utility::WebShareInvite>;

// The signal-driven client of the service's SOAP and REST interfaces. Every operation sends one request and
// returns its VellumoRequest at once; the outcome arrives later as a signal of the client or of the request.
// Used only on the thread that made it; no lock.
class VellumoUnthreaded : public QObject {
    Q_OBJECT
public:
    enum RequestEncoding { XmlEncoding = 0, FormEncoding = 1, NoContentType = 2 };

    static const qint64 defaultUploadSpeed; // KiB per second

    explicit VellumoUnthreaded(QObject* parent = nullptr);
    ~VellumoUnthreaded() override;

    void setHost(const QString& host);
    QString getHost() const { return m_host; }
    // The service's web site ("https://host/"), home of the account pages; challenges from it are answered too.
    void setWebAddress(const QString& address);
    QString getWebAddress() const { return m_webAddress; }
    // Credentials go over plain HTTP only when the user asked for a test or development service.
    void setPlainHttpAllowed(bool allowed) { m_plainHttpAllowed = allowed; }
    void setUserAgent(const QString& userAgent);
    void setUser(const QString& user, const QString& password);
    QString getUser() const { return m_user; }
    void setUserId(const QString& userId) { m_userId = userId; }
    QString getUserId() const { return m_userId; }
    void setDriveId(const QString& driveId) { m_driveId = driveId; }
    void setDriveLibId(const QString& driveLibId) { m_driveLibId = driveLibId; }
    void setPopMessagePath(const QString& path) { m_popMessagePath = path; }
    void setAppFolderAbsPath(const QString& path) { m_appFolder = path; }
    void setConnectionLost() { m_connectionLossCounter += 2; }

    void abortRequest(VellumoRequest* request);
    VellumoRequest* getStoredRequest(QNetworkReply* reply);
    void resetNetworkAccessManager();
    void logOut();
    void setUploadSpeedLimit(qint64 speed, bool unlimited, bool useDefault);
    // A listing whose reply moves no byte for this long is cut and fails as a lost connection (60 s unless a
    // test sets another; 0 waits for ever). Port polls wait by design and are left alone.
    void setStallTimeout(int ms) { m_stallTimeoutMs = qMax(0, ms); }
    qint64 getUploadSpeedLimit() const { return m_uploadSpeedLimit; }
    bool isUploadUnlimited() const { return m_uploadsUnlimited; }
    static void removeServerMessageFromByteArray(QByteArray& bytes);

    // The request whose reply is being dispatched: listeners of the client's signals, which name no request,
    // compare it with their own to take only their answers. Null outside dispatch.
    VellumoRequest* getDispatchingRequest() const { return m_dispatching; }
    QList<VellumoRequest*> getRequests() const { return m_requests; }
    QList<VellumoRequest*> getPortRequests() const { return m_portRequests; }
    QNetworkAccessManager* getNetworkAccessManager() const { return m_manager; }

    // Transport.
    VellumoRequest* soapRequest(const QString& action, const QString& body);
    static QString createEnvelope(const QString& body);
    QNetworkReply* doGet(QString url, QString query);
    QNetworkReply* doPost(const QString& url, QByteArray body, RequestEncoding encoding);
    QNetworkReply* doPost(const QString& url, ThrottledDevice* device);
    QNetworkReply* doPost(const QString& url, ThrottledDevice* device, QMap<QByteArray, QByteArray> headers);
    QNetworkReply* doPut(const QString& url, QByteArray body);
    QNetworkReply* doDelete(const QString& url);
    // The address a GET goes to: a leading "http://" upgraded, everything but unreserved characters, ":", "/"
    // and existing escapes percent-encoded.
    static QString encodeGetAddress(const QString& url);
    // Registers the request of a REST reply in the general list, the way every REST operation ends.
    VellumoRequest* registerRequest(const QString& action, QNetworkReply* reply, const QString& userData = QString());

    // Single transfers of the client itself: a small file as one multipart POST, the update package streamed to
    // disk, a user's avatar picture.
    VellumoRequest* uploadFile(
        const QString& localPath, const QString& uploadName, const QString& folderId, const QString& passedThrough);
    VellumoRequest* downloadUpdate(const QString& address, const QString& localPath);
    void abortDownloadUpdate();
    VellumoRequest* getUserAvatar(const QString& documentId);
    void handleUploadResponse(QNetworkReply* reply, VellumoRequest* request);
    void handleDownloadUpdateResponse(QNetworkReply* reply, VellumoRequest* request);

    // Reply dispatch and failure mapping.
    void handleErrorOnRequest(QNetworkReply* reply, VellumoRequest* request);
    QString getSOAPError(QNetworkReply* reply);
    int getSOAPErrorCode(QNetworkReply* reply);
    static QString soapErrorText(const QByteArray& body);
    static int soapErrorNumber(const QByteArray& body);

    // Login and account (the account pages reach the web site, everything else the API).
    VellumoRequest* login(const QString& user, const QString& password, const QString& silent);
    VellumoRequest* queryUserDB(const QString& query);
    VellumoRequest* VerifyUsername(const QString& userName);
    VellumoRequest* createAccount(const QString& firstName, const QString& lastName, const QString& userName,
        const QString& password, const QString& email, const QString& signupLocation);
    // "field:'value'" with the value's apostrophes and backslashes escaped by a backslash, so that no value can
    // end the quoted text and change the rest of the service's query.
    static QString queryExpression(const QString& field, const QString& value);

    // Folders and documents.
    VellumoRequest* createFolder(const QString& parentId, const QString& parentPath, const QString& name,
        const QString& noCache, const QString& selectFolder, const QString& announce);
    VellumoRequest* renameFolder(
        const QString& parentId, const QString& folderId, const QString& name, const QString& cache);
    VellumoRequest* renameDocument(
        const QString& folderId, const QString& documentId, const QString& name, const QString& cache);
    VellumoRequest* removeFolder(const QString& parentId, const QString& folderId, const QString& passThrough);
    VellumoRequest* removeDocument(const QString& folderId, const QString& name, const QString& documentId);
    VellumoRequest* createDocument(const QString& title, const QString& folderId, const QString& content,
        const QString& contentType, bool overwrite);
    VellumoRequest* saveDocument(
        const QString& folderId, const QString& ignored, const QString& name, const QString& content);
    // User data fields around one free-text field (a name, which may hold "|"): `before` fixed fields, the
    // free one, `after` fixed fields. Ids and options never hold "|", so the name is whatever lies between.
    static QStringList splitUserData(const QString& userData, int before, int after);

    // Listings and drive information.
    VellumoRequest* getFoldersXML(const QString& drive, const QString& folderId, const QString& mode);
    VellumoRequest* listFolderFiles(
        const QString& folderId, SnapshotEntry* entry, int offset, int count, const QString& action);
    // The same query for a sync walk: its answer comes as folderFilePage, read without a DOM.
    VellumoRequest* listFolderFilePage(const QString& folderId, SnapshotEntry* entry, int offset, int count);
    VellumoRequest* checkDeviceName(
        const QString& folderId, const QString& deviceName, int ignored, int count, const QString& action);
    // The documents a folder holds under exactly that name, asked right before an upload that would replace one:
    // the answer comes as documentsFound for this request, a failure through the request's own failed.
    VellumoRequest* findDocument(const QString& folderId, const QString& name);
    VellumoRequest* listFolderFolders(const QString& path, SnapshotEntry* entry, const QString& drive,
        const QString& cloudPath, const QString& special);
    VellumoRequest* getDriveInfo(const QString& driveId, const QString& driveName, const QString& path);
    // A folder's sub-folder listing and first file page asked for before its walk step needs them. Once claimed,
    // the step's own requests take these replies instead of sending again; nobody else does. Dropping forgets and
    // stops what was not taken. Lost: one of them ended in a transport failure.
    void listAhead(const QString& folderId, int count);
    bool hasListingAhead(const QString& folderId) const;
    bool isListingAheadLost(const QString& folderId) const;
    void claimListingAhead(const QString& folderId);
    void dropListingAhead(const QString& folderId);
    void dropListingsAhead();

    // Configuration documents, the service alert and plain GETs.
    VellumoRequest* getConfig(
        const QString& action, const QString& url, const QString& first, const QString& second, const QString& third);
    VellumoRequest* getRequest(const QString& action, const QString& url, const QString& text);
    VellumoRequest* getRequest(const QString& url);
    VellumoRequest* checkDeviceXmlForTaken(const QString& url);
    VellumoRequest* popServiceMessage(const QString& url);

    // Change counter kept for listeners of reCheckHotsyncFolders.
    void incrementVellumoChangeCounter();
    int getVellumoChangeCounter() const { return m_changeCounter; }

    // Ports share these with the failure mapping.
    bool isPortsStopped() const { return m_portsStopped; }
    void setPortsStopped(bool stopped) { m_portsStopped = stopped; }

    // Followed shares (favourites). All but the download name the profile's user id.
    VellumoRequest* uploadFileToFavorite(const QString& favoriteId, const QString& folderId,
        const QString& relativePath, const QString& localPath, const QString& uploadName);
    VellumoDownloadRequest* downloadFileFromFavorite(
        const QString& favoriteId, const QString& targetPath, const QString& itemPath);
    VellumoRequest* createFolderInFavorite(const QString& favoriteId, const QString& parentId, const QString& name);
    VellumoRequest* renameFolderInFavorite(
        const QString& favoriteId, const QString& parentId, const QString& folderId, const QString& name);
    VellumoRequest* renameDocumentInFavorite(
        const QString& favoriteId, const QString& folderId, const QString& documentId, const QString& name);
    VellumoRequest* removeDocumentInFavorite(
        const QString& favoriteId, const QString& folderId, const QString& documentId);
    VellumoRequest* removeFolderInFavorite(const QString& favoriteId, const QString& parentId, const QString& folderId);
    VellumoRequest* updateFavoritePassword(const QString& favoriteId, const QString& password);
    VellumoRequest* getFavoriteRequest(QString userData = QString());
    VellumoRequest* getFavoriteItemListRequest(
        const QString& favoriteId, const QString& folderId, const QString& favoritePath, int offset, int count);

    // Web shares and the life stream of invitations.
    VellumoRequest* followWebshare(const QString& userId, Utility::ZozEdeda share, const QString& flag, bool unused);
    VellumoRequest* unFollowWebshare(const QString& favoriteId);
    VellumoRequest* loadWebShares();
    VellumoRequest* createWebshare(const QString& name, bool isPublic, const QString& access, const QString& password,
        const QString& description, const QString& folderName, const QString& folderId);
    VellumoRequest* createWebshare(const QString& name, bool isPublic, const QString& access, const QString& password,
        const QString& description, const QString& documentName, const QString& folderId, const QString& documentId);
    VellumoRequest* webshareInvite(
        const QList<Utility::ZozEdeda>& shares, const QStringList& userIds, const QStringList& emails, QString message);
    // The service has no such operation: nothing is sent.
    VellumoRequest* removeWebshare();
    VellumoRequest* getLifeStream();
    VellumoRequest* deleteLifeStream(QString thread);

    // Notification ports. The client owns the requests of createPorts and sendPortURI (they are its children) and
    // releases each once its outcome is handled.
    VellumoRequest* sendPortURI(const QString& uri, QString driveId, QString libDriveId);
    void stopCreatePorts(bool stop) { m_portsStopped = stop; }
    void clearPortsQueue();
    void handleCreatePortsResponse(QNetworkReply* reply, VellumoRequest* request);
    void handleSendPortURIResponse(QNetworkReply* reply, VellumoRequest* request);
    int getCreatePortsErrorCounter() const { return m_createPortsErrorCounter; }
    int getSendPortUriErrorCounter() const { return m_sendPortUriErrorCounter; }
    // The pause before a port is made again after a failed one: `firstMs`, doubled on each failure in a row up
    // to `maxMs` (1 s and 60 s unless a test sets others).
    void setPortRetryDelays(int firstMs, int maxMs);

public slots:
    VellumoRequest* createPorts(
        const QString& driveId = QString(), const QString& libDriveId = QString(), const QString& userId = QString());
    void finished(QNetworkReply* reply);
    void slotError(QNetworkReply::NetworkError error);
    void authenticate(QNetworkReply* reply, QAuthenticator* authenticator);
    void authenticateProxy(const QNetworkProxy& proxy, QAuthenticator* authenticator);
    void reportSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
    void onCheckVellumoChangesCounter();
    void slotReadyReadUpdate();
    void uploadSlotProgress(qint64 done, qint64 total) { emit uploadProgress(done, total); }
    void uploadSlotDropProgress(qint64 done, qint64 total) { emit uploadDropProgress(done, total); }
    void downloadSlotProgress(qint64 done, qint64 total) { emit downloadProgress(done, total); }
    void downloadUpdateSlotProgress(qint64 done, qint64 total) { emit downloadUpdateProgress(done, total); }

signals:
    // Login and account.
    void connectStatus(int status);
    void touchedLoginSuccess();
    void loginFailed(bool internetConnectionLost, QString errorCode, bool sslError);
    void authenticateError();
    void createAccountSuccess();
    void createAccountFailed(bool internetConnectionLost, bool userNameTaken, bool emailTaken);
    void verifyUsernameSuccess();
    void veriFyUsernameFailed(bool internetConnectionLost, bool userNameTaken);
    void queryUserDBSuccess(QDomElement elem, QString query);
    void queryUserDBFailed(bool internetConnectionLost, QString query, QString errorCode);
    // Connection.
    void internetConnectionDown();
    void reCheckHotsyncFolders();
    // Folders, documents and listings.
    void folderTavinExists(CloudFolder* folder);
    void tavinFolderNotFound();
    void foldersXML(CloudFolder* folder);
    void selectFolderXML(CloudFolder* folder);
    void folderDeviceList(CloudFolder* folder, int totalResult, int startIndex, int itemsPerPage);
    void failedDeviceList();
    void folderList(CloudFolder* folder, int totalResult, int startIndex, int itemsPerPage, QString folderId);
    void folderList(QDomElement element, SnapshotEntry* parent, int totalResult, int startIndex, int itemsPerPage,
        QString folderId);
    // The page lives for the emission only (connect directly); a listener takes the records it keeps.
    void folderFilePage(CloudFilePage* page, SnapshotEntry* parent, QString folderId);
    // The page lives for the emission only (connect directly); it holds only documents of the name asked.
    void documentsFound(VellumoRequest* request, CloudFilePage* page);
    void folderFolderList(CloudFolder* folder, QString folderId);
    void folderFolderList(QDomElement element, SnapshotEntry* parent, QString folderId);
    void folderCreated(CloudFolder* folder);
    void folderRenamed(QString folderId);
    void documentRenamed(QString folderId, QString documentId);
    void pathRemoveSuccess(QString userData);
    void driveInfoUpdated(QString driveName, QString path);
    void updateDriveInfo();
    void deviceListToCheck(QDomElement element);
    void itemStreams(VellumoRequest* req);
    void fileCreated();
    void folderXMLFailed(bool internetConnectionLost);
    void folderListFailed(bool internetConnectionLost, bool driveNotFound, bool authenticationfailure, bool notFound);
    void folderCreateFailed(bool internetConnectionLost, bool folderAlreadyExist);
    void pathRemoveFailed(bool internetConnectionLost, bool folderAlreadyExist, bool folderNotFound);
    void renameFailed(bool internetConnectionLost);
    void fileCreateFailed(bool internetConnectionLost, bool driveWriteLocked);
    void fileSaveFailed(QString errorCode, bool internetConnectionLost, bool driveWriteLocked);
    void driveInfoFailed(bool internetConnectionLost, QString driveName, QString folderPath);
    void checkDeviceNameFailed();
    // Transfers.
    void uploadProgress(qint64 done, qint64 total);
    void uploadDropProgress(qint64 done, qint64 total);
    void downloadProgress(qint64 done, qint64 total);
    void downloadUpdateProgress(qint64 done, qint64 total);
    void updateFileDownloaded(QString path);
    void uploadFailed(
        bool internetConnectionLost, bool driveWriteLocked, bool authenticationFailure, QString errorCode);
    void downloadFailed(bool internetConnectionLost, bool writeLocked);
    void downloadUpdateFailed(bool internetConnectionLost, bool writeLocked);
    // Plain GETs.
    void getRequestLoaded(QByteArray body);
    void deviceXmlLoaded(QByteArray body);
    void getConfigXmlRequestLoaded(QByteArray body, QString name);
    void getAllConfigXmlRequestLoaded(QByteArray body, QString url, QString removeFolder);
    void checkConfigForRemove(QByteArray body, QString url, QString cPath, QString id);
    void getAvatar(QByteArray body);
    void popServiceMessageRecieved(QString message);
    void getFailed(bool internetConnectionLost, bool sslError);
    void getConfigXmlFailed();
    void getAvatarFailed();
    // Favourites, web shares and life stream.
    void loadedFavorites(CloudFavoriteFolder* folder);
    void loadedFavorites(QDomElement element);
    void getFavoritesRequestLoaded(QDomElement element, int totalResult, int startIndex, int itemsPerPage);
    void favoritePasswordChanged(QString favoriteId);
    void followWebshareSuccess(QDomElement elem);
    void unFollowWebshareSuccess(QString favoriteId);
    void createWebshareSuccess(QDomElement elem);
    void loadWebsharesSuccess(QDomElement elem);
    void webshareInviteSuccess(QDomElement elem);
    void deletedFromLifeStream();
    void favoriteListFailed(bool internetConnectionLost, bool driveWriteLocked, bool authenticationFailure);
    void favoriteItemsFailed(
        bool internetConnectionLost, bool driveWriteLocked, bool authenticationFailure, bool favoriteNotFound);
    void favoritePasswordChangedFailed(QString favoriteId, bool internetConnectionLost, QString errorCode);
    void favoriteAuthenticationFailure(QString favoriteId, QString errorCode);
    void followWebshareFailed(
        bool internetConnectionlost, bool webshareNotFound, bool authenticationfailure, bool alreadyAdded);
    void unFollowWebshareFailed(bool internetConnectionlost);
    void createWebshareFailed(bool internetConnectionLost, QString errorCode);
    void loadWebsharesFailed(bool internetConnectionLost, QString errorCode);
    void webshareInviteFailed(bool internetConnectionLost, QString errorCode);
    // Notifications.
    void remoteFileChanged(CloudFileInfo* file);
    void remoteFolderChanged(CloudFolder* folder);
    void sendWebShareInvites(WebShareInviteType invites);
    // Declared for connections made by name; never raised.
    void uploadComplete(CloudFileInfo* file);
    void uploadFailed(int code);
    void downloadComplete();
    void downloadFailed(int code);
    void fileUploaded(QString path, CloudFileInfo* info, bool dropUpload);
    void fileUploadedToFavorite(QString path, CloudFileInfo* info, QString favId, QString folderId);
    void fileDownloaded(QString path);
    void getFavoritesRequestLoaded(CloudFavoriteFolder* folder, int totalResult, int startIndex, int itemsPerPage);
    void VellumoHotsyncUpdate(CloudFileInfo* req, QString syncFolderId);
    void internetConnectionUp();

private slots:
    void onRemoteWatcherTimeout();

protected:
    // Reply handlers, called by finished() by action.
    void handleLoginResponse(QNetworkReply* reply, VellumoRequest* request);
    void handleQueryUserDBResponse(QNetworkReply* reply, VellumoRequest* request);
    void handleVerifyUsernameResponse(QNetworkReply* reply);
    void handleCreateAccountResponse(QNetworkReply* reply);
    void handleNewFolderResponse(QNetworkReply* reply, VellumoRequest* request);
    void handleRenameFolderResponse(VellumoRequest* request);
    void handleRenameDocumentResponse(VellumoRequest* request);
    void handleDeleteResponse(VellumoRequest* request);
    void handleFolderXMLResponse(QNetworkReply* reply, VellumoRequest* request);
    void handleThreadedFolderXMLResponse(CloudFolder* folder, bool tavinFolder, bool selectFolder);
    void handleFolderListResponse(QNetworkReply* reply, VellumoRequest* request);
    void handleFilePageResponse(QNetworkReply* reply, VellumoRequest* request);
    void handleFindDocumentResponse(QNetworkReply* reply, VellumoRequest* request);
    static bool isFilePageRequest(VellumoRequest* request);
    void handleCheckDeviceName(QNetworkReply* reply);
    void handleFolderFolderListResponse(QNetworkReply* reply, VellumoRequest* request);
    void handleDriveInfoResponse(QNetworkReply* reply, VellumoRequest* request);
    void handleAllConfigXmlReceived(QNetworkReply* reply, VellumoRequest* request);
    void handleConfigXmlReceived(QNetworkReply* reply, VellumoRequest* request);
    void handlePopMessageReceived(QNetworkReply* reply);
    // A GET of an absolute address registered under the action, as every plain GET starts.
    VellumoRequest* plainGet(const QString& action, const QString& url, const QString& userData);
    // The web site's address of a path ("ajax/username_check.php").
    QString webSiteAddress(const QString& path) const;

    // Favourites, web shares and the life stream.
    QString favoritePath(const QString& favoriteId) const;
    VellumoRequest* favoriteRequest(const QString& action, QNetworkReply* reply, const QString& userData);
    VellumoRequest* postWebshare(const QString& name, bool isPublic, const QString& access, const QString& password,
        const QString& description, const QString& child, const QString& userData);
    void handleUploadToFavoriteResponse(QNetworkReply* reply, VellumoRequest* request);
    void handleFavoriteXMLResponse(QNetworkReply* reply, VellumoRequest* request);
    void handleFavoriteItemsResponse(QNetworkReply* reply, VellumoRequest* request);
    void handleFavoritePasswordChangedResponse(QNetworkReply* reply, VellumoRequest* request);
    void handleWebshareResponse(QNetworkReply* reply, VellumoRequest* request);
    void handleLifeStreamResponse(QNetworkReply* reply);
    // The port cases of the failure mapping; `lost` as the mapping derived it.
    void handlePortFailure(VellumoRequest* request, bool lost);
    void releasePortRequest(VellumoRequest* request);
    void watchForStall(QNetworkReply* reply);
    // createPorts after the current back-off, which then doubles.
    void recreatePortsLater(const QString& driveId, const QString& libDriveId);
    // The headers every request carries, in this order.
    void setCommonHeaders(QNetworkRequest& request) const;
    // Whether a challenge for this address may get the account's credentials.
    bool mayAuthenticate(const QUrl& url) const;
    QList<QSslCertificate> getSslConfigList();

    QNetworkAccessManager* m_manager = nullptr;
    QString m_user;
    QString m_password;
    QString m_userId = QStringLiteral("-1");
    QString m_driveId;
    QString m_driveLibId;
    QString m_host;
    QString m_webAddress;
    bool m_plainHttpAllowed = false;
    QByteArray m_userAgent = QByteArrayLiteral("unknown");
    QString m_popMessagePath;
    QString m_appFolder;
    QList<VellumoRequest*> m_requests;
    QList<VellumoRequest*> m_portRequests;
    // Replies asked for ahead, by what the request sends; `done` once its end was dispatched to nobody.
    struct ListingAhead {
        QString folderId;
        QString key;
        QPointer<QNetworkReply> reply;
        bool done = false;
        bool claimed = false;
    };
    QList<ListingAhead> m_listingsAhead;
    QNetworkReply* takeListingAhead(const QString& key);
    QNetworkReply* postSoap(const QString& action, const QString& body);
    QList<QSslCertificate> m_extraCaList;
    QList<QSslCertificate> m_systemCaList;
    bool m_useExtraCa = false;
    bool m_extraCaLogged = false;
    qint64 m_uploadSpeedLimit = 20480000;
    bool m_uploadsUnlimited = false;
    bool m_portsStopped = false;
    int m_createPortsErrorCounter = 0;
    int m_sendPortUriErrorCounter = 0;
    QTimer m_watchdogTimer;
    QTimer m_portRetryTimer;
    int m_stallTimeoutMs = 60000;
    int m_portRetryFirstMs = 1000;
    int m_portRetryMaxMs = 60000;
    int m_portRetryDelayMs = 1000;
    QElapsedTimer m_portPollClock;
    QNetworkReply* m_downloadReply = nullptr;
    QFile m_downloadFile;
    QPointer<QNetworkReply> m_updateReply;
    QFile m_updateFile;
    int m_connectionLossCounter = 0;
    VellumoRequest* m_dispatching = nullptr;
    int m_changeCounter = 0;
};

#endif // VELLUMO_SERVICE_VELLUMOUNTHREADED_H
