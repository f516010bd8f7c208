#ifndef VELLUMO_SYNC_FILEWATCHER_H
#define VELLUMO_SYNC_FILEWATCHER_H

#include "core/livesyncmap.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class FileSystemWatcher;

// Collects the local changes of one hotsync folder: it watches the folder's non-hidden directories and hands
// the directories that changed to its sync folder one delay after the first change of a burst, so a burst
// arrives as one map. The engine pauses it while it writes into the folder itself; what is recorded before
// and during a pause is delivered at the resume. When changes may have gone unseen (the kernel dropped events, or
// a directory could not be watched for lack of watches), every directory of the folder is reported instead.
class FileWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultDelay = 1000;

    explicit FileWatcher(const QString& rootPath, QObject* parent = nullptr);
    ~FileWatcher() override;

    FileSystemWatcher* createNewFileSystemWatcher();
    void setRootPath(const QString& path);
    QString getRootPath() const;

    void addPath(const QString& path, bool withChildren);
    void removePath(const QString& path, bool isFile, bool withChildren);
    void addChildren(const QString& dir);
    void removeChildren(const QString& dir, QStringList* directories, QStringList* files);
    void checkLists();

    bool pauseWatch();
    bool resumeWatch();
    bool isPaused();
    // Whether changes are recorded that have not been handed on yet (a burst waiting for its delay, or a pause).
    bool hasPendingChanges();
    void clearQueue();
    FileSystemWatcher* resetWatcher();
    void printWatchedDirectories();

    // Milliseconds from a change to the emission of its burst.
    void setDelay(int msec);
    int getDelay() const;
    QList<FileSystemWatcher*> getWatchers() const;
    bool isWatched(const QString& directory) const;

public slots:
    void ondirectoryChanged(const QString& path);
    void onfileChanged(const QString& path);
    void activateFolderChanges();
    void activateFileChanges();
    // Reports every directory of the folder at the next turn of the event loop; requests until then are one.
    void requestFullWalk(const QString& reason);

signals:
    void directoryChanged(LiveSyncMap folders);
    void fileChanged(LiveSyncMap files);

private:
    void checkListsLocked();
    void emitChanges(bool folders);
    void walkWholeFolder();

    QList<FileSystemWatcher*> m_watchers;
    QString m_rootPath;
    bool m_paused = false;
    LiveSyncMap m_changedFiles;
    LiveSyncMap m_changedFolders;
    QMutex m_mutex;
    int m_delay = DefaultDelay;
    // Directories no watcher could take; each leads to one walk until it is watched or let go.
    QSet<QString> m_refused;
    bool m_walkDue = false;
};

#endif // VELLUMO_SYNC_FILEWATCHER_H
