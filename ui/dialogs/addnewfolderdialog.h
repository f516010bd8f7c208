#ifndef VELLUMO_UI_DIALOGS_ADDNEWFOLDERDIALOG_H
#define VELLUMO_UI_DIALOGS_ADDNEWFOLDERDIALOG_H

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class SyncFolder;
class User;

// Asks where on this computer a folder that so far lives only in the cloud (another device's folder, a followed
// share, an inactive folder without a local path) is to be placed: a parent folder, by default the Documents
// folder, and optionally a new sub-folder named after the folder. It stores nothing and makes nothing on disk;
// the caller reads getLocalPath() after the dialog was accepted and checks it.
class AddNewFolderDialog : public QDialog {
    Q_OBJECT

public:
    AddNewFolderDialog(User* user, SyncFolder* folder, QWidget* parent = nullptr);

    // The chosen path with "/" separators; may be empty.
    QString getLocalPath() const;

private slots:
    void onBtnBrowseLocal();
    void setSyncPath();

private:
    User* m_user = nullptr;
    QString m_folderName;
    QString m_parentPath;
    QString m_localPath; // native separators, as shown
    QLineEdit* m_leLocalPath = nullptr;
    QCheckBox* m_toggleName = nullptr;
    QPushButton* m_btnBrowse = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};

#endif // VELLUMO_UI_DIALOGS_ADDNEWFOLDERDIALOG_H
