#ifndef VELLUMO_UI_SHARE_FOLLOWWEBSHAREDIALOG_H
#define VELLUMO_UI_SHARE_FOLLOWWEBSHAREDIALOG_H

#include "core/utility.h"
#include "sync/syncfolder.h"
#include "ui/share/pendingcall.h"

#include <QDialog>
#include <QDomElement>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>

class AppHeader;
class FolderModelSync;
class ProgressSpinner;
class QLabel;
class SyncController;
class User;
class VellumoUnthreaded;

namespace Ui {
class FollowWebshareDialog;
}

// The window in which the user follows another user's web share: by its link, by owner and name, or from an
// invitation; newly followed shares and waiting invitations come up one after another. A followed folder can then
// be synchronised into a local folder (the last page).
//
// Requests go through the shared client, whose answer signals reach everyone connected: the dialog connects right
// before it asks, takes only the answer to its own pending request and disconnects again.
class FollowWebshareDialog : public QDialog {
    Q_OBJECT
public:
    enum Pages { PageInput = 0, PagePassword = 1, PageWebshareInvite = 2, PageDone = 3 };

    // Placeholder share that the service lists as a favourite of every account; never offered.
    static const QString placeholderWebShareId;

    FollowWebshareDialog(User* user, VellumoUnthreaded* client, FolderModelSync* folderModel,
        SyncController* syncController, bool frameless, QWidget* parent = nullptr);
    ~FollowWebshareDialog() override;

    void newFollow(bool newFollow);
    void changePage(int page);
    SyncFolder* getNewSyncFolder() const { return m_newSyncFolder; }
    // The caller has taken the prepared folder over.
    void nullNewSyncFolder() { m_newSyncFolder = nullptr; }
    void newInvite(Utility::WebShareInvite invite);
    bool nextInvite();

    void onSyncFolderCreate(const QString& name, const QString& favoriteId, const QString& webShareId,
        const QString& folderId, const QString& sharingUser, SyncFolder::FavoriteType type);

    void printPendingInvites();
    void updateWebshareInviteTexts();
    void resetWebShareInvite();
    void fetchAvatar();
    void showAvatar(const QString& path);
    void showDefaultAvatar(bool unused);
    void rejectCurrentInvite();
    void onChangePassword();

    // The parent that the sync step proposes: the documents folder, read once.
    static QString defaultParentFolder();

signals:
    void webshareFollowed(Utility::Favorite favorite);
    void folderAdded(SyncFolder* folder);

private slots:
    bool validateAddSyncFolder(QString localFolder, QString cloudName, bool favorite);
    void onGrbManualInputClicked();
    void onGrbCopyLinkClicked();
    void onUpdateManualUrlLabel(QString);
    void onBtnNext();
    void onBtnBack();
    void onClose();
    void onBtnFollowWebshare();
    void onBtnBrowseLocal();
    void setSyncPath();
    void onBtnOpenWeb();
    void on_lblOpenWeb_linkActivated(QString link);

public slots:
    void onGetAllFavorites(QDomElement root);
    void onGetAllFavoritesFailed(bool internetConnectionDown, bool driveNoteFound, bool authenticationerror);
    void onFollowWebshareSuccess(QDomElement elem);
    void onFollowWebshareFailed(
        bool internetDown, bool webshareNotFound, bool authenticationFailure, bool alreadyAdded);
    void onGetAvatarSuccess(QByteArray avatarData);
    void onGetAvatarFailed();
    void getAllFavorites(bool dontHide);
    void getAllFavorites();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Answers of the client, passed on only when they are for this dialog's own pending request.
    void onFollowAnswered(const QDomElement& elem);
    void onFollowRefused(bool internetDown, bool webshareNotFound, bool authenticationFailure, bool alreadyAdded);
    void onFavoritesAnswered(const QDomElement& root);
    void onFavoritesRefused(bool internetConnectionDown, bool driveNotFound, bool authenticationError);
    void onAvatarAnswered(const QByteArray& avatarData);
    void onAvatarRefused();

    void switchActiveGroupBox();
    void inactivateAllInputUI();
    void activateAllInputUI();
    void setFailed(QWidget* group, const QString& text);
    void resetInputs();
    void validateFollow();
    void startFollow(const QString& inviteFlag);
    // Aborts the pending follow and disconnects its answers, so a late answer changes nothing here.
    void dropFollow();
    void disconnectFollow();
    void disconnectFavorites();
    void disconnectAvatar();
    void onFavoriteFile();
    void acceptSync();
    void declineSync();
    void forgetNewSyncFolder();
    void deleteFromLifeStream(const QString& webShareId);
    QString webAddress() const;
    QString buildLink() const;
    Utility::ZozEdeda readLink(const QString& link) const;

    Ui::FollowWebshareDialog* m_ui;
    FolderModelSync* m_folderModel;
    SyncController* m_syncController;
    QPointer<VellumoUnthreaded> m_client;
    User* m_user;
    SyncFolder* m_newSyncFolder = nullptr;
    PendingCall m_followCall;
    PendingCall m_favoritesCall;
    PendingCall m_avatarCall;
    QString m_followInviteFlag;
    Utility::ZozEdeda m_followShare;
    Utility::ZozEdeda m_inviteShare;
    QString m_inviteMessage;
    Utility::Favorite m_followedFavorite;
    QList<Utility::WebShareInvite> m_pendingInvites;
    QList<QDomElement> m_pendingFavorites;
    ProgressSpinner* m_spinner = nullptr;
    QLabel* m_statusLabel = nullptr;
    AppHeader* m_header = nullptr;
    bool m_copyLinkActive = false;
    bool m_newFollowMode = false;
    QString m_headerText;
    bool m_itemShown = false;
    QMutex m_mutex;
    QString m_chosenParent;
};

#endif // VELLUMO_UI_SHARE_FOLLOWWEBSHAREDIALOG_H
