#ifndef VELLUMO_APP_SYNCMANAGER_H
#define VELLUMO_APP_SYNCMANAGER_H

#include "app/serviceaddresses.h"
#include "core/utility.h"
#include "service/vellumounthreaded.h"
#include "store/lockedfilemanager.h"
#include "store/user.h"
#include "sync/scheduler.h"
#include "ui/dialogs/loadingthread.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

class AppHeader;
class CloudDrive;
class CloudFolder;
class ConfigurationManager;
class ConnectionKeeper;
class DeviceNameCheck;
class FiletypeRatio;
class FolderDelegateSync;
class FolderModelSync;
class FollowWebshareDialog;
class KeyFilter;
class LoadingWidget;
class NotificationManager;
class Options;
class PasswordBackend;
class PasswordStore;
class PollThread;
class ProgressSpinner;
class QLineEdit;
class QMessageBox;
class QSessionManager;
class QToolButton;
class QTranslator;
class ShareDialog;
class StatusBarController;
class SyncController;
class SyncFolder;
class SystemTrayIcon;
class TabController;
class TabControllerFollowing;
class TabControllerHome;
class TabControllerSynced;
class Ui_SyncManager;
class Updatedialog;
class VellumoRequest;
class WizardStackedWidget;

// The main window. It takes its widget tree from the form, finishes the looks in code and switches between
// the six pages through one operation. Its work is split over files by topic (syncmanager_<topic>.cpp); the
// declaration below follows them in one order: the window itself, wiring, threads, update, progress, errors, login,
// first sync, first run, logout, folders, sharing, options, account, tray, tabs, configuration.
class SyncManager : public QMainWindow {
    Q_OBJECT
public:
    enum Pages { Login = 0, CreateAccount = 1, Wizard = 2, NameComputer = 3, WizardFinished = 4, MainPage = 5 };

    // Every value may be left out: the base address then comes from the service addresses.
    explicit SyncManager(bool start = false, const QString& baseAddress = QString(), QTranslator* translator = nullptr,
        QString language = QString(), QString appFolder = QString(), QString autoPlay = QString(),
        QString addFolderList = QString(), QString uploadNowList = QString(), QString sharePaths = QString(),
        QString reserved = QString(), QWidget* parent = nullptr);
    ~SyncManager() override;

    // -- the window (syncmanager.cpp) --
    // Where the window finds the web site, the alive address and the forum; set before the window is built.
    static void setServiceAddresses(const ServiceAddresses& addresses);
    static ServiceAddresses serviceAddresses();
    // The only way the window changes its page.
    void setStackedWidgetPage(Pages page);
    QSize sizeHint() const override;
    // Places the three tab-bar buttons at the right end of the tab bar for the window's current width; run
    // again whenever their texts or the window's width change.
    void placeGlobalTabButtons();
    // The alert bar above the pages; the text is shown as it is, never as markup.
    void showRemoteMessageInfo(const QString& message);
    // The Synced tab's controller, refreshed whenever the main page is shown and fed by the tab bar's add
    // button; the window's wiring creates it.
    void setSyncedTabController(TabController* controller);
    // The folder model, then the sync thread with its controller on it.
    void setupSyncModels();
    // Wake reports and the application's activation.
    void setupGlobalEventListener();
    void setupStatusBar();
    Ui_SyncManager* form() const { return m_ui; }
    User* user() { return &m_user; }

    // -- wiring (syncmanager_wiring.cpp) --
    void setupTrayIcon();
    void setupConnections();
    void initiateSettings();
    QString language() const { return m_language; }

    // -- threads (syncmanager_threads.cpp) --
    void setupSyncThread();
    void setupSyncThreadInfo();
    void startWorkerThread();
    QThread* syncThread() { return &m_syncThread; }
    VellumoUnthreaded* client() { return &m_client; }

    // -- login (syncmanager_login.cpp) --
    // Where the window keeps login digests; read when a window is built. Unset: the desktop's password store.
    static void setPasswordBackendFactory(std::function<std::unique_ptr<PasswordBackend>()> factory);
    bool checkUserAutomaticLogin();
    // Puts a stored digest into the password field; a login from that untouched field sends it as it is.
    void putStoredDigest(const QString& digest);
    PasswordStore* loginPasswordStore();

    // -- folders (syncmanager_folders.cpp) --
    // Whether a new sync folder at localPath may be added beside the user's folders; asks the user through the
    // prompt and may remove a nested folder when the user agrees.
    bool validateAddSyncFolder(QString localPath, QString cloudPath, bool isFavorite);

    // -- sharing (syncmanager_sharing.cpp) --
    // The invitation dialog, made and wired on first use. The favourites refresh at login uses the same dialog,
    // so an invitation accepted there is taken over like any other.
    FollowWebshareDialog* ensureWebshareInviteDialog();

    // -- options (syncmanager_options.cpp) --
    void setBallonHidden(bool hidden);

    // -- account (syncmanager_account.cpp) --
    void showCreateAccount();
    void loadCountries();
    void resetCAErrorLabels();
    bool checkCAFirstName();
    bool checkCALastName();
    bool checkCAUsername(bool sendRequest);
    bool checkCAPassword();
    bool checkCARepeatPassword();
    bool checkCAEmail();

    // -- tabs (syncmanager_tabs.cpp) --
    void setupTabControllers();
    // Builds a new welcome wizard (an earlier one is let go once the events in flight for it are served) and
    // wires it to the wizard page's buttons; the wizard stays hidden until it is placed on the page.
    void setupWelcomeWizard();
    void setupWizardComponents();
    TabControllerHome* homeTabController() const { return m_homeController; }
    TabControllerSynced* syncedTabController() const { return m_syncedController; }

    // -- configuration (syncmanager_config.cpp) --
    // Made once, after the user's settings are loaded; later calls keep the first manager.
    void setupConfigurationManager();
    ConfigurationManager* configurationManager() const;
    // Logout: the manager goes with the account; the next login makes a new one.
    void dropConfigurationManager();
    // The once-per-user check of the stored device name at login; false without a manager (the login goes on).
    bool startLoginDeviceCheck();
    // Checks a name typed on the name page; when renaming, the old document goes once the new name is accepted.
    void checkTypedDeviceName(const QString& name, bool renaming);

    // -- what tests read and set: the window's parts and state, and the waits they shorten --
    AppHeader* header() const { return m_header; }
    ProgressSpinner* spinner() const { return m_spinner; }
    LoadingWidget* loadingWidget() const { return m_loadingWidget; }
    FiletypeRatio* categoryChart() const { return m_categoryChart; }
    KeyFilter* loginKeyFilter() const { return m_loginKeyFilter; }
    KeyFilter* deviceNameKeyFilter() const { return m_deviceNameKeyFilter; }
    QToolButton* followTabButton() const { return m_followButton; }
    QToolButton* addFolderTabButton() const { return m_addFolderButton; }
    QToolButton* helpTabButton() const { return m_helpButton; }
    bool isMessageBarVisible() const { return m_messageBarVisible; }
    FolderModelSync* folderModel() const { return m_folderModel; }
    StatusBarController* statusBar() const { return m_statusBar; }
    Utility::GlobalStates appState() const { return m_appState; }
    // Sets the state alone, as a report would leave it; nothing else follows.
    void setGlobalState(Utility::GlobalStates state) { m_appState = state; }
    Utility::GlobalLaunchStates launchState() const { return m_launchState; }
    SystemTrayIcon* trayIcon() const { return m_trayIcon; }
    QString trayIconName() const { return m_trayIconName; }
    Scheduler* syncScheduler() { return &m_scheduler; }
    int initiateCount() const { return m_initiateCount; }
    void setServiceMessageInterval(int ms) { m_serviceMessageInterval = ms; }
    bool isServiceMessageCheckPending() const { return m_serviceMessageTimer.isActive(); }
    int serviceMessageChecks() const { return m_serviceMessageChecks; }
    SyncController* syncController() const { return m_syncController; }
    QThread* pollThread() const { return m_pollThread; }
    PollThread* poll() const { return m_poll; }
    bool isClosing() const { return m_closing; }
    bool isSyncAborted() const { return m_syncAborted; }
    Updatedialog* updateDialog() const { return m_updateDialog; }
    QWidget* updateNotice() const { return m_updateNotice; }
    int versionChecks() const { return m_versionChecks; }
    bool isSyncCompleted() const { return m_syncCompleted; }
    QString statusText() const { return m_statusText; }
    ConnectionKeeper* connectionKeeper() const { return m_connection; }
    // The pause between a wake and the resume that follows it (ms).
    void setWakeDelay(int ms) { m_wakeDelay = ms; }
    bool isWaking() const { return m_waking; }
    QMessageBox* failedUploadsBox() const;
    // The login's waits (ms): retry after a lost connection and after a TLS failure, the silent re-login
    // interval and its wait while the connection is down.
    void setLoginTimings(int lostRetryMs, int tlsRetryMs, int touchMs, int touchWhileDownMs);
    bool fieldHoldsStoredDigest() const { return m_passwordFieldHoldsDigest; }
    QPointer<VellumoRequest> loginRequest() const { return m_loginRequest; }
    QTimer* touchLoginTimer() const { return m_touchLoginTimer; }
    LockedFileManager* accountLock() { return &m_accountLock; }
    // User name to the digest this process stored in the keychain; logout removes the user's entry.
    QMap<QString, QString>& loginDigests() { return m_loginDigests; }
    bool isLoggedIn() const { return m_loggedIn; }
    QTimer* elapsedTimer() const { return m_elapsedTimer; }
    bool isRenamingDevice() const { return m_nameRenameMode; }
    ShareDialog* shareWindow() const;
    FollowWebshareDialog* followWindow() const;
    FollowWebshareDialog* inviteWindow() const;
    Options* optionsWindow() const;
    bool isUsernameAvailable() const { return m_usernameAvailable; }
    VellumoRequest* createAccountRequest() const;
    bool isOpeningWeb() const { return m_openingWeb; }
    TabControllerFollowing* followingTabController() const { return m_followingController; }
    FolderDelegateSync* folderDelegate() const { return m_folderDelegate; }
    WizardStackedWidget* welcomeWizard() const;
    int deviceCount() const { return m_deviceCount; }
    // The pause before a lost upload or a failed login check is tried again (5000 ms).
    void setConfigRetryDelay(int ms);

public slots:
    // -- the window --
    void onHidePopMessage();
    // Connected by name from the form.
    void on_btnShareFolder_clicked();

    // -- wiring --
    void setLanguage(QString locale);
    void checkForAnyServiceMessages();

    // -- threads --
    void onInternetConnectionDown();
    void onStop();
    void onTrayExit();
    void onAboutToQuit();
    void onStopComplete();
    void onCommitData(QSessionManager& manager);
    void onTrayShow();

    // -- update --
    void checkForVellumoSyncUpdate();
    void checkForNewVersion(bool unused = false);
    void onGetRequestLoaded(const QByteArray& document);
    void onGetFailed(bool internetConnectionLost, bool sslError);
    void onUpdateWindowClosed();

    // -- progress --
    void onSyncProgress(QString currentTypeStr, QString currentFolder, QString currentFilePath,
        qint64 currentFilesCount, int activeSyncFolders, qint64 totalSyncSize, qint64 totalCompleted, qint64 totalFiles,
        qint64 totalFilesRemaining, qint64 analyzedFolderCount, qint64 totalFolderCount, qint64 currentFilesCompleted,
        qint64 currentFilesTotal, qint64 syncSpeed, int requestType);
    void onSynchronized();
    void onExecuteSyncNow(int mode);
    void onUpdateFolder(SyncFolder* folder);
    void onCategorySizeChanged(Utility::FileCategory category, qint64 size);
    void onTimeElapsed(qint64 elapsed, qint64 remaining);
    void onTimeElapsedTimeout();
    void updateMenuIcon();
    void onTrayViewSync();
    void onResumeComplete();
    void retrySyncAttempt(SyncFolder* folder);

    // -- errors --
    void onInternetConnectionUp();
    void onPowerBroadCast();
    void onWakeupDone();
    void onPopServiceMessageRecieved(QString message);
    void onDriveIsNotFull(CloudDrive* drive);
    void onFailedUploads(QString folderPath, QString description);
    void onFileSizeToBig(CloudDrive* drive, QString path, qint64 size);
    void onDriveIsWriteLocked(CloudDrive* drive, SyncFolder* folder);
    void onDriveIsFull(CloudDrive* drive, SyncFolder* folder);
    void onDriveWillBeFull(CloudDrive* drive, SyncFolder* folder, qint64 freeSpace, qint64 requiredSpace);
    void onRemoteFolderNotFound(SyncFolder* folder);
    void onLocalFolderNotFound(QString path);
    void onFavoriteAuthenticationFailure(QString favoriteId, QString errorCode);
    void onFavoriteNotFound(QString favoriteId);
    void updateSpaceLeftProgress();

    // -- login --
    void onLoginRequest();
    void onKeyPressedOnLoginScreen(int key);
    void onConnectionStatusChange(int status);
    void onLoginCancel();
    void onLoginFailed(bool internetConnectionLost, QString errorCode, bool sslError);
    void onLoginAgainLite();
    void onAuthenticateFailure();
    void startTimerTouchLogin();
    void doTouchLogin();

    // -- first sync --
    void onLoginSuccess();
    void loadUserSettings();
    void onLoadUserSettingsSuccess(bool deviceNameMissing);
    void onLoggedIn(bool firstLogin);
    bool setLoggedinUserLabel();
    void checkIfAddFolderFromExplorer();
    void onSetupComplete(bool complete);
    void startElapsedTimeCounter();
    void initiateIndexSynchronization();
    void handleAppMessage(QString message);
    void checkForServiceMessage();
    void getAllFavorites();
    void onDriveNotFound(SyncFolder* folder);

    // -- first run --
    void onShowNameDevice();
    void onTourCompleted();
    void onFinishWizard();
    bool applicationIsAutostarted();
    void setApplicationAutostart(bool enable);
    void onOpenVellumoFolder();
    void showWelcomeWizard();
    void onWizardUpdate();
    void onWizardWelcomeFinished();
    void onCreatePhotosSyncFolder(QString path);
    void onCreateMusicSyncFolder(QString path);
    void onCreateMoviesSyncFolder(QString path);

    // -- logout --
    void onLogoutNow();
    void stopElapsedTimeCounter();
    void onLogoutComplete();

    // -- folders --
    void onAddFolder(QString sourceFolder);
    void onSyncFolderRemoved(QString cloudPath, QString id);
    void onFolderAdded(SyncFolder* folder);
    // A new sync folder of this device: to the sync thread, started when automatic, the device document uploaded,
    // and, unless it is a followed share or already shared, the offer to share it.
    void onNewSyncFolder(SyncFolder* folder, bool alreadyShared);

    // -- sharing --
    void onShareFolder(QString path);
    void onShareFile(QString path);
    void onTrayShareFolder();
    void onShareAccepted();
    void onShareRejected();
    void onTrayFollowWebshare();
    void onWebShareFollowed(Utility::Favorite favorite);
    void onFollowWebshareDialog();
    void onWebshareInviteAccepted();
    void onNewWebShareInvites(WebShareInviteType invites);
    void onNewWebShareInvite(Utility::WebShareInvite invite);
    void onNotificationClicked(QString folderPath);

    // -- options --
    void onOptions();
    void onTrayOptions();
    void onOptionsSetAutoUpdate();
    void onOptionsSetLocale();
    void onOptionsSetSpeedLimit();
    void onOptionsSetAutoStart();
    void onOptionsSetBallonHidden();
    void onOptionsSetScheduler();
    void onOptionsWindowAccepted();
    void onOptionsWindowRejected();
    void onMigratingToDatabase(bool migrating);

    // -- account --
    void onSignup();
    void onPasswordRecover();
    void onCAFEditingFinished();
    void onCALEditingFinished();
    void onCAUEditingFinished();
    void onCAPEditingFinished();
    void onCARPEditingFinished();
    void onCAEEditingFinished();
    bool onCAAgreement();
    void onCAShowAgreement(QString link);
    void onVerifyUsernameSuccess();
    void onVerifyUsernameFailed(bool internetConnectionLost, bool occupied);
    void onCreateAccountNow();
    void onCreateAccountSuccess();
    void onCreateAccountFailed(bool internetConnectionLost, bool usernameExists, bool emailNotUnique);
    void onCreateAccountCancel();

    // -- tray --
    void onTrayActivation(QSystemTrayIcon::ActivationReason reason);
    void onTrayAddFolder();
    void onAbout();
    void onHelp();
    void onBuyStorage();
    void onOpenWebsite();

    // -- tabs --
    void onSwitchMainTabPage(int index);

    // -- configuration --
    void uploadUserSyncFile();
    void onConfigCreating();
    void onConfigCreateFailed(bool internetConnectionLost, bool driveWriteLocked);
    void uploadUserNotSyncedFile();
    void onCheckDeviceNameFailed();
    void onDeviceNameOk(QString deviceName);
    void onDeviceTakenLoaded(const QByteArray& response);
    void onFolderDeviceList(CloudFolder* folder, int totalResult);
    void onCancelCompName();
    void onDeviceNameEdit(const QString& newName);
    void onKeyPressedCompNamePage(int key);
    void onEditingFinished();

signals:
    void createdPhotosSyncFolder();
    void createdMusicSyncFolder();
    void createdMoviesSyncFolder();
    void startPoll();
    void syncLogout();
    void stopSync(bool log);
    void msgAddFolder(QString localPath);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TestWindowConfig;

    // -- the window --
    void setupObjectsAndEventFilters();
    void setupHeader();
    void setupUIStyles();
    void setupButtonStyles();
    void setupWidgets();
    void setupMessagingService();
    void setupGlobalTabButtons();
    void resetLoginPage();
    void setMessageBarShown(bool shown);

    // -- wiring --
    void armServiceMessages();

    // -- threads --
    void stopThreads();
    void waitForPollThread();

    // -- progress --
    void setupProgressConnections();
    void enterSyncingLook(Utility::GlobalLaunchStates launch);
    void refreshHomeTab();
    // The status bar's folder and failure counts, read from the user's folders.
    void showFolderCounts();

    // -- errors --
    // The body of a connection loss, reached through onInternetConnectionDown.
    void connectionLost();
    QString pricingAddress(const QString& path) const;

    // -- login --
    void setupLoginConnections();
    // The window keeps the requests it starts and frees those that ended, so none outlives it.
    VellumoRequest* adoptRequest(VellumoRequest* request);
    QString userNameFromField() const;
    // Steps of the automatic login once the digest is known; false when no login was sent.
    bool continueAutomaticLogin(const QString& userName, const QString& digest);
    // Stores the digest of an accepted login in the background and says on the login page when that failed.
    void rememberLoginDigest(const QString& userName, const QString& digest);
    // The line under the login fields on what the password store did; empty hides it.
    void setPasswordNote(const QString& text);
    enum class LoginButton { Login, Cancel };
    // What the login button does: log in, or cancel the login under way. Its label, wiring and enabled state go
    // together, so the button never reads one action and runs the other.
    void setLoginButton(LoginButton action);
    // The user and password fields and the sign-up links; off while a login is under way.
    void setLoginFieldsEnabled(bool enabled);
    // The login page back to idle after a refusal or a cancel: fields enabled, the button wired to log in.
    void idleLoginPage();

    // -- first sync --
    void takeNewFolder(SyncFolder* folder);

    // -- sharing --
    void setupFolderConnections();
    ShareDialog* ensureShareDialog();
    // The accepted follow or invitation: the folder its dialog prepared is checked and taken over.
    void takeOverFollowedFolder(FollowWebshareDialog* dialog, bool invitation);

    // -- account --
    void setCAInvalid(QLineEdit* field, bool invalid);
    void setCAInputsEnabled(bool enabled);
    bool checkCANamePart(QLineEdit* field);
    void disconnectCreateAccount();

    // -- tray --
    QString webLink(const QString& path) const;

    // -- tabs --
    // The Synced tab refreshed and made current on the main page.
    void showSyncedTab();
    TabController* tabController(int index) const;

    // -- configuration --
    void setupConfigConnections();
    void onDeviceNameCheckStarted(const QString& name);
    bool isRunUnderWay() const;
    void onLoginDeviceCheckDone();
    void onTypedDeviceNameAccepted(const QString& name, bool renaming);
    void onTypedDeviceNameTaken();
    void onTypedDeviceNameFailed();

    // Runs while the window's members go, before its widgets do: deletes what logout left of the parentless share
    // and follow dialogs, and cuts the widgets' connections to the window, which is half gone by then.
    struct Teardown {
        SyncManager* window = nullptr;
        QList<QPointer<QWidget>> dialogs;
        ~Teardown();
    };
    // Deletes, at the latest when the window's members go (before the client they send through), the current
    // manager and those dropped at a logout whose deferred deletion has not run yet.
    struct ConfigManagerHolder {
        ~ConfigManagerHolder();
        QPointer<ConfigurationManager> current;
        QList<QPointer<ConfigurationManager>> dropped;
    };

    // The state, in the order above. Members go in reverse: the configuration manager and the dialogs' teardown
    // go before the client they send through.

    // the window, and what every topic reads: syncmanager.cpp
    static ServiceAddresses s_addresses;
    Ui_SyncManager* m_ui = nullptr;
    User m_user;
    KeyFilter* m_loginKeyFilter = nullptr;
    KeyFilter* m_deviceNameKeyFilter = nullptr;
    FiletypeRatio* m_categoryChart = nullptr;
    AppHeader* m_header = nullptr;
    ProgressSpinner* m_spinner = nullptr;
    LoadingWidget* m_loadingWidget = nullptr;
    QToolButton* m_followButton = nullptr;
    QToolButton* m_addFolderButton = nullptr;
    QToolButton* m_helpButton = nullptr;
    bool m_messageBarVisible = false;
    LoadingThread m_loadingThread;
    FolderModelSync* m_folderModel = nullptr;
    StatusBarController* m_statusBar = nullptr;
    Utility::GlobalStates m_appState = Utility::NotLoggedIn;
    Utility::GlobalLaunchStates m_launchState = Utility::LaunchNone;
    QSettings m_settings;
    QString m_buildVersion;
    QString m_userAgent;
    QString m_appFolder;
    QString m_baseAddress;
    QString m_addFolderList;

    // wiring: syncmanager_wiring.cpp
    QTranslator* m_translator = nullptr;
    QString m_language;
    Scheduler m_scheduler;
    NotificationManager* m_notificationManager = nullptr;
    SystemTrayIcon* m_trayIcon = nullptr;
    QString m_trayIconName;
    QTimer m_serviceMessageTimer;
    int m_serviceMessageInterval = 1800000;
    int m_serviceMessageChecks = 0;
    bool m_settingsInitiated = false;
    int m_initiateCount = 0;

    // threads: syncmanager_threads.cpp
    SyncController* m_syncController = nullptr;
    QThread m_syncThread;
    QThread* m_pollThread = nullptr;
    PollThread* m_poll = nullptr;
    VellumoUnthreaded m_client;
    bool m_closing = false;
    bool m_systemLogout = false;
    bool m_syncAborted = false;

    // update: syncmanager_update.cpp
    Updatedialog* m_updateDialog = nullptr;
    int m_versionChecks = 0;
    QPointer<QWidget> m_updateNotice;

    // progress: syncmanager_progress.cpp
    QString m_statusText;
    bool m_syncCompleted = false;
    ConnectionKeeper* m_connection = nullptr;
    QIcon m_menuIcon;
    QString m_menuIconPath;

    // errors: syncmanager_errors.cpp
    Utility::GlobalStates m_savedState = Utility::NotLoggedIn;
    bool m_driveBoxOpen = false;
    bool m_oversizeBoxOpen = false;
    QPointer<QMessageBox> m_failedUploadsBox;
    bool m_waking = false;
    int m_wakeDelay = 5000;
    // The drive's figures, which the options dialog starts from.
    qint64 m_driveQuota = 0;
    qint64 m_driveUsed = 0;
    qint64 m_driveFree = 0;

    // login: syncmanager_login.cpp
    static std::function<std::unique_ptr<PasswordBackend>()> s_passwordBackendFactory;
    std::shared_ptr<PasswordStore> m_loginPasswordStore;
    LockedFileManager m_accountLock;
    QPointer<VellumoRequest> m_loginRequest;
    QPointer<VellumoRequest> m_touchRequest;
    QList<QPointer<VellumoRequest>> m_ownRequests;
    QMap<QString, QString> m_loginDigests;
    QTimer* m_touchLoginTimer = nullptr;
    int m_lostRetryMs = 15000;
    int m_tlsRetryMs = 10000;
    int m_touchMs = 86400000;
    int m_touchWhileDownMs = 7200000;
    bool m_loginInProgress = false;
    bool m_loginCancelled = false;
    bool m_loggedIn = false;
    bool m_passwordFieldHoldsDigest = false;
    // Counts login attempts, so that a store's late answer for one that was cancelled or replaced is dropped.
    quint64 m_loginAttempt = 0;

    // first sync: syncmanager_firstsync.cpp
    // The 1000 ms elapsed-time timer of the runs: the end of the login starts it, the logout stops it.
    QTimer* m_elapsedTimer = nullptr;
    QString m_userFilePath;

    // first run: syncmanager_firstrun.cpp
    bool m_nameRenameMode = false;

    // logout: syncmanager_logout.cpp
    bool m_logoutPending = false;
    bool m_keychainRemovalPending = false;
    bool m_logoutWaitsForKeychain = false;
    // Why the program logged out on its own; shown on the login page once the logout is done.
    QString m_logoutReason;

    // sharing: syncmanager_sharing.cpp
    // Account-bound windows, made on first use; logout deletes them. The follow dialog is the one of the tray, the
    // Home tab and the follow button; the favourites dialog shows invitations and the favourites refresh at login.
    QPointer<ShareDialog> m_shareDialog;
    QPointer<FollowWebshareDialog> m_followDialog;
    QPointer<FollowWebshareDialog> m_followDialogFavorites;
    Teardown m_teardown;

    // options: syncmanager_options.cpp
    QPointer<Options> m_options;

    // account: syncmanager_account.cpp
    QPointer<VellumoRequest> m_createAccountRequest;
    bool m_usernameAvailable = false;

    // tray: syncmanager_tray.cpp
    bool m_openingWeb = false;

    // tabs: syncmanager_tabs.cpp
    TabControllerHome* m_homeController = nullptr;
    TabControllerSynced* m_syncedController = nullptr;
    TabControllerFollowing* m_followingController = nullptr;
    // The controller the main page refreshes and the add button feeds: the Synced tab's, or one a test puts in.
    TabController* m_tabControllerSynced = nullptr;
    FolderDelegateSync* m_folderDelegate = nullptr;
    QPointer<WizardStackedWidget> m_wizard;
    // Set once the current wizard is wired; cleared for each new wizard and when the wizard is shown again.
    bool m_wizardComponentsSetUp = false;

    // configuration: syncmanager_config.cpp
    ConfigManagerHolder m_configManager;
    DeviceNameCheck* m_nameCheck = nullptr;
    bool m_deviceCheckPending = false;
    int m_deviceCount = 0;
    int m_configRetryDelay = 5000;
};

#endif // VELLUMO_APP_SYNCMANAGER_H
