/*
 * Accepts a drag only when its first item is a local folder, and swaps in a green style sheet
 * while the drag is over the widget. dragEnterEvent saves the current sheet first; leaving or
 * dropping puts it back, and a drop checks the data again before droppedUrl is emitted.
 */
#include "ui/views/draganddropwidget.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QStyleOption>
#include <QUrl>

namespace {

// The first dragged item, when it is a folder on this computer; else "".
QString firstFolder(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty()) {
        return QString();
    }
    // toLocalFile() is empty for a URL that is not a file URL, so web links end at the next check.
    const QString path = data->urls().first().toLocalFile();
    if (path.isEmpty()) {
        return QString();
    }
    const QFileInfo info(path);
    return info.isDir() ? info.absoluteFilePath() : QString();
}

}

DragAndDropWidget::DragAndDropWidget(QWidget* parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    const QString green = QStringLiteral("background-color: qlineargradient(spread:pad, x1:1, y1:0.989, x2:1, y2:0, "
                                         "stop:0 rgba(0, 196, 0, 255), stop:1 rgba(0, 236, 0, 255));");
    m_dragStyleSheet = QStringLiteral("DragAndDropWidget, QWidget#dropWidget, QWidget#statusGridContainer_2 { %1 }\n"
                                      "QWidget#statusGridContainer_2 { padding-top: 3px; padding-bottom: 3px; }\n")
                           .arg(green);
}

void DragAndDropWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (firstFolder(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // Must be saved before the swap, since both ways out put this copy back; a sheet set during
    // the drag is lost.
    m_savedStyleSheet = styleSheet();
    setStyleSheet(m_dragStyleSheet);
    repaint();
    event->acceptProposedAction();
}

void DragAndDropWidget::dragLeaveEvent(QDragLeaveEvent*) { restoreStyleSheet(); }

void DragAndDropWidget::dropEvent(QDropEvent* event)
{
    restoreStyleSheet();
    qDebug() << "urls from DragAndDropWidget!";
    const QString folder = firstFolder(event->mimeData());
    if (!folder.isEmpty()) {
        emit droppedUrl(folder);
    }
}

void DragAndDropWidget::paintEvent(QPaintEvent*)
{
    // A QWidget subclass does not draw a style sheet background by itself, so the style paints it
    // here.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void DragAndDropWidget::restoreStyleSheet()
{
    setStyleSheet(m_savedStyleSheet);
    repaint();
}
