#ifndef VELLUMO_APP_PRIVATECHANNEL_H
#define VELLUMO_APP_PRIVATECHANNEL_H

#include <QString>

#include <sys/types.h>

// Where this program's local sockets live and who may talk through them: only the user running it.
namespace PrivateChannel {

// A folder that only the current user can enter (mode 0700, owned by the user): "vellumo-sync" in
// $XDG_RUNTIME_DIR, else "runtime" in the data location. Empty when no such folder can be made.
QString runtimeDirectory();
// Makes the folder (with its parents) and narrows it to the owner; false when it is not a plain folder owned
// by the current user afterwards.
bool preparePrivateDirectory(const QString& path);
// Whether the process at the other end of a connected local socket runs as user.
bool peerIsUser(qintptr descriptor, uid_t user);

}

#endif // VELLUMO_APP_PRIVATECHANNEL_H
