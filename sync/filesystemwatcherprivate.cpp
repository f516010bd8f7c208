#include "sync/filesystemwatcherprivate.h"

namespace {

FileSystemWatcherPrivate::GetLimit& getLimitCall()
{
    static FileSystemWatcherPrivate::GetLimit call;
    return call;
}

FileSystemWatcherPrivate::SetLimit& setLimitCall()
{
    static FileSystemWatcherPrivate::SetLimit call;
    return call;
}

int readLimit(rlimit* limit) { return getLimitCall() ? getLimitCall()(limit) : getrlimit(RLIMIT_NOFILE, limit); }

int writeLimit(const rlimit* limit) { return setLimitCall() ? setLimitCall()(limit) : setrlimit(RLIMIT_NOFILE, limit); }

}

FileSystemWatcherPrivate::FileSystemWatcherPrivate(int id)
    : m_id(id)
    , m_openFileLimit(raiseOpenFileLimit())
{
}

bool FileSystemWatcherPrivate::checkLimit() const
{
    return quint64(m_files.size() + m_directories.size()) < m_openFileLimit / 2;
}

quint64 FileSystemWatcherPrivate::raiseOpenFileLimit()
{
    rlimit limit {};
    if (readLimit(&limit) != 0)
        return 0;
    rlim_t wanted = limit.rlim_cur;
    for (rlim_t step : { rlim_t(10240), rlim_t(1024), rlim_t(512) }) {
        if (limit.rlim_max >= step) {
            wanted = step;
            break;
        }
    }
    if (wanted > limit.rlim_cur) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        writeLimit(&raised);
        if (readLimit(&limit) != 0)
            return 0;
    }
    return limit.rlim_cur;
}

void FileSystemWatcherPrivate::setLimitCalls(const GetLimit& get, const SetLimit& set)
{
    getLimitCall() = get;
    setLimitCall() = set;
}
