/*
 * Wraps fcntl open-file-description locks around a QFile and mirrors the held lock in m_lockMode.
 * The order is open, lock, then unlock or close; lock and unlock answer false on a file that is
 * not open, since the lock lives on its descriptor.
 */
#include "store/lockedfile.h"

#include <QDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace {

bool setLock(int fd, short type, bool block)
{
    struct flock request;
    std::memset(&request, 0, sizeof(request));
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 0; // the whole file, also past its current end
    request.l_pid = 0; // required by open-file-description locks
    const int command = block ? F_OFD_SETLKW : F_OFD_SETLK;
    int result;
    // A signal can interrupt the blocking wait; the same request is then made again.
    do {
        result = ::fcntl(fd, command, &request);
    } while (result == -1 && errno == EINTR);
    return result == 0;
}

}

LockedFile::LockedFile(const QString& fileName)
    : QFile(fileName)
{
}

LockedFile::~LockedFile()
{
    if (isOpen())
        unlock();
}

bool LockedFile::open(QIODevice::OpenMode mode)
{
    if (isOpen())
        return false;
    m_lockMode = NoLock;
    return QFile::open(mode);
}

bool LockedFile::lock(LockMode mode, bool block)
{
    if (!isOpen() || mode == NoLock)
        return false;
    if (mode == m_lockMode)
        return true;
    if ((mode == ReadLock && !isReadable()) || (mode == WriteLock && !isWritable()))
        return false;
    // Asking for the other mode converts the held lock; a refusal leaves the old lock and
    // m_lockMode as they were. EAGAIN and EACCES mean that a conflicting lock is held elsewhere,
    // an expected answer, so only other errors are logged.
    if (!setLock(handle(), mode == WriteLock ? F_WRLCK : F_RDLCK, block)) {
        if (errno != EAGAIN && errno != EACCES)
            qDebug().noquote() << QStringLiteral("LockedFile: lock failed on ") + fileName() + QStringLiteral(": ")
                    + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_lockMode = mode;
    return true;
}

bool LockedFile::unlock()
{
    if (!isOpen() || m_lockMode == NoLock)
        return false;
    if (!setLock(handle(), F_UNLCK, false))
        return false;
    m_lockMode = NoLock;
    return true;
}

bool LockedFile::isLocked() const { return m_lockMode != NoLock; }

LockedFile::LockMode LockedFile::lockMode() const { return m_lockMode; }

void LockedFile::close()
{
    // Unlocking needs the descriptor, so it comes before QFile::close.
    if (isOpen())
        unlock();
    m_lockMode = NoLock;
    QFile::close();
}
