/*
 * Turns clicks, Enter and leaving the field into signals. Tab is caught in event(), because
 * QWidget uses it to move the focus before keyPressEvent would get it.
 */
#include "ui/views/clickablelineedit.h"

#include <QFocusEvent>
#include <QKeyEvent>

ClickableLineEdit::ClickableLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

bool ClickableLineEdit::leavesField(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab;
    }
    if (event->type() == QEvent::FocusOut) {
        // Shift+Tab arrives as Key_Backtab and is therefore counted here, by its own focus reason.
        // A focus loss because the window is deactivated counts too.
        return static_cast<QFocusEvent*>(event)->reason() != Qt::TabFocusReason;
    }
    return false;
}

void ClickableLineEdit::mousePressEvent(QMouseEvent* event)
{
    emit onMouseClicked();
    QLineEdit::mousePressEvent(event);
}

void ClickableLineEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // QLineEdit does not see the key, so its returnPressed is not emitted for it.
        emit onEnterPressed();
        return;
    case Qt::Key_Tab:
        emit onTabPressed();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

bool ClickableLineEdit::event(QEvent* event)
{
    if (leavesField(event)) {
        emit onTabPressed();
    }
    return QLineEdit::event(event);
}
