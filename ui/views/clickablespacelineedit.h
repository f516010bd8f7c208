#ifndef VELLUMO_UI_VIEWS_CLICKABLESPACELINEEDIT_H
#define VELLUMO_UI_VIEWS_CLICKABLESPACELINEEDIT_H

#include "ui/views/clickablelineedit.h"

// A line edit for a list of names: Space, a comma, Enter and Tab end a name instead of being typed, and a click
// only reports itself (the cursor stays at the end).
class ClickableSpaceLineEdit : public ClickableLineEdit {
    Q_OBJECT

public:
    explicit ClickableSpaceLineEdit(QWidget* parent = nullptr);

signals:
    void onCommaPressed();

public slots:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

#endif // VELLUMO_UI_VIEWS_CLICKABLESPACELINEEDIT_H
