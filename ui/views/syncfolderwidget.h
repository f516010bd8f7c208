#ifndef VELLUMO_UI_VIEWS_SYNCFOLDERWIDGET_H
#define VELLUMO_UI_VIEWS_SYNCFOLDERWIDGET_H

#include <QWidget>

class SyncFolder;

// Shows one sync folder's tile outside the grids (the folder settings dialog).
class SyncFolderWidget : public QWidget {
    Q_OBJECT

public:
    explicit SyncFolderWidget(QWidget* parent = nullptr);

    // Not owned; the widget shows nothing of its own without one.
    void setSyncFolder(SyncFolder* folder);
    SyncFolder* getSyncFolder() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SyncFolder* m_folder = nullptr;
    // The cursor shape the tile painter last asked for; the widget itself never applies it.
    Qt::CursorShape m_cursorShape = Qt::ArrowCursor;
};

#endif // VELLUMO_UI_VIEWS_SYNCFOLDERWIDGET_H
