#ifndef VELLUMO_APP_SERVICEADDRESSES_H
#define VELLUMO_APP_SERVICEADDRESSES_H

#include <QString>

// Where the service lives: the API base address, the public web site, the plain-HTTP alive address and the
// forum. The build fixes two sets (CMake cache entries); the development set points at the development service
// on fixed local ports. Tests build their own set from their in-process service.
class ServiceAddresses {
public:
    ServiceAddresses() = default;
    ServiceAddresses(const QString& base, const QString& web, const QString& alive, const QString& forum);

    static ServiceAddresses production();
    static ServiceAddresses development();
    // The command line's mode: "-test" and "-dev" run against the development service.
    static ServiceAddresses forMode(const QString& mode);

    QString base() const { return m_base; }
    QString web() const { return m_web; }
    QString alive() const { return m_alive; }
    QString forum() const { return m_forum; }

private:
    QString m_base;
    QString m_web;
    QString m_alive;
    QString m_forum;
};

#endif // VELLUMO_APP_SERVICEADDRESSES_H
