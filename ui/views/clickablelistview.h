#ifndef VELLUMO_UI_VIEWS_CLICKABLELISTVIEW_H
#define VELLUMO_UI_VIEWS_CLICKABLELISTVIEW_H

#include <QListView>

// A list whose items act as buttons: a press reports the item without selecting it.
class ClickableListView : public QListView {
    Q_OBJECT

public:
    explicit ClickableListView(QWidget* parent = nullptr);

signals:
    void mouseReleased();

public slots:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

#endif // VELLUMO_UI_VIEWS_CLICKABLELISTVIEW_H
