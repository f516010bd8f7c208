#include "devservice/devsitecalls.h"

#include "devservice/devrouter.h"

void DevSiteCalls::install(DevRouter& router)
{
    router.rest(
        DevRequest::Alive, "GET", QStringLiteral("/v1/alive"), [](const DevCall&) { return DevReply(200, "OK"); },
        DevRouter::NoAuth);
}
