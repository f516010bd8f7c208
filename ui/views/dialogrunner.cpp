#include "ui/views/dialogrunner.h"

#include <QDialog>
#include <QMenu>

namespace {

DialogRunner::Handler& current()
{
    static DialogRunner::Handler handler;
    return handler;
}

MenuRunner::Handler& currentMenu()
{
    static MenuRunner::Handler handler;
    return handler;
}

}

int DialogRunner::run(QDialog* dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    if (current())
        return current()(dialog);
    return dialog->exec();
}

DialogRunner::Override::Override(Handler handler)
    : m_previous(current())
{
    current() = std::move(handler);
}

DialogRunner::Override::~Override() { current() = std::move(m_previous); }

QAction* MenuRunner::run(QMenu* menu, const QPoint& at)
{
    if (!menu)
        return nullptr;
    if (currentMenu())
        return currentMenu()(menu);
    return menu->exec(at);
}

MenuRunner::Override::Override(Handler handler)
    : m_previous(currentMenu())
{
    currentMenu() = std::move(handler);
}

MenuRunner::Override::~Override() { currentMenu() = std::move(m_previous); }
