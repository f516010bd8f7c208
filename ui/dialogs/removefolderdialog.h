#ifndef VELLUMO_UI_DIALOGS_REMOVEFOLDERDIALOG_H
#define VELLUMO_UI_DIALOGS_REMOVEFOLDERDIALOG_H

#include <QDialog>
#include <QPointer>
#include <QString>

class SyncFolder;
namespace Ui {
class RemoveFolderDialog;
}

// Asks whether a sync folder is to stop being synchronised: an ordinary folder may also go from the cloud, a
// followed share is unfollowed, and the default root folder only says it cannot be removed. Changes nothing
// itself; the caller reads the two answers after Accepted.
class RemoveFolderDialog : public QDialog {
    Q_OBJECT

public:
    RemoveFolderDialog(SyncFolder* folder, QWidget* parent = nullptr);
    ~RemoveFolderDialog() override;

    bool isDeleteChecked() const;
    bool unFollowFavorite() const;

public slots:
    void removeClicked();
    void cancelClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    bool m_deleteChecked = false;
    bool m_unfollowFavorite = false;
    Ui::RemoveFolderDialog* m_ui;
    QString m_folderName;
    // Removed or logged out while the question is open, the folder is gone; the kind it had still decides.
    QPointer<SyncFolder> m_folder;
    bool m_rootFolder = false;
    bool m_favoriteFolder = false;
};

#endif // VELLUMO_UI_DIALOGS_REMOVEFOLDERDIALOG_H
