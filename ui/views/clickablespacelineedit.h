#ifndef VELLUMO_UI_VIEWS_CLICKABLESPACELINEEDIT_H
#define VELLUMO_UI_VIEWS_CLICKABLESPACELINEEDIT_H

#include <QLineEdit>

// A line edit for a list of names: Space, a comma, Enter and Tab end a name instead of being typed, and a click
// only reports itself (the cursor stays at the end).
class ClickableSpaceLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit ClickableSpaceLineEdit(QWidget* parent = nullptr);

    // A Tab key press, or a focus loss for a reason other than Tab: the user leaves the field. (A Tab press moves
    // the focus with the Tab reason, so leaving by Tab counts once.)
    static bool leavesField(QEvent* event);

signals:
    void onMouseClicked();
    void onEnterPressed();
    void onSpacePressed();
    void onCommaPressed();
    void onTabPressed();

public slots:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
};

#endif // VELLUMO_UI_VIEWS_CLICKABLESPACELINEEDIT_H
