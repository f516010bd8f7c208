/*
 * Releases the mouse on grid tiles and checks which signal the delegate emits and which folder it
 * carries. The helper emitted() listens to six signals while an action runs and turns them into
 * short text lines that can be compared in one go. FolderDelegateSync is tested on the user's own
 * folders, FolderDelegateFollow on followed shares that may have a synchronised copy. Cells are
 * 100 by 100, so a mouse position tells both the cell and the spot within its tile.
 */
#include "store/user.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "ui/views/folderdelegate.h"
#include "ui/views/foldermodelfollow.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>


namespace {

// Goes through the constructor for favourites, which makes the tile a followed share and not a
// plain grid folder. The caller owns the result.
SyncFolder* followedShare(const QString& name, const QString& favoriteId)
{
    Utility::Favorite favorite;
    favorite.name = name;
    favorite.id = favoriteId;
    favorite.access = QStringLiteral("update");
    auto* folder = new SyncFolder(favorite);
    folder->setName(name);
    return folder;
}

// On a release the left button caused the event but is no longer held, so the set of pressed
// buttons is empty; for the other types it is still down.
QMouseEvent mouse(QEvent::Type type, QPoint pos)
{
    return QMouseEvent(
        type, pos, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
}

// Places the cell by its index: cell (0,1) covers x from 100 to 199, so a release at x = 150 lies
// 50 pixels inside that tile.
QStyleOptionViewItem cellOption(const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.rect = QRect(index.column() * 100, index.row() * 100, 100, 100);
    return option;
}

// The signal each delegate emitted, as "signal name:folder name" ("-" for a null folder).
QStringList emitted(FolderDelegate* delegate, const std::function<void()>& act)
{
    // Filled by reference from the handlers below, in the order in which the signals arrive.
    QStringList lines;
    // A table of member pointers lets one handler serve signals that differ only in name.
    const QList<QPair<QString, void (FolderDelegate::*)(SyncFolder*)>> signalList = {
        { QStringLiteral("share"), &FolderDelegate::folderShare },
        { QStringLiteral("sync"), &FolderDelegate::folderSync },
        { QStringLiteral("inactivate"), &FolderDelegate::folderInactivate },
        { QStringLiteral("settings"), &FolderDelegate::folderSettings },
        { QStringLiteral("activate"), &FolderDelegate::folderActivate },
        { QStringLiteral("syncFavorite"), &FolderDelegate::folderSyncFavorite },
    };
    QList<QMetaObject::Connection> connections;
    for (const auto& entry : signalList) {
        // Copied into the handler by value, since this variable ends with each turn of the loop
        // while the connection lives on.
        const QString name = entry.first;
        connections << QObject::connect(delegate, entry.second, [&lines, name](SyncFolder* folder) {
            lines << name + QLatin1Char(':') + (folder ? folder->getName() : QStringLiteral("-"));
        });
    }
    act();
    // Must happen before returning: the handlers refer to the local list, and a later signal would
    // write to a list that no longer exists.
    for (const auto& connection : connections)
        QObject::disconnect(connection);
    return lines;
}

}

class TestFolderDelegate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        qInstallMessageHandler(testsupport::collectMessages);
        QVERIFY(testsupport::resetDatabase({ 1 }));
    }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    // The user's own grid: the release on each button of the second tile (cell 0,1) reaches its signal.
    void syncDelegateEmitsTheTileAction_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("inactivated");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QString>("signal");
        // The spot (110, 15), 10 pixels inside the tile, gives three different signals: stop for
        // an active hotsync folder, start for a scheduled one, activate for an inactivated one.
        // Share sits at 50 and settings at 85.
        const int hot = SyncFolder::HotsyncMethod;
        QTest::newRow("share") << hot << false << QPoint(150, 15) << "share:B";
        QTest::newRow("stop") << hot << false << QPoint(110, 15) << "inactivate:B";
        QTest::newRow("start") << int(SyncFolder::ScheduledMethod) << false << QPoint(110, 15) << "sync:B";
        QTest::newRow("activate") << hot << true << QPoint(110, 15) << "activate:B";
        QTest::newRow("settings") << hot << false << QPoint(185, 15) << "settings:B";
        // At y = 60 the release is below the button bar, so no signal may come.
        QTest::newRow("icon area") << hot << false << QPoint(150, 60) << "";
    }
    void syncDelegateEmitsTheTileAction()
    {
        QFETCH(int, method);
        QFETCH(bool, inactivated);
        QFETCH(QPoint, pos);
        QFETCH(QString, signal);
        User user;
        auto* a = new SyncFolder(QStringLiteral("/h/A"), QStringLiteral("quilm://A"));
        auto* b = new SyncFolder(QStringLiteral("/h/B"), QStringLiteral("quilm://B"));
        a->setName(QStringLiteral("A"));
        b->setName(QStringLiteral("B"));
        a->setInactivated(false);
        b->setInactivated(inactivated);
        b->setFolderMethod(SyncFolder::FolderMethod(method));
        // From here on the folders are in the user's list, and the user deletes them.
        user.addFolderAtPos(a, 0);
        user.addFolderAtPos(b, 1);
        // Takes the place of the folder model: one row of six cells, where a filled cell holds
        // "row,column" as its text.
        QStandardItemModel cells(1, 6);
        cells.setData(cells.index(0, 0), QStringLiteral("0,0"));
        cells.setData(cells.index(0, 1), QStringLiteral("0,1"));
        FolderDelegateSync delegate(&user);
        const QModelIndex index = cells.index(0, 1);
        QMouseEvent release = mouse(QEvent::MouseButtonRelease, pos);
        // The result is carried out of the lambda so that QVERIFY runs in the test itself; inside
        // the lambda a failure would leave only the lambda.
        bool taken = false;
        const QStringList lines
            = emitted(&delegate, [&] { taken = delegate.editorEvent(&release, &cells, cellOption(index), index); });
        // The release counts as handled even over the icon area, where no signal follows.
        QVERIFY(taken);
        // Joining the lines also catches surplus signals: two of them would give a longer text,
        // and none gives an empty one.
        QCOMPARE(lines.join(QLatin1Char(' ')), signal);
    }

    // The Following grid: the share's own actions carry the tile's folder, the others the user's synchronised
    // copy, or null when the share has none.
    void followDelegateCarriesTheSyncedCopy_data()
    {
        // The code column stands for the action: 6 sync favourite, 5 activate, 4 settings, 3
        // inactivate, 2 sync, 0 share. Codes 6 and 0 expect the tile's own folder even when a copy
        // exists.
        QTest::addColumn<bool>("withCopy");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("signal");
        QTest::newRow("sync favourite") << true << 6 << "syncFavorite:Plans";
        QTest::newRow("activate, copy") << true << 5 << "activate:Plans copy";
        QTest::newRow("inactivate, copy") << true << 3 << "inactivate:Plans copy";
        QTest::newRow("settings, copy") << true << 4 << "settings:Plans copy";
        QTest::newRow("sync, copy") << true << 2 << "sync:Plans copy";
        QTest::newRow("share") << true << 0 << "share:Plans";
        QTest::newRow("activate, no copy") << false << 5 << "activate:-";
        QTest::newRow("sync, no copy") << false << 2 << "sync:-";
    }
    void followDelegateCarriesTheSyncedCopy()
    {
        QFETCH(bool, withCopy);
        QFETCH(int, code);
        QFETCH(QString, signal);
        User user;
        // The copy has another name but the same favourite id as the tile, "fav-7", and that id is
        // what links the two. Its differing name shows in the signal text which folder was sent.
        auto* copy = new SyncFolder(QStringLiteral("/h/Plans"), QStringLiteral("Favorites://Plans"),
            QStringLiteral("fav-7"), SyncFolder::UpdateFavorite);
        copy->setName(QStringLiteral("Plans copy"));
        if (withCopy)
            user.addFolder(copy);
        else
            delete copy;
        // A followed share answers 6 anywhere on its bar; the other codes come from a grid folder of the same
        // favourite id whose buttons give them.
        SyncFolder* tile = followedShare(QStringLiteral("Plans"), QStringLiteral("fav-7"));
        if (code != 6) {
            delete tile;
            tile = new SyncFolder(QStringLiteral("/h/x"), QStringLiteral("quilm://x"));
            tile->setName(QStringLiteral("Plans"));
            tile->setFavoriteId(QStringLiteral("fav-7"));
            // Codes 5, 3 and 2 share one spot on the bar, so the folder's state has to choose
            // between them: inactivated gives 5, scheduled gives 2, and active hotsync gives 3.
            tile->setInactivated(code == 5);
            tile->setFolderMethod(code == 2 ? SyncFolder::ScheduledMethod : SyncFolder::HotsyncMethod);
        }
        FolderModelFollow model;
        model.addSyncFolder(tile);
        FolderDelegateFollow delegate(&user, &model);
        // The tile is in cell (0,0), so these are also positions within the tile. Codes 6 and 0
        // use the same point; the kind of folder decides which is meant.
        const QMap<int, QPoint> where { { 6, QPoint(50, 15) }, { 5, QPoint(10, 15) }, { 3, QPoint(10, 15) },
            { 2, QPoint(10, 15) }, { 4, QPoint(85, 15) }, { 0, QPoint(50, 15) } };
        const QModelIndex index = model.index(0, 0);
        QMouseEvent release = mouse(QEvent::MouseButtonRelease, where.value(code));
        const QStringList lines
            = emitted(&delegate, [&] { QVERIFY(delegate.editorEvent(&release, &model, cellOption(index), index)); });
        QCOMPARE(lines.join(QLatin1Char(' ')), signal);
        // Removing does not delete the folder, so the test does it, and only after the model has
        // let go of the pointer.
        model.removeFolder(tile);
        delete tile;
    }

    void onlyReleasesAreTaken()
    {
        User user;
        FolderModelFollow model;
        model.addSyncFolder(followedShare(QStringLiteral("Plans"), QStringLiteral("fav-7")));
        FolderDelegateFollow delegate(&user, &model);
        const QModelIndex filled = model.index(0, 0);
        // A single folder already gives the grid its six columns, so this index is valid although
        // no folder lies there.
        const QModelIndex empty = model.index(0, 3);
        QVERIFY(model.data(empty).toString().isEmpty());
        // A press, a move and a double click are turned down, even over the spot where a release
        // would emit a signal.
        for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonDblClick }) {
            QMouseEvent event = mouse(type, QPoint(50, 15));
            QStringList lines = emitted(
                &delegate, [&] { QVERIFY(!delegate.editorEvent(&event, &model, cellOption(filled), filled)); });
            QVERIFY(lines.isEmpty());
        }
        // x = 350 is the middle of column 3. A release on an empty cell is taken but has no folder
        // to report.
        QMouseEvent release = mouse(QEvent::MouseButtonRelease, QPoint(350, 15));
        const QStringList lines
            = emitted(&delegate, [&] { QVERIFY(delegate.editorEvent(&release, &model, cellOption(empty), empty)); });
        QVERIFY(lines.isEmpty());
        QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), filled), QSize(100, 100));
        // The test kept no pointer to the share, so it leaves the deletion to the model.
        model.clearFolderList();
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestFolderDelegate)
#include "tst_folderdelegate.moc"
