#ifndef VELLUMO_DEVSERVICE_DEVXML_H
#define VELLUMO_DEVSERVICE_DEVXML_H

#include "devservice/devmodel.h"
#include "devservice/devreply.h"

#include <QByteArray>
#include <QDateTime>
#include <QDomElement>
#include <QString>

// The XML of the service's replies: names and shapes exactly as the client reads them.
class DevXml {
public:
    static QString escape(const QString& text);
    static QString time(const QDateTime& t); // "yyyy-MM-ddTHH:mm:ssZ", UTC
    // A client time as an upload sent it ("yyyy-MM-dd hh:mm:ss", local) in the reply form, digits unchanged.
    static QString clientTime(const QString& sent);
    static QString namespaces(); // declarations of every prefix the replies use

    // A SOAP 1.1 envelope around the operation's reply; nothing before the body, so the first-child walk works.
    static QByteArray envelope(const QString& inner);
    // The same around an operation's reply given as its UTF-8 opening, body and closing, for a long one: a
    // listing page is written once as bytes rather than copied whole through several strings.
    static QByteArray envelope(const QString& open, const QByteArray& utf8Body, const QString& close);
    // False when elements nest deeper than maxDepth. Read as a stream, so any depth is safe to check.
    static bool nestedWithin(const QByteArray& xml, int maxDepth);
    // The operation element of a SOAP request body (or the document element when there is no envelope).
    static QDomElement operation(const QDomDocument& doc);

    static DevReply error(int status, const QString& description, int number = -1, int code = -1);

    static QString drive(const DevModel::Drive& d);
    static QString folderAttributes(const DevModel::Folder& f);
    static QString entry(const DevModel::Document& d, const QString& baseUrl);
};

#endif // VELLUMO_DEVSERVICE_DEVXML_H
