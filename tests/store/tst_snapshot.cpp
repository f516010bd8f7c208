/*
 * Checks that a snapshot and the entry tree below its root stay in step. Files enter through
 * addEntry, which builds the folders on the way and raises the totals, and leave through
 * removeEntry or removeEntriesNotUploaded, after which counts and path lookups are compared. The
 * remaining tests cover times, flags, category sizes and the walk of an iterator over a finished
 * tree. Each test builds its own Snapshot on the stack, so no tree or total carries over to the
 * next.
 */
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotiterator.h"

#include <QStandardPaths>
#include <QtTest>

#include <atomic>
#include <thread>

class TestSnapshot : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test. Test mode points QStandardPaths at separate
    // directories, which keeps the user's own ones out of reach.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void newSnapshot()
    {
        // The creation time comes from the clock, so it is bracketed between two readings instead
        // of compared with a fixed value.
        const QDateTime before = QDateTime::currentDateTime();
        Snapshot snapshot(QStringLiteral("/home/u/Docs"), QStringLiteral("entry path"), QStringLiteral("Docs"));
        QVERIFY(snapshot.getCreated() >= before && snapshot.getCreated() <= QDateTime::currentDateTime());
        QVERIFY(snapshot.getFolderId().isEmpty());
        QCOMPARE(snapshot.getFileCount(), 0LL);
        QCOMPARE(snapshot.getByteCount(), 0LL);
        QCOMPARE(snapshot.getLastSyncTime(), QString());
        QVERIFY(!snapshot.shouldAbort());
        QVERIFY(!snapshot.isRatioUpdated());
        QCOMPARE(snapshot.getRoot()->getFavoriteHref(), QStringLiteral("entry path"));
        QCOMPARE(snapshot.getRoot()->getName(), QStringLiteral("Docs"));
        QCOMPARE(snapshot.getRootPath(), QStringLiteral("/home/u/Docs"));

        snapshot.setFolderId(QStringLiteral("55"));
        // The folder id given to the snapshot is readable on its root entry.
        QCOMPARE(snapshot.getRoot()->getVellumoFolderId(), QStringLiteral("55"));
        snapshot.setLastSyncTime(QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)));
        QCOMPARE(snapshot.getLastSyncTime(), QStringLiteral("2024-02-03 04:05:06"));
        // Clearing the flag hides the time stored just before: the text goes from "2024-02-03
        // 04:05:06" back to empty.
        snapshot.setHassynced(false);
        QCOMPARE(snapshot.getLastSyncTime(), QString());
        snapshot.cancelGeneration();
        QVERIFY(snapshot.shouldAbort());
        snapshot.updateRatio();
        // Asking consumes the flag: the first call after updateRatio gives true, the next gives
        // false. A caller that needs the answer twice has to keep it.
        QVERIFY(snapshot.isRatioUpdated());
        QVERIFY(!snapshot.isRatioUpdated());
    }

    // The GUI reads the times while the sync thread writes them. Under the address sanitizer an unguarded copy
    // meets the date it copies being freed (an offset date is kept on the heap).
    void timesReadWhileWritten()
    {
        Snapshot snapshot(QStringLiteral("/home/u/Docs"), QString(), QStringLiteral("Docs"));
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::OffsetFromUTC, 3600);
        std::atomic<bool> started { false };
        std::atomic<bool> stop { false };
        std::thread writer([&] {
            for (int i = 0; !stop; ++i) {
                snapshot.setCreated(start.addSecs(i));
                snapshot.setLastSyncTime(start.addSecs(i));
                started = true;
            }
        });
        // Wait for one full round of writes. Until then the sync time is still empty, and such a
        // read would leave the count below 100000.
        while (!started)
            std::this_thread::yield();
        // Reads are counted and checked after the join. A failing QVERIFY inside the loop would
        // return with the thread still joinable, and its destructor would then end the program.
        int seen = 0;
        for (int i = 0; i < 100000; ++i)
            seen += snapshot.getCreated() >= start && !snapshot.getLastSyncTime().isEmpty() ? 1 : 0;
        stop = true;
        writer.join();
        QCOMPARE(seen, 100000);
    }

    void categorySlots()
    {
        Snapshot snapshot(QString(), QString(), QStringLiteral("r"));
        // Uncategorized and Other share one slot: the 9 written through the first is read through
        // the second, and the 4 goes the other way.
        snapshot.setFileCategorySize(Utility::Uncategorized, 9);
        QCOMPARE(snapshot.getFileCategorySize(Utility::Other), 9LL);
        snapshot.setFileCategorySize(Utility::Other, 4);
        QCOMPARE(snapshot.getFileCategorySize(Utility::Uncategorized), 4LL);
        // The value 6 has no slot, so the write of 100 is dropped and the read gives 0.
        snapshot.setFileCategorySize(static_cast<Utility::FileCategory>(6), 100);
        QCOMPARE(snapshot.getFileCategorySize(static_cast<Utility::FileCategory>(6)), 0LL);
        for (int c = 0; c <= 3; ++c) {
            snapshot.setFileCategorySize(static_cast<Utility::FileCategory>(c), c + 1);
            QCOMPARE(snapshot.getFileCategorySize(static_cast<Utility::FileCategory>(c)), c + 1LL);
        }
        QCOMPARE(snapshot.getFileCategorySize(Utility::Other), 4LL);
    }

    void addEntryCreatesMissingParents()
    {
        Snapshot snapshot(QString(), QString(), QStringLiteral("r"));
        SnapshotEntry* f = snapshot.addEntry(QStringLiteral("a/b/f.txt"), 10, QDateTime());
        SnapshotEntry* root = snapshot.getRoot();
        QCOMPARE(root->getChildCount(), 1);
        SnapshotEntry* a = root->getChild(0);
        QCOMPARE(a->getName(), QStringLiteral("a"));
        // A folder made on the way gets the path of its parent as favorite href: empty for a,
        // which hangs under the root, and "a" for b.
        QCOMPARE(a->getFavoriteHref(), QString());
        SnapshotEntry* b = a->getChild(0);
        QCOMPARE(b->getName(), QStringLiteral("b"));
        QCOMPARE(b->getFavoriteHref(), QStringLiteral("a"));
        QCOMPARE(b->getChild(0), f);
        QCOMPARE(f->getParent(), b);
        QCOMPARE(f->getPath(false), QStringLiteral("a/b/f.txt"));
        QCOMPARE(snapshot.getFileCount(), 1LL);
        QCOMPARE(snapshot.getByteCount(), 10LL);
        // The file raised the totals to 1 file and 10 bytes, but the category sizes stay at 0.
        for (int c = 0; c <= 5; ++c)
            QCOMPARE(snapshot.getFileCategorySize(static_cast<Utility::FileCategory>(c)), 0LL);

        // An existing parent is reused; the same path twice gives two entries.
        snapshot.addEntry(QStringLiteral("a/g.txt"), 1, QDateTime());
        QCOMPARE(root->getChildCount(), 1);
        QCOMPARE(a->getChildCount(), 2);
        snapshot.addEntry(QStringLiteral("f.txt"), 2, QDateTime());
        snapshot.addEntry(QStringLiteral("f.txt"), 2, QDateTime());
        // The root now holds a and two entries named f.txt. The bytes add up to 10 + 1 + 2 + 2 =
        // 15.
        QCOMPARE(root->getChildCount(), 3);
        QCOMPARE(snapshot.getFileCount(), 4LL);
        QCOMPARE(snapshot.getByteCount(), 15LL);

        // A folder path changes no total.
        SnapshotEntry* folder = snapshot.addEntry(QStringLiteral("x/y/z"));
        QVERIFY(!folder->isFile());
        QCOMPARE(folder->getFavoriteHref(), QStringLiteral("x/y"));
        QCOMPARE(snapshot.getEntryByFilePath(QStringLiteral("x/y/z")), folder);
        QCOMPARE(snapshot.getFileCount(), 4LL);
        // An empty path means the root itself, while an unknown one gives null.
        QCOMPARE(snapshot.getEntryByFilePath(QString()), root);
        QCOMPARE(snapshot.getEntryByFilePath(QStringLiteral("nope")), nullptr);
    }

    void removeEntry()
    {
        Snapshot snapshot(QString(), QString(), QStringLiteral("r"));
        snapshot.addEntry(QStringLiteral("a/b/f.txt"), 10, QDateTime());
        snapshot.addEntry(QStringLiteral("a/g.txt"), 3, QDateTime());
        snapshot.addEntry(QStringLiteral("h.txt"), 4, QDateTime());

        QVERIFY(snapshot.removeEntry(QStringLiteral("h.txt")));
        QCOMPARE(snapshot.getFileCount(), 2LL);
        QCOMPARE(snapshot.getByteCount(), 13LL);
        // A folder goes with its subtree, and changes no total.
        QVERIFY(snapshot.removeEntry(QStringLiteral("a/b")));
        QCOMPARE(snapshot.getEntryByFilePath(QStringLiteral("a/b/f.txt")), nullptr);
        // The tree holds only g.txt now, yet the count stays at 2, so after a folder removal the
        // totals can exceed what the tree contains.
        QCOMPARE(snapshot.getFileCount(), 2LL);
        QVERIFY(!snapshot.removeEntry(QStringLiteral("a/missing")));
        QVERIFY(!snapshot.removeEntry(QStringLiteral("missing/x")));
        QCOMPARE(snapshot.getFileCount(), 2LL);
    }

    void removeEntriesNotUploadedRecounts()
    {
        Snapshot snapshot(QString(), QString(), QStringLiteral("r"));
        snapshot.addEntry(QStringLiteral("a/up.txt"), 5, QDateTime())->setVellumoSize(5);
        snapshot.addEntry(QStringLiteral("a/local.txt"), 7, QDateTime());
        snapshot.addEntry(QStringLiteral("up2.txt"), 3, QDateTime())->setVellumoSize(3);
        snapshot.removeEntriesNotUploaded();
        // Only the files given a cloud size remain, and the totals are taken afresh: 5 + 3 = 8
        // bytes in 2 files.
        QCOMPARE(snapshot.getFileCount(), 2LL);
        QCOMPARE(snapshot.getByteCount(), 8LL);
        QCOMPARE(snapshot.getEntryByFilePath(QStringLiteral("a/local.txt")), nullptr);
    }

    void iteratorOrder()
    {
        Snapshot snapshot(QString(), QString(), QStringLiteral("root"));
        snapshot.addEntry(QStringLiteral("a"), 1, QDateTime());
        snapshot.addEntry(QStringLiteral("b/c"), 1, QDateTime());
        SnapshotIterator it(&snapshot);
        QStringList order;
        while (it.hasMoreEntries())
            order << it.nextEntry()->getName();
        // A folder comes before its content, and siblings come last added first: b was added after
        // a, so b and its child c precede a.
        QCOMPARE(order, QStringList({ "root", "b", "c", "a" }));
        QCOMPARE(it.nextEntry(), nullptr);
        QVERIFY(!it.hasMoreEntries());
    }
};

QTEST_GUILESS_MAIN(TestSnapshot)
#include "tst_snapshot.moc"
