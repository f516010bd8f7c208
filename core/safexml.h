#ifndef VELLUMO_CORE_SAFEXML_H
#define VELLUMO_CORE_SAFEXML_H

#include <QByteArray>
#include <QString>

class QDomDocument;
class QDomElement;

// The one way a service reply or one of our own files becomes a DOM. Neither ever carries a DOCTYPE, and
// the DOM parser expands entities and recurses once per nesting level, so a document that declares
// entities or nests absurdly deep is refused by a streaming pre-scan before any DOM is built. A refusal
// logs one line naming the origin (the reply's action or the file); callers treat it as malformed input.
class SafeXml {
public:
    static constexpr int MaxDepth = 1000;

    static bool setContent(QDomDocument& doc, const QByteArray& data, const QString& origin,
        QString* errorMessage = nullptr, bool namespaceProcessing = false);
    static bool setContent(QDomDocument& doc, const QString& text, const QString& origin,
        QString* errorMessage = nullptr, bool namespaceProcessing = false);

    // The pre-scan alone: true when the document has no DOCTYPE and nests at most MaxDepth levels. Whether it is
    // well formed is left to the DOM parser. Nothing is logged.
    static bool check(const QByteArray& data, QString* reason = nullptr);
    static bool check(const QString& text, QString* reason = nullptr);

    // The bytes as the DOM parser decodes them (byte order mark, encoding declaration, else UTF-8), so that a
    // scan or another reader sees the same characters.
    static QString decode(const QByteArray& data);

    // The element's text, all descendant text joined, as QDomElement::text() gives it but in one pass: that one
    // copies the text once per nesting level. Elements named skipTag are passed over with everything inside
    // them, so that a reader of records that may nest reads each character for one record only.
    static QString text(const QDomElement& element, const QString& skipTag = QString());
};

#endif
