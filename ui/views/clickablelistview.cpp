#include "ui/views/clickablelistview.h"

#include <QMouseEvent>

ClickableListView::ClickableListView(QWidget* parent)
    : QListView(parent)
{
    setMouseTracking(true);
}

void ClickableListView::mousePressEvent(QMouseEvent* event)
{
    // Like the view's own pressed(): never for the empty space below the items.
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid()) {
        emit pressed(index);
    }
}

void ClickableListView::mouseMoveEvent(QMouseEvent*) { viewport()->update(); }

void ClickableListView::mouseReleaseEvent(QMouseEvent*) { emit mouseReleased(); }
