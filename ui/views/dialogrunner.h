#ifndef VELLUMO_UI_VIEWS_DIALOGRUNNER_H
#define VELLUMO_UI_VIEWS_DIALOGRUNNER_H

#include "ui/views/handleroverride.h"

#include <QPoint>

#include <functional>

class QAction;
class QDialog;
class QMenu;

// The folder dialogs the tab controllers open for one request (add a folder's local place, its settings, its
// removal) run through DialogRunner::run, which by default is the dialog's own exec(). A test answers instead:
// it gets the dialog, makes its choices on the dialog's controls and returns the result code, and no event
// loop runs.
//
//     DialogRunner::Override runner([&](QDialog* dialog) {
//         dialog->findChild<QCheckBox*>("chkboxActivated")->click();
//         return int(QDialog::Accepted);
//     });
//
// The override holds while it lives; overrides nest. GUI thread only.
class DialogRunner {
public:
    using Handler = std::function<int(QDialog*)>;

    static int run(QDialog* dialog);

    class Override : public HandlerOverride<Handler> {
    public:
        explicit Override(Handler handler);
    };
};

// The same for the folders' context menus: run shows the menu at a point and answers the chosen action (null
// when dismissed). A test's handler reads the entries, triggers one (QAction::trigger) and answers it.
class MenuRunner {
public:
    using Handler = std::function<QAction*(QMenu*)>;

    static QAction* run(QMenu* menu, const QPoint& at);

    class Override : public HandlerOverride<Handler> {
    public:
        explicit Override(Handler handler);
    };
};

#endif // VELLUMO_UI_VIEWS_DIALOGRUNNER_H
