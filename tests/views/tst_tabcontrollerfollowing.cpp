/*
 * Drives the controller behind the grid of followed shares against a local fixture service,
 * together with the controller that adds synchronised folders. init() builds the fixture, two
 * grids and both controllers anew for each test and connects them as the program does. Shares
 * reach the grid either through update(), which asks the service and is over once isFetching()
 * turns false, or by handing a list straight to onGetFavoritesDone(). Tests then click at known
 * pixels of a tile or call a slot, and read the result from the model, signal spies and the
 * requests the service answered.
 */
#include "store/user.h"
#include "sync/syncfolder.h"
#include "tests/common/scriptedprompt.h"
#include "tests/common/tabfixture.h"
#include "tests/common/testsupport.h"
#include "tests/common/widgetshots.h"
#include "ui/share/sharedialog.h"
#include "ui/views/clickabletableview.h"
#include "ui/views/dialogrunner.h"
#include "ui/views/foldermodel.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/tabcontrollerfollowing.h"
#include "ui/views/tabcontrollersynced.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// These patterns serve two purposes: injecting a fault into matching requests and counting the
// ones answered. The list and the removal of one entry differ in method and in the last path
// segment.
const DevMatch favoritesList = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/users/*/favorites/"));
const DevMatch unfollowCall = DevMatch::rest(QStringLiteral("DELETE"), QStringLiteral("/v1/users/*/favorites/*"));

// A grid of 100-pixel cells, shown, so that a click lands on a known spot of a tile.
std::unique_ptr<ClickableTableView> makeGrid()
{
    auto view = std::make_unique<ClickableTableView>(nullptr);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setDefaultSectionSize(100);
    view->verticalHeader()->setDefaultSectionSize(100);
    // Room for six columns and two rows of 100 pixels, with a few pixels left over for the frame.
    view->resize(604, 210);
    return view;
}

// Cells are counted row by row, six to a row: cell 7 with inTile (10, 15) is clicked at (110,
// 115). The click goes to the viewport because an item view gets its mouse events there, and
// mouseClick() delivers press and release before it returns, so callers can check direct effects
// at once.
void release(ClickableTableView* view, int cell, QPoint inTile)
{
    const QPoint at((cell % 6) * 100 + inTile.x(), (cell / 6) * 100 + inTile.y());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Builds a list entry as the controller receives it, without the service knowing the share. Use
// addShare() when the entry has to come back from a real list request.
Utility::Favorite favorite(const QString& name, const QString& id)
{
    Utility::Favorite f;
    f.name = name;
    f.id = id;
    f.access = QStringLiteral("update");
    f.webShare.sharingUsername = QStringLiteral("bob");
    return f;
}

}

class TestTabControllerFollowing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(ControllerFixture::setUpProgram(m_home));
        // QSignalSpy and queued connections need argument types known to the meta-type system;
        // synchronisingAShare() reads a SyncFolder pointer back out of a spy.
        qRegisterMetaType<SyncFolder*>("SyncFolder*");
        qRegisterMetaType<QList<Utility::Favorite>>("QList<Utility::Favorite>");
    }
    void init()
    {
        m_tabs.reset(new TabFixture);
        QVERIFY(m_tabs->start());
        m_syncedView = makeGrid();
        m_followView = makeGrid();
        VellumoUnthreaded* client = &m_tabs->fx().fixture().client();
        // The synced controller works on the fixture's folder model, while the following one is
        // given no model and is read through its own getModel().
        m_synced.reset(new TabControllerSynced(
            m_tabs->fx().user(), client, m_tabs->fx().controller(), &m_tabs->model(), m_syncedView.get(), nullptr));
        m_following.reset(new TabControllerFollowing(
            m_tabs->fx().user(), client, m_tabs->fx().controller(), m_followView.get(), nullptr));
        // As the main window wires them: a share to synchronise is added by the Synced tab.
        connect(m_following.get(), &TabControllerFollowing::addSyncFolderFromFollow, m_synced.get(),
            qOverload<SyncFolder*>(&TabController::onAddSyncFolder));
    }
    void cleanup()
    {
        m_tabs->fx().service().releaseAll();
        // Controllers go before the grids and the fixture, since they were given raw pointers into
        // both.
        m_following.reset();
        m_synced.reset();
        m_followView.reset();
        m_syncedView.reset();
        m_tabs.reset();
    }

    // Each button of a sync folder's tile reaches its folder action.
    void syncedTileButtons()
    {
        SyncFolder* scheduled = m_tabs->fx().addFolder(QStringLiteral("A"), SyncFolder::ScheduledMethod);
        SyncFolder* hot = m_tabs->fx().addFolder(QStringLiteral("B"), SyncFolder::HotsyncMethod);
        m_syncedView->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_syncedView.get()));
        QVERIFY(widgetshots::save(m_syncedView.get(), QStringLiteral("grid-synced")));
        QSignalSpy launched(m_synced.get(), &TabController::executeSyncNow);
        int settings = 0;
        // Answers dialogs in place of a user: the lambda is called with the dialog and its return
        // value is the dialog's result. Rejecting leaves the folder's settings as they were.
        DialogRunner::Override runner([&](QDialog*) {
            ++settings;
            return int(QDialog::Rejected);
        });
        // The horizontal offset picks the button within a tile: 10 starts or toggles the folder,
        // 50 shares it and 85 opens its settings.
        release(m_syncedView.get(), 0, QPoint(10, 15)); // start the scheduled folder
        QCOMPARE(launched.count(), 1);
        QVERIFY(m_tabs->fx().waitIdle());
        release(m_syncedView.get(), 1, QPoint(85, 15)); // settings
        QCOMPARE(settings, 1);
        release(m_syncedView.get(), 1, QPoint(10, 15)); // inactivate the hotsync folder
        QVERIFY(hot->isInactivated());
        QVERIFY(m_tabs->fx().waitIdle());
        m_synced->update();
        // The tile may have moved in the update, so its cell is worked out again from the model:
        // row 0, column 1 gives cell 1.
        const int cell = m_tabs->model().getFolderRow(hot) * 6 + m_tabs->model().getFolderColumn(hot);
        release(m_syncedView.get(), cell, QPoint(10, 15)); // activate it again
        QVERIFY(!hot->isInactivated());
        QVERIFY(m_tabs->fx().waitIdle());
        // The column alone is enough as cell number because two folders fit in the first row.
        release(m_syncedView.get(), m_tabs->model().getFolderColumn(scheduled), QPoint(50, 15)); // share
        // The share dialog is still open after the click has returned, so it is searched for among
        // the top-level windows; the first match is kept.
        ShareDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            dialog = dialog ? dialog : qobject_cast<ShareDialog*>(widget);
        QVERIFY(dialog);
        dialog->reject();
    }

    // Showing the tab twice while the list is on its way asks once; the grid then holds one tile per share,
    // sorted, and the tiles of the previous list are gone.
    void favouritesRebuildTheGrid()
    {
        // Added out of order, so that the comparison of names proves the sorting and not the order
        // of arrival.
        addShare(QStringLiteral("beta"));
        addShare(QStringLiteral("Alpha"));
        addShare(QStringLiteral("gamma"));
        // The delay keeps the first request under way when the second update() comes.
        m_tabs->fx().service().inject(favoritesList, DevFault::latency(200));
        m_following->update();
        m_following->update();
        QTRY_VERIFY_WITH_TIMEOUT(!m_following->isFetching(), 20000);
        QCOMPARE(m_tabs->fx().fixture().answered(favoritesList).size(), 1);
        QCOMPARE(names(), (QStringList { "Alpha", "beta", "gamma" }));
        m_followView->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_followView.get()));
        QVERIFY(widgetshots::save(m_followView.get(), QStringLiteral("grid-following")));
        // Folder 0 is Alpha, which stays in the list while beta is removed. The pointer still has
        // to become null, as a new list replaces the tiles even of shares that remain; the
        // deletion may come later, hence the retrying check.
        QPointer<SyncFolder> old = m_following->getModel()->getFolder(0);
        m_tabs->fx().model().removeFavorite(m_shares.takeFirst());
        m_following->update();
        QTRY_VERIFY_WITH_TIMEOUT(!m_following->isFetching(), 20000);
        QCOMPARE(names(), (QStringList { "Alpha", "gamma" }));
        QTRY_VERIFY(!old);

        // A failed fetch keeps the grid and lets the next showing ask again.
        m_tabs->fx().service().inject(favoritesList, DevFault::replyWith(503));
        m_following->update();
        QTRY_VERIFY_WITH_TIMEOUT(!m_following->isFetching(), 20000);
        QCOMPARE(names(), (QStringList { "Alpha", "gamma" }));
    }

    // Unfollowing sends one DELETE and then fetches the list exactly once more, which empties the
    // grid. The earlier list requests are counted first so that only the new one matters. A null
    // folder must be tolerated.
    void unfollowing()
    {
        addShare(QStringLiteral("Plans"));
        m_following->update();
        QTRY_VERIFY_WITH_TIMEOUT(!m_following->isFetching() && names().size() == 1, 20000);
        const int lists = m_tabs->fx().fixture().answered(favoritesList).size();
        m_following->onUnfollowWebshare(m_following->getModel()->getFolder(0));
        QTRY_VERIFY_WITH_TIMEOUT(!m_following->isFetching(), 20000);
        QTRY_COMPARE(m_tabs->fx().fixture().answered(unfollowCall).size(), 1);
        QCOMPARE(m_tabs->fx().fixture().answered(favoritesList).size(), lists + 1);
        QVERIFY(names().isEmpty());
        m_following->onUnfollowWebshare(nullptr);
    }

    // The sync button of a share's tile adds it through the Synced tab. A second click while the dialog is open
    // is ignored, and a list arriving meanwhile is applied once the add is over: the tile in use stays.
    void synchronisingAShare()
    {
        m_following->onGetFavoritesDone({ favorite(QStringLiteral("Plans"), QStringLiteral("fav-1")),
            favorite(QStringLiteral("Zeta"), QStringLiteral("fav-2")) });
        m_followView->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_followView.get()));
        const QString parent = m_tabs->fx().dir() + QStringLiteral("/shares");
        QVERIFY(QDir().mkpath(parent));
        QSignalSpy asked(m_following.get(), &TabControllerFollowing::addSyncFolderFromFollow);
        QSignalSpy added(m_synced.get(), &TabController::folderAdded);
        ScriptedPrompt prompt;
        // The folder question behind the Browse button is answered with the parent; the share's
        // name is appended to it, giving "/shares/Plans" below the fixture's directory.
        prompt.answer(Prompt::Answer::chosen({ parent }));
        int dialogs = 0;
        // Runs while the add is in progress, which is the moment to try a second click, on Zeta,
        // and the arrival of a new list.
        DialogRunner::Override runner([&](QDialog* dialog) {
            ++dialogs;
            m_following->onFolderSyncFavorite(m_following->getModel()->getFolder(1));
            m_following->onGetFavoritesDone({ favorite(QStringLiteral("Other"), QStringLiteral("fav-3")) });
            // Pending deleteLater() calls are carried out here, so a tile dropped too early would
            // be gone before the dialog goes on using it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            dialog->findChild<QPushButton*>(QStringLiteral("btnBrowse"))->click();
            return int(QDialog::Accepted);
        });
        release(m_followView.get(), 0, QPoint(50, 15));
        QCOMPARE(dialogs, 1);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(added.count(), 1);
        // Read from the signal and not from the follow grid, which shows the new list by now.
        auto* copy = added.at(0).at(0).value<SyncFolder*>();
        m_tabs->fx().own(copy);
        QCOMPARE(copy->getName(), QStringLiteral("Plans"));
        QCOMPARE(copy->getPath(), parent + QStringLiteral("/Plans"));
        QCOMPARE(names(), QStringList { "Other" });
    }

    // The window may delete the grid before the tab's controller.
    void theViewMayGoFirst()
    {
        // The reverse of the order in cleanup(), whose own resets then find null pointers and do
        // nothing.
        m_followView.reset();
        m_following.reset();
    }

private:
    // Names come in model order, so comparing the list checks the sorting too.
    QStringList names() const
    {
        QStringList list;
        for (int i = 0; i < m_following->getModel()->getFolderCount(); ++i)
            list << m_following->getModel()->getFolder(i)->getName();
        return list;
    }
    // Creates the share in the service's model, where the next list request finds it, and
    // remembers the returned id for removal.
    void addShare(const QString& name)
    {
        DevModel::Favorite f;
        f.userId = m_tabs->fx().fixture().userId();
        f.name = name;
        f.folderId = m_tabs->fx().rootId();
        f.sharingUserName = QStringLiteral("bob");
        f.webShareName = name;
        f.created = QDateTime::currentDateTimeUtc();
        m_shares << m_tabs->fx().model().addFavorite(f);
    }

    QTemporaryDir m_home;
    std::unique_ptr<TabFixture> m_tabs;
    std::unique_ptr<ClickableTableView> m_syncedView;
    std::unique_ptr<ClickableTableView> m_followView;
    std::unique_ptr<TabControllerSynced> m_synced;
    std::unique_ptr<TabControllerFollowing> m_following;
    // Ids in order of creation. The list is not emptied between tests: takeFirst() in
    // favouritesRebuildTheGrid() yields beta because no test before it adds a share.
    QStringList m_shares;
};

QTEST_MAIN(TestTabControllerFollowing)
#include "tst_tabcontrollerfollowing.moc"
