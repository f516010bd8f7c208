/*
 * Sends requests to the development service through Qt's network stack and hands each reply to the
 * caller as the owner. The sends return at once, so a caller passes the reply to finish() before
 * it reads status() or the body.
 */
#ifndef VELLUMO_TESTS_DEVSERVICE_SERVICECLIENT_H
#define VELLUMO_TESTS_DEVSERVICE_SERVICECLIENT_H

#include "devservice/devservice.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

#include <memory>

// A client as the application makes one: it answers every challenge with the user name and the HA1 digest and
// keeps its connections alive between calls.
class ServiceClient {
public:
    ServiceClient(DevService& service, const QString& user, const QString& ha1)
        : m_service(service)
    {
        // The lambda keeps its own copies of both strings, and the connection ends with m_nam,
        // which sends the signal.
        QObject::connect(
            &m_nam, &QNetworkAccessManager::authenticationRequired, [user, ha1](QNetworkReply*, QAuthenticator* auth) {
                auth->setUser(user);
                auth->setPassword(ha1);
            });
    }

    QNetworkRequest request(const QString& path) const
    {
        QNetworkRequest r(m_service.baseUrl().resolved(QUrl(path)));
        r.setSslConfiguration(m_service.sslConfiguration());
        return r;
    }

    std::unique_ptr<QNetworkReply> get(const QString& path)
    {
        return std::unique_ptr<QNetworkReply>(m_nam.get(request(path)));
    }

    std::unique_ptr<QNetworkReply> soap(const QString& action, const QByteArray& body)
    {
        // No path is added here: the call is posted to the base URL and told apart by its
        // soapaction header.
        QNetworkRequest r = request(QString());
        r.setRawHeader("soapaction", action.toUtf8());
        r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
        return std::unique_ptr<QNetworkReply>(m_nam.post(r, body));
    }

    QNetworkAccessManager& nam() { return m_nam; }

    static bool finish(QNetworkReply* reply, int timeoutMs = 20000)
    {
        if (reply->isFinished())
            return true;
        // A reply that finished earlier emits nothing more, so the spy would wait out the whole
        // timeout.
        QSignalSpy spy(reply, &QNetworkReply::finished);
        return spy.wait(timeoutMs);
    }
    static int status(QNetworkReply* reply)
    {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

private:
    // Held by reference, so the service must outlive the client.
    DevService& m_service;
    QNetworkAccessManager m_nam;
};

#endif // VELLUMO_TESTS_DEVSERVICE_SERVICECLIENT_H
