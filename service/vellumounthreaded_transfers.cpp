// The client's own single transfers: small-file upload, update package download, avatar.
#include "service/vellumounthreaded.h"

#include "core/cloudfileinfo.h"
#include "service/vellumorequest.h"
#include "transfer/throttleddevice.h"
#include "transfer/uploadmanager.h"

#include <QDebug>
#include <QNetworkReply>

VellumoRequest* VellumoUnthreaded::uploadFile(
    const QString& localPath, const QString& uploadName, const QString& folderId, const QString& passedThrough)
{
    const QString address = m_host + QStringLiteral("documents/") + folderId + QLatin1Char('/');
    auto* device = new ThrottledDevice(localPath, uploadName);
    device->setMaxSpeed(m_uploadSpeedLimit, m_uploadsUnlimited);
    if (!device->open(QIODevice::ReadOnly)) {
        delete device;
        return nullptr;
    }
    // The device reopens the file for each read; no handle stays open while the upload waits.
    device->close();
    QNetworkReply* reply = doPost(address, device);
    VellumoRequest* request
        = registerRequest(QStringLiteral("upload"), reply, localPath + QLatin1Char('|') + passedThrough);
    connect(reply, &QNetworkReply::uploadProgress, request, &VellumoRequest::progress);
    request->registerUploadData(device);
    device->setParent(request);
    return request;
}

void VellumoUnthreaded::handleUploadResponse(QNetworkReply* reply, VellumoRequest* request)
{
    CloudFileInfo* info = UploadManager::readUploadReply(reply->readAll());
    if (!info)
        info = new CloudFileInfo();
    request->sendUploadSuccess(info);
    request->deleteData();
}

VellumoRequest* VellumoUnthreaded::downloadUpdate(const QString& address, const QString& localPath)
{
    // A newer download takes the older one's place: the older stops and its file goes, so that it can neither
    // fail the newer one nor stay behind on disk.
    if (m_updateReply) {
        QNetworkReply* older = m_updateReply;
        m_updateReply = nullptr;
        for (VellumoRequest* request : qAsConst(m_requests)) {
            if (request->isReply(older)) {
                m_requests.removeOne(request);
                request->abortRequest();
                break;
            }
        }
    }
    if (!m_updateFile.fileName().isEmpty()) {
        m_updateFile.close();
        m_updateFile.remove();
    }
    m_updateFile.setFileName(localPath);
    if (!m_updateFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug().noquote() << "Problem opening save file '" + localPath + "' for download\n";
        m_updateFile.setFileName(QString());
        return nullptr;
    }
    QNetworkReply* reply = doGet(address, QString());
    m_updateReply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, &VellumoUnthreaded::downloadUpdateSlotProgress);
    connect(reply, &QNetworkReply::readyRead, this, &VellumoUnthreaded::slotReadyReadUpdate);
    return registerRequest(QStringLiteral("downloadupdate"), reply, localPath);
}

void VellumoUnthreaded::slotReadyReadUpdate()
{
    if (!m_updateFile.fileName().isEmpty() && m_updateReply && sender() == m_updateReply)
        m_updateFile.write(m_updateReply->readAll());
}

void VellumoUnthreaded::handleDownloadUpdateResponse(QNetworkReply* reply, VellumoRequest* request)
{
    const QString path = request->getUserDataString();
    qDebug().noquote() << "handleDownloadResponse " + path;
    qDebug() << "Downloaded file size: " << reply->size();
    // An older download that a newer one took over, or one that was thrown away, reports nothing.
    if (reply != m_updateReply || m_updateFile.fileName().isEmpty() || m_updateFile.fileName() != path) {
        qDebug().noquote() << "handleDownloadResponse: dropped " + path;
        if (reply == m_updateReply)
            m_updateReply = nullptr;
        return;
    }
    m_updateFile.write(reply->readAll());
    m_updateFile.close();
    m_updateFile.setFileName(QString());
    m_updateReply = nullptr;
    emit updateFileDownloaded(path);
}

void VellumoUnthreaded::abortDownloadUpdate()
{
    if (m_updateFile.fileName().isEmpty())
        return;
    m_updateFile.close();
    m_updateFile.remove();
    m_updateFile.setFileName(QString());
}

VellumoRequest* VellumoUnthreaded::getUserAvatar(const QString& documentId)
{
    if (documentId.isEmpty())
        return nullptr;
    QNetworkReply* reply
        = doGet(m_host + QStringLiteral("documents/") + documentId + QStringLiteral("/:avatar_x48.png/1"), QString());
    // Marked so that a refused picture is not taken for refused credentials.
    return registerRequest(QStringLiteral("getAvatar"), reply, QStringLiteral("avatar"));
}
