#ifndef VELLUMO_UI_VIEWS_DRAGANDDROPWIDGET_H
#define VELLUMO_UI_VIEWS_DRAGANDDROPWIDGET_H

#include <QString>
#include <QStringList>
#include <QWidget>

// Takes a folder dropped on it: turns green while a local folder is dragged over it and reports the folder's
// absolute path. Only the first dragged item counts; anything that is not a local folder is refused.
class DragAndDropWidget : public QWidget {
    Q_OBJECT

public:
    explicit DragAndDropWidget(QWidget* parent = nullptr);

signals:
    void droppedUrls(QStringList uris); // declared for the forms; never emitted
    void droppedUrl(QString url);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restoreStyleSheet();

    QString m_dragStyleSheet;
    QString m_savedStyleSheet;
};

#endif // VELLUMO_UI_VIEWS_DRAGANDDROPWIDGET_H
