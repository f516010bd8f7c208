#ifndef VELLUMO_DEVSERVICE_DEVREPLY_H
#define VELLUMO_DEVSERVICE_DEVREPLY_H

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>

#include <memory>

// One HTTP reply of the service: what a call answers, or what a test injects.
class DevReply {
public:
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray contentType = "text/plain";
    // When set, the body is read from this open file as it is sent, instead of `body`.
    std::shared_ptr<QFile> bodyFile;

    DevReply() = default;
    DevReply(int status, const QByteArray& body, const QByteArray& contentType = "text/plain")
        : status(status)
        , body(body)
        , contentType(contentType)
    {
    }

    DevReply& withHeader(const QByteArray& name, const QByteArray& value)
    {
        headers.append({ name, value });
        return *this;
    }

    static DevReply file(const std::shared_ptr<QFile>& file, const QByteArray& contentType)
    {
        DevReply r(200, QByteArray(), contentType);
        r.bodyFile = file;
        return r;
    }
    static DevReply xml(const QByteArray& body, int status = 200)
    {
        return DevReply(status, body, "application/xml; charset=utf-8");
    }
    static DevReply soap(const QByteArray& envelope, int status = 200)
    {
        return DevReply(status, envelope, "text/xml; charset=utf-8");
    }
};

#endif // VELLUMO_DEVSERVICE_DEVREPLY_H
