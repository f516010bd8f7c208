#ifndef VELLUMO_APP_KEYFILTER_H
#define VELLUMO_APP_KEYFILTER_H

#include <QObject>

// Reports the keys typed into the widgets it watches (Return on the login fields, the device name as it is
// typed) without taking them: the watched widget still gets every key.
class KeyFilter : public QObject {
    Q_OBJECT
public:
    explicit KeyFilter(QObject* parent = nullptr);

signals:
    void keyPressed(int key);
    void keyReleased(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

#endif // VELLUMO_APP_KEYFILTER_H
