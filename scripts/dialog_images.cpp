// Draws the folder pictures of the folder dialogs, the cloud folder picker and the wizard's Blue Folder page into
// ui/dialogs/resources/folders. They are committed; run this only to change them:
//   g++ -std=c++17 -fPIC scripts/dialog_images.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/dialog_images
//   QT_QPA_PLATFORM=offscreen /tmp/dialog_images ui/dialogs/resources/folders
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

// The folder colours come in pairs, the lighter first, and are passed on in that order. Green
// stands alone because greenStar derives its two shades from it.
const QColor blue(150, 196, 246);
const QColor blueDark(64, 122, 200);
const QColor yellow(252, 214, 110);
const QColor yellowDark(214, 160, 40);
const QColor red(246, 150, 140);
const QColor redDark(196, 56, 44);
const QColor green(80, 170, 70);

// The "Following" branch of the cloud folder picker.
QImage greenStar()
{
    QImage image = blank(16, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Outline and fill are shades of one green: its brightness of 170 falls to about 121 for the
    // outline and rises to about 195 for the fill, so changing the constant moves both.
    painter.setPen(QPen(green.darker(140), 1));
    painter.setBrush(green.lighter(115));
    painter.drawPath(starPath(QPointF(8, 8.6), 7.4, 3.1));
    return image;
}

// A cloud drive: a disk box with its light, hanging on a network line.
QImage networkDrive()
{
    QImage image = blank(16, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), 1.2));
    // The stem starts at 10, just where the box's outline ends (2.5 + 7, plus half the pen), and
    // runs down to the network line.
    painter.drawLine(QPointF(8, 10), QPointF(8, 14));
    painter.drawLine(QPointF(3, 14.5), QPointF(13, 14.5));
    // The gradient is given in image coordinates, not relative to the box: 2 to 10 is the box's
    // height with its outline. Move one and the other must follow.
    QLinearGradient body(0, 2, 0, 10);
    body.setColorAt(0, QColor(226, 230, 236));
    body.setColorAt(1, QColor(160, 168, 180));
    painter.setPen(QPen(QColor(100, 106, 116), 1));
    painter.setBrush(body);
    // Half coordinates put a pen of width 1 exactly on one row or column of pixels; whole ones
    // would smear it over two with antialiasing.
    painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 7), 1.5, 1.5);
    // No outline from here on, as a pen of width 1 would swallow most of details this small. The
    // light and the slot share the centre height 6.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 200, 80));
    painter.drawEllipse(QPointF(11.5, 6), 1.2, 1.2);
    painter.setBrush(QColor(110, 116, 126));
    painter.drawRect(QRectF(3.5, 5.5, 5, 1));
    return image;
}

// A small file window whose side bar and content show the Blue Folder.
QImage blueFolderExplorer()
{
    const int width = 199;
    const int height = 160;
    QImage image = blank(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves equal margins on opposite sides, 4.5 left and right and 6.5 above and below. Nearly
    // everything that follows is placed relative to this rectangle.
    const QRectF window(4.5, 6.5, width - 9, height - 13);
    painter.setPen(QPen(QColor(150, 156, 166), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(window, 6, 6);

    QPainterPath outline;
    outline.addRoundedRect(window, 6, 6);
    // The title bar and side bar are plain rectangles; the clip gives them the window's rounded
    // corners.
    painter.setClipPath(outline);
    QLinearGradient title(0, window.top(), 0, window.top() + 24);
    title.setColorAt(0, QColor(236, 240, 246));
    title.setColorAt(1, QColor(206, 214, 226));
    painter.setPen(Qt::NoPen);
    painter.setBrush(title);
    painter.drawRect(QRectF(window.left(), window.top(), window.width(), 24));
    const QColor lights[] = { QColor(236, 96, 86), QColor(244, 190, 60), QColor(96, 196, 80) };
    for (int i = 0; i < 3; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(lights[i]);
        // The centres lie 12 apart, and 12 below the top edge is the middle of the title bar,
        // which is 24 high.
        painter.drawEllipse(QPointF(window.left() + 12 + i * 12, window.top() + 12), 4, 4);
    }

    // Starts right under the title bar and stays one pixel inside the window's left and bottom
    // edges.
    const QRectF side(window.left() + 1, window.top() + 24, 56, window.height() - 25);
    painter.setBrush(QColor(232, 238, 246));
    painter.drawRect(side);
    painter.setPen(QPen(QColor(200, 206, 216), 1));
    painter.drawLine(side.topRight(), side.bottomRight());
    for (int row = 0; row < 5; ++row) {
        // Rows are 18 apart, with y from 40.5 to 112.5, so the fifth still ends well above the
        // side bar's bottom at 152.5.
        const qreal y = side.top() + 10 + row * 18;
        if (row == 1) {
            painter.setPen(Qt::NoPen);
            // The selected row. The low alpha lets the side bar's colour show through, and the
            // highlight reaches one pixel above and below the 14 pixel folder drawn on it.
            painter.setBrush(QColor(64, 139, 231, 70));
            painter.drawRoundedRect(QRectF(side.left() + 3, y - 3, side.width() - 6, 16), 3, 3);
            drawFolder(painter, QRectF(side.left() + 5, y - 2, 14, 14), blue, blueDark, NoEmblem);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(170, 178, 190));
            painter.drawRoundedRect(QRectF(side.left() + 6, y + 1, 10, 8), 1.5, 1.5);
        }
        painter.setBrush(row == 1 ? QColor(40, 90, 170) : QColor(170, 178, 190));
        // A bar stands in for the row's text. The selected one is longer but ends at 50 from the
        // side bar's edge, inside the highlight, which ends at 53.
        painter.drawRoundedRect(QRectF(side.left() + 22, y + 3, row == 1 ? 28 : 22, 4), 2, 2);
    }

    const QRectF content(side.right() + 1, side.top(), window.right() - side.right() - 1, side.height());
    const qreal big = 84;
    // Centred across the content area, which is 132 wide. The folder ends 98 below the area's top,
    // so the bar for its name at 104 leaves a gap of 6.
    drawFolder(painter, QRectF(content.center().x() - big / 2, content.top() + 14, big, big), blue, blueDark, NoEmblem);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 90, 170));
    painter.drawRoundedRect(QRectF(content.center().x() - 30, content.top() + 104, 60, 6), 3, 3);
    // The clip would cut off the outer half of the outline, and the fills above have covered parts
    // of its inner half, so it is drawn again unclipped. The brush must be off, or drawPath would
    // fill the window over its content.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(150, 156, 166), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(window.left(), window.top() + 24), QPointF(window.right(), window.top() + 24));
    painter.drawPath(outline);
    return image;
}

}

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    // The default is a relative path, so without an argument the program has to be run from the
    // folder that contains ui.
    root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("ui/dialogs/resources/folders");
    save(folder(16, blue, blueDark), QStringLiteral("folder.png"));
    save(folder(24, blue, blueDark), QStringLiteral("folder_24.png"));
    save(folder(96, blue, blueDark), QStringLiteral("folder_96.png"));
    save(folder(128, red, redDark), QStringLiteral("folder_red_128.png"));
    // The yellow folders differ only in size and emblem. This picture and the next are the same
    // one under two file names, so a change to one call probably belongs in both.
    save(folder(24, yellow, yellowDark, Star), QStringLiteral("folder_fav24.png"));
    save(folder(24, yellow, yellowDark, Star), QStringLiteral("folder_fav_ws24.png"));
    save(folder(24, yellow, yellowDark, Plus), QStringLiteral("folder_fav_wsplus_24.png"));
    save(folder(24, yellow, yellowDark, Arrows), QStringLiteral("folder_fav_coll_24.png"));
    save(folder(96, yellow, yellowDark, Star), QStringLiteral("folder_fav96.png"));
    save(folder(96, yellow, yellowDark, Plus), QStringLiteral("folder_favplus96.png"));
    save(folder(96, yellow, yellowDark, Arrows), QStringLiteral("folder_FavCollab96.png"));
    save(greenStar(), QStringLiteral("star_green.png"));
    save(networkDrive(), QStringLiteral("harddisk_network.png"));
    save(blueFolderExplorer(), QStringLiteral("wizard/blue_folder_explorer.png"));
    return 0;
}
