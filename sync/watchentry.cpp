#include "sync/watchentry.h"

#include <QFileInfo>

namespace {

// A vanished path reads as a null time, so its disappearance is one change and its return another.
QDateTime modifiedTimeOf(const QString& path)
{
    QFileInfo info(path);
    return info.exists() ? info.lastModified() : QDateTime();
}

}

WatchEntry::WatchEntry(FileSystemWatcher::WatchMode mode, const QString& path)
    : m_mode(mode)
    // Only the modified-time mode ever looks at the time: watching a large tree in the other mode costs no stat.
    , m_lastModified(mode == FileSystemWatcher::ModifiedTimeMode ? modifiedTimeOf(path) : QDateTime())
{
}

bool WatchEntry::trigger(const QString& path)
{
    if (m_mode == FileSystemWatcher::EveryChangeMode)
        return true;
    const QDateTime modified = modifiedTimeOf(path);
    if (modified == m_lastModified)
        return false;
    m_lastModified = modified;
    return true;
}
