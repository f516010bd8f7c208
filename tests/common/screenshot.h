#ifndef VELLUMO_TESTS_COMMON_SCREENSHOT_H
#define VELLUMO_TESTS_COMMON_SCREENSHOT_H

#include <QString>

class QWidget;

namespace testsupport {

// Writes widget->grab() as <name>.png into the folder VELLUMO_SCREENSHOT_DIR names, for a person to look at;
// does nothing when the variable is not set. False when the picture could not be written.
bool screenshot(QWidget* widget, const QString& name);

}

#endif // VELLUMO_TESTS_COMMON_SCREENSHOT_H
