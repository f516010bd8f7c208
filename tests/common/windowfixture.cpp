/*
 * Sets up and tears down the surroundings of a main window. prepare() has to come first, because
 * it redirects the configuration folder to the temporary home and startService() clears the
 * settings it finds. startService() then hands the addresses of the service it started to
 * SyncManager, and openWindow() builds a window after that.
 */
#include "tests/common/windowfixture.h"

#include "app/serviceaddresses.h"
#include "app/syncmanager.h"
#include "devservice/devservice.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "ui/views/systemtrayicon.h"

#include "tests/common/servicefixture.h"
#include "tests/common/testsupport.h"

#include <QCoreApplication>
#include <QPointer>

WindowFixture::WindowFixture() = default;

WindowFixture::~WindowFixture() { stop(); }

bool WindowFixture::prepare()
{
    if (!testsupport::isolateHome(m_home))
        return false;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/config"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.11.9"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
    SystemTrayIcon::setSystemTrayAvailableFunction([this] { return m_tray; });
    return true;
}

bool WindowFixture::startService(int options)
{
    m_tray = true;
    // Untrusted is looked at only when Account is not set.
    if (options & Account) {
        m_account = std::make_unique<ServiceFixture>();
        if (!m_account->start())
            return false;
    } else {
        m_service = std::make_unique<DevService>();
        if (!m_service->start())
            return false;
        if (!(options & Untrusted))
            m_service->trustInProcess();
    }
    const DevService& s = service();
    SyncManager::setServiceAddresses(ServiceAddresses(s.baseUrl().toString(), s.webUrl().toString(),
        (options & NoAlive) ? QString() : s.aliveUrl().toString(), s.webUrl().toString()));
    settings().clear();
    return true;
}

void WindowFixture::stop()
{
    // The window goes first, since its addresses point at the service that is shut down after it.
    m_window.reset();
    m_account.reset();
    m_service.reset();
}

SyncManager* WindowFixture::openWindow()
{
    // The new window is built before the old one is deleted, so for a moment both exist.
    m_window.reset(new SyncManager);
    return m_window.get();
}

void WindowFixture::WindowDeleter::operator()(SyncManager* window) const
{
    // Only what outlived the window is freed here, whoever else owns the folders.
    QList<QPointer<SyncFolder>> folders;
    // The user is reached through the window, so the list has to be taken before the delete.
    for (SyncFolder* folder : window->user()->getFolders())
        folders << folder;
    delete window;
    // The pointer is null if the folder went with the window, and deleting null does nothing.
    for (const QPointer<SyncFolder>& folder : qAsConst(folders))
        delete folder.data();
}

DevService& WindowFixture::service() { return m_account ? m_account->service() : *m_service; }

QSettings WindowFixture::settings() { return QSettings(QStringLiteral("Vellumo"), QStringLiteral("Sync")); }
