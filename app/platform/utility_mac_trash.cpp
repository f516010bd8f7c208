/*
 * Moves an item into a trash directory by renaming it, after writing the record of where it came
 * from. Rename cannot cross file systems, so an item on another one than the home trash goes to a
 * trash at the top of its own volume. Numbered names are then tried until one is free in both info
 * and files. A failure after the record was made removes the record again, and the item stays
 * where it was.
 */
#include "app/platform/utility_mac.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString trashDirectory()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome) + QStringLiteral("/Trash");
}

dev_t deviceOf(const QString& path, bool* ok)
{
    struct stat status;
    *ok = ::stat(QFile::encodeName(path).constData(), &status) == 0;
    return *ok ? status.st_dev : dev_t(0);
}

// The top directory of the file system that holds path: its highest ancestor on the same device.
QString topDirectoryOf(const QString& path, dev_t device)
{
    // For /mnt/usb/docs on a volume mounted at /mnt/usb the climb stops at /mnt/usb, because /mnt
    // is on another device. The root is its own parent, which ends the loop there.
    QString top = path;
    for (;;) {
        const QString parent = QFileInfo(top).absolutePath();
        bool ok = false;
        if (parent == top || deviceOf(parent, &ok) != device || !ok)
            return top;
        top = parent;
    }
}

bool makePrivateDirectory(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

// lstat also sees a dangling link, which a check that follows links would take for a free name.
bool lexists(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// "name", "name (2)", "name (3)"... with the number before the last extension of a file.
QString candidate(const QString& name, bool isFile, int number)
{
    if (number < 2)
        return name;
    // With number 2, "a.tar.gz" becomes "a.tar (2).gz", a directory "v1.2" becomes "v1.2 (2)", and
    // ".profile", whose only dot is at 0, becomes ".profile (2)".
    const int dot = isFile ? name.lastIndexOf(QLatin1Char('.')) : -1;
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return stem + QStringLiteral(" (%1)").arg(number) + extension;
}

// A trash of a file system's own, as file managers keep one on each volume: the administrator's shared
// "$top/.Trash/$uid" where "$top/.Trash" is a sticky directory and not a link, else the user's "$top/.Trash-$uid".
QString volumeTrashOf(const QString& top)
{
    const QString uid = QString::number(::getuid());
    const QString shared = top + QStringLiteral("/.Trash");
    struct stat status;
    if (::lstat(QFile::encodeName(shared).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && (status.st_mode & S_ISVTX)) {
        const QString own = shared + QLatin1Char('/') + uid;
        if (makePrivateDirectory(own))
            return own;
    }
    const QString own = top + QStringLiteral("/.Trash-") + uid;
    // Something already at the name is used only if it is a real directory owned by this user;
    // lstat keeps a link from passing as one. An empty result tells the caller that this volume
    // has no usable trash.
    if (::lstat(QFile::encodeName(own).constData(), &status) == 0)
        return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() ? own : QString();
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0)
        return QString();
    return own;
}

// Percent-encoding keeps a line break in a name from splitting the record, and slashes stay as
// they are: "docs/my file" is written as "docs/my%20file". The date is local time.
QByteArray infoText(const QString& recordedPath)
{
    return QByteArrayLiteral("[Trash Info]\nPath=") + QUrl::toPercentEncoding(recordedPath, QByteArrayLiteral("/"))
        + QByteArrayLiteral("\nDeletionDate=")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1()
        + QByteArrayLiteral("\n");
}

} // namespace

bool Utility_Mac::moveToTrashcan(QString path)
{
    const QFileInfo info(path);
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    QString trash = trashDirectory();
    // Paths in a volume's trash are recorded from the volume's top directory.
    QString recorded = absolute;
    bool itemOk = false;
    bool trashOk = false;
    // The device of the containing directory, since rename changes directory entries; stat on the
    // item itself would follow a link to its target's device.
    const dev_t itemDevice = deviceOf(info.absolutePath(), &itemOk);
    QString trashParent = trash;
    // The trash may not exist yet, so its nearest existing ancestor shows which device it would be
    // made on.
    while (!QFileInfo::exists(trashParent) && QFileInfo(trashParent).absolutePath() != trashParent)
        trashParent = QFileInfo(trashParent).absolutePath();
    const dev_t trashDevice = deviceOf(trashParent, &trashOk);
    if (itemOk && trashOk && itemDevice != trashDevice) {
        const QString top = topDirectoryOf(info.absolutePath(), itemDevice);
        trash = volumeTrashOf(top);
        if (trash.isEmpty()) {
            qWarning().noquote() << "moveToTrashcan: " + absolute
                    + " stays: it is on another file system than the trash, and that file system has no trash "
                      "this user can use at "
                    + top;
            return false;
        }
        // With top /mnt/usb, the item /mnt/usb/docs/a.txt is recorded as docs/a.txt.
        recorded = QDir(top).relativeFilePath(absolute);
    }
    const QString files = trash + QStringLiteral("/files");
    const QString infos = trash + QStringLiteral("/info");
    // The trash itself comes first: mkpath for files would create it as a mere parent, without the
    // private permissions.
    if (!makePrivateDirectory(trash) || !makePrivateDirectory(files) || !makePrivateDirectory(infos)) {
        qWarning().noquote() << "moveToTrashcan: no trash directory at " + trash + ", " + absolute + " stays";
        return false;
    }

    // A link to a directory is moved as a link, so it is numbered like a file.
    const bool isFile = !info.isDir() || info.isSymLink();
    const QString name = info.fileName();
    for (int number = 1; number < 10000; ++number) {
        const QString trashName = candidate(name, isFile, number);
        const QString infoPath = infos + QLatin1Char('/') + trashName + QStringLiteral(".trashinfo");
        const QString target = files + QLatin1Char('/') + trashName;
        if (lexists(target))
            continue;
        // The record is claimed first and exclusively: it reserves the name against another trashing program.
        const int fd = ::open(QFile::encodeName(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            qWarning().noquote() << "moveToTrashcan: cannot write " + infoPath + " ("
                    + QString::fromLocal8Bit(std::strerror(errno)) + "), " + absolute + " stays";
            return false;
        }
        const QByteArray text = infoText(recorded);
        // A short write counts as a failure, since a cut record might not lead back to the item.
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        ::close(fd);
        if (!written) {
            ::unlink(QFile::encodeName(infoPath).constData());
            qWarning().noquote() << "moveToTrashcan: cannot write " + infoPath + ", " + absolute + " stays";
            return false;
        }
        // The name may have been taken between the first look and the claim, and rename would
        // silently replace a file there.
        if (lexists(target)) {
            ::unlink(QFile::encodeName(infoPath).constData());
            continue;
        }
        if (::rename(QFile::encodeName(absolute).constData(), QFile::encodeName(target).constData()) != 0) {
            // Kept before unlink can change errno.
            const int error = errno;
            ::unlink(QFile::encodeName(infoPath).constData());
            qWarning().noquote() << "moveToTrashcan: " + absolute + " stays: "
                    + (error == EXDEV ? QStringLiteral("it is on another file system than the trash")
                                      : QString::fromLocal8Bit(std::strerror(error)));
            return false;
        }
        return true;
    }
    qWarning().noquote() << "moveToTrashcan: no free name in " + files + ", " + absolute + " stays";
    return false;
}
