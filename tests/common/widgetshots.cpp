#include "tests/common/widgetshots.h"

#include <QDir>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

namespace widgetshots {

QImage render(QWidget* widget)
{
    if (QLayout* layout = widget->layout())
        layout->activate();
    return widget->grab().toImage();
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
