#ifndef VELLUMO_APP_PLATFORM_UTILITY_MAC_H
#define VELLUMO_APP_PLATFORM_UTILITY_MAC_H

#include <QDateTime>
#include <QString>

// The file-time part of the platform glue, for this platform.
class Utility_Mac {
public:
    // 0 when something exists at `path` (its modification time is then set, to whole seconds), -1 otherwise.
    static int setFileLocalTimeMac(QString path, QDateTime created, QDateTime modified);
    // Moves the file or directory into the user's home trash ($XDG_DATA_HOME/Trash) with one rename, beside
    // its ".trashinfo" record. False, with the item left where it was and no record, when that cannot be done
    // (another file system, no permission); nothing is ever copied or deleted in its place.
    static bool moveToTrashcan(QString path);

    // No counterpart here: a file manager's context menu and raised privileges are not ours to add.
    static bool setupContextMenu();
    static bool getAuthPrivileges();
    static void sendEventToOSX(QString iconPath);
};

#endif // VELLUMO_APP_PLATFORM_UTILITY_MAC_H
