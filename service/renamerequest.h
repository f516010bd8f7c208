#ifndef VELLUMO_SERVICE_RENAMEREQUEST_H
#define VELLUMO_SERVICE_RENAMEREQUEST_H

#include <QObject>
#include <QPointer>
#include <QString>

class SnapshotEntry;
class SyncFolder;
class VellumoRequest;
class VellumoUnthreaded;

// Renames one file or folder on the service for the drop-upload model: makes the name valid first (renaming the
// local item to match), picks the plain or the favourite rename by the folder's type and reports with itself as
// the argument. It takes only the outcome of its own client request.
class RenameRequest : public QObject {
    Q_OBJECT
public:
    enum errorCode { RenameRefused = 0, RenameConnectionLost = 1, RenameNotIssued = 5 };
    Q_ENUM(errorCode)

    RenameRequest(VellumoUnthreaded* client, SyncFolder* folder, SnapshotEntry* entry, SnapshotEntry* localEntry,
        SnapshotEntry* cloudEntry, const QString& folderId, const QString& documentId, const QString& newName,
        bool isFolder, QObject* parent = nullptr);
    ~RenameRequest() override;

    void execute();
    void abort();

    QString getNewname() const { return m_newName; }
    QString getFolderId() const { return m_folderId; }
    QString getDocumentId() const { return m_documentId; }
    SnapshotEntry* getEntry() const { return m_entry; }
    SnapshotEntry* getLocalEntry() const { return m_localEntry; }
    SnapshotEntry* getVellumoEntry() const { return m_cloudEntry; }
    SyncFolder* getSyncFolder() const { return m_folder; }

signals:
    void documentRenameFinished(RenameRequest* request);
    void folderRenameFinished(RenameRequest* request);
    void renameFailed(RenameRequest* request, RenameRequest::errorCode code);

public slots:
    void onFileRenameSuccess(const QString& folderId, const QString& documentId);
    void onFolderRenameSuccess(const QString& folderId);
    void onRenameFailed(bool internetConnectionLost);

private:
    void onRequestSucceeded();
    void releaseRequest();

    QPointer<VellumoUnthreaded> m_client;
    SyncFolder* m_folder;
    SnapshotEntry* m_entry;
    SnapshotEntry* m_localEntry;
    SnapshotEntry* m_cloudEntry;
    QString m_folderId;
    QString m_documentId;
    QString m_newName;
    bool m_isFolder;
    QPointer<VellumoRequest> m_currentRequest;
};

#endif // VELLUMO_SERVICE_RENAMEREQUEST_H
