#include "ui/dialogs/loadingthread.h"

#include "core/utility.h"

#include <QDateTime>
#include <QDebug>
#include <QMutexLocker>

LoadingRequest::LoadingRequest(int type, const QString& path, const QString& folderName)
    : m_path(path)
    , m_folderName(folderName)
    , m_type(type)
{
}

int LoadingRequest::getType() const { return m_type; }

QString LoadingRequest::getPath() const { return m_path; }

QString LoadingRequest::getFolderName() const { return m_folderName; }

bool LoadingRequest::isAbort() const { return m_abort; }

void LoadingRequest::Abort() { m_abort = true; }

LoadingThread::LoadingThread(QObject* parent)
    : QThread(parent)
{
}

LoadingThread::~LoadingThread()
{
    {
        QMutexLocker lock(&m_queueMutex);
        m_abort = true;
        qDeleteAll(m_requestQueue);
        m_requestQueue.clear();
        m_queueCondition.wakeOne();
    }
    wait();
}

void LoadingThread::generateRemoveFolderIds(const QString& folderPath, const QString& folderName)
{
    QMutexLocker lock(&m_queueMutex);
    m_abort = false;
    m_requestQueue.prepend(new LoadingRequest(LoadingRequest::RemoveFolderIds, folderPath, folderName));
    wakeOrStart();
}

void LoadingThread::setAbort(bool abort)
{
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
    if (isRunning())
        m_queueCondition.wakeOne();
    else
        start(QThread::LowPriority);
}

void LoadingThread::run()
{
    forever
    {
        LoadingRequest* request = nullptr;
        {
            QMutexLocker lock(&m_queueMutex);
            if (m_abort)
                return;
            if (!m_requestQueue.isEmpty())
                request = m_requestQueue.takeLast();
        }
        if (request) {
            work(request);
            delete request;
        }
        QMutexLocker lock(&m_queueMutex);
        while (m_requestQueue.isEmpty() && !m_abort)
            m_queueCondition.wait(&m_queueMutex);
        if (m_abort)
            return;
    }
}

void LoadingThread::work(LoadingRequest* request)
{
    if (request->getType() != LoadingRequest::RemoveFolderIds)
        return;
    const QString stamp = QStringLiteral(" Time: ");
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss zzz");
    qDebug().noquote() << QStringLiteral("Removing all folderIds, started->") + request->getPath() + stamp
            + QDateTime::currentDateTime().toString(format);
    Utility::removeLocalFolderIds(request->getPath(), request->getFolderName(), true);
    qDebug().noquote() << QStringLiteral("Removing all folderIds, completed->") + request->getPath() + stamp
            + QDateTime::currentDateTime().toString(format);
}
