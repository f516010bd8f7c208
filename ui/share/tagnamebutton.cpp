/*
 * Makes a flat-use push button that carries an id and stays out of keyboard focus.
 */
#include "ui/share/tagnamebutton.h"

TagNameButton::TagNameButton(const QString& text, const QString& id, QWidget* parent)
    : QPushButton(text, parent)
    , m_id(id)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

TagNameButton::~TagNameButton() = default;
