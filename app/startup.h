#ifndef VELLUMO_APP_STARTUP_H
#define VELLUMO_APP_STARTUP_H

#include <QString>
#include <QStringList>

class QSettings;

// What the command line asks of a start: one mode (the first argument) and its values (every later argument).
struct StartupValues {
    QString mode;
    // Where the window's client talks to; always an "https://" address.
    QString baseAddress;
    bool debug = false;
    // "-m": the login-window check is skipped and the start flag is false.
    bool skipLaunchCheck = false;
    bool showVellumoFolder = false;
    // "--version": print the identity and end, without a window.
    bool printVersion = false;
    QString autoPlay;
    QString addFolderList;
    QString uploadNowList;
    QString sharePaths;
    QString reserved;
    // Values that were refused, for the log.
    QStringList warnings;
};

namespace Startup {

// The modes' values from the arguments after the program's name. defaultBase is the build's API address,
// developmentBase the one "-test" and "-dev" choose.
StartupValues parseCommandLine(
    const QStringList& arguments, const QString& defaultBase, const QString& developmentBase);

// "language" is written only when absent (the system locale's name then), "debug" at every start; answers the
// language code to load.
QString prepareSettings(QSettings& settings, bool debug, const QString& systemLocale);

// The start flag handed to the window: false under "-m", otherwise whether the user started the program.
bool startFlag(const StartupValues& values);

// The first line a run logs: the system the program runs on, as it names itself, and its version.
QString systemLine();

// There is no login window that starts programs here: always false, and no process is started to find out.
bool wasLaunchedByLogin();

// Opens the local root folder ("Vellumo" in the home folder, else in the documents folder) in the file
// browser; 0 in every case, as the process ends right after.
int showVellumoFolder();

// Adds "certs/devs-cert.pem" of the application folder, when it holds a readable certificate, to the CA list
// of the process's default TLS configuration, so every connection made afterwards trusts it besides the system
// authorities. True when it was added.
bool trustApplicationCa(const QString& appFolder);

}

#endif // VELLUMO_APP_STARTUP_H
