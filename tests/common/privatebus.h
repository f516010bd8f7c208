#ifndef VELLUMO_TESTS_COMMON_PRIVATEBUS_H
#define VELLUMO_TESTS_COMMON_PRIVATEBUS_H

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A message bus of the test's own (dbus-daemon in a temporary folder), so that a test never talks to the
// machine's session or system bus and needs no dbus-run-session around it. Stopped with the object.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Starts the daemon and waits until it listens; false (with errorString) when dbus-daemon is missing or
    // does not come up in time.
    bool start();
    QString address() const { return m_address; }
    QString errorString() const { return m_error; }

    // Makes this bus the process's session bus (DBUS_SESSION_BUS_ADDRESS); call before anything in the
    // process first connects to the session bus.
    void exportAsSessionBus() const;
    // The environment a helper process needs to find this bus as its session bus.
    QProcessEnvironment environment() const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};

#endif // VELLUMO_TESTS_COMMON_PRIVATEBUS_H
