#include "core/localrootcheck.h"

#include "core/utility.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString LocalRootCheck::problem(
    const QString& rootPath, const QString& syncFolderName, const QString& rootId, const QStringList& storedChildNames)
{
    if (rootPath.isEmpty() || !QFileInfo(rootPath).isDir())
        return QStringLiteral("the local directory is missing");
    if (storedChildNames.isEmpty())
        return QString();

    QFile marker(rootPath + QLatin1Char('/') + Utility::folderIdFileName(syncFolderName));
    if (marker.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString id = QString::fromUtf8(marker.readLine()).trimmed();
        if (!id.isEmpty() && id == rootId)
            return QString();
    }
    for (const QString& name : storedChildNames) {
        const QString path = Utility::safeLocalPath(rootPath, name);
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            return QString();
    }
    return QStringLiteral("the local directory has no marker of this folder and none of its entries");
}

namespace {

// A marker read and found to name its root's id, as the file was then. While a stat finds the same file unchanged,
// it still names that id: a rewrite, a replacement and a removal all change what the stat finds.
struct VerifiedMarker {
    QByteArray path;
    QString rootId;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};
};

// One per sync folder and thread.
thread_local std::vector<VerifiedMarker> verifiedMarkers;
std::atomic<int> settleMsecs { 2000 };

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool sameFile(const VerifiedMarker& known, const struct stat& st)
{
    return known.device == st.st_dev && known.inode == st.st_ino && known.size == st.st_size
        && sameTime(known.modified, st.st_mtim) && sameTime(known.changed, st.st_ctim);
}

// A change within the file system's time granularity of the read would leave the times as they were: only a file
// whose last change is well before the read may be trusted on its times later.
bool settled(const struct stat& st)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 changedMsecs = qint64(st.st_ctim.tv_sec) * 1000 + st.st_ctim.tv_nsec / 1000000;
    const qint64 nowMsecs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return changedMsecs + settleMsecs.load(std::memory_order_relaxed) <= nowMsecs;
}

// The first line as QFile::readLine(4096) takes it.
QByteArray firstLine(int fd)
{
    char line[4096];
    qint64 size = 0;
    while (size < qint64(sizeof(line)) - 1) {
        const ssize_t got = ::read(fd, line + size, sizeof(line) - 1 - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const char* end = static_cast<const char*>(memchr(line + size, '\n', size_t(got)));
        size += got;
        if (end) {
            size = end - line;
            break;
        }
    }
    return QByteArray(line, int(size));
}

} // namespace

bool LocalRootCheck::markerNames(const QString& rootPath, const QString& syncFolderName, const QString& rootId)
{
    if (rootPath.isEmpty() || rootId.isEmpty())
        return false;
    // Asked before each folder of every walk: a stat that finds the marker as it was when last read answers alone.
    const QByteArray root = QFile::encodeName(rootPath);
    const QByteArray marker = root + '/' + QFile::encodeName(Utility::folderIdFileName(syncFolderName));
    auto known = std::find_if(verifiedMarkers.begin(), verifiedMarkers.end(),
        [&](const VerifiedMarker& verified) { return verified.path == marker; });
    struct stat st { };
    if (known != verifiedMarkers.end()) {
        // The marker's path runs through the root, so a marker found means a directory there.
        if (known->rootId == rootId && ::stat(marker.constData(), &st) == 0 && sameFile(*known, st))
            return true;
        verifiedMarkers.erase(known);
    }
    if (::stat(root.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const int fd = ::open(marker.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool names = regular && QString::fromUtf8(firstLine(fd)).trimmed() == rootId;
    ::close(fd);
    if (names && settled(st)) {
        VerifiedMarker verified;
        verified.path = marker;
        verified.rootId = rootId;
        verified.device = st.st_dev;
        verified.inode = st.st_ino;
        verified.size = st.st_size;
        verified.modified = st.st_mtim;
        verified.changed = st.st_ctim;
        verifiedMarkers.push_back(verified);
    }
    return names;
}

void LocalRootCheck::setSettleTime(int msecs) { settleMsecs.store(msecs, std::memory_order_relaxed); }
