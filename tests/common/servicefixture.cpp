/*
 * Brings up an in-process development service with one account and points a client at it. start()
 * has to succeed before the other methods are used, because it creates the client and the account
 * id they rely on. logIn() sends the login request and hands it to dispatched(), which runs the
 * event loop until the client lets go of it.
 */
#include "tests/common/servicefixture.h"

#include "core/utility.h"
#include "service/vellumorequest.h"

#include <QElapsedTimer>
#include <QTest>

const QString ServiceFixture::userName = QStringLiteral("ada lovelace");
const QString ServiceFixture::password = QStringLiteral("analytical&engine");

ServiceFixture::ServiceFixture()
    : m_service(std::make_unique<DevService>())
{
}

ServiceFixture::~ServiceFixture()
{
    // The client goes while the service it talks to still exists.
    m_client.reset();
    m_service.reset();
}

bool ServiceFixture::start()
{
    if (!m_service->start())
        return false;
    m_service->trustInProcess();
    // The account is registered with capitals and two blanks, while the client logs in as "ada
    // lovelace".
    m_userId = m_service->addAccount(QStringLiteral("Ada  Lovelace"), password);
    m_client = std::make_unique<VellumoUnthreaded>();
    m_client->setHost(m_service->baseUrl().toString());
    m_client->setWebAddress(m_service->webUrl().toString());
    m_client->setUserAgent(QStringLiteral("Vellumo Sync 1.11.9 MAC"));
    m_client->setUser(userName, ha1());
    m_client->setUserId(m_userId);
    return true;
}

QString ServiceFixture::rootId(const QString& sysname) const
{
    return m_service->model().drive(m_userId, sysname)->rootFolderId;
}

QString ServiceFixture::ha1() const { return Utility::createHA1(userName, password); }

bool ServiceFixture::logIn()
{
    std::unique_ptr<VellumoRequest> request(m_client->login(userName, ha1(), QString()));
    return dispatched(request.get());
}

bool ServiceFixture::dispatched(VellumoRequest* request, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Just the pointer value is compared, so the request is not touched here; one that is in
    // neither list counts as dispatched at once.
    while (m_client->getRequests().contains(request) || m_client->getPortRequests().contains(request)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(1);
    }
    return true;
}

QList<DevRequestLog::Record> ServiceFixture::answered(const DevMatch& match) const
{
    QList<DevRequestLog::Record> out;
    for (const DevRequestLog::Record& r : m_service->requests(match)) {
        // Status 401 is the authentication challenge; a call that was challenged and then repeated
        // with credentials counts once.
        if (r.status != 401)
            out << r;
    }
    return out;
}
