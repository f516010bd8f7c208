/*
 * Feeds a RemoteWatcher by emitting the client's remoteFileChanged and remoteFolderChanged signals
 * by hand, and reads what it hands on as short strings collected by a listener. Service, client,
 * watcher and listener are built anew for each test and taken down in reverse, since the watcher
 * works on a raw pointer to the fixture's client. Tests about the port itself count createPorts
 * calls and polls on the service's side. Two tests let a real change travel from the service model
 * through a poll. The change objects live on the heap, and the listener frees those that reach it.
 */
#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudprofile.h"
#include "service/remotewatcher.h"
#include "service/vellumounthreaded.h"
#include "tests/common/portsupport.h"
#include "tests/common/servicefixture.h"

#include <QtTest>

namespace {

// Has no parent and no owner here: the pointer travels through the signals and the listener
// deletes it on arrival. The folder id is fixed and the name has a default, so two files built
// with the same id differ in their action alone. repeats() counts on that when it speaks of the
// same identity.
CloudFileInfo* file(
    const QString& action, const QString& id = QStringLiteral("d1"), const QString& name = QStringLiteral("a.txt"))
{
    auto* f = new CloudFileInfo;
    f->setAction(action);
    f->setId(id);
    f->setName(name);
    f->setFolderId(QStringLiteral("f1"));
    return f;
}

// Works like file(): drive, name and parent are constants, so two folders built here can differ
// only in action and id.
CloudFolder* folder(const QString& action, const QString& id = QStringLiteral("c1"))
{
    auto* f = new CloudFolder(QStringLiteral("quilm"), QStringLiteral("Sub"), id, false);
    f->setAction(action);
    f->setParentId(QStringLiteral("p1"));
    return f;
}

// Every batch the watcher hands on, as "files: action id, ..." or "folders: ...", in order; objects released.
class BatchListener : public QObject {
public:
    // Holds one string per signal, so size() counts hand-overs and not changes, and the order
    // shows whether files or folders came first.
    QStringList batches;

    explicit BatchListener(RemoteWatcher* watcher)
    {
        // The text is copied out of the objects before qDeleteAll frees them, so batches stays
        // valid afterwards. Passing this as context ends the connection together with the
        // listener.
        connect(watcher, &RemoteWatcher::fileChanged, this, [this](const QList<CloudFileInfo*>& list) {
            QStringList items;
            for (CloudFileInfo* f : list)
                items << f->getAction() + QLatin1Char(' ') + f->getId();
            batches << QStringLiteral("files: ") + items.join(QStringLiteral(", "));
            qDeleteAll(list);
        });
        // Just action and id are written, so a favourite and a plain folder with the id c1 print
        // alike; a test has to tell them apart by the number of entries.
        connect(watcher, &RemoteWatcher::folderChanged, this, [this](const QList<CloudFolder*>& list) {
            QStringList items;
            for (CloudFolder* f : list)
                items << f->getAction() + QLatin1Char(' ') + f->getId();
            batches << QStringLiteral("folders: ") + items.join(QStringLiteral(", "));
            qDeleteAll(list);
        });
    }
};

} // namespace

// The remote watcher between the client's ports and the sync engine: batching, repeats, pause and resume, the
// port it makes and re-makes, and its silence after a logout.
class TestRemoteWatcher : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServiceFixture> m_fixture;
    std::unique_ptr<RemoteWatcher> m_watcher;
    std::unique_ptr<BatchListener> m_listener;

    VellumoUnthreaded& client() { return m_fixture->client(); }
    int creations() const { return m_fixture->answered(DevMatch::soap(QStringLiteral("createPorts"))).size(); }
    // Polling goes on by itself, so the tests compare this with a lower bound or an earlier
    // reading and not with an exact number.
    int polls() const { return m_fixture->answered(DevMatch::rest(QStringLiteral("GET"), "/v1/ports/*")).size(); }
    // Lets the zero-delay hand-over run: a posted event runs after every timer already due.
    void settle()
    {
        // Gives the checks for "nothing arrived" their weight: an empty batches list says
        // something only after a hand-over armed earlier has had its turn.
        bool done = false;
        QTimer::singleShot(0, [&done] { done = true; });
        QTRY_VERIFY(done);
    }

private slots:
    // Keeps QStandardPaths away from the real user's directories while the tests run.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_fixture = std::make_unique<ServiceFixture>();
        QVERIFY(m_fixture->start());
        m_fixture->service().model().setPortIdleMs(50);
        // Port failures are counted here, not timed: no back-off between re-creations.
        client().setPortRetryDelays(0, 0);
        // Comes before the watcher because building the watcher is enough to set off the port
        // creation, which needs the drives of the logged-in user.
        portsupport::loadProfile(m_fixture->service(), m_fixture->userId());
        m_watcher = std::make_unique<RemoteWatcher>(
            &client(), QStringLiteral("/nowhere/ada.xml"), QStringLiteral("quilm"), nullptr);
        // Connected before the event loop runs again, so no batch can slip past it.
        m_listener = std::make_unique<BatchListener>(m_watcher.get());
    }

    void cleanup()
    {
        // The watcher goes while the client it points to is still alive. The profile is a
        // process-wide singleton that outlives the fixture; left filled, it would carry this
        // test's account into the next one.
        m_listener.reset();
        m_watcher.reset();
        m_fixture.reset();
        CloudProfile::getInstance()->clear();
    }

    void constructionCreatesThePortForBothDrives()
    {
        // Waits for a poll and not for the createPorts call, because a poll shows that the client
        // has received the port and is using it.
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= 1, 10000);
        const QString user = m_fixture->userId();
        const QList<DevModel::Port> ports = m_fixture->service().model().ports();
        QCOMPARE(ports.size(), 1);
        // The lists are compared in order: first the id of quilm, then the id of lib.
        QCOMPARE(ports.first().driveIds,
            QStringList({ m_fixture->service().model().drive(user, QStringLiteral("quilm"))->id,
                m_fixture->service().model().drive(user, QStringLiteral("lib"))->id }));
        QCOMPARE(ports.first().userId, user);
        QVERIFY(!client().isPortsStopped());
        // Destroying the watcher is what stops the client's ports. The reset in cleanup() then
        // finds an empty pointer and does nothing.
        m_watcher.reset();
        QVERIFY(client().isPortsStopped());
    }

    void burstIsOneBatch()
    {
        // The four signals are emitted without returning to the event loop, so no timer can fire
        // between them. The folder in the middle does not split the files: d1, d2 and d3 share one
        // batch, and c1 follows in its own.
        emit client().remoteFileChanged(file(QStringLiteral("addEntry"), QStringLiteral("d1")));
        emit client().remoteFileChanged(file(QStringLiteral("addEntry"), QStringLiteral("d2")));
        emit client().remoteFolderChanged(folder(QStringLiteral("addFolder")));
        emit client().remoteFileChanged(file(QStringLiteral("removeEntry"), QStringLiteral("d3")));
        QTRY_COMPARE(m_listener->batches.size(), 2);
        QCOMPARE(m_listener->batches,
            QStringList({ "files: addEntry d1, addEntry d2, removeEntry d3", "folders: addFolder c1" }));
    }

    void repeats_data()
    {
        // The rows spell out when a second change to a waiting object is dropped: when the action
        // is the same, or when an addEntry waits and a removeEntry or update follows. Other pairs
        // are both kept, in order of arrival. The last column is the file batch; repeats() derives
        // the folder batch from it.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("sameIdentity");
        QTest::addColumn<QString>("batch");

        QTest::newRow("same action") << "addEntry"
                                     << "addEntry" << true << "addEntry d1";
        QTest::newRow("waiting add absorbs a remove") << "addEntry"
                                                      << "removeEntry" << true << "addEntry d1";
        QTest::newRow("waiting add absorbs an update") << "addEntry"
                                                       << "update" << true << "addEntry d1";
        QTest::newRow("waiting add keeps a replace") << "addEntry"
                                                     << "replaceEntry" << true << "addEntry d1, replaceEntry d1";
        QTest::newRow("waiting remove keeps an add") << "removeEntry"
                                                     << "addEntry" << true << "removeEntry d1, addEntry d1";
        // Guards against merging by action alone: d1 and d2 both ask for addEntry and both must
        // survive.
        QTest::newRow("other file, same action") << "addEntry"
                                                 << "addEntry" << false << "addEntry d1, addEntry d2";
    }

    void repeats()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, sameIdentity);
        QFETCH(QString, batch);
        const QString id = sameIdentity ? QStringLiteral("d1") : QStringLiteral("d2");
        emit client().remoteFileChanged(file(first));
        emit client().remoteFileChanged(file(second, id));
        // Compares the complete list, so a second batch would fail the test as surely as a wrong
        // entry.
        QTRY_COMPARE(m_listener->batches, QStringList { QStringLiteral("files: ") + batch });

        // Folders follow the same rules with their own identity.
        m_listener->batches.clear();
        emit client().remoteFolderChanged(folder(first));
        emit client().remoteFolderChanged(folder(second, sameIdentity ? QStringLiteral("c1") : QStringLiteral("d2")));
        // Only the first object's id is swapped. "addEntry d1, addEntry d2" becomes "addEntry c1,
        // addEntry d2", which is why the second folder above takes the id d2 when the identities
        // differ.
        QTRY_COMPARE(m_listener->batches,
            QStringList {
                QStringLiteral("folders: ") + QString(batch).replace(QLatin1String(" d1"), QLatin1String(" c1")) });
    }

    void favouriteFlagIsPartOfAFolderIdentity()
    {
        // Matches folder() in name, id, parent and action, so the favourite kind is all that
        // separates the two. Without it the second would be dropped as a repeat of the same
        // action.
        auto* favourite = new CloudFavoriteFolder(
            CloudFavoriteFolder::InboundRead, QStringLiteral("Sub"), QStringLiteral("fv"), QStringLiteral("c1"));
        favourite->setParentId(QStringLiteral("p1"));
        favourite->setAction(QStringLiteral("addFolder"));
        emit client().remoteFolderChanged(folder(QStringLiteral("addFolder")));
        emit client().remoteFolderChanged(favourite);
        QTRY_COMPARE(m_listener->batches, QStringList { "folders: addFolder c1, addFolder c1" });
    }

    void pauseHoldsAndResumeHandsOnFilesFirst()
    {
        // Without a pause there is nothing to resume, and the call reports false.
        QVERIFY(!m_watcher->resumeWatch());
        m_watcher->pauseWatch();
        QVERIFY(m_watcher->isPaused());
        // The folder is sent first on purpose, so that files leading after the resume cannot be
        // explained by order of arrival. The doubled file shows that repeats are dropped during a
        // pause too.
        emit client().remoteFolderChanged(folder(QStringLiteral("addFolder")));
        emit client().remoteFileChanged(file(QStringLiteral("addEntry")));
        emit client().remoteFileChanged(file(QStringLiteral("addEntry")));
        settle();
        QCOMPARE(m_listener->batches, QStringList());
        QVERIFY(m_watcher->resumeWatch());
        QVERIFY(!m_watcher->isPaused());
        // There is no wait after resumeWatch(): the batches are handed on inside that call. The
        // settle() that follows makes sure no timer delivers them a second time.
        QCOMPARE(m_listener->batches, QStringList({ "files: addEntry d1", "folders: addFolder c1" }));
        settle();
        QCOMPARE(m_listener->batches.size(), 2);
    }

    // The port is made again, even after the client gave up its own repair; what waited is dropped.
    void recreatePortDropsTheQueue()
    {
        // Lets the port made at construction come into use first, so the faults injected next hit
        // later calls only.
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= 1, 10000);
        // The 17 faults are used up by the call below and the client's own repeats of it. Once the
        // error counter stands at 17, the next createPorts gets a proper answer.
        m_fixture->service().inject(DevMatch::soap(QStringLiteral("createPorts")), DevFault::replyWith(404), 17);
        client().createPorts();
        QTRY_COMPARE_WITH_TIMEOUT(client().getCreatePortsErrorCounter(), 17, 10000);
        const int before = creations();

        // The pause keeps both changes in the queue, so there is something for recreatePort() to
        // drop. That call also ends the pause, which is why resumeWatch() returns false after it.
        m_watcher->pauseWatch();
        emit client().remoteFileChanged(file(QStringLiteral("addEntry")));
        emit client().remoteFolderChanged(folder(QStringLiteral("addFolder")));
        m_watcher->recreatePort();
        QVERIFY(!m_watcher->isPaused());
        QVERIFY(!m_watcher->resumeWatch());
        QTRY_COMPARE_WITH_TIMEOUT(creations(), before + 1, 10000);
        // A new creation alone would not show a working port; a rising poll count does.
        const int seen = polls();
        QTRY_VERIFY_WITH_TIMEOUT(polls() > seen, 10000);
        QCOMPARE(m_listener->batches, QStringList());
    }

    void deafAfterPauseHotsync()
    {
        // This change is already waiting when pauseHotsync() comes, and it must not be handed on
        // either.
        emit client().remoteFileChanged(file(QStringLiteral("addEntry")));
        m_watcher->pauseHotsync();
        // Calls the slot directly, past any signal connection, so the silence cannot rest on a
        // disconnect alone.
        m_watcher->onRemoteFileChanged(file(QStringLiteral("addEntry"), QStringLiteral("d2")));
        m_watcher->recreatePort();
        // A change that really comes through the port after the re-made one is heard by nobody.
        const int seen = polls();
        QTRY_VERIFY_WITH_TIMEOUT(polls() > seen, 10000);
        {
            // The braces limit the origin object's lifetime to this one change.
            const DevModel::ChangeOrigin origin(QStringLiteral("other"), m_fixture->service().baseUrl().toString());
            m_fixture->service().model().createFolder(m_fixture->rootId(QStringLiteral("quilm")), QStringLiteral("x"));
        }
        // One further poll may already have been under way when the folder was made. Waiting for
        // two gives the answer carrying the change time to reach the client before the list is
        // checked.
        const int after = polls();
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= after + 2, 10000);
        settle();
        QCOMPARE(m_listener->batches, QStringList());
    }

    // End to end: changes made on the service arrive as one batch per poll answer.
    void serviceChangesArriveAsBatches()
    {
        QTRY_VERIFY_WITH_TIMEOUT(polls() >= 1, 10000);
        DevModel& model = m_fixture->service().model();
        const QString root = m_fixture->rootId(QStringLiteral("quilm"));
        QString doc;
        {
            const DevModel::ChangeOrigin origin(QStringLiteral("other"), m_fixture->service().baseUrl().toString());
            for (int i = 0; i < 3; ++i)
                doc = model.addDocument(root, QStringLiteral("f%1.txt").arg(i), "x");
        }
        // The documents may fall into one poll answer or several, so the count runs over all
        // batches joined together. doc holds the id of the last one added, and the final check
        // shows that it also arrived last.
        QTRY_VERIFY_WITH_TIMEOUT(!m_listener->batches.isEmpty(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_listener->batches.join(QLatin1Char('|')).count(QStringLiteral("addEntry")), 3, 10000);
        QVERIFY(m_listener->batches.last().endsWith(QStringLiteral("addEntry ") + doc));
    }
};

QTEST_GUILESS_MAIN(TestRemoteWatcher)
#include "tst_remotewatcher.moc"
