/*
 * Draws widgets into images without showing them, measures whether a label's text fits, and writes
 * the images as PNG files on request.
 */
#include "tests/common/widgetshots.h"

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

namespace widgetshots {

QImage render(QWidget* widget)
{
    // A changed layout otherwise waits for its posted event, and the picture could show the old
    // geometry.
    if (QLayout* layout = widget->layout())
        layout->activate();
    return widget->grab().toImage();
}

QString cutOff(const QLabel* label)
{
    if (label->text().isEmpty())
        return QString();
    // The label's own measure of its text, as it lays it out: one line unless it wraps.
    const QSize needed(label->wordWrap() ? label->minimumSizeHint().width() : label->sizeHint().width(),
        label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height());
    // A label of 80x16 whose text needs 95x16 fails on width alone and is reported as "needs
    // 95x16, has 80x16".
    if (needed.width() <= label->width() && needed.height() <= label->height())
        return QString();
    return QStringLiteral("%1 needs %2x%3, has %4x%5")
        .arg(label->objectName())
        .arg(needed.width())
        .arg(needed.height())
        .arg(label->width())
        .arg(label->height());
}

bool save(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELLUMO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return true;
    QDir().mkpath(dir);
    return render(widget).save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}
