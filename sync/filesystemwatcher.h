#ifndef VELLUMO_SYNC_FILESYSTEMWATCHER_H
#define VELLUMO_SYNC_FILESYSTEMWATCHER_H

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

class FileSystemWatcherPrivate;

// Watches paths through one inotify descriptor, with a use count per path, a per-path choice of what counts as
// a change, and a bound on how many paths it takes: half of the process's open-file limit, which it raises
// first, and half of the user's inotify watches, so that watching never starves the rest of the process of file
// handles nor other programs of watches. A watched directory reports every change of its entries, contents
// written in place included; a file being written is reported once, when its writer closes it or has left it
// alone for the settle time, so that nobody reads it half written.
class FileSystemWatcher : public QObject {
    Q_OBJECT
public:
    enum WatchMode {
        ModifiedTimeMode = 0, // only a changed modification time is a change
        EveryChangeMode = 1, // every platform report is a change
    };
    Q_ENUM(WatchMode)

    explicit FileSystemWatcher(QObject* parent = nullptr);
    FileSystemWatcher(int id, QObject* parent = nullptr);
    ~FileSystemWatcher() override;

    // Each returns false when the watcher is full or the platform refused a path; the paths taken stay taken.
    bool addFile(const QString& path, WatchMode mode);
    bool addFiles(const QStringList& paths, WatchMode mode);
    bool addDirectory(const QString& path, WatchMode mode);
    bool addDirectories(const QStringList& paths, WatchMode mode);

    // Each returns the paths this watcher did not watch, for the caller's next watcher.
    QStringList removeFile(const QString& path);
    QStringList removeFiles(const QStringList& paths);
    QStringList removeDirectory(const QString& path);
    QStringList removeDirectories(const QStringList& paths);

    bool watchesFile(const QString& path) const;
    bool watchesDirectory(const QString& path) const;
    QStringList files() const;
    QStringList directories() const;

    // How many paths this watcher takes at most: half of the open-file limit in force when it was made.
    int getCapacity() const;
    int getUseCount(const QString& path, bool isDirectory) const;

    // Milliseconds a file written without a close must stay untouched before it counts as changed.
    void setSettleTime(int msec);
    int getSettleTime() const;
    // How long a file that is written without pause holds its report back at most, so that a log that is never
    // closed still syncs and does not hold its directory's other changes for good.
    static constexpr int MaxHoldTime = 60000;

signals:
    void fileChanged(QString path);
    void directoryChanged(QString path);
    // The kernel dropped events: anything below the watched paths may have changed unseen.
    void eventsLost();

private slots:
    void slotFileChanged(const QString& path);
    void slotDirectoryChanged(const QString& path);
    void readEvents();
    void settleWriters();

private:
    void init();
    void handleEvent(int wd, uint32_t mask, const QString& name);
    void noteWriter(const QString& file, const QString& owner, bool ownerIsDirectory);
    void finishWriter(const QString& file);
    void report(const QString& owner, bool ownerIsDirectory);
    bool hasWriters(const QString& owner) const;
    void armSettleTimer();
    bool addPaths(const QStringList& paths, WatchMode mode, bool directories);
    QStringList removePaths(const QStringList& paths, bool directories);

    FileSystemWatcherPrivate* m_d;
};

#endif // VELLUMO_SYNC_FILESYSTEMWATCHER_H
