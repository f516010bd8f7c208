#ifndef VELLUMO_SERVICE_VELLUMOREQUEST_H
#define VELLUMO_SERVICE_VELLUMOREQUEST_H

#include <QCryptographicHash>
#include <QFile>
#include <QMutex>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWaitCondition>

#include <functional>

class CloudFileInfo;
class SnapshotEntry;
class ThrottledDevice;

// One call of the web-service client: its reply, the operation's name (the action) and the caller's context
// (the user data, fields joined by "|"). The dispatcher finds the request by its reply and routes the outcome by
// the action code. Also the base of the transfer managers' upload and download jobs.
class VellumoRequest : public QObject {
    Q_OBJECT
public:
    // Stable numbers: the dispatcher, the error mapping and the transfer managers compare them.
    enum Action {
        Unknown = 0,
        Login = 1,
        PopMessage = 2,
        GetFolderXml = 3,
        QueryFolder = 4,
        GetFolderListing = 5,
        NewFolder = 6,
        MoveFolder = 7,
        MoveFile = 8,
        Upload = 9,
        UploadAdvanced = 10,
        UploadToFavorite = 11,
        CreateDocument = 12,
        GetDriveInfo = 13,
        Get = 14,
        ModifyFolder = 15,
        RenameDocument = 16,
        Download = 17,
        DeleteFolder = 18,
        DeleteDocument = 19,
        GetStreams = 20,
        GetAppendStreams = 21,
        CreatePorts = 22,
        SendPortUri = 23,
        DownloadUpdate = 24,
        GetFavorites = 25,
        GetFavItem = 26,
        UpdateFavoritePassword = 27,
        GetConfigXml = 28,
        GetAllConfigXml = 29,
        GetFolderDeviceList = 30,
        SaveDocument = 31,
        FetchLifeStream = 32,
        CreateAccount = 33,
        VerifyUsername = 34,
        FollowWebshare = 35,
        UnFollowWebshare = 36,
        CreateWebshare = 37,
        WebshareList = 38,
        ListDrives = 39,
        CheckDeviceName = 40,
        CheckDeviceTaken = 41,
        WebshareInvite = 42,
        QueryUserDb = 43,
        GetAvatar = 44,
        DeleteLifeStream = 45,
        FindDocument = 46
    };

    VellumoRequest(const QString& action, QNetworkReply* reply, QObject* parent = nullptr);
    ~VellumoRequest() override;

    // The action code of an action name (exact, case-sensitive); 0 for any other name.
    static int actionCode(const QString& action);

    void setAction(const QString& action);
    int getAction() const { return m_actionCode; }
    QString getActionName() const { return m_action; }
    bool isReply(QNetworkReply* reply) const { return reply == m_reply; }
    QNetworkReply* getReply() const { return m_reply; }
    bool isEncrypt() const { return m_encrypt; }
    void setEncrypt(bool encrypt) { m_encrypt = encrypt; }
    QString getReqHost() const { return m_reqHost; }
    void setReqHost(const QString& host) { m_reqHost = host; }
    QString getUserDataString() const { return m_userData; }
    void setUserDataString(const QString& userData) { m_userData = userData; }
    void setFilepath(const QString& path);
    QString getFilepath() const { return m_filePath; }
    void setReply(QNetworkReply* reply) { m_reply = reply; }
    void nullReply() { m_reply = nullptr; }
    bool isAbort() const { return m_aborted; }
    bool isPausedRequest() const { return m_paused && !m_aborted; }
    bool isRunning() const;
    void registerUploadData(ThrottledDevice* device) { m_uploadDevice = device; }
    ThrottledDevice* getThrottledDevice() const { return m_uploadDevice; }
    bool isFavorite() const { return m_favorite; }
    void setIsFavorite(bool favorite) { m_favorite = favorite; }
    void setEntry(SnapshotEntry* entry) { m_entry = entry; }
    SnapshotEntry* getEntry() const { return m_entry; }
    void setLocalChecksum(const QString& checksum) { m_localChecksum = checksum; }
    QString getLocalChecksum() const { return m_localChecksum; }
    virtual QString getRemoteChecksum() const;

    void sendSuccess();
    void sendFolderSuccess(const QString& folderId);
    void sendFailed(
        bool internetConnectionLost, bool driveWriteLocked, bool authenticationFailure, const QString& errorCode);
    void sendUploadSuccess(CloudFileInfo* file);
    void sendDownloadSuccess();
    // Called with the target's path when a download finds a file there that it would replace; the guard may move
    // that file aside first (work written here that the download never compared). False keeps the file and
    // fails the rename.
    void setReplaceGuard(std::function<bool(const QString&)> guard) { m_replaceGuard = std::move(guard); }
    void sendDownloadFailed(
        bool internetConnectionLost, bool driveWriteLocked, bool authenticationFailure, const QString& errorCode);

public slots:
    virtual void deleteData();
    virtual void abortRequest();
    virtual void pauseRequest();
    virtual void resumeRequest();
    virtual bool open();
    virtual bool close();
    virtual void onReadyRead(bool lastRead);
    void onReadyRead();

signals:
    void progress(qint64 done, qint64 total);
    void success(QString id, bool renameFailed);
    void uploadComplete(CloudFileInfo* file);
    void success();
    void failed(bool internetConnectionLost, bool driveWriteLocked, bool authenticationFailure, QString errorCode);

protected:
    bool m_encrypt = false;
    bool m_compress = false;
    // Guarded: a reset of the client frees the replies of its old network manager under the requests' feet.
    QPointer<QNetworkReply> m_reply;
    QString m_action;
    bool m_aborted = false;
    bool m_paused = false;
    QString m_filePath;
    QString m_reqHost;
    bool m_favorite = false;
    int m_actionCode = 0;
    QString m_userData;
    ThrottledDevice* m_uploadDevice = nullptr;
    QFile m_file;
    SnapshotEntry* m_entry = nullptr;
    QCryptographicHash* m_requestMd5 = nullptr;
    QString m_localChecksum;
    QMutex m_mutex;
    QWaitCondition m_waitCondition;
    std::function<bool(const QString&)> m_replaceGuard;
};

#endif // VELLUMO_SERVICE_VELLUMOREQUEST_H
