#ifndef VELLUMO_UI_VIEWS_BARCHART_H
#define VELLUMO_UI_VIEWS_BARCHART_H

#include <QList>
#include <QRect>
#include <QVector>
#include <QWidget>

class BarChartEntry;

// Vertical bars scaled to the largest entry, each with its size above and its icon and name below a base line.
class BarChart : public QWidget {
public:
    static const int BAR_MARGIN = 12;

    BarChart(int width, int height, QWidget* parent = nullptr);
    ~BarChart() override;

    void addEntry(
        const QString& name, const QString& barImage, const QString& topImage, const QString& iconImage, qint64 size);
    void setEntrySize(const QString& name, qint64 size);
    bool hasCategory(const QString& name) const;
    void removeEntry(const QString& name);
    void clearData();
    void retranslateUI();
    qint64 getMaxSize() const;

    QList<BarChartEntry*> entries() const { return m_entries; }
    // Where each entry's bar goes, in list order: x, top, bar width and bar height.
    QVector<QRect> barRects() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void drawBar(QPainter& painter, BarChartEntry* entry, int x, int barHeight, qint64 size);

private:
    QList<BarChartEntry*> m_entries;
    int m_barWidth = 0;
    int m_width;
    int m_height;
};

#endif // VELLUMO_UI_VIEWS_BARCHART_H
