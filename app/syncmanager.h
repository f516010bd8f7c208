#ifndef VELLUMO_APP_SYNCMANAGER_H
#define VELLUMO_APP_SYNCMANAGER_H

#include "store/user.h"
#include "ui/views/transferprogress.h"

#include <QMainWindow>

class AppHeader;
class FiletypeRatio;
class KeyFilter;
class LoadingWidget;
class ProgressSpinner;
class QToolButton;
class TabController;
class Ui_SyncManager;

// The main window. It takes its widget tree from the form, finishes the looks in code and switches between
// the six pages through one operation.
class SyncManager : public QMainWindow {
    Q_OBJECT
public:
    enum Pages { Login = 0, CreateAccount = 1, Wizard = 2, NameComputer = 3, WizardFinished = 4, MainPage = 5 };

    explicit SyncManager(QWidget* parent = nullptr);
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
};

#endif // VELLUMO_APP_SYNCMANAGER_H
