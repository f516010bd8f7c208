/*
 * Checks how Scheduler turns a time of day and a weekday into the next due time, and that it emits
 * scheduledEvent once for each due time. A function given to setClock decides what the scheduler
 * takes as the current time, while the waiting is done by real QTimer objects. The tests therefore
 * set the clock and the interval before start, which works out the due time from both.
 */
#include "sync/scheduler.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// 2024-05-13 is a Monday, 2024-05-15 a Wednesday.
QDateTime at(int day, const QTime& time) { return QDateTime(QDate(2024, 5, day), time); }

}

// A slot ending in _data fills the rows that the slot of the same name then runs through one by
// one.
class TestScheduler : public QObject {
    Q_OBJECT
private slots:
    void nextEvent_data()
    {
        // Weekday 0 means daily; 1 to 7 run from Monday to Sunday, as in QDate.
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("next");
        const QTime nine(9, 0);
        const QTime ten(10, 0);
        QTest::newRow("daily, just after") << nine << 0 << at(15, QTime(9, 0, 1)) << at(16, nine);
        QTest::newRow("daily, just before") << nine << 0 << at(15, QTime(8, 59, 59)) << at(15, nine);
        // A due time equal to the current time still counts as today; one millisecond later it
        // moves to the 16th.
        QTest::newRow("daily, exactly") << nine << 0 << at(15, QTime(9, 0, 0, 0)) << at(15, nine);
        QTest::newRow("daily, a millisecond after") << nine << 0 << at(15, QTime(9, 0, 0, 1)) << at(16, nine);
        // The 15th is itself a Wednesday, but 10:00 has passed at 11:00, so the event moves a full
        // week to the 22nd.
        QTest::newRow("weekly, later that day") << ten << 3 << at(15, QTime(11, 0)) << at(22, ten);
        QTest::newRow("weekly, earlier that day") << ten << 3 << at(15, QTime(9, 0)) << at(15, ten);
        QTest::newRow("weekly Sunday from a Monday") << ten << 7 << at(13, QTime(9, 0)) << at(19, ten);
        QTest::newRow("weekly Monday from a Sunday night") << ten << 1 << at(19, QTime(23, 0)) << at(20, ten);
    }

    void nextEvent()
    {
        QFETCH(QTime, time);
        QFETCH(int, weekday);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, next);
        Scheduler scheduler;
        scheduler.setEventInterval(time, weekday);
        QCOMPARE(scheduler.calculateNextEventTime(from), next);
        QCOMPARE(scheduler.isWeekly(), weekday > 0);

        // The same answer must come out when start reads the time from the clock instead of being
        // handed it.
        scheduler.setClock([from] { return from; });
        scheduler.start();
        QCOMPARE(scheduler.getNextEventTime(), next);
    }

    // Each case arms the event 100 ms ahead of a clock that stands still, so when the timer fires the
    // scheduler sees itself early: only the first firing may count.
    void oneEventPerDueTime_data()
    {
        QTest::addColumn<int>("starts");
        QTest::newRow("an early firing") << 1;
        QTest::newRow("a second start while running") << 2;
    }

    void oneEventPerDueTime()
    {
        QFETCH(int, starts);
        const QDateTime now = at(15, QTime(8, 59, 59, 900));
        Scheduler scheduler;
        scheduler.setClock([now] { return now; });
        scheduler.setEventInterval(QTime(9, 0), 0);
        QSignalSpy spy(&scheduler, &Scheduler::scheduledEvent);
        for (int i = 0; i < starts; ++i)
            scheduler.start();
        QVERIFY(spy.wait(5000));
        // The clock still reads 100 ms before 9:00 on the 15th. Computed from the clock alone the
        // next event would be that same 9:00 again, so the due time just served has to be skipped.
        QCOMPARE(scheduler.getNextEventTime(), at(16, QTime(9, 0)));
        // Five times the 100 ms lead, enough for a repeated firing or a second timer to show.
        QVERIFY(!spy.wait(500));
        QCOMPARE(spy.count(), 1);
        // The last run records the clock's time, not the due time.
        QCOMPARE(scheduler.getLastRun(), now);
    }

    void reArmsOnlyWhenSomethingChanged()
    {
        QDateTime now = at(15, QTime(8, 0));
        Scheduler scheduler;
        // Captured by reference, so that moving now further down also moves the scheduler's clock.
        scheduler.setClock([&now] { return now; });
        scheduler.setEventInterval(QTime(9, 0), 0);
        scheduler.stop(); // while stopped: nothing
        QVERIFY(!scheduler.isRunning());
        scheduler.start();
        // QPointer turns null when the timer is deleted, so the check after a changed interval
        // accepts a stopped timer as well as a deleted one.
        QPointer<QTimer> pending = scheduler.findChild<QTimer*>();
        QVERIFY(pending && pending->isActive());

        scheduler.setEventInterval(QTime(9, 0), 0);
        QVERIFY(pending && pending->isActive());
        QCOMPARE(scheduler.getNextEventTime(), at(15, QTime(9, 0)));

        // Weekday 3 is the Wednesday the clock stands on, and 10:00 is still ahead of 8:00, so the
        // new event falls on the same day.
        scheduler.setEventInterval(QTime(10, 0), 3);
        QVERIFY(!pending || !pending->isActive());
        QCOMPARE(scheduler.getNextEventTime(), at(15, QTime(10, 0)));

        scheduler.stop();
        QVERIFY(!scheduler.isRunning());
        scheduler.setEventInterval(QTime(7, 0), 0); // stored only
        QCOMPARE(scheduler.getTime(), QTime(7, 0));
        now = at(15, QTime(12, 0));
        scheduler.start();
        QCOMPARE(scheduler.getNextEventTime(), at(16, QTime(7, 0)));
        // Counts active timers over all children, since one left running by an earlier start would
        // fire a second event.
        int active = 0;
        for (QTimer* timer : scheduler.findChildren<QTimer*>())
            active += timer->isActive() ? 1 : 0;
        QCOMPARE(active, 1);
    }
};

QTEST_GUILESS_MAIN(TestScheduler)
#include "tst_scheduler.moc"
