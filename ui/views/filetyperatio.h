#ifndef VELLUMO_UI_VIEWS_FILETYPERATIO_H
#define VELLUMO_UI_VIEWS_FILETYPERATIO_H

#include "ui/views/barchart.h"

#include <QFrame>
#include <QVBoxLayout>

// The statistics panel: bytes per file category as a bar chart, each new category in the next of five colours.
class FiletypeRatio : public QFrame {
public:
    FiletypeRatio(int width, int height);
    ~FiletypeRatio() override;

    void setCategorySize(const QString& name, qint64 size);
    void addFileCategory(const QString& name, qint64 size);
    static QString getIconPath(const QString& name);
    void clearData();
    void retranslateUI();

    BarChart* chart() { return &m_chart; }

private:
    QVBoxLayout m_mainLayout;
    BarChart m_chart;
    int m_colorIndex = 0;
};

#endif // VELLUMO_UI_VIEWS_FILETYPERATIO_H
