#include "devservice/devsitecalls.h"

#include "devservice/devrouter.h"

#include <QCryptographicHash>
#include <QUuid>

namespace {

// A one-time sign-in for the web pages of the logged-in account: a 6-byte header, the 32-character token, 8
// check characters and a terminating zero byte. The client keeps the token and drops the check characters.
DevReply userAuth(const DevCall& call)
{
    const QByteArray seed = call.account.userId.toUtf8() + ':' + QUuid::createUuid().toByteArray();
    const QByteArray digest = QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex();
    QByteArray body = QByteArrayLiteral("UA0040") + digest.left(40);
    body.append('\0');
    return DevReply(200, body, "application/octet-stream");
}

}

void DevSiteCalls::install(DevRouter& router)
{
    router.rest(
        DevRequest::Alive, "GET", QStringLiteral("/v1/alive"), [](const DevCall&) { return DevReply(200, "OK"); },
        DevRouter::NoAuth);
    router.rest(DevRequest::Api, "GET", DevRouter::apiBasePath + QStringLiteral("userauth"), userAuth);
}
