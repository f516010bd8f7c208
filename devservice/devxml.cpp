#include "devservice/devxml.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

QString DevXml::escape(const QString& text)
{
    QString r;
    r.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            r += QLatin1String("&amp;");
            break;
        case '<':
            r += QLatin1String("&lt;");
            break;
        case '>':
            r += QLatin1String("&gt;");
            break;
        case '"':
            r += QLatin1String("&quot;");
            break;
        case '\'':
            r += QLatin1String("&apos;");
            break;
        default:
            r += c;
        }
    }
    return r;
}

QString DevXml::time(const QDateTime& t)
{
    return t.isValid() ? t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")) : QString();
}

QString DevXml::clientTime(const QString& sent)
{
    // Uploads carry "yyyy-MM-dd hh:mm:ss"; replies give every date as "yyyy-MM-ddTHH:mm:ssZ", same clock digits.
    static const QRegularExpression headerForm(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) (\\d{2}:\\d{2}:\\d{2})$"));
    const QRegularExpressionMatch m = headerForm.match(sent);
    return m.hasMatch() ? m.captured(1) + QLatin1Char('T') + m.captured(2) + QLatin1Char('Z') : sent;
}

QString DevXml::namespaces()
{
    return QStringLiteral(" xmlns:fs=\"urn:vellumo:fs\" xmlns:pmd=\"urn:vellumo:pmd\""
                          " xmlns:atom=\"http://www.w3.org/2005/Atom\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                          " xmlns:os=\"http://a9.com/-/spec/opensearch/1.1/\"");
}

QByteArray DevXml::envelope(const QString& inner)
{
    return (QStringLiteral("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"")
        + namespaces() + QStringLiteral("><SOAP-ENV:Body>") + inner
        + QStringLiteral("</SOAP-ENV:Body></SOAP-ENV:Envelope>"))
        .toUtf8();
}

bool DevXml::nestedWithin(const QByteArray& xml, int maxDepth)
{
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > maxDepth)
            return false;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return true;
}

QDomElement DevXml::operation(const QDomDocument& doc)
{
    const QDomElement root = doc.documentElement();
    if (!root.tagName().endsWith(QLatin1String("Envelope")))
        return root;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("Body") || e.tagName().endsWith(QLatin1String(":Body")))
            return e.firstChildElement();
    }
    return QDomElement();
}

DevReply DevXml::error(int status, const QString& description, int number, int code)
{
    QString body = QStringLiteral("<response><error code=\"%1\"").arg(code < 0 ? status : code);
    if (number >= 0)
        body += QStringLiteral(" number=\"%1\"").arg(number);
    body += QStringLiteral(" description=\"%1\">%1</error></response>").arg(escape(description));
    return DevReply::xml(body.toUtf8(), status);
}

QString DevXml::drive(const DevModel::Drive& d)
{
    auto el = [](const char* name, const QString& value) {
        return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), escape(value));
    };
    return QStringLiteral("<drive>") + el("driveId", d.id) + el("ownerId", d.ownerId) + el("folderId", d.rootFolderId)
        + el("name", d.name) + el("sysname", d.sysname) + el("system", d.system)
        + el("currentSize", QString::number(d.currentSize)) + el("quotaLimit", QString::number(d.quotaLimit))
        + el("readLocked", d.readLocked ? QStringLiteral("true") : QStringLiteral("false"))
        + el("writeLocked", d.writeLocked ? QStringLiteral("true") : QStringLiteral("false"))
        + el("created", time(d.created)) + el("maxFileSize", QString::number(d.maxFileSize))
        + QStringLiteral("</drive>");
}

QString DevXml::folderAttributes(const DevModel::Folder& f)
{
    QString a = QStringLiteral(" id=\"%1\" name=\"%2\" type=\"folder\"").arg(escape(f.id), escape(f.name));
    if (f.link)
        a += QStringLiteral(" link=\"true\"");
    if (!f.system.isEmpty())
        a += QStringLiteral(" system=\"%1\"").arg(escape(f.system));
    if (f.modified.isValid())
        a += QStringLiteral(" modified=\"%1\"").arg(time(f.modified));
    return a;
}

QString DevXml::entry(const DevModel::Document& d, const QString& baseUrl)
{
    QString e = QStringLiteral("<atom:entry><atom:title>%1</atom:title><atom:published>%2</atom:published>"
                               "<atom:updated>%3</atom:updated>")
                    .arg(escape(d.name), time(d.published), time(d.updated));
    // The client's own times (its local clock, so no "timezone" attribute) win over the service's on its side.
    if (!d.clientCreated.isEmpty())
        e += QStringLiteral("<dc:client_created>%1</dc:client_created>").arg(escape(clientTime(d.clientCreated)));
    if (!d.clientModified.isEmpty())
        e += QStringLiteral("<dc:client_modified>%1</dc:client_modified>").arg(escape(clientTime(d.clientModified)));
    const QString href = baseUrl + QStringLiteral("documents/%1/%2/1").arg(d.folderId, d.id);
    e += QStringLiteral("<dc:folder>%1</dc:folder><dc:document>%2</dc:document><dc:nrStreams>%3</dc:nrStreams>"
                        "<dc:md5>%4</dc:md5><atom:link rel=\"alternate\" length=\"%5\" type=\"%6\" href=\"%7\"/>"
                        "</atom:entry>")
             .arg(escape(d.folderId), escape(d.id), QString::number(d.streams.size()), d.md5, QString::number(d.size),
                 escape(d.mime), escape(href));
    return e;
}
