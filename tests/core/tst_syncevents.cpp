/*
 * Exercises SyncEvent and SyncEventDiff on events made by hand, which are put in a list and taken
 * out by each route. An event may point to a SnapshotEntry, whose count rises when the event is
 * added and falls when it leaves; isFree() shows when nothing holds the entry. getConflict()
 * searches the list for a partner of an event from the other side, takes the partner out and
 * returns it, while getConflictType() turns two actions into a number. Events taken out of a list
 * belong to the test, which deletes them or wraps them in a unique_ptr.
 */
#include "core/syncevent.h"
#include "core/synceventdiff.h"
#include "store/snapshotentry.h"

#include <QtTest>

namespace {

// The heap event belongs to the caller until a list takes it. Size is fixed at 10 and the time is
// null, because no test that uses this helper looks at them.
SyncEvent* fileEvent(SyncEvent::Action action, const QString& path, const QString& id, const QString& parentId,
    SnapshotEntry* entry = nullptr)
{
    return new SyncEvent(action, path, id, parentId, 10, QDateTime(), entry);
}

// The path holds the old name and newName the one it becomes; matching looks at both for a rename.
SyncEvent* renameEvent(const QString& path, const QString& newName, const QString& id, const QString& parentId)
{
    SyncEvent* event = fileEvent(SyncEvent::Rename, path, id, parentId);
    event->setNewName(newName);
    return event;
}

} // namespace

class TestSyncEvents : public QObject {
    Q_OBJECT
private slots:
    // Test mode moves the standard paths to separate test directories, so code that asks for one
    // does not get the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void construction()
    {
        SnapshotEntry entry(nullptr, QStringLiteral("f"), 0, QDateTime());
        QDateTime const time = QDateTime::fromSecsSinceEpoch(1000);
        // The constructor with a size and a time makes a file; the shorter one below makes a
        // folder, with size 0 and a null time.
        SyncEvent file(SyncEvent::Update, QStringLiteral("a/b/f.txt"), QStringLiteral("D1"), QStringLiteral("F1"), 42,
            time, &entry);
        QVERIFY(file.isFile());
        QCOMPARE(file.getName(), QStringLiteral("f.txt"));
        QCOMPARE(file.getSize(), 42LL);
        QCOMPARE(file.getModified(), time);
        QCOMPARE(file.getStreamCount(), 1LL);
        QCOMPARE(file.getEntry(), &entry);
        QVERIFY(!file.getParentEntry() && !file.getCloudFolder());
        QVERIFY(!file.hasFailed() && !file.isLiveUpdateEvent() && !file.isEncrypt());
        QVERIFY(file.getHref().isEmpty() && file.getNewName().isEmpty() && file.getChecksum().isEmpty()
            && file.getRootId().isEmpty());

        SyncEvent folder(SyncEvent::Add, QStringLiteral("dir"), QStringLiteral("F2"), QStringLiteral("F1"), nullptr);
        QVERIFY(!folder.isFile());
        QCOMPARE(folder.getSize(), 0LL);
        QVERIFY(folder.getModified().isNull());
        QCOMPARE(folder.getName(), QStringLiteral("dir"));
        folder.changeAction(SyncEvent::Remove);
        QCOMPARE(folder.getAction(), SyncEvent::Remove);
    }

    void nameFromPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "x.txt"
                               << "x.txt";
        QTest::newRow("slash") << "a/b/x.txt"
                               << "x.txt";
        QTest::newRow("backslash") << "a\\b\\x.txt"
                                   << "x.txt";
        // A forward slash, if there is one, is the only separator: the backslash after it stays in
        // the name. A search for the last of either kind would give x.txt.
        QTest::newRow("slash wins") << "a\\b/c\\x.txt"
                                    << "c\\x.txt";
        // Nothing follows the last slash, so the name is empty and not "b".
        QTest::newRow("trailing") << "a/b/" << QString();
    }

    void nameFromPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        SyncEvent event(SyncEvent::Add, path, QString(), QString(), nullptr);
        QCOMPARE(event.getName(), name);
    }

    // Renaming touches the last component only, never an ancestor of the same name.
    void setName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("newPath");
        // Replacing every "old" would give x/new/new and move the event to another folder.
        QTest::newRow("repeated") << "x/old/old"
                                  << "new"
                                  << "x/old/new";
        QTest::newRow("substring") << "oldish/old"
                                   << "new"
                                   << "oldish/new";
        QTest::newRow("no separator") << "old"
                                      << "new"
                                      << "new";
        QTest::newRow("backslashes") << "old\\old"
                                     << "new"
                                     << "old\\new";
    }

    // setName() changes the path at once; the target of a pending rename is kept apart, through
    // setNewName().
    void setName()
    {
        QFETCH(QString, path);
        QFETCH(QString, newName);
        QFETCH(QString, newPath);
        SyncEvent event(SyncEvent::Rename, path, QString(), QString(), nullptr);
        event.setName(newName);
        QCOMPARE(event.getPath(), newPath);
        QCOMPARE(event.getName(), newName);
    }

    void conflictType_data()
    {
        QTest::addColumn<int>("local");
        QTest::addColumn<int>("remote");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("type");
        // Rows are the local action and columns the remote one, both in the order add, update,
        // rename, remove. For example, local rename (2) against remote add (0) gives table[2][0] =
        // 7. The numbers 1 to 17 are all used here except 6, which belongs to the unflagged row
        // below.
        int const table[4][4] = { { 1, 2, 3, 11 }, { 10, 9, 8, 12 }, { 7, 4, 5, 13 }, { 14, 15, 16, 17 } };
        for (int l = 0; l < 4; ++l) {
            for (int r = 0; r < 4; ++r)
                QTest::addRow("%d-%d", l, r) << l << r << true << table[l][r];
        }
        // The flag matters for two renames, 5 with it and 6 without; add against add gives 1
        // either way.
        QTest::newRow("rename-rename unflagged") << 2 << 2 << false << 6;
        QTest::newRow("add-add unflagged") << 0 << 0 << false << 1;
        // Actions outside 0 to 3 must give 0, whichever side they are on.
        QTest::newRow("local out of range") << 4 << 0 << true << 0;
        QTest::newRow("remote out of range") << 0 << 4 << true << 0;
        QTest::newRow("negative") << -1 << 2 << true << 0;
    }

    void conflictType()
    {
        QFETCH(int, local);
        QFETCH(int, remote);
        QFETCH(bool, flag);
        QFETCH(int, type);
        SyncEventDiff diff(true);
        QCOMPARE(diff.getConflictType(SyncEvent::Action(local), SyncEvent::Action(remote), flag), type);
    }

    // Every way into and out of a list keeps the entry's count equal to the events held for it.
    void eventsCount()
    {
        // Declared before the list so that it is destroyed after it: the events hold this entry's
        // address.
        SnapshotEntry entry(nullptr, QStringLiteral("f"), 0, QDateTime());
        SyncEventDiff diff(false);
        QVERIFY(!diff.isLocal());
        // Adding null is ignored; the return value is the size of the list afterwards, still 0.
        QCOMPARE(diff.addEvent(nullptr), 0);

        SyncEvent* e1
            = fileEvent(SyncEvent::Add, QStringLiteral("f"), QStringLiteral("1"), QStringLiteral("P"), &entry);
        SyncEvent* e2
            = fileEvent(SyncEvent::Update, QStringLiteral("f"), QStringLiteral("1"), QStringLiteral("P"), &entry);
        SyncEvent* e3
            = fileEvent(SyncEvent::Remove, QStringLiteral("f"), QStringLiteral("1"), QStringLiteral("Q"), &entry);
        SyncEvent* e4
            = fileEvent(SyncEvent::Add, QStringLiteral("g"), QStringLiteral("2"), QStringLiteral("P"), &entry);
        SyncEvent* loose = fileEvent(SyncEvent::Add, QStringLiteral("h"), QStringLiteral("3"), QStringLiteral("P"));
        QCOMPARE(diff.addEvent(e1), 1);
        QCOMPARE(diff.addEvent(e2), 2);
        QCOMPARE(diff.addEvent(e3), 3);
        QCOMPARE(diff.addEvent(e4), 4);
        QCOMPARE(diff.addEvent(loose), 5);
        QVERIFY(!entry.isFree());

        // Positions run from 0 to 4 here, so -1 and 5 are just outside and must give null, with
        // the list unchanged.
        QVERIFY(!diff.getEvent(-1));
        QVERIFY(!diff.takeEvent(-1));
        QVERIFY(!diff.takeEvent(5));
        QCOMPARE(diff.getEvent(4), loose);
        QCOMPARE(diff.getEventCount(), 5);

        std::unique_ptr<SyncEvent> taken(diff.takeEvent(4)); // no entry: no count moves
        QCOMPARE(taken.get(), loose);

        std::unique_ptr<SyncEvent> first(diff.takeFirstEvent());
        QCOMPARE(first.get(), e1);

        // With false the search only looks and leaves e3 in place; with true, further down, it
        // takes e3 out, which lowers the list from 3 to 2 and passes ownership to the caller.
        QList<SyncEvent*> removes = diff.findEvents(SyncEvent::Remove, false);
        QCOMPARE(removes, QList<SyncEvent*> { e3 });
        QCOMPARE(diff.getEventCount(), 3);
        removes = diff.findEvents(SyncEvent::Remove, true);
        QCOMPARE(diff.getEventCount(), 2);
        std::unique_ptr<SyncEvent> removed(removes.first());

        // The probe is an update, so it is matched by id: e2 has id 1 and is taken, while e4 has
        // id 2 and stays. The second argument may be null.
        SyncEvent probe(SyncEvent::Update, QStringLiteral("f"), QStringLiteral("1"), QStringLiteral("P"), nullptr);
        std::unique_ptr<SyncEvent> conflict(diff.getConflict(&probe, nullptr));
        QCOMPARE(conflict.get(), e2);

        // removeEvent() returns how many events remain and does not delete the one removed, hence
        // the delete below.
        QCOMPARE(diff.removeEvent(e4), 0);
        QVERIFY(entry.isFree());
        // The count is already 0 and must stop there; a further decrement does not give -1.
        QCOMPARE(entry.decrementEventsCount(), 0); // nothing was counted twice
        delete e4;

        // Removing an event the list does not hold gives nothing back.
        entry.incrementEventsCount();
        QCOMPARE(diff.removeEvent(&probe), 0);
        QVERIFY(!entry.isFree());
        QVERIFY(!diff.takeFirstEvent());
        QVERIFY(!diff.getConflict(&probe, nullptr));
    }

    void findByParentId()
    {
        SnapshotEntry entry(nullptr, QStringLiteral("f"), 0, QDateTime());
        SyncEventDiff diff(true);
        SyncEvent* a = fileEvent(SyncEvent::Add, QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("P"), &entry);
        SyncEvent* b = fileEvent(SyncEvent::Add, QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("Q"), &entry);
        SyncEvent* c = fileEvent(SyncEvent::Add, QStringLiteral("c"), QStringLiteral("3"), QStringLiteral("P"), &entry);
        diff.addEvent(a);
        diff.addEvent(b);
        diff.addEvent(c);
        // Matches come back in list order, a before c, and b moves down to position 0.
        QList<SyncEvent*> found = diff.findEvents(QStringLiteral("P"), true);
        QCOMPARE(found, (QList<SyncEvent*> { a, c }));
        QCOMPARE(diff.getEvent(0), b);
        qDeleteAll(found);
        QCOMPARE(entry.decrementEventsCount(), 0); // one left for b
    }

    // Clearing gives the counts back, so entries do not stay pinned by events that no longer exist.
    void clearEventsReleasesEntries()
    {
        SnapshotEntry entry(nullptr, QStringLiteral("f"), 0, QDateTime());
        SnapshotEntry other(nullptr, QStringLiteral("g"), 0, QDateTime());
        // This entry has a count of 2 once the list holds its event; clearing must take back only
        // the list's share, leaving 1, which the last decrement brings to 0.
        other.incrementEventsCount(); // held by a list elsewhere
        SyncEventDiff diff(true);
        diff.addEvent(fileEvent(SyncEvent::Add, QStringLiteral("f"), QStringLiteral("1"), QString(), &entry));
        diff.addEvent(fileEvent(SyncEvent::Update, QStringLiteral("f"), QStringLiteral("1"), QString(), &entry));
        diff.addEvent(fileEvent(SyncEvent::Update, QStringLiteral("g"), QStringLiteral("2"), QString(), &other));
        // An event with no entry has no count to give back, and clearing has to pass over it.
        diff.addEvent(fileEvent(SyncEvent::Update, QStringLiteral("h"), QStringLiteral("3"), QString()));
        QVERIFY(!entry.isFree());
        diff.clearEvents();
        QCOMPARE(diff.getEventCount(), 0);
        QVERIFY(entry.isFree());
        QVERIFY(!other.isFree());
        QCOMPARE(other.decrementEventsCount(), 0);
    }

    void pairing_data()
    {
        // One candidate in the other list; does the event find it?
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("candidateAction");
        QTest::addColumn<QString>("candidatePath");
        QTest::addColumn<QString>("candidateNewName");
        QTest::addColumn<QString>("candidateId");
        QTest::addColumn<QString>("candidateParent");
        QTest::addColumn<bool>("pairs");

        // Adds pair by name and parent id; the paths (d/a.txt and a.txt) and the ids (L1 and R9)
        // may differ.
        QTest::newRow("add by name") << 0 << "d/a.txt"
                                     << ""
                                     << "L1" << 0 << "a.txt"
                                     << ""
                                     << "R9"
                                     << "P" << true;
        QTest::newRow("add, other parent") << 0 << "a.txt"
                                           << ""
                                           << "L1" << 0 << "a.txt"
                                           << ""
                                           << "R9"
                                           << "Q" << false;
        // The shared id 1 does not help an add whose name differs.
        QTest::newRow("add, other name") << 0 << "a.txt"
                                         << ""
                                         << "1" << 1 << "b.txt"
                                         << ""
                                         << "1"
                                         << "P" << false;
        // The rename would end at b.txt, the very name the other side has added, so the two
        // collide although the ids differ.
        QTest::newRow("rename a->b finds add of b") << 2 << "a.txt"
                                                    << "b.txt"
                                                    << "1" << 0 << "b.txt"
                                                    << ""
                                                    << "2"
                                                    << "P" << true;
        // For a rename the id is not a way to match, even when the candidate is a change to the
        // same file.
        QTest::newRow("rename a->b ignores update of a") << 2 << "a.txt"
                                                         << "b.txt"
                                                         << "1" << 1 << "a.txt"
                                                         << ""
                                                         << "1"
                                                         << "P" << false;
        QTest::newRow("rename, same new name") << 2 << "a.txt"
                                               << "b.txt"
                                               << "1" << 2 << "c.txt"
                                               << "b.txt"
                                               << "2"
                                               << "P" << true;
        // Both renames start from a.txt, which is enough, though they end at different names.
        QTest::newRow("rename, same old name") << 2 << "a.txt"
                                               << "b.txt"
                                               << "1" << 2 << "a.txt"
                                               << "c.txt"
                                               << "2"
                                               << "P" << true;
        QTest::newRow("rename, unrelated rename") << 2 << "a.txt"
                                                  << "b.txt"
                                                  << "1" << 2 << "x.txt"
                                                  << "y.txt"
                                                  << "1"
                                                  << "P" << false;
        // Updates and removes pair by id: another name and another action on the other side do not
        // matter.
        QTest::newRow("update by id") << 1 << "a.txt"
                                      << ""
                                      << "7" << 3 << "z.txt"
                                      << ""
                                      << "7"
                                      << "P" << true;
        QTest::newRow("update, same name other id") << 1 << "a.txt"
                                                    << ""
                                                    << "7" << 1 << "a.txt"
                                                    << ""
                                                    << "8"
                                                    << "P" << false;
        QTest::newRow("remove by id") << 3 << "a.txt"
                                      << ""
                                      << "7" << 0 << "b.txt"
                                      << ""
                                      << "7"
                                      << "P" << true;
        // The ids are 7 and 8, and the shared name a.txt does not count for an update.
        QTest::newRow("update finds no rename of it") << 1 << "a.txt"
                                                      << ""
                                                      << "7" << 2 << "a.txt"
                                                      << "b.txt"
                                                      << "8"
                                                      << "P" << false;
    }

    void pairing()
    {
        QFETCH(int, action);
        QFETCH(QString, path);
        QFETCH(QString, newName);
        QFETCH(QString, id);
        QFETCH(int, candidateAction);
        QFETCH(QString, candidatePath);
        QFETCH(QString, candidateNewName);
        QFETCH(QString, candidateId);
        QFETCH(QString, candidateParent);
        QFETCH(bool, pairs);

        SnapshotEntry entry(nullptr, QStringLiteral("e"), 0, QDateTime());
        SyncEventDiff remote(false);
        SyncEvent* candidate
            = fileEvent(SyncEvent::Action(candidateAction), candidatePath, candidateId, candidateParent, &entry);
        candidate->setNewName(candidateNewName);
        remote.addEvent(candidate);

        // The parent is fixed at P, so a candidate under Q is the mismatch. Only the candidate has
        // an entry, so isFree() below tells about the candidate alone.
        SyncEvent event(SyncEvent::Action(action), path, id, QStringLiteral("P"), 0, QDateTime(), nullptr);
        event.setNewName(newName);
        int unused = 0;
        std::unique_ptr<SyncEvent> found(remote.getConflict(&event, &unused));
        QCOMPARE(found.get() != nullptr, pairs);
        // A match is also a removal: the list drops from 1 to 0 and the entry is released. Without
        // a match both stay as they were.
        QCOMPARE(remote.getEventCount(), pairs ? 0 : 1);
        QCOMPARE(entry.isFree(), pairs);
        QCOMPARE(unused, 0);
    }

    void pairingTakesFirstMatch()
    {
        SyncEventDiff remote(false);
        SyncEvent* first = fileEvent(SyncEvent::Update, QStringLiteral("x"), QStringLiteral("7"), QStringLiteral("P"));
        SyncEvent* second = fileEvent(SyncEvent::Remove, QStringLiteral("y"), QStringLiteral("7"), QStringLiteral("P"));
        remote.addEvent(first);
        remote.addEvent(second);
        // Built as a rename and then turned into an update, the probe still carries the new name
        // "n". Matching must follow the action it has now and go by id 7, which both candidates
        // share.
        std::unique_ptr<SyncEvent> probe(
            renameEvent(QStringLiteral("x"), QStringLiteral("n"), QStringLiteral("7"), QStringLiteral("P")));
        probe->changeAction(SyncEvent::Update);
        std::unique_ptr<SyncEvent> found(remote.getConflict(probe.get(), nullptr));
        QCOMPARE(found.get(), first);
        QCOMPARE(remote.getEvent(0), second);
    }

    // A rename is matched three ways; each pairing takes the earliest candidate left, and events that left the
    // list by any other way are never paired again.
    void renamePairsInListOrder()
    {
        const QString p = QStringLiteral("P");
        SyncEventDiff remote(false);
        // Taken out before the pairing starts, though it would match first: an add of b.txt at the
        // front of the list.
        SyncEvent* gone = fileEvent(SyncEvent::Add, QStringLiteral("b.txt"), QStringLiteral("1"), p);
        SyncEvent* addB = fileEvent(SyncEvent::Add, QStringLiteral("b.txt"), QStringLiteral("2"), p);
        SyncEvent* oldA = renameEvent(QStringLiteral("a.txt"), QStringLiteral("c.txt"), QStringLiteral("3"), p);
        SyncEvent* toB = renameEvent(QStringLiteral("x.txt"), QStringLiteral("b.txt"), QStringLiteral("4"), p);
        // Matches the probe both by its old name and by its new one, so it would show up if
        // removal left any lookup of it behind.
        SyncEvent* taken = renameEvent(QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("5"), p);
        for (SyncEvent* event : { gone, addB, oldA, toB, taken })
            remote.addEvent(event);
        delete remote.takeFirstEvent();
        QCOMPARE(remote.findEvents(QStringLiteral("P"), false).size(), 4);
        QCOMPARE(remote.removeEvent(taken), 3);
        delete taken;

        std::unique_ptr<SyncEvent> probe(
            renameEvent(QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("9"), p));
        QList<SyncEvent*> order;
        // getConflict() removes what it returns, so the loop ends with null once the three
        // partners are gone.
        while (SyncEvent* found = remote.getConflict(probe.get(), nullptr))
            order.append(found);
        // addB matches the target name as an add, oldA the old name, and toB the target name as a
        // rename; they come out in the order they were added.
        QCOMPARE(order, (QList<SyncEvent*> { addB, oldA, toB }));
        qDeleteAll(order);
        QCOMPARE(remote.getEventCount(), 0);
    }

    // Pairings taken from the middle leave positions, counts and the other ways out as if the list had shrunk.
    void pairingFromTheMiddle()
    {
        SnapshotEntry entry(nullptr, QStringLiteral("e"), 0, QDateTime());
        SyncEventDiff remote(false);
        QList<SyncEvent*> held;
        for (int i = 0; i < 5; ++i) {
            held.append(fileEvent(
                SyncEvent::Update, QStringLiteral("f%1").arg(i), QString::number(i), QStringLiteral("P"), &entry));
            remote.addEvent(held.last());
        }
        // The probe matches by id and dies with the call. The partner is returned in a unique_ptr,
        // so in the checks below it is deleted at the end of the statement; from then on its
        // address in held serves for comparing only.
        auto pair = [&remote](const QString& id) {
            SyncEvent probe(SyncEvent::Remove, QStringLiteral("x"), id, QStringLiteral("P"), nullptr);
            return std::unique_ptr<SyncEvent>(remote.getConflict(&probe, nullptr));
        };
        QCOMPARE(pair(QStringLiteral("2")).get(), held.at(2));
        QCOMPARE(pair(QStringLiteral("3")).get(), held.at(3));
        QCOMPARE(remote.getEventCount(), 3);
        // Events 0, 1 and 4 remain, so position 2 is the last one, not the gap left by 2 or 3.
        QCOMPARE(remote.getEvent(2), held.at(4));
        QVERIFY(!pair(QStringLiteral("2")));
        QCOMPARE(pair(QStringLiteral("1")).get(), held.at(1));
        std::unique_ptr<SyncEvent> front(remote.takeFirstEvent());
        QCOMPARE(front.get(), held.at(0));
        QCOMPARE(remote.findEvents(QStringLiteral("P"), false), QList<SyncEvent*> { held.at(4) });
        QCOMPARE(pair(QStringLiteral("4")).get(), held.at(4));
        QCOMPARE(remote.getEventCount(), 0);
        QVERIFY(!remote.takeFirstEvent());
        QVERIFY(entry.isFree());
    }

    // Pairing thousands of events against thousands of unpaired ones costs a lookup each, not a scan.
    void manyUnpairedStayLinear()
    {
        // Comparing every local event with every candidate would take 8000 times 8000, or 64
        // million, steps, against 8000 lookups.
        const int count = 8000;
        SyncEventDiff remote(false);
        for (int i = 0; i < count; ++i)
            remote.addEvent(fileEvent(
                SyncEvent::Update, QStringLiteral("r%1").arg(i), QStringLiteral("R%1").arg(i), QStringLiteral("P")));
        QList<SyncEvent*> local;
        // i % 4 spreads the local events evenly over add, update, rename and remove, 2000 of each,
        // so each way of matching is tried. Names and ids start with l or L here and with r or R
        // in the list, so no lookup succeeds and no early hit shortens the work.
        for (int i = 0; i < count; ++i)
            local.append(fileEvent(SyncEvent::Action(i % 4), QStringLiteral("l%1").arg(i), QStringLiteral("L%1").arg(i),
                QStringLiteral("P")));
        QElapsedTimer timer;
        timer.start();
        int paired = 0;
        for (SyncEvent* event : qAsConst(local))
            paired += remote.getConflict(event, nullptr) ? 1 : 0;
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(paired, 0);
        // The local events were never put in a list, so the test deletes them itself.
        qDeleteAll(local);
    }
};

QTEST_GUILESS_MAIN(TestSyncEvents)
#include "tst_syncevents.moc"
