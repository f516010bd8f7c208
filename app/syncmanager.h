#ifndef VELLUMO_APP_SYNCMANAGER_H
#define VELLUMO_APP_SYNCMANAGER_H

#include "store/user.h"
#include "ui/views/transferprogress.h"

#include "app/serviceaddresses.h"
#include "core/utility.h"
#include "service/vellumounthreaded.h"
#include "store/lockedfilemanager.h"
#include "sync/scheduler.h"
#include "ui/dialogs/loadingthread.h"
#include <QMainWindow>

#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

class AppHeader;
class CloudDrive;
class FolderModelSync;
class HelpDialog;
class NotificationManager;
class PollThread;
class QSessionManager;
class QTranslator;
class StatusBarController;
class SyncController;
class SyncFolder;
class SystemTrayIcon;
class Updatedialog;
class FiletypeRatio;
class KeyFilter;
class LoadingWidget;
class ProgressSpinner;
class QToolButton;
class TabController;
class TabControllerHome;
class ConfigurationManager;
class FollowWebshareDialog;
class WizardStackedWidget;
class PasswordBackend;
class PasswordStore;
class VellumoRequest;
class Ui_SyncManager;
class FolderDelegateSync;
class TabControllerFollowing;
class TabControllerHome;
class TabControllerSynced;
class WizardStackedWidget;

// Dialogs of adding folders, sharing and following, and the options.
class FollowWebshareDialog;
class Options;
class QLineEdit;
class ShareDialog;
class VellumoRequest;

// Used by the section on progress, error reporting and logout.
class ConnectionKeeper;
class QMessageBox;

// The main window. It takes its widget tree from the form, finishes the looks in code and switches between
// the six pages through one operation.
class SyncManager : public QMainWindow {
    Q_OBJECT
public:
    enum Pages { Login = 0, CreateAccount = 1, Wizard = 2, NameComputer = 3, WizardFinished = 4, MainPage = 5 };

    ~SyncManager() override;

    // The only way the window changes its page.
    void setStackedWidgetPage(Pages page);
    QSize sizeHint() const override;

    // Places the three tab-bar buttons at the right end of the tab bar for the window's current width; run
    // again whenever their texts or the window's width change.
    void placeGlobalTabButtons();
    // The alert bar above the pages; the text is shown as it is, never as markup.
    void showRemoteMessageInfo(const QString& message);
    bool isMessageBarVisible() const { return m_messageBarVisible; }

    Ui_SyncManager* form() const { return m_ui; }
    AppHeader* header() const { return m_header; }
    ProgressSpinner* spinner() const { return m_spinner; }
    LoadingWidget* loadingWidget() const { return m_loadingWidget; }
    FiletypeRatio* categoryChart() const { return m_categoryChart; }
    KeyFilter* loginKeyFilter() const { return m_loginKeyFilter; }
    KeyFilter* deviceNameKeyFilter() const { return m_deviceNameKeyFilter; }
    TransferProgress* storageBar() { return &m_storageBar; }
    QToolButton* followTabButton() const { return m_followButton; }
    QToolButton* addFolderTabButton() const { return m_addFolderButton; }
    QToolButton* helpTabButton() const { return m_helpButton; }
    // The Synced tab's controller, refreshed whenever the main page is shown and fed by the tab bar's add
    // button; the window's wiring creates it.
    void setSyncedTabController(TabController* controller);

public slots:
    void onHidePopMessage();
    // Connected by name from the form.
    void on_btnLogin_clicked();
    void on_btnShareFolder_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupObjectsAndEventFilters();
    void setupHeader();
    void setupUIStyles();
    void setupButtonStyles();
    void setupWidgets();
    void setupMessagingService();
    void setupGlobalTabButtons();
    void resetLoginPage();
    void setMessageBarShown(bool shown);

    Ui_SyncManager* m_ui = nullptr;
    User m_user;
    TransferProgress m_storageBar;
    KeyFilter* m_loginKeyFilter = nullptr;
    KeyFilter* m_deviceNameKeyFilter = nullptr;
    FiletypeRatio* m_categoryChart = nullptr;
    AppHeader* m_header = nullptr;
    ProgressSpinner* m_spinner = nullptr;
    LoadingWidget* m_loadingWidget = nullptr;
    QToolButton* m_followButton = nullptr;
    QToolButton* m_addFolderButton = nullptr;
    QToolButton* m_helpButton = nullptr;
    TabController* m_tabControllerSynced = nullptr;
    bool m_messageBarVisible = false;
    bool m_loginCancelled = false;

    // --- construction, threads, shut-down and the update check ---
public:
    // Every value may be left out: the base address then comes from the service addresses.
    explicit SyncManager(bool start = false, const QString& baseAddress = QString(), QTranslator* translator = nullptr,
        QString language = QString(), QString appFolder = QString(), QString autoPlay = QString(),
        QString addFolderList = QString(), QString uploadNowList = QString(), QString sharePaths = QString(),
        QString reserved = QString(), QWidget* parent = nullptr);
    // Where the window finds the web site, the alive address and the forum; set before the window is built.
    static void setServiceAddresses(const ServiceAddresses& addresses);
    static ServiceAddresses serviceAddresses();
    // How long the quit waits for the poll thread before it gives up on it (ms).
    void setPollWaitLimit(int ms) { m_pollWaitLimit = ms; }
    void setServiceMessageInterval(int ms) { m_serviceMessageInterval = ms; }
    bool isServiceMessageCheckPending() const { return m_serviceMessageTimer.isActive(); }
    int serviceMessageChecks() const { return m_serviceMessageChecks; }

    void setTitle(bool unused);
    void setupTrayIcon();
    // The folder model, then the sync thread with its controller on it.
    void setupSyncModels();
    void setupSyncThread();
    // Wake reports and the application's activation.
    void setupGlobalEventListener();
    void setupStatusBar();
    void setupSyncThreadInfo();
    void startWorkerThread();
    void setupConnections();
    void initiateSettings();
    void handleNewAutodrive(const QString& path);
    bool checkUserAutomaticLogin();

    SyncController* syncController() const { return m_syncController; }
    QThread* syncThread() { return &m_syncThread; }
    QThread* pollThread() const { return m_pollThread; }
    PollThread* poll() const { return m_poll; }
    FolderModelSync* folderModel() const { return m_folderModel; }
    SystemTrayIcon* trayIcon() const { return m_trayIcon; }
    VellumoUnthreaded* client() { return &m_client; }
    Updatedialog* updateDialog() const { return m_updateDialog; }
    bool isClosing() const { return m_closing; }
    bool isSyncAborted() const { return m_syncAborted; }
    QString language() const { return m_language; }
    User* user() { return &m_user; }

public slots:
    void setLanguage(QString locale);
    void checkForAnyServiceMessages();
    void onStop();
    void onTrayExit();
    void hardExit();
    void onAboutToQuit();
    void onStopComplete();
    void onCommitData(QSessionManager& manager);
    void onInternetConnectionDown();
    void onTrayShow();
    void checkForVellumoSyncUpdate();
    void checkForNewVersion(bool unused = false);
    void onGetRequestLoaded(const QByteArray& document);
    void onGetFailed(bool internetConnectionLost, bool sslError);
    void onUpdateWindowClosed();

signals:
    void createdPhotosSyncFolder();
    void createdMusicSyncFolder();
    void createdMoviesSyncFolder();
    void startPoll();
    void syncLogout();
    void stopSync(bool log);
    void msgAddFolder(QString localPath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void stopThreads();
    void waitForPollThread();

    LoadingThread m_loadingThread;
    SyncController* m_syncController = nullptr;
    QThread m_syncThread;
    QThread* m_pollThread = nullptr;
    PollThread* m_poll = nullptr;
    VellumoUnthreaded m_client;
    QMutex m_folderMutex;
    FolderModelSync* m_folderModel = nullptr;
    NotificationManager* m_notificationManager = nullptr;
    QTranslator* m_translator = nullptr;
    Scheduler m_scheduler;
    StatusBarController* m_statusBar = nullptr;
    QTimer m_serviceMessageTimer;
    SystemTrayIcon* m_trayIcon = nullptr;
    Updatedialog* m_updateDialog = nullptr;
    Utility::GlobalStates m_appState = Utility::NotLoggedIn;
    Utility::GlobalLaunchStates m_launchState = Utility::LaunchNone;
    QSettings m_settings;
    bool m_closing = false;
    bool m_logoutPending = false;
    bool m_settingsInitiated = false;
    bool m_systemLogout = false;
    bool m_syncAborted = false;
    bool m_loginInProgress = false;
    QString m_buildVersion;
    QString m_userAgent;
    QString m_appFolder;
    QString m_baseAddress;
    QString m_language;
    QString m_addFolderList;
    QString m_uploadNowList;
    QString m_autoPlay;
    QString m_trayIconName;
    int m_initiateCount = 0;
    static ServiceAddresses s_addresses;
    void armServiceMessages();
    QFont m_windowFont;
    int m_pollWaitLimit = 5000;
    int m_serviceMessageInterval = 1800000;
    int m_serviceMessageChecks = 0;
    int m_versionChecks = 0;
    QPointer<QWidget> m_updateNotice;

public:
    int versionChecks() const { return m_versionChecks; }
    int initiateCount() const { return m_initiateCount; }
    QString trayIconName() const { return m_trayIconName; }
    QWidget* updateNotice() const { return m_updateNotice; }

    // --- sync progress and status, error reporting, logout, sleep and wake ---
public:
    Utility::GlobalLaunchStates launchState() const { return m_launchState; }
    // Sets the state alone, as a report would leave it; nothing else follows.
    void setGlobalState(Utility::GlobalStates state) { m_appState = state; }
    StatusBarController* statusBar() const { return m_statusBar; }
    // The pause between a wake and the resume that follows it (ms).
    void setWakeDelay(int ms) { m_wakeDelay = ms; }
    bool isWaking() const { return m_waking; }
    bool isSyncCompleted() const { return m_syncCompleted; }
    QString statusText() const { return m_statusText; }
    ConnectionKeeper* connectionKeeper() const { return m_connection; }
    QMessageBox* failedUploadsBox() const;

public slots:
    void updateSpaceLeftProgress();
    void onFileSizeToBig(CloudDrive* drive, QString path, qint64 size);
    void onDriveIsNotFull(CloudDrive* drive);
    void onDriveIsFull(CloudDrive* drive, SyncFolder* folder);
    void onDriveIsWriteLocked(CloudDrive* drive, SyncFolder* folder);
    void onRemoteFolderNotFound(SyncFolder* folder);
    void onLocalFolderNotFound(QString path);
    void onDriveWillBeFull(CloudDrive* drive, SyncFolder* folder, qint64 freeSpace, qint64 requiredSpace);
    void onSyncProgress(QString currentTypeStr, QString currentFolder, QString currentFilePath,
        qint64 currentFilesCount, int activeSyncFolders, qint64 totalSyncSize, qint64 totalCompleted, qint64 totalFiles,
        qint64 totalFilesRemaining, qint64 analyzedFolderCount, qint64 totalFolderCount, qint64 currentFilesCompleted,
        qint64 currentFilesTotal, qint64 syncSpeed, int requestType);
    void onSynchronized();
    void onUpdateFolder(SyncFolder* folder);
    void onFavoriteAuthenticationFailure(QString favoriteId, QString errorCode);
    void onFavoriteNotFound(QString favoriteId);
    void onTimeElapsed(qint64 elapsed, qint64 remaining);
    void onTimeElapsedTimeout();
    void onFailedUploads(QString folderPath, QString description);
    void onLogoutComplete();
    void onInternetConnectionUp();
    void onPowerBroadCast();
    void onWakeupDone();
    void onLogoutNow();
    void stopElapsedTimeCounter();
    void onCategorySizeChanged(Utility::FileCategory category, qint64 size);
    void onPopServiceMessageRecieved(QString message);
    void onTrayViewSync();
    void onExecuteSyncNow(int mode);
    void updateMenuIcon();
    void onResumeComplete();
    void retrySyncAttempt(SyncFolder* folder);

private:
    void setupProgressConnections();
    // The body of a connection loss, reached through onInternetConnectionDown.
    void connectionLost();
    void refreshHomeTab();
    // The status bar's folder and failure counts, read from the user's folders.
    void showFolderCounts();
    void enterSyncingLook(Utility::GlobalLaunchStates launch);
    QString pricingAddress(const QString& path) const;

    QString m_statusText;
    bool m_syncCompleted = false;
    Utility::GlobalStates m_savedState = Utility::NotLoggedIn;
    ConnectionKeeper* m_connection = nullptr;
    QIcon m_menuIcon;
    QString m_menuIconPath;
    bool m_driveBoxOpen = false;
    bool m_oversizeBoxOpen = false;
    QPointer<QMessageBox> m_failedUploadsBox;
    bool m_waking = false;
    int m_wakeDelay = 5000;
    // --- start-up, login, from login to first sync, the first-run wizard ---
public:
    // Where the window keeps login digests; read when a window is built. Unset: the desktop's password store.
    static void setPasswordBackendFactory(std::function<std::unique_ptr<PasswordBackend>()> factory);
    // The login's waits (ms): retry after a lost connection and after a TLS failure, the silent re-login
    // interval and its wait while the connection is down.
    void setLoginTimings(int lostRetryMs, int tlsRetryMs, int touchMs, int touchWhileDownMs);
    // Puts a stored digest into the password field; a login from that untouched field sends it as it is.
    void putStoredDigest(const QString& digest);
    bool fieldHoldsStoredDigest() const { return m_passwordFieldHoldsDigest; }
    bool isLoggedIn() const { return m_loggedIn; }
    Utility::GlobalStates appState() const { return m_appState; }
    QTimer* touchLoginTimer() const { return m_touchLoginTimer; }
    QTimer* elapsedTimer() const { return m_elapsedTimer; }
    QPointer<VellumoRequest> loginRequest() const { return m_loginRequest; }
    PasswordStore* loginPasswordStore();
    LockedFileManager* accountLock() { return &m_accountLock; }
    QString startupAddFolder() const { return m_addFolderList; }
    bool isRenamingDevice() const { return m_nameRenameMode; }
    // User name to the digest this process stored in the keychain; logout removes the user's entry.
    QMap<QString, QString>& loginDigests() { return m_loginDigests; }

public slots:
    void onDriveNotFound(SyncFolder* folder);
    void onAuthenticateFailure();
    void onLoadUserSettingsSuccess(bool deviceNameMissing);
    void onSetupComplete(bool complete);
    void onKeyPressedOnLoginScreen(int key);
    void onConnectionStatusChange(int status);
    void onLoginFailed(bool internetConnectionLost, QString errorCode, bool sslError);
    void startTimerTouchLogin();
    void onTourCompleted();
    void onFinishWizard();
    void onWizardWelcomeFinished();
    void onWizardUpdate();
    void onCreatePhotosSyncFolder(QString path);
    void onCreateMusicSyncFolder(QString path);
    void onCreateMoviesSyncFolder(QString path);
    void onLoginRequest();
    void onLoginCancel();
    void checkForServiceMessage();
    void onShowNameDevice();
    void onLoginAgainLite();
    void doTouchLogin();
    void showLoginPage();
    void onForgotPassword();
    void onLoginSuccess();
    void loadUserSettings();
    void onLoggedIn(bool firstLogin);
    bool setLoggedinUserLabel();
    void checkIfAddFolderFromExplorer();
    void initiateIndexSynchronization();
    void startElapsedTimeCounter();
    void doNextAutodrive();
    void checkSyncMode();
    void handleAppMessage(QString message);
    void getAllFavorites();
    void showWelcomeWizard();
    void onOpenVellumoFolder();
    bool applicationIsAutostarted();
    void setApplicationAutostart(bool enable);

private:
    void setupLoginConnections();
    // Steps of the automatic login once the digest is known; false when no login was sent.
    bool continueAutomaticLogin(const QString& userName, const QString& digest);
    // Stores the digest of an accepted login in the background and says on the login page when that failed.
    void rememberLoginDigest(const QString& userName, const QString& digest);
    // The line under the login fields on what the password store did; empty hides it.
    void setPasswordNote(const QString& text);
    // The login page back to idle after a refusal or a cancel: fields enabled, the button wired to log in.
    void idleLoginButton();
    void takeNewFolder(SyncFolder* folder);
    QString userNameFromField() const;
    // The window keeps the requests it starts and frees those that ended, so none outlives it.
    VellumoRequest* adoptRequest(VellumoRequest* request);

    static std::function<std::unique_ptr<PasswordBackend>()> s_passwordBackendFactory;
    std::shared_ptr<PasswordStore> m_loginPasswordStore;
    LockedFileManager m_accountLock;
    QPointer<VellumoRequest> m_loginRequest;
    QPointer<VellumoRequest> m_touchRequest;
    QList<QPointer<VellumoRequest>> m_ownRequests;
    QMap<QString, QString> m_loginDigests;
    QTimer* m_touchLoginTimer = nullptr;
    // The 1000 ms elapsed-time timer of the runs: the end of the login starts it, the logout stops it.
    QTimer* m_elapsedTimer = nullptr;
    QStringList m_driveLetters;
    QString m_pendingAppMessage;
    QString m_userFilePath;
    QString m_previousDeviceName;
    qint64 m_driveQuota = 0;
    qint64 m_driveUsed = 0;
    qint64 m_driveFree = 0;
    int m_lostRetryMs = 15000;
    int m_tlsRetryMs = 10000;
    int m_touchMs = 86400000;
    int m_touchWhileDownMs = 7200000;
    bool m_loggedIn = false;
    bool m_deviceCheckPending = false;
    bool m_nameRenameMode = false;
    bool m_passwordFieldHoldsDigest = false;
    // Counts login attempts, so that a store's late answer for one that was cancelled or replaced is dropped.
    quint64 m_loginAttempt = 0;
    bool m_keychainRemovalPending = false;
    bool m_logoutWaitsForKeychain = false;
    // Why the program logged out on its own; shown on the login page once the logout is done.
    QString m_logoutReason;
    // --- adding folders, sharing and following, options, account creation, tray and web actions ---
public:
    Options* optionsWindow() const;
    ShareDialog* shareWindow() const;
    FollowWebshareDialog* followWindow() const;
    FollowWebshareDialog* inviteWindow() const;
    // The invitation dialog, made and wired on first use. The favourites refresh at login uses the same dialog,
    // so an invitation accepted there is taken over like any other.
    FollowWebshareDialog* ensureWebshareInviteDialog();
    bool isUsernameAvailable() const { return m_usernameAvailable; }
    VellumoRequest* createAccountRequest() const;
    bool isOpeningWeb() const { return m_openingWeb; }
    Scheduler* syncScheduler() { return &m_scheduler; }
    // Whether a new sync folder at localPath may be added beside the user's folders; asks the user through the
    // prompt and may remove a nested folder when the user agrees.
    bool validateAddSyncFolder(QString localPath, QString cloudPath, bool isFavorite);
    void setBallonHidden(bool hidden);
    void showCreateAccount();
    void loadCountries();
    void resetCAErrorLabels();
    bool checkCAFirstName();
    bool checkCALastName();
    bool checkCAUsername(bool sendRequest);
    bool checkCAPassword();
    bool checkCARepeatPassword();
    bool checkCAEmail();

public slots:
    void onMigratingToDatabase(bool migrating);
    void onSyncFolderRemoved(QString cloudPath, QString id);
    void onNewWebShareInvites(WebShareInviteType invites);
    void onNewWebShareInvite(Utility::WebShareInvite invite);
    void onWebshareInviteAccepted();
    void onNotificationClicked(QString folderPath);
    void onAbout();
    void onOptions();
    void onOptionsSetAutoUpdate();
    void onOptionsSetLocale();
    void onOptionsSetSpeedLimit();
    void onOptionsSetAutoStart();
    void onOptionsSetBallonHidden();
    void onOptionsSetScheduler();
    void onOptionsWindowAccepted();
    void onOptionsWindowRejected();
    void onOpenWebsite();
    void onHelp();
    void onBuyStorage();
    void updateTrayMenu();
    void onSignup();
    void onPasswordRecover();
    void onCAFEditingFinished();
    void onCALEditingFinished();
    void onCAEEditingFinished();
    void onCAPEditingFinished();
    void onCARPEditingFinished();
    void onCAUEditingFinished();
    void onCreateAccountCancel();
    bool onCAAgreement();
    void onCAShowAgreement(QString link);
    void onCreateAccountNow();
    void onCreateAccountSuccess();
    void onCreateAccountFailed(bool internetConnectionLost, bool usernameExists, bool emailNotUnique);
    void onVerifyUsernameSuccess();
    void onVerifyUsernameFailed(bool internetConnectionLost, bool occupied);
    void onTrayActivation(QSystemTrayIcon::ActivationReason reason);
    void onTrayAddFolder();
    void onTrayOptions();
    void onTrayShareFolder();
    void onTrayFollowWebshare();
    void onFolderAdded(SyncFolder* folder);
    // A new sync folder of this device: to the sync thread, started when automatic, the device document uploaded,
    // and, unless it is a followed share or already shared, the offer to share it.
    void onNewSyncFolder(SyncFolder* folder, bool alreadyShared);
    void onAddFolder(QString sourceFolder);
    void onShareFolder(QString path);
    void onShareFile(QString path);
    void onShareAccepted();
    void onShareRejected();
    void onFollowWebshareDialog();
    void onWebShareFollowed(Utility::Favorite favorite);

private:
    void setupFolderConnections();
    ShareDialog* ensureShareDialog();
    // The accepted follow or invitation: the folder its dialog prepared is checked and taken over.
    void takeOverFollowedFolder(FollowWebshareDialog* dialog, bool invitation);
    void setCAInvalid(QLineEdit* field, bool invalid);
    void setCAInputsEnabled(bool enabled);
    void disconnectCreateAccount();
    QString webLink(const QString& path) const;

    // Account-bound windows, made on first use; logout deletes them. The follow dialog is the one of the tray, the
    // Home tab and the follow button; the favourites dialog shows invitations and the favourites refresh at login.
    QPointer<Options> m_options;
    QPointer<ShareDialog> m_shareDialog;
    QPointer<FollowWebshareDialog> m_followDialog;
    QPointer<FollowWebshareDialog> m_followDialogFavorites;
    // Runs while the window's members go, before its widgets do: deletes what logout left of the parentless share
    // and follow dialogs, and cuts the widgets' connections to the window, which is half gone by then.
    struct Teardown {
        SyncManager* window = nullptr;
        QList<QPointer<QWidget>> dialogs;
        ~Teardown();
    };
    Teardown m_teardown;
    QPointer<VellumoRequest> m_createAccountRequest;
    bool m_usernameAvailable = false;
    bool m_openingWeb = false;

    // --- tab controllers, wizard set-up and the rest of the window's wiring ---
public:
    void setupTabControllers();
    // Builds a new welcome wizard (an earlier one is let go once the events in flight for it are served) and
    // wires it to the wizard page's buttons; the wizard stays hidden until it is placed on the page.
    void setupWelcomeWizard();
    void setupWizardComponents();
    TabControllerHome* homeTabController() const { return m_homeController; }
    TabControllerSynced* syncedTabController() const { return m_syncedController; }
    TabControllerFollowing* followingTabController() const { return m_followingController; }
    FolderDelegateSync* folderDelegate() const { return m_folderDelegate; }
    WizardStackedWidget* welcomeWizard() const;

public slots:
    void onSwitchMainTabPage(int index);

private:
    TabController* tabController(int index) const;

    TabControllerHome* m_homeController = nullptr;
    TabControllerSynced* m_syncedController = nullptr;
    TabControllerFollowing* m_followingController = nullptr;
    FolderDelegateSync* m_folderDelegate = nullptr;
    QPointer<WizardStackedWidget> m_wizard;
    // Set once the current wizard is wired; cleared for each new wizard and when the wizard is shown again.
    bool m_wizardComponentsSetUp = false;
    // --- the device configuration: name check, uploads, other devices' documents ---
public:
    // Made once, after the user's settings are loaded; later calls keep the first manager.
    void setupConfigurationManager();
    class ConfigurationManager* configurationManager() const;
    // Logout: the manager goes with the account; the next login makes a new one.
    void dropConfigurationManager();
    // The once-per-user check of the stored device name at login; false without a manager (the login goes on).
    bool startLoginDeviceCheck();
    // Checks a name typed on the name page; when renaming, the old document goes once the new name is accepted.
    void checkTypedDeviceName(const QString& name, bool renaming);
    int deviceCount() const { return m_deviceCount; }
    // The pause before a lost upload or a failed login check is tried again (5000 ms).
    void setConfigRetryDelay(int ms);

public slots:
    void uploadUserSyncFile();
    void onConfigCreating();
    void onConfigCreateFailed(bool internetConnectionLost, bool driveWriteLocked);
    void onCheckDeviceNameFailed();
    void onDeviceNameOk(QString deviceName);
    void onDeviceTakenLoaded(const QByteArray& response);
    void onFolderDeviceList(class CloudFolder* folder, int totalResult);
    void onDeviceNameEdit(const QString& newName);
    void onKeyPressedCompNamePage(int key);
    void onKeyReleased(int key);
    void uploadUserNotSyncedFile();
    void onGetConfigXmlId(QString id);
    void onCancelCompName();
    void onEditingFinished();

private:
    friend class TestWindowConfig;
    // Deletes, at the latest when the window's members go (before the client they send through), the current
    // manager and those dropped at a logout whose deferred deletion has not run yet.
    struct ConfigManagerHolder {
        ~ConfigManagerHolder();
        QPointer<class ConfigurationManager> current;
        QList<QPointer<class ConfigurationManager>> dropped;
    };
    void setupConfigConnections();
    void onLoginDeviceCheckDone();
    void onTypedDeviceNameAccepted(const QString& name, bool renaming);
    void onTypedDeviceNameTaken();
    void onTypedDeviceNameFailed();
    void onDeviceNameCheckStarted(const QString& name);
    bool isRunUnderWay() const;

    ConfigManagerHolder m_configManager;
    class DeviceNameCheck* m_nameCheck = nullptr;
    QString m_configXmlId;
    int m_deviceCount = 0;
    int m_configRetryDelay = 5000;
};

#endif // VELLUMO_APP_SYNCMANAGER_H
