/*
 * Runs the development service as a console program until it is told to stop. The stop signals are
 * blocked first, then the options are read and checked together, the service is started, the
 * account added and the addresses printed. After that the main thread stays in the event loop
 * while a second thread waits for a signal and asks the loop to quit. The exit status is 2 for bad
 * options, 1 when the service does not start, and otherwise the loop's own result.
 */
#include "devservice/devservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <csignal>
#include <pthread.h>
#include <thread>

namespace {

// ok tells only whether the file could be opened. An empty file gives true and an empty password,
// which main then refuses if an account was asked for. Trimming removes the line break editors
// leave at the end, and also blanks at either end.
QString readPassword(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

} // namespace

int main(int argc, char* argv[])
{
    // SIGINT and SIGTERM are taken by one thread, so that the service stops cleanly (and flushes its data).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before any thread is started: new threads inherit this mask, and a single one
    // without it could receive the signal and let its default action end the process at once.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vellumo-devservice"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local development service for Vellumo Sync"));
    parser.addHelpOption();
    const QCommandLineOption apiPort(QStringLiteral("api-port"), QStringLiteral("HTTPS port of the API (0: any)."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption webPort(QStringLiteral("web-port"), QStringLiteral("HTTPS port of the web host (0: any)."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption alivePort(QStringLiteral("alive-port"),
        QStringLiteral("Plain HTTP port of the alive address (0: any)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption data(QStringLiteral("data"),
        QStringLiteral("Data folder (model, documents, certificates); without it everything stays in memory."),
        QStringLiteral("folder"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Account name."), QStringLiteral("name"));
    const QCommandLineOption password(QStringLiteral("password"),
        QStringLiteral("Account password (visible to other local users; prefer --password-file)."),
        QStringLiteral("password"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"),
        QStringLiteral("File whose first line is the account password."), QStringLiteral("file"));
    const QCommandLineOption realm(QStringLiteral("realm"), QStringLiteral("Realm setting of the HA1 digests."),
        QStringLiteral("text"), DevService::defaultRealm());
    const QCommandLineOption auth(QStringLiteral("auth"), QStringLiteral("HTTP authentication: digest or basic."),
        QStringLiteral("scheme"), QStringLiteral("digest"));
    parser.addOptions({ apiPort, webPort, alivePort, data, user, password, passwordFile, realm, auth });
    // Prints the help or an error about unknown options and ends the process itself in those
    // cases.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    DevService::Options options;
    bool ok = true;
    // Notes a mistake in ok instead of leaving, so one run reports every bad option. "70000" is a
    // number but above 65535; its cut-off value is never used, since main returns before the
    // start.
    auto port = [&](const QCommandLineOption& o) {
        bool good = false;
        const uint p = parser.value(o).toUInt(&good);
        if (!good || p > 65535) {
            err << "invalid port: " << parser.value(o) << "\n";
            ok = false;
        }
        return quint16(p);
    };
    options.apiPort = port(apiPort);
    options.webPort = port(webPort);
    options.alivePort = port(alivePort);
    options.dataFolder = parser.value(data);
    // A long-running service keeps only the recent requests (uploads would otherwise pile up in memory).
    options.requestLogLimit = 200;
    options.realm = parser.value(realm);
    // "digest" needs no assignment; it leaves the scheme that Options starts with.
    if (parser.value(auth) == QLatin1String("basic")) {
        options.authScheme = DevAuth::Basic;
    } else if (parser.value(auth) != QLatin1String("digest")) {
        err << "unknown authentication scheme: " << parser.value(auth) << "\n";
        ok = false;
    }
    QString secret = parser.value(password);
    // The file wins when both password options are given.
    if (parser.isSet(passwordFile)) {
        bool read = false;
        secret = readPassword(parser.value(passwordFile), &read);
        if (!read) {
            err << "cannot read the password file " << parser.value(passwordFile) << "\n";
            ok = false;
        }
    }
    // Without --user the password plays no part, so it may be empty.
    if (parser.isSet(user) && secret.isEmpty()) {
        err << "an account needs a password (--password-file or --password)\n";
        ok = false;
    }
    if (!ok)
        return 2;

    DevService service;
    if (!service.start(options)) {
        err << "vellumo-devservice: " << service.errorString() << "\n";
        return 1;
    }
    if (parser.isSet(user))
        service.addAccount(parser.value(user), secret);

    out << "base address: " << service.baseUrl().toString() << "\n";
    out << "web host: " << service.webUrl().toString() << "\n";
    out << "alive address: " << service.aliveUrl().toString() << "\n";
    out << "CA certificate: " << service.caCertificatePath() << "\n";
    if (parser.isSet(user))
        out << "account: " << DevModel::normalizedUserName(parser.value(user)) << "\n";
    // The event loop may now run for a long time; without the flush, a script reading these lines
    // through a pipe would not yet see the addresses, including ports picked for 0.
    out.flush();

    // sigwait collects the blocked signal as an ordinary return, so normal code may follow, unlike
    // in a signal handler. The quit is queued to the application's thread; if the signal comes
    // before exec, the queued call waits and ends the loop as soon as it runs.
    std::thread waiter([&stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    const int rc = app.exec();
    service.stop();
    // The waiter only ends with a signal; after a quit from elsewhere it is detached to the process end.
    waiter.detach();
    return rc;
}
