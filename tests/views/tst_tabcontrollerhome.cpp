/*
 * Runs the Home tab's controller on a small page whose widgets carry the object names it looks
 * for, and checks what the page, the tray icon and the emitted signals show. The global state and
 * launch state belong to the test class and are passed by address: a test assigns them and calls
 * update(), or clicks a button and sees the controller change the state. init() creates fixture,
 * page and tray before the controller, which the page then owns.
 */
#include "store/user.h"
#include "tests/common/scriptedprompt.h"
#include "tests/common/tabfixture.h"
#include "tests/common/testsupport.h"
#include "tests/common/widgetshots.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/systemtrayicon.h"
#include "ui/views/tabcontrollerhome.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Expected pictures for the status label; sameImage() compares their pixels, so the paths must
// exist in the resources.
const QString checkMark = QStringLiteral(":/vellumo/resources/Icons for Vellumo/Green Check Mark_64.png");
const QString warning = QStringLiteral(":/vellumo/resources/Icons for Vellumo/!.png");

// The Home page's widgets as the main window's form names them, laid out roughly as it shows them.
class HomePage : public QWidget {
public:
    // The object names are what ties this page to the controller and to get(): a renamed widget is
    // no longer found. Types matter as well, since a lookup by name also asks for a class.
    HomePage()
    {
        auto* grid = new QGridLayout(this);
        int row = 0;
        // Places widgets three to a row in the order of the calls. Despite its name, row counts
        // widgets: btnResumeSync is the fifth, so row is 4 and it lands in grid row 1, column 1.
        const auto add = [&](QWidget* widget, const char* name, const QString& text) {
            widget->setObjectName(QLatin1String(name));
            // The cast gives null for the labels, whose text is left for the controller to set.
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->setText(text);
            grid->addWidget(widget, row / 3, row % 3);
            ++row;
        };
        add(new QLabel(this), "syncIconStatus", QString());
        add(new QLabel(this), "syncTextLabel", QString());
        add(new QPushButton(this), "btnSyncNow", QStringLiteral("Sync now"));
        add(new QPushButton(this), "btnPauseSync", QStringLiteral("Pause"));
        add(new QPushButton(this), "btnResumeSync", QStringLiteral("Resume"));
        add(new QToolButton(this), "btnAbortSync", QStringLiteral("Abort"));
        add(new QToolButton(this), "btnOpenVellumo", QStringLiteral("Open Vellumo folder"));
        add(new QToolButton(this), "btnAddFolder", QStringLiteral("Add folder"));
        add(new QToolButton(this), "btnFollowWebShare", QStringLiteral("Follow"));
        add(new QToolButton(this), "btnViewSyncFolders", QStringLiteral("Sync folders"));
        add(new QToolButton(this), "btnOnlineHelp", QStringLiteral("Help"));
        add(new QToolButton(this), "btnShareFolder", QStringLiteral("Share"));
        add(new QToolButton(this), "btnCompName", QStringLiteral("Name this computer"));
        resize(480, 200);
    }
    // The default type covers push buttons and tool buttons alike. An unknown name or a wrong type
    // gives null, which callers here do not expect, so a new name has to be added in the
    // constructor first.
    template <typename T = QAbstractButton> T* get(const char* name) const
    {
        return findChild<T*>(QLatin1String(name));
    }
};

// True when the label shows exactly the picture at path, unscaled. A picture that fails to load
// counts as a mismatch; otherwise an empty label would equal a missing resource and the check
// would pass.
bool sameImage(const QLabel* label, const QString& path)
{
    if (Utility::getPixmap(path).isNull())
        return false;
    return label->pixmap(Qt::ReturnByValue).toImage() == Utility::getPixmap(path).toImage();
}

}

class TestTabControllerHome : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
        QVERIFY(ControllerFixture::setUpProgram(m_home));
        // Reports a system tray whatever the desktop offers, so the tests do not depend on the
        // machine they run on.
        SystemTrayIcon::setSystemTrayAvailableFunction([] { return true; });
    }
    void init()
    {
        m_tabs.reset(new TabFixture);
        QVERIFY(m_tabs->start());
        m_page.reset(new HomePage);
        m_tray.reset(new SystemTrayIcon);
        // A marker text: rows that expect "start" prove that the controller left the tool tip
        // alone.
        m_tray->setToolTip(QStringLiteral("start"));
        // Both values outlive a test, so they are put back before the new controller gets their
        // addresses.
        m_state = Utility::Idle;
        m_launch = Utility::LaunchNone;
        m_homeTab = new TabControllerHome(m_tabs->fx().user(), &m_tabs->fx().fixture().client(),
            m_tabs->fx().controller(), m_tray.get(), &m_tabs->model(), &m_state, &m_launch, m_page.get());
    }
    void cleanup()
    {
        // The controller must go while the tray icon, the fixture and the state variables it
        // points to still exist. m_homeTab dangles from here until the next init().
        m_page.reset(); // the controller with it
        m_tray.reset();
        m_tabs.reset();
    }

    // Shown buttons are listed by name; "-" marks a disabled one.
    void statesShowOnThePage_data()
    {
        // State and launch are plain numbers here and are cast to their enums in the test.
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("launch");
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("icon");
        QTest::newRow("not logged in") << 0 << 3 << "Name"
                                       << "Not logged in"
                                       << "Vellumo\n(Not logged in)" << warning;
        // In state 1 the launch value picks the wording: 0 is a sync, 1 a hotsync and 2 the
        // preparation of one. The buttons stay the same, while the tool tip changes only for the
        // preparation.
        QTest::newRow("syncing") << 1 << 0 << "Pause Abort"
                                 << "Sync in progress"
                                 << "Vellumo\nSyncing" << warning;
        QTest::newRow("hotsync") << 1 << 1 << "Pause Abort"
                                 << "Hotsync in progress"
                                 << "Vellumo\nSyncing" << warning;
        QTest::newRow("preparing hotsync") << 1 << 2 << "Pause Abort"
                                           << "Preparing hotsync"
                                           << "Vellumo\nIndexing..." << warning;
        QTest::newRow("paused") << 2 << 0 << "Resume Abort"
                                << "Sync paused"
                                << "start" << warning;
        // A lost connection only disables the sync buttons and leaves the tray's tool tip as the window set it.
        QTest::newRow("connection down") << 3 << 0 << "-Sync -Pause -Resume Name"
                                         << "Connection problem, reconnecting..."
                                         << "start" << warning;
        // The one row with the check mark; the others show the warning icon.
        QTest::newRow("idle") << 4 << 3 << "Sync Name"
                              << "All files protected"
                              << "Vellumo\n(Connected)" << checkMark;
    }
    void statesShowOnThePage()
    {
        QFETCH(int, state);
        QFETCH(int, launch);
        m_state = Utility::GlobalStates(state);
        m_launch = Utility::GlobalLaunchStates(launch);
        m_homeTab->update();
        QStringList shown;
        // The order of this list fixes the order of names in the expected string.
        const QList<QPair<QString, const char*>> buttons { { "Sync", "btnSyncNow" }, { "Pause", "btnPauseSync" },
            { "Resume", "btnResumeSync" }, { "Abort", "btnAbortSync" }, { "Name", "btnCompName" } };
        for (const auto& button : buttons) {
            QAbstractButton* widget = m_page->get(button.second);
            // isHidden() tells whether the button itself was hidden. isVisible() would be no use,
            // as it also depends on the page being shown, and this test never shows it. A button
            // missing from the expected string must therefore be hidden: the lost connection gives
            // "-Sync -Pause -Resume Name" and hides Abort.
            if (!widget->isHidden())
                shown << (widget->isEnabled() ? QString() : QStringLiteral("-")) + button.first;
        }
        QTEST(shown.join(QLatin1Char(' ')), "buttons");
        QTEST(m_page->get<QLabel>("syncTextLabel")->text(), "text");
        QTEST(m_tray->toolTip(), "toolTip");
        QFETCH(QString, icon);
        QVERIFY(sameImage(m_page->get<QLabel>("syncIconStatus"), icon));
        QCOMPARE(m_page->get<QLabel>("syncIconStatus")->size(), QSize(64, 70));
        // One picture per state, as the file name holds the state alone: without the condition the
        // two hotsync rows would overwrite the picture of the plain sync. The row for "not logged
        // in" gets none.
        if (launch == 0 || state == 4)
            QVERIFY(widgetshots::save(m_page.get(), QStringLiteral("home-state-%1").arg(state)));
    }

    // Idle, "All files protected" holds only while no folder of this device is inactive, paused or left with
    // failed files by its last run; otherwise the page and the tray name each problem, with the warning icon.
    void idleNamesWhatIsNotSynced_data()
    {
        // Expected texts cover singular and plural, and the joining of two problems: failed files
        // come first, then a comma and the inactive folders.
        QTest::addColumn<int>("failed");
        QTest::addColumn<bool>("inactive");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("otherDevice");
        QTest::addColumn<QString>("text");
        QTest::newRow("all synced") << 0 << false << false << false << "All files protected";
        QTest::newRow("another device's folder") << 0 << false << false << true << "All files protected";
        QTest::newRow("one failed file") << 1 << false << false << false << "1 file not synced";
        QTest::newRow("three failed files") << 3 << false << false << false << "3 files not synced";
        QTest::newRow("inactive folder") << 0 << true << false << false << "1 folder inactive";
        QTest::newRow("paused folder") << 0 << false << true << false << "1 folder paused";
        QTest::newRow("failures and an inactive folder")
            << 2 << true << false << false << "2 files not synced, 1 folder inactive";
    }
    void idleNamesWhatIsNotSynced()
    {
        QFETCH(int, failed);
        QFETCH(bool, inactive);
        QFETCH(bool, paused);
        QFETCH(bool, otherDevice);
        QFETCH(QString, text);
        const QString dir = m_tabs->fx().dir();
        // Docs takes the failed files and the paused mode, Photos the inactive flag, so the
        // problems of one row can sit in different folders.
        SyncFolder* docs = m_tabs->folder(dir + QStringLiteral("/Docs"), QStringLiteral("Docs"));
        SyncFolder* photos = m_tabs->folder(dir + QStringLiteral("/Photos"), QStringLiteral("Photos"));
        QVERIFY(docs && photos);
        // Both flags are set outright, so the outcome does not hang on the state in which a folder
        // is created.
        docs->setInactivated(false);
        photos->setInactivated(inactive);
        // Different names, f0.txt to f2.txt for three failures, so that each stands for a file of
        // its own.
        for (int i = 0; i < failed; ++i)
            docs->addFailedFile(QStringLiteral("f%1.txt").arg(i));
        if (paused)
            docs->setMode(SyncFolder::MODE_PAUSED);
        if (otherDevice) {
            SyncFolder* other = m_tabs->folder(
                dir + QStringLiteral("/Laptop"), QStringLiteral("Laptop"), SyncFolder::NormalFolder, true);
            QVERIFY(other);
            // Inactive on purpose: if this device counted the folder, the text would read "1
            // folder inactive".
            other->setInactivated(true);
        }
        m_state = Utility::Idle;
        m_homeTab->update();
        // The expected text decides the other two checks as well. With problems the tray repeats
        // the page's text after the program name, for example "Vellumo" and, on the next line, "1
        // folder paused".
        const bool clean = text == QLatin1String("All files protected");
        QCOMPARE(m_page->get<QLabel>("syncTextLabel")->text(), text);
        QCOMPARE(
            m_tray->toolTip(), clean ? QStringLiteral("Vellumo\n(Connected)") : QStringLiteral("Vellumo\n") + text);
        QVERIFY(sameImage(m_page->get<QLabel>("syncIconStatus"), clean ? checkMark : warning));
    }

    // Goes through the whole cycle: pausing while idle is ignored, pausing a sync swaps the Pause
    // button for Resume, and resuming swaps them back. Resuming is accepted because the click on
    // Pause really paused the sync controller, unlike in aRefusalChangesNothing().
    void pauseAndResume()
    {
        m_homeTab->onPause(); // idle: nothing
        QCOMPARE(m_state, Utility::Idle);
        m_state = Utility::Syncing;
        m_homeTab->update();
        m_page->get("btnPauseSync")->click();
        QCOMPARE(m_state, Utility::Paused);
        QVERIFY(m_page->get("btnPauseSync")->isHidden());
        QVERIFY(!m_page->get("btnResumeSync")->isHidden());
        m_page->get("btnResumeSync")->click();
        QCOMPARE(m_state, Utility::Syncing);
        QVERIFY(!m_page->get("btnPauseSync")->isHidden());
        m_homeTab->onResume(); // not paused: nothing
        QCOMPARE(m_state, Utility::Syncing);
        m_tabs->fx().flush();
    }

    // The controller is not paused: it refuses to resume, and nothing changes on the page.
    void aRefusalChangesNothing()
    {
        // The state is set by hand without going through onPause(), so the page believes in a
        // pause the sync controller knows nothing of.
        m_state = Utility::Paused;
        m_homeTab->update();
        m_homeTab->onResume();
        QCOMPARE(m_state, Utility::Paused);
        QVERIFY(!m_page->get("btnResumeSync")->isHidden());
        QCOMPARE(m_page->get<QLabel>("syncTextLabel")->text(), QStringLiteral("Sync paused"));
    }

    // Clicks eight buttons in a row and checks afterwards what came of them, then starts syncs in
    // two ways. click() works on a hidden button as well and is ignored only by a disabled one, so
    // Abort can be tried while idle.
    void buttonsReachTheirActions()
    {
        QSignalSpy follow(m_homeTab, &TabControllerHome::followWebshare);
        QSignalSpy tab(m_homeTab, &TabController::switchTab);
        QSignalSpy name(m_homeTab, &TabControllerHome::changeDeviceName);
        QSignalSpy stop(m_homeTab, &TabControllerHome::stopNow);
        QSignalSpy share(m_homeTab, &TabControllerHome::shareFolder);
        QSignalSpy launched(m_homeTab, &TabController::executeSyncNow);
        const QString home = m_tabs->fx().dir() + QStringLiteral("/Vellumo");
        m_tabs->fx().user()->setLocalVellumoFolderPath(home);
        // No answers are scripted; the object is here to record which questions are asked.
        ScriptedPrompt prompt;
        m_page->get("btnFollowWebShare")->click();
        m_page->get("btnViewSyncFolders")->click();
        m_page->get("btnCompName")->click();
        m_page->get("btnAbortSync")->click();
        m_page->get("btnShareFolder")->click();
        m_page->get("btnAddFolder")->click();
        m_page->get("btnOpenVellumo")->click();
        m_page->get("btnOnlineHelp")->click();
        QCOMPARE(follow.count(), 1);
        QCOMPARE(tab.count(), 1);
        QCOMPARE(tab.at(0).at(0).toInt(), 1);
        QCOMPARE(name.count(), 1);
        QCOMPARE(stop.count(), 1);
        // No folder has been added at this point, and the Share button is expected to emit
        // nothing.
        QCOMPARE(share.count(), 0);
        // Of the eight clicks a single one may ask something, and the question must be for a
        // folder.
        QCOMPARE(prompt.questions().size(), 1);
        QCOMPARE(prompt.questions().at(0).kind, Prompt::Folder);
        // Addresses are recorded in the order of the clicks: the local folder first, then the help
        // page.
        QCOMPARE(m_tabs->opened,
            (QList<QUrl> { QUrl::fromLocalFile(home),
                QUrl(m_tabs->fx().fixture().client().getWebAddress() + QStringLiteral("sync/help")) }));
        QVERIFY(QDir(home).exists()); // made to be opened

        m_homeTab->onStartPrepareSync(); // nothing to index
        QVERIFY(testsupport::takeLog().contains(QStringLiteral("IndexFolders, not started!")));
        // Gives the syncs below something to run; it has to come after the check that an empty
        // list is not indexed.
        m_tabs->fx().addFolder(QStringLiteral("Docs"), SyncFolder::ScheduledMethod);
        m_page->get("btnSyncNow")->click();
        QCOMPARE(launched.count(), 1);
        QCOMPARE(launched.at(0).at(0).toInt(), 0);
        // The first run has to end before the next one is started, so that the second launch is
        // counted on its own.
        QVERIFY(m_tabs->fx().waitIdle());
        // The scheduled start emits the same signal with the same argument as the button.
        m_homeTab->onScheduledSync();
        QCOMPARE(launched.count(), 2);
        QCOMPARE(launched.at(1).at(0).toInt(), 0);
        QVERIFY(m_tabs->fx().waitIdle());
    }

private:
    QTemporaryDir m_home;
    std::unique_ptr<TabFixture> m_tabs;
    std::unique_ptr<HomePage> m_page;
    std::unique_ptr<SystemTrayIcon> m_tray;
    // Not owned here: the page is its parent and deletes it.
    TabControllerHome* m_homeTab = nullptr;
    // The controller reads and writes this through a pointer, so pausing and resuming show up here
    // directly.
    Utility::GlobalStates m_state = Utility::Idle;
    Utility::GlobalLaunchStates m_launch = Utility::LaunchNone;
};

// Creates the application object and runs the slots. The moc file is included below because the
// class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestTabControllerHome)
#include "tst_tabcontrollerhome.moc"
