#ifndef VELLUMO_UI_VIEWS_SYSTEMTRAYICON_H
#define VELLUMO_UI_VIEWS_SYSTEMTRAYICON_H

#include "core/utility.h"

#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>

class HelpDialog;
class QAction;
class QMenu;

// The icon in the desktop's tray with its menu: every entry becomes a signal of its own, and the entries
// follow the application state. Handles its "Help" submenu itself.
class SystemTrayIcon : public QSystemTrayIcon {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject* parent = nullptr);
    ~SystemTrayIcon() override;

    void updateMenu(Utility::GlobalStates state);
    void updateTexts(Utility::GlobalStates state, const QString& language);
    void setTrayExitEnabled(bool enabled);

    // The tray holds no client: its owner says where the web site and the forum are.
    void setWebSiteRoot(const QString& root) { m_webSiteRoot = root; }
    void setForumUrl(const QString& url) { m_forumUrl = url; }

    QMenu* trayMenu() const { return m_trayMenu; }
    HelpDialog* aboutBox() const;

    // Whether the desktop shows a tray at all; the window asks the same function. Tests put in their own.
    static bool systemTrayAvailable();
    static void setSystemTrayAvailableFunction(const std::function<bool()>& available);

signals:
    void trayShow();
    void trayAddFolder();
    void trayOptions();
    void trayExit();
    void trayOpenWebsite();
    void trayViewSync();
    void trayShareFolder();
    void trayFollowWebshare();
    void trayBuyStorage();
    void trayOpenVellumoFolder();
    void traySyncNow();
    void trayPause();
    void trayResume();

public slots:
    void onTrayHelp();
    void onTraySupportForum();
    void onTrayViewLogs();
    void onTrayAbout();

private:
    QAction* addEntry(QAction* action, const char* signal);
    void applyTexts();
    void insertBeforeAddFolder(QAction* action);
    void removeFromMenu(QAction* action);

    QMenu* m_trayMenu;
    QAction* m_openWindowAction;
    QAction* m_addFolderAction;
    QAction* m_syncNowAction;
    QAction* m_openWebAction;
    QAction* m_openRootFolderAction;
    QAction* m_viewSyncAction;
    QAction* m_followAction;
    QAction* m_shareFolderAction;
    QAction* m_settingsAction;
    QMenu* m_helpMenu;
    QAction* m_documentationAction;
    QAction* m_forumAction;
    QAction* m_logsAction;
    QAction* m_aboutAction;
    QAction* m_pauseAction;
    QAction* m_resumeAction;
    QAction* m_quitAction;
    QAction* m_buyStorageAction;
    QString m_language;
    QString m_webSiteRoot;
    QString m_forumUrl;
    QPointer<HelpDialog> m_aboutBox;
};

#endif // VELLUMO_UI_VIEWS_SYSTEMTRAYICON_H
