/*
 * Gets XML ready for a streaming reader so that it agrees with the DOM parser. Bytes are first
 * decoded and pre-scanned, and the resulting string, not the bytes, is then handed to the stream
 * reader. Where the two parsers could differ, readsAlike judges the whole text before reading
 * starts and isPlainToken judges the token the reader has reached; both only answer, and the
 * caller acts on a false. Nothing is kept between calls.
 */
#include "core/safexmlstream.h"

#include "core/safexml.h"

#include <QDebug>
#include <QXmlStreamReader>

bool SafeXmlStream::decode(const QByteArray& data, const QString& origin, QString* text)
{
    *text = SafeXml::decode(data);
    QString reason;
    if (SafeXml::check(*text, &reason))
        return true;
    qWarning().noquote() << QStringLiteral("Refused XML of %1: %2").arg(origin, reason);
    // A caller that overlooks the false is left with an empty string instead of the refused text.
    text->clear();
    return false;
}

void SafeXmlStream::prepare(QXmlStreamReader* reader, const QString& text)
{
    // The reset drops the data and state of an earlier document, which addData would otherwise
    // append to, so one reader can serve several documents in turn.
    reader->clear();
    reader->setNamespaceProcessing(false);
    reader->addData(text);
}

namespace {

bool onlyXmlCharacters(const QString& text)
{
    const ushort* chars = text.utf16();
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const ushort c = chars[i];
        if (c >= 0x20 && c < 0xd800)
            continue;
        if (c < 0x20) {
            if (c != '\t' && c != '\n' && c != '\r')
                return false;
        } else if (c < 0xdc00) {
            // A high surrogate needs a low one right after it: U+1F600 is D83D DE00, so DE00
            // passes the range test and both units are stepped over. The size test comes first, as
            // the high surrogate may be the last unit.
            if (i + 1 >= size || chars[i + 1] < 0xdc00 || chars[i + 1] > 0xdfff)
                return false;
            ++i;
        } else if (c < 0xe000 || c == 0xfffe || c == 0xffff) {
            return false;
        }
    }
    return true;
}

// Whether a tab, carriage return or line feed stands as it is in an attribute value: the DOM parser keeps it, the
// stream reader turns it into a space. Tags are found as SafeXml's scan finds them.
bool rawWhiteSpaceInValues(const QString& text)
{
    const ushort* chars = text.utf16();
    const int size = text.size();
    const auto skipPast = [&](int from, QLatin1String end) {
        const int at = text.indexOf(end, from);
        return at < 0 ? size : at + end.size();
    };
    int position = 0;
    while (position < size) {
        const int open = text.indexOf(QLatin1Char('<'), position);
        if (open < 0)
            return false;
        const QStringRef rest = text.midRef(open, 9);
        if (rest.startsWith(QLatin1String("<!--"))) {
            // The search starts behind the opening, so the dashes of "<!-->" cannot close the
            // comment they open.
            position = skipPast(open + 4, QLatin1String("-->"));
        } else if (rest.startsWith(QLatin1String("<![CDATA["))) {
            position = skipPast(open + 9, QLatin1String("]]>"));
        } else if (rest.startsWith(QLatin1String("<?"))) {
            position = skipPast(open + 2, QLatin1String("?>"));
        } else {
            ushort quote = 0;
            int at = open + 1;
            for (; at < size; ++at) {
                const ushort c = chars[at];
                // Within quotes only the same quote mark ends the value; a > or the other quote
                // mark is plain text there.
                if (quote) {
                    if (c == quote)
                        quote = 0;
                    else if (c == '\t' || c == '\n' || c == '\r')
                        return true;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>' || c == '<') {
                    break;
                }
            }
            // A < met outside quotes is not consumed but opens the next round: "<a <b>" stops at
            // index 3 and goes on from there.
            position = at < size && chars[at] == '>' ? at + 1 : at;
        }
    }
    return false;
}

} // namespace

bool SafeXmlStream::readsAlike(const QString& text) { return onlyXmlCharacters(text) && !rawWhiteSpaceInValues(text); }

bool SafeXmlStream::isPlainName(const QStringRef& name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const ushort c = name.at(i).unicode();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && (i == 0 || !other))
            return false;
    }
    return true;
}

bool SafeXmlStream::isPlainToken(const QXmlStreamReader& reader)
{
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartElement: {
        if (!isPlainName(reader.qualifiedName()))
            return false;
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute& attribute : attributes) {
            if (!isPlainName(attribute.qualifiedName()))
                return false;
        }
        return true;
    }
    case QXmlStreamReader::ProcessingInstruction:
        return isPlainName(reader.processingInstructionTarget());
    case QXmlStreamReader::EntityReference:
    case QXmlStreamReader::DTD:
        return false;
    // Invalid lands here too, so a true does not mean the reader is free of errors; the caller has
    // to ask the reader for those.
    default:
        return true;
    }
}

void SafeXmlStream::refuse(const QXmlStreamReader& reader, const QString& origin)
{
    // The message and the position come from the reader itself, so this has to run before the
    // reader is cleared or prepared again.
    qWarning().noquote() << QStringLiteral("Refused XML of %1: %2 at line %3, column %4")
                                .arg(origin, reader.errorString())
                                .arg(reader.lineNumber())
                                .arg(reader.columnNumber());
}
