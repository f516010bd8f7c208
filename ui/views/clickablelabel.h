#ifndef VELLUMO_UI_VIEWS_CLICKABLELABEL_H
#define VELLUMO_UI_VIEWS_CLICKABLELABEL_H

#include <QLabel>

// A label that reports a press and shows its tool tip at once when released, as a help link does.
class ClickableLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget* parent = nullptr);

signals:
    void onMouseClicked();

public slots:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

#endif // VELLUMO_UI_VIEWS_CLICKABLELABEL_H
