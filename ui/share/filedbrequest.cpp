/*
 * Each constructor fills the fields its kind of job needs; pointers not given stay null, and
 * strings and lists stay empty. FileDB::process goes by the type to know which fields to read.
 */
#include "ui/share/filedbrequest.h"

FileDBRequest::FileDBRequest(int type, const QString& path, const QString& name)
    : m_type(type)
    , m_path(path)
    , m_name(name)
{
}

FileDBRequest::FileDBRequest(int type, const QString& path, Snapshot* snapshot, FileWatcher* watcher)
    : m_type(type)
    , m_path(path)
    , m_snapshot(snapshot)
    , m_fileWatcher(watcher)
{
}

FileDBRequest::FileDBRequest(int type, Snapshot* snapshot, SyncFolder* folder)
    : m_type(type)
    , m_snapshot(snapshot)
    , m_syncFolder(folder)
{
}

FileDBRequest::FileDBRequest(int type, Snapshot* snapshot, SyncFolder* folder, QStringList list)
    : m_type(type)
    , m_snapshot(snapshot)
    , m_syncFolder(folder)
    , m_list(std::move(list))
{
}
