/*
 * Turns login and drive-info replies into the account's properties and its list of drives. Both
 * parse methods read the XML before taking m_mutex, then hold it while parseDriveNode fills the
 * drives. A login reply appends its drives to the list, while a drive-info reply updates the drive
 * found by sysname or appends a new one. The profile owns the drives and deletes them in clear(),
 * which the destructor also runs.
 */
#include "core/cloudprofile.h"

#include "core/clouddrive.h"
#include "core/datetext.h"
#include "core/safesize.h"
#include "core/safexml.h"

#include <QDomDocument>
#include <QDomNodeList>

#include <mutex>

const QString CloudProfile::userid = QStringLiteral("userid");
CloudProfile* CloudProfile::instance = nullptr;

namespace {
const QString driveElement = QStringLiteral("drive");

// Gives a null element both for missing bytes and for a failed parse, so callers have one case to
// handle.
QDomElement parseReply(QDomDocument& doc, const QByteArray* bytes, const QString& action)
{
    if (!bytes || !SafeXml::setContent(doc, *bytes, action))
        return QDomElement();
    return doc.documentElement();
}
}

CloudProfile::CloudProfile() = default;

CloudProfile::~CloudProfile() { clear(); }

CloudProfile* CloudProfile::getInstance()
{
    static std::once_flag created;
    // Threads asking at the same moment wait here until the one instance exists.
    std::call_once(created, [] { instance = new CloudProfile; });
    return instance;
}

void CloudProfile::parseLoginResponse(QByteArray* bytes)
{
    QDomDocument doc;
    const QDomElement root = parseReply(doc, bytes, QStringLiteral("login"));
    if (root.isNull())
        return;

    QMutexLocker lock(&m_mutex);
    // Without a "pmd:loginResponse" below the root, login is null and the loop adds no properties;
    // the drives further down are still read.
    const QDomElement login = root.elementsByTagName(QStringLiteral("pmd:loginResponse")).item(0).toElement();
    for (QDomElement child = login.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.nodeName();
        // Drives are left out because they go into m_drives below. A repeated tag replaces the
        // earlier value.
        if (tag != QLatin1String("drives") && tag != QLatin1String("group"))
            m_properties.insert(tag, SafeXml::text(child));
    }

    const QDomNodeList driveElements = root.elementsByTagName(driveElement);
    for (int i = 0; i < driveElements.size(); ++i) {
        QDomElement element = driveElements.item(i).toElement();
        auto* drive = new CloudDrive;
        parseDriveNode(&element, drive);
        m_drives.append(drive);
    }
}

void CloudProfile::parseDriveInfoResponse(QByteArray* bytes, const QString& sysname)
{
    QDomDocument doc;
    const QDomElement root = parseReply(doc, bytes, QStringLiteral("getDriveInfo"));
    // A failed parse needs no test of its own: a null root contains no drive, so element is null
    // as well.
    QDomElement element = root.elementsByTagName(driveElement).item(0).toElement();
    // A reply without a drive describes nothing; it must not add a drive of defaults.
    if (element.isNull())
        return;

    // The caller's sysname decides which drive is updated; the one in the reply is read only when
    // the caller gives none.
    QString name = sysname;
    if (name.isEmpty())
        name = SafeXml::text(element.elementsByTagName(QStringLiteral("sysname")).item(0).toElement());

    QMutexLocker lock(&m_mutex);
    // Lookup and append happen under the same lock, so no other thread can add the drive between
    // them.
    CloudDrive* drive = findDrive(name);
    if (drive) {
        parseDriveNode(&element, drive);
        return;
    }
    drive = new CloudDrive;
    parseDriveNode(&element, drive);
    m_drives.append(drive);
}

// Takes no lock itself; the parse methods above call it with m_mutex held. Fields absent from the
// element keep the drive's present values, so a partial reply updates only what it carries.
void CloudProfile::parseDriveNode(QDomElement* element, CloudDrive* drive)
{
    // The last occurrence of a field wins (for name, sysname and system the last that is not empty), so each field
    // is converted once, from its last text: a reply repeating a field thousands of times costs no more than reading
    // it.
    constexpr int fieldCount = 12;
    QString texts[fieldCount];
    // Tells an empty field from an absent one: an empty text for code 2 clears the folder id,
    // while no such element leaves it alone.
    bool present[fieldCount] = {};
    for (QDomNode node = element->firstChild(); !node.isNull(); node = node.nextSibling()) {
        const int code = CloudDrive::convertString2Type(node.nodeName());
        // The code indexes both arrays, so anything outside 0 to 11 must be dropped here.
        if (code < 0 || code >= fieldCount)
            continue;
        // Every drive element of a reply is read as a drive of its own, so a drive nested inside a field is not
        // part of that field's text: each character is read for one drive only.
        QString text = SafeXml::text(node.toElement(), driveElement);
        // If code 4 occurs with "team" and then with an empty text, texts[4] stays "team"; for
        // code 2 the later empty text would win.
        if ((code == 3 || code == 4 || code == 5) && text.isEmpty())
            continue;
        texts[code] = std::move(text);
        present[code] = true;
    }
    for (int code = 0; code < fieldCount; ++code) {
        if (!present[code])
            continue;
        const QString& text = texts[code];
        switch (code) {
        case 0:
            drive->setId(text);
            break;
        case 1:
            drive->setOwnerId(text);
            break;
        case 2:
            drive->setFolderId(text);
            break;
        case 3:
            if (!text.isEmpty())
                drive->setName(text);
            break;
        case 4:
            if (!text.isEmpty())
                drive->setSysname(text);
            break;
        case 5:
            if (!text.isEmpty())
                drive->setSystem(text);
            break;
        case 6:
            drive->setCurrentSize(SafeSize::parse(text));
            break;
        case 7:
            drive->setQuotaLimit(SafeSize::parse(text));
            break;
        case 8:
            // Only the exact text "true" locks; "TRUE", "1" or an empty text unlocks.
            drive->setReadLocked(text == QLatin1String("true"));
            break;
        case 9:
            drive->setWriteLocked(text == QLatin1String("true"));
            break;
        case 10:
            drive->setCreated(DateText::fromServiceText(text));
            break;
        case 11:
            drive->setMaxFileSize(SafeSize::parse(text));
            break;
        default:
            break;
        }
    }
}

QString CloudProfile::getProperty(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    // An unknown name gives "n/a", whereas a property stored with an empty text comes back empty.
    return m_properties.value(name, QStringLiteral("n/a"));
}

void CloudProfile::setProperty(const QString& name, const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_properties.insert(name, text);
}

QList<CloudDrive*> CloudProfile::getDrives() const
{
    QMutexLocker lock(&m_mutex);
    // The caller gets its own list and can walk it without the lock, but the drives it points to
    // are still the profile's.
    return m_drives;
}

// Must be called with m_mutex held; locking here as well would deadlock its callers. The first
// match in list order wins.
CloudDrive* CloudProfile::findDrive(const QString& sysname) const
{
    for (CloudDrive* drive : m_drives) {
        if (drive->getSysname() == sysname)
            return drive;
    }
    return nullptr;
}

CloudDrive* CloudProfile::getDriveByName(const QString& sysname) const
{
    QMutexLocker lock(&m_mutex);
    return findDrive(sysname);
}

CloudDrive* CloudProfile::getHomeDrive() const
{
    QMutexLocker lock(&m_mutex);
    for (CloudDrive* drive : m_drives) {
        // The comparison is case-sensitive and the first home drive in the list is taken; null
        // means there is none.
        if (drive->getSystem() == QLatin1String("home"))
            return drive;
    }
    return nullptr;
}

void CloudProfile::clear()
{
    QMutexLocker lock(&m_mutex);
    // Deleting through the base pointer relies on CloudObject's virtual destructor to destroy the
    // whole drive.
    for (CloudObject* drive : qAsConst(m_drives))
        delete drive;
    m_drives.clear();
    m_properties.clear();
}
