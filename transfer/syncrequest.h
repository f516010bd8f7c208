#ifndef VELLUMO_TRANSFER_SYNCREQUEST_H
#define VELLUMO_TRANSFER_SYNCREQUEST_H

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>
#include <QObject>
#include <QString>

class Snapshot;
class SnapshotEntry;
class SyncFolder;
class VellumoRequest;
class VellumoUnthreaded;

// One unit of remote work for one item of one sync folder, executed on the sync thread. After execute()
// returned true exactly one of syncRequestComplete or syncRequestFailed follows; when it returns false the
// request has failed already (error code set, clean-up run) and emits nothing.
class SyncRequest : public QObject {
    Q_OBJECT
public:
    enum RequestType : int {
        UPLOAD = 0,
        DOWNLOAD = 1,
        REMOVE_FILE = 2,
        REMOVE_FOLDER = 3,
        CREATE_FOLDER = 4,
        CREATE_ROOT = 5,
        RENAME_FOLDER = 6,
        RENAME_FILE = 7
    };
    Q_ENUM(RequestType)

    enum ErrorCode : int {
        SYNC_NO_ERROR = 0,
        SYNC_UNKNOWN_ERROR = 1,
        SYNC_NO_NETWORK = 2,
        SYNC_DRIVE_WRITE_LOCKED = 3,
        SYNC_DRIVE_NOT_FOUND = 4,
        SYNC_DRIVE_IS_FULL = 5,
        SYNC_FOLDER_ALREADY_EXIST = 6,
        SYNC_FOLDER_NOT_FOUND = 7,
        SYNC_ID_NOT_FOUND = 8,
        SYNC_FILE_NOT_FOUND = 9,
        SYNC_TERM_TOO_LONG = 10,
        SYNC_NOT_PERMITTED = 11,
        SYNC_FAVORITE_NOT_FOUND = 12,
        // A name from the service that must not become a local path. Not retried: the next analysis refuses the
        // same name again before it plans anything.
        SYNC_UNSAFE_NAME = 13,
        // A local name that no upload can carry (a line break in it); the file keeps its name and stays local.
        SYNC_NAME_NOT_SENDABLE = 14
    };
    Q_ENUM(ErrorCode)

    // Request states.
    enum { StateNew = 0, StateRunning = 1, StateCompleted = 2, StateFailed = 3 };

    SyncRequest(RequestType type, VellumoUnthreaded* client, SyncFolder* folder, const QString& path,
        SnapshotEntry* entry, SnapshotEntry* parentEntry, QObject* parent = nullptr);
    ~SyncRequest() override;

    // Stops the request from outside: the transfer or call under way is aborted. Code 0 is a silent stop;
    // any other code fails the request with that code and emits syncRequestFailed.
    void abort(SyncRequest::ErrorCode code);
    // Runs after this request succeeded; this request owns it.
    void setNextRequest(SyncRequest* next);
    SyncRequest* getNextRequest() const { return m_nextRequest; }

    QString getPath() const { return m_path; }
    SyncFolder* getSyncFolder() const { return m_syncFolder; }
    SnapshotEntry* getEntry() const { return m_entry; }
    void setEntry(SnapshotEntry* entry) { m_entry = entry; }
    SnapshotEntry* getParentEntry() const { return m_parentEntry; }
    RequestType getRequestType() const { return m_requestType; }
    ErrorCode getErrorCode() const { return m_errorCode; }
    void setError(SyncRequest::ErrorCode error) { m_errorCode = error; }
    bool hasError() const { return m_errorCode != SYNC_NO_ERROR; }
    int getRequestState() const { return m_requestState; }
    qint64 getSize() const { return m_size; }
    qint64 getCompletedSize() const { return m_completedSize; }
    QString getChecksum() const { return m_checksum; }
    QDateTime getModified() const { return m_modified; }
    void setModified(const QDateTime& modified) { m_modified = modified; }
    VellumoRequest* getRunningRequest() const { return m_runningRequest; }

    bool isFile() const { return isFile(m_requestType); }
    bool isUploadType() const { return isUploadType(m_requestType); }
    bool isDownloadType() const { return isDownloadType(m_requestType); }
    QString getTypeStrRunning() const { return getTypeStrRunning(m_requestType); }
    QString getTypeStrComplete() const { return getTypeStrComplete(m_requestType); }
    static bool isFile(int type);
    static bool isUploadType(int type);
    static bool isDownloadType(int type);
    static QString getTypeStrRunning(int type);
    static QString getTypeStrComplete(int type);

    // The error code of a failed web-service call, by its flags, its text and the request type.
    static ErrorCode mapFailure(RequestType type, bool folderIsFavorite, bool internetConnectionLost,
        bool driveWriteLocked, bool authenticationFailure, const QString& errorCode);

public slots:
    virtual bool execute();
    virtual void abortRequest();
    void onFailed(bool internetConnectionLost, bool driveWriteLocked, bool authenticationFailure, QString errorCode);
    void onFailed(SyncRequest::ErrorCode error, bool sendEmit = true);

signals:
    void progress(SyncRequest* request, qint64 done, qint64 total);
    void syncRequestComplete(SyncRequest* request);
    void syncRequestFailed(SyncRequest* request);

protected:
    // The end of every success: the next request runs, or syncRequestComplete is emitted.
    void finishSuccess();
    // The entry of the item's folder: the snapshot root for a path without "/", else the entry before the
    // last "/".
    SnapshotEntry* lookUpParentEntry() const;
    // The local path of the request's item, or "" (with a warning) when a name on the path may not become one.
    QString localPathOf(const QString& relativePath) const;
    void setRunningRequest(VellumoRequest* request) { m_runningRequest = request; }

    SnapshotEntry* addFileEntryToParent(
        qint64 size, const QString& name, const QDateTime& modified, SnapshotEntry* parent, Snapshot* snapshot);
    SnapshotEntry* addFolderEntryToParent(
        const QString& folderId, const QFileInfo& info, SnapshotEntry* parent, SyncFolder* folder, bool writeMarker);
    void removeSnapshotEntryFromParent(
        Snapshot* snapshot, SnapshotEntry* parent, SnapshotEntry* entry, bool updateCounters);

    VellumoUnthreaded* m_client = nullptr;
    SnapshotEntry* m_entry = nullptr;
    SnapshotEntry* m_parentEntry = nullptr;
    SyncFolder* m_syncFolder = nullptr;
    VellumoRequest* m_runningRequest = nullptr;
    QString m_path;
    RequestType m_requestType;
    ErrorCode m_errorCode = SYNC_NO_ERROR;
    int m_requestState = StateNew;
    qint64 m_size = 0;
    QDateTime m_modified;
    qint64 m_completedSize = 0;
    QString m_checksum;
    SyncRequest* m_nextRequest = nullptr;
    QMutex m_mutex;
};

#endif // VELLUMO_TRANSFER_SYNCREQUEST_H
