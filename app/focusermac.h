#ifndef VELLUMO_APP_FOCUSERMAC_H
#define VELLUMO_APP_FOCUSERMAC_H

class QWidget;

// Brings a window to the front: visible, not minimised, active and on top. Built on the stack by its users.
class FocuserMac {
public:
    explicit FocuserMac(QWidget* widget);

    void show();
    void focus();

private:
    QWidget* m_widget;
};

#endif // VELLUMO_APP_FOCUSERMAC_H
