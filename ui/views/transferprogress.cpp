/*
 * Paints a progress bar by stretching picture strips: caps and track first, then the overall fill,
 * the current item's fill over it, and the text last. The constructor picks one picture set for
 * the widget's lifetime and takes the bar's measures from it. The setters only store numbers; fill
 * widths, colour and text are worked out from them at each paint by the small query methods.
 */
#include "ui/views/transferprogress.h"

#include "core/utility.h"
#include "ui/views/utility_style.h"

#include <QCoreApplication>
#include <QPainter>

TransferProgress::TransferProgress(bool showText, bool big, QWidget* parent)
    : QWidget(parent)
    , m_showText(showText)
    , m_big(big)
{
    // The height is fixed to that of sizeHint(), while the width takes what the layout offers.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QString base = QStringLiteral(":/resources/");
    const auto pixmap = [&base](const char* name) { return Utility::getPixmap(base + QLatin1String(name)); };
    if (big) {
        m_background = pixmap("progress_big_gray.png");
        m_leftCap = pixmap("progress_big_gray_start.png");
        m_rightCap = pixmap("progress_big_gray_stop.png");
        m_fill = pixmap("progress_big_blue.png");
        m_fillEnd = pixmap("progress_big_blue_stop.png");
        // A big storage bar never changes colour.
        m_highFill = m_fill;
        m_highFillEnd = m_fillEnd;
        m_currentFill = pixmap("progress_current_big_blue.png");
        m_currentFillEnd = pixmap("progress_current_big_blue_stop.png");
    } else {
        m_background = pixmap("progress_small_gray.png");
        // The small set has no cap pictures: the track strip serves as both caps, and its width is
        // counted twice in m_capsWidth.
        m_leftCap = m_background;
        m_rightCap = m_background;
        m_fill = pixmap("progress_small_blue.png");
        m_fillEnd = m_fill;
        m_highFill = pixmap("progress_small_red.png");
        m_highFillEnd = pixmap("progress_small_red_stop.png");
        m_currentFill = pixmap("progress_current_small_yellow.png");
        m_currentFillEnd = m_currentFill;
    }
    m_barHeight = m_background.height();
    m_leftCapWidth = m_leftCap.width();
    m_rightCapWidth = m_rightCap.width();
    m_capsWidth = m_leftCapWidth + m_rightCapWidth;
}

TransferProgress::~TransferProgress() = default;

void TransferProgress::setValues(qint64 total, qint64 completed)
{
    m_total = total;
    // Stores at most the total, so 120 of 100 is kept as 100.
    m_completed = qMin(completed, total);
    update();
}

void TransferProgress::setCurrentValues(qint64 total, qint64 completed)
{
    m_currentTotal = total;
    m_currentCompleted = qMin(completed, total);
    update();
}

// Neither this nor setTotalCompleted() compares the two values, so they can be set one after the
// other in either order. widthOf() deals with a completed value that is above the total.
void TransferProgress::setTotal(qint64 total)
{
    m_total = total;
    update();
}

void TransferProgress::setTotalCompleted(qint64 completed)
{
    m_completed = completed;
    update();
}

// This and the next two setters ask for no repaint; their value shows with the next one.
void TransferProgress::setTotalFiles(int items) { m_items = items; }

void TransferProgress::setShowText(bool showText) { m_showText = showText; }

void TransferProgress::setIsStorageProgress(bool storage) { m_storage = storage; }

QSize TransferProgress::sizeHint() const { return QSize(50, m_barHeight + 4); }

QSize TransferProgress::minimumSizeHint() const { return QSize(50, m_barHeight + 4); }

// The result is cut, not rounded: 999 of 1000 gives 99. A total of zero or less gives 0 and avoids
// the division.
int TransferProgress::percentOf(qint64 completed, qint64 total)
{
    if (total < 1)
        return 0;
    // Through double: completed * 100 would overflow for totals near the 64-bit limit.
    return int(double(completed) * 100.0 / double(total));
}

// Scales the track width by the completed share: with a track of 200 pixels, 50 of 200 gives 50
// pixels, and 300 of 200 would give 300 but is held at 200.
int TransferProgress::widthOf(int innerWidth, qint64 completed, qint64 total)
{
    if (total <= 0 || completed <= 0 || innerWidth <= 0)
        return 0;
    const float ratio = float(completed) / float(total);
    // setTotalCompleted does not clamp, and a fill wider than the track would paint over the right cap.
    return qMin(innerWidth, int(float(innerWidth) * ratio));
}

// A widget narrower than its two caps has a track of 0, not a negative one.
int TransferProgress::innerWidth() const { return qMax(0, width() - m_capsWidth); }

int TransferProgress::fillWidth() const { return widthOf(innerWidth(), m_completed, m_total); }

int TransferProgress::currentWidth() const { return widthOf(innerWidth(), m_currentCompleted, m_currentTotal); }

// Slivers under 4 pixels are left out: on a track of 100 pixels, 1 of 32 gives 3 and is not drawn,
// 1 of 16 gives 6 and is.
bool TransferProgress::drawsCurrent() const { return currentWidth() >= 4; }

// Compares whole percents, so the colour changes at 81 and not at 80.9.
bool TransferProgress::usesHighFill() const { return m_storage && percentOf(m_completed, m_total) > 80; }

QString TransferProgress::displayText() const
{
    const int percent = percentOf(m_completed, m_total);
    // Storage mode comes first and so shows its text whatever m_showText says.
    if (m_storage) {
        return QCoreApplication::translate("QWidget", "Using %1 of %2 (%3%)")
            .arg(Utility::readableFileSize(m_completed), Utility::readableFileSize(m_total),
                QString::number(double(percent), 'f', 1));
    }
    if (!m_showText)
        return QString();
    // A finished bar carries no text.
    if (m_total != 0 && m_completed == m_total)
        return QString();
    // Nor does one below a full percent, such as 9 of 1000.
    if (percent <= 0)
        return QString();
    const QString prefix
        = m_items > 1 ? QCoreApplication::translate("QWidget", "Active items: %1 | ").arg(m_items) : QString();
    // The prefix is the third argument though it stands first in the sentence; it is empty for one
    // item or none.
    return QCoreApplication::translate("QWidget", "%3Completed: %1 of %2")
        .arg(Utility::readableFileSize(m_completed), Utility::readableFileSize(m_total), prefix);
}

void TransferProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = m_barHeight;
    const int inner = innerWidth();
    painter.drawPixmap(QRect(0, 0, m_leftCapWidth, h), m_leftCap);
    painter.drawPixmap(QRect(m_leftCapWidth, 0, inner, h), m_background);
    painter.drawPixmap(QRect(w - m_rightCapWidth, 0, m_rightCapWidth, h), m_rightCap);

    // With the top offset of 2 and the shrink of 4, a strip 20 high gets a fill of 16, leaving 2
    // pixels of track above and below.
    const int fillHeight = h - m_fillShrink;
    const int fill = fillWidth();
    const bool high = usesHighFill();
    painter.drawPixmap(QRect(m_leftCapWidth, m_fillTop, fill, fillHeight), high ? m_highFill : m_fill);
    // The end strip covers the last column of the fill and adds no length: a left cap of 5 and a
    // fill of 40 put it at column 44.
    painter.drawPixmap(QRect(m_leftCapWidth + fill - 1, m_fillTop, 1, fillHeight), high ? m_highFillEnd : m_fillEnd);

    if (drawsCurrent()) {
        const int current = currentWidth();
        painter.drawPixmap(QRect(m_leftCapWidth, m_fillTop, current, fillHeight), m_currentFill);
        painter.drawPixmap(QRect(m_leftCapWidth + current - 1, m_fillTop, 1, fillHeight), m_currentFillEnd);
    }

    const QString text = displayText();
    if (text.isEmpty())
        return;
    painter.setFont(StyleFont::tahoma(m_big ? 9 : 7, false, true));
    painter.setPen(QColor(255, 255, 255, 255));
    QRect textRect = rect();
    // Moves only the top edge, so the rectangle gets shorter. Storage text is centred in what
    // remains, progress text hangs from the new top.
    textRect.setTop(m_big ? 6 : 2);
    if (m_storage)
        painter.drawText(textRect, Qt::AlignCenter, text);
    else
        painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, text);
}
