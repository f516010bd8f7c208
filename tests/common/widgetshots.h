#ifndef VELLUMO_TESTS_COMMON_WIDGETSHOTS_H
#define VELLUMO_TESTS_COMMON_WIDGETSHOTS_H

#include <QImage>
#include <QString>

class QLabel;
class QWidget;

namespace widgetshots {

// The widget as drawn, laid out at its current size (it need not be shown).
QImage render(QWidget* widget);
// Saves render(widget) as <name>.png when VELLUMO_SCREENSHOT_DIR names a folder; false only when a save failed.
bool save(QWidget* widget, const QString& name);
// Whether the label, as laid out now, has room for all of its text; empty when it has, else what is missing.
QString cutOff(const QLabel* label);

}

#endif // VELLUMO_TESTS_COMMON_WIDGETSHOTS_H
