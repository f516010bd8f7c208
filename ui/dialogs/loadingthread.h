#ifndef VELLUMO_UI_DIALOGS_LOADINGTHREAD_H
#define VELLUMO_UI_DIALOGS_LOADINGTHREAD_H

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

// One queued job of the loader thread. The folder path and the folder name travel as two fields, so a path or
// name holding "|" still names exactly that folder.
class LoadingRequest {
public:
    enum Type { RemoveFolderIds = 5 };

    LoadingRequest(int type, const QString& path, const QString& folderName);

    int getType() const;
    QString getPath() const;
    QString getFolderName() const;
    bool isAbort() const;
    void Abort();

private:
    QString m_path;
    QString m_folderName;
    bool m_abort = false;
    int m_type = 0;
};

// A worker thread with a first-in, first-out job queue. It starts on its first job and sleeps between jobs; its
// jobs touch only the disk, so it can be handed work from any thread and returns at once.
class LoadingThread : public QThread {
    Q_OBJECT

public:
    explicit LoadingThread(QObject* parent = nullptr);
    ~LoadingThread() override;

    // Queues the removal of the folder-id marker files of the sync folder folderName under folderPath (and
    // below it).
    void generateRemoveFolderIds(const QString& folderPath, const QString& folderName);
    // True lets the worker end after the job in hand; queued jobs stay, marked aborted, until the next job is
    // queued.
    void setAbort(bool abort);
    void setAppFolderAbsPath(const QString& path);

signals:
    // Declared for the main window's wiring; nothing emits it.
    void setupComplete(bool);

protected:
    void run() override;

private:
    void wakeOrStart();
    void work(LoadingRequest* request);

    QList<LoadingRequest*> m_requestQueue; // newest first
    QMutex m_queueMutex;
    QWaitCondition m_queueCondition;
    bool m_abort = false;
    QString m_appFolderAbsPath;
};

#endif // VELLUMO_UI_DIALOGS_LOADINGTHREAD_H
