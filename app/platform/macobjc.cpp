/*
 * Logs the feed address without fetching it and ignores requests for a local id.
 */
#include "app/platform/macobjc.h"

#include <QDebug>

void macObjC::checkAppVersion(const QString& feedUrl)
{
    qDebug() << "checkAppVersion: on Linux updates come from the package manager; not reading" << feedUrl;
}

void macObjC::getLocalId(const QString&) { }
