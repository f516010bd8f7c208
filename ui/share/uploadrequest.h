#ifndef VELLUMO_UI_SHARE_UPLOADREQUEST_H
#define VELLUMO_UI_SHARE_UPLOADREQUEST_H

#include <QObject>
#include <QPointer>
#include <QString>

class CloudFileInfo;
class CreatePathRequest;
class SnapshotEntry;
class SyncFolder;
class VellumoRequest;
class VellumoUnthreaded;

// Uploads one local file into one cloud folder for the drop-upload model: finds the folder in the folder cache
// or has the missing cloud path created first, starts the upload through the client and reports exactly one
// uploadFinished or uploadFailed. Lives on the thread of the client; the owner deletes it once its result was
// handled (deleting it aborts a running upload or path creation).
class UploadRequest : public QObject {
    Q_OBJECT

public:
    // Any other value is handled as UPLOAD_FAILED by the receiver, so the type holds every int.
    enum errorCode : int {
        UPLOAD_FAILED = 0,
        CONNECTION_LOST = 1,
        DRIVE_WRITE_LOCKED = 2,
        FOLDER_EXISTS = 3,
        CACHE_ERROR = 4,
        FILE_NOT_FOUND = 5,
        TERM_TOO_LONG = 6,
    };
    Q_ENUM(errorCode)

    // The drop job: path is the plan step's path (a dropped folder's name with the path below it, or a single
    // file's absolute path), dropVellumoPath the target's cloud path ending in "/".
    UploadRequest(VellumoUnthreaded* client, SyncFolder* folder, const QString& path, const QString& dropVellumoPath,
        SnapshotEntry* entry, QObject* parent = nullptr);
    // The sync-folder job.
    UploadRequest(VellumoUnthreaded* client, SyncFolder* folder, const QString& path, SnapshotEntry* entry,
        QObject* parent = nullptr);
    ~UploadRequest() override;

    void setChecksum(QString checksum);
    void executeOnce();
    bool execute();
    void abort();

    QString getPath() const { return m_path; }
    QString getUploadName() const { return m_uploadName; }
    QString getDocumentId() const { return m_documentId; }
    QString getFolderId() const { return m_folderId; }
    QString getCloudFolderId() const { return m_cloudFolderId; }
    // The local file the job reads, once its first run has worked it out.
    QString getLocalFile() const { return m_localFile; }
    SyncFolder* getSyncFolder() const { return m_syncFolder; }
    SnapshotEntry* getEntry() const { return m_entry; }
    SnapshotEntry* getLocalEntry() const { return m_localEntry; }
    SnapshotEntry* getVellumoEntry() const { return m_vellumoEntry; }
    CreatePathRequest* getRequest() const { return m_pathRequest; }
    bool isDrop() const { return m_drop; }
    void setEntry(SnapshotEntry* entry) { m_entry = entry; }
    void setLocalEntry(SnapshotEntry* entry) { m_localEntry = entry; }
    void setVellumoEntry(SnapshotEntry* entry) { m_vellumoEntry = entry; }

    void pauseUpload() { }
    void resumeUpload() { }
    bool isAdvanced() const { return false; }
    bool encryptData(QString&, QString&, bool) { return false; }
    bool compressData(QString&, QString&, bool) { return false; }
    QString changesFileName(const QString& folder, const QString& path, const QString& newName);

signals:
    void uploadFinished(UploadRequest* request, qlonglong sizeDiff);
    void uploadFailed(UploadRequest* request, UploadRequest::errorCode error);
    void uploadProgress(UploadRequest* request, qlonglong completed, qlonglong total);

public slots:
    void onFileUploaded(CloudFileInfo* info);
    void onFileUploadedToFavorite(QString path, CloudFileInfo* info, QString favId, QString folderId);
    void onFileUploadedOnce(QString path, CloudFileInfo* info, bool drop);
    void onPathCreated(CreatePathRequest* req);
    void onPathCreatedOnce(CreatePathRequest* req);
    void onUploadFailed(
        bool internetConnectionLost, bool driveWriteLocked, bool authenticationFailure, QString errorCode);
    void onUploadProgress(qlonglong completed, qlonglong total);
    void onPathCreateFail(CreatePathRequest* req, bool internetConnectionLost, bool folderAlreadyExist);

private:
    void updateEntriesBeforeUpload();
    void startUpload(const QString& localFile, const QString& name, const QString& folderId);
    void startPathCreation(const QString& cloudPath, bool drop);
    void releasePathRequest();
    void releaseUpload();
    void finishUpload();
    void fail(errorCode code);

    QString m_documentId;
    QString m_folderId;
    QString m_uploadName;
    QString m_path;
    bool m_drop = false;
    QString m_checksum;
    int m_renameCount = 0;
    QString m_dropVellumoPath;
    QPointer<VellumoUnthreaded> m_client;
    SyncFolder* m_syncFolder = nullptr;
    CreatePathRequest* m_pathRequest = nullptr;
    SnapshotEntry* m_entry = nullptr;
    SnapshotEntry* m_vellumoEntry = nullptr;
    SnapshotEntry* m_localEntry = nullptr;
    QPointer<VellumoRequest> m_currentRequest;
    QString m_cloudFolderId;
    QString m_targetFolderId;
    // Worked out by the first run of executeOnce and reused by the later ones.
    bool m_prepared = false;
    QString m_localFile;
    // "Folder exists" answers of path creations that reached no folder; bounded so the job cannot loop.
    int m_existsRetries = 0;
    bool m_finished = false;
};

#endif // VELLUMO_UI_SHARE_UPLOADREQUEST_H
