#ifndef VELLUMO_APP_PLATFORM_TRASHCAN_H
#define VELLUMO_APP_PLATFORM_TRASHCAN_H

#include <QString>

// Where the engine's local removals go.
class Trashcan {
public:
    Trashcan();

    // True when the file or directory is now in the trash. A refused move is a failure: the item stays and the
    // caller keeps its record, so that nothing is deleted that the user could not get back.
    static bool moveToTrashcan(QString path);
};

#endif // VELLUMO_APP_PLATFORM_TRASHCAN_H
