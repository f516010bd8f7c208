#include "core/safexml.h"

#include <QDebug>
#include <QDomDocument>
#include <QVector>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

namespace {
int lineAt(const QString& text, int position) { return int(text.leftRef(position).count(QLatin1Char('\n'))) + 1; }

// Counts nesting and looks for declarations without parsing: comments, CDATA sections, processing instructions and
// quoted attribute values are skipped, every other "<!" is a declaration, every other "<" a start or end tag. On
// any text the DOM parser accepts, it sees the same tags the parser sees; where the parser would stop at an
// error it may count more, never fewer. Everything else about well-formedness is the DOM parser's to judge.
bool scan(const QString& text, QString* reason)
{
    const ushort* chars = text.utf16();
    const int size = text.size();
    const auto at
        = [&](int position, QLatin1String literal) { return text.midRef(position, literal.size()) == literal; };
    const auto next = [&](int position) -> ushort { return position < size ? chars[position] : 0; };
    int depth = 0;
    int position = 0;
    for (;;) {
        position = text.indexOf(QLatin1Char('<'), position);
        if (position < 0)
            return true;
        int end = -1;
        const ushort second = next(position + 1);
        if (second == '!' && next(position + 2) == '-' && next(position + 3) == '-') {
            end = text.indexOf(QLatin1String("-->"), position + 4);
            position = end < 0 ? -1 : end + 3;
        } else if (second == '!' && at(position, QLatin1String("<![CDATA["))) {
            end = text.indexOf(QLatin1String("]]>"), position + 9);
            position = end < 0 ? -1 : end + 3;
        } else if (second == '?') {
            end = text.indexOf(QLatin1String("?>"), position + 2);
            position = end < 0 ? -1 : end + 2;
        } else if (second == '!') {
            if (reason)
                *reason = QStringLiteral("document type declaration at line %1").arg(lineAt(text, position));
            return false;
        } else if (second == '/') {
            depth = qMax(0, depth - 1);
            end = text.indexOf(QLatin1Char('>'), position + 2);
            position = end < 0 ? -1 : end + 1;
        } else {
            // A start tag runs to the first '>' or '<' outside quotes; a quoted value is skipped in one search.
            int scan = position + 1;
            while (scan < size) {
                const ushort c = chars[scan];
                if (c == '"' || c == '\'') {
                    const int close = text.indexOf(QChar(c), scan + 1);
                    scan = close < 0 ? size : close + 1;
                } else if (c == '>' || c == '<') {
                    break;
                } else {
                    ++scan;
                }
            }
            if (scan >= size)
                return true;
            if (chars[scan] == '<') {
                // Not a tag the parser would accept; it stops there, so counting on from here is safe.
                position = scan;
                continue;
            }
            if (chars[scan - 1] != '/' && ++depth > SafeXml::MaxDepth) {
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

// The references to undeclared entities, in document order, each with whether it stands in content (not in a tag).
// The parser reports each to the builder, in content and in attribute values alike, and the DOM keeps only those in
// content; the builder cannot tell them apart, so it finds them here, tokenising as scan() does.
struct Reference {
    int position;
    bool inContent;
};

QVector<Reference> undeclaredReferences(const QString& text)
{
    static const QLatin1String predefined[] = { QLatin1String("amp;"), QLatin1String("lt;"), QLatin1String("gt;"),
        QLatin1String("quot;"), QLatin1String("apos;") };
    QVector<Reference> references;
    const int size = text.size();
    const auto note = [&](int position, bool inContent) {
        if (position + 1 < size && text.at(position + 1) == QLatin1Char('#'))
            return;
        for (const QLatin1String& name : predefined) {
            if (text.midRef(position + 1, name.size()) == name)
                return;
        }
        references.append(Reference { position, inContent });
    };
    const auto skipPast = [&](int from, QLatin1String end) {
        const int at = text.indexOf(end, from);
        return at < 0 ? size : at + end.size();
    };
    int position = 0;
    while (position < size) {
        const int open = text.indexOf(QLatin1Char('<'), position);
        const int contentEnd = open < 0 ? size : open;
        // Bounded to the content, so that each character is looked at once.
        const QStringRef content = text.midRef(position, contentEnd - position);
        for (int at = content.indexOf(QLatin1Char('&')); at >= 0; at = content.indexOf(QLatin1Char('&'), at + 1))
            note(position + at, true);
        if (open < 0)
            break;
        const QStringRef rest = text.midRef(open);
        if (rest.startsWith(QLatin1String("<!--"))) {
            position = skipPast(open + 4, QLatin1String("-->"));
        } else if (rest.startsWith(QLatin1String("<![CDATA["))) {
            position = skipPast(open + 9, QLatin1String("]]>"));
        } else if (rest.startsWith(QLatin1String("<?"))) {
            position = skipPast(open + 2, QLatin1String("?>"));
        } else {
            QChar quote;
            int at = open + 1;
            for (; at < size; ++at) {
                const QChar c = text.at(at);
                if (c == QLatin1Char('&')) {
                    note(at, false);
                } else if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                } else if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
                    break;
                }
            }
            position = at < size && text.at(at) == QLatin1Char('>') ? at + 1 : at;
        }
    }
    return references;
}

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
// Builds the same tree as QDomDocument::setContent from the same parser's events, but bottom-up: an element joins
// its parent when it ends, not when it starts. The DOM finds a node's document by walking up to the first node
// without a parent, once for every node added and every attribute set, so adding each node to an open element that
// is not yet part of the tree keeps that walk one step long instead of one step per enclosing element.
class Builder : public QXmlDefaultHandler {
public:
    Builder(QDomDocument& doc, const QString& text)
        : m_doc(doc)
        , m_text(text)
    {
    }

    bool startElement(const QString&, const QString&, const QString& name, const QXmlAttributes& attributes) override
    {
        QDomElement element = m_doc.createElement(name);
        if (element.isNull())
            return false;
        for (int i = 0; i < attributes.length(); ++i)
            element.setAttribute(attributes.qName(i), attributes.value(i));
        m_open.append(element);
        return true;
    }
    bool endElement(const QString&, const QString&, const QString&) override
    {
        if (m_open.isEmpty())
            return false;
        const QDomElement element = m_open.takeLast();
        current().appendChild(element);
        return true;
    }
    bool characters(const QString& text) override
    {
        // Text outside the root element is an error, as the DOM's own builder has it.
        if (m_open.isEmpty())
            return false;
        if (m_cdata)
            m_open.last().appendChild(m_doc.createCDATASection(text));
        else
            m_open.last().appendChild(m_doc.createTextNode(text));
        return true;
    }
    bool processingInstruction(const QString& target, const QString& data) override
    {
        current().appendChild(m_doc.createProcessingInstruction(target, data));
        return true;
    }
    bool skippedEntity(const QString& name) override
    {
        if (!m_found) {
            m_references = undeclaredReferences(m_text);
            m_found = true;
        }
        const int at = m_next < m_references.size() ? m_references.at(m_next++).position : -1;
        if (at < 0 || m_text.midRef(at + 1, name.size()) != name
            || m_text.midRef(at + 1 + name.size(), 1) != QLatin1String(";")) {
            // Not the reference found above: the caller reads the document with the DOM's own builder instead.
            m_lost = true;
            return false;
        }
        if (m_references.at(m_next - 1).inContent)
            current().appendChild(m_doc.createEntityReference(name));
        return true;
    }
    bool comment(const QString& text) override
    {
        current().appendChild(m_doc.createComment(text));
        return true;
    }
    bool startCDATA() override
    {
        m_cdata = true;
        return true;
    }
    bool endCDATA() override
    {
        m_cdata = false;
        return true;
    }
    bool endDocument() override { return m_open.isEmpty(); }
    bool fatalError(const QXmlParseException& exception) override
    {
        m_error = exception.message();
        m_line = exception.lineNumber();
        m_column = exception.columnNumber();
        return QXmlDefaultHandler::fatalError(exception);
    }

    // What was read up to an error joins the tree, where the DOM's own builder would have put it.
    void closeOpen()
    {
        while (!m_open.isEmpty()) {
            const QDomElement element = m_open.takeLast();
            current().appendChild(element);
        }
    }

    QString m_error;
    int m_line = 0;
    int m_column = 0;
    bool m_lost = false;

private:
    QDomNode current() { return m_open.isEmpty() ? QDomNode(m_doc) : QDomNode(m_open.last()); }

    QDomDocument& m_doc;
    const QString& m_text;
    QVector<QDomElement> m_open;
    QVector<Reference> m_references;
    bool m_found = false;
    int m_next = 0;
    bool m_cdata = false;
};

bool build(QDomDocument& doc, const QString& text, QString* message, int* line, int* column)
{
    // A document of its own, as the DOM's parser starts with, not one shared with other handles to the old one.
    doc = QDomDocument(QString());
    QXmlInputSource source;
    source.setData(text);
    QXmlSimpleReader reader;
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespaces"), false);
    reader.setFeature(QStringLiteral("http://xml.org/sax/features/namespace-prefixes"), true);
    reader.setFeature(QStringLiteral("http://trolltech.com/xml/features/report-whitespace-only-CharData"), false);
    Builder builder(doc, text);
    reader.setContentHandler(&builder);
    reader.setErrorHandler(&builder);
    reader.setLexicalHandler(&builder);
    reader.setDeclHandler(&builder);
    reader.setDTDHandler(&builder);
    if (reader.parse(&source, false))
        return true;
    if (builder.m_lost) {
        doc = QDomDocument();
        return doc.setContent(text, false, message, line, column);
    }
    builder.closeOpen();
    *message = builder.m_error;
    *line = builder.m_line;
    *column = builder.m_column;
    return false;
}
QT_WARNING_POP

bool refuse(const QString& origin, const QString& reason, QString* errorMessage)
{
    qWarning().noquote() << QStringLiteral("Refused XML of %1: %2").arg(origin, reason);
    if (errorMessage)
        *errorMessage = reason;
    return false;
}
}

QString SafeXml::decode(const QByteArray& data)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QXmlInputSource source;
    source.setData(data);
    return source.data();
    QT_WARNING_POP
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
    const bool built = namespaceProcessing ? doc.setContent(text, true, &message, &line, &column)
                                           : build(doc, text, &message, &line, &column);
    if (!built)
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
