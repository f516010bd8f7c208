/*
 * Holds the data of one balloon and builds its title and text from it. The manager compares type
 * and id to find a queued request on the same subject and offers it the new one through
 * addSameRequest(). A request that accepts owns the other and rebuilds its texts, so the title
 * changes from one file's name to a count. Each concrete constructor fills its fields first and
 * then builds the texts.
 */
#include "ui/views/notificationrequest.h"

NotificationRequest::NotificationRequest(NotificationRequest::Type type, QObject* parent)
    : QObject(parent)
    , m_type(type)
{
}

// Merged requests belong to this one alone, so nobody else may delete them.
NotificationRequest::~NotificationRequest() { qDeleteAll(m_sameRequests); }

QString NotificationRequest::getId() const { return QString(); }

QString NotificationRequest::getFolderPath() const { return QString(); }

// The set keeps a request from being listed twice, which would make the destructor delete it
// twice. The rebuild runs the concrete class's buildTexts(), whose title depends on the number
// merged.
bool NotificationRequest::addSameRequest(NotificationRequest* other)
{
    if (m_sameRequestSet.contains(other))
        return false;
    m_sameRequestSet.insert(other);
    m_sameRequests.append(other);
    buildTexts();
    return true;
}

void NotificationRequest::buildTexts() { }

// "/" wins over "\": "a/b\c.txt" gives "b\c.txt". A path ending in the separator gives an empty
// string.
QString NotificationRequest::lastPart(const QString& path)
{
    int at = path.lastIndexOf(QLatin1Char('/'));
    if (at < 0)
        at = path.lastIndexOf(QLatin1Char('\\'));
    return at < 0 ? path : path.mid(at + 1);
}

// "/data/photos/a.jpg" gives "/data/photos", without the separator.
QString NotificationRequest::folderPart(const QString& path)
{
    int at = path.lastIndexOf(QLatin1Char('/'));
    if (at < 0)
        at = path.lastIndexOf(QLatin1Char('\\'));
    return at < 0 ? path : path.left(at);
}

NotificationRequestWsInvite::NotificationRequestWsInvite(int webShareType, const QString& webShareId,
    const QString& webShareName, const QString& sharingUserName, const QString& firstName, const QString& lastName,
    QObject* parent)
    : NotificationRequest(WebshareInvite, parent)
    , m_webShareType(webShareType)
    , m_webShareId(webShareId)
    , m_webShareName(webShareName)
    , m_sharingUserName(sharingUserName)
    , m_firstName(firstName)
    , m_lastName(lastName)
{
    // Called here and not in the base constructor, where these fields do not exist yet and the
    // call would reach the base's empty version.
    buildTexts();
}

// Invites are never merged: false tells the manager to keep the request as a balloon of its own.
bool NotificationRequestWsInvite::addSameRequest(NotificationRequest*) { return false; }

// Numbers other than 0 to 2 get a neutral text, so an unknown type still yields a complete
// balloon.
QString NotificationRequestWsInvite::getWsTypeString() const
{
    switch (m_webShareType) {
    case 0:
        return QStringLiteral("ZozEdeda");
    case 1:
        return QStringLiteral("ZozEdeda+ (Upload possible)");
    case 2:
        return QStringLiteral("Collaboration (Full Sync)");
    default:
        return QStringLiteral("No Information");
    }
}

// Every name goes in through one multi-argument arg(), so a "%2" inside a name is never filled in again.
void NotificationRequestWsInvite::buildTexts()
{
    m_title = tr("New ZozEdeda Invite");
    m_text = tr("'%1 %2' Invites you to follow a ZozEdeda.\n").arg(m_firstName, m_lastName)
        + tr("ZozEdeda name: '%1'\n").arg(m_webShareName) + tr("ZozEdeda type: '%1'").arg(getWsTypeString());
}

// The action is lowered because it ends a sentence: "Added" for "docs/a.txt" becomes "'a.txt' was
// added."
NotificationRequestNewContentInFav::NotificationRequestNewContentInFav(const QString& favoriteId,
    const QString& favoriteName, const QString& addingUser, const QString& filePath, const QString& fileAction,
    const QString& scheduledTime, QObject* parent)
    : NotificationRequest(NewContentInFav, parent)
    , m_favoriteId(favoriteId)
    , m_favoriteName(favoriteName)
    , m_addingUser(addingUser)
    , m_filePath(filePath)
    , m_fileName(lastPart(filePath))
    , m_fileAction(fileAction.toLower())
    , m_scheduledTime(scheduledTime)
{
    buildTexts();
}

// The count adds this request to the merged ones: two merged requests give "3 files
// added/changed". Only the title depends on it; the text names the favorite either way.
void NotificationRequestNewContentInFav::buildTexts()
{
    if (m_sameRequests.isEmpty())
        m_title = tr("'%1' was %2.\n").arg(m_fileName, m_fileAction);
    else
        m_title = tr("%1 files added/changed\n").arg(m_sameRequests.size() + 1);
    m_text = tr("The ZozEdeda '%1' has been updated\n").arg(m_favoriteName);
}

// The balloon names the folder by its last part: "/home/sync/Photos" is shown as "Photos".
NotificationRequestNewContentInSF::NotificationRequestNewContentInSF(const QString& rootId,
    const QString& syncFolderPath, const QString& filePath, const QString& fileAction, const QString& scheduledTime,
    QObject* parent)
    : NotificationRequest(NewContentInSf, parent)
    , m_rootId(rootId)
    , m_syncFolderPath(syncFolderPath)
    , m_syncFolderName(lastPart(syncFolderPath))
    , m_filePath(filePath)
    , m_fileName(lastPart(filePath))
    , m_fileAction(fileAction.toLower())
    , m_scheduledTime(scheduledTime)
{
    buildTexts();
}

// Counts as the favorite's version does, but the line break is added outside tr(), so translations
// need not carry it.
void NotificationRequestNewContentInSF::buildTexts()
{
    if (m_sameRequests.isEmpty())
        m_title = tr("'%1' was %2.").arg(m_fileName, m_fileAction) + QLatin1Char('\n');
    else
        m_title = tr("%1 files added/changed.").arg(m_sameRequests.size() + 1) + QLatin1Char('\n');
    m_text = tr("Folder '%1' has been updated").arg(m_syncFolderName) + QLatin1Char('\n');
}
