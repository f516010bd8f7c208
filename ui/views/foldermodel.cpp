/*
 * The grid's shape is derived from the length of a list that subclasses hold: they change the
 * list, then call setRowCount and setColumnCount, which tell the views about rows and columns
 * gained or lost. Cell data is computed on request, so a changed folder needs only a dataChanged
 * for its cell. The mutex is not recursive and setRowCount takes it, so callers must have released
 * it by then.
 */
#include "ui/views/foldermodel.h"

#include "store/snapshot.h"
#include "sync/syncfolder.h"

#include <QMutexLocker>

FolderModel::FolderModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    // Registered by name so that signals with these argument types can also be delivered through
    // queued connections.
    qRegisterMetaType<LiveSyncMap>("LiveSyncMap");
    qRegisterMetaType<Utility::FileCategory>("Utility::FileCategory");
}

int FolderModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rowCount; }

int FolderModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columnCount; }

QVariant FolderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    if (!getFolder(index.row(), index.column()))
        return QVariant();
    return QStringLiteral("%1,%2").arg(index.row()).arg(index.column());
}

// Nothing is stored: an edit only announces the cell as changed, which makes the views read and
// paint it again.
bool FolderModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Q_UNUSED(value)
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    emit dataChanged(index, index);
    return true;
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    return orientation == Qt::Horizontal ? QStringLiteral("Column %1").arg(section)
                                         : QStringLiteral("Row %1").arg(section);
}

Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

// Rounds up, with one row as the minimum: 0 to 6 folders need 1 row, 7 give 12 / 6 = 2, and 13
// give 18 / 6 = 3.
int FolderModel::rowsFor(int folderCount) { return folderCount <= columns ? 1 : (folderCount + columns - 1) / columns; }

void FolderModel::setRowCount()
{
    int wanted;
    {
        // Held only while counting, so the insert and remove signals below go out unlocked and a
        // slot may call a locking method.
        QMutexLocker lock(&m_mutex);
        wanted = rowsFor(getFolderCount());
    }
    if (m_rowCount < wanted) {
        beginInsertRows(QModelIndex(), m_rowCount, wanted - 1);
        m_rowCount = wanted;
        endInsertRows();
    } else if (m_rowCount > wanted) {
        beginRemoveRows(QModelIndex(), wanted, m_rowCount - 1);
        m_rowCount = wanted;
        endRemoveRows();
    }
}

void FolderModel::setColumnCount()
{
    // The count is either 0 or 6, so the insertion happens once, on the first call.
    if (m_columnCount <= 4) {
        beginInsertColumns(QModelIndex(), 0, columns - 1);
        m_columnCount = columns;
        endInsertColumns();
    }
    m_columnCount = columns;
}

void FolderModel::updateFolder(SyncFolder* folder)
{
    emit updateFolderNow(folder);
    // An unlisted folder yields column -1 and with it an invalid index, which leads to the full
    // repaint.
    const QModelIndex cell = index(getFolderRow(folder), getFolderColumn(folder));
    if (cell.isValid())
        emit dataChanged(cell, cell);
    else
        repaintAll();
}

void FolderModel::repaintAll()
{
    if (m_rowCount > 0 && m_columnCount > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, m_columnCount - 1));
}

void FolderModel::clearFolderList()
{
    while (getFolderCount() > 0) {
        // The pointer is fetched before the removal, because afterwards position 0 holds the next
        // folder.
        SyncFolder* folder = getFolder(0);
        removeFolder(0);
        if (folder)
            folder->deleteLater();
    }
}

int FolderModel::getRowCount() { return rowsFor(getFolderCount()); }

void FolderModel::updateData(Snapshot* snapshot)
{
    for (int position = 0; position < getFolderCount(); ++position) {
        SyncFolder* folder = getFolder(position);
        if (folder && folder->getSnapshot() == snapshot) {
            // Position 8 is row 1, column 2. The search ends at the first folder with this
            // snapshot.
            const QModelIndex cell = index(position / columns, position % columns);
            if (cell.isValid())
                emit dataChanged(cell, cell);
            return;
        }
    }
}
