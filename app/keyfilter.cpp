/*
 * Turns key events into signals, then hands them to QObject::eventFilter, whose false result lets
 * the watched widget have them too.
 */
#include "app/keyfilter.h"

#include <QKeyEvent>

KeyFilter::KeyFilter(QObject* parent)
    : QObject(parent)
{
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        emit keyPressed(static_cast<QKeyEvent*>(event)->key());
    else if (event->type() == QEvent::KeyRelease)
        emit keyReleased(static_cast<QKeyEvent*>(event)->key());
    return QObject::eventFilter(watched, event);
}
