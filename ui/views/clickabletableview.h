#ifndef VELLUMO_UI_VIEWS_CLICKABLETABLEVIEW_H
#define VELLUMO_UI_VIEWS_CLICKABLETABLEVIEW_H

#include <QTableView>

// The folder grids: a tile repaints while the mouse is over it, so its delegate can draw the hovered look.
class ClickableTableView : public QTableView {
    Q_OBJECT

public:
    explicit ClickableTableView(QWidget* parent = nullptr);

signals:
    void mouseReleased(); // declared for the forms; the grids never emit it

public slots:
    void mouseMoveEvent(QMouseEvent* event) override;
};

#endif // VELLUMO_UI_VIEWS_CLICKABLETABLEVIEW_H
