/*
 * Draws a turning ring of bars that fade behind the brightest one. A timer moves the angle on and
 * asks for a repaint, and paintEvent() derives everything else from the angle, the color and the
 * widget's present size. The timer id doubles as the running state: -1 means stopped, and a
 * stopped spinner paints nothing unless told to stay visible.
 */
#include "ui/views/progressspinner.h"

#include <QPainter>
#include <QTimerEvent>

// Each result is cut to whole pixels. Side 50 gives radii 24 and 9, length 15, width int(3.45) = 3
// and corner 1; side 20 gives radii 9 and 3, length 6, width int(2.1) = 2 and corner 1.
ProgressSpinner::BarGeometry ProgressSpinner::barGeometry(int side)
{
    BarGeometry bar;
    bar.outerRadius = int((side - 1) * 0.5);
    bar.innerRadius = int((side - 1) * 0.5 * 0.38);
    bar.length = bar.outerRadius - bar.innerRadius;
    // Small spinners get relatively thicker bars, or they vanish.
    bar.width = int(bar.length * (side >= 33 ? 0.23 : 0.35));
    bar.cornerRadius = bar.width / 2;
    return bar;
}

ProgressSpinner::ProgressSpinner(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

ProgressSpinner::~ProgressSpinner() = default;

bool ProgressSpinner::isAnimated() const { return m_timerId != -1; }

bool ProgressSpinner::isDisplayedWhenStopped() const { return m_displayedWhenStopped; }

int ProgressSpinner::getAngle() const { return m_angle; }

int ProgressSpinner::getAnimationDelay() const { return m_delay; }

QColor ProgressSpinner::getColor() const { return m_color; }

void ProgressSpinner::setSize(int width, int height)
{
    // Zero or negative sizes are ignored and the old size stays.
    if (width <= 0 || height <= 0) {
        return;
    }
    m_width = width;
    m_height = height;
    update();
}

QSize ProgressSpinner::sizeHint() const { return QSize(m_width, m_height); }

int ProgressSpinner::heightForWidth(int width) const { return width; }

// When already running it only turns back to the start; a second timer would leave the first one
// with no id to stop it by.
void ProgressSpinner::startAnimation()
{
    m_angle = 0;
    if (m_timerId == -1) {
        m_timerId = startTimer(m_delay);
    }
    update();
}

void ProgressSpinner::stopAnimation()
{
    if (m_timerId != -1) {
        killTimer(m_timerId);
    }
    m_timerId = -1;
    update();
}

// A running timer keeps its old interval, so it is replaced; the angle carries on.
void ProgressSpinner::setAnimationDelay(int delay)
{
    m_delay = delay;
    if (m_timerId != -1) {
        killTimer(m_timerId);
        m_timerId = startTimer(m_delay);
    }
}

void ProgressSpinner::setDisplayedWhenStopped(bool state)
{
    m_displayedWhenStopped = state;
    update();
}

void ProgressSpinner::setColor(QColor color)
{
    m_color = color;
    update();
}

void ProgressSpinner::timerEvent(QTimerEvent* event)
{
    // Other timers of this widget belong to the base class.
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    // Stays within 0 to 330: after 330 comes 0. Twelve steps make a turn, 1.2 seconds at the
    // default delay of 100 ms.
    m_angle = (m_angle + 30) % 360;
    update();
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    if (!m_displayedWhenStopped && !isAnimated()) {
        return;
    }
    const int side = qMin(width(), height());
    const BarGeometry bar = barGeometry(side);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        QColor color = m_color;
        // Bar 0 is opaque and bar 11 has an alpha of 1/12.
        color.setAlphaF(1.0 - i / 12.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.save();
        painter.translate(rect().center());
        // Bar i lies i steps behind the leading one: at angle 60, bar 1 is drawn at 30 degrees.
        // The save and restore around it keep the turns from adding up.
        painter.rotate(m_angle - 30 * i);
        // Spans from the outer radius inwards: at side 50 from -24 to -24 + 15 = -9, the inner
        // radius.
        painter.drawRoundedRect(
            int(-bar.width * 0.5), -bar.outerRadius, bar.width, bar.length, bar.cornerRadius, bar.cornerRadius);
        painter.restore();
    }
}
