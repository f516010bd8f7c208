#ifndef VELLUMO_UI_DIALOGS_FOLDERSETTINGSDIALOG_H
#define VELLUMO_UI_DIALOGS_FOLDERSETTINGSDIALOG_H

#include "sync/syncfolder.h"

#include <QDialog>
#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class User;
class VellumoUnthreaded;

// The settings of one sync folder: activated or not, direction, method, local and cloud path, or its removal.
// Every choice is made on a working copy; the real folder is never changed here. The caller reads the results
// after exec() returned Accepted (Save, Add or Remove Folder) and applies what differs.
class FolderSettingsDialog : public QDialog {
    Q_OBJECT

public:
    FolderSettingsDialog(
        SyncFolder* folder, VellumoUnthreaded* client, User* user, bool folderJustAdded, QWidget* parent = nullptr);
    ~FolderSettingsDialog() override;

    QString getLocalPath() const;
    QString getCloudPath() const;
    SyncFolder::FolderMode getFolderMode() const;
    SyncFolder::FolderMethod getFolderMethod() const;
    bool isInactivated() const;
    bool isRemovingFolder() const;
    bool isOtherDevice() const;

    // Takes a cloud path the folder picker returned: refused when another of the user's folders has it.
    void takeCloudPath(const QString& picked);

signals:
    void executeSyncNow(SyncFolder* folder);

private slots:
    void on_chkboxActivated_clicked(bool checked);
    void on_btnBrowseLocal_clicked();
    void on_btnRemove_clicked();

private:
    void setMode(SyncFolder::FolderMode mode);
    void setMethod(SyncFolder::FolderMethod method);
    void showChoices();

    SyncFolder* m_folder = nullptr;
    std::unique_ptr<SyncFolder> m_copy;
    VellumoUnthreaded* m_client = nullptr;
    User* m_user = nullptr;
    QString m_cloudPath;
    bool m_justAdded = false;
    bool m_removing = false;
    bool m_otherDevice = false;

    QLabel* m_title = nullptr;
    QCheckBox* m_chkboxActivated = nullptr;
    QRadioButton* m_btnBidir = nullptr;
    QRadioButton* m_btnUpload = nullptr;
    QRadioButton* m_btnDownload = nullptr;
    QRadioButton* m_btnAutomatic = nullptr;
    QRadioButton* m_btnScheduled = nullptr;
    QLineEdit* m_leLocalPath = nullptr;
    QPushButton* m_btnBrowseLocal = nullptr;
    QLineEdit* m_leCloudPath = nullptr;
    QPushButton* m_btnBrowseCloud = nullptr;
    QPushButton* m_btnRemove = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};

#endif // VELLUMO_UI_DIALOGS_FOLDERSETTINGSDIALOG_H
