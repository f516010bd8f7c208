/*
 * Changes to the user's list are made under the mutex, and the views are told once it is released,
 * so that their slots can call back into the model. An added folder is listed, connected and
 * stored before its tile appears; a removed one is stopped, unlisted and then subtracted from the
 * category totals. The totals come from the folders' snapshots: gatherFileRatioData builds them
 * from nothing, and removals adjust them afterwards. The home folder set-up prepares the directory
 * on disk and then goes through the same add path as any other folder.
 */
#include "ui/views/foldermodelsync.h"

#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QThread>

#include <memory>

FolderModelSync::FolderModelSync(User* user, QObject* parent)
    : FolderModel(parent)
    , m_user(user)
{
}

FolderModelSync::~FolderModelSync() = default;

int FolderModelSync::getFolderCount() const { return m_user->getFolderCount(); }

SyncFolder* FolderModelSync::getFolder(int position) const { return m_user->getFolder(position); }

SyncFolder* FolderModelSync::getFolder(int row, int column) const { return m_user->getFolder(row, column); }

int FolderModelSync::getFolderColumn(SyncFolder* folder) const { return m_user->getFolderColumn(folder); }

int FolderModelSync::getFolderRow(SyncFolder* folder) const { return m_user->getFolderRow(folder); }

void FolderModelSync::sortFolders()
{
    // Every tile may hold another folder afterwards: the views start over.
    beginResetModel();
    {
        QMutexLocker lock(&m_mutex);
        m_user->sortFolders();
    }
    endResetModel();
}

SyncFolder* FolderModelSync::addSyncFolder(const QString& localPath, const QString& cloudPath, bool otherDeviceFolder)
{
    SyncFolder* folder;
    {
        QMutexLocker lock(&m_mutex);
        folder = new SyncFolder(localPath, cloudPath);
        if (otherDeviceFolder)
            folder->setOtherDeviceFolder(true);
    }
    if (addSyncFolder(folder))
        return folder;
    // A refused folder is in no list and has no connections yet, so it can be deleted directly.
    delete folder;
    return nullptr;
}

SyncFolder* FolderModelSync::addSyncFolder(SyncFolder* folder)
{
    if (!folder)
        return nullptr;
    int row;
    int column;
    {
        QMutexLocker lock(&m_mutex);
        // A refusal shows only in the count: if it is the same after addFolder, the folder was not
        // taken in.
        const int before = m_user->getFolderCount();
        m_user->addFolder(folder);
        if (m_user->getFolderCount() == before) {
            qDebug().noquote() << QStringLiteral("FolderModelSync::addSyncFolder->refused, already listed: ")
                    + folder->getPath();
            return nullptr;
        }
        // Connected only after acceptance, so a refused folder goes back to the caller with no
        // ties to this model. Each connection joins signal to signal and needs no slot here.
        connect(folder, &SyncFolder::directoryChanged, this, &FolderModel::localFolderChange);
        connect(folder, &SyncFolder::fileChanged, this, &FolderModel::localFileChange);
        SyncFolderManager::addSyncFolder(folder);
        // Another device's folder is shown to be activated by the user, never on its own.
        if (!folder->isOtherDeviceFolder())
            SyncFolderManager::setInactivated(folder, false);
        // The cell is read while the list is still locked, then used for the repaint range after
        // the lock is gone.
        row = m_user->getFolderRow(folder);
        column = m_user->getFolderColumn(folder);
    }
    // The counts first, so that the range ends in a cell the views already have.
    setRowCount();
    setColumnCount();
    emit dataChanged(index(0, 0), index(row, column));
    return folder;
}

// Gives the counter itself, so that loops over the categories can add to it, subtract from it or
// reset it. Any value without a case shares the counter for other files; getCategorySize must keep
// the same mapping.
qint64* FolderModelSync::totalOf(int category)
{
    switch (category) {
    case Utility::Document:
        return &m_documentBytes;
    case Utility::Picture:
        return &m_pictureBytes;
    case Utility::Music:
        return &m_musicBytes;
    case Utility::Video:
        return &m_videoBytes;
    default:
        return &m_otherBytes;
    }
}

void FolderModelSync::removeFolder(SyncFolder* folder)
{
    if (!folder)
        return;
    bool taken = false;
    {
        QMutexLocker lock(&m_mutex);
        Snapshot* snapshot = folder->getSnapshot();
        // Asks a snapshot to stop before its folder leaves the list; one that is already aborting
        // is left as it is.
        if (snapshot && !snapshot->shouldAbort())
            snapshot->setAbort(true);
        // The state is set even when the folder turns out not to be listed.
        folder->setFolderState(SyncFolder::STATE_REMOVING);
        const QList<SyncFolder*> folders = m_user->getFolders();
        const int position = folders.indexOf(folder);
        if (position >= 0) {
            m_user->removeFolder(position);
            taken = true;
        }
    }
    // Outside the lock, because setRowCount takes the same mutex.
    setRowCount();
    setColumnCount();
    // The folder has left the list, so its cell lookup fails and the whole grid is repainted,
    // including the tiles that moved up.
    updateFolder(folder);
    if (!taken)
        return;
    Snapshot* snapshot = folder->getSnapshot();
    // With 500 document bytes in total and 120 in this folder, 380 remain. A folder without a
    // snapshot subtracts nothing, yet each category is still announced.
    for (int category = Utility::Document; category <= Utility::Other; ++category) {
        const auto which = static_cast<Utility::FileCategory>(category);
        qint64* total = totalOf(category);
        if (snapshot)
            *total -= snapshot->getFileCategorySize(which);
        emit categorySizeChanged(which, *total);
    }
}

// A position outside the list gives a null folder, which the other overload ignores.
void FolderModelSync::removeFolder(int position) { removeFolder(m_user->getFolder(position)); }

// The comparison is exact: letter case and a trailing slash both count.
SyncFolder* FolderModelSync::getFolderByPath(const QString& path) const
{
    for (SyncFolder* folder : m_user->getFolders()) {
        if (folder->getPath() == path)
            return folder;
    }
    return nullptr;
}

SnapshotEntry* FolderModelSync::findEntryWithFullPath(QString path)
{
    QMutexLocker lock(&m_mutex);
    for (SyncFolder* folder : m_user->getFolders()) {
        if (folder->getFolderType() == SyncFolder::FavoriteFolder)
            continue;
        const QString folderPath = folder->getPath();
        // The closing slash keeps /home/u/Docs from matching /home/u/Docs2. If the folder path
        // already ends in a slash, the doubled one is reduced to one.
        QString prefix = folderPath + QLatin1Char('/');
        prefix.replace(QStringLiteral("//"), QStringLiteral("/"));
        // Only a path below the folder counts; the same words deeper in another tree name another folder.
        if (path.startsWith(prefix) && path.size() > prefix.size()) {
            // For the folder /home/u/Docs the prefix is 13 characters long, so
            // /home/u/Docs/x/y.txt is looked up as x/y.txt. If this folder has no such entry the
            // search goes on, as a later folder may also contain the path.
            if (SnapshotEntry* entry = folder->getEntryByFilePath(path.mid(prefix.size())))
                return entry;
            continue;
        }
        // Accepts the folder's own path with or without a trailing slash on either side. A folder
        // that has no snapshot yet is passed over.
        if (path == folderPath || path == prefix || folderPath == path + QLatin1Char('/')) {
            if (Snapshot* snapshot = folder->getSnapshot())
                return snapshot->getRoot();
        }
    }
    return nullptr;
}

void FolderModelSync::removeFolderIds(const QString& path, const QString& name)
{
    m_loadingThread.generateRemoveFolderIds(path, name);
}

bool FolderModelSync::removeDir(const QString& path)
{
    // A directory that does not exist counts as removed, so repeating the call succeeds.
    QDir dir(path);
    if (!dir.exists())
        return true;
    // Hidden and system entries must be listed too: any entry left behind would make the final
    // rmdir fail, since it removes only empty directories.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::NoDotAndDotDot | QDir::System | QDir::Hidden | QDir::AllDirs | QDir::Files, QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        // A link is removed as a link, whatever it points at: its target is not part of this tree.
        const bool ok = entry.isDir() && !entry.isSymLink() ? removeDir(entry.absoluteFilePath())
                                                            : QFile::remove(entry.absoluteFilePath());
        // Stops at the first failure; what was deleted before that stays deleted.
        if (!ok)
            return false;
    }
    return dir.rmdir(dir.absolutePath());
}

void FolderModelSync::gatherFileRatioData()
{
    // Starting from zero makes the call repeatable: two folders with 300 and 200 picture bytes
    // give 500 however often it runs.
    for (int category = Utility::Document; category <= Utility::Other; ++category)
        *totalOf(category) = 0;
    {
        QMutexLocker lock(&m_mutex);
        for (SyncFolder* folder : m_user->getFolders()) {
            Snapshot* snapshot = folder->getSnapshot();
            if (!snapshot)
                continue;
            for (int category = Utility::Document; category <= Utility::Other; ++category)
                *totalOf(category) += snapshot->getFileCategorySize(static_cast<Utility::FileCategory>(category));
        }
    }
    // Sent after the lock is released and after the last folder is added, so receivers see
    // finished sums, zeros included.
    for (int category = Utility::Document; category <= Utility::Other; ++category)
        emit categorySizeChanged(static_cast<Utility::FileCategory>(category), *totalOf(category));
}

qint64 FolderModelSync::getCategorySize(Utility::FileCategory category) const
{
    switch (category) {
    case Utility::Document:
        return m_documentBytes;
    case Utility::Picture:
        return m_pictureBytes;
    case Utility::Music:
        return m_musicBytes;
    case Utility::Video:
        return m_videoBytes;
    case Utility::Other:
    case Utility::Uncategorized:
        return m_otherBytes;
    }
    // Reached only by a value outside the cases above.
    return 0;
}

// addSyncFolder leaves a refused folder with its caller, so this is where it is freed.
void FolderModelSync::takeHomeFolder(SyncFolder* folder)
{
    if (!addSyncFolder(folder))
        delete folder;
}

void FolderModelSync::setupVellumoSyncFolder()
{
    const QString name = QStringLiteral("Vellumo");
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    QString path = QDir::toNativeSeparators(home + QLatin1Char('/') + name);
    bool found = false;
    // A root folder already in the list decides the path, wherever it lies; the one under the home
    // directory is only the default.
    for (SyncFolder* folder : m_user->getFolders()) {
        if (folder->getFolderType() == SyncFolder::VellumoRootFolder) {
            path = folder->getPath();
            found = true;
        }
    }
    // Recorded before the early returns below, so the user has the path even when the set-up ends
    // without adding a folder.
    m_user->setLocalVellumoFolderPath(path);
    if (found) {
        qDebug() << "vellumo folder was already in the folder model, do nothing";
        return;
    }
    if (home.isEmpty() || !QDir(home).exists()) {
        qDebug() << "ERROR: the user doesnt have a home folder!";
        return;
    }
    qDebug().noquote() << QStringLiteral("vellumo folder should be: ") + path;
    if (QDir(path).exists()) {
        // The setting remembers that the places folder was created, so for an existing directory
        // this happens only once.
        if (m_settings.value(QStringLiteral("placesFolder")).toString() != QLatin1String("true")) {
            Utility::createPlacesFolder(path, false);
            m_settings.setValue(QStringLiteral("placesFolder"), QStringLiteral("true"));
        }
        Utility::createWindowsFolder(path);
        Utility::createWindowsLink(path, false);
        const QFileInfo expected(path);
        const QStringList entries = QDir(home).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            // Looks for a spelling such as "vellumo"; an entry that already has the right case
            // needs nothing.
            if (entry.compare(name, Qt::CaseInsensitive) != 0 || entry == name)
                continue;
            // Only an entry that is the expected folder itself (a file system that ignores case) is renamed; on
            // one that respects case it is someone else's folder.
            const QString entryPath = home + QLatin1Char('/') + entry;
            if (QFileInfo(entryPath).canonicalFilePath() != expected.canonicalFilePath())
                continue;
            qDebug() << "Vellumo folder exists but with wrong Case, attempt rename";
            QDir parent(home);
            // The rename takes two steps because, where case is ignored, the correct name already
            // leads to this same folder and could count as taken. If the second step fails, the
            // old name is put back.
            const QString temporary = QStringLiteral("this is a temp folder");
            if (parent.rename(entry, temporary)) {
                if (parent.rename(temporary, name))
                    qDebug().noquote() << QStringLiteral("Successfully renamed ") + entry
                            + QStringLiteral(" to correct: ") + name;
                else
                    parent.rename(temporary, entry);
            }
            // One attempt is enough, whether or not the rename worked; the set-up carries on
            // either way.
            break;
        }
    } else {
        qDebug() << "vellumo folder missing, attempting to create";
        // Without the directory no folder is added to the list.
        if (!QDir().mkpath(path)) {
            qDebug() << "ERROR: couldnt create the vellumo folder, restart process!";
            return;
        }
        Utility::createWindowsFolder(path);
        Utility::createWindowsLink(path, true);
    }
    qDebug() << "vellumo folder not present in sync folder model";
    auto* folder = new SyncFolder(path, QStringLiteral("quilm://Documents/Vellumo"));
    // The type is set before the folder is listed, because the search at the top recognises the
    // home folder by it on the next run.
    folder->setFolderType(SyncFolder::VellumoRootFolder);
    // On the model's own thread the list can be changed at once, with no posted call.
    if (QThread::currentThread() == thread()) {
        takeHomeFolder(folder);
        return;
    }
    // The views must see the list change on their own thread; posted now, it runs before anything the caller
    // posts to the window afterwards (the end of the login), and the sync thread never waits for the GUI.
    folder->moveToThread(thread());
    // Should the model go before the call arrives, the dropped call frees the folder rather than losing it.
    auto pending = std::make_shared<std::unique_ptr<SyncFolder>>(folder);
    // The shared pointer keeps the lambda copyable, which a unique pointer alone would not allow.
    // When the call runs, release() passes ownership on to takeHomeFolder, so the folder is not
    // freed twice.
    QMetaObject::invokeMethod(
        this, [this, pending] { takeHomeFolder(pending->release()); }, Qt::QueuedConnection);
}
