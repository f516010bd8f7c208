/*
 * Reads a page reply in one forward pass over its bytes and gives up with false at the first thing
 * outside the narrow form of XML it takes, which leaves the reply to the caller's slower readers.
 * The main loop in scan dispatches on the next markup: a start tag opens a level on a stack, text
 * gathers in a run, and the run is flushed to the open field and paging values before the next
 * markup is handled. Closing a level hands its text to the record it belongs to. Records and
 * paging values reach the result once the whole reply has passed.
 */
#include "core/cloudfilepagescanner.h"

#include "core/cloudfileinfo.h"
#include "core/datetext.h"
#include "core/safesize.h"

#include <QLatin1String>
#include <QString>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Deeper documents go to the readers that check nesting.
constexpr int maxDepth = 256;

// TitleTag to Md5Tag must stay contiguous and in the order of the table in fieldName, which is
// indexed by the distance from TitleTag. Md5Tag must stay the last of them, because the slots for
// the link's shared texts begin right after it.
enum Tag {
    OtherTag,
    EntryTag,
    LinkTag,
    TitleTag,
    PublishedTag,
    UpdatedTag,
    ClientCreatedTag,
    ClientModifiedTag,
    FolderTag,
    DocumentTag,
    StreamsTag,
    Md5Tag,
    TotalTag,
    PerPageTag,
    StartIndexTag,
};

struct KnownTag {
    QLatin1String name;
    Tag tag;
};

const KnownTag knownTags[] = {
    { QLatin1String("atom:entry"), EntryTag },
    { QLatin1String("atom:link"), LinkTag },
    { QLatin1String("atom:title"), TitleTag },
    { QLatin1String("atom:published"), PublishedTag },
    { QLatin1String("atom:updated"), UpdatedTag },
    { QLatin1String("dc:client_created"), ClientCreatedTag },
    { QLatin1String("dc:client_modified"), ClientModifiedTag },
    { QLatin1String("dc:folder"), FolderTag },
    { QLatin1String("dc:document"), DocumentTag },
    { QLatin1String("dc:nrStreams"), StreamsTag },
    { QLatin1String("dc:md5"), Md5Tag },
    { QLatin1String("os:totalResults"), TotalTag },
    { QLatin1String("os:itemsPerPage"), PerPageTag },
    { QLatin1String("os:startIndex"), StartIndexTag },
};

// The name is a stretch of the reply with no terminating null, so the lengths are compared before
// that many bytes are.
Tag tagOf(const char* name, int length)
{
    for (const KnownTag& known : knownTags) {
        if (known.name.size() == length && std::memcmp(known.name.data(), name, size_t(length)) == 0)
            return known.tag;
    }
    return OtherTag;
}

// The tag as CloudFileInfo::applyRecordField knows it; null for tags that are no field of a record.
const QString* fieldName(Tag tag)
{
    static const QString names[] = {
        QStringLiteral("atom:title"),
        QStringLiteral("atom:published"),
        QStringLiteral("atom:updated"),
        QStringLiteral("dc:client_created"),
        QStringLiteral("dc:client_modified"),
        QStringLiteral("dc:folder"),
        QStringLiteral("dc:document"),
        QStringLiteral("dc:nrStreams"),
        QStringLiteral("dc:md5"),
    };
    // UpdatedTag is two past TitleTag, for example, and so gives names[2], "atom:updated".
    // EntryTag and LinkTag lie below the range and the paging tags above it, so closing such an
    // element passes no text to applyRecordField.
    if (tag < TitleTag || tag > Md5Tag)
        return nullptr;
    return &names[tag - TitleTag];
}

constexpr int pagingCount = 3;
// The order matches the arrays of values and defaults in scan, since one index runs through them
// together.
const Tag pagingTags[pagingCount] = { TotalTag, PerPageTag, StartIndexTag };

bool isNameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool isNameChar(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// White space between markup; a carriage return is left to the other readers, which normalise line ends.
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Text that is no number gives 0 with ok false, which lets scan tell it from a real 0 when it
// counts the paging values read.
int pagingNumber(const std::string& text, bool* ok)
{
    const int value = QString::fromUtf8(text.data(), int(text.size())).toInt(ok, 10);
    return *ok ? value : 0;
}

// Text that was set at all but is empty stays an empty, not a null, string, as the other readers keep it.
QString textOf(const std::string& bytes, bool set)
{
    if (!set)
        return QString();
    if (bytes.empty())
        return QString::fromLatin1("", 0);
    return QString::fromUtf8(bytes.data(), int(bytes.size()));
}

// The reply is borrowed, not copied: open levels keep pointers into it for their names, so the
// bytes must outlive the scanner. A method that returns false may leave the cursor and the levels
// half way, so a failure has to end the whole scan, and the callers here pass it straight up.
class Scanner {
public:
    Scanner(const char* begin, const char* end)
        : m_p(begin)
        , m_end(end)
    {
    }

    bool scan(CloudFilePageScanner::Result* result);

private:
    // The times are gathered while the record is open and applied together when it closes. The
    // unique_ptr frees the records read so far when the scan gives up.
    struct Record {
        std::unique_ptr<CloudFileInfo> info;
        CloudFileInfo::RecordTimes times;
    };
    // One open element. With an entry at level 1, a title inside it at level 2 gets the entry's
    // record as fieldOf and 2 as target. An element nested in that title is no field itself but
    // inherits target 2, so its text joins the title's.
    struct Level {
        const char* name = nullptr;
        int nameLength = 0;
        Tag tag = OtherTag;
        int record = -1; // the element is this record
        int fieldOf = -1; // the element is a direct child of this record
        int target = -1; // the level of the field that takes the text read here, if any
        bool utcZone = false;
        bool hasText = false;
        std::string text;
    };
    struct Attribute {
        const char* name;
        int nameLength;
    };

    bool at(const char* literal) const
    {
        const size_t n = std::strlen(literal);
        return size_t(m_end - m_p) >= n && std::memcmp(m_p, literal, n) == 0;
    }
    bool skipSpace()
    {
        const char* start = m_p;
        while (m_p < m_end && isSpace(static_cast<unsigned char>(*m_p)))
            ++m_p;
        return m_p != start;
    }
    bool readName(const char** name, int* length);
    bool readUtf8(std::string* out);
    bool readReference(std::string* out);
    bool readDeclaration();
    bool readComment();
    bool readCData();
    bool readText();
    bool readStartTag();
    bool readEndTag();
    bool startElement(const char* name, int length, Tag tag, const std::string* link, const bool* linkSet, bool utc);
    void endElement();

    // Whether text at this point has a taker, either a field or a paging element that is still
    // open. Text without one is still checked byte by byte, because a malformed reply must fail
    // wherever the error lies; it is just not stored.
    bool collecting() const
    {
        if (m_depth > 0 && m_levels[size_t(m_depth - 1)].target >= 0)
            return true;
        return std::any_of(m_pagingLevel, m_pagingLevel + pagingCount, [](int level) { return level >= 0; });
    }
    void append(const char* data, size_t length);
    void flush();
    // The text of a field, shared with the same field of the record before when their bytes are the same: most
    // fields of a page (the folder, the type, the stream count) repeat, and a shared string costs no allocation.
    const QString& sharedText(int slot, const std::string& bytes, bool set);
    // A time in the service form read straight from its bytes into the record's times; false for any other text.
    static bool readClock(Tag tag, const Level& level, CloudFileInfo::RecordTimes* times);

    const char* m_p;
    const char* m_end;
    std::vector<Level> m_levels; // the first m_depth are open; the rest keep their buffers for reuse
    int m_depth = 0;
    std::vector<Record> m_records;
    int m_pagingLevel[pagingCount] = { -1, -1, -1 };
    bool m_pagingSeen[pagingCount] = {};
    std::string m_pagingText[pagingCount];
    // Character data up to the next markup, as the other readers hand it over in one piece.
    std::string m_run;
    bool m_runAscii = true;
    // The last text converted for a slot. The set flag is part of the match because an absent text
    // and an empty one have the same bytes, yet become a null and an empty string.
    struct Shared {
        std::string bytes;
        bool set = false;
        bool valid = false;
        QString text;
    };
    static constexpr int linkSlot = Md5Tag + 1; // the link's three attributes follow the fields
    Shared m_shared[linkSlot + 3];
};

const QString& Scanner::sharedText(int slot, const std::string& bytes, bool set)
{
    // The returned reference points into this slot and changes with the next different text for
    // it. The link's three attributes therefore have a slot each, and a field uses the slot of its
    // own tag.
    Shared& shared = m_shared[slot];
    if (!shared.valid || shared.set != set || shared.bytes != bytes) {
        shared.bytes = bytes;
        shared.set = set;
        shared.valid = true;
        shared.text = textOf(bytes, set);
    }
    return shared.text;
}

bool Scanner::readClock(Tag tag, const Level& level, CloudFileInfo::RecordTimes* times)
{
    CloudFileInfo::RecordTime* time = tag == PublishedTag ? &times->published
        : tag == UpdatedTag                               ? &times->updated
        : tag == ClientCreatedTag                         ? &times->clientCreated
        : tag == ClientModifiedTag                        ? &times->clientModified
                                                          : nullptr;
    qint64 clock = 0;
    // On false the times are untouched, and endElement passes the text on through applyRecordField
    // instead.
    if (!time || !level.hasText || !DateText::serviceClock(level.text.data(), int(level.text.size()), &clock))
        return false;
    *time = CloudFileInfo::RecordTime { QString(), clock, true, true };
    if (tag == ClientModifiedTag)
        times->clientModifiedUtc = level.utcZone;
    return true;
}

// Takes an ASCII name with at most one colon, which needs a name start on both sides. In "a:b:c"
// it stops after "a:b", and in "a:" after "a"; the colon left over is then refused by the caller,
// which expects a space, "=" or the end of the tag there. The result points into the reply.
bool Scanner::readName(const char** name, int* length)
{
    const char* start = m_p;
    if (m_p >= m_end || !isNameStart(static_cast<unsigned char>(*m_p)))
        return false;
    bool colon = false;
    ++m_p;
    while (m_p < m_end) {
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (isNameChar(c)) {
            ++m_p;
        } else if (c == ':' && !colon && m_p + 1 < m_end && isNameStart(static_cast<unsigned char>(m_p[1]))) {
            colon = true;
            m_p += 2;
        } else {
            break;
        }
    }
    *name = start;
    *length = int(m_p - start);
    return true;
}

// One character of two or three bytes, checked: no overlong forms, no surrogates, not U+FFFE or U+FFFF. Four-byte
// characters are left to the other readers.
bool Scanner::readUtf8(std::string* out)
{
    const unsigned char c = static_cast<unsigned char>(*m_p);
    const auto continuation
        = [&](int i) { return m_p + i < m_end && (static_cast<unsigned char>(m_p[i]) & 0xC0) == 0x80; };
    int length = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        if (!continuation(1))
            return false;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (!continuation(1) || !continuation(2))
            return false;
        const unsigned char c1 = static_cast<unsigned char>(m_p[1]);
        const unsigned char c2 = static_cast<unsigned char>(m_p[2]);
        // The first byte alone does not rule these out: E0 followed by less than A0 would be an
        // overlong form of something below U+0800, ED followed by A0 or more is a surrogate, and
        // EF BF BE and EF BF BF are the two excluded code points.
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xEF && c1 == 0xBF && c2 >= 0xBE))
            return false;
    } else {
        return false;
    }
    // A null out checks and skips the character without keeping it.
    if (out)
        out->append(m_p, size_t(length));
    m_p += length;
    return true;
}

// "&...;" at m_p: the five predefined entities and character references from U+0020 to U+FFFD outside the
// surrogates.
bool Scanner::readReference(std::string* out)
{
    static const struct {
        const char* text;
        char value;
    } predefined[] = { { "&lt;", '<' }, { "&gt;", '>' }, { "&amp;", '&' }, { "&quot;", '"' }, { "&apos;", '\'' } };
    for (const auto& entity : predefined) {
        if (at(entity.text)) {
            m_p += std::strlen(entity.text);
            if (out)
                out->push_back(entity.value);
            return true;
        }
    }
    if (!at("&#"))
        return false;
    m_p += 2;
    const bool hex = m_p < m_end && *m_p == 'x';
    if (hex)
        ++m_p;
    unsigned value = 0;
    int digits = 0;
    for (; m_p < m_end && *m_p != ';'; ++m_p, ++digits) {
        const char c = *m_p;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        // At most six digits are taken, so the value stays within 0xFFFFFF and cannot overflow.
        // Leading zeros count as digits too, which sends a longer reference to the other readers
        // even when its value is small.
        if (digit < 0 || digits >= 6)
            return false;
        value = value * (hex ? 16 : 10) + unsigned(digit);
    }
    if (m_p >= m_end || digits == 0)
        return false;
    ++m_p;
    // References to tabs and line feeds are refused here as well, although the raw characters are
    // accepted in text.
    if (value < 0x20 || (value >= 0xD800 && value <= 0xDFFF) || value > 0xFFFD)
        return false;
    if (out) {
        // Written as UTF-8, like the bytes around it. "&#233;" is 0xE9 and becomes C3 A9;
        // "&#8364;" is 0x20AC and becomes E2 82 AC.
        if (value < 0x80) {
            out->push_back(char(value));
        } else if (value < 0x800) {
            out->push_back(char(0xC0 | (value >> 6)));
            out->push_back(char(0x80 | (value & 0x3F)));
        } else {
            out->push_back(char(0xE0 | (value >> 12)));
            out->push_back(char(0x80 | ((value >> 6) & 0x3F)));
            out->push_back(char(0x80 | (value & 0x3F)));
        }
    }
    return true;
}

// <?xml version="1.0"?> with an optional encoding that is UTF-8, nothing else.
bool Scanner::readDeclaration()
{
    m_p += 5; // "<?xml"
    bool versionSeen = false;
    bool encodingSeen = false;
    for (;;) {
        const bool spaced = skipSpace();
        if (at("?>")) {
            m_p += 2;
            // A declaration that ends before giving its version is refused.
            return versionSeen;
        }
        const char* name = nullptr;
        int length = 0;
        if (!spaced || !readName(&name, &length))
            return false;
        skipSpace();
        if (m_p >= m_end || *m_p != '=')
            return false;
        ++m_p;
        skipSpace();
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            return false;
        const char quote = *m_p++;
        const char* value = m_p;
        while (m_p < m_end && *m_p != quote)
            ++m_p;
        if (m_p >= m_end)
            return false;
        const QByteArray text(value, int(m_p - value));
        ++m_p;
        const QByteArray key(name, length);
        // The order of the branches enforces the order of the attributes: encoding counts only
        // after version, and a repeated attribute, a standalone or another version or encoding
        // falls through to the refusal.
        if (!versionSeen && key == "version" && text == "1.0")
            versionSeen = true;
        else if (versionSeen && !encodingSeen && key == "encoding" && text.toLower() == "utf-8")
            encodingSeen = true;
        else
            return false;
    }
}

bool Scanner::readComment()
{
    m_p += 4; // "<!--"
    while (m_p < m_end) {
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (c == '-') {
            // A single hyphen is plain comment text, but two in a row may only begin the closing
            // "-->". A comment ending in "--->" is therefore refused too.
            if (!at("--"))
                ++m_p;
            else if (at("-->"))
                return m_p += 3, true;
            else
                return false;
        } else if (c >= 0x80) {
            if (!readUtf8(nullptr))
                return false;
        } else if (c < 0x20 && c != '\t' && c != '\n') {
            return false;
        } else {
            ++m_p;
        }
    }
    return false;
}

bool Scanner::readCData()
{
    m_p += 9; // "<![CDATA["
    // Nothing can open or close an element inside the section, so the answer holds to its end.
    const bool keep = collecting();
    std::string text;
    const char* start = m_p;
    while (m_p < m_end) {
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (c == ']' && at("]]>")) {
            // An empty section is kept as an empty rather than a null text by some readers only.
            if (keep && m_p == start && text.empty())
                return false;
            if (keep) {
                text.append(start, size_t(m_p - start));
                // Goes past the run straight to the takers, so a section of nothing but white
                // space is kept where plain text of that kind would be dropped by flush.
                append(text.data(), text.size());
            }
            m_p += 3;
            return true;
        }
        if (c >= 0x80) {
            text.append(start, size_t(m_p - start));
            if (!readUtf8(&text))
                return false;
            start = m_p;
        } else if (c < 0x20 && c != '\t' && c != '\n') {
            return false;
        } else {
            ++m_p;
        }
    }
    return false;
}

// Character data up to the next "<", gathered into the run when anything takes it.
bool Scanner::readText()
{
    const bool keep = collecting();
    // Each round copies the longest plain ASCII stretch in one go, then deals with the one
    // character that stopped it. Reaching the end of the reply returns true here; scan then fails
    // because an element is still open.
    while (m_p < m_end) {
        const char* start = m_p;
        while (m_p < m_end) {
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c < 0x20 || c >= 0x80 || c == '<' || c == '&' || c == ']') {
                if (c != '\t' && c != '\n')
                    break;
            }
            ++m_p;
        }
        if (keep)
            m_run.append(start, size_t(m_p - start));
        if (m_p >= m_end)
            return true;
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (c == '<')
            return true;
        if (c == '&') {
            // The reference appends its bytes at this position, so the first of them tells whether
            // the run is still ASCII.
            const size_t before = m_run.size();
            if (!readReference(keep ? &m_run : nullptr))
                return false;
            if (keep && static_cast<unsigned char>(m_run[before]) >= 0x80)
                m_runAscii = false;
        } else if (c == ']') {
            // XML does not allow a bare "]]>" in character data, while a lone "]" is ordinary
            // text.
            if (at("]]>"))
                return false;
            if (keep)
                m_run.push_back(']');
            ++m_p;
        } else if (c >= 0x80) {
            if (!readUtf8(keep ? &m_run : nullptr))
                return false;
            m_runAscii = false;
        } else {
            return false; // a control character or a carriage return
        }
    }
    return true;
}

// Adds the text to the open field, if there is one, and to every open paging element. The two are
// independent: a paging element inside a record feeds both.
void Scanner::append(const char* data, size_t length)
{
    if (m_depth > 0) {
        const int target = m_levels[size_t(m_depth - 1)].target;
        if (target >= 0) {
            Level& field = m_levels[size_t(target)];
            field.text.append(data, length);
            field.hasText = true;
        }
    }
    for (int k = 0; k < pagingCount; ++k) {
        if (m_pagingLevel[k] >= 0)
            m_pagingText[k].append(data, length);
    }
}

// Character data that is nothing but white space (every Unicode space) is not kept.
void Scanner::flush()
{
    if (!m_run.empty()) {
        bool blank;
        // The narrow test is enough for an ASCII run, as readText refuses the other control
        // characters and readReference anything below U+0020. Any other run has to be decoded,
        // since U+00A0, for example, is a space of two bytes in UTF-8.
        if (m_runAscii) {
            blank = std::all_of(
                m_run.begin(), m_run.end(), [](char c) { return isSpace(static_cast<unsigned char>(c)); });
        } else {
            const QString text = QString::fromUtf8(m_run.data(), int(m_run.size()));
            blank = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
        }
        if (!blank)
            append(m_run.data(), m_run.size());
    }
    m_run.clear();
    m_runAscii = true;
}

bool Scanner::readStartTag()
{
    ++m_p; // "<"
    const char* name = nullptr;
    int nameLength = 0;
    if (!readName(&name, &nameLength))
        return false;
    const Tag tag = tagOf(name, nameLength);
    // Remembers the names so that a repeated attribute, which is not well-formed, can be refused.
    // A tag with a seventeenth attribute is left to the other readers.
    Attribute seen[16];
    int seenCount = 0;
    // The link's length, type and href; the client time's zone.
    std::string link[3];
    // Tells an attribute that is absent from one given as "", which textOf turns into different
    // strings.
    bool linkSet[3] = {};
    bool utc = false;
    for (;;) {
        const bool spaced = skipSpace();
        if (m_p >= m_end)
            return false;
        if (*m_p == '>') {
            ++m_p;
            return startElement(name, nameLength, tag, link, linkSet, utc);
        }
        if (at("/>")) {
            m_p += 2;
            // An empty element takes the same two steps as a start and end tag pair, so an empty
            // field or record is still applied.
            if (!startElement(name, nameLength, tag, link, linkSet, utc))
                return false;
            endElement();
            return true;
        }
        const char* attribute = nullptr;
        int length = 0;
        if (!spaced || !readName(&attribute, &length))
            return false;
        for (int i = 0; i < seenCount; ++i) {
            if (seen[i].nameLength == length && std::memcmp(seen[i].name, attribute, size_t(length)) == 0)
                return false;
        }
        if (seenCount == int(sizeof(seen) / sizeof(seen[0])))
            return false;
        seen[seenCount++] = Attribute { attribute, length };
        skipSpace();
        if (m_p >= m_end || *m_p != '=')
            return false;
        ++m_p;
        skipSpace();
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            return false;
        const char quote = *m_p++;
        const QByteArray key = QByteArray::fromRawData(attribute, length);
        int slot = -1;
        if (tag == LinkTag)
            slot = key == "length" ? 0 : key == "type" ? 1 : key == "href" ? 2 : -1;
        const bool zone = tag == ClientModifiedTag && key == "timezone";
        std::string zoneText;
        // A value nobody asked for leaves out null and is still checked up to its closing quote.
        std::string* out = slot >= 0 ? &link[slot] : zone ? &zoneText : nullptr;
        for (;;) {
            if (m_p >= m_end)
                return false;
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == static_cast<unsigned char>(quote)) {
                ++m_p;
                break;
            }
            if (c == '&') {
                if (!readReference(out))
                    return false;
            } else if (c >= 0x80) {
                if (!readUtf8(out))
                    return false;
            } else if (c < 0x20 || c == '<') {
                return false; // raw breaks and tabs are read differently by the other readers
            } else {
                if (out)
                    out->push_back(char(c));
                ++m_p;
            }
        }
        if (slot >= 0)
            linkSet[slot] = true;
        if (zone)
            utc = zoneText == "Z";
    }
}

bool Scanner::startElement(
    const char* name, int length, Tag tag, const std::string* link, const bool* linkSet, bool utc)
{
    if (m_depth >= maxDepth)
        return false;
    const int depth = m_depth;
    // The stack has to grow before the references below are taken, because resizing may move the
    // levels. It does not shrink when elements close, so every member is set afresh for the
    // element that reuses the level.
    if (m_levels.size() <= size_t(depth))
        m_levels.resize(size_t(depth) + 1);
    Level& level = m_levels[size_t(depth)];
    const Level* parent = depth > 0 ? &m_levels[size_t(depth - 1)] : nullptr;
    level.name = name;
    level.nameLength = length;
    level.tag = tag;
    level.record = -1;
    level.fieldOf = -1;
    level.target = parent ? parent->target : -1;
    level.utcZone = false;
    level.hasText = false;
    level.text.clear();
    const int parentRecord = parent ? parent->record : -1;
    // An entry that is the root is no record, matching a search below the document element. An
    // entry nested in another one is a record of its own, and dropping the inherited target keeps
    // its text out of a field of the outer record.
    if (depth >= 1 && tag == EntryTag) {
        level.record = int(m_records.size());
        level.target = -1;
        m_records.push_back(Record { std::make_unique<CloudFileInfo>(), {} });
    } else if (parentRecord >= 0) {
        level.fieldOf = parentRecord;
        level.target = depth;
        // A link carries its data in attributes, so it is applied on opening. All three setters
        // run even for absent attributes, so a later link in the same record replaces every value
        // of an earlier one.
        if (tag == LinkTag) {
            CloudFileInfo* info = m_records[size_t(parentRecord)].info.get();
            info->setSize(SafeSize::parse(sharedText(linkSlot, link[0], linkSet[0])));
            info->setMime(sharedText(linkSlot + 1, link[1], linkSet[1]));
            info->setHref(sharedText(linkSlot + 2, link[2], linkSet[2]));
        } else if (tag == ClientModifiedTag) {
            level.utcZone = utc;
        }
    }
    for (int k = 0; k < pagingCount; ++k) {
        // The first element of each name counts, at whatever depth. The seen flag stays set after
        // it closes, so a later one with the same name adds nothing.
        if (!m_pagingSeen[k] && tag == pagingTags[k]) {
            m_pagingSeen[k] = true;
            m_pagingLevel[k] = depth;
        }
    }
    ++m_depth;
    return true;
}

void Scanner::endElement()
{
    const int depth = m_depth - 1;
    Level& level = m_levels[size_t(depth)];
    // A field is applied on closing, when its text is complete, including what nested elements
    // added. Tags that fieldName does not know are dropped.
    if (level.fieldOf >= 0) {
        if (const QString* field = fieldName(level.tag)) {
            Record& record = m_records[size_t(level.fieldOf)];
            if (!readClock(level.tag, level, &record.times))
                record.info->applyRecordField(
                    *field, sharedText(level.tag, level.text, level.hasText), level.utcZone, &record.times);
        }
    }
    if (level.record >= 0) {
        Record& record = m_records[size_t(level.record)];
        // Waits for the end of the record because the time fields may come in any order among its
        // children.
        record.info->applyRecordTimes(record.times);
    }
    for (int k = 0; k < pagingCount; ++k) {
        if (m_pagingLevel[k] == depth)
            m_pagingLevel[k] = -1;
    }
    --m_depth;
}

bool Scanner::readEndTag()
{
    m_p += 2; // "</"
    const char* name = nullptr;
    int length = 0;
    if (m_depth == 0 || !readName(&name, &length))
        return false;
    // The bytes of the name have to match those of the innermost open element, which also makes
    // sure that levels close in the reverse order of opening.
    const Level& open = m_levels[size_t(m_depth - 1)];
    if (open.nameLength != length || std::memcmp(open.name, name, size_t(length)) != 0)
        return false;
    skipSpace();
    if (m_p >= m_end || *m_p != '>')
        return false;
    ++m_p;
    endElement();
    return true;
}

bool Scanner::scan(CloudFilePageScanner::Result* result)
{
    // A name that merely begins like the declaration, such as "<?xml-stylesheet", is not read as
    // one and is refused in the loop below with the other processing instructions. A declaration
    // after leading white space ends the same way.
    if (at("<?xml") && m_end - m_p > 5 && isSpace(static_cast<unsigned char>(m_p[5])) && !readDeclaration())
        return false;
    bool rootSeen = false;
    while (m_p < m_end) {
        if (*m_p != '<') {
            if (m_depth == 0) {
                // Outside the root only white space.
                if (!isSpace(static_cast<unsigned char>(*m_p)))
                    return false;
                ++m_p;
                continue;
            }
            if (!readText())
                return false;
            continue;
        }
        // Must come before the markup is handled: a start or end tag changes which level and which
        // paging elements are open, and the gathered text belongs to those open before it.
        flush();
        if (at("</")) {
            if (!readEndTag())
                return false;
        } else if (at("<!--")) {
            if (!readComment())
                return false;
        } else if (at("<![CDATA[")) {
            if (m_depth == 0 || !readCData())
                return false;
        } else if (at("<!") || at("<?")) {
            return false;
        } else {
            if (rootSeen && m_depth == 0)
                return false; // a second root
            rootSeen = true;
            if (!readStartTag())
                return false;
        }
    }
    // Refuses a reply without an element, the empty one included, and one cut short inside its
    // root.
    if (!rootSeen || m_depth != 0)
        return false;

    int* values[] = { &result->totalResults, &result->itemsPerPage, &result->startIndex };
    const int missing[] = { 0, 1000, 0 };
    for (int k = 0; k < pagingCount; ++k) {
        bool number = false;
        *values[k] = m_pagingSeen[k] ? pagingNumber(m_pagingText[k], &number) : missing[k];
        if (number)
            ++result->pagingRead;
    }
    result->records.reserve(int(m_records.size()));
    // From here on the caller owns the records, which come in the order their entries opened.
    for (Record& record : m_records)
        result->records.append(record.info.release());
    return true;
}

} // namespace

bool CloudFilePageScanner::scan(const QByteArray& reply, Result* result)
{
    Scanner scanner(reply.constData(), reply.constData() + reply.size());
    // Filled apart from the caller's result, which a failed scan thus leaves as it was.
    Result read;
    if (!scanner.scan(&read))
        return false;
    *result = std::move(read);
    return true;
}
