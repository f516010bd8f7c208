#ifndef VELLUMO_UI_VIEWS_UTILITY_STYLE_H
#define VELLUMO_UI_VIEWS_UTILITY_STYLE_H

#include <QFont>

// The windows' one typeface. Sizes are in pixels so that a label fits its box at any screen resolution; weight
// and slant are set only when asked, otherwise the widget's own font decides them.
class StyleFont {
public:
    static QFont tahoma(int pixels, bool bold = false, bool italic = false);
};

#endif // VELLUMO_UI_VIEWS_UTILITY_STYLE_H
