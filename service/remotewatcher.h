#ifndef VELLUMO_SERVICE_REMOTEWATCHER_H
#define VELLUMO_SERVICE_REMOTEWATCHER_H

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class CloudFileInfo;
class CloudFolder;
class VellumoUnthreaded;

// Sits between the notification ports of a web-service client and the sync engine: starts the port, drops
// repeats of an event that still waits, holds events while paused and hands them on in batches, one fileChanged
// and one folderChanged per burst. Lives on the thread of its client; no lock.
class RemoteWatcher : public QObject {
    Q_OBJECT
public:
    RemoteWatcher(
        VellumoUnthreaded* client, const QString& statePath, const QString& driveName, QObject* parent = nullptr);
    ~RemoteWatcher() override;

    void pauseWatch() { m_paused = true; }
    // Hands on what waited, files first; returns whether anything did.
    bool resumeWatch();
    bool isPaused() const { return m_paused; }
    // Stops the watcher for good (logout): the queues are dropped and the client no longer heard.
    void pauseHotsync();
    void clearQueue();
    bool isFileInList(CloudFileInfo* file) const;
    bool isFolderInList(CloudFolder* folder) const;
    // Drops what waits and has the client create a new port, outside the client's own retry allowance.
    void recreatePort();
    QString getStatePath() const { return m_statePath; }

public slots:
    void onRemoteFileChanged(CloudFileInfo* file);
    void onRemoteFolderChanged(CloudFolder* folder);
    void activateFileChanges();
    void activateFolderChanges();

signals:
    // The receiver owns the objects.
    void fileChanged(QList<CloudFileInfo*> info);
    void folderChanged(QList<CloudFolder*> folderinfo);

private:
    static QString fileIdentity(CloudFileInfo* file);
    static QString folderIdentity(CloudFolder* folder);
    // Whether an event with this action repeats one of the actions already waiting with the same identity.
    static bool repeats(const QStringList& waiting, const QString& action);
    void createPort();

    QPointer<VellumoUnthreaded> m_client;
    QString m_statePath;
    QString m_driveName;
    QList<CloudFileInfo*> m_fileQueue;
    QList<CloudFolder*> m_folderQueue;
    // Identity -> actions waiting in the queue, so the repeat test does not walk the whole queue per event.
    QHash<QString, QStringList> m_fileActions;
    QHash<QString, QStringList> m_folderActions;
    bool m_hotsyncStopped = false;
    bool m_paused = false;
};

#endif // VELLUMO_SERVICE_REMOTEWATCHER_H
