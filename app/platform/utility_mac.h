#ifndef VELLUMO_APP_PLATFORM_UTILITY_MAC_H
#define VELLUMO_APP_PLATFORM_UTILITY_MAC_H

#include <QDateTime>
#include <QString>

// The file-time part of the platform glue, for this platform.
class Utility_Mac {
public:
    // 0 when something exists at `path` (its modification time is then set, to whole seconds), -1 otherwise.
    static int setFileLocalTimeMac(QString path, QDateTime created, QDateTime modified);
};

#endif // VELLUMO_APP_PLATFORM_UTILITY_MAC_H
