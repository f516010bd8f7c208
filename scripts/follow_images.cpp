// Draws the pictures of the follow window and the share-password dialog into ui/share/resources/follow. They are
// committed; run this only to change them:
//   g++ -std=c++17 -fPIC scripts/follow_images.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/follow_images
//   QT_QPA_PLATFORM=offscreen /tmp/follow_images ui/share/resources/follow
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

#include "image_tools.h"

using namespace images;

namespace {

QImage help()
{
    QImage image = blank(16, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(64, 139, 231));
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    return image;
}

QImage avatar()
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(214, 224, 236));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(150, 166, 186));
    painter.drawEllipse(QRectF(15, 8, 18, 18));
    painter.drawEllipse(QRectF(6, 29, 36, 30));
    return image;
}

}

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("ui/share/resources/follow");
    const QColor yellow(252, 214, 110);
    const QColor yellowDark(214, 160, 40);
    const QColor blue(150, 196, 246);
    const QColor blueDark(64, 122, 200);
    save(folder(128, yellow, yellowDark, Star), QStringLiteral("folder_favD128.png"));
    save(folder(128, yellow, yellowDark, Plus), QStringLiteral("folder_favplusB128.png"));
    save(folder(128, yellow, yellowDark, Arrows), QStringLiteral("folder_FavCollabB128.png"));
    save(folder(48, yellow, yellowDark, Star), QStringLiteral("favFolderD_48.png"));
    // The read and upload kinds' pictures come with the share window's resources.
    save(folder(96, blue, blueDark, Arrows), QStringLiteral("folder_col96.png"));
    save(help(), QStringLiteral("help16x16.png"));
    save(avatar(), QStringLiteral("pictures/avatar.png"));
    return 0;
}
