#ifndef VELLUMO_UI_SHARE_SHAREDIALOG_H
#define VELLUMO_UI_SHARE_SHAREDIALOG_H

#include "core/utility.h"
#include "ui/share/pendingcall.h"

#include <QDialog>
#include <QDomElement>
#include <QList>
#include <QMutex>
#include <QString>

class AppHeader;
class ClickableSpaceLineEdit;
class ClickableWidgets;
class CloudWebShare;
class FlowLayout;
class FolderModelSync;
class ProgressSpinner;
class QLabel;
class QScrollArea;
class SyncController;
class SyncFolder;
class SyncModelDrop;
class TagNameWidget;
class TransferProgress;
class Ui_sharedialog;
class User;
class VellumoUnthreaded;

// The window that shares one local folder or file, or a whole sync folder, as a web share and passes its link
// on: by invitation to users or addresses, or on a social page. An item that is not in the cloud yet is
// uploaded first.
class ShareDialog : public QDialog {
    Q_OBJECT
public:
    enum Page { LoadingPage = 0, SharePage = 1, GetLinkPage = 2 };

    ShareDialog(VellumoUnthreaded* client, User* user, FolderModelSync* folderModel, SyncController* syncController,
        bool compact, QWidget* parent = nullptr);
    ~ShareDialog() override;

    void shareLocalPath(QString path);
    void shareSyncFolder(SyncFolder* folder);

    // The web share being made or shown.
    const CloudWebShare* getCurrentShare() const { return m_currentShare; }
    // How long "Copied!" stays on the copy button.
    void setCopyLinkResetInterval(int ms) { m_copyLinkResetMs = ms; }

signals:
    void folderAdded(SyncFolder* folder, bool alreadyShared);

public slots:
    void onLoadWebShares(QDomElement element);
    void onLoadWebshareListFailed(bool internetConnectionlost, QString errorCode);
    void onCreateWebShareSuccess(QDomElement elem);
    void onCreateWebShareFailed(bool internetConnectionDown, QString errorCode);
    void onWebshareInviteSuccess(QDomElement elem);
    void onWebshareInviteFailed(bool internetConnectionDown, QString errorCode);
    void onQueryUserDBSuccess(QDomElement elem, QString query);
    void onQueryUserDBFailed(bool internetConnectionDown, QString query, QString errorCode);
    void onAddInvitation();
    void onRemove(QString btnId);
    void moveScrollBarToBottom(int min, int max);
    void onTagWidgetClicked();
    void onFolderCreated(QString folderName, QString folderId);
    void onFileUploaded(QString filePath, QString uploadName, QString folderId, QString documentId);
    void onFailedUpload(QString path);
    void onDropModelComplete();
    void onUploadProgress(qint64 totalSyncSize, qint64 totalCompleted, qint64 currentFileTotal,
        qint64 currentFileCompleted, qint64 syncSpeed, bool drop);

    void onBtnWebshare();
    void onBtnWebsharePlus();
    void onBtnCollaboration();
    void checkPassword();
    void onBtnOptions();
    void onBtnCopyLink();
    void resetCopyLink();
    void onBtnNext();
    void onBtnCancel();
    void onBtnMailClicked();
    void onBtnFacebookClicked();
    void onBtnTwitterClicked();

private:
    void resetShare();
    void changePage(Page page);
    void choosePasswordAccess(const QString& access);
    void loadShare();
    void loadWebShares();
    void enableNext();
    void disableNext();
    void createWebShare();
    void checkAndFixWebShareName();
    void createSyncFolder();
    QString buildLink() const;
    void copyWebShare(const Utility::ZozEdeda& ws);
    // What follows the list of web shares for a file without a match: made at once when it is in the cloud,
    // uploaded first when not.
    void shareFileWithoutMatch();
    void startFileUpload();
    void startFolderUpload();
    bool validateUpload();
    bool executeUpload();
    void setupDropModel();
    void destroyDropModel();
    void stopDrop();
    QString pricingAddress() const;
    QString folderNameShown() const;

    void setupInviteInput();
    void addUserToInviteWidget(const QString& name, const QString& id, bool found);
    void sendEmailInvites();
    void sendFBInvite();
    void sendTwitterInvite();
    // The searched value as a recipient when the search found no user of it: an address as itself, a name as
    // an unknown name.
    void addUnfound();
    void endSearch();
    // Ends the calls of the share being made; a search goes on into the next share.
    void abortPending();
    void createFailed(bool internetConnectionDown);

    Ui_sharedialog* m_ui;
    VellumoUnthreaded* m_client;
    User* m_user;
    SyncController* m_syncController;
    FolderModelSync* m_folderModel;
    SyncModelDrop* m_dropModel = nullptr;
    CloudWebShare* m_currentShare = nullptr;
    QList<Utility::UserDBEntry> m_recipients; // a recipient as the user search gives it
    QList<CloudWebShare*> m_webShares;
    PendingCall m_loadCall;
    PendingCall m_createCall;
    PendingCall m_inviteCall;
    AppHeader* m_header;
    TransferProgress* m_progressBar;
    QLabel* m_percentLabel;
    bool m_optionsShown = false;
    QString m_localPath;
    int m_inviteChannel = 2;
    QMutex m_mutex;
    FlowLayout* m_tagLayout = nullptr;
    ClickableWidgets* m_tagArea = nullptr;
    ClickableSpaceLineEdit* m_recipientInput = nullptr;
    QList<TagNameWidget*> m_tags;
    QScrollArea* m_tagScrollArea = nullptr;
    ProgressSpinner* m_spinner;
    bool m_searching = false;
    bool m_sendAfterSearch = false;
    // The field and value of the pending search, for its answer.
    QString m_searchField;
    QString m_searchValue;
    PendingCall m_searchCall;
    int m_copyLinkResetMs = 1500;
    // An upload of the shared item runs; its own report (the file itself, or the first folder made for a
    // folder) becomes the shared item, once.
    bool m_uploading = false;
    bool m_uploadIsFile = false;
    bool m_uploadedItemReported = false;
};

#endif // VELLUMO_UI_SHARE_SHAREDIALOG_H
