/*
 * Painting and clicking both start from the cell's display text, which is parsed into a row and a
 * column that a virtual lookup turns into a folder. Painting hands that folder to the tile code,
 * while a mouse release asks the folder for a click code and emits the matching signal. The
 * subclasses decide which list the lookup reads and which folder the signals for codes 2 to 5
 * carry.
 */
#include "ui/views/folderdelegate.h"

#include "store/user.h"
#include "sync/syncfolder.h"
#include "ui/views/foldermodel.h"
#include "ui/views/syncfoldertile.h"

#include <QDebug>
#include <QMouseEvent>

Qt::CursorShape FolderDelegate::cursorShape = Qt::ArrowCursor;

FolderDelegate::FolderDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

namespace {

// The "row,column" of a cell that shows a folder; false for an empty cell.
bool cellOf(const QModelIndex& index, int* row, int* column)
{
    if (!index.isValid() || !index.model())
        return false;
    const QString text = index.model()->data(index, Qt::DisplayRole).toString();
    if (text.isEmpty())
        return false;
    // The text "1,2" gives row 1 and column 2. A missing or unreadable part becomes 0, and the
    // outputs stay untouched whenever the answer is false.
    const QStringList parts = text.split(QLatin1Char(','));
    *row = parts.value(0).toInt();
    *column = parts.value(1).toInt();
    return true;
}

} // namespace

void FolderDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    int row = 0;
    int column = 0;
    if (!cellOf(index, &row, &column))
        return;
    SyncFolder* folder = getFolder(row, column);
    if (!folder) {
        qDebug() << "Folder is null: " << index;
        return;
    }
    SyncFolderTile::paintSync(folder, painter, option.widget, option.rect, option.state, cursorShape);
}

QSize FolderDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    return QSize(100, 100);
}

SyncFolder* FolderDelegate::hitFolder(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
    const QModelIndex& index, int* code) const
{
    *code = -1;
    int row = 0;
    int column = 0;
    if (!model || !cellOf(index, &row, &column))
        return nullptr;
    // List positions run row by row: with six columns, the cell "1,2" is position 8.
    SyncFolder* folder = getFolder(row * FolderModel::columns + column);
    // The cast holds only because editorEvent lets nothing but mouse releases through; a new
    // caller must keep to that.
    if (folder)
        *code = folder->editorEvent(static_cast<QMouseEvent*>(event)->pos(), option.rect);
    return folder;
}

bool FolderDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    int code = -1;
    SyncFolder* folder = hitFolder(event, model, option, index, &code);
    if (!folder)
        return true;
    // Codes without a case, among them the -1 of a miss, emit nothing. Codes 0 and 6 carry the
    // tile's own folder; the others go through actionFolder, whose answer can be null in the grid
    // of followed shares, so receivers must expect that.
    switch (code) {
    case 0:
        emit folderShare(folder);
        break;
    case 2:
        emit folderSync(actionFolder(folder));
        break;
    case 3:
        emit folderInactivate(actionFolder(folder));
        break;
    case 4:
        emit folderSettings(actionFolder(folder));
        break;
    case 5:
        emit folderActivate(actionFolder(folder));
        break;
    case 6:
        emit folderSyncFavorite(folder);
        break;
    default:
        break;
    }
    return true;
}

FolderDelegateSync::FolderDelegateSync(User* user, QObject* parent)
    : FolderDelegate(parent)
    , m_user(user)
{
}

SyncFolder* FolderDelegateSync::getFolder(int position) const { return m_user->getFolder(position); }

SyncFolder* FolderDelegateSync::getFolder(int row, int column) const { return m_user->getFolder(row, column); }

FolderDelegateFollow::FolderDelegateFollow(User* user, FolderModel* model, QObject* parent)
    : FolderDelegate(parent)
    , m_user(user)
    , m_model(model)
{
}

SyncFolder* FolderDelegateFollow::getFolder(int position) const { return m_model->getFolder(position); }

SyncFolder* FolderDelegateFollow::getFolder(int row, int column) const { return m_model->getFolder(row, column); }

// The tile's folder must not be null here; editorEvent returns before the switch when no folder
// was hit.
SyncFolder* FolderDelegateFollow::actionFolder(SyncFolder* tileFolder) const
{
    return m_user->getFavoriteFolder(tileFolder->getFavoriteId());
}
