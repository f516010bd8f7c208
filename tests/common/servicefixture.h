#ifndef VELLUMO_TESTS_COMMON_SERVICEFIXTURE_H
#define VELLUMO_TESTS_COMMON_SERVICEFIXTURE_H

#include "devservice/devservice.h"
#include "service/vellumounthreaded.h"

#include <QList>
#include <QString>

#include <memory>

class VellumoRequest;

// A development service with one account and a web-service client set up as the application sets up its own:
// base address, web site, user name and HA1 digest. The service's authority is trusted process-wide.
class ServiceFixture {
public:
    static const QString userName; // as the application passes it: lower case, blanks simplified
    static const QString password;

    ServiceFixture();
    ~ServiceFixture();
    bool start();

    DevService& service() { return *m_service; }
    VellumoUnthreaded& client() { return *m_client; }
    QString userId() const { return m_userId; }
    QString rootId(const QString& sysname) const;
    QString ha1() const;

    // Logs the account in as the application does, which loads its profile (drives); false when no answer came.
    bool logIn();
    // Waits until the client has dispatched the request's reply (it leaves the client's lists then).
    bool dispatched(VellumoRequest* request, int timeoutMs = 20000);
    // The requests the service logged for this SOAP action or REST path pattern, challenges left out.
    QList<DevRequestLog::Record> answered(const DevMatch& match) const;

private:
    std::unique_ptr<DevService> m_service;
    std::unique_ptr<VellumoUnthreaded> m_client;
    QString m_userId;
};

#endif // VELLUMO_TESTS_COMMON_SERVICEFIXTURE_H
