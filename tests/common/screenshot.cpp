/*
 * Saves a widget's picture on request; an unset or empty folder variable counts as success, so
 * ordinary runs pass.
 */
#include "tests/common/screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

bool testsupport::screenshot(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("VELLUMO_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        return true;
    }
    QDir().mkpath(folder);
    return widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG");
}
