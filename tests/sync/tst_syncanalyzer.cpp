/*
 * Runs SyncAnalyzer on a small folder whose stored snapshot, disk contents and remote listing
 * disagree, then inspects what comes out: queued requests, event lists, entry states, database
 * rows and snapshot totals. init resets the database and builds a new analyzer, and makeFolder
 * sets up the three differing sides. A Qt message handler passes log lines to onMessage, so a test
 * can step in between two phases of an analysis without a second thread. Tests that look at
 * planned requests must call setQueues before Analyze.
 */
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudprofile.h"
#include "core/syncevent.h"
#include "core/synceventdiff.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/sqmanager.h"
#include "sync/syncanalyzer.h"
#include "sync/syncfolder.h"
#include "sync/syncrequestqueue.h"
#include "tests/common/analyzerfixture.h"
#include "tests/common/testsupport.h"
#include "tests/common/treefixture.h"
#include "transfer/syncrequest.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace analyzerfixture;

namespace {

// Called with every message, so that a test can act at a known point of an analysis.
std::function<void(const QString&)> onMessage;

// Replaces the normal log output: only critical and fatal messages are printed, the others reach
// nothing but the hook. It writes with fprintf because a Qt log call would lead back into this
// handler.
void hookMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
    // Calling an empty std::function throws, and the hook is empty in tests that do not set it.
    if (onMessage)
        onMessage(message);
}

// Counts the rows with this id. Table and column names cannot be bound as SQL parameters and are
// joined into the text; the id is bound. A failed query gives -1, so it can never pass for "no
// rows".
int rows(const QString& table, const QString& idColumn, const QString& id)
{
    QSqlQuery query(sqManager::getInstance()->database());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + idColumn
        + QStringLiteral(" = ?"));
    query.addBindValue(id);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

const QString folderTable = QStringLiteral("syncfolder_folder_table");
const QString documentTable = QStringLiteral("syncfolder_document_table");

}

// The folder, its tree on disk, the database contents and the analyzer are made anew for each data
// row, so a row may change them freely.
class TestSyncAnalyzer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void abortTwice();
    void abortDuringRemoteStep();
    void snapshotAbortStopsEveryEntryPoint_data();
    void snapshotAbortStopsEveryEntryPoint();
    void entryStates_data();
    void entryStates();
    void listingFilesFreedOnceCompared();
    void folderEntries();
    void fileEntries_data();
    void fileEntries();
    void checksums_data();
    void checksums();

private:
    // Stored: a.txt and d/x. On disk: a.txt changed, d/x as stored, n.txt new. Remote: a.txt renamed to b.txt.
    void makeFolder();

    QTemporaryDir m_home;
    // One directory per test, unlike m_home, which lasts for the whole run.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    std::unique_ptr<SyncFolder> m_folder;
    std::unique_ptr<SyncAnalyzer> m_analyzer;
    // A raw pointer that cleanup hands to dispose; Analyze and the other entry points only borrow
    // it from the test's point of view.
    CloudFolder* m_listing = nullptr;
};

void TestSyncAnalyzer::initTestCase()
{
    QVERIFY(testsupport::isolateHome(m_home));
    CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));
    qInstallMessageHandler(hookMessages);
}

// A null handler brings back Qt's default one.
void TestSyncAnalyzer::cleanupTestCase() { qInstallMessageHandler(nullptr); }

void TestSyncAnalyzer::init()
{
    // Comes before makeFolder, which stores the snapshot's entries in the database.
    QVERIFY(testsupport::resetDatabase({ 1 }));
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = m_dir->path() + QStringLiteral("/root");
    m_analyzer = std::make_unique<SyncAnalyzer>(nullptr, nullptr);
    makeFolder();
}

void TestSyncAnalyzer::cleanup()
{
    // Goes first: the hook may hold references to locals of the finished test, and any message
    // logged during the teardown would still call it.
    onMessage = nullptr;
    dispose(m_listing);
    m_listing = nullptr;
    // Events can point to snapshot entries, so the lists are emptied while the folder and its
    // entries still exist.
    if (m_folder)
        m_folder->clearEventLists();
    m_folder.reset();
    m_analyzer.reset();
    // Last, so the directory on disk outlives the folder and the analyzer that work on it.
    m_dir.reset();
}

void TestSyncAnalyzer::makeFolder()
{
    m_folder = std::make_unique<SyncFolder>(m_root, QStringLiteral("quilm://Documents/root"));
    m_folder->setFolderMethod(SyncFolder::ScheduledMethod);
    Snapshot* snapshot = m_folder->getSnapshot();
    treefixture::fill(
        snapshot, { "D . fid=100", "F a.txt data=abc cs=#abc did=501", "D d fid=101", "F d/x data=1 cs=#1 did=502" });
    snapshot->setFolderId(QStringLiteral("100"));
    // Writes the stored tree to disk. It has to precede the edits below, which create the
    // differences between disk and snapshot.
    QVERIFY(treefixture::mirror(snapshot));
    QVERIFY(Utility::createLocalFolderIdFile(m_root, QStringLiteral("100"), m_folder->getName()));
    QVERIFY(Utility::createLocalFolderIdFile(m_root + "/d", QStringLiteral("101"), m_folder->getName()));
    // Saves the entries as they were filled in, with a.txt still at "abc".
    SnapshotEntryManager::storeEntryTree(snapshot->getRoot());
    QFile changed(m_root + "/a.txt");
    QVERIFY(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One byte longer than the stored "abc", so the file differs in size as well as in content.
    changed.write("abcd");
    changed.close();
    QFile added(m_root + "/n.txt");
    QVERIFY(added.open(QIODevice::WriteOnly));
    // b.txt carries did=501, the id stored for a.txt, which makes it a rename and not a removal
    // plus a new file.
    m_listing = listing(QString(), { "L id=100", "F b.txt did=501 size=3 cs=#abc", "D d id=101" });
}

void TestSyncAnalyzer::abortTwice()
{
    // The first call sets the flag and returns true; the second finds it set and returns false.
    // stopRightNow then reports the stop although the snapshot itself was not aborted.
    QCOMPARE(m_analyzer->Abort(), true);
    QCOMPARE(m_analyzer->Abort(), false);
    QVERIFY(m_analyzer->stopRightNow(m_folder->getSnapshot()));
}

void TestSyncAnalyzer::abortDuringRemoteStep()
{
    // Arrives after Analyze cleared the flag and before the remote step looks at it.
    onMessage = [this](const QString& message) {
        if (message.startsWith(QLatin1String("Analyze before: ")))
            m_analyzer->Abort();
    };
    SyncRequestQueue normal;
    SyncRequestQueue folders;
    SyncRequestQueue active;
    SyncRequestQueue live;
    m_analyzer->setQueues(&normal, &folders, &active, &live);
    // An abort at this point skips the remote step but does not make Analyze fail.
    QVERIFY(m_analyzer->Analyze(m_folder.get(), m_listing, m_folder->getSnapshot()->getRoot()));
    // The remote rename was never seen; the local step ran and its events were planned.
    QCOMPARE(m_folder->getRemoteEvents()->getEventCount(), 0);
    // Zero because the local events have already been turned into the requests read from the queue
    // below.
    QCOMPARE(m_folder->getLocalEvents()->getEventCount(), 0);
    QStringList uploads;
    // takeFirst returns null once the queue is empty, which ends the loop, and leaves each request
    // to the caller to delete.
    while (SyncRequest* request = normal.takeFirst()) {
        uploads << QString::number(request->getRequestType()) + " " + request->getPath();
        delete request;
    }
    // The leading 0 is the request type. a.txt is there because its content changed, n.txt because
    // it is not stored.
    QCOMPARE(uploads, QStringList({ "0 a.txt", "0 n.txt" }));
    QCOMPARE(m_folder->getAnalyzedFolders(), qint64(1));
}

void TestSyncAnalyzer::snapshotAbortStopsEveryEntryPoint_data()
{
    QTest::addColumn<QString>("entryPoint");
    for (const char* name : { "Analyze", "analyzeRemote", "analyzeLocal", "AnalyzeLocalHotsync", "analyzeRemoteFolders",
             "analyzeLocalFolders" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestSyncAnalyzer::snapshotAbortStopsEveryEntryPoint()
{
    QFETCH(QString, entryPoint);
    SyncFolder* folder = m_folder.get();
    SnapshotEntry* root = folder->getSnapshot()->getRoot();
    // One event in each list beforehand: a stopped call must neither clear the lists nor add to
    // them.
    folder->getRemoteEvents()->addEvent(new SyncEvent(SyncEvent::Add, "r", "1", "id:", nullptr));
    folder->getLocalEvents()->addEvent(new SyncEvent(SyncEvent::Add, "l", "", "id:", nullptr));
    // Set on the snapshot and not through Abort(), since Analyze clears the analyzer's own flag
    // when it starts.
    folder->getSnapshot()->setAbort(true);
    root->setState(SnapshotEntry::Queued);

    // Starts as the opposite of the expected value, so only the call under test can make it false.
    bool result = true;
    if (entryPoint == "Analyze")
        result = m_analyzer->Analyze(folder, m_listing, root);
    else if (entryPoint == "analyzeRemote")
        result = m_analyzer->analyzeRemote(folder, root, m_listing);
    else if (entryPoint == "analyzeLocal")
        result = m_analyzer->analyzeLocal(folder, root, m_listing, false);
    else if (entryPoint == "AnalyzeLocalHotsync")
        result = m_analyzer->AnalyzeLocalHotsync(folder, root);
    else if (entryPoint == "analyzeRemoteFolders")
        result = m_analyzer->analyzeRemoteFolders(folder, root, m_listing);
    else
        result = m_analyzer->analyzeLocalFolders(folder, root, nullptr, false);

    QCOMPARE(result, false);
    QCOMPARE(takeEventLines(folder->getRemoteEvents()), QStringList { "add D r id=1 pid=id:" });
    QCOMPARE(takeEventLines(folder->getLocalEvents()), QStringList { "add D l id= pid=id:" });
    // A stopped call leaves the state alone too, so the entry stays queued.
    QCOMPARE(root->getState(), SnapshotEntry::Queued);
    QCOMPARE(folder->getAnalyzedFolders(), qint64(0));
}

void TestSyncAnalyzer::entryStates_data()
{
    // The numbers are SnapshotEntry states: 0 idle, 1 queued, 2 running, 3 finished.
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("meanwhile"); // -1: nothing set during the analysis
    QTest::addColumn<int>("after");
    QTest::newRow("queued") << 1 << -1 << 3;
    QTest::newRow("running") << 2 << -1 << 3;
    QTest::newRow("set to queued meanwhile") << 2 << 1 << 1;
}

void TestSyncAnalyzer::entryStates()
{
    QFETCH(int, before);
    QFETCH(int, meanwhile);
    QFETCH(int, after);
    SnapshotEntry* entry = m_folder->getEntryByFilePath("d");
    entry->setState(SnapshotEntry::State(before));
    // The same id, size and checksum as the stored d/x, so the comparison of d has nothing to
    // plan.
    CloudFolder* listingD = listing("d", { "L id=101", "F x did=502 size=1 cs=#1" });
    QList<int> seen;
    onMessage = [&](const QString& message) {
        if (message.startsWith(QLatin1String("Analyze before: ")))
            seen << int(entry->getState());
        // Stands for someone queueing the entry again while it is being analysed. In the third row
        // the state goes from 2 to 0, is set to 1 here, and must stay 1 instead of becoming 3, or
        // the new request would be lost.
        if (message.startsWith(QLatin1String("Analyze after: ")) && meanwhile >= 0)
            entry->setState(SnapshotEntry::State(meanwhile));
    };
    m_analyzer->Analyze(m_folder.get(), listingD, entry);
    dispose(listingD);
    // One analysis, and at its first message the state is already back to 0, whatever it was
    // before.
    QCOMPARE(seen, QList<int> { 0 });
    QCOMPARE(int(entry->getState()), after);
}

void TestSyncAnalyzer::listingFilesFreedOnceCompared()
{
    SyncRequestQueue normal;
    SyncRequestQueue folders;
    SyncRequestQueue active;
    SyncRequestQueue live;
    m_analyzer->setQueues(&normal, &folders, &active, &live);
    // x matches the stored file and y is new, so a compared file and a file that leads to an event
    // both have to be released.
    CloudFolder* listingD = listing("d", { "L id=101", "F x did=502 size=1 cs=#1", "F y did=503 size=5 t=11:30:00" });
    m_analyzer->Analyze(m_folder.get(), listingD, m_folder->getEntryByFilePath("d"));
    // Read before dispose, after which the listing can no longer be asked.
    const int filesLeft = listingD->getFileCount();
    dispose(listingD);
    QCOMPARE(filesLeft, 0);
    // The download of the new file was planned from what its event kept of the record.
    QStringList planned;
    // The listing is gone by now, so size and time must come from copies held by the request.
    while (SyncRequest* request = normal.takeFirst()) {
        planned << QStringLiteral("%1 %2 %3 %4")
                       .arg(request->getRequestType())
                       .arg(request->getPath())
                       .arg(request->getSize())
                       .arg(request->getModified().toUTC().toString(Qt::ISODate));
        delete request;
    }
    QCOMPARE(planned, QStringList { "1 d/y 5 2026-01-01T11:30:00Z" });
}

void TestSyncAnalyzer::folderEntries()
{
    Snapshot* snapshot = m_folder->getSnapshot();
    SnapshotEntry* root = snapshot->getRoot();
    QVERIFY(QDir().mkpath(m_root + "/e/f"));
    // Without a parent entry nothing is created and null comes back.
    QVERIFY(!m_analyzer->addFolderEntryToParent("103", QFileInfo(m_root + "/e"), nullptr, m_folder->getName()));
    // A folder's checksum is its modification time as text. It is read before the entry is added,
    // because a file written into e would change that time.
    const QString time = QFileInfo(m_root + "/e").lastModified().toString("yyyy-MM-dd hh:mm:ss:zzz");

    SnapshotEntry* e = m_analyzer->addFolderEntryToParent("103", QFileInfo(m_root + "/e"), root, m_folder->getName());
    QVERIFY(e);
    QCOMPARE(e->getPath(false), QString("e"));
    QCOMPARE(e->getVellumoFolderId(), QString("103"));
    QCOMPARE(e->getChecksum(), time);
    // The id can also be found from the disk, not only from the entry or the database row.
    QCOMPARE(Utility::findLocalFolderWithId(m_root, "103", m_folder->getName()), QString("e"));
    QCOMPARE(rows(folderTable, "child_folder_id", "103"), 1);
    SnapshotEntry* f = m_analyzer->addFolderEntryToParent("104", QFileInfo(m_root + "/e/f"), e, m_folder->getName());
    QVERIFY(f);
    QCOMPARE(f->getPath(false), QString("e/f"));

    // A folder holding files leaves the totals with them.
    const QString before = treefixture::totals(snapshot);
    SnapshotEntry* d = m_folder->getEntryByFilePath("d");
    // With false as the last argument the entry stays. The calls after it pass true and are
    // refused for other reasons: first because d is running, then because an event still points to
    // it.
    m_analyzer->removeFolderEntryFromParent(d, root, snapshot, false);
    QCOMPARE(m_folder->getEntryByFilePath("d"), d);
    d->setState(SnapshotEntry::Running);
    m_analyzer->removeFolderEntryFromParent(d, root, snapshot, true);
    QCOMPARE(m_folder->getEntryByFilePath("d"), d);
    d->setState(SnapshotEntry::Finished);
    auto* pending = new SyncEvent(SyncEvent::Remove, "d", "101", "100", d);
    m_folder->getRemoteEvents()->addEvent(pending);
    m_analyzer->removeFolderEntryFromParent(d, root, snapshot, true);
    QCOMPARE(m_folder->getEntryByFilePath("d"), d);
    // Refused removals must not touch the totals either.
    QCOMPARE(treefixture::totals(snapshot), before);
    // Removes the last obstacle, the pending event that refers to d.
    m_folder->clearEventLists();

    m_analyzer->removeFolderEntryFromParent(d, root, snapshot, true);
    QVERIFY(!m_folder->getEntryByFilePath("d"));
    QCOMPARE(rows(folderTable, "child_folder_id", "101"), 0);
    // The row of the file inside d goes as well, not just the folder's own.
    QCOMPARE(rows(documentTable, "document_id", "502"), 0);
    QCOMPARE(snapshot->getFileCount(), 1LL);
    QCOMPARE(snapshot->getByteCount(), 3LL);
    QCOMPARE(snapshot->getFileCategorySize(Utility::getFileCategory("x")), 0LL);
}

void TestSyncAnalyzer::fileEntries_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("removed");
    // Only an entry that is idle or finished, and that no event refers to, may be removed.
    QTest::newRow("idle") << 0 << false << true;
    QTest::newRow("finished") << 3 << false << true;
    QTest::newRow("queued") << 1 << false << false;
    QTest::newRow("running") << 2 << false << false;
    QTest::newRow("an event refers to it") << 0 << true << false;
}

void TestSyncAnalyzer::fileEntries()
{
    QFETCH(int, state);
    QFETCH(bool, pending);
    QFETCH(bool, removed);
    Snapshot* snapshot = m_folder->getSnapshot();
    SnapshotEntry* d = m_folder->getEntryByFilePath("d");
    const QString before = treefixture::totals(snapshot);

    // Copies the changed a.txt, so the new file holds the 4 bytes "abcd" that the remote record
    // describes.
    QVERIFY(QFile::copy(m_root + "/a.txt", m_root + "/d/song.mp3"));
    CloudFileInfo remote;
    remote.setName("song.mp3");
    remote.setId("503");
    remote.setFolderId("101");
    remote.setRemoteChecksum(treefixture::md5("abcd"));
    remote.setSize(4);
    // Without a snapshot to count the file in, no entry is made.
    QVERIFY(!m_analyzer->addFileEntryToParent(&remote, QFileInfo(m_root + "/d/song.mp3"), d, nullptr, false));
    SnapshotEntry* song
        = m_analyzer->addFileEntryToParent(&remote, QFileInfo(m_root + "/d/song.mp3"), d, snapshot, false);
    QVERIFY(song);
    QCOMPARE(song->getPath(false), QString("d/song.mp3"));
    QCOMPARE(song->getVellumoDocumentId(), QString("503"));
    QCOMPARE(song->getChecksum(), treefixture::md5("abcd"));
    QCOMPARE(song->getSize(), 4LL);
    QCOMPARE(rows(documentTable, "document_id", "503"), 1);
    // Two stored files plus the song make 3, and 3 + 1 + 4 bytes make 8.
    QCOMPARE(snapshot->getFileCount(), 3LL);
    QCOMPARE(snapshot->getByteCount(), 8LL);
    QCOMPARE(snapshot->getFileCategorySize(Utility::Music), 4LL);
    const QString added = treefixture::totals(snapshot);

    song->setState(SnapshotEntry::State(state));
    if (pending)
        m_folder->getLocalEvents()->addEvent(new SyncEvent(SyncEvent::Update, "d/song.mp3", "503", "101", song));
    m_analyzer->removeFileEntryFromParent(song, d, snapshot);
    // Not before this point, because the event has to be pending while the removal is tried.
    m_folder->clearEventLists();
    QCOMPARE(m_folder->getEntryByFilePath("d/song.mp3") == nullptr, removed);
    QCOMPARE(rows(documentTable, "document_id", "503"), removed ? 0 : 1);
    // Either the removal takes back all that the addition put into the totals, or it changes
    // nothing.
    QCOMPARE(treefixture::totals(snapshot), removed ? before : added);
}

void TestSyncAnalyzer::checksums_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty file") << "empty" << false << treefixture::md5(QByteArray());
    QTest::newRow("known file") << "a.txt" << false << treefixture::md5("abcd");
    // Large enough to be read in several blocks, so the checksum has to carry over from one to the
    // next.
    QTest::newRow("more than one block") << "big" << false << treefixture::md5(QByteArray(40000, 'b'));
    // A file that cannot be read gives an empty string, unlike an empty file, which has a real
    // checksum.
    QTest::newRow("missing") << "none" << false << "";
    QTest::newRow("stopped") << "a.txt" << true << "";
}

void TestSyncAnalyzer::checksums()
{
    QFETCH(QString, relative);
    QFETCH(bool, stop);
    QFETCH(QString, expected);
    QFile empty(m_root + "/empty");
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile big(m_root + "/big");
    QVERIFY(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(40000, 'b'));
    big.close();
    // The checksum calculation does not clear the flag, so an abort made beforehand still stops
    // it.
    if (stop)
        m_analyzer->Abort();
    // For a.txt this is the checksum of "abcd" on disk, not the one stored for "abc".
    QCOMPARE(m_analyzer->calculateNewChecksum(m_root, relative, m_folder->getSnapshot()), expected);
    // The absolute form used by the comparisons.
    if (!stop)
        QCOMPARE(
            m_analyzer->calculateNewChecksum(m_root + "/" + relative, QString(), m_folder->getSnapshot()), expected);
}

QTEST_GUILESS_MAIN(TestSyncAnalyzer)
#include "tst_syncanalyzer.moc"
