#ifndef VELLUMO_DEVSERVICE_DEVROUTER_H
#define VELLUMO_DEVSERVICE_DEVROUTER_H

#include "devservice/devcall.h"
#include "devservice/devreply.h"
#include "devservice/devrequest.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <functional>

// Finds the call for a request: SOAP by the "soapaction" header of a POST to the API base path, REST by
// server, method and a pattern on the percent-decoded path. Each group of calls registers itself here.
class DevRouter {
public:
    using Handler = std::function<DevReply(const DevCall&)>;
    enum Auth { HttpAuth, NoAuth, TokenAuth };

    struct Route {
        DevRequest::Server server = DevRequest::Api;
        QString action; // SOAP action; empty for REST
        QByteArray method;
        QRegularExpression path;
        Auth auth = HttpAuth;
        Handler handler;
    };

    static const QString apiBasePath; // "/v1/"

    void soap(const QString& action, Handler handler);
    void rest(DevRequest::Server server, const QByteArray& method, const QString& pathPattern, Handler handler,
        Auth auth = HttpAuth);

    // A REST route looked at only when no other route matches, however late that one was added: a pattern as
    // wide as a web page's "/USER/SHARE" must not hide the exact addresses.
    void fallback(DevRequest::Server server, const QByteArray& method, const QString& pathPattern, Handler handler,
        Auth auth = HttpAuth);

    bool isSoap(const DevRequest& request) const;
    // The route for the request, or null. Fills the captures of a REST pattern.
    const Route* find(const DevRequest& request, QStringList* captures) const;

private:
    QList<Route> m_routes;
    QList<Route> m_fallbacks;
};

#endif // VELLUMO_DEVSERVICE_DEVROUTER_H
