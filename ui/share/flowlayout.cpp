/*
 * Arranges layout items in rows that wrap at the right edge. One walk, doLayout, serves both
 * placing and measuring, so the height promised by heightForWidth follows the same breaks as
 * setGeometry. Gaps come from the constructor if set, otherwise from the parent or the style. The
 * layout owns its items until takeAt hands one out.
 */
#include "ui/share/flowlayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent)
    , m_hSpacing(hSpacing)
    , m_vSpacing(vSpacing)
{
    // A negative margin leaves the value to the style.
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing)
    : m_hSpacing(hSpacing)
    , m_vSpacing(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop. Deleting an item that wraps
    // a widget does not delete the widget.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    // The first item added stays last: adding A, B, C and D gives B, C, D, A.
    const int at = m_items.size() <= 1 ? 0 : m_items.size() - 1;
    m_items.insert(at, item);
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

QSize FlowLayout::minimumSize() const
{
    QSize size(-1, -1);
    // Width and height are maximised separately: items of 60x20 and 40x30 give 60x30.
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    // The margin once per dimension, as the tag area has always been sized.
    int left;
    int top;
    int right;
    int bottom;
    getContentsMargins(&left, &top, &right, &bottom);
    const int m = left == top && top == right && right == bottom ? left : -1;
    return size + QSize(m, m);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    // The base class stores the rectangle that geometry() returns.
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::count() const { return m_items.size(); }

bool FlowLayout::hasHeightForWidth() const { return true; }

// The height of 0 does not matter, as doLayout breaks rows by width alone.
int FlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), true); }

QSize FlowLayout::sizeHint() const { return minimumSize(); }

int FlowLayout::horizontalSpacing() const
{
    // A spacing of 0 is a real choice; only a negative one asks the parent.
    return m_hSpacing >= 0 ? m_hSpacing : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return m_vSpacing >= 0 ? m_vSpacing : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

// With no margins, a width of 100, three items of 40x20 and gaps of 10 across and 5 down, the
// first two start at 0 and 50. The third would end at 140, so it goes to x 0, y 25, and the result
// is 45.
int FlowLayout::doLayout(const QRect& rect, bool measureOnly) const
{
    int left;
    int top;
    int right;
    int bottom;
    getContentsMargins(&left, &top, &right, &bottom);
    const QRect area = rect.adjusted(left, top, -right, -bottom);
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        const QWidget* widget = item->widget();
        int spaceX = horizontalSpacing();
        // Still -1 when neither the constructor nor the parent gave a value; the item's own style
        // then decides, with the gap it uses between push buttons.
        if (spaceX == -1 && widget)
            spaceX = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
        int spaceY = verticalSpacing();
        if (spaceY == -1 && widget)
            spaceY = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Vertical);
        const QSize hint = item->sizeHint();
        int nextX = x + hint.width() + spaceX;
        // The test on rowHeight keeps the first item of a row where it is, so one wider than the
        // area does not open an empty row above itself.
        if (x + hint.width() > area.right() && rowHeight > 0) {
            x = area.x();
            y = y + rowHeight + spaceY;
            nextX = x + hint.width() + spaceX;
            rowHeight = 0;
        }
        if (!measureOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = nextX;
        rowHeight = qMax(rowHeight, hint.height());
    }
    // y already includes the top margin; taking off rect.y() turns the position into a height.
    // Without items this is the top and bottom margins.
    return y + rowHeight - rect.y() + bottom;
}

// A top-level layout asks its widget's style, a nested one takes its parent layout's spacing.
// Without a parent the answer is -1, which sends doLayout to the item's style.
int FlowLayout::smartSpacing(QStyle::PixelMetric metric) const
{
    QObject* parentObject = parent();
    if (!parentObject)
        return -1;
    if (parentObject->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(parentObject);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    // The parent of a layout is either a widget or another layout, so the cast holds once widgets
    // are ruled out.
    return static_cast<QLayout*>(parentObject)->spacing();
}
