/*
 * Checks how a folder tile behaves on screen: which click code a position gives, which icon,
 * status word, counter and tooltip a folder yields, and how painting moves the mouse cursor and
 * tooltip. Most tests build a folder with makeFolder, push it into a state through its setters,
 * then ask SyncFolder or SyncFolderTile for the result. Tests with a matching _data slot run once
 * for each row of that table. The home folder, message handler, database and tile resources are
 * set up once before the tests, and the override cursor stack and tooltip are global to the
 * application, so tests that touch them put them back. The screenshot pass runs only when an
 * environment variable names an output folder.
 */
#include "core/utility.h"
#include "store/snapshot.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "ui/views/contextmenu.h"
#include "ui/views/dialogrunner.h"
#include "ui/views/syncfoldertile.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Folder = std::unique_ptr<SyncFolder>;

// The kinds of tile the grids show, active and idle unless a test changes them.
Folder makeFolder(const QString& kind, const QString& name = QStringLiteral("Docs"))
{
    // A followed folder is built from a Favorite record and gets no local path here, while the
    // other kinds get a path under /home/u. The kinds "normal" and "other" both take the last
    // branch, and so would a misspelled kind, which gives a plain folder and not a failure.
    Folder folder;
    if (kind == QLatin1String("followed")) {
        Utility::Favorite favorite;
        favorite.name = name;
        favorite.id = QStringLiteral("fav-1");
        favorite.access = QStringLiteral("update");
        folder.reset(new SyncFolder(favorite));
    } else if (kind == QLatin1String("favorite")) {
        folder.reset(new SyncFolder(QStringLiteral("/home/u/") + name, QStringLiteral("Favorites://") + name,
            QStringLiteral("fav-2"), SyncFolder::UpdateFavorite));
        folder->setFavoriteSharingUser(QStringLiteral("anna"));
    } else {
        folder.reset(new SyncFolder(QStringLiteral("/home/u/") + name, QStringLiteral("quilm://Documents/") + name));
        if (kind == QLatin1String("home"))
            folder->setFolderType(SyncFolder::VellumoRootFolder);
    }
    folder->setName(name);
    // Set explicitly so that the tests start from an active folder whichever constructor ran. Rows
    // that need an inactive one switch it back after this call.
    folder->setInactivated(false);
    if (kind == QLatin1String("other"))
        folder->setOtherDeviceFolder(true);
    return folder;
}

// Paints tiles side by side, each with its own state and cursor position, for the screenshots.
class TileStrip : public QWidget {
public:
    // The folder pointer is not owned, so the folder must outlive the strip. The mouse position is
    // relative to the tile's own top left corner, and paintEvent shifts it: (50, 15) in the third
    // tile becomes (250, 15) in the widget.
    struct Tile {
        SyncFolder* folder;
        QStyle::State state;
        QPoint mouse;
    };
    explicit TileStrip(QList<Tile> tiles)
        : m_tiles(std::move(tiles))
    {
        // Each tile takes a 100 by 100 square, so seven tiles make a widget of 700 by 100, which
        // is also the size of the saved image.
        resize(100 * m_tiles.size(), 100);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Starts as an arrow on each paint and is then handed from tile to tile, because
        // paintSyncAt both reads and updates the shape it last set.
        Qt::CursorShape shape = Qt::ArrowCursor;
        for (int i = 0; i < m_tiles.size(); ++i) {
            const QRect rect(i * 100, 0, 100, 100);
            SyncFolderTile::paintSyncAt(
                m_tiles[i].folder, &painter, rect.topLeft() + m_tiles[i].mouse, rect, m_tiles[i].state, shape);
        }
        // A tile painted as hovered can push an override cursor, and no later paint with the mouse
        // elsewhere is sure to follow and remove it. Emptying the stack keeps the hand from
        // leaking into the rest of the run. This also drops overrides that were there before the
        // paint.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

private:
    QList<Tile> m_tiles;
};

// The widget need not be shown, as grab() renders it off screen by running its paint event. A
// failed save is recorded as a test failure, but QVERIFY returns only from this helper, so the
// caller goes on to its next picture.
void screenshot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELLUMO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Qt offers only the top of the override stack, so the depth is found by popping everything and
// pushing it back. The stack is the same afterwards, which lets a test call this between two
// paints.
int overrideDepth()
{
    int depth = 0;
    QList<QCursor> popped;
    while (QGuiApplication::overrideCursor()) {
        // The cursor is copied before the restore, since the pointer refers to the stack entry
        // about to be removed. Prepending puts the bottom entry first: with A below B, the list
        // grows from B to A, B, and pushing it in that order leaves B on top again.
        popped.prepend(*QGuiApplication::overrideCursor());
        QGuiApplication::restoreOverrideCursor();
        ++depth;
    }
    for (const QCursor& cursor : popped)
        QGuiApplication::setOverrideCursor(cursor);
    return depth;
}

}

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. A slot whose name ends in _data is not a test itself but fills the table
// for the slot of the same name.
class TestSyncFolderTile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The home folder is isolated before the database is reset and the tile resources are
        // loaded, so that later setup does not run against the real one. The message handler must
        // be in place before removingTileLogs, which reads the collected log.
        QVERIFY(testsupport::isolateHome(m_home));
        qInstallMessageHandler(testsupport::collectMessages);
        QVERIFY(testsupport::resetDatabase({ 1 }));
        SyncFolderTile::initResources();
    }
    // Passing null gives Qt its default handler back, so messages logged while the application
    // shuts down no longer go to the collector.
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    // Positions are relative to a 100 by 100 tile. The bar covers x 4 to 95 and y 4 to 29, and its
    // three button squares start at x 8, 42 and 76, each 16 pixels wide, from y 9 to 24. A code of
    // -1 means that the click hits nothing. Many rows sit on the first or last pixel of an area,
    // or one pixel outside it, so a shift by one fails.
    void hitTest_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("inactivated");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("code");
        const int hot = SyncFolder::HotsyncMethod, scheduled = SyncFolder::ScheduledMethod;
        const int idle = SyncFolder::STATE_IDLE;
        QTest::newRow("removing") << "normal" << int(SyncFolder::STATE_REMOVING) << hot << false << QPoint(10, 10)
                                  << -1;
        QTest::newRow("aborting") << "normal" << int(SyncFolder::STATE_ABORTING) << hot << false << QPoint(60, 20)
                                  << -1;
        QTest::newRow("below the bar") << "normal" << idle << hot << false << QPoint(50, 30) << -1;
        QTest::newRow("outside left of bar") << "normal" << idle << hot << false << QPoint(3, 10) << -1;
        // The whole bar acts as one button for a followed folder, so its last pixel (95, 29)
        // counts even though it lies outside the three squares.
        QTest::newRow("followed, anywhere on bar") << "followed" << idle << hot << true << QPoint(95, 29) << 6;
        QTest::newRow("followed, below bar") << "followed" << idle << hot << true << QPoint(50, 60) << -1;
        // For another device's folder the bar is also a single target: (4, 4), outside the left
        // square, gives the same 5 as (8, 9) inside it.
        QTest::newRow("other device, bar") << "other" << idle << hot << true << QPoint(4, 4) << 5;
        QTest::newRow("other device, left button") << "other" << idle << hot << true << QPoint(8, 9) << 5;
        QTest::newRow("left, inactivated") << "normal" << idle << hot << true << QPoint(8, 9) << 5;
        QTest::newRow("left, hotsync") << "normal" << idle << hot << false << QPoint(23, 24) << 3;
        QTest::newRow("left, scheduled idle") << "normal" << idle << scheduled << false << QPoint(15, 15) << 2;
        // The same click on a scheduled folder gives 2 when idle and 3 while syncing, whereas a
        // hotsync folder gives 3 even when idle. The left button's code thus depends on method and
        // state together.
        QTest::newRow("left, scheduled syncing")
            << "normal" << int(SyncFolder::STATE_SYNCING) << scheduled << false << QPoint(15, 15) << 3;
        QTest::newRow("left edge + 1 misses") << "normal" << idle << hot << false << QPoint(24, 15) << -1;
        QTest::newRow("centre, normal") << "normal" << idle << hot << false << QPoint(42, 9) << 0;
        QTest::newRow("centre, home") << "home" << idle << hot << false << QPoint(57, 24) << 0;
        // A favourite has no share button, so the centre square that gives 0 on a normal or home
        // folder is dead here. The tooltip table expects the same.
        QTest::newRow("centre, favourite") << "favorite" << idle << hot << false << QPoint(50, 15) << -1;
        QTest::newRow("centre row above misses") << "normal" << idle << hot << false << QPoint(50, 8) << -1;
        QTest::newRow("right, idle") << "normal" << idle << hot << false << QPoint(76, 9) << 4;
        QTest::newRow("right, done") << "normal" << int(SyncFolder::STATE_DONE) << hot << false << QPoint(91, 24) << 4;
        // The right button answers when the folder is idle or done, but not once it is queued or
        // analysing.
        QTest::newRow("right, queued") << "normal" << int(SyncFolder::STATE_QUEUED) << hot << false << QPoint(80, 15)
                                       << -1;
        QTest::newRow("right, analysing")
            << "normal" << int(SyncFolder::STATE_ANALYZING) << hot << false << QPoint(80, 15) << -1;
        QTest::newRow("bar gap") << "normal" << idle << hot << false << QPoint(30, 15) << -1;
    }
    void hitTest()
    {
        QFETCH(QString, kind);
        QFETCH(int, state);
        QFETCH(int, method);
        QFETCH(bool, inactivated);
        QFETCH(QPoint, pos);
        QFETCH(int, code);
        Folder folder = makeFolder(kind);
        folder->setFolderMethod(SyncFolder::FolderMethod(method));
        if (inactivated)
            folder->setInactivated(true);
        // The state is applied last, after the method and the inactivated flag, so that the row's
        // state is the one in force when the click is tested.
        folder->setFolderState(SyncFolder::SyncState(state));
        // The second origin proves that the areas move with the tile's rectangle: (8, 9) must give
        // the same code as (108, 109) in a tile that starts at (100, 100). Code that compared
        // against fixed positions would pass the first round and fail the second.
        for (const QPoint origin : { QPoint(0, 0), QPoint(100, 100) })
            QCOMPARE(folder->editorEvent(origin + pos, QRect(origin, QSize(100, 100))), code);
    }

    // The wide row form of a folder is 280 by 56 and has its own areas. It shares the codes of the
    // tile for start (2), inactivate (3), settings (4) and an inactive folder (5), and adds 1 for
    // the open area.
    void rowHitTest_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("inactivated");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("code");
        const int idle = SyncFolder::STATE_IDLE, syncing = SyncFolder::STATE_SYNCING;
        const int running = SyncFolder::MODE_RUNNING;
        QTest::newRow("removing") << int(SyncFolder::STATE_REMOVING) << running << false << QPoint(10, 10) << -1;
        // An inactive row is one large target, so a spot far from the buttons still gives 5. The
        // next row at x 281 lies beyond the right edge, which is 279 for a width of 280.
        QTest::newRow("inactivated, anywhere") << idle << running << true << QPoint(270, 50) << 5;
        QTest::newRow("inactivated, outside") << idle << running << true << QPoint(281, 50) << -1;
        QTest::newRow("open area") << idle << running << false << QPoint(5, 7) << 1;
        // The right edge of the row is 279 and 279 - 250 = 29, so x 30 lies just past the open
        // area.
        QTest::newRow("open area ends at x2 - 250") << idle << running << false << QPoint(30, 20) << -1;
        QTest::newRow("start") << idle << running << false << QPoint(106, 30) << 2;
        QTest::newRow("start while syncing") << syncing << running << false << QPoint(120, 40) << -1;
        // Pausing changes the mode and not the state. The folder is still syncing, yet the start
        // button works again, while the row before shows it dead in running mode.
        QTest::newRow("start while paused") << syncing << int(SyncFolder::MODE_PAUSED) << false << QPoint(145, 51) << 2;
        QTest::newRow("inactivate") << syncing << running << false << QPoint(150, 40) << 3;
        // The last pixel row of the buttons is y 51. The final row of the table tries y 52 and
        // must miss.
        QTest::newRow("settings") << idle << running << false << QPoint(233, 51) << 4;
        QTest::newRow("remove has no code") << idle << running << false << QPoint(80, 40) << -1;
        QTest::newRow("below the buttons") << idle << running << false << QPoint(120, 52) << -1;
    }
    void rowHitTest()
    {
        QFETCH(int, state);
        QFETCH(int, mode);
        QFETCH(bool, inactivated);
        QFETCH(QPoint, pos);
        QFETCH(int, code);
        Folder folder = makeFolder(QStringLiteral("normal"));
        folder->setInactivated(inactivated);
        folder->setFolderState(SyncFolder::SyncState(state));
        folder->setMode(SyncFolder::SyncMode(mode));
        // The hint is checked first because the rectangle below is written with the same 280 by
        // 56. If the hint changed, the positions in the table would no longer describe a real row.
        QCOMPARE(folder->sizeHorizontalHint(), QSize(280, 56));
        for (const QPoint origin : { QPoint(0, 0), QPoint(100, 100) })
            QCOMPARE(folder->editorHorizontalEvent(origin + pos, QRect(origin, QSize(280, 56))), code);
    }

    void paletteAndPixmapHelpers()
    {
        QPalette palette;
        palette.setColor(QPalette::Disabled, QPalette::Window, Qt::red);
        QPixmap texture(4, 4);
        texture.fill(Qt::blue);
        SyncFolder::setTexture(palette, QPalette::Window, texture);
        // The cache key is equal only when two pixmaps share the same data, so this proves that
        // the given texture reached all three colour groups and not merely something that looks
        // like it.
        for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Disabled, QPalette::Inactive })
            QCOMPARE(palette.brush(group, QPalette::Window).texture().cacheKey(), texture.cacheKey());
        // Setting the texture must not lose the colour a group already had, so the red put on the
        // disabled group earlier has to survive.
        QCOMPARE(palette.brush(QPalette::Disabled, QPalette::Window).color(), QColor(Qt::red));
        const QPixmap copy = SyncFolder::setToGrayScale(texture);
        QCOMPARE(copy.toImage(), texture.toImage());
    }

    void removingTileLogs()
    {
        Folder folder = makeFolder(QStringLiteral("normal"));
        folder->setFolderState(SyncFolder::STATE_REMOVING);
        // The result is dropped on purpose, so the check below looks at what is returned after the
        // click and not at messages from building the folder.
        testsupport::takeLog();
        folder->editorEvent(QPoint(10, 10), QRect(0, 0, 100, 100));
        QVERIFY(testsupport::takeLog().contains(QStringLiteral("Folder is being removed!")));
    }

    // The numbers for favoriteType are cast straight to the enum: by the row names 0 is read, 1 is
    // plus and 2 is collab. For upload mode a followed folder shows the same icon as a normal one,
    // while a favourite has its own.
    void standardIcon_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("favoriteType");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("icon");
        const int up = SyncFolder::UploadMode, down = SyncFolder::DownloadMode, both = SyncFolder::BidirectionalMode;
        QTest::newRow("normal both") << "normal" << 0 << both << "folder_48.png";
        QTest::newRow("normal down") << "normal" << 0 << down << "folderD_48.png";
        QTest::newRow("normal up") << "normal" << 0 << up << "folderU_48.png";
        QTest::newRow("home up") << "home" << 0 << up << "vellumoFolder_48.png";
        QTest::newRow("followed collab both") << "followed" << 2 << both << "folder_fav_coll_48.png";
        QTest::newRow("followed plus down") << "followed" << 1 << down << "folder_fav_wsplus_48.png";
        QTest::newRow("followed read both") << "followed" << 0 << both << "folder_fav48.png";
        QTest::newRow("followed up") << "followed" << 2 << up << "folderU_48.png";
        QTest::newRow("favourite collab both") << "favorite" << 2 << both << "folder_favcollabB48.png";
        QTest::newRow("favourite plus both") << "favorite" << 1 << both << "folder_favplusB48.png";
        QTest::newRow("favourite down") << "favorite" << 2 << down << "folder_favD48.png";
        QTest::newRow("favourite up") << "favorite" << 1 << up << "folder_favU48.png";
    }
    void standardIcon()
    {
        QFETCH(QString, kind);
        QFETCH(int, favoriteType);
        QFETCH(int, mode);
        QFETCH(QString, icon);
        Folder folder = makeFolder(kind);
        folder->setFavoriteType(SyncFolder::FavoriteType(favoriteType));
        forceMode(folder.get(), mode);
        const QPixmap expected = icon.isEmpty()
            ? QPixmap()
            : Utility::getPixmap(QStringLiteral(":/vellumo/resources/Icons for Vellumo/") + icon);
        // Guards the comparison below. A missing resource gives a null pixmap, and all null
        // pixmaps have the same cache key, so a wrong file name could otherwise match a missing
        // icon and pass.
        QVERIFY(icon.isEmpty() || !expected.isNull());
        QCOMPARE(folder->getStandardPixmap().cacheKey(), expected.cacheKey());
    }

    // Modes are plain numbers here: 0 is up, 1 is down and 2 is both. The favourite row relies on
    // the UpdateFavorite type that makeFolder passes to the constructor, as this test does not set
    // a type itself.
    void rowIcon_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("hover");
        QTest::addColumn<QString>("icon");
        const int hot = SyncFolder::HotsyncMethod, scheduled = SyncFolder::ScheduledMethod;
        QTest::newRow("home") << "home" << hot << 0 << false << "vellumoFolder_36.png";
        QTest::newRow("favourite both") << "favorite" << hot << 2 << false << "folder_favcollabB36.png";
        QTest::newRow("hotsync both") << "normal" << hot << 2 << false << "hotsyncFolder_36.png";
        QTest::newRow("scheduled both hover") << "normal" << scheduled << 2 << true << "folder_36_hover.png";
        QTest::newRow("hotsync down") << "normal" << hot << 1 << false << "folderHD_36.png";
        QTest::newRow("scheduled up") << "normal" << scheduled << 0 << false << "folderU_36.png";
        // There is no fallback to the normal icon when the hover variant does not exist. The
        // caller gets a null pixmap.
        QTest::newRow("missing hover stays missing") << "normal" << hot << 0 << true << "";
    }
    void rowIcon()
    {
        QFETCH(QString, kind);
        QFETCH(int, method);
        QFETCH(int, mode);
        QFETCH(bool, hover);
        QFETCH(QString, icon);
        Folder folder = makeFolder(kind);
        folder->setFolderMethod(SyncFolder::FolderMethod(method));
        forceMode(folder.get(), mode);
        const QPixmap pixmap = folder->getPixmap(hover);
        if (icon.isEmpty()) {
            QVERIFY(pixmap.isNull());
            return;
        }
        QCOMPARE(pixmap.cacheKey(),
            Utility::getPixmap(QStringLiteral(":/vellumo/resources/Icons for Vellumo/") + icon).cacheKey());
        // Besides fixing the icon size, this catches the case where both pixmaps above are null,
        // since a null pixmap has size 0 by 0 and not 36 by 36.
        QCOMPARE(pixmap.size(), QSize(36, 36));
    }

    // Ticks drive the dots, which run from one to three and start over: 1 tick gives one dot, 3
    // give three, 4 give one again, and 0 give none. Aborting and removing have a fixed three dots
    // whatever the tick count, and idle and done have no word.
    void statusWord_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<int>("hotFolders");
        QTest::addColumn<int>("foldersFound");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("word");
        const int running = SyncFolder::MODE_RUNNING, paused = SyncFolder::MODE_PAUSED;
        const int queued = SyncFolder::STATE_QUEUED, syncing = SyncFolder::STATE_SYNCING;
        QTest::newRow("idle") << int(SyncFolder::STATE_IDLE) << true << 0 << 0 << running << 2 << "";
        QTest::newRow("done") << int(SyncFolder::STATE_DONE) << true << 0 << 0 << running << 0 << "";
        QTest::newRow("aborting") << int(SyncFolder::STATE_ABORTING) << true << 0 << 0 << running << 2
                                  << "Aborting sync...";
        QTest::newRow("removing") << int(SyncFolder::STATE_REMOVING) << true << 0 << 0 << running << 2 << "Removing...";
        QTest::newRow("queued, nothing found") << queued << false << 0 << 0 << running << 3 << "Queued...";
        QTest::newRow("indexing") << int(SyncFolder::STATE_ANALYZING) << false << 0 << 4 << running << 1 << "Indexing.";
        QTest::newRow("searching") << syncing << true << 2 << 4 << running << 2 << "Searching..";
        QTest::newRow("syncing, dots wrap") << syncing << true << 0 << 4 << running << 4 << "Syncing.";
        QTest::newRow("syncing before a tick") << syncing << true << 0 << 0 << running << 0 << "Syncing";
        QTest::newRow("paused, no dots") << syncing << true << 0 << 4 << paused << 2 << "Paused!";
        QTest::newRow("paused while queued, no dots") << queued << false << 0 << 0 << paused << 2 << "Queued";
        // A pending hot folder outranks the pause, so the word is Searching and not Paused!, but
        // the pause still stops the dots although two ticks have passed.
        QTest::newRow("paused but searching") << syncing << true << 1 << 0 << paused << 2 << "Searching";
    }
    void statusWord()
    {
        QFETCH(int, state);
        QFETCH(bool, listed);
        QFETCH(int, hotFolders);
        QFETCH(int, foldersFound);
        QFETCH(int, mode);
        QFETCH(int, ticks);
        QFETCH(QString, word);
        Folder folder = makeFolder(QStringLiteral("normal"));
        folder->setFolderState(SyncFolder::SyncState(state));
        if (!listed)
            folder->setHotsyncState(SyncFolder::NORMAL); // a new walk begins
        // Confirms the starting point for both values of listed before the word is tested, so a
        // wrong listing state fails here and not as a puzzling word.
        QCOMPARE(folder->isRemoteComplete(), listed);
        for (int i = 0; i < hotFolders; ++i)
            folder->incrementHotFoldersCount();
        // One call is made for each folder the row counts as found. The rows depend on how many
        // calls are made and not on any particular folder, so null will do.
        for (int i = 0; i < foldersFound; ++i)
            folder->setLastRemoteFolder(nullptr);
        folder->setMode(SyncFolder::SyncMode(mode));
        for (int i = 0; i < ticks; ++i)
            folder->updateProgressAngle();
        QCOMPARE(SyncFolderTile::statusWord(folder.get()), word);
    }

    // The text appears only strictly between nothing and everything: 1000 in total with 600 left
    // is 400 done, so 40%, while 0% and 100% give an empty text. A zero total must not be divided
    // by, and more left than counted must not give a negative figure.
    void progressTexts_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("left");
        QTest::addColumn<QString>("percent");
        QTest::newRow("nothing counted") << qint64(0) << qint64(0) << "";
        QTest::newRow("more left than counted") << qint64(100) << qint64(150) << "";
        QTest::newRow("nothing done") << qint64(100) << qint64(100) << "";
        QTest::newRow("40 %") << qint64(1000) << qint64(600) << "40%";
        QTest::newRow("all done") << qint64(100) << qint64(0) << "";
        // Both sizes exceed a signed 32-bit integer, so this row fails if the percentage is worked
        // out in int. The leading qint64 makes the products here 64-bit from the first step.
        QTest::newRow("large files") << qint64(6) * 1024 * 1024 * 1024 << qint64(3) * 1024 * 1024 * 1024 << "50%";
    }
    void progressTexts()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, left);
        QFETCH(QString, percent);
        QCOMPARE(SyncFolderTile::percentageText(total, left), percent);
    }

    void requestCounter()
    {
        Folder folder = makeFolder(QStringLiteral("normal"));
        for (int i = 0; i < 10; ++i)
            folder->incrementSyncRequests();
        folder->decrementSyncRequests(false);
        folder->decrementSyncRequests(false);
        // With two of ten requests finished the text reads 3/10, so it counts the request now
        // under way and not the number finished.
        QCOMPARE(SyncFolderTile::counterText(folder->getActiveTotalSyncRequests(), folder->getActiveSyncRequests()),
            QStringLiteral("3/10"));
    }

    // Positions refer to a bar from (4, 4) to (95, 29). The point (30, 15) lies in the gap between
    // the left and centre buttons, where the folder's location is shown. A button that is missing
    // or disabled, such as share on a favourite or settings while syncing, falls back to that same
    // location text.
    void toolTips_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("state");
        QTest::addColumn<QPoint>("mouse");
        QTest::addColumn<QString>("text");
        const int idle = SyncFolder::STATE_IDLE;
        QTest::newRow("location") << "normal" << false << idle << QPoint(30, 15)
                                  << "Vellumo path: CloudDrive://Documents/Docs/\nLocal path: /home/u/Docs";
        QTest::newRow("favourite location") << "favorite" << false << idle << QPoint(30, 15)
                                            << "Vellumo path: Favorites://anna/Docs/\nLocal path: /home/u/Docs";
        // The warning about locked files is put in front of the location and does not replace it.
        QTest::newRow("locked files first")
            << "normal" << true << idle << QPoint(30, 15)
            << "One or more files in this folder could not be updated because they are locked by some other "
               "application.\nVellumo path: CloudDrive://Documents/Docs/\nLocal path: /home/u/Docs";
        QTest::newRow("left button") << "normal" << false << idle << QPoint(10, 10) << "Toggle sync";
        QTest::newRow("share button") << "normal" << false << idle << QPoint(50, 10) << "Share this folder";
        QTest::newRow("no share button on a favourite")
            << "favorite" << false << idle << QPoint(50, 10)
            << "Vellumo path: Favorites://anna/Docs/\nLocal path: /home/u/Docs";
        QTest::newRow("settings button") << "normal" << false << idle << QPoint(80, 10) << "Settings";
        QTest::newRow("settings while busy") << "normal" << false << int(SyncFolder::STATE_SYNCING) << QPoint(80, 10)
                                             << "Vellumo path: CloudDrive://Documents/Docs/\nLocal path: /home/u/Docs";
    }
    void toolTips()
    {
        QFETCH(QString, kind);
        QFETCH(bool, locked);
        QFETCH(int, state);
        QFETCH(QPoint, mouse);
        QFETCH(QString, text);
        Folder folder = makeFolder(kind);
        folder->setHasLockedFiles(locked);
        folder->setFolderState(SyncFolder::SyncState(state));
        QCOMPARE(SyncFolderTile::hoverToolTip(folder.get(), QRect(QPoint(4, 4), QPoint(95, 29)), mouse), text);
    }

    void buttonSquaresMatchTheHitAreas()
    {
        // The bar belongs to a tile at (100, 100), so taking 100 off gives the squares used in
        // hitTest_data: x 8 to 23, 42 to 57 and 76 to 91. The two-point form of QRect includes
        // both corners. If a drawn button moves without its hit area, this test and that table
        // disagree.
        const QRect bar(QPoint(104, 104), QPoint(195, 129));
        QCOMPARE(SyncFolderTile::leftButton(bar), QRect(QPoint(108, 109), QPoint(123, 124)));
        QCOMPARE(SyncFolderTile::centreButton(bar), QRect(QPoint(142, 109), QPoint(157, 124)));
        QCOMPARE(SyncFolderTile::rightButton(bar), QRect(QPoint(176, 109), QPoint(191, 124)));
    }

    void cursorFollowsTheShareButton()
    {
        Folder folder = makeFolder(QStringLiteral("normal"));
        QImage image(100, 100, QImage::Format_ARGB32);
        QPainter painter(&image);
        Qt::CursorShape shape = Qt::ArrowCursor;
        const QRect tile(0, 0, 100, 100);
        const QStyle::State hovered = QStyle::State_Enabled | QStyle::State_MouseOver;
        // Taken as a baseline because the stack might not be empty at this point. Later checks
        // compare with it and not with zero.
        const int depth = overrideDepth();
        auto paintAt = [&](QPoint mouse, QStyle::State state) {
            SyncFolderTile::paintSyncAt(folder.get(), &painter, mouse, tile, state, shape);
        };
        paintAt(QPoint(50, 15), hovered);
        QCOMPARE(shape, Qt::PointingHandCursor);
        // Checked separately because the next line dereferences the pointer, which is null when no
        // override is set.
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        paintAt(QPoint(50, 60), hovered);
        QCOMPARE(shape, Qt::ArrowCursor);
        QCOMPARE(overrideDepth(), depth);
        // The button is painted twice under the mouse before the mouse leaves. Had each paint
        // pushed its own cursor, one would be left over after each round and the depth would be
        // two too high at the end.
        for (int i = 0; i < 2; ++i) {
            paintAt(QPoint(50, 15), hovered);
            paintAt(QPoint(50, 15), hovered);
            paintAt(QPoint(30, 50), hovered);
        }
        QCOMPARE(overrideDepth(), depth);
        // A tile painted with State_Off alone (a preview) leaves the cursor as it is.
        paintAt(QPoint(50, 15), QStyle::State_Off);
        QCOMPARE(shape, Qt::ArrowCursor);
        QCOMPARE(overrideDepth(), depth);
        // Another device's folder: the hand over its "Activate" bar.
        Folder other = makeFolder(QStringLiteral("other"));
        SyncFolderTile::paintSyncAt(other.get(), &painter, QPoint(20, 20), tile, hovered, shape);
        QCOMPARE(shape, Qt::PointingHandCursor);
        // Moving off the bar must pop the hand that the previous call pushed. The shape variable
        // is shared by both folders, as it would be for tiles in one view.
        SyncFolderTile::paintSyncAt(other.get(), &painter, QPoint(20, 70), tile, hovered, shape);
        QCOMPARE(overrideDepth(), depth);
        // A busy folder's settings button gives no hand.
        folder->setFolderState(SyncFolder::STATE_SYNCING);
        paintAt(QPoint(80, 15), hovered);
        QCOMPARE(shape, Qt::ArrowCursor);
    }

    void toolTipShowsNamesAsText()
    {
        QWidget window;
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Folder folder = makeFolder(QStringLiteral("favorite"));
        folder->setFavoriteSharingUser(QStringLiteral("<b>x</b>"));
        QImage image(100, 100, QImage::Format_ARGB32);
        QPainter painter(&image);
        Qt::CursorShape shape = Qt::ArrowCursor;
        // The real cursor is moved over a visible window because tooltips belong to the desktop.
        // The tile itself is painted into an image, so its position and hover state come purely
        // from the arguments.
        QCursor::setPos(window.mapToGlobal(QPoint(30, 15)));
        SyncFolderTile::paintSyncAt(
            folder.get(), &painter, QPoint(30, 15), QRect(0, 0, 100, 100), QStyle::State_MouseOver, shape);
        QTRY_VERIFY(QToolTip::isVisible());
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        QVERIFY2(shown.toPlainText().contains(QStringLiteral("Favorites://<b>x</b>/Docs/")),
            qPrintable(shown.toPlainText()));
        QVERIFY(shown.toPlainText().contains(QStringLiteral("Local path: /home/u/Docs")));
        SyncFolderTile::paintSyncAt(
            folder.get(), &painter, QPoint(30, 15), QRect(0, 0, 100, 100), QStyle::State_Enabled, shape);
        // Painting the same tile without State_MouseOver must take the tip away. Qt hides a
        // tooltip after a short delay, so the check polls instead of testing once.
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // The tip of the hovered tile goes when the tile's menu opens and stays away while the menu is open, however
    // often the tile repaints under it.
    void toolTipGivesWayToTheMenu()
    {
        QWidget window;
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Folder folder = makeFolder(QStringLiteral("normal"));
        QImage image(100, 100, QImage::Format_ARGB32);
        QPainter painter(&image);
        Qt::CursorShape shape = Qt::ArrowCursor;
        QCursor::setPos(window.mapToGlobal(QPoint(30, 15)));
        auto hover = [&] {
            SyncFolderTile::paintSyncAt(
                folder.get(), &painter, QPoint(30, 15), QRect(0, 0, 100, 100), QStyle::State_MouseOver, shape);
        };
        hover();
        QTRY_VERIFY(QToolTip::isVisible());
        ContextMenu menu;
        // Replaces the blocking way of running a menu. popup() returns at once, so exec() comes
        // back with the menu still open and the test can go on to repaint the tile beneath it.
        MenuRunner::Override runner([&](QMenu* shown) {
            shown->popup(window.mapToGlobal(QPoint(30, 15)));
            return nullptr;
        });
        menu.exec(folder.get());
        QVERIFY(menu.isVisible());
        QTRY_VERIFY(!QToolTip::isVisible());
        // Repaints the hovered tile with the menu open, which would normally show the tip again.
        // After the menu closes, the same call must bring it back, which proves that the tip was
        // only held off.
        hover();
        QVERIFY(!QToolTip::isVisible());
        menu.close();
        hover();
        QVERIFY(QToolTip::isVisible());
        // The tooltip is global, so it is hidden here to keep it out of the tests that follow.
        QToolTip::hideText();
    }

    void screenshots()
    {
        // Skips before any folder is built, so an ordinary run reports the test as skipped and not
        // as passed.
        if (qEnvironmentVariableIsEmpty("VELLUMO_SCREENSHOT_DIR"))
            QSKIP("VELLUMO_SCREENSHOT_DIR names no folder");
        const QStyle::State plain = QStyle::State_Enabled;
        const QStyle::State hovered = plain | QStyle::State_MouseOver;
        Folder idle = makeFolder(QStringLiteral("normal"), QStringLiteral("Documents"));
        Folder scheduled = makeFolder(QStringLiteral("normal"), QStringLiteral("Scheduled"));
        scheduled->setFolderMethod(SyncFolder::ScheduledMethod);
        Folder inactive = makeFolder(QStringLiteral("normal"), QStringLiteral("Inactive"));
        inactive->setInactivated(true);
        Folder other = makeFolder(QStringLiteral("other"), QStringLiteral("Laptop folder"));
        Folder queued = makeFolder(QStringLiteral("normal"), QStringLiteral("Queued"));
        queued->setFolderState(SyncFolder::STATE_QUEUED);
        queued->setHotsyncState(SyncFolder::NORMAL);
        queued->updateProgressAngle();
        // Two ticks put two dots after the word, so the picture shows the animation partway
        // through.
        queued->updateProgressAngle();
        Folder syncing = makeFolder(QStringLiteral("normal"), QStringLiteral("Syncing"));
        syncing->setFolderState(SyncFolder::STATE_SYNCING);
        for (int i = 0; i < 10; ++i)
            syncing->incrementSyncRequests();
        for (int i = 0; i < 7; ++i)
            syncing->decrementSyncRequests(false);
        // Of 1000 bytes 400 are done and 600 remain, which is the 40% case of progressTexts. The
        // requests above, seven of ten finished, correspond to 8/10 by the counting in
        // requestCounter.
        syncing->incrementSyncSize(1000);
        syncing->decrementSyncSizeRemaining(400, false);
        syncing->updateProgressAngle();
        Folder paused = makeFolder(QStringLiteral("normal"), QStringLiteral("Paused"));
        paused->setFolderState(SyncFolder::STATE_SYNCING);
        paused->setMode(SyncFolder::MODE_PAUSED);
        Folder removing = makeFolder(QStringLiteral("normal"), QStringLiteral("Removing"));
        removing->setFolderState(SyncFolder::STATE_REMOVING);
        Folder followed = makeFolder(QStringLiteral("followed"), QStringLiteral("Shared plans"));
        followed->setInactivated(true);
        Folder favorite = makeFolder(QStringLiteral("favorite"), QStringLiteral("Anna's photos"));
        Folder longName = makeFolder(QStringLiteral("normal"), QStringLiteral("A folder name far too long to fit"));
        longName->setHasLockedFiles(true);
        Folder home = makeFolder(QStringLiteral("home"), QStringLiteral("Vellumo"));
        home->setFolderState(SyncFolder::STATE_DONE);
        Folder error = makeFolder(QStringLiteral("normal"), QStringLiteral("Drop"));
        error->setMode(SyncFolder::MODE_ERROR);

        // The idle folder appears three times because its look also depends on the style state and
        // mouse position: plain, hovered over the share button, and selected. The folders are
        // locals declared before the strip, so its raw pointers stay valid while it is painted.
        TileStrip first(
            { { idle.get(), plain, {} }, { scheduled.get(), plain, {} }, { idle.get(), hovered, QPoint(50, 15) },
                { inactive.get(), plain, {} }, { inactive.get(), hovered, QPoint(50, 60) },
                { other.get(), hovered, QPoint(20, 20) }, { idle.get(), plain | QStyle::State_Selected, {} } });
        screenshot(&first, QStringLiteral("tiles-idle"));
        TileStrip second({ { queued.get(), plain, {} }, { syncing.get(), plain, {} }, { paused.get(), plain, {} },
            { removing.get(), plain, {} }, { followed.get(), hovered, QPoint(50, 15) }, { followed.get(), plain, {} },
            { favorite.get(), hovered, QPoint(30, 50) } });
        screenshot(&second, QStringLiteral("tiles-busy"));
        syncing->setFolderState(SyncFolder::STATE_SYNCING);
        // Gathers the unusual cases: a name too long for the tile together with locked files, a
        // home folder that is done, a folder in error mode, a busy folder hovered at its settings
        // button, and a tile with State_Off alone, as used for a preview.
        TileStrip third({ { longName.get(), plain, {} }, { home.get(), plain, {} }, { error.get(), plain, {} },
            { syncing.get(), hovered, QPoint(80, 15) }, { idle.get(), QStyle::State_Off, {} } });
        screenshot(&third, QStringLiteral("tiles-edges"));
    }

private:
    // Reads the mode back so that a setter which does not take the value fails here and not later
    // as a wrong icon. QCOMPARE leaves only this helper on failure, and the calling test carries
    // on with the failure already recorded.
    static void forceMode(SyncFolder* folder, int mode)
    {
        folder->setFolderMode(SyncFolder::FolderMode(mode));
        QCOMPARE(int(folder->getFolderMode()), mode);
    }

    // Deletes its folder when destroyed, so it is a member and not a local of initTestCase: the
    // isolated home must last as long as the tests do.
    QTemporaryDir m_home;
};

// Creates the application object before the test object, which the widgets, pixmaps and cursors
// here depend on. The moc include below is needed because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_MAIN(TestSyncFolderTile)
#include "tst_syncfoldertile.moc"
