#ifndef VELLUMO_UI_DIALOGS_ADDNEWFOLDERDIALOG_H
#define VELLUMO_UI_DIALOGS_ADDNEWFOLDERDIALOG_H

#include <QDialog>
#include <QString>

class AppHeader;
class SyncFolder;
class User;
namespace Ui {
class AddNewFolderDialog;
}

// Asks where on this computer a folder that is being activated should live: a proposal in the Documents folder,
// another parent to browse for, and whether the folder's own name is appended. Stores nothing; the caller reads
// getLocalPath() after Accepted.
class AddNewFolderDialog : public QDialog {
    Q_OBJECT

public:
    AddNewFolderDialog(User* user, SyncFolder* folder, QWidget* parent = nullptr);
    ~AddNewFolderDialog() override;

    // The chosen path with "/" separators.
    QString getLocalPath() const;

private slots:
    void onBtnBrowseLocal();
    void setSyncPath();

private:
    Ui::AddNewFolderDialog* m_ui;
    AppHeader* m_header;
    QString m_folderName;
    QString m_localPath;
    QString m_parentPath;
    int m_favoriteType;
    int m_folderMethod;
};

#endif // VELLUMO_UI_DIALOGS_ADDNEWFOLDERDIALOG_H
