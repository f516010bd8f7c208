/*
 * Takes Space and the comma out of the key presses and hands the others to ClickableLineEdit,
 * which deals with Enter and Tab.
 */
#include "ui/views/clickablespacelineedit.h"

#include <QKeyEvent>

ClickableSpaceLineEdit::ClickableSpaceLineEdit(QWidget* parent)
    : ClickableLineEdit(parent)
{
}

void ClickableSpaceLineEdit::mousePressEvent(QMouseEvent*) { emit onMouseClicked(); }

void ClickableSpaceLineEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Returning without the base call keeps the character out of the text.
    case Qt::Key_Space:
        emit onSpacePressed();
        return;
    case Qt::Key_Comma:
        emit onCommaPressed();
        return;
    default:
        ClickableLineEdit::keyPressEvent(event);
    }
}
