#ifndef VELLUMO_UI_VIEWS_CLICKABLELINEEDIT_H
#define VELLUMO_UI_VIEWS_CLICKABLELINEEDIT_H

#include <QLineEdit>

// A line edit that reports a click, Enter and leaving the field (by Tab or otherwise) as signals; Space is typed.
class ClickableLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit ClickableLineEdit(QWidget* parent = nullptr);

    // A Tab key press, or a focus loss for a reason other than Tab: the user leaves the field. (A Tab press moves
    // the focus with the Tab reason, so leaving by Tab counts once.)
    static bool leavesField(QEvent* event);

signals:
    void onMouseClicked();
    void onEnterPressed();
    void onSpacePressed(); // never emitted here: a blank is typed
    void onTabPressed();

public slots:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
};

#endif // VELLUMO_UI_VIEWS_CLICKABLELINEEDIT_H
