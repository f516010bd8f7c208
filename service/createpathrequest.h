#ifndef VELLUMO_SERVICE_CREATEPATHREQUEST_H
#define VELLUMO_SERVICE_CREATEPATHREQUEST_H

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CloudDrive;
class CloudFolder;
class CloudPath;
class SnapshotEntry;
class SyncFolder;
class VellumoRequest;
class VellumoUnthreaded;

// Makes sure every folder of a cloud path exists, creating the missing ones one level at a time, and reports the
// deepest folder. The ordinary walk (execute) serves path creation for sync folders, drop uploads and the folder
// picker; the drop walk (executeDrop) also creates the folder of the drop's local entry. A local folder whose
// name the service refuses gets a valid name on disk first, in its own directory. Takes only the answers to its
// own creations and reports exactly one of pathCreated or failedCreatePath. Runs on the thread of its client.
class CreatePathRequest : public QObject {
    Q_OBJECT
public:
    CreatePathRequest(const QString& cloudPath, bool selectDialog, QObject* parent = nullptr);
    CreatePathRequest(const QString& cloudPath, SyncFolder* folder, const QString& localPath, SnapshotEntry* entry,
        bool selectDialog, QObject* parent = nullptr);
    ~CreatePathRequest() override;

    void execute(VellumoUnthreaded* client);
    void executeDrop(VellumoUnthreaded* client);
    void setLocalEntry(SnapshotEntry* entry) { m_localEntry = entry; }
    void abort();

    // The deepest folder reached: cached, or made by this request and valid while it lives.
    CloudFolder* getPrev() const { return m_prev; }
    SyncFolder* getSyncFolder() const { return m_syncFolder; }
    SnapshotEntry* getEntry() const { return m_entry; }
    SnapshotEntry* getLocalEntry() const { return m_localEntry; }
    QString getDriveName() const;
    QString getPath() const { return m_localPath; }
    // Null when the profile has no drive of the path's name.
    CloudDrive* getDrive() const { return m_drive; }

signals:
    void pathCreated(CreatePathRequest* request);
    void failedCreatePath(CreatePathRequest* request, bool internetConnectionLost, bool folderAlreadyExist);

private slots:
    void onFolderCreated(CloudFolder* folder);
    void onDropFolderCreated(CloudFolder* folder);
    void onFolderCreateFailed(bool internetConnectionLost, bool folderAlreadyExist);

private:
    // Ends the walk with failedCreatePath when the client forgets the creation in flight (a reset, a logout).
    void endOnReset();
    void runRequest(CloudFolder* created);
    void runDropRequest(CloudFolder* created);
    bool runEntryMode(bool drop);
    bool createComponent(bool drop, const QString& component);
    void create(bool drop, const QString& parentId, const QString& parentPath, const QString& name,
        const QString& noCache, const QString& chooser);
    void listen(bool drop);
    void stopListening();
    bool isOwnAnswer() const;
    // The folder the client announced: kept by the cache it went to, or else by this request.
    CloudFolder* keep(CloudFolder* folder);
    // Ends the creation under way on its answer and steps past the component the created folder stands for.
    CloudFolder* takeCreated(CloudFolder* folder);
    // The folder of a path in the cache this request walks (the folder picker's or the ordinary one).
    CloudFolder* cachedFolder(const QString& key) const;
    void fail(const QString& warning);
    void removeEntryFromSnapshot();
    // The entry's local name made valid for the service, renamed on disk in the entry's own directory.
    QString validLocalName(SnapshotEntry* entry);
    QString changeFolderName(const QString& directory, const QString& validName, const QString& oldName);

    QPointer<VellumoUnthreaded> m_client;
    SyncFolder* m_syncFolder = nullptr;
    QString m_localPath;
    QString m_pathString;
    CloudPath* m_path = nullptr;
    CloudDrive* m_drive = nullptr;
    QStringList m_components;
    SnapshotEntry* m_entry = nullptr;
    SnapshotEntry* m_localEntry = nullptr;
    bool m_selectDialog = false;
    int m_index = 0;
    CloudFolder* m_prev = nullptr;
    QString m_prefix;
    VellumoRequest* m_currentRequest = nullptr;
    int m_renameCounter = 0;
    bool m_finished = false;
    std::vector<std::unique_ptr<CloudFolder>> m_ownedFolders;
};

#endif // VELLUMO_SERVICE_CREATEPATHREQUEST_H
