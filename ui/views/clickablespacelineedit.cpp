#include "ui/views/clickablespacelineedit.h"

#include <QFocusEvent>
#include <QKeyEvent>

ClickableSpaceLineEdit::ClickableSpaceLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

bool ClickableSpaceLineEdit::leavesField(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab;
    }
    if (event->type() == QEvent::FocusOut) {
        return static_cast<QFocusEvent*>(event)->reason() != Qt::TabFocusReason;
    }
    return false;
}

void ClickableSpaceLineEdit::mousePressEvent(QMouseEvent*) { emit onMouseClicked(); }

void ClickableSpaceLineEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit onEnterPressed();
        return;
    case Qt::Key_Space:
        emit onSpacePressed();
        return;
    case Qt::Key_Comma:
        emit onCommaPressed();
        return;
    case Qt::Key_Tab:
        emit onTabPressed();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

bool ClickableSpaceLineEdit::event(QEvent* event)
{
    if (leavesField(event)) {
        emit onTabPressed();
    }
    return QLineEdit::event(event);
}
