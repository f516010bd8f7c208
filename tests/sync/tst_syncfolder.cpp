/*
 * Checks how a synchronised folder pair behaves on its own: its names and paths, allowed sync
 * directions, state changes, counters, remote tree walk, ordering, XML form, thread use and
 * copying. The tests build their folders from literal paths and in-memory remote trees, so no
 * server is contacted. Table-driven tests take their rows from a slot with the same name plus
 * _data. The two local helpers build linked remote folders and record the order in which the walk
 * hands them out. The tests share only a temporary directory, which is set up before the others
 * run.
 */
#include "core/cloudfavoritefolder.h"
#include "core/cloudfolder.h"
#include "core/syncevent.h"
#include "core/synceventdiff.h"
#include "core/syncplanitem.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testsupport::collectMessages;
using testsupport::takeLog;

// The data tables below store these enums in typed columns, and QtTest keeps such values in
// QVariant. That needs the enums registered as metatypes, at global scope and before their first
// use in a column.
Q_DECLARE_METATYPE(SyncFolder::FolderMode)
Q_DECLARE_METATYPE(SyncFolder::FolderType)
Q_DECLARE_METATYPE(SyncFolder::FavoriteType)
Q_DECLARE_METATYPE(SyncFolder::SyncState)

namespace {

// A remote folder hung below parent (or a root when parent is null).
CloudFolder* remote(CloudFolder* parent, const QString& name, bool deleted = false)
{
    // The id is derived from the name, so R gets id-R, and a test can predict it. The folder is
    // returned as a raw pointer; tests hand the root of the tree to a SyncFolder through
    // setLastRemoteFolder, and the tree is released from there.
    auto* folder = new CloudFolder(QStringLiteral("quilm"), name, QStringLiteral("id-") + name, false);
    folder->setDeleted(deleted);
    if (parent) {
        // Both directions of the link are set by hand: the child needs its parent for path lookups
        // and stepping back, and the parent needs the child in its list for the walk to reach it.
        folder->setParent(parent);
        parent->appendChild(folder);
    }
    return folder;
}

// A null folder becomes a visible marker, so that a walk that ends too early shows up as a
// readable mismatch instead of a null dereference.
QString nameOf(CloudFolder* folder) { return folder ? folder->getName() : QStringLiteral("<end>"); }

// Every folder the walk visits, the root first.
QStringList walk(SyncFolder& folder)
{
    // The current folder is recorded before the first advance, because getNextRemoteFolder hands
    // out only what follows it. Callers must therefore have set a starting folder; without one the
    // list begins with the end marker.
    QStringList visited { nameOf(folder.getLastRemoteFolder()) };
    // A null result ends the walk. The current position then stays on the last folder visited,
    // which walkStepsBack relies on.
    while (CloudFolder* next = folder.getNextRemoteFolder())
        visited << nameOf(next);
    return visited;
}

} // namespace

// QtTest calls the private slots by name through the meta-object. Each test creates its own
// SyncFolder objects, so tests may be reordered, removed or run singly without affecting one
// another.
class TestSyncFolder : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // QtTest runs this slot first and skips the remaining tests if it fails, so nothing runs
    // without the isolated environment.
    void initTestCase() { QVERIFY(testsupport::isolate(m_dir)); }

    void defaults()
    {
        SyncFolder folder(QStringLiteral("/home/u/Docs"), QStringLiteral("quilm://Documents/Docs"));
        QVERIFY(folder.isInactivated());
        QCOMPARE(folder.getFolderMode(), SyncFolder::BidirectionalMode);
        QCOMPARE(folder.getFolderMethod(), SyncFolder::HotsyncMethod);
        QCOMPARE(folder.getFolderType(), SyncFolder::NormalFolder);
        QCOMPARE(folder.getDBId(), -1);
        // A normal folder carries no favourite permission. The cast to int is needed because
        // QCOMPARE wants both sides to have the same type, and -1 is a plain int.
        QCOMPARE(int(folder.getFavoriteType()), -1);
        QCOMPARE(folder.getFolderState(), SyncFolder::STATE_IDLE);
        QCOMPARE(folder.getSyncMode(), SyncFolder::MODE_IDLE);
        QVERIFY(folder.getUploadMode() && folder.getDownloadMode() && folder.getRemoveMode());
        QVERIFY(folder.isBackup() && !folder.isOverwrite() && !folder.isIgnore());
        // A folder that has not been walked yet counts as complete. This matters for
        // setHotsyncState, which refuses to return to NORMAL while the walk is incomplete.
        QVERIFY(folder.isRemoteComplete());
        QVERIFY(folder.getLastSyncTime().isEmpty());
        QVERIFY(!folder.hasLockedFiles());
        QVERIFY(folder.getSnapshot());
        QCOMPARE(folder.getSnapshot()->getRootPath(), QStringLiteral("/home/u/Docs"));
        QCOMPARE(folder.getSnapshot()->getRoot()->getName(), QStringLiteral("Docs"));

        // The local path Unknown produces a folder without a snapshot. The entry calls must then
        // fail quietly instead of dereferencing null, while createLocalSnapshot still reports
        // success.
        SyncFolder unknown(QStringLiteral("Unknown"), QStringLiteral("quilm://x"));
        QVERIFY(!unknown.getSnapshot());
        QVERIFY(!unknown.getEntryByFilePath(QStringLiteral("a")));
        QVERIFY(!unknown.addEntry(QStringLiteral("a")));
        QVERIFY(!unknown.removeEntry(QStringLiteral("a")));
        QVERIFY(unknown.createLocalSnapshot());
    }

    // The type column holds the raw enum number, 0 for a normal folder and 2 for a favourite, and
    // is cast back in the test. The rows cover how the last path segment is found and what the
    // cloud name falls back to.
    void names_data()
    {
        QTest::addColumn<QString>("localPath");
        QTest::addColumn<QString>("cloudPath");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cloudName");
        QTest::newRow("slash") << "/l/Docs"
                               << "quilm://Documents/Docs" << 0 << "Docs"
                               << "Docs";
        // Nothing follows the last slash, so the name is empty, and the cloud name falls back to
        // the local path.
        QTest::newRow("trailing slash") << "/l/Docs"
                                        << "quilm://Documents/Docs/" << 0 << ""
                                        << "/l/Docs";
        // Without a forward slash the name is cut at the last backslash, giving c, whereas the
        // cloud name keeps the whole string.
        QTest::newRow("backslash only") << "/l/x"
                                        << "a\\b\\c" << 0 << "c"
                                        << "a\\b\\c";
        QTest::newRow("no separator") << "/l/x"
                                      << "plain" << 0 << "plain"
                                      << "plain";
        // For favourites the cloud name is everything after the scheme, Share/sub, and not just
        // the last segment as it is for a normal folder.
        QTest::newRow("favourite") << "/l/x"
                                   << "Favorites://Share/sub" << 2 << "sub"
                                   << "Share/sub";
        // Unlike the trailing slash case of a normal folder, an empty favourite path does not fall
        // back to the local path.
        QTest::newRow("favourite, empty after scheme") << "/l/x"
                                                       << "Favorites://" << 2 << ""
                                                       << "";
    }

    void names()
    {
        QFETCH(QString, localPath);
        QFETCH(QString, cloudPath);
        QFETCH(int, type);
        QFETCH(QString, name);
        QFETCH(QString, cloudName);
        SyncFolder folder(localPath, cloudPath);
        // The two-path constructor yields a normal folder, so the type has to be set before the
        // names are read, as it decides which rule applies.
        folder.setFolderType(SyncFolder::FolderType(type));
        QCOMPARE(folder.getName(), name);
        QCOMPARE(folder.getCloudName(), cloudName);
    }

    void pathsAndRename()
    {
        SyncFolder folder(QStringLiteral("/l/Docs"), QStringLiteral("quilm://Documents/Docs"));
        // Renaming swaps only the last segment of the cloud path: Documents/Docs becomes
        // Documents/Papers. The folder's own name is kept separately and stays Docs.
        folder.setVellumoFolderName(QStringLiteral("Papers"));
        QCOMPARE(folder.getVellumoPath(), QStringLiteral("quilm://Documents/Papers"));
        QCOMPARE(folder.getName(), QStringLiteral("Docs"));
        // With nothing after the scheme there is no segment to replace, so the new name is
        // appended directly, without an extra slash.
        SyncFolder top(QStringLiteral("/l/t"), QStringLiteral("quilm://"));
        top.setVellumoFolderName(QStringLiteral("Top"));
        QCOMPARE(top.getVellumoPath(), QStringLiteral("quilm://Top"));
    }

    // Each row gives the situation before the call, the requested mode and the outcome. The resets
    // column follows one pattern: an accepted change away from a one-way mode resets the cache,
    // while narrowing from both directions does not.
    void setFolderMode_data()
    {
        QTest::addColumn<SyncFolder::SyncState>("state");
        QTest::addColumn<SyncFolder::FolderType>("type");
        QTest::addColumn<SyncFolder::FavoriteType>("permission");
        QTest::addColumn<SyncFolder::FolderMode>("from");
        QTest::addColumn<SyncFolder::FolderMode>("to");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("flags"); // upload, download, remove after the call
        QTest::addColumn<bool>("resets");

        const auto idle = SyncFolder::STATE_IDLE;
        const auto normal = SyncFolder::NormalFolder;
        const auto favourite = SyncFolder::FavoriteFolder;
        const auto read = SyncFolder::ReadFavorite;
        const auto update = SyncFolder::UpdateFavorite;
        const auto up = SyncFolder::UploadMode;
        const auto down = SyncFolder::DownloadMode;
        const auto both = SyncFolder::BidirectionalMode;
        // Queued, analysing and syncing folders refuse a new direction, and the mode and flags
        // stay as they were. These are the same three states that isActive reports as active.
        QTest::newRow("queued") << SyncFolder::STATE_QUEUED << normal << read << both << up << false << "UDR" << false;
        QTest::newRow("analysing") << SyncFolder::STATE_ANALYZING << normal << read << both << down << false << "UDR"
                                   << false;
        QTest::newRow("syncing") << SyncFolder::STATE_SYNCING << normal << read << up << both << false << "U--"
                                 << false;
        // Done and removing do not block the change. Coming from both directions, they need no
        // cache reset either.
        QTest::newRow("done") << SyncFolder::STATE_DONE << normal << read << both << up << true << "U--" << false;
        QTest::newRow("removing") << SyncFolder::STATE_REMOVING << normal << read << both << up << true << "U--"
                                  << false;
        // Asking for the mode already in force returns false, so a false result does not by itself
        // mean that the change was forbidden.
        QTest::newRow("unchanged") << idle << normal << read << both << both << false << "UDR" << false;
        QTest::newRow("both to up") << idle << normal << read << both << up << true << "U--" << false;
        QTest::newRow("both to down") << idle << normal << read << both << down << true << "-D-" << false;
        // A one-way folder has ignored one side so far. Moving it to another mode, including both
        // directions, is expected to log a cache reset.
        QTest::newRow("up to down") << idle << normal << read << up << down << true << "-D-" << true;
        QTest::newRow("down to up") << idle << normal << read << down << up << true << "U--" << true;
        QTest::newRow("up to both") << idle << normal << read << up << both << true << "UDR" << true;
        // A favourite with read permission accepts download only. Upload and both directions are
        // refused even though the folder is idle.
        QTest::newRow("read favourite to up") << idle << favourite << read << down << up << false << "-D-" << false;
        QTest::newRow("read favourite to both") << idle << favourite << read << down << both << false << "-D-" << false;
        QTest::newRow("read favourite to down") << idle << favourite << read << both << down << true << "-D-" << false;
        QTest::newRow("update favourite to up") << idle << favourite << update << down << up << true << "U--" << true;
        // The read-only restriction applies to the FavoriteFolder type. A followed share with the
        // same read permission still accepts the upload mode here.
        QTest::newRow("read followed share to up")
            << idle << SyncFolder::FollowedFavoriteFolder << read << down << up << true << "U--" << true;
    }

    void setFolderMode()
    {
        QFETCH(SyncFolder::SyncState, state);
        QFETCH(SyncFolder::FolderType, type);
        QFETCH(SyncFolder::FavoriteType, permission);
        QFETCH(SyncFolder::FolderMode, from);
        QFETCH(SyncFolder::FolderMode, to);
        QFETCH(bool, accepted);
        QFETCH(QString, flags);
        QFETCH(bool, resets);

        SyncFolder folder(QStringLiteral("/l/Docs"), QStringLiteral("quilm://Docs"));
        // The starting mode is set while the folder is still idle and of normal type. Once the
        // type, permission and state are in place, the same call could be refused.
        folder.setFolderMode(from);
        folder.setFolderType(type);
        folder.setFavoriteType(permission);
        folder.setFolderState(state);
        // Confirms that setting the permission and the state has not moved the starting mode;
        // otherwise the row would test a different transition than it names.
        QCOMPARE(folder.getFolderMode(), from);

        qInstallMessageHandler(collectMessages);
        // The result is thrown away so that messages from the setup are not mistaken for output of
        // the call under test.
        takeLog();
        QCOMPARE(folder.setFolderMode(to), accepted);
        const QStringList log = takeLog();
        qInstallMessageHandler(nullptr);

        QCOMPARE(folder.getFolderMode(), accepted ? to : from);
        const QString actual = QString(folder.getUploadMode() ? "U" : "-") + (folder.getDownloadMode() ? "D" : "-")
            + (folder.getRemoveMode() ? "R" : "-");
        QCOMPARE(actual, flags);
        // The cache reset is observed through its log message alone, so changing that text in
        // setFolderMode breaks this check.
        const bool logged = !log.filter(QStringLiteral("SyncFolder::setFolderMode->ResetCache=true: ")).isEmpty();
        QCOMPARE(logged, resets);
        // The reset must also close the log, with the folder's name at the end of the last
        // message.
        if (resets)
            QVERIFY(log.last().endsWith(QStringLiteral("Mode: Docs")));
    }

    void favoriteTypeRules()
    {
        SyncFolder favourite(QStringLiteral("/l/f"), QStringLiteral("Favorites://f"), QStringLiteral("fav1"),
            SyncFolder::UpdateFavorite);
        QCOMPARE(favourite.getFolderType(), SyncFolder::FavoriteFolder);
        QCOMPARE(favourite.getFavoriteId(), QStringLiteral("fav1"));
        QCOMPARE(favourite.getFavoriteType(), SyncFolder::UpdateFavorite);
        QCOMPARE(favourite.getFolderMode(), SyncFolder::BidirectionalMode);
        // Lowering the permission of an existing favourite to read also forces the direction: both
        // directions become download only, and the upload and remove flags go off with it.
        favourite.setFavoriteType(SyncFolder::ReadFavorite);
        QCOMPARE(favourite.getFavoriteType(), SyncFolder::ReadFavorite);
        QCOMPARE(favourite.getFolderMode(), SyncFolder::DownloadMode);
        QVERIFY(!favourite.getUploadMode() && !favourite.getRemoveMode());

        // Built read-only, the permission is taken as it is: the direction stays until it is asked to change.
        SyncFolder readOnly(
            QStringLiteral("/l/r"), QStringLiteral("Favorites://r"), QStringLiteral("fav2"), SyncFolder::ReadFavorite);
        QCOMPARE(readOnly.getFolderMode(), SyncFolder::BidirectionalMode);
        QVERIFY(!readOnly.setFolderMode(SyncFolder::UploadMode));
    }

    // The access text of the share decides the permission, and the permission decides the starting
    // direction: read gives download only, create and update give both directions.
    void followedShare_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<SyncFolder::FavoriteType>("permission");
        QTest::addColumn<SyncFolder::FolderMode>("mode");
        QTest::newRow("read") << "read" << SyncFolder::ReadFavorite << SyncFolder::DownloadMode;
        QTest::newRow("create") << "create" << SyncFolder::CreateFavorite << SyncFolder::BidirectionalMode;
        QTest::newRow("update") << "update" << SyncFolder::UpdateFavorite << SyncFolder::BidirectionalMode;
        // The comparison is case sensitive. A capitalised Update is not recognised and falls back
        // to the most restrictive result, read and download.
        QTest::newRow("case matters") << "Update" << SyncFolder::ReadFavorite << SyncFolder::DownloadMode;
    }

    void followedShare()
    {
        QFETCH(QString, access);
        QFETCH(SyncFolder::FavoriteType, permission);
        QFETCH(SyncFolder::FolderMode, mode);
        Utility::Favorite record;
        record.name = QStringLiteral("Holiday");
        record.id = QStringLiteral("fav9");
        record.folderId = QStringLiteral("F9");
        record.access = access;
        record.webShare.id = QStringLiteral("ws9");
        record.webShare.name = QStringLiteral("Holiday share");
        record.webShare.sharingUsername = QStringLiteral("alice");
        SyncFolder folder(record);
        QCOMPARE(folder.getVellumoPath(), QStringLiteral("Favorites://Holiday"));
        QCOMPARE(folder.getName(), QStringLiteral("Holiday"));
        // A followed share starts without a local path and inactivated. The path has to be
        // supplied later with setPath.
        QVERIFY(folder.getPath().isEmpty());
        QCOMPARE(folder.getFolderType(), SyncFolder::FollowedFavoriteFolder);
        QCOMPARE(folder.getFavoriteType(), permission);
        QCOMPARE(folder.getFolderMode(), mode);
        QCOMPARE(folder.getFavoriteId(), QStringLiteral("fav9"));
        QCOMPARE(folder.getWebShareId(), QStringLiteral("ws9"));
        QCOMPARE(folder.getWebShareName(), QStringLiteral("Holiday share"));
        QCOMPARE(folder.getFavoriteSharingUser(), QStringLiteral("alice"));
        // The remote folder id from the record is kept in the snapshot and not in the folder
        // itself, so the snapshot must exist even before there is a local path.
        QCOMPARE(folder.getSnapshot()->getFolderId(), QStringLiteral("F9"));
        QVERIFY(folder.isInactivated());
    }

    void switches()
    {
        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        // Inactivating the folder leaves a pending abort in place, and only activating it clears
        // the flag. Without that, a reactivated folder would still carry the old abort request.
        folder.getSnapshot()->setAbort(true);
        folder.setInactivated(true);
        QVERIFY(folder.getSnapshot()->shouldAbort());
        folder.setInactivated(false);
        QVERIFY(!folder.isInactivated());
        QVERIFY(!folder.getSnapshot()->shouldAbort());

        // The argument is false, yet the folder that was just activated becomes inactive again.
        // Callers that want it active must call setInactivated afterwards.
        folder.setOtherDeviceFolder(false);
        QVERIFY(folder.isInactivated());
        QVERIFY(!folder.isOtherDeviceFolder());

        QCOMPARE(folder.getHotsyncState(), SyncFolder::NORMAL);
        folder.setHotsyncState(SyncFolder::NORMAL); // clears the walk's completion
        QVERIFY(!folder.isRemoteComplete());
        // Switching to REAL_TIME is accepted while the walk is incomplete; only the way back to
        // NORMAL has to wait for setRemoteComplete.
        folder.setHotsyncState(SyncFolder::REAL_TIME);
        folder.setHotsyncState(SyncFolder::NORMAL); // ignored while the walk is incomplete
        QCOMPARE(folder.getHotsyncState(), SyncFolder::REAL_TIME);
        folder.setRemoteComplete();
        folder.setHotsyncState(SyncFolder::NORMAL);
        QCOMPARE(folder.getHotsyncState(), SyncFolder::NORMAL);

        for (int i = 0; i < 4; ++i)
            folder.updateProgressAngle();
        QCOMPARE(folder.getProgressAngle(), 120);
        QCOMPARE(folder.getProgressDots(), 1);
    }

    // Removing and aborting are neither active nor not active. The two queries are therefore not
    // opposites, and replacing one with the negation of the other would change the result for
    // these states.
    void activity_data()
    {
        QTest::addColumn<SyncFolder::SyncState>("state");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("notActive");
        QTest::newRow("idle") << SyncFolder::STATE_IDLE << false << true;
        QTest::newRow("queued") << SyncFolder::STATE_QUEUED << true << false;
        QTest::newRow("analysing") << SyncFolder::STATE_ANALYZING << true << false;
        QTest::newRow("syncing") << SyncFolder::STATE_SYNCING << true << false;
        QTest::newRow("done") << SyncFolder::STATE_DONE << false << true;
        QTest::newRow("removing") << SyncFolder::STATE_REMOVING << false << false;
        QTest::newRow("aborting") << SyncFolder::STATE_ABORTING << false << false;
    }

    void activity()
    {
        QFETCH(SyncFolder::SyncState, state);
        QFETCH(bool, active);
        QFETCH(bool, notActive);
        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        folder.setFolderState(state);
        QCOMPARE(folder.isActive(), active);
        QCOMPARE(folder.isNotActive(), notActive);
        QCOMPARE(folder.getSyncStatus(), state);
    }

    void analysingEmptiesEventLists()
    {
        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        QVERIFY(!folder.getRemoteEvents()->isLocal());
        QVERIFY(folder.getLocalEvents()->isLocal());
        SnapshotEntry* entry = folder.addEntry(QStringLiteral("x.txt"), 3, QDateTime::currentDateTime());
        SyncEventDiff* remote = folder.getRemoteEvents();
        SyncEventDiff* local = folder.getLocalEvents();
        // The diff takes over the event allocated here. While the event exists it holds on to the
        // snapshot entry, which is why isFree turns false below.
        remote->addEvent(new SyncEvent(
            SyncEvent::Add, QStringLiteral("x.txt"), QString(), QString(), 3, QDateTime::currentDateTime(), entry));
        local->addEvent(new SyncEvent(
            SyncEvent::Update, QStringLiteral("x.txt"), QString(), QString(), 3, QDateTime::currentDateTime(), entry));
        QVERIFY(!entry->isFree());

        folder.setFolderState(SyncFolder::STATE_ANALYZING);
        // Entering the state a second time checks that clearing lists that are already empty does
        // no harm.
        folder.setFolderState(SyncFolder::STATE_ANALYZING);
        // The lists are emptied in place and not replaced, so pointers obtained before the
        // analysis stay valid. Removing the events also releases their hold on the entry.
        QCOMPARE(folder.getRemoteEvents(), remote);
        QCOMPARE(folder.getLocalEvents(), local);
        QCOMPARE(remote->getEventCount(), 0);
        QCOMPARE(local->getEventCount(), 0);
        QVERIFY(entry->isFree());
    }

    void doneStampsLastSync()
    {
        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        folder.setFolderState(SyncFolder::STATE_IDLE);
        QVERIFY(!folder.hasSynchronized());
        folder.setFolderState(SyncFolder::STATE_DONE);
        QVERIFY(folder.hasSynchronized());
        // The stamp is UTC wall time, whatever the machine's zone.
        QDateTime stamped = QDateTime::fromString(folder.getLastSyncTime(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // The parsed text carries no zone, so Qt reads it as local time. Setting the spec relabels
        // the same digits as UTC without shifting them; converting instead would be off by the
        // machine's offset.
        stamped.setTimeSpec(Qt::UTC);
        // The stamp is cut to whole seconds and a little time passes before the comparison, hence
        // the tolerance of two seconds.
        QVERIFY(qAbs(stamped.secsTo(QDateTime::currentDateTimeUtc())) <= 2);
    }

    // The flag on the decrement calls separates finished work from dropped work. Finished work
    // lowers only what remains, and dropped work lowers the total as well.
    void counters()
    {
        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        folder.incrementSyncRequests();
        folder.incrementSyncRequests();
        folder.incrementSyncSize(100);
        folder.incrementSyncSize(50);
        folder.decrementSyncRequests(false); // finished
        folder.decrementSyncSizeRemaining(100, false);
        // After one of two requests finishes, the total stays 2 and 1 remains; of 150 bytes, 100
        // are done and 50 remain.
        QCOMPARE(folder.getActiveTotalSyncRequests(), 2);
        QCOMPARE(folder.getActiveSyncRequests(), 1);
        QCOMPARE(folder.getActiveSyncSizeRemaining(), 50LL);
        QCOMPARE(folder.getActiveSyncSizeTotal(), 150LL);
        folder.decrementSyncRequests(true); // dropped before it ran
        folder.decrementSyncSizeRemaining(50, true);
        QCOMPARE(folder.getActiveTotalSyncRequests(), 1);
        QCOMPARE(folder.getActiveSyncRequests(), 0);
        QVERIFY(!folder.hasActiveSyncRequests());
        // Dropping the second request takes its 50 bytes out of the total too, 150 - 50 = 100, so
        // progress compares only work that is really carried out.
        QCOMPARE(folder.getActiveSyncSizeTotal(), 100LL);
        folder.decremenetFolderRequests();
        QCOMPARE(folder.getActiveFolderRequests(), -1); // not clamped

        for (int i = 0; i < 3; ++i)
            folder.incrementFailedSyncAttempts();
        QCOMPARE(folder.getFailedSyncAttempts(), 3);
    }

    void walkOrder()
    {
        SyncFolder folder(QStringLiteral("/l/R"), QStringLiteral("quilm://R"));
        CloudFolder* root = remote(nullptr, QStringLiteral("R"));
        CloudFolder* a = remote(root, QStringLiteral("A"));
        remote(root, QStringLiteral("gone"), true);
        remote(root, QStringLiteral("B"));
        remote(a, QStringLiteral("dead"), true); // a deleted first child is dropped from the tree
        remote(a, QStringLiteral("A1"));
        remote(a, QStringLiteral("A2"));
        folder.resetRemoteFolder();
        folder.setLastRemoteFolder(root);
        QVERIFY(folder.isRootRemoteFolder());
        QVERIFY(folder.hasRemoteFolderToFetch());
        // The order is neither depth-first nor breadth-first. From A the walk goes straight to its
        // first live child A1, while the sibling A2 queues up behind B, which had been waiting
        // since R was expanded. The deleted folder gone is passed over.
        QCOMPARE(walk(folder), QStringList({ "R", "A", "A1", "B", "A2" }));
        QCOMPARE(a->getChildCount(), 2);
        QVERIFY(!folder.isRootRemoteFolder());
        // The root, then R's three children and A's two; the deleted ones that were skipped are not counted.
        QCOMPARE(folder.getTotalFolders(), 6LL);
        folder.resetRemoteFolder();
        QVERIFY(!folder.getLastRemoteFolder());
        QVERIFY(!folder.hasRemoteFolderToFetch());
    }

    void walkStepsBack()
    {
        SyncFolder folder(QStringLiteral("/l/R"), QStringLiteral("quilm://R"));
        // This is the id that remote() gives to a folder named R, so the snapshot and the remote
        // root refer to the same folder.
        folder.getSnapshot()->setFolderId(QStringLiteral("id-R"));
        CloudFolder* root = remote(nullptr, QStringLiteral("R"));
        remote(root, QStringLiteral("A"));
        remote(root, QStringLiteral("B"));
        remote(root, QStringLiteral("C"));
        folder.setLastRemoteFolder(root);
        QCOMPARE(nameOf(folder.getNextRemoteFolder()), QStringLiteral("A"));

        // The listing of A failed: back to R, whose children are listed again without doubling the queue.
        for (int i = 0; i < 2; ++i) {
            folder.resetToPreviousRemoteFolder();
            QCOMPARE(folder.getLastRemoteFolder(), root);
            QVERIFY(folder.isRootRemoteFolder());
            QCOMPARE(nameOf(folder.getNextRemoteFolder()), QStringLiteral("A"));
        }
        // The walk starts at A, the current folder, and mid(1) drops it. Had the two retries
        // queued the children again, B and C would appear more than once.
        QCOMPARE(walk(folder).mid(1), QStringList({ "B", "C" }));

        folder.resetToPreviousRemoteFolder(); // back from C to B, which is not the root
        QCOMPARE(nameOf(folder.getLastRemoteFolder()), QStringLiteral("B"));
        QVERIFY(!folder.isRootRemoteFolder());
        folder.resetToPreviousRemoteFolder(); // no previous folder away from the root: nothing changes
        QCOMPARE(nameOf(folder.getLastRemoteFolder()), QStringLiteral("B"));

        // No previous folder on the root: the walk starts over.
        folder.resetRemoteFolder();
        folder.setLastRemoteFolder(remote(nullptr, QStringLiteral("R")));
        folder.resetToPreviousRemoteFolder();
        QVERIFY(!folder.getLastRemoteFolder());
    }

    // A remote folder is matched to a local entry by its names below the root: Deep under Sub is
    // found as Sub/Deep. The root itself maps to the snapshot's root, and a folder without a local
    // counterpart gives null.
    void snapshotEntryOfRemoteFolder()
    {
        SyncFolder folder(QStringLiteral("/l/Docs"), QStringLiteral("quilm://Documents/Docs"));
        SnapshotEntry* child = folder.addEntry(QStringLiteral("Sub"));
        SnapshotEntry* grandchild = folder.addEntry(QStringLiteral("Sub/Deep"));
        CloudFolder* root = remote(nullptr, QStringLiteral("Docs"));
        CloudFolder* sub = remote(root, QStringLiteral("Sub"));
        CloudFolder* deep = remote(sub, QStringLiteral("Deep"));
        CloudFolder* missing = remote(root, QStringLiteral("Missing"));
        QCOMPARE(folder.findSnapshotEntry(root), folder.getSnapshot()->getRoot());
        QCOMPARE(folder.findSnapshotEntry(sub), child);
        QCOMPARE(folder.findSnapshotEntry(deep), grandchild);
        QVERIFY(!folder.findSnapshotEntry(missing));
        folder.setLastRemoteFolder(root); // the walk frees the tree

        SyncFolder favourite(QStringLiteral("/l/f"), QStringLiteral("Favorites://Share"), QStringLiteral("fav"),
            SyncFolder::ReadFavorite);
        SnapshotEntry* inside = favourite.addEntry(QStringLiteral("In"));
        // The same lookup must work for favourite trees, which use a different remote class. The
        // share stands for the root, so its own name is not part of the path.
        auto* share = new CloudFavoriteFolder(
            CloudFavoriteFolder::InboundRead, QStringLiteral("Share"), QStringLiteral("fav"), QStringLiteral("S"));
        auto* in = new CloudFavoriteFolder(
            CloudFavoriteFolder::InboundRead, QStringLiteral("In"), QStringLiteral("fav"), QStringLiteral("I"));
        in->setParent(share);
        share->appendChild(in);
        QCOMPARE(favourite.findSnapshotEntry(share), favourite.getSnapshot()->getRoot());
        QCOMPARE(favourite.findSnapshotEntry(in), inside);
        favourite.setLastRemoteFolder(share);
    }

    // The expected precedence is the root folder, then active folders, inactive ones by name,
    // scheduled ones and finally those of other devices. The names contradict it on purpose: 000
    // and aaa would come first and zzz last if the name alone decided.
    void ordering()
    {
        SyncFolder root(QStringLiteral("/l/r"), QStringLiteral("quilm://r"));
        root.setFolderType(SyncFolder::VellumoRootFolder);
        SyncFolder alpha(QStringLiteral("/l/a"), QStringLiteral("quilm://alpha"));
        SyncFolder beta(QStringLiteral("/l/b"), QStringLiteral("quilm://Beta"));
        SyncFolder scheduled(QStringLiteral("/l/s"), QStringLiteral("quilm://aaa"));
        scheduled.setFolderMethod(SyncFolder::ScheduledMethod);
        SyncFolder active(QStringLiteral("/l/z"), QStringLiteral("quilm://zzz"));
        active.setInactivated(false);
        SyncFolder foreign(QStringLiteral("/l/o"), QStringLiteral("quilm://000"));
        foreign.setOtherDeviceFolder(true);
        // The list starts in exactly the reverse of the expected order, so a comparison that does
        // nothing cannot pass.
        QList<SyncFolder*> folders { &foreign, &scheduled, &beta, &alpha, &active, &root };
        // The objects are compared through the pointers; sorting the bare pointers would order
        // them by address. Names compare without regard to case, or Beta would precede alpha.
        std::sort(folders.begin(), folders.end(), [](SyncFolder* a, SyncFolder* b) { return *a < *b; });
        QStringList names;
        for (SyncFolder* folder : folders)
            names << folder->getName();
        QCOMPARE(names, QStringList({ "r", "zzz", "alpha", "Beta", "aaa", "000" }));
    }

    // The kind column selects a folder built in the test's switch, since a QObject cannot be
    // copied into a data row. The strings fix the order and spacing of the attributes as well as
    // their values.
    void exportXMLString_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("xml");
        const QString common = QStringLiteral("<syncfolder name=\"Docs\" path=\"/l/Docs\" ");
        QTest::newRow("normal") << 0
                                << common
                + "hasSynchronized=\"false\" upload=\"true\" download=\"true\" hotsync=\"true\" "
                  "vellumofolder=\"false\" favoritefolder=\"false\" conflict=\"backup\" "
                  "cloudPath=\"quilm://Docs\" folderId=\"notSynced\" folderSyncMode=\"1\" folderMode=\"2\" "
                  "foldertype=\"0\" inactivated=\"true\" />";
        // The lastSync attribute appears only once the folder has synchronised. With backup turned
        // off and no other choice made, the conflict rule is written as none.
        QTest::newRow("synchronised") << 1
                                      << common
                + "hasSynchronized=\"true\" upload=\"true\" download=\"true\" hotsync=\"true\" "
                  "vellumofolder=\"false\" favoritefolder=\"false\" conflict=\"none\" "
                  "cloudPath=\"quilm://Docs\" folderId=\"F1\" folderSyncMode=\"1\" folderMode=\"2\" "
                  "foldertype=\"0\" inactivated=\"false\" lastSync=\"2024-05-06 07:08:09\" />";
        // Overwrite and ignore are both set for this row, and overwrite wins in the output. The
        // ampersand in the favourite id must come out escaped.
        QTest::newRow("favourite") << 2
                                   << common
                + "hasSynchronized=\"true\" upload=\"false\" download=\"true\" hotsync=\"false\" "
                  "vellumofolder=\"false\" favoritefolder=\"true\" conflict=\"overwrite\" "
                  "cloudPath=\"Favorites://Docs\" folderId=\"notSynced\" folderSyncMode=\"0\" folderMode=\"1\" "
                  "foldertype=\"2\" inactivated=\"true\" lastSync=\"2024-05-06 07:08:09\" favoriteId=\"fav&amp;1\" "
                  "favoritetype=\"0\" webShareId=\"ws1\" sharingUsername=\"bob\" />";
        // A followed share is not written as a favourite: favoritefolder is false and the
        // favourite attributes are left out, although the folder has a favourite id.
        QTest::newRow("followed favourite") << 3
                                            << common
                + "hasSynchronized=\"false\" upload=\"false\" download=\"true\" hotsync=\"true\" "
                  "vellumofolder=\"false\" favoritefolder=\"false\" conflict=\"ignore\" "
                  "cloudPath=\"Favorites://Docs\" folderId=\"notSynced\" folderSyncMode=\"1\" folderMode=\"1\" "
                  "foldertype=\"3\" inactivated=\"true\" />";
    }

    void exportXMLString()
    {
        QFETCH(int, kind);
        QFETCH(QString, xml);
        std::unique_ptr<SyncFolder> folder;
        const QDateTime lastSync(QDate(2024, 5, 6), QTime(7, 8, 9));
        switch (kind) {
        case 0:
            folder.reset(new SyncFolder(QStringLiteral("/l/Docs"), QStringLiteral("quilm://Docs")));
            break;
        case 1:
            folder.reset(new SyncFolder(QStringLiteral("/l/Docs"), QStringLiteral("quilm://Docs")));
            folder->getSnapshot()->setFolderId(QStringLiteral("F1"));
            folder->setInactivated(false);
            folder->setBackup(false);
            folder->setLastSyncTime(lastSync);
            break;
        case 2:
            folder.reset(new SyncFolder(QStringLiteral("/l/Docs"), QStringLiteral("Favorites://Docs"),
                QStringLiteral("fav&1"), SyncFolder::ReadFavorite));
            // Building the favourite as read-only leaves it in both directions, so download has to
            // be requested explicitly to get upload false in the output.
            folder->setFolderMode(SyncFolder::DownloadMode);
            folder->setFolderMethod(SyncFolder::ScheduledMethod);
            folder->setWebShareId(QStringLiteral("ws1"));
            folder->setFavoriteSharingUser(QStringLiteral("bob"));
            folder->setBackup(false);
            folder->setOverwrite(true);
            folder->setIgnore(true);
            folder->setLastSyncTime(lastSync);
            break;
        case 3: {
            Utility::Favorite record;
            record.name = QStringLiteral("Docs");
            record.id = QStringLiteral("fav3");
            folder.reset(new SyncFolder(record));
            // The record supplies the name but no local path, and the expected text starts with
            // the same name and path as the other rows.
            folder->setPath(QStringLiteral("/l/Docs"));
            folder->setBackup(false);
            folder->setIgnore(true);
            break;
        }
        }
        QCOMPARE(folder->exportXMLString(), xml);
    }

    void exportXMLStringEscapes()
    {
        SyncFolder folder(QStringLiteral("/l/a&b"), QStringLiteral("quilm://x"));
        // This name contains all the characters at issue: an ampersand, angle brackets and double
        // quotes. One left unescaped would break the attribute or the element.
        folder.setName(QStringLiteral("R&D <\"new\">"));
        const QString xml = folder.exportXMLString();
        QVERIFY2(xml.startsWith(QStringLiteral(
                     "<syncfolder name=\"R&amp;D &lt;&quot;new&quot;&gt;\" path=\"/l/a&amp;b\" hasSynchronized=")),
            qPrintable(xml));
        // Parsing the text back proves that it is well formed and that escaping was applied once;
        // a double escape would return the entity text instead of the original name.
        QDomDocument document;
        QVERIFY(document.setContent(xml));
        QCOMPARE(document.documentElement().attribute(QStringLiteral("name")), QStringLiteral("R&D <\"new\">"));
    }

    // The sync thread changes names, state, counters and the queue while the GUI thread writes the folder's
    // element; under the sanitizer build an unguarded string or list swap shows up here.
    void sharedBetweenThreads()
    {
        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        // The writer alternates between a one-letter and a 200-letter name, so a read that mixes
        // two values yields a string that is in neither form.
        const QString longName = QString(200, QLatin1Char('n'));
        std::unique_ptr<QThread> writer(QThread::create([&folder, &longName] {
            for (int i = 0; i < 100000; ++i) {
                folder.setVellumoPath(i % 2 ? QStringLiteral("quilm://") + longName : QStringLiteral("quilm://s"));
                folder.setFavoriteSharingUser(i % 2 ? longName : QString());
                // Only multiples of five go on to the state and queue work: 100000 / 5 = 20000
                // rounds, the request count checked at the end. Their parity alternates, so both
                // states are still used.
                if (i % 5)
                    continue;
                folder.setFolderState(i % 2 ? SyncFolder::STATE_SYNCING : SyncFolder::STATE_IDLE);
                folder.incrementSyncRequests();
                // The item taken from the queue belongs to the caller and must be deleted here.
                // Deleting null does nothing, so an empty queue needs no check.
                delete folder.getNextSyncItem();
                folder.addUpload(QStringLiteral("f%1").arg(i % 7), i);
            }
        }));
        writer->start();
        int reads = 0;
        int torn = 0;
        // The initial name is included because the reader may get in before the writer's first
        // change.
        const QStringList names { QStringLiteral("a"), QStringLiteral("s"), longName };
        while (!writer->isFinished()) {
            for (int i = 0; i < 20; ++i) {
                if (!names.contains(folder.getName()))
                    ++torn;
            }
            if (!folder.exportXMLString().startsWith(QStringLiteral("<syncfolder name=\""))
                || folder.getActiveTotalSyncRequests() < 0)
                ++torn;
            // The value is irrelevant; the call just makes this thread read the upload queue while
            // the other one is changing it.
            folder.getUploadRemaining();
            ++reads;
        }
        // Joining the thread before the final comparison makes its last writes visible here.
        // Nothing decrements the request counter, so the result is exact.
        writer->wait();
        QCOMPARE(folder.getActiveSyncRequests(), 20000);
        QCOMPARE(torn, 0);
        // Without a single overlapping read, a torn count of zero would prove nothing.
        QVERIFY(reads > 0);
    }

    void copyIsDetached()
    {
        // Declared before the source so that it is destroyed after it. In the reverse order the
        // parent would try to delete a child that lives on the stack.
        QObject parent;
        SyncFolder source(QStringLiteral("/l/Docs"), QStringLiteral("quilm://Documents/Docs"), &parent);
        source.setDBId(7);
        source.getSnapshot()->setFolderId(QStringLiteral("F7"));
        source.setInactivated(false);
        source.setFolderMethod(SyncFolder::ScheduledMethod);
        source.setFolderMode(SyncFolder::UploadMode);
        source.incrementSyncRequests();
        source.setLastSyncTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
        source.addUpload(QStringLiteral("a.txt"), 5);
        SnapshotEntry* entry = source.addEntry(QStringLiteral("a.txt"), 5, QDateTime::currentDateTime());
        source.getRemoteEvents()->addEvent(new SyncEvent(
            SyncEvent::Add, QStringLiteral("a.txt"), QString(), QString(), 5, QDateTime::currentDateTime(), entry));
        source.setLastRemoteFolder(remote(nullptr, QStringLiteral("Docs")));

        // Copying takes over the settings and counters but not the identity or the run data. The
        // copy gets no database id, its own snapshot with the same folder id, its own event lists
        // and no walk position.
        auto* copy = new SyncFolder(&source);
        QCOMPARE(copy->parent(), &parent);
        QCOMPARE(copy->getDBId(), -1);
        QCOMPARE(copy->getPath(), QStringLiteral("/l/Docs"));
        QCOMPARE(copy->getFolderMode(), SyncFolder::UploadMode);
        QCOMPARE(copy->getFolderMethod(), SyncFolder::ScheduledMethod);
        QVERIFY(!copy->isInactivated());
        QVERIFY(copy->hasSynchronized());
        // The copy knows that a synchronisation took place, but not when: the flag is carried over
        // and the time text is not.
        QVERIFY(copy->getLastSyncTime().isEmpty());
        QCOMPARE(copy->getActiveSyncRequests(), 1);
        // The upload count comes across as a number, while no remaining work does, so the copy
        // does not repeat the source's transfer.
        QCOMPARE(copy->getUploadCount(), 1);
        QCOMPARE(copy->getAllRemaining(), 0);
        QVERIFY(copy->getSnapshot() != source.getSnapshot());
        QCOMPARE(copy->getSnapshot()->getFolderId(), QStringLiteral("F7"));
        QVERIFY(!copy->getLastRemoteFolder());
        QVERIFY(copy->getRemoteEvents() != source.getRemoteEvents());

        // Whatever happens to the copy leaves the source's run data alone.
        copy->setFolderState(SyncFolder::STATE_ANALYZING);
        // Clearing the events, resetting the walk and deleting the copy would each damage the
        // source if the two shared a pointer. The checks below look at the source's event, entry,
        // walk position and snapshot in turn.
        copy->resetRemoteFolder();
        delete copy;
        QCOMPARE(source.getRemoteEvents()->getEventCount(), 1);
        QVERIFY(!entry->isFree());
        QCOMPARE(nameOf(source.getLastRemoteFolder()), QStringLiteral("Docs"));
        QCOMPARE(source.getSnapshot()->getRoot()->getChildCount(), 1);
    }
};

// Supplies a main function with a core application only, so the tests run without a display. The
// moc output is included after it because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestSyncFolder)
#include "tst_syncfolder.moc"
