/*
 * Checks how the four access flags of an entry combine and how an access list keeps, finds and
 * removes entries. Each slot builds its own objects, so the slots share no state and do not depend
 * on their order.
 */
#include "core/cloudacl.h"

#include <QtTest>

class TestCloudACL : public QObject {
    Q_OBJECT
private slots:
    void flagCombinations()
    {
        CloudACLEntry entry;
        QVERIFY(!entry.getRead() && !entry.getWrite() && !entry.getDelete() && !entry.getChange());
        QVERIFY(entry.getId().isEmpty());

        entry.set(true, true, true, true);
        // Each flag is masked by its own argument: four true flags become true, false, true,
        // false. The setOr call below then adds change and clears nothing.
        entry.setAnd(true, false, true, false);
        QVERIFY(entry.getRead() && !entry.getWrite() && entry.getDelete() && !entry.getChange());

        entry.setOr(false, false, false, true);
        QVERIFY(entry.getRead() && !entry.getWrite() && entry.getDelete() && entry.getChange());
    }

    void listKeepsOrderAndRemovesFirstEqual()
    {
        CloudACLEntry a;
        a.setId(QStringLiteral("a"));
        a.set(true, false, false, false);
        CloudACLEntry b = a;
        b.setId(QStringLiteral("b"));
        CloudACLEntry aWrite = a;
        aWrite.set(true, true, false, false);

        CloudACL acl;
        acl.setTag(QStringLiteral("t"));
        acl << a;
        acl += b;
        acl.addEntry(a);
        acl.addEntry(aWrite);
        QCOMPARE(acl.getEntryCount(), 4);
        QCOMPARE(acl.getTag(), QStringLiteral("t"));

        // Equality needs the flags too: the write-enabled "a" is not removed for a read-only "a".
        acl.removeEntry(a);
        // The list held a, b, a, aWrite; one call takes out the first a and leaves b, a, aWrite.
        QCOMPARE(acl.getEntryCount(), 3);
        QCOMPARE(acl.getEntry(0).getId(), QStringLiteral("b"));
        QCOMPARE(acl.getEntry(1), a);
        QCOMPARE(acl.getEntry(2), aWrite);

        CloudACLEntry missing;
        acl.removeEntry(missing);
        QCOMPARE(acl.getEntryCount(), 3);

        QVERIFY(acl.getEntryById(QStringLiteral("a")));
        QCOMPARE(*acl.getEntryById(QStringLiteral("a")), a);
        QVERIFY(!acl.getEntryById(QStringLiteral("A")));
        // An index past the end gives a default entry.
        QCOMPARE(acl.getEntry(7), CloudACLEntry());
    }
};

QTEST_GUILESS_MAIN(TestCloudACL)
#include "tst_cloudacl.moc"
