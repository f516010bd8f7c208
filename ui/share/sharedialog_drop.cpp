// The drop model that uploads what is shared before it is in the cloud.
#include "ui/share/sharedialog.h"

#include "ui/share/cloudwebshare.h"
#include "ui/share/syncmodeldrop.h"

#include <QDebug>
#include <QFileInfo>
#include <QTimer>

void ShareDialog::setupDropModel()
{
    m_dropModel = new SyncModelDrop(m_user, m_client, QStringLiteral("quilm://Documents"), nullptr);
    connect(m_dropModel, &SyncModelDrop::folderCreated, this, &ShareDialog::onFolderCreated);
    connect(m_dropModel, &SyncModelDrop::fileUploaded, this, &ShareDialog::onFileUploaded);
    connect(m_dropModel, &SyncModelDrop::uploadFailed, this, &ShareDialog::onFailedUpload);
    connect(m_dropModel, &SyncModelDrop::synchronized, this, &ShareDialog::onDropModelComplete);
    connect(m_dropModel, &SyncModelDrop::syncProgress, this, &ShareDialog::onUploadProgress, Qt::UniqueConnection);
}

void ShareDialog::destroyDropModel()
{
    m_uploading = false;
    delete m_dropModel;
    m_dropModel = nullptr;
}

void ShareDialog::stopDrop()
{
    // What the stopped run still reports belongs to a share that is no longer made.
    const bool wasUploading = m_uploading;
    m_uploading = false;
    if (m_dropModel && wasUploading)
        m_dropModel->stopSynchronizing();
}

bool ShareDialog::executeUpload()
{
    qDebug().noquote() << QStringLiteral("executeUpload: ") + m_localPath;
    m_uploading = true;
    m_uploadIsFile = !m_currentShare->isFolder();
    const bool started = m_uploadIsFile ? m_dropModel->startDrop({ m_localPath }, QStringLiteral("Shared Files"))
                                        : m_dropModel->startDrop({ m_localPath }, QString());
    // A drop that does not start never ends by itself: report it as ended without the item.
    if (!started)
        QTimer::singleShot(0, this, &ShareDialog::onDropModelComplete);
    return started;
}
