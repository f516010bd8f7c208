/*
 * Follows a cloud path down the folder cache one component at a time and leaves the last folder
 * found in the CloudPath. The execute method walks at once if the drive's root folder is cached;
 * otherwise it starts a GetFolderTree and walks when that answers. Progress is kept in m_index and
 * m_prefix. Either outcome can be emitted before execute returns, so receivers must be connected
 * first.
 */
#include "service/resolvepathrequest.h"

#include "core/clouddrive.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "core/cloudpath.h"
#include "core/cloudprofile.h"
#include "service/getfoldertree.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"

#include <QDebug>

// The initialisers depend on the declaration order in the class: m_path has to be built first
// because the drive, the prefix and the components are all read from it.
ResolvePathRequest::ResolvePathRequest(const QString& cloudPath, QObject* parent)
    : QObject(parent)
    , m_path(new CloudPath(cloudPath))
    , m_drive(CloudProfile::getInstance()->getDriveByName(m_path->getDriveName()))
    , m_pathString(cloudPath)
    , m_prefix(m_path->getDriveName() + QStringLiteral(":/"))
    , m_components(m_path->getPath().split(QLatin1Char('/')))
{
}

ResolvePathRequest::~ResolvePathRequest()
{
    delete m_tree;
    for (VellumoRequest* request : qAsConst(m_linkRequests)) {
        if (m_client)
            m_client->abortRequest(request);
        else
            request->deleteLater();
    }
    delete m_path;
}

void ResolvePathRequest::execute(VellumoUnthreaded* client)
{
    // The one case that reports driveNotFound as true; later failures have a drive and pass false.
    if (!m_drive) {
        qWarning().noquote() << "ResolvePathRequest: Cloud Drive wasn't found | " + m_pathString;
        emit pathResolveFailed(false, true);
        return;
    }
    m_client = client;
    // A cached root folder is taken to mean that the drive's tree is there, so nothing is fetched.
    if (CloudFolderCache::getInstance()->getFolderById(m_drive->getFolderId())) {
        walk();
        return;
    }
    m_tree = new GetFolderTree(m_drive->getSysname(), m_drive->getFolderId());
    connect(m_tree, &GetFolderTree::folderTree, this, &ResolvePathRequest::onFolderTree);
    connect(m_tree, &GetFolderTree::foldersXMLFailed, this, &ResolvePathRequest::onFoldersXMLFailed);
    m_tree->execute(client);
}

void ResolvePathRequest::walk()
{
    // The cached folders are shared with the other threads' clients: read under the cache's lock, the calls made
    // and the outcome told once it is free.
    CloudFolderCache* cache = CloudFolderCache::getInstance();
    QString unresolvable;
    QStringList links;
    cache->withTrees([&] {
        while (m_index < m_components.size()) {
            const QString component = m_components.at(m_index);
            if (CloudPath::isSpecialDoc(component) || CloudDrive::isActionURL(component)) {
                // Type 2 marks a special document and 3 an action URL; a component that is both
                // gets 2. The return leaves only the lambda, and the failure is emitted after the
                // lock is released.
                m_path->setType(CloudPath::isSpecialDoc(component) ? 2 : 3);
                unresolvable = component;
                return;
            }
            m_prefix += QLatin1Char('/') + component;
            CloudFolder* folder = cache->lookUpLocked(m_prefix);
            if (!folder) {
                // A missing component is still a resolved path: if Documents exists and Photos
                // does not, the folder stays Documents, the type is 0 and pathResolved follows.
                m_path->setType(0);
                return;
            }
            m_path->setFolder(folder);
            if (folder->isLink())
                links << folder->getId();
            ++m_index;
        }
    });
    // The outcome below does not wait for these requests; they are kept so that the destructor can
    // abort them.
    for (const QString& id : qAsConst(links)) {
        if (m_client)
            m_linkRequests.append(m_client->getFoldersXML(m_path->getDriveName(), id, QString()));
    }
    if (!unresolvable.isEmpty()) {
        // Such a component names no folder to resolve to; the caller still hears an outcome.
        qWarning().noquote() << "ResolvePathRequest: no folder can stand for" << unresolvable << "in" << m_pathString;
        emit pathResolveFailed(false, false);
        return;
    }
    emit pathResolved(m_path);
}

void ResolvePathRequest::onFolderTree(GetFolderTree*) { walk(); }

void ResolvePathRequest::onFoldersXMLFailed(bool internetConnectionLost)
{
    qDebug() << "The folder listing has failed";
    if (!internetConnectionLost) {
        QString folderId;
        // The id is copied out inside the callback, so the folder pointer is not used after it
        // returns.
        m_path->readFolder([&folderId](const CloudFolder* folder) { folderId = folder->getId(); });
        qWarning().noquote() << "RP:FX:IC:"
                             << "false"
                             << "FID:" << folderId;
    }
    emit pathResolveFailed(internetConnectionLost, false);
}
