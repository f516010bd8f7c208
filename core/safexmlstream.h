#ifndef VELLUMO_CORE_SAFEXMLSTREAM_H
#define VELLUMO_CORE_SAFEXMLSTREAM_H

#include <QByteArray>
#include <QString>
#include <QStringRef>

class QXmlStreamReader;

// The guard of SafeXml for readers that stream instead of building a DOM: the same decoding, the same pre-scan (no
// DOCTYPE, at most SafeXml::MaxDepth levels) and the same one log line naming the origin on a refusal. A stream
// reader then reads the decoded text, so that it sees exactly the characters the DOM parser would have seen.
class SafeXmlStream {
public:
    SafeXmlStream() = delete;

    // The bytes decoded as the DOM parser decodes them; false, logged, when the pre-scan refuses them.
    static bool decode(const QByteArray& data, const QString& origin, QString* text);
    // Sets reader up as SafeXml's parser reads: no namespace processing, so names are the names as written.
    static void prepare(QXmlStreamReader* reader, const QString& text);

    // Whether the stream reader reads text exactly as the DOM parser does. It takes some the DOM parser refuses:
    // characters XML does not allow (controls, U+FFFE, U+FFFF, a lone surrogate); and where the DOM parser keeps a
    // tab, carriage return or line feed written as it is in an attribute value, the stream reader reads a space. A
    // reader that must accept, refuse and read exactly what the DOM parser does leaves such text to the DOM parser.
    static bool readsAlike(const QString& text);
    // Whether the token the reader stands on is one both parsers read alike: no entity reference, no DOCTYPE, and
    // plain names of elements, attributes and processing instructions.
    static bool isPlainToken(const QXmlStreamReader& reader);
    // Logs the reader's error as SafeXml logs a refusal: one line naming the origin.
    static void refuse(const QXmlStreamReader& reader, const QString& origin);
    // A name of ASCII letters, digits and "_:-." that does not start with a digit, "-" or ".".
    static bool isPlainName(const QStringRef& name);
};

#endif // VELLUMO_CORE_SAFEXMLSTREAM_H
