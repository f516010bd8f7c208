/*
 * Drives a NotificationManager whose balloons go to a recording presenter and not to the screen,
 * and checks merging, pacing, clicks, texts and the cost of merging. A test queues requests
 * through the send calls, usually starts the display with sendNextNotification, then reads the
 * recorder and the manager's current request. A new manager and recorder are built before each
 * test, so no queue or balloon carries over. Later balloons come from the manager itself while the
 * event loop runs, which is why the tests wait with QTRY macros or qWait.
 */
#include "ui/views/notificationmanager.h"
#include "ui/views/notificationpresenter.h"
#include "ui/views/notificationrequest.h"

#include "tests/common/testsupport.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

namespace {

// Milliseconds. Kept short because some tests wait for several display times in a row.
const int displayTime = 60;

struct Balloon {
    QString title;
    QString body;
    int msecs;
    // Milliseconds since the recorder's clock was started, so only differences within one recorder
    // mean anything.
    qint64 shownAt;
};

// Keeps every balloon with the time it was shown.
class RecordingPresenter : public NotificationPresenter {
public:
    void showBalloon(const QString& title, const QString& body, int msecs) override
    {
        balloons.append({ title, body, msecs, clock.elapsed() });
    }
    QList<Balloon> balloons;
    // Must be started before the first balloon arrives, since elapsed() on a timer that was never
    // started is undefined.
    QElapsedTimer clock;
};

}

class TestNotifications : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void mergesOneFolder();
    void twoFoldersOneDisplayTimeApart();
    void oneDisplayTimeAtATime();
    void hiddenBalloonsDrainSilently();
    void emptyQueueKeepsCurrent();
    void clickBeforeAnyBalloon();
    void requestTexts_data();
    void requestTexts();
    void mergeSpeed();

private:
    qint64 feed(int folders, int filesPerFolder);
    NotificationManager* makeManager();
    QTemporaryDir m_home;
    // The recorder given to the newest manager. makeManager sets it, so it changes whenever
    // m_manager is rebuilt.
    RecordingPresenter* m_recorder = nullptr;
    std::unique_ptr<NotificationManager> m_manager;
};

void TestNotifications::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs without the
    // isolated home.
    QVERIFY(testsupport::isolateHome(m_home));
    // A default-constructed QSettings finds its store through these two names, so they are set
    // before init() uses one.
    QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
    QCoreApplication::setApplicationName(QStringLiteral("Sync"));
}

void TestNotifications::init()
{
    // hiddenBalloonsDrainSilently stores this key as true and the store outlives the manager.
    // Without the removal, tests running after it would see no balloons.
    QSettings().remove(QStringLiteral("balloonHidden"));
    // The new manager is built before reset() destroys the old one, so m_recorder already points
    // at the new recorder by then.
    m_manager.reset(makeManager());
}

// Returns a raw pointer that the caller must own; both callers hand it to m_manager.
NotificationManager* TestNotifications::makeManager()
{
    auto* manager = new NotificationManager(nullptr, nullptr);
    manager->setDisplayTime(displayTime);
    m_recorder = new RecordingPresenter;
    m_recorder->clock.start();
    manager->setPresenter(m_recorder);
    // The texts expected in these tests hold for a query that answers false.
    manager->setMarkupQuery([] { return false; });
    return manager;
}

void TestNotifications::mergesOneFolder()
{
    QSignalSpy clicks(m_manager.get(), &NotificationManager::notificationClicked);
    m_manager->sendNewContentInSf("r1", "/home/u/Photos", "/home/u/Photos/2026/one.jpg", "Downloaded");
    m_manager->sendNewContentInSf("r1", "/home/u/Photos", "/home/u/Photos/two.jpg", "Downloaded");
    m_manager->sendNewContentInSf("r1", "/home/u/Photos", "/home/u/Photos/three.jpg", "Downloaded");
    QCOMPARE(m_manager->queue().size(), 1);
    // Queueing alone shows nothing; the display starts with sendNextNotification.
    QVERIFY(m_recorder->balloons.isEmpty());

    m_manager->sendNextNotification();
    QCOMPARE(m_recorder->balloons.size(), 1);
    // Three sends for r1 count as 3, and a merged title gives the count in place of a file name
    // and action.
    QCOMPARE(m_recorder->balloons.at(0).title, QStringLiteral("3 files added/changed.\n"));
    QCOMPARE(m_recorder->balloons.at(0).body, QStringLiteral("Folder 'Photos' has been updated\n"));
    QCOMPARE(m_recorder->balloons.at(0).msecs, displayTime);

    // Stands in for the user's click on the balloon. The manager passes it on with a folder path
    // as the first argument.
    emit m_recorder->clicked();
    QCOMPARE(clicks.size(), 1);
    // The first file decides the folder to open: one.jpg lies in Photos/2026, and the two later
    // files directly in Photos do not change that.
    QCOMPARE(clicks.at(0).at(0).toString(), QStringLiteral("/home/u/Photos/2026"));
    QVERIFY(m_manager->currentRequest()->isClicked());
}

void TestNotifications::twoFoldersOneDisplayTimeApart()
{
    QSignalSpy clicks(m_manager.get(), &NotificationManager::notificationClicked);
    m_manager->sendNewContentInSf("r1", "/s/Music", "/s/Music/a.mp3", "downloaded");
    m_manager->sendNewContentInSf("r2", "/s/Work", "/s/Work/plan.txt", "updated");
    m_manager->sendNewContentInSf("r1", "/s/Music", "/s/Music/b.mp3", "downloaded");
    // b.mp3 joins the r1 request although r2 was queued in between, so merging is not limited to
    // the newest request. The merged request also keeps its place at the front.
    QCOMPARE(m_manager->queue().size(), 2);

    m_manager->sendNextNotification();
    // Spins the event loop until the second balloon comes, with no second call to
    // sendNextNotification.
    QTRY_COMPARE(m_recorder->balloons.size(), 2);
    QCOMPARE(m_recorder->balloons.at(0).title, QStringLiteral("2 files added/changed.\n"));
    QCOMPARE(m_recorder->balloons.at(1).title, QStringLiteral("'plan.txt' was updated.\n"));
    // The 5 ms allow for a timer that fires slightly early and for rounding to whole milliseconds:
    // a gap of 55 ms passes, 54 ms fails.
    QVERIFY(m_recorder->balloons.at(1).shownAt - m_recorder->balloons.at(0).shownAt >= displayTime - 5);
    QVERIFY(m_manager->queue().isEmpty());

    // A click belongs to the balloon shown last, here Work, even though the queue is already
    // empty.
    emit m_recorder->clicked();
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.at(0).at(0).toString(), QStringLiteral("/s/Work"));
}

void TestNotifications::oneDisplayTimeAtATime()
{
    QSignalSpy clicks(m_manager.get(), &NotificationManager::notificationClicked);
    m_manager->sendNewContentInSf("r1", "/s/A", "/s/A/1.txt", "downloaded");
    m_manager->sendNewContentInSf("r2", "/s/B", "/s/B/2.txt", "downloaded");
    m_manager->sendNewContentInSf("r3", "/s/C", "/s/C/3.txt", "downloaded");

    // The window calls this after every sync; a second call inside the display time must not show B at once.
    m_manager->sendNextNotification();
    m_manager->sendNextNotification();
    QCOMPARE(m_recorder->balloons.size(), 1);
    emit m_recorder->clicked();
    // Still A, so the early second call did not move the current request on. takeFirst also
    // empties the spy, so the last check sees only the later click.
    QCOMPARE(clicks.takeFirst().at(0).toString(), QStringLiteral("/s/A"));

    QTRY_COMPARE(m_recorder->balloons.size(), 3);
    for (int i = 1; i < 3; ++i)
        QVERIFY(m_recorder->balloons.at(i).shownAt - m_recorder->balloons.at(i - 1).shownAt >= displayTime - 5);
    // Two more display times give a surplus balloon, such as one caused by the doubled call, the
    // chance to appear.
    QTest::qWait(displayTime * 2);
    QCOMPARE(m_recorder->balloons.size(), 3);
    emit m_recorder->clicked();
    QCOMPARE(clicks.takeFirst().at(0).toString(), QStringLiteral("/s/C"));
}

void TestNotifications::hiddenBalloonsDrainSilently()
{
    QSettings().setValue(QStringLiteral("balloonHidden"), true);
    m_manager->sendNewContentInSf("r1", "/s/A", "/s/A/1.txt", "downloaded");
    m_manager->sendNewContentInFav("f1", "Shared", "ann", "/s/F/2.txt", "downloaded");
    m_manager->sendNextNotification();
    QTRY_VERIFY(m_manager->queue().isEmpty());
    // The last queued request became the current one, so hidden requests pass through the same
    // steps and only the balloon is left out.
    QCOMPARE(m_manager->currentRequest()->getType(), NotificationRequest::NewContentInFav);
    QVERIFY(m_recorder->balloons.isEmpty());
}

void TestNotifications::emptyQueueKeepsCurrent()
{
    m_manager->sendNewContentInSf("r1", "/s/A", "/s/A/1.txt", "downloaded");
    m_manager->sendNextNotification();
    NotificationRequest* shown = m_manager->currentRequest();
    QVERIFY(shown);
    // Lets the display time run out, so the next call meets an empty queue with no balloon
    // pending.
    QTest::qWait(displayTime * 2);
    m_manager->sendNextNotification();
    QCOMPARE(m_manager->currentRequest(), shown);
    QCOMPARE(m_recorder->balloons.size(), 1);

    // A file arriving afterwards starts a new balloon at once: nothing is running any more.
    m_manager->sendNewContentInSf("r1", "/s/A", "/s/A/4.txt", "downloaded");
    m_manager->sendNextNotification();
    // Checked without waiting: the balloon must appear within the call itself.
    QCOMPARE(m_recorder->balloons.size(), 2);
    // The title names 4.txt alone. The earlier r1 request had left the queue, so there was nothing
    // to merge with.
    QCOMPARE(m_recorder->balloons.at(1).title, QStringLiteral("'4.txt' was downloaded.\n"));
}

void TestNotifications::clickBeforeAnyBalloon()
{
    QSignalSpy clicks(m_manager.get(), &NotificationManager::notificationClicked);
    m_manager->sendNewContentInSf("r1", "/s/A", "/s/A/1.txt", "downloaded");
    // The request is queued but not shown yet, so the click has no balloon to belong to and must
    // not be passed on.
    emit m_recorder->clicked();
    QCOMPARE(clicks.size(), 0);
}

void TestNotifications::requestTexts_data()
{
    // Selects the send call in requestTexts and must also equal the number behind getType(), so
    // renumbering those types breaks the rows.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder");

    // With no separator to cut at, the folder path is the whole string.
    QTest::newRow("folder without a separator")
        << 2 << QStringLiteral("notes.txt") << 1 << QStringLiteral("'notes.txt' was downloaded.\n")
        << QStringLiteral("Folder 'Docs' has been updated\n") << QStringLiteral("notes.txt");
    QTest::newRow("backslashes only") << 2 << QStringLiteral("C:\\Docs\\notes.txt") << 1
                                      << QStringLiteral("'notes.txt' was downloaded.\n")
                                      << QStringLiteral("Folder 'Docs' has been updated\n")
                                      << QStringLiteral("C:\\Docs");
    // The markers must come through unchanged. Chained arg() calls would replace a %1 or %2 that
    // an earlier call had inserted with the file name.
    QTest::newRow("a name with arg markers")
        << 2 << QStringLiteral("/s/Docs/%2 %1.txt") << 1 << QStringLiteral("'%2 %1.txt' was downloaded.\n")
        << QStringLiteral("Folder 'Docs' has been updated\n") << QStringLiteral("/s/Docs");
    QTest::newRow("followed share") << 1 << QStringLiteral("/s/Fav/Report.PDF") << 1
                                    << QStringLiteral("'Report.PDF' was downloaded.\n")
                                    << QStringLiteral("The ZozEdeda 'Team' has been updated\n")
                                    << QStringLiteral("/s/Fav");
    QTest::newRow("followed share, merged")
        << 1 << QStringLiteral("/s/Fav/a") << 4 << QStringLiteral("4 files added/changed\n")
        << QStringLiteral("The ZozEdeda 'Team' has been updated\n") << QStringLiteral("/s/Fav");
    // Two invitations stay two requests. The empty path is not used for this kind, and the folder
    // path is empty too.
    QTest::newRow("invitation never merges")
        << 0 << QString() << 2 << QStringLiteral("New ZozEdeda Invite")
        << QStringLiteral("'Ann Lee' Invites you to follow a ZozEdeda.\nZozEdeda name: 'Team'\nZozEdeda type: "
                          "'ZozEdeda+ (Upload possible)'")
        << QString();
}

void TestNotifications::requestTexts()
{
    QFETCH(int, kind);
    QFETCH(QString, filePath);
    QFETCH(int, files);
    // Sends the same path every time, so the row with 4 files shows that the count follows the
    // sends and not distinct names.
    for (int i = 0; i < files; ++i) {
        if (kind == 2)
            m_manager->sendNewContentInSf("r1", "/s/Docs", filePath, "DOWNLOADED", true);
        else if (kind == 1)
            m_manager->sendNewContentInFav("f1", "Team", "ann", filePath, "Downloaded", true);
        else
            m_manager->sendWebshareInvite(1, "w1", "Team", "ann", "Ann", "Lee");
    }
    QCOMPARE(m_manager->queue().size(), kind == 0 ? files : 1);
    NotificationRequest* request = m_manager->queue().first();
    QCOMPARE(int(request->getType()), kind);
    QTEST(request->getTitle(), "title");
    QTEST(request->getText(), "text");
    QTEST(request->getFolderPath(), "folder");
    if (kind == 2) {
        // The type comparison above leaves the function on a mismatch, so the cast is reached only
        // for this kind.
        auto* sf = static_cast<NotificationRequestNewContentInSF*>(request);
        // Sent as DOWNLOADED: the action is turned to lower case, while file names keep their
        // case.
        QCOMPARE(sf->getFileAction(), QStringLiteral("downloaded"));
        // No scheduler runs: the scheduled time says so.
        QCOMPARE(sf->getScheduledTime(), QStringLiteral("Not active!"));
    }
}

// Returns the CPU milliseconds spent on queueing, or -1 if the queue does not end up with one
// request per folder.
qint64 TestNotifications::feed(int folders, int filesPerFolder)
{
    // Starts from an empty queue; requests left from an earlier run would spoil both the time and
    // the final count.
    m_manager.reset(makeManager());
    qInstallMessageHandler(testsupport::quietMessages);
    const qint64 start = testsupport::threadCpuMsecs();
    for (int f = 0; f < folders; ++f) {
        const QString folder = QStringLiteral("/s/folder%1").arg(f);
        for (int i = 0; i < filesPerFolder; ++i)
            m_manager->sendNewContentInSf(
                QString::number(f), folder, folder + QStringLiteral("/file%1.bin").arg(i), "downloaded");
    }
    const qint64 elapsed = testsupport::threadCpuMsecs() - start;
    // Put back before qInfo so that the measurement is printed.
    qInstallMessageHandler(nullptr);
    qInfo("%d downloads into %d folder(s): %lld ms of CPU time", folders * filesPerFolder, folders, elapsed);
    return m_manager->queue().size() == folders ? elapsed : -1;
}

void TestNotifications::mergeSpeed()
{
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
    const qint64 budget = 5000; // a checked build runs several times slower
#else
    const qint64 budget = 1000;
#endif
    const qint64 thousand = feed(1, 1000);
    const qint64 tenThousand = feed(1, 10000);
    const qint64 folders = feed(1000, 1);
    // Comes before the limits because a failed run returns -1, which would pass every upper bound
    // below.
    QVERIFY(thousand >= 0 && tenThousand >= 0 && folders >= 0);
    QVERIFY2(tenThousand < budget, qPrintable(QStringLiteral("%1 ms").arg(tenThousand)));
    QVERIFY2(folders < budget, qPrintable(QStringLiteral("%1 ms").arg(folders)));
    // A merge that walked the merged list per file would take a hundred times as long for ten times the files.
    QVERIFY2(tenThousand < 30 * qMax<qint64>(thousand, 5),
        qPrintable(QStringLiteral("%1 ms against %2 ms").arg(tenThousand).arg(thousand)));
}

QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
