// The sync folder's element of the old per-user settings file.
#include "store/snapshot.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"

#include <QDomElement>
#include <QXmlStreamWriter>

namespace {

// Used for both writing and reading. It holds no time zone and no fraction of a second, so a time
// is read back as local time in whole seconds.
const QString legacyDateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The third argument is the text assumed when the attribute is missing. Only the exact word "true"
// counts, so "1" or "True" reads as false.
bool flag(const QDomElement& element, const char* name, const char* absent)
{
    return element.attribute(QLatin1String(name), QLatin1String(absent)) == QLatin1String("true");
}

// A missing or malformed number counts as -1.
int number(const QDomElement& element, const char* name)
{
    bool ok = false;
    const int value = element.attribute(QLatin1String(name)).toInt(&ok);
    return ok ? value : -1;
}

}

// Supplies the normal snapshot reader; the overload below does the work and lets a caller pass
// another one.
SyncFolder* SyncFolder::fromXML(const QDomElement& element, bool snapshotFlag)
{
    return fromXML(element, snapshotFlag,
        [](const QDomElement& snapshot, bool full) { return Snapshot::fromXML(snapshot, full); });
}

// Reads the attributes first, then applies them in an order that matters, since later setters
// override earlier ones, and stores the folder last. The folder is returned even when it could not
// be stored, because the result of addSyncFolder is not passed on.
SyncFolder* SyncFolder::fromXML(const QDomElement& element, bool snapshotFlag,
    const std::function<Snapshot*(const QDomElement&, bool)>& readSnapshot)
{
    const QString name = element.attribute(QStringLiteral("name"));
    const QString path = element.attribute(QStringLiteral("path"));
    QString cloudPath = element.attribute(QStringLiteral("cloudPath"));
    // The other attribute name is consulted only when cloudPath is missing or empty.
    if (cloudPath.isEmpty())
        cloudPath = element.attribute(QStringLiteral("icloudPath"));
    // An element with none of these flags describes an upload folder with backup on and everything
    // else off.
    const bool upload = flag(element, "upload", "true");
    const bool download = flag(element, "download", "false");
    const bool editable = flag(element, "editable", "false");
    const bool overwrite = flag(element, "overwrite", "false");
    const bool backup = flag(element, "backup", "true");
    const bool ignore = flag(element, "ignore", "false");
    const bool hotsync = flag(element, "hotsync", "false");
    const bool vellumoFolder = flag(element, "vellumofolder", "false");
    const bool favoriteFolder = flag(element, "favoritefolder", "false");
    const int syncMethod = number(element, "folderSyncMode");
    const int syncMode = number(element, "folderSyncType");
    const int folderType = number(element, "foldertype");

    // Any one of the three marks is enough. They are not always all present: toXMLString, for
    // example, writes favoritefolder but no foldertype.
    const bool followedShare
        = folderType == FavoriteFolder || cloudPath.contains(QLatin1String("Favorites://")) || favoriteFolder;
    QString favoriteId;
    QString webShareId;
    QString sharingUser;
    int permission = -1;
    if (followedShare) {
        favoriteId = element.attribute(QStringLiteral("favoriteId"));
        webShareId = element.attribute(QStringLiteral("webShareId"));
        sharingUser = element.attribute(QStringLiteral("sharingUsername"));
        permission = number(element, "favoritetype");
    }
    const bool stopped = flag(element, "stopped", "false");

    auto* folder = new SyncFolder(path, cloudPath, nullptr);
    folder->setName(name);
    // The two flags give the mode first: both mean bidirectional, upload alone means upload, and
    // anything else, including neither, means download.
    folder->setFolderMode(upload && download ? BidirectionalMode : upload ? UploadMode : DownloadMode);
    // A valid folderSyncType overrides the mode taken from the flags; a missing or out-of-range
    // number leaves that mode in place.
    if (syncMode >= UploadMode && syncMode <= BidirectionalMode)
        folder->setFolderMode(FolderMode(syncMode));
    // A valid number decides the method. Without one, hotsync="false" means scheduled, while
    // hotsync="true" sets nothing and leaves the method the new folder started with.
    if (syncMethod == ScheduledMethod || syncMethod == HotsyncMethod)
        folder->setFolderMethod(FolderMethod(syncMethod));
    else if (!hotsync)
        folder->setFolderMethod(ScheduledMethod);
    // The root folder mark wins over the marks of a share.
    folder->setFolderType(vellumoFolder ? VellumoRootFolder : followedShare ? FavoriteFolder : NormalFolder);
    folder->setEditableMode(editable);
    folder->setOverwrite(overwrite);
    folder->setBackup(backup);
    folder->setIgnore(ignore);
    folder->setInactivated(stopped);
    folder->setFavoriteId(favoriteId);
    folder->setWebShareId(webShareId);
    folder->setFavoriteSharingUser(sharingUser);
    folder->setFavoriteType(FavoriteType(permission));
    // A read-only share must not upload, whatever the attributes say. This has to follow the mode
    // setters above, or they would undo it.
    if (folder->getFavoriteType() == ReadFavorite)
        folder->setFolderMode(DownloadMode);

    // The snapshot comes before the flags and the row, so that the last sync time reaches the snapshot the folder
    // keeps and the row carries that snapshot's cloud folder id and creation time.
    for (QDomElement child = element.firstChildElement(QStringLiteral("snapshot")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("snapshot"))) {
        // With several snapshot elements the last one wins. The old snapshot is deleted only after
        // the folder has let go of it, so the folder never points at freed memory.
        Snapshot* previous = folder->getSnapshot();
        folder->setSnapshot(readSnapshot(child, snapshotFlag));
        delete previous;
    }

    const bool synchronized = element.attribute(QStringLiteral("hasSynchronized")) == QLatin1String("true");
    folder->setHasSynchronized(synchronized);
    // lastSync is read only for a folder that has synchronized, just as both writers put it out
    // only then. A malformed date becomes an invalid time, but the mode is still set to done.
    if (synchronized) {
        folder->setLastSyncTime(QDateTime::fromString(element.attribute(QStringLiteral("lastSync")), legacyDateFormat));
        folder->setMode(MODE_DONE);
    } else {
        folder->setMode(MODE_IDLE);
    }
    folder->setFolderNotSyncedToXml(true);
    // Comes last because the row is filled from the folder as it stands now. A folder that
    // isStorable rejects, such as one with an empty path, is still handed back.
    SyncFolderManager::addSyncFolder(folder);
    return folder;
}

SyncFolder* SyncFolder::fromFollowWebshareXML(const QDomElement& element)
{
    Q_UNUSED(element)
    return nullptr;
}

// The element goes into the writer and the returned string is always empty; callers that need text
// use toXMLString. With a null writer nothing is written.
QString SyncFolder::toXML(QXmlStreamWriter* writer) const
{
    if (!writer)
        return QString();
    QMutexLocker lock(&m_mutex);
    // The stream writer escapes the values itself.
    writer->writeStartElement(QStringLiteral("syncfolder"));
    writer->writeAttribute(QStringLiteral("name"), m_name);
    writer->writeAttribute(QStringLiteral("path"), m_path);
    writer->writeAttribute(QStringLiteral("cloudPath"), m_cloudPath);
    writer->writeAttribute(QStringLiteral("hasSynchronized"), flagText(m_hasSynchronized));
    writer->writeAttribute(QStringLiteral("stopped"), flagText(m_inactivated));
    // The names are crossed: folderSyncMode carries the method and folderSyncType the mode.
    // fromXML reads them crossed in the same way, so both sides must change together.
    writer->writeAttribute(QStringLiteral("folderSyncMode"), QString::number(m_folderMethod));
    writer->writeAttribute(QStringLiteral("folderSyncType"), QString::number(m_folderMode));
    writer->writeAttribute(QStringLiteral("upload"), flagText(m_uploadMode));
    writer->writeAttribute(QStringLiteral("remove"), flagText(m_removeMode));
    writer->writeAttribute(QStringLiteral("download"), flagText(m_downloadMode));
    writer->writeAttribute(QStringLiteral("overwrite"), flagText(m_overwrite));
    writer->writeAttribute(QStringLiteral("backup"), flagText(m_backup));
    writer->writeAttribute(QStringLiteral("ignore"), flagText(m_ignore));
    writer->writeAttribute(QStringLiteral("hotsync"), flagText(m_hotsyncMode));
    writer->writeAttribute(QStringLiteral("foldertype"), QString::number(m_folderType));
    writer->writeAttribute(QStringLiteral("favoritefolder"), flagText(m_favoriteFlag));
    if (m_hasSynchronized)
        writer->writeAttribute(QStringLiteral("lastSync"), m_lastSyncTime.toString(legacyDateFormat));
    // Tested by type, whereas toXMLString goes by the favourite flag and writes only the share
    // type, without the ids and the user.
    if (m_folderType == FavoriteFolder) {
        writer->writeAttribute(QStringLiteral("favoriteId"), m_favoriteId);
        writer->writeAttribute(QStringLiteral("favoritetype"), QString::number(m_favoriteType));
        writer->writeAttribute(QStringLiteral("sharingUsername"), m_favoriteSharingUser);
        writer->writeAttribute(QStringLiteral("webShareId"), m_webShareId);
    }
    // The snapshot must be written before the element is closed, because fromXML looks for it
    // among the children.
    if (m_snapshot)
        m_snapshot->toXML(writer);
    writer->writeEndElement();
    return QString();
}

// Builds the element by hand, with fewer attributes than toXML: method, mode and type numbers are
// left out, so a reader has to fall back on the flags.
QString SyncFolder::toXMLString() const
{
    QMutexLocker lock(&m_mutex);
    QString xml = QStringLiteral("<syncfolder");
    auto attribute = [&xml](const char* key, const QString& value) {
        xml += QLatin1Char(' ') + QLatin1String(key) + QStringLiteral("=\"") + value + QLatin1Char('"');
    };
    // No stream writer escapes the values here, so free text goes through entityifyAttribute
    // first. Flags, numbers and dates contain nothing to escape.
    attribute("name", Utility::entityifyAttribute(m_name));
    attribute("path", Utility::entityifyAttribute(m_path));
    attribute("cloudPath", Utility::entityifyAttribute(m_cloudPath));
    attribute("hasSynchronized", flagText(m_hasSynchronized));
    attribute("stopped", flagText(m_inactivated));
    attribute("upload", flagText(m_uploadMode));
    attribute("remove", flagText(m_removeMode));
    attribute("download", flagText(m_downloadMode));
    attribute("overwrite", flagText(m_overwrite));
    attribute("backup", flagText(m_backup));
    attribute("ignore", flagText(m_ignore));
    attribute("hotsync", flagText(m_hotsyncMode));
    attribute("favoritefolder", flagText(m_favoriteFlag));
    if (m_favoriteFlag)
        attribute("favoritetype", QString::number(m_favoriteType));
    if (m_hasSynchronized)
        attribute("lastSync", m_lastSyncTime.toString(legacyDateFormat));
    xml += QStringLiteral(" >\n");
    if (m_snapshot)
        xml += QStringLiteral("  ") + m_snapshot->toXMLString();
    xml += QStringLiteral("</syncfolder>");
    return xml;
}
