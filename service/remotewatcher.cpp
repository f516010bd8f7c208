/*
 * Turns the client's stream of remote changes into batches for one receiver. An event enters
 * through onRemoteFileChanged or onRemoteFolderChanged, which deletes it as a repeat or queues it
 * and, unless paused, schedules a zero-delay timer; the timer's slot empties the queue with one
 * emit. Beside each queue stands a hash of the actions waiting in it, and the two must be filled
 * and cleared together or the repeat test goes wrong. Events belong to the watcher until they are
 * emitted.
 */
#include "service/remotewatcher.h"

#include "core/clouddrive.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudprofile.h"
#include "service/vellumounthreaded.h"

#include <QDebug>
#include <QMetaMethod>
#include <QTimer>

namespace {

const QString addEntry = QStringLiteral("addEntry");
const QString replaceEntry = QStringLiteral("replaceEntry");

// Service texts hold no NUL (XML cannot carry one), so it separates the fields of a key unambiguously.
QString joinKey(std::initializer_list<QString> fields)
{
    QString key;
    for (const QString& f : fields) {
        key += f;
        // The NUL after each field keeps shifted fields apart: "ab","c" and "a","bc" would both
        // join to "abc" without it.
        key += QChar(0);
    }
    return key;
}

} // namespace

RemoteWatcher::RemoteWatcher(
    VellumoUnthreaded* client, const QString& statePath, const QString& driveName, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_statePath(statePath)
    , m_driveName(driveName)
{
    // Without a client the watcher stays inert: no port and no connections.
    if (!m_client)
        return;
    createPort();
    connect(m_client.data(), &VellumoUnthreaded::remoteFileChanged, this, &RemoteWatcher::onRemoteFileChanged);
    connect(m_client.data(), &VellumoUnthreaded::remoteFolderChanged, this, &RemoteWatcher::onRemoteFolderChanged);
}

RemoteWatcher::~RemoteWatcher()
{
    // The client may have been destroyed first, in which case the QPointer is null. Events still
    // queued have reached no receiver, so clearQueue deletes them.
    if (m_client)
        m_client->stopCreatePorts(true);
    clearQueue();
}

void RemoteWatcher::createPort()
{
    // The port covers two drives, the watched one and "lib", but only the watched drive's owner is
    // passed on. The ids are stored on the client before the ports are asked for.
    CloudProfile* profile = CloudProfile::getInstance();
    CloudDrive* drive = profile->getDriveByName(m_driveName);
    CloudDrive* library = profile->getDriveByName(QStringLiteral("lib"));
    // A port listening to a drive the account does not have would only fail; without both there is none.
    if (!drive || !library) {
        qWarning().noquote() << "RemoteWatcher: no port without the drives " + m_driveName + " and lib";
        return;
    }
    const QString driveId = drive->getId();
    const QString ownerId = drive->getOwnerId();
    const QString libraryId = library->getId();
    qDebug().noquote() << "Setup drivelistener, driveId: " + driveId;
    m_client->setDriveId(driveId);
    m_client->setUserId(ownerId);
    qDebug().noquote() << "Setup drivelistener, driveId: " + libraryId;
    m_client->setDriveLibId(libraryId);
    // The destructor passes true to this same call, so a client that served an earlier watcher
    // gets it set back before new ports are requested.
    m_client->stopCreatePorts(false);
    m_client->createPorts(driveId, libraryId, ownerId);
}

QString RemoteWatcher::fileIdentity(CloudFileInfo* file)
{
    // The action is left out of the key on purpose of the lookup: the hash maps one identity to
    // the list of its waiting actions, which repeats then compares.
    return joinKey({ file->getName(), file->getFolderId(), file->getId(), file->getFavoriteId() });
}

QString RemoteWatcher::folderIdentity(CloudFolder* folder)
{
    return joinKey({ folder->getName(), folder->getParentId(), folder->getId(),
        folder->isFavorite() ? QStringLiteral("1") : QStringLiteral("0") });
}

// A waiting addEntry swallows every later action except replaceEntry. With [addEntry] waiting, a
// second addEntry is a repeat but replaceEntry is queued; with [addEntry, replaceEntry], another
// replaceEntry is a repeat as well. The order matters: an addEntry arriving after some other
// action is kept.
bool RemoteWatcher::repeats(const QStringList& waiting, const QString& action)
{
    for (const QString& queued : waiting) {
        if (queued == action || (queued == addEntry && action != replaceEntry))
            return true;
    }
    return false;
}

bool RemoteWatcher::isFileInList(CloudFileInfo* file) const
{
    return repeats(m_fileActions.value(fileIdentity(file)), file->getAction());
}

bool RemoteWatcher::isFolderInList(CloudFolder* folder) const
{
    return repeats(m_folderActions.value(folderIdentity(folder)), folder->getAction());
}

void RemoteWatcher::onRemoteFileChanged(CloudFileInfo* file)
{
    if (!file)
        return;
    // The watcher owns every event it is given: one it does not queue is released here.
    if (m_hotsyncStopped || isFileInList(file)) {
        delete file;
        return;
    }
    if (!m_paused)
        qDebug().noquote() << "RemoteWatcher::onRemoteFileChanged: " + file->getAction() + " | " + file->getFolderId()
                + "|" + file->getName() + " | Favorite: " + (file->isFavorite() ? "true" : "false");
    m_fileQueue.append(file);
    m_fileActions[fileIdentity(file)].append(file->getAction());
    // Three events arriving before the first timer fires schedule three calls: the first hands on
    // all three events, the other two find the queue empty and return.
    if (!m_paused)
        QTimer::singleShot(0, this, &RemoteWatcher::activateFileChanges);
}

void RemoteWatcher::onRemoteFolderChanged(CloudFolder* folder)
{
    if (!folder)
        return;
    if (m_hotsyncStopped || isFolderInList(folder)) {
        delete folder;
        return;
    }
    if (!m_paused)
        qDebug().noquote() << "RemoteWatcher::onRemoteFolderChanged: " + folder->getAction() + " | "
                + folder->getParentId() + "|" + folder->getName()
                + " | Favorite: " + (folder->isFavorite() ? "true" : "false");
    m_folderQueue.append(folder);
    m_folderActions[folderIdentity(folder)].append(folder->getAction());
    if (!m_paused)
        QTimer::singleShot(0, this, &RemoteWatcher::activateFolderChanges);
}

void RemoteWatcher::activateFileChanges()
{
    // The pause is tested again because it may have begun after the timer was set; the events then
    // stay queued for resumeWatch.
    if (m_paused || m_fileQueue.isEmpty())
        return;
    // The queue is copied and cleared before the emit, so a slot that causes new events or calls
    // clearQueue cannot touch the batch it was given.
    const QList<CloudFileInfo*> batch = m_fileQueue;
    m_fileQueue.clear();
    m_fileActions.clear();
    emit fileChanged(batch);
    // With nobody connected there is no new owner, so the batch is deleted here.
    if (!isSignalConnected(QMetaMethod::fromSignal(&RemoteWatcher::fileChanged)))
        qDeleteAll(batch);
}

void RemoteWatcher::activateFolderChanges()
{
    if (m_paused || m_folderQueue.isEmpty())
        return;
    const QList<CloudFolder*> batch = m_folderQueue;
    m_folderQueue.clear();
    m_folderActions.clear();
    emit folderChanged(batch);
    if (!isSignalConnected(QMetaMethod::fromSignal(&RemoteWatcher::folderChanged)))
        qDeleteAll(batch);
}

bool RemoteWatcher::resumeWatch()
{
    if (!m_paused)
        return false;
    // The flag must drop first, or both activate calls would return without emitting.
    m_paused = false;
    // Read before the queues are emptied below; afterwards it would always be false.
    const bool waiting = !m_fileQueue.isEmpty() || !m_folderQueue.isEmpty();
    activateFileChanges();
    activateFolderChanges();
    return waiting;
}

void RemoteWatcher::pauseHotsync()
{
    if (m_hotsyncStopped)
        return;
    m_hotsyncStopped = true;
    // Timers already scheduled may still fire after this; they find empty queues and emit nothing.
    clearQueue();
    qDebug() << "RemoteWatcher: Pause Hotsync!";
    if (m_client) {
        disconnect(m_client.data(), &VellumoUnthreaded::remoteFileChanged, this, &RemoteWatcher::onRemoteFileChanged);
        disconnect(
            m_client.data(), &VellumoUnthreaded::remoteFolderChanged, this, &RemoteWatcher::onRemoteFolderChanged);
    }
}

void RemoteWatcher::clearQueue()
{
    qDeleteAll(m_fileQueue);
    m_fileQueue.clear();
    m_fileActions.clear();
    qDeleteAll(m_folderQueue);
    m_folderQueue.clear();
    m_folderActions.clear();
}

void RemoteWatcher::recreatePort()
{
    clearQueue();
    m_hotsyncStopped = false;
    m_paused = false;
    if (m_client)
        createPort();
}
