/*
 * Draws item text in two passes: a backing copy in m_color, then the text itself in the palette
 * colour of the given role, or in the pen already set when there is no role. Disabled text takes
 * one of three forms, chosen by the proxy style's hints.
 */
#include "ui/views/shadowtextstyle.h"

#include <QPainter>

ShadowTextStyle::ShadowTextStyle()
    : m_color(255, 255, 255)
    , m_alphaColor(220, 220, 220)
{
}

ShadowTextStyle::~ShadowTextStyle() = default;

void ShadowTextStyle::setColor(QColor color) { m_color = color; }

void ShadowTextStyle::setAlphaColor(QColor color) { m_alphaColor = color; }

QColor ShadowTextStyle::getColor() const { return m_color; }

QColor ShadowTextStyle::getAlphaColor() const { return m_alphaColor; }

void ShadowTextStyle::drawItemText(QPainter* painter, const QRect& rect, int alignment, const QPalette& palette,
    bool enabled, const QString& text, QPalette::ColorRole textRole) const
{
    if (text.isEmpty()) {
        return;
    }
    painter->setPen(QPen(m_color));
    painter->drawText(rect.adjusted(0, 0, 1, 2), alignment, text);

    QPen restorePen;
    if (textRole != QPalette::NoRole) {
        restorePen = painter->pen();
        painter->setPen(QPen(palette.brush(textRole), restorePen.widthF()));
    }
    if (!enabled) {
        if (proxy()->styleHint(SH_DitherDisabledText)) {
            // The background-coloured pattern goes over the finished text and thins it out; the
            // return keeps the plain pass below from covering the pattern.
            painter->drawText(rect, alignment, text);
            painter->fillRect(
                painter->boundingRect(rect, alignment, text), QBrush(painter->background().color(), Qt::Dense5Pattern));
            return;
        }
        if (proxy()->styleHint(SH_EtchDisabledText)) {
            const QPen before = painter->pen();
            // The light copy sits one pixel right and down; the pen is then put back for the text
            // above it.
            painter->setPen(palette.light().color());
            painter->drawText(rect.adjusted(1, 1, 1, 1), alignment, text);
            painter->setPen(before);
        } else {
            painter->setPen(m_alphaColor);
        }
    }
    painter->drawText(rect, alignment, text);
    if (textRole != QPalette::NoRole) {
        painter->setPen(restorePen);
    }
}
