/*
 * Sets up one real main window against the development service and restores it between tests.
 * start() puts the home, settings, addresses and password backend in place before it constructs
 * the window. Folders made by addFolder() or addShare() are listed both with the window's user and
 * in m_folders, and reset() uses the second list to take them out and delete them. Calls into the
 * controller are handed to its own thread and waited for, so start() and reset() must not be
 * called from that thread.
 */
#include "tests/common/progresswindow.h"

#include "app/platform/passwordbackend.h"
#include "app/serviceaddresses.h"
#include "app/syncmanager.h"
#include "app/ui_syncmanager.h"
#include "core/cloudprofile.h"
#include "devservice/devservice.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "ui/views/systemtrayicon.h"

#include "tests/common/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStackedWidget>

ProgressWindow::ProgressWindow() = default;

ProgressWindow::~ProgressWindow()
{
    // The folders have to go while the window's user and controller still exist, and the window
    // goes while its service is still there.
    reset();
    delete m_window;
    m_service.reset();
}

bool ProgressWindow::start()
{
    if (!testsupport::isolateHome(m_home))
        return false;
    // QSettings finds its files through this variable, so it is set before the first QSettings is
    // made; the clear() below then touches only the temporary home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/config"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.11.9"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
    // Reports a tray even on a machine without one, such as a headless test run.
    SystemTrayIcon::setSystemTrayAvailableFunction([] { return true; });
    m_service = std::make_unique<DevService>();
    if (!m_service->start())
        return false;
    // No alive address: the poll probes nothing, so connection reports come from the tests alone.
    SyncManager::setServiceAddresses(ServiceAddresses(
        m_service->baseUrl().toString(), m_service->webUrl().toString(), QString(), m_service->webUrl().toString()));
    QSettings(QStringLiteral("Vellumo"), QStringLiteral("Sync")).clear();
    // Secrets stay in this process.
    SyncManager::setPasswordBackendFactory([] { return std::make_unique<MemoryPasswordBackend>(); });
    m_window = new SyncManager;
    // The controller's set-up (which makes the transfer managers on the sync thread) has run once this returns.
    QMetaObject::invokeMethod(
        m_window->syncController(), [] {}, Qt::BlockingQueuedConnection);
    // Gives the first test the same starting state as the later ones.
    reset();
    return true;
}

void ProgressWindow::reset()
{
    // Lets the destructor call this even when start() failed early or was never called.
    if (!m_window)
        return;
    // A test may have started a folder: the controller lets go of it, and its last reports reach the window,
    // before the folder goes.
    SyncController* controller = m_window->syncController();
    QMetaObject::invokeMethod(
        controller, [controller] { controller->onStop(false, true); }, Qt::BlockingQueuedConnection);
    // Delivers what the stop has queued for this thread while the folder pointers are still valid.
    QCoreApplication::processEvents();
    for (SyncFolder* folder : qAsConst(m_folders)) {
        // Looked up afresh for each folder, as every removal shifts the ones behind it. The index
        // is -1 when the test has already removed the folder from the user; it is still deleted
        // below, so a test may remove a folder but must not delete it.
        const int index = m_window->user()->getFolders().indexOf(folder);
        if (index >= 0)
            m_window->user()->removeFolder(index);
        delete folder;
    }
    m_folders.clear();
    m_window->setStackedWidgetPage(SyncManager::MainPage);
    m_window->setGlobalState(Utility::Idle);
    m_window->onHidePopMessage();
}

SyncFolder* ProgressWindow::addFolder(const QString& name, SyncFolder::SyncState state)
{
    const QString path = m_home.path() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    auto* folder = new SyncFolder(path, QStringLiteral("quilm://") + name);
    folder->setName(name);
    folder->setFolderState(state);
    // Active, as a folder the window shows running is.
    folder->setInactivated(false);
    // The current count as position appends the folder, so folders keep the order in which a test
    // adds them.
    m_window->user()->addFolderAtPos(folder, m_window->user()->getFolderCount());
    m_folders << folder;
    return folder;
}

SyncFolder* ProgressWindow::addShare(const QString& name, const QString& favoriteId, const QString& owner)
{
    SyncFolder* folder = addFolder(name);
    folder->setFolderType(SyncFolder::FavoriteFolder);
    folder->setVellumoPath(QStringLiteral("fav://") + owner + QLatin1Char('/') + name);
    folder->setFavoriteId(favoriteId);
    folder->setFavoriteSharingUser(owner);
    return folder;
}

void ProgressWindow::loadProfile(const QString& driveName, qint64 used, qint64 quota, qint64 maxFileSize)
{
    // The name is escaped because it lands in XML, where a bare ampersand or angle bracket would
    // break the reply.
    const QString drive = QStringLiteral("<drive><driveId>d1</driveId><ownerId>1</ownerId><folderId>f1</folderId>"
                                         "<name>%1</name><sysname>quilm</sysname><system>true</system>"
                                         "<currentSize>%2</currentSize><quotaLimit>%3</quotaLimit>"
                                         "<readLocked>false</readLocked><writeLocked>false</writeLocked>"
                                         "<maxFileSize>%4</maxFileSize></drive>")
                              .arg(driveName.toHtmlEscaped())
                              .arg(used)
                              .arg(quota)
                              .arg(maxFileSize);
    QByteArray body = (QStringLiteral("<response><pmd:loginResponse><userid>1</userid><drives>") + drive
        + QStringLiteral("</drives></pmd:loginResponse></response>"))
                          .toUtf8();
    // The profile is shared by the whole process, so values from an earlier test are cleared
    // before the new reply is parsed.
    CloudProfile::getInstance()->clear();
    CloudProfile::getInstance()->parseLoginResponse(&body);
}
