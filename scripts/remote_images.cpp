// Draws the picture of the remote folder confirmation dialog into ui/dialogs/resources/remote. It is committed;
// run this only to change it:
//   g++ -std=c++17 -fPIC scripts/remote_images.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/remote_images
//   QT_QPA_PLATFORM=offscreen /tmp/remote_images ui/dialogs/resources/remote
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "image_tools.h"

using namespace images;

namespace {

// A blue folder with a photograph (sky, sun, hills) standing in it.
QImage photoFolder(int side)
{
    QImage image = blank(side, side);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal u = side / 16.0;
    const QColor light(150, 196, 246);
    const QColor dark(64, 122, 200);
    const QPainterPath back = folderBack(u);
    painter.setPen(QPen(dark, u / 3));
    painter.setBrush(dark.lighter(130));
    painter.drawPath(back);

    // The photograph, tilted a little, sticking out of the folder.
    painter.save();
    painter.translate(8 * u, 6.5 * u);
    painter.rotate(-6);
    const QRectF photo(-4.5 * u, -3.5 * u, 9 * u, 6.5 * u);
    painter.setPen(QPen(QColor(200, 200, 200), u / 6));
    painter.setBrush(Qt::white);
    painter.drawRect(photo);
    const QRectF inner = photo.adjusted(0.5 * u, 0.5 * u, -0.5 * u, -0.5 * u);
    QLinearGradient sky(inner.topLeft(), inner.bottomLeft());
    sky.setColorAt(0, QColor(120, 190, 250));
    sky.setColorAt(1, QColor(210, 235, 255));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sky);
    painter.drawRect(inner);
    painter.setBrush(QColor(250, 200, 60));
    painter.drawEllipse(QPointF(inner.right() - 1.6 * u, inner.top() + 1.4 * u), 0.8 * u, 0.8 * u);
    QPainterPath hills;
    hills.moveTo(inner.left(), inner.bottom());
    hills.lineTo(inner.left(), inner.bottom() - 1.5 * u);
    hills.quadTo(inner.left() + 2.5 * u, inner.top() + 1 * u, inner.left() + 4.5 * u, inner.bottom() - 1.8 * u);
    hills.quadTo(inner.left() + 6 * u, inner.top() + 2.5 * u, inner.right(), inner.bottom() - 1.2 * u);
    hills.lineTo(inner.right(), inner.bottom());
    hills.closeSubpath();
    painter.setBrush(QColor(90, 170, 80));
    painter.drawPath(hills);
    painter.restore();

    QLinearGradient front(0, 7 * u, 0, 13.5 * u);
    front.setColorAt(0, light);
    front.setColorAt(1, dark);
    painter.setPen(QPen(dark, u / 3));
    painter.setBrush(front);
    painter.drawRoundedRect(QRectF(1 * u, 8 * u, 14 * u, 5.5 * u), u / 2, u / 2);
    return image;
}

}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 1;
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    return photoFolder(128).save(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/folder_photos128.png"), "PNG") ? 0
                                                                                                                   : 1;
}
