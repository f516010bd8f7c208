/*
 * Checks a three-way folder comparison by running it over small trees written as text and
 * comparing what comes out with what a row expects. Each row gives a stored, a local and a cloud
 * tree; the local one is also written to a temporary folder, so content can be read from disk. The
 * walk changes the stored tree in place, which is why the diff is only part of the result: the
 * stored tree, its totals and the disk are looked at after the call. A stopped walk and the
 * renaming of files on disk have tests of their own.
 */
#include "analysis/analyzefolderdb.h"
#include "analysis/snapshotdiff.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "tests/common/treefixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace treefixture;

namespace {

// Empty parts are skipped so that an empty string gives an empty list, and so an empty tree,
// rather than one blank entry.
QStringList lines(const QString& text) { return text.split(QLatin1Char('|'), Qt::SkipEmptyParts); }

// A folder's checksum is its creation time on this disk; the cases only care that one was stored.
QStringList withoutFolderTimes(QStringList printedLines)
{
    // The space between date and time is printed as %20, so cs=2026-01-02%2010:00:05 becomes
    // cs=DIR, while checksums such as cs=#a or cs=x do not match and stay.
    static const QRegularExpression time(QStringLiteral("cs=\\d{4}-\\d\\d-\\d\\d%20[0-9:]+"));
    for (QString& line : printedLines)
        line.replace(time, QStringLiteral("cs=DIR"));
    return printedLines;
}

// Sorted because QDirIterator promises no order. Hidden files are included so that leftovers show
// up too, but an empty directory leaves no trace in the list.
QStringList filesBelow(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

}

class TestDiffWalk : public QObject {
    Q_OBJECT

private slots:
    void runDiff_data();
    void runDiff();
    void stopEndsTheWalk();
    void changeFileName_data();
    void changeFileName();
};

// Values are streamed in the order of the addColumn calls, so a new column needs a value at the
// same place in every row, even if it is only an empty one.
void TestDiffWalk::runDiff_data()
{
    QTest::addColumn<bool>("remote");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("favType");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("cloud");
    QTest::addColumn<QStringList>("diff");
    QTest::addColumn<QString>("storedAfter");
    // Empty: not checked.
    QTest::addColumn<QString>("totals");
    // Compared with the sorted list from filesBelow, so the paths must be written in sorted order.
    // A row cannot ask for an empty folder here, because an empty text switches the check off.
    QTest::addColumn<QString>("disk");

    QTest::newRow("roots with different names give an empty diff") << false << 2 << -1 << "F a.txt"
                                                                   << "F a.txt size=3|D . name=other"
                                                                   << "F a.txt" << QStringList() << "F a.txt"
                                                                   << ""
                                                                   << "";
    // The id doc:a.txt ties the cloud's b.txt to the stored a.txt. The stored entry keeps its old
    // name and only notes the new one.
    QTest::newRow("cloud rename with the local copy present is one rename")
        << true << 2 << -1 << "F a.txt cs=#a"
        << "F a.txt data=a"
        << "F b.txt did=doc:a.txt cs=#a" << QStringList { "RENAME FILE a.txt -> b.txt" } << "F a.txt cs=#a new=b.txt"
        << ""
        << "";
    // Same cloud change, but there is no local file left to rename. The stored entry goes, and its
    // one byte leaves the totals.
    QTest::newRow("cloud rename with the local copy gone is an addition")
        << true << 2 << -1 << "F a.txt cs=#a size=1"
        << ""
        << "F b.txt did=doc:a.txt cs=#a" << QStringList { "ADDED FILE b.txt" } << ""
        << "files=0 bytes=0 doc=0 pic=0 music=0 video=0 other=0"
        << "";
    QTest::newRow("gone from both sides is dropped quietly") << true << 2 << -1 << "D d|F d/a.txt"
                                                             << ""
                                                             << "" << QStringList() << ""
                                                             << ""
                                                             << "";
    // The checksums x and y differ, yet this mode accepts equal size and equal second. The stored
    // checksum stays x.
    QTest::newRow("download only: same cloud second and size is unchanged")
        << true << 1 << -1 << "F a.txt cs=x size=2 ct=10:00:00"
        << "F a.txt size=2"
        << "F a.txt cs=y size=2 t=10:00:00" << QStringList() << "F a.txt cs=x size=2"
        << ""
        << "";
    // The reverse of the row before: the checksums agree, and the size going from 2 to 3 is
    // enough.
    QTest::newRow("download only: another cloud size is an update")
        << true << 1 << -1 << "F a.txt cs=x size=2"
        << "F a.txt size=2"
        << "F a.txt cs=x size=3" << QStringList { "UPDATED FILE a.txt" } << "F a.txt cs=x size=2"
        << ""
        << "";
    QTest::newRow("an unknown checksum on both sides is a change")
        << true << 2 << -1 << "F a.txt cs=unavailable"
        << "F a.txt"
        << "F a.txt cs=unavailable" << QStringList { "UPDATED FILE a.txt" } << "F a.txt cs=unavailable"
        << ""
        << "";
    // The content "a" of b.txt hashes to the stored #a, and the cloud still has a.txt, so an
    // addition and a deletion fold into one rename.
    QTest::newRow("local move at one level is one rename")
        << false << 2 << -1 << "F a.txt cs=#a size=1"
        << "F b.txt data=a"
        << "F a.txt cs=#a size=1" << QStringList { "RENAME FILE a.txt -> b.txt" } << "F a.txt cs=#a size=1 new=b.txt"
        << ""
        << "";
    QTest::newRow("a move the cloud no longer knows is an addition") << false << 2 << -1 << "F a.txt cs=#a size=1"
                                                                     << "F b.txt data=a"
                                                                     << "" << QStringList { "ADDED FILE b.txt" } << ""
                                                                     << ""
                                                                     << "";
    // Both sizes are 1, so size does not keep the two files apart. The content of b.txt cannot be
    // read, which leaves no checksum to pair them by.
    QTest::newRow("an unknown checksum makes no move")
        << false << 2 << -1 << "F a.txt size=1"
        << "F b.txt size=1 data=GONE"
        << "F a.txt size=1" << QStringList { "ADDED FILE b.txt", "DELETED FILE a.txt" } << "F a.txt size=1"
        << ""
        << "";
    QTest::newRow("a same-size edit is an update")
        << false << 2 << -1 << "F a.txt size=1"
        << "F a.txt size=1 t=10:00:01"
        << "F a.txt size=1" << QStringList { "UPDATED FILE a.txt" } << "F a.txt size=1"
        << ""
        << "";
    // Size and second are equal, so the different content goes unnoticed. This pins down the limit
    // of the row above, where one second more makes an update.
    QTest::newRow("a change inside the same second is not seen")
        << false << 2 << -1 << "F a.txt size=1"
        << "F a.txt size=1 data=b"
        << "F a.txt size=1" << QStringList() << "F a.txt size=1"
        << ""
        << "";
    // The stored bytes go from 9 to 5: 7 leave with gone.mp3 and 3 arrive with new.jpg, which the
    // cloud holds with the same content. Neither change is reported.
    QTest::newRow("restricted favourite: a local deletion drops the entry and its bytes")
        << false << 2 << 1 << "F gone.mp3 size=7|F keep.txt size=2"
        << "F keep.txt size=2|F new.jpg data=img"
        << "F gone.mp3 size=7|F keep.txt size=2|F new.jpg cs=#img size=3" << QStringList()
        << "F keep.txt size=2|F new.jpg size=3 cs=#img"
        << "files=2 bytes=5 doc=2 pic=3 music=0 video=0 other=0"
        << "";
    // Here a.txt has no checksum and d has an empty id, so both leave the stored tree and are then
    // met again as new local entries.
    QTest::newRow("mode -1 drops entries without id or checksum")
        << false << -1 << -1 << "F a.txt|D d cs=c fid=|F b.txt cs=x"
        << "F b.txt|F a.txt|D d"
        << "F b.txt" << QStringList { "ADDED FILE a.txt", "ADDED FOLDER d" } << "F b.txt cs=x"
        << ""
        << "";
    QTest::newRow("download only: a new local file is no addition") << false << 1 << -1 << ""
                                                                    << "F n.txt"
                                                                    << "" << QStringList() << ""
                                                                    << ""
                                                                    << "";
    // The walk itself deletes the first file from disk. The second name goes on after the suffix
    // and is treated as an ordinary new file.
    QTest::newRow("partial downloads are deleted, look-alikes stay")
        << false << 2 << -1 << ""
        << "F x.parts_downloading_vls data=p|F x.parts_downloading_vlsbak data=q"
        << "" << QStringList { "ADDED FILE x.parts_downloading_vlsbak" } << ""
        << ""
        << "x.parts_downloading_vlsbak";
    // The walk must go on into a folder it has only just recorded: f.txt matches the cloud and is
    // stored, g.txt exists only locally and is reported.
    QTest::newRow("a folder created on both sides is recorded and compared below")
        << false << 2 << -1 << ""
        << "D n|F n/f.txt data=f|F n/g.txt data=g"
        << "D n|F n/f.txt cs=#f size=1" << QStringList { "ADDED FILE n/g.txt" } << "D n cs=DIR|F n/f.txt size=1 cs=#f"
        << "files=1 bytes=1 doc=1 pic=0 music=0 video=0 other=0"
        << "n/f.txt|n/g.txt";
    // %2F and %00 stand for a slash and a NUL inside a name. Three names arrive as renames of
    // stored files, p and q as new files; none may cause a rename, an addition or a deletion.
    QTest::newRow("cloud names that cannot be local names are left alone")
        << true << 2 << -1 << "F a.txt|F b.txt|F c.txt"
        << "F a.txt|F b.txt|F c.txt"
        << "F a.txt name=..|F x did=doc:b.txt name=a%2Fb|F y did=doc:c.txt name=n%00ul|F p name=..|F q name=a%2Fb"
        << QStringList() << "F a.txt|F b.txt|F c.txt"
        << ""
        << "";
}

void TestDiffWalk::runDiff()
{
    QFETCH(bool, remote);
    QFETCH(int, mode);
    QFETCH(int, favType);
    QFETCH(QString, stored);
    QFETCH(QString, local);
    QFETCH(QString, cloud);
    QFETCH(QStringList, diff);
    QFETCH(QString, storedAfter);
    QFETCH(QString, totals);
    QFETCH(QString, disk);

    QTemporaryDir dir;
    // One level below the temporary folder, so that a file can be placed next to the root and
    // still be cleaned up with it.
    const QString root = dir.path() + "/root";
    ThreeTrees trees(root, lines(stored), lines(local), lines(cloud));
    QVERIFY(mirror(trees.local.get()));
    // "GONE" marks a file that the tree lists but the disk lost, so nothing can read it.
    for (const QString& path : filesBelow(root)) {
        QFile file(root + "/" + path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (file.readAll() == "GONE")
            QVERIFY(QFile::remove(root + "/" + path));
    }
    // Something to read if a walk ever left the folder.
    QFile outside(dir.path() + "/a.txt");
    QVERIFY(outside.open(QIODevice::WriteOnly) && outside.write("outside") > 0);
    outside.close();

    AnalyzeFolderDB db;
    // For a remote run the cloud is the side being compared and the local tree becomes the
    // reference.
    Snapshot* side = remote ? trees.cloud.get() : trees.local.get();
    Snapshot* other = remote ? trees.local.get() : trees.cloud.get();
    std::unique_ptr<SnapshotDiff> result(db.runDiff(trees.stored.get(), side, other, remote, mode, favType));
    QCOMPARE(diffLines(result.get()), diff);
    // Expected text goes through the same printer as the tree, so a row need not follow the
    // printer's formatting. Only the real output has its folder times masked; rows write cs=DIR
    // themselves.
    QCOMPARE(withoutFolderTimes(print(trees.stored.get())), printed(lines(storedAfter)));
    if (!totals.isEmpty())
        QCOMPARE(treefixture::totals(trees.stored.get()), totals);
    if (!disk.isEmpty())
        QCOMPARE(filesBelow(root), lines(disk));
    // Holds for every row, including those without totals: the running byte count must match the
    // sum over the tree after entries were dropped or added.
    QCOMPARE(trees.stored->getByteCount(), trees.stored->getRoot()->getFileSize(false));
}

void TestDiffWalk::stopEndsTheWalk()
{
    QTemporaryDir dir;
    ThreeTrees trees(dir.path(), lines("D a|F a/x|F b"), lines("D a|F a/y|F c"), lines("D a|F a/x|F b"));
    AnalyzeFolderDB db;
    int reports = 0;
    // Sender and receiver live in the same thread, so the handler runs inside the walk and the
    // flag is set before the walk goes on.
    connect(&db, &AnalyzeFolderDB::entryAnalyzed, &db, [&] {
        if (++reports == 2)
            trees.stored->setAbort(true);
    });
    std::unique_ptr<SnapshotDiff> result(
        db.runDiff(trees.stored.get(), trees.local.get(), trees.cloud.get(), false, 2, -1));
    // The trees do differ, for example by a/y and c, but a stopped walk returns an empty diff, not
    // a partial one. The report count shows that no third entry was visited.
    QVERIFY(result->isEmpty());
    QCOMPARE(reports, 2);
}

void TestDiffWalk::changeFileName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<int>("taken");
    QTest::addColumn<QString>("result");

    QTest::newRow("free name") << "sub/old.txt"
                               << "new.txt" << 0 << "sub/new.txt";
    // Two taken names are "new.txt" and "new.txt - 1", so the first free one is "new.txt - 2". The
    // number goes after the extension.
    QTest::newRow("taken name gets a number") << "sub/old.txt"
                                              << "new.txt" << 2 << "sub/new.txt - 2";
    // Eleven files fill "new.txt" and the numbers 1 to 10. The search gives up there and returns
    // an empty string.
    QTest::newRow("every name taken") << "sub/old.txt"
                                      << "new.txt" << 11 << "";
    QTest::newRow("directly below the folder") << "old.txt"
                                               << "new.txt" << 0 << "new.txt";
    QTest::newRow("missing directory") << "none/old.txt"
                                       << "new.txt" << 0 << "";
    // This would move the file up into the folder itself, so a new name may not carry a path.
    QTest::newRow("new name with a separator") << "sub/old.txt"
                                               << "../new.txt" << 0 << "";
    QTest::newRow("path leaving the folder") << "../sub/old.txt"
                                             << "new.txt" << 0 << "";
}

void TestDiffWalk::changeFileName()
{
    QFETCH(QString, file);
    QFETCH(QString, newName);
    QFETCH(int, taken);
    QFETCH(QString, result);

    QTemporaryDir dir;
    const QString folder = dir.path() + "/f";
    QVERIFY(QDir().mkpath(folder + "/sub"));
    // Both levels get the same files, which lets rows rename at the top or in sub without a setup
    // of their own.
    for (const QString& base : { folder, folder + "/sub" }) {
        QFile old(base + "/old.txt");
        QVERIFY(old.open(QIODevice::WriteOnly));
        for (int n = 0; n < taken; ++n) {
            QFile other(base + (n == 0 ? QString("/new.txt") : QString("/new.txt - %1").arg(n)));
            QVERIFY(other.open(QIODevice::WriteOnly));
        }
    }
    AnalyzeFolderDB db;
    QCOMPARE(db.changeFileName(folder, file, newName), result);
    if (!result.isEmpty()) {
        QVERIFY(QFileInfo::exists(folder + "/" + result));
        // The old path must be gone as well, which tells a rename from a copy.
        QVERIFY(!QFileInfo::exists(folder + "/" + file));
    }
}

QTEST_GUILESS_MAIN(TestDiffWalk)
#include "tst_diffwalk.moc"
