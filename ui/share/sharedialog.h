#ifndef VELLUMO_UI_SHARE_SHAREDIALOG_H
#define VELLUMO_UI_SHARE_SHAREDIALOG_H

#include <QDialog>
#include <QPointer>
#include <QString>

class FolderModelSync;
class SyncController;
class SyncFolder;
class User;
class VellumoUnthreaded;

// The window that shares a local item or a whole sync folder as a web share. It shows itself when it is given
// something to share; the caller decides what happens when it is accepted or rejected.
class ShareDialog : public QDialog {
    Q_OBJECT

public:
    ShareDialog(VellumoUnthreaded* client, User* user, FolderModelSync* folderModel, SyncController* controller,
        bool frameless, QWidget* parent = nullptr);

    // Starts sharing a local file or folder; resets what an earlier share left.
    void shareLocalPath(const QString& path);
    // Starts sharing a whole sync folder; nothing for a null folder.
    void shareSyncFolder(SyncFolder* folder);

signals:
    // A sync folder was set up while sharing; alreadyShared says it was shared by that.
    void folderAdded(SyncFolder* folder, bool alreadyShared);

private:
    VellumoUnthreaded* m_client = nullptr;
    User* m_user = nullptr;
    FolderModelSync* m_folderModel = nullptr;
    SyncController* m_controller = nullptr;
    QString m_localPath;
    QPointer<SyncFolder> m_syncFolder;
};

#endif // VELLUMO_UI_SHARE_SHAREDIALOG_H
