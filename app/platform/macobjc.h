#ifndef VELLUMO_APP_PLATFORM_MACOBJC_H
#define VELLUMO_APP_PLATFORM_MACOBJC_H

#include <QString>

// The start-up update glue. Here the package manager brings updates, so the check only says so.
class macObjC {
public:
    void checkAppVersion(const QString& feedUrl);
    void getLocalId(const QString&);
};

#endif // VELLUMO_APP_PLATFORM_MACOBJC_H
