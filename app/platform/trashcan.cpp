/*
 * Refuses a path that names nothing, counts a dangling symbolic link as something, and leaves the
 * move to Utility_Mac.
 */
#include "app/platform/trashcan.h"

#include "app/platform/utility_mac.h"

#include <QDebug>
#include <QFileInfo>

Trashcan::Trashcan() = default;

bool Trashcan::moveToTrashcan(QString path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        qDebug() << "File doesnt exists, cant move to trash";
        return false;
    }
    return Utility_Mac::moveToTrashcan(path);
}
