/*
 * Keeps one account's settings in plain fields and its sync folders in m_folders, whose order
 * decides both grid positions and the nth-folder lookups. The setters store values unchecked; the
 * schedule and window size getters turn unusable ones into an invalid or neutral answer. addFolder
 * and addFolderAtPos consult isListed before they take a pointer, while removeFolder only drops
 * it. Counts and grid positions are worked out from the list at each call, except the column
 * count, which getRowCount leaves behind for getColumnCount.
 */
#include "store/user.h"

#include "store/databaseutility.h"
#include "sync/syncfolder.h"

#include <QDebug>
#include <algorithm>

User::User()
    : m_speedLimitType(QStringLiteral("MAX"))
{
}

User::~User() { qDeleteAll(m_folders); }

void User::setUserId(const QString& userId) { m_userId = userId; }
const QString& User::getUserId() const { return m_userId; }
void User::setUsername(const QString& userName) { m_userName = userName; }
const QString& User::getUsername() const { return m_userName; }
void User::setPassword(const QString& password) { m_password = password; }
const QString& User::getPassword() const { return m_password; }
void User::setDeviceName(const QString& deviceName) { m_deviceName = deviceName; }
const QString& User::getDeviceName() const { return m_deviceName; }
void User::setLocalVellumoFolderPath(const QString& path) { m_localVellumoFolderPath = path; }
const QString& User::getLocalVellumoFolderPath() const { return m_localVellumoFolderPath; }
void User::setFilepath(const QString& path) { m_filePath = path; }
QString User::getFilepath() { return m_filePath; }

void User::setScheduler(int mode, int hour, int day)
{
    m_schedulerMode = mode;
    m_schedulerHour = hour;
    m_schedulerDay = day;
}

bool User::schedulerIsDaily() const { return m_schedulerMode == 0; }

QTime User::getSchedulerTime() const
{
    // The setter keeps any hour, so the range is checked here. The table code relies on the
    // invalid time: it formats to an empty text there.
    if (m_schedulerHour < 0 || m_schedulerHour > 23)
        return QTime();
    return QTime(m_schedulerHour, 0, 0, 0);
}

int User::getSchedulerDay() const { return schedulerIsDaily() ? 0 : m_schedulerDay; }
void User::setUseScheduler(bool use) { m_useScheduler = use; }
bool User::useScheduler() const { return m_useScheduler; }

void User::setLastRun(QDateTime lastRun)
{
    // The time and the flag belong together: the XML writers put out lastRun only when
    // m_synchronized is set.
    m_lastRun = lastRun;
    m_synchronized = true;
}

QDateTime User::getLastRun() const { return m_lastRun; }
bool User::hasSynchronized() const { return m_synchronized; }
void User::setCreationTime(QDateTime created) { m_creationTime = created; }
QDateTime User::getCreationTime() const { return m_creationTime; }
void User::setUnfinishedSync(bool unfinished) { m_unfinishedSync = unfinished; }
bool User::hasUnfinishedSync() const { return m_unfinishedSync; }
void User::setSpeedlimitType(const QString& type) { m_speedLimitType = type; }
QString User::getSpeedlimitType() { return m_speedLimitType; }
void User::setCustomSpeed(int speed) { m_customSpeed = speed; }
int User::getCustomSpeed() { return m_customSpeed; }

void User::setPreferredWindowSize(int width, int height)
{
    m_windowWidth = width;
    m_windowHeight = height;
}

QSize User::getPreferredWindowSize()
{
    // One zero is enough to drop the pair: 800 by 0 gives -1 by -1, which QSize treats as invalid.
    if (m_windowWidth != 0 && m_windowHeight != 0)
        return QSize(m_windowWidth, m_windowHeight);
    return QSize(-1, -1);
}

void User::resetUser()
{
    m_deviceName.clear();
    // m_lastRun keeps its value, but with this flag down the XML writers leave it out.
    m_synchronized = false;
    m_unfinishedSync = false;
    m_speedLimitType = QStringLiteral("MAX");
    m_customSpeed = 250;
}

bool User::isListed(SyncFolder* folder) const
{
    // Both paths must match exactly, so one local folder may be listed with two cloud paths. A
    // pointer already in the list matches itself, which keeps the add methods from listing it
    // twice and the destructor from deleting it twice.
    const QString path = folder->getPath();
    const QString cloudPath = folder->getVellumoPath();
    for (SyncFolder* listed : m_folders) {
        if (listed->getPath() == path && listed->getVellumoPath() == cloudPath)
            return true;
    }
    return false;
}

int User::addFolder(SyncFolder* folder)
{
    if (!folder)
        return 0;
    if (isListed(folder)) {
        qDebug().noquote() << QStringLiteral("User::addFolder->trying to add folder that already exist!");
        return 0;
    }
    // This is a count, not the new folder's index: with three listed the answer is 3, even if
    // sorting then moves the folder to the front.
    const int before = m_folders.size();
    m_folders.append(folder);
    sortFolders();
    return before;
}

int User::addFolderAtPos(SyncFolder* folder, int pos)
{
    if (!folder)
        return 0;
    if (isListed(folder)) {
        qDebug().noquote() << QStringLiteral("User::addFolder->trying to add folder that already exist!");
        return 0;
    }
    const int before = m_folders.size();
    // With four listed, position 9 becomes 4 (append) and -2 becomes 0. Nothing is sorted here, so
    // the place holds only until the next sortFolders, which addFolder also runs.
    m_folders.insert(qBound(0, pos, before), folder);
    return before;
}

void User::removeFolder(int index)
{
    // Fetch the pointer with getFolder first if it is to be deleted, as it is not returned here.
    // Later folders move down one index.
    if (index >= 0 && index < m_folders.size())
        m_folders.removeAt(index);
}

// Only pointers move, but indexes and grid positions taken earlier no longer hold. std::sort may
// swap folders that compare equal.
void User::sortFolders() { std::sort(m_folders.begin(), m_folders.end(), DatabaseUtility::LessThanSort); }

int User::getFolderCount() const { return m_folders.size(); }

SyncFolder* User::getFolder(int index) const { return m_folders.value(index, nullptr); }

QList<SyncFolder*> User::getFolders() const { return m_folders; }

SyncFolder* User::getFavoriteFolder(const QString& favoriteId)
{
    // Without this, an empty id would match a favorite whose own id is empty.
    if (favoriteId.isEmpty())
        return nullptr;
    for (SyncFolder* folder : qAsConst(m_folders)) {
        if (folder->getFolderType() == SyncFolder::FavoriteFolder && folder->getFavoriteId() == favoriteId)
            return folder;
    }
    return nullptr;
}

int User::getInactiveFolderCount()
{
    return int(std::count_if(
        m_folders.cbegin(), m_folders.cend(), [](const SyncFolder* folder) { return folder->isInactivated(); }));
}

int User::getActiveFolderCount() { return m_folders.size() - getInactiveFolderCount(); }

int User::getFolderFavoriteCount() const
{
    return int(std::count_if(m_folders.cbegin(), m_folders.cend(),
        [](const SyncFolder* folder) { return folder->getFolderType() == SyncFolder::FavoriteFolder; }));
}

int User::getFolderFolderCount() const { return m_folders.size() - getFolderFavoriteCount(); }

SyncFolder* User::getFolderFolder(int n) const
{
    for (SyncFolder* folder : m_folders) {
        // n counts down only on folders that pass the type test, so favorites use up no number.
        // With a favorite, A and B listed, n = 1 drops to 0 at A and returns B. A negative n finds
        // nothing.
        if (folder->getFolderType() != SyncFolder::FavoriteFolder && n-- == 0)
            return folder;
    }
    return nullptr;
}

SyncFolder* User::getFavoriteFolder(int n) const
{
    for (SyncFolder* folder : m_folders) {
        if (folder->getFolderType() == SyncFolder::FavoriteFolder && n-- == 0)
            return folder;
    }
    return nullptr;
}

bool User::LessThanFolder(const SyncFolder* a, const SyncFolder* b)
{
    return a->getCloudName().toLower() < b->getCloudName().toLower();
}

int User::findFolder(SyncFolder* folder) const { return m_folders.indexOf(folder); }

int User::getFolderRow(SyncFolder* folder)
{
    const int position = findFolder(folder);
    // Position 8 is row 1, column 2. An unlisted folder gets row 0 here, so only the column of -1
    // tells it apart.
    return position < 0 ? 0 : position / gridColumns;
}

int User::getFolderColumn(SyncFolder* folder)
{
    const int position = findFolder(folder);
    return position < 0 ? -1 : position % gridColumns;
}

// Row 1, column 2 gives index 8. The column is not held below six: row 0, column 6 is the first
// tile of row 1. An index outside the list gives null.
SyncFolder* User::getFolder(int row, int column) const { return getFolder(row * gridColumns + column); }

int User::getRowCount()
{
    const int count = m_folders.size();
    // Stored for getColumnCount, so call getRowCount first after any list change. Thirteen folders
    // make (13 + 5) / 6 = 3 rows of 6 columns, four make one row of 4, and an empty list still
    // makes one row, with 0 columns.
    m_columnCount = qMin(count, gridColumns);
    return count <= gridColumns ? 1 : (count + gridColumns - 1) / gridColumns;
}

int User::getColumnCount() { return m_columnCount; }
