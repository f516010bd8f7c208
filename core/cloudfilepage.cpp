#include "core/cloudfilepage.h"

#include "core/cloudfileinfo.h"
#include "core/cloudfilepagescanner.h"
#include "core/safexml.h"

#include <QDomDocument>
#include <QDomNodeList>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QLatin1String entryTag("atom:entry");
const QLatin1String linkTag("atom:link");
const QLatin1String clientModifiedTag("dc:client_modified");
const QLatin1String pagingNames[]
    = { QLatin1String("os:totalResults"), QLatin1String("os:itemsPerPage"), QLatin1String("os:startIndex") };
const int pagingMissing[] = { 0, 1000, 0 };
constexpr int pagingCount = 3;

int pagingNumber(const QString& text, int* read)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (ok)
        ++*read;
    return ok ? value : 0;
}

// The DOM is built without the character data that is nothing but white space (in its sense of white space, which
// takes in every Unicode space), outside CDATA sections.
bool blank(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// Names of letters, digits and ".-_:" only. The two parsers disagree about names beyond those (the streaming one
// takes control characters and most of Unicode in attribute names), so any other name is the DOM's to judge.
bool plainName(const QStringRef& name)
{
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '-'
                || u == '_' || u == ':'))
            return false;
    }
    return true;
}

bool hasRawBreak(const QStringRef& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            return true;
    }
    return false;
}

// Whether the text holds a character reference beyond 16 bits (or one too long to tell), of which the DOM's parser
// keeps only the low 16 bits. Anything that merely looks like one (in a comment, say) counts too: it only costs the
// slower reading.
bool hasWideReference(const QString& text)
{
    for (int at = text.indexOf(QLatin1String("&#")); at >= 0; at = text.indexOf(QLatin1String("&#"), at + 2)) {
        int i = at + 2;
        const bool hex = i < text.size() && text.at(i) == QLatin1Char('x');
        if (hex)
            ++i;
        const int digits = i;
        while (i < text.size() && i - digits <= 8
            && (text.at(i).isDigit() || (hex && QStringLiteral("abcdefABCDEF").contains(text.at(i)))))
            ++i;
        bool ok = false;
        const qint64 value = text.midRef(digits, i - digits).toLongLong(&ok, hex ? 16 : 10);
        if (i - digits > 8 || (ok && value > 0xFFFF))
            return true;
    }
    return false;
}

// The streaming parser takes a declaration that repeats an attribute, which the DOM's refuses; only one of the
// plain form (version, then encoding, then standalone, each once) is left to it.
bool plainDeclaration(const QString& text)
{
    if (!text.startsWith(QLatin1String("<?xml")) || text.size() < 6 || !QStringLiteral(" \t\n").contains(text.at(5)))
        return true;
    static const QRegularExpression declaration(
        QStringLiteral("^<\\?xml[ \t\n]+version[ \t\n]*=[ \t\n]*(\"[^\"]*\"|'[^']*')"
                       "([ \t\n]+encoding[ \t\n]*=[ \t\n]*(\"[^\"]*\"|'[^']*'))?"
                       "([ \t\n]+standalone[ \t\n]*=[ \t\n]*(\"[^\"]*\"|'[^']*'))?"
                       "[ \t\n]*\\?>"));
    return declaration.match(text).hasMatch();
}

} // namespace

CloudFilePage::~CloudFilePage() { clear(); }

void CloudFilePage::clear()
{
    qDeleteAll(m_records);
    m_records.clear();
    m_totalResults = pagingMissing[0];
    m_itemsPerPage = pagingMissing[1];
    m_startIndex = pagingMissing[2];
    m_parsed = false;
    m_pagingRead = 0;
    m_reader = Reader::None;
}

QVector<CloudFileInfo*> CloudFilePage::takeRecords()
{
    QVector<CloudFileInfo*> taken;
    taken.swap(m_records);
    return taken;
}

CloudFileInfo* CloudFilePage::release(int index)
{
    CloudFileInfo* record = m_records.value(index);
    if (record)
        m_records[index] = nullptr;
    return record;
}

void CloudFilePage::read(const QByteArray& reply, const QString& origin)
{
    clear();
    CloudFilePageScanner::Result scanned;
    if (CloudFilePageScanner::scan(reply, &scanned)) {
        m_records = std::move(scanned.records);
        m_totalResults = scanned.totalResults;
        m_itemsPerPage = scanned.itemsPerPage;
        m_startIndex = scanned.startIndex;
        m_pagingRead = scanned.pagingRead;
        m_parsed = true;
        m_reader = Reader::Scanner;
        return;
    }
    const QString text = SafeXml::decode(reply);
    // A refusal is the DOM reader's to report, in its own words. A byte order mark left at the start of the text
    // is refused by the DOM's parser alone.
    // The streaming parser makes every line end a single line feed, which the DOM's parser does not.
    if (SafeXml::check(text) && !text.startsWith(QChar(0xFEFF)) && !text.contains(QLatin1Char('\r'))
        && !hasWideReference(text) && plainDeclaration(text) && readStream(text)) {
        m_parsed = true;
        m_reader = Reader::Stream;
        return;
    }
    clear();
    QDomDocument doc;
    const bool parsed = SafeXml::setContent(doc, text, origin);
    readDom(parsed ? doc : QDomDocument(), parsed);
    m_reader = Reader::Document;
}

void CloudFilePage::readDocument(const QByteArray& reply, const QString& origin)
{
    clear();
    QDomDocument doc;
    const bool parsed = SafeXml::setContent(doc, reply, origin);
    readDom(parsed ? doc : QDomDocument(), parsed);
    m_reader = Reader::Document;
}

void CloudFilePage::readDom(const QDomDocument& doc, bool parsed)
{
    m_parsed = parsed;
    int* values[] = { &m_totalResults, &m_itemsPerPage, &m_startIndex };
    for (int k = 0; k < pagingCount; ++k) {
        const QDomNodeList found = doc.elementsByTagName(pagingNames[k]);
        *values[k] = found.isEmpty() ? pagingMissing[k]
                                     : pagingNumber(SafeXml::text(found.item(0).toElement()), &m_pagingRead);
    }
    const QDomNodeList entries = doc.documentElement().elementsByTagName(entryTag);
    m_records.reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i)
        m_records.append(CloudFileInfo::fromXML(entries.item(i).toElement()));
}

// False when the pass cannot stand for the DOM reader and the reply is to be read through it instead.
bool CloudFilePage::readStream(const QString& text)
{
    struct Record {
        std::unique_ptr<CloudFileInfo> info;
        CloudFileInfo::RecordTimes times;
    };
    struct Level {
        int record = -1; // the element is this record
        int fieldOf = -1; // the element is a direct child of this record
        int target = -1; // the level of the field that takes the text read here, if any
        bool utcZone = false;
        QString text;
    };
    std::vector<Record> records;
    std::vector<Level> levels;
    levels.reserve(16);
    int pagingLevel[pagingCount] = { -1, -1, -1 };
    bool pagingSeen[pagingCount] = {};
    QString pagingText[pagingCount];
    // Character data up to the next markup, as the DOM's parser hands it over in one piece.
    QString run;

    const auto append = [&](const QString& data) {
        if (!levels.empty() && levels.back().target >= 0)
            levels[size_t(levels.back().target)].text += data;
        for (int k = 0; k < pagingCount; ++k) {
            if (pagingLevel[k] >= 0)
                pagingText[k] += data;
        }
    };
    const auto flush = [&] {
        if (!run.isEmpty() && !blank(run))
            append(run);
        run.clear();
    };

    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    qint64 tokenStart = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Characters && !reader.isCDATA()) {
            run.append(reader.text());
            tokenStart = reader.characterOffset();
            continue;
        }
        flush();
        switch (token) {
        case QXmlStreamReader::Characters:
            append(reader.text().toString());
            break;
        case QXmlStreamReader::StartElement: {
            const QStringRef name = reader.qualifiedName();
            if (!plainName(name))
                return false;
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute& attribute : attributes) {
                if (!plainName(attribute.qualifiedName()))
                    return false;
            }
            const int depth = int(levels.size());
            Level level;
            level.target = levels.empty() ? -1 : levels.back().target;
            const int parentRecord = levels.empty() ? -1 : levels.back().record;
            if (depth >= 1 && name == entryTag) {
                level.record = int(records.size());
                level.target = -1;
                records.push_back(Record { std::make_unique<CloudFileInfo>(), {} });
            } else if (parentRecord >= 0) {
                level.fieldOf = parentRecord;
                level.target = depth;
                if (name == linkTag) {
                    // The DOM's parser keeps raw line breaks and tabs in attribute values, this one makes them
                    // spaces.
                    if (hasRawBreak(text.midRef(int(tokenStart), int(reader.characterOffset() - tokenStart))))
                        return false;
                    records[size_t(parentRecord)].info->applyRecordLink(attributes);
                } else if (name == clientModifiedTag) {
                    level.utcZone = attributes.value(QLatin1String("timezone")) == QLatin1String("Z");
                }
            }
            for (int k = 0; k < pagingCount; ++k) {
                if (!pagingSeen[k] && name == pagingNames[k]) {
                    pagingSeen[k] = true;
                    pagingLevel[k] = depth;
                }
            }
            levels.push_back(std::move(level));
            break;
        }
        case QXmlStreamReader::EndElement: {
            if (levels.empty())
                return false;
            const int depth = int(levels.size()) - 1;
            Level& level = levels.back();
            if (level.fieldOf >= 0) {
                Record& record = records[size_t(level.fieldOf)];
                record.info->applyRecordField(reader.qualifiedName(), level.text, level.utcZone, &record.times);
            }
            if (level.record >= 0) {
                Record& record = records[size_t(level.record)];
                record.info->applyRecordTimes(record.times);
            }
            for (int k = 0; k < pagingCount; ++k) {
                if (pagingLevel[k] == depth)
                    pagingLevel[k] = -1;
            }
            levels.pop_back();
            break;
        }
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::Invalid:
            // An undeclared entity stays in the DOM as a reference of its own; a declaration never gets here.
            return false;
        default:
            break;
        }
        tokenStart = reader.characterOffset();
    }
    if (reader.hasError() || !levels.empty())
        return false;

    int* values[] = { &m_totalResults, &m_itemsPerPage, &m_startIndex };
    for (int k = 0; k < pagingCount; ++k)
        *values[k] = pagingSeen[k] ? pagingNumber(pagingText[k], &m_pagingRead) : pagingMissing[k];
    m_records.reserve(int(records.size()));
    for (Record& record : records)
        m_records.append(record.info.release());
    return true;
}
