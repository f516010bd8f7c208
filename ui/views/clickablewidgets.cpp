/*
 * Draws the widget's style-sheet box through the style and turns a press into a signal.
 */
#include "ui/views/clickablewidgets.h"

#include <QPainter>
#include <QStyleOption>

ClickableWidgets::ClickableWidgets(QWidget* parent)
    : QWidget(parent)
{
}

void ClickableWidgets::mousePressEvent(QMouseEvent*) { emit onMouseClicked(); }

void ClickableWidgets::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    // Copies the widget's state, such as enabled or hovered, so that matching style-sheet rules
    // apply.
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
