/*
 * Runs a real SyncController on a thread of its own and records its signals as text on the test's
 * thread. Calls go over through onSyncThread(), which blocks until they have run; signals come
 * back queued, so a line appears only once the test's thread has processed events, as waitIdle()
 * and flush() do. The sync thread is made on first use and shared by all fixtures of the program.
 * Teardown cuts the recorder first, then stops and frees the controller, the user and the folders
 * on the sync thread, and drops the service last.
 */
#include "tests/common/controllerfixture.h"

#include "core/clouddrive.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "devservice/devxml.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "sync/syncfoldermanager.h"
#include "tests/common/testsupport.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Called when a queued signal is delivered, so it gives the folder's name at that moment, not at
// the emission; the folder has to be alive until then.
QString nameOf(SyncFolder* folder) { return folder ? folder->getName() : QStringLiteral("<null>"); }

}

// Each connection is queued with the recorder as receiver, so the lines are appended on the
// recorder's thread and need no lock.
ControllerRecorder::ControllerRecorder(SyncController* c, bool withUpdates)
{
    auto add = [this](const QString& line) { lines << line; };
    keep(c, &SyncController::syncFinished, [add] { add(QStringLiteral("syncFinished()")); });
    keep(c, &SyncController::connectionDown, [add] { add(QStringLiteral("connectionDown()")); });
    keep(c, &SyncController::authenticateError, [add] { add(QStringLiteral("authenticateError()")); });
    keep(c, &SyncController::logoutComplete, [add] { add(QStringLiteral("logoutComplete()")); });
    keep(c, &SyncController::driveNotFound, [add](SyncFolder* f) { add("driveNotFound(" + nameOf(f) + ")"); });
    keep(c, &SyncController::driveIsFull, [add](CloudDrive*, SyncFolder* f) { add("driveIsFull(" + nameOf(f) + ")"); });
    keep(c, &SyncController::driveIsWriteLocked,
        [add](CloudDrive*, SyncFolder* f) { add("driveIsWriteLocked(" + nameOf(f) + ")"); });
    keep(c, &SyncController::driveIsNotFull, [add](CloudDrive*) { add("driveIsNotFull()"); });
    // Only the last line of the text is kept: "a\nb" is recorded as "failedUploads(b)".
    keep(c, &SyncController::failedUploads,
        [add](const QString&, const QString& text) { add("failedUploads(" + text.section('\n', -1) + ")"); });
    keep(c, &SyncController::favoriteAuthenticationFailure, [add](const QString& id, const QString& why) {
        add("favoriteAuthenticationFailure(" + id + ", " + why + ")");
    });
    keep(c, &SyncController::favoriteNotFound, [add](const QString& id) { add("favoriteNotFound(" + id + ")"); });
    keep(c, &SyncController::remoteFolderNotFound,
        [add](SyncFolder* f) { add("remoteFolderNotFound(" + nameOf(f) + ")"); });
    keep(c, &SyncController::folderRemovedSuccess,
        [add](const QString& path, const QString& id) { add("folderRemovedSuccess(" + path + ", " + id + ")"); });
    keep(c, &SyncController::updateSpaceLeftProgress, [add] { add("updateSpaceLeftProgress()"); });
    keep(c, &SyncController::migratingToDatabase,
        [add](bool on) { add(QStringLiteral("migratingToDatabase(%1)").arg(on ? "true" : "false")); });
    keep(c, &SyncController::loadUserInformationComplete, [add](bool noDevice) {
        add(QStringLiteral("loadUserInformationComplete(%1)").arg(noDevice ? "true" : "false"));
    });
    // The path is cut to its file name, "/x/y/a.txt" to "a.txt", which keeps the temporary
    // directory out of the expected lines.
    keep(c, &SyncController::sendNewContentInSfNotification,
        [add](const QString&, const QString&, const QString& file, const QString& action, bool scheduled, bool) {
            add("sfNotification(" + QFileInfo(file).fileName() + ", " + action + ", " + (scheduled ? "true" : "false")
                + ")");
        });
    if (withUpdates) {
        keep(c, &SyncController::updateFolder, [add](SyncFolder* f) { add("updateFolder(" + nameOf(f) + ")"); });
    }
}

ControllerRecorder::~ControllerRecorder()
{
    // The controller emits on the sync thread. Qt 5 loses a reference to a lambda whose connection the receiver's
    // own destructor cuts while an emission is being queued (the lambda then leaks); cutting each connection by its
    // handle first is safe at any moment.
    for (const QMetaObject::Connection& connection : qAsConst(m_connections))
        disconnect(connection);
}

namespace {

struct SyncThread {
    QThread* thread = nullptr;
    QObject* context = nullptr; // lives on the thread, to run calls there
};

// The static is initialised once, by the first caller. Neither the thread nor the context is
// deleted here, so both serve every later fixture.
SyncThread& syncThreadData()
{
    static SyncThread data = [] {
        SyncThread d;
        d.thread = new QThread();
        d.thread->setObjectName(QStringLiteral("sync"));
        d.thread->start();
        d.context = new QObject();
        // An object can only be pushed away by the thread it lives on, so the move happens here,
        // right after it is made.
        d.context->moveToThread(d.thread);
        return d;
    }();
    return data;
}

}

QThread* ControllerFixture::syncThread() { return syncThreadData().thread; }

// Must not be called on the sync thread: the wait below would block the very loop that has to run
// the release.
void ControllerFixture::releaseOnSyncThread(const std::function<void()>& release)
{
    // The controller lets events in while it works (a hotsync pass does), and a call posted to the thread runs
    // there too. The thread's own loop says when it is about to wait; a nested pass never does.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(syncThread());
    // Shared with the lambda, because the sync thread may still be inside it, or enter it once
    // more, when this function returns. The release itself is held by reference, which is enough:
    // it is used only before the semaphore is released.
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    const auto done = std::make_shared<QSemaphore>();
    // A direct connection runs the lambda on the emitting thread, here the sync thread, just
    // before it would go to sleep.
    const QMetaObject::Connection connection = QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
        [ran, done, &release] {
            // The signal can come again before the disconnect below takes effect; the exchange
            // lets only the first one run the release.
            if (ran->exchange(true))
                return;
            release();
            done->release();
        },
        Qt::DirectConnection);
    // Wakes the thread should it be waiting already.
    QMetaObject::invokeMethod(syncThreadData().context, [] {}, Qt::QueuedConnection);
    done->acquire();
    QObject::disconnect(connection);
}

ControllerFixture::ControllerFixture()
    : m_service(std::make_unique<ServiceFixture>())
{
}

ControllerFixture::~ControllerFixture()
{
    // Goes first, so that nothing the teardown emits is recorded.
    m_recorder.reset();
    // Folders a logout released are gone after this; the others are freed on the sync thread, where the local
    // watchers of hotsync folders live: the user's with the user, then those a test took back or never listed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A QPointer turns null when its folder is deleted, so folders that are already gone make the
    // later delete do nothing.
    QList<QPointer<SyncFolder>> folders = m_folders;
    SyncController* c = m_controller;
    m_controller = nullptr;
    // Taken out of its unique_ptr because the controller was built with this pointer: the user has
    // to outlive it and is then deleted on the sync thread.
    User* user = m_user.release();
    const auto release = [c, user, folders] {
        if (c) {
            c->onStop(true, true);
            delete c;
        }
        // sendPostedEvents() serves only the calling thread's objects, so deletions pending on the
        // sync thread need this call of their own, before the user and the folders go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete user;
        for (const QPointer<SyncFolder>& folder : folders)
            delete folder.data();
    };
    // Without a controller, as after a failed start(), the release simply runs here.
    if (c)
        releaseOnSyncThread(release);
    else
        release();
    m_service.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Builds a login response from the drives the service's model has now and lets the profile parse
// it, without sending a request. The profile is one object for the whole program, hence the
// clear() before it is filled again.
void ControllerFixture::reloadProfile()
{
    QString drives;
    for (const DevModel::Drive& d : service().model().drives(m_service->userId()))
        drives += DevXml::drive(d);
    QByteArray body = (QStringLiteral("<response><pmd:loginResponse><userid>") + m_service->userId()
        + QStringLiteral("</userid><drives>") + drives + QStringLiteral("</drives></pmd:loginResponse></response>"))
                          .toUtf8();
    CloudProfile::getInstance()->clear();
    CloudProfile::getInstance()->parseLoginResponse(&body);
}

// Returns false before a controller or a recorder exists, so controller() is null after a failure
// and recorder() must not be used; the destructor copes with both.
bool ControllerFixture::start(int listingRetryDelay)
{
    if (!m_dir.isValid() || !m_service->start())
        return false;
    if (!testsupport::resetDatabase({ m_service->userId().toInt() }))
        return false;
    reloadProfile();
    m_user = std::make_unique<User>();
    m_user->setUserId(m_service->userId());
    m_user->setUsername(ServiceFixture::userName);
    m_controller = new SyncController(m_user.get(), &m_model);
    m_controller->setListingRetryDelay(listingRetryDelay);
    // Moved before onSetup() runs, so that what the setup creates belongs to the sync thread.
    m_controller->moveToThread(syncThread());
    // Connected before the setup, so signals emitted during it are recorded too.
    m_recorder = std::make_unique<ControllerRecorder>(m_controller, false);
    onSyncThread([this] { m_controller->onSetup(); });
    m_controller->setVellumoInfo(service().baseUrl().toString(), QStringLiteral("Vellumo Sync 1.11.9 MAC"),
        m_dir.path(), ServiceFixture::userName, m_service->ha1(), rootId());
    m_controller->setUploadSpeedLimit(0, true, false);
    onSyncThread([this] {
        m_controller->getClient()->setUserId(m_service->userId());
        m_controller->onSetupSync();
    });
    return true;
}

SyncFolder* ControllerFixture::addFolder(
    const QString& name, SyncFolder::FolderMethod method, SyncFolder::FolderMode mode, const QString& cloudPath)
{
    const QString local = m_dir.path() + QLatin1Char('/') + name;
    QDir().mkpath(local);
    QString cloudId;
    if (cloudPath.isEmpty())
        cloudId = model().createFolder(rootId(), name);
    auto* folder = new SyncFolder(local, cloudPath.isEmpty() ? QStringLiteral("quilm://") + name : cloudPath);
    folder->setName(name);
    folder->setFolderMethod(method);
    folder->setFolderMode(mode);
    folder->setInactivated(false);
    if (!cloudId.isEmpty()) {
        // The id goes to the snapshot, its root entry and the local id file alike, so the three
        // agree on the cloud folder they belong to.
        folder->getSnapshot()->setFolderId(cloudId);
        folder->getSnapshot()->getRoot()->setVellumoFolderId(cloudId);
        folder->getSnapshot()->getRoot()->setState(SnapshotEntry::Finished);
        Utility::createLocalFolderIdFile(local, cloudId, name);
    }
    SyncFolderManager::addSyncFolder(folder);
    // The root entry is written only after addSyncFolder() has taken the folder in, and only when
    // there is an id to record.
    if (!cloudId.isEmpty())
        SnapshotEntryManager::updateSnapshotEntry(folder->getSnapshot()->getRoot(), cloudId);
    m_user->addFolderAtPos(folder, m_user->getFolderCount());
    // Remembered apart from the user's list, so a folder that a test takes out of that list is
    // still freed at the end.
    m_folders << folder;
    return folder;
}

// Waits until the call has run, so it may capture locals by reference. Calling it on the sync
// thread itself would deadlock.
void ControllerFixture::onSyncThread(const std::function<void()>& call)
{
    QMetaObject::invokeMethod(syncThreadData().context, call, Qt::BlockingQueuedConnection);
}

bool ControllerFixture::waitIdle(int timeoutMs)
{
    // The state is read on the sync thread, where the controller works. IDLE alone is not enough:
    // a pending restart, a queued or active folder or an open request means that more is to come.
    // Between polls qWaitFor() processes this thread's events, so recorded lines keep arriving.
    const bool idle = QTest::qWaitFor(
        [this] {
            bool now = false;
            onSyncThread([&] {
                now = m_controller->getState() == SyncController::IDLE && !m_controller->isRestarting()
                    && m_controller->getFolderQueue().isEmpty() && m_controller->getActiveFolders().isEmpty()
                    && m_controller->getActiveRequests()->isEmpty();
            });
            return now;
        },
        timeoutMs);
    // What the controller emitted before it went idle is queued to us; take it in.
    QCoreApplication::processEvents();
    return idle;
}

void ControllerFixture::flush()
{
    // The first empty call returns after everything posted before it has run; the second also
    // covers what those calls posted to the sync thread in turn. What they sent back is then
    // processed here.
    onSyncThread([] {});
    onSyncThread([] {});
    QCoreApplication::processEvents();
}

bool ControllerFixture::setUpProgram(const QTemporaryDir& home)
{
    if (!testsupport::isolateHome(home))
        return false;
    // A fixed id, so the device is the same one in each run.
    Utility::xClientId = QStringLiteral("{2c6ee36c-4b8e-4bc0-9a8e-5d1d0d3f5a11}");
    qInstallMessageHandler(testsupport::collectMessages);
    return true;
}
