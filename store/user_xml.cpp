// The user's old XML settings file (a one-time import, its backup and removal) and the user's part of the device
// configuration document.
#include "core/utility.h"
#include "store/legacyxmlfile.h"
#include "store/snapshot.h"
#include "store/user.h"
#include "store/usermanager.h"
#include "store/userxmlreader.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"

#include <QDebug>
#include <QDir>
#include <QDomElement>
#include <QDomNodeList>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QXmlStreamWriter>

namespace {

// Used for both writing and reading created and lastRun, so changing it would make dates in
// existing files unreadable. Fractions of a second are lost.
const QString dateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString stampFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss zzz");

void log(const QString& line) { qDebug().noquote() << line; }

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

int intAttribute(const QDomElement& root, const QString& name, int absent)
{
    // A missing attribute reads as an empty text, which toInt refuses just like "12x" or a number
    // too large for int; all of them give the absent value.
    bool ok = false;
    const int value = root.attribute(name).toInt(&ok);
    return ok ? value : absent;
}

// A folder the store takes but that has no row, unless it repeats the local path and type of one stored by the
// same import (the table keeps one row per local path, owner and type).
bool lostByImport(const SyncFolder* folder, const QList<SyncFolder*>& imported)
{
    // An id of -1 marks a folder without a row. Folders the store does not take are no loss.
    if (!SyncFolderManager::isStorable(folder) || folder->getDBId() != -1)
        return false;
    // If two elements share path and type and only the first got a row, the second is covered by
    // it and does not count as lost.
    for (const SyncFolder* other : imported) {
        if (other->getDBId() != -1 && other->getPath() == folder->getPath()
            && other->getFolderType() == folder->getFolderType())
            return false;
    }
    return true;
}

}

QString User::safeFilepath() const
{
    // The path is made from the user name, which may hold "/" or "..": only a plain file directly in the data
    // folder is ever read, copied or removed.
    const QFileInfo info(m_filePath);
    // Both sides of the comparison are cleaned, so "." and ".." steps are resolved before the
    // folders are compared. With data folder /d, the path /d/a/../ann.xml is accepted as
    // /d/ann.xml, while /d/../ann.xml and /d/a/ann.xml give an empty result.
    const QString dataFolder = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (m_filePath.isEmpty() || m_filePath.contains(QChar(0)) || info.fileName().isEmpty()
        || QDir::cleanPath(info.absolutePath()) != dataFolder || info.fileName() == QLatin1String("..")
        || info.fileName() == QLatin1String("."))
        return QString();
    // Built anew from the checked parts, so callers never use m_filePath as it was set.
    return dataFolder + QLatin1Char('/') + info.fileName();
}

QString User::companionPath(const QString& replacement)
{
    const QString path = safeFilepath();
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    QString name = info.fileName();
    // For ann.xml the results are ann_backup.xml and annfvxs.xml. Each ".xml" in the name is
    // replaced, and a name without one comes back unchanged.
    name.replace(QStringLiteral(".xml"), replacement);
    return info.absolutePath() + QLatin1Char('/') + name;
}

bool User::lastImportComplete() const { return m_importComplete; }

bool User::canLoadUserFromXml()
{
    // Opening the file is the whole test; nothing is parsed, and the file closes when the method
    // returns. An unusable path arrives here as an empty name.
    QFile file(safeFilepath());
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        log(QStringLiteral("loadUserFromXml->User xml not found!"));
        return false;
    }
    return true;
}

bool User::loadUserFromXml()
{
    const QString path = safeFilepath();
    // Streamed: the snapshots make nearly all of the file, and its DOM cost as much as storing them.
    UserXmlReader reader;
    // Nothing of the user has changed yet when this fails, and m_importComplete keeps its earlier
    // value.
    if (path.isEmpty() || !reader.read(path)) {
        log(QStringLiteral("loadUserFromXml->User xml not found!"));
        return false;
    }
    log(QStringLiteral("onLoadUserInformation - Reading file"));
    const QDateTime start = QDateTime::currentDateTime();
    log(QStringLiteral("loadUserFromXml, starting at: ") + start.toString(stampFormat));
    // Has to be set before fromXML, which only ever lowers it. backupXmlFile later depends on the
    // result before it removes anything.
    m_importComplete = true;
    // Holds the reader by reference, so the same function serves the main file and the backup file
    // read later. It must not outlive this method.
    const auto readSnapshot
        = [&reader](const QDomElement& element, bool full) { return reader.snapshot(element, full); };
    fromXML(reader.document(), true, readSnapshot);
    const QDateTime end = QDateTime::currentDateTime();
    log(QStringLiteral("loadUserFromXml, after! Time: ") + end.toString(stampFormat));
    log(QStringLiteral("loadUserFromXml, Time to save: ") + QString::number(Utility::MillisecondsBetween(start, end)));

    log(QStringLiteral("onLoadUserInformation - Checking number of SyncFolders"));
    // The backup file is consulted only when the list is still empty. From here on each way out
    // answers true, because the main file was read and its settings are in place.
    if (!m_folders.isEmpty())
        return true;
    log(QStringLiteral("onLoadUserInformation - No SyncFolders found, checking after backup xml"));
    const QString backupPath = companionPath(QStringLiteral("_backup.xml"));
    if (!QFile::exists(backupPath)) {
        log(QStringLiteral("onLoadUserInformation - Backup xml not found"));
        return true;
    }
    log(QStringLiteral("onLoadUserInformation - Backup xml found"));
    if (!reader.read(backupPath)) {
        log(QStringLiteral("onLoadUserInformation - Backup xml found, couldn't open backup file."));
        return true;
    }
    log(QStringLiteral("onLoadUserInformation - Backup xml found, loading backup info"));
    const bool mainComplete = m_importComplete;
    // This pass also overwrites the settings taken from the main file and hands the user to
    // addUser again, not just the folders.
    fromXML(reader.document(), true, readSnapshot);
    // Both passes must have stored everything before the old files may go.
    m_importComplete = m_importComplete && mainComplete;
    log(QStringLiteral("onLoadUserInformation - Backup xml found, loading complete."));
    return true;
}

void User::fromXML(const QDomDocument& document, bool snapshotFlag)
{
    fromXML(
        document, snapshotFlag, [](const QDomElement& element, bool full) { return Snapshot::fromXML(element, full); });
}

void User::fromXML(const QDomDocument& document, bool snapshotFlag,
    const std::function<Snapshot*(const QDomElement&, bool)>& readSnapshot)
{
    const QDomElement root = document.documentElement();
    QString device = root.attribute(QStringLiteral("device"));
    // Files may carry the device name under either attribute; "device" wins when it is not empty.
    if (device.isEmpty())
        device = root.attribute(QStringLiteral("deviceName"));
    m_deviceName = device;
    m_schedulerMode = intAttribute(root, QStringLiteral("schedule"), 0);
    m_schedulerHour = intAttribute(root, QStringLiteral("time"), 0);
    m_schedulerDay = intAttribute(root, QStringLiteral("day"), 0);
    m_unfinishedSync = root.attribute(QStringLiteral("unfinishedSync")) == QLatin1String("true");
    // A missing attribute turns the scheduler off, although a new User starts with it on.
    m_useScheduler = root.attribute(QStringLiteral("useScheduler")) == QLatin1String("true");
    // The table takes only these three; any other kind would keep the imported settings out of the database.
    const QString speedLimitType = root.attribute(QStringLiteral("speedLimitType"));
    m_speedLimitType = speedLimitType == QLatin1String("DEFAULT") || speedLimitType == QLatin1String("CUSTOM")
        ? speedLimitType
        : QStringLiteral("MAX");
    // A missing size becomes 0, which getPreferredWindowSize answers as -1 by -1.
    m_windowWidth = intAttribute(root, QStringLiteral("windowWidth"), 0);
    m_windowHeight = intAttribute(root, QStringLiteral("windowHeight"), 0);
    const int speed = intAttribute(root, QStringLiteral("customSpeed"), 250);
    // Speeds outside 1 to 99999 fall back to the default: 0 and 100000 both become 250.
    m_customSpeed = speed >= 1 && speed <= 99999 ? speed : 250;
    const QString lastRun = root.attribute(QStringLiteral("lastRun"), QStringLiteral("notRun"));
    // Goes through the setter so that m_synchronized is raised too. Without the attribute, the
    // time and the flag stay as they were.
    if (lastRun != QLatin1String("notRun"))
        setLastRun(QDateTime::fromString(lastRun, dateFormat));
    const QString created = root.attribute(QStringLiteral("created"), QStringLiteral("false"));
    // An account without a recorded creation time counts as created now.
    m_creationTime
        = created == QLatin1String("false") ? QDateTime::currentDateTime() : QDateTime::fromString(created, dateFormat);

    // The fields must all be filled by this point, since addUser is handed this object. A failure
    // does not stop the import: the folders are still read, and only the flag records it.
    if (!UserManager::addUser(this))
        m_importComplete = false;

    QList<SyncFolder*> imported;
    const QDomNodeList elements = root.elementsByTagName(QStringLiteral("syncfolder"));
    for (int i = 0; i < elements.count(); ++i) {
        SyncFolder* folder = SyncFolder::fromXML(elements.at(i).toElement(), snapshotFlag, readSnapshot);
        imported << folder;
        // Appended directly rather than through addFolder, so the document's order is kept and
        // repeated folders are listed as well.
        m_folders.append(folder);
    }
    // A separate pass, because the stored folder that covers a repeated one may come before or
    // after it in the document. One lost folder is enough to keep the old files.
    for (const SyncFolder* folder : qAsConst(imported)) {
        if (lostByImport(folder, imported)) {
            qWarning().noquote() << QStringLiteral("User::fromXML: the folder was not stored: ") + folder->getPath();
            m_importComplete = false;
        }
    }
}

bool User::backupXmlFile()
{
    // The order protects the user's data: make the folder, copy the file, check the import, and
    // only then remove. Each failure returns early with the old files still in place.
    const QString path = safeFilepath();
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString backupFolder = info.absolutePath() + QStringLiteral("/backup");
    if (!QDir(backupFolder).exists() && !QDir().mkdir(backupFolder)) {
        log(QStringLiteral("User::backupXmlFile: cannot create ") + backupFolder);
        return false;
    }
    // An earlier backup is never overwritten: this one then gets a name of its own.
    QString target = backupFolder + QLatin1Char('/') + info.fileName();
    if (QFile::exists(target)) {
        // If backup/ann.xml exists, the name becomes ann- plus the UTC time to the second, and a
        // further clash in that second adds -2, -3 and so on. completeBaseName drops only the last
        // suffix, so ann.b.xml keeps ann.b.
        const QString stem = backupFolder + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-')
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
        target = stem + QStringLiteral(".xml");
        for (int n = 2; QFile::exists(target); ++n)
            target = stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".xml");
    }
    // QFile::copy refuses an existing target, so a file that appears after the name was chosen is
    // not overwritten either.
    if (!QFile::copy(path, target)) {
        qWarning().noquote() << QStringLiteral("User::backupXmlFile: no backup copy, the old files stay: ") + path;
        return false;
    }
    // Checked after the copy, so an incomplete import still leaves a backup behind while the
    // originals stay for another attempt.
    if (!m_importComplete) {
        qWarning().noquote() << QStringLiteral("User::backupXmlFile: the import did not store everything, the old "
                                               "files stay: ")
                + path;
        return false;
    }
    removeOldXmlFiles();
    return true;
}

void User::removeOldXmlFiles()
{
    // Does not look at m_importComplete or at the backup; backupXmlFile makes those checks before
    // calling this.
    const QString path = safeFilepath();
    if (path.isEmpty())
        return;
    for (const QString& file :
        { path, companionPath(QStringLiteral("_backup.xml")), companionPath(QStringLiteral("fvxs.xml")) }) {
        if (QFile::exists(file))
            QFile::remove(file);
    }
}

SyncFolder* User::checkXml(SyncFolder* folder)
{
    // Reads the file afresh and looks for the folder's local path. The caller gets its own pointer
    // back when nothing is found, otherwise a newly built folder. The one passed in is neither
    // deleted nor replaced in m_folders, so compare the pointers to see who owns what.
    QDomDocument document;
    const QString path = safeFilepath();
    if (!folder || path.isEmpty() || !LegacyXmlFile::read(path, &document)) {
        log(QStringLiteral("Couldn't find user file"));
        return folder;
    }
    QDomElement match;
    const QDomNodeList elements = document.documentElement().elementsByTagName(QStringLiteral("syncfolder"));
    for (int i = 0; i < elements.count(); ++i) {
        const QDomElement element = elements.at(i).toElement();
        // The search goes on after a hit, so the last element with this path wins; the folder type
        // is not compared.
        if (element.attribute(QStringLiteral("path")) == folder->getPath())
            match = element;
    }
    return match.isNull() ? folder : SyncFolder::fromXML(match, true);
}

QString User::toXMLString() const
{
    QString xml = QStringLiteral("<settings");
    // Values are joined in as they are, so free text has to pass through entityifyAttribute first.
    // Numbers, flags and dates hold nothing that needs escaping.
    auto attribute = [&xml](const char* key, const QString& value) {
        xml += QLatin1Char(' ') + QLatin1String(key) + QStringLiteral("=\"") + value + QLatin1Char('"');
    };
    attribute("user", Utility::entityifyAttribute(m_userName));
    attribute("device", Utility::entityifyAttribute(m_deviceName));
    attribute("schedule", QString::number(m_schedulerMode));
    attribute("time", QString::number(m_schedulerHour));
    attribute("day", QString::number(m_schedulerDay));
    attribute("unfinishedSync", flagText(m_unfinishedSync));
    attribute("useScheduler", flagText(m_useScheduler));
    attribute("created", m_creationTime.toString(dateFormat));
    attribute("speedLimitType", Utility::entityifyAttribute(m_speedLimitType));
    attribute("customSpeed", QString::number(m_customSpeed));
    // Left out before the first run; fromXML reads the missing attribute as "notRun".
    if (m_synchronized)
        attribute("lastRun", m_lastRun.toString(dateFormat));
    xml += QStringLiteral(" >");
    for (const SyncFolder* folder : m_folders) {
        if (!folder->isOtherDeviceFolder())
            xml += QStringLiteral("\n ") + folder->toXMLString();
    }
    xml += QStringLiteral("</settings>");
    return xml;
}

QString User::toXML(const QString& path) const
{
    QFile file(path);
    // Opening for writing empties an existing file at once.
    if (!file.open(QIODevice::WriteOnly)) {
        log(QStringLiteral("Couldn't write user file: ") + file.errorString());
        return QString();
    }
    QXmlStreamWriter writer(&file);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("settings"));
    // The names go in unescaped because QXmlStreamWriter escapes attribute values itself; escaping
    // them here would do it twice. The attributes are the same as in toXMLString, so a change to
    // one belongs in both.
    writer.writeAttribute(QStringLiteral("user"), m_userName);
    writer.writeAttribute(QStringLiteral("device"), m_deviceName);
    writer.writeAttribute(QStringLiteral("schedule"), QString::number(m_schedulerMode));
    writer.writeAttribute(QStringLiteral("time"), QString::number(m_schedulerHour));
    writer.writeAttribute(QStringLiteral("day"), QString::number(m_schedulerDay));
    writer.writeAttribute(QStringLiteral("unfinishedSync"), flagText(m_unfinishedSync));
    writer.writeAttribute(QStringLiteral("useScheduler"), flagText(m_useScheduler));
    writer.writeAttribute(QStringLiteral("created"), m_creationTime.toString(dateFormat));
    writer.writeAttribute(QStringLiteral("speedLimitType"), m_speedLimitType);
    writer.writeAttribute(QStringLiteral("customSpeed"), QString::number(m_customSpeed));
    if (m_synchronized)
        writer.writeAttribute(QStringLiteral("lastRun"), m_lastRun.toString(dateFormat));
    for (const SyncFolder* folder : m_folders) {
        if (!folder->isOtherDeviceFolder())
            folder->toXML(&writer);
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return QString();
}

QString User::exportXMLString(QString version) const
{
    // entityifyAttribute: a device name holding a quotation mark must not end the attribute early.
    QString xml = QStringLiteral("<sync version=\"") + version + QStringLiteral("\" dName=\"")
        + Utility::entityifyAttribute(m_deviceName) + QStringLiteral("\" clientId=\"") + Utility::xClientId
        + QStringLiteral("\">");
    // The method is const, yet the folders behind the pointers do change. The owner is cleared
    // only after the folder's text has been taken, and folders of other devices are passed over
    // untouched.
    for (SyncFolder* folder : m_folders) {
        if (folder->isOtherDeviceFolder())
            continue;
        xml += folder->exportXMLString();
        if (!folder->getOtherDeviceOwner().isEmpty())
            folder->setOtherDeviceOwner(QString());
    }
    xml += QStringLiteral("</sync>");
    return xml;
}
