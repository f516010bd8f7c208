/*
 * Checks what SyncAnalyzer decides when the local and the remote side of one folder both report
 * changes. The tests start from a small stored tree mirrored on disk, change the disk where needed
 * as a user would have, describe the matching events in short words, and run single conflicts
 * through resolveConflict or whole event lists through ResolveSyncFolder. The outcome is read back
 * as text: planned() lists queued requests and files on disk, and the stored tree shows which id
 * an item holds. event() takes a file's time from the disk at the moment it is called, so the
 * order of disk change and event matters.
 */
#include "core/cloudprofile.h"
#include "core/syncevent.h"
#include "core/synceventdiff.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/user.h"
#include "sync/syncanalyzer.h"
#include "sync/syncfolder.h"
#include "sync/syncrequestqueue.h"
#include "tests/common/analyzerfixture.h"
#include "tests/common/servicefixture.h"
#include "tests/common/testsupport.h"
#include "tests/common/treefixture.h"
#include "transfer/syncrequest.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace analyzerfixture;

namespace {

// The position of a word is the numeric value of the request type: planned() uses getRequestType()
// as the index, so type 0 prints as "upload" and type 7 as "mvfile". A new or reordered type has
// to be followed here, or the planned lines name the wrong kind of request.
const char* const typeWords[] = { "upload", "download", "rmfile", "rmdir", "mkremote", "mkroot", "mvdir", "mvfile" };
const QString conflictCopy = QStringLiteral("f (Conflicted from Mac 2024-01-31 09.05.07).txt");

}

// QtTest calls init() and cleanup() around every data row, so a row gets a new folder, analyzer
// and directory. The service, m_home with its trash, the user object and the four queues outlive a
// row.
class TestAnalyzerResolve : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void conflicts_data();
    void conflicts();
    void abandonedChains_data();
    void abandonedChains();
    void pairing_data();
    void pairing();
    void failedRemovalWaitsForTheNextCall();
    void stopDuringRemainingRemoteEvents();
    void unknownActionIsDeleted();
    void hotsyncWithoutEntryResolves();

private:
    // Stored: f.txt (502, "abc") and folder d (101) with d/x (501); mirrored on disk.
    void makeFolder();
    // "upload f.txt" per queued request (a chain as "mvfile g.txt > download g.txt"), then the disk's files.
    QStringList planned() const;
    // The event is allocated with new and not kept by this class; the caller passes it on to an
    // event list or to the analyzer and does not delete it.
    SyncEvent* event(bool local, const QString& described);

    QTemporaryDir m_home;
    std::unique_ptr<ServiceFixture> m_service;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    User m_user;
    std::unique_ptr<SyncFolder> m_folder;
    std::unique_ptr<SyncAnalyzer> m_analyzer;
    // The analyzer works on these four queues through the pointers given in init(). They are
    // declared after m_analyzer and so are destroyed before it, which requires the analyzer to be
    // gone by then; cleanup() resets it.
    SyncRequestQueue m_normal;
    SyncRequestQueue m_folders;
    SyncRequestQueue m_active;
    SyncRequestQueue m_live;
};

void TestAnalyzerResolve::initTestCase()
{
    QVERIFY(analyzerfixture::startService(m_home, m_service));
    m_user.setDeviceName("Mac");
    m_user.setUsername("anna");
}

void TestAnalyzerResolve::cleanupTestCase() { analyzerfixture::stopService(m_service); }

void TestAnalyzerResolve::init()
{
    QVERIFY(analyzerfixture::resetUser());
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = m_dir->path() + "/root";
    m_analyzer = std::make_unique<SyncAnalyzer>(&m_service->client(), &m_user);
    m_analyzer->setQueues(&m_normal, &m_folders, &m_active, &m_live);
    m_analyzer->setRemoveDirPause(0);
    // Fixes the time in conflict names, so that the expected texts can contain "2024-01-31
    // 09.05.07". With the running clock these names would differ from one run to the next.
    m_analyzer->setClock([] { return QDateTime(QDate(2024, 1, 31), QTime(9, 5, 7)); });
    makeFolder();
}

void TestAnalyzerResolve::cleanup()
{
    // The queues survive the test, so a request left in one would show up in the next row's
    // planned(). A null from takeFirst() ends the loop for that queue.
    for (SyncRequestQueue* list : { &m_normal, &m_folders, &m_active, &m_live }) {
        while (SyncRequest* request = list->takeFirst())
            delete request;
    }
    if (m_folder)
        m_folder->clearEventLists();
    m_folder.reset();
    m_analyzer.reset();
    m_dir.reset();
}

// The root's id 100 is also the parent id that event() puts into its events. An expected "=502" or
// "=101" later means that the stored entry is still the known item, possibly under another name,
// while "=9" means that it was recorded with the id of a new remote one.
void TestAnalyzerResolve::makeFolder()
{
    m_folder = std::make_unique<SyncFolder>(m_root, QStringLiteral("quilm://Documents/root"));
    m_folder->setFolderMethod(SyncFolder::ScheduledMethod);
    Snapshot* snapshot = m_folder->getSnapshot();
    treefixture::fill(
        snapshot, { "D . fid=100", "F f.txt data=abc cs=#abc did=502", "D d fid=101", "F d/x data=1 cs=#1 did=501" });
    snapshot->setFolderId("100");
    QVERIFY(treefixture::mirror(snapshot));
    SnapshotEntryManager::storeEntryTree(snapshot->getRoot());
}

// Requests appear grouped by queue, not by the time they were planned; only within one queue does
// the order tell which came first. Requests in m_active are not listed.
QStringList TestAnalyzerResolve::planned() const
{
    QStringList out;
    for (const SyncRequestQueue* list : { &m_folders, &m_live, &m_normal }) {
        for (int i = 0; i < list->size(); ++i) {
            QStringList chain;
            // A chain takes one place in the queue, and its followers are reached only through
            // getNextRequest(), so the whole chain becomes one line.
            for (SyncRequest* r = list->at(i); r; r = r->getNextRequest())
                chain << QLatin1String(typeWords[r->getRequestType()]) + QLatin1Char(' ') + r->getPath();
            out << chain.join(" > ");
        }
    }
    QStringList files;
    // Only files are collected, so an empty folder leaves no trace in the disk line; rows that
    // create one show it through the stored id instead. The walk has no fixed order, hence the
    // sort.
    QDirIterator it(m_root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(m_root).relativeFilePath(it.next());
    files.sort();
    out << "disk: " + files.join(", ");
    return out;
}

// "add f.txt size=3 cs=#abc", "update f.txt", "rename f.txt g.txt", "remove f.txt", "add D n"; the entry is the
// stored one at the path, ids those of the stored tree (new items: "9").
SyncEvent* TestAnalyzerResolve::event(bool local, const QString& described)
{
    // Words are taken from the front: the verb, an optional D, the path, and the new name of a
    // rename. What is left are the cs= and size= words, in any order. "rename D d e" thus gives a
    // folder event for d with the new name e.
    QStringList words = described.split(' ');
    const QString verb = words.takeFirst();
    const bool folder = !words.isEmpty() && words.first() == "D";
    if (folder)
        words.removeFirst();
    const QString path = words.takeFirst();
    QString newName;
    if (verb == "rename")
        newName = words.takeFirst();
    QString checksum;
    qint64 size = 3;
    for (const QString& word : words) {
        // "cs=#abc" becomes the MD5 of the text "abc", while a value without the # is passed on
        // unchanged.
        if (word.startsWith("cs="))
            checksum = word.mid(3).startsWith('#') ? treefixture::md5(word.mid(4).toUtf8()) : word.mid(3);
        if (word.startsWith("size="))
            size = word.mid(5).toLongLong();
    }
    const SyncEvent::Action action = verb == "add" ? SyncEvent::Add
        : verb == "update"                         ? SyncEvent::Update
        : verb == "rename"                         ? SyncEvent::Rename
                                                   : SyncEvent::Remove;
    // An add gets no entry even when its path is stored, as with "add f.txt". The id is then empty
    // for a local event and "9" for a remote one. The same holds for other actions on a path that
    // is not stored, such as "remove n.txt".
    SnapshotEntry* entry = action == SyncEvent::Add ? nullptr : m_folder->getEntryByFilePath(path);
    const QString id = entry ? (entry->isFile() ? entry->getVellumoDocumentId() : entry->getVellumoFolderId())
                             : (local ? QString() : QStringLiteral("9"));
    // After a local rename or removal the old path is gone from disk, so the time read here is
    // invalid for such an event.
    SyncEvent* made = folder
        ? new SyncEvent(action, path, id, "100", entry)
        : new SyncEvent(action, path, id, "100", size, QFileInfo(m_root + "/" + path).lastModified(), entry);
    made->setParentEntry(m_folder->getSnapshot()->getRoot());
    if (!newName.isEmpty())
        made->setNewName(newName);
    if (!local)
        made->setChecksum(checksum);
    return made;
}

void TestAnalyzerResolve::conflicts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("disk"); // "path=text" written first, "" for none
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QStringList>("expected");
    // "path=id" of the stored entry afterwards, "-" for none; a planned upload holds one without an id.
    QTest::addColumn<QString>("stored");

    const QString copyOf = QStringLiteral(" (Conflicted from Mac 2024-01-31 09.05.07).txt");
    // The same item added or changed on both sides, in every mode, with equal or different content.
    struct SameItem {
        int type;
        const char* local;
        const char* remote;
        const char* base;
    };
    // Four items, three modes and two kinds of content make 24 rows. With different content, mode
    // 0 uploads the local file and mode 1 downloads the remote one. Mode 2 keeps both: the local
    // file moves to the conflict name and is uploaded, and the remote one is downloaded under the
    // original name. Equal content plans nothing in any mode.
    for (const SameItem& item :
        { SameItem { 1, "add n.txt", "add n.txt", "n" }, SameItem { 2, "add f.txt", "update f.txt", "f" },
            SameItem { 9, "update f.txt", "update f.txt", "f" }, SameItem { 10, "update f.txt", "add f.txt", "f" } }) {
        const QString name = QLatin1String(item.base) + ".txt";
        const QString others = name == "n.txt" ? "d/x, f.txt, " : "d/x, ";
        for (int mode : { 0, 1, 2 }) {
            for (bool equal : { true, false }) {
                QStringList expected;
                QString disk = "disk: " + others + name;
                if (!equal && mode == 0)
                    expected << "upload " + name;
                if (!equal && mode == 1)
                    expected << "download " + name;
                if (!equal && mode == 2) {
                    expected << "download " + name << "upload " + QLatin1String(item.base) + copyOf;
                    disk = "disk: " + others + QLatin1String(item.base) + copyOf;
                }
                expected << disk;
                // With equal content the entry has an id: the known 502 for f.txt, or 9, taken
                // from the remote event, for n.txt. With different content a planned upload leaves
                // an entry without an id, and a planned download leaves no entry.
                const QString stored
                    = equal ? name + (name == "n.txt" ? "=9" : "=502") : name + (mode == 0 ? "=" : "=-");
                QTest::addRow("%d, mode %d, %s content", item.type, mode, equal ? "equal" : "different")
                    << item.type << mode << name + (equal ? "=abc" : "=mine") << QString(item.local)
                    << QString(item.remote) + (equal ? " cs=#abc" : " cs=#theirs") << expected << stored;
            }
        }
    }
    // Mode 2 would keep both files, but without a remote checksum nothing shows that they differ,
    // so no copy is made and the stored entry stays as it was.
    QTest::newRow("1, a missing checksum plans nothing")
        << 1 << 2 << "f.txt=mine"
        << "add f.txt"
        << "add f.txt" << QStringList { "disk: d/x, f.txt" } << "f.txt=502";
    QTest::newRow("1, folder: recorded with the remote id") << 1 << 2 << "n/"
                                                            << "add D n"
                                                            << "add D n" << QStringList { "disk: d/x, f.txt" } << "n=9";
    QTest::newRow("3, a new local item under a remote rename's name steps aside")
        << 3 << 2 << "g.txt=mine"
        << "add g.txt"
        << "rename f.txt g.txt cs=#abc" << QStringList { "upload g" + copyOf, "disk: d/x, g" + copyOf + ", g.txt" }
        << "g.txt=502";
    QTest::newRow("4, renamed here, changed there")
        << 4 << 2 << ""
        << "rename f.txt g.txt"
        << "update f.txt cs=#theirs" << QStringList { "mvfile g.txt > download g.txt", "disk: d/x, g.txt" }
        << "g.txt=502";
    QTest::newRow("5, the same new name")
        << 5 << 2 << ""
        << "rename f.txt g.txt"
        << "rename f.txt g.txt cs=#abc" << QStringList { "disk: d/x, g.txt" } << "g.txt=502";
    QTest::newRow("5, different names, same content: the remote name wins")
        << 5 << 2 << ""
        << "rename f.txt g.txt"
        << "rename f.txt h.txt cs=#abc" << QStringList { "disk: d/x, h.txt" } << "h.txt=502";
    QTest::newRow("5, different names, other content: both transferred")
        << 5 << 2 << ""
        << "rename f.txt g.txt"
        << "rename f.txt h.txt cs=#theirs" << QStringList { "upload g.txt", "download h.txt", "disk: d/x, g.txt" }
        << "f.txt=-";
    QTest::newRow("5, folder renamed to different names: the remote name wins")
        << 5 << 2 << ""
        << "rename D d e"
        << "rename D d k" << QStringList { "disk: f.txt, k/x" } << "k=101";
    // The events are those of the type 5 row with other content. Only the number passed in
    // differs, and with it the name under which the local file is uploaded.
    QTest::newRow("6, both kept under their own new names")
        << 6 << 2 << ""
        << "rename f.txt g.txt"
        << "rename f.txt h.txt cs=#theirs"
        << QStringList { "download h.txt", "upload g" + copyOf, "disk: d/x, g" + copyOf } << "f.txt=-";
    // The new cloud item already has the name g.txt and must give it up before the renamed file
    // can take it. So it first moves to the conflict name, then f.txt becomes g.txt, and last the
    // moved item is downloaded. The chain keeps this order.
    QTest::newRow("7, a local rename onto a new remote item's name")
        << 7 << 2 << ""
        << "rename f.txt g.txt"
        << "add g.txt cs=#theirs"
        << QStringList { "mvfile g" + copyOf + " > mvfile g.txt > download g" + copyOf, "disk: d/x, g.txt" }
        << "g.txt=502";
    QTest::newRow("8, changed here, renamed there: the rename is carried out")
        << 8 << 2 << "f.txt=mine"
        << "update f.txt"
        << "rename f.txt g.txt cs=#abc" << QStringList { "disk: d/x, g.txt" } << "g.txt=502";
    QTest::newRow("11, new here, removed there: uploaded")
        << 11 << 2 << "n.txt=mine"
        << "add n.txt"
        << "remove n.txt" << QStringList { "upload n.txt", "disk: d/x, f.txt, n.txt" } << "n.txt=";
    QTest::newRow("11, folder: created in the cloud again")
        << 11 << 2 << "n/"
        << "add D n"
        << "remove D n" << QStringList { "mkremote n", "disk: d/x, f.txt" } << "n=";
    QTest::newRow("12, changed here, removed there: uploaded again")
        << 12 << 2 << "f.txt=mine"
        << "update f.txt"
        << "remove f.txt" << QStringList { "upload f.txt", "disk: d/x, f.txt" } << "f.txt=";
    QTest::newRow("13, renamed here, removed there: uploaded under the new name")
        << 13 << 2 << ""
        << "rename f.txt g.txt"
        << "remove f.txt" << QStringList { "upload g.txt", "disk: d/x, g.txt" } << "g.txt=";
    QTest::newRow("14, removed here, new there: downloaded")
        << 14 << 2 << ""
        << "remove f.txt"
        << "add f.txt cs=#theirs" << QStringList { "download f.txt", "disk: d/x" } << "f.txt=-";
    QTest::newRow("14, folder: created here again") << 14 << 2 << ""
                                                    << "remove D d"
                                                    << "add D d" << QStringList { "disk: f.txt" } << "d=9";
    QTest::newRow("15, removed here, changed there: downloaded again")
        << 15 << 2 << ""
        << "remove f.txt"
        << "update f.txt cs=#theirs" << QStringList { "download f.txt", "disk: d/x" } << "f.txt=-";
    QTest::newRow("16, removed here, renamed there: downloaded under the new name")
        << 16 << 2 << ""
        << "remove f.txt"
        << "rename f.txt g.txt cs=#abc" << QStringList { "download g.txt", "disk: d/x" } << "g.txt=-";
    QTest::newRow("17, removed on both sides") << 17 << 2 << ""
                                               << "remove f.txt"
                                               << "remove f.txt" << QStringList { "disk: d/x" } << "f.txt=-";
}

void TestAnalyzerResolve::conflicts()
{
    QFETCH(int, type);
    QFETCH(int, mode);
    QFETCH(QString, disk);
    QFETCH(QString, local);
    QFETCH(QString, remote);
    QFETCH(QStringList, expected);
    QFETCH(QString, stored);
    m_folder->setFolderMode(SyncFolder::FolderMode(mode));
    if (disk.endsWith('/')) {
        QVERIFY(QDir().mkpath(m_root + "/" + disk));
    } else if (!disk.isEmpty()) {
        QFile file(m_root + "/" + disk.section('=', 0, 0));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(disk.section('=', 1).toUtf8());
    }
    // The local side of the event happened on disk already.
    const QStringList words = local.split(' ');
    const QString path = words.at(words.size() > 2 && words.at(1) == "D" ? 2 : 1);
    if (words.first() == "remove")
        QVERIFY(QFileInfo(m_root + "/" + path).isDir() ? QDir(m_root + "/" + path).removeRecursively()
                                                       : QFile::remove(m_root + "/" + path));
    if (words.first() == "rename")
        QVERIFY(QFile::rename(m_root + "/" + path, m_root + "/" + words.last()));
    SyncEvent* localEvent = event(true, local);
    SyncEvent* remoteEvent = event(false, remote);
    // Types 5 and 6 both come from a rename on each side. The lookup by actions answers 5 for that
    // pair, so 6 can only be passed in directly.
    if (type != 6)
        QCOMPARE(
            m_folder->getLocalEvents()->getConflictType(localEvent->getAction(), remoteEvent->getAction(), true), type);

    m_analyzer->resolveConflict(m_folder.get(), localEvent, remoteEvent, type);
    QCOMPARE(planned(), expected);
    SnapshotEntry* entry = m_folder->getEntryByFilePath(stored.section('=', 0, 0));
    const QString id = !entry ? "-" : entry->isFile() ? entry->getVellumoDocumentId() : entry->getVellumoFolderId();
    QCOMPARE(stored.section('=', 0, 0) + "=" + id, stored);
}

void TestAnalyzerResolve::abandonedChains_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("space");
    QTest::addColumn<QString>("expected");
    QTest::newRow("4: rename, then download") << 4 << (1LL << 40) << "mvfile g.txt > download g.txt";
    QTest::newRow("4: no download, nothing left") << 4 << 0LL << "";
    QTest::newRow("7: the new item aside, the rename, the download")
        << 7 << (1LL << 40)
        << "mvfile g (Conflicted from Mac 2024-01-31 09.05.07).txt > mvfile g.txt > download g (Conflicted from Mac "
           "2024-01-31 09.05.07).txt";
    QTest::newRow("7: no download, nothing left") << 7 << 0LL << "";
}

// A chain is kept whole or not at all: when the download at its end cannot be planned, the rename
// before it has to be taken back too. With no space, resolveConflict must return false and leave
// the entry's name and state and the folder's rename count as they were. The remote event says 10
// bytes, so a probe answer of 0 is too little and 1LL << 40 is ample.
void TestAnalyzerResolve::abandonedChains()
{
    QFETCH(int, type);
    QFETCH(qint64, space);
    QFETCH(QString, expected);
    m_analyzer->setFreeSpaceProbe([space](const QString&) { return space; });
    QVERIFY(QFile::rename(m_root + "/f.txt", m_root + "/g.txt"));
    SyncEvent* local = event(true, "rename f.txt g.txt");
    SyncEvent* remote
        = type == 4 ? event(false, "update f.txt cs=#theirs size=10") : event(false, "add g.txt cs=#theirs size=10");
    SnapshotEntry* entry = m_folder->getEntryByFilePath("f.txt");
    entry->setState(SnapshotEntry::Finished);
    const int renames = m_folder->getRenameCount();
    QCOMPARE(m_analyzer->resolveConflict(m_folder.get(), local, remote, type), !expected.isEmpty());
    // No event loop runs inside the test, so deletions asked for with deleteLater() are carried
    // out here, before planned() walks the queues.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList out = planned();
    out.removeLast();
    QCOMPARE(out, expected.isEmpty() ? QStringList() : QStringList { expected });
    if (expected.isEmpty()) {
        QCOMPARE(m_folder->getRenameCount(), renames);
        QCOMPARE(entry->getName(), QString("f.txt"));
        QCOMPARE(entry->getState(), SnapshotEntry::Finished);
    } else {
        QCOMPARE(entry->getName(), QString("g.txt"));
    }
}

void TestAnalyzerResolve::pairing_data()
{
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("remote");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("remote removal against a local change comes first") << QStringList { "add n.txt",
        "update f.txt" } << QStringList { "remove f.txt" } << QStringList { "upload f.txt", "upload n.txt" };
    QTest::newRow("a remote folder rename before an upload into it")
        << QStringList { "add d/n.txt" } << QStringList { "rename D d e" } << QStringList { "upload d/n.txt" };
    QTest::newRow("adds of different names do not pair")
        << QStringList { "add n.txt" } << QStringList { "add m.txt cs=#m" }
        << QStringList { "download m.txt", "upload n.txt" };
    // Two list items mean two independent requests. Handled as a pair of type 4, the events would
    // give the single chain "mvfile g.txt > download g.txt".
    QTest::newRow("a local rename against a remote update does not pair")
        << QStringList { "rename f.txt g.txt" } << QStringList { "update f.txt cs=#theirs" }
        << QStringList { "mvfile g.txt", "download f.txt" };
    QTest::newRow("two adds of one name pair: same content, nothing to do")
        << QStringList { "add n.txt" } << QStringList { "add n.txt cs=#abc" } << QStringList {};
    QTest::newRow("a local rename onto a remote add's name pairs")
        << QStringList { "rename f.txt g.txt" } << QStringList { "add g.txt cs=#theirs" }
        << QStringList { "mvfile g (Conflicted from Mac 2024-01-31 09.05.07).txt > mvfile g.txt > download g "
                         "(Conflicted from Mac 2024-01-31 09.05.07).txt" };
    // Paired: the rename is carried out here, and it refuses to land on the changed file, so nothing is lost.
    QTest::newRow("a local update against a remote rename onto its name pairs")
        << QStringList { "update f.txt" } << QStringList { "rename h.txt f.txt cs=#h" } << QStringList {};
}

// Unlike in conflicts(), no type is passed in: ResolveSyncFolder has to find out itself which
// local and remote events belong together. The last line of planned(), the disk, is dropped before
// comparing.
void TestAnalyzerResolve::pairing()
{
    QFETCH(QStringList, local);
    QFETCH(QStringList, remote);
    QFETCH(QStringList, expected);
    QFile::copy(m_root + "/f.txt", m_root + "/n.txt");
    QFile::copy(m_root + "/f.txt", m_root + "/d/n.txt");
    treefixture::fill(m_folder->getSnapshot(), { "F h.txt data=h cs=#h did=503" });
    QVERIFY(treefixture::mirror(m_folder->getSnapshot()));
    for (const QString& described : local) {
        if (described.startsWith("rename"))
            QFile::rename(m_root + "/f.txt", m_root + "/g.txt");
        m_folder->getLocalEvents()->addEvent(event(true, described));
    }
    for (const QString& described : remote)
        m_folder->getRemoteEvents()->addEvent(event(false, described));
    m_analyzer->ResolveSyncFolder(m_folder.get());
    // A paired event has to leave both lists; one that stayed behind would be handled a second
    // time from the other side.
    QCOMPARE(m_folder->getLocalEvents()->getEventCount(), 0);
    QCOMPARE(m_folder->getRemoteEvents()->getEventCount(), 0);
    QStringList out = planned();
    out.removeLast();
    QCOMPARE(out, expected);
}

void TestAnalyzerResolve::failedRemovalWaitsForTheNextCall()
{
    QVERIFY(QDir().mkpath(m_home.path() + "/data/Trash/files"));
    // A plain file stands where the trash needs its info directory, so f.txt cannot be moved
    // there. The event must then stay in the list and the file on disk, so that nothing is lost.
    QFile blocker(m_home.path() + "/data/Trash/info");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_folder->getRemoteEvents()->addEvent(event(false, "remove f.txt"));
    m_analyzer->ResolveSyncFolder(m_folder.get());
    QCOMPARE(m_folder->getRemoteEvents()->getEventCount(), 1);
    QVERIFY(QFileInfo::exists(m_root + "/f.txt"));

    // With the obstacle gone the same event goes through. m_home is shared by all tests, so this
    // file must not stay behind for them either.
    QVERIFY(QFile::remove(m_home.path() + "/data/Trash/info"));
    m_analyzer->ResolveSyncFolder(m_folder.get());
    QCOMPARE(m_folder->getRemoteEvents()->getEventCount(), 0);
    QVERIFY(!QFileInfo::exists(m_root + "/f.txt"));
    QVERIFY(!m_folder->getEntryByFilePath("f.txt"));
}

void TestAnalyzerResolve::stopDuringRemainingRemoteEvents()
{
    m_folder->getRemoteEvents()->addEvent(event(false, "add a.txt cs=#a"));
    m_folder->getRemoteEvents()->addEvent(event(false, "add b.txt cs=#b"));
    m_folder->getLocalEvents()->addEvent(event(true, "add n.txt"));
    // The first request sent raises the abort flag in the middle of the remote events: a.txt is
    // planned by then, b.txt and the local n.txt are not. Those two must stay in their lists for a
    // later call.
    connect(m_analyzer.get(), &SyncAnalyzer::sendRequest, this, [this] { m_folder->getSnapshot()->setAbort(true); });
    QVERIFY(!m_analyzer->ResolveSyncFolder(m_folder.get()));
    m_folder->getSnapshot()->setAbort(false);
    QCOMPARE(takeEventLines(m_folder->getRemoteEvents()), QStringList { "add F b.txt id=9 pid=100" });
    QCOMPARE(takeEventLines(m_folder->getLocalEvents()), QStringList { "add F n.txt id= pid=100" });
}

void TestAnalyzerResolve::unknownActionIsDeleted()
{
    SyncEvent* odd = event(true, "update f.txt");
    odd->changeAction(SyncEvent::Action(7));
    QVERIFY(!m_analyzer->executeEvent(m_folder.get(), odd, true));
    // planned() always ends with its disk line, so a size of 1 means that no request was queued.
    QVERIFY(planned().size() == 1);
}

void TestAnalyzerResolve::hotsyncWithoutEntryResolves()
{
    // The event is made before the file grows, so it carries the older time. The null entry names
    // no particular item, and the event already in the list must be resolved all the same.
    m_folder->getLocalEvents()->addEvent(event(true, "update f.txt"));
    QFile file(m_root + "/f.txt");
    QVERIFY(file.open(QIODevice::Append));
    file.write("x");
    file.close();
    QVERIFY(m_analyzer->AnalyzeLocalHotsync(m_folder.get(), nullptr));
    QCOMPARE(m_folder->getLocalEvents()->getEventCount(), 0);
    QCOMPARE(planned().first(), QString("upload f.txt"));
}

QTEST_GUILESS_MAIN(TestAnalyzerResolve)
#include "tst_analyzerresolve.moc"
