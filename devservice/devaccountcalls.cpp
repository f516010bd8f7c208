/*
 * Answers the SOAP operations login and getDriveInfo with XML put together as text. install()
 * hands both functions to the router; each takes the caller's account and the model from its
 * DevCall, looks drives up by that account's user id and wraps the result with DevXml::envelope().
 */
#include "devservice/devaccountcalls.h"

#include "devservice/devrouter.h"
#include "devservice/devxml.h"

namespace {

QString element(const char* name, const QString& value)
{
    // Both values go in with one arg() call, so a "%1" inside the escaped value stays text; two
    // chained calls would replace it.
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), DevXml::escape(value));
}

// The account's properties and drives; the client reads the first "pmd:loginResponse" below the document element.
DevReply login(const DevCall& call)
{
    const DevModel::Account& a = call.account;
    QString drives;
    for (const DevModel::Drive& d : call.model.drives(a.userId))
        drives += DevXml::drive(d);
    const QString inner = QStringLiteral("<pmd:loginResponse>") + element("userid", a.userId)
        + element("username", a.userName) + element("firstname", a.firstName) + element("lastname", a.lastName)
        + element("email", a.email) + QStringLiteral("<drives>") + drives + QStringLiteral("</drives>")
        + QStringLiteral("<group id=\"17179869184\" name=\"users\"/></pmd:loginResponse>");
    return DevReply::soap(DevXml::envelope(inner));
}

// Callers name the drive by its id; a system name ("quilm") is accepted too.
DevReply driveInfo(const DevCall& call)
{
    // A missing drive element or attribute gives an empty id here, not an error.
    const QString id = call.operation.firstChildElement(QStringLiteral("drive")).attribute(QStringLiteral("id"));
    std::optional<DevModel::Drive> d = call.model.drive(call.account.userId, id);
    if (!d)
        return DevXml::error(404, QStringLiteral("Drive not found"));
    return DevReply::soap(DevXml::envelope(
        QStringLiteral("<getDriveInfoResponse>") + DevXml::drive(*d) + QStringLiteral("</getDriveInfoResponse>")));
}

} // namespace

void DevAccountCalls::install(DevRouter& router)
{
    router.soap(QStringLiteral("login"), login);
    router.soap(QStringLiteral("getDriveInfo"), driveInfo);
}
