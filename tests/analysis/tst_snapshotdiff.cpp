/*
 * Exercises the diff object itself: which lines an entry adds, how two actions combine into a
 * conflict code, how its list and the queue of planned items change, and the small rules for
 * comparing checksums, names and times. The walks that know about the planned queue are then run
 * over text trees. Diffs are compared as printed lines, so the order of entries is part of what is
 * checked. Some lists hand their entries over to the diff and others stay with the test, which
 * then has to delete them.
 */
#include "analysis/snapshotdiff.h"
#include "analysis/snapshotdiffentry.h"
#include "core/syncplanitem.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "tests/common/treefixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace treefixture;

namespace {
QStringList lines(const QString& text) { return text.split(QLatin1Char('|'), Qt::SkipEmptyParts); }
}

class TestSnapshotDiff : public QObject {
    Q_OBJECT

private slots:
    void addDiffPaths_data();
    void addDiffPaths();
    void conflictAnalysis_data();
    void conflictAnalysis();
    void listOperations();
    void removeFromItemQueue();
    void sharedRules_data();
    void sharedRules();
    void planAwareWalk_data();
    void planAwareWalk();
    void planAwareCloudWalkTakesSupersededItems();
};

void TestSnapshotDiff::addDiffPaths_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("expected");

    // The entry named ".." in A/B is missing from the expected lines: the descent leaves it out
    // without a word.
    QTest::newRow("added folder lists itself, then its content depth first")
        << int(SnapshotDiffEntry::ADDED) << "A" << true
        << QStringList { "ADDED FOLDER A", "ADDED FILE A/a.txt", "ADDED FOLDER A/B", "ADDED FILE A/B/c.txt" };
    // The recursive flag is set here too, but an update does not descend.
    QTest::newRow("updated folder lists only itself")
        << int(SnapshotDiffEntry::UPDATED) << "A" << true << QStringList { "UPDATED FOLDER A" };
    QTest::newRow("non-recursive deletion lists only the folder")
        << int(SnapshotDiffEntry::DELETED) << "A" << false << QStringList { "DELETED FOLDER A" };
    QTest::newRow("file below the root has its bare name")
        << int(SnapshotDiffEntry::ADDED) << "top.txt" << true << QStringList { "ADDED FILE top.txt" };
    // R has the pending name S, yet the path is still built from R, the name in the stored tree.
    QTest::newRow("a file below a renamed folder keeps the folder's current name")
        << int(SnapshotDiffEntry::DELETED) << "R/x.txt" << false << QStringList { "DELETED FILE R/x.txt" };
}

void TestSnapshotDiff::addDiffPaths()
{
    QFETCH(int, action);
    QFETCH(QString, path);
    QFETCH(bool, recursive);
    QFETCH(QStringList, expected);

    std::unique_ptr<Snapshot> tree(build(QStringLiteral("/r"),
        lines("D A|F A/a.txt|D A/B|F A/B/c.txt|F top.txt|D R new=S|F R/x.txt|F A/B/..bad name=..")));
    SnapshotDiff diff(tree.get(), 0);
    // The target list is passed in separately. Here it is the diff's own, while listOperations
    // also collects into lists outside the diff.
    diff.addDiff(action, tree->getEntryByFilePath(path), *diff.getDiff(), recursive);
    QCOMPARE(diffLines(&diff), expected);
}

void TestSnapshotDiff::conflictAnalysis_data()
{
    QTest::addColumn<int>("local");
    QTest::addColumn<int>("cloud");
    QTest::addColumn<int>("code");
    // Row is the local action, column the cloud action. Local 0 with cloud 1 gives 5 and the
    // reverse gives 6, so swapped arguments would show up.
    const int expected[3][3] = { { 1, 5, 2 }, { 6, 0, 7 }, { 3, 8, 4 } };
    for (int l = 0; l < 3; ++l) {
        for (int c = 0; c < 3; ++c)
            QTest::addRow("%d-%d", l, c) << l << c << expected[l][c];
    }
    // A rename has no code of its own: on either side it gives 0, the same as the middle of the
    // table.
    QTest::newRow("rename locally") << 3 << 0 << 0;
    QTest::newRow("rename in the cloud") << 1 << 3 << 0;
    QTest::newRow("out of range") << -1 << 0 << 0;
}

void TestSnapshotDiff::conflictAnalysis()
{
    QFETCH(int, local);
    QFETCH(int, cloud);
    QFETCH(int, code);
    QCOMPARE(SnapshotDiff::conflictAnalysis(local, cloud), code);
}

void TestSnapshotDiff::listOperations()
{
    std::unique_ptr<Snapshot> tree(build(QStringLiteral("/r"), lines("D a|F a/b.txt|F x|F d1|F d2|F r1|F r2")));
    SnapshotDiff diff(tree.get(), 7);
    // Adding without recursion appends exactly one entry, even for a folder, so the last element
    // is the new one.
    auto add = [&](int action, const QString& path, QList<SnapshotDiffEntry*>& list) {
        diff.addDiff(action, tree->getEntryByFilePath(path), list, false);
        return list.last();
    };
    SnapshotDiffEntry* first = add(SnapshotDiffEntry::ADDED, "x", *diff.getDiff());
    add(SnapshotDiffEntry::UPDATED, "x", *diff.getDiff());
    // Two entries now share the path x. The lookup returns the earlier one and, as the next check
    // shows, minds upper and lower case.
    QCOMPARE(diff.getEntryByPath("x"), first);
    QVERIFY(!diff.getEntryByPath("X"));

    // An entry that is not in the list is neither taken out nor deleted.
    SnapshotDiffEntry outside(SnapshotDiffEntry::ADDED, 0, QDateTime(), nullptr, QString());
    outside.setPath("x", SnapshotDiffEntry::FILE);
    diff.removeEntry(&outside);
    QCOMPARE(diff.getEntryCount(), 2);
    // The pointer first must not be used after this.
    diff.removeEntry(first);
    QCOMPARE(diffLines(&diff), QStringList { "UPDATED FILE x" });

    QList<SnapshotDiffEntry*> deleted;
    QList<SnapshotDiffEntry*> renamed;
    add(SnapshotDiffEntry::DELETED, "d1", deleted);
    add(SnapshotDiffEntry::DELETED, "d2", deleted);
    // Only r1 gets a new name. The rename of r2 is still listed, with nothing after the arrow.
    tree->getEntryByFilePath("r1")->setNewName("n1");
    add(SnapshotDiffEntry::RENAME, "r1", renamed);
    add(SnapshotDiffEntry::RENAME, "r2", renamed);
    // Deletions are put in front one by one, which turns d1, d2 into d2, d1; renames go to the end
    // in their own order. Both lists come back empty and the diff owns the entries from then on.
    diff.doDelRenDiffQueueFix(deleted, renamed);
    QVERIFY(deleted.isEmpty() && renamed.isEmpty());
    QCOMPARE(diffLines(&diff),
        QStringList(
            { "DELETED FILE d2", "DELETED FILE d1", "UPDATED FILE x", "RENAME FILE r1 -> n1", "RENAME FILE r2 -> " }));

    QList<SnapshotDiffEntry*> scratch;
    tree->getEntryByFilePath("a/b.txt")->setNewName("c.txt");
    // The text form shows this rename as UPDATED and leaves out the new name c.txt, unlike the
    // lines from diffLines.
    QCOMPARE(add(SnapshotDiffEntry::RENAME, "a/b.txt", scratch)->toString(), QStringLiteral("FILE UPDATED a/b.txt"));
    QCOMPARE(add(SnapshotDiffEntry::DELETED, "a", scratch)->toString(), QStringLiteral("FOLDER DELETED a"));
    // These entries were never given to the diff, so nobody else frees them.
    qDeleteAll(scratch);

    // Taking an entry passes ownership to the caller, unlike removeEntry. The first one is d2
    // because of the reversed deletions above.
    std::unique_ptr<SnapshotDiffEntry> taken(diff.takeFirstEntry());
    QCOMPARE(taken->getPath(), QStringLiteral("d2"));
    // Still the number given to the constructor; adding and removing entries does not touch it.
    QCOMPARE(diff.getTotalFiles(), 7);
}

void TestSnapshotDiff::removeFromItemQueue()
{
    // Working on the queue needs no snapshot, so none is given.
    SnapshotDiff diff(nullptr, 0);
    // 2147483648 is one more than a signed 32-bit number holds, and the two uploads together make
    // 4294967296, which no longer fits an unsigned one. The size sum must be 64 bits wide.
    const qint64 big = Q_INT64_C(1) << 31;
    QList<SyncPlanItem*> queue { new SyncPlanItem("a", big, SyncPlanItem::Upload, {}),
        new SyncPlanItem("b", 0, SyncPlanItem::Download, {}), new SyncPlanItem("a", big, SyncPlanItem::Upload, {}),
        new SyncPlanItem("c", 0, SyncPlanItem::RemoveRemoteFolder, {}),
        new SyncPlanItem("d", 0, SyncPlanItem::RenameRemoteFile, {}),
        new SyncPlanItem("e", 0, SyncPlanItem::RemoveRemoteFile, {}),
        new SyncPlanItem("f", 0, SyncPlanItem::RenameRemoteFolder, {}) };

    QVERIFY(!diff.removeFromItemQueue("zzz", &queue));
    QVERIFY(diff.removeFromItemQueue("b", &queue));
    // The download b was taken out of the queue, but downloads are not counted in any of the three
    // groups.
    QCOMPARE(
        diff.getRemovedUploadDiffCount() + diff.getRemovedRemovedDiffCount() + diff.getRemovedRenameDiffCount(), 0);
    // The path a is queued twice and asked for twice. Both calls must succeed, so one call takes
    // one item and not all with that path.
    for (const char* path : { "a", "a", "c", "d", "e", "f" })
        QVERIFY(diff.removeFromItemQueue(path, &queue));
    QVERIFY(queue.isEmpty());
    QCOMPARE(diff.getRemovedUploadDiffCount(), 2);
    QCOMPARE(diff.getRemovedUploadDiffSize(), 2 * big);
    // File and folder removals share one counter, as do file and folder renames below.
    QCOMPARE(diff.getRemovedRemovedDiffCount(), 2);
    QCOMPARE(diff.getRemovedRenameDiffCount(), 2);
}

void TestSnapshotDiff::sharedRules_data()
{
    // Picks the function under test. The partial rule looks only at a, so its rows leave b empty.
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("result");

    QTest::newRow("equal known checksums") << "same"
                                           << "abc"
                                           << "abc" << true;
    QTest::newRow("different checksums") << "same"
                                         << "abc"
                                         << "abd" << false;
    // Two missing checksums say nothing about the content, so they must not count as equal. The
    // same goes for the unavailable mark in the next row.
    QTest::newRow("two empty checksums") << "same"
                                         << ""
                                         << "" << false;
    QTest::newRow("two unavailable checksums") << "same"
                                               << "unavailable"
                                               << "unavailable" << false;
    QTest::newRow("partial download") << "partial"
                                      << "x.parts_downloading_vls"
                                      << "" << true;
    // Something has to stand before the suffix; the bare suffix is not taken for a partial
    // download.
    QTest::newRow("only the suffix") << "partial"
                                     << ".parts_downloading_vls"
                                     << "" << false;
    QTest::newRow("suffix with more after it") << "partial"
                                               << "x.parts_downloading_vlsbak"
                                               << "" << false;
    QTest::newRow("suffix inside the name") << "partial"
                                            << "x.parts_downloading_vls.txt"
                                            << "" << false;
    QTest::newRow("same second") << "second"
                                 << "10:00:05.100"
                                 << "10:00:05.900" << true;
    // Only 0.1 s apart and still different, while the row above is 0.8 s apart and equal.
    // Fractions are cut off; there is no tolerance window.
    QTest::newRow("next second") << "second"
                                 << "10:00:05.900"
                                 << "10:00:06.000" << false;
    QTest::newRow("same instant, other zone") << "second"
                                              << "10:00:05.000"
                                              << "12:00:05.000+2" << true;
}

void TestSnapshotDiff::sharedRules()
{
    QFETCH(QString, rule);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, result);
    if (rule == "same") {
        QCOMPARE(SnapshotDiff::sameChecksum(a, b), result);
    } else if (rule == "partial") {
        QCOMPARE(SnapshotDiff::isPartialDownloadName(a), result);
    } else {
        // Text after a plus sign is an offset in hours: 12:00:05.000+2 becomes 12:00:05 with an
        // offset of 7200 seconds, the same instant as 10:00:05 UTC.
        auto time = [](const QString& text) {
            const QStringList parts = text.split('+');
            QDateTime t(QDate(2026, 1, 1), QTime::fromString(parts.at(0), "HH:mm:ss.zzz"), Qt::UTC);
            if (parts.size() > 1)
                t = QDateTime(t.date(), t.time(), Qt::OffsetFromUTC, parts.at(1).toInt() * 3600);
            return t;
        };
        QCOMPARE(SnapshotDiff::sameSecond(time(a), time(b)), result);
    }
}

void TestSnapshotDiff::planAwareWalk_data()
{
    QTest::addColumn<bool>("remote");
    QTest::addColumn<bool>("flat");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("cloud");
    QTest::addColumn<QStringList>("diff");
    QTest::addColumn<QStringList>("storedAfter");

    const QString tree = "D s cs=c1|F s/f.txt cs=#f size=3";
    // Both local changes lie inside s, one level below the start. The next row has the same trees
    // without the flat flag and finds them.
    QTest::newRow("flat local walk stays on its level")
        << false << true << "" << tree << "D s cs=c1|F s/f.txt size=4|F s/n.txt" << tree << QStringList()
        << lines(tree);
    QTest::newRow("deep local walk descends")
        << false << false << "" << tree << "D s cs=c1|F s/f.txt size=4|F s/n.txt" << tree
        << QStringList { "UPDATED FILE s/f.txt", "ADDED FILE s/n.txt" } << lines(tree);
    QTest::newRow("a same-size edit is an update")
        << false << false << "" << tree << "D s cs=c1|F s/f.txt size=3 t=11:00:00" << tree
        << QStringList { "UPDATED FILE s/f.txt" } << lines(tree);
    QTest::newRow("folder deleted locally is one deletion")
        << false << false << "" << tree << "" << tree << QStringList { "DELETED FOLDER s" } << lines(tree);
    // Content comes before its folder here, whereas the local walk above reports the folder alone.
    QTest::newRow("folder deleted in the cloud lists everything below")
        << true << false << "" << tree << tree << "" << QStringList { "DELETED FILE s/f.txt", "DELETED FOLDER s" }
        << lines(tree);
    // The stored entry has an empty id, which would get it dropped, and its local size is 9, which
    // would make it an update. Being the current item shields it from both.
    QTest::newRow("the current item is neither dropped nor reported")
        << false << false << "s/f.txt"
        << "D s cs=c1|F s/f.txt did="
        << "D s cs=c1|F s/f.txt size=9" << tree << QStringList() << lines("D s cs=c1|F s/f.txt did=");
    // s/g.txt is not the current item, so it goes, and without a deletion being reported. The
    // totals check in the test covers its 5 bytes.
    QTest::newRow("other entries without ids are dropped, with their bytes")
        << false << false << "s/f.txt"
        << "D s cs=c1|F s/f.txt|F s/g.txt did= size=5"
        << "D s cs=c1|F s/f.txt" << tree << QStringList() << lines("D s cs=c1|F s/f.txt");
    // The local content "n" hashes to the cloud's #n, so nothing needs uploading. The stored entry
    // takes over the cloud's id dn.
    QTest::newRow("a new file the cloud has with the same content is recorded")
        << false << false << ""
        << "D s cs=c1"
        << "D s cs=c1|F s/n.txt data=n"
        << "D s cs=c1|F s/n.txt cs=#n did=dn size=1" << QStringList()
        << lines("D s cs=c1|F s/n.txt size=1 cs=#n did=dn");
}

void TestSnapshotDiff::planAwareWalk()
{
    QFETCH(bool, remote);
    QFETCH(bool, flat);
    QFETCH(QString, current);
    QFETCH(QString, stored);
    QFETCH(QString, local);
    QFETCH(QString, cloud);
    QFETCH(QStringList, diff);
    QFETCH(QStringList, storedAfter);

    QTemporaryDir dir;
    ThreeTrees trees(dir.path(), lines(stored), lines(local), lines(cloud));
    QVERIFY(mirror(trees.local.get()));
    SyncPlanItem item(current, 0, SyncPlanItem::Upload, {});
    QList<SyncPlanItem*> queue { new SyncPlanItem("s/f.txt", 3, SyncPlanItem::Upload, {}) };
    Snapshot* side = remote ? trees.cloud.get() : trees.local.get();
    Snapshot* other = remote ? trees.local.get() : trees.cloud.get();
    // With no current path the walk gets a null pointer, not an item with an empty path.
    std::unique_ptr<SnapshotDiff> result(SnapshotDiff::runDiff(
        trees.stored.get(), side, other, &queue, current.isEmpty() ? nullptr : &item, remote, flat));
    QCOMPARE(diffLines(result.get()), diff);
    QCOMPARE(print(trees.stored.get()), printed(storedAfter));
    // The queued upload stays in every row, even where the cloud has deleted s/f.txt. The next
    // test covers a call that does take items out.
    QCOMPARE(queue.size(), 1);
    qDeleteAll(queue);
    // Whatever the walk dropped or recorded left the totals equal to the tree.
    QCOMPARE(trees.stored->getByteCount(), trees.stored->getRoot()->getFileSize(false));
    // The cast is there because QCOMPARE wants the same type on both sides.
    QCOMPARE(trees.stored->getFileCount(), qint64(trees.stored->getRoot()->getFileCount(false)));
}

void TestSnapshotDiff::planAwareCloudWalkTakesSupersededItems()
{
    QTemporaryDir dir;
    // Against the stored tree the cloud lacks gone.txt, has new content in edited.txt, knows
    // renamed.txt by its id as other.txt, and has fresh.txt as an extra. Only keep.txt is
    // unchanged.
    ThreeTrees trees(dir.path(), lines("F gone.txt|F edited.txt cs=old|F renamed.txt|F keep.txt cs=k"),
        lines("F gone.txt|F edited.txt|F renamed.txt|F keep.txt"),
        lines("F edited.txt cs=new|F other.txt did=doc:renamed.txt|F keep.txt cs=k|F fresh.txt cs=f"));
    // 3221225472 is beyond a signed 32-bit number, and twice that is beyond an unsigned one. The
    // constant must be 64 bits wide before the shift.
    const qint64 big = Q_INT64_C(3) << 30;
    QList<SyncPlanItem*> queue { new SyncPlanItem("gone.txt", 0, SyncPlanItem::RemoveRemoteFile, {}),
        new SyncPlanItem("edited.txt", big, SyncPlanItem::Upload, {}),
        new SyncPlanItem("renamed.txt", 0, SyncPlanItem::RenameRemoteFile, {}),
        new SyncPlanItem("fresh.txt", big, SyncPlanItem::Upload, {}),
        new SyncPlanItem("keep.txt", 1, SyncPlanItem::Upload, {}) };

    SnapshotDiff diff(trees.stored.get(), 0);
    diff.compareDirectoriesRemote(
        trees.stored->getRoot(), trees.cloud->getRoot(), trees.local->getRoot(), &queue, true);
    // The rename comes last although other.txt stands before fresh.txt in the cloud tree.
    QCOMPARE(diffLines(&diff),
        QStringList({ "DELETED FILE gone.txt", "UPDATED FILE edited.txt", "ADDED FILE fresh.txt",
            "RENAME FILE renamed.txt -> other.txt" }));
    // Each cloud change took the planned item for its path out of the queue, the rename by the old
    // name. The upload of keep.txt survives because the cloud did not touch that file.
    QCOMPARE(planLines(queue), QStringList { "upload keep.txt" });
    QCOMPARE(diff.getRemovedUploadDiffCount(), 2);
    // edited.txt and fresh.txt each had an upload of the large size; the single byte of keep.txt
    // must not be in the sum.
    QCOMPARE(diff.getRemovedUploadDiffSize(), 2 * big);
    QCOMPARE(diff.getRemovedRemovedDiffCount(), 1);
    QCOMPARE(diff.getRemovedRenameDiffCount(), 1);
    qDeleteAll(queue);
}

// Runs without a display. The moc file is included below because the test class is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestSnapshotDiff)
#include "tst_snapshotdiff.moc"
