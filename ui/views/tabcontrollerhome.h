#ifndef VELLUMO_UI_VIEWS_TABCONTROLLERHOME_H
#define VELLUMO_UI_VIEWS_TABCONTROLLERHOME_H

#include "core/utility.h"
#include "ui/views/tabcontroller.h"

class FolderModelSync;
class QLabel;
class QPushButton;
class QToolButton;
class SystemTrayIcon;

// The Home tab: the status line and icon, the sync buttons and the large buttons of the common actions. It finds
// its widgets by object name in the page the main window's form built, starts, pauses and resumes syncs, and
// shows the application state (owned by the main window) in the page and in the tray icon's tool tip. The same
// slots serve the tray menu's entries and the scheduler.
class TabControllerHome : public TabController {
    Q_OBJECT

public:
    TabControllerHome(User* user, VellumoUnthreaded* client, SyncController* controller, SystemTrayIcon* trayIcon,
        FolderModelSync* model, Utility::GlobalStates* state, Utility::GlobalLaunchStates* launchState,
        QObject* parent);

    // What the folders say beyond the application state: a quiet window is only "protected" when this is clean.
    struct FolderSummary {
        int inactive = 0;
        int paused = 0;
        int failedFiles = 0;
        bool isClean() const { return inactive == 0 && paused == 0 && failedFiles == 0; }
    };
    static FolderSummary summarise(const QList<SyncFolder*>& folders);
    // The status line for a summary that is not clean, naming each problem; empty for a clean one.
    static QString problemText(const FolderSummary& summary);

    void update() override;
    void showContextMenu(SyncFolder* folder) override;
    void openInBrowser(SyncFolder* folder) override;

signals:
    void stopNow();
    // Declared for the main window's wiring; the Home tab's share button is served by the window itself.
    void shareFolder();
    void followWebshare();
    void changeDeviceName();

public slots:
    void onSyncNow();
    void onScheduledSync();
    void onStartPrepareSync();
    void onPause();
    void onResume();
    void onBtnOpenVellumoFolder();
    void onBtnAddSyncFolder();
    void onBtnFollowWebshare();
    void onBtnViewSyncFolders();
    void onBtnOnlineHelp();
    void onBtnDeviceName();

private:
    void updateBtnVisibility();
    void updateStatusLabel();
    void updateStatusIcon();
    void setTrayToolTip(const QString& text);
    FolderSummary currentSummary() const;

    SystemTrayIcon* m_trayIcon = nullptr;
    Utility::GlobalStates* m_state = nullptr;
    Utility::GlobalLaunchStates* m_launchState = nullptr;
    QPushButton* m_btnSyncNow = nullptr;
    QPushButton* m_btnPauseSync = nullptr;
    QPushButton* m_btnResumeSync = nullptr;
    QToolButton* m_btnOpenVellumo = nullptr;
    QToolButton* m_btnAddFolder = nullptr;
    QToolButton* m_btnFollowWebShare = nullptr;
    QToolButton* m_btnViewSyncFolders = nullptr;
    QToolButton* m_btnOnlineHelp = nullptr;
    QToolButton* m_btnShareFolder = nullptr;
    QToolButton* m_btnCompName = nullptr;
    QToolButton* m_btnAbortSync = nullptr;
    QLabel* m_syncTextLabel = nullptr;
    QLabel* m_syncIconStatus = nullptr;
};

#endif // VELLUMO_UI_VIEWS_TABCONTROLLERHOME_H
