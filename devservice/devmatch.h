#ifndef VELLUMO_DEVSERVICE_DEVMATCH_H
#define VELLUMO_DEVSERVICE_DEVMATCH_H

#include "devservice/devrequest.h"

#include <QRegularExpression>
#include <QString>

// Which requests a fault applies to: a SOAP action, or a REST method and path pattern ("*" matches any run of
// characters, "/" included). Paths are the percent-decoded paths as received, e.g. "/v1/folders/*".
class DevMatch {
public:
    QString action; // SOAP action (the "soapaction" header); empty: any
    QString method; // empty: any
    QString path; // wildcard pattern; empty: any

    static DevMatch any() { return DevMatch(); }
    static DevMatch soap(const QString& action)
    {
        DevMatch m;
        m.action = action;
        m.method = QStringLiteral("POST");
        return m;
    }
    static DevMatch rest(const QString& method, const QString& path)
    {
        DevMatch m;
        m.method = method;
        m.path = path;
        return m;
    }

    bool matches(const DevRequest& request) const
    {
        if (!action.isEmpty() && QString::fromUtf8(request.soapAction()) != action)
            return false;
        if (!method.isEmpty() && QString::fromLatin1(request.method).compare(method, Qt::CaseInsensitive) != 0)
            return false;
        if (!path.isEmpty()) {
            QString re = QRegularExpression::escape(path);
            re.replace(QStringLiteral("\\*"), QStringLiteral(".*"));
            if (!QRegularExpression(QRegularExpression::anchoredPattern(re)).match(request.path).hasMatch())
                return false;
        }
        return true;
    }
};

#endif // VELLUMO_DEVSERVICE_DEVMATCH_H
