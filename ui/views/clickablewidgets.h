#ifndef VELLUMO_UI_VIEWS_CLICKABLEWIDGETS_H
#define VELLUMO_UI_VIEWS_CLICKABLEWIDGETS_H

#include <QWidget>

// A plain widget that forms use as a button; it also paints its style-sheet background, which a plain QWidget
// subclass does not.
class ClickableWidgets : public QWidget {
    Q_OBJECT

public:
    explicit ClickableWidgets(QWidget* parent = nullptr);

signals:
    void onMouseClicked();

public slots:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

#endif // VELLUMO_UI_VIEWS_CLICKABLEWIDGETS_H
