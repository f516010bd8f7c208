#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
    QCoreApplication::setApplicationName(QStringLiteral("Sync"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.11.9"));

    QTextStream out(stdout);
    out << QCoreApplication::organizationName() << ' ' << QCoreApplication::applicationName() << ' '
        << QCoreApplication::applicationVersion() << Qt::endl;
    return 0;
}
