#ifndef VELLUMO_TESTS_COMMON_PROGRESSWINDOW_H
#define VELLUMO_TESTS_COMMON_PROGRESSWINDOW_H

#include "sync/syncfolder.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class DevService;
class SyncManager;

// One main window for a whole test program, as the program runs one: its sync thread makes the process's
// transfer managers, which stay on that thread, so a second window would find them on a finished one. The home
// and settings are temporary and the service is the development one. Each test puts the window back on the main
// page, idle, with the alert bar hidden and the test's folders gone.
class ProgressWindow {
public:
    ProgressWindow();
    ~ProgressWindow();

    bool start();
    void reset();
    SyncManager* window() const { return m_window; }
    DevService& service() { return *m_service; }
    QString home() const { return m_home.path(); }

    // An active folder of the window's user at home()/name, in the given state; deleted by reset().
    SyncFolder* addFolder(const QString& name, SyncFolder::SyncState state = SyncFolder::STATE_IDLE);
    // A followed share synchronised into a local folder, shared by owner.
    SyncFolder* addShare(const QString& name, const QString& favoriteId, const QString& owner);
    // The account's profile with a main drive "quilm" of the given name, size and quota, and the given upload limit.
    static void loadProfile(const QString& driveName, qint64 used, qint64 quota, qint64 maxFileSize);

private:
    QTemporaryDir m_home;
    std::unique_ptr<DevService> m_service;
    SyncManager* m_window = nullptr;
    QList<SyncFolder*> m_folders;
};

#endif // VELLUMO_TESTS_COMMON_PROGRESSWINDOW_H
