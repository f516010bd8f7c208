/*
 * Passes a borrowed folder to the shared tile painter, stretched over the whole widget, and
 * schedules a repaint each time the folder is set.
 */
#include "ui/views/syncfolderwidget.h"

#include "sync/syncfolder.h"
#include "ui/views/syncfoldertile.h"

#include <QPainter>

SyncFolderWidget::SyncFolderWidget(QWidget* parent)
    : QWidget(parent)
{
}

void SyncFolderWidget::setSyncFolder(SyncFolder* folder)
{
    m_folder = folder;
    update();
}

SyncFolder* SyncFolderWidget::getSyncFolder() const { return m_folder; }

QSize SyncFolderWidget::sizeHint() const { return m_folder ? m_folder->sizeHint() : QSize(100, 100); }

void SyncFolderWidget::paintEvent(QPaintEvent* event)
{
    if (!m_folder) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // State_None means the tile is painted without State_Selected or State_MouseOver, even while
    // the mouse is over it.
    SyncFolderTile::paintSync(
        m_folder, &painter, this, QRect(0, 0, width(), height()), QStyle::State_None, m_cursorShape);
}
