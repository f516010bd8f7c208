#ifndef VELLUMO_TESTS_COMMON_WINDOWFIXTURE_H
#define VELLUMO_TESTS_COMMON_WINDOWFIXTURE_H

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class DevService;
class ServiceFixture;
class SyncManager;

// What a test of the real main window stands on: a temporary home (database, settings, autostart entry), the
// program's version and maker, a tray whose presence the test decides, and for each test a fresh development
// service that the windows' addresses point at, with the settings cleared.
//
//     initTestCase: QVERIFY(m_fx.prepare());
//     init:         QVERIFY(m_fx.startService());   // WindowFixture::Account: one account and a client of its own
//     cleanup:      m_fx.stop();                      // the kept window, the folders it leaves, the service
class WindowFixture {
public:
    enum Option {
        Plain = 0,
        Account = 1, // a ServiceFixture: one account and a client of the test's own
        Untrusted = 2, // the service's authority is not added to the process's trusted ones
        NoAlive = 4, // no alive address: the poll probes nothing
    };

    WindowFixture();
    ~WindowFixture();
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;

    // Once per test program.
    bool prepare();
    // Once per test: options is an or-ed set of Option.
    bool startService(int options = Plain);
    void stop();

    // A window kept until closeWindow() or stop().
    SyncManager* openWindow();
    void closeWindow() { m_window.reset(); }
    SyncManager* window() const { return m_window.get(); }

    // The folders of the window's user that are still there once the window and its threads have gone are freed
    // after it.
    struct WindowDeleter {
        void operator()(SyncManager* window) const;
    };
    using Window = std::unique_ptr<SyncManager, WindowDeleter>;

    void setTray(bool available) { m_tray = available; }
    QString home() const { return m_home.path(); }
    DevService& service();
    ServiceFixture& account() { return *m_account; }
    static QSettings settings();

private:
    QTemporaryDir m_home;
    bool m_tray = true;
    std::unique_ptr<ServiceFixture> m_account;
    std::unique_ptr<DevService> m_service;
    Window m_window;
};

#endif // VELLUMO_TESTS_COMMON_WINDOWFIXTURE_H
