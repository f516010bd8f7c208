// Plain GETs of absolute addresses: configuration documents, the service alert and the generic GET.
#include "service/vellumounthreaded.h"

#include "service/vellumorequest.h"

#include <QDebug>

// Sends GETs to addresses given in full and turns the answers into signals. The usual way is
// through plainGet, which starts the transfer and registers it under an action name with the user
// data its reply handler will read. Configuration requests carry three fields there, and the
// handlers split them with 0 and 2, so the first may hold bars. A "sendPortURI" request is the
// exception: it gets its error handler and host directly and is kept in m_portRequests.
VellumoRequest* VellumoUnthreaded::plainGet(const QString& action, const QString& url, const QString& userData)
{
    return registerRequest(action, doGet(url, QString()), userData);
}

VellumoRequest* VellumoUnthreaded::getConfig(
    const QString& action, const QString& url, const QString& first, const QString& second, const QString& third)
{
    return plainGet(action, url, QStringList { first, second, third }.join(QLatin1Char('|')));
}

VellumoRequest* VellumoUnthreaded::getRequest(const QString& action, const QString& url, const QString& text)
{
    if (action == QLatin1String("sendPortURI")) {
        QNetworkReply* reply = doGet(url, QString());
        connect(reply, &QNetworkReply::errorOccurred, this, &VellumoUnthreaded::slotError);
        auto* request = new VellumoRequest(action, reply, nullptr);
        request->setReqHost(m_host);
        m_portRequests.append(request);
        return request;
    }
    // Two more fields, so that the reply handlers always find three.
    return plainGet(action, url, text + QStringLiteral("|false|false"));
}

VellumoRequest* VellumoUnthreaded::getRequest(const QString& url)
{
    return plainGet(QStringLiteral("GET"), url, QString());
}

VellumoRequest* VellumoUnthreaded::checkDeviceXmlForTaken(const QString& url)
{
    return plainGet(QStringLiteral("checkDeviceTaken"), url, QString());
}

VellumoRequest* VellumoUnthreaded::popServiceMessage(const QString& url)
{
    return plainGet(QStringLiteral("POPMESSAGE"), url, QString());
}

void VellumoUnthreaded::handleAllConfigXmlReceived(QNetworkReply* reply, VellumoRequest* request)
{
    const QByteArray body = reply->readAll();
    const QStringList f = splitUserData(request->getUserDataString(), 0, 2);
    // A "false" in either of the last two fields means the document is only delivered, as with the
    // "x|false|false" that getRequest builds. checkConfigForRemove needs both to be something
    // else, such as "x|true|true".
    if (f.at(1) == QLatin1String("false") || f.at(2) == QLatin1String("false"))
        emit getAllConfigXmlRequestLoaded(body, f.at(0), f.at(1));
    else
        emit checkConfigForRemove(body, f.at(0), f.at(1), f.at(2));
}

void VellumoUnthreaded::handleConfigXmlReceived(QNetworkReply* reply, VellumoRequest* request)
{
    const QByteArray body = reply->readAll();
    emit getConfigXmlRequestLoaded(body, splitUserData(request->getUserDataString(), 0, 2).at(0));
}

void VellumoUnthreaded::handlePopMessageReceived(QNetworkReply* reply)
{
    QByteArray body = reply->readAll();
    // Only the text before the first zero byte counts. Line break tags are then removed with
    // nothing put in their place.
    const int nul = body.indexOf('\0');
    if (nul >= 0)
        body.truncate(nul);
    QString message = QString::fromUtf8(body);
    message.remove(QStringLiteral("<br/>"));
    emit popServiceMessageRecieved(message);
}
