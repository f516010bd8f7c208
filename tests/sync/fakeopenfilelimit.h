#ifndef VELLUMO_TESTS_SYNC_FAKEOPENFILELIMIT_H
#define VELLUMO_TESTS_SYNC_FAKEOPENFILELIMIT_H

#include "sync/filesystemwatcherprivate.h"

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

#endif // VELLUMO_TESTS_SYNC_FAKEOPENFILELIMIT_H
