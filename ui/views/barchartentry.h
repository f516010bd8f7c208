#ifndef VELLUMO_UI_VIEWS_BARCHARTENTRY_H
#define VELLUMO_UI_VIEWS_BARCHARTENTRY_H

#include <QPixmap>
#include <QString>

// One bar of a BarChart: its pictures, its size in bytes, its name and the name shown below it.
class BarChartEntry {
public:
    BarChartEntry(const QPixmap& bar, const QPixmap& topBar, const QPixmap& icon, qint64 size, const QString& name);

    QString getName() const { return m_name; }
    qint64 getSize() const { return m_size; }
    void setSize(qint64 size) { m_size = size; }
    QPixmap getBarPixmap() const { return m_bar; }
    QPixmap getTopBarPixmap() const { return m_topBar; }
    QPixmap getIcon() const { return m_icon; }
    QString getDisplayName() const { return m_displayName; }
    void updateCategoryName();

    // The five known categories are translated; any other name is shown as it is.
    static QString getDisplayNameFromName(const QString& name);

private:
    QPixmap m_bar;
    QPixmap m_topBar;
    QPixmap m_icon;
    qint64 m_size;
    QString m_name;
    QString m_displayName;
};

#endif // VELLUMO_UI_VIEWS_BARCHARTENTRY_H
