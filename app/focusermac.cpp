/*
 * Makes the widget visible, then active and topmost.
 */
#include "app/focusermac.h"

#include <QDebug>
#include <QMainWindow>

FocuserMac::FocuserMac(QWidget* widget)
    : m_widget(widget)
{
}

void FocuserMac::show()
{
    // showNormal() also restores a minimised main window, which show() would leave minimised.
    if (qobject_cast<QMainWindow*>(m_widget)) {
        qDebug() << "Showing a QMainWindow";
        m_widget->showNormal();
    } else {
        m_widget->show();
    }
    focus();
}

void FocuserMac::focus()
{
    m_widget->activateWindow();
    m_widget->raise();
}
