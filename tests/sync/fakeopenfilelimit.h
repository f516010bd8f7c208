#ifndef VELLUMO_TESTS_SYNC_FAKEOPENFILELIMIT_H
#define VELLUMO_TESTS_SYNC_FAKEOPENFILELIMIT_H

#include "sync/filesystemwatcherprivate.h"

#include <QByteArray>

#include <cerrno>
#include <sys/inotify.h>

// Puts a pretend open-file limit in place of the process's own while it lives, so the tests neither depend
// on the machine's limits nor change them.
class FakeOpenFileLimit {
public:
    FakeOpenFileLimit(rlim_t soft, rlim_t hard, bool setWorks = true)
    {
        m_limit.rlim_cur = soft;
        m_limit.rlim_max = hard;
        FileSystemWatcherPrivate::setLimitCalls(
            [this](rlimit* limit) {
                *limit = m_limit;
                return 0;
            },
            [this, setWorks](const rlimit* limit) {
                ++m_setCalls;
                if (!setWorks || limit->rlim_cur > m_limit.rlim_max)
                    return -1;
                m_limit = *limit;
                return 0;
            });
    }
    ~FakeOpenFileLimit() { FileSystemWatcherPrivate::setLimitCalls({}, {}); }
    FakeOpenFileLimit(const FakeOpenFileLimit&) = delete;
    FakeOpenFileLimit& operator=(const FakeOpenFileLimit&) = delete;

    rlim_t soft() const { return m_limit.rlim_cur; }
    int setCalls() const { return m_setCalls; }

private:
    rlimit m_limit {};
    int m_setCalls = 0;
};

// Puts a pretend limit of inotify watches for the user in place of the machine's, and, with a refusal given,
// makes the kernel's add of a watch fail with that error (for every path, or for the paths named `refused`).
class FakeInotifyLimit {
public:
    explicit FakeInotifyLimit(quint64 watches, int refusal = 0, const QByteArray& refused = QByteArray())
    {
        FileSystemWatcherPrivate::setWatchCalls([watches] { return watches; },
            [refusal, refused](int fd, const char* path, uint32_t mask) {
                if (refusal == 0 || (!refused.isEmpty() && !QByteArray(path).endsWith("/" + refused)))
                    return inotify_add_watch(fd, path, mask);
                errno = refusal;
                return -1;
            });
    }
    ~FakeInotifyLimit() { FileSystemWatcherPrivate::setWatchCalls({}, {}); }
    FakeInotifyLimit(const FakeInotifyLimit&) = delete;
    FakeInotifyLimit& operator=(const FakeInotifyLimit&) = delete;
};

#endif // VELLUMO_TESTS_SYNC_FAKEOPENFILELIMIT_H
