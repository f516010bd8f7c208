#include "service/getfoldertree.h"

#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"

#include <QDebug>
#include <QVector>

GetFolderTree::GetFolderTree(const QString& driveName, const QString& folderId, QObject* parent)
    : QObject(parent)
    , m_driveName(driveName)
    , m_rootFolderId(folderId)
{
}

GetFolderTree::~GetFolderTree()
{
    if (m_request) {
        if (m_client)
            m_client->abortRequest(m_request);
        else
            m_request->deleteLater();
    }
}

void GetFolderTree::execute(VellumoUnthreaded* client)
{
    m_client = client;
    connect(client, &VellumoUnthreaded::foldersXML, this, &GetFolderTree::onFoldersXML);
    connect(client, &VellumoUnthreaded::folderXMLFailed, this, &GetFolderTree::onFoldersXMLFailed);
    m_seen.insert(m_rootFolderId);
    fetch(m_rootFolderId);
}

void GetFolderTree::fetch(const QString& folderId)
{
    m_currentFolderId = folderId;
    m_request = m_client->getFoldersXML(m_driveName, folderId, QString());
    if (!m_request)
        return;
    // A reset of the client ends the fetch only through the request itself; a failure the client dispatches comes
    // as its own signal.
    connect(m_request, &VellumoRequest::failed, this, [this, request = m_request] {
        if (request != m_request || isOwnAnswer())
            return;
        m_request->deleteLater();
        m_request = nullptr;
        emit foldersXMLFailed(false);
    });
}

// The client's signals carry no request: an answer is ours only while the client dispatches our fetch.
bool GetFolderTree::isOwnAnswer() const
{
    return m_request && m_client && m_client->getDispatchingRequest() == m_request;
}

void GetFolderTree::onFoldersXML(CloudFolder* folder)
{
    if (!isOwnAnswer())
        return;
    // Dispatch still uses the request after its listeners ran.
    m_request->deleteLater();
    m_request = nullptr;
    if (!folder) {
        emit foldersXMLFailed(false);
        return;
    }
    // The tree is the cache's, shared with the other threads' clients: walked under its lock, and only while the
    // cache still holds it (a logout on another thread may have cleared it since the reply was cached).
    CloudFolderCache* cache = CloudFolderCache::getInstance();
    bool cached = false;
    cache->withTrees([&] {
        cached = cache->ownsLocked(folder);
        if (!cached)
            return;
        if (folder->getId() != m_currentFolderId)
            qWarning().noquote() << "GetFolderTree: asked for" << m_currentFolderId << "and got" << folder->getId();
        // Depth first in child order, with a stack of our own.
        QVector<CloudFolder*> pending;
        for (int i = folder->getChildCount() - 1; i >= 0; --i)
            pending.append(folder->getChild(i));
        while (!pending.isEmpty()) {
            CloudFolder* child = pending.takeLast();
            if (child->isLink() && !m_seen.contains(child->getId())) {
                m_seen.insert(child->getId());
                m_linkQueue.append(child->getId());
            }
            for (int i = child->getChildCount() - 1; i >= 0; --i)
                pending.append(child->getChild(i));
        }
    });
    if (!cached) {
        qWarning().noquote() << "GetFolderTree: the folder cache was cleared while" << m_currentFolderId
                             << "was fetched";
        emit foldersXMLFailed(false);
        return;
    }
    if (m_linkQueue.isEmpty()) {
        emit folderTree(this);
        return;
    }
    fetch(m_linkQueue.takeFirst());
}

void GetFolderTree::onFoldersXMLFailed(bool internetConnectionLost)
{
    if (!isOwnAnswer())
        return;
    m_request->deleteLater();
    m_request = nullptr;
    if (!internetConnectionLost)
        qWarning().noquote() << "RP:FX:IC:"
                             << "false"
                             << "DID: " + m_driveName << "FID:" << m_rootFolderId;
    emit foldersXMLFailed(internetConnectionLost);
}
