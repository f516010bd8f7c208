#ifndef VELLUMO_TRANSFER_SYNCREQUESTCREATEPATH_H
#define VELLUMO_TRANSFER_SYNCREQUESTCREATEPATH_H

#include "core/cloudpath.h"
#include "service/createpathrequest.h"
#include "transfer/syncrequest.h"

class ResolvePathRequest;

// Makes sure the whole cloud path of a sync folder exists and stores the id of its last folder as the folder's
// root id: the path is resolved against the folder cache first, then the missing folders are created.
class SyncRequestCreatePath : public SyncRequest {
    Q_OBJECT
public:
    SyncRequestCreatePath(VellumoUnthreaded* client, SyncFolder* folder, QObject* parent = nullptr);
    ~SyncRequestCreatePath() override;

public slots:
    bool execute() override;
    void abortRequest() override;
    void onPathResolved(CloudPath* path);
    void onPathResolveFailed(bool connectionLost, bool driveNotFound);
    void onCreatePath(CreatePathRequest* req);
    void onCreatePathFailed(CreatePathRequest* req, bool connectionLost, bool folderAlreadyExist);

private:
    void releaseResolve();
    void releaseCreatePath();

    ResolvePathRequest* m_resolveRequest = nullptr;
    CreatePathRequest* m_createPathRequest = nullptr;
};

#endif // VELLUMO_TRANSFER_SYNCREQUESTCREATEPATH_H
