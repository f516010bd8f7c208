#include "core/cloudfolder.h"
#include "core/livesyncmap.h"
#include "service/remotewatcher.h"
#include "store/snapshot.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "sync/syncrequestqueue.h"
#include "tests/common/enginefixture.h"
#include "tests/common/engineshell.h"
#include "tests/common/testsupport.h"
#include "transfer/syncrequest.h"

#include <QDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

namespace {

const QStringList directories { "d1", "d2", "d3", "d4", "d5", "d6" };

// Whether the tree still has every line of before.
QStringList missingFrom(const QStringList& tree, const QStringList& before)
{
    QStringList missing;
    for (const QString& line : before) {
        if (!tree.contains(line))
            missing << line;
    }
    return missing;
}

} // namespace

// What the user does while the engine is inside one of its passes through the event loop: a logout, the folder
// removed in the window, its cloud folder removed on the web (the port message), its local folder deleted. The
// engine runs as the program runs it (controller and watcher on the sync thread, the watcher's reports relayed
// through this thread as the window's folder model relays them); the action reaches the controller the way the
// program delivers it, posted just as the chosen pass begins, after the row's delay, so that this pass takes it in.
// Nothing the pass frees may be read afterwards (the sanitizer tells), and the service keeps what it had.
class TestEnginePasses : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<ServiceFixture> m_peer;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<EngineFixture> m_e;
    std::unique_ptr<EngineShell> m_shell;
    std::unique_ptr<QObject> m_relay;
    SyncFolder* m_folder = nullptr;

    // Each row runs this often with a new engine; VELLUMO_PASS_REPEATS runs it more.
    static int repeats()
    {
        const int asked = qEnvironmentVariableIntValue("VELLUMO_PASS_REPEATS");
        return asked > 0 ? asked : 2;
    }

    SyncController* c() { return m_shell->controller(); }

    // A hotsync folder in step with the service, one file in each of six directories, its port listening.
    void setUpEngine(SyncFolder::FolderMethod method = SyncFolder::HotsyncMethod)
    {
        m_peer = std::make_unique<ServiceFixture>();
        QVERIFY(m_peer->start());
        m_dir = std::make_unique<QTemporaryDir>();
        m_e = std::make_unique<EngineFixture>(*m_peer, m_dir->path());
        QVERIFY(m_e->start());
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        for (const QString& dir : directories)
            QVERIFY(m_e->localWrite(dir + "/seed.txt", "seed " + dir.toUtf8(), old));
        QVERIFY(m_e->localWrite("d1/sub/deep.txt", "deep", old));
        m_shell = std::make_unique<EngineShell>(EngineShell::peerOf(*m_peer), m_dir->path());
        QVERIFY2(m_shell->start(), qPrintable(m_shell->failure()));
        m_folder = m_shell->addFolder(QStringLiteral("Sync"), m_e->localRoot(), m_e->cloudPath(), m_e->cloudRootId(),
            method, SyncFolder::BidirectionalMode);
        QVERIFY(m_folder);
        // The window's folder model hands the watcher's reports on from the GUI thread.
        m_relay = std::make_unique<QObject>();
        SyncController* controller = c();
        QObject::disconnect(m_folder, &SyncFolder::directoryChanged, controller, &SyncController::onLocalFolderChange);
        QObject::disconnect(m_folder, &SyncFolder::fileChanged, controller, &SyncController::onLocalFileChange);
        connect(m_folder, &SyncFolder::directoryChanged, m_relay.get(), [controller](QString path, LiveSyncMap map) {
            QMetaObject::invokeMethod(
                controller, [=] { controller->onLocalFolderChange(path, map); }, Qt::QueuedConnection);
        });
        connect(m_folder, &SyncFolder::fileChanged, m_relay.get(), [controller](QString path, LiveSyncMap map) {
            QMetaObject::invokeMethod(
                controller, [=] { controller->onLocalFileChange(path, map); }, Qt::QueuedConnection);
        });
        QVERIFY(m_shell->runToQuiescence());
        QVERIFY2(m_e->checkTrees().isEmpty(), qPrintable(m_e->checkTrees()));
        const DevMatch port = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/ports/*"));
        if (method == SyncFolder::HotsyncMethod)
            QTRY_VERIFY_WITH_TIMEOUT(!m_peer->answered(port).isEmpty(), 20000);
        QVERIFY(m_shell->waitQuiet());
    }

    void tearDownEngine()
    {
        m_shell.reset();
        m_relay.reset();
        m_e.reset();
        m_peer.reset();
        m_dir.reset();
        m_folder = nullptr;
    }

    // Runs act on the sync thread as the pass-th pass of the call site begins (1 = the first), after delay ms
    // (what those bring, replies and timers, comes in with the action); fired says that it ran.
    std::shared_ptr<std::atomic<bool>> actInPass(const char* site, int pass, int delay, std::function<void()> act)
    {
        auto fired = std::make_shared<std::atomic<bool>>(false);
        auto seen = std::make_shared<int>(0);
        SyncController* controller = c();
        m_shell->onSyncThread([=] {
            controller->setPassHook([=](const char* at) {
                if (std::strcmp(at, site) != 0 || ++*seen != pass)
                    return;
                if (delay > 0)
                    QThread::msleep(delay);
                act();
                *fired = true;
            });
        });
        return fired;
    }

    // The actions, run on the sync thread; each arrives as the program delivers it.
    std::function<void()> actionNamed(const QString& name)
    {
        SyncController* controller = c();
        SyncFolder* folder = m_folder;
        User* user = m_shell->user();
        const QString root = m_e->localRoot();
        if (name == "logout") // the window's queued syncLogout
            return
                [controller] { QMetaObject::invokeMethod(controller, &SyncController::logOut, Qt::QueuedConnection); };
        if (name == "folder removed") { // the folder model's part of the window's removal, then RemoveFolder
            return [controller, folder, user] {
                folder->getSnapshot()->setAbort(true);
                folder->setFolderState(SyncFolder::STATE_REMOVING);
                user->removeFolder(user->getFolders().indexOf(folder));
                folder->setDeleteAfterRemove(false);
                controller->RemoveFolder(folder);
            };
        }
        if (name == "cloud folder removed") { // removed on the web; the port's message as the remote watcher has it
            DevModel* model = &m_e->model();
            const QString id = m_e->cloudRootId();
            const QString parentId = m_e->homeRootId();
            const QString baseUrl = m_e->service().baseUrl().toString();
            return [controller, model, id, parentId, baseUrl] {
                {
                    const DevModel::ChangeOrigin origin(EngineFixture::otherDevice, baseUrl);
                    model->removeFolder(id);
                }
                auto* change = new CloudFolder(QStringLiteral("quilm"), QStringLiteral("Sync"), id, false);
                change->setAction(QStringLiteral("removeFolder"));
                change->setParentId(parentId);
                change->setClientId(EngineFixture::otherDevice);
                RemoteWatcher* watcher = controller->getRemoteWatcher();
                watcher->onRemoteFolderChanged(change);
                QMetaObject::invokeMethod(watcher, &RemoteWatcher::activateFolderChanges, Qt::QueuedConnection);
            };
        }
        // The local folder deleted, and the watcher's report of it as the window relays it.
        return [controller, root] {
            QDir(root).removeRecursively();
            QMetaObject::invokeMethod(
                controller,
                [=] {
                    controller->onLocalFolderChange(root, LiveSyncMap { { root, 0 } });
                },
                Qt::QueuedConnection);
        };
    }

    // Whether a removal on the service waits in the controller's queues.
    bool removalWaiting()
    {
        bool waiting = false;
        m_shell->onSyncThread([&] {
            for (SyncRequestQueue* queue :
                { c()->getFolderRequests(), c()->getLiveRequests(), c()->getNormalRequests() }) {
                for (int i = 0; i < queue->size(); ++i) {
                    const int type = queue->at(i)->getRequestType();
                    waiting = waiting || type == SyncRequest::REMOVE_FILE || type == SyncRequest::REMOVE_FOLDER;
                }
            }
        });
        return waiting;
    }

    bool inactivated()
    {
        bool now = false;
        m_shell->onSyncThread([&] { now = m_folder->isInactivated(); });
        return now;
    }

    int folderCount()
    {
        int count = 0;
        m_shell->onSyncThread([&] { count = m_shell->user()->getFolderCount(); });
        return count;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        Utility::xClientId = QStringLiteral("{6a0f3c1e-2b7d-4f59-9e3a-5d0c1b2a4f77}");
        qInstallMessageHandler(testsupport::quietMessages);
    }

    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void cleanup() { tearDownEngine(); }

    // New files in the six directories make one report and a hotsync pass per directory; the run ("Sync Now")
    // takes events in as each listed step arrives. The action comes in the first hotsync pass, or in the pass of
    // the first sub-folder's step.
    void actionDuringPass_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("run");
        QTest::addColumn<int>("delay");
        for (const int delay : { 0, 50, 200 }) {
            for (const QString& action :
                QStringList { "logout", "folder removed", "cloud folder removed", "local folder deleted" })
                QTest::addRow("%s, hotsync pass, %d ms", qPrintable(action), delay) << action << false << delay;
            QTest::addRow("local folder deleted, run, %d ms", delay)
                << QStringLiteral("local folder deleted") << true << delay;
        }
    }

    void actionDuringPass()
    {
        QFETCH(QString, action);
        QFETCH(bool, run);
        QFETCH(int, delay);
        for (int attempt = 0; attempt < repeats(); ++attempt) {
            setUpEngine();
            if (QTest::currentTestFailed())
                return;
            const QStringList remoteBefore = m_e->remoteTree();
            const QStringList localBefore = m_e->localTree();
            const auto fired = run ? actInPass("onRemoteFetched", 2, delay, actionNamed(action))
                                   : actInPass("analyzeLocalHotsync", 1, delay, actionNamed(action));
            if (run) {
                QVERIFY(c()->startSync());
            } else {
                for (const QString& dir : directories)
                    QVERIFY(m_e->localWrite(dir + "/new.txt", "new " + dir.toUtf8()));
            }
            QTRY_VERIFY_WITH_TIMEOUT(fired->load(), 30000);
            if (action == "logout") {
                QTRY_COMPARE_WITH_TIMEOUT(m_shell->recorder().count("logoutComplete()"), 1, 30000);
                QCOMPARE(folderCount(), 0);
            } else if (action == "folder removed") {
                QTRY_COMPARE_WITH_TIMEOUT(
                    m_shell->recorder().lines.filter("folderRemovedSuccess(quilm://Sync,").size(), 1, 30000);
                QCOMPARE(folderCount(), 0);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(inactivated(), 30000);
            }
            QVERIFY(m_shell->waitQuiet());
            if (action == "cloud folder removed") {
                const QStringList lost = missingFrom(m_e->localTree(), localBefore);
                QVERIFY2(lost.isEmpty(), qPrintable("lost here: " + lost.join(", ")));
            } else {
                const QStringList lost = missingFrom(m_e->remoteTree(), remoteBefore);
                QVERIFY2(lost.isEmpty(), qPrintable("lost on the service: " + lost.join(", ")));
            }
            QVERIFY(m_e->sentinelUntouched());
            tearDownEngine();
        }
    }

    // The local folder goes away in the middle of a deletion the engine is working on: a sub-folder is gone
    // first (as a recursive delete takes the children first), its removal on the service is planned and waits
    // behind an upload the service holds, then the root goes. The planned removal never reaches the service; the
    // folder stops and is inactivated. In a run of a scheduled folder, and in a hotsync folder's own pass.
    void localRootGoneTakesNothingRemote_data()
    {
        QTest::addColumn<bool>("run");
        QTest::newRow("run") << true;
        QTest::newRow("hotsync pass") << false;
    }

    void localRootGoneTakesNothingRemote()
    {
        QFETCH(bool, run);
        setUpEngine(run ? SyncFolder::ScheduledMethod : SyncFolder::HotsyncMethod);
        if (QTest::currentTestFailed())
            return;
        const QStringList remoteBefore = m_e->remoteTree();
        const DevMatch upload = DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/documents/*"));
        m_e->holdCalls(upload);
        QVERIFY(m_e->localWrite("top.txt", "top"));
        if (run) {
            QVERIFY(m_e->localRemove("d1/sub"));
            QVERIFY(c()->startSync());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_peer->service().heldRequests().isEmpty(), 30000);
        if (!run)
            QVERIFY(m_e->localRemove("d1/sub"));
        QTRY_VERIFY_WITH_TIMEOUT(removalWaiting(), 30000);
        QVERIFY(QDir(m_e->localRoot()).removeRecursively());
        m_peer->service().releaseAll();
        QVERIFY(m_shell->waitQuiet());
        const QStringList lost = missingFrom(m_e->remoteTree(), remoteBefore);
        QVERIFY2(lost.isEmpty(), qPrintable("lost on the service: " + lost.join(", ")));
        QTRY_VERIFY_WITH_TIMEOUT(inactivated(), 30000);
        QVERIFY(m_e->sentinelUntouched());
    }
};

QTEST_GUILESS_MAIN(TestEnginePasses)
#include "tst_enginepasses.moc"
