/*
 * Runs FileDB on real directory trees below a temporary directory and checks the upload plans,
 * progress counts and end signals that come out. A drop test lays out its tree with fresh() and
 * writeTree(), queues a request with generateDrop() and polls signal spies until dropLoaded or
 * traverseStopped arrives; plan() and counts() then turn the results into lists to compare. The
 * drop requests share one snapshot, whose abort flag is cleared before each test. The snapshot
 * scans at the end use snapshots of their own and look at the entries and file counts.
 */
#include "core/syncplanitem.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "tests/common/treefixture.h"
#include "tests/common/watchdog.h"
#include "ui/share/filedb.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Needed so that value<SyncFolder*>() can take the pointer out of a recorded signal argument; the
// run-time registration follows in initTestCase().
Q_DECLARE_METATYPE(SyncFolder*)
Q_DECLARE_METATYPE(Snapshot*)

namespace {

const QString droppedFiles = QStringLiteral("quilm://Documents/Dropped Files");

// Writes "a/b.txt" as a file (its name as content), "a/" as a folder and "link -> target" as a symbolic link
// (a target without a leading "/" lies below base).
bool writeTree(const QString& base, const QStringList& lines)
{
    // Entries are made in list order, but a link may come before its target: "b -> Z" is created
    // while Z does not exist yet and starts to resolve once "Z/z.txt" has been written.
    for (const QString& line : lines) {
        if (line.contains(QLatin1String(" -> "))) {
            const QString link = base + QLatin1Char('/') + line.section(QStringLiteral(" -> "), 0, 0);
            QString target = line.section(QStringLiteral(" -> "), 1);
            if (!target.startsWith(QLatin1Char('/')))
                target = base + QLatin1Char('/') + target;
            if (!QDir().mkpath(QFileInfo(link).path()) || !QFile::link(target, link))
                return false;
        } else if (line.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(base + QLatin1Char('/') + line))
                return false;
        } else {
            const QString path = base + QLatin1Char('/') + line;
            // The result is not looked at here: without the parent directory the open() below
            // fails and writeTree() returns false.
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            // The content is the entry's own text, so a file's size follows from its name:
            // "one.txt" holds 7 bytes, which dropFiles() relies on.
            if (!file.open(QIODevice::WriteOnly) || file.write(line.toUtf8()) < 0)
                return false;
        }
    }
    return true;
}

QStringList plan(SyncFolder* folder)
{
    const QList<SyncPlanItem*>* queue = folder->getItemQueue();
    // A folder without a queue and one with an empty queue both give an empty list, so callers
    // need not tell them apart.
    return queue ? treefixture::planLines(*queue) : QStringList();
}

QList<int> counts(const QSignalSpy& progress)
{
    QList<int> out;
    // The running count is the second argument of traversedDirProgress; the first is the text that
    // goes with it.
    for (const QList<QVariant>& call : progress)
        out << call.at(1).toInt();
    return out;
}

// A drop folder as the drop-upload model makes one.
std::unique_ptr<SyncFolder> makeDropFolder(const QString& path, const QString& cloudPath)
{
    auto folder = std::make_unique<SyncFolder>(path, cloudPath);
    // The name is the last part of the path, so a root made by fresh("Trip") is called "Trip", the
    // word found in the progress calls and at the front of the planned paths.
    folder->setName(QFileInfo(path).fileName());
    return folder;
}

} // namespace

// The scanner's signals come from its own thread and reach the spies at once, possibly before a wait() would
// begin, so the tests poll the spies.
//
// The drop scanner: folders and file lists into plan queues, first in first out on its own thread, with its
// check point (pause, abort, cancel), and the snapshot scans it also offers.
class TestFileDB : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every drop request is queued with this snapshot, which outlives the scanners because they
    // are local to the tests. Its abort flag can stop a scan, and its path "/drop" is the one that
    // the waiting message names in pauseWaitsAtTheCheckPoint().
    Snapshot m_snapshot { QStringLiteral("/drop"), QString(), QStringLiteral("root") };

    QString fresh(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        // Tests and data rows reuse the same names, so whatever an earlier one left there has to
        // go, or its files would turn up in the next plan.
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<SyncFolder*>();
        qRegisterMetaType<Snapshot*>();
        QVERIFY(testsupport::isolate(m_dir));
    }

    // Qt Test calls this before each test function and each data row. Without it the flag set by
    // abortFlagStopsTheScan() would stop the scans of the tests after it.
    void init() { m_snapshot.setAbort(false); }

    void dropFolder_data()
    {
        QTest::addColumn<QString>("cloudPath");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("planned");
        QTest::addColumn<QList<int>>("progress");
        // Listed out of order on purpose: the plan has to come out sorted, with the remote folder
        // A made before the file inside it is uploaded. Progress begins with 0 for the root and
        // goes up by one for each planned item, here four.
        const QStringList trip { "b.jpg", "A/x.txt", "c.txt" };
        QTest::newRow("trip, dropped files")
            << droppedFiles << trip
            << QStringList { "mkremote Trip/A", "upload Trip/A/x.txt", "upload Trip/b.jpg", "upload Trip/c.txt" }
            << QList<int> { 0, 1, 2, 3, 4 };
        // The same tree aimed at another cloud path plans nothing, and the only progress call is
        // the 0 for the root.
        QTest::newRow("trip, documents: nothing below the root")
            << "quilm://Documents" << trip << QStringList() << QList<int> { 0 };
        QTest::newRow("empty folder") << droppedFiles << QStringList() << QStringList() << QList<int> { 0 };
        // A hidden folder is left out together with its content, so ".dir/x" does not appear
        // either. Neither hidden entry counts as progress: two files planned, counts up to 2.
        QTest::newRow("hidden left out, bracket and hyphen planned")
            << droppedFiles << QStringList { ".hidden", ".dir/x", "[a].txt", "-b.txt" }
            << QStringList { "upload Trip/-b.txt", "upload Trip/[a].txt" } << QList<int> { 0, 1, 2 };
        // The limit applies to the length of a name. The file that is one character too long is
        // skipped without a progress step, so the count ends at 1.
        QTest::newRow("240 characters planned, 241 skipped")
            << droppedFiles << QStringList { QString(240, 'a'), QString(241, 'b') }
            << QStringList { "upload Trip/" + QString(240, 'a') } << QList<int> { 0, 1 };
        // A link back to the root, one to a folder outside and one to a folder entered already are passed
        // over; one to a folder of the drop not yet entered is followed (and the folder itself too).
        QTest::newRow("links") << droppedFiles
                               << QStringList { "A/x.txt", "b -> Z", "loop -> .", "out -> /", "y -> A", "Z/z.txt" }
                               << QStringList { "mkremote Trip/A", "upload Trip/A/x.txt", "mkremote Trip/b",
                                      "upload Trip/b/z.txt", "mkremote Trip/Z", "upload Trip/Z/z.txt" }
                               << QList<int> { 0, 1, 2, 3, 4, 5, 6 };
    }

    void dropFolder()
    {
        QFETCH(QString, cloudPath);
        QFETCH(QStringList, tree);
        QFETCH(QStringList, planned);
        QFETCH(QList<int>, progress);
        const QString root = fresh(QStringLiteral("Trip"));
        QVERIFY(writeTree(root, tree));
        auto folder = makeDropFolder(root, cloudPath);
        // Declared after the folder, so it is destroyed first: its thread must not be left holding
        // a pointer to a folder that is already gone.
        FileDB scanner;
        QSignalSpy loaded(&scanner, &FileDB::dropLoaded);
        QSignalSpy stopped(&scanner, &FileDB::traverseStopped);
        QSignalSpy steps(&scanner, &FileDB::traversedDirProgress);
        testsupport::Watchdog watchdog(20000, QStringLiteral("a folder scan with links"));
        scanner.generateDrop(&m_snapshot, folder.get());
        // The queue is read only after dropLoaded; before that the worker may still be adding to
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 10000);
        QCOMPARE(loaded.first().first().value<SyncFolder*>(), folder.get());
        QCOMPARE(stopped.size(), 0);
        QCOMPARE(plan(folder.get()), planned);
        // The whole list is compared, so a progress call too many, a missing one or one out of
        // order fails the row as well.
        QCOMPARE(counts(steps), progress);
        QCOMPARE(steps.first().first().toString(), QStringLiteral("Trip"));
    }

    void dropFiles_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("planned");
        QTest::addColumn<QList<int>>("progress");
        // An empty list still has to end with dropLoaded, which the test waits for, but it makes
        // no progress call.
        QTest::newRow("empty list") << QStringList() << QStringList() << QList<int>();
        // A path that does not exist is planned all the same (size 0); its upload fails later.
        QTest::newRow("absolute paths, long names")
            << QStringList { "one.txt", QString(240, 'a'), QString(241, 'b'), "missing.txt" }
            << QStringList { "upload one.txt", "upload " + QString(240, 'a'), "upload missing.txt" }
            << QList<int> { 1, 2, 3, 4 };
    }

    void dropFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, planned);
        QFETCH(QList<int>, progress);
        const QString base = fresh(QStringLiteral("single"));
        QStringList paths;
        for (const QString& file : files) {
            // The missing file is not created, yet its path goes into the request like the others.
            if (file != QLatin1String("missing.txt"))
                QVERIFY(writeTree(base, { file }));
            paths << base + QLatin1Char('/') + file;
        }
        QStringList expected;
        // The plan of a file list names absolute local paths, which the rows cannot know. mid(7)
        // cuts off "upload " and the base goes in between: "upload one.txt" becomes "upload ", the
        // base, "/one.txt".
        for (const QString& line : planned)
            expected << QStringLiteral("upload ") + base + QLatin1Char('/') + line.mid(7);
        // A list of single files has no common local root, so the folder's path stays empty.
        SyncFolder folder(QString(), QStringLiteral("quilm://Documents/Shared Files"));
        FileDB scanner;
        QSignalSpy loaded(&scanner, &FileDB::dropLoaded);
        QSignalSpy steps(&scanner, &FileDB::traversedDirProgress);
        scanner.generateDrop(&m_snapshot, &folder, paths);
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 10000);
        QCOMPARE(plan(&folder), expected);
        // Unlike in a folder scan there is no 0 at the start, and the skipped name counts too:
        // four paths give 1 to 4 although three uploads are planned.
        QCOMPARE(counts(steps), progress);
        // For the empty list the spy holds no call, and first() must not be used on an empty list.
        if (!progress.isEmpty())
            QCOMPARE(steps.first().first().toString(), QStringLiteral("Adding single files"));
        const QList<SyncPlanItem*>* queue = folder.getItemQueue();
        // Only a list with something planned has a queue to look at. Its first item is one.txt,
        // whose content is its own name, hence the size 7.
        if (queue)
            QCOMPARE(queue->first()->getSize(), qint64(QStringLiteral("one.txt").size()));
    }

    void requestsRunInQueueOrder()
    {
        const QString first = fresh(QStringLiteral("First"));
        const QString second = fresh(QStringLiteral("Second"));
        // Only the first folder gets files. Were the two requests handled side by side, the empty
        // second folder could well finish before it, and the order below would show that.
        QVERIFY(writeTree(first, { "a", "b", "c" }));
        auto one = makeDropFolder(first, droppedFiles);
        auto two = makeDropFolder(second, droppedFiles);
        FileDB scanner;
        QSignalSpy loaded(&scanner, &FileDB::dropLoaded);
        scanner.generateDrop(&m_snapshot, one.get());
        scanner.generateDrop(&m_snapshot, two.get());
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 10000);
        QCOMPARE(loaded.at(0).first().value<SyncFolder*>(), one.get());
        QCOMPARE(loaded.at(1).first().value<SyncFolder*>(), two.get());
    }

    void abortFlagStopsTheScan()
    {
        const QString root = fresh(QStringLiteral("Trip"));
        QVERIFY(writeTree(root, { "a", "b" }));
        auto folder = makeDropFolder(root, droppedFiles);
        // Set before the request is queued, so the scan meets the flag before it has planned
        // anything: one traverseStopped, no dropLoaded and an empty plan.
        m_snapshot.setAbort(true);
        FileDB scanner;
        QSignalSpy loaded(&scanner, &FileDB::dropLoaded);
        QSignalSpy stopped(&scanner, &FileDB::traverseStopped);
        scanner.generateDrop(&m_snapshot, folder.get());
        QTRY_VERIFY_WITH_TIMEOUT(!stopped.isEmpty(), 10000);
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(stopped.first().first().value<SyncFolder*>(), folder.get());
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(plan(folder.get()), QStringList());
    }

    // Paused, the worker waits at its first check point; resumed, it finishes the scan.
    void pauseWaitsAtTheCheckPoint()
    {
        const QString root = fresh(QStringLiteral("Trip"));
        QVERIFY(writeTree(root, { "a", "b" }));
        auto folder = makeDropFolder(root, droppedFiles);
        FileDB scanner;
        QSignalSpy loaded(&scanner, &FileDB::dropLoaded);
        // The only sign that the worker has reached the check point is a log message, so messages
        // are collected from here on. The takeLog() after it throws away what was gathered
        // earlier.
        qInstallMessageHandler(testsupport::collectMessages);
        testsupport::takeLog();
        scanner.generateDrop(&m_snapshot, folder.get());
        QTRY_VERIFY(scanner.isRunning());
        scanner.pauseSnapshots();
        scanner.generateDrop(&m_snapshot, folder.get()); // a second scan meets the pause at once
        QStringList log;
        // Each poll adds the newly taken messages to log, so a message that arrived in an earlier
        // poll is not lost.
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += testsupport::takeLog()).join('\n').contains("FileDB is waiting, folder: /drop"), 10000);
        qInstallMessageHandler(nullptr);
        // The first scan may have ended before the pause took hold or may be the one waiting, so 0
        // and 1 are both possible here. It cannot be 2, because a scan is being held.
        const int before = loaded.size();
        QVERIFY(scanner.isRunningRequest());
        scanner.resumeSnapshots();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 10000);
        QVERIFY(before < 2);
    }

    // The requests not begun are handed back unprocessed; the one in hand stops and reports its folder.
    void cancelDrops()
    {
        // Each request queued wakes a paused check point once; with this many entries the scan in hand cannot end
        // on those wakes alone.
        const QString root = fresh(QStringLiteral("Trip"));
        QStringList many;
        for (int i = 0; i < 50; ++i)
            many << QStringLiteral("f%1").arg(i);
        QVERIFY(writeTree(root, many));
        auto inHand = makeDropFolder(root, droppedFiles);
        auto queued = makeDropFolder(root, droppedFiles);
        SyncFolder files(QString(), QStringLiteral("quilm://Documents"));
        FileDB scanner;
        QSignalSpy loaded(&scanner, &FileDB::dropLoaded);
        QSignalSpy stopped(&scanner, &FileDB::traverseStopped);
        // Paused before anything is queued, so the first request gets stuck at its check point and
        // the later ones pile up behind it.
        scanner.pauseSnapshots();
        scanner.generateDrop(&m_snapshot, inHand.get());
        // The worker must have taken the first request before the others are cancelled; otherwise
        // cancelDrops() would hand that one back too, as not begun.
        QTRY_VERIFY(scanner.isRunningRequest());
        scanner.generateDrop(&m_snapshot, queued.get());
        // The path need not exist, since this request is handed back before the worker gets to it.
        scanner.generateDrop(&m_snapshot, &files, QStringList { "/x" });
        const QList<SyncFolder*> dropped = scanner.cancelDrops();
        QList<SyncFolder*> expected;
        expected << queued.get() << &files;
        QCOMPARE(dropped, expected);
        // The scanner is still paused at this point: the cancel alone has to wake the scan in hand
        // and make it stop.
        QTRY_VERIFY_WITH_TIMEOUT(!stopped.isEmpty(), 10000);
        QCOMPARE(stopped.first().first().value<SyncFolder*>(), inHand.get());
        scanner.resumeSnapshots();
        // A request queued after the cancel runs as usual.
        scanner.generateDrop(&m_snapshot, queued.get());
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 10000);
        // One dropLoaded, for the request queued last, and still one traverseStopped: the
        // cancelled requests are not reported by either signal.
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().first().value<SyncFolder*>(), queued.get());
        QCOMPARE(stopped.size(), 1);
    }

    // Destroying the scanner with requests queued ends its thread; what was queued is never processed.
    void destroyedWithRequestsQueued()
    {
        const QString root = fresh(QStringLiteral("Trip"));
        QVERIFY(writeTree(root, { "a", "b" }));
        auto folder = makeDropFolder(root, droppedFiles);
        testsupport::Watchdog watchdog(20000, QStringLiteral("destroying a paused scanner"));
        auto scanner = std::make_unique<FileDB>();
        QSignalSpy loaded(scanner.get(), &FileDB::dropLoaded);
        scanner->pauseSnapshots();
        // One request to be held at the check point and two behind it that the worker never
        // reaches.
        for (int i = 0; i < 3; ++i)
            scanner->generateDrop(&m_snapshot, folder.get());
        // Makes sure that the destructor meets a worker paused in the middle of a request and not
        // an idle one.
        QTRY_VERIFY(scanner->isRunningRequest());
        scanner.reset();
        // Lets events already posted to this thread arrive, so that a late signal would still be
        // counted.
        QCoreApplication::processEvents();
        QCOMPARE(loaded.size(), 0);
    }

    void fullSnapshot()
    {
        const QString root = fresh(QStringLiteral("full"));
        QVERIFY(writeTree(root, { "b", "a", "c/d", ".hidden" }));
        // The scanner owns the snapshot once queued and frees it; the sanitizer build sees a leak otherwise.
        auto* snapshot = new Snapshot(root, QString(), QStringLiteral("full"));
        FileDB scanner;
        QSignalSpy added(&scanner, &FileDB::filesAdded);
        QSignalSpy generated(&scanner, &FileDB::snapshotGenerated);
        scanner.generateSnapshot(FileDB::FULL_SNAPSHOT, root, snapshot, nullptr);
        // The snapshot belongs to the worker until snapshotGenerated arrives. Afterwards it may be
        // read as long as the scanner, its owner, is alive.
        QTRY_VERIFY_WITH_TIMEOUT(!generated.isEmpty(), 10000);
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().at(1).toLongLong(), 0LL);
        QCOMPARE(added.first().at(2).toLongLong(), 0LL);
        SnapshotEntry* top = snapshot->getRoot();
        // Three children at the top, sorted by name although written as b, a, c; the hidden file
        // is missing.
        QCOMPARE(top->getChildCount(), 3);
        QCOMPARE(top->getChild(0)->getName(), QStringLiteral("a"));
        QCOMPARE(top->getChild(1)->getName(), QStringLiteral("b"));
        QCOMPARE(top->getChild(2)->getName(), QStringLiteral("c"));
        QVERIFY(snapshot->getEntryByFilePath(QStringLiteral("c/d")));
        // Counts files at any depth but no folders: a, b and c/d.
        QCOMPARE(snapshot->getFileCount(), 3LL);
    }

    void hotsyncScans_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<int>("files");
        // Without a chain the whole tree is scanned: a, b and c/d. With the chain into c only the
        // file below it is added, and a chain that leads nowhere adds none.
        QTest::newRow("no chain: a hotsync scan") << QStringList() << 3;
        QTest::newRow("chain into c") << QStringList { "c" } << 1;
        QTest::newRow("chain into a missing folder") << QStringList { "nope" } << 0;
    }

    // A second scan of the same directory adds no file twice.
    void hotsyncScans()
    {
        QFETCH(QStringList, folders);
        QFETCH(int, files);
        const QString root = fresh(QStringLiteral("hot"));
        QVERIFY(writeTree(root, { "b", "a", "c/d" }));
        // May live on the stack, unlike in fullSnapshot(): makeHotFolderStructure() works in the
        // calling thread, and the snapshot stays with the test.
        Snapshot snapshot(root, QString(), QStringLiteral("hot"));
        FileDB scanner;
        QDir dir(root);
        for (int pass = 0; pass < 2; ++pass)
            scanner.makeHotFolderStructure(&snapshot, snapshot.getRoot(), dir, folders);
        QCOMPARE(snapshot.getFileCount(), qint64(files));
        if (files)
            QVERIFY(snapshot.getEntryByFilePath(QStringLiteral("c/d")));
    }
};

// The scanner needs an application object for its events but no widgets, so the test can run
// without a display.
QTEST_GUILESS_MAIN(TestFileDB)
#include "tst_filedb.moc"
