/*
 * Holds the two address sets fixed at build time and picks one of them by the command line's mode.
 * Each set has a single guard on its BASE macro, so a build that defines that macro itself must
 * define the set's other three as well, or the factories below do not compile.
 */
#include "app/serviceaddresses.h"

#ifndef VELLUMO_SERVICE_BASE
#define VELLUMO_SERVICE_BASE "https://api.vellumo.com/v1/"
#define VELLUMO_SERVICE_WEB "https://www.vellumo.com/"
#define VELLUMO_SERVICE_ALIVE "http://www.vellumo.com/v1/alive"
#define VELLUMO_SERVICE_FORUM "https://forum.vellumo.com/"
#endif
#ifndef VELLUMO_DEVSERVICE_BASE
#define VELLUMO_DEVSERVICE_BASE "https://127.0.0.1:47443/v1/"
#define VELLUMO_DEVSERVICE_WEB "https://127.0.0.1:47444/"
#define VELLUMO_DEVSERVICE_ALIVE "http://127.0.0.1:47480/v1/alive"
#define VELLUMO_DEVSERVICE_FORUM "https://127.0.0.1:47444/forum/"
#endif

ServiceAddresses::ServiceAddresses(const QString& base, const QString& web, const QString& alive, const QString& forum)
    : m_base(base)
    , m_web(web)
    , m_alive(alive)
    , m_forum(forum)
{
}

ServiceAddresses ServiceAddresses::production()
{
    return ServiceAddresses(QStringLiteral(VELLUMO_SERVICE_BASE), QStringLiteral(VELLUMO_SERVICE_WEB),
        QStringLiteral(VELLUMO_SERVICE_ALIVE), QStringLiteral(VELLUMO_SERVICE_FORUM));
}

ServiceAddresses ServiceAddresses::development()
{
    return ServiceAddresses(QStringLiteral(VELLUMO_DEVSERVICE_BASE), QStringLiteral(VELLUMO_DEVSERVICE_WEB),
        QStringLiteral(VELLUMO_DEVSERVICE_ALIVE), QStringLiteral(VELLUMO_DEVSERVICE_FORUM));
}

// Compares the whole word, case included: "-test" and "-dev" give the development set, while an
// empty mode, "-Test" or "-host" falls through to production.
ServiceAddresses ServiceAddresses::forMode(const QString& mode)
{
    if (mode == QLatin1String("-test") || mode == QLatin1String("-dev"))
        return development();
    return production();
}
