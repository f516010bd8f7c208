/*
 * The grid runs over a plain list of pointers, where a folder's index alone decides its cell. Each
 * add or remove changes the list first and then brings the row and column counts into line, before
 * any cell is announced as changed.
 */
#include "ui/views/foldermodelfollow.h"

#include "store/databaseutility.h"
#include "sync/syncfolder.h"

#include <QMutexLocker>

#include <algorithm>

FolderModelFollow::FolderModelFollow(QObject* parent)
    : FolderModel(parent)
{
}

void FolderModelFollow::sortFolders()
{
    beginResetModel();
    std::sort(m_folders.begin(), m_folders.end(), DatabaseUtility::LessThanSort);
    endResetModel();
}

int FolderModelFollow::getFolderCount() const { return m_folders.size(); }

// A position below 0 or past the end gives null.
SyncFolder* FolderModelFollow::getFolder(int position) const { return m_folders.value(position, nullptr); }

SyncFolder* FolderModelFollow::getFolder(int row, int column) const { return getFolder(row * columns + column); }

int FolderModelFollow::getFolderColumn(SyncFolder* folder) const
{
    const int position = m_folders.indexOf(folder);
    return position < 0 ? -1 : position % columns;
}

int FolderModelFollow::getFolderRow(SyncFolder* folder) const
{
    const int position = m_folders.indexOf(folder);
    return position < 0 ? 0 : position / columns;
}

void FolderModelFollow::removeFolder(int position)
{
    if (position >= 0 && position < m_folders.size())
        m_folders.removeAt(position);
    setRowCount();
    setColumnCount();
}

void FolderModelFollow::removeFolder(SyncFolder* folder)
{
    if (!folder)
        return;
    const int position = m_folders.indexOf(folder);
    if (position >= 0)
        removeFolder(position);
    // The folder is no longer listed by now, so this repaints the whole grid, which is needed
    // because every later tile has moved up one place.
    updateFolder(folder);
}

SyncFolder* FolderModelFollow::addSyncFolder(const QString& localPath, const QString& cloudPath, bool otherDeviceFolder)
{
    SyncFolder* folder;
    {
        QMutexLocker lock(&m_mutex);
        folder = new SyncFolder(localPath, cloudPath);
        if (otherDeviceFolder)
            folder->setOtherDeviceFolder(true);
    }
    // The lock is released first, since setRowCount, called from here, takes the same mutex.
    return addSyncFolder(folder);
}

SyncFolder* FolderModelFollow::addSyncFolder(SyncFolder* folder)
{
    m_folders.append(folder);
    const int position = m_folders.size() - 1;
    setRowCount();
    setColumnCount();
    // The ninth folder has position 8 and ends the range at row 1, column 2. That index is valid
    // only because the counts were updated above.
    emit dataChanged(index(0, 0), index(position / columns, position % columns));
    return folder;
}
