/*
 * Turns the arguments into StartupValues, brings the stored settings in line with a start, and
 * offers steps around the window such as opening the local folder or adding a certificate
 * authority. The functions keep no state of their own; what outlasts a call lies in the QSettings
 * passed in and in Qt's process-wide TLS default.
 */
#include "app/startup.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>

namespace Startup {

StartupValues parseCommandLine(const QStringList& arguments, const QString& defaultBase, const QString& developmentBase)
{
    StartupValues values;
    values.baseAddress = defaultBase;
    if (arguments.isEmpty())
        return values;
    // Only the first argument can be a mode: "-m -debug" sets skipLaunchCheck and leaves debug
    // false. An unknown mode is kept in values.mode and changes nothing else.
    const QString mode = arguments.first();
    const QStringList rest = arguments.mid(1);
    values.mode = mode;
    const QString separator = QStringLiteral("::");
    if (mode == QLatin1String("-debug")) {
        values.debug = true;
    } else if (mode == QLatin1String("-m")) {
        values.skipLaunchCheck = true;
    } else if (mode == QLatin1String("-test") || mode == QLatin1String("-dev")) {
        values.baseAddress = developmentBase;
    } else if (mode == QLatin1String("-host")) {
        // Credentials travel with every request, so a host reached without TLS is never taken.
        for (const QString& host : rest) {
            if (host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) && QUrl(host).isValid()
                && !QUrl(host).host().isEmpty())
                values.baseAddress = host;
            else
                values.warnings << QStringLiteral("-host %1 refused: only https:// addresses are used").arg(host);
        }
    } else if (mode == QLatin1String("-UploadNow")) {
        // "-UploadNow /a /b" gives "/a::/b"; without values the list is an empty string.
        values.uploadNowList = rest.join(separator);
    } else if (mode == QLatin1String("-AddFolder")) {
        values.addFolderList = rest.join(separator);
    } else if (mode == QLatin1String("-SharePaths")) {
        values.sharePaths = rest.join(separator);
    } else if (mode == QLatin1String("-autoplay")) {
        // last() must not be called on an empty list, so "-autoplay" alone leaves autoPlay unset.
        if (!rest.isEmpty())
            values.autoPlay = rest.last();
    } else if (mode == QLatin1String("-showVellumoFolder")) {
        values.showVellumoFolder = true;
    } else if (mode == QLatin1String("--version")) {
        values.printVersion = true;
    }
    return values;
}

QString prepareSettings(QSettings& settings, bool debug, const QString& systemLocale)
{
    QString language = settings.value(QStringLiteral("language")).toString();
    // A stored value that is empty but not null still counts as present and is kept.
    if (!settings.contains(QStringLiteral("language")) || language.isNull()) {
        language = systemLocale;
        settings.setValue(QStringLiteral("language"), language);
    }
    // Written at every start, so a "-debug" run does not leave debugging on for the next one.
    settings.setValue(QStringLiteral("debug"), QStringLiteral("false"));
    if (debug)
        settings.setValue(QStringLiteral("debug"), QStringLiteral("true"));
    settings.sync();
    return language;
}

// Under "-m" the login check is not even called.
bool startFlag(const StartupValues& values) { return values.skipLaunchCheck ? false : !wasLaunchedByLogin(); }

QString systemLine()
{
#if defined(Q_OS_LINUX)
    const QString system = QStringLiteral("Linux");
#elif defined(Q_OS_MACOS)
    const QString system = QStringLiteral("Mac");
#else
    const QString system = QSysInfo::kernelType();
#endif
    // One arg() call with all three strings replaces the markers in a single pass, so a "%1"
    // inside a system name is not taken for a marker.
    return QStringLiteral("OS: %1, Version: %2 %3")
        .arg(system, QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
}

bool wasLaunchedByLogin() { return false; }

int showVellumoFolder()
{
    QString folder = QDir::toNativeSeparators(QDir::homePath() + QDir::separator() + QStringLiteral("Vellumo"));
    if (!QDir(folder).exists()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        folder = QDir::toNativeSeparators(documents + QDir::separator() + QStringLiteral("Vellumo"));
        // An empty documents path is refused by itself, as it would otherwise become "/Vellumo" at
        // the root of the file system.
        if (documents.isEmpty() || !QDir(folder).exists()) {
            qDebug() << "ERROR: the user doesnt have a document location or home folder!";
            return 0;
        }
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    return 0;
}

bool trustApplicationCa(const QString& appFolder)
{
    const QString path = appFolder + QStringLiteral("/certs/devs-cert.pem");
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QList<QSslCertificate> certificates = QSslCertificate::fromDevice(&file, QSsl::Pem);
    QList<QSslCertificate> usable;
    for (const QSslCertificate& certificate : certificates) {
        if (!certificate.isNull() && !certificate.isBlacklisted())
            usable << certificate;
    }
    if (usable.isEmpty())
        return false;
    // Added beside the system's authorities, never in their place; certificate checks stay on everywhere.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> cas = tls.caCertificates();
    for (const QSslCertificate& certificate : usable) {
        // An authority already in the list is not added twice; the function still returns true
        // then.
        if (!cas.contains(certificate))
            cas << certificate;
    }
    tls.setCaCertificates(cas);
    // defaultConfiguration() handed out a copy, so the longer list takes effect only once it is
    // set back.
    QSslConfiguration::setDefaultConfiguration(tls);
    qWarning() << "Trusting the extra certificate authority in" << path;
    return true;
}

}
