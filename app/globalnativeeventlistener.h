#ifndef VELLUMO_APP_GLOBALNATIVEEVENTLISTENER_H
#define VELLUMO_APP_GLOBALNATIVEEVENTLISTENER_H

#include <QAbstractNativeEventFilter>
#include <QObject>

// A native event filter that lets every event through; wakes reach the window through PowerNotifier instead.
class GlobalNativeEventListener : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    using QObject::QObject;
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

signals:
    void powerBroadCast();
};

#endif // VELLUMO_APP_GLOBALNATIVEEVENTLISTENER_H
