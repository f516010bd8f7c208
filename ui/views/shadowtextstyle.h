#ifndef VELLUMO_UI_VIEWS_SHADOWTEXTSTYLE_H
#define VELLUMO_UI_VIEWS_SHADOWTEXTSTYLE_H

#include <QColor>
#include <QCommonStyle>

// Draws item text over a copy of itself in the shadow colour, one pixel wider and two taller, so centred text
// seems lifted off the button.
class ShadowTextStyle : public QCommonStyle {
public:
    ShadowTextStyle();
    ~ShadowTextStyle() override;

    void setColor(QColor color);
    void setAlphaColor(QColor color);
    QColor getColor() const;
    QColor getAlphaColor() const;

    void drawItemText(QPainter* painter, const QRect& rect, int alignment, const QPalette& palette, bool enabled,
        const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;

private:
    QColor m_color;
    QColor m_alphaColor;
};

#endif // VELLUMO_UI_VIEWS_SHADOWTEXTSTYLE_H
