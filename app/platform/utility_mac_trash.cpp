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

bool makePrivateDirectory(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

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
    const int dot = isFile ? name.lastIndexOf(QLatin1Char('.')) : -1;
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return stem + QStringLiteral(" (%1)").arg(number) + extension;
}

QByteArray infoText(const QString& absolutePath)
{
    return QByteArrayLiteral("[Trash Info]\nPath=") + QUrl::toPercentEncoding(absolutePath, QByteArrayLiteral("/"))
        + QByteArrayLiteral("\nDeletionDate=")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1()
        + QByteArrayLiteral("\n");
}

} // namespace

bool Utility_Mac::moveToTrashcan(QString path)
{
    const QFileInfo info(path);
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    const QString trash = trashDirectory();
    const QString files = trash + QStringLiteral("/files");
    const QString infos = trash + QStringLiteral("/info");
    if (!makePrivateDirectory(trash) || !makePrivateDirectory(files) || !makePrivateDirectory(infos)) {
        qWarning().noquote() << "moveToTrashcan: no trash directory at " + trash + ", " + absolute + " stays";
        return false;
    }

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
        const QByteArray text = infoText(absolute);
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        ::close(fd);
        if (!written) {
            ::unlink(QFile::encodeName(infoPath).constData());
            qWarning().noquote() << "moveToTrashcan: cannot write " + infoPath + ", " + absolute + " stays";
            return false;
        }
        if (lexists(target)) {
            ::unlink(QFile::encodeName(infoPath).constData());
            continue;
        }
        if (::rename(QFile::encodeName(absolute).constData(), QFile::encodeName(target).constData()) != 0) {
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
