/*
 * Paints a horizontal track and lays coloured parts over it, sized by each category's share of the
 * total. The category list is the shared state: the mutators change it and request a repaint, and
 * paintEvent turns it into pixel spans through partSpans, which starts from getTotalSize. The bar
 * owns the category objects and deletes them on removal, on clearing and in its destructor.
 */
#include "ui/views/ratiobar.h"

#include "core/utility.h"
#include "ui/views/ratiobarcategory.h"

#include <QPainter>

RatioBar::RatioBar(int width, QWidget* parent)
    : QWidget(parent)
{
    m_trackStart = Utility::getPixmap(QStringLiteral(":/resources/progress_small_gray_start.png"));
    m_trackStop = Utility::getPixmap(QStringLiteral(":/resources/progress_small_gray_stop.png"));
    m_track = Utility::getPixmap(QStringLiteral(":/resources/progress_small_gray.png"));
    m_barHeight = m_track.height();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumSize(width, m_barHeight);
}

RatioBar::~RatioBar() { clearData(); }

void RatioBar::addCategory(const QString& identifier, const QString& barImage, const QString& endImage, qint64 size)
{
    m_categories.append(
        new RatioBarCategory(Utility::getPixmap(barImage), Utility::getPixmap(endImage), size, identifier));
    update();
}

// The first category with this identifier takes the size; an unknown identifier leaves the list as
// it is.
void RatioBar::setCategorySize(const QString& identifier, qint64 size)
{
    for (RatioBarCategory* category : qAsConst(m_categories)) {
        if (category->getIdentifier() == identifier) {
            category->setSize(size);
            break;
        }
    }
    update();
}

void RatioBar::removeCategory(const QString& identifier)
{
    for (int i = 0; i < m_categories.size(); ++i) {
        if (m_categories.at(i)->getIdentifier() == identifier) {
            // takeAt unlinks the pointer before it is deleted, so the list holds no dangling entry
            // when the repaint comes.
            delete m_categories.takeAt(i);
            update();
            return;
        }
    }
}

qint64 RatioBar::getTotalSize() const
{
    qint64 total = 0;
    // Negative sizes count as zero, matching partSpans, which gives them no width.
    for (const RatioBarCategory* category : m_categories)
        total += qMax<qint64>(0, category->getSize());
    return total;
}

void RatioBar::clearData()
{
    qDeleteAll(m_categories);
    m_categories.clear();
    m_totalSize = 0;
    update();
}

QSize RatioBar::minimumSizeHint() const { return QSize(100, 30); }

QSize RatioBar::sizeHint() const { return QSize(100, m_barHeight); }

QVector<QPair<int, int>> RatioBar::partSpans() const
{
    // At a width of 103 there are 100 pixels to share. Three categories of size 1 get 33 (a third
    // of 100), 33 (half of 67) and 34 (all that is left).
    QVector<QPair<int, int>> spans;
    qint64 remainingTotal = getTotalSize();
    int remainingWidth = qMax(0, width() - 3);
    int offset = 0;
    for (const RatioBarCategory* category : m_categories) {
        const qint64 size = category->getSize();
        if (size <= 0 || remainingTotal <= 0) {
            // The empty span keeps the result in step with m_categories; paintEvent uses one index
            // for both.
            spans.append(qMakePair(offset, 0));
            continue;
        }
        // Each part takes its share of what is left, so the rounding losses fall to the last one.
        const int part = int(float(size) / float(remainingTotal) * float(remainingWidth));
        spans.append(qMakePair(offset, part));
        remainingTotal -= size;
        remainingWidth -= part;
        offset += part;
    }
    return spans;
}

void RatioBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    painter.drawPixmap(QRect(0, 0, 1, m_barHeight), m_trackStart);
    painter.drawPixmap(QRect(1, 0, w - 2, m_barHeight), m_track);
    painter.drawPixmap(QRect(w - 2, 0, 2, m_barHeight), m_trackStop);

    const QVector<QPair<int, int>> spans = partSpans();
    // The last visible part gets no end image, so it has to be known before drawing starts.
    int last = -1;
    for (int i = 0; i < spans.size(); ++i) {
        if (spans.at(i).second > 0)
            last = i;
    }
    for (int i = 0; i < spans.size(); ++i) {
        const int offset = spans.at(i).first;
        const int part = spans.at(i).second;
        if (part <= 0)
            continue;
        const RatioBarCategory* category = m_categories.at(i);
        painter.drawPixmap(QRect(offset + 1, 1, part, m_barHeight - 3), category->getProgressbarPixmap());
        // The part covers columns offset + 1 to offset + part, so the end image lies on its last
        // column.
        if (i != last)
            painter.drawPixmap(QRect(offset + part, 1, 1, m_barHeight - 3), category->getEndProgressbarPixmap());
    }
}
