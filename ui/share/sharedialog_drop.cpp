// Until the drop model is here nothing is uploaded: the window reports the upload as ended without its item.
#include "ui/share/sharedialog.h"

#include <QDebug>
#include <QFileInfo>
#include <QTimer>

void ShareDialog::setupDropModel() { }

void ShareDialog::destroyDropModel() { m_uploading = false; }

void ShareDialog::stopDrop() { m_uploading = false; }

bool ShareDialog::executeUpload()
{
    qDebug().noquote() << QStringLiteral("executeUpload: ") + m_localPath;
    m_uploading = true;
    m_uploadIsFile = QFileInfo(m_localPath).isFile();
    QTimer::singleShot(0, this, &ShareDialog::onDropModelComplete);
    return false;
}
