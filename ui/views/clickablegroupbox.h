/*
 * Declares a group box that can be used as one large button.
 */
#ifndef VELLUMO_UI_VIEWS_CLICKABLEGROUPBOX_H
#define VELLUMO_UI_VIEWS_CLICKABLEGROUPBOX_H

#include <QGroupBox>

class ClickableGroupBox : public QGroupBox {
    Q_OBJECT

public:
    explicit ClickableGroupBox(QWidget* parent = nullptr);

signals:
    // Emitted on the press, not on the release.
    void onMouseClicked();

public slots:
    void mousePressEvent(QMouseEvent* event) override;
};

#endif // VELLUMO_UI_VIEWS_CLICKABLEGROUPBOX_H
