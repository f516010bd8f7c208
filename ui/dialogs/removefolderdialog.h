#ifndef VELLUMO_UI_DIALOGS_REMOVEFOLDERDIALOG_H
#define VELLUMO_UI_DIALOGS_REMOVEFOLDERDIALOG_H

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class SyncFolder;

// Confirms the removal of a sync folder. Accepted means remove; isDeleteChecked() says the cloud folder goes
// too, unFollowFavorite() that a followed share's folder is to be unfollowed instead. The default root folder
// cannot be removed: its dialog only informs and ends Rejected.
class RemoveFolderDialog : public QDialog {
    Q_OBJECT

public:
    explicit RemoveFolderDialog(SyncFolder* folder, QWidget* parent = nullptr);

    bool isDeleteChecked() const { return m_deleteChecked; }
    bool unFollowFavorite() const { return m_unfollowFavorite; }

private slots:
    void removeClicked();
    void cancelClicked();

private:
    SyncFolder* m_folder = nullptr;
    bool m_deleteChecked = false;
    bool m_unfollowFavorite = false;
    QLabel* m_headerLabel = nullptr;
    QLabel* m_pathLabel = nullptr;
    QCheckBox* m_chkboxDeleteCloudFolder = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

#endif // VELLUMO_UI_DIALOGS_REMOVEFOLDERDIALOG_H
