#ifndef VELLUMO_UI_DIALOGS_FOLDERSETTINGSDIALOG_H
#define VELLUMO_UI_DIALOGS_FOLDERSETTINGSDIALOG_H

#include "sync/syncfolder.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class User;
class VellumoUnthreaded;
namespace Ui {
class FolderSettingsDialog;
}

// Shows and edits one sync folder's settings on a working copy, previewed in a tile, and hands the choices back
// through its getters; the caller applies them to the real folder. A second face welcomes a folder just added.
class FolderSettingsDialog : public QDialog {
    Q_OBJECT

public:
    FolderSettingsDialog(
        SyncFolder* folder, VellumoUnthreaded* client, User* user, bool justAdded, QWidget* parent = nullptr);
    ~FolderSettingsDialog() override;

    QString getLocalPath() const;
    QString getCloudPath() const;
    SyncFolder::FolderMode getFolderMode() const;
    SyncFolder::FolderMethod getFolderMethod() const;
    bool isInactivated() const;
    bool isRemovingFolder() const;
    bool isOtherDevice() const;

    // Takes a cloud path chosen in the folder picker; refused when another of the user's folders has it.
    void takeCloudPath(const QString& picked);

signals:
    void executeSyncNow(SyncFolder*);

private slots:
    void on_chkboxActivated_clicked(bool checked);
    void on_btnUpload_clicked();
    void on_btnDownload_clicked();
    void on_btnBidir_clicked();
    void on_btnAutomatic_clicked();
    void on_btnScheduled_clicked();
    void on_btnBrowseLocal_clicked();
    void on_btnBrowseCloud_clicked();
    void on_btnRemove_clicked();
    void on_btnOk_clicked();
    void on_btnCancel_clicked();

private:
    void setMode(SyncFolder::FolderMode mode);
    void tickMode();
    void tickMethod();
    void repaintPreview();

    Ui::FolderSettingsDialog* m_ui;
    // The folder may be removed, or the user logged out, while the dialog is open.
    QPointer<SyncFolder> m_folder;
    SyncFolder* m_copy;
    QString m_cloudPath;
    VellumoUnthreaded* m_client;
    User* m_user;
    bool m_justAdded;
    bool m_removing = false;
    bool m_inactivatedAtOpening;
    bool m_otherDevice;
};

#endif // VELLUMO_UI_DIALOGS_FOLDERSETTINGSDIALOG_H
