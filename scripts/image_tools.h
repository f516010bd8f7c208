// Drawing pieces shared by the image scripts (each script is built on its own; see its header for how).
#ifndef VELLUMO_SCRIPTS_IMAGE_TOOLS_H
#define VELLUMO_SCRIPTS_IMAGE_TOOLS_H

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace images {

// The folder the script writes into.
inline QString root;

inline void save(const QImage& image, const QString& name)
{
    const QString path = root + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    image.save(path, "PNG");
}

inline QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

inline QPainterPath starPath(const QPointF& c, qreal outer, qreal inner)
{
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 ? inner : outer;
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        i ? star.lineTo(p) : star.moveTo(p);
    }
    star.closeSubpath();
    return star;
}

// The back of a folder with its tab, on a 16-unit grid of u pixels.
inline QPainterPath folderBack(qreal u)
{
    QPainterPath back;
    back.moveTo(1 * u, 3 * u);
    back.lineTo(6 * u, 3 * u);
    back.lineTo(7.5 * u, 4.5 * u);
    back.lineTo(15 * u, 4.5 * u);
    back.lineTo(15 * u, 13.5 * u);
    back.lineTo(1 * u, 13.5 * u);
    back.closeSubpath();
    return back;
}

enum Emblem { NoEmblem, Star, Plus, Arrows };

// A folder with a tab at the back and a gradient front; a followed share's folder wears a round badge telling its
// kind (star: read only, plus: others may add, arrows: everyone edits).
inline void drawFolder(QPainter& painter, const QRectF& box, QColor light, QColor dark, Emblem emblem)
{
    painter.save();
    painter.translate(box.topLeft());
    const qreal u = box.width() / 16.0;
    const QPainterPath back = folderBack(u);
    painter.setPen(QPen(dark, qMax(1.0, u / 3)));
    painter.setBrush(dark.lighter(130));
    painter.drawPath(back);
    QLinearGradient front(0, 6 * u, 0, 13.5 * u);
    front.setColorAt(0, light);
    front.setColorAt(1, dark);
    painter.setBrush(front);
    painter.drawRoundedRect(QRectF(1 * u, 6 * u, 14 * u, 7.5 * u), u / 2, u / 2);
    if (emblem != NoEmblem) {
        const QRectF badge(9 * u, 8.5 * u, 6.5 * u, 6.5 * u);
        painter.setPen(QPen(Qt::white, qMax(1.0, u / 2.5)));
        painter.setBrush(emblem == Star ? QColor(236, 170, 40)
                : emblem == Plus        ? QColor(80, 170, 70)
                                        : QColor(64, 139, 231));
        painter.drawEllipse(badge);
        painter.setPen(QPen(Qt::white, qMax(1.5, u / 1.6), Qt::SolidLine, Qt::RoundCap));
        const QPointF c = badge.center();
        if (emblem == Star) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawPath(starPath(c, 2.6 * u, 1.1 * u));
        } else if (emblem == Plus) {
            painter.drawLine(QPointF(c.x() - 2 * u, c.y()), QPointF(c.x() + 2 * u, c.y()));
            painter.drawLine(QPointF(c.x(), c.y() - 2 * u), QPointF(c.x(), c.y() + 2 * u));
        } else {
            painter.drawLine(QPointF(c.x() - 2 * u, c.y() - 0.8 * u), QPointF(c.x() + 2 * u, c.y() - 0.8 * u));
            painter.drawLine(QPointF(c.x() - 2 * u, c.y() + 0.8 * u), QPointF(c.x() + 2 * u, c.y() + 0.8 * u));
        }
    }
    painter.restore();
}

inline QImage folder(int side, QColor light, QColor dark, Emblem emblem = NoEmblem)
{
    QImage image = blank(side, side);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawFolder(painter, QRectF(0, 0, side, side), light, dark, emblem);
    return image;
}

} // namespace images

#endif // VELLUMO_SCRIPTS_IMAGE_TOOLS_H
