/*
 * Emits a signal on the press and shows the tool tip at the cursor on the release.
 */
#include "ui/views/clickablelabel.h"

#include <QCursor>
#include <QToolTip>

ClickableLabel::ClickableLabel(QWidget* parent)
    : QLabel(parent)
{
}

void ClickableLabel::mousePressEvent(QMouseEvent*) { emit onMouseClicked(); }

// For an empty text showText hides the tip, so a label without one shows nothing.
void ClickableLabel::mouseReleaseEvent(QMouseEvent*) { QToolTip::showText(QCursor::pos(), toolTip()); }
