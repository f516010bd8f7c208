#ifndef VELLUMO_UI_SHARE_TAGNAMEBUTTON_H
#define VELLUMO_UI_SHARE_TAGNAMEBUTTON_H

#include <QPushButton>
#include <QString>

// The remove button of a recipient tag. It takes no focus, so a click leaves the typing in the input field.
class TagNameButton : public QPushButton {
public:
    TagNameButton(const QString& text, const QString& id, QWidget* parent);
    ~TagNameButton() override;

    QString getId() const { return m_id; }

private:
    QString m_id;
};

#endif // VELLUMO_UI_SHARE_TAGNAMEBUTTON_H
