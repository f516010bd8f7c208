#ifndef VELLUMO_DEVSERVICE_DEVREQUEST_H
#define VELLUMO_DEVSERVICE_DEVREQUEST_H

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One HTTP request as the service received it, independent of the HTTP library.
class DevRequest {
public:
    enum Server { Api, Web, Alive };

    Server server = Api;
    QByteArray method;
    QString path; // percent-decoded
    QByteArray target; // request target as sent (path and query, still encoded)
    QByteArray query; // as sent, without "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const
    {
        for (const auto& h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return QByteArray();
    }
    bool hasHeader(const QByteArray& name) const
    {
        for (const auto& h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
    QByteArray soapAction() const { return method == "POST" ? header("soapaction") : QByteArray(); }

    static QString serverName(Server s)
    {
        switch (s) {
        case Api:
            return QStringLiteral("api");
        case Web:
            return QStringLiteral("web");
        case Alive:
            return QStringLiteral("alive");
        }
        return QString();
    }
};

#endif // VELLUMO_DEVSERVICE_DEVREQUEST_H
