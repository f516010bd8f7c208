/*
 * Keeps the registered routes and finds the one that answers a request: SOAP calls by action,
 * others by server, method and path. The first match in order of registration wins, and fallbacks
 * are tried after the ordinary routes. Lookup returns a pointer into these lists, so registration
 * must be finished before lookups begin.
 */
#include "devservice/devrouter.h"

const QString DevRouter::apiBasePath = QStringLiteral("/v1/");

void DevRouter::soap(const QString& action, Handler handler)
{
    Route r;
    r.action = action;
    r.method = "POST";
    r.handler = std::move(handler);
    m_routes.append(r);
}

void DevRouter::rest(
    DevRequest::Server server, const QByteArray& method, const QString& pathPattern, Handler handler, Auth auth)
{
    Route r;
    r.server = server;
    r.method = method;
    // Anchoring makes the pattern cover the whole path: "/v1/ports/([0-9]+)" takes "/v1/ports/7"
    // but not "/v1/ports/7/x".
    r.path = QRegularExpression(QRegularExpression::anchoredPattern(pathPattern));
    r.auth = auth;
    r.handler = std::move(handler);
    m_routes.append(r);
}

void DevRouter::fallback(
    DevRequest::Server server, const QByteArray& method, const QString& pathPattern, Handler handler, Auth auth)
{
    rest(server, method, pathPattern, std::move(handler), auth);
    // rest() has just put the route last in m_routes, so it is moved from there.
    m_fallbacks.append(m_routes.takeLast());
}

bool DevRouter::isSoap(const DevRequest& request) const
{
    // The base path also counts without its last slash, "/v1" as well as "/v1/".
    return request.server == DevRequest::Api && request.method == "POST" && request.hasHeader("soapaction")
        && (request.path == apiBasePath || request.path + QLatin1Char('/') == apiBasePath);
}

const DevRouter::Route* DevRouter::find(const DevRequest& request, QStringList* captures) const
{
    if (isSoap(request)) {
        const QString action = QString::fromUtf8(request.soapAction());
        for (const Route& r : m_routes) {
            if (!r.action.isEmpty() && r.action == action)
                return &r;
        }
        // An unknown action does not fall through to the path routes.
        return nullptr;
    }
    for (const QList<Route>* routes : { &m_routes, &m_fallbacks }) {
        for (const Route& r : *routes) {
            // SOAP routes are skipped because their path was never set, and an empty expression
            // matches every path.
            if (!r.action.isEmpty() || r.server != request.server || r.method != request.method)
                continue;
            const QRegularExpressionMatch m = r.path.match(request.path);
            if (m.hasMatch()) {
                if (captures)
                    *captures = m.capturedTexts().mid(1);
                return &r;
            }
        }
    }
    return nullptr;
}
