/*
 * Provides a directory with mode 0700 owned by the current user, and a check of which user is at
 * the other end of a local socket. runtimeDirectory picks the path and returns it only once
 * preparePrivateDirectory has accepted it; an empty string means there is none.
 */
#include "app/privatechannel.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateChannel {

QString runtimeDirectory()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    QString path;
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        path = QDir(runtime).filePath(QStringLiteral("vellumo-sync"));
    else
        path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/runtime");
    if (!preparePrivateDirectory(path)) {
        qDebug() << "PrivateChannel: no private folder at" << path;
        return QString();
    }
    return path;
}

bool preparePrivateDirectory(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // mkpath also succeeds for a directory that is already there, so type, owner and mode are
    // checked afterwards in both cases.
    if (!QDir().mkpath(path))
        return false;
    struct stat status;
    // lstat: a symbolic link planted at the name would lead the sockets somewhere else.
    if (::lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return false;
    // A directory found with 0755 is narrowed to 0700 here, after the owner check.
    if ((status.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

bool peerIsUser(qintptr descriptor, uid_t user)
{
    struct ucred credentials;
    socklen_t length = sizeof(credentials);
    // The kernel supplies these credentials, so the peer sends nothing for this check.
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof(credentials))
        return false;
    return credentials.uid == user;
}

}
