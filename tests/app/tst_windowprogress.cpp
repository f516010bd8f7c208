/*
 * Checks how figures from a sync run become the texts, bars and icons of the main window. The
 * table-driven tests call the SyncStatusText functions directly with plain numbers, except the
 * category test, which also sends its report through the window's chart. The other tests call the
 * window's slots by hand, as the engine would, and read the result back from labels, bars, buttons
 * and the tray. A run has to be started with onExecuteSyncNow before a progress report shows,
 * because the window drops reports in idle, logged-out and disconnected states.
 */
#include "app/connectionkeeper.h"
#include "app/syncmanager.h"
#include "app/syncstatustext.h"
#include "app/ui_syncmanager.h"
#include "sync/synccontroller.h"
#include "ui/views/barchart.h"
#include "ui/views/barchartentry.h"
#include "ui/views/filetyperatio.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/statusbarcontroller.h"
#include "ui/views/systemtrayicon.h"
#include "ui/views/tabcontrollerhome.h"
#include "ui/views/transferprogress.h"

#include "tests/common/progresswindow.h"
#include "tests/common/screenshot.h"
#include "tests/common/testsupport.h"
#include "tests/common/widgetshots.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

// What the window shows of a running sync: the figures and texts worked out from a progress report, and the
// window's reactions to the engine's reports (one real window, its sync thread and the development service).
class TestWindowProgress : public QObject {
    Q_OBJECT

    ProgressWindow m_fixture;
    // Asks the fixture at each call instead of keeping a pointer, so the tests hold no window
    // pointer of their own.
    SyncManager* w() const { return m_fixture.window(); }

    // Text on the left of the status bar, where leftText's wording ends up: file, count and rate.
    QString left() const { return w()->statusBar()->leftLabel()->text(); }

    // Sends one report with the arguments that the tests don't vary held fixed. Of these, 10 and
    // 20 come out as the bar's current completed and total, and 2048 as the rate "2 kB/s".
    void report(const QString& path, qint64 size, qint64 completed, qint64 files, qint64 remaining)
    {
        w()->onSyncProgress(QStringLiteral("Uploading"), QStringLiteral("A"), path, 1, 1, size, completed, files,
            remaining, 2, 2, 10, 20, 2048, 0);
    }

private slots:
    // If the fixture can't start, the failed check here makes Qt Test skip all the test functions,
    // so none runs without a window.
    void initTestCase() { QVERIFY(m_fixture.start()); }
    // Qt Test calls this before each test function and again before each row of a data table, so
    // folders added for one row are not meant to count in the next.
    void init() { m_fixture.reset(); }

    // Columns one to six are the arguments of progressTotals in order; "done" and "total" are the
    // two expected results. The values carry the LL suffix because a table cell must have exactly
    // the column's type, here qint64.
    void totals_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("completed");
        QTest::addColumn<qint64>("files");
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<qint64>("analysed");
        QTest::addColumn<qint64>("folders");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        // With no bytes to move, the folders alone make the progress: 3 of 7 analysed gives 3 of
        // 7.
        QTest::newRow("nothing to move: a folder weighs 1") << 0LL << 0LL << 0LL << 0LL << 3LL << 7LL << 3LL << 7LL;
        QTest::newRow("bytes only, all folders analysed")
            << 1000LL << 400LL << 5LL << 3LL << 7LL << 7LL << 400LL << 1000LL;
        // One hundredth of 1000 bytes is 10 per folder. Done is 400 + 3 * 10 = 430 and total is
        // 1000 + 7 * 10 = 1070. Once all folders are analysed, as in the row above, this share is
        // left out on both sides.
        QTest::newRow("folders weigh a hundredth of the bytes")
            << 1000LL << 400LL << 5LL << 3LL << 3LL << 7LL << 430LL << 1070LL;
        // All bytes are moved but 3 of 5 files are still open, so files are added to both sides:
        // done is 1000 + (5 - 3) = 1002, total is 1000 + 5 = 1005. The bar thus stays just short
        // of full.
        QTest::newRow("bytes moved, files left count one each")
            << 1000LL << 1000LL << 5LL << 3LL << 7LL << 7LL << 1002LL << 1005LL;
        QTest::newRow("one file left adds nothing") << 1000LL << 1000LL << 5LL << 1LL << 7LL << 7LL << 1000LL << 1000LL;
        // The division comes after the multiplication: 1 * 150 / 100 gives 1 and 3 * 150 / 100
        // gives 4, hence 1 and 154. Truncating the weight of one folder first would give 3 for the
        // three folders and a total of 153.
        QTest::newRow("products truncated") << 150LL << 0LL << 0LL << 0LL << 1LL << 3LL << 1LL << 154LL;
    }

    void totals()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, completed);
        QFETCH(qint64, files);
        QFETCH(qint64, remaining);
        QFETCH(qint64, analysed);
        QFETCH(qint64, folders);
        const SyncStatusText::Totals t
            = SyncStatusText::progressTotals(size, completed, files, remaining, analysed, folders);
        // QTEST compares with the named column of the current row, so the expected values need no
        // QFETCH.
        QTEST(t.done, "done");
        QTEST(t.total, "total");
    }

    void names_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // 26 letters and 6 digits make exactly 32 characters, the longest name that is shown
        // whole; n33 is one over the limit.
        const QString n32 = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345");
        const QString n33 = n32 + QLatin1Char('6');
        QTest::newRow("32 characters whole") << QStringLiteral("a/b/") + n32 << n32;
        // The shortened form keeps the first 20 and the last 9 characters around three dots, 32 in
        // all, so the end of the name with its extension stays readable.
        QTest::newRow("33 characters shortened")
            << QStringLiteral("a/") + n33 << QStringLiteral("abcdefghijklmnopqrst...yz0123456");
        QTest::newRow("no slash") << QStringLiteral("file.txt") << QStringLiteral("file.txt");
        // A path that ends in a slash has no file part and gives an empty name. The "folder path"
        // row of leftTexts_data relies on this to get the indexing text.
        QTest::newRow("trailing slash") << QStringLiteral("a/b/") << QString();
    }

    void names()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(SyncStatusText::shortFileName(path), name);
        // Checked for each row besides the exact text, so a shortened name can't grow past the
        // limit it is meant to keep.
        QVERIFY(SyncStatusText::shortFileName(path).size() <= 32);
    }

    // The pause state is stored as int and cast back in leftTexts, which spares the enum a
    // metatype declaration. The number of folders is not a column: leftTexts passes 4 for every
    // row.
    void leftTexts_data()
    {
        using P = SyncStatusText::PauseState;
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("pause");
        QTest::addColumn<qint64>("files");
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<qint64>("speed");
        QTest::addColumn<qint64>("analysed");
        QTest::addColumn<QString>("text");
        // The count names the file being worked on, files - remaining + 1. With none remaining
        // that would be 11 of 10, so it is capped at the number of files.
        QTest::newRow("last file") << "d/a.txt" << int(P::Running) << 10LL << 0LL << 2048LL << 4LL
                                   << "Syncing: a.txt (Up) 10 of 10  2 kB/s";
        // 10 - 3 + 1 = 8: seven files are done and the eighth is under way.
        QTest::newRow("file in progress")
            << "d/a.txt" << int(P::Running) << 10LL << 3LL << 0LL << 4LL << "Syncing: a.txt (Up) 8 of 10  0 B/s";
        QTest::newRow("negative speed reads 0")
            << "a.txt" << int(P::Running) << 1LL << 1LL << -5LL << 4LL << "Syncing: a.txt (Up) 1 of 1  0 B/s";
        // The file count stays although there is no file name; just the name and action give way
        // to "Indexing".
        QTest::newRow("folder path") << "d/" << int(P::Running) << 10LL << 3LL << 0LL << 4LL
                                     << "Syncing: Indexing 8 of 10  0 B/s";
        // Both pause texts replace the whole line, so neither file, count nor rate remains beside
        // them.
        QTest::newRow("paused") << "d/a.txt" << int(P::Paused) << 10LL << 3LL << 0LL << 4LL << " (Paused!)";
        QTest::newRow("pausing") << "d/a.txt" << int(P::Pausing) << 10LL << 3LL << 0LL << 4LL << " (Pausing...)";
        // With no files reported yet, the text counts folders instead. Zero analysed reads as 1,
        // since the first folder is the one being worked on; the next row shows 3 analysed as
        // plain 3.
        QTest::newRow("indexing, none analysed")
            << "" << int(P::Running) << 0LL << 0LL << 0LL << 0LL << "Indexing: 1 of 4 folders";
        QTest::newRow("indexing") << "" << int(P::Running) << 0LL << 0LL << 0LL << 3LL << "Indexing: 3 of 4 folders";
    }

    void leftTexts()
    {
        QFETCH(QString, path);
        QFETCH(int, pause);
        QFETCH(qint64, files);
        QFETCH(qint64, remaining);
        QFETCH(qint64, speed);
        QFETCH(qint64, analysed);
        // The same chain as for a real report: the path is shortened, joined with the action, and
        // the result handed to leftText.
        const QString status = SyncStatusText::statusText(SyncStatusText::shortFileName(path), QStringLiteral("Up"));
        QTEST(SyncStatusText::leftText(status, SyncStatusText::PauseState(pause), files, remaining, speed, analysed, 4),
            "text");
    }

    void timeTexts_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("left");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<QString>("text");
        // Paused and disconnected states show dots in place of a time, even though 100 seconds are
        // given as left.
        QTest::newRow("paused") << int(Utility::Paused) << 100LL << false << "Total Elapsed Time: ...";
        QTest::newRow("connection down") << int(Utility::ConnectionDown) << 100LL << false << "Total Elapsed Time: ...";
        // Without a usable estimate, because nothing is left or the search still runs, the elapsed
        // time is shown. It is the 75 that timeTexts passes: 1 minute, 15 seconds.
        QTest::newRow("nothing left") << int(Utility::Syncing) << 0LL << false
                                      << "Total Elapsed Time: 1 Minute, 15 "
                                         "Seconds";
        QTest::newRow("still searching") << int(Utility::Syncing) << 100LL << true
                                         << "Total Elapsed Time: 1 Minute, 15 Seconds";
        // Below 60 seconds the estimate counts seconds. From 60 on it is rounded to the nearest
        // minute, so 89 gives 1 and 90 gives 2.
        QTest::newRow("59 s to the second") << int(Utility::Syncing) << 59LL << false
                                            << "Estimated Time Left: 59 "
                                               "Seconds";
        QTest::newRow("60 s in minutes") << int(Utility::Syncing) << 60LL << false << "Estimated Time Left: 1 Minute";
        QTest::newRow("89 s rounds down") << int(Utility::Syncing) << 89LL << false << "Estimated Time Left: 1 Minute";
        QTest::newRow("90 s rounds up") << int(Utility::Syncing) << 90LL << false << "Estimated Time Left: 2 Minutes";
        // A null string means "leave the label as it is", which differs from an empty text that
        // would clear it.
        QTest::newRow("idle leaves it") << int(Utility::Idle) << 60LL << false << QString();
        QTest::newRow("logged out leaves it") << int(Utility::NotLoggedIn) << 60LL << false << QString();
    }

    void timeTexts()
    {
        QFETCH(int, state);
        QFETCH(qint64, left);
        QFETCH(bool, searching);
        QFETCH(QString, text);
        const QString got = SyncStatusText::timeText(Utility::GlobalStates(state), 75, left, searching);
        QCOMPARE(got, text);
        // QString compares null and empty as equal, so the check above would accept an empty text
        // in place of the null one. This line tells them apart.
        QCOMPARE(got.isNull(), text.isNull());
    }

    void categoryRows_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("model");
        QTest::newRow("documents") << 0 << "Documents" << 0;
        QTest::newRow("pictures") << 1 << "Pictures" << 1;
        QTest::newRow("music") << 2 << "Music" << 2;
        QTest::newRow("video") << 3 << "Video" << 3;
        QTest::newRow("other") << 4 << "Other" << 4;
        // Categories 4 and 5 share the "Other" row, and both read the model's total of category 4.
        QTest::newRow("uncategorised is other") << 5 << "Other" << 4;
        // An unknown category has an empty row name, which categoryRows takes as "no entry
        // expected", while modelCategory passes the number through unchanged.
        QTest::newRow("above 5 has no row") << 6 << QString() << 6;
    }

    // The chart row of a category report holds the reported size plus the model's total for its category.
    void categoryRows()
    {
        QFETCH(int, category);
        QFETCH(QString, row);
        QFETCH(int, model);
        const auto c = Utility::FileCategory(category);
        QCOMPARE(SyncStatusText::chartRow(c), row);
        QCOMPARE(int(SyncStatusText::modelCategory(c)), model);
        // The chart is emptied first, so the entries counted below can only come from this one
        // report.
        w()->categoryChart()->clearData();
        w()->onCategorySizeChanged(c, 1234);
        const QList<BarChartEntry*> entries = w()->categoryChart()->chart()->entries();
        if (row.isEmpty()) {
            QVERIFY(entries.isEmpty());
            return;
        }
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first()->getName(), row);
        // The model's total is read here rather than written as a number, so the check holds
        // whatever folders the fixture's model contains. For category 5 it is the total of
        // category 4.
        QCOMPARE(entries.first()->getSize(), 1234 + w()->folderModel()->getCategorySize(Utility::FileCategory(model)));
    }

    void reportsDuringRun()
    {
        // Hidden first, so that the visibility check after the report proves that the run and its
        // report brought the progress area back.
        w()->statusBar()->showProgressBars(false);
        w()->onExecuteSyncNow(Utility::LaunchSync);
        QCOMPARE(w()->appState(), Utility::Syncing);
        QCOMPARE(w()->launchState(), Utility::LaunchSync);
        report(QStringLiteral("docs/report.pdf"), 4096, 1024, 10, 3);
        // isVisibleTo asks whether the widget would show if the window did, so the check doesn't
        // depend on the window itself being on screen.
        QVERIFY(w()->form()->gridStatusProgress->isVisibleTo(w()));
        QCOMPARE(left(), QStringLiteral("Syncing: report.pdf (Uploading) 8 of 10  2 kB/s"));
        // 1024 bytes are still written in B, while 4096 already read as 4 kB.
        QCOMPARE(w()->statusBar()->rightLabel()->text(), QStringLiteral("1024 B of 4 kB"));
        QCOMPARE(w()->statusText(), QStringLiteral("report.pdf (Uploading) "));
        // The bar carries two pairs of figures: 1024 of 4096 for the whole run, and the fixed 10
        // of 20 from report() for the current file.
        TransferProgress* bar = w()->statusBar()->progressBar();
        QCOMPARE(bar->getCompleted(), 1024LL);
        QCOMPARE(bar->getTotal(), 4096LL);
        QCOMPARE(bar->getCurrentCompleted(), 10LL);
        QCOMPARE(bar->getCurrentTotal(), 20LL);

        w()->form()->mainPageTab->setCurrentIndex(0);
        // The time beside the file keeps all of its text.
        w()->onTimeElapsed(3725, 0);
        QCoreApplication::processEvents(); // the layouts the last changes asked for
        QVERIFY(w()->statusBar()->elapsedLabel()->text().startsWith(QStringLiteral("Total Elapsed Time: ")));
        QVERIFY2(widgetshots::cutOff(w()->statusBar()->elapsedLabel()).isEmpty(),
            qPrintable(widgetshots::cutOff(w()->statusBar()->elapsedLabel())));
        QVERIFY(testsupport::screenshot(w(), QStringLiteral("windowprogress-syncing")));

        // Reports that arrive after the run ended, during a lost connection or logged out change nothing.
        for (Utility::GlobalStates state : { Utility::ConnectionDown, Utility::Idle, Utility::NotLoggedIn }) {
            w()->setGlobalState(state);
            // Every varied figure differs from the first report, so a report that slips through in
            // one of these states would change the text or the bar's total.
            report(QStringLiteral("other.bin"), 9999, 9000, 5, 1);
            QCOMPARE(left(), QStringLiteral("Syncing: report.pdf (Uploading) 8 of 10  2 kB/s"));
            QCOMPARE(bar->getTotal(), 4096LL);
        }
        // Nor does the time text while idle.
        w()->onTimeElapsed(75, 60);
        QCOMPARE(w()->statusBar()->elapsedLabel()->text().contains(QStringLiteral("Estimated")), false);
        w()->setGlobalState(Utility::Paused);
        w()->onTimeElapsed(75, 60);
        QCOMPARE(w()->statusBar()->elapsedLabel()->text(), QStringLiteral("Total Elapsed Time: ..."));
    }

    // A run the engine starts by itself (a hotsync folder) switches the window to the syncing look; the end of a
    // run disables the four sync buttons.
    void engineStartedRun()
    {
        w()->statusBar()->showProgressBars(false);
        // The folder is already analysing when the window first hears of it, and no
        // onExecuteSyncNow came before, so the window must work out the launch state from the
        // folder.
        SyncFolder* folder = m_fixture.addFolder(QStringLiteral("Hot"), SyncFolder::STATE_ANALYZING);
        w()->onUpdateFolder(folder);
        QCOMPARE(w()->appState(), Utility::Syncing);
        QCOMPARE(w()->launchState(), Utility::LaunchPreparingHotsync);
        QVERIFY(w()->form()->gridStatusProgress->isVisibleTo(w()));

        // Already syncing: a folder that moves on to syncing changes no launch state.
        folder->setFolderState(SyncFolder::STATE_SYNCING);
        w()->onUpdateFolder(folder);
        QCOMPARE(w()->launchState(), Utility::LaunchPreparingHotsync);
        // Idle again, a syncing folder means a hotsync in progress; while the connection is down nothing changes.
        w()->setGlobalState(Utility::Idle);
        w()->onUpdateFolder(folder);
        QCOMPARE(w()->launchState(), Utility::LaunchHotsync);
        w()->setGlobalState(Utility::ConnectionDown);
        w()->onUpdateFolder(folder);
        QCOMPARE(w()->appState(), Utility::ConnectionDown);

        w()->setGlobalState(Utility::Syncing);
        // The buttons are enabled by hand so that a disabled one afterwards is the work of
        // onSynchronized. The casts give the braced list one element type, which the loop needs
        // when the button classes differ.
        for (QWidget* button :
            { static_cast<QWidget*>(w()->form()->btnPauseSync), static_cast<QWidget*>(w()->form()->btnResumeSync),
                static_cast<QWidget*>(w()->form()->btnAbortSync), static_cast<QWidget*>(w()->form()->btnSyncNow) })
            button->setEnabled(true);
        w()->onSynchronized();
        QVERIFY(!w()->form()->btnAbortSync->isEnabled());
        // The post-sync step brings the window back to idle.
        QCOMPARE(w()->appState(), Utility::Idle);
        QCOMPARE(w()->launchState(), Utility::LaunchNone);
        QVERIFY(!w()->isSyncCompleted());
        QCOMPARE(w()->trayIcon()->toolTip(), QStringLiteral("Vellumo\n(Connected)"));
    }

    // A run that left a file unsynced ends in a window that says so wherever it sums up the state: the Home
    // page, its icon, the tray and the status bar. A folder switched off (as an authentication failure's stop
    // does to hotsync folders) is named too, and the next clean state is "protected" again.
    void failedRunIsNotProtected()
    {
        SyncFolder* docs = m_fixture.addFolder(QStringLiteral("Docs"));
        w()->onExecuteSyncNow(Utility::LaunchSync);
        // What the engine does with a request that failed: the folder notes its file, and the run goes on to its end.
        docs->addFailedFile(QStringLiteral("a.txt"));
        w()->onSynchronized();
        QCOMPARE(w()->appState(), Utility::Idle);
        // The Home page and the tray use the same short wording; the status bar has its own, with
        // the number of active folders in front.
        QCOMPARE(w()->form()->syncTextLabel->text(), QStringLiteral("1 file not synced"));
        QCOMPARE(w()->trayIcon()->toolTip(), QStringLiteral("Vellumo\n1 file not synced"));
        QVERIFY(!w()->form()->gridStatusProgress->isVisibleTo(w()));
        QCOMPARE(
            w()->statusBar()->normalTextLabel()->text(), QStringLiteral("1 active folder(s), 1 file(s) not synced"));

        SyncFolder* hot = m_fixture.addFolder(QStringLiteral("Hot"));
        hot->setFolderMethod(SyncFolder::HotsyncMethod);
        // An inactivated folder leaves the active count, so the status bar still says 1 active
        // folder although the model now has two.
        hot->setInactivated(true);
        w()->onUpdateFolder(hot);
        QCOMPARE(w()->form()->syncTextLabel->text(), QStringLiteral("1 file not synced, 1 folder inactive"));
        QCOMPARE(w()->statusBar()->normalTextLabel()->text(),
            QStringLiteral("1 active folder(s), 1 file(s) not synced, 1 inactive folder(s)"));
        w()->form()->mainPageTab->setCurrentIndex(0);
        QVERIFY(testsupport::screenshot(w(), QStringLiteral("windowprogress-not-synced")));

        // Both causes are removed before the single update below. That update is given just the
        // "Hot" folder, yet the failed file of "Docs" must vanish too, because the summary is
        // worked out over all folders.
        docs->clearFailedRequests();
        hot->setInactivated(false);
        w()->onUpdateFolder(hot);
        QCOMPARE(w()->form()->syncTextLabel->text(), QStringLiteral("All files protected"));
        QCOMPARE(w()->trayIcon()->toolTip(), QStringLiteral("Vellumo\n(Connected)"));
        QCOMPARE(w()->statusBar()->normalTextLabel()->text(),
            QStringLiteral("2 active folder(s) synced and up to date with this computer"));
    }

    // While the connection is lost nothing moves: the status bar keeps no rate and the Home page names the
    // connection; the next report after the return shows the transfer again.
    void lostConnectionShowsNoRate()
    {
        w()->statusBar()->showProgressBars(false);
        w()->onExecuteSyncNow(Utility::LaunchSync);
        report(QStringLiteral("docs/report.pdf"), 4096, 1024, 10, 3);
        // Makes sure that a rate is there to begin with; otherwise the checks for its absence
        // below would prove nothing.
        QVERIFY(left().endsWith(QStringLiteral("2 kB/s")));
        w()->onInternetConnectionDown();
        QCOMPARE(w()->appState(), Utility::ConnectionDown);
        QVERIFY2(!left().contains(QStringLiteral("/s")), qPrintable(left()));
        QCOMPARE(w()->form()->syncTextLabel->text(), QStringLiteral("Connection problem, reconnecting..."));
        // A report that still arrives while the connection is down must not bring the rate back.
        report(QStringLiteral("docs/report.pdf"), 4096, 2048, 10, 3);
        QVERIFY2(!left().contains(QStringLiteral("/s")), qPrintable(left()));
        w()->onInternetConnectionUp();
        QCOMPARE(w()->appState(), Utility::Syncing);
        // The return alone restores the syncing state; the rate is checked after a new report has
        // come in.
        report(QStringLiteral("docs/report.pdf"), 4096, 2048, 10, 3);
        QVERIFY(left().endsWith(QStringLiteral("2 kB/s")));
        // Keeps serving events until the keeper has finished its resume, so the test doesn't end
        // with that step still pending on the window.
        QTRY_VERIFY(!w()->connectionKeeper()->isAwaitingResume());
    }

    // The Home page's state line shows each of its texts whole, on more lines where one is too short: the start
    // of "Connection problem, reconnecting..." was cut off.
    void stateLineFits_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("launch");
        QTest::addColumn<QString>("text");
        QTest::newRow("connection down") << int(Utility::ConnectionDown) << int(Utility::LaunchSync)
                                         << "Connection problem, reconnecting...";
        QTest::newRow("preparing hotsync")
            << int(Utility::Syncing) << int(Utility::LaunchPreparingHotsync) << "Preparing hotsync";
        QTest::newRow("hotsync") << int(Utility::Syncing) << int(Utility::LaunchHotsync) << "Hotsync in progress";
        // Joins all three kinds of problem into the longest text of the table. The numbers must
        // match the folders that stateLineFits sets up for the idle row.
        QTest::newRow("every problem") << int(Utility::Idle) << int(Utility::LaunchNone)
                                       << "12 files not synced, 2 folders inactive, 1 folder paused";
    }

    void stateLineFits()
    {
        QFETCH(int, state);
        QFETCH(int, launch);
        QFETCH(QString, text);
        // Only the idle row sums up folder problems: 12 failed files in the paused "Docs", plus
        // "A" and "B" switched off. The other rows need a launch state instead.
        if (state == Utility::Idle) {
            SyncFolder* docs = m_fixture.addFolder(QStringLiteral("Docs"));
            for (int i = 0; i < 12; ++i)
                docs->addFailedFile(QStringLiteral("f%1.txt").arg(i));
            docs->setMode(SyncFolder::MODE_PAUSED);
            for (const QString& name : { QStringLiteral("A"), QStringLiteral("B") })
                m_fixture.addFolder(name)->setInactivated(true);
        } else {
            w()->onExecuteSyncNow(launch);
        }
        // Has to come after onExecuteSyncNow, which itself puts the window into the syncing state
        // and would overwrite ConnectionDown.
        w()->setGlobalState(Utility::GlobalStates(state));
        // Redraws the state line explicitly, since failed files, pause and inactivation were set
        // on the folders directly, without an onUpdateFolder call.
        w()->homeTabController()->update();
        w()->form()->mainPageTab->setCurrentIndex(0);
        QCoreApplication::processEvents(); // the layouts the new text asked for
        QLabel* line = w()->form()->syncTextLabel;
        QCOMPARE(line->text(), text);
        QVERIFY(testsupport::screenshot(w(), QStringLiteral("windowprogress-state-%1").arg(QTest::currentDataTag())));
        QVERIFY2(widgetshots::cutOff(line).isEmpty(), qPrintable(widgetshots::cutOff(line)));
        // The alignment is a set of flags, so only the right-hand bit is tested and a vertical
        // flag may be set beside it.
        QVERIFY(line->alignment() & Qt::AlignRight);
    }

    void menuIcon()
    {
        QSettings settings(QStringLiteral("Vellumo"), QStringLiteral("Sync"));
        // A value left in the settings would decide the first check, so the key is removed here;
        // without it the coloured picture is expected.
        settings.remove(QStringLiteral("menuIconMac"));
        // A menu update puts the monochrome picture; the next icon update brings the chosen one back.
        w()->trayIcon()->updateMenu(Utility::Syncing);
        w()->updateMenuIcon();
        // Icons loaded separately have different cache keys even for the same file, so the
        // pictures are compared pixel by pixel as images.
        const QImage colour = QIcon(QStringLiteral(":/resources/vellumo.png")).pixmap(16).toImage();
        QCOMPARE(w()->trayIcon()->icon().pixmap(16).toImage(), colour);
        settings.setValue(QStringLiteral("menuIconMac"), true);
        w()->updateMenuIcon();
        QCOMPARE(w()->trayIcon()->icon().pixmap(16).toImage(),
            QIcon(QStringLiteral(":/resources/vellumoBW.png")).pixmap(16).toImage());
        // Proves that the way back to colour works without a restart, and leaves no setting behind
        // for the tests that follow.
        settings.remove(QStringLiteral("menuIconMac"));
        w()->updateMenuIcon();
        QCOMPARE(w()->trayIcon()->icon().pixmap(16).toImage(), colour);
    }

    // Reports can come for every chunk a transfer moves: handling one stays cheap and hands the tray its picture
    // only when it changed.
    void manyReports()
    {
        w()->onExecuteSyncNow(Utility::LaunchSync);
        // Brings the icon to its settled state before its key is noted, so that a later change of
        // key can only come from the reports.
        w()->updateMenuIcon();
        // The cache key changes when the icon is replaced, even by an equal picture, so it reveals
        // needless hand-overs that a pixel comparison would miss.
        const qint64 iconKey = w()->trayIcon()->icon().cacheKey();
        // CPU time of this thread, not clock time, so a busy machine or the sync thread doesn't
        // count against the budget.
        const qint64 start = testsupport::threadCpuMsecs();
        for (int i = 0; i < 10000; ++i) {
            // The figures move as in a real transfer: 50 file names in turn, bytes growing by 1000
            // per report, and files left falling from 50 to 50 - 9999 / 200 = 1.
            w()->onSyncProgress(QStringLiteral("Uploading"), QStringLiteral("A"),
                QStringLiteral("folder/file%1.bin").arg(i % 50), 1, 1, 10000000, i * 1000, 50, 50 - i / 200, 4, 4,
                i % 100, 100, 4096, 0);
        }
        const qint64 elapsed = testsupport::threadCpuMsecs() - start;
        qInfo() << "10000 progress reports took" << elapsed << "ms of CPU time";
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
        const qint64 budget = 5000; // a checked build runs several times slower
#else
        // 1000 ms for 10000 reports allows 0.1 ms for each; the checked build gets 0.5 ms.
        const qint64 budget = 1000;
#endif
        QVERIFY2(elapsed < budget, QByteArray::number(elapsed));
        QCOMPARE(w()->trayIcon()->icon().cacheKey(), iconKey);
        // The last report has i = 9999, so 9999 * 1000 bytes. The bar must hold it as soon as the
        // loop ends, which rules out saving time by dropping or delaying the newest figures.
        QCOMPARE(w()->statusBar()->progressBar()->getCompleted(), 9999000LL);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it; without that its meta-object code would be missing when linking.
QTEST_MAIN(TestWindowProgress)
#include "tst_windowprogress.moc"
