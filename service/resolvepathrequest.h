#ifndef VELLUMO_SERVICE_RESOLVEPATHREQUEST_H
#define VELLUMO_SERVICE_RESOLVEPATHREQUEST_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class CloudDrive;
class CloudPath;
class GetFolderTree;
class VellumoRequest;
class VellumoUnthreaded;

// Resolves a cloud path ("quilm://Documents/Photos") against the folder cache: the path's folder becomes the
// deepest folder of it that exists, fetching the drive's tree first when it is not cached. Reports exactly one of
// pathResolved or pathResolveFailed, possibly before execute returns. Runs on the thread of its client; the caller
// deletes it, which deletes the CloudPath handed out.
class ResolvePathRequest : public QObject {
    Q_OBJECT
public:
    explicit ResolvePathRequest(const QString& cloudPath, QObject* parent = nullptr);
    ~ResolvePathRequest() override;

    void execute(VellumoUnthreaded* client);
    CloudPath* getCloudPath() const { return m_path; }

signals:
    // The walk ended: the path's folder and type say how far it got (1 all found, 0 a component missing).
    void pathResolved(CloudPath* result);
    void pathResolveFailed(bool internetConnectionLost, bool driveNotFound);

private slots:
    void onFolderTree(GetFolderTree* tree);
    void onFoldersXMLFailed(bool internetConnectionLost);

private:
    void walk();

    CloudPath* m_path = nullptr;
    CloudDrive* m_drive = nullptr;
    QString m_pathString;
    QString m_prefix;
    QStringList m_components;
    int m_index = 0;
    QPointer<VellumoUnthreaded> m_client;
    GetFolderTree* m_tree = nullptr;
    QList<VellumoRequest*> m_linkRequests; // trees of linked folders met on the way; nobody waits for them
};

#endif // VELLUMO_SERVICE_RESOLVEPATHREQUEST_H
