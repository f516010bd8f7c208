#include "core/safexml.h"

#include <QDebug>
#include <QDomDocument>
#include <QXmlInputSource>

namespace {
int lineAt(const QString& text, int position) { return int(text.leftRef(position).count(QLatin1Char('\n'))) + 1; }

// Counts nesting and looks for declarations without parsing: comments, CDATA sections, processing instructions and
// quoted attribute values are skipped, every other "<!" is a declaration, every other "<" a start or end tag. On
// any text the DOM parser accepts, it sees the same tags the parser sees; where the parser would stop at an
// error it may count more, never fewer. Everything else about well-formedness is the DOM parser's to judge.
bool scan(const QString& text, QString* reason)
{
    const QChar* chars = text.constData();
    const int size = text.size();
    const auto at
        = [&](int position, QLatin1String literal) { return text.midRef(position, literal.size()) == literal; };
    int depth = 0;
    int position = 0;
    for (;;) {
        position = text.indexOf(QLatin1Char('<'), position);
        if (position < 0)
            return true;
        int end = -1;
        if (at(position, QLatin1String("<!--"))) {
            end = text.indexOf(QLatin1String("-->"), position + 4);
            position = end < 0 ? -1 : end + 3;
        } else if (at(position, QLatin1String("<![CDATA["))) {
            end = text.indexOf(QLatin1String("]]>"), position + 9);
            position = end < 0 ? -1 : end + 3;
        } else if (at(position, QLatin1String("<?"))) {
            end = text.indexOf(QLatin1String("?>"), position + 2);
            position = end < 0 ? -1 : end + 2;
        } else if (at(position, QLatin1String("<!"))) {
            if (reason)
                *reason = QStringLiteral("document type declaration at line %1").arg(lineAt(text, position));
            return false;
        } else if (at(position, QLatin1String("</"))) {
            depth = qMax(0, depth - 1);
            end = text.indexOf(QLatin1Char('>'), position + 2);
            position = end < 0 ? -1 : end + 1;
        } else {
            QChar quote;
            int scan = position + 1;
            for (; scan < size; ++scan) {
                const QChar c = chars[scan];
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                } else if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
                    break;
                }
            }
            if (scan >= size)
                return true;
            if (chars[scan] == QLatin1Char('<')) {
                // Not a tag the parser would accept; it stops there, so counting on from here is safe.
                position = scan;
                continue;
            }
            if (chars[scan - 1] != QLatin1Char('/') && ++depth > SafeXml::MaxDepth) {
                if (reason)
                    *reason = QStringLiteral("nested deeper than %1 levels at line %2")
                                  .arg(SafeXml::MaxDepth)
                                  .arg(lineAt(text, position));
                return false;
            }
            position = scan + 1;
        }
        if (position < 0)
            return true;
    }
}

// The bytes as the DOM parser decodes them (byte order mark, encoding declaration, else UTF-8), so that the scan
// and the parser see the same characters.
QString decode(const QByteArray& data)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QXmlInputSource source;
    source.setData(data);
    return source.data();
    QT_WARNING_POP
}

bool refuse(const QString& origin, const QString& reason, QString* errorMessage)
{
    qWarning().noquote() << QStringLiteral("Refused XML of %1: %2").arg(origin, reason);
    if (errorMessage)
        *errorMessage = reason;
    return false;
}
}

bool SafeXml::check(const QByteArray& data, QString* reason) { return scan(decode(data), reason); }

bool SafeXml::check(const QString& text, QString* reason) { return scan(text, reason); }

bool SafeXml::setContent(
    QDomDocument& doc, const QByteArray& data, const QString& origin, QString* errorMessage, bool namespaceProcessing)
{
    // The parser gets the text that was scanned, not the bytes, so nothing is decoded twice or differently.
    return setContent(doc, decode(data), origin, errorMessage, namespaceProcessing);
}

bool SafeXml::setContent(
    QDomDocument& doc, const QString& text, const QString& origin, QString* errorMessage, bool namespaceProcessing)
{
    QString reason;
    if (!scan(text, &reason)) {
        doc.clear();
        return refuse(origin, reason, errorMessage);
    }
    QString message;
    int line = 0;
    int column = 0;
    // What the parser built up to its error stays in doc, for the callers that read broken files as far as they go.
    if (!doc.setContent(text, namespaceProcessing, &message, &line, &column))
        return refuse(
            origin, QStringLiteral("%1 at line %2, column %3").arg(message).arg(line).arg(column), errorMessage);
    return true;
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
