#ifndef VELLUMO_UI_SHARE_FILEDBREQUEST_H
#define VELLUMO_UI_SHARE_FILEDBREQUEST_H

#include <QString>
#include <QStringList>

class FileWatcher;
class Snapshot;
class SyncFolder;

// One queued job of the drop scanner: a folder or a list of files to plan, or a directory to take a snapshot
// of. The scanner creates it when the job is queued and deletes it once processed; nothing here is owned.
class FileDBRequest {
public:
    FileDBRequest(int type, const QString& path, const QString& name);
    FileDBRequest(int type, const QString& path, Snapshot* snapshot, FileWatcher* watcher);
    FileDBRequest(int type, Snapshot* snapshot, SyncFolder* folder);
    FileDBRequest(int type, Snapshot* snapshot, SyncFolder* folder, QStringList list);

    int getType() const { return m_type; }
    QString getPath() const { return m_path; }
    QString getName() const { return m_name; }
    Snapshot* getSnapshot() const { return m_snapshot; }
    SyncFolder* getSyncFolder() const { return m_syncFolder; }
    FileWatcher* getFileWatcher() const { return m_fileWatcher; }
    QStringList getList() const { return m_list; }

private:
    int m_type;
    QString m_path;
    QString m_name;
    Snapshot* m_snapshot = nullptr;
    SyncFolder* m_syncFolder = nullptr;
    FileWatcher* m_fileWatcher = nullptr;
    QStringList m_list;
};

#endif // VELLUMO_UI_SHARE_FILEDBREQUEST_H
