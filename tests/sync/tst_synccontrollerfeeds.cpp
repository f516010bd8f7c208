/*
 * Feeds change batches to a SyncController and checks what comes out on disk, in the snapshot, in
 * the event queues, in the drive's used size and in the log. Every test row gets a fresh
 * ControllerFixture. Most tests build CloudFileInfo or CloudFolder changes by hand and pass them
 * to the controller's handlers on the sync thread, while remoteChanges alters the service's model
 * and waits for the change to arrive through the ports. Before reading results that depend on
 * queued work, tests flush the fixture and wait for it to become idle. Log checks rely on
 * takeLog() handing out each line once.
 */
#include "core/clouddrive.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudprofile.h"
#include "core/syncevent.h"
#include "core/synceventdiff.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "sync/synccontroller.h"
#include "tests/common/controllerfixture.h"
#include "tests/common/testsupport.h"
#include "tests/common/treefixture.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Differs from Utility::xClientId, so the controller treats changes that carry it as foreign
// instead of ignoring them.
const QString otherDevice = QStringLiteral("{other-device}");

// The document id is derived from the name, so "r.txt" becomes "doc-r.txt"; a test that needs the
// change to hit a known entry must give that entry the same id or override it here. The object is
// allocated without an owner, and the tests do not delete it after passing it to the controller,
// except where a signal hands it back.
CloudFileInfo* fileChange(const QString& action, const QString& folderId, const QString& name, qint64 size = 0,
    const QString& clientId = otherDevice)
{
    auto* file = new CloudFileInfo();
    file->setAction(action);
    file->setFolderId(folderId);
    file->setId(QStringLiteral("doc-") + name);
    file->setName(name);
    file->setSize(size);
    file->setClientId(clientId);
    return file;
}

// Every folder change made here comes from the other device, so none of them is dropped as this
// device's own. The id is the changed folder itself; passing a sync folder's root id makes the
// change concern that sync folder as a whole.
CloudFolder* folderChange(const QString& action, const QString& parentId, const QString& id, const QString& name)
{
    auto* folder = new CloudFolder(QStringLiteral("quilm"), name, id, false);
    folder->setAction(action);
    folder->setParentId(parentId);
    folder->setClientId(otherDevice);
    return folder;
}

}

// QtTest runs init() and cleanup() around each data row, so rows share nothing but m_home and what
// setUpProgram() prepared once. m_home is declared before m_f and therefore outlives it on
// destruction.
class TestSyncControllerFeeds : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Set only between init() and cleanup(); the helpers below dereference it without a check.
    std::unique_ptr<ControllerFixture> m_f;

    SyncController* c() { return m_f->controller(); }
    // Looked up anew on each call, so no test keeps a drive pointer across fixtures.
    CloudDrive* drive() { return CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm")); }

    // A hotsync folder that takes changes: not idle.
    SyncFolder* liveFolder(const QString& name)
    {
        SyncFolder* folder = m_f->addFolder(name, SyncFolder::HotsyncMethod);
        folder->setFolderState(SyncFolder::STATE_DONE);
        return folder;
    }

private slots:
    void initTestCase() { QVERIFY(ControllerFixture::setUpProgram(m_home)); }

    // Passing nullptr puts Qt's default message handler back once the last test is done.
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void init()
    {
        m_f = std::make_unique<ControllerFixture>();
        QVERIFY(m_f->start());
        // Throws away the lines logged during startup, so a test that searches the log sees only
        // what happened after this point.
        testsupport::takeLog();
    }

    // QtTest calls this after a failed check too, so a broken row does not leave its controller
    // running into the next one.
    void cleanup() { m_f.reset(); }

    // Changes another device makes through the service reach a hotsync folder's disk through the ports.
    void remoteChanges_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("disk"); // the folder's files and directories afterwards
        const int both = SyncFolder::BidirectionalMode;
        const int down = SyncFolder::DownloadMode;
        const int up = SyncFolder::UploadMode;
        // The tree every row starts from. Expected lists must be in sorted order, because the
        // listing they are compared with is sorted.
        const QStringList unchanged { "a.txt", "sub", "sub/s.txt" };
        QTest::newRow("file added") << both << "add n.txt" << QStringList { "a.txt", "n.txt", "sub", "sub/s.txt" };
        QTest::newRow("file added below")
            << both << "add sub/m.txt" << QStringList { "a.txt", "sub", "sub/m.txt", "sub/s.txt" };
        QTest::newRow("file added, download only")
            << down << "add n.txt" << QStringList { "a.txt", "n.txt", "sub", "sub/s.txt" };
        // An upload-only folder ignores the addition, so the file exists at the service but not on
        // disk.
        QTest::newRow("file added, upload only") << up << "add n.txt" << unchanged;
        QTest::newRow("file removed") << both << "remove a.txt" << QStringList { "sub", "sub/s.txt" };
        // A download-only folder takes additions but keeps its local file when the remote one is
        // removed.
        QTest::newRow("file removed, download only") << down << "remove a.txt" << unchanged;
        QTest::newRow("file renamed") << both << "rename a.txt b.txt" << QStringList { "b.txt", "sub", "sub/s.txt" };
        QTest::newRow("folder added") << both << "mkdir new" << QStringList { "a.txt", "new", "sub", "sub/s.txt" };
        QTest::newRow("folder removed") << both << "rmdir sub" << QStringList { "a.txt" };
        QTest::newRow("folder renamed") << both << "rename sub sub2" << QStringList { "a.txt", "sub2", "sub2/s.txt" };
        // The document really is added at the service, but under this device's client id, so
        // nothing is fetched.
        QTest::newRow("own change") << both << "own add n.txt" << unchanged;
    }

    // Sets up the same tree in the service's model, in the snapshot and on disk, so that the one
    // change made afterwards is the only difference between them. The change is a small command,
    // such as "rename a.txt b.txt", carried out on the model.
    void remoteChanges()
    {
        QFETCH(int, mode);
        QFETCH(QString, change);
        QFETCH(QStringList, disk);
        SyncFolder* a = m_f->addFolder("A", SyncFolder::HotsyncMethod, SyncFolder::FolderMode(mode));
        const QString rootId = a->getSnapshot()->getFolderId();
        DevModel& model = m_f->model();
        const QString subId = model.createFolder(rootId, "sub");
        // Maps relative paths to the ids the model assigned, so the commands below can name
        // documents by path.
        QMap<QString, QString> ids { { "a.txt", model.addDocument(rootId, "a.txt", "abc") },
            { "sub/s.txt", model.addDocument(subId, "s.txt", "s") }, { "sub", subId } };
        treefixture::fill(a->getSnapshot(),
            { "D . fid=" + rootId, "F a.txt data=abc cs=# did=" + ids["a.txt"], "D sub fid=" + subId,
                "F sub/s.txt data=s cs=# did=" + ids["sub/s.txt"] });
        QVERIFY(treefixture::mirror(a->getSnapshot()));
        SnapshotEntryManager::storeEntryTree(a->getSnapshot()->getRoot());
        a->setFolderState(SyncFolder::STATE_DONE);
        // Waits for a first answered ports request, so the change is made while the controller is
        // already listening.
        QTRY_VERIFY_WITH_TIMEOUT(m_f->fixture().answered(DevMatch::rest("GET", "/v1/ports/*")).size() >= 1, 20000);

        const QStringList words = change.split(' ');
        // For "own add n.txt" this gives own = true and w = { "add", "n.txt" }; without the prefix
        // w is simply all the words.
        const bool own = words[0] == "own";
        const QStringList w = own ? QStringList(words.mid(1)) : words;
        {
            // Scoped on purpose: the model changes made inside this block are attributed to the
            // chosen client id.
            const DevModel::ChangeOrigin origin(
                own ? Utility::xClientId : otherDevice, m_f->service().baseUrl().toString());
            if (w[0] == "add") {
                // "sub/m.txt" goes into subId under the name "m.txt"; "n.txt" has no slash, so it
                // goes into the root and section() returns it whole.
                const QString parent = w[1].contains('/') ? subId : rootId;
                model.addDocument(parent, w[1].section('/', -1), "hello");
            } else if (w[0] == "remove") {
                model.removeDocument(ids[w[1]]);
            } else if (w[0] == "rename" && w[1] == "sub") {
                // Must come before the general rename branch, which would pass the folder's id to
                // renameDocument().
                model.renameFolder(subId, w[2]);
            } else if (w[0] == "rename") {
                model.renameDocument(ids[w[1]], w[2]);
            } else if (w[0] == "mkdir") {
                model.createFolder(rootId, w[1]);
            } else if (w[0] == "rmdir") {
                model.removeFolder(subId);
            }
        }
        // Lists paths relative to the folder and leaves out names that start with a dot, so hidden
        // bookkeeping files cannot disturb the comparison. QDirIterator promises no order, hence
        // the sort.
        const auto listing = [&] {
            QStringList out;
            QDirIterator it(a->getPath(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = QDir(a->getPath()).relativeFilePath(it.next());
                if (!QFileInfo(path).fileName().startsWith('.'))
                    out << path;
            }
            out.sort();
            return out;
        };
        // Wait for the batch to be heard, then for the work it planned.
        QStringList log;
        // The macro evaluates its expression repeatedly and once more for the final check, so the
        // lines are added up; a bare takeLog() that had found the line would come back without it
        // the next time.
        QTRY_VERIFY_WITH_TIMEOUT((log += testsupport::takeLog()).filter("RemoteWatcher::onRemote").size() > 0, 20000);
        m_f->flush();
        QVERIFY(m_f->waitIdle());
        // Rows that expect no change match at once, so they only mean something because the batch
        // was heard and its work finished before this point.
        QTRY_COMPARE_WITH_TIMEOUT(listing(), disk, 20000);
        // Skipped for additions that must not arrive, since their name is missing from the
        // expected list.
        if (w[0] == "add" && disk.contains(w[1])) {
            QFile file(a->getPath() + "/" + w[1]);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("hello"));
        }
    }

    // Another device's replacement of a document that carries another size or checksum than the stored record is
    // new content: it is downloaded, and the stored record changes when the download lands. One that carries the
    // stored ones (a change of its details) downloads nothing.
    void replacedContent_data()
    {
        // The stored record is "abc", 3 bytes. "abcdef" differs in size, "xyz" has the same size
        // and is told apart by its checksum alone, and "abc" matches in both.
        QTest::addColumn<QByteArray>("there");
        QTest::addColumn<bool>("downloads");
        QTest::newRow("larger there") << QByteArray("abcdef") << true;
        QTest::newRow("same size, other content") << QByteArray("xyz") << true;
        QTest::newRow("same content") << QByteArray("abc") << false;
    }

    void replacedContent()
    {
        QFETCH(QByteArray, there);
        QFETCH(bool, downloads);
        SyncFolder* a = m_f->addFolder("A", SyncFolder::HotsyncMethod);
        const QString rootId = a->getSnapshot()->getFolderId();
        const QString id = m_f->model().addDocument(rootId, "a.txt", "abc");
        treefixture::fill(a->getSnapshot(), { "D . fid=" + rootId, "F a.txt data=abc cs=# did=" + id });
        QVERIFY(treefixture::mirror(a->getSnapshot()));
        SnapshotEntry* entry = a->getEntryByFilePath("a.txt");
        entry->setFirstStreamChecksum(treefixture::md5("abc"));
        SnapshotEntryManager::storeEntryTree(a->getSnapshot()->getRoot());
        a->setFolderState(SyncFolder::STATE_DONE);
        // Changed in the model alone: the one message is the test's.
        m_f->model().replaceDocument(id, there);
        // The id made from the name is replaced by the one the model assigned, because the change
        // has to meet the stored entry.
        CloudFileInfo* change = fileChange("replaceEntry", rootId, "a.txt", there.size());
        change->setId(id);
        change->setRemoteChecksum(treefixture::md5(there));
        change->setStreamCount(1);
        const DevMatch download = DevMatch::rest("GET", "/v1/documents/*");
        // Holds the first document download, which gives the test a moment when the change is
        // known but the content has not landed.
        m_f->service().inject(download, DevFault::held(), 1);
        QSignalSpy held(&m_f->service(), &DevService::requestHeld);

        m_f->onSyncThread([&] { c()->onRemoteFileChange({ change }); });
        if (downloads) {
            QVERIFY(held.wait(20000));
            // Starts at -1, which no real size can be. The entry is read on the sync thread, where
            // the controller handles the change.
            qint64 storedSize = -1;
            QString storedChecksum;
            m_f->onSyncThread([&] {
                storedSize = entry->getVellumoSize();
                storedChecksum = entry->getFirstStreamChecksum();
            });
            // With the download still held, the record must describe the old content: 3 bytes and
            // the checksum of "abc".
            QCOMPARE(storedSize, qint64(3));
            QCOMPARE(storedChecksum, treefixture::md5("abc"));
            // Without this the held request would stay open and the folder could not finish its
            // download.
            m_f->service().releaseAll();
        }
        m_f->flush();
        QVERIFY(m_f->waitIdle());
        QCOMPARE(m_f->fixture().answered(download).size(), downloads ? 1 : 0);
        QFile file(a->getPath() + "/a.txt");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), downloads ? there : QByteArray("abc"));
        // Holds for every row: after a download the record has taken the new values, and without
        // one the old values already equal those in the change.
        QCOMPARE(entry->getVellumoSize(), qint64(there.size()));
        QCOMPARE(entry->getFirstStreamChecksum(), treefixture::md5(there));
    }

    // A change of the device configuration documents made by another device is handed on (the receiver owns it);
    // the same change made by this device is only logged. The rest of the batch goes on.
    void configurationDocuments()
    {
        c()->setConfigurationFolderId(QStringLiteral("cfg"));
        QList<CloudFileInfo*> handed;
        m_f->onSyncThread([&] {
            // The spy lives inside the sync thread's call, so the signal is recorded directly as
            // the handler emits it. Its arguments are copied out before the spy goes away at the
            // end of the lambda.
            QSignalSpy spy(c(), &SyncController::configurationXmlChanged);
            c()->onRemoteFileChange({ fileChange("addEntry", "cfg", "device.xml"),
                fileChange("addEntry", "cfg", "mine.xml", 0, Utility::xClientId),
                fileChange("addEntry", "elsewhere", "x.txt", 10) });
            for (const QList<QVariant>& args : spy)
                handed << args[0].value<CloudFileInfo*>();
        });
        // Of the three changes only "device.xml" qualifies: "mine.xml" carries this device's id
        // and "x.txt" lies outside the configuration folder.
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed[0]->getName(), QStringLiteral("device.xml"));
        // The test is the receiver of the signal here, so it has to free the object.
        delete handed[0];
        QVERIFY(testsupport::takeLog().contains("Ignore device event since the source is this device"));
    }

    // 101 replacements in a row do not refresh the drive yet, the 102nd does, and every 101st after it.
    void replaceEventsRefreshTheDrive_data()
    {
        QTest::addColumn<int>("events");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("101") << 101 << 0;
        QTest::newRow("102") << 102 << 1;
        QTest::newRow("202") << 202 << 1;
        QTest::newRow("203") << 203 << 2;
    }

    // Sends each replacement as a batch of its own, which shows that the count is kept across
    // batches. With 203 events, refreshes fall at the 102nd and the 203rd.
    void replaceEventsRefreshTheDrive()
    {
        QFETCH(int, events);
        QFETCH(int, refreshes);
        int asked = 0;
        for (int i = 0; i < events; ++i) {
            m_f->onSyncThread([&] { c()->onRemoteFileChange({ fileChange("replaceEntry", "f", "x.txt", 5) }); });
            // One request at a time: each refresh is answered before the next can be asked for.
            if (!testsupport::takeLog().filter("VellumoRequest: getDriveInfo").isEmpty()) {
                // takeLog() empties the log, so one request is counted once. The wait then
                // compares the total number of view updates with the total number of requests so
                // far.
                ++asked;
                QTRY_COMPARE_WITH_TIMEOUT(m_f->recorder().count("updateSpaceLeftProgress()"), asked, 20000);
            }
        }
        QCOMPARE(asked, refreshes);
        QCOMPARE(m_f->fixture().answered(DevMatch::soap("getDriveInfo")).size(), refreshes);
    }

    // Added and removed documents change the main drive's used size; the views hear of it once per batch.
    void usedSizeFollowsTheFeed()
    {
        const qint64 before = drive()->getCurrentSize();
        m_f->onSyncThread([&] {
            c()->onRemoteFileChange({ fileChange("addEntry", "f", "a.txt", 10), fileChange("addEntry", "f", "b.txt", 7),
                fileChange("removeEntry", "f", "c.txt", 3) });
        });
        // 10 + 7 - 3 = 14. The folder id "f" belongs to no sync folder set up here, so the size
        // follows changes anywhere on the drive.
        QCOMPARE(drive()->getCurrentSize(), before + 14);
        m_f->flush();
        // Compares the whole recording, so a second update for the same batch, or any other call,
        // fails the test.
        QCOMPARE(m_f->recorder().lines, QStringList { "updateSpaceLeftProgress()" });
    }

    // A replacement of a known document moves the used size by the difference of the sizes; the views hear of it.
    void usedSizeFollowsAReplacement()
    {
        SyncFolder* a = liveFolder("A");
        const QString rootId = a->getSnapshot()->getFolderId();
        m_f->onSyncThread([&] {
            SnapshotEntry* entry = a->addEntry(QStringLiteral("r.txt"), 10, QDateTime::currentDateTimeUtc());
            // Matches the id fileChange() builds for "r.txt", which lets the replacement find this
            // entry and its old size of 10.
            entry->setVellumoDocumentId(QStringLiteral("doc-r.txt"));
            entry->setVellumoFolderId(rootId);
            entry->setVellumoSize(10);
        });
        const qint64 before = drive()->getCurrentSize();
        m_f->onSyncThread([&] { c()->onRemoteFileChange({ fileChange("replaceEntry", rootId, "r.txt", 25) }); });
        // 25 - 10 = 15; adding the full new size would give 25 instead.
        QCOMPARE(drive()->getCurrentSize(), before + 15);
        m_f->flush();
        QVERIFY(m_f->recorder().lines.contains("updateSpaceLeftProgress()"));
    }

    // A drive that was full and is no longer after a removal is announced, and the index run starts.
    void driveNoLongerFull()
    {
        SyncFolder* a = m_f->addFolder("A", SyncFolder::HotsyncMethod);
        drive()->setQuotaLimit(100);
        // One over the limit of 100, so the drive counts as full; the removal of 50 brings it down
        // to 51.
        drive()->setCurrentSize(101);
        QVERIFY(drive()->isFull());
        m_f->onSyncThread([&] { c()->onRemoteFileChange({ fileChange("removeEntry", "f", "big.bin", 50) }); });
        QVERIFY(m_f->waitIdle());
        QVERIFY(m_f->recorder().lines.contains("driveIsNotFull()"));
        // Exactly one finished run: the removal starts the index run, and nothing starts a second.
        QCOMPARE(m_f->recorder().count("syncFinished()"), 1);
        QCOMPARE(int(a->getFolderState()), int(SyncFolder::STATE_DONE));
    }

    // Names that cannot be local names never become a path or an event, wherever they come from.
    void unsafeRemoteNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "..";
        QTest::newRow("separator") << "a/b";
        QTest::newRow("empty") << "";
        // Joined from parts because a plain "a\0b" literal would end at the NUL when converted to
        // a QString, leaving just "a".
        QTest::newRow("nul") << QString("a") + QChar(0) + "b";
    }

    void unsafeRemoteNames()
    {
        QFETCH(QString, name);
        SyncFolder* a = liveFolder("A");
        const QString rootId = a->getSnapshot()->getFolderId();
        // Starts at -1 so that a lambda that never ran cannot pass for an empty queue.
        int remoteEvents = -1;
        m_f->onSyncThread([&] {
            // Tries the name in three roles: a new file, a new folder, and a new name for the sync
            // folder itself, which is why the last change carries the root id.
            c()->onRemoteFileChange({ fileChange("addEntry", rootId, name, 3) });
            c()->onRemoteFolderChange({ folderChange("addFolder", rootId, "new-id", name),
                folderChange("replaceFolder", "top", rootId, name) });
            // Read in the same call as the handlers, before the sync thread can go on to work off
            // queued events.
            remoteEvents = a->getRemoteEvents()->getEventCount();
        });
        QCOMPARE(remoteEvents, 0);
        QCOMPARE(a->getName(), QStringLiteral("A"));
        QCOMPARE(a->getSnapshot()->getRoot()->getName(), QStringLiteral("A"));
        const QStringList log = testsupport::takeLog();
        // One refusal for each of the three changes above.
        QCOMPARE(log.filter("refused a remote name").size(), 3);
    }

    // Changes this device made come back through the ports and are ignored.
    void ownChangesIgnored()
    {
        SyncFolder* a = liveFolder("A");
        const QString rootId = a->getSnapshot()->getFolderId();
        int remoteEvents = -1;
        m_f->onSyncThread([&] {
            // The target is a live folder's root and the name is valid, so the client id is the
            // only reason for the change to be dropped.
            c()->onRemoteFileChange({ fileChange("addEntry", rootId, "x.txt", 3, Utility::xClientId) });
            remoteEvents = a->getRemoteEvents()->getEventCount();
        });
        QCOMPARE(remoteEvents, 0);
        // contains() on a list compares whole lines, so the message must match exactly, unlike the
        // filter() searches elsewhere.
        QVERIFY(testsupport::takeLog().contains("Ignore event since the source is this device"));
    }

    // The sync folder's own cloud folder was removed, or its own directory deleted: stopped and inactivated.
    void rootGone_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::newRow("cloud folder removed") << true;
        QTest::newRow("local directory deleted") << false;
    }

    void rootGone()
    {
        QFETCH(bool, remote);
        SyncFolder* a = liveFolder("A");
        // Starts from a running sync, so reaching STATE_IDLE shows that the folder was really
        // stopped.
        a->setFolderState(SyncFolder::STATE_SYNCING);
        const QString rootId = a->getSnapshot()->getFolderId();
        // A change still waiting from before (a removal the service refused) points into the tree being reset.
        m_f->onSyncThread([&] {
            SnapshotEntry* waiting = a->addEntry("w.txt", 1, QDateTime::currentDateTime());
            // The event holds a pointer to the entry, so resetting the tree has to cope with a
            // queue that still refers to it.
            a->getRemoteEvents()->addEvent(
                new SyncEvent(SyncEvent::Remove, "w.txt", "doc-w", rootId, 1, QDateTime(), waiting));
            if (remote) {
                c()->onRemoteFolderChange({ folderChange("removeFolder", "top", rootId, "A") });
            } else {
                // The directory is gone before the change is reported, and the reported path is
                // the sync folder's root itself.
                QDir(a->getPath()).removeRecursively();
                c()->onLocalFolderChange(a->getPath(), LiveSyncMap { { a->getPath(), 0 } });
            }
        });
        QCOMPARE(int(a->getFolderState()), int(SyncFolder::STATE_IDLE));
        QVERIFY(a->isInactivated());
        // Empties the queue on the sync thread, so the event planted by this test is not left for
        // the fixture's teardown.
        m_f->onSyncThread([&] { a->getRemoteEvents()->clearEvents(); });
    }

    // The sync folder's own cloud folder got a new name: the folder takes it.
    void rootRenamed()
    {
        SyncFolder* a = liveFolder("A");
        const QString rootId = a->getSnapshot()->getFolderId();
        // The change names the root id, so it is taken as a rename of the sync folder itself and
        // not of something inside it.
        m_f->onSyncThread([&] { c()->onRemoteFolderChange({ folderChange("replaceFolder", "top", rootId, "B") }); });
        QCOMPARE(a->getName(), QStringLiteral("B"));
        QCOMPARE(a->getSnapshot()->getRoot()->getName(), QStringLiteral("B"));
        // Unlike a removal of the root, a rename leaves the folder active.
        QVERIFY(!a->isInactivated());
    }

    // While a folder has files locked by another application, its local changes wait for the next run.
    void lockedFilesHoldTheLiveFeed()
    {
        SyncFolder* a = liveFolder("A");
        a->setHasLockedFiles(true);
        // The file really exists, so an empty queue cannot be explained by a reported path with
        // nothing behind it.
        QFile file(a->getPath() + "/x.txt");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        int localEvents = -1;
        m_f->onSyncThread([&] {
            c()->onLocalFileChange(a->getPath(), LiveSyncMap { { a->getPath() + "/x.txt", 1 } });
            localEvents = a->getLocalEvents()->getEventCount();
        });
        QCOMPARE(localEvents, 0);
        // The held change must not move the folder out of its normal hotsync state either.
        QCOMPARE(int(a->getHotsyncState()), int(SyncFolder::NORMAL));
    }
};

// Supplies main() with an application object, whose event loop the timed waits need. The moc
// output is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestSyncControllerFeeds)
#include "tst_synccontrollerfeeds.moc"
