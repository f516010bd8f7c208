#include "core/cloudprofile.h"
#include "core/syncevent.h"
#include "core/synceventdiff.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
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

const char* const typeWords[] = { "upload", "download", "rmfile", "rmdir", "mkremote", "mkroot", "mvdir", "mvfile" };
const QString conflictCopy = QStringLiteral("f (Conflicted from Mac 2024-01-31 09.05.07).txt");

}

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
    SyncEvent* event(bool local, const QString& spec);

    QTemporaryDir m_home;
    std::unique_ptr<ServiceFixture> m_service;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    User m_user;
    std::unique_ptr<SyncFolder> m_folder;
    std::unique_ptr<SyncAnalyzer> m_analyzer;
    SyncRequestQueue m_normal;
    SyncRequestQueue m_folders;
    SyncRequestQueue m_active;
    SyncRequestQueue m_live;
};

void TestAnalyzerResolve::initTestCase()
{
    QVERIFY(testsupport::isolateHome(m_home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + "/data"));
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY(m_service->start());
    std::unique_ptr<VellumoRequest> login(
        m_service->client().login(ServiceFixture::userName, m_service->ha1(), QString()));
    QVERIFY(m_service->dispatched(login.get()));
    m_user.setDeviceName("Mac");
    m_user.setUsername("anna");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg || qEnvironmentVariableIsSet("TRACE"))
            fprintf(stderr, "%s\n", qPrintable(message));
    });
}

void TestAnalyzerResolve::cleanupTestCase()
{
    qInstallMessageHandler(nullptr);
    m_service.reset();
    CloudProfile::getInstance()->clear();
}

void TestAnalyzerResolve::init()
{
    QVERIFY(testsupport::resetDatabase({ 1 }));
    CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));
    m_dir = std::make_unique<QTemporaryDir>();
    m_root = m_dir->path() + "/root";
    m_analyzer = std::make_unique<SyncAnalyzer>(&m_service->client(), &m_user);
    m_analyzer->setQueues(&m_normal, &m_folders, &m_active, &m_live);
    m_analyzer->setRemoveDirPause(0);
    m_analyzer->setClock([] { return QDateTime(QDate(2024, 1, 31), QTime(9, 5, 7)); });
    makeFolder();
}

void TestAnalyzerResolve::cleanup()
{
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

QStringList TestAnalyzerResolve::planned() const
{
    QStringList out;
    for (const SyncRequestQueue* list : { &m_folders, &m_live, &m_normal }) {
        for (int i = 0; i < list->size(); ++i) {
            QStringList chain;
            for (SyncRequest* r = list->at(i); r; r = r->getNextRequest())
                chain << QLatin1String(typeWords[r->getRequestType()]) + QLatin1Char(' ') + r->getPath();
            out << chain.join(" > ");
        }
    }
    QStringList files;
    QDirIterator it(m_root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(m_root).relativeFilePath(it.next());
    files.sort();
    out << "disk: " + files.join(", ");
    return out;
}

// "add f.txt size=3 cs=#abc", "update f.txt", "rename f.txt g.txt", "remove f.txt", "add D n"; the entry is the
// stored one at the path, ids those of the stored tree (new items: "9").
SyncEvent* TestAnalyzerResolve::event(bool local, const QString& spec)
{
    QStringList words = spec.split(' ');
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
        if (word.startsWith("cs="))
            checksum = word.mid(3).startsWith('#') ? treefixture::md5(word.mid(4).toUtf8()) : word.mid(3);
        if (word.startsWith("size="))
            size = word.mid(5).toLongLong();
    }
    const SyncEvent::Action action = verb == "add" ? SyncEvent::Add
        : verb == "update"                         ? SyncEvent::Update
        : verb == "rename"                         ? SyncEvent::Rename
                                                   : SyncEvent::Remove;
    SnapshotEntry* entry = action == SyncEvent::Add ? nullptr : m_folder->getEntryByFilePath(path);
    const QString id = entry ? (entry->isFile() ? entry->getVellumoDocumentId() : entry->getVellumoFolderId())
                             : (local ? QString() : QStringLiteral("9"));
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
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("disk"); // text written to f.txt first ("" keeps it)
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("1: same content, no transfer") << 2 << ""
                                                  << "add f.txt"
                                                  << "add f.txt cs=#abc" << QStringList { "disk: d/x, f.txt" };
    QTest::newRow("1: a missing checksum plans nothing") << 2 << "mine"
                                                         << "add f.txt"
                                                         << "add f.txt" << QStringList { "disk: d/x, f.txt" };
    QTest::newRow("9: different content, both kept")
        << 2 << "mine"
        << "update f.txt"
        << "update f.txt cs=#theirs"
        << QStringList { "download f.txt", "upload " + conflictCopy, "disk: d/x, " + conflictCopy };
    QTest::newRow("9: upload-only, the local version wins")
        << 0 << "mine"
        << "update f.txt"
        << "update f.txt cs=#theirs" << QStringList { "upload f.txt", "disk: d/x, f.txt" };
    QTest::newRow("9: download-only, the remote version wins")
        << 1 << "mine"
        << "update f.txt"
        << "update f.txt cs=#theirs" << QStringList { "download f.txt", "disk: d/x, f.txt" };
    QTest::newRow("12: changed here, removed there: uploaded again")
        << 2 << "mine"
        << "update f.txt"
        << "remove f.txt" << QStringList { "upload f.txt", "disk: d/x, f.txt" };
    QTest::newRow("15: removed here, changed there: downloaded again")
        << 2 << ""
        << "remove f.txt"
        << "update f.txt cs=#theirs" << QStringList { "download f.txt", "disk: d/x" };
    QTest::newRow("17: removed on both sides") << 2 << ""
                                               << "remove f.txt"
                                               << "remove f.txt" << QStringList { "disk: d/x" };
    QTest::newRow("5: renamed to different names, same content: the remote name wins")
        << 2 << ""
        << "rename f.txt g.txt"
        << "rename f.txt h.txt cs=#abc" << QStringList { "disk: d/x, h.txt" };
    QTest::newRow("5: renamed to different names, other content: both transferred")
        << 2 << ""
        << "rename f.txt g.txt"
        << "rename f.txt h.txt cs=#theirs" << QStringList { "upload g.txt", "download h.txt", "disk: d/x, g.txt" };
}

void TestAnalyzerResolve::conflicts()
{
    QFETCH(int, mode);
    QFETCH(QString, disk);
    QFETCH(QString, local);
    QFETCH(QString, remote);
    QFETCH(QStringList, expected);
    m_folder->setFolderMode(SyncFolder::FolderMode(mode));
    if (!disk.isEmpty()) {
        QFile file(m_root + "/f.txt");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(disk.toUtf8());
    }
    if (local.startsWith("remove"))
        QVERIFY(QFile::remove(m_root + "/f.txt"));
    if (local.startsWith("rename"))
        QVERIFY(QFile::rename(m_root + "/f.txt", m_root + "/g.txt"));
    m_folder->getLocalEvents()->addEvent(event(true, local));
    m_folder->getRemoteEvents()->addEvent(event(false, remote));

    m_analyzer->ResolveSyncFolder(m_folder.get());
    QCOMPARE(m_folder->getLocalEvents()->getEventCount(), 0);
    QCOMPARE(m_folder->getRemoteEvents()->getEventCount(), 0);
    QCOMPARE(planned(), expected);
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
    QTest::newRow("a local rename against a remote update does not pair")
        << QStringList { "rename f.txt g.txt" } << QStringList { "update f.txt cs=#theirs" }
        << QStringList { "mvfile g.txt", "download f.txt" };
}

void TestAnalyzerResolve::pairing()
{
    QFETCH(QStringList, local);
    QFETCH(QStringList, remote);
    QFETCH(QStringList, expected);
    QFile::copy(m_root + "/f.txt", m_root + "/n.txt");
    QFile::copy(m_root + "/f.txt", m_root + "/d/n.txt");
    for (const QString& spec : local) {
        if (spec.startsWith("rename"))
            QFile::rename(m_root + "/f.txt", m_root + "/g.txt");
        m_folder->getLocalEvents()->addEvent(event(true, spec));
    }
    for (const QString& spec : remote)
        m_folder->getRemoteEvents()->addEvent(event(false, spec));
    m_analyzer->ResolveSyncFolder(m_folder.get());
    QStringList out = planned();
    out.removeLast();
    QCOMPARE(out, expected);
}

void TestAnalyzerResolve::failedRemovalWaitsForTheNextCall()
{
    QVERIFY(QDir().mkpath(m_home.path() + "/data/Trash/files"));
    QFile blocker(m_home.path() + "/data/Trash/info");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_folder->getRemoteEvents()->addEvent(event(false, "remove f.txt"));
    m_analyzer->ResolveSyncFolder(m_folder.get());
    QCOMPARE(m_folder->getRemoteEvents()->getEventCount(), 1);
    QVERIFY(QFileInfo::exists(m_root + "/f.txt"));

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
    QVERIFY(planned().size() == 1);
}

void TestAnalyzerResolve::hotsyncWithoutEntryResolves()
{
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
