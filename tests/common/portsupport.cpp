/*
 * Makes service replies by hand, so that a profile or a poll answer can be had without a network
 * request.
 */
#include "tests/common/portsupport.h"

#include "core/cloudprofile.h"
#include "devservice/devservice.h"
#include "devservice/devxml.h"

namespace portsupport {

void loadProfile(DevService& service, const QString& userId)
{
    QString drives;
    for (const DevModel::Drive& d : service.model().drives(userId))
        drives += DevXml::drive(d);
    QByteArray reply = (QStringLiteral("<r><pmd:loginResponse><userid>") + userId + QStringLiteral("</userid><drives>")
        + drives + QStringLiteral("</drives></pmd:loginResponse></r>"))
                           .toUtf8();
    CloudProfile* profile = CloudProfile::getInstance();
    // Cleared first, so that the parse starts from an emptied profile.
    profile->clear();
    profile->parseLoginResponse(&reply);
}

QByteArray answer(const QByteArray& messages)
{
    // The messages go between single quotes unescaped, so they must not contain one themselves.
    return "COM_XMLFS.handleServerMessage('" + messages
        + "', 200, 'application/xml; charset=UTF-8');COM_XMLFS.handleServerMessage('', 204, '');";
}

}
