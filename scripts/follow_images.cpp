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

namespace {

QString root;

void save(const QImage& image, const QString& name)
{
    const QString path = root + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    image.save(path, "PNG");
}

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A folder with a tab, in the given colours, and an emblem drawn by `emblem` over its lower right.
QImage folder(int side, QColor light, QColor dark, int emblem)
{
    QImage image = blank(side, side);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal u = side / 16.0;
    QPainterPath back;
    back.moveTo(1 * u, 3 * u);
    back.lineTo(6 * u, 3 * u);
    back.lineTo(7.5 * u, 4.5 * u);
    back.lineTo(15 * u, 4.5 * u);
    back.lineTo(15 * u, 13.5 * u);
    back.lineTo(1 * u, 13.5 * u);
    back.closeSubpath();
    painter.setPen(QPen(dark, qMax(1.0, u / 3)));
    painter.setBrush(dark.lighter(130));
    painter.drawPath(back);
    QLinearGradient front(0, 6 * u, 0, 13.5 * u);
    front.setColorAt(0, light);
    front.setColorAt(1, dark);
    painter.setBrush(front);
    painter.drawRoundedRect(QRectF(1 * u, 6 * u, 14 * u, 7.5 * u), u / 2, u / 2);
    if (emblem > 0) {
        const QRectF badge(9 * u, 8.5 * u, 6.5 * u, 6.5 * u);
        painter.setPen(QPen(Qt::white, qMax(1.0, u / 2.5)));
        painter.setBrush(emblem == 1 ? QColor(236, 170, 40) : emblem == 2 ? QColor(80, 170, 70) : QColor(64, 139, 231));
        painter.drawEllipse(badge);
        painter.setPen(QPen(Qt::white, qMax(1.5, u / 1.6), Qt::SolidLine, Qt::RoundCap));
        const QPointF c = badge.center();
        if (emblem == 1) { // a star for a followed share
            QPainterPath star;
            for (int i = 0; i < 10; ++i) {
                const qreal r = (i % 2 ? 1.1 : 2.6) * u;
                const qreal a = -M_PI / 2 + i * M_PI / 5;
                const QPointF p(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
                i ? star.lineTo(p) : star.moveTo(p);
            }
            star.closeSubpath();
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawPath(star);
        } else if (emblem == 2) { // a plus: others may add
            painter.drawLine(QPointF(c.x() - 2 * u, c.y()), QPointF(c.x() + 2 * u, c.y()));
            painter.drawLine(QPointF(c.x(), c.y() - 2 * u), QPointF(c.x(), c.y() + 2 * u));
        } else { // two arrows: everyone edits
            painter.drawLine(QPointF(c.x() - 2 * u, c.y() - 0.8 * u), QPointF(c.x() + 2 * u, c.y() - 0.8 * u));
            painter.drawLine(QPointF(c.x() - 2 * u, c.y() + 0.8 * u), QPointF(c.x() + 2 * u, c.y() + 0.8 * u));
        }
    }
    return image;
}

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
    save(folder(128, yellow, yellowDark, 1), QStringLiteral("folder_favD128.png"));
    save(folder(128, yellow, yellowDark, 2), QStringLiteral("folder_favplusB128.png"));
    save(folder(128, yellow, yellowDark, 3), QStringLiteral("folder_FavCollabB128.png"));
    save(folder(48, yellow, yellowDark, 1), QStringLiteral("favFolderD_48.png"));
    // The read and upload kinds' pictures come with the share window's resources.
    save(folder(96, blue, blueDark, 3), QStringLiteral("folder_col96.png"));
    save(help(), QStringLiteral("help16x16.png"));
    save(avatar(), QStringLiteral("pictures/avatar.png"));
    return 0;
}
