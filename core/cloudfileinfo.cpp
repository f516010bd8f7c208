#include "core/cloudfileinfo.h"

#include <utility>

namespace {
const QString serviceDateFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ssZ");
const QString encryptedSuffix = QStringLiteral(".cse");

QDateTime parseLocal(const QString& text) { return QDateTime::fromString(text, serviceDateFormat); }

// The clock digits are read as UTC straight away: read as local time first, a UTC time that falls into the
// local spring-forward hour would not exist and come out invalid.
QDateTime parseUtcAsLocal(const QString& text)
{
    const int t = text.indexOf(QLatin1Char('T'));
    if (t < 0 || !text.endsWith(QLatin1Char('Z')))
        return QDateTime();
    const QDate date = QDate::fromString(text.left(t), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(t + 1, text.size() - t - 2), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC).toLocalTime();
}

qint64 parseInt64(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}
}

struct CloudFileInfo::EntryRules {
    bool folderAndDocument; // "dc:folder" and "dc:document" are read
    bool favoriteLinks; // "atom:link" is read by its "rel"
};

CloudFileInfo::CloudFileInfo()
    : mime(QStringLiteral("text/xml"))
    , href(QStringLiteral("not set"))
    , folderId(QStringLiteral("not set"))
{
}

CloudFileInfo::~CloudFileInfo() = default;

void CloudFileInfo::setPublished(const QDateTime& value) { published = value; }
void CloudFileInfo::setUpdated(const QDateTime& value) { updated = value; }
void CloudFileInfo::setMime(const QString& value) { mime = value; }
void CloudFileInfo::setHref(const QString& value) { href = value; }
void CloudFileInfo::setFolderId(const QString& value) { folderId = value; }
void CloudFileInfo::setRemoteChecksum(QString value) { remoteChecksum = std::move(value); }
void CloudFileInfo::setLocalChecksum(QString value) { localChecksum = std::move(value); }
void CloudFileInfo::setFirstStreamChecksum(QString value) { firstStreamChecksum = std::move(value); }
void CloudFileInfo::setClientId(const QString& value) { clientId = value; }
void CloudFileInfo::setStreamCount(int value) { streamCount = value; }
void CloudFileInfo::setSize(long long value) { size = value; }
void CloudFileInfo::setAction(QString value) { action = std::move(value); }
void CloudFileInfo::setFavoriteId(const QString& value) { favoriteId = value; }
void CloudFileInfo::setIsFolder(bool value) { folder = value; }
void CloudFileInfo::setIsFavorite(bool value) { favorite = value; }
void CloudFileInfo::setFromMetadata(bool value) { fromMetadata = value; }
void CloudFileInfo::setIsReplacing(bool value) { replacing = value; }
void CloudFileInfo::setEncrypt(bool value) { encrypt = value; }
void CloudFileInfo::setCompress(bool value) { compress = value; }
void CloudFileInfo::setRemoveFirst(bool value) { removeFirst = value; }

const QDateTime& CloudFileInfo::getPublished() const { return published; }
const QDateTime& CloudFileInfo::getUpdated() const { return updated; }
const QString& CloudFileInfo::getMime() const { return mime; }
const QString& CloudFileInfo::getHref() const { return href; }
const QString& CloudFileInfo::getFolderId() const { return folderId; }
const QString& CloudFileInfo::getRemoteChecksum() const { return remoteChecksum; }
const QString& CloudFileInfo::getLocalChecksum() const { return localChecksum; }
const QString& CloudFileInfo::getFirstStreamChecksum() const { return firstStreamChecksum; }
const QString& CloudFileInfo::getClientId() const { return clientId; }
const QString& CloudFileInfo::getFavoriteId() const { return favoriteId; }
const QString& CloudFileInfo::getAction() const { return action; }
qint64 CloudFileInfo::getSize() const { return size; }
qint64 CloudFileInfo::getStreamCount() const { return streamCount; }

bool CloudFileInfo::isFolder() { return folder; }
bool CloudFileInfo::isMoved() { return moved; }
bool CloudFileInfo::isFavorite() { return favorite; }
bool CloudFileInfo::isFromMetadata() { return fromMetadata; }
bool CloudFileInfo::isReplacing() { return replacing; }
bool CloudFileInfo::isEncrypt() { return encrypt; }
bool CloudFileInfo::isCompress() { return compress; }
bool CloudFileInfo::isRemoveFirst() { return removeFirst; }

void CloudFileInfo::applyTitle(const QString& title)
{
    const int dot = title.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && title.mid(dot) == encryptedSuffix) {
        encrypt = true;
        QString plain = title;
        plain.remove(encryptedSuffix, Qt::CaseSensitive);
        setName(plain);
    } else {
        setName(title);
    }
}

bool CloudFileInfo::applyEntryRules(const QDomElement& entry, const EntryRules& rules)
{
    bool clientCreatedTaken = false;
    bool clientModifiedTaken = false;
    for (QDomNode node = entry.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QDomElement child = node.toElement();
        const QString tag = child.nodeName();
        if (tag == QLatin1String("atom:title")) {
            applyTitle(child.text());
        } else if (tag == QLatin1String("atom:published")) {
            if (!clientCreatedTaken)
                published = parseUtcAsLocal(child.text());
        } else if (tag == QLatin1String("atom:updated")) {
            if (!clientModifiedTaken)
                updated = parseUtcAsLocal(child.text());
        } else if (tag == QLatin1String("dc:client_created")) {
            published = parseLocal(child.text());
            clientCreatedTaken = true;
        } else if (tag == QLatin1String("dc:client_modified")) {
            if (child.attribute(QStringLiteral("timezone")) == QLatin1String("Z"))
                updated = parseUtcAsLocal(child.text());
            else
                updated = parseLocal(child.text());
            clientModifiedTaken = true;
        } else if (tag == QLatin1String("dc:folder")) {
            if (rules.folderAndDocument)
                folderId = child.text();
        } else if (tag == QLatin1String("dc:document")) {
            if (rules.folderAndDocument)
                setId(child.text());
        } else if (tag == QLatin1String("dc:nrStreams")) {
            streamCount = parseInt64(child.text());
        } else if (tag == QLatin1String("dc:md5")) {
            remoteChecksum = child.text();
        } else if (tag == QLatin1String("atom:link")) {
            if (rules.favoriteLinks) {
                const QString rel = child.attribute(QStringLiteral("rel"));
                if (rel == QLatin1String("alternate")) {
                    size = parseInt64(child.attribute(QStringLiteral("length")));
                    mime = child.attribute(QStringLiteral("type"));
                } else if (rel == QLatin1String("enclosure")) {
                    href = child.attribute(QStringLiteral("href"));
                }
            } else {
                size = parseInt64(child.attribute(QStringLiteral("length")));
                mime = child.attribute(QStringLiteral("type"));
                href = child.attribute(QStringLiteral("href"));
            }
        }
    }
    return clientModifiedTaken;
}

CloudFileInfo* CloudFileInfo::fromXML(const QDomElement& entry)
{
    auto* info = new CloudFileInfo;
    info->applyEntryRules(entry, EntryRules { true, false });
    return info;
}

CloudFileInfo* CloudFileInfo::fromFavoriteXML(const QDomElement& entry)
{
    auto* info = new CloudFileInfo;
    info->applyEntryRules(entry, EntryRules { true, true });
    return info;
}

CloudFileInfo* CloudFileInfo::fromStreamXML(const QDomElement& entry)
{
    auto* info = new CloudFileInfo;
    for (QDomNode node = entry.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QDomElement child = node.toElement();
        const QString tag = child.nodeName();
        if (tag == QLatin1String("dc:stream")) {
            info->setName(child.text());
        } else if (tag == QLatin1String("atom:updated")) {
            info->updated = parseLocal(child.text());
        } else if (tag == QLatin1String("atom:link")) {
            info->size = parseInt64(child.attribute(QStringLiteral("length")));
            info->mime = child.attribute(QStringLiteral("type"));
            info->href = child.attribute(QStringLiteral("href"));
        }
    }
    return info;
}

CloudFileInfo* CloudFileInfo::fromPortsXML(const QDomElement& change)
{
    auto* info = new CloudFileInfo;
    info->action = change.attribute(QStringLiteral("action"));
    info->setId(change.attribute(QStringLiteral("documentId")));
    info->folderId = change.attribute(QStringLiteral("folderId"));
    info->clientId = change.attribute(QStringLiteral("client"));
    info->replacing = change.attribute(QStringLiteral("replacing")) == QLatin1String("true");
    const bool clientModified = info->applyEntryRules(change.firstChild().toElement(), EntryRules { false, false });
    if (info->action == QLatin1String("replaceEntry") && clientModified)
        info->fromMetadata = true;
    return info;
}

CloudFileInfo* CloudFileInfo::fromFavoritePortsXML(const QDomElement& change)
{
    const QString favoriteIdValue = change.attribute(QStringLiteral("favoriteId"));
    const QString folderIdValue = change.attribute(QStringLiteral("folderId"));
    const QString documentIdValue = change.attribute(QStringLiteral("documentId"));
    const QString actionValue = change.attribute(QStringLiteral("action"));

    auto* info = new CloudFileInfo;
    info->setName(change.attribute(QStringLiteral("name"), QStringLiteral("unknown")));
    info->href = change.attribute(QStringLiteral("href"), QStringLiteral("not set"));
    info->size = parseInt64(change.attribute(QStringLiteral("length")));
    info->clientId = change.attribute(QStringLiteral("client"));
    if (change.hasChildNodes())
        info->applyEntryRules(change.firstChild().toElement(), EntryRules { false, false });
    info->favorite = true;
    info->favoriteId = favoriteIdValue;
    info->action = actionValue;
    info->folderId = folderIdValue;
    info->setId(documentIdValue);
    return info;
}
