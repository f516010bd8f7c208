/*
 * Tests the grid model of the user's own synchronised folders, together with the user's list, the
 * database, the disk and the settings. A folder passed to addSyncFolder() is activated, stored and
 * connected, and removeFolder() takes it off the list and its bytes out of the category totals
 * without deleting it. Before each test init() puts database, user, settings and bookmarks back to
 * a known start, since the model writes to all of these. The home folder set-up is run both
 * directly and through a controller on a second thread, with HOME pointing to a temporary folder
 * for the time of the run.
 */
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "ui/views/foldermodelsync.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

// Lets the category travel inside a QVariant, so a test can read it back from a spied signal with
// value<>().
Q_DECLARE_METATYPE(Utility::FileCategory)

namespace {

// Creates missing parent folders first, so a test can name a deep path in one call. The file gets
// one byte of content.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// The bookmarks file that the sidebar of GTK file dialogs reads, below the user's configuration
// folder.
QString bookmarks()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/gtk-3.0/bookmarks");
}

// Owns what a test made and the user's list does not hold (a failed comparison leaves folders listed; the user
// deletes those).
struct Folders {
    // Keeps only the pointer, so the user must outlive this object. The tests' user is a member of
    // the test class and outlives their local variables.
    explicit Folders(const User* listing)
        : user(listing)
    {
    }
    ~Folders()
    {
        // Folders still in the user's list are skipped, as deleting them here would have the user
        // delete them a second time. qAsConst keeps the loop from copying the list.
        for (SyncFolder* folder : qAsConst(owned)) {
            if (!user->getFolders().contains(folder))
                delete folder;
        }
    }
    // Without a cloud path one is formed from the name, so two calls with the same path and name
    // produce a duplicate for the model. The result stays owned here even after it was added.
    SyncFolder* make(const QString& path, const QString& name, const QString& cloud = QString())
    {
        auto* folder = new SyncFolder(path, cloud.isEmpty() ? QStringLiteral("quilm://Documents/") + name : cloud);
        folder->setName(name);
        owned << folder;
        return folder;
    }
    const User* user;
    // Folders the model creates itself have to be appended by hand.
    QList<SyncFolder*> owned;
};

}

class TestFolderModelSync : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        qInstallMessageHandler(testsupport::collectMessages);
        // Registers the type by name at run time, as QSignalSpy needs it to record arguments of
        // this type.
        qRegisterMetaType<Utility::FileCategory>("Utility::FileCategory");
    }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }
    // Runs before each test. The user id "1" is the same in the database, the profile and the user
    // object.
    void init()
    {
        QVERIFY(testsupport::resetDatabase({ 1 }));
        CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));
        // Without the setting and the bookmarks file the sidebar counts as not yet set up,
        // whatever the test before did.
        QSettings().remove(QStringLiteral("placesFolder"));
        QFile::remove(bookmarks());
        // The old user is destroyed only now, when the previous test's model, a local variable, is
        // already gone.
        m_user.reset(new User);
        m_user->setUserId(QStringLiteral("1"));
        m_user->setUsername(QStringLiteral("u"));
        // Drops the messages collected so far, so a test sees only its own.
        testsupport::takeLog();
    }

    void addStoresActivatesAndRelays()
    {
        Folders folders(m_user.get());
        FolderModelSync model(m_user.get());
        SyncFolder* docs = folders.make(m_home.filePath(QStringLiteral("Docs")), QStringLiteral("Docs"));
        // A new folder starts out inactivated, so being active two lines below is the work of
        // addSyncFolder().
        QVERIFY(docs->isInactivated());
        QCOMPARE(model.addSyncFolder(docs), docs);
        QVERIFY(!docs->isInactivated());
        // An id above 0 shows that the folder was stored in the database.
        QVERIFY(docs->getDBId() > 0);
        QSignalSpy files(&model, &FolderModel::localFileChange);
        QSignalSpy dirs(&model, &FolderModel::localFolderChange);
        LiveSyncMap changes;
        changes.insert(QStringLiteral("a.txt"), 1);
        // Emitted by the test in place of a real change on disk. The model must pass both signals
        // on under its own names, with the folder's path first.
        emit docs->fileChanged(docs->getPath(), changes);
        emit docs->directoryChanged(docs->getPath(), changes);
        QCOMPARE(files.count(), 1);
        QCOMPARE(dirs.count(), 1);
        QCOMPARE(files.at(0).at(0).toString(), docs->getPath());

        // The same local and cloud paths again: refused, not connected, not stored; the two-path form answers null.
        SyncFolder* again = folders.make(docs->getPath(), QStringLiteral("Docs"));
        // A refused folder stays with the caller, and `folders` deletes it at the end.
        QCOMPARE(model.addSyncFolder(again), nullptr);
        QVERIFY(again->isInactivated());
        QCOMPARE(model.addSyncFolder(docs->getPath(), docs->getVellumoPath(), false), nullptr);
        // The refused folder's signal must not arrive: the count stays at 1 from the first folder.
        emit again->fileChanged(again->getPath(), changes);
        QCOMPARE(files.count(), 1);
        QCOMPARE(model.getFolderCount(), 1);
        QCOMPARE(testsupport::rows(QStringLiteral("syncfolder_table")), 1);
        QCOMPARE(model.getFolderByPath(docs->getPath()), docs);
        QCOMPARE(model.getFolderByPath(QStringLiteral("/nowhere")), nullptr);
        // Off the user's list, the folder belongs to `folders` alone again and is deleted with it.
        model.removeFolder(docs);
    }

    void anotherDevicesFolderStaysInactivated()
    {
        Folders folders(m_user.get());
        FolderModelSync model(m_user.get());
        // The last argument marks the folder as another device's. It enters the grid but is
        // neither activated nor stored, hence no row in the table.
        SyncFolder* other
            = model.addSyncFolder(m_home.filePath(QStringLiteral("Laptop")), QStringLiteral("quilm://Laptop"), true);
        QVERIFY(other);
        // This form of the call creates the folder itself, so it has to be handed to `folders`
        // here.
        folders.owned << other;
        QVERIFY(other->isOtherDeviceFolder());
        QVERIFY(other->isInactivated());
        QCOMPARE(testsupport::rows(QStringLiteral("syncfolder_table")), 0);
        // It sorts behind the active folders and its tile offers "Activate".
        SyncFolder* zed
            = model.addSyncFolder(folders.make(m_home.filePath(QStringLiteral("zed")), QStringLiteral("zed")));
        model.sortFolders();
        // By name alone "Laptop" would come before "zed"; the inactivated state outweighs the
        // name.
        QCOMPARE(model.getFolder(0), zed);
        // Point (50, 15) is the middle of the bar, where an active hotsync tile offers sharing.
        // This tile answers 5, the code for activating.
        QCOMPARE(other->editorEvent(QPoint(50, 15), QRect(0, 0, 100, 100)), 5);
        model.removeFolder(other);
        model.removeFolder(zed);
    }

    // Everything the window does to its grid, watched by Qt's model tester, which fails the test on a change that
    // names cells the views do not have; every change still reaches the views.
    void changesKeepTheModelSound()
    {
        Folders folders(m_user.get());
        FolderModelSync model(m_user.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Keeps the folders in the order they were added, so they can be picked by pointer after
        // sorting has moved them.
        QList<SyncFolder*> added;
        // Seven names, one more than a row holds, so that a later removal also takes away a row.
        for (const char* name : { "Zed", "Bee", "Ant", "Eel", "Owl", "Cat", "Dog" }) {
            added << model.addSyncFolder(folders.make(m_home.filePath(QLatin1String(name)), QLatin1String(name)));
        }
        QCOMPARE(model.rowCount(), 2);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.sortFolders();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.getFolder(0)->getName(), QStringLiteral("Ant"));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.removeFolder(added.at(5)); // Cat: the grid shrinks to one row and repaints it
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(changed.count(), 1);
        // The second argument is the bottom right cell: the repaint reaches to column 5 although
        // six folders are now all that remain.
        QCOMPARE(changed.first().at(1).toModelIndex(), model.index(0, 5));
        // A folder the model does not hold. Updating it must still name cells that exist, or the
        // tester fails the test.
        std::unique_ptr<SyncFolder> stranger(
            new SyncFolder(m_home.filePath(QStringLiteral("X")), QStringLiteral("quilm://X")));
        model.updateFolder(stranger.get());
        model.updateFolder(added.first());
        model.updateData(added.last()->getSnapshot());
        // One change from the removal and one from each of the three updates, the unknown folder's
        // included.
        QCOMPARE(changed.count(), 4);
        for (SyncFolder* folder : m_user->getFolders())
            QVERIFY(model.flags(model.index(model.getFolderRow(folder), model.getFolderColumn(folder)))
                & Qt::ItemIsEditable);
        // Removing the first folder repeatedly shifts all others each time, still under the eye of
        // the tester.
        while (model.getFolderCount() > 0)
            model.removeFolder(0);
    }

    void removeTakesTheBytesOutOnce()
    {
        Folders folders(m_user.get());
        FolderModelSync model(m_user.get());
        SyncFolder* a = folders.make(m_home.filePath(QStringLiteral("A")), QStringLiteral("A"));
        SyncFolder* b = folders.make(m_home.filePath(QStringLiteral("B")), QStringLiteral("B"));
        // 3 GiB is 3221225472 bytes, more than a signed 32-bit number can hold, so a total cut to
        // int would show. The first factor is 64-bit to keep the product from overflowing.
        const qint64 big = qint64(3) * 1024 * 1024 * 1024;
        // Folder a gets 10, 20, 30, 40 and 50 bytes, folder b the large size plus 0 to 4. Every
        // category has a total of its own, so a mix-up would be noticed.
        for (int c = 0; c < 5; ++c) {
            a->getSnapshot()->setFileCategorySize(Utility::FileCategory(c), (c + 1) * 10);
            b->getSnapshot()->setFileCategorySize(Utility::FileCategory(c), big + c);
        }
        model.addSyncFolder(a);
        model.addSyncFolder(b);
        QSignalSpy sizes(&model, &FolderModel::categorySizeChanged);
        // Sums up both snapshots and sends one signal per category.
        model.gatherFileRatioData();
        QCOMPARE(sizes.count(), 5);
        // Document is category 0: big + 0 from b and 10 from a.
        QCOMPARE(model.getCategorySize(Utility::Document), big + 10);
        QCOMPARE(model.getCategorySize(Utility::Other), big + 4 + 50);
        // Uncategorized reports the same total as Other, and a number outside the known categories
        // gives 0.
        QCOMPARE(model.getCategorySize(Utility::Uncategorized), big + 4 + 50);
        QCOMPARE(model.getCategorySize(Utility::FileCategory(9)), qint64(0));
        sizes.clear();

        model.removeFolder(b);
        // The signals come in category order and carry the new totals, which are now those of
        // folder a alone.
        QCOMPARE(sizes.count(), 5);
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(sizes.at(c).at(0).value<Utility::FileCategory>(), Utility::FileCategory(c));
            QCOMPARE(sizes.at(c).at(1).toLongLong(), qlonglong((c + 1) * 10));
        }
        // The removed folder is still alive and can be asked. Its state and its snapshot both say
        // that running work on it is to stop.
        QCOMPARE(b->getFolderState(), SyncFolder::STATE_REMOVING);
        QVERIFY(b->getSnapshot()->shouldAbort());
        // The tab's remove flow and then the controller both remove it; the second call changes no total.
        sizes.clear();
        model.removeFolder(b);
        QCOMPARE(sizes.count(), 0);
        // Picture is category 1, so folder a's 20 bytes are left; a second subtraction of b would
        // have pushed the total far below zero.
        QCOMPARE(model.getCategorySize(Utility::Picture), qint64(20));

        model.removeFolder(a);
        QCOMPARE(model.getFolderCount(), 0);
        // The last removal leaves one empty row of six cells, not an empty grid.
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 6);
        QCOMPARE(model.getCategorySize(Utility::Video), qint64(0));
    }

    // In the second column "<root>" means the folder's own root entry, an empty text means nothing
    // is found, and any other text is the entry's path within the folder.
    void findEntryWithFullPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("entry");
        QTest::newRow("file in the folder") << "/h/a/Docs/x"
                                            << "x";
        QTest::newRow("nested") << "/h/a/Docs/sub/y"
                                << "sub/y";
        QTest::newRow("the folder itself") << "/h/a/Docs"
                                           << "<root>";
        QTest::newRow("with trailing slash") << "/h/a/Docs/"
                                             << "<root>";
        // The folder's path occurs here, but not at the start, so it must not match.
        QTest::newRow("same words in another tree") << "/b/h/a/Docs/x"
                                                    << "";
        // Only the leading path is cut off. Were each occurrence removed, "x" would be left, which
        // is also an entry and would be found wrongly.
        QTest::newRow("prefix stripped once") << "/h/a/Docs/h/a/Docs/x"
                                              << "h/a/Docs/x";
        QTest::newRow("not listed") << "/h/a/Docs/none"
                                    << "";
        // The entry z does exist in the favourite's snapshot; the search passes over folders of
        // that type.
        QTest::newRow("inside a favourite") << "/h/fav/z"
                                            << "";
        // "/h/a/Docsx" starts with the folder's path, but no slash follows it.
        QTest::newRow("name prefix is not a parent") << "/h/a/Docsx"
                                                     << "";
    }
    void findEntryWithFullPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, entry);
        Folders folders(m_user.get());
        FolderModelSync model(m_user.get());
        SyncFolder* docs = folders.make(QStringLiteral("/h/a/Docs"), QStringLiteral("Docs"));
        SyncFolder* fav = folders.make(QStringLiteral("/h/fav"), QStringLiteral("fav"));
        fav->setFolderType(SyncFolder::FavoriteFolder);
        // These entries exist only in the snapshot. Nothing is created on disk, since the search
        // works on entries alone.
        for (const char* name : { "x", "sub/y", "h/a/Docs/x" })
            docs->addEntry(QString::fromLatin1(name), 1, QDateTime::currentDateTime());
        fav->addEntry(QStringLiteral("z"), 1, QDateTime::currentDateTime());
        model.addSyncFolder(docs);
        model.addSyncFolder(fav);
        SnapshotEntry* found = model.findEntryWithFullPath(path);
        if (entry.isEmpty())
            QCOMPARE(found, nullptr);
        else if (entry == QLatin1String("<root>"))
            QCOMPARE(found, docs->getSnapshot()->getRoot());
        else
            QCOMPARE(found, docs->getEntryByFilePath(entry));
        // A row that expects an entry must really have one: the comparison above would also hold
        // if both sides were null.
        QVERIFY(entry.isEmpty() || found);
        model.removeFolder(docs);
        model.removeFolder(fav);
    }

    // Links inside the tree must be removed as links. Following them would delete files outside
    // the tree that only happen to be linked.
    void removeDirLeavesLinkTargets()
    {
        QTemporaryDir scratch;
        const QString tree = scratch.filePath(QStringLiteral("tree"));
        const QString outside = scratch.filePath(QStringLiteral("outside"));
        touch(tree + QStringLiteral("/a/b/file.txt"));
        touch(tree + QStringLiteral("/.hidden"));
        touch(outside + QStringLiteral("/kept.txt"));
        QVERIFY(QFile::link(outside, tree + QStringLiteral("/a/to-dir")));
        QVERIFY(QFile::link(outside + QStringLiteral("/kept.txt"), tree + QStringLiteral("/to-file")));
        // Points back up to its own ancestor, so a removal that followed it would go round in
        // circles.
        QVERIFY(QFile::link(tree + QStringLiteral("/a"), tree + QStringLiteral("/a/b/loop")));
        FolderModelSync model(m_user.get());
        QVERIFY(model.removeDir(tree));
        QVERIFY(!QFileInfo::exists(tree));
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("/kept.txt")));
        // A folder that does not exist counts as removed.
        QVERIFY(model.removeDir(scratch.filePath(QStringLiteral("never there"))));
    }

    void removeFolderIdsReturnsAtOnce()
    {
        QTemporaryDir scratch;
        const QString marker = Utility::folderIdFileName(QStringLiteral("Docs"));
        // One marker at the top, one a level down, and one in a folder whose name contains a "|",
        // which must be taken as an ordinary character.
        const QStringList markers { scratch.filePath(marker), scratch.filePath(QStringLiteral("a/") + marker),
            scratch.filePath(QStringLiteral("a/b|c/") + marker) };
        for (const QString& path : markers)
            touch(path);
        // Built the same way but for another folder name, so it must survive.
        const QString unrelated
            = scratch.filePath(QStringLiteral("a/") + Utility::folderIdFileName(QStringLiteral("Other")));
        touch(unrelated);
        FolderModelSync model(m_user.get());
        QElapsedTimer timer;
        // The call comes from a thread without an event loop, and that thread has to finish within
        // 5 seconds.
        std::unique_ptr<QThread> caller(QThread::create([&] {
            timer.start();
            model.removeFolderIds(scratch.path(), QStringLiteral("Docs"));
        }));
        caller->start();
        QVERIFY(caller->wait(5000));
        // The call may return before the files are gone, so this keeps checking, with events being
        // processed, until they are or the time runs out.
        QTRY_VERIFY(!QFileInfo::exists(markers.at(0)) && !QFileInfo::exists(markers.at(1))
            && !QFileInfo::exists(markers.at(2)));
        QVERIFY(QFileInfo::exists(unrelated));
    }

    void homeFolderSetup_data()
    {
        // `before` lists the folders to create in the home, separated by spaces; "listed" and
        // "nohome" are special words and not folder names. `bookmarked` says whether this run is
        // to record the sidebar as set up.
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("placesSet");
        QTest::addColumn<bool>("added");
        QTest::addColumn<bool>("bookmarked");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("created") << "" << false << true << false << "vellumo folder missing, attempting to create";
        QTest::newRow("present") << "Vellumo" << false << true << true
                                 << "vellumo folder not present in sync folder model";
        QTest::newRow("present, sidebar done") << "Vellumo" << true << true << false << "vellumo folder should be: ";
        QTest::newRow("a lower-case folder beside it")
            << "Vellumo vellumo" << false << true << true << "vellumo folder should be: ";
        QTest::newRow("home folder listed")
            << "listed" << false << false << false << "vellumo folder was already in the folder model, do nothing";
        QTest::newRow("no home directory")
            << "nohome" << false << false << false << "ERROR: the user doesnt have a home folder!";
    }
    void homeFolderSetup()
    {
        QFETCH(QString, before);
        QFETCH(bool, placesSet);
        QFETCH(bool, added);
        QFETCH(bool, bookmarked);
        QFETCH(QString, logLine);
        QTemporaryDir home;
        const QByteArray savedHome = qgetenv("HOME");
        // For "nohome" the path lies inside the temporary folder but is never created.
        const QString homePath
            = before == QLatin1String("nohome") ? home.filePath(QStringLiteral("gone")) : home.path();
        // Set before the model exists, so whatever it reads from HOME is already the temporary
        // folder.
        qputenv("HOME", QFile::encodeName(homePath));
        Folders folders(m_user.get());
        for (const QString& name : before.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (name != QLatin1String("listed") && name != QLatin1String("nohome"))
                QVERIFY(QDir(home.path()).mkdir(name));
        }
        // The comparison is case-sensitive, so this applies only to the row with the lower-case
        // folder. The file in it serves to show later that the folder was left alone.
        if (before.contains(QLatin1String("vellumo")))
            touch(home.filePath(QStringLiteral("vellumo/mine.txt")));
        if (placesSet)
            QSettings().setValue(QStringLiteral("placesFolder"), QStringLiteral("true"));
        FolderModelSync model(m_user.get());
        SyncFolder* listed = nullptr;
        if (before == QLatin1String("listed")) {
            // A root folder at a place other than the usual one: the set-up must accept it and add
            // no second.
            listed = folders.make(home.filePath(QStringLiteral("Elsewhere")), QStringLiteral("Elsewhere"));
            listed->setFolderType(SyncFolder::VellumoRootFolder);
            model.addSyncFolder(listed);
        }
        // Messages from adding the listed folder are thrown away, so the log below holds only
        // those of the set-up.
        testsupport::takeLog();
        model.setupVellumoSyncFolder();
        // Put back before any result is checked, because a failed comparison leaves the test at
        // once and later tests would inherit the temporary home.
        qputenv("HOME", savedHome);
        const QStringList log = testsupport::takeLog();
        // On failure the whole log is printed, to show which way the set-up went instead.
        QVERIFY2(!log.filter(logLine).isEmpty(), qPrintable(log.join(QLatin1Char('\n'))));
        const QString expected = home.filePath(QStringLiteral("Vellumo"));
        // The user's path follows the listed folder if there is one. Without a home directory it
        // is still set, although no folder is added; otherwise it is "Vellumo" in the home.
        QCOMPARE(m_user->getLocalVellumoFolderPath(),
            listed                                  ? listed->getPath()
                : before == QLatin1String("nohome") ? homePath + QStringLiteral("/Vellumo")
                                                    : expected);
        QCOMPARE(model.getFolderCount(), added || listed ? 1 : 0);
        if (added) {
            SyncFolder* folder = model.getFolder(0);
            // The set-up created this folder itself, so the test takes charge of deleting it.
            folders.owned << folder;
            QCOMPARE(folder->getFolderType(), SyncFolder::VellumoRootFolder);
            QCOMPARE(folder->getVellumoPath(), QStringLiteral("quilm://Documents/Vellumo"));
            QCOMPARE(folder->getPath(), expected);
            QVERIFY(!folder->isInactivated());
            QVERIFY(QFileInfo(expected).isDir());
        }
        // The sidebar is set up once; with the setting already "true" it is not touched again.
        if (placesSet)
            QVERIFY(!QFileInfo::exists(bookmarks()));
        // The setting ends up as "true" if it was so before or if this run set up the sidebar, and
        // in no other case.
        QCOMPARE(QSettings().value(QStringLiteral("placesFolder")).toString() == QLatin1String("true"),
            placesSet || bookmarked);
        // A folder that differs from the home folder's name only in case is someone else's on this file system.
        if (before.contains(QLatin1String("vellumo"))) {
            QVERIFY(QFileInfo::exists(home.filePath(QStringLiteral("vellumo/mine.txt"))));
            QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("this is a temp folder"))));
        }
        // Going backwards keeps the positions still to come valid after each removal.
        for (int i = model.getFolderCount() - 1; i >= 0; --i)
            model.removeFolder(i);
    }

    // At login the controller runs the set-up on its sync thread; the folder reaches the model on the GUI thread,
    // before the controller's signal that the login may go on.
    void setupFromTheSyncThread()
    {
        QTemporaryDir home;
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        FolderModelSync model(m_user.get());
        QThread syncThread;
        syncThread.start();
        // Created without a parent, since Qt does not move an object that has one to another
        // thread.
        auto* controller = new SyncController(m_user.get(), &model);
        controller->moveToThread(&syncThread);
        // -1 cannot be a real count, so it shows that the controller's signal has not arrived yet.
        int seenFolders = -1;
        int seenRows = -1;
        bool onGuiThread = false;
        QThread* rowsThread = nullptr;
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&] { rowsThread = QThread::currentThread(); });
        // The receiver lives on the GUI thread, so a signal sent from the sync thread is queued
        // and handled here. The counts are taken inside the handler, to catch what the model holds
        // at that very moment.
        connect(controller, &SyncController::loadUserInformationComplete, this, [&] {
            seenFolders = model.getFolderCount();
            seenRows = model.rowCount();
            onGuiThread = QThread::currentThread() == thread();
        });
        controller->loadUserSettings();
        // Waits while processing events. A plain blocking wait would keep the folder and the
        // queued signal from ever getting through to this thread.
        QTRY_COMPARE(seenFolders, 1);
        // HOME may change back only now, because the set-up on the other thread was still reading
        // it.
        qputenv("HOME", savedHome);
        QCOMPARE(seenRows, 1);
        QVERIFY(onGuiThread);
        QCOMPARE(rowsThread, thread());
        SyncFolder* folder = model.getFolder(0);
        // The folder itself must belong to the GUI thread as well, since the model and its views
        // use it there.
        QCOMPARE(folder->thread(), thread());
        QCOMPARE(folder->getFolderType(), SyncFolder::VellumoRootFolder);
        model.removeFolder(folder);
        // There is no `folders` helper in this test, so the removed folder is deleted by hand.
        delete folder;
        // The controller is deleted on the thread it lives on. The blocking call returns only when
        // that is done, and it must come before quit(), as it needs the other thread's event loop
        // still running.
        QMetaObject::invokeMethod(
            controller, [controller] { delete controller; }, Qt::BlockingQueuedConnection);
        syncThread.quit();
        // Destroying a QThread that is still running ends the program, so its end is awaited
        // before the local variable goes away.
        QVERIFY(syncThread.wait(5000));
    }

private:
    QTemporaryDir m_home;
    // Replaced by init() before each test; models and folder helpers in the tests hold plain
    // pointers to it.
    std::unique_ptr<User> m_user;
};

QTEST_MAIN(TestFolderModelSync)
#include "tst_foldermodelsync.moc"
