/*
 * Checks the queue of planned steps in a SyncFolder together with its counters, failures,
 * conflicts, skip rules, snapshots and pending events. Each test builds its own folder, calls its
 * operations and compares the results, often as short strings for the counters and the drained
 * queue. A table from names to calls lets the data rows choose which step to add. A step taken
 * from the queue belongs to the caller, who deletes it or puts it back. The message collector is
 * installed just around the calls whose log is compared.
 */
#include "core/syncevent.h"
#include "core/synceventdiff.h"
#include "core/syncplanconflict.h"
#include "core/syncplanitem.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using testsupport::collectMessages;
using testsupport::takeLog;

namespace {

using Add = std::function<SyncPlanItem*(SyncFolder&, const QString&)>;

// Every add operation behind one signature; the sizes are those the table below expects.
const QMap<QString, Add>& operations()
{
    // Built on the first call and shared by the later ones. Each function returns the new step, or
    // null when the folder refuses it. A name ending in First passes true for the flag that puts
    // the step at the head of the queue. The folder id F1 is looked for again in gates().
    static const QMap<QString, Add> table {
        { "upload", [](SyncFolder& f, const QString& p) { return f.addUpload(p, 500); } },
        { "download", [](SyncFolder& f, const QString& p) { return f.addDownload(p, 70); } },
        { "removeRemoteFile", [](SyncFolder& f, const QString& p) { return f.addRemoveRemoteFile(p); } },
        { "removeLocalFile", [](SyncFolder& f, const QString& p) { return f.addRemoveLocalFile(p); } },
        { "removeLocalFolder", [](SyncFolder& f, const QString& p) { return f.addRemoveLocalFolder(p); } },
        { "createLocalFolder",
            [](SyncFolder& f, const QString& p) { return f.addCreateLocalFolder(p, QStringLiteral("F1"), false); } },
        { "createLocalFolderFirst",
            [](SyncFolder& f, const QString& p) { return f.addCreateLocalFolder(p, QStringLiteral("F1"), true); } },
        { "removeRemoteFolder", [](SyncFolder& f, const QString& p) { return f.addRemoveRemoteFolder(p); } },
        { "renameRemoteFolder", [](SyncFolder& f, const QString& p) { return f.addRenameRemoteFolder(p, false); } },
        { "renameRemoteFolderFirst", [](SyncFolder& f, const QString& p) { return f.addRenameRemoteFolder(p, true); } },
        { "renameRemoteFile", [](SyncFolder& f, const QString& p) { return f.addRenameRemoteFile(p, false); } },
        { "renameRemoteFileFirst", [](SyncFolder& f, const QString& p) { return f.addRenameRemoteFile(p, true); } },
        { "renameLocalFile", [](SyncFolder& f, const QString& p) { return f.addRenameLocalFile(p, false); } },
        { "renameLocalFileFirst", [](SyncFolder& f, const QString& p) { return f.addRenameLocalFile(p, true); } },
        { "renameLocalFolder", [](SyncFolder& f, const QString& p) { return f.addRenameLocalFolder(p, false); } },
        { "renameLocalFolderFirst", [](SyncFolder& f, const QString& p) { return f.addRenameLocalFolder(p, true); } },
        { "createRemoteFolder", [](SyncFolder& f, const QString& p) { return f.addCreateRemoteFolder(p, false); } },
        { "createRemoteFolderFirst", [](SyncFolder& f, const QString& p) { return f.addCreateRemoteFolder(p, true); } },
    };
    return table;
}

// "up/down/remove counts, up/down sizes" of a folder's plan counters.
QString counters(const SyncFolder& folder)
{
    // One upload of 500 bytes gives "u1 d0 r0 n0 us500 ds0"; n is the number of renames.
    return QStringLiteral("u%1 d%2 r%3 n%4 us%5 ds%6")
        .arg(folder.getUploadCount())
        .arg(folder.getDownloadCount())
        .arg(folder.getRemoveCount())
        .arg(folder.getRenameCount())
        .arg(folder.getUploadSize())
        .arg(folder.getDownloadSize());
}

// The queue as "type:path" from head to tail, taking every item out.
QStringList drain(SyncFolder& folder)
{
    QStringList items;
    // The loop ends at the null that an empty queue returns. Taking an item makes the caller its
    // owner, hence the delete. The plan counters are not lowered by this.
    while (SyncPlanItem* item = folder.getNextSyncItem()) {
        items << QStringLiteral("%1:%2").arg(item->getType()).arg(item->getPath());
        delete item;
    }
    return items;
}

// A folder whose direction flags are exactly the given ones.
void setFlags(SyncFolder& folder, const QString& flags)
{
    // U, D and R stand for upload, download and remove. A letter that is missing turns its flag
    // off, so the defaults of the folder never show through.
    folder.setUploadMode(flags.contains(QLatin1Char('U')));
    folder.setDownloadMode(flags.contains(QLatin1Char('D')));
    folder.setRemoveMode(flags.contains(QLatin1Char('R')));
}

} // namespace

class TestSyncFolderPlan : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Runs once before the other tests. If the isolation fails, Qt Test skips them all.
    void initTestCase() { QVERIFY(testsupport::isolate(m_dir)); }

    // The type numbers come back in the drained queues: 0 is upload and 1 download, 2 and 3 remove
    // a local and a remote file, 4 and 5 create a local and a remote folder, 6 and 7 remove a
    // local and a remote folder, 8 and 9 rename a remote folder and a remote file, 10 and 11
    // rename a local file and a local folder.
    void gates_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("needs"); // the flags without which the step is refused
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("atHead");
        QTest::addColumn<QString>("counted");
        // An empty text means that the step is expected to log nothing, which is the case for an
        // upload.
        QTest::addColumn<QString>("logged");
        // The word that the refusal message puts before "mode".
        QTest::addColumn<QString>("refusal");

        QTest::newRow("upload") << "upload"
                                << "U" << 0 << false << "u1 d0 r0 n0 us500 ds0" << QString() << "upload";
        QTest::newRow("download") << "download"
                                  << "D" << 1 << false << "u0 d1 r0 n0 us0 ds70"
                                  << "Add download p"
                                  << "download";
        // Removals need two flags, the direction in which the change travels and R. This is the
        // one step that goes to the head of the queue without being asked to, so it runs before
        // whatever is already waiting.
        QTest::newRow("remove remote file") << "removeRemoteFile"
                                            << "UR" << 3 << true << "u0 d0 r1 n0 us0 ds0"
                                            << "Add remove remote file p"
                                            << "remove";
        QTest::newRow("remove local file") << "removeLocalFile"
                                           << "DR" << 2 << false << "u0 d0 r1 n0 us0 ds0"
                                           << "Add remove local file p"
                                           << "remove";
        // When a folder removal is refused, the message names the direction, even if R is the flag
        // that is missing. For a file removal it says remove in both cases.
        QTest::newRow("remove local folder") << "removeLocalFolder"
                                             << "DR" << 6 << false << "u0 d0 r1 n0 us0 ds0"
                                             << "addRemoveLocalFolder p"
                                             << "download";
        // Creating a local folder counts as a download of 0 bytes. Creating a remote one counts as
        // an upload of 0 bytes in the same way.
        QTest::newRow("create local folder") << "createLocalFolder"
                                             << "D" << 4 << false << "u0 d1 r0 n0 us0 ds0"
                                             << "addCreateLocalFolder p folderId: F1"
                                             << "download";
        QTest::newRow("create local folder first") << "createLocalFolderFirst"
                                                   << "D" << 4 << true << "u0 d1 r0 n0 us0 ds0"
                                                   << "addCreateLocalFolder p folderId: F1"
                                                   << "download";
        QTest::newRow("remove remote folder") << "removeRemoteFolder"
                                              << "UR" << 7 << false << "u0 d0 r1 n0 us0 ds0"
                                              << "addRemoveRemoteFolder p"
                                              << "upload";
        // Renames need only their direction flag and have a counter of their own, so the upload
        // and download counts stay at 0.
        QTest::newRow("rename remote folder") << "renameRemoteFolder"
                                              << "U" << 8 << false << "u0 d0 r0 n1 us0 ds0"
                                              << "addRenameRemoteFolder p"
                                              << "upload";
        QTest::newRow("rename remote folder first") << "renameRemoteFolderFirst"
                                                    << "U" << 8 << true << "u0 d0 r0 n1 us0 ds0"
                                                    << "addRenameRemoteFolder p"
                                                    << "upload";
        QTest::newRow("rename remote file") << "renameRemoteFile"
                                            << "U" << 9 << false << "u0 d0 r0 n1 us0 ds0"
                                            << "addRenameRemoteFile p"
                                            << "upload";
        QTest::newRow("rename remote file first") << "renameRemoteFileFirst"
                                                  << "U" << 9 << true << "u0 d0 r0 n1 us0 ds0"
                                                  << "addRenameRemoteFile p"
                                                  << "upload";
        QTest::newRow("rename local file") << "renameLocalFile"
                                           << "D" << 10 << false << "u0 d0 r0 n1 us0 ds0"
                                           << "addRenameLocalFile p"
                                           << "download";
        QTest::newRow("rename local file first") << "renameLocalFileFirst"
                                                 << "D" << 10 << true << "u0 d0 r0 n1 us0 ds0"
                                                 << "addRenameLocalFile p"
                                                 << "download";
        QTest::newRow("rename local folder") << "renameLocalFolder"
                                             << "D" << 11 << false << "u0 d0 r0 n1 us0 ds0"
                                             << "addRenameLocalFolder p"
                                             << "download";
        QTest::newRow("rename local folder first") << "renameLocalFolderFirst"
                                                   << "D" << 11 << true << "u0 d0 r0 n1 us0 ds0"
                                                   << "addRenameLocalFolder p"
                                                   << "download";
        QTest::newRow("create remote folder") << "createRemoteFolder"
                                              << "U" << 5 << false << "u1 d0 r0 n0 us0 ds0"
                                              << "addCreateRemoteFolder p"
                                              << "upload";
        QTest::newRow("create remote folder first") << "createRemoteFolderFirst"
                                                    << "U" << 5 << true << "u1 d0 r0 n0 us0 ds0"
                                                    << "addCreateRemoteFolder p"
                                                    << "upload";
    }

    // Each step is refused without each of its flags (with the same text whichever is missing), and otherwise
    // is made with its type, counted, logged and put at its end of the queue.
    void gates()
    {
        QFETCH(QString, operation);
        QFETCH(QString, needs);
        QFETCH(int, type);
        QFETCH(bool, atHead);
        QFETCH(QString, counted);
        QFETCH(QString, logged);
        QFETCH(QString, refusal);
        // A name that is not in the table gives an empty function, and calling that throws, so the
        // names in the rows have to match the keys.
        const Add add = operations().value(operation);
        qInstallMessageHandler(collectMessages);

        // Takes away one needed flag at a time and leaves the other two set. For UR the folder is
        // tried with DR and then with UD, which shows that each flag is needed by itself.
        for (const QChar missing : needs) {
            SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
            setFlags(folder, QString(QStringLiteral("UDR")).remove(missing));
            // Empties the log, so that the refusal is the single message compared below.
            takeLog();
            QVERIFY(!add(folder, QStringLiteral("p")));
            QCOMPARE(takeLog(),
                QStringList(QStringLiteral("SyncFolder: folder is not in %1 mode, ignoring: p").arg(refusal)));
            // A refused step leaves nothing behind, neither in the queue nor in the counters.
            QCOMPARE(folder.getAllRemaining(), 0);
            QCOMPARE(counters(folder), QStringLiteral("u0 d0 r0 n0 us0 ds0"));
        }

        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        // Now just the needed flags are set, so success also shows that no further flag is
        // required.
        setFlags(folder, needs);
        // Two steps already queued, put there without counting.
        folder.prependExistingUpload(new SyncPlanItem(QStringLiteral("q1"), 0, SyncPlanItem::Upload, QString()));
        // Each of the two goes to the head, which makes the queue q2, q1. A new step at the head
        // therefore gets index 0 and one at the tail gets index 2.
        folder.prependExistingUpload(new SyncPlanItem(QStringLiteral("q2"), 0, SyncPlanItem::Upload, QString()));
        takeLog();
        SyncPlanItem* item = add(folder, QStringLiteral("p"));
        // Puts the default output back as soon as the call is done. The messages collected so far
        // can still be taken afterwards.
        qInstallMessageHandler(nullptr);
        QVERIFY(item);
        QCOMPARE(takeLog(), logged.isEmpty() ? QStringList() : QStringList(logged));
        QCOMPARE(int(item->getType()), type);
        // Type 4, the creation of a local folder, is the one kind that is given a folder id.
        QCOMPARE(item->getFolderId(), type == 4 ? QStringLiteral("F1") : QString());
        // Only uploads and downloads carry a size; the others count as 0 bytes.
        QCOMPARE(item->getSize(), type == 0 ? 500LL : type == 1 ? 70LL : 0LL);
        // A new step points to no snapshot entry. Callers that need the link set it themselves, as
        // auxiliarySnapshots() does.
        QVERIFY(!item->getEntry() && !item->getLocalEntry() && !item->getVellumoEntry());
        QCOMPARE(counters(folder), counted);
        // Has to be asked before drain(), which empties the queue.
        QCOMPARE(folder.isInItemQueue(QStringLiteral("p")), true);
        const QStringList order = drain(folder);
        QCOMPARE(order.indexOf(QStringLiteral("%1:p").arg(type)), atHead ? 0 : 2);
    }

    // In a hotsync folder a new step can take the place of queued steps for the same path, while a
    // scheduled folder keeps them all. The rows list which kinds replace which, and what the
    // counters show afterwards.
    void hotsyncDeduplication_data()
    {
        QTest::addColumn<QString>("queued"); // operations queued first, for the same path
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("hotsync");
        QTest::addColumn<QStringList>("left"); // the queue afterwards, head first
        QTest::addColumn<QString>("counted");

        // Both downloads stay, so the size is 2 x 70 = 140.
        QTest::newRow("download twice, scheduled")
            << "download"
            << "download" << false << QStringList { "1:p", "1:p" } << "u0 d2 r0 n0 us0 ds140";
        // The second download replaces the first. The count and the size of the first are taken
        // back, which leaves one download of 70 bytes.
        QTest::newRow("download twice, hotsync")
            << "download"
            << "download" << true << QStringList { "1:p" } << "u0 d1 r0 n0 us0 ds70";
        // The download takes the removal out of the queue, but the removal stays counted in r.
        QTest::newRow("download over a local removal")
            << "removeLocalFile"
            << "download" << true << QStringList { "1:p" } << "u0 d1 r1 n0 us0 ds70";
        // The replaced download loses both its count and its 70 bytes.
        QTest::newRow("local removal over a download")
            << "download"
            << "removeLocalFile" << true << QStringList { "2:p" } << "u0 d0 r1 n0 us0 ds0";
        // The second removal replaces the first and the count stays at 1.
        QTest::newRow("local removal twice")
            << "removeLocalFile"
            << "removeLocalFile" << true << QStringList { "2:p" } << "u0 d0 r1 n0 us0 ds0";
        QTest::newRow("remote removal over an upload")
            << "upload"
            << "removeRemoteFile" << true << QStringList { "3:p" } << "u0 d0 r1 n0 us0 ds0";
        // The queued steps follow the hotsync rules too. The queue goes from 0:p to 3:p, then to
        // 3:p and 0:p, and the last removal replaces both of these. Uploads and their bytes end at
        // 0 and removals at 1.
        QTest::newRow("remote removal over two uploads and a removal")
            << "upload,removeRemoteFile,upload"
            << "removeRemoteFile" << true << QStringList { "3:p" } << "u0 d0 r1 n0 us0 ds0";
        // Nothing is replaced here. The removal comes first simply because it is put at the head.
        QTest::newRow("remote removal, scheduled")
            << "upload"
            << "removeRemoteFile" << false << QStringList { "3:p", "0:p" } << "u1 d0 r1 n0 us500 ds0";
        QTest::newRow("local folder removal over its creation")
            << "createLocalFolder,removeLocalFolder"
            << "removeLocalFolder" << true << QStringList { "6:p" } << "u0 d1 r0 n0 us0 ds0";
        // A download leaves an upload and a rename of the same path alone and goes behind them.
        QTest::newRow("other kinds stay")
            << "upload,renameRemoteFile"
            << "download" << true << QStringList { "0:p", "9:p", "1:p" } << "u1 d1 r0 n1 us500 ds70";
        // Even in a hotsync folder a second upload is added next to the first, which gives 2 x 500
        // = 1000 bytes.
        QTest::newRow("upload never replaces")
            << "upload"
            << "upload" << true << QStringList { "0:p", "0:p" } << "u2 d0 r0 n0 us1000 ds0";
    }

    void hotsyncDeduplication()
    {
        QFETCH(QString, queued);
        QFETCH(QString, operation);
        QFETCH(bool, hotsync);
        QFETCH(QStringList, left);
        QFETCH(QString, counted);
        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        // Set before the first operation, so that the queued steps are added under the same method
        // as the last one.
        folder.setFolderMethod(hotsync ? SyncFolder::HotsyncMethod : SyncFolder::ScheduledMethod);
        for (const QString& name : queued.split(QLatin1Char(',')))
            QVERIFY(operations().value(name)(folder, QStringLiteral("p")));
        QVERIFY(operations().value(operation)(folder, QStringLiteral("p")));
        QCOMPARE(counters(folder), counted);
        QCOMPARE(drain(folder), left);
    }

    // Follows one folder through taking, moving and clearing. The counters record what has been
    // planned and not what is left, so taking a step or clearing the queue does not lower them.
    void takingAndReordering()
    {
        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        // With nothing planned yet, the queue and the next step are null, and the yes-or-no calls
        // answer false.
        QVERIFY(!folder.getNextSyncItem());
        QVERIFY(!folder.getItemQueue());
        QVERIFY(!folder.hasUploads());
        QVERIFY(!folder.prependFolderCreation(QStringLiteral("x")));

        folder.addUpload(QStringLiteral("a"), 10);
        folder.addCreateRemoteFolder(QStringLiteral("dir"), false);
        folder.addDownload(QStringLiteral("b"), 20);
        folder.addCreateRemoteFolder(QStringLiteral("dir"), false);
        // One of the two creations of dir moves to the head. The size stays at 4, so the step is
        // moved and not copied.
        QVERIFY(folder.prependFolderCreation(QStringLiteral("dir")));
        QCOMPARE(folder.getItemQueue()->size(), 4);
        SyncPlanItem* head = folder.getNextSyncItem();
        QCOMPARE(head->getPath(), QStringLiteral("dir"));
        // Hands the taken step back to the folder, which owns it again. It is not counted a second
        // time: u3 is the upload of a plus two creations of dir, and their bytes are the 10 of a.
        folder.prependExistingUpload(head);
        QCOMPARE(counters(folder), QStringLiteral("u3 d1 r0 n0 us10 ds20"));

        // Takes out the download b and leaves the other steps in their order.
        folder.removeCurrentDownloadItems();
        QVERIFY(!folder.isInItemQueue(QStringLiteral("b")));
        QVERIFY(folder.isInItemQueue(QStringLiteral("dir")));
        QCOMPARE(drain(folder), QStringList({ "5:dir", "0:a", "5:dir" }));
        QVERIFY(!folder.isInItemQueue(QStringLiteral("dir")));

        for (int i = 0; i < 3; ++i)
            folder.addUpload(QStringLiteral("u%1").arg(i), 1);
        // Clearing empties the queue but not the counters. The upload count is 6, three from the
        // first part and three from the loop, until resetSyncCounters() sets it to 0.
        folder.clearSyncItems();
        QCOMPARE(folder.getAllRemaining(), 0);
        QCOMPARE(folder.getUploadCount(), 6);
        folder.resetSyncCounters();
        QCOMPARE(counters(folder), QStringLiteral("u0 d0 r0 n0 us0 ds0"));
    }

    // The same plan is read in three modes. While the folder runs, the 50 bytes of the step
    // already taken are added to the 100 still queued, which gives 2 uploads and 150 bytes. In the
    // other modes only the queued upload counts.
    void remaining_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("uploads");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("dropping") << int(SyncFolder::MODE_RUNNING) << 2 << qint64(150);
        QTest::newRow("idle") << int(SyncFolder::MODE_IDLE) << 1 << qint64(100);
        QTest::newRow("done") << int(SyncFolder::MODE_DONE) << 1 << qint64(100);
    }

    // The item a drop holds still counts while the drop runs (display mode 5).
    void remaining()
    {
        QFETCH(int, mode);
        QFETCH(int, uploads);
        QFETCH(qint64, bytes);
        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        folder.addUpload(QStringLiteral("taken"), 50);
        folder.addUpload(QStringLiteral("queued"), 100);
        // The step is deleted right after it is taken, so what the folder still counts for it
        // cannot depend on the object itself.
        delete folder.getNextSyncItem();
        // These local removals and renames do sit in the queue, yet the remaining counts for
        // removals and renames are expected to stay at 0.
        folder.addRemoveLocalFile(QStringLiteral("l1"));
        folder.addRemoveLocalFolder(QStringLiteral("l2"));
        folder.addRenameLocalFile(QStringLiteral("l3"), false);
        folder.addRenameLocalFolder(QStringLiteral("l4"), false);
        folder.setMode(SyncFolder::SyncMode(mode));
        QCOMPARE(folder.getUploadRemaining(), uploads);
        QCOMPARE(folder.getItemsSizeRemaining(), bytes);
        QCOMPARE(folder.getRemoveRemaining(), 0);
        QCOMPARE(folder.getRenameRemaining(), 0);
        QCOMPARE(folder.getDownloadRemaining(), 0);
    }

    // Asking an empty queue for its next step gives null, but the folder does not forget the step
    // it handed out last. Its 40 bytes still count while the folder runs, and resetSyncCounters()
    // is what drops them.
    void currentItemSurvivesAnEmptyQueue()
    {
        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        folder.addUpload(QStringLiteral("x"), 40);
        delete folder.getNextSyncItem();
        QVERIFY(!folder.getNextSyncItem());
        folder.setMode(SyncFolder::MODE_RUNNING);
        QCOMPARE(folder.getItemsSizeRemaining(), 40LL);
        QCOMPARE(folder.getUploadRemaining(), 1);
        folder.resetSyncCounters();
        QCOMPARE(folder.getItemsSizeRemaining(), 0LL);
    }

    void dump()
    {
        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        folder.addDownload(QStringLiteral("d.txt"), 1);
        // Added with the flag for the head, so it has to come before the download in the dump.
        folder.addRenameLocalFolder(QStringLiteral("dir"), true);
        qInstallMessageHandler(collectMessages);
        takeLog();
        folder.dumpItemQueue();
        const QStringList log = takeLog();
        qInstallMessageHandler(nullptr);
        // The queue is logged from head to tail, one message for each step, with a download shown
        // as UPDATED. The inner quotes come from QDebug, which quotes a QString when printing it.
        QCOMPARE(log,
            QStringList({ " SyncPlanItem:  \"RENAME LOCAL FOLDER\"  |  \"dir\"",
                " SyncPlanItem:  \"UPDATED\"  |  \"d.txt\"" }));
    }

    // The description lists only the failures with reason 5, each on a line of its own. The rows
    // test that filter and the shortening of long paths.
    void failuresDescription_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QList<int>>("reasons");
        QTest::addColumn<QString>("listed");
        // 18 letters, a slash and a name of 21 characters make 40. The next path has one letter
        // more in its folder part.
        const QString forty = QStringLiteral("abcdefghijklmnopqr/0123456789012345678.x");
        const QString fortyOne = QStringLiteral("abcdefghijklmnopqrs/0123456789012345678.x");
        QTest::newRow("40 characters stay whole") << QStringList { forty } << QList<int> { 5 } << forty + "\n";
        // The first 18 and the last 22 characters are kept and three dots stand for what was
        // between them, here the single letter s.
        QTest::newRow("41 characters are shortened")
            << QStringList { fortyOne } << QList<int> { 5 } << "abcdefghijklmnopqr.../0123456789012345678.x\n";
        // The reasons belong to the paths by position, so b and d are listed, in the order in
        // which they were added.
        QTest::newRow("only name too long")
            << QStringList { "a", "b", "c", "d" } << QList<int> { 1, 5, 2, 5 } << "b\nd\n";
        // Failures exist, but none has reason 5, so even the introduction is left out.
        QTest::newRow("other reasons") << QStringList { "a", "b", "c" } << QList<int> { 1, 2, 3 } << QString();
    }

    void failuresDescription()
    {
        QFETCH(QStringList, paths);
        QFETCH(QList<int>, reasons);
        QFETCH(QString, listed);
        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        QVERIFY(!folder.hasFailures());
        // The two lists are read by the same index, so a row has to give as many reasons as paths.
        for (int i = 0; i < paths.size(); ++i)
            folder.addFailure(paths.at(i), SyncPlanFailure::Reason(reasons.at(i)));
        QVERIFY(folder.hasFailures());
        const QString intro = QStringLiteral(
            "These files could not be uploaded due to too long filenames.\nThese files will continue giving errors "
            "every synchronization until you rename or remove them locally.\n\n");
        QCOMPARE(folder.getFailuresDescription(), listed.isEmpty() ? QString() : intro + listed);
        // The list of failures is emptied whatever the flag is; the next test shows what the flag
        // decides.
        folder.clearFailures(false);
        QVERIFY(!folder.hasFailures());
    }

    // The argument of clearFailures() decides what happens to the entries of the failed paths.
    // With false they stay, and with true they are removed from the main and the local snapshot.
    void clearFailuresRemovesEntries()
    {
        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        folder.addEntry(QStringLiteral("bad.txt"), 3, QDateTime::currentDateTime());
        folder.createLocalSnapshot()->addEntry(QStringLiteral("bad.txt"), 3, QDateTime::currentDateTime());
        folder.addFailure(QStringLiteral("bad.txt"), SyncPlanFailure::UploadFailed);
        folder.clearFailures(false);
        QVERIFY(folder.getEntryByFilePath(QStringLiteral("bad.txt")));
        // The call before has emptied the list, so the failure is added again to give the next
        // call a path to work on.
        folder.addFailure(QStringLiteral("bad.txt"), SyncPlanFailure::UploadFailed);
        folder.clearFailures(true); // the cloud snapshot does not exist and is passed over
        QVERIFY(!folder.getEntryByFilePath(QStringLiteral("bad.txt")));
        QVERIFY(!folder.getLocalSnapshot()->getEntryByFilePath(QStringLiteral("bad.txt")));
        QVERIFY(!folder.hasFailures());
    }

    // A conflict is recorded only when its path leads to an entry. Unresolved conflicts are kept
    // in the order in which they were added.
    void conflicts()
    {
        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        // Each path is put in one snapshot only, so the entry held by a conflict shows which
        // snapshot was searched.
        SnapshotEntry* stored = folder.addEntry(QStringLiteral("s.txt"), 1, QDateTime::currentDateTime());
        SnapshotEntry* local
            = folder.createLocalSnapshot()->addEntry(QStringLiteral("l.txt"), 1, QDateTime::currentDateTime());
        folder.addConflict(QStringLiteral("l.txt"), 2); // only type 1 looks in the local snapshot
        // No snapshot has this path, so nothing is added, even for type 1.
        folder.addConflict(QStringLiteral("nowhere"), 1);
        QVERIFY(!folder.hasConflicts());
        folder.addConflict(QStringLiteral("s.txt"), 9);
        folder.addConflict(QStringLiteral("l.txt"), 1);
        QCOMPARE(folder.getConflictCount(), 2);
        SyncPlanConflict* first = folder.getNextConflict();
        // Asking twice gives the same conflict: it stays in the list until resolveConflict() takes
        // it out.
        QCOMPARE(folder.getNextConflict(), first);
        QCOMPARE(first->getSnapshotEntry(), stored);
        QCOMPARE(first->getConflictType(), 9);
        folder.resolveConflict(first);
        delete first; // resolved conflicts belong to the caller
        QCOMPARE(folder.getNextConflict()->getSnapshotEntry(), local);
        // A null conflict is ignored and the count stays at 1.
        folder.resolveConflict(nullptr);
        QCOMPARE(folder.getConflictCount(), 1);
        folder.clearConflicts();
        QVERIFY(!folder.getNextConflict());
        folder.addConflict(QStringLiteral("s.txt"), 3); // freed with the folder
    }

    // A skip rule takes all that lies below its path out of the totals of the snapshot, nested
    // folders included.
    void skipRule()
    {
        SyncFolder folder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        Snapshot* snapshot = folder.getSnapshot();
        const QDateTime now = QDateTime::currentDateTime();
        folder.addEntry(QStringLiteral("dir/one"), 10, now);
        folder.addEntry(QStringLiteral("dir/two"), 20, now);
        folder.addEntry(QStringLiteral("dir/sub/three"), 30, now);
        folder.addEntry(QStringLiteral("kept"), 5, now);
        // The totals are set by hand to match the four files, 10 + 20 + 30 + 5 = 65 bytes, so that
        // the subtraction starts from known numbers.
        snapshot->setFileCount(4);
        snapshot->setByteCount(65);
        // A path without an entry changes nothing.
        folder.addSkipRule(QStringLiteral("missing"));
        QCOMPARE(snapshot->getFileCount(), 4LL);
        // Three files with 60 bytes lie below dir, which leaves 4 - 3 = 1 file and 65 - 60 = 5
        // bytes.
        folder.addSkipRule(QStringLiteral("dir"));
        QCOMPARE(snapshot->getFileCount(), 1LL);
        QCOMPARE(snapshot->getByteCount(), 5LL);
        QVERIFY(folder.getEntryByFilePath(QStringLiteral("dir"))->isSkipped());
        QVERIFY(!folder.getEntryByFilePath(QStringLiteral("kept"))->isSkipped());
    }

    // The local and the cloud snapshot do not exist until their create calls. The test then checks
    // what each root is filled with, how long a replaced snapshot lives and which snapshots a
    // cancel reaches.
    void auxiliarySnapshots()
    {
        SyncFolder folder(QStringLiteral("/l/Docs"), QStringLiteral("quilm://Documents/Docs"));
        // The root of the cloud snapshot takes over this name, while the root of the local one is
        // named after the last part of the local path.
        folder.getSnapshot()->getRoot()->setVellumoName(QStringLiteral("Docs in the cloud"));
        QVERIFY(!folder.getLocalSnapshot() && !folder.getVellumoSnapshot());
        Snapshot* local = folder.createLocalSnapshot();
        QCOMPARE(folder.getLocalSnapshot(), local);
        QCOMPARE(local->getRootPath(), QStringLiteral("/l/Docs"));
        QCOMPARE(local->getRoot()->getName(), QStringLiteral("Docs"));
        Snapshot* cloud = folder.createVellumoSnapshot();
        QCOMPARE(folder.getVellumoSnapshot(), cloud);
        // The cloud snapshot has no path on disk. The cloud path of the folder is kept in its root
        // entry instead.
        QVERIFY(cloud->getRootPath().isEmpty());
        QCOMPARE(cloud->getRoot()->getFavoriteHref(), QStringLiteral("quilm://Documents/Docs"));
        QCOMPARE(cloud->getRoot()->getName(), QStringLiteral("Docs in the cloud"));

        // A replaced snapshot outlives the items that point into it.
        SnapshotEntry* old = local->addEntry(QStringLiteral("f"), 1, QDateTime::currentDateTime());
        folder.addUpload(QStringLiteral("f"), 1)->setLocalEntry(old);
        // The queued step still points to an entry of the old snapshot. Reading the name of that
        // entry below works only if the old snapshot is kept alive.
        QVERIFY(folder.clearLocalsnap() != local);
        SyncPlanItem* item = folder.getNextSyncItem();
        QCOMPARE(item->getLocalEntry()->getName(), QStringLiteral("f"));
        delete item;

        // Cleared first, so that the flag seen below can only come from cancelSnapshots().
        folder.getSnapshot()->setAbort(false);
        folder.cancelSnapshots();
        QVERIFY(folder.getSnapshot()->shouldAbort());
        QVERIFY(folder.getLocalSnapshot()->shouldAbort());
        // The cancel reaches the main and the local snapshot but leaves the cloud one running.
        QVERIFY(!folder.getVellumoSnapshot()->shouldAbort());
    }

    // Events count on the entries of the snapshot they came from; replacing that snapshot drops them first.
    void replacingTheSnapshotDropsPendingEvents()
    {
        // Created with new because its destruction, at a chosen moment, is the last step of the
        // test.
        auto* folder = new SyncFolder(QStringLiteral("/l/a"), QStringLiteral("quilm://a"));
        SnapshotEntry* entry = folder->addEntry(QStringLiteral("x"), 1, QDateTime::currentDateTime());
        folder->getLocalEvents()->addEvent(new SyncEvent(
            SyncEvent::Add, QStringLiteral("x"), QString(), QString(), 1, QDateTime::currentDateTime(), entry));
        Snapshot* fresh = folder->clearSnapshot();
        QCOMPARE(folder->getLocalEvents()->getEventCount(), 0);
        // The event held on to its entry. A free entry shows that dropping the event has also
        // released that hold.
        QVERIFY(entry->isFree());
        QCOMPARE(folder->getSnapshot(), fresh);
        QCOMPARE(fresh->getRoot()->getName(), QStringLiteral("a"));

        // The same again with the list of remote events and with setSnapshot(), which takes a
        // snapshot made by the caller instead of creating one.
        entry = folder->addEntry(QStringLiteral("y"), 1, QDateTime::currentDateTime());
        folder->getRemoteEvents()->addEvent(new SyncEvent(
            SyncEvent::Add, QStringLiteral("y"), QString(), QString(), 1, QDateTime::currentDateTime(), entry));
        auto* replacement = new Snapshot(QStringLiteral("/l/a"), QString(), QStringLiteral("a"));
        folder->setSnapshot(replacement);
        QCOMPARE(folder->getRemoteEvents()->getEventCount(), 0);
        delete fresh; // the caller of setSnapshot disposes of the old one

        // This event is left pending up to the delete. No check follows: the wrong order of
        // destruction would show as an access to an entry that is already freed.
        entry = folder->addEntry(QStringLiteral("z"), 1, QDateTime::currentDateTime());
        folder->getRemoteEvents()->addEvent(new SyncEvent(
            SyncEvent::Add, QStringLiteral("z"), QString(), QString(), 1, QDateTime::currentDateTime(), entry));
        delete folder; // events, then the snapshot they point into
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSyncFolderPlan)
#include "tst_syncfolderplan.moc"
