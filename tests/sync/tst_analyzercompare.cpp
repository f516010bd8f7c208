/*
 * Runs SyncAnalyzer's two comparisons, of the stored tree with a remote listing and of the stored
 * tree with the disk, over table rows and checks the outcome as plain text lines. Each row starts
 * from makeFolder, which gives snapshot, disk and database the same content; remote rows then
 * bring a listing that differs, local rows run small scripted steps that change the disk. The
 * analyzer's warnings reach one shared list through a process-wide message handler and appear as
 * the line "warning" beside the events, so a row also proves what was refused. That list must be
 * empty when a row starts, which init sees to.
 */
#include "core/cloudfolder.h"
#include "core/cloudprofile.h"
#include "core/synceventdiff.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "sync/syncanalyzer.h"
#include "sync/syncfolder.h"
#include "sync/syncrequestqueue.h"
#include "tests/common/analyzerfixture.h"
#include "tests/common/permissionsapply.h"
#include "tests/common/testsupport.h"
#include "tests/common/treefixture.h"
#include "transfer/syncrequest.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace analyzerfixture;

namespace {

// Shared with the message handler, a plain function that has no test object to write to.
// compareAll empties it after counting, so each comparison reports only its own warnings.
QStringList warnings;

// Counts the analyzer's own warnings; everything else is dropped.
void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // The text filter keeps unrelated Qt warnings from changing the expected counts. Critical and
    // fatal messages are printed here because this handler takes the place of the one that would
    // have shown them.
    if (type == QtWarningMsg
        && (message.contains(QLatin1String("SyncAnalyzer")) || message.contains(QLatin1String("Server DB"))))
        warnings << message;
    else if (type == QtCriticalMsg || type == QtFatalMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

QStringList repeated(int count, const QString& line)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << line;
    return out;
}

// Skipping empty parts makes an empty text an empty list instead of one empty line. The row "gone"
// depends on it: its listing "" has to mean a remote folder with nothing in it.
QStringList split(const QString& text) { return text.split(QLatin1Char('|'), Qt::SkipEmptyParts); }

// Lists a folder before the folders below it, so the root comes first. The pointers hold only as
// long as the entries live, so callers gather them anew for each walk.
void collectFolders(SnapshotEntry* entry, QList<SnapshotEntry*>* out)
{
    out->append(entry);
    for (int i = 0; i < entry->getChildCount(); ++i)
        if (!entry->getChild(i)->isFile())
            collectFolders(entry->getChild(i), out);
}

// Looks at files alone and descends through folders, giving lines such as "encrypt a.txt". They
// make visible a flag that changes in the stored tree without an event.
void collectEncrypted(SnapshotEntry* entry, QStringList* out)
{
    for (int i = 0; i < entry->getChildCount(); ++i) {
        SnapshotEntry* child = entry->getChild(i);
        if (child->isFile() && child->isEncrypt())
            *out << QStringLiteral("encrypt ") + child->getPath(false);
        if (!child->isFile())
            collectEncrypted(child, out);
    }
}

// Leaves a file that exists but cannot be opened for reading: bind creates the socket file, and
// closing the descriptor does not remove it. Unlike a permission of 0, this also stops a
// superuser.
bool makeSocket(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address {};
    // A path of exactly the array's size is refused too, since the last byte has to stay zero to
    // end the string. With the 108 bytes of Linux the longest path is 107.
    if (native.size() >= int(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

// Hidden items are copied too, so a folder's marker goes along even under a hidden name. The first
// failure ends the copy and leaves what was done so far; a file already at the target is such a
// failure, as QFile::copy does not overwrite.
bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    const QFileInfoList items
        = QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& item : items) {
        const QString target = to + QLatin1Char('/') + item.fileName();
        if (item.isDir() ? !copyTree(item.filePath(), target) : !QFile::copy(item.filePath(), target))
            return false;
    }
    return true;
}

}

class TestAnalyzerCompare : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void remote_data();
    void remote();
    void local_data();
    void local();

private:
    // A sync folder "root" whose stored tree holds the lines, in the database and mirrored on disk with the
    // markers of every folder.
    void makeFolder(const QString& stored);
    QString abs(const QString& relative) const;
    QStringList compareAll();
    // Every stored folder compared in hotsync mode: the requests planned at once, "live: upload a.txt".
    QStringList hotsyncAll();

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    std::unique_ptr<SyncFolder> m_folder;
    std::unique_ptr<SyncAnalyzer> m_analyzer;
    // The queues live as long as the test object, while the analyzer that gets their addresses is
    // made anew for each row. Requests left in them would be seen by the next row, so hotsyncAll
    // takes out what it reports.
    SyncRequestQueue m_normal;
    SyncRequestQueue m_folders;
    SyncRequestQueue m_active;
    SyncRequestQueue m_live;
};

void TestAnalyzerCompare::initTestCase()
{
    QVERIFY(testsupport::isolateHome(m_home));
    CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));
    qInstallMessageHandler(keepWarnings);
}

void TestAnalyzerCompare::cleanupTestCase() { qInstallMessageHandler(nullptr); }

// Only names the root; the directory itself comes with makeFolder. The warnings are cleared last,
// so nothing logged during the preparation counts for the row.
void TestAnalyzerCompare::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path() + QStringLiteral("/root");
    QVERIFY(testsupport::resetDatabase({ 1 }));
    // Both arguments are null: the comparisons are tested without a service client.
    m_analyzer = std::make_unique<SyncAnalyzer>(nullptr, nullptr);
    m_analyzer->setQueues(&m_normal, &m_folders, &m_active, &m_live);
    warnings.clear();
}

// Also runs after a row that failed early, hence the checks for a folder and a directory. The
// event lists are emptied while the folder and its entries still exist. Permissions are given back
// before the temporary directory goes, because a directory without them cannot be emptied.
void TestAnalyzerCompare::cleanup()
{
    if (m_folder)
        m_folder->clearEventLists();
    m_folder.reset();
    m_analyzer.reset();
    if (m_dir && QFileInfo::exists(m_root))
        QProcess::execute(QStringLiteral("chmod"), { QStringLiteral("-R"), QStringLiteral("u+rwx"), m_dir->path() });
    m_dir.reset();
}

// Builds the state in which a comparison finds nothing: fill makes the entries, mirror writes them
// to disk, each folder gets its marker, and the tree is stored last, when it is complete.
void TestAnalyzerCompare::makeFolder(const QString& stored)
{
    m_folder = std::make_unique<SyncFolder>(m_root, QStringLiteral("quilm://Documents/root"));
    m_folder->setFolderMethod(SyncFolder::ScheduledMethod);
    treefixture::fill(m_folder->getSnapshot(), split(stored));
    // The id that items directly in the root show as their parent, "pid=id:" in the expected
    // lines.
    m_folder->getSnapshot()->setFolderId(QStringLiteral("id:"));
    QVERIFY(treefixture::mirror(m_folder->getSnapshot()));
    QList<SnapshotEntry*> folders;
    collectFolders(m_folder->getSnapshot()->getRoot(), &folders);
    // A marker holds the folder's own id, and its file name depends on the sync folder's name. It
    // is what lets a comparison recognise d after it was renamed to e.
    for (SnapshotEntry* entry : folders)
        QVERIFY(Utility::createLocalFolderIdFile(entry->getPath(false).isEmpty() ? m_root : abs(entry->getPath(false)),
            entry->getVellumoFolderId(), m_folder->getName()));
    SnapshotEntryManager::storeEntryTree(m_folder->getSnapshot()->getRoot());
}

// Cleaning the path resolves the dots of the scripted steps: "." becomes the root itself, and
// "../outside.txt" a file beside the root but still in the row's temporary directory.
QString TestAnalyzerCompare::abs(const QString& relative) const
{
    return QDir::cleanPath(m_root + QLatin1Char('/') + relative);
}

// Every stored folder compared, the root first; events and the analyzer's warnings as lines.
QStringList TestAnalyzerCompare::hotsyncAll()
{
    QList<SnapshotEntry*> folders;
    collectFolders(m_folder->getSnapshot()->getRoot(), &folders);
    for (SnapshotEntry* entry : folders)
        m_analyzer->analyzeLocalFolders(m_folder.get(), entry, nullptr, true);
    QStringList out;
    // In hotsync mode changes have to become requests at once, so an event still waiting in the
    // list is reported as a line and fails the row.
    if (m_folder->getLocalEvents()->getEventCount() > 0)
        out << QStringLiteral("events left");
    const QPair<const char*, SyncRequestQueue*> lists[]
        = { { "folders", &m_folders }, { "live", &m_live }, { "normal", &m_normal } };
    for (const auto& list : lists) {
        // takeFirst removes the request from the queue and gives null when none is left. From then
        // on the request belongs to this loop, which deletes it after writing its line.
        while (SyncRequest* request = list.second->takeFirst()) {
            // The type is written as its number: an upload of a.txt reads "live: 0 a.txt", the
            // removal of the file d/x "live: 2 d/x".
            out << QString::fromLatin1(list.first) + QStringLiteral(": ") + QString::number(request->getRequestType())
                    + QLatin1Char(' ') + request->getPath();
            delete request;
        }
    }
    return out;
}

// Compares each stored folder by itself, as one call does not cover the folders below, and takes
// the gathered events once at the end. Warnings follow as bare lines, so rows check their number
// and not their wording.
QStringList TestAnalyzerCompare::compareAll()
{
    QList<SnapshotEntry*> folders;
    collectFolders(m_folder->getSnapshot()->getRoot(), &folders);
    for (SnapshotEntry* entry : folders)
        m_analyzer->analyzeLocalFolders(m_folder.get(), entry, nullptr, false);
    QStringList out = takeEventLines(m_folder->getLocalEvents());
    for (int i = 0; i < warnings.size(); ++i)
        out << QStringLiteral("warning");
    warnings.clear();
    return out;
}

void TestAnalyzerCompare::remote_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QStringList>("expected");

    // Where a line gives no ids, a file has the document id "doc:" plus its path and a folder
    // "id:" plus its path, on both sides. A row writes did= or id= to keep an old id under a new
    // name or to break the match.
    const QString stored = "F a.txt size=1 cs=#a|D d";
    const QString same = "F a.txt size=1 cs=#a|D d";
    QTest::newRow("unchanged") << stored << "" << same << QStringList();
    QTest::newRow("file renamed, matched by id")
        << stored << ""
        << "F b.txt did=doc:a.txt size=1 cs=#a|D d" << QStringList { "rename F a.txt -> b.txt id=doc:a.txt pid=id:" };
    // Size and checksum differ as well, yet one comparison gives one event for the file, and the
    // rename wins over the update.
    QTest::newRow("renamed and changed gives the rename only")
        << stored << ""
        << "F b.txt did=doc:a.txt size=2 cs=#b|D d" << QStringList { "rename F a.txt -> b.txt id=doc:a.txt pid=id:" };
    QTest::newRow("case-only file rename")
        << stored << ""
        << "F A.txt did=doc:a.txt size=1 cs=#a|D d" << QStringList { "rename F a.txt -> A.txt id=doc:a.txt pid=id:" };
    QTest::newRow("folder renamed") << stored << ""
                                    << "F a.txt size=1 cs=#a|D e id=id:d"
                                    << QStringList { "rename D d -> e id=id:d pid=id:" };
    QTest::newRow("changed checksum") << stored << ""
                                      << "F a.txt size=1 cs=#b|D d"
                                      << QStringList { "update F a.txt -> a.txt id=doc:a.txt pid=id:" };
    // A stored size of 0 against a remote size of 5 counts as a change although the checksums
    // agree. The next row has 0 on both sides and gives nothing.
    QTest::newRow("stored size 0, remote larger, equal checksums")
        << "F a.txt size=0 cs=#a"
        << ""
        << "F a.txt size=5 cs=#a" << QStringList { "update F a.txt -> a.txt id=doc:a.txt pid=id:" };
    QTest::newRow("stored size 0, remote size 0") << "F a.txt size=0 cs=#a"
                                                  << ""
                                                  << "F a.txt size=0 cs=#a" << QStringList();
    // No stored file has the id "new", so the path makes the match. The event must carry the
    // remote ids, new and f2, and not the stored doc:a.txt.
    QTest::newRow("replaced by name carries the new ids")
        << stored << ""
        << "F a.txt did=new fid=f2 size=1 cs=#b|D d" << QStringList { "update F a.txt -> a.txt id=new pid=f2" };
    // A new document id alone is no change: with equal checksums there is nothing to transfer.
    QTest::newRow("replaced by name with equal content") << stored << ""
                                                         << "F a.txt did=new size=1 cs=#a|D d" << QStringList();
    // The file's stored parent id is not that of the compared folder, so its absence from the
    // listing does not prove a removal.
    QTest::newRow("file of another folder id is only logged") << "F a.txt size=1 cs=#a fid=elsewhere"
                                                              << ""
                                                              << "" << QStringList { "warning" };
    QTest::newRow("gone") << stored << ""
                          << "" << QStringList { "remove F a.txt id=doc:a.txt pid=id:", "remove D d id=id:d pid=id:" };
    // Nothing stored below it belongs to the new folder: no removal, one warning, and the walk compares the local
    // content with the new folder.
    QTest::newRow("folder deleted and created again under its name")
        << stored << ""
        << "F a.txt size=1 cs=#a|D d id=fresh" << QStringList { "warning" };
    // The folder is expected before the file although both are new.
    QTest::newRow("new items") << stored << "" << same + "|D n|F n.txt size=2 cs=#x"
                               << QStringList { "add D n id=id:n pid=id:", "add F n.txt id=doc:n.txt pid=id:" };
    // The flag is written straight into the stored entry. No event arises, so the comparison also
    // has to return false.
    QTest::newRow("existing path refreshes the encrypt flag only")
        << stored << ""
        << "F a.txt size=1 cs=#a enc|D d" << QStringList { "encrypt a.txt" };
    QTest::newRow("nameless file") << stored << "" << same + "|F - size=1" << QStringList { "warning" };
    // Four names, each as a file and as a folder: "..", ".", one with an encoded slash and one
    // with an encoded zero character. Each costs one warning and gives no event, and the enc flag
    // of x%00y leaves no encrypt line.
    QTest::newRow("names that cannot be local names")
        << stored << "" << same + "|F ..|F .|F a%2Fb|F x%00y enc|D ..|D .|D a%2Fb|D x%00y" << repeated(8, "warning");
    // The ids match stored items, so these are renames and not new items. They are refused, and
    // the stored items must not be reported as removed either.
    QTest::newRow("renamed to names that cannot be local names")
        << stored << ""
        << "F .. did=doc:a.txt size=1 cs=#a|D x%00y id=id:d" << QStringList { "warning", "warning" };
    // Compares d alone. The listing names its items relative to d, so y has to come out as d/y
    // with the parent id:d.
    QTest::newRow("subdirectory") << "D d|F d/x size=1 cs=#x"
                                  << "d"
                                  << "F y size=1 cs=#y"
                                  << QStringList { "remove F d/x id=doc:d/x pid=id:d",
                                         "add F d/y id=doc:d/y pid=id:d" };
}

void TestAnalyzerCompare::remote()
{
    QFETCH(QString, stored);
    QFETCH(QString, dir);
    QFETCH(QString, listing);
    QFETCH(QStringList, expected);

    makeFolder(stored);
    SnapshotEntry* entry = dir.isEmpty() ? m_folder->getSnapshot()->getRoot() : m_folder->getEntryByFilePath(dir);
    QVERIFY(entry);
    // The fixture's function is written with its namespace because the fetched column of the same
    // name hides it here.
    CloudFolder* remote = analyzerfixture::listing(dir, split(listing));
    const bool result = m_analyzer->analyzeRemoteFolders(m_folder.get(), entry, remote);
    QStringList out = takeEventLines(m_folder->getRemoteEvents());
    // Taken before the encrypt lines and warnings are added, since the return value speaks of
    // events only.
    const bool anyEvent = !out.isEmpty();
    collectEncrypted(m_folder->getSnapshot()->getRoot(), &out);
    for (int i = 0; i < warnings.size(); ++i)
        out << QStringLiteral("warning");
    dispose(remote);
    // Compared without sorting, unlike the local rows: the order of the remote events is part of
    // the check.
    QCOMPARE(out, expected);
    QCOMPARE(result, anyEvent);
}

void TestAnalyzerCompare::local_data()
{
    QTest::addColumn<QString>("stored");
    // Run in order on the mirrored tree: "mv a b", "rm p", "write p text", "touch p hh:mm:ss", "ms p" (half a
    // second later than stored), "mkdir p", "ln target p", "cp a b", "sock p", "unreadable p", "entry p name"
    // (renames the stored entry only), "markers" (the folders holding this folder's marker), "compare"
    // (the events so far, then "--"), "hotsync" (the same in hotsync mode: the requests planned at once, by list and
    // type, then "--"). "." is the root, MARKER its marker file, $ROOT the root's own path.
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<QStringList>("expected"); // events of a comparison of every stored folder, sorted

    const QString abc = "F a.txt data=abc cs=#abc";
    const QString tree = "F a.txt data=abc cs=#abc|D d|F d/x data=1 cs=#1";
    // The stored checksum matches no content, so reading the file would give an update. Half a
    // second more stays within the stored second, and with an equal size that must be enough to
    // leave the file unread.
    QTest::newRow("same size and second reads nothing")
        << "F a.txt data=abc cs=not-read" << QStringList { "ms a.txt" } << QStringList();
    // Nine seconds later the file has to be read, and the equal checksum then shows that nothing
    // changed.
    QTest::newRow("touched with the same content") << abc << QStringList { "touch a.txt 10:00:09" } << QStringList();
    // "abd" is as long as "abc", so the size gives no hint; time and checksum have to reveal the
    // edit.
    QTest::newRow("edited") << abc << QStringList { "write a.txt abd" }
                            << QStringList { "update F a.txt id=doc:a.txt pid=id:" };
    QTest::newRow("renamed in its directory")
        << abc << QStringList { "mv a.txt b.txt" } << QStringList { "rename F a.txt -> b.txt id=doc:a.txt pid=id:" };
    // With new content nothing ties b.txt to a.txt any more, so the rename falls apart into an
    // addition and a removal.
    QTest::newRow("renamed and edited") << abc << QStringList { "mv a.txt b.txt", "write b.txt abd" }
                                        << QStringList { "add F b.txt id= pid=id:",
                                               "remove F a.txt id=doc:a.txt pid=id:" };
    // Files are matched for a rename within one directory only. Across directories even equal
    // content gives an addition and a removal.
    QTest::newRow("moved") << "D d|F d/a.txt data=abc cs=#abc|D e" << QStringList { "mv d/a.txt e/a.txt" }
                           << QStringList { "add F e/a.txt id= pid=id:e", "remove F d/a.txt id=doc:d/a.txt pid=id:d" };
    QTest::newRow("folder renamed") << tree << QStringList { "mv d e" }
                                    << QStringList { "rename D d -> e id=id:d pid=id:" };
    QTest::newRow("folder renamed in letter case only")
        << "D Docs|F Docs/x data=1 cs=#1" << QStringList { "mv Docs docs" }
        << QStringList { "rename D Docs -> docs id=id:Docs pid=id:" };
    // The walk also compares the stored folder d itself, so its file x is reported besides d.
    QTest::newRow("folder removed") << tree << QStringList { "rm d" }
                                    << QStringList { "remove D d id=id:d pid=id:", "remove F d/x id=doc:d/x pid=id:d" };
    // The copy brings along a marker with the id of d, which still exists. The first comparison
    // reports d2 as new and removes that marker, as the holders "." and "d" show. Nothing stored
    // d2 meanwhile, so the second comparison reports it again.
    QTest::newRow("copied folder loses the copied marker")
        << tree << QStringList { "cp d d2", "compare", "markers" }
        << QStringList { "add D d2 id= pid=id:", "--", "markers: . d", "add D d2 id= pid=id:" };
    QTest::newRow("skipped suffixes, in exact case only")
        << abc
        << QStringList { "write a.parts_downloading_vls x", "write b.cse x", "write c.csc x", "write D.CSE x",
               "write E.CSC x", "write f.PARTS_DOWNLOADING_VLS x" }
        << QStringList {
               "add F D.CSE id= pid=id:", "add F E.CSC id= pid=id:", "add F f.PARTS_DOWNLOADING_VLS id= pid=id:"
           };
    QTest::newRow("hidden items and symbolic links")
        << tree << QStringList { "write .h x", "mkdir .hd", "ln a.txt l", "ln d ld" } << QStringList();
    // The content behind the links equals the stored content, so only their being links can cause
    // the warnings. The stored items are not reported as removed.
    QTest::newRow("stored items replaced by links out of the folder")
        << tree
        << QStringList { "write ../outside.txt abc", "mkdir ../outside", "write ../outside/x 1", "rm a.txt",
               "ln ../outside.txt a.txt", "rm d", "ln ../outside d" }
        << QStringList { "warning", "warning", "warning" };
    // A missing root must not be read as the removal of everything in it: the walk over root and d
    // ends in warnings and no event.
    QTest::newRow("root deleted") << tree << QStringList { "rm ." } << QStringList { "warning", "warning" };
    // An empty directory without a marker is not taken for the folder, or a missing mount would
    // delete everything in the cloud. Once the old root is back, the comparison after "--" finds
    // nothing.
    QTest::newRow("root replaced by an empty directory, then put back")
        << tree << QStringList { "mv . ../aside", "mkdir .", "compare", "rm .", "mv ../aside ." }
        << QStringList { "warning", "warning", "--" };
    // Here the marker is missing but the stored items are on disk, so the root is accepted and
    // marked again. The removals that follow are then ordinary ones.
    QTest::newRow("an unmarked root adopts the marker")
        << tree << QStringList { "rm MARKER", "compare", "markers", "rm a.txt", "rm d" }
        << QStringList { "--", "markers: . d", "remove D d id=id:d pid=id:", "remove F a.txt id=doc:a.txt pid=id:",
               "remove F d/x id=doc:d/x pid=id:d" };
    QTest::newRow("a marker of another id and no stored child")
        << tree << QStringList { "rm a.txt", "rm d", "write MARKER other" } << QStringList { "warning", "warning" };
    // With a root /t/root the stored folder is x/t/root. The root may be cut from a path at its
    // start only, otherwise y would be reported under a wrong path.
    QTest::newRow("the root's path repeated below it")
        << "D x|D x/$ROOT" << QStringList { "mkdir x/$ROOT/y" } << QStringList { "add D x/$ROOT/y id= pid=id:x/$ROOT" };
    QTest::newRow("a file that cannot be read is not changed")
        << abc << QStringList { "rm a.txt", "sock a.txt" } << QStringList { "warning" };
    // The stored line gives no checksum and none can be had from b.txt. Two missing checksums must
    // not count as equal content.
    QTest::newRow("a file that cannot be read matches no rename")
        << "F a.txt data=abc" << QStringList { "mv a.txt b.txt", "unreadable b.txt" }
        << QStringList { "add F b.txt id= pid=id:", "remove F a.txt id=doc:a.txt pid=id:", "warning" };
    // The edit, the new file and the removal go to the live queue at once. The comparison after
    // "--" still reports a.txt and d/x, but n.txt no longer.
    QTest::newRow("hotsync: each change planned at once as live work")
        << tree << QStringList { "write a.txt abd", "write n.txt new", "rm d/x", "hotsync" }
        << QStringList { "live: 0 a.txt", "live: 0 n.txt", "live: 2 d/x", "--", "remove F d/x id=doc:d/x pid=id:d",
               "update F a.txt id=doc:a.txt pid=id:" };
    // The entries become ".." and "a/../../z" while the files keep their names. The files then
    // look new, and the bad entries give warnings instead of removals or renames.
    QTest::newRow("stored names that leave the folder")
        << "F x data=1 cs=#1|F y data=1 cs=#1" << QStringList { "entry x ..", "entry y a%2F..%2F..%2Fz" }
        << QStringList { "add F x id= pid=id:", "add F y id= pid=id:", "warning", "warning" };
}

void TestAnalyzerCompare::local()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, ops);
    QFETCH(QStringList, expected);

    // Without its leading slash the root's path can follow "x/" and give a single slash.
    const QString rootText = m_root.mid(1);
    makeFolder(stored.replace(QLatin1String("$ROOT"), rootText));
    QStringList out;
    // The base of "touch" and "ms". The first row holds only because the mirrored files carry this
    // same second.
    const QDateTime storedTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
    // Held to the end, so that the comparisons below meet the permissions too.
    std::optional<PermissionsApply> permissions;
    for (QString op : ops) {
        op.replace(QLatin1String("$ROOT"), rootText);
        op.replace(QLatin1String("MARKER"), Utility::folderIdFileName(m_folder->getName()));
        const QStringList words = op.split(QLatin1Char(' '));
        const QString& verb = words.at(0);
        const QString path = words.size() > 1 ? abs(words.at(1)) : QString();
        const QString second = words.size() > 2 ? words.at(2) : QString();
        if (verb == "mv") {
            QVERIFY2(QFile::rename(path, abs(second)), qPrintable(op));
        } else if (verb == "rm") {
            QVERIFY2(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path), qPrintable(op));
        } else if (verb == "write") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(second.toUtf8());
        } else if (verb == "touch" || verb == "ms") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const QDateTime time = verb == "ms"
                ? storedTime.addMSecs(500)
                : QDateTime(storedTime.date(), QTime::fromString(second, "hh:mm:ss"), Qt::UTC);
            // Opened for reading and writing because the time is set through the open file;
            // nothing is written, so the content stays.
            QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
        } else if (verb == "mkdir") {
            QVERIFY(QDir().mkpath(path));
        } else if (verb == "ln") {
            QVERIFY(QFile::link(abs(words.at(1)), abs(second)));
        } else if (verb == "cp") {
            QVERIFY(copyTree(path, abs(second)));
        } else if (verb == "sock") {
            QVERIFY(makeSocket(path));
        } else if (verb == "unreadable") {
            permissions.emplace();
            // Where permissions are not applied, as for a superuser, mode 0 would hide nothing and
            // the row would prove nothing.
            QVERIFY(permissions->applied());
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
        } else if (verb == "entry") {
            SnapshotEntry* entry = m_folder->getEntryByFilePath(words.at(1));
            QVERIFY(entry);
            // Decoding lets a step name an entry with slashes. Only the stored entry changes, not
            // the file on disk.
            entry->setName(QUrl::fromPercentEncoding(second.toUtf8()));
        } else if (verb == "markers") {
            QStringList holders;
            QDirIterator it(m_root, { Utility::folderIdFileName(m_folder->getName()) }, QDir::Files | QDir::Hidden,
                QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString dir = QFileInfo(it.next()).path();
                holders << (dir == m_root ? QStringLiteral(".") : QDir(m_root).relativeFilePath(dir));
            }
            // A directory iterator gives no fixed order, so the holders are sorted before they are
            // compared.
            holders.sort();
            out << QStringLiteral("markers: ") + holders.join(QLatin1Char(' '));
        } else if (verb == "hotsync") {
            QStringList step = hotsyncAll();
            step.sort();
            out << step << QStringLiteral("--");
        } else if (verb == "compare") {
            QStringList step = compareAll();
            step.sort();
            // The closing "--" is written even when the comparison found nothing. Each step is
            // sorted by itself, so the order of the steps remains visible.
            out << step << QStringLiteral("--");
        } else {
            QFAIL(qPrintable("unknown step " + op));
        }
    }
    // Each row ends with this comparison, which is why its lines in the table have no "--" after
    // them.
    QStringList last = compareAll();
    last.sort();
    out << last;
    for (QString& line : expected)
        line.replace(QLatin1String("$ROOT"), rootText);
    // QCOMPARE names only the first difference of two lists, so the whole result is printed as
    // well.
    if (out != expected)
        fprintf(stderr, "%s\n", qPrintable(out.join(" | ")));
    QCOMPARE(out, expected);
}

QTEST_GUILESS_MAIN(TestAnalyzerCompare)
#include "tst_analyzercompare.moc"
