#include "core/safexml.h"

#include <QDebug>
#include <QDomDocument>
#include <QXmlStreamReader>

namespace {
bool scan(QXmlStreamReader& reader, QString* reason)
{
    // Prefixes stay plain text, as in the DOM we build: an undeclared prefix is not our concern here.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (reason)
                *reason = QStringLiteral("document type declaration at line %1").arg(reader.lineNumber());
            return false;
        case QXmlStreamReader::StartElement:
            if (++depth > SafeXml::MaxDepth) {
                if (reason)
                    *reason = QStringLiteral("nested deeper than %1 levels at line %2")
                                  .arg(SafeXml::MaxDepth)
                                  .arg(reader.lineNumber());
                return false;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        if (reason)
            *reason = QStringLiteral("%1 at line %2, column %3")
                          .arg(reader.errorString())
                          .arg(reader.lineNumber())
                          .arg(reader.columnNumber());
        return false;
    }
    return true;
}

template <typename Input>
bool parse(
    QDomDocument& doc, const Input& input, const QString& origin, QString* errorMessage, bool namespaceProcessing)
{
    QString reason;
    if (!SafeXml::check(input, &reason)) {
        qWarning().noquote() << QStringLiteral("Refused XML of %1: %2").arg(origin, reason);
        if (errorMessage)
            *errorMessage = reason;
        doc.clear();
        return false;
    }
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(input, namespaceProcessing, &message, &line, &column)) {
        reason = QStringLiteral("%1 at line %2, column %3").arg(message).arg(line).arg(column);
        qWarning().noquote() << QStringLiteral("Refused XML of %1: %2").arg(origin, reason);
        if (errorMessage)
            *errorMessage = reason;
        return false;
    }
    return true;
}
}

bool SafeXml::check(const QByteArray& data, QString* reason)
{
    QXmlStreamReader reader(data);
    return scan(reader, reason);
}

bool SafeXml::check(const QString& text, QString* reason)
{
    QXmlStreamReader reader(text);
    return scan(reader, reason);
}

bool SafeXml::setContent(
    QDomDocument& doc, const QByteArray& data, const QString& origin, QString* errorMessage, bool namespaceProcessing)
{
    return parse(doc, data, origin, errorMessage, namespaceProcessing);
}

bool SafeXml::setContent(
    QDomDocument& doc, const QString& text, const QString& origin, QString* errorMessage, bool namespaceProcessing)
{
    return parse(doc, text, origin, errorMessage, namespaceProcessing);
}

QString SafeXml::text(const QDomElement& element, const QString& skipTag)
{
    QString result;
    QDomNode node = element.firstChild();
    while (!node.isNull()) {
        if (node.isText() || node.isCDATASection()) {
            result += node.nodeValue();
        } else if (node.isElement() && node.hasChildNodes() && (skipTag.isEmpty() || node.nodeName() != skipTag)) {
            node = node.firstChild();
            continue;
        }
        while (node.nextSibling().isNull()) {
            node = node.parentNode();
            if (node.isNull() || node == element)
                return result;
        }
        node = node.nextSibling();
    }
    return result;
}
