/*
 * Holds the state of one pair of local and cloud folders through a sync run: identity and
 * direction, the snapshots being compared, the walk over the cloud tree, the queue of planned
 * steps, failures, conflicts and the watcher on the local path. A changed path only marks the
 * cache as stale; snapshot and watcher are rebuilt later, when analysis starts, the watcher is
 * needed or a change is reported. The add methods queue steps if the direction flags allow them,
 * and getNextSyncItem hands them out one at a time together with their ownership. Run totals and
 * still-queued counts are kept separately. One recursive mutex guards the fields, so methods may
 * call each other while holding it, but change signals are emitted after it is released.
 */
#include "sync/syncfolder.h"

#include "core/cloudfavoritefolder.h"
#include "core/cloudfolder.h"
#include "core/cloudprofile.h"
#include "core/synceventdiff.h"
#include "core/syncplanconflict.h"
#include "core/syncplanitem.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/syncfolderdbfacade.h"
#include "sync/filewatcher.h"

#include <QDebug>
#include <QDir>
#include <QThread>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Shared by getLastSyncTime and the lastSync attribute of the exported element, so a change here
// alters both texts. It carries no time zone.
const QString dateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// A local path with this value means the folder has no place on this device: the constructors then
// build no main snapshot, which is why later methods test m_snapshot for null.
const QString unknownPath = QStringLiteral("Unknown");

QString nameFromCloudPath(const QString& cloudPath)
{
    int cut = cloudPath.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        cut = cloudPath.lastIndexOf(QLatin1Char('\\'));
    return cut < 0 ? cloudPath : cloudPath.mid(cut + 1);
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString threadId() { return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId())); }

} // namespace

// The order matters: setVellumoPath derives m_name and m_path is set next, because
// createMainSnapshot passes both to the snapshot. applyDefaults comes last and clears the reset
// mark that setVellumoPath has set, since the snapshot has just been built from the current paths.
SyncFolder::SyncFolder(const QString& localPath, const QString& cloudPath, QObject* parent)
    : QObject(parent)
{
    if (!cloudPath.isEmpty())
        qDebug().noquote() << QStringLiteral("Syncfolder (") + cloudPath + QStringLiteral(") created in: ")
                + threadId();
    setVellumoPath(cloudPath);
    m_path = QDir::fromNativeSeparators(localPath);
    if (localPath != unknownPath)
        createMainSnapshot();
    applyDefaults();
}

// Same sequence as the plain constructor. The favorite fields may be set before applyDefaults
// because it leaves type, id, flag and access type alone; it does clear the sharing user, so that
// has to be supplied afterwards through setFavoriteSharingUser.
SyncFolder::SyncFolder(
    const QString& localPath, const QString& cloudPath, const QString& favoriteId, FavoriteType type, QObject* parent)
    : QObject(parent)
{
    if (!cloudPath.isEmpty())
        qDebug().noquote() << QStringLiteral("Syncfolder favorite (") + cloudPath + QStringLiteral(") created in: ")
                + threadId();
    setVellumoPath(cloudPath);
    m_path = QDir::fromNativeSeparators(localPath);
    if (localPath != unknownPath)
        createMainSnapshot();
    m_folderType = FavoriteFolder;
    m_favoriteId = favoriteId;
    m_favoriteFlag = true;
    m_favoriteType = type;
    applyDefaults();
}

// Builds a folder from a favorite's description and then, if the database already holds a folder
// under the same favorite path, takes over its local path, direction, method and on/off switch. A
// match turns the type from FollowedFavoriteFolder into FavoriteFolder; without one the folder
// stays inactive, has an empty local path and keeps the followed type.
SyncFolder::SyncFolder(const Utility::Favorite& favorite, QObject* parent)
    : QObject(parent)
{
    setVellumoPath(QStringLiteral("Favorites://") + favorite.name);
    createMainSnapshot();
    // Has to run before the mode, method and switch are set below, because it puts all three back
    // to their defaults.
    applyDefaults();
    m_folderType = FollowedFavoriteFolder;
    m_favoriteId = favorite.id;
    m_webShareId = favorite.webShare.id;
    m_webShareName = favorite.webShare.name;
    m_favoriteFlag = true;
    // Any access text other than "update" or "create", an empty one included, falls back to read
    // access, the most restricted kind.
    if (favorite.access == QLatin1String("update"))
        m_favoriteType = UpdateFavorite;
    else if (favorite.access == QLatin1String("create"))
        m_favoriteType = CreateFavorite;
    else
        m_favoriteType = ReadFavorite;
    // applyDefaults has just chosen BidirectionalMode, so for create and update access this call
    // finds the mode unchanged and does nothing; for read access it switches uploads and removals
    // off.
    setFolderModeLocked(m_favoriteType == ReadFavorite ? DownloadMode : BidirectionalMode);
    m_snapshot->setFolderId(favorite.folderId);
    // The returned object belongs to this constructor, which copies what it needs and deletes it
    // at the end of the block.
    if (SyncFolder* stored = SyncFolderDBFacade::getFolderFromFavoritePath(m_cloudPath)) {
        m_inactivated = stored->isInactivated();
        if (!m_inactivated)
            m_snapshot->setAbort(false);
        m_folderMethod = stored->getFolderMethod();
        m_hotsyncMode = m_folderMethod == HotsyncMethod;
        setFolderModeLocked(stored->getFolderMode());
        m_path = QDir::fromNativeSeparators(stored->getPath());
        // The snapshot is rebuilt over the stored path here, in memory: a pending cache reset would delete the
        // stored rows of the root id that this object shares with the stored folder.
        Snapshot* rebuilt = new Snapshot(m_path, QString(), m_name);
        // The root id and the abort flag are carried over by hand, since a new Snapshot gets just
        // the path and name. The id was set from the favorite above and the abort flag may have
        // been cleared a few lines earlier.
        rebuilt->setFolderId(m_snapshot->getFolderId());
        rebuilt->setAbort(m_snapshot->shouldAbort());
        // Deleted at once instead of being retired: the object is still under construction, so
        // nobody can have fetched this pointer through getSnapshot.
        delete m_snapshot;
        m_snapshot = rebuilt;
        m_folderType = FavoriteFolder;
        delete stored;
    }
    // Stays at the end, after applyDefaults, which clears this field.
    m_favoriteSharingUser = favorite.webShare.sharingUsername;
}

// Copies settings, flags and counters under the source's lock, so the values belong together. The
// plan queue, conflicts, failures, event lists, watcher and position in the remote walk stay with
// the source; the copied counters therefore describe the source's run, not a queue held by the
// copy. The main snapshot is a new one that shares just the root id.
SyncFolder::SyncFolder(const SyncFolder* other)
    : QObject(other->parent())
{
    QMutexLocker otherLock(&other->m_mutex);
    // Also derives m_name, which createMainSnapshot needs a few lines further down.
    setVellumoPath(other->m_cloudPath);
    m_path = QDir::fromNativeSeparators(other->m_path);
    if (m_path != unknownPath) {
        createMainSnapshot();
        if (other->m_snapshot)
            m_snapshot->setFolderId(other->m_snapshot->getFolderId());
    }
    // A copy is a working object: it must never rebuild the snapshot, because the rebuild deletes the stored
    // rows under the root id that it shares with its source.
    m_resetCache = false;

    m_folderType = other->m_folderType;
    m_favoriteId = other->m_favoriteId;
    m_webShareId = other->m_webShareId;
    m_webShareName = other->m_webShareName;
    // Recomputed from the type instead of copied, so a copy of a FollowedFavoriteFolder has the
    // flag off although that constructor switches it on.
    m_favoriteFlag = other->m_folderType == FavoriteFolder;
    m_favoriteType = other->m_favoriteType;
    m_favoriteSharingUser = other->m_favoriteSharingUser;
    m_otherDeviceOwner = other->m_otherDeviceOwner;
    m_remoteComplete = other->m_remoteComplete;

    m_renameCount = other->m_renameCount;
    m_removeCount = other->m_removeCount;
    m_uploadCount = other->m_uploadCount;
    m_downloadCount = other->m_downloadCount;
    m_uploadSize = other->m_uploadSize;
    m_downloadSize = other->m_downloadSize;
    m_spaceRequired = other->m_spaceRequired;
    m_hotFoldersCount = other->m_hotFoldersCount;
    m_failedRequests = other->m_failedRequests;
    m_failedFiles = other->m_failedFiles;
    m_activeTotalSyncRequests = other->m_activeTotalSyncRequests;
    m_activeSyncRequests = other->m_activeSyncRequests;
    m_activeFolderRequests = other->m_activeFolderRequests;
    m_activeSyncSizeRemaining = other->m_activeSyncSizeRemaining;
    m_activeSyncSizeTotal = other->m_activeSyncSizeTotal;
    m_activeSyncSizeRemainingNow = other->m_activeSyncSizeRemainingNow;
    m_failedSyncAttempts = other->m_failedSyncAttempts;
    m_analyzedFolders = other->m_analyzedFolders;
    m_totalFolders = other->m_totalFolders;
    m_currentItemSize = other->m_currentItemSize;
    m_currentItemType = other->m_currentItemType;

    m_hasSynchronized = other->m_hasSynchronized;
    m_encrypt = other->m_encrypt;
    m_compress = other->m_compress;
    m_inactivated = other->m_inactivated;
    m_checkAgain = other->m_checkAgain;
    m_syncedToXml = other->m_syncedToXml;
    m_deleteAfterRemove = other->m_deleteAfterRemove;
    m_syncMode = other->m_syncMode;
    m_uploadMode = other->m_uploadMode;
    m_downloadMode = other->m_downloadMode;
    m_removeMode = other->m_removeMode;
    m_editableMode = other->m_editableMode;
    m_hotsyncMode = other->m_hotsyncMode;
    m_overwrite = other->m_overwrite;
    m_backup = other->m_backup;
    m_ignore = other->m_ignore;
    m_hotsyncState = other->m_hotsyncState;
    m_folderState = other->m_folderState;
    m_folderMode = other->m_folderMode;
    m_folderMethod = other->m_folderMethod;
    m_progressAngle = other->m_progressAngle;
    m_dropFolder = other->m_dropFolder;
    m_otherDeviceFolder = other->m_otherDeviceFolder;
    m_analyzeAborted = other->m_analyzeAborted;
    m_paintState = 0;
}

// Frees what the folder owns, in order of dependence: first the watcher, so no more changes are
// reported, then the events and conflicts that refer to snapshot entries, then the remote tree,
// and the snapshots last. A snapshot passed in through setSnapshot is deleted here too.
SyncFolder::~SyncFolder()
{
    // The watcher has no parent: a folder freed at logout would otherwise leave it watching.
    deleteFileWatcher();
    QMutexLocker lock(&m_mutex);
    // The events count on entries of the main snapshot: give the counts back while the entries still exist.
    clearEventLists();
    delete m_remoteEvents;
    delete m_localEvents;
    qDeleteAll(m_conflicts);
    qDeleteAll(m_itemQueue);
    qDeleteAll(m_failures);
    resetRemoteFolder();
    delete m_snapshot;
    delete m_localSnapshot;
    delete m_cloudSnapshot;
    // Replaced snapshots are kept until this point, so an entry pointer taken before a rebuild
    // stays usable for as long as the folder lives.
    qDeleteAll(m_retiredSnapshots);
}

// Meant for construction: it overwrites the pointers to the watcher, local and cloud snapshots and
// event lists with null without freeing anything, so a call on a folder in use would lose them. It
// leaves m_snapshot alone, which lets the constructors create the main snapshot first.
void SyncFolder::applyDefaults()
{
    m_paintState = 0;
    m_favoriteSharingUser.clear();
    m_otherDeviceOwner.clear();
    m_remoteComplete = true;
    m_watcher = nullptr;
    m_remoteFolderQueue.clear();
    m_lastRemoteFolder = nullptr;
    m_previousRemoteFolder = nullptr;
    m_rootRemoteFolder = false;
    m_hasSynchronized = false;
    m_localSnapshot = nullptr;
    m_cloudSnapshot = nullptr;
    m_renameCount = m_removeCount = m_uploadCount = m_downloadCount = 0;
    m_uploadSize = m_downloadSize = m_spaceRequired = 0;
    m_currentItemSize = 0;
    m_currentItemType = 0;
    m_hotFoldersCount = m_failedRequests = m_progressDots = 0;
    m_failedFiles.clear();
    m_activeTotalSyncRequests = m_activeSyncRequests = m_activeFolderRequests = 0;
    m_activeSyncSizeRemaining = m_activeSyncSizeTotal = m_activeSyncSizeRemainingNow = 0;
    m_failedSyncAttempts = m_analyzedFolders = m_totalFolders = 0;
    // A new folder starts switched off, and relayChanges drops what the watcher reports until
    // setInactivated(false) is called.
    m_inactivated = true;
    m_checkAgain = false;
    m_syncedToXml = false;
    m_syncMode = MODE_IDLE;
    m_deleteAfterRemove = m_analyzeAborted = m_encrypt = m_compress = false;
    m_hotsyncState = NORMAL;
    m_folderState = STATE_IDLE;
    // The mode and the upload, download and remove flags below must agree: BidirectionalMode
    // stands for all three being on, as in setFolderModeLocked.
    m_folderMode = BidirectionalMode;
    m_folderMethod = HotsyncMethod;
    m_uploadMode = m_downloadMode = m_removeMode = m_editableMode = m_hotsyncMode = true;
    m_overwrite = false;
    m_backup = true;
    m_ignore = false;
    m_progressAngle = 0;
    m_dropFolder = false;
    m_otherDeviceFolder = false;
    m_remoteEvents = nullptr;
    m_localEvents = nullptr;
    // Undoes the mark left by setVellumoPath during construction. Without this the first analysis
    // would run ResetCache and remove the stored rows of the root.
    m_resetCache = false;
    // Stays -1 until setDBId supplies a number.
    m_dbId = -1;
}

// Overwrites m_snapshot without freeing the old one, so a caller that replaces a snapshot must
// retire or delete it first, as ResetCache does.
void SyncFolder::createMainSnapshot() { m_snapshot = new Snapshot(m_path, QString(), m_name); }

// Gives callers the same lock the methods use, so several calls can be made as one step. It is
// recursive: the thread that holds it can still call the getters and setters.
QRecursiveMutex* SyncFolder::getMutex() const { return &m_mutex; }

// --- identity and paths -------------------------------------------------------------------------------------

QString SyncFolder::getName() const
{
    QMutexLocker lock(&m_mutex);
    return m_name;
}

// Changes the name alone; the cloud path and the snapshot stay as they are, and the next
// setVellumoPath derives the name anew.
void SyncFolder::setName(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    m_name = name;
}

QString SyncFolder::getPath() const
{
    QMutexLocker lock(&m_mutex);
    return m_path;
}

// Only records the path and marks the cache. The snapshot and the watched root still refer to the
// old path until ResetCache runs, which setFolderState(STATE_ANALYZING), reconcileWatcher and
// relayChanges trigger.
void SyncFolder::setPath(const QString& localPath)
{
    QMutexLocker lock(&m_mutex);
    m_path = QDir::fromNativeSeparators(localPath);
    m_resetCache = true;
}

QString SyncFolder::getVellumoPath() const
{
    QMutexLocker lock(&m_mutex);
    return m_cloudPath;
}

// Path and name change together under one lock, so no reader sees a new path with an old name. As
// with setPath, the rebuild is left to ResetCache.
void SyncFolder::setVellumoPath(const QString& cloudPath)
{
    QMutexLocker lock(&m_mutex);
    m_cloudPath = cloudPath;
    m_name = nameFromCloudPath(cloudPath);
    m_resetCache = true;
}

void SyncFolder::setVellumoFolderName(const QString& newName)
{
    QMutexLocker lock(&m_mutex);
    QStringList pieces = m_cloudPath.split(QLatin1Char('/'));
    pieces.last() = newName;
    m_cloudPath = pieces.join(QLatin1Char('/'));
}

QString SyncFolder::getCloudName() const
{
    QMutexLocker lock(&m_mutex);
    if (m_folderType == FavoriteFolder) {
        const QString last = m_cloudPath.split(QStringLiteral("://")).last();
        return last.isEmpty() ? m_name : last;
    }
    const QString last = m_cloudPath.mid(m_cloudPath.lastIndexOf(QLatin1Char('/')) + 1);
    return last.isEmpty() ? m_path : last;
}

CloudDrive* SyncFolder::getDrive() const
{
    QString cloudPath = getVellumoPath();
    const int scheme = cloudPath.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        cloudPath.truncate(scheme);
    return CloudProfile::getInstance()->getDriveByName(cloudPath);
}

// Stores the pointer alone; the destructor does not delete it, so the object stays the caller's to
// free.
void SyncFolder::setCloudPath(CloudPath* path)
{
    QMutexLocker lock(&m_mutex);
    m_cloudPathObject = path;
}

int SyncFolder::getDBId() const
{
    QMutexLocker lock(&m_mutex);
    return m_dbId;
}

void SyncFolder::setDBId(int id)
{
    QMutexLocker lock(&m_mutex);
    m_dbId = id;
}

// Compares the whole cloud path, case included, so a subfolder of a listed folder or a path with a
// trailing slash does not match. The list is built once, at the first call.
bool SyncFolder::isPhotoSyncFolder() const
{
    static const QStringList photoPaths {
        QStringLiteral("quilm://Documents/Pictures/iPhone Camera"),
        QStringLiteral("quilm://Documents/Pictures/iPad Camera"),
        QStringLiteral("quilm://Documents/Pictures/iPod Camera"),
        QStringLiteral("quilm://Documents/Pictures/Android Camera"),
        QStringLiteral("quilm://Documents/Videos/iPhone Videos"),
        QStringLiteral("quilm://Documents/Videos/iPad Videos"),
        QStringLiteral("quilm://Documents/Videos/iPod Videos"),
        QStringLiteral("quilm://Documents/Videos/Android Videos"),
    };
    return photoPaths.contains(getVellumoPath());
}

// Sort order for folder lists: the root folder, then this device's folders before those of other
// devices, active before inactive, lower type value first, higher method and mode values first,
// and last the name without regard to case. An earlier rule decides alone, so an active "zeta"
// comes before an inactive "Alpha".
bool SyncFolder::operator<(const SyncFolder& other) const
{
    // Each folder is read under its own lock, one after the other, so two threads sorting the same pair in
    // opposite orders cannot deadlock.
    struct Key {
        FolderType type;
        bool otherDevice;
        bool inactivated;
        FolderMethod method;
        FolderMode mode;
        QString name;
    };
    auto keyOf = [](const SyncFolder& folder) {
        QMutexLocker lock(&folder.m_mutex);
        return Key { folder.m_folderType, folder.m_otherDeviceFolder, folder.m_inactivated, folder.m_folderMethod,
            folder.m_folderMode, folder.m_name.toLower() };
    };
    const Key mine = keyOf(*this);
    const Key theirs = keyOf(other);
    // The root test comes before all others, so the root folder leads the list even when it is
    // inactive.
    if (mine.type == VellumoRootFolder)
        return true;
    if (theirs.type == VellumoRootFolder)
        return false;
    if (mine.otherDevice != theirs.otherDevice)
        return !mine.otherDevice;
    if (mine.inactivated != theirs.inactivated)
        return !mine.inactivated;
    if (mine.type != theirs.type)
        return mine.type < theirs.type;
    // The comparison is reversed here and for the mode below: the larger enum value sorts first,
    // so renumbering either enum changes the order of the list.
    if (mine.method != theirs.method)
        return mine.method > theirs.method;
    if (mine.mode != theirs.mode)
        return mine.mode > theirs.mode;
    return mine.name < theirs.name;
}

// --- kind, direction and method -----------------------------------------------------------------------------

SyncFolder::FolderType SyncFolder::getFolderType() const
{
    QMutexLocker lock(&m_mutex);
    return m_folderType;
}

// Returns whether the type really changed, so a caller can skip follow-up work. The mode is not
// checked against the new type here; the rule for read-only favorites applies at the next mode
// change.
bool SyncFolder::setFolderType(FolderType type)
{
    QMutexLocker lock(&m_mutex);
    const bool changed = m_folderType != type;
    m_folderType = type;
    return changed;
}

bool SyncFolder::isFavoriteFolder() const { return getFolderType() == FavoriteFolder; }

bool SyncFolder::isVellumoFolder() const { return getFolderType() == VellumoRootFolder; }

SyncFolder::FolderMode SyncFolder::getFolderMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_folderMode;
}

// Returns true only if the mode was changed. False covers three cases: a run is queued or under
// way, the folder already has this mode, or a read-only favorite was asked to upload.
bool SyncFolder::setFolderMode(FolderMode mode)
{
    QMutexLocker lock(&m_mutex);
    return setFolderModeLocked(mode);
}

// Needs m_mutex held by the caller, except during construction. It sets the three direction flags
// to match the mode and marks the cache for a reset when a direction that was off so far comes
// into play.
bool SyncFolder::setFolderModeLocked(FolderMode mode)
{
    // The add methods consult the direction flags while a plan is being made, so the mode must not
    // change between queueing and the end of the run.
    if (m_folderState == STATE_QUEUED || m_folderState == STATE_ANALYZING || m_folderState == STATE_SYNCING)
        return false;
    if (mode == m_folderMode)
        return false;
    // This looks at FavoriteFolder alone; a FollowedFavoriteFolder with read access is not stopped
    // here.
    const bool readOnlyFavorite = m_folderType == FavoriteFolder && m_favoriteType == ReadFavorite;
    switch (mode) {
    case BidirectionalMode:
        if (readOnlyFavorite)
            return false;
        m_uploadMode = m_downloadMode = m_removeMode = true;
        qDebug().noquote() << QStringLiteral("SyncFolder::setFolderMode->ResetCache=true: BidirectionalMode: ")
                + m_name;
        // Since an unchanged mode has returned already, the folder comes from a one-way mode, and
        // what the ignored side did meanwhile may be missing from the snapshot. Rebuilding makes
        // the next run compare both sides afresh.
        m_resetCache = true;
        break;
    case DownloadMode:
        // Coming from BidirectionalMode the snapshot already covers downloads and can stay. Coming
        // from UploadMode it was kept with downloads off, so it is rebuilt. UploadMode below
        // mirrors this rule.
        if (m_folderMode == UploadMode) {
            qDebug().noquote() << QStringLiteral("SyncFolder::setFolderMode->ResetCache=true: DownloadMode: ") + m_name;
            m_resetCache = true;
        }
        m_uploadMode = false;
        m_downloadMode = true;
        // Neither one-way mode deletes anything: the remove steps need this flag in addition to
        // the flag for their direction.
        m_removeMode = false;
        break;
    case UploadMode:
        if (readOnlyFavorite)
            return false;
        if (m_folderMode == DownloadMode) {
            qDebug().noquote() << QStringLiteral("SyncFolder::setFolderMode->ResetCache=true: UploadMode: ") + m_name;
            m_resetCache = true;
        }
        m_uploadMode = true;
        m_downloadMode = false;
        m_removeMode = false;
        break;
    }
    m_folderMode = mode;
    return true;
}

SyncFolder::FolderMethod SyncFolder::getFolderMethod() const
{
    QMutexLocker lock(&m_mutex);
    return m_folderMethod;
}

// Keeps m_hotsyncMode in step with the method. The watcher is not touched here: reconcileWatcher
// creates or deletes it at its next call, and setFolderState drops it when the analysis of a
// folder without hotsync begins. The result is true whatever is passed.
bool SyncFolder::setFolderMethod(FolderMethod method)
{
    QMutexLocker lock(&m_mutex);
    m_folderMethod = method;
    m_hotsyncMode = method == HotsyncMethod;
    return true;
}

bool SyncFolder::getUploadMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_uploadMode;
}

// Switches one direction flag without changing m_folderMode, so flags and mode can differ until
// the next successful mode change sets all three. The add methods go by the flags, not the mode.
void SyncFolder::setUploadMode(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_uploadMode = value;
}

bool SyncFolder::getDownloadMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_downloadMode;
}

void SyncFolder::setDownloadMode(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_downloadMode = value;
}

bool SyncFolder::getRemoveMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_removeMode;
}

void SyncFolder::setRemoveMode(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_removeMode = value;
}

void SyncFolder::setEditableMode(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_editableMode = value;
}

// Sets the flag that is exported as "hotsync". Watching, relaying changes and replacing queued
// steps depend on m_folderMethod, so this call alone does not start or stop them.
void SyncFolder::setHotsyncMode(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_hotsyncMode = value;
}

// Setting true requests a rebuild at the next chance; setting false cancels one that has not yet
// run.
void SyncFolder::setResetCache(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_resetCache = value;
}

// --- followed-share data ------------------------------------------------------------------------------------

SyncFolder::FavoriteType SyncFolder::getFavoriteType() const
{
    QMutexLocker lock(&m_mutex);
    if (m_folderType == FavoriteFolder || m_folderType == FollowedFavoriteFolder)
        return m_favoriteType;
    return static_cast<FavoriteType>(-1);
}

// When write access shrinks to read access, the folder is moved to DownloadMode as well. Going the
// other way leaves the mode alone: a folder that gains write access keeps downloading until
// someone calls setFolderMode.
void SyncFolder::setFavoriteType(FavoriteType type)
{
    QMutexLocker lock(&m_mutex);
    if (type == ReadFavorite && (m_favoriteType == CreateFavorite || m_favoriteType == UpdateFavorite))
        setFolderModeLocked(DownloadMode);
    m_favoriteType = type;
}

QString SyncFolder::getFavoriteId() const
{
    QMutexLocker lock(&m_mutex);
    return m_favoriteId;
}

void SyncFolder::setFavoriteId(const QString& id)
{
    QMutexLocker lock(&m_mutex);
    m_favoriteId = id;
}

QString SyncFolder::getWebShareId() const
{
    QMutexLocker lock(&m_mutex);
    return m_webShareId;
}

void SyncFolder::setWebShareId(const QString& id)
{
    QMutexLocker lock(&m_mutex);
    m_webShareId = id;
}

QString SyncFolder::getWebShareName() const
{
    QMutexLocker lock(&m_mutex);
    return m_webShareName;
}

void SyncFolder::setWebShareName(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    m_webShareName = name;
}

QString SyncFolder::getFavoriteSharingUser() const
{
    QMutexLocker lock(&m_mutex);
    return m_favoriteSharingUser;
}

void SyncFolder::setFavoriteSharingUser(const QString& user)
{
    QMutexLocker lock(&m_mutex);
    m_favoriteSharingUser = user;
}

// --- switches and options -----------------------------------------------------------------------------------

bool SyncFolder::isInactivated() const
{
    QMutexLocker lock(&m_mutex);
    return m_inactivated;
}

// Switching a folder on also clears the snapshot's abort flag, which may still be set from an
// earlier cancel. Switching it off does not set that flag; running work has to be stopped
// separately, for example with cancelSnapshots.
void SyncFolder::setInactivated(bool inactivated)
{
    QMutexLocker lock(&m_mutex);
    if (!inactivated && m_snapshot)
        m_snapshot->setAbort(false);
    m_inactivated = inactivated;
}

bool SyncFolder::isOtherDeviceFolder() const
{
    QMutexLocker lock(&m_mutex);
    return m_otherDeviceFolder;
}

// Switches the folder off whichever value is passed. Clearing the mark therefore does not make the
// folder active again; setInactivated(false) has to follow.
void SyncFolder::setOtherDeviceFolder(bool otherDevice)
{
    QMutexLocker lock(&m_mutex);
    m_inactivated = true;
    m_otherDeviceFolder = otherDevice;
}

QString SyncFolder::getOtherDeviceOwner() const
{
    QMutexLocker lock(&m_mutex);
    return m_otherDeviceOwner;
}

void SyncFolder::setOtherDeviceOwner(const QString& owner)
{
    QMutexLocker lock(&m_mutex);
    m_otherDeviceOwner = owner;
}

bool SyncFolder::isFolderSyncedToXml() const
{
    QMutexLocker lock(&m_mutex);
    return m_syncedToXml;
}

// The name reads the other way round: the value is stored as it is, so true means that
// isFolderSyncedToXml will return true.
void SyncFolder::setFolderNotSyncedToXml(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_syncedToXml = value;
}

bool SyncFolder::isDropFolder() const
{
    QMutexLocker lock(&m_mutex);
    return m_dropFolder;
}

void SyncFolder::setIsDropFolder(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_dropFolder = value;
}

bool SyncFolder::getCheckAgain() const
{
    QMutexLocker lock(&m_mutex);
    return m_checkAgain;
}

void SyncFolder::setCheckAgain(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_checkAgain = value;
}

bool SyncFolder::getAnalyzeAborted() const
{
    QMutexLocker lock(&m_mutex);
    return m_analyzeAborted;
}

void SyncFolder::setAnalyzeAborted(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_analyzeAborted = value;
}

bool SyncFolder::isDeleteAfterRemove() const
{
    QMutexLocker lock(&m_mutex);
    return m_deleteAfterRemove;
}

void SyncFolder::setDeleteAfterRemove(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_deleteAfterRemove = value;
}

bool SyncFolder::Encrypt() const
{
    QMutexLocker lock(&m_mutex);
    return m_encrypt;
}

void SyncFolder::setEncrypt(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_encrypt = value;
}

bool SyncFolder::Compress() const
{
    QMutexLocker lock(&m_mutex);
    return m_compress;
}

void SyncFolder::setCompress(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_compress = value;
}

bool SyncFolder::isOverwrite() const
{
    QMutexLocker lock(&m_mutex);
    return m_overwrite;
}

void SyncFolder::setOverwrite(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_overwrite = value;
}

bool SyncFolder::isBackup() const
{
    QMutexLocker lock(&m_mutex);
    return m_backup;
}

void SyncFolder::setBackup(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_backup = value;
}

bool SyncFolder::isIgnore() const
{
    QMutexLocker lock(&m_mutex);
    return m_ignore;
}

void SyncFolder::setIgnore(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_ignore = value;
}

bool SyncFolder::hasLockedFiles() const
{
    QMutexLocker lock(&m_mutex);
    return m_hasLockedFiles;
}

void SyncFolder::setHasLockedFiles(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_hasLockedFiles = value;
}

// --- snapshots ----------------------------------------------------------------------------------------------

Snapshot* SyncFolder::getSnapshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_snapshot;
}

// The folder owns the new snapshot from here on and deletes it in its destructor. The old one is
// neither deleted nor retired, so a caller must fetch it beforehand and look after it.
void SyncFolder::setSnapshot(Snapshot* snapshot)
{
    QMutexLocker lock(&m_mutex);
    // Events refer to entries of the main snapshot and must go before it is exchanged. Setting the
    // same snapshot again keeps them.
    if (snapshot != m_snapshot)
        clearEventLists();
    m_snapshot = snapshot;
}

// Passes on to the main snapshot and returns null when there is none, as for a folder whose local
// path is unknown. The same holds for the lookups below.
SnapshotEntry* SyncFolder::addEntry(const QString& path, qint64 size, QDateTime modified)
{
    QMutexLocker lock(&m_mutex);
    return m_snapshot ? m_snapshot->addEntry(path, size, modified) : nullptr;
}

SnapshotEntry* SyncFolder::addEntry(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    return m_snapshot ? m_snapshot->addEntry(path) : nullptr;
}

bool SyncFolder::removeEntry(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    return m_snapshot && m_snapshot->removeEntry(path);
}

SnapshotEntry* SyncFolder::getEntryByFilePath(const QString& relativePath) const
{
    QMutexLocker lock(&m_mutex);
    return m_snapshot ? m_snapshot->getEntryByFilePath(relativePath) : nullptr;
}

// Parks a replaced snapshot until the folder is destroyed, because other code may still hold
// entries from it. Each rebuild thus keeps one more snapshot in memory. Needs the lock held by the
// caller.
void SyncFolder::retireSnapshot(Snapshot* snapshot)
{
    if (snapshot)
        m_retiredSnapshots.append(snapshot);
}

// Starts an empty snapshot for the scan of the local side, with the same root path, path and name
// as the main snapshot so the two can be compared. The previous local snapshot is retired, so
// pointers into it remain usable.
Snapshot* SyncFolder::createLocalSnapshot()
{
    QMutexLocker lock(&m_mutex);
    retireSnapshot(m_localSnapshot);
    if (m_snapshot) {
        SnapshotEntry* root = m_snapshot->getRoot();
        m_localSnapshot = new Snapshot(m_snapshot->getRootPath(), root->getPath(true), root->getName());
    } else {
        m_localSnapshot = new Snapshot(m_path, QString(), m_name);
    }
    return m_localSnapshot;
}

// The cloud counterpart of createLocalSnapshot: it has no local root path, just the cloud path,
// and takes the root's cloud name from the main snapshot if there is one.
Snapshot* SyncFolder::createVellumoSnapshot()
{
    QMutexLocker lock(&m_mutex);
    retireSnapshot(m_cloudSnapshot);
    m_cloudSnapshot
        = new Snapshot(QString(), m_cloudPath, m_snapshot ? m_snapshot->getRoot()->getVellumoName() : QString());
    return m_cloudSnapshot;
}

Snapshot* SyncFolder::getLocalSnapshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_localSnapshot;
}

Snapshot* SyncFolder::getVellumoSnapshot() const
{
    QMutexLocker lock(&m_mutex);
    return m_cloudSnapshot;
}

Snapshot* SyncFolder::clearLocalsnap() { return createLocalSnapshot(); }

// Replaces the main snapshot by an empty one in memory. In contrast to ResetCache it leaves the
// stored rows and the watcher alone and does not carry the root's folder id over.
Snapshot* SyncFolder::clearSnapshot()
{
    QMutexLocker lock(&m_mutex);
    clearEventLists();
    retireSnapshot(m_snapshot);
    m_snapshot = new Snapshot(m_path, QString(), m_name);
    return m_snapshot;
}

// Asks the main and local snapshots to stop building. The objects stay in place, so the code that
// fills them can still reach them while it winds down.
void SyncFolder::cancelSnapshots()
{
    QMutexLocker lock(&m_mutex);
    if (m_snapshot)
        m_snapshot->cancelGeneration();
    if (m_localSnapshot)
        m_localSnapshot->cancelGeneration();
}

qint64 SyncFolder::getTotalFileCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_snapshot ? m_snapshot->getFileCount() : 0;
}

qint64 SyncFolder::getTotalFilesSize() const
{
    QMutexLocker lock(&m_mutex);
    return m_snapshot ? m_snapshot->getByteCount() : 0;
}

void SyncFolder::dump() const
{
    QMutexLocker lock(&m_mutex);
    if (m_snapshot)
        m_snapshot->dump();
}

// --- run state ----------------------------------------------------------------------------------------------

SyncFolder::SyncState SyncFolder::getFolderState() const
{
    QMutexLocker lock(&m_mutex);
    return m_folderState;
}

// Entering STATE_ANALYZING prepares the folder for a fresh comparison; reaching STATE_DONE records
// a successful run. For other states just the value changes. Transitions are not checked, so
// callers must keep to a sensible order.
void SyncFolder::setFolderState(SyncState state)
{
    QMutexLocker lock(&m_mutex);
    m_folderState = state;
    if (state == STATE_ANALYZING) {
        // Old events are dropped because the coming analysis compares the whole folder. Going
        // through the getters also makes sure that both lists exist from now on.
        getRemoteEvents()->clearEvents();
        getLocalEvents()->clearEvents();
        if (m_folderMethod != HotsyncMethod && m_watcher)
            deleteFileWatcher();
        // The usual place where a path or mode change made since the last run takes effect, before
        // the analysis reads the snapshot.
        if (m_resetCache)
            ResetCache();
    } else if (state == STATE_DONE) {
        m_hasSynchronized = true;
        // Kept in UTC, so getLastSyncTime prints UTC for a run that ended here, not the user's
        // local time.
        m_lastSyncTime = QDateTime::currentDateTimeUtc();
    }
}

SyncFolder::SyncState SyncFolder::getSyncStatus() const { return getFolderState(); }

// Reads the state once into a local copy; asking three times could mix two states if another
// thread changed it in between.
bool SyncFolder::isActive() const
{
    const SyncState state = getFolderState();
    return state == STATE_QUEUED || state == STATE_ANALYZING || state == STATE_SYNCING;
}

// Not written as the opposite of isActive: a state that appears in neither list makes both methods
// return false.
bool SyncFolder::isNotActive() const
{
    const SyncState state = getFolderState();
    return state == STATE_IDLE || state == STATE_DONE;
}

SyncFolder::SyncMode SyncFolder::getSyncMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_syncMode;
}

void SyncFolder::setMode(SyncMode mode)
{
    QMutexLocker lock(&m_mutex);
    m_syncMode = mode;
}

SyncFolder::HotSyncState SyncFolder::getHotsyncState() const
{
    QMutexLocker lock(&m_mutex);
    return m_hotsyncState;
}

// REAL_TIME is accepted whenever it is asked for. Any other state is accepted once per remote
// walk: with m_remoteComplete true the first such call sets the state and clears the flag, and
// further ones are ignored until setRemoteComplete raises it again.
void SyncFolder::setHotsyncState(HotSyncState state)
{
    QMutexLocker lock(&m_mutex);
    if (state == REAL_TIME) {
        m_hotsyncState = state;
    } else if (m_remoteComplete) {
        m_hotsyncState = state;
        m_remoteComplete = false;
    }
}

bool SyncFolder::hasSynchronized() const
{
    QMutexLocker lock(&m_mutex);
    return m_hasSynchronized;
}

// Mirrors the flag into the main snapshot. With false, getLastSyncTime returns an empty text even
// though m_lastSyncTime keeps its value.
void SyncFolder::setHasSynchronized(bool value)
{
    QMutexLocker lock(&m_mutex);
    m_hasSynchronized = value;
    if (m_snapshot)
        m_snapshot->setHassynced(value);
}

QString SyncFolder::getLastSyncTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_hasSynchronized ? m_lastSyncTime.toString(dateFormat) : QString();
}

// A known time implies that a sync has taken place, so the synchronized flag is raised as well.
// Unlike the STATE_DONE path, the time is also handed to the snapshot.
void SyncFolder::setLastSyncTime(QDateTime time)
{
    QMutexLocker lock(&m_mutex);
    m_hasSynchronized = true;
    m_lastSyncTime = time;
    if (m_snapshot)
        m_snapshot->setLastSyncTime(time);
}

// Created at first use and owned by the folder, so the result is never null. The constructor
// argument tells the two lists apart: false for remote events, true for local ones.
SyncEventDiff* SyncFolder::getRemoteEvents()
{
    QMutexLocker lock(&m_mutex);
    if (!m_remoteEvents)
        m_remoteEvents = new SyncEventDiff(false);
    return m_remoteEvents;
}

SyncEventDiff* SyncFolder::getLocalEvents()
{
    QMutexLocker lock(&m_mutex);
    if (!m_localEvents)
        m_localEvents = new SyncEventDiff(true);
    return m_localEvents;
}

// Has to run before the main snapshot is replaced or emptied, because the events hold on to its
// entries. Lists that were never created are left uncreated.
void SyncFolder::clearEventLists()
{
    QMutexLocker lock(&m_mutex);
    if (m_remoteEvents)
        m_remoteEvents->clearEvents();
    if (m_localEvents)
        m_localEvents->clearEvents();
}

// --- run counters -------------------------------------------------------------------------------------------

void SyncFolder::incrementFailedRequests()
{
    QMutexLocker lock(&m_mutex);
    ++m_failedRequests;
}

void SyncFolder::decrementFailedRequests()
{
    QMutexLocker lock(&m_mutex);
    --m_failedRequests;
}

int SyncFolder::getFailedRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_failedRequests;
}

// Resets the request count and the set of failed paths together, so both describe the same run.
void SyncFolder::clearFailedRequests()
{
    QMutexLocker lock(&m_mutex);
    m_failedRequests = 0;
    m_failedFiles.clear();
}

// The paths form a set: a file that fails three times is counted once, and one successful retry
// with removeFailedFile takes it off again.
void SyncFolder::addFailedFile(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_failedFiles.insert(path);
}

void SyncFolder::removeFailedFile(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_failedFiles.remove(path);
}

int SyncFolder::getFailedFileCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_failedFiles.size();
}

void SyncFolder::incrementFailedSyncAttempts()
{
    QMutexLocker lock(&m_mutex);
    ++m_failedSyncAttempts;
}

// Keeps the low 32 bits of the counter, which is the range an int can return.
int SyncFolder::getFailedSyncAttempts() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(static_cast<quint32>(m_failedSyncAttempts));
}

void SyncFolder::clearFailedSyncAttempts()
{
    QMutexLocker lock(&m_mutex);
    m_failedSyncAttempts = 0;
}

// Two counters move together: the total of the run and the requests still open.
// decrementSyncRequests separates them again.
void SyncFolder::incrementSyncRequests()
{
    QMutexLocker lock(&m_mutex);
    ++m_activeTotalSyncRequests;
    ++m_activeSyncRequests;
}

// A finished request leaves the total as it was, whereas a dropped one is removed from it too.
// After three starts, one finish and one drop, the total is 2 and one request is still active.
void SyncFolder::decrementSyncRequests(bool dropped)
{
    QMutexLocker lock(&m_mutex);
    if (dropped)
        --m_activeTotalSyncRequests;
    --m_activeSyncRequests;
}

int SyncFolder::getActiveSyncRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_activeSyncRequests;
}

int SyncFolder::getActiveTotalSyncRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_activeTotalSyncRequests;
}

bool SyncFolder::hasActiveSyncRequests() const { return getActiveSyncRequests() != 0; }

void SyncFolder::incrementeFolderRequests()
{
    QMutexLocker lock(&m_mutex);
    ++m_activeFolderRequests;
}

void SyncFolder::decremenetFolderRequests()
{
    QMutexLocker lock(&m_mutex);
    --m_activeFolderRequests;
}

int SyncFolder::getActiveFolderRequests() const
{
    QMutexLocker lock(&m_mutex);
    return m_activeFolderRequests;
}

// Raises the total and the remainder by the same amount, so progress can be read as the total
// minus the remainder.
void SyncFolder::incrementSyncSize(qint64 size)
{
    QMutexLocker lock(&m_mutex);
    m_activeSyncSizeRemaining += size;
    m_activeSyncSizeTotal += size;
}

// Works like decrementSyncRequests, but in bytes. With 100 and 50 bytes added, dropping the 50
// leaves total 100 and remaining 100; finishing the other file then gives total 100 and remaining
// 0.
void SyncFolder::decrementSyncSizeRemaining(qint64 size, bool dropped)
{
    QMutexLocker lock(&m_mutex);
    if (dropped)
        m_activeSyncSizeTotal -= size;
    m_activeSyncSizeRemaining -= size;
}

qint64 SyncFolder::getActiveSyncSizeRemaining() const
{
    QMutexLocker lock(&m_mutex);
    return m_activeSyncSizeRemaining;
}

qint64 SyncFolder::getActiveSyncSizeTotal() const
{
    QMutexLocker lock(&m_mutex);
    return m_activeSyncSizeTotal;
}

qint64 SyncFolder::getActiveSyncSizeRemainingNow() const
{
    QMutexLocker lock(&m_mutex);
    return m_activeSyncSizeRemainingNow;
}

// A separately set figure: incrementSyncSize and decrementSyncSizeRemaining do not change it, so
// whoever shows it has to keep it up to date.
void SyncFolder::setActiveSyncSizeRemainingNow(qint64 size)
{
    QMutexLocker lock(&m_mutex);
    m_activeSyncSizeRemainingNow = size;
}

void SyncFolder::incrementHotFoldersCount()
{
    QMutexLocker lock(&m_mutex);
    ++m_hotFoldersCount;
}

void SyncFolder::decrementHotFoldersCount()
{
    QMutexLocker lock(&m_mutex);
    --m_hotFoldersCount;
}

void SyncFolder::clearHotFoldersCount()
{
    QMutexLocker lock(&m_mutex);
    m_hotFoldersCount = 0;
}

int SyncFolder::getActiveHotFoldersCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_hotFoldersCount;
}

void SyncFolder::incrementAnalyzedFolders()
{
    QMutexLocker lock(&m_mutex);
    ++m_analyzedFolders;
}

void SyncFolder::setAnalyzedFolders(qint64 count)
{
    QMutexLocker lock(&m_mutex);
    m_analyzedFolders = count;
}

qint64 SyncFolder::getAnalyzedFolders() const
{
    QMutexLocker lock(&m_mutex);
    return m_analyzedFolders;
}

qint64 SyncFolder::getTotalFolders() const
{
    QMutexLocker lock(&m_mutex);
    return m_totalFolders;
}

// Zeroes the figures of a run but not the queue, the failed requests, the failed files or the
// failed attempts; those have their own clear methods. Calling it with steps still queued makes
// the totals smaller than what is left to do.
void SyncFolder::resetSyncCounters()
{
    QMutexLocker lock(&m_mutex);
    m_uploadCount = m_downloadCount = m_removeCount = m_renameCount = 0;
    m_uploadSize = m_downloadSize = m_spaceRequired = 0;
    m_currentItemSize = 0;
    m_hotFoldersCount = 0;
    m_activeFolderRequests = 0;
    m_activeTotalSyncRequests = m_activeSyncRequests = 0;
    m_activeSyncSizeRemaining = m_activeSyncSizeTotal = m_activeSyncSizeRemainingNow = 0;
    m_analyzedFolders = m_totalFolders = 0;
}

// --- remote walk --------------------------------------------------------------------------------------------

void SyncFolder::setLastRemoteFolder(CloudFolder* root)
{
    QMutexLocker lock(&m_mutex);
    ++m_totalFolders;
    m_rootRemoteFolder = true;
    m_lastRemoteFolder = root;
}

CloudFolder* SyncFolder::getLastRemoteFolder() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastRemoteFolder;
}

// Moves the walk on by one folder and returns it, or null at the end. The first child of the
// current folder comes next and its siblings go to the back of the queue. For a root with children
// A, B and C it returns A and queues B and C; if A then turns out to have A1 and A2, it returns A1
// and the queue becomes B, C, A2. The caller must have filled in the current folder's children
// before calling.
CloudFolder* SyncFolder::getNextRemoteFolder()
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        CloudFolder* current = m_lastRemoteFolder;
        if (!current)
            return nullptr;
        // Cleared as soon as the walk is asked to move on from the root, even if it turns out that
        // there is nothing to move on to.
        m_rootRemoteFolder = false;
        const int childCount = current->getChildCount();
        CloudFolder* next = nullptr;
        if (childCount >= 1) {
            CloudFolder* first = current->getChild(0);
            // A deleted first child is cut out of the tree, freed, and the loop starts over with
            // the sibling that moved up. Nothing has been queued or counted at this point, so the
            // repeated pass does not count twice.
            if (first->isDeleted()) {
                current->removeChild(first);
                first->clearAll();
                delete first;
                continue;
            }
            for (int i = 1; i < childCount; ++i)
                m_remoteFolderQueue.append(current->getChild(i));
            next = first;
        } else {
            // A deleted folder still hangs in its parent's children, so it is skipped here and freed with the
            // whole tree by resetRemoteFolder.
            while (!m_remoteFolderQueue.isEmpty() && !next) {
                CloudFolder* queued = m_remoteFolderQueue.takeFirst();
                if (!queued->isDeleted())
                    next = queued;
            }
        }
        // Adds all the direct children at once, when their parent is left behind. With the root
        // counted by setLastRemoteFolder, a root with three children gives 1 + 3 = 4. Deleted
        // siblings that are still in the list are part of this number.
        m_totalFolders += childCount;
        // At the end m_lastRemoteFolder keeps its value on purpose of cleanup: resetRemoteFolder
        // climbs from it to the top of the tree it has to free.
        if (!next)
            return nullptr;
        m_previousRemoteFolder = current;
        m_lastRemoteFolder = next;
        return next;
    }
}

// Predicts up to count folders of the walk without moving it or changing the tree. With children A
// and B under the current folder and C in the queue, a count of 3 gives A, C, B, the order in
// which getNextRemoteFolder would return them if none of them had children.
QList<CloudFolder*> SyncFolder::peekNextRemoteFolders(int count)
{
    QMutexLocker lock(&m_mutex);
    QList<CloudFolder*> next;
    CloudFolder* current = m_lastRemoteFolder;
    if (!current || count <= 0)
        return next;
    // As getNextRemoteFolder goes: the current folder's first child, then the queue with its other children
    // behind; the folders still unlisted are taken to have no children.
    QList<CloudFolder*> children;
    for (int i = 0; i < current->getChildCount(); ++i) {
        // Deleted children are left out here instead of being freed, because a look ahead must not
        // change the tree.
        if (!current->getChild(i)->isDeleted())
            children.append(current->getChild(i));
    }
    // No check against count is needed for this first one, since a count of zero or less has
    // already returned.
    if (!children.isEmpty())
        next.append(children.takeFirst());
    for (const QList<CloudFolder*>* list : { &m_remoteFolderQueue, &children }) {
        for (CloudFolder* queued : *list) {
            if (next.size() >= count)
                return next;
            if (!queued->isDeleted())
                next.append(queued);
        }
    }
    return next;
}

// Steps the walk back by one folder so that it can be listed again. Just one step is remembered:
// m_previousRemoteFolder is cleared afterwards, and a second call without a move in between takes
// one of the two branches below.
void SyncFolder::resetToPreviousRemoteFolder()
{
    QMutexLocker lock(&m_mutex);
    if (m_previousRemoteFolder) {
        // The siblings queued when this folder was left must come out again, otherwise the next
        // getNextRemoteFolder would queue them a second time.
        for (int i = 0; i < m_previousRemoteFolder->getChildCount(); ++i)
            m_remoteFolderQueue.removeOne(m_previousRemoteFolder->getChild(i));
        m_lastRemoteFolder = m_previousRemoteFolder;
        m_previousRemoteFolder = nullptr;
        const QString details = m_lastRemoteFolder->getPath() + QLatin1Char(':') + m_lastRemoteFolder->getId();
        const QString rootId = m_snapshot ? m_snapshot->getFolderId() : QString();
        // The root is recognised by comparing ids with the main snapshot, because the flag was
        // cleared when the walk moved away from it.
        m_rootRemoteFolder = m_lastRemoteFolder->getId() == rootId;
        if (m_rootRemoteFolder)
            qWarning().noquote() << QStringLiteral("resetToPreviousRemoteFolder: Is Root->") + details;
        else
            qWarning().noquote() << QStringLiteral("resetToPreviousRemoteFolder: Not Root->") + details;
    } else if (m_rootRemoteFolder) {
        qWarning().noquote() << QStringLiteral("resetToPreviousRemoteFolder: previous == 0 && is Root");
        resetRemoteFolder();
    } else {
        qWarning().noquote() << QStringLiteral("resetToPreviousRemoteFolder: previous == 0");
    }
}

bool SyncFolder::isRootRemoteFolder() const
{
    QMutexLocker lock(&m_mutex);
    return m_rootRemoteFolder;
}

// Deleted folders count here too, so true does not guarantee a result: getNextRemoteFolder can
// still return null, and callers must check for it.
bool SyncFolder::hasRemoteFolderToFetch() const
{
    QMutexLocker lock(&m_mutex);
    return !m_remoteFolderQueue.isEmpty() || (m_lastRemoteFolder && m_lastRemoteFolder->getChildCount() > 0);
}

// Ends the walk and frees the whole tree, whichever folder the walk has reached. The queue is
// emptied first because its pointers lead into that tree; any CloudFolder pointer a caller still
// holds from the walk is invalid afterwards.
void SyncFolder::resetRemoteFolder()
{
    QMutexLocker lock(&m_mutex);
    m_remoteFolderQueue.clear();
    if (m_lastRemoteFolder) {
        CloudFolder* top = m_lastRemoteFolder->getFirstParent();
        top->clearAll();
        delete top;
    }
    m_lastRemoteFolder = nullptr;
    m_previousRemoteFolder = nullptr;
}

bool SyncFolder::isRemoteComplete() const
{
    QMutexLocker lock(&m_mutex);
    return m_remoteComplete;
}

void SyncFolder::setRemoteComplete()
{
    {
        QMutexLocker lock(&m_mutex);
        m_remoteComplete = true;
    }
    // The controller paused the watcher for the downloads of the walk that has now ended; the resume reports
    // what was seen meanwhile, so the lock is not held.
    resumeWatcher();
}

// Maps a folder of the remote walk to its entry in the main snapshot by turning the cloud path
// into one relative to this folder. Returns null without a folder or snapshot, and for a favorite
// if the object is not a CloudFavoriteFolder.
SnapshotEntry* SyncFolder::findSnapshotEntry(CloudFolder* folder) const
{
    QMutexLocker lock(&m_mutex);
    if (!folder || !m_snapshot)
        return nullptr;
    if (m_folderType == FavoriteFolder) {
        auto* favorite = dynamic_cast<CloudFavoriteFolder*>(folder);
        if (!favorite)
            return nullptr;
        const QString path = favorite->getFavoritePath();
        // Favorites already carry a path relative to the share, and an empty one means the share
        // itself.
        return path.isEmpty() ? m_snapshot->getRoot() : m_snapshot->getEntryByFilePath(path);
    }
    QString path = folder->getPath();
    path.remove(QStringLiteral("quilm://"));
    const QString ownName = m_cloudPath.split(QLatin1Char('/')).last();
    if (path == ownName)
        return m_snapshot->getRoot();
    const int at = path.indexOf(ownName + QLatin1Char('/'));
    if (at >= 0)
        path.remove(at, ownName.size() + 1);
    return m_snapshot->getEntryByFilePath(path);
}

// --- plan queue ---------------------------------------------------------------------------------------------

void SyncFolder::enqueue(SyncPlanItem* item, bool prepend)
{
    const PlanQueue::iterator at = m_itemQueue.insert(prepend ? m_itemQueue.begin() : m_itemQueue.end(), item);
    m_queuedPaths[item->getPath()].append(at);
    const int type = item->getType();
    // Guards the array of counts: an item with a type outside 0 to 11 is queued but not counted by
    // kind. takeQueued uses the same bounds, so both sides always match.
    if (type >= 0 && type < 12)
        ++m_queuedByType[type];
    m_queuedBytes += item->getSize();
}

// Undoes enqueue for one item and passes its ownership to the caller. Path, type and size must be
// what they were when the item was queued, or the index and sums go wrong.
SyncPlanItem* SyncFolder::takeQueued(PlanQueue::iterator at)
{
    SyncPlanItem* item = *at;
    auto positions = m_queuedPaths.find(item->getPath());
    if (positions != m_queuedPaths.end()) {
        positions->removeOne(at);
        // An empty position list must not stay behind, because isInItemQueue and
        // prependFolderCreation take the mere presence of the path as proof that something is
        // queued.
        if (positions->isEmpty())
            m_queuedPaths.erase(positions);
    }
    // The position is dead from here on, which is why the index was cleaned up first.
    m_itemQueue.erase(at);
    const int type = item->getType();
    if (type >= 0 && type < 12)
        --m_queuedByType[type];
    m_queuedBytes -= item->getSize();
    return item;
}

// Hotsync folders keep one step per path: a newer step replaces the queued ones of the kinds it supersedes and
// gives back what they had counted.
void SyncFolder::dropSameFromQueue(const QString& path, int newType)
{
    if (m_folderMethod != HotsyncMethod || !m_queuedPaths.contains(path))
        return;
    int firstType = 0;
    int secondType = 0;
    // Picks which queued kinds the new step makes obsolete. A download and a local removal of the
    // same file replace each other and themselves; a remote removal replaces a waiting upload. An
    // upload is not listed, so adding one leaves the queued steps of that path alone.
    switch (newType) {
    case SyncPlanItem::Download:
    case SyncPlanItem::RemoveLocalFile:
        firstType = SyncPlanItem::Download;
        secondType = SyncPlanItem::RemoveLocalFile;
        break;
    case SyncPlanItem::RemoveRemoteFile:
        firstType = SyncPlanItem::Upload;
        secondType = SyncPlanItem::RemoveRemoteFile;
        break;
    case SyncPlanItem::RemoveLocalFolder:
        firstType = SyncPlanItem::CreateLocalFolder;
        secondType = SyncPlanItem::RemoveLocalFolder;
        break;
    default:
        return;
    }
    // Copied: taking an item changes the path's positions.
    const QVector<PlanQueue::iterator> positions = m_queuedPaths.value(path);
    for (const PlanQueue::iterator& at : positions) {
        SyncPlanItem* queued = *at;
        const int type = queued->getType();
        // Steps of the same path but another kind, such as a rename, stay in the queue.
        if (type != firstType && type != secondType)
            continue;
        switch (type) {
        case SyncPlanItem::Upload:
            m_uploadSize -= queued->getSize();
            --m_uploadCount;
            break;
        // Example: a download of 100 bytes is waiting and the file is now to be removed locally.
        // The download count falls by 1 and the download size by 100 here, and addItem then adds 1
        // to the remove count.
        case SyncPlanItem::Download:
            m_downloadSize -= queued->getSize();
            --m_downloadCount;
            break;
        case SyncPlanItem::RemoveLocalFile:
            // A download that replaces a local removal leaves the remove count as it was.
            if (newType != SyncPlanItem::Download)
                --m_removeCount;
            break;
        default:
            --m_removeCount;
            break;
        }
        delete takeQueued(at);
    }
}

// Common path of the add methods: check the permission, replace obsolete steps, queue the new one
// and count it. Returns null if the direction flags forbid the step. The queue owns the returned
// item, and a later step for the same path may delete it, so callers should not keep the pointer.
// Needs the lock held by the caller.
SyncPlanItem* SyncFolder::addItem(const QString& path, qint64 size, int type, const QString& folderId, bool prepend,
    bool allowed, const QString& refusal, const QString& success)
{
    if (!allowed) {
        qDebug().noquote() << QStringLiteral("SyncFolder: folder is not in ") + refusal
                + QStringLiteral(" mode, ignoring: ") + path;
        return nullptr;
    }
    if (!success.isEmpty())
        qDebug().noquote() << success;
    auto* item = new SyncPlanItem(path, size, static_cast<SyncPlanItem::itemType>(type), folderId);
    // Has to come before enqueue: a new download also replaces queued downloads of its path and
    // would otherwise remove itself.
    dropSameFromQueue(path, type);
    enqueue(item, prepend);
    // These are totals of the run and do not fall when getNextSyncItem takes the item out.
    // Creating a folder counts as an upload or a download but adds no bytes; whatever is not
    // listed counts as a rename.
    switch (type) {
    case SyncPlanItem::Upload:
        ++m_uploadCount;
        m_uploadSize += size;
        break;
    case SyncPlanItem::CreateRemoteFolder:
        ++m_uploadCount;
        break;
    case SyncPlanItem::Download:
        ++m_downloadCount;
        m_downloadSize += size;
        break;
    case SyncPlanItem::CreateLocalFolder:
        ++m_downloadCount;
        break;
    case SyncPlanItem::RemoveLocalFile:
    case SyncPlanItem::RemoveRemoteFile:
    case SyncPlanItem::RemoveLocalFolder:
    case SyncPlanItem::RemoveRemoteFolder:
        ++m_removeCount;
        break;
    default:
        ++m_renameCount;
        break;
    }
    return item;
}

// Refused while m_uploadMode is off, as in DownloadMode. No success text is passed, so a queued
// upload leaves no line in the log.
SyncPlanItem* SyncFolder::addUpload(const QString& path, qint64 size)
{
    QMutexLocker lock(&m_mutex);
    return addItem(path, size, SyncPlanItem::Upload, QString(), false, m_uploadMode, QStringLiteral("upload"), {});
}

SyncPlanItem* SyncFolder::addDownload(const QString& path, qint64 size)
{
    QMutexLocker lock(&m_mutex);
    return addItem(path, size, SyncPlanItem::Download, QString(), false, m_downloadMode, QStringLiteral("download"),
        QStringLiteral("Add download ") + path);
}

// Needs both the upload and the remove flag, so a one-way UploadMode leaves cloud files alone. The
// step goes to the front of the queue, so of two removals added one after the other the later one
// runs first.
SyncPlanItem* SyncFolder::addRemoveRemoteFile(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    return addItem(path, 0, SyncPlanItem::RemoveRemoteFile, QString(), true, m_uploadMode && m_removeMode,
        QStringLiteral("remove"), QStringLiteral("Add remove remote file ") + path);
}

// Requires downloads and removals to be on. Unlike the remote removal it goes to the end of the
// queue.
SyncPlanItem* SyncFolder::addRemoveLocalFile(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    return addItem(path, 0, SyncPlanItem::RemoveLocalFile, QString(), false, m_downloadMode && m_removeMode,
        QStringLiteral("remove"), QStringLiteral("Add remove local file ") + path);
}

SyncPlanItem* SyncFolder::addRemoveLocalFolder(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    return addItem(path, 0, SyncPlanItem::RemoveLocalFolder, QString(), false, m_downloadMode && m_removeMode,
        QStringLiteral("download"), QStringLiteral("addRemoveLocalFolder ") + path);
}

// The folder id travels with the item, since it is the one kind of step here that is given the id
// of its cloud folder. With prepend the step runs ahead of what is already waiting, such as
// downloads into that folder.
SyncPlanItem* SyncFolder::addCreateLocalFolder(const QString& path, const QString& folderId, bool prepend)
{
    QMutexLocker lock(&m_mutex);
    return addItem(path, 0, SyncPlanItem::CreateLocalFolder, folderId, prepend, m_downloadMode,
        QStringLiteral("download"),
        QStringLiteral("addCreateLocalFolder ") + path + QStringLiteral(" folderId: ") + folderId);
}

SyncPlanItem* SyncFolder::addRemoveRemoteFolder(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    return addItem(path, 0, SyncPlanItem::RemoveRemoteFolder, QString(), false, m_uploadMode && m_removeMode,
        QStringLiteral("upload"), QStringLiteral("addRemoveRemoteFolder ") + path);
}

SyncPlanItem* SyncFolder::addRenameRemoteFolder(const QString& path, bool prepend)
{
    QMutexLocker lock(&m_mutex);
    return addItem(path, 0, SyncPlanItem::RenameRemoteFolder, QString(), prepend, m_uploadMode,
        QStringLiteral("upload"), QStringLiteral("addRenameRemoteFolder ") + path);
}

SyncPlanItem* SyncFolder::addRenameRemoteFile(const QString& path, bool prepend)
{
    QMutexLocker lock(&m_mutex);
    return addItem(path, 0, SyncPlanItem::RenameRemoteFile, QString(), prepend, m_uploadMode, QStringLiteral("upload"),
        QStringLiteral("addRenameRemoteFile ") + path);
}

SyncPlanItem* SyncFolder::addRenameLocalFile(const QString& path, bool prepend)
{
    QMutexLocker lock(&m_mutex);
    return addItem(path, 0, SyncPlanItem::RenameLocalFile, QString(), prepend, m_downloadMode,
        QStringLiteral("download"), QStringLiteral("addRenameLocalFile ") + path);
}

SyncPlanItem* SyncFolder::addRenameLocalFolder(const QString& path, bool prepend)
{
    QMutexLocker lock(&m_mutex);
    return addItem(path, 0, SyncPlanItem::RenameLocalFolder, QString(), prepend, m_downloadMode,
        QStringLiteral("download"), QStringLiteral("addRenameLocalFolder ") + path);
}

SyncPlanItem* SyncFolder::addCreateRemoteFolder(const QString& path, bool prepend)
{
    QMutexLocker lock(&m_mutex);
    return addItem(path, 0, SyncPlanItem::CreateRemoteFolder, QString(), prepend, m_uploadMode,
        QStringLiteral("upload"), QStringLiteral("addCreateRemoteFolder ") + path);
}

// Takes the front item out and gives it to the caller, who must delete it or put it back with
// prependExistingUpload. Returns null if the queue is empty.
SyncPlanItem* SyncFolder::getNextSyncItem()
{
    QMutexLocker lock(&m_mutex);
    if (m_itemQueue.empty())
        return nullptr;
    SyncPlanItem* item = takeQueued(m_itemQueue.begin());
    // Remembered so that the remaining figures can still include the item in hand, which no longer
    // appears in the queue's own counts.
    m_currentItemSize = item->getSize();
    m_currentItemType = item->getType();
    return item;
}

// Returns an item taken with getNextSyncItem to the front of the queue, which owns it again. It
// bypasses addItem, as the run totals already include this item from the first time; it may be of
// any type. A null item is ignored.
void SyncFolder::prependExistingUpload(SyncPlanItem* item)
{
    if (!item)
        return;
    QMutexLocker lock(&m_mutex);
    enqueue(item, true);
}

// Moves the first queued step for this path to the front, whatever its kind. Returns false if the
// path is not queued; the index answers that without walking the list.
bool SyncFolder::prependFolderCreation(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    if (!m_queuedPaths.contains(path))
        return false;
    for (auto at = m_itemQueue.begin(); at != m_itemQueue.end(); ++at) {
        if ((*at)->getPath() == path) {
            // Splicing keeps every stored position valid.
            m_itemQueue.splice(m_itemQueue.begin(), m_itemQueue, at);
            return true;
        }
    }
    return false;
}

bool SyncFolder::isInItemQueue(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    return m_queuedPaths.contains(path);
}

// Deletes the queued downloads and leaves the other steps in their order. The count by type lets
// the loop stop at the last download instead of walking to the end. The run totals for downloads
// are not lowered.
void SyncFolder::removeCurrentDownloadItems()
{
    QMutexLocker lock(&m_mutex);
    for (auto at = m_itemQueue.begin(); at != m_itemQueue.end() && m_queuedByType[SyncPlanItem::Download] > 0;) {
        // Fetched first, because takeQueued erases the current position.
        const auto next = std::next(at);
        if ((*at)->getType() == SyncPlanItem::Download)
            delete takeQueued(at);
        at = next;
    }
}

// Empties the queue and all the figures derived from it in one go. Run totals such as
// m_uploadCount stay; resetSyncCounters clears those.
void SyncFolder::clearSyncItems()
{
    QMutexLocker lock(&m_mutex);
    qDeleteAll(m_itemQueue);
    m_itemQueue.clear();
    m_queuedPaths.clear();
    std::fill(std::begin(m_queuedByType), std::end(m_queuedByType), 0);
    m_queuedBytes = 0;
}

// Returns null for an empty queue, otherwise a pointer to a copy held by the folder. The next call
// overwrites that copy, and it does not follow later changes of the queue. The items still belong
// to the queue, so the list is usable just as long as none of them is taken or dropped.
const QList<SyncPlanItem*>* SyncFolder::getItemQueue() const
{
    QMutexLocker lock(&m_mutex);
    if (m_itemQueue.empty())
        return nullptr;
    m_itemQueueView = QList<SyncPlanItem*>(m_itemQueue.begin(), m_itemQueue.end());
    return &m_itemQueueView;
}

// True for a waiting step of any kind, downloads and removals included, because it looks at the
// length of the whole queue.
bool SyncFolder::hasUploads() const { return getAllRemaining() > 0; }

int SyncFolder::getAllRemaining() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_itemQueue.size());
}

void SyncFolder::dumpItemQueue() const
{
    QMutexLocker lock(&m_mutex);
    for (SyncPlanItem* item : m_itemQueue)
        qDebug() << " SyncPlanItem: " << SyncPlanItem::typeLabel(item->getType()) << " | " << item->getPath();
}

int SyncFolder::getUploadCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_uploadCount;
}

void SyncFolder::setUploadCount(int count)
{
    QMutexLocker lock(&m_mutex);
    m_uploadCount = count;
}

int SyncFolder::getDownloadCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_downloadCount;
}

void SyncFolder::setDownloadCount(int count)
{
    QMutexLocker lock(&m_mutex);
    m_downloadCount = count;
}

int SyncFolder::getRemoveCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_removeCount;
}

void SyncFolder::setRemoveCount(int count)
{
    QMutexLocker lock(&m_mutex);
    m_removeCount = count;
}

int SyncFolder::getRenameCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_renameCount;
}

void SyncFolder::setRenameCount(int count)
{
    QMutexLocker lock(&m_mutex);
    m_renameCount = count;
}

qint64 SyncFolder::getUploadSize() const
{
    QMutexLocker lock(&m_mutex);
    return m_uploadSize;
}

// Replaces the run total directly; the bytes still in the queue are tracked separately and do not
// change.
void SyncFolder::setUploadSize(int size)
{
    QMutexLocker lock(&m_mutex);
    m_uploadSize = size;
}

qint64 SyncFolder::getDownloadSize() const
{
    QMutexLocker lock(&m_mutex);
    return m_downloadSize;
}

void SyncFolder::setDownloadSize(int size)
{
    QMutexLocker lock(&m_mutex);
    m_downloadSize = size;
}

qint64 SyncFolder::getSpaceRequiredForUploads() const
{
    QMutexLocker lock(&m_mutex);
    return m_spaceRequired;
}

// While a drop works through the queue (display mode 5) the item it holds still counts as remaining.
int SyncFolder::remainingOfKind(int firstType, int secondType) const
{
    QMutexLocker lock(&m_mutex);
    int count = m_queuedByType[firstType];
    // Callers that want a single kind pass it twice; the test keeps it from being counted double.
    if (secondType != firstType)
        count += m_queuedByType[secondType];
    if (m_syncMode == MODE_RUNNING && (m_currentItemType == firstType || m_currentItemType == secondType))
        ++count;
    return count;
}

int SyncFolder::getUploadRemaining() const { return remainingOfKind(SyncPlanItem::Upload, SyncPlanItem::Upload); }

int SyncFolder::getDownloadRemaining() const { return remainingOfKind(SyncPlanItem::Download, SyncPlanItem::Download); }

// Covers the removals on the cloud side; queued local removals are part of getAllRemaining
// instead.
int SyncFolder::getRemoveRemaining() const
{
    return remainingOfKind(SyncPlanItem::RemoveRemoteFile, SyncPlanItem::RemoveRemoteFolder);
}

// Covers renames on the cloud side, in the same way as getRemoveRemaining.
int SyncFolder::getRenameRemaining() const
{
    return remainingOfKind(SyncPlanItem::RenameRemoteFolder, SyncPlanItem::RenameRemoteFile);
}

// Bytes of the queue plus those of the item in hand while MODE_RUNNING is set. Steps without a
// size, such as removals and renames, add nothing.
qint64 SyncFolder::getItemsSizeRemaining() const
{
    QMutexLocker lock(&m_mutex);
    return m_queuedBytes + (m_syncMode == MODE_RUNNING ? m_currentItemSize : 0);
}

// --- failures, conflicts and skip rules ---------------------------------------------------------------------

void SyncFolder::addFailure(const QString& path, SyncPlanFailure::Reason reason)
{
    QMutexLocker lock(&m_mutex);
    qWarning() << QStringLiteral("AddFailure (") + m_name + QStringLiteral("): ") << path
               << QStringLiteral(" | Reason: ") << QString::number(reason);
    m_failures.append(new SyncPlanFailure(path, reason));
}

bool SyncFolder::hasFailures() const
{
    QMutexLocker lock(&m_mutex);
    return !m_failures.isEmpty();
}

// Builds the text for the user from up to two sections, one for names that are too long and one
// for files the trash refused. A section without paths is left out, and a failure with any other
// reason adds no text, so the result can be empty even though hasFailures is true.
QString SyncFolder::getFailuresDescription() const
{
    QMutexLocker lock(&m_mutex);
    const auto listOf = [this](SyncPlanFailure::Reason reason) {
        QString paths;
        for (SyncPlanFailure* failure : m_failures) {
            if (failure->getFailureReason() != reason)
                continue;
            QString path = failure->getPath();
            // Long paths are shortened in the middle so that both the start and the file name at
            // the end stay readable: a path of 60 characters becomes 18 + 3 + 22 = 43.
            if (path.size() > 40)
                path = path.left(18) + QStringLiteral("...") + path.right(22);
            paths += path + QLatin1Char('\n');
        }
        return paths;
    };
    QStringList sections;
    const QString tooLong = listOf(SyncPlanFailure::NameTooLong);
    if (!tooLong.isEmpty())
        sections << QObject::tr("These files could not be uploaded due to too long filenames.\nThese files will "
                                "continue giving errors every synchronization until you rename or remove them "
                                "locally.")
                + QStringLiteral("\n\n") + tooLong;
    const QString untrashed = listOf(SyncPlanFailure::TrashRefused);
    if (!untrashed.isEmpty())
        sections << QObject::tr("These files were removed in the cloud, but the trash could not take them here.\n"
                                "They stay until the next synchronization can move them to the trash.")
                + QStringLiteral("\n\n") + untrashed;
    return sections.join(QLatin1Char('\n'));
}

// With removeEntries the failed paths are also taken out of all three snapshots, so none of them
// still lists those files as known. This happens before the failures are deleted, because they
// supply the paths.
void SyncFolder::clearFailures(bool removeEntries)
{
    QMutexLocker lock(&m_mutex);
    if (removeEntries) {
        for (SyncPlanFailure* failure : qAsConst(m_failures)) {
            const QString path = failure->getPath();
            for (Snapshot* snapshot : { m_snapshot, m_cloudSnapshot, m_localSnapshot }) {
                if (snapshot)
                    snapshot->removeEntry(path);
            }
        }
    }
    qDeleteAll(m_failures);
    m_failures.clear();
}

// A conflict needs a snapshot entry to refer to. The main snapshot is searched first, and for type
// 1 the local snapshot as well, since a file that is new on this side may exist just there. If
// neither has the path, no conflict is recorded.
void SyncFolder::addConflict(const QString& path, int conflictType)
{
    QMutexLocker lock(&m_mutex);
    SnapshotEntry* entry = m_snapshot ? m_snapshot->getEntryByFilePath(path) : nullptr;
    if (!entry && conflictType == 1 && m_localSnapshot)
        entry = m_localSnapshot->getEntryByFilePath(path);
    if (entry)
        m_conflicts.append(new SyncPlanConflict(entry, conflictType));
}

// Returns the oldest conflict without removing it, so repeated calls give the same one until
// resolveConflict takes it off the list. Null means none is left.
SyncPlanConflict* SyncFolder::getNextConflict() const
{
    QMutexLocker lock(&m_mutex);
    return m_conflicts.isEmpty() ? nullptr : m_conflicts.first();
}

// Takes the conflict off the list without deleting it; from then on it belongs to the caller,
// since the destructor and clearConflicts free just what is still listed.
void SyncFolder::resolveConflict(SyncPlanConflict* conflict)
{
    QMutexLocker lock(&m_mutex);
    m_conflicts.removeOne(conflict);
}

int SyncFolder::getConflictCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_conflicts.size();
}

bool SyncFolder::hasConflicts() const { return getConflictCount() > 0; }

void SyncFolder::clearConflicts()
{
    QMutexLocker lock(&m_mutex);
    qDeleteAll(m_conflicts);
    m_conflicts.clear();
}

// Marks an entry of the main snapshot as skipped and takes its files and bytes off the snapshot's
// totals. A path the snapshot does not know is ignored.
void SyncFolder::addSkipRule(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    qDebug().noquote() << QStringLiteral("SyncPlanEntry->addSkipRule: ") + path;
    SnapshotEntry* entry = m_snapshot ? m_snapshot->getEntryByFilePath(path) : nullptr;
    if (!entry)
        return;
    // Both figures are read before setSkip marks the entry, so they describe it as it was counted
    // until now.
    const int files = entry->getFileCount(false);
    const qint64 bytes = entry->getFileSize(false);
    entry->setSkip(true);
    m_snapshot->decrementBytes(bytes);
    m_snapshot->decrementFiles(files);
}

// --- device configuration element ---------------------------------------------------------------------------

QString SyncFolder::exportXMLString() const
{
    QMutexLocker lock(&m_mutex);
    // Several switches can be on at once, but one word is written: backup wins over overwrite, and
    // overwrite over ignore. As backup is on by default, setOverwrite(true) shows up here only
    // after setBackup(false).
    QString conflict = QStringLiteral("none");
    if (m_backup)
        conflict = QStringLiteral("backup");
    else if (m_overwrite)
        conflict = QStringLiteral("overwrite");
    else if (m_ignore)
        conflict = QStringLiteral("ignore");
    // A folder without an id, or without a snapshot, is written with the word "notSynced", so the
    // attribute is never empty.
    QString folderId = m_snapshot ? m_snapshot->getFolderId() : QString();
    if (folderId.isEmpty())
        folderId = QStringLiteral("notSynced");

    QString xml = QStringLiteral("<syncfolder");
    auto attribute = [&xml](const char* key, const QString& value) {
        xml += QLatin1Char(' ') + QLatin1String(key) + QStringLiteral("=\"") + value + QLatin1Char('"');
    };
    attribute("name", Utility::entityifyAttribute(m_name));
    attribute("path", Utility::entityifyAttribute(m_path));
    attribute("hasSynchronized", boolText(m_hasSynchronized));
    attribute("upload", boolText(m_uploadMode));
    attribute("download", boolText(m_downloadMode));
    attribute("hotsync", boolText(m_hotsyncMode));
    attribute("vellumofolder", boolText(m_folderType == VellumoRootFolder));
    attribute("favoritefolder", boolText(m_folderType == FavoriteFolder));
    attribute("conflict", conflict);
    attribute("cloudPath", Utility::entityifyAttribute(m_cloudPath));
    attribute("folderId", Utility::entityifyAttribute(folderId));
    // Method, mode, type and favorite type are written as the numbers of their enum values, so
    // reordering those enums would change the meaning of elements written earlier.
    attribute("folderSyncMode", QString::number(m_folderMethod));
    attribute("folderMode", QString::number(m_folderMode));
    attribute("foldertype", QString::number(m_folderType));
    attribute("inactivated", boolText(m_inactivated));
    if (m_hasSynchronized)
        attribute("lastSync", m_lastSyncTime.toString(dateFormat));
    // The share details are written for FavoriteFolder only; a FollowedFavoriteFolder is exported
    // without them.
    if (m_folderType == FavoriteFolder) {
        attribute("favoriteId", Utility::entityifyAttribute(m_favoriteId));
        attribute("favoritetype", QString::number(m_favoriteType));
        attribute("webShareId", Utility::entityifyAttribute(m_webShareId));
        attribute("sharingUsername", Utility::entityifyAttribute(m_favoriteSharingUser));
    }
    xml += QStringLiteral(" />");
    return xml;
}

// --- tile state ---------------------------------------------------------------------------------------------

void SyncFolder::updateProgressAngle()
{
    QMutexLocker lock(&m_mutex);
    m_progressAngle = (m_progressAngle + 30) % 360;
    m_progressDots = m_progressDots < 3 ? m_progressDots + 1 : 1;
}

int SyncFolder::getProgressAngle() const
{
    QMutexLocker lock(&m_mutex);
    return m_progressAngle;
}

int SyncFolder::getProgressDots() const
{
    QMutexLocker lock(&m_mutex);
    return m_progressDots;
}

QPoint SyncFolder::getCurrentPos() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentPos;
}

void SyncFolder::setCurrentPos(QPoint pos)
{
    QMutexLocker lock(&m_mutex);
    m_currentPos = pos;
}

int SyncFolder::getPaintState() const
{
    QMutexLocker lock(&m_mutex);
    return m_paintState;
}

void SyncFolder::setPaintState(int state)
{
    QMutexLocker lock(&m_mutex);
    m_paintState = state;
}

// --- local watching -----------------------------------------------------------------------------------------

namespace {

// "/home/a//" becomes "/home/a". A lone "/" is kept because cutting it would turn the root
// directory into an empty path.
QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

// Does nothing if the folder does not use hotsync or already has a watcher, so it can be called
// repeatedly. The new watcher has no parent and belongs to the calling thread; deleteFileWatcher
// must free it.
void SyncFolder::setupFileWatcher()
{
    QMutexLocker lock(&m_mutex);
    if (m_folderMethod != HotsyncMethod || m_watcher)
        return;
    qDebug().noquote() << QStringLiteral("Setting up filewatcher: ") + m_path;
    m_watcher = new FileWatcher(m_path);
    // Connected before the root path is set, so changes reported from the first moment of watching
    // reach the folder.
    connect(m_watcher, &FileWatcher::directoryChanged, this, &SyncFolder::onDirectoryChanged);
    connect(m_watcher, &FileWatcher::fileChanged, this, &SyncFolder::onFileChanged);
    if (!m_path.isEmpty())
        m_watcher->setRootPath(m_path);
}

// Empties the main snapshot in place instead of replacing it. The events go first because they
// refer to its entries; taken is passed through to the snapshot and may receive entries from it.
void SyncFolder::resetSnapshot(QList<SnapshotEntry*>* taken)
{
    QMutexLocker lock(&m_mutex);
    clearEventLists();
    if (m_snapshot)
        m_snapshot->resetSnapshot(taken);
}

// Carries out a reset marked earlier by a new path, mode or setResetCache: the stored rows of the
// root are removed, a new snapshot is built for the current path and name, and the watcher is
// matched to it. Does nothing unless the mark is set.
void SyncFolder::ResetCache()
{
    QMutexLocker lock(&m_mutex);
    qDebug().noquote() << QStringLiteral("ResetCache: ") + m_path + QStringLiteral(" | thread->") + threadId();
    // Callers test the mark and release the lock before they come here. If two threads do so at
    // once, the second finds the mark cleared and leaves the new snapshot alone.
    if (!m_resetCache)
        return;
    m_resetCache = false;

    // Read before the old snapshot goes: the new root is stored under the same cloud id, so the
    // folder keeps its link to the cloud side.
    const QString keptId = m_snapshot ? m_snapshot->getFolderId() : QString();
    if (m_snapshot) {
        clearEventLists();
        SnapshotEntryManager::removeRootEntry(m_snapshot->getRoot());
        // Retired, not deleted: plan items taken from the queue may still point into it.
        retireSnapshot(m_snapshot);
        m_snapshot = nullptr;
    }
    createMainSnapshot();
    SnapshotEntryManager::updateSnapshotEntry(m_snapshot->getRoot(), keptId);

    // Three cases: without a watcher one is created if the method is hotsync, an existing one is
    // emptied and pointed at the current path, and one that is no longer wanted is removed.
    if (!m_watcher) {
        setupFileWatcher();
    } else if (m_folderMethod == HotsyncMethod) {
        m_watcher->resetWatcher();
        m_watcher->setRootPath(m_path);
    } else {
        deleteFileWatcher();
    }
}

// Can be called from any thread and without a watcher. The pointer is swapped out under the lock,
// so of two callers just one gets it and it cannot be freed twice.
void SyncFolder::deleteFileWatcher()
{
    FileWatcher* watcher = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        std::swap(watcher, m_watcher);
    }
    if (!watcher)
        return;
    // A watcher waiting for its deferred deletion may still notice changes; cutting the
    // connections keeps those from being sent to this folder.
    disconnect(watcher, nullptr, this, nullptr);
    // Its timers belong to the thread that made it; from another thread it goes when that thread gets to it.
    if (watcher->thread() == QThread::currentThread())
        delete watcher;
    else
        watcher->deleteLater();
}

FileWatcher* SyncFolder::getFileWatcher() const
{
    QMutexLocker lock(&m_mutex);
    return m_watcher;
}

// Brings the watcher in line with the folder's settings and returns it, or null if the folder
// should not be watched. A due reset is carried out first, so callers never work with a watcher on
// an outdated path. The settings are read in one go and acted on after the lock is released; the
// methods called check again for themselves.
FileWatcher* SyncFolder::reconcileWatcher()
{
    bool otherDevice = false;
    bool resetDue = false;
    bool hotsync = false;
    bool hasWatcher = false;
    {
        QMutexLocker lock(&m_mutex);
        otherDevice = m_otherDeviceFolder;
        resetDue = m_resetCache;
        hotsync = m_folderMethod == HotsyncMethod;
        hasWatcher = m_watcher != nullptr;
    }
    // A folder of another device has no local directory here, so it gets no watcher and a pending
    // reset is left alone.
    if (otherDevice)
        return nullptr;
    if (resetDue)
        ResetCache();
    else if (hotsync && !hasWatcher)
        setupFileWatcher();
    else if (!hotsync && hasWatcher)
        deleteFileWatcher();
    return getFileWatcher();
}

// Turns a path into a full one below the folder. For the root "/home/a", "docs/x" becomes
// "/home/a/docs/x", while "/home/a/docs" is returned as it is. An empty path gives "/home/a/",
// with a slash at the end.
QString SyncFolder::watchedPathOf(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    const QString root = withoutTrailingSlashes(m_path);
    // Below the folder only by prefix: "/x/home/a" holds "/home/a" but does not lie below it.
    if (path == root || path.startsWith(root + QLatin1Char('/')))
        return path;
    return root + QLatin1Char('/') + path;
}

void SyncFolder::addWatchedPath(const QString& path, bool withChildren)
{
    FileWatcher* watcher = reconcileWatcher();
    if (watcher)
        watcher->addPath(watchedPathOf(path), withChildren);
}

// Stops watching a path below the folder. Without a watcher there is nothing to do.
void SyncFolder::removeWatchedPath(const QString& path, bool isFile, bool withChildren)
{
    FileWatcher* watcher = reconcileWatcher();
    if (!watcher)
        return;
    const QString full = watchedPathOf(path);
    // The folder's own root stays watched whatever a caller asks: without it the folder's loss goes unseen.
    if (withoutTrailingSlashes(full) == withoutTrailingSlashes(watchedPathOf(QString())))
        return;
    watcher->removePath(full, isFile, withChildren);
}

// Hands the path to the existing watcher as if it had noticed the change itself. It uses
// getFileWatcher, so no watcher is created and no reset is triggered for this.
void SyncFolder::addDirectoryChanged(const QString& path)
{
    if (FileWatcher* watcher = getFileWatcher())
        watcher->ondirectoryChanged(path);
}

// Returns false if the folder has no watcher; otherwise the watcher's own answer is passed on.
// setRemoteComplete resumes watching again at the end of a remote walk.
bool SyncFolder::pauseWatcher()
{
    FileWatcher* watcher = reconcileWatcher();
    return watcher && watcher->pauseWatch();
}

bool SyncFolder::resumeWatcher()
{
    FileWatcher* watcher = reconcileWatcher();
    return watcher && watcher->resumeWatch();
}

void SyncFolder::printWatchedDirectories()
{
    qDebug().noquote() << QStringLiteral("------Printing syncfolder ") + getName() + QStringLiteral("-------");
    if (FileWatcher* watcher = getFileWatcher())
        watcher->printWatchedDirectories();
    else
        qDebug().noquote() << QStringLiteral("printWatchedDirectories: No paths");
}

void SyncFolder::onFileChanged(LiveSyncMap files) { relayChanges(files, true); }

void SyncFolder::onDirectoryChanged(LiveSyncMap folders) { relayChanges(folders, false); }

// Filters what the watcher reports and passes it on with the folder's path. Changes are dropped if
// the map is empty, the folder is switched off or it no longer uses hotsync. The settings are
// copied under the lock and the signals sent after its release, so a receiver that waits for
// another thread using this folder does not block it.
void SyncFolder::relayChanges(const LiveSyncMap& changes, bool files)
{
    if (changes.isEmpty())
        return;
    bool relay = false;
    bool resetDue = false;
    QString path;
    {
        QMutexLocker lock(&m_mutex);
        relay = m_folderMethod == HotsyncMethod && !m_inactivated;
        resetDue = m_resetCache;
        path = m_path;
    }
    if (!relay)
        return;
    // The reset replaces the snapshot, so the next run compares the whole folder anyway.
    if (resetDue) {
        ResetCache();
        return;
    }
    qDebug().noquote() << (files ? QStringLiteral("SyncFolder::onFileChanged: ")
                                 : QStringLiteral("SyncFolder::onDirectoryChanged: "))
            + path + QStringLiteral(" (") + threadId() + QStringLiteral(")");
    if (files)
        emit fileChanged(path, changes);
    else
        emit directoryChanged(path, changes);
}
