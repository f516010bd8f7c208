/*
 * Redraws the tile under the mouse by having the model report it as changed.
 */
#include "ui/views/clickabletableview.h"

#include <QMouseEvent>

ClickableTableView::ClickableTableView(QWidget* parent)
    : QTableView(parent)
{
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
}

void ClickableTableView::mouseMoveEvent(QMouseEvent* event)
{
    QAbstractItemModel* itemModel = model();
    if (!itemModel) {
        return;
    }
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    if (index.isValid() && index.row() >= 0 && index.column() >= 0) {
        // No data has changed; the signal is sent only to make the views of this model repaint the
        // tile.
        emit itemModel->dataChanged(index, index, {});
    }
}
