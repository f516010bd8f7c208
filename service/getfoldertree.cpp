#include "service/getfoldertree.h"

#include "core/cloudfolder.h"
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
            m_linkQueue.append(child);
        }
        for (int i = child->getChildCount() - 1; i >= 0; --i)
            pending.append(child->getChild(i));
    }
    if (m_linkQueue.isEmpty()) {
        emit folderTree(this);
        return;
    }
    fetch(m_linkQueue.takeFirst()->getId());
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
