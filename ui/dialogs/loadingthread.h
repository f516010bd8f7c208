#ifndef VELLUMO_UI_DIALOGS_LOADINGTHREAD_H
#define VELLUMO_UI_DIALOGS_LOADINGTHREAD_H

#include "ui/views/handleroverride.h"

#include <QByteArray>
#include <QDomElement>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <functional>

class CloudFolder;
class QFileSystemModel;
class User;

// One queued job of the loader thread. A marker removal carries the folder path and the folder name as two
// fields, so a path or name holding "|" still names exactly that folder.
class LoadingRequest {
public:
    enum Type { FolderXml = 0, UserXml = 2, RemoveUserBackup = 3, RemoveFolderIds = 5 };

    LoadingRequest(int type, QString path, const QDomElement& element, bool tavin, bool selectFolder);
    LoadingRequest(int type, QString path, QFileSystemModel* model);
    LoadingRequest(int type, User* user, QString path, bool loadFileInformation, bool abort);
    // A marker removal for the sync folder folderName under path.
    LoadingRequest(int type, const QString& path, const QString& folderName);

    QDomElement getElement() const;
    QByteArray getDomElement() const;
    QString getPath() const;
    QString getFolderName() const;
    bool isAbort() const;
    void Abort();
    bool loadFileInformation() const;
    int getType() const;
    bool isTavin() const;
    bool isSelectFolder() const;
    QFileSystemModel* getModel() const;
    User* getUser() const;

private:
    QDomElement m_element;
    QByteArray m_domElement;
    QString m_path;
    bool m_abort = false;
    bool m_loadFileInformation = false;
    int m_type = 0;
    bool m_tavin = false;
    bool m_selectFolder = false;
    QFileSystemModel* m_model = nullptr;
    User* m_user = nullptr;
    QString m_folderName;
};

// A worker thread with a first-in, first-out job queue. It starts on its first job and sleeps between jobs. Jobs
// may be queued from any thread; the worker touches no widget, and the marker removal never follows a link.
class LoadingThread : public QThread {
    Q_OBJECT

public:
    explicit LoadingThread(QObject* parent = nullptr);
    ~LoadingThread() override;

    // Caches a folder listing of the drive path: in the folder picker's cache when selectFolder is set.
    void generateFolderXML(QString path, const QDomElement& element, bool tavin, bool selectFolder);
    // Type 2 loads the user file at path into user; type 3 deletes the file's backup. Leaves the abort flag be.
    void generateUserXML(int type, User* user, QString path, bool loadFileInformation, bool unused);
    // Queues the removal of the folder-id marker files of the sync folder folderName under folderPath (and
    // below it).
    void generateRemoveFolderIds(const QString& folderPath, const QString& folderName);
    // True lets the worker end after the job in hand; queued jobs stay, marked aborted, until the next folder
    // job is queued.
    void setAbort(bool abort);
    void setAppFolderAbsPath(const QString& path);
    CloudFolder* handleFolderXml(QString path, const QDomElement& element, bool selectFolder, LoadingRequest* request);

    // The backup of a user file: every ".xml" becomes "_backup.xml".
    static QString backupPath(const QString& path);

    // The test seam. While a StopOverride lives, the destructor calls its hook once it has told the worker to end
    // and dropped the queued jobs, before it waits for the worker: a test can let a held job go at exactly that
    // point.
    using StopHook = std::function<void()>;
    class StopOverride : public HandlerOverride<StopHook> {
    public:
        explicit StopOverride(StopHook hook);
    };

signals:
    // Declared for the main window's wiring; nothing emits it.
    void setupComplete(bool);
    void xmlLoaded(CloudFolder* folder, bool tavin, bool selectFolder);
    void dirModelLoaded(QFileSystemModel* model, QString path);
    void userLoaded(int);
    void userSaved();

protected:
    void run() override;

private:
    void enqueue(LoadingRequest* request, bool clearAbort);
    void wakeOrStart();
    bool threadAborted();
    // False when the worker is to end after this job.
    bool work(LoadingRequest* request);
    void loadUser(LoadingRequest* request);
    QString readText(const QString& path);

    QList<LoadingRequest*> m_requestQueue; // newest first
    QMutex m_queueMutex;
    QMutex m_workMutex;
    QWaitCondition m_queueCondition;
    bool m_abort = false;
    // Whether run is under way, kept under the queue mutex: isRunning() stays true for a moment after run has
    // decided to end, and a job queued then would wait for a wake-up nobody hears.
    bool m_workerActive = false;
    QString m_appFolderAbsPath;
};

#endif // VELLUMO_UI_DIALOGS_LOADINGTHREAD_H
