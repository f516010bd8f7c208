/*
 * Turns service XML about documents into CloudFileInfo records along two routes. The DOM readers
 * hand an entry to applyEntryRules, while a streaming reader calls applyRecordField and
 * applyRecordLink for the children and then applyRecordTimes once at the record's end. Both routes
 * share applyTitle and applyRecordTimes, so titles and competing times are settled alike, but the
 * tag tests exist twice and a change to one set belongs in the other too. Times are held as clock
 * digits where possible and converted in the getters. fromStreamXML has its own loop, because its
 * entries name and date things differently.
 */
#include "core/cloudfileinfo.h"

#include "core/datetext.h"
#include "core/safesize.h"
#include "core/safexml.h"

#include <QXmlStreamAttributes>

#include <utility>

namespace {
// Compared with its dot and in this case only, so a title ending in ".CSE" is an ordinary name.
const QString encryptedSuffix = QStringLiteral(".cse");

// Fallback of setLocal for texts that DateText::serviceClock does not accept.
QDateTime parseLocal(const QString& text) { return DateText::fromServiceText(text); }

// A text beyond the exact service form (which is kept as its digits). The clock digits are read as UTC straight
// away: read as local time first, a UTC time that falls into the local spring-forward hour would not exist and come
// out invalid.
QDateTime parseUtcAsLocal(const QString& text)
{
    // In "2024-03-05T10:20:30Z" the T is at 10 and the size is 20, so the date is the first 10
    // characters and the time the 20 - 10 - 2 = 8 characters after the T, without the Z.
    const int t = text.indexOf(QLatin1Char('T'));
    if (t < 0 || !text.endsWith(QLatin1Char('Z')))
        return QDateTime();
    const QDate date = QDate::fromString(text.left(t), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(t + 1, text.size() - t - 2), QStringLiteral("HH:mm:ss"));
    // Both parts are checked because QDateTime turns a valid date with an invalid time into
    // midnight, which would pass for a real time. A fraction of a second, as in "10:20:30.5Z",
    // fails the format and gives an invalid result.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC).toLocalTime();
}

// Empty, malformed or overflowing text gives 0, so "12a" is 0 and not 12.
qint64 parseInt64(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

// Listings are read entry by entry, wherever entries stand, so an entry nested inside a field of another is not
// part of that field's text: each character is read for one record only.
QString fieldText(const QDomElement& field) { return SafeXml::text(field, QStringLiteral("atom:entry")); }
}

// What differs between the kinds of entry that applyEntryRules reads. Change reports switch both
// off: their ids stand in attributes of the surrounding element, and the entry inside must not
// replace them.
struct CloudFileInfo::EntryRules {
    bool folderAndDocument; // "dc:folder" and "dc:document" are read
    bool favoriteLinks; // "atom:link" is read by its "rel"
};

// "not set" is a real text, so a test for emptiness does not detect an href or folder id that was
// never read. An "atom:link" without "href" does replace it with an empty text.
CloudFileInfo::CloudFileInfo()
    : m_mime(QStringLiteral("text/xml"))
    , m_href(QStringLiteral("not set"))
    , m_folderId(QStringLiteral("not set"))
{
}

CloudFileInfo::~CloudFileInfo() = default;

// Converts on every call and stores nothing, so a caller that needs the time repeatedly should
// keep the result.
QDateTime CloudFileInfo::Time::get() const
{
    switch (kind) {
    case LocalClock:
        return DateText::localFromClock(clock);
    case UtcClock:
        return DateText::utcFromClock(clock);
    case Value:
        break;
    }
    return value;
}

// Switching the kind to Value makes get ignore digits left in clock by an earlier reading.
void CloudFileInfo::Time::set(const QDateTime& dateTime)
{
    value = dateTime;
    kind = Value;
}

// Takes the digits if the reader supplied them, otherwise tries to extract them from the text, and
// as a last resort parses the text at once and keeps the resulting QDateTime.
void CloudFileInfo::Time::setLocal(const RecordTime& time)
{
    // The order of the test matters: with digits set the text is empty by contract, so it must not
    // be parsed. When serviceClock does run and succeeds, it has already filled clock, which is
    // why the copy below is needed only for supplied digits.
    if (time.digits || DateText::serviceClock(time.text, &clock)) {
        if (time.digits)
            clock = time.clock;
        // Drops a QDateTime from an earlier set, as from here on only clock counts.
        value = QDateTime();
        kind = LocalClock;
        return;
    }
    set(parseLocal(time.text));
}

// Same steps as setLocal, but the digits are marked as UTC, and the fallback insists on a closing
// Z: a text that is neither in the service form nor ends in Z leaves an invalid time.
void CloudFileInfo::Time::setUtc(const RecordTime& time)
{
    if (time.digits || DateText::serviceClock(time.text, &clock)) {
        if (time.digits)
            clock = time.clock;
        value = QDateTime();
        kind = UtcClock;
        return;
    }
    set(parseUtcAsLocal(time.text));
}

void CloudFileInfo::setPublished(const QDateTime& value) { m_published.set(value); }
void CloudFileInfo::setUpdated(const QDateTime& value) { m_updated.set(value); }
void CloudFileInfo::setMime(const QString& value) { m_mime = value; }
void CloudFileInfo::setHref(const QString& value) { m_href = value; }
void CloudFileInfo::setFolderId(const QString& value) { m_folderId = value; }
void CloudFileInfo::setRemoteChecksum(QString value) { m_remoteChecksum = std::move(value); }
void CloudFileInfo::setLocalChecksum(QString value) { m_localChecksum = std::move(value); }
void CloudFileInfo::setFirstStreamChecksum(QString value) { m_firstStreamChecksum = std::move(value); }
void CloudFileInfo::setClientId(const QString& value) { m_clientId = value; }
void CloudFileInfo::setStreamCount(int value) { m_streamCount = value; }
void CloudFileInfo::setSize(long long value) { m_size = value; }
void CloudFileInfo::setAction(QString value) { m_action = std::move(value); }
void CloudFileInfo::setFavoriteId(const QString& value) { m_favoriteId = value; }
void CloudFileInfo::setIsFolder(bool value) { m_folder = value; }
void CloudFileInfo::setIsFavorite(bool value) { m_favorite = value; }
void CloudFileInfo::setFromMetadata(bool value) { m_fromMetadata = value; }
void CloudFileInfo::setIsReplacing(bool value) { m_replacing = value; }
void CloudFileInfo::setEncrypt(bool value) { m_encrypt = value; }
void CloudFileInfo::setCompress(bool value) { m_compress = value; }
void CloudFileInfo::setRemoveFirst(bool value) { m_removeFirst = value; }

QDateTime CloudFileInfo::getPublished() const { return m_published.get(); }
QDateTime CloudFileInfo::getUpdated() const { return m_updated.get(); }
// The getters that return references point into the record: the reference dies with it and shows
// later changes, so copy the text before deleting the record or passing it on.
const QString& CloudFileInfo::getMime() const { return m_mime; }
const QString& CloudFileInfo::getHref() const { return m_href; }
const QString& CloudFileInfo::getFolderId() const { return m_folderId; }
const QString& CloudFileInfo::getRemoteChecksum() const { return m_remoteChecksum; }
const QString& CloudFileInfo::getLocalChecksum() const { return m_localChecksum; }
const QString& CloudFileInfo::getFirstStreamChecksum() const { return m_firstStreamChecksum; }
const QString& CloudFileInfo::getClientId() const { return m_clientId; }
const QString& CloudFileInfo::getFavoriteId() const { return m_favoriteId; }
const QString& CloudFileInfo::getAction() const { return m_action; }
qint64 CloudFileInfo::getSize() const { return m_size; }
qint64 CloudFileInfo::getStreamCount() const { return m_streamCount; }

bool CloudFileInfo::isFolder() { return m_folder; }
bool CloudFileInfo::isMoved() { return m_moved; }
bool CloudFileInfo::isFavorite() { return m_favorite; }
bool CloudFileInfo::isFromMetadata() { return m_fromMetadata; }
bool CloudFileInfo::isReplacing() { return m_replacing; }
bool CloudFileInfo::isEncrypt() { return m_encrypt; }
bool CloudFileInfo::isCompress() { return m_compress; }
bool CloudFileInfo::isRemoveFirst() { return m_removeFirst; }

// Marks a document as encrypted by its title and hides the suffix from the name: "report.pdf.cse"
// has its last dot at 10, the rest equals ".cse", so the name becomes "report.pdf" and m_encrypt
// is set. A title without the suffix leaves the flag as it was.
void CloudFileInfo::applyTitle(const QString& title)
{
    const int dot = title.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && title.mid(dot) == encryptedSuffix) {
        m_encrypt = true;
        QString plain = title;
        plain.remove(encryptedSuffix, Qt::CaseSensitive);
        setName(plain);
    } else {
        setName(title);
    }
}

// Looks at direct children only and ignores unknown tags. A null element has no children, so it
// changes nothing and returns false; the change readers rely on this when a change carries no
// entry.
bool CloudFileInfo::applyEntryRules(const QDomElement& entry, const EntryRules& rules)
{
    // A client time wins over the service's, and of each kind the last occurrence wins; the elements are noted here
    // and each time is converted once at the end, so a repeated time element costs no conversion.
    QDomElement published;
    QDomElement updated;
    QDomElement clientCreated;
    QDomElement clientModified;
    for (QDomNode node = entry.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QDomElement child = node.toElement();
        const QString tag = child.nodeName();
        if (tag == QLatin1String("atom:title")) {
            applyTitle(fieldText(child));
        } else if (tag == QLatin1String("atom:published")) {
            published = child;
        } else if (tag == QLatin1String("atom:updated")) {
            updated = child;
        } else if (tag == QLatin1String("dc:client_created")) {
            clientCreated = child;
        } else if (tag == QLatin1String("dc:client_modified")) {
            clientModified = child;
        } else if (tag == QLatin1String("dc:folder")) {
            if (rules.folderAndDocument)
                m_folderId = fieldText(child);
        } else if (tag == QLatin1String("dc:document")) {
            if (rules.folderAndDocument)
                setId(fieldText(child));
        } else if (tag == QLatin1String("dc:nrStreams")) {
            // An absent element keeps the default of 1, while one that is present but unreadable
            // gives 0.
            m_streamCount = parseInt64(fieldText(child));
        } else if (tag == QLatin1String("dc:md5")) {
            m_remoteChecksum = fieldText(child);
        } else if (tag == QLatin1String("atom:link")) {
            // In a favourites listing the facts are spread over two links, "alternate" with size
            // and type and "enclosure" with the address. Taking all three from each link would let
            // the second wipe out what the first supplied.
            if (rules.favoriteLinks) {
                const QString rel = child.attribute(QStringLiteral("rel"));
                if (rel == QLatin1String("alternate")) {
                    m_size = SafeSize::parse(child.attribute(QStringLiteral("length")));
                    m_mime = child.attribute(QStringLiteral("type"));
                } else if (rel == QLatin1String("enclosure")) {
                    m_href = child.attribute(QStringLiteral("href"));
                }
            } else {
                // Elsewhere one link carries all three values. If there are several, the last
                // replaces them all, and an attribute it lacks does not keep its earlier value.
                m_size = SafeSize::parse(child.attribute(QStringLiteral("length")));
                m_mime = child.attribute(QStringLiteral("type"));
                m_href = child.attribute(QStringLiteral("href"));
            }
        }
    }
    RecordTimes times;
    // The assignment inside the condition is intended: it notes whether the element occurred and
    // fetches the text only then. The has flag, not the text, decides later, so an empty element
    // still counts as present.
    if ((times.published.has = !published.isNull()))
        times.published.text = fieldText(published);
    if ((times.updated.has = !updated.isNull()))
        times.updated.text = fieldText(updated);
    if ((times.clientCreated.has = !clientCreated.isNull()))
        times.clientCreated.text = fieldText(clientCreated);
    if ((times.clientModified.has = !clientModified.isNull())) {
        times.clientModified.text = fieldText(clientModified);
        // Only the client's modification time has a zone mark. Without "Z" its digits are on the
        // local clock.
        times.clientModifiedUtc = clientModified.attribute(QStringLiteral("timezone")) == QLatin1String("Z");
    }
    return applyRecordTimes(times);
}

// Streaming twin of applyEntryRules with fromXML's rules; links go through applyRecordLink
// instead. The time tags write through times, so it must not be null, and it has to be the same
// object for the whole record and a fresh one for the next, or times leak from one record into
// another.
void CloudFileInfo::applyRecordField(QStringView tag, const QString& text, bool utcZone, RecordTimes* times)
{
    if (tag == QLatin1String("atom:title")) {
        applyTitle(text);
    } else if (tag == QLatin1String("atom:published")) {
        // The whole RecordTime is replaced, so digits noted for an earlier occurrence cannot
        // survive beside the new text.
        times->published = RecordTime { text, 0, true, false };
    } else if (tag == QLatin1String("atom:updated")) {
        times->updated = RecordTime { text, 0, true, false };
    } else if (tag == QLatin1String("dc:client_created")) {
        times->clientCreated = RecordTime { text, 0, true, false };
    } else if (tag == QLatin1String("dc:client_modified")) {
        times->clientModified = RecordTime { text, 0, true, false };
        // Set together with the time so that both come from the same occurrence: a first element
        // with "Z" followed by one without ends as local time.
        times->clientModifiedUtc = utcZone;
    } else if (tag == QLatin1String("dc:folder")) {
        m_folderId = text;
    } else if (tag == QLatin1String("dc:document")) {
        setId(text);
    } else if (tag == QLatin1String("dc:nrStreams")) {
        m_streamCount = parseInt64(text);
    } else if (tag == QLatin1String("dc:md5")) {
        m_remoteChecksum = text;
    }
}

// Link attributes are only at hand when the element starts, hence the separate call. toString
// makes texts of the record's own, since the values are views into attributes. Each further link
// overwrites all three fields.
void CloudFileInfo::applyRecordLink(const QXmlStreamAttributes& attributes)
{
    m_size = SafeSize::parse(attributes.value(QLatin1String("length")).toString());
    m_mime = attributes.value(QLatin1String("type")).toString();
    m_href = attributes.value(QLatin1String("href")).toString();
}

// Settles which time counts. With both "atom:published" and "dc:client_created" present, the
// client's is taken on the local clock and the service's is ignored; alone, the service's is taken
// as UTC. A kind that never occurred leaves its field untouched. Call it after the last child,
// because a client time may follow the service's.
bool CloudFileInfo::applyRecordTimes(const RecordTimes& times)
{
    if (times.clientCreated.has)
        m_published.setLocal(times.clientCreated);
    else if (times.published.has)
        m_published.setUtc(times.published);
    // "dc:client_modified" of 09:00 with "Z" means 09:00 UTC, without it 09:00 local;
    // "atom:updated" is consulted only if the client's is absent.
    if (times.clientModified.has) {
        if (times.clientModifiedUtc)
            m_updated.setUtc(times.clientModified);
        else
            m_updated.setLocal(times.clientModified);
    } else if (times.updated.has) {
        m_updated.setUtc(times.updated);
    }
    return times.clientModified.has;
}

// The result of applyEntryRules is dropped here, as only fromPortsXML needs to know about a client
// time.
CloudFileInfo* CloudFileInfo::fromXML(const QDomElement& entry)
{
    auto* info = new CloudFileInfo;
    info->applyEntryRules(entry, EntryRules { true, false });
    return info;
}

// Differs from fromXML only in sorting links by their "rel".
CloudFileInfo* CloudFileInfo::fromFavoriteXML(const QDomElement& entry)
{
    auto* info = new CloudFileInfo;
    info->applyEntryRules(entry, EntryRules { true, true });
    return info;
}

// The name comes from "dc:stream" and bypasses applyTitle, so a ".cse" ending stays in the name
// and the encrypt flag stays off. Folder, document id and checksum are not read.
CloudFileInfo* CloudFileInfo::fromStreamXML(const QDomElement& entry)
{
    auto* info = new CloudFileInfo;
    QDomElement updated; // the last one wins; converted once
    for (QDomNode node = entry.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QDomElement child = node.toElement();
        const QString tag = child.nodeName();
        if (tag == QLatin1String("dc:stream")) {
            info->setName(fieldText(child));
        } else if (tag == QLatin1String("atom:updated")) {
            updated = child;
        } else if (tag == QLatin1String("atom:link")) {
            info->m_size = SafeSize::parse(child.attribute(QStringLiteral("length")));
            info->m_mime = child.attribute(QStringLiteral("type"));
            info->m_href = child.attribute(QStringLiteral("href"));
        }
    }
    // Here "atom:updated" is taken on the local clock, unlike in applyRecordTimes. Without the
    // element the time stays invalid.
    if (!updated.isNull())
        info->m_updated.setLocal(RecordTime { fieldText(updated), 0, true, false });
    return info;
}

// Reads one change: the attributes say what happened to which document, the entry inside supplies
// title, times, size and link.
CloudFileInfo* CloudFileInfo::fromPortsXML(const QDomElement& change)
{
    auto* info = new CloudFileInfo;
    info->m_action = change.attribute(QStringLiteral("action"));
    info->setId(change.attribute(QStringLiteral("documentId")));
    info->m_folderId = change.attribute(QStringLiteral("folderId"));
    info->m_clientId = change.attribute(QStringLiteral("client"));
    info->m_replacing = change.attribute(QStringLiteral("replacing")) == QLatin1String("true");
    // Only the first child is looked at. If it is missing or no element, toElement gives a null
    // element and the defaults stay.
    const bool clientModified = info->applyEntryRules(change.firstChild().toElement(), EntryRules { false, false });
    // Both conditions are needed: a "replaceEntry" without a client modification time, or such a
    // time under another action, leaves the flag off.
    if (info->m_action == QLatin1String("replaceEntry") && clientModified)
        info->m_fromMetadata = true;
    return info;
}

CloudFileInfo* CloudFileInfo::fromFavoritePortsXML(const QDomElement& change)
{
    const QString favoriteIdValue = change.attribute(QStringLiteral("favoriteId"));
    const QString folderIdValue = change.attribute(QStringLiteral("folderId"));
    const QString documentIdValue = change.attribute(QStringLiteral("documentId"));
    const QString actionValue = change.attribute(QStringLiteral("action"));

    auto* info = new CloudFileInfo;
    // Name, href and size are set from the attributes before the entry is read, so the entry wins:
    // name="a" with an "atom:title" of "b" ends as "b". Reversed, the "unknown" and "not set"
    // defaults would overwrite what the entry supplied.
    info->setName(change.attribute(QStringLiteral("name"), QStringLiteral("unknown")));
    info->m_href = change.attribute(QStringLiteral("href"), QStringLiteral("not set"));
    info->m_size = SafeSize::parse(change.attribute(QStringLiteral("length")));
    info->m_clientId = change.attribute(QStringLiteral("client"));
    if (change.hasChildNodes())
        info->applyEntryRules(change.firstChild().toElement(), EntryRules { false, false });
    // Unlike fromPortsXML, this reader sets the favourite flag and id itself, and it neither reads
    // "replacing" nor sets m_fromMetadata.
    info->m_favorite = true;
    info->m_favoriteId = favoriteIdValue;
    info->m_action = actionValue;
    info->m_folderId = folderIdValue;
    info->setId(documentIdValue);
    return info;
}
