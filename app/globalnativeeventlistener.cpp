/*
 * Returning false leaves the event to Qt's normal handling.
 */
#include "app/globalnativeeventlistener.h"

bool GlobalNativeEventListener::nativeEventFilter(const QByteArray&, void*, long*) { return false; }
