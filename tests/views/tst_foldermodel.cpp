/*
 * Checks the grid arithmetic of the folder model and what it tells its views, using
 * FolderModelFollow. Folders fill rows of six columns in list order, and the tests compare
 * positions, cell data, flags and headers with that rule. The helper record() writes down the
 * model's signals in the order they come, since views depend on rows existing before a change
 * names them. Folders taken out one by one stay with the test, while clearFolderList() schedules
 * deletion, which the tests then carry out by sending the pending delete events.
 */
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "ui/views/foldermodelfollow.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Local path, cloud path and name all derive from the one name, so different names never clash.
// The folder is made active because sorting puts inactivated ones last.
SyncFolder* newFolder(const QString& name)
{
    auto* folder = new SyncFolder(QStringLiteral("/h/") + name, QStringLiteral("quilm://") + name);
    folder->setName(name);
    folder->setInactivated(false);
    return folder;
}

// What the model tells its views, in order.
QStringList record(FolderModel* model, const std::function<void()>& act)
{
    // The handlers run directly at the moment of each signal, so the order of the lines is the
    // order of emission.
    QStringList lines;
    // An invalid index is written as "()", which sets it apart from cell (0,0).
    auto cell = [](const QModelIndex& index) {
        return index.isValid() ? QStringLiteral("(%1,%2)").arg(index.row()).arg(index.column()) : QStringLiteral("()");
    };
    // For insertions and removals the announcing signals are recorded with their range. Of the
    // closing ones only rowsInserted is, so the expected lists name no finished removal and no
    // finished column insertion.
    QList<QMetaObject::Connection> connections {
        QObject::connect(model, &QAbstractItemModel::dataChanged,
            [&](const QModelIndex& a, const QModelIndex& b) { lines << QStringLiteral("data ") + cell(a) + cell(b); }),
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted,
            [&](const QModelIndex&, int first, int last) {
                lines << QStringLiteral("insert rows %1-%2").arg(first).arg(last);
            }),
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { lines << QStringLiteral("rows inserted"); }),
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved,
            [&](const QModelIndex&, int first, int last) {
                lines << QStringLiteral("remove rows %1-%2").arg(first).arg(last);
            }),
        QObject::connect(model, &QAbstractItemModel::columnsAboutToBeInserted,
            [&](const QModelIndex&, int first, int last) {
                // Both ends are inclusive, as Qt passes them: "0-5" means six columns.
                lines << QStringLiteral("insert columns %1-%2").arg(first).arg(last);
            }),
        QObject::connect(model, &FolderModel::updateFolderNow,
            [&](SyncFolder* f) { lines << QStringLiteral("update ") + (f ? f->getName() : QStringLiteral("-")); }),
    };
    act();
    // The handlers write to the local list, so they must be gone before it is.
    for (const auto& connection : connections)
        QObject::disconnect(connection);
    return lines;
}

}

class TestFolderModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        qInstallMessageHandler(testsupport::collectMessages);
        QVERIFY(testsupport::resetDatabase({ 1 }));
    }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    // The row count is the number of folders divided by six, rounded up: 6 folders fit one row, 7
    // need two, 13 need three. An emptied model keeps one row.
    void rowsFollowTheList_data()
    {
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("rows");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("6") << 6 << 1;
        QTest::newRow("7") << 7 << 2;
        QTest::newRow("12") << 12 << 2;
        QTest::newRow("13") << 13 << 3;
    }
    void rowsFollowTheList()
    {
        QFETCH(int, folders);
        QFETCH(int, rows);
        FolderModelFollow model;
        // Fails the test on any change that names cells the views do not have.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A model that never held a folder has no rows or columns at all, unlike one that was
        // emptied again.
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
        // Grown one by one past the wanted count, then shrunk back: both directions meet the same figure.
        for (int i = 0; i < folders + 7; ++i)
            model.addSyncFolder(newFolder(QStringLiteral("f%1").arg(i)));
        for (int i = 0; i < 7; ++i) {
            // Fetched before the removal, while the position still exists; the model only drops
            // the folder, so the test deletes it afterwards.
            SyncFolder* last = model.getFolder(model.getFolderCount() - 1);
            model.removeFolder(model.getFolderCount() - 1);
            delete last;
        }
        // Removing from an empty list must change nothing and leave the one row standing.
        if (folders == 0)
            model.removeFolder(0);
        QCOMPARE(model.getFolderCount(), folders);
        QCOMPARE(model.rowCount(), rows);
        // rowCount() is what the views are told, getRowCount() is the model's own figure. If they
        // drift apart, views ask for cells that do not exist.
        QCOMPARE(model.getRowCount(), rows);
        QCOMPARE(model.columnCount(), 6);
        model.clearFolderList();
        // The cleared folders wait for the event loop to delete them. No loop runs between here
        // and the end of the test, so their delete events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Position divided by six gives the row and the remainder the column: 10 is row 1, column 4,
    // and 15 is row 2, column 3. Positions 6 and 11 are the two ends of row 1.
    void positionsAndCells_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("6") << 6 << 1 << 0;
        QTest::newRow("10") << 10 << 1 << 4;
        QTest::newRow("11") << 11 << 1 << 5;
        QTest::newRow("15") << 15 << 2 << 3;
        QTest::newRow("0") << 0 << 0 << 0;
    }
    void positionsAndCells()
    {
        QFETCH(int, position);
        QFETCH(int, row);
        QFETCH(int, column);
        FolderModelFollow model;
        for (int i = 0; i < 16; ++i)
            model.addSyncFolder(newFolder(QStringLiteral("f%1").arg(i)));
        SyncFolder* folder = model.getFolder(position);
        QCOMPARE(model.getFolderRow(folder), row);
        QCOMPARE(model.getFolderColumn(folder), column);
        QCOMPARE(model.getFolder(row, column), folder);
        // The cell's text is its own coordinates, not the folder's name.
        QCOMPARE(model.data(model.index(row, column)).toString(), QStringLiteral("%1,%2").arg(row).arg(column));
        // Never added to the model, so the test keeps ownership.
        std::unique_ptr<SyncFolder> stranger(newFolder(QStringLiteral("x")));
        // An unknown folder gives row 0, which is also a real row. Only the column of -1 tells
        // that it was not found.
        QCOMPARE(model.getFolderRow(stranger.get()), 0);
        QCOMPARE(model.getFolderColumn(stranger.get()), -1);
        // With 16 folders the last position is 15, so 16 is the first one past the end; both sides
        // of the range answer null.
        QCOMPARE(model.getFolder(16), nullptr);
        QCOMPARE(model.getFolder(-1), nullptr);
        model.clearFolderList();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cellQueries_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("set");
        // Empty cells in the grid carry the same flags as filled ones; only the invalid index has
        // none.
        const int editable = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren | Qt::ItemIsEditable;
        // Rows are filled in for a model of 8 folders below.
        QTest::newRow("filled, display") << int(Qt::DisplayRole) << QVariant(QStringLiteral("1,1")) << editable
                                         << false;
        QTest::newRow("filled, edit") << int(Qt::EditRole) << QVariant(QStringLiteral("1,1")) << editable << true;
        QTest::newRow("filled, decoration") << int(Qt::DecorationRole) << QVariant() << editable << false;
        // Eight folders fill row 1 only up to column 1, so (1,4) exists but shows nothing. It
        // still accepts an edit.
        QTest::newRow("empty cell of the last row") << int(Qt::DisplayRole) << QVariant() << editable << true;
        QTest::newRow("invalid") << int(Qt::DisplayRole) << QVariant() << int(Qt::NoItemFlags) << false;
    }
    void cellQueries()
    {
        QFETCH(int, role);
        QFETCH(QVariant, data);
        QFETCH(int, flags);
        QFETCH(bool, set);
        FolderModelFollow model;
        for (int i = 0; i < 8; ++i)
            model.addSyncFolder(newFolder(QStringLiteral("f%1").arg(i)));
        // The start of the row's name picks the cell: (1,1) holds the eighth and last folder,
        // (1,4) is empty, and other names test an invalid index.
        const QString tag = QTest::currentDataTag();
        const QModelIndex index = tag.startsWith(QLatin1String("filled")) ? model.index(1, 1)
            : tag.startsWith(QLatin1String("empty"))                      ? model.index(1, 4)
                                                                          : QModelIndex();
        QCOMPARE(model.data(index, role), data);
        QCOMPARE(int(model.flags(index)), flags);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // An edit on a valid cell is reported as done and announces one change, but the value is
        // not kept: the data read afterwards is the same as before. With the display role, or
        // without a valid index, the call answers false and stays silent.
        QCOMPARE(model.setData(index, QStringLiteral("ignored"), set ? int(Qt::EditRole) : int(Qt::DisplayRole)),
            set && index.isValid());
        QCOMPARE(changed.count(), set && index.isValid() ? 1 : 0);
        QCOMPARE(model.data(index, role), data);
        model.clearFolderList();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void headers()
    {
        // The model is empty, yet sections 2 and 3 have headers: the text is made from the
        // zero-based number alone. Roles other than display get an invalid value.
        FolderModelFollow model;
        QCOMPARE(model.headerData(3, Qt::Vertical, Qt::DisplayRole), QVariant(QStringLiteral("Row 3")));
        QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::DisplayRole), QVariant(QStringLiteral("Column 2")));
        QCOMPARE(model.headerData(3, Qt::Vertical, Qt::DecorationRole), QVariant());
        QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::ToolTipRole), QVariant());
    }

    // The cells a change names exist when the views hear of it: rows first, then the range up to the new tile; a
    // removed folder repaints what is left of the grid.
    void seventhFolderSignals()
    {
        FolderModelFollow model;
        // Only the first folder brings in the six columns; the seventh below adds a row and no
        // columns.
        QStringList first = record(&model, [&] { model.addSyncFolder(newFolder(QStringLiteral("f0"))); });
        QCOMPARE(first, QStringList({ "insert rows 0-0", "rows inserted", "insert columns 0-5", "data (0,0)(0,0)" }));
        for (int i = 1; i < 6; ++i)
            model.addSyncFolder(newFolder(QStringLiteral("f%1").arg(i)));
        // The new folder is at position 6, cell (1,0). Were the data change sent before the row
        // was inserted, it would name a cell the views do not know yet.
        const QStringList seventh = record(&model, [&] { model.addSyncFolder(newFolder(QStringLiteral("f6"))); });
        QCOMPARE(seventh, QStringList({ "insert rows 1-1", "rows inserted", "data (0,0)(1,0)" }));
        SyncFolder* last = model.getFolder(6);
        // The model reports the removed folder by pointer while it leaves, so it has to be alive
        // during the call and is deleted only later.
        const QStringList removed = record(&model, [&] { model.removeFolder(last); });
        QCOMPARE(removed, QStringList({ "remove rows 1-1", "update f6", "data (0,0)(0,5)" }));
        delete last;
        model.clearFolderList();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void orderRule()
    {
        // The root folder comes first even when inactivated, then the active folders by name, then
        // the inactivated ones. Case is ignored: by character codes "apple" would follow "Banana",
        // as lower-case letters come after capitals.
        FolderModelFollow model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        SyncFolder* banana = model.addSyncFolder(newFolder(QStringLiteral("Banana")));
        SyncFolder* idle = model.addSyncFolder(newFolder(QStringLiteral("zebra")));
        idle->setInactivated(true);
        SyncFolder* home = model.addSyncFolder(newFolder(QStringLiteral("Vellumo")));
        home->setFolderType(SyncFolder::VellumoRootFolder);
        home->setInactivated(true);
        SyncFolder* apple = model.addSyncFolder(newFolder(QStringLiteral("apple")));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.sortFolders();
        // Sorting is announced as a reset and not as a change of cells.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(reset.count(), 1); // every tile may show another folder now
        QCOMPARE(model.getFolder(0), home);
        QCOMPARE(model.getFolder(1), apple);
        QCOMPARE(model.getFolder(2), banana);
        QCOMPARE(model.getFolder(3), idle);
        model.clearFolderList();
        QCOMPARE(model.rowCount(), 1);
        // A QPointer turns null when its object is deleted, which shows that clearing scheduled
        // the deletion and that sending the events carried it out.
        QPointer<SyncFolder> gone(apple);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(gone.isNull());
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestFolderModel)
#include "tst_foldermodel.moc"
