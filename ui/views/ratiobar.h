#ifndef VELLUMO_UI_VIEWS_RATIOBAR_H
#define VELLUMO_UI_VIEWS_RATIOBAR_H

#include <QList>
#include <QPixmap>
#include <QVector>
#include <QWidget>

class RatioBarCategory;

// A horizontal track split into coloured parts in proportion to each category's size.
class RatioBar : public QWidget {
public:
    explicit RatioBar(int width, QWidget* parent = nullptr);
    ~RatioBar() override;

    void addCategory(const QString& identifier, const QString& barImage, const QString& endImage, qint64 size);
    void setCategorySize(const QString& identifier, qint64 size);
    void removeCategory(const QString& identifier);
    qint64 getTotalSize() const;
    void clearData();

    QList<RatioBarCategory*> categories() const { return m_categories; }
    // Each category's part in list order as (offset, width); a category without size takes none.
    QVector<QPair<int, int>> partSpans() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_trackStart;
    QPixmap m_trackStop;
    QPixmap m_track;
    int m_barHeight = 0;
    QList<RatioBarCategory*> m_categories;
    qint64 m_totalSize = 0;
};

#endif // VELLUMO_UI_VIEWS_RATIOBAR_H
