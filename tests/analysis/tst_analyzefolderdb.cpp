/*
 * Tests the analysis worker in two ways. Queued requests go through generateAnalyze and are
 * watched by their analyzeFinished signal, with pause, resume, abort and destruction thrown in
 * between; the checksum and the local folder pass are called directly on the test thread, so their
 * results are ready on return. Folders live in temporary directories with small stored trees. A
 * folder is declared before the worker that uses it, so the worker is destroyed first.
 */
#include "analysis/analyzefolderdb.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "sync/syncfolder.h"
#include "tests/common/permissionsapply.h"
#include "tests/common/treefixture.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>
#include <unistd.h>

using namespace treefixture;

namespace {

// Splits a tree description into its entries: "D a|D b" gives "D a" and "D b".
QStringList lines(const QString& text) { return text.split(QLatin1Char('|'), Qt::SkipEmptyParts); }

// A folder whose stored tree holds one folder entry, so that a type-4 request has something to refresh.
std::unique_ptr<SyncFolder> makeFolder(const QString& path, const QString& name = QStringLiteral("root"))
{
    std::unique_ptr<SyncFolder> folder(new SyncFolder(path, QStringLiteral("quilm://Documents/") + name));
    fill(folder->getSnapshot(), lines("D sub"));
    return folder;
}

QByteArray writeFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray data;
    data.reserve(int(size));
    // A fixed pattern, so each run writes the same bytes: i = 1 gives 7919 >> 3 = 989, whose low
    // byte is 0xDD.
    for (qint64 i = 0; i < size; ++i)
        data.append(char((i * 7919) >> 3));
    file.write(data);
    return data;
}

// A folder without a queue counts as an empty plan, so 0 covers both cases.
int planSize(SyncFolder* folder) { return folder->getItemQueue() ? folder->getItemQueue()->size() : 0; }

}

class TestAnalyzeFolderDB : public QObject {
    Q_OBJECT

private slots:
    void requestsRunFirstInFirstOutOnOneThread();
    void controlsAreIdempotent();
    void requestAfterAbortRunsEverything();
    void unknownTypeIsDropped();
    void abortWhilePausedEmptiesThePlan();
    void destructionWhilePaused();
    void refusals();
    // Qt Test pairs this slot with checksum() by its _data suffix and runs checksum() once per
    // row.
    void checksum_data();
    void checksum();
    void checksumOfLargeFile();
    void checksumAbortedAtFirstReport();
    void localFolderPass();
};

void TestAnalyzeFolderDB::requestsRunFirstInFirstOutOnOneThread()
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<SyncFolder>> folders;
    for (int i = 0; i < 5; ++i)
        folders.push_back(makeFolder(dir.path()));
    AnalyzeFolderDB db;
    QVERIFY(!db.isRunningRequest());
    QList<SyncFolder*> order;
    QMutex threadsMutex;
    QSet<QThread*> threads;
    // The worker emits from its own thread while db belongs to the test thread, so this handler is
    // queued and runs only when a QTRY macro spins the event loop. That is why order needs no
    // lock.
    connect(&db, &AnalyzeFolderDB::analyzeFinished, &db, [&](SyncFolder* folder) { order << folder; });
    // The direct connection runs on the emitting thread, which is what lets it record that thread;
    // the set is therefore shared and needs the mutex.
    connect(
        &db, &AnalyzeFolderDB::analyzeFinished, &db,
        [&] {
            QMutexLocker lock(&threadsMutex);
            threads << QThread::currentThread();
        },
        Qt::DirectConnection);
    for (auto& folder : folders)
        db.generateAnalyze(AnalyzeFolderDB::LOCAL_FOLDER, folder.get(), folder->getSnapshot()->getRoot());
    QTRY_COMPARE(order.size(), 5);
    // A request made while the loop waits wakes the same thread.
    QTRY_VERIFY(!db.isRunningRequest());
    db.generateAnalyze(AnalyzeFolderDB::LOCAL_FOLDER, folders[0].get(), folders[0]->getSnapshot()->getRoot());
    QTRY_COMPARE(order.size(), 6);
    QList<SyncFolder*> expected;
    for (auto& folder : folders)
        expected << folder.get();
    expected << folders[0].get();
    QCOMPARE(order, expected);
    QMutexLocker lock(&threadsMutex);
    // Six requests over five folders leave one thread in the set, and the next check shows it is
    // not the test's own.
    QCOMPARE(threads.size(), 1);
    QVERIFY(!threads.contains(QThread::currentThread()));
    lock.unlock();
    QTRY_VERIFY(!db.isRunningRequest());
}

void TestAnalyzeFolderDB::controlsAreIdempotent()
{
    QTemporaryDir dir;
    auto folder = makeFolder(dir.path());
    AnalyzeFolderDB db;
    QSignalSpy finished(&db, &AnalyzeFolderDB::analyzeFinished);
    // None of these calls has a request to act on: a resume without a pause, then a repeated
    // abort. The request that follows must still finish.
    db.resumeAnalyze();
    db.abortLater();
    db.abortLater();
    // Pausing an aborted worker does nothing: the next request is not held at its first checkpoint.
    db.pauseAnalyze();
    db.generateAnalyze(AnalyzeFolderDB::LOCAL_FOLDER, folder.get(), folder->getSnapshot()->getRoot());
    // The worker reports on its own thread, maybe before a wait() would begin: poll the spy.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
}

void TestAnalyzeFolderDB::requestAfterAbortRunsEverything()
{
    QTemporaryDir dir;
    auto folder = makeFolder(dir.path());
    AnalyzeFolderDB db;
    QSignalSpy finished(&db, &AnalyzeFolderDB::analyzeFinished);
    for (int i = 0; i < 200; ++i) {
        // Nothing waits between rounds, so an abort may meet the previous request at any stage.
        // All 200 must still be reported: an abort followed by a new request may not lose the
        // earlier ones.
        db.abortLater();
        db.generateAnalyze(AnalyzeFolderDB::LOCAL_FOLDER, folder.get(), folder->getSnapshot()->getRoot());
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 200, 20000);
}

void TestAnalyzeFolderDB::unknownTypeIsDropped()
{
    QTemporaryDir dir;
    auto dropped = makeFolder(dir.path());
    auto next = makeFolder(dir.path());
    QVERIFY(dropped->addUpload("a.txt", 1));
    AnalyzeFolderDB db;
    QList<SyncFolder*> finished;
    connect(&db, &AnalyzeFolderDB::analyzeFinished, &db, [&](SyncFolder* folder) { finished << folder; });
    db.generateAnalyze(static_cast<AnalyzeFolderDB::type>(7), dropped.get(), QString());
    db.generateAnalyze(AnalyzeFolderDB::LOCAL_FOLDER, next.get(), next->getSnapshot()->getRoot());
    // Requests run in order, so once next is reported the unknown one has already been passed
    // over. Its folder sends no signal and keeps its one planned upload.
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0), next.get());
    QCOMPARE(planSize(dropped.get()), 1);
}

void TestAnalyzeFolderDB::abortWhilePausedEmptiesThePlan()
{
    QTemporaryDir dir;
    auto folder = makeFolder(dir.path());
    QVERIFY(folder->addUpload("a.txt", 1));
    AnalyzeFolderDB db;
    QSignalSpy finished(&db, &AnalyzeFolderDB::analyzeFinished);
    db.pauseAnalyze();
    db.generateAnalyze(AnalyzeFolderDB::LOCAL_FOLDER, folder.get(), folder->getSnapshot()->getRoot());
    // Waits until the worker has taken up the request and is held by the pause; the plan must
    // still be whole at that point, so that the later 0 is the work of the abort.
    QTRY_VERIFY(db.isRunningRequest());
    QCOMPARE(planSize(folder.get()), 1);
    db.abortLater();
    // The abort has to wake the paused worker and end its thread. The plan goes from 1 to 0 and no
    // finish is reported.
    QTRY_VERIFY(db.isFinished());
    QCOMPARE(planSize(folder.get()), 0);
    QCOMPARE(finished.size(), 0);
}

void TestAnalyzeFolderDB::destructionWhilePaused()
{
    QTemporaryDir dir;
    auto folder = makeFolder(dir.path());
    QSignalSpy* finished = nullptr;
    {
        AnalyzeFolderDB db;
        // On the heap because the spy can only be made once db exists, yet is read after db is
        // gone.
        finished = new QSignalSpy(&db, &AnalyzeFolderDB::analyzeFinished);
        db.pauseAnalyze();
        db.generateAnalyze(AnalyzeFolderDB::LOCAL_FOLDER, folder.get(), folder->getSnapshot()->getRoot());
        db.generateAnalyze(AnalyzeFolderDB::LOCAL_FOLDER, folder.get(), folder->getSnapshot()->getRoot());
        // One request is now held by the pause and the other may still be waiting. Leaving the
        // block destroys db, which must release the paused worker rather than hang, and report
        // neither request.
        QTRY_VERIFY(db.isRunningRequest());
    }
    QCOMPARE(finished->size(), 0);
    delete finished;
}

void TestAnalyzeFolderDB::refusals()
{
    AnalyzeFolderDB db;
    // Each ignoreMessage swallows one matching warning and fails the test if none comes, so it is
    // set again before the second call.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no folder or no stored snapshot"));
    db.generateAnalyze(AnalyzeFolderDB::LOCAL_FOLDER, nullptr, QString());
    SyncFolder unknown(QStringLiteral("Unknown"), QStringLiteral("quilm://Documents/x"));
    QVERIFY(!unknown.getSnapshot());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no folder or no stored snapshot"));
    db.generateAnalyze(AnalyzeFolderDB::SYNC_FOLDER, &unknown, QString());
    // A refused request must not even start the thread.
    QVERIFY(!db.isRunning());
}

void TestAnalyzeFolderDB::checksum_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected");
    // The percentages expected from entryAnalyzed, in order; an empty list means that no report
    // may come.
    QTest::addColumn<QList<int>>("reports");

    // A file without content reports a single 100, while the five bytes of the next row report a
    // single 0.
    QTest::newRow("empty file") << "empty"
                                << "e.txt"
                                << "d41d8cd98f00b204e9800998ecf8427e" << QList<int> { 100 };
    QTest::newRow("small file") << "small"
                                << "s.txt" << md5("hello") << QList<int> { 0 };
    QTest::newRow("missing file") << "none"
                                  << "n.txt"
                                  << "" << QList<int>();
    QTest::newRow("unreadable file") << "mode000"
                                     << "m.txt"
                                     << "" << QList<int>();
    // FOLDER is a marker: the real text needs the path of a temporary directory that does not
    // exist yet when the rows are built, so checksum() fills it in.
    QTest::newRow("folder gives the store's text") << "folder"
                                                   << "d"
                                                   << "FOLDER" << QList<int>();
    QTest::newRow("path leaving the folder") << "outside"
                                             << "../outside.txt"
                                             << "" << QList<int>();
}

void TestAnalyzeFolderDB::checksum()
{
    QFETCH(QString, kind);
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    QFETCH(QList<int>, reports);

    QTemporaryDir dir;
    const QString root = dir.path() + "/root";
    QVERIFY(QDir().mkpath(root + "/d"));
    const QString path = root + "/" + relative;
    if (kind == "empty")
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    if (kind == "small") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("hello") == 5);
    }
    // The file really exists beside root, so the empty result comes from the path leaving the
    // folder and not from a missing file.
    if (kind == "outside") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("out") == 3);
    }
    // Built only for the mode000 row, and kept at function scope so that it is still alive when
    // the checksum is taken.
    std::optional<PermissionsApply> permissions;
    if (kind == "mode000") {
        permissions.emplace();
        QVERIFY(permissions->applied());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        file.close();
        // The content is written and the file closed before all permissions go, since it could not
        // be opened for writing afterwards.
        QVERIFY(file.setPermissions(QFileDevice::Permissions()));
    }
    if (expected == "FOLDER")
        expected = Utility::calculateNewChecksum(path);

    AnalyzeFolderDB db;
    QList<int> seen;
    // The checksum runs on this thread, so the handler is called inside it and seen is complete
    // when the call returns.
    connect(&db, &AnalyzeFolderDB::entryAnalyzed, &db,
        [&](Snapshot*, QString, QString, int percent, int) { seen << percent; });
    std::unique_ptr<Snapshot> snapshot(new Snapshot(root, QString(), "root"));
    QCOMPARE(db.calculateNewChecksum(root, relative, snapshot.get()), expected);
    QCOMPARE(seen, reports);
}

void TestAnalyzeFolderDB::checksumOfLargeFile()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/big.bin";
    writeFile(path, 5 * 1024 * 1024 + 123);
    QProcess md5sum;
    md5sum.start("md5sum", { path });
    QVERIFY(md5sum.waitForFinished(30000));
    // The tool prints the digest, a space and then the path; the text before the first space is
    // kept. The length check stops the test if the tool gave no digest.
    const QString expected = QString::fromLatin1(md5sum.readAllStandardOutput()).section(' ', 0, 0);
    QCOMPARE(expected.size(), 32);

    AnalyzeFolderDB db;
    QList<int> seen;
    connect(&db, &AnalyzeFolderDB::entryAnalyzed, &db,
        [&](Snapshot* snapshot, QString relative, QString name, int percent, int total) {
            // A failed QVERIFY here leaves only the handler, but still marks the test as failed.
            QVERIFY(!snapshot && relative == "big.bin" && name == "." && total == 0);
            seen << percent;
        });
    QCOMPARE(db.calculateNewChecksum(dir.path(), "big.bin", nullptr), expected);
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.first(), 0);
    // A set, because several chunks may fall into one band. The steps 0, 5, ... 95 make 20, so a
    // report of 100 would make 21 and fail.
    QSet<int> bands;
    for (int percent : seen) {
        QCOMPARE(percent % 5, 0);
        bands << percent;
    }
    // Every band from 0 to 95 is met by at least one chunk of a file this size.
    QCOMPARE(bands.size(), 20);
}

void TestAnalyzeFolderDB::checksumAbortedAtFirstReport()
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/big.bin", 3 * 1024 * 1024);
    AnalyzeFolderDB db;
    int reports = 0;
    connect(
        &db, &AnalyzeFolderDB::entryAnalyzed, &db,
        [&] {
            ++reports;
            // Aborts from inside the first report, before the checksum can go on. The result must
            // be empty rather than a digest of the part read, with no second report.
            db.abortLater();
        },
        Qt::DirectConnection);
    QCOMPARE(db.calculateNewChecksum(dir.path(), "big.bin", nullptr), QString());
    QCOMPARE(reports, 1);
}

void TestAnalyzeFolderDB::localFolderPass()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.path() + "/old/inner/renamed"));
    QVERIFY(QDir().mkpath(dir.path() + "/old/inner/plain"));
    QVERIFY(QDir().mkpath(dir.path() + "/old/inner/.hidden"));
    // On disk but not stored, the reverse of gone below; the pass has to cope with both.
    QVERIFY(QDir().mkpath(dir.path() + "/old/inner/unknown"));
    auto folder = makeFolder(dir.path());
    // The entry stored as before carries the new name renamed, and only renamed exists on disk.
    // Its creation time can thus be found only by looking under the new name.
    fill(folder->getSnapshot(),
        lines(
            "D old|D old/inner|D old/inner/before new=renamed|D old/inner/plain|D old/inner/.hidden|D old/inner/gone"));
    SnapshotEntry* inner = folder->getSnapshot()->getEntryByFilePath("old/inner");
    AnalyzeFolderDB db;
    db.AnalyzeLocalFolder(folder.get(), inner);
    // Looks entries up by their stored path, so the renamed folder is still asked for as before. A
    // valid time shows that the pass found the folder on disk; .hidden exists there too but must
    // stay without one.
    auto created = [&](const QString& path) { return folder->getSnapshot()->getEntryByFilePath(path)->getCreated(); };
    QVERIFY(created("old/inner/before").isValid());
    QVERIFY(created("old/inner/plain").isValid());
    QVERIFY(!created("old/inner/.hidden").isValid());
    QVERIFY(!created("old/inner/gone").isValid());
}

// Runs the tests under a QCoreApplication, whose event loop the queued handlers need, without
// requiring a display.
QTEST_GUILESS_MAIN(TestAnalyzeFolderDB)
#include "tst_analyzefolderdb.moc"
