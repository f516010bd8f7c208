/*
 * Writes the service's reply XML as plain text and takes the first steps in reading a request.
 * Nothing checks the joined text afterwards, so free text has to pass through escape on its way
 * in, and opening and closing pieces must be kept in step by hand. The larger builders rest on the
 * small ones: both envelope forms share one start and one end, and the drive, folder and document
 * writers use the same escape and time. For requests, nestedWithin works on the raw bytes and
 * operation on the parsed document.
 */
#include "devservice/devxml.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

// Both quote characters are replaced too, so the result fits element text and attribute values
// alike. Call it once per value: an ampersand from an earlier pass would be escaped again.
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

namespace {

// Fills exactly width places from the right, with leading zeros and no terminator: 7 in two places
// gives "07". Higher digits that do not fit are dropped, and value must not be negative.
void putDigits(char* at, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        at[i] = char('0' + value % 10);
}

// "dddd-dd-dd dd:dd:dd" in ASCII digits.
bool plainClientForm(const QString& text)
{
    // A 'd' stands for any digit, every other character for itself. The array's size counts the
    // terminating zero, hence the minus one: 19 characters are expected.
    static const char shape[] = "dddd-dd-dd dd:dd:dd";
    if (text.size() != int(sizeof(shape)) - 1)
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (shape[i] == 'd' ? (c < '0' || c > '9') : c != ushort(shape[i]))
            return false;
    }
    return true;
}

} // namespace

QString DevXml::time(const QDateTime& t)
{
    if (!t.isValid())
        return QString();
    // A listing page writes two times per document: written digit by digit, not through the format parser.
    const QDateTime utc = t.toUTC();
    const QDate date = utc.date();
    const QTime clock = utc.time();
    // Four places hold these years exactly; a fifth digit would be lost and a negative year would
    // not give digits, so the rare others go through the formatter.
    if (date.year() < 1000 || date.year() > 9999)
        return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    // The pattern doubles as the buffer: its separators and the final Z stay, and only the letters
    // are overwritten. The offsets below are where each field starts, so March puts "03" at 5 and
    // 6. Fractions of a second are dropped.
    char text[] = "yyyy-MM-ddTHH:mm:ssZ";
    putDigits(text, date.year(), 4);
    putDigits(text + 5, date.month(), 2);
    putDigits(text + 8, date.day(), 2);
    putDigits(text + 11, clock.hour(), 2);
    putDigits(text + 14, clock.minute(), 2);
    putDigits(text + 17, clock.second(), 2);
    return QString::fromLatin1(text, int(sizeof(text)) - 1);
}

QString DevXml::clientTime(const QString& sent)
{
    // Uploads carry "yyyy-MM-dd hh:mm:ss"; replies give every date as "yyyy-MM-ddTHH:mm:ssZ", same clock digits.
    if (plainClientForm(sent)) {
        // Only the shape was checked, not the ranges. Index 10 is the blank between date and
        // clock, so "2024-03-07 09:05:00" becomes "2024-03-07T09:05:00Z".
        QString reply = sent;
        reply[10] = QLatin1Char('T');
        return reply + QLatin1Char('Z');
    }
    // The dollar sign also matches before one final line break, so a time ending in one, too long
    // for the test above, is still converted and loses the break. Text of any other form is
    // returned as sent.
    static const QRegularExpression headerForm(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) (\\d{2}:\\d{2}:\\d{2})$"));
    const QRegularExpressionMatch m = headerForm.match(sent);
    return m.hasMatch() ? m.captured(1) + QLatin1Char('T') + m.captured(2) + QLatin1Char('Z') : sent;
}

// Starts with a blank so that it can follow an element name directly.
QString DevXml::namespaces()
{
    return QStringLiteral(" xmlns:fs=\"urn:vellumo:fs\" xmlns:pmd=\"urn:vellumo:pmd\""
                          " xmlns:atom=\"http://www.w3.org/2005/Atom\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                          " xmlns:os=\"http://a9.com/-/spec/opensearch/1.1/\"");
}

namespace {
// Leaves the envelope and its body open; envelopeEnd closes both, so the two must change together.
QString envelopeStart()
{
    return QStringLiteral("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"")
        + DevXml::namespaces() + QStringLiteral("><SOAP-ENV:Body>");
}
const QLatin1String envelopeEnd("</SOAP-ENV:Body></SOAP-ENV:Envelope>");
} // namespace

QByteArray DevXml::envelope(const QString& inner) { return (envelopeStart() + inner + envelopeEnd).toUtf8(); }

// The body is joined in without conversion or escaping, so it must already be finished UTF-8 XML.
// Reserving the full size first avoids regrowing the buffer while a long page is added.
QByteArray DevXml::envelope(const QString& open, const QByteArray& utf8Body, const QString& close)
{
    const QByteArray head = (envelopeStart() + open).toUtf8();
    const QByteArray tail = (close + envelopeEnd).toUtf8();
    QByteArray whole;
    whole.reserve(head.size() + utf8Body.size() + tail.size());
    whole += head;
    whole += utf8Body;
    whole += tail;
    return whole;
}

// The root counts as depth 1, so a limit of 2 allows its children but not their children. Reading
// also ends at a syntax error; true therefore does not mean that the XML is well formed.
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

// Only the end of the tag name is compared, so any prefix is accepted. A header before the body is
// passed over; an envelope with no body, or an empty one, gives a null element that the caller
// must expect.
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

// A negative code repeats the status and a negative number leaves that attribute out: error(400,
// text) gives code 400 and no number.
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

// Begins with a blank, to be set right after an element name. Optional attributes are left out
// rather than written empty.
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
    // Appended piece by piece: a listing page is a thousand of these, and each argument substitution scans the
    // whole text again.
    QString e;
    e.reserve(512);
    e += QLatin1String("<atom:entry><atom:title>") + escape(d.name) + QLatin1String("</atom:title><atom:published>")
        + time(d.published) + QLatin1String("</atom:published><atom:updated>") + time(d.updated)
        + QLatin1String("</atom:updated>");
    // The client's own times (its local clock, so no "timezone" attribute) win over the service's on its side.
    if (!d.clientCreated.isEmpty())
        e += QLatin1String("<dc:client_created>") + escape(clientTime(d.clientCreated))
            + QLatin1String("</dc:client_created>");
    // Escaped even though it is a time, because clientTime hands back text it does not recognise
    // unchanged.
    if (!d.clientModified.isEmpty())
        e += QLatin1String("<dc:client_modified>") + escape(clientTime(d.clientModified))
            + QLatin1String("</dc:client_modified>");
    // baseUrl must end with a slash, as "documents/" is joined straight on. The link ends in "/1"
    // whatever the number of streams.
    e += QLatin1String("<dc:folder>") + escape(d.folderId) + QLatin1String("</dc:folder><dc:document>") + escape(d.id)
        + QLatin1String("</dc:document><dc:nrStreams>") + QString::number(d.streams.size())
        + QLatin1String("</dc:nrStreams><dc:md5>") + d.md5
        + QLatin1String("</dc:md5><atom:link rel=\"alternate\" length=\"") + QString::number(d.size)
        + QLatin1String("\" type=\"") + escape(d.mime) + QLatin1String("\" href=\"")
        + escape(baseUrl + QLatin1String("documents/") + d.folderId + QLatin1Char('/') + d.id + QLatin1String("/1"))
        + QLatin1String("\"/></atom:entry>");
    return e;
}
