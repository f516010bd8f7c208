#include "app/logging.h"
#include "app/platform/macobjc.h"
#include "app/serviceaddresses.h"
#include "app/startup.h"
#include "app/syncapp.h"
#include "app/syncmanager.h"
#include "core/utility.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLocale>
#include <QPalette>
#include <QSettings>
#include <QSslSocket>
#include <QTextStream>
#include <QTranslator>

namespace {

void setIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("vellumo.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Sync"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.11.9"));
}

QStringList argumentsAfterProgram(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}

int main(int argc, char* argv[])
{
    const QStringList arguments = argumentsAfterProgram(argc, argv);
    const QString mode = arguments.value(0);
    if (mode == QLatin1String("--version")) {
        // Answered without a display: packaging and scripts ask this on machines that have none.
        QCoreApplication app(argc, argv);
        setIdentity();
        QTextStream(stdout) << QCoreApplication::organizationName() << ' ' << QCoreApplication::applicationName() << ' '
                            << QCoreApplication::applicationVersion() << Qt::endl;
        return 0;
    }

    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    SyncApp app(argc, argv, QStringLiteral(VELLUMO_INSTANCE_KEY));
    // The executable's own folder, whatever the install path and its encoding.
    const QString appFolder = QCoreApplication::applicationDirPath();

    QPalette palette = QApplication::palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setBrush(group, QPalette::WindowText, QBrush(Qt::black, Qt::SolidPattern));
        palette.setBrush(group, QPalette::Text, QBrush(Qt::black, Qt::SolidPattern));
    }
    QApplication::setPalette(palette);
    setIdentity();

    auto* updates = new macObjC;
    QApplication::setQuitOnLastWindowClosed(false);
    Utility::initializeLanguages();

    auto* translator = new QTranslator;
    QSettings settings;
    const StartupValues values = Startup::parseCommandLine(
        arguments, ServiceAddresses::production().base(), ServiceAddresses::development().base());
    const QString language = Startup::prepareSettings(settings, values.debug, QLocale::system().name());

    qInstallMessageHandler(myMessageOutput);
    qWarning().noquote() << Startup::systemLine();
    qWarning().noquote() << "Vellumo Sync - Version: " + QCoreApplication::applicationVersion();
    for (const QString& warning : values.warnings)
        qWarning().noquote() << warning;
    // Once the handler is in place: what the check says is a debug line, for the terminal only under "-debug".
    updates->checkAppVersion(ServiceAddresses::forMode(mode).web() + QStringLiteral("updates/appcast.xml"));

    translator->load(language, appFolder + QStringLiteral("/locale"));
    QCoreApplication::installTranslator(translator);

    // Plain HTTP is never a fallback: without TLS the client simply cannot reach the service.
    if (!QSslSocket::supportsSsl())
        qWarning() << "SSL WASNT SUPPORTED";
    // Before any client exists, so SOAP, REST, ports and transfers all trust the same authorities.
    Startup::trustApplicationCa(appFolder);

    if (values.showVellumoFolder)
        return Startup::showVellumoFolder();

    SyncManager::setServiceAddresses(ServiceAddresses::forMode(values.mode));
    auto* window = new SyncManager(Startup::startFlag(values), values.baseAddress, translator, language, appFolder,
        values.autoPlay, values.addFolderList, values.uploadNowList, values.sharePaths, values.reserved, nullptr);
    const int code = QCoreApplication::exec();
    delete window;
    return code;
}
