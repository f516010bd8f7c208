// Draws the images of the shared looks and of the window header into ui/views/resources/looks. They are committed;
// run this only to change them:
//   g++ -std=c++17 -fPIC scripts/view_images.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/view_images
//   QT_QPA_PLATFORM=offscreen /tmp/view_images ui/views/resources/looks
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "image_tools.h"

using namespace images;

namespace {

// A rounded button face: a vertical gradient with a one-pixel rim.
QImage face(int width, int height, QColor top, QColor bottom, QColor rim, int radius)
{
    // The corner radius is a parameter because the large and small buttons share this painter:
    // main() asks for 8 at 217 x 61 and for 4 at 53 x 25.
    QImage image = blank(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient spans the whole height, so a caller turns a raised face into a sunken one just
    // by swapping top and bottom.
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.setBrush(gradient);
    painter.setPen(QPen(rim, 1));
    // A pen is centred on the outline, so the half-pixel inset puts the rim exactly on the
    // outermost pixels. At 217 x 61 the outline runs from 0.5 to 216.5 and from 0.5 to 60.5; on
    // whole coordinates the rim would blur over two rows.
    painter.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), radius, radius);
    painter.setPen(QPen(QColor(255, 255, 255, 110), 1));
    // A translucent highlight on the pixel row just under the rim. It stops one radius short of
    // each side, from 8 to 209 at width 217, to keep off the rounded corners.
    painter.drawLine(QPointF(radius, 1.5), QPointF(width - radius, 1.5));
    return image;
}

// Draws one wizard arrow. The states differ only in the two colours passed in, while the shape is
// fixed to a 48-pixel square.
QImage arrow(bool left, QColor fill, QColor ring)
{
    const int side = 48;
    QImage image = blank(side, side);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, 2));
    painter.setBrush(fill);
    // The ring is two pixels wide and centred on the circle's edge, so it covers 1 to 47 and
    // leaves a clear pixel all round for the smoothed edge.
    painter.drawEllipse(QRectF(2, 2, side - 4, side - 4));
    QPainterPath head;
    if (left) {
        head.moveTo(28, 13);
        head.lineTo(16, 24);
        head.lineTo(28, 35);
    } else {
        // The right head mirrors the left one about x = 24: 28 becomes 20 and 16 becomes 32.
        // Change both together.
        head.moveTo(20, 13);
        head.lineTo(32, 24);
        head.lineTo(20, 35);
    }
    // The head is an open path, and drawPath() would fill it as if it were closed; without a brush
    // only the stroke is painted.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(head);
    return image;
}

QImage checkbox(bool checked, bool hover)
{
    QImage image = blank(19, 22);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(hover ? QColor(64, 139, 231) : QColor(150, 150, 150), 1));
    painter.setBrush(hover ? QColor(235, 244, 255) : Qt::white);
    // With its one-pixel pen the box covers 1 to 17 across and 3 to 19 down, so the 19 x 22 image
    // keeps a clear margin on each side.
    painter.drawRoundedRect(QRectF(1.5, 3.5, 15, 15), 3, 3);
    if (checked) {
        QPainterPath tick;
        tick.moveTo(4.5, 11);
        tick.lineTo(8, 15);
        // The tick's right end lies at 14.5 and the round cap adds 1.25, so it stops at 15.75,
        // just inside the frame's inner edge at 16.
        tick.lineTo(14.5, 6.5);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(64, 139, 231), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
    }
    return image;
}

QImage comboArrow(QColor colour)
{
    QImage image = blank(10, 6);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The triangle points down and uses the full 10 x 6 image. It has no outline, since half of a
    // pen along the top edge would fall outside.
    painter.drawPolygon(QPolygonF({ QPointF(0, 0), QPointF(10, 0), QPointF(5, 6) }));
    return image;
}

// The product's mark: three stacked sheets, the top one folded at its corner.
void drawMark(QPainter& painter, QRectF box, QColor paper, QColor ink)
{
    // Set here because logo() does not turn smoothing on itself. Neither the hint nor the pen and
    // brush are restored, so the caller sets its own pen afterwards.
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = box.width();
    const qreal h = box.height();
    // Painted from back to front, so the opaque sheet ends on top: the alpha values are 115, 185
    // and 255.
    for (int i = 2; i >= 0; --i) {
        QColor sheet = paper;
        sheet.setAlpha(255 - i * 70);
        painter.setPen(Qt::NoPen);
        painter.setBrush(sheet);
        // Each nearer sheet moves left and down by 8% of the box. In a 40-pixel box the rear one
        // starts at (6.4, 0), the middle one at (3.2, 3.2) and the front one at (0, 6.4).
        painter.drawRoundedRect(
            QRectF(box.left() + i * w * 0.08, box.top() + (2 - i) * h * 0.08, w * 0.78, h * 0.82), w * 0.1, w * 0.1);
    }
    painter.setPen(QPen(ink, w * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath v;
    // The strokes meet at 0.39 of the width, the middle of the front sheet, which is 0.78 wide.
    // Both upper ends lie 0.19 away from it.
    v.moveTo(box.left() + w * 0.2, box.top() + h * 0.35);
    v.lineTo(box.left() + w * 0.39, box.top() + h * 0.72);
    v.lineTo(box.left() + w * 0.58, box.top() + h * 0.35);
    painter.drawPath(v);
}

QImage logo()
{
    QImage image(660, 56, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient band(0, 0, 0, 56);
    band.setColorAt(0, QColor(47, 111, 192));
    band.setColorAt(1, QColor(29, 79, 145));
    // The image is not made by blank(), so its pixels start undefined; the band has to cover all
    // of them before anything else is drawn.
    painter.fillRect(image.rect(), band);
    painter.fillRect(QRect(0, 55, 660, 1), QColor(20, 60, 115));
    drawMark(painter, QRectF(16, 9, 40, 40), Qt::white, QColor(29, 79, 145));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(66, 0, 200, 56), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Vellumo"));
    font.setBold(false);
    font.setPixelSize(16);
    // The painter keeps its own copy of the font, so the changed size and weight count only once
    // it is set again.
    painter.setFont(font);
    painter.setPen(QColor(200, 222, 250));
    // The start at 178 is fixed, not measured from the first word, so another font, size or text
    // there means moving it. The top of 4 lowers the centre line from 28 to 32.
    painter.drawText(QRect(178, 4, 100, 56), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Sync"));
    return image;
}

QImage blueTopLine()
{
    QImage image(737, 56, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient band(0, 0, 0, 56);
    band.setColorAt(0, QColor(64, 139, 231));
    band.setColorAt(1, QColor(40, 104, 186));
    painter.fillRect(image.rect(), band);
    // The light three-pixel edge and the dark last row go over the gradient, so they must follow
    // it.
    painter.fillRect(QRect(0, 0, 737, 3), QColor(122, 179, 245));
    painter.fillRect(QRect(0, 55, 737, 1), QColor(28, 78, 140));
    return image;
}

QImage share()
{
    QImage image = blank(68, 68);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(64, 139, 231));
    painter.drawEllipse(QRectF(1, 1, 66, 66));
    // The two right-hand points lie 14 pixels above and below the left one, around the disc's
    // centre line at y = 34.
    const QPointF a(22, 34), b(46, 20), c(46, 48);
    painter.setPen(QPen(Qt::white, 4));
    painter.drawLine(a, b);
    painter.drawLine(a, c);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The dots come after the lines and cover their square ends.
    for (const QPointF& p : { a, b, c }) {
        painter.drawEllipse(p, 7, 7);
    }
    return image;
}

}

int main(int argc, char* argv[])
{
    // Text drawing needs the application object, so it must exist before logo() runs.
    QGuiApplication app(argc, argv);
    // save() puts root in front of each name, so it is set before the first call. The default is
    // relative to the current directory.
    root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("ui/views/resources/looks");

    save(logo(), QStringLiteral("Vellumo_73756.png"));
    save(blueTopLine(), QStringLiteral("BlueTopLine.png"));
    save(share(), QStringLiteral("share68.png"));
    for (bool checked : { false, true }) {
        for (bool hover : { false, true }) {
            // The four rounds write checkbox.png, checkbox_hover.png, checkbox_checked.png and
            // checkbox_checked_hover.png.
            save(checkbox(checked, hover),
                QStringLiteral("checkbox%1%2.png")
                    .arg(checked ? QStringLiteral("_checked") : QString(),
                        hover ? QStringLiteral("_hover") : QString()));
        }
    }

    const QColor greenRim(86, 160, 40);
    save(face(217, 61, QColor(214, 246, 178), QColor(156, 222, 102), greenRim, 8), "wizard/green_button.png");
    save(face(217, 61, QColor(228, 252, 200), QColor(176, 234, 124), greenRim, 8), "wizard/green_button_hover.png");
    // The pressed face is the normal one with its gradient upside down; hover is lighter at both
    // ends, and disabled is grey with a rim of its own.
    save(face(217, 61, QColor(156, 222, 102), QColor(214, 246, 178), greenRim, 8), "wizard/green_button_active.png");
    save(face(217, 61, QColor(232, 236, 228), QColor(208, 214, 202), QColor(170, 176, 164), 8),
        "wizard/green_button_disabled.png");
    const QColor blueRim(82, 128, 200);
    save(face(217, 61, QColor(212, 230, 252), QColor(150, 190, 242), blueRim, 8), "wizard/blue_button.png");
    save(face(217, 61, QColor(226, 240, 255), QColor(170, 206, 250), blueRim, 8), "wizard/blue_button_hover.png");
    save(face(217, 61, QColor(150, 190, 242), QColor(212, 230, 252), blueRim, 8), "wizard/blue_button_down.png");
    const QColor smallRim(36, 92, 170);
    save(face(53, 25, QColor(92, 158, 238), QColor(52, 116, 206), smallRim, 4), "wizard/blue_button_53_25.png");
    save(face(53, 25, QColor(112, 176, 248), QColor(70, 136, 222), smallRim, 4), "wizard/blue_button_hover_53_25.png");
    save(face(53, 25, QColor(52, 116, 206), QColor(92, 158, 238), smallRim, 4), "wizard/blue_button_down_53_25.png");
    save(face(53, 25, QColor(196, 204, 214), QColor(168, 178, 190), QColor(150, 158, 168), 4),
        "wizard/blue_button_disabled_53_25.png");
    for (bool left : { true, false }) {
        const QString side = left ? QStringLiteral("left") : QStringLiteral("right");
        // Normal and hover share one ring colour; pressed darkens fill and ring together.
        save(arrow(left, QColor(64, 139, 231), QColor(40, 104, 186)), "wizard/" + side + ".png");
        save(arrow(left, QColor(99, 160, 235), QColor(40, 104, 186)), "wizard/" + side + "_hover.png");
        save(arrow(left, QColor(40, 104, 186), QColor(28, 78, 140)), "wizard/" + side + "_active.png");
        save(arrow(left, QColor(190, 198, 208), QColor(160, 168, 178)), "wizard/" + side + "_disabled.png");
    }
    save(comboArrow(Qt::white), "wizard/ComboBoxArrowBlue.png");
    save(comboArrow(QColor(200, 222, 250)), "wizard/ComboBoxArrowBlue_Inverted.png");
    return 0;
}
