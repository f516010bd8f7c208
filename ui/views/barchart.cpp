/*
 * Draws the chart in two stages: barRects turns the entries' sizes into rectangles, and paintEvent
 * draws the base line and passes each rectangle to drawBar. Every measure comes from the width and
 * height given at construction, not from the widget's current size. The chart owns its entries,
 * and each method that changes them asks for a repaint.
 */
#include "ui/views/barchart.h"

#include "core/utility.h"
#include "ui/views/barchartentry.h"

#include <QPainter>

BarChart::BarChart(int width, int height, QWidget* parent)
    : QWidget(parent)
    , m_width(width)
    , m_height(height)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumSize(width, height);
}

BarChart::~BarChart() { clearData(); }

void BarChart::addEntry(
    const QString& name, const QString& barImage, const QString& topImage, const QString& iconImage, qint64 size)
{
    const QPixmap bar = Utility::getPixmap(barImage);
    // The first bar picture with a width sets the width of every bar; wider or narrower pictures
    // added later are stretched to it. It stays set when entries are removed or cleared.
    if (m_barWidth == 0)
        m_barWidth = bar.width();
    m_entries.append(new BarChartEntry(bar, Utility::getPixmap(topImage), Utility::getPixmap(iconImage), size, name));
    update();
}

void BarChart::setEntrySize(const QString& name, qint64 size)
{
    // Names are not checked for duplicates when added: this changes every entry with the name,
    // while removeEntry takes out only the first.
    for (BarChartEntry* entry : qAsConst(m_entries)) {
        if (entry->getName() == name)
            entry->setSize(size);
    }
    update();
}

bool BarChart::hasCategory(const QString& name) const
{
    for (const BarChartEntry* entry : m_entries) {
        if (entry->getName() == name)
            return true;
    }
    return false;
}

void BarChart::removeEntry(const QString& name)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i)->getName() == name) {
            delete m_entries.takeAt(i);
            update();
            // The list has shifted after takeAt, so the loop must not go on with the old index.
            return;
        }
    }
}

void BarChart::clearData()
{
    qDeleteAll(m_entries);
    m_entries.clear();
    update();
}

void BarChart::retranslateUI()
{
    for (BarChartEntry* entry : qAsConst(m_entries))
        entry->updateCategoryName();
    update();
}

qint64 BarChart::getMaxSize() const
{
    // Starting at 0 means that an empty chart gives 0 and a negative size is never the maximum.
    qint64 max = 0;
    for (const BarChartEntry* entry : m_entries)
        max = qMax(max, entry->getSize());
    return max;
}

QSize BarChart::minimumSizeHint() const { return QSize(40, 100); }

QVector<QRect> BarChart::barRects() const
{
    QVector<QRect> rects;
    const int n = m_entries.size();
    if (n == 0)
        return rects;
    const qint64 max = getMaxSize();
    // Keeps 40 px below the base line for icon and name, and 12 px above the tallest bar for its
    // size text. With a height of 200, 148 px are left: a size of 50 with a maximum of 100 gives a
    // bar 74 px high whose top is at y = 86.
    const int available = m_height - 52;
    const int w = m_width;
    const int b = m_barWidth;
    const int m = BAR_MARGIN;
    rects.reserve(n);
    for (int j = 0; j < n; ++j) {
        const qint64 size = m_entries.at(j)->getSize();
        // With every size at 0 the maximum is 0 too; no bar is drawn then, so nothing is divided.
        const int barHeight = size <= 0 ? 0 : int(float(size) / float(max) * float(available));
        int x;
        // One or two bars are centred on equal parts of the width: at w = 300 and b = 24, a single
        // bar starts at 138 and two start at 88 and 188. From three on, the outer bars sit at the
        // margins and the others are spread evenly between them: five bars start at 12, 75, 138,
        // 201 and 264.
        if (n <= 2)
            x = int(float(w) * float(j + 1) / float(n + 1)) - b / 2;
        else if (j == 0)
            x = m;
        else if (j == n - 1)
            x = w - m - b;
        else
            x = int(float(m) + float(j) / float(n - 1) * float(w - 2 * m - b));
        rects.append(QRect(x, m_height - 40 - barHeight, b, barHeight));
    }
    return rects;
}

void BarChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QColor(66, 66, 66));
    painter.drawLine(0, m_height - 40, m_width, m_height - 40);
    // The rectangles have the order and number of m_entries, so one index serves both.
    const QVector<QRect> rects = barRects();
    for (int j = 0; j < rects.size(); ++j) {
        BarChartEntry* entry = m_entries.at(j);
        drawBar(painter, entry, rects.at(j).x(), rects.at(j).height(), entry->getSize());
    }
}

void BarChart::drawBar(QPainter& painter, BarChartEntry* entry, int x, int barHeight, qint64 size)
{
    const int top = m_height - 40 - barHeight;
    const int b = m_barWidth;
    painter.drawPixmap(QRect(x, top, b, barHeight), entry->getBarPixmap());
    // The cap covers the top two rows of the bar. On a lower bar it would reach past the base
    // line.
    if (barHeight >= 2)
        painter.drawPixmap(QRect(x, top, b, 2), entry->getTopBarPixmap());
    painter.drawPixmap(QRect(x, m_height - 35, 24, 24), entry->getIcon());

    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(QColor(66, 66, 66));
    // The text box reaches 15 px beyond the bar on both sides, which keeps the name centred under
    // it.
    painter.drawText(QRect(QPoint(x - 15, m_height - 12), QPoint(x + b + 14, m_height + 2)),
        Qt::AlignHCenter | Qt::AlignTop, entry->getDisplayName());
    // A small size can round down to a bar of height 0; its text is still drawn, just above the
    // base line.
    if (size > 0) {
        painter.drawText(QRect(QPoint(x - 15, top - 12), QPoint(x + b + 14, top + 2)), Qt::AlignHCenter | Qt::AlignTop,
            Utility::readableFileSize(size));
    }
}
