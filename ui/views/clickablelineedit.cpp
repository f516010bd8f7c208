#include "ui/views/clickablelineedit.h"

#include "ui/views/clickablespacelineedit.h"

#include <QKeyEvent>

ClickableLineEdit::ClickableLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setFocusPolicy(Qt::StrongFocus);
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
    if (ClickableSpaceLineEdit::leavesField(event)) {
        emit onTabPressed();
    }
    return QLineEdit::event(event);
}
