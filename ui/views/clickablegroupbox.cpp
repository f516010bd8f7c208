/*
 * Reports a press of any mouse button as a signal.
 */
#include "ui/views/clickablegroupbox.h"

ClickableGroupBox::ClickableGroupBox(QWidget* parent)
    : QGroupBox(parent)
{
}

void ClickableGroupBox::mousePressEvent(QMouseEvent*) { emit onMouseClicked(); }
