#include "app/platform/utility_mac.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The service's times carry whole seconds; files get the same precision. Cut on the instant itself: a round
// trip through the local clock text would shift times of the repeated autumn hour by one hour.
QDateTime toWholeSeconds(const QDateTime& time)
{
    if (!time.isValid())
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch());
}

} // namespace

int Utility_Mac::setFileLocalTimeMac(QString path, QDateTime created, QDateTime modified)
{
    if (!QFileInfo::exists(path))
        return -1;
    const QDateTime modifiedTime = toWholeSeconds(modified);
    if (modifiedTime.isValid()) {
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = time_t(modifiedTime.toSecsSinceEpoch());
        times[1].tv_nsec = 0;
        // Failures are not reported, as on the platform this stands in for.
        (void)utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }
    // Linux offers no call that sets a file's birth time, so `created` cannot be applied here.
    Q_UNUSED(created)
    return 0;
}

bool Utility_Mac::setupContextMenu()
{
    qDebug() << "Utility_Mac::setupContextMenu: not available on this platform";
    return false;
}

bool Utility_Mac::getAuthPrivileges()
{
    qDebug() << "Utility_Mac::getAuthPrivileges: not available on this platform";
    return false;
}

void Utility_Mac::sendEventToOSX(QString iconPath)
{
    qDebug() << "Utility_Mac::sendEventToOSX: nothing to send for" << iconPath;
}
