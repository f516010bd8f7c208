/*
 * Runs a dbus-daemon as a child process with a configuration written for it, and learns its
 * address from its standard output. start() has to succeed before address(), exportAsSessionBus()
 * or environment() give anything useful. The socket and the configuration share one temporary
 * folder, which lasts as long as the object.
 */
#include "tests/common/privatebus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

PrivateBus::PrivateBus() = default;

PrivateBus::~PrivateBus()
{
    // Also covers a start() that failed after launching the daemon. It gets 5 s to end by itself
    // before it is killed, and the second wait reaps it.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

bool PrivateBus::start()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the bus");
        return false;
    }
    // Everyone on this bus is the test itself, so everything is allowed; no service is started on demand.
    const QByteArray config = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig>\n"
                              "  <type>session</type>\n"
                              "  <listen>unix:dir="
        + m_dir.path().toHtmlEscaped().toUtf8()
        + "</listen>\n"
          "  <auth>EXTERNAL</auth>\n"
          "  <policy context=\"default\">\n"
          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
          "    <allow eavesdrop=\"true\"/>\n"
          "    <allow own=\"*\"/>\n"
          "  </policy>\n"
          "</busconfig>\n";
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(configPath);
    // A short write counts as a failure too, since the daemon would read a cut-off configuration.
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    // Closing flushes the buffered text to disk before the daemon opens the file.
    file.close();

    m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
    // Without forking, the daemon stays the process that m_daemon controls, so the destructor can
    // stop it. Descriptor 1 is its standard output, kept apart from the error text that is
    // reported below.
    m_daemon.start(daemon,
        { QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
            QStringLiteral("--config-file=") + configPath });
    if (!m_daemon.waitForStarted(10000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return false;
    }
    // The daemon prints its address once it listens.
    QByteArray out;
    // One limit of 20 s for the whole line, however many pieces it arrives in.
    const QDeadlineTimer deadline(20000);
    while (!out.contains('\n') && !deadline.hasExpired()) {
        // The deadline can pass between the loop's test and this call, so the wait is at least 1
        // ms.
        if (!m_daemon.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        out += m_daemon.readAllStandardOutput();
    }
    if (!out.contains('\n')) {
        m_error
            = QStringLiteral("dbus-daemon gave no address: ") + QString::fromLocal8Bit(m_daemon.readAllStandardError());
        return false;
    }
    // Only the first line is the address; the newline and whatever follows it are cut off.
    m_address = QString::fromUtf8(out.left(out.indexOf('\n')).trimmed());
    return true;
}

void PrivateBus::exportAsSessionBus() const { qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8()); }

QProcessEnvironment PrivateBus::environment() const
{
    // A copy: this process's own environment stays as it was.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    return env;
}
