/*
 * Tests the planners of SyncAnalyzer, which turn one event into a queued request, into a local
 * change on disk, or into a refusal. Each test builds a small stored tree mirrored on disk, hands
 * a planner a single event and then reads the queues, the folder's counters, the signals, the disk
 * and the trash. Folder mode, share type, drive state, free space and request state are set before
 * the call, as they decide the outcome. The drive comes from the profile shared by all tests and
 * is therefore reset in init; requests are freed in cleanup before the folders they point to.
 */
#include "core/clouddrive.h"
#include "core/cloudfoldercache.h"
#include "core/cloudprofile.h"
#include "core/syncevent.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "sync/syncanalyzer.h"
#include "sync/syncfolder.h"
#include "sync/syncrequestqueue.h"
#include "tests/common/analyzerfixture.h"
#include "tests/common/servicefixture.h"
#include "tests/common/testsupport.h"
#include "tests/common/treefixture.h"
#include "transfer/syncrequest.h"
#include "transfer/syncrequestdownload.h"
#include "transfer/syncrequestremove.h"
#include "transfer/syncrequestrename.h"
#include "transfer/syncrequestupload.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <memory>

// Lets signal spies keep these pointers as arguments in a QVariant. initTestCase registers them by
// name as well, before the first spy is made.
Q_DECLARE_METATYPE(SyncRequest*)
Q_DECLARE_METATYPE(CloudDrive*)
Q_DECLARE_METATYPE(SyncFolder*)

namespace {

// An upload that counts as executing without being sent anywhere.
class RunningUpload : public SyncRequestUpload {
public:
    using SyncRequestUpload::SyncRequestUpload;
    // Sets the inherited state directly, without starting anything, so a planner that searches the
    // active queue meets a request in progress.
    void markRunning() { m_requestState = StateRunning; }
    // Nothing was sent, so there is nothing to stop; the request stays as it is when a planner
    // aborts it.
    void abortRequest() override { }
};

// A fixed time in UTC, so results do not depend on the machine's zone.
QDateTime storedTime() { return QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC); }

// Indexed by the request type's number, so the order matters: 0 is an upload, 2 the removal of a
// file, 7 the rename of a file. A new type needs a word here, or lists would read beyond the end.
const char* const typeWords[] = { "upload", "download", "rmfile", "rmdir", "mkremote", "mkroot", "mvdir", "mvfile" };

}

class TestAnalyzerPlanners : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void uploads_data();
    void uploads();
    void remoteFolderGates_data();
    void remoteFolderGates();
    void downloads_data();
    void downloads();
    void duplicates_data();
    void duplicates();
    void renamesAndRemovals_data();
    void renamesAndRemovals();
    void localFolders_data();
    void localFolders();
    void runningUploadFailsOutsideTheMutex();
    void removalBeneathAFolder();
    void localRemovals_data();
    void localRemovals();
    void remoteFolderRemovalKeepsLocalWork();
    void localRenameNeverOverwrites();
    void removeDir();
    void refusedTrashPausesOncePerWalk();

private:
    // The stored tree: d (101) with d/x (501, "abc"), and f.txt (502, "abc"), all mirrored on disk.
    void makeFolder();
    SyncEvent* fileEvent(SyncEvent::Action action, const QString& path, qint64 size, bool withEntry = false);
    QStringList lists() const;

    QTemporaryDir m_home;
    std::unique_ptr<ServiceFixture> m_service;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    std::unique_ptr<SyncFolder> m_folder;
    // A second sync folder, needed to show that equal relative paths in different folders are not
    // mixed up.
    std::unique_ptr<SyncFolder> m_other;
    std::unique_ptr<SyncAnalyzer> m_analyzer;
    SyncRequestQueue m_normal;
    SyncRequestQueue m_folders;
    SyncRequestQueue m_active;
    SyncRequestQueue m_live;
    // The free space the planners see. The probe reads it at each call, so a test may change it
    // after init.
    qint64 m_free = 0;
    // Requests that the test has to delete because no queue holds them, above all those made with
    // send false.
    QList<SyncRequest*> m_made;
};

void TestAnalyzerPlanners::initTestCase()
{
    qRegisterMetaType<SyncRequest*>();
    qRegisterMetaType<CloudDrive*>();
    qRegisterMetaType<SyncFolder*>();
    QVERIFY(analyzerfixture::startService(m_home, m_service));
    // init and the rows use this drive without checking the pointer, so its absence has to stop
    // the run here.
    QVERIFY(CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm")));
}

void TestAnalyzerPlanners::cleanupTestCase() { analyzerfixture::stopService(m_service); }

// Limits, lock and used size are put back for each row because the drive outlives it: a row that
// locks the drive would otherwise make later ones fail.
void TestAnalyzerPlanners::init()
{
    QVERIFY(analyzerfixture::resetUser());
    CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
    drive->setMaxFileSize(2147483648LL);
    drive->setWriteLocked(false);
    drive->setCurrentSize(0);
    drive->setQuotaLimit(1000000000LL);
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = m_dir->path() + "/root";
    m_analyzer = std::make_unique<SyncAnalyzer>(&m_service->client(), nullptr);
    m_analyzer->setQueues(&m_normal, &m_folders, &m_active, &m_live);
    // No waiting after a refused trash; the tests that measure the pause set one themselves.
    m_analyzer->setRemoveDirPause(0);
    m_free = 1LL << 40;
    m_analyzer->setFreeSpaceProbe([this](const QString&) { return m_free; });
    // The analyzer announces a dropped request and leaves its deletion to the receiver.
    // deleteLater puts that off to the event loop, so the code that emits the signal can still use
    // the object.
    connect(m_analyzer.get(), &SyncAnalyzer::decrementCountersAndDelete, this,
        [](SyncRequest* request) { request->deleteLater(); });
    // A file trashed by an earlier row would let a later check for the same name in the trash pass
    // by itself.
    QDir(m_home.path() + "/data/Trash").removeRecursively();
    makeFolder();
}

// Queued requests join those the test owns and are deleted first, since each points to its sync
// folder. The folder's events go next, while the entries they refer to still exist.
void TestAnalyzerPlanners::cleanup()
{
    for (SyncRequestQueue* list : { &m_normal, &m_folders, &m_active, &m_live }) {
        while (SyncRequest* request = list->takeFirst())
            m_made.append(request);
    }
    qDeleteAll(m_made);
    m_made.clear();
    if (m_folder)
        m_folder->clearEventLists();
    m_folder.reset();
    m_other.reset();
    m_analyzer.reset();
    m_dir.reset();
}

void TestAnalyzerPlanners::makeFolder()
{
    m_folder = std::make_unique<SyncFolder>(m_root, QStringLiteral("quilm://Documents/root"));
    m_folder->setFolderMethod(SyncFolder::ScheduledMethod);
    m_folder->setFolderMode(SyncFolder::BidirectionalMode);
    Snapshot* snapshot = m_folder->getSnapshot();
    treefixture::fill(snapshot,
        { "D . fid=100", "D d fid=101", "F d/x data=abc cs=#abc did=501", "F f.txt data=abc cs=#abc did=502" });
    // The root's id, which the events below pass as the parent id.
    snapshot->setFolderId("100");
    QVERIFY(treefixture::mirror(snapshot));
    SnapshotEntryManager::storeEntryTree(snapshot->getRoot());
    // Only the object is made, no directory; a test that needs one on disk creates it.
    m_other = std::make_unique<SyncFolder>(m_dir->path() + "/other", QStringLiteral("quilm://Documents/other"));
}

// An Add has no document id yet; other actions carry "9", which belongs to no stored file. The
// entry is looked up only on request and is null for a path that is not stored. The parent is the
// root whatever the path, and the caller owns the event.
SyncEvent* TestAnalyzerPlanners::fileEvent(SyncEvent::Action action, const QString& path, qint64 size, bool withEntry)
{
    auto* event = new SyncEvent(action, path, action == SyncEvent::Add ? QString() : QStringLiteral("9"),
        QStringLiteral("100"), size, storedTime(), withEntry ? m_folder->getEntryByFilePath(path) : nullptr);
    event->setParentEntry(m_folder->getSnapshot()->getRoot());
    return event;
}

// "normal: upload a.txt", one line per queued request, lists in sending order.
QStringList TestAnalyzerPlanners::lists() const
{
    // Reads the queues without taking anything out, so it can be called between steps. Requests
    // chained behind a running one are in no queue and do not show here.
    QStringList out;
    const QPair<const char*, const SyncRequestQueue*> named[]
        = { { "folders", &m_folders }, { "live", &m_live }, { "normal", &m_normal }, { "active", &m_active } };
    for (const auto& list : named) {
        for (int i = 0; i < list.second->size(); ++i)
            out << QStringLiteral("%1: %2 %3")
                       .arg(QLatin1String(list.first))
                       .arg(QLatin1String(typeWords[list.second->at(i)->getRequestType()]))
                       .arg(list.second->at(i)->getPath());
    }
    return out;
}

void TestAnalyzerPlanners::uploads_data()
{
    // Enum values stand as numbers in these tables. Mode 0 is upload-only, 1 download-only and 2
    // both ways; action 0 is Add and 1 Update; entry state 1 is queued and 2 running; share type 1
    // allows new files only.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("favorite"); // -1: no followed share
    QTest::addColumn<int>("action");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("live");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("entryState"); // -1: no entry
    QTest::addColumn<bool>("send");
    QTest::addColumn<QString>("list"); // where the request went: "", "live", "normal", "made"
    QTest::addColumn<bool>("tooBig");

    QTest::newRow("download-only folder") << 1 << -1 << 0 << 10LL << false << 0LL << -1 << true << "" << false;
    // Share type 1 refuses an update but lets the new file of the next row through, so the same
    // folder gives different answers by action.
    QTest::newRow("update in a create-only share") << 2 << 1 << 1 << 10LL << false << 0LL << -1 << true << "" << false;
    QTest::newRow("new file in a create-only share")
        << 2 << 1 << 0 << 10LL << false << 0LL << -1 << true << "normal" << false;
    // The live queue takes uploads strictly below 10000000 bytes. The next row sits exactly on
    // that number and goes to the normal queue.
    QTest::newRow("live under the limit") << 2 << -1 << 0 << 9999999LL << true << 0LL << -1 << true << "live" << false;
    QTest::newRow("live at the limit") << 2 << -1 << 0 << 10000000LL << true << 0LL << -1 << true << "normal" << false;
    // The service knows two limits: 150 MiB for small accounts, 2 GiB otherwise.
    QTest::newRow("upload limit exactly")
        << 2 << -1 << 0 << 157286400LL << false << 157286400LL << -1 << true << "normal" << false;
    // 157286400 bytes, which is 150 times 1024 times 1024, still pass; one more is refused with a
    // signal and without a request.
    QTest::newRow("one byte over the upload limit")
        << 2 << -1 << 0 << 157286401LL << false << 157286400LL << -1 << true << "" << true;
    // A running entry blocks a further upload, while an entry that is merely queued, as in the
    // next row, does not.
    QTest::newRow("entry running") << 2 << -1 << 1 << 3LL << false << 0LL << 2 << true << "" << false;
    QTest::newRow("entry queued") << 2 << -1 << 1 << 3LL << false << 0LL << 1 << true << "normal" << false;
    // "made" means that the request is returned to the caller but put in no queue.
    QTest::newRow("not sent") << 2 << -1 << 0 << 10LL << false << 0LL << -1 << false << "made" << false;
}

void TestAnalyzerPlanners::uploads()
{
    QFETCH(int, mode);
    QFETCH(int, favorite);
    QFETCH(int, action);
    QFETCH(qint64, size);
    QFETCH(bool, live);
    QFETCH(qint64, limit);
    QFETCH(int, entryState);
    QFETCH(bool, send);
    QFETCH(QString, list);
    QFETCH(bool, tooBig);

    m_folder->setFolderMode(SyncFolder::FolderMode(mode));
    if (favorite >= 0) {
        m_folder->setFolderType(SyncFolder::FavoriteFolder);
        m_folder->setFavoriteType(SyncFolder::FavoriteType(favorite));
    }
    // 0 leaves the limit set in init.
    if (limit > 0)
        CloudProfile::getInstance()->getDriveByName("quilm")->setMaxFileSize(limit);
    // The size is the event's own and not that of f.txt, which has 3 bytes on disk. The planner
    // goes by the event, so limits can be tested without large files.
    std::unique_ptr<SyncEvent> event(fileEvent(SyncEvent::Action(action), "f.txt", size, entryState >= 0));
    if (entryState >= 0)
        event->getEntry()->setState(SnapshotEntry::State(entryState));
    event->setLiveUpdateEvent(live);
    QSignalSpy sent(m_analyzer.get(), &SyncAnalyzer::sendRequest);
    QSignalSpy big(m_analyzer.get(), &SyncAnalyzer::fileSizeToBig);
    const int uploads = m_folder->getUploadCount();

    SyncRequestUpload* request = m_analyzer->addUpload(m_folder.get(), event.get(), send);
    // Without sending, no queue holds the request, so the test has to delete it.
    if (request && !send)
        m_made << request;
    QCOMPARE(request != nullptr, !list.isEmpty());
    // The folder's upload count rises when the request is made, even if it is not sent; a refusal
    // leaves it alone.
    QCOMPARE(m_folder->getUploadCount(), uploads + (list.isEmpty() ? 0 : 1));
    QCOMPARE(lists(), list.isEmpty() || list == "made" ? QStringList() : QStringList { list + ": upload f.txt" });
    QCOMPARE(sent.count(), list.isEmpty() || list == "made" ? 0 : 1);
    QCOMPARE(big.count(), tooBig ? 1 : 0);
    if (tooBig) {
        // The signal's second argument is the full local path, the third the size that was too
        // big.
        QCOMPARE(big.at(0).at(1).toString(), m_root + "/f.txt");
        QCOMPARE(big.at(0).at(2).toLongLong(), size);
    }
}

void TestAnalyzerPlanners::remoteFolderGates_data()
{
    QTest::addColumn<QString>("drive"); // "missing", "full", "locked", "fine"
    QTest::addColumn<bool>("favorite");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<bool>("planned");
    QTest::newRow("no drive") << "missing" << false << "driveNotFound" << false;
    QTest::newRow("full") << "full" << false << "driveIsFull" << false;
    QTest::newRow("write-locked") << "locked" << false << "driveIsWriteLocked" << false;
    QTest::newRow("fine") << "fine" << false << "" << true;
    // In a followed share the planner does not ask this account's drive, so neither its absence
    // nor a full quota stops the folder.
    QTest::newRow("followed share without a drive") << "missing" << true << "" << true;
    QTest::newRow("followed share on a full drive") << "full" << true << "" << true;
}

void TestAnalyzerPlanners::remoteFolderGates()
{
    QFETCH(QString, drive);
    QFETCH(bool, favorite);
    QFETCH(QString, signal);
    QFETCH(bool, planned);
    CloudDrive* quilm = CloudProfile::getInstance()->getDriveByName("quilm");
    // No drive in the profile has this name, so the lookup by the path's first part fails.
    if (drive == "missing")
        m_folder->setVellumoPath("nodrive://Documents/root");
    // One byte above the quota, the smallest excess.
    if (drive == "full")
        quilm->setCurrentSize(quilm->getQuotaLimit() + 1);
    if (drive == "locked")
        quilm->setWriteLocked(true);
    if (favorite)
        m_folder->setFolderType(SyncFolder::FavoriteFolder);
    QVERIFY(QDir().mkpath(m_root + "/n"));
    SyncEvent event(SyncEvent::Add, "n", QString(), "100", nullptr);
    QSignalSpy notFound(m_analyzer.get(), &SyncAnalyzer::driveNotFound);
    QSignalSpy full(m_analyzer.get(), &SyncAnalyzer::driveIsFull);
    QSignalSpy locked(m_analyzer.get(), &SyncAnalyzer::driveIsWriteLocked);
    const bool made = m_analyzer->addCreateRemoteFolder(m_folder.get(), &event, true) != nullptr;
    QCOMPARE(made, planned);
    QCOMPARE(lists(), planned ? QStringList { "folders: mkremote n" } : QStringList());
    // All three signals are counted in each row, so a refusal has to give its own signal and no
    // other.
    QCOMPARE(notFound.count(), signal == "driveNotFound" ? 1 : 0);
    QCOMPARE(full.count(), signal == "driveIsFull" ? 1 : 0);
    QCOMPARE(locked.count(), signal == "driveIsWriteLocked" ? 1 : 0);
}

void TestAnalyzerPlanners::downloads_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("free");
    QTest::addColumn<bool>("live");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("upload-only folder") << 0 << "n.txt" << 5LL << 5LL << false << QStringList();
    QTest::newRow("exactly enough space") << 2 << "n.txt" << 5LL << 5LL << false << QStringList { "normal: n.txt" };
    // 5 bytes do not fit in 4, while the row before shows that an exact fit is allowed.
    QTest::newRow("one byte short") << 2 << "n.txt" << 5LL << 4LL << false << QStringList();
    // A negative answer of the probe means that the space is unknown, and that does not hold a
    // download back.
    QTest::newRow("free space unknown") << 2 << "n.txt" << 5LL << -1LL << false << QStringList { "normal: n.txt" };
    // A leading slash is cut off, so that the request's path is relative to the folder like the
    // others.
    QTest::newRow("leading slash dropped")
        << 2 << "/d/n.txt" << 5LL << 5LL << false << QStringList { "normal: d/n.txt" };
    // Downloads have a larger live limit than uploads: below 100000000 bytes they are live, from
    // that size on normal.
    QTest::newRow("live under the limit")
        << 2 << "n.txt" << 99999999LL << (1LL << 40) << true << QStringList { "live: n.txt" };
    QTest::newRow("live at the limit") << 2 << "n.txt" << 100000000LL << (1LL << 40) << true
                                       << QStringList { "normal: n.txt" };
    QTest::newRow("colon in the name") << 2 << "a:b.txt" << 5LL << 5LL << false << QStringList();
    // Such a path would write beside the sync folder, so no request may come of it.
    QTest::newRow("name leaving the folder") << 2 << "../n.txt" << 5LL << 5LL << false << QStringList();
}

void TestAnalyzerPlanners::downloads()
{
    QFETCH(int, mode);
    QFETCH(QString, path);
    QFETCH(qint64, size);
    QFETCH(qint64, free);
    QFETCH(bool, live);
    QFETCH(QStringList, expected);
    m_folder->setFolderMode(SyncFolder::FolderMode(mode));
    m_free = free;
    std::unique_ptr<SyncEvent> event(fileEvent(SyncEvent::Add, path, size));
    event->setLiveUpdateEvent(live);
    // The returned pointer is not needed: the queue owns a sent request, and a refusal shows as an
    // empty list.
    m_analyzer->addDownload(m_folder.get(), event.get(), true);
    QStringList out = lists();
    for (QString& line : out)
        line.remove("download ");
    QCOMPARE(out, expected);
}

// A planner asks the queue before it plans. "Duplicate" means the queued request already covers
// the event and nothing new is needed; "dropped" means the queued one is out of date, leaves the
// queue and is announced for deletion. Both false means that they have nothing to do with each
// other.
void TestAnalyzerPlanners::duplicates_data()
{
    QTest::addColumn<QString>("queued"); // "upload", "download", "mkremote"
    QTest::addColumn<bool>("otherFolder");
    QTest::addColumn<bool>("sameTime");
    QTest::addColumn<QString>("planned"); // "upload", "download", "removefile", "local"
    QTest::addColumn<bool>("duplicate");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("same upload") << "upload" << false << true << "upload" << true << false;
    // The event's time is 60 seconds off the file's, so the queued upload stands for another
    // version and has to make way.
    QTest::newRow("upload of another time") << "upload" << false << false << "upload" << false << true;
    QTest::newRow("same path in another folder") << "upload" << true << true << "upload" << false << false;
    // The waiting upload wins: the download counts as a duplicate, so the local content is not
    // overwritten before it is sent.
    QTest::newRow("download over a queued upload") << "upload" << false << true << "download" << true << false;
    // Once the file is to be removed, sending it first would be wasted work, so the upload goes
    // and the removal is planned.
    QTest::newRow("file removal drops the upload") << "upload" << false << true << "removefile" << false << true;
    QTest::newRow("local operation") << "download" << false << true << "local" << true << false;
    QTest::newRow("download twice") << "download" << false << true << "download" << true << false;
}

void TestAnalyzerPlanners::duplicates()
{
    QFETCH(QString, queued);
    QFETCH(bool, otherFolder);
    QFETCH(bool, sameTime);
    QFETCH(QString, planned);
    QFETCH(bool, duplicate);
    QFETCH(bool, dropped);
    SyncFolder* holder = otherFolder ? m_other.get() : m_folder.get();
    SyncRequest* request = nullptr;
    // Made by hand and not by addUpload, so that no planner touches the queue before the call
    // under test.
    if (queued == "upload")
        request = new SyncRequestUpload(nullptr, holder, "f.txt", QString(), nullptr, "100", false, nullptr);
    else
        request = m_analyzer->addDownload(
            holder, std::unique_ptr<SyncEvent>(fileEvent(SyncEvent::Update, "f.txt", 3)).get(), false);
    m_normal.append(request);
    QSignalSpy drops(m_analyzer.get(), &SyncAnalyzer::decrementCountersAndDelete);

    // Size and time are read from the disk, so that the event describes exactly the version the
    // queued upload was made for.
    const QFileInfo info(m_root + "/f.txt");
    SyncEvent event(SyncEvent::Update, "f.txt", "502", "100", info.size(),
        sameTime ? info.lastModified() : info.lastModified().addSecs(-60), nullptr);
    // The numbers are request types. -1 belongs to none of them and stands for an operation done
    // on the local disk.
    const int type = planned == "upload" ? 0 : planned == "download" ? 1 : planned == "removefile" ? 2 : -1;
    // The test runs inside the planners' mutex in the application; here nothing else holds it.
    QCOMPARE(m_analyzer->requestAlreadyInQueue(m_folder.get(), type, &event, &m_normal), duplicate);
    QCOMPARE(drops.count(), dropped ? 1 : 0);
    // contains compares pointers only, so it may be asked about a dropped request. Such a request
    // now belongs to the signal's receiver; deleting it here too would free it twice, so only one
    // that is still queued moves to m_made.
    QCOMPARE(m_normal.contains(request), !dropped);
    if (!dropped)
        m_normal.removeOne(request);
    if (!dropped)
        m_made << request;
}

void TestAnalyzerPlanners::renamesAndRemovals_data()
{
    QTest::addColumn<QString>("planner"); // mvfile, mvdir, rmfile, rmdir
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("favorite"); // -1: no followed share, else its type
    QTest::addColumn<int>("entryState");
    QTest::addColumn<QString>("holder"); // the path of a running upload holding the entry, "" for none
    QTest::addColumn<bool>("live");
    QTest::addColumn<bool>("send");
    QTest::addColumn<QString>("drive"); // fine, missing, locked
    QTest::addColumn<QStringList>("expected"); // lists, then "chained: ..." and "name: ..." of the entry
    QTest::addColumn<int>("counter"); // the rename or remove count raised by

    // The outcome of a refusal: no queue holds anything, and the entry keeps its name.
    const QStringList unchangedFile { "name: f.txt" };
    const QStringList unchangedDir { "name: d" };
    QTest::newRow("file rename in a download-only folder")
        << "mvfile" << 1 << -1 << 3 << "" << false << true << "fine" << unchangedFile << 0;
    QTest::newRow("file rename in a create-only share")
        << "mvfile" << 2 << 1 << 3 << "" << false << true << "fine" << unchangedFile << 0;
    QTest::newRow("file rename") << "mvfile" << 2 << -1 << 3 << "" << false << true << "fine"
                                 << QStringList { "normal: mvfile g.txt", "name: g.txt" } << 1;
    QTest::newRow("live file rename") << "mvfile" << 2 << -1 << 3 << "" << true << true << "fine"
                                      << QStringList { "live: mvfile g.txt", "name: g.txt" } << 1;
    // The stored name changes only with a sent request, but the rename count has risen already,
    // since the request exists.
    QTest::newRow("file rename not sent keeps the stored name")
        << "mvfile" << 2 << -1 << 3 << "" << false << false << "fine" << unchangedFile << 1;
    // The entry's state alone does not delay the rename; without a running request to wait for it
    // is queued as usual.
    QTest::newRow("queued entry without a running request")
        << "mvfile" << 2 << -1 << 1 << "" << false << true << "fine"
        << QStringList { "normal: mvfile g.txt", "name: g.txt" } << 1;
    // Two requests may not work on one entry at a time, so the rename waits behind the upload of
    // held.txt. The entry has its new name already, but the planner returns null and the count
    // stays.
    QTest::newRow("running entry: chained behind it")
        << "mvfile" << 2 << -1 << 2 << "held.txt" << false << true << "fine"
        << QStringList { "active: upload held.txt", "chained: mvfile g.txt", "name: g.txt" } << 0;
    // The running upload is for f.txt itself, a name that is gone from the disk. A rename would
    // come too late for it, so the content is uploaded as g.txt instead and no rename is counted.
    QTest::newRow("older upload running: uploaded under the new name")
        << "mvfile" << 2 << -1 << 2 << "f.txt" << false << true << "fine"
        << QStringList { "normal: upload g.txt", "active: upload f.txt", "name: f.txt" } << 0;
    QTest::newRow("file rename, no drive")
        << "mvfile" << 2 << -1 << 3 << "" << false << true << "missing" << unchangedFile << 0;
    QTest::newRow("file rename, write-locked drive")
        << "mvfile" << 2 << -1 << 3 << "" << false << true << "locked" << unchangedFile << 0;
    QTest::newRow("file rename in a followed share without a drive")
        << "mvfile" << 2 << 2 << 3 << "" << false << true << "missing"
        << QStringList { "normal: mvfile g.txt", "name: g.txt" } << 1;
    QTest::newRow("folder rename in a download-only folder")
        << "mvdir" << 1 << -1 << 3 << "" << false << true << "fine" << unchangedDir << 0;
    QTest::newRow("folder rename in a create-only share")
        << "mvdir" << 2 << 1 << 3 << "" << false << true << "fine" << unchangedDir << 0;
    // The entry counts as running, but no request holds it, so there is nothing to chain to and
    // the rename is queued.
    QTest::newRow("folder rename, busy entry: goes on") << "mvdir" << 2 << -1 << 2 << "" << false << true << "fine"
                                                        << QStringList { "folders: mvdir e", "name: e" } << 1;
    QTest::newRow("folder rename not sent keeps the stored name")
        << "mvdir" << 2 << -1 << 3 << "" << false << false << "fine" << unchangedDir << 1;
    QTest::newRow("folder rename, write-locked drive")
        << "mvdir" << 2 << -1 << 3 << "" << false << true << "locked" << unchangedDir << 0;
    QTest::newRow("file removal in an upload-only folder")
        << "rmfile" << 0 << -1 << 3 << "" << false << true << "fine" << unchangedFile << 0;
    QTest::newRow("file removal in a download-only folder")
        << "rmfile" << 1 << -1 << 3 << "" << false << true << "fine" << unchangedFile << 0;
    QTest::newRow("file removal in a create-only share")
        << "rmfile" << 2 << 1 << 3 << "" << false << true << "fine" << unchangedFile << 0;
    QTest::newRow("file removal of a running entry")
        << "rmfile" << 2 << -1 << 2 << "" << false << true << "fine" << unchangedFile << 0;
    // Removals do not ask for the drive: this one is queued although the drive is missing.
    QTest::newRow("file removal") << "rmfile" << 2 << -1 << 3 << "" << false << true << "missing"
                                  << QStringList { "normal: rmfile f.txt", "name: f.txt" } << 1;
    QTest::newRow("live file removal") << "rmfile" << 2 << -1 << 3 << "" << true << true << "fine"
                                       << QStringList { "live: rmfile f.txt", "name: f.txt" } << 1;
    QTest::newRow("folder removal in an upload-only folder")
        << "rmdir" << 0 << -1 << 3 << "" << false << true << "fine" << unchangedDir << 0;
    QTest::newRow("folder removal in a create-only share")
        << "rmdir" << 2 << 1 << 3 << "" << false << true << "fine" << unchangedDir << 0;
    // Planned even on a write-locked drive. Unlike the removal of a file, it does not raise the
    // remove count.
    QTest::newRow("folder removal") << "rmdir" << 2 << -1 << 3 << "" << false << true << "locked"
                                    << QStringList { "folders: rmdir d", "name: d" } << 0;
    QTest::newRow("folder removal, running entry: chained behind it")
        << "rmdir" << 2 << -1 << 2 << "held" << false << true << "fine"
        << QStringList { "active: upload held", "chained: rmdir d", "name: d" } << 0;
}

// One body serves four planners: the word's start tells rename from removal and its end file from
// folder. Queues, the chained request and the entry's name are joined in one list, so a row shows
// the whole effect.
void TestAnalyzerPlanners::renamesAndRemovals()
{
    QFETCH(QString, planner);
    QFETCH(int, mode);
    QFETCH(int, favorite);
    QFETCH(int, entryState);
    QFETCH(QString, holder);
    QFETCH(bool, live);
    QFETCH(bool, send);
    QFETCH(QString, drive);
    QFETCH(QStringList, expected);
    QFETCH(int, counter);

    m_folder->setFolderMode(SyncFolder::FolderMode(mode));
    if (favorite >= 0) {
        m_folder->setFolderType(SyncFolder::FavoriteFolder);
        m_folder->setFavoriteType(SyncFolder::FavoriteType(favorite));
    }
    if (drive == "missing")
        m_folder->setVellumoPath("nodrive://Documents/root");
    if (drive == "locked")
        CloudProfile::getInstance()->getDriveByName("quilm")->setWriteLocked(true);
    const bool file = planner.endsWith("file");
    const QString path = file ? "f.txt" : "d";
    SnapshotEntry* entry = m_folder->getEntryByFilePath(path);
    entry->setState(SnapshotEntry::State(entryState));
    RunningUpload* running = nullptr;
    if (!holder.isEmpty()) {
        running = new RunningUpload(nullptr, m_folder.get(), holder, QString(), entry, "100", true, nullptr);
        running->markRunning();
        m_active.append(running);
    }
    // Set a second time because the request was constructed with this entry; the row's state has
    // to stand whatever that did.
    entry->setState(SnapshotEntry::State(entryState));
    const bool rename = planner.startsWith("mv");
    SyncEvent event(rename ? SyncEvent::Rename : SyncEvent::Remove, path, file ? "502" : "101", "100", entry);
    event.setParentEntry(m_folder->getSnapshot()->getRoot());
    if (rename)
        event.setNewName(file ? "g.txt" : "e");
    event.setLiveUpdateEvent(live);
    // The counts are compared as differences, so their starting values do not matter.
    const int renames = m_folder->getRenameCount();
    const int removes = m_folder->getRemoveCount();

    SyncRequest* made = nullptr;
    if (planner == "mvfile")
        made = m_analyzer->addRenameRemoteFile(m_folder.get(), &event, send);
    else if (planner == "mvdir")
        made = m_analyzer->addRenameRemoteFolder(m_folder.get(), &event, send);
    else if (planner == "rmfile")
        made = m_analyzer->addRemoveRemoteFile(m_folder.get(), &event, send);
    else
        made = m_analyzer->addRemoveRemoteFolder(m_folder.get(), &event, send);
    if (made && !send)
        m_made << made;

    QStringList out = lists();
    if (running && running->getNextRequest())
        out << "chained: " + QLatin1String(typeWords[running->getNextRequest()->getRequestType()]) + " "
                + running->getNextRequest()->getPath();
    out << "name: " + entry->getName();
    QCOMPARE(out, expected);
    // Null when refused or chained; a request made without sending raises its counter all the same.
    const bool queued = !expected.filter(QRegularExpression("^(folders|live|normal): ")).isEmpty();
    // Three cases. A queued row has a request. A rename that is not sent has no queue line but
    // counter 1, so one is expected too. A chained or refused row was sent without a queue line,
    // so null is expected.
    QCOMPARE(made != nullptr, queued || (!send && counter > 0));
    QCOMPARE((rename ? m_folder->getRenameCount() - renames : m_folder->getRemoveCount() - removes), counter);
}

void TestAnalyzerPlanners::localFolders_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists"); // the directory is on disk already, holding a file
    QTest::addColumn<bool>("created");
    QTest::newRow("new folder") << 2 << "n" << false << true;
    // An existing directory is adopted and not emptied or refused, so a file already in it has to
    // survive.
    QTest::newRow("already on disk: content kept") << 2 << "n" << true << true;
    QTest::newRow("upload-only folder") << 0 << "n" << false << false;
    QTest::newRow("colon in the name") << 2 << "a:b" << false << false;
}

void TestAnalyzerPlanners::localFolders()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(bool, created);
    m_folder->setFolderMode(SyncFolder::FolderMode(mode));
    if (exists) {
        QVERIFY(QDir().mkpath(m_root + "/" + name));
        QFile kept(m_root + "/" + name + "/kept.txt");
        QVERIFY(kept.open(QIODevice::WriteOnly));
    }
    SyncEvent event(SyncEvent::Add, name, "777", "100", nullptr);
    event.setParentEntry(m_folder->getSnapshot()->getRoot());
    m_analyzer->addCreateLocalFolder(m_folder.get(), &event);

    // A refused folder must not leave a directory behind.
    QCOMPARE(QFileInfo(m_root + "/" + name).isDir(), created || exists);
    SnapshotEntry* entry = m_folder->getEntryByFilePath(name);
    QCOMPARE(entry != nullptr, created);
    // A refused folder has no entry, so the checks below would read through a null pointer.
    if (!created)
        return;
    QCOMPARE(entry->getVellumoFolderId(), QString("777"));
    QCOMPARE(entry->getState(), SnapshotEntry::Finished);
    // The marker has to hold the id the event brought, 777, or the next comparison could not
    // recognise the folder. Trimming allows for a line end.
    QFile marker(m_root + "/" + name + "/" + Utility::folderIdFileName(m_folder->getName()));
    QVERIFY(marker.open(QIODevice::ReadOnly));
    QCOMPARE(marker.readAll().trimmed(), QByteArray("777"));
    QCOMPARE(QFileInfo::exists(m_root + "/" + name + "/kept.txt"), exists);
    // The work is done on the spot, so no request may be waiting.
    QCOMPARE(lists(), QStringList());
}

// A file edited during its upload makes that upload stale: addUpload has to fail it and queue a
// new one. Listeners of the failure may call back into the analyzer, so this test does the same
// from inside the signal.
void TestAnalyzerPlanners::runningUploadFailsOutsideTheMutex()
{
    auto* running = new RunningUpload(nullptr, m_folder.get(), "f.txt", QString(),
        m_folder->getEntryByFilePath("f.txt"), "100", true, m_folder->getSnapshot()->getRoot());
    running->markRunning();
    m_active.append(running);
    QList<int> codes;
    bool mutexFree = false;
    // The slot runs inside addUpload, in the same thread, and so sees the lock as it stands at
    // that moment.
    connect(running, &SyncRequest::syncRequestFailed, this, [&](SyncRequest* request) {
        codes << int(request->getErrorCode());
        // Abort takes the analyzer's mutex: it must not be held while the failure is reported.
        auto probe = std::async(std::launch::async, [this] { return m_analyzer->Abort(); });
        // Abort has to run in another thread, because a recursive mutex would let its own thread
        // in even while held. Five seconds are ample for a free mutex.
        mutexFree = probe.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        probe.wait();
    });
    QFile changed(m_root + "/f.txt");
    QVERIFY(changed.open(QIODevice::Append));
    // The content grows from 3 to 7 bytes, so the running upload no longer matches the file.
    changed.write("more");
    changed.close();
    const QFileInfo info(m_root + "/f.txt");
    std::unique_ptr<SyncEvent> event(new SyncEvent(SyncEvent::Update, "f.txt", "502", "100", info.size(),
        info.lastModified(), m_folder->getEntryByFilePath("f.txt")));
    event->setParentEntry(m_folder->getSnapshot()->getRoot());

    SyncRequestUpload* replacement = m_analyzer->addUpload(m_folder.get(), event.get(), true);
    QVERIFY(replacement);
    // One entry means that the failure was reported exactly once.
    QCOMPARE(codes, QList<int> { 1 });
    QVERIFY(mutexFree);
    // The planner only reports the stale upload and leaves it in the active queue; its replacement
    // already waits in the normal one.
    QCOMPARE(lists(), QStringList({ "normal: upload f.txt", "active: upload f.txt" }));
}

// Removing a folder makes the work beneath it pointless, whichever queue holds it. Seven requests
// are laid out so that the match is tested on the path, on the sync folder and in all four queues.
void TestAnalyzerPlanners::removalBeneathAFolder()
{
    auto upload = [&](SyncFolder* folder, const QString& path) {
        return new SyncRequestUpload(nullptr, folder, path, QString(), nullptr, "100", false, nullptr);
    };
    m_normal.append(upload(m_folder.get(), "a/x"));
    m_normal.append(upload(m_folder.get(), "a"));
    // Begins with the letter a but is not below a/, so comparing without the slash would drop it
    // by mistake.
    m_normal.append(upload(m_folder.get(), "ab/x"));
    m_normal.append(upload(m_other.get(), "a/x"));
    m_live.append(upload(m_folder.get(), "a/b/c"));
    m_folders.append(upload(m_folder.get(), "a/b"));
    m_active.append(upload(m_folder.get(), "a/y"));
    QSignalSpy drops(m_analyzer.get(), &SyncAnalyzer::decrementCountersAndDelete);
    SyncEvent event(SyncEvent::Remove, "a", "7", "100", nullptr);
    SyncRequestRemove* removal = m_analyzer->addRemoveRemoteFolder(m_folder.get(), &event, false);
    QVERIFY(removal);
    m_made << removal;
    // The four are a/x, a/b/c, a/b and a/y, one from each queue. The request for a itself is not
    // beneath a and stays.
    QCOMPARE(drops.count(), 4);
    QCOMPARE(lists(), QStringList({ "normal: upload a", "normal: upload ab/x", "normal: upload a/x" }));
    // The path a/x alone does not tell whose request was left, so its folder is checked: it has to
    // be the other one's.
    QCOMPARE(m_normal.at(2)->getSyncFolder(), m_other.get());
}

void TestAnalyzerPlanners::localRemovals_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("kind"); // "file", "changed file", "folder", "file beside", "folder beside"
    QTest::addColumn<bool>("trashRefuses");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<bool>("onDisk");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("failed");
    QTest::newRow("file trashed") << 2 << "file" << false << QStringList() << false << false << false;
    // An edit made here is worth more than a removal in the cloud: the file stays and is uploaded
    // again.
    QTest::newRow("changed file goes up instead")
        << 2 << "changed file" << false << QStringList { "normal: upload f.txt" } << true << true << false;
    // The entry has to stay with the file. Without it the next comparison would take the file for
    // a new one and upload it.
    QTest::newRow("refused trash keeps file and entry") << 2 << "file" << true << QStringList() << true << true << true;
    // In an upload-only folder the local side decides, so a removal in the cloud is answered by
    // sending the file again.
    QTest::newRow("upload-only restores the cloud file")
        << 0 << "file" << false << QStringList { "normal: upload f.txt" } << true << true << false;
    QTest::newRow("download-only does nothing") << 1 << "file" << false << QStringList() << true << true << false;
    QTest::newRow("folder trashed") << 2 << "folder" << false << QStringList() << false << false << false;
    QTest::newRow("upload-only restores the cloud folder")
        << 0 << "folder" << false << QStringList { "folders: mkremote d" } << true << true << false;
    QTest::newRow("download-only keeps the folder") << 1 << "folder" << false << QStringList() << true << true << false;
    QTest::newRow("refused trash keeps the folder") << 2 << "folder" << true << QStringList() << true << true << true;
    // "../victim" beside the sync folder, with the content of the stored entry the event carries.
    QTest::newRow("a file beside the folder is refused")
        << 2 << "file beside" << false << QStringList() << true << false << true;
    // The entry is a valid one of the folder and only the path leads outside, so the path itself
    // has to be checked before anything is trashed.
    QTest::newRow("a folder beside the folder is refused")
        << 2 << "folder beside" << false << QStringList() << true << false << true;
}

void TestAnalyzerPlanners::localRemovals()
{
    QFETCH(int, mode);
    QFETCH(QString, kind);
    QFETCH(bool, trashRefuses);
    QFETCH(QStringList, requests);
    QFETCH(bool, onDisk);
    QFETCH(bool, stored);
    QFETCH(bool, failed);
    m_folder->setFolderMode(SyncFolder::FolderMode(mode));
    // A plain file takes the place of the trash's info directory, so the record that goes with a
    // trashed item cannot be written and the trash refuses.
    if (trashRefuses) {
        QVERIFY(QDir().mkpath(m_home.path() + "/data/Trash/files"));
        QFile blocker(m_home.path() + "/data/Trash/info");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const bool folder = kind.startsWith("folder");
    const bool beside = kind.endsWith("beside");
    const QString path = beside ? "../victim" : folder ? "d" : "f.txt";
    if (beside) {
        const QString victim = m_root + "/../victim";
        QVERIFY(folder ? QDir().mkpath(victim) : true);
        QFile file(folder ? victim + "/x" : victim);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("abc") == 3);
        file.close();
        // Time, size and content equal those of the stored file. The item could not pass for
        // locally changed, so only its place explains the refusal.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(storedTime(), QFileDevice::FileModificationTime));
    }
    if (kind == "changed file") {
        QFile file(m_root + "/f.txt");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("changed");
    }
    // "../victim" has no entry, so the event borrows that of f.txt or d. The lookup in fileEvent
    // finds none for this path, which is why the entry is set again below.
    SnapshotEntry* entry = m_folder->getEntryByFilePath(beside ? (folder ? "d" : "f.txt") : path);
    std::unique_ptr<SyncEvent> event(folder ? new SyncEvent(SyncEvent::Remove, path, "101", "100", entry)
                                            : fileEvent(SyncEvent::Remove, path, 3, true));
    if (beside)
        event->setEntry(entry);
    event->setParentEntry(m_folder->getSnapshot()->getRoot());
    if (folder)
        m_analyzer->addRemoveLocalFolder(m_folder.get(), event.get());
    else
        m_analyzer->addRemoveLocalFile(m_folder.get(), event.get());
    // Removed before the checks, which leave the function at the first failure.
    QFile::remove(m_home.path() + "/data/Trash/info");
    QCOMPARE(lists(), requests);
    QCOMPARE(QFileInfo::exists(m_root + "/" + path), onDisk);
    // For a folder its content is checked too, since an emptied directory would still exist.
    if (beside)
        QVERIFY(QFileInfo::exists(m_root + "/../victim" + QString(folder ? "/x" : "")));
    QCOMPARE(m_folder->getEntryByFilePath(path) != nullptr, stored);
    QCOMPARE(event->hasFailed(), failed);
    // Found in the trash under its own name: the item was moved and not deleted.
    if (!onDisk)
        QVERIFY(QFileInfo::exists(m_home.path() + "/data/Trash/files/" + QFileInfo(path).fileName()));
}

// A folder removed in the cloud may hold work that exists only here. Only what is unchanged since
// it was stored may go; the rest stays and has to reach the cloud again.
void TestAnalyzerPlanners::remoteFolderRemovalKeepsLocalWork()
{
    // d holds x as stored, new.txt never synchronised and changed.txt edited since it was stored.
    QFile added(m_root + "/d/new.txt");
    QVERIFY(added.open(QIODevice::WriteOnly));
    added.write("new");
    added.close();
    SnapshotEntry* d = m_folder->getEntryByFilePath("d");
    // Adds the entry alone, without mirroring. The file written next differs from the stored
    // content and thus counts as edited.
    treefixture::fill(m_folder->getSnapshot(), { "F d/changed.txt data=old cs=#old did=503" });
    QFile changed(m_root + "/d/changed.txt");
    QVERIFY(changed.open(QIODevice::WriteOnly));
    changed.write("edited here");
    changed.close();
    SyncEvent event(SyncEvent::Remove, "d", "101", "100", d);
    event.setParentEntry(m_folder->getSnapshot()->getRoot());
    m_analyzer->addRemoveLocalFolder(m_folder.get(), &event);

    // Keeping files back is a proper outcome and not a failure of the event.
    QVERIFY(!event.hasFailed());
    QVERIFY(!QFileInfo::exists(m_root + "/d/x"));
    QVERIFY(QFileInfo::exists(m_home.path() + "/data/Trash/files/x"));
    QVERIFY(QFileInfo::exists(m_root + "/d/new.txt"));
    QVERIFY(QFileInfo::exists(m_root + "/d/changed.txt"));
    // The old folder is forgotten and made again in the cloud at once, so that what stayed goes up in this run.
    QCOMPARE(lists(), QStringList { "folders: mkremote d" });
    SnapshotEntry* again = m_folder->getEntryByFilePath("d");
    QVERIFY(again);
    // The old id belongs to the deleted folder. The entry has none until the cloud has made the
    // folder again.
    QVERIFY(again->getVellumoFolderId().isEmpty());
}

// A rename that came from the cloud must not replace a local file of the new name, here g.txt,
// which is not stored and would be lost without a trace.
void TestAnalyzerPlanners::localRenameNeverOverwrites()
{
    QFile other(m_root + "/g.txt");
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("other");
    other.close();
    std::unique_ptr<SyncEvent> event(fileEvent(SyncEvent::Rename, "f.txt", 3, true));
    event->setNewName("g.txt");
    m_analyzer->addRenameLocal(m_folder.get(), event.get());
    QVERIFY(event->hasFailed());
    QVERIFY(QFileInfo::exists(m_root + "/f.txt"));
    QFile kept(m_root + "/g.txt");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("other"));

    // The same event is used again with a free name, so a success also has to clear the failure
    // noted before.
    event->setNewName("h.txt");
    m_analyzer->addRenameLocal(m_folder.get(), event.get());
    QVERIFY(!event->hasFailed());
    QVERIFY(QFileInfo::exists(m_root + "/h.txt"));
    // The same entry object answers to the new path: it is renamed and not replaced, so pointers
    // to it stay good.
    QCOMPARE(m_folder->getEntryByFilePath("h.txt"), event->getEntry());
}

void TestAnalyzerPlanners::removeDir()
{
    // A long pause makes waiting visible: the call for a missing directory has to return in under
    // 400 ms, so without pausing even once.
    m_analyzer->setRemoveDirPause(500);
    QElapsedTimer timer;
    timer.start();
    // A directory that is not there counts as removed, since the wanted state is reached.
    QVERIFY(m_analyzer->removeDir(m_folder.get(), m_root + "/none"));
    QVERIFY(timer.elapsed() < 400);
    m_analyzer->setRemoveDirPause(0);
    // A hidden file must neither be overlooked, which would keep the directory from being removed,
    // nor be deleted outright; it has to turn up in the trash.
    QFile hidden(m_root + "/d/.hidden");
    QVERIFY(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    QVERIFY(m_analyzer->removeDir(m_folder.get(), m_root + "/d"));
    QVERIFY(!QFileInfo::exists(m_root + "/d"));
    QVERIFY(QFileInfo::exists(m_home.path() + "/data/Trash/files/.hidden"));
    QVERIFY(QDir().mkpath(m_dir->path() + "/other/y"));
    // The path lies in another folder than the one given, so nothing there may be touched, and the
    // result is false.
    QVERIFY(!m_analyzer->removeDir(m_folder.get(), m_dir->path() + "/other"));
    QVERIFY(QFileInfo::exists(m_dir->path() + "/other/y"));
}

// A trash that cannot be made refuses every removal: the first refused file costs one pause, the rest of the walk
// none, and nothing leaves the disk. The next walk of the folder tries again.
void TestAnalyzerPlanners::refusedTrashPausesOncePerWalk()
{
    Snapshot* snapshot = m_folder->getSnapshot();
    treefixture::fill(snapshot,
        { "F d/y1 data=abc cs=#abc did=601", "F d/y2 data=abc cs=#abc did=602", "F d/y3 data=abc cs=#abc did=603",
            "F d/y4 data=abc cs=#abc did=604" });
    // Writes the four new files, so that d holds five with x.
    QVERIFY(treefixture::mirror(snapshot));
    // A file holds the home trash's place.
    const QString trash = m_home.path() + "/data/Trash";
    QDir(trash).removeRecursively();
    QVERIFY(QDir().mkpath(m_home.path() + "/data"));
    QFile blocker(trash);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Runs on each way out, a failed check included, so a blocked trash and the pause do not reach
    // later tests.
    const auto unblock = qScopeGuard([&] {
        QFile::remove(trash);
        m_analyzer->setRemoveDirPause(0);
    });
    // Long enough to be counted: one pause stays below the limit of 1200 ms, five would come to
    // 1500.
    m_analyzer->setRemoveDirPause(300);

    QElapsedTimer timer;
    timer.start();
    SyncEvent event(SyncEvent::Remove, "d", "101", "100", m_folder->getEntryByFilePath("d"));
    event.setParentEntry(snapshot->getRoot());
    m_analyzer->addRemoveLocalFolder(m_folder.get(), &event);
    QVERIFY(event.hasFailed());
    // Five files: one pause of 300 ms, where a pause per file took 1.5 s and more.
    QVERIFY2(timer.elapsed() < 1200, qPrintable(QString::number(timer.elapsed())));
    for (const char* name : { "x", "y1", "y2", "y3", "y4" })
        QVERIFY(QFileInfo::exists(m_root + "/d/" + name));
    timer.restart();
    // Another call in the same walk. The limit below is shorter than a single pause of 300 ms, so
    // the analyzer has to remember the refusal between calls.
    QVERIFY(!m_analyzer->removeDir(m_folder.get(), m_root + "/d"));
    QVERIFY2(timer.elapsed() < 250, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(QFileInfo::exists(m_root + "/d/y4"));
    // The folder's failure list says why, once for the walk.
    const QString why = m_folder->getFailuresDescription();
    // The description ends with d/x alone: the first refused file stands for the others, and y1 to
    // y4 are not listed.
    QVERIFY2(why.contains("the trash could not take them") && why.endsWith("\n\nd/x\n"), qPrintable(why));

    // A new walk: the trash is tried again, and works once it can be made.
    QFile::remove(trash);
    snapshot->setAbort(true); // the walk's start is all this needs of it
    // Starting a walk forgets the earlier refusal. With the abort flag set it goes no further, so
    // the removal below is the first to try the trash again.
    m_analyzer->Analyze(m_folder.get(), nullptr, snapshot->getRoot());
    snapshot->setAbort(false);
    m_analyzer->setRemoveDirPause(0);
    QVERIFY(m_analyzer->removeDir(m_folder.get(), m_root + "/d"));
    QVERIFY(!QFileInfo::exists(m_root + "/d"));
}

QTEST_GUILESS_MAIN(TestAnalyzerPlanners)
#include "tst_analyzerplanners.moc"
