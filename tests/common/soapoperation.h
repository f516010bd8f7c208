#ifndef VELLUMO_TESTS_COMMON_SOAPOPERATION_H
#define VELLUMO_TESTS_COMMON_SOAPOPERATION_H

#include "devservice/devrequestlog.h"

#include <QString>

// The operation element of a logged SOAP request as the client wrote it, without the envelope around it.
inline QString soapOperation(const DevRequestLog::Record& record)
{
    const QString body = QString::fromUtf8(record.request.body);
    const QString open = QStringLiteral("<SOAP-ENV:Body>");
    const int start = body.indexOf(open);
    const int end = body.lastIndexOf(QStringLiteral("</SOAP-ENV:Body>"));
    return start < 0 || end < start ? QString() : body.mid(start + open.size(), end - start - open.size());
}

#endif // VELLUMO_TESTS_COMMON_SOAPOPERATION_H
