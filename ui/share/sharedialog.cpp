#include "ui/share/sharedialog.h"

#include "sync/syncfolder.h"

#include <QDebug>

ShareDialog::ShareDialog(VellumoUnthreaded* client, User* user, FolderModelSync* folderModel,
    SyncController* controller, bool frameless, QWidget* parent)
    : QDialog(parent, frameless ? Qt::FramelessWindowHint : Qt::WindowFlags())
    , m_client(client)
    , m_user(user)
    , m_folderModel(folderModel)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("ShareDialog"));
    setWindowTitle(tr("Share"));
}

void ShareDialog::shareLocalPath(const QString& path)
{
    m_syncFolder = nullptr;
    m_localPath = path;
    qDebug() << "updateSharePath, starting to share: " << path;
    show();
}

void ShareDialog::shareSyncFolder(SyncFolder* folder)
{
    if (!folder)
        return;
    m_syncFolder = folder;
    m_localPath = folder->getPath();
    show();
}
