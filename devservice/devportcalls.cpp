#include "devservice/devportcalls.h"

#include "devservice/devportmessages.h"
#include "devservice/devrouter.h"
#include "devservice/devxml.h"

namespace {

const QString portsPath = QStringLiteral("ports/");

// The port listens to the drives named by its "driveListener" elements, each one of the caller's own.
DevReply createPorts(const DevCall& call)
{
    QStringList driveIds;
    for (QDomElement l = call.operation.firstChildElement(QStringLiteral("driveListener")); !l.isNull();
         l = l.nextSiblingElement(QStringLiteral("driveListener"))) {
        const QString id = l.firstChildElement(QStringLiteral("drive")).attribute(QStringLiteral("id"));
        std::optional<DevModel::Drive> d = call.model.drive(call.account.userId, id);
        if (id.isEmpty() || !d || d->id != id)
            return DevXml::error(404, QStringLiteral("Drive not found"));
        driveIds << id;
    }
    const DevModel::Port port = call.model.createPort(call.account.userId, driveIds, DevRouter::apiBasePath + portsPath,
        QString::fromUtf8(call.request.header("X-Client-Id")));
    const QString uri = call.baseUrl + portsPath + port.id;
    return DevReply::soap(DevXml::envelope(QStringLiteral("<createPortsResponse><portURI>") + DevXml::escape(uri)
        + QStringLiteral("</portURI></createPortsResponse>")));
}

// A port the service does not know (or not the caller's) is answered with the port error, which makes the client
// create a new one.
DevReply poll(const DevCall& call)
{
    const QString id = call.captures.value(0);
    std::optional<DevModel::Port> port = call.model.portByPath(call.request.path);
    std::optional<QStringList> messages;
    if (port && port->userId == call.account.userId)
        messages = call.model.waitPortMessages(id, call.model.portIdleMs());
    if (!messages)
        messages = QStringList { DevPortMessages::error() };
    return DevReply(200, DevPortMessages::answer(*messages), "text/javascript; charset=utf-8");
}

} // namespace

void DevPortCalls::install(DevRouter& router)
{
    router.soap(QStringLiteral("createPorts"), createPorts);
    router.rest(DevRequest::Api, "GET", DevRouter::apiBasePath + portsPath + QStringLiteral("([0-9]+)"), poll);
}
