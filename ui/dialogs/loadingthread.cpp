/*
 * Runs queued jobs one at a time on a low-priority thread: caching folder listings, loading a user
 * file, deleting its backup and removing folder-id markers. The generate methods wrap their
 * arguments in a LoadingRequest and enqueue it, which wakes or starts the worker; run takes the
 * oldest job, work carries it out, and most results go back as signals emitted from the worker
 * thread. The queue, the abort flag and m_workerActive are shared between threads under the queue
 * mutex, which run lets go while a job is in hand.
 */
#include "ui/dialogs/loadingthread.h"

#include "core/cloudfoldercache.h"
#include "core/cloudselectfoldercache.h"
#include "core/utility.h"
#include "store/user.h"

#include <QDateTime>
#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QMutexLocker>

LoadingRequest::LoadingRequest(int type, QString path, const QDomElement& element, bool tavin, bool selectFolder)
    : m_element(element)
    , m_path(std::move(path))
    , m_loadFileInformation(true)
    , m_type(type)
    , m_tavin(tavin)
    , m_selectFolder(selectFolder)
{
}

LoadingRequest::LoadingRequest(int type, QString path, QFileSystemModel* model)
    : m_path(std::move(path))
    , m_loadFileInformation(true)
    , m_type(type)
    , m_model(model)
{
}

LoadingRequest::LoadingRequest(int type, User* user, QString path, bool loadFileInformation, bool abort)
    : m_path(std::move(path))
    , m_abort(abort)
    , m_loadFileInformation(loadFileInformation)
    , m_type(type)
    , m_user(user)
{
}

LoadingRequest::LoadingRequest(int type, const QString& path, const QString& folderName)
    : m_path(path)
    , m_loadFileInformation(true)
    , m_type(type)
    , m_folderName(folderName)
{
}

QDomElement LoadingRequest::getElement() const { return m_element; }

QByteArray LoadingRequest::getDomElement() const { return m_domElement; }

QString LoadingRequest::getPath() const { return m_path; }

QString LoadingRequest::getFolderName() const { return m_folderName; }

// Tells whether this one job was marked, apart from the thread's own abort flag; work and
// handleFolderXml look at both.
bool LoadingRequest::isAbort() const { return m_abort; }

void LoadingRequest::Abort() { m_abort = true; }

bool LoadingRequest::loadFileInformation() const { return m_loadFileInformation; }

int LoadingRequest::getType() const { return m_type; }

bool LoadingRequest::isTavin() const { return m_tavin; }

bool LoadingRequest::isSelectFolder() const { return m_selectFolder; }

QFileSystemModel* LoadingRequest::getModel() const { return m_model; }

User* LoadingRequest::getUser() const { return m_user; }

namespace {

LoadingThread::StopHook& stopHook()
{
    // A function-local static exists from its first use on, so an override made early in the
    // program still finds it.
    static LoadingThread::StopHook hook;
    return hook;
}

} // namespace

LoadingThread::StopOverride::StopOverride(StopHook hook)
    : HandlerOverride(stopHook(), std::move(hook))
{
}

LoadingThread::LoadingThread(QObject* parent)
    : QThread(parent)
{
}

LoadingThread::~LoadingThread()
{
    {
        // The lock ends with this block, before the hook and the wait: the worker needs the same
        // mutex to finish its job, so waiting with it held would never return. The job in hand has
        // already left the queue, so it is not deleted twice.
        QMutexLocker lock(&m_queueMutex);
        m_abort = true;
        qDeleteAll(m_requestQueue);
        m_requestQueue.clear();
        m_queueCondition.wakeOne();
    }
    if (stopHook())
        stopHook()();
    wait();
}

void LoadingThread::generateFolderXML(QString path, const QDomElement& element, bool tavin, bool selectFolder)
{
    enqueue(new LoadingRequest(LoadingRequest::FolderXml, std::move(path), element, tavin, selectFolder), true);
}

void LoadingThread::generateUserXML(int type, User* user, QString path, bool loadFileInformation, bool unused)
{
    // The user pointer is kept as it is and used later on the worker thread, so the user has to
    // outlive the job.
    Q_UNUSED(unused)
    enqueue(new LoadingRequest(type, user, std::move(path), loadFileInformation, false), false);
}

void LoadingThread::generateRemoveFolderIds(const QString& folderPath, const QString& folderName)
{
    enqueue(new LoadingRequest(LoadingRequest::RemoveFolderIds, folderPath, folderName), true);
}

void LoadingThread::enqueue(LoadingRequest* request, bool clearAbort)
{
    QMutexLocker lock(&m_queueMutex);
    if (clearAbort)
        m_abort = false;
    // New jobs go in front and run takes from the back: A, then B, gives the list B, A, and A is
    // done first.
    m_requestQueue.prepend(request);
    wakeOrStart();
}

void LoadingThread::setAbort(bool abort)
{
    // The job in hand is no longer in the queue, so it stays unmarked and learns of the abort
    // through the thread's flag. A sleeping worker is not woken here; it sees the flag when next
    // woken.
    QMutexLocker lock(&m_queueMutex);
    m_abort = abort;
    if (abort) {
        for (LoadingRequest* request : qAsConst(m_requestQueue))
            request->Abort();
    }
}

void LoadingThread::setAppFolderAbsPath(const QString& path) { m_appFolderAbsPath = path; }

// Called with the queue mutex held, so a worker about to wait cannot miss the wake-up.
void LoadingThread::wakeOrStart()
{
    if (m_workerActive) {
        m_queueCondition.wakeOne();
        return;
    }
    // A worker that has decided to end touches nothing but its own return; let it finish before starting anew.
    wait();
    // Set before start, not in run, so a second job queued before run begins does not start the
    // thread again. Its wake-up cannot be lost, since run looks at the queue before it waits.
    m_workerActive = true;
    start(QThread::LowPriority);
}

bool LoadingThread::threadAborted()
{
    // The mutex is not recursive: calling this with the queue mutex held would deadlock.
    QMutexLocker lock(&m_queueMutex);
    return m_abort;
}

void LoadingThread::run()
{
    QMutexLocker lock(&m_queueMutex);
    forever
    {
        if (m_abort)
            break;
        LoadingRequest* request = m_requestQueue.isEmpty() ? nullptr : m_requestQueue.takeLast();
        bool goOn = true;
        if (request) {
            // Unlocked for the job's length, so that others can queue jobs meanwhile and
            // threadAborted can take the mutex from inside work.
            lock.unlock();
            goOn = work(request);
            lock.relock();
            m_requestQueue.removeAll(request);
            delete request;
        }
        if (!goOn)
            break;
        while (m_requestQueue.isEmpty() && !m_abort)
            m_queueCondition.wait(&m_queueMutex);
    }
    // Cleared in the same locked stretch as the decision to end, so enqueue sees either a worker
    // that will look at the queue again or none.
    m_workerActive = false;
}

bool LoadingThread::work(LoadingRequest* request)
{
    switch (request->getType()) {
    case LoadingRequest::FolderXml: {
        QMutexLocker work(&m_workMutex);
        CloudFolder* folder
            = handleFolderXml(request->getPath(), request->getElement(), request->isSelectFolder(), request);
        // An abort during the job leaves it unmarked and silences its signal. A job marked while
        // queued and run after the flag was cleared still reports, with a null folder, so
        // receivers have to expect one.
        if (!threadAborted() || request->isAbort())
            emit xmlLoaded(folder, request->isTavin(), request->isSelectFolder());
        return true;
    }
    case LoadingRequest::UserXml: {
        QMutexLocker work(&m_workMutex);
        loadUser(request);
        if (!threadAborted() || request->isAbort())
            emit userLoaded(0);
        return true;
    }
    case LoadingRequest::RemoveUserBackup: {
        QMutexLocker work(&m_workMutex);
        const QString backup = backupPath(request->getPath());
        if (QFile::exists(backup))
            QFile::remove(backup);
        // The backup is already gone at this point; the mark just ends the worker and holds back
        // userSaved.
        if (request->isAbort())
            return false;
        if (!threadAborted())
            emit userSaved();
        return true;
    }
    case LoadingRequest::RemoveFolderIds: {
        const QString stamp = QStringLiteral(" Time: ");
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss zzz");
        qDebug().noquote() << QStringLiteral("Removing all folderIds, started->") + request->getPath() + stamp
                + QDateTime::currentDateTime().toString(format);
        Utility::removeLocalFolderIds(request->getPath(), request->getFolderName(), true);
        qDebug().noquote() << QStringLiteral("Removing all folderIds, completed->") + request->getPath() + stamp
                + QDateTime::currentDateTime().toString(format);
        return true;
    }
    default:
        return true;
    }
}

CloudFolder* LoadingThread::handleFolderXml(
    QString path, const QDomElement& element, bool selectFolder, LoadingRequest* request)
{
    // The request may be null for a direct call; then the thread's flag alone decides.
    if (threadAborted() || (request && request->isAbort()))
        return nullptr;
    if (selectFolder)
        return CloudSelectFolderCache::getInstance()->cacheFolders(path, element);
    return CloudFolderCache::getInstance()->cacheFolders(path, element);
}

QString LoadingThread::backupPath(const QString& path)
{
    // "user.xml" becomes "user_backup.xml". The path has to hold ".xml": without it the result is
    // the path itself, and a backup removal would delete that very file.
    QString backup = path;
    backup.replace(QStringLiteral(".xml"), QStringLiteral("_backup.xml"));
    return backup;
}

QString LoadingThread::readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        emit userLoaded(-1);
        return QString();
    }
    QByteArray bytes = file.readAll();
    // Text ends at the first zero byte: "ab", a zero and "c" gives "ab". An empty result therefore
    // means an unopened file, an empty one or one that starts with a zero.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

void LoadingThread::loadUser(LoadingRequest* request)
{
    QString text = readText(request->getPath());
    // The backup is tried just when the file information is wanted too, and only for a main file
    // without text; a text that is not valid XML does not lead to it.
    if (text.isEmpty() && request->loadFileInformation())
        text = readText(backupPath(request->getPath()));
    QDomDocument document;
    document.setContent(text);
    if (request->getUser())
        request->getUser()->fromXML(document, request->loadFileInformation());
}
