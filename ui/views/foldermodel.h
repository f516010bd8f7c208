#ifndef VELLUMO_UI_VIEWS_FOLDERMODEL_H
#define VELLUMO_UI_VIEWS_FOLDERMODEL_H

#include "core/livesyncmap.h"
#include "core/utility.h"

#include <QAbstractTableModel>
#include <QMutex>

class Snapshot;
class SyncFolder;

// An ordered list of folders laid out as a grid of tiles, six to a row: list position k is the cell
// (k / 6, k % 6). A cell's data is only its own "row,column"; the delegates find the folder from it. The counts
// follow the list after every add and remove: at least one row, and six columns once anything changed.
class FolderModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int columns = 6;

    explicit FolderModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    virtual void sortFolders() = 0;
    virtual int getFolderCount() const = 0;
    // Null outside the list.
    virtual SyncFolder* getFolder(int position) const = 0;
    virtual SyncFolder* getFolder(int row, int column) const = 0;
    // A folder that is not listed is at row 0, column -1.
    virtual int getFolderColumn(SyncFolder* folder) const = 0;
    virtual int getFolderRow(SyncFolder* folder) const = 0;
    virtual void removeFolder(int position) = 0;
    virtual void removeFolder(SyncFolder* folder) = 0;
    // Null when the folder was not taken in.
    virtual SyncFolder* addSyncFolder(const QString& localPath, const QString& cloudPath, bool otherDeviceFolder) = 0;
    virtual SyncFolder* addSyncFolder(SyncFolder* folder) = 0;

    void setRowCount();
    void setColumnCount();
    // Repaints the folder's tile; a folder that is not listed repaints the whole grid.
    void updateFolder(SyncFolder* folder);
    void repaintAll();
    // Empties the list, scheduling every folder for deletion.
    void clearFolderList();
    // The row count the current list needs, not stored.
    int getRowCount();
    void updateData(Snapshot* snapshot);

signals:
    void updateFolderNow(SyncFolder* folder);
    void removeComplete(int row);
    void localFileChange(QString localPath, LiveSyncMap files);
    void localFolderChange(QString localPath, LiveSyncMap folders);
    void categorySizeChanged(Utility::FileCategory category, qlonglong size);

protected:
    static int rowsFor(int folderCount);

    QMutex m_mutex;
    int m_rowCount = 0;
    int m_columnCount = 0;
};

#endif // VELLUMO_UI_VIEWS_FOLDERMODEL_H
