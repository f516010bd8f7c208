/*
 * Runs dialogs and menus through a handler kept in one function-local static per kind, or through
 * exec() when none is set; Override passes that static to HandlerOverride by reference.
 */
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
    // Checked before the handler, so run hands no null dialog to it.
    if (!dialog)
        return QDialog::Rejected;
    if (current())
        return current()(dialog);
    return dialog->exec();
}

DialogRunner::Override::Override(Handler handler)
    : HandlerOverride(current(), std::move(handler))
{
}

QAction* MenuRunner::run(QMenu* menu, const QPoint& at)
{
    if (!menu)
        return nullptr;
    if (currentMenu())
        return currentMenu()(menu);
    return menu->exec(at);
}

MenuRunner::Override::Override(Handler handler)
    : HandlerOverride(currentMenu(), std::move(handler))
{
}
