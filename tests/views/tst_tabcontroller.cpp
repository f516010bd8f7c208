/*
 * Drives TabControllerSynced through what a user can do with folder tiles: add, validate, start,
 * activate, stop, configure, open, share and remove them. The controller works on a fixture's
 * model, user and sync controller, and on a table view that sends it the clicks. Questions,
 * dialogs and menus do not wait for a user: ScriptedPrompt supplies queued answers and records
 * what was asked, while the DialogRunner and MenuRunner overrides call a lambda instead. Outcomes
 * are read from the model, the folders and signal spies. Work handed to the sync thread finishes
 * later, so those tests wait or poll before they end.
 */
#include "store/snapshot.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "tests/common/scriptedprompt.h"
#include "tests/common/tabfixture.h"
#include "tests/common/testsupport.h"
#include "ui/dialogs/addnewfolderdialog.h"
#include "ui/dialogs/foldersettingsdialog.h"
#include "ui/dialogs/removefolderdialog.h"
#include "ui/share/sharedialog.h"
#include "ui/views/clickabletableview.h"
#include "ui/views/dialogrunner.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/signedinpage.h"
#include "ui/views/tabcontrollersynced.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The tests compare these with the recorded questions character for character, so a new wording in
// the controller has to be repeated here.
const QString samePath = QStringLiteral("You can't have two Syncfolders with the same path");
const QString twoHomes = QStringLiteral("You can't have two Vellumo Syncfolders");
const QString inHome = QStringLiteral("You can't have a sync folder within the Vellumo folder");
const QString replacePrevious = QStringLiteral("You can't have a sync folder within a sync folder.\nDo you want to "
                                               "remove the previous folder and make this the sync folder instead?");
// The blank after the line break, which the text above does not have, belongs to the expected
// text.
const QString replaceUnderlying = QStringLiteral("You can't have a sync folder within a sync folder.\n Do you want to "
                                                 "remove the underlying folder and make this the sync folder instead?");

// Keeps the order in which the questions came, so a comparison checks their sequence and number as
// well as their wording.
QStringList texts(const ScriptedPrompt& prompt)
{
    QStringList list;
    for (const Prompt::Question& question : prompt.questions())
        list << question.text;
    return list;
}

// The name must be the object name set in the dialog. findChild searches all levels below the
// dialog and returns null if name or type does not match, and the callers use the result without a
// check.
template <typename T> T* child(QDialog* dialog, const char* name) { return dialog->findChild<T*>(QLatin1String(name)); }

}

// QtTest calls init and cleanup around each test function, and around each row of a data-driven
// one, so folders left by one row are not seen by the next.
class TestTabController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(ControllerFixture::setUpProgram(m_home));
        // QSignalSpy keeps signal arguments as QVariants, which needs a type known to the
        // meta-object system. The tests read the folder of folderAdded back from there.
        qRegisterMetaType<SyncFolder*>("SyncFolder*");
    }
    void init()
    {
        m_tabs.reset(new TabFixture);
        QVERIFY(m_tabs->start());
        m_view.reset(new ClickableTableView(nullptr));
        // The controller gets plain pointers into the fixture and to the view, so both have to
        // exist before it and outlive it.
        m_synced.reset(new TabControllerSynced(m_tabs->fx().user(), &m_tabs->fx().fixture().client(),
            m_tabs->fx().controller(), &m_tabs->model(), m_view.get(), nullptr));
    }
    void cleanup()
    {
        // Reverse of the order in init: the controller goes while the view and model it points to
        // are still there.
        m_synced.reset();
        m_view.reset();
        m_tabs.reset();
    }

    // Existing folders are "path|name|type|other device" (type 1 the home folder, 2 a favourite); answers are
    // pressed in order; `self` names the folder that is to get the path (its own settings).
    void validateAddSyncFolder_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("favorite");
        QTest::addColumn<QString>("self");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("left");
        const QStringList docs { "/a/Docs|Docs|0|0" };
        const QStringList ok { "ok" };
        const QStringList cancel { "cancel" };
        // Refused outright: a text is shown, no answer is scripted for it, and the existing folder
        // stays.
        QTest::newRow("same path") << docs << "/a/Docs"
                                   << "Docs2" << false << "" << QStringList() << false << QStringList { samePath }
                                   << QStringList { "Docs" };
        // Differs from the row above in the favourite flag alone: a favourite may share its path
        // with an ordinary folder, and nothing is asked.
        QTest::newRow("same path, favourite beside a folder")
            << docs << "/a/Docs"
            << "Docs2" << true << "" << QStringList() << true << QStringList() << QStringList { "Docs" };
        // The paths are equal here too, but with a home folder involved the expected text is the
        // one about two home folders, not the one about equal paths.
        QTest::newRow("home folder twice") << QStringList { "/h/Vellumo|Vellumo|1|0" } << "/h/Vellumo"
                                           << "Vellumo" << false << "" << QStringList() << false
                                           << QStringList { twoHomes } << QStringList { "Vellumo" };
        // Nesting in the home folder offers no choice, unlike nesting in an ordinary folder, where
        // Ok replaces the outer one.
        QTest::newRow("inside the home folder")
            << QStringList { "/h/Vellumo|Vellumo|1|0" } << "/h/Vellumo/X"
            << "X" << false << "" << QStringList() << false << QStringList { inHome } << QStringList { "Vellumo" };
        // Being a favourite lifts the ban on equal paths, but not the one on lying inside the home
        // folder.
        QTest::newRow("inside the home folder, favourite")
            << QStringList { "/h/Vellumo|Vellumo|1|0" } << "/h/Vellumo/X"
            << "X" << true << "" << QStringList() << false << QStringList { inHome } << QStringList { "Vellumo" };
        QTest::newRow("inside, cancel") << docs << "/a/Docs/Sub"
                                        << "Sub" << false << "" << cancel << false << QStringList { replacePrevious }
                                        << QStringList { "Docs" };
        // The reverse nesting: the new /a/Docs would contain the existing /a/Docs/Sub. Ok removes
        // Sub, and as validation does not add the new folder itself, no name is left.
        QTest::newRow("holds one, ok") << QStringList { "/a/Docs/Sub|Sub|0|0" } << "/a/Docs"
                                       << "Docs" << false << "" << ok << true << QStringList { replaceUnderlying }
                                       << QStringList();
        // Ok removes the folder and the walk goes on at the same position, which now holds the next folder.
        QTest::newRow("inside one, holding the next, ok twice")
            << QStringList { "/a/Docs|Docs|0|0", "/a/Docs/Sub/Deep|Docs2|0|0", "/b/Other|Other|0|0" } << "/a/Docs/Sub"
            << "Sub" << false << "" << QStringList { "ok", "ok" } << true
            << QStringList { replacePrevious, replaceUnderlying } << QStringList { "Other" };
        // "/a/Documents" starts with the characters of "/a/Doc" but not with "/a/Doc/". A plain
        // prefix test would wrongly take it for a nested folder and ask.
        QTest::newRow("look-alike sibling")
            << QStringList { "/a/Doc|Doc|0|0" } << "/a/Documents"
            << "Documents" << false << "" << QStringList() << true << QStringList() << QStringList { "Doc" };
        // Nesting counts at any depth, not just for direct children.
        QTest::newRow("two levels below")
            << docs << "/a/Docs/Sub/Deep"
            << "Deep" << false << "" << cancel << false << QStringList { replacePrevious } << QStringList { "Docs" };
        QTest::newRow("inside, look-alike name")
            << docs << "/a/Docs/Docs2"
            << "Docs2" << false << "" << cancel << false << QStringList { replacePrevious } << QStringList { "Docs" };
        // Afav (a favourite) and Another (of another device) both lie below the new /a/Docs/Sub,
        // yet neither raises a question. The walk has to pass them and still reach Docs, which
        // contains the new path.
        QTest::newRow("exempt folders first")
            << QStringList { "/a/Docs/Sub/X|Afav|2|0", "/a/Docs/Sub/Y|Another|0|1", "/a/Docs|Docs|0|0" }
            << "/a/Docs/Sub"
            << "Sub" << false << "" << cancel << false << QStringList { replacePrevious }
            << QStringList { "Afav", "Another", "Docs" };
        // Sub has no path to compare, and the walk must go on past it to Tub at /a/Sub, which
        // contains /a/Sub/X.
        QTest::newRow("a folder without local path")
            << QStringList { "|Sub|0|0", "/a/Sub|Tub|0|0" } << "/a/Sub/X"
            << "X" << false << "" << cancel << false << QStringList { replacePrevious } << QStringList { "Sub", "Tub" };
        // The same nesting as in "inside, cancel", but the folder at /a/Docs is the one being
        // moved. It is not compared with itself, so nothing is asked and it stays in the model.
        QTest::newRow("moved below itself")
            << docs << "/a/Docs/New"
            << "Docs" << false << "Docs" << QStringList() << true << QStringList() << QStringList { "Docs" };
    }
    void validateAddSyncFolder()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, self);
        QFETCH(QStringList, answers);
        SyncFolder* selfFolder = nullptr;
        for (const QString& line : existing) {
            // "/a/Docs/Sub/X|Afav|2|0" gives path, name, type 2 and "not another device". Empty
            // parts are kept by split, so "|Sub|0|0" still has four fields, the first one empty.
            const QStringList f = line.split(QLatin1Char('|'));
            SyncFolder* made = m_tabs->folder(
                f.at(0), f.at(1), SyncFolder::FolderType(f.at(2).toInt()), f.at(3) == QLatin1String("1"));
            QVERIFY(made);
            if (f.at(1) == self)
                selfFolder = made;
        }
        // The prompt is not passed to the controller; it takes effect by existing, so it has to be
        // alive, with its answers queued, before the call below.
        ScriptedPrompt prompt;
        for (const QString& answer : answers)
            prompt.answer(
                Prompt::Answer::pressed(answer == QLatin1String("ok") ? QMessageBox::Ok : QMessageBox::Cancel));
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(bool, favorite);
        QTEST(m_synced->validateAddSyncFolder(path, name, favorite, selfFolder), "result");
        QTEST(texts(prompt), "asked");
        // Checked for refusals as well: a cancelled question must leave the existing folders as
        // they were.
        QTEST(m_tabs->names(), "left");
    }

    // The remote-folder check asks the same nesting question; "\\" separators count as "/".
    void validateAddRemoteFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("asked");
        const QString syncedTo = QStringLiteral("Your files will be synced to your \"Docs\" sync folder");
        // A path equal to or inside the folder is refused without a question. Only a path that
        // contains the folder leaves the choice to the user.
        QTest::newRow("same path") << "/a/Docs" << QStringList() << false << QStringList();
        QTest::newRow("inside, two levels") << "/a/Docs/Sub/Deep" << QStringList() << false << QStringList();
        QTest::newRow("inside, backslashes") << "\\a\\Docs\\Sub" << QStringList() << false << QStringList();
        QTest::newRow("holds it, ok") << "/a" << QStringList { "ok" } << true << QStringList { syncedTo };
        QTest::newRow("holds it, cancel") << "/a" << QStringList { "cancel" } << false << QStringList { syncedTo };
        // As in the other check, "/a/Documents" must not count as lying inside "/a/Docs".
        QTest::newRow("look-alike sibling") << "/a/Documents" << QStringList() << true << QStringList();
    }
    void validateAddRemoteFolder()
    {
        QVERIFY(m_tabs->folder(QStringLiteral("/a/Docs"), QStringLiteral("Docs")));
        QFETCH(QStringList, answers);
        ScriptedPrompt prompt;
        for (const QString& answer : answers)
            prompt.answer(
                Prompt::Answer::pressed(answer == QLatin1String("ok") ? QMessageBox::Ok : QMessageBox::Cancel));
        QFETCH(QString, path);
        QTEST(m_synced->validateAddRemoteFolder(path, QStringLiteral("Remote")), "result");
        QTEST(texts(prompt), "asked");
        // Holds for every row: unlike validateAddSyncFolder, Ok here accepts the path without
        // removing the folder it contains.
        QCOMPARE(m_tabs->model().getFolderCount(), 1);
    }

    // A right click on a tile shows its menu; on an empty cell none.
    void rightClicks()
    {
        m_tabs->folder(QStringLiteral("/a/Docs"), QStringLiteral("Docs"));
        // Sections of 100 pixels and hidden headers make positions predictable: x 350 falls in
        // column 3 and x 50 in column 0, both in row 0. One of the two cells holds the tile, so
        // exactly one menu is expected.
        m_view->horizontalHeader()->setDefaultSectionSize(100);
        m_view->verticalHeader()->setDefaultSectionSize(100);
        m_view->horizontalHeader()->hide();
        m_view->verticalHeader()->hide();
        m_view->resize(604, 210);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QStringList menus;
        // Null is what QMenu::exec returns when nothing is chosen, so the menu is recorded but
        // none of its actions is run.
        MenuRunner::Override runner([&](QMenu* menu) {
            menus << menu->actions().value(0)->text();
            return nullptr;
        });
        // The signal is emitted directly, without mouse events, so this relies on the controller
        // having connected itself to the view it was given.
        emit m_view->customContextMenuRequested(QPoint(350, 50));
        emit m_view->customContextMenuRequested(QPoint(50, 50));
        QCOMPARE(menus, QStringList { QStringLiteral("Share Folder") });
    }

    // A path dropped or chosen becomes a folder of this device, unconfirmed, and its settings open as for a new
    // folder; cancelling them takes it away again.
    void addingFromALocalPath_data()
    {
        QTest::addColumn<int>("result");
        QTest::newRow("added") << int(QDialog::Accepted);
        QTest::newRow("settings cancelled") << int(QDialog::Rejected);
    }
    void addingFromALocalPath()
    {
        QFETCH(int, result);
        const QString docs = m_tabs->fx().dir() + QStringLiteral("/Users/a/Docs");
        // The directory must exist: a path to a missing one is turned away before the settings
        // open, as addingNothing shows.
        QVERIFY(QDir().mkpath(docs));
        QSignalSpy added(m_synced.get(), &TabController::folderAdded);
        QStringList faces;
        // The dialog is not run. Its title is noted, and the row's result is returned as if the
        // user had closed it that way.
        DialogRunner::Override runner([&](QDialog* dialog) {
            faces << dialog->windowTitle();
            return result;
        });
        // The trailing slash is deliberate: ".../Docs/" must still give the name "Docs" and a path
        // without the slash, although nothing follows the last separator.
        m_synced->onAddSyncFolder(docs + QStringLiteral("/"));
        QCOMPARE(faces, QStringList { QStringLiteral("Add 'Docs' as Sync Folder") });
        if (result == QDialog::Rejected) {
            // folderAdded must not be sent for a folder whose settings were cancelled, so
            // listeners do not hear of one that is already gone.
            QCOMPARE(m_tabs->model().getFolderCount(), 0);
            QCOMPARE(added.count(), 0);
            return;
        }
        QCOMPARE(m_tabs->model().getFolderCount(), 1);
        SyncFolder* folder = m_tabs->model().getFolder(0);
        // The controller made this folder, not one of the fixture's helpers, so it has to be
        // handed to the fixture explicitly.
        m_tabs->fx().own(folder);
        QCOMPARE(folder->getName(), QStringLiteral("Docs"));
        QCOMPARE(folder->getPath(), docs);
        QCOMPARE(folder->getVellumoPath(), QStringLiteral("quilm://Sync/Docs"));
        QVERIFY(folder->isFolderSyncedToXml()); // set: no device document has confirmed it yet
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).value<SyncFolder*>(), folder);
    }

    void addingNothing()
    {
        int dialogs = 0;
        DialogRunner::Override runner([&](QDialog*) {
            ++dialogs;
            return int(QDialog::Accepted);
        });
        ScriptedPrompt prompt; // the chooser is cancelled
        m_synced->onAddSyncFolder();
        // A given path skips the chooser, so both calls together record one question. The
        // directory is missing, so no settings dialog opens either.
        m_synced->onAddSyncFolder(m_tabs->fx().dir() + QStringLiteral("/missing"));
        QCOMPARE(prompt.questions().size(), 1);
        QCOMPARE(prompt.questions().at(0).kind, Prompt::Folder);
        QCOMPARE(prompt.questions().at(0).title, QStringLiteral("Choose Directory"));
        QCOMPARE(dialogs, 0);
        QCOMPARE(m_tabs->model().getFolderCount(), 0);
    }

    // A followed share placed through the add-new-folder dialog becomes a favourite folder of this device,
    // unconfirmed like every folder it takes as its own.
    void addingAFollowedShare()
    {
        Utility::Favorite favorite;
        favorite.name = QStringLiteral("Plans");
        favorite.id = QStringLiteral("fav-1");
        favorite.access = QStringLiteral("update");
        favorite.webShare.sharingUsername = QStringLiteral("bob");
        SyncFolder followed(favorite);
        const QString parent = m_tabs->fx().dir() + QStringLiteral("/shares");
        QVERIFY(QDir().mkpath(parent));
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::chosen({ parent }));
        DialogRunner::Override runner([&](QDialog* dialog) {
            // The click runs while the controller waits for the dialog's result: browsing asks the
            // prompt, which answers with the parent directory. The folder's name is appended to
            // it, giving /shares/Plans below the fixture's directory.
            child<QPushButton>(dialog, "btnBrowse")->click();
            return int(QDialog::Accepted);
        });
        QSignalSpy added(m_synced.get(), &TabController::folderAdded);
        QSignalSpy tabs(m_synced.get(), &TabController::switchTab);
        m_synced->onAddSyncFolder(&followed);
        QCOMPARE(added.count(), 1);
        auto* copy = added.at(0).at(0).value<SyncFolder*>();
        QCOMPARE(m_tabs->model().getFolder(0), copy);
        QCOMPARE(copy->getFolderType(), SyncFolder::FavoriteFolder);
        QCOMPARE(copy->getPath(), parent + QStringLiteral("/Plans"));
        QVERIFY(copy->isFolderSyncedToXml());
        QVERIFY(!followed.isInactivated());
        QCOMPARE(tabs.count(), 1);
        QCOMPARE(tabs.at(0).at(0).toInt(), 1);
        m_tabs->fx().own(copy);
    }

    void startingAFolder_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("inactivated");
        QTest::addColumn<QList<int>>("launches");
        QTest::newRow("hotsync") << int(SyncFolder::HotsyncMethod) << false << QList<int> { 2 };
        QTest::newRow("scheduled") << int(SyncFolder::ScheduledMethod) << false << QList<int> { 0 };
        // An inactivated folder must not launch at all; with the same method an active one
        // launches with 0.
        QTest::newRow("refused") << int(SyncFolder::ScheduledMethod) << true << QList<int>();
    }
    void startingAFolder()
    {
        QFETCH(int, method);
        QFETCH(bool, inactivated);
        SyncFolder* folder = m_tabs->fx().addFolder(QStringLiteral("Docs"), SyncFolder::FolderMethod(method));
        folder->setInactivated(inactivated);
        QSignalSpy launches(m_synced.get(), &TabController::executeSyncNow);
        m_synced->onStartSyncFolder(folder);
        // Null must be ignored. It adds no launch, so the lists in the rows describe the call
        // above alone.
        m_synced->onStartSyncFolder(nullptr);
        // Collecting the arguments checks the number of launches and their values in one
        // comparison.
        QList<int> got;
        for (const QList<QVariant>& call : launches)
            got << call.at(0).toInt();
        QTEST(got, "launches");
        // A started folder is handled on the sync thread. Waiting here keeps cleanup from
        // destroying the fixture during that work.
        QVERIFY(m_tabs->fx().waitIdle());
    }

    // Activating a folder that has its place here needs no dialog; one without a local path gets a place first.
    void activating()
    {
        SyncFolder* placed = m_tabs->fx().addFolder(QStringLiteral("Docs"), SyncFolder::ScheduledMethod);
        placed->setInactivated(true);
        SyncFolder* other = m_tabs->folder(QString(), QStringLiteral("Laptop"), SyncFolder::NormalFolder, true);
        // Makes sure of the starting point: another device's folder is inactivated from the start,
        // so the change seen below comes from onActivateFolder.
        QVERIFY(other && other->isInactivated());
        const QString parent = m_tabs->fx().dir() + QStringLiteral("/here");
        QVERIFY(QDir().mkpath(parent));
        int dialogs = 0;
        ScriptedPrompt prompt;
        // One answer is enough, as the folder that already has a place must not open the dialog
        // that would use it up.
        prompt.answer(Prompt::Answer::chosen({ parent }));
        DialogRunner::Override runner([&](QDialog* dialog) {
            ++dialogs;
            child<QPushButton>(dialog, "btnBrowse")->click();
            return int(QDialog::Accepted);
        });
        m_synced->onActivateFolder(placed);
        QVERIFY(!placed->isInactivated());
        QCOMPARE(dialogs, 0);
        m_synced->onActivateFolder(other);
        QCOMPARE(dialogs, 1);
        QVERIFY(!other->isInactivated());
        // Activation turns the other device's folder into one of this device: it gets the chosen
        // parent plus its name as path and, like a new folder, awaits confirmation.
        QVERIFY(!other->isOtherDeviceFolder());
        QCOMPARE(other->getPath(), parent + QStringLiteral("/Laptop"));
        QVERIFY(other->isFolderSyncedToXml());
        QVERIFY(m_tabs->fx().waitIdle());
    }

    // Inactivating an idle hotsync folder lets the sync thread drop its file watcher.
    void inactivatingDropsTheWatcher()
    {
        SyncFolder* folder = m_tabs->fx().addFolder(QStringLiteral("Docs"), SyncFolder::HotsyncMethod);
        // The watcher is set up on the sync thread, the same thread that is to drop it later.
        m_tabs->fx().onSyncThread([folder] { folder->setupFileWatcher(); });
        QVERIFY(folder->getFileWatcher());
        m_synced->onInactivateFolder(folder);
        QVERIFY(folder->isInactivated());
        // The watcher is dropped on the other thread some time after the call returns, so the test
        // polls for up to ten seconds instead of checking once.
        QTRY_VERIFY_WITH_TIMEOUT(!folder->getFileWatcher(), 10000);
        QVERIFY(m_tabs->fx().waitIdle());
    }

    void stopping()
    {
        SyncFolder* folder = m_tabs->fx().addFolder(QStringLiteral("Docs"), SyncFolder::ScheduledMethod);
        QSignalSpy repaint(&m_tabs->model(), &FolderModel::updateFolderNow);
        m_synced->onStopFolder(folder);
        // No sync was started, yet stopping must still ask for one repaint. The count is read
        // right after the call, so the signal has to be sent before onStopFolder returns.
        QCOMPARE(repaint.count(), 1);
        QVERIFY(m_tabs->fx().waitIdle());
        QCOMPARE(folder->getFolderState(), SyncFolder::STATE_IDLE);
        m_synced->onStopFolder(nullptr);
    }

    // The settings dialog's results, applied to the folder. "change" is what is done on the dialog.
    void settingsResults_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("justAdded");
        // A folder left as it was reads "0 2 Docs 0 4": method 0, mode 2, path ending in Docs,
        // active and still in STATE_DONE, printed as 4. A 0 in the state's place means that the
        // change took the folder out of STATE_DONE.
        QTest::addColumn<QString>("expected");
        // expected: "method mode path inactivated state" and the folderAdded count
        QTest::newRow("method") << "btnAutomatic" << false << "1 2 Docs 0 0 added=0";
        QTest::newRow("mode") << "btnUpload" << false << "0 0 Docs 0 0 added=0";
        // The chosen path lies inside the other folder and the nesting question is cancelled, so
        // both path and state stay as they were.
        QTest::newRow("refused path") << "path:/nested" << false << "0 2 Docs 0 4 added=0";
        QTest::newRow("new path") << "path:/Moved" << false << "0 2 Moved 0 0 added=0";
        // The summary does not contain the cloud path; it just shows that the state was reset. The
        // path itself is compared at the end of settingsResults.
        QTest::newRow("cloud path") << "cloud:quilm://Elsewhere" << false << "0 2 Docs 0 0 added=0";
        QTest::newRow("inactivation") << "chkboxActivated" << false << "0 2 Docs 1 0 added=0";
        // Nothing is clicked: accepting the dialog is enough to announce a new folder, and without
        // a changed setting its state is kept.
        QTest::newRow("just added") << "" << true << "0 2 Docs 0 4 added=1";
        // A new folder that is inactivated in the same dialog is not announced.
        QTest::newRow("just added, inactivated") << "chkboxActivated" << true << "0 2 Docs 1 0 added=0";
    }
    void settingsResults()
    {
        QFETCH(QString, change);
        QFETCH(bool, justAdded);
        SyncFolder* folder = m_tabs->fx().addFolder(QStringLiteral("Docs"), SyncFolder::ScheduledMethod);
        SyncFolder* other = m_tabs->fx().addFolder(QStringLiteral("Other"), SyncFolder::ScheduledMethod);
        // Gives the folder a state that a change can visibly reset; from STATE_IDLE a reset could
        // not be told from no effect.
        folder->setFolderState(SyncFolder::STATE_DONE);
        QVERIFY(QDir().mkpath(m_tabs->fx().dir() + QStringLiteral("/Moved")));
        QSignalSpy added(m_synced.get(), &TabController::folderAdded);
        ScriptedPrompt prompt;
        DialogRunner::Override runner([&](QDialog* dialog) {
            if (change.startsWith(QLatin1String("path:"))) {
                // Cuts off the five characters of "path:", so "path:/Moved" leaves "/Moved". The
                // tail "/nested" is a keyword for a place inside the other folder; other tails are
                // appended to the fixture's directory.
                const QString tail = change.mid(5);
                prompt.answer(
                    Prompt::Answer::chosen({ tail == QLatin1String("/nested") ? other->getPath() + QStringLiteral("/In")
                                                                              : m_tabs->fx().dir() + tail }));
                prompt.answer(Prompt::Answer::pressed(QMessageBox::Cancel)); // the nesting question
                child<QPushButton>(dialog, "btnBrowseLocal")->click();
            } else if (change.startsWith(QLatin1String("cloud:"))) {
                // The cast is unchecked and relies on onShowSettings opening a
                // FolderSettingsDialog.
                static_cast<FolderSettingsDialog*>(dialog)->takeCloudPath(change.mid(6));
            } else if (!change.isEmpty()) {
                // QAbstractButton is the common base of push buttons, radio buttons and check
                // boxes, so one branch serves all the names used in the rows. Clicking the check
                // box of an active folder unticks it.
                child<QAbstractButton>(dialog, change.toLatin1().constData())->click();
            }
            return int(QDialog::Accepted);
        });
        m_synced->onShowSettings(folder, justAdded);
        const QString got = QStringLiteral("%1 %2 %3 %4 %5 added=%6")
                                .arg(folder->getFolderMethod())
                                .arg(folder->getFolderMode())
                                .arg(QFileInfo(folder->getPath()).fileName())
                                .arg(folder->isInactivated() ? 1 : 0)
                                .arg(folder->getFolderState() == SyncFolder::STATE_DONE ? 4 : 0)
                                .arg(added.count());
        QTEST(got, "expected");
        if (change.startsWith(QLatin1String("cloud:")))
            QCOMPARE(folder->getVellumoPath(), change.mid(6));
        QVERIFY(m_tabs->fx().waitIdle());
    }

    void settingsOfARunningFolderDoNotOpen()
    {
        SyncFolder* folder = m_tabs->folder(QStringLiteral("/a/Docs"), QStringLiteral("Docs"));
        int dialogs = 0;
        DialogRunner::Override runner([&](QDialog*) {
            ++dialogs;
            return int(QDialog::Accepted);
        });
        for (SyncFolder::SyncState state :
            { SyncFolder::STATE_QUEUED, SyncFolder::STATE_ANALYZING, SyncFolder::STATE_SYNCING }) {
            folder->setFolderState(state);
            m_synced->onShowSettings(folder);
        }
        QCOMPARE(dialogs, 0);
        // The states were set by hand with no sync behind them, so nothing else would bring the
        // folder back to idle.
        folder->setFolderState(SyncFolder::STATE_IDLE);
    }

    void removing_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("deleteAfter");
        QTest::newRow("kept in the cloud") << int(SyncFolder::NormalFolder) << false << false;
        QTest::newRow("deleted in the cloud") << int(SyncFolder::NormalFolder) << true << true;
        // For a favourite the flag is expected although the box is not ticked: the type alone
        // decides it.
        QTest::newRow("unfollowed") << int(SyncFolder::FavoriteFolder) << false << true;
    }
    void removing()
    {
        QFETCH(int, type);
        QFETCH(bool, tick);
        SyncFolder* folder = m_tabs->folder(
            m_tabs->fx().dir() + QStringLiteral("/Docs"), QStringLiteral("Docs"), SyncFolder::FolderType(type));
        // A QPointer turns null when the folder is destroyed, which lets the test watch the
        // deletion without touching freed memory.
        QPointer<SyncFolder> guard(folder);
        DialogRunner::Override runner([&](QDialog* dialog) {
            child<QCheckBox>(dialog, "chkboxDeleteCloudFolder")->setChecked(tick);
            // The box has to be set before the click, which ends the dialog. Returning the
            // dialog's own result means that its button handling, not the test, decides whether
            // the removal was accepted.
            child<QPushButton>(dialog, "removeButton")->click();
            return dialog->result();
        });
        bool deleteAfter = false;
        // The direct connection reads the flag during the emission, while the folder still exists.
        // A queued call could arrive after its deletion.
        const QMetaObject::Connection seen = connect(
            m_tabs->fx().controller(), &SyncController::removeFolderNow, this,
            [&](SyncFolder* f) { deleteAfter = f->isDeleteAfterRemove(); }, Qt::DirectConnection);
        m_synced->onRemoveFolder(folder);
        // The lambda refers to a local variable, so the connection must not outlive this function.
        disconnect(seen);
        QCOMPARE(m_tabs->model().getFolderCount(), 0);
        QTEST(deleteAfter, "deleteAfter");
        // The model drops the folder before onRemoveFolder returns, but the object itself is
        // deleted later, hence the polling.
        QTRY_VERIFY_WITH_TIMEOUT(!guard, 10000);
    }

    void doubleClicks()
    {
        const QString gone = m_tabs->fx().dir() + QStringLiteral("/Gone");
        SyncFolder* folder = m_tabs->folder(gone, QStringLiteral("Gone"));
        // The directory of this folder is not created, so a double-click has to fall back to the
        // web page, whose address ends in this id.
        folder->getSnapshot()->setFolderId(QStringLiteral("4711"));
        SyncFolder* here = m_tabs->fx().addFolder(QStringLiteral("Here"), SyncFolder::ScheduledMethod);
        SignedInPage::setReplyTimeout(60000);
        m_synced->onDoubleClick(m_tabs->model().index(0, 5)); // an empty cell
        QVERIFY(m_tabs->opened.isEmpty());
        // The cell is asked from the model, as a tile's position depends on how the model lays out
        // its folders.
        m_synced->onDoubleClick(
            m_tabs->model().index(m_tabs->model().getFolderRow(folder), m_tabs->model().getFolderColumn(folder)));
        m_synced->onDoubleClick(
            m_tabs->model().index(m_tabs->model().getFolderRow(here), m_tabs->model().getFolderColumn(here)));
        QCOMPARE(m_tabs->opened.size(), 2);
        QVERIFY(m_tabs->opened.at(0).toString().endsWith(QLatin1String("#sync:/4711")));
        QCOMPARE(m_tabs->opened.at(1), QUrl::fromLocalFile(here->getPath()));
        // Opening a folder whose directory is missing must not create that directory.
        QVERIFY(!QDir(gone).exists());
    }

    // Another device's folder carries its bare name as its path: a directory of that name where the program runs
    // is not that folder, so double-click and "Open Folder" open its web page.
    void anotherDevicesFolderOpensOnTheWeb()
    {
        QTemporaryDir work;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        // The relative path "Elsewhere" is resolved against the current directory, so this makes
        // the misleading case real: a check for existence alone would succeed and open the local
        // directory.
        QVERIFY(QDir().mkdir(QStringLiteral("Elsewhere")));
        SyncFolder* other
            = m_tabs->folder(QStringLiteral("Elsewhere"), QStringLiteral("Elsewhere"), SyncFolder::NormalFolder, true);
        QVERIFY(other);
        other->getSnapshot()->setFolderId(QStringLiteral("4712"));
        SignedInPage::setReplyTimeout(60000);
        m_synced->onDoubleClick(
            m_tabs->model().index(m_tabs->model().getFolderRow(other), m_tabs->model().getFolderColumn(other)));
        m_synced->onOpenFolder(other);
        // Restored before the comparisons, since a failing one returns at once and would leave the
        // process in a directory that is deleted with work.
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(m_tabs->opened.size(), 2);
        for (const QUrl& url : qAsConst(m_tabs->opened))
            QVERIFY2(url.toString().endsWith(QLatin1String("#sync:/4712")), qPrintable(url.toString()));
    }

    // The share dialog of a tile is its own window and goes away when it is closed.
    void sharing()
    {
        SyncFolder* folder = m_tabs->folder(QStringLiteral("/a/Docs"), QStringLiteral("Docs"));
        m_synced->onShareFolder(folder);
        ShareDialog* dialog = nullptr;
        // onShareFolder hands back no pointer, so the dialog is looked up among the top-level
        // widgets; finding it there also shows that it is a window of its own. The first match is
        // kept.
        for (QWidget* widget : QApplication::topLevelWidgets())
            dialog = dialog ? dialog : qobject_cast<ShareDialog*>(widget);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QPointer<ShareDialog> guard(dialog);
        dialog->reject();
        // The dialog may be deleted through the event loop rather than inside reject, so the check
        // is repeated while events are processed.
        QTRY_VERIFY(!guard);
    }

private:
    // Shared by all tests of the run and, as the first member, destroyed last.
    QTemporaryDir m_home;
    // These three are declared in the order in which init builds them, so destruction without
    // cleanup would also take the controller first.
    std::unique_ptr<TabFixture> m_tabs;
    std::unique_ptr<ClickableTableView> m_view;
    std::unique_ptr<TabControllerSynced> m_synced;
};

QTEST_MAIN(TestTabController)
#include "tst_tabcontroller.moc"
