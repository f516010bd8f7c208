// Draws the pictures of the main window into app/resources/window (the tabs share their check mark and close
// cross with the Home tab, ui/views/resources/tabs). They are committed; run this only to
// change them:
//   g++ -std=c++17 -fPIC scripts/window_images.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/window_images
//   QT_QPA_PLATFORM=offscreen /tmp/window_images app/resources/window
#include <QDir>
#include <QtMath>

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "image_tools.h"

using namespace images;

namespace {

// These colours are shared: blue by the play, pause and help discs and the pressed rim, green by
// the plus disc and the sharing arrow. Changing one alters several pictures.
const QColor blue(52, 121, 195);
const QColor lightBlue(120, 175, 235);
const QColor green(40, 170, 60);

// A glossy round button face, as the big sync buttons show it.
void glossyDisc(QPainter& p, const QRectF& r, const QColor& base)
{
    // The light's centre lies a quarter of the height above the middle. For the 88-pixel disc that
    // is (48, 26) with a radius of 61.6; the lowest point, 66 away, is past the end and keeps the
    // darkest colour.
    QRadialGradient g(r.center() - QPointF(0, r.height() / 4), r.width() * 0.7);
    g.setColorAt(0, base.lighter(150));
    g.setColorAt(1, base.darker(130));
    // Half of this pen falls outside r, so a caller leaves at least one pixel around the disc, as
    // help() does with its inset of 2.
    p.setPen(QPen(base.darker(160), 2));
    p.setBrush(g);
    p.drawEllipse(r);
    QPainterPath glare;
    // The glare is centred across the disc (18% free on each side) and ends at 44% of the height,
    // so it stays in the upper half.
    glare.addEllipse(
        QRectF(r.left() + r.width() * 0.18, r.top() + r.height() * 0.06, r.width() * 0.64, r.height() * 0.38));
    // The painter is left without a pen, and play() and pause() rely on that: they set just a
    // brush, so their white shapes get no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawPath(glare);
}

QImage play()
{
    QImage image = blank(96, 96);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    glossyDisc(p, QRectF(4, 4, 88, 88), blue);
    QPainterPath tri;
    // The triangle is placed by its centre of mass, not by its bounds: (38 + 68 + 38) / 3 = 48,
    // the disc's centre. Its bounds are centred on 53.
    tri.moveTo(38, 28);
    tri.lineTo(68, 48);
    tri.lineTo(38, 68);
    tri.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(tri);
    return image;
}

QImage pause()
{
    QImage image = blank(96, 96);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    glossyDisc(p, QRectF(4, 4, 88, 88), blue);
    p.setBrush(Qt::white);
    // The bars span 34 to 62 across, centred on 48, and 28 to 68 down, the same height as the
    // triangle of play().
    p.drawRoundedRect(QRectF(34, 28, 10, 40), 2, 2);
    p.drawRoundedRect(QRectF(52, 28, 10, 40), 2, 2);
    return image;
}

// The backdrop of a big sync button under the mouse or while pressed. It fills the whole 310 x 110 button with
// the button's own 20-pixel corners, so the picture is shown once and never tiled.
QImage syncButtonBackdrop(bool pressed)
{
    const QSize size(310, 110);
    QImage image = blank(size.width(), size.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    // Under the mouse the light end is on top and the face looks raised; pressed, the darker end
    // is on top and it looks sunk.
    g.setColorAt(0, pressed ? QColor(196, 220, 246) : QColor(244, 249, 255));
    g.setColorAt(1, pressed ? QColor(226, 238, 252) : QColor(220, 234, 251));
    p.setPen(QPen(pressed ? blue : lightBlue, 1));
    p.setBrush(g);
    // The half-pixel inset keeps the one-pixel rim on the outermost pixels, from 0.5 to 309.5
    // across.
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 20, 20);
    if (!pressed) {
        // A soft light along the top edge, as on the other raised faces.
        p.setPen(QPen(QColor(255, 255, 255, 160), 1));
        // Runs from 20 to 290, only along the straight part between the corners.
        p.drawLine(QPointF(20, 1.5), QPointF(size.width() - 20, 1.5));
    }
    return image;
}

QImage plus()
{
    QImage image = blank(48, 48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    glossyDisc(p, QRectF(3, 3, 42, 42), green);
    // The round caps add three pixels at each end, so strokes from 13 to 35 reach from 10 to 38
    // within the disc, whose edge is at 3 and 45.
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(24, 13, 24, 35);
    p.drawLine(13, 24, 35, 24);
    return image;
}

QImage help()
{
    QImage image = blank(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    glossyDisc(p, QRectF(2, 2, 28, 28), blue);
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The text is centred in the rectangle the disc was given, so move or resize both together.
    p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
    return image;
}

QImage star()
{
    QImage image = blank(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Ten points, 36 degrees apart from straight up, alternate between the outer radius 7.5 and
    // the inner 3.2.
    for (int i = 0; i < 10; ++i) {
        const double angle = -3.14159265358979 / 2 + i * 3.14159265358979 / 5;
        const double radius = i % 2 ? 3.2 : 7.5;
        // The centre is half a pixel below the image's middle because the star reaches further up
        // than down: the top point is at y = 1, the two lowest at about 14.6.
        const QPointF pt(8 + radius * std::cos(angle), 8.5 + radius * std::sin(angle));
        // The first point opens the outline and the rest extend it; a line without a start would
        // begin at the origin.
        i ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    p.setPen(QPen(QColor(200, 140, 0), 1));
    p.setBrush(QColor(255, 200, 40));
    p.drawPath(path);
    return image;
}

// A cloud with a few devices around it, the house picture of the login and the home tab.
void cloud(QPainter& p, const QRectF& r, const QColor& c)
{
    QPainterPath path;
    // The three ellipses span 0 to 0.45, 0.25 to 0.75 and 0.55 to 1 of the width, so neighbours
    // overlap by a fifth and together fill r from side to side.
    path.addEllipse(QRectF(r.left(), r.top() + r.height() * 0.35, r.width() * 0.45, r.height() * 0.6));
    path.addEllipse(QRectF(r.left() + r.width() * 0.25, r.top(), r.width() * 0.5, r.height() * 0.8));
    path.addEllipse(
        QRectF(r.left() + r.width() * 0.55, r.top() + r.height() * 0.3, r.width() * 0.45, r.height() * 0.65));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.lighter(130));
    g.setColorAt(1, c);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(path.simplified());
}

// Paints a screen, with a stand if asked. The stand hangs 11 pixels below the rectangle and does
// not scale with it, so the caller leaves that room.
void device(QPainter& p, const QRectF& screen, bool stand)
{
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(QColor(235, 242, 250));
    p.drawRoundedRect(screen, 3, 3);
    if (stand) {
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(QRectF(screen.center().x() - 6, screen.bottom(), 12, 8));
        p.drawRect(QRectF(screen.center().x() - 16, screen.bottom() + 8, 32, 3));
    }
}

// Positions are fractions of the image size, so one drawing serves all the formats main() asks
// for. The drawing order is the layering: cloud, links, devices, then the optional computer and
// arrow.
QImage scene(int width, int height, bool computer, bool share)
{
    QImage image = blank(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    cloud(p, QRectF(width * 0.2, height * 0.08, width * 0.6, height * 0.4), lightBlue);
    // The links start just under the cloud's middle part, which ends at 0.08 + 0.8 * 0.4 = 0.40 of
    // the height.
    const QPointF hub(width * 0.5, height * 0.45);
    const QList<QRectF> devices { QRectF(width * 0.06, height * 0.62, width * 0.26, height * 0.2),
        QRectF(width * 0.4, height * 0.66, width * 0.2, height * 0.22),
        QRectF(width * 0.7, height * 0.62, width * 0.12, height * 0.24) };
    // The same red, green and blue as the constant blue, written out to add an alpha; keep the two
    // in step.
    p.setPen(QPen(QColor(52, 121, 195, 150), 2, Qt::DashLine));
    for (const QRectF& d : devices)
        p.drawLine(hub, d.center());
    // Devices follow the links, so their opaque screens hide the line ends that run to their
    // centres.
    device(p, devices[0], true);
    device(p, devices[1], false);
    device(p, devices[2], false);
    if (computer) {
        // The large screen covers 0.22 to 0.52 of the height and so hides the point where the
        // links meet.
        device(p, QRectF(width * 0.3, height * 0.22, width * 0.4, height * 0.3), true);
    }
    if (share) {
        p.setPen(QPen(green, 4, Qt::SolidLine, Qt::RoundCap));
        // The arrow points up, from 0.58 of the height to a tip at 0.40, the lower edge of the
        // cloud's middle part; the next two strokes form its head.
        p.drawLine(QPointF(width * 0.5, height * 0.58), QPointF(width * 0.5, height * 0.4));
        p.drawLine(QPointF(width * 0.5, height * 0.4), QPointF(width * 0.44, height * 0.46));
        p.drawLine(QPointF(width * 0.5, height * 0.4), QPointF(width * 0.56, height * 0.46));
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // save() builds its paths from root, so this comes before the first picture. Without an
    // argument the path is relative to the current directory.
    root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("app/resources/window");
    QDir().mkpath(root);
    save(play(), QStringLiteral("PlayDarkerGlare2.png"));
    save(pause(), QStringLiteral("PauseDarkerGlare2.png"));
    save(syncButtonBackdrop(false), QStringLiteral("buttBGR_hover.png"));
    save(syncButtonBackdrop(true), QStringLiteral("butt_down.png"));
    save(plus(), QStringLiteral("add2_48.png"));
    save(help(), QStringLiteral("help2.png"));
    save(star(), QStringLiteral("favorite_16.png"));
    // One scene in four sizes; the flags add the large computer to the third and the arrow to the
    // fourth.
    save(scene(300, 306, false, false), QStringLiteral("loginscreen.png"));
    save(scene(290, 195, false, false), QStringLiteral("Connectivity.png"));
    save(scene(300, 305, true, false), QStringLiteral("NameComputer2.png"));
    save(scene(268, 249, false, true), QStringLiteral("icloudShare249.png"));
    return 0;
}
