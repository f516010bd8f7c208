#include "core/safexmlstream.h"

#include "core/safexml.h"

#include <QDebug>
#include <QXmlInputSource>
#include <QXmlStreamReader>

bool SafeXmlStream::decode(const QByteArray& data, const QString& origin, QString* text)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QXmlInputSource source;
    source.setData(data);
    *text = source.data();
    QT_WARNING_POP
    QString reason;
    if (SafeXml::check(*text, &reason))
        return true;
    qWarning().noquote() << QStringLiteral("Refused XML of %1: %2").arg(origin, reason);
    text->clear();
    return false;
}

void SafeXmlStream::prepare(QXmlStreamReader* reader, const QString& text)
{
    reader->clear();
    reader->setNamespaceProcessing(false);
    reader->addData(text);
}

bool SafeXmlStream::hasOnlyXmlCharacters(const QString& text)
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
            if (i + 1 >= size || chars[i + 1] < 0xdc00 || chars[i + 1] > 0xdfff)
                return false;
            ++i;
        } else if (c < 0xe000 || c == 0xfffe || c == 0xffff) {
            return false;
        }
    }
    return true;
}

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
    default:
        return true;
    }
}

void SafeXmlStream::refuse(const QXmlStreamReader& reader, const QString& origin)
{
    qWarning().noquote() << QStringLiteral("Refused XML of %1: %2 at line %3, column %4")
                                .arg(origin, reader.errorString())
                                .arg(reader.lineNumber())
                                .arg(reader.columnNumber());
}
