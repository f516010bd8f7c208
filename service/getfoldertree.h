#ifndef VELLUMO_SERVICE_GETFOLDERTREE_H
#define VELLUMO_SERVICE_GETFOLDERTREE_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class CloudFolder;
class VellumoRequest;
class VellumoUnthreaded;

// Fetches a drive's folder tree into the folder cache: the root's tree, then, one at a time in the order found,
// the tree of every linked folder in it. Takes only the answers to its own fetches, and fetches each folder once,
// so a cycle of links ends. Runs on the thread of the client it is given.
class GetFolderTree : public QObject {
    Q_OBJECT
public:
    GetFolderTree(const QString& driveName, const QString& folderId, QObject* parent = nullptr);
    ~GetFolderTree() override;

    void execute(VellumoUnthreaded* client);

signals:
    void folderTree(GetFolderTree* tree);
    void foldersXMLFailed(bool internetConnectionLost);

private slots:
    void onFoldersXML(CloudFolder* folder);
    void onFoldersXMLFailed(bool internetConnectionLost);

private:
    void fetch(const QString& folderId);
    bool isOwnAnswer() const;

    QString m_driveName;
    QString m_rootFolderId;
    QString m_currentFolderId;
    QPointer<VellumoUnthreaded> m_client;
    VellumoRequest* m_request = nullptr; // the fetch in flight
    // By id: the folders belong to the folder cache, which another thread may clear between two fetches.
    QStringList m_linkQueue;
    QSet<QString> m_seen; // folder ids fetched or queued
};

#endif // VELLUMO_SERVICE_GETFOLDERTREE_H
