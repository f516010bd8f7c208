#include "core/clouddrive.h"
#include "core/cloudprofile.h"
#include "devservice/devxml.h"
#include "sync/syncanalyzer.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "tests/common/enginefixture.h"
#include "tests/common/engineshell.h"
#include "tests/common/testsupport.h"
#include "transfer/downloadmanager.h"
#include "transfer/syncrequest.h"
#include "transfer/uploadmanager.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QtTest>

#include <atomic>
#include <functional>

namespace {

// The changes a row makes before a run: on this disk or by the second device.
using Steps = QList<std::function<bool(EngineFixture&)>>;

std::function<bool(EngineFixture&)> localFile(const QString& path, const QByteArray& content)
{
    return [=](EngineFixture& e) { return e.localWrite(path, content); };
}

std::function<bool(EngineFixture&)> remoteFile(const QString& path, const QByteArray& content)
{
    return [=](EngineFixture& e) { return !e.remoteWrite(path, content).isEmpty(); };
}

std::function<bool(EngineFixture&)> remoteAppended(const QString& path, const QByteArray& content)
{
    return [=](EngineFixture& e) { return e.remoteAppend(path, content); };
}

std::function<bool(EngineFixture&)> localRemoved(const QString& path)
{
    return [=](EngineFixture& e) { return e.localRemove(path); };
}

std::function<bool(EngineFixture&)> remoteRemoved(const QString& path)
{
    return [=](EngineFixture& e) { return e.remoteRemove(path); };
}

QString md5(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

// Whether a tree holds every line that ends with one of the texts (a whole line when it starts with "F ").
bool holds(const QStringList& tree, const QStringList& texts)
{
    const QString all = QLatin1Char('\n') + tree.join(QLatin1Char('\n')) + QLatin1Char('\n');
    for (const QString& text : texts) {
        if (!all.contains((text.startsWith(QLatin1String("F ")) ? QStringLiteral("\n") : QString()) + text + '\n'))
            return false;
    }
    return true;
}

Steps nestedTree(bool local, const QString& prefix)
{
    const auto make = local ? localFile : remoteFile;
    return { make(prefix + QStringLiteral("top.txt"), "top"), make(prefix + QStringLiteral("a/one.txt"), "one"),
        make(prefix + QStringLiteral("a/b/two.bin"), QByteArray(5000, 't')),
        make(prefix + QStringLiteral("c/three.txt"), "three") };
}

} // namespace

Q_DECLARE_METATYPE(Steps)

// Whole runs of a sync folder against the development service: the engine as the program runs it, with the
// real listing, analysis and requests. Every row ends with the disk, the service and the stored snapshot in step.
class TestEngineScenarios : public QObject {
    Q_OBJECT

    // Small enough that a file above the limit for single uploads goes in several segments.
    static constexpr qint64 segmentSize = 2000;

    QTemporaryDir m_home;
    std::unique_ptr<ServiceFixture> m_peer;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<EngineFixture> m_e;
    std::unique_ptr<EngineShell> m_shell;
    SyncFolder* m_folder = nullptr;

    bool runToQuiescence(int timeoutMs = 120000) { return m_shell->runToQuiescence(timeoutMs); }

    // The service, its account and the sync root; the engine comes with startEngine.
    void setUpPeer()
    {
        m_peer = std::make_unique<ServiceFixture>();
        QVERIFY(m_peer->start());
        m_dir = std::make_unique<QTemporaryDir>();
        m_e = std::make_unique<EngineFixture>(*m_peer, m_dir->path());
        QVERIFY(m_e->start());
    }

    void setUpFolder(SyncFolder::FolderMode mode)
    {
        setUpPeer();
        startEngine(mode);
    }

    void startEngine(SyncFolder::FolderMode mode = SyncFolder::BidirectionalMode,
        SyncFolder::FolderMethod method = SyncFolder::ScheduledMethod)
    {
        m_shell = std::make_unique<EngineShell>(EngineShell::peerOf(*m_peer), m_dir->path());
        QVERIFY2(m_shell->start(), qPrintable(m_shell->failure()));
        m_folder = m_shell->addFolder(
            QStringLiteral("Sync"), m_e->localRoot(), m_e->cloudPath(), m_e->cloudRootId(), method, mode);
        QVERIFY(m_folder);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    }

    void cleanup()
    {
        m_shell.reset();
        UploadManager::getInstance()->setSegmentSize(0);
        m_e.reset();
        m_peer.reset();
        m_dir.reset();
        m_folder = nullptr;
    }

    // Two runs: the first after the `before` changes, the second after the `after` changes.
    void converges_data()
    {
        QTest::addColumn<Steps>("before");
        QTest::addColumn<Steps>("after");
        QTest::addColumn<QStringList>("kept"); // on both sides after the last run
        QTest::newRow("first sync, local only") << nestedTree(true, QString()) << Steps() << QStringList();
        QTest::newRow("first sync, remote only") << nestedTree(false, QString()) << Steps() << QStringList();
        QTest::newRow("first sync, both")
            << (nestedTree(true, QStringLiteral("mine/")) + nestedTree(false, QStringLiteral("theirs/"))) << Steps()
            << QStringList();
        QTest::newRow("edits on both sides")
            << (nestedTree(true, QString()) + Steps { remoteFile(QStringLiteral("r.txt"), "r") })
            << Steps { localFile(QStringLiteral("a/one.txt"), "one, edited here"),
                   remoteFile(QStringLiteral("r.txt"), "r, edited there"),
                   localFile(QStringLiteral("new/here.txt"), "new here"),
                   remoteFile(QStringLiteral("new2/there.txt"), "new there") }
            << QStringList();
        QTest::newRow("cloud root removed") << nestedTree(true, QString()) << Steps { [](EngineFixture& e) {
            DevModel::ChangeOrigin origin(EngineFixture::otherDevice, e.service().baseUrl().toString());
            return e.model().removeFolder(e.cloudRootId());
        } } << QStringList();
        QTest::newRow("cloud root replaced by a new folder of its name") << nestedTree(
            true, QString()) << Steps { [](EngineFixture& e) {
            DevModel::ChangeOrigin origin(EngineFixture::otherDevice, e.service().baseUrl().toString());
            return e.model().renameFolder(e.cloudRootId(), QStringLiteral("Sync-old"))
                && !e.model().createFolder(e.homeRootId(), QStringLiteral("Sync")).isEmpty();
        } } << QStringList();
        QTest::newRow("cloud sub-folder replaced by a new folder of its name") << nestedTree(
            true, QString()) << Steps { [](EngineFixture& e) {
            DevModel::ChangeOrigin origin(EngineFixture::otherDevice, e.service().baseUrl().toString());
            const QString old = e.remoteFolderId(QStringLiteral("a"));
            return !old.isEmpty() && e.model().removeFolder(old)
                && !e.model().createFolder(e.cloudRootId(), QStringLiteral("a")).isEmpty();
        } } << QStringList { "F a/one.txt 3 " + md5("one"), "F a/b/two.bin 5000 " + md5(QByteArray(5000, 't')) };
        QTest::newRow("removals on both sides")
            << nestedTree(true, QString())
            << Steps { localRemoved(QStringLiteral("top.txt")), remoteRemoved(QStringLiteral("c/three.txt")) }
            << QStringList();
        QTest::newRow("remote folder removed around a new local file")
            << nestedTree(true, QString())
            << Steps { localFile(QStringLiteral("a/b/new.txt"), "new here"), remoteRemoved(QStringLiteral("a")) }
            << QStringList { "F a/b/new.txt 8 " + md5("new here") };
    }

    void converges()
    {
        QFETCH(Steps, before);
        QFETCH(Steps, after);
        QFETCH(QStringList, kept);
        setUpFolder(SyncFolder::BidirectionalMode);
        if (QTest::currentTestFailed())
            return;
        for (const auto& step : before)
            QVERIFY(step(*m_e));
        QVERIFY(runToQuiescence());
        QString report = m_e->checkTrees();
        QVERIFY2(report.isEmpty(), qPrintable(report));
        if (after.isEmpty())
            return;
        for (const auto& step : after)
            QVERIFY(step(*m_e));
        QVERIFY(runToQuiescence());
        report = m_e->checkTrees();
        QVERIFY2(report.isEmpty(), qPrintable(report));
        QVERIFY(m_e->sentinelUntouched());
        // Work that was never synchronised, or whose cloud folder was replaced, is never lost.
        QVERIFY2(holds(m_e->localTree(), kept), qPrintable(m_e->localTree().join('\n')));
        QVERIFY2(holds(m_e->remoteTree(), kept), qPrintable(m_e->remoteTree().join('\n')));
    }

    // A file edited here whose cloud document another device replaced or changed after the run's listing and before
    // the upload went: the upload must not overwrite it. Both are kept (this device's work under a conflict name),
    // and the one run leaves the three trees in step.
    void changedThereSinceTheListing_data()
    {
        QTest::addColumn<bool>("recreated"); // removed and made again, else changed in place
        QTest::addColumn<QByteArray>("mine");
        QTest::addColumn<bool>("goneHere"); // removed here too, so no copy of it can be kept
        QTest::newRow("made again there, small upload") << true << QByteArray("MINE") << false;
        QTest::newRow("changed there, small upload") << false << QByteArray("MINE") << false;
        QTest::newRow("made again there, segmented upload") << true << QByteArray(5000, 'm') << false;
        // That one file fails; nothing else is stopped and nobody is logged out.
        QTest::newRow("changed there, removed here before its upload") << false << QByteArray("MINE") << true;
    }

    void changedThereSinceTheListing()
    {
        QFETCH(bool, recreated);
        QFETCH(QByteArray, mine);
        QFETCH(bool, goneHere);
        setUpFolder(SyncFolder::BidirectionalMode);
        if (QTest::currentTestFailed())
            return;
        m_shell->onSyncThread([] { UploadManager::getInstance()->setSegmentSize(segmentSize); });
        const QString name = QStringLiteral("clash.txt");
        QVERIFY(m_e->localWrite(name, "synchronised"));
        QVERIFY(runToQuiescence());
        QVERIFY2(m_e->checkTrees().isEmpty(), qPrintable(m_e->checkTrees()));
        QVERIFY(m_e->localWrite(name, mine, QDateTime::currentDateTime().addSecs(5)));
        // The second device acts once the run has planned the upload from its listing, before the upload goes.
        bool acted = false;
        QObject context;
        m_shell->onSyncThread([&] {
            connect(
                m_shell->controller()->getAnalyzer(), &SyncAnalyzer::sendRequest, &context,
                [&](SyncRequest* request) {
                    if (acted || request->getRequestType() != SyncRequest::UPLOAD || request->getPath() != name)
                        return;
                    acted = true;
                    if (recreated)
                        QVERIFY(m_e->remoteRemove(name));
                    QVERIFY(!m_e->remoteWrite(name, "THEIRS").isEmpty());
                    if (goneHere)
                        QVERIFY(m_e->localRemove(name));
                },
                Qt::DirectConnection);
        });
        QVERIFY(runToQuiescence());
        m_shell->onSyncThread([&] { context.disconnect(); });
        QVERIFY(acted);
        if (goneHere) {
            QVERIFY2(!m_shell->recorder().lines.contains(QStringLiteral("authenticateError()")),
                qPrintable(m_shell->recorder().lines.join(' ')));
            QVERIFY(!m_folder->isInactivated());
            QVERIFY(holds(m_e->remoteTree(), { "F " + name + " 6 " + md5("THEIRS") }));
            return;
        }
        const QString report = m_e->checkTrees();
        QVERIFY2(report.isEmpty(), qPrintable(report));
        const QStringList expected { "F " + name + " 6 " + md5("THEIRS"),
            " " + QString::number(mine.size()) + " " + md5(mine) };
        QVERIFY2(holds(m_e->localTree(), expected), qPrintable(m_e->localTree().join('\n')));
        QVERIFY2(holds(m_e->remoteTree(), expected), qPrintable(m_e->remoteTree().join('\n')));
        QVERIFY2(m_e->localTree().filter(QStringLiteral("Conflicted from")).size() == 1,
            qPrintable(m_e->localTree().join('\n')));

        // The upload that kept both went on under the conflict name; the name it left takes later versions.
        QVERIFY(!m_e->remoteWrite(name, "NEXT VERSION").isEmpty());
        QVERIFY(runToQuiescence());
        QVERIFY2(m_e->checkTrees().isEmpty(), qPrintable(m_e->checkTrees()));
        QVERIFY2(holds(m_e->localTree(), { "F " + name + " 12 " + md5("NEXT VERSION") }),
            qPrintable(m_e->localTree().join('\n')));
    }

    // Hotsync folders, told of changes by the real watcher and the ports. The port may be dropped (its calls held)
    // so that only the run finds the change. One run after the changes settles them, and nothing is lost.
    void hotsync_data()
    {
        QTest::addColumn<Steps>("before");
        QTest::addColumn<bool>("portDropped");
        QTest::addColumn<Steps>("during");
        QTest::addColumn<QString>("arrives"); // content awaited on disk before the settling run
        QTest::addColumn<QStringList>("expected"); // on both sides afterwards
        QTest::newRow("same name here and there at once")
            << Steps { localFile(QStringLiteral("keep.txt"), "keep") } << false
            << Steps { remoteFile(QStringLiteral("clash.txt"), "THEIRS"),
                   localFile(QStringLiteral("clash.txt"), "MINE") }
            << "THEIRS" << QStringList { " 6 " + md5("THEIRS"), " 4 " + md5("MINE") };
        QTest::newRow("remote rename in a folder made by the last run")
            << nestedTree(true, QString()) << true << Steps { [](EngineFixture& e) {
                   return e.remoteRename(QStringLiteral("a/one.txt"), QStringLiteral("uno.txt"));
               } }
            << QString()
            << QStringList { "F a/uno.txt 3 " + md5("one"), "F a/b/two.bin 5000 " + md5(QByteArray(5000, 't')) };
        // Another computer's new content of a file both have.
        QTest::newRow("edited there") << Steps { localFile(QStringLiteral("notes.txt"), "first") } << false
                                      << Steps { remoteFile(QStringLiteral("notes.txt"), "second, longer") }
                                      << "second, longer" << QStringList { "F notes.txt 14 " + md5("second, longer") };
        QTest::newRow("appended there") << Steps { localFile(QStringLiteral("notes.txt"), "first") } << false
                                        << Steps { remoteAppended(QStringLiteral("notes.txt"), " and more") }
                                        << "first and more"
                                        << QStringList { "F notes.txt 14 " + md5("first and more") };
    }

    void hotsync()
    {
        QFETCH(Steps, before);
        QFETCH(bool, portDropped);
        QFETCH(Steps, during);
        QFETCH(QString, arrives);
        QFETCH(QStringList, expected);
        setUpPeer();
        if (QTest::currentTestFailed())
            return;
        startEngine(SyncFolder::BidirectionalMode, SyncFolder::HotsyncMethod);
        if (QTest::currentTestFailed())
            return;
        for (const auto& step : before)
            QVERIFY(step(*m_e));
        QVERIFY(runToQuiescence());
        QVERIFY2(m_e->checkTrees().isEmpty(), qPrintable(m_e->checkTrees()));
        const DevMatch port = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/ports/*"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_peer->answered(port).isEmpty(), 20000);
        if (portDropped) {
            m_e->holdCalls(port, 1000);
            QTRY_VERIFY_WITH_TIMEOUT(!m_peer->service().heldRequests().isEmpty(), 20000);
        }
        for (const auto& step : during)
            QVERIFY(step(*m_e));
        if (!arrives.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(holds(m_e->localTree(), { md5(arrives.toUtf8()) }), 30000);
        QVERIFY(m_shell->waitQuiet());
        QVERIFY(runToQuiescence());
        const QString report = m_e->checkTrees();
        QVERIFY2(report.isEmpty(), qPrintable(report));
        QVERIFY2(holds(m_e->localTree(), expected), qPrintable(m_e->localTree().join('\n')));
        QVERIFY2(holds(m_e->remoteTree(), expected), qPrintable(m_e->remoteTree().join('\n')));
        QVERIFY(m_e->sentinelUntouched());
    }

    // Contents written in place in a hotsync folder reach the service through the watcher alone, with no other
    // change and no run started: an append soon after it is made, and a file written in chunks over two seconds
    // once, whole, after its writer closed it.
    void hotsyncUploadsWritesInPlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("chunks");
        QTest::newRow("appended in place") << "notes.txt" << 1;
        QTest::newRow("new file written in ten chunks over two seconds") << "big.bin" << 10;
    }

    void hotsyncUploadsWritesInPlace()
    {
        QFETCH(QString, name);
        QFETCH(int, chunks);
        setUpPeer();
        if (QTest::currentTestFailed())
            return;
        startEngine(SyncFolder::BidirectionalMode, SyncFolder::HotsyncMethod);
        if (QTest::currentTestFailed())
            return;
        const QByteArray seed = "first line\n";
        QVERIFY(m_e->localWrite(QStringLiteral("notes.txt"), seed, QDateTime::currentDateTime().addSecs(-3600)));
        QVERIFY(runToQuiescence());
        QVERIFY2(m_e->checkTrees().isEmpty(), qPrintable(m_e->checkTrees()));
        QVERIFY(m_shell->waitQuiet());
        m_peer->service().clearRequests();

        QByteArray content = chunks == 1 ? seed : QByteArray();
        QFile file(m_e->localRoot() + QLatin1Char('/') + name);
        QVERIFY(file.open(chunks == 1 ? QIODevice::Append : QIODevice::WriteOnly));
        for (int i = 0; i < chunks; ++i) {
            const QByteArray chunk = chunks == 1 ? QByteArray("more\n") : QByteArray(300, char('a' + i));
            QCOMPARE(file.write(chunk), qint64(chunk.size()));
            QVERIFY(file.flush());
            content += chunk;
            if (chunks > 1)
                QTest::qWait(200);
        }
        file.close();
        QElapsedTimer sinceWrite;
        sinceWrite.start();
        const QString line = QStringLiteral("F %1 %2 %3").arg(name).arg(content.size()).arg(md5(content));
        QTRY_VERIFY_WITH_TIMEOUT(holds(m_e->remoteTree(), { line }), 15000);
        qInfo("%s on the service %lld ms after the write", qPrintable(name), sinceWrite.elapsed());
        QVERIFY(m_shell->waitQuiet());
        const int uploads = m_peer->service()
                                .requests(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/documents/*")))
                                .size()
            + m_peer->service().requests(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/upload/*"))).size();
        QCOMPARE(uploads, 1);
        const QString report = m_e->checkTrees();
        QVERIFY2(report.isEmpty(), qPrintable(report));
    }

    // A drive that takes no uploads: the uploads wait while the downloads go on, nothing is lost, the run ends,
    // and once the drive takes uploads again the folder converges.
    void heldDrive_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("duringRun"); // held after the login: the first refusal tells the engine
        QTest::addColumn<QString>("signal");
        QTest::newRow("full drive") << true << false << "driveIsFull(Sync)";
        QTest::newRow("write-locked drive") << false << false << "driveIsWriteLocked(Sync)";
        // The folder creation is refused with the write-lock mark.
        QTest::newRow("write-locked during the run") << false << true << "driveIsWriteLocked(Sync)";
    }

    void heldDrive()
    {
        QFETCH(bool, full);
        QFETCH(bool, duringRun);
        QFETCH(QString, signal);
        setUpPeer();
        if (QTest::currentTestFailed())
            return;
        for (const auto& step :
            nestedTree(true, QStringLiteral("mine/")) + nestedTree(false, QStringLiteral("theirs/")))
            QVERIFY(step(*m_e));
        const auto hold = [&](bool on) {
            if (full)
                m_e->setQuota(on ? 1 : 1LL << 30);
            else
                m_e->setWriteLocked(on);
        };
        if (!duringRun)
            hold(true); // as the login finds it
        const QStringList mine = m_e->localTree();
        startEngine();
        if (QTest::currentTestFailed())
            return;
        if (duringRun)
            hold(true);
        m_peer->service().clearRequests();
        QVERIFY(runToQuiescence());
        QVERIFY2(m_shell->recorder().lines.contains(signal), qPrintable(m_shell->recorder().lines.join(' ')));
        if (duringRun) {
            const QList<DevRequestLog::Record> creations
                = m_peer->answered(DevMatch::soap(QStringLiteral("newFolder")));
            QVERIFY(!creations.isEmpty());
            QCOMPARE(creations.first().status, 403);
            QVERIFY(CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"))->isWriteLocked());
        }
        QCOMPARE(m_peer->answered(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/documents/*"))).size(), 0);
        const QStringList local = m_e->localTree();
        for (const QString& line : mine)
            QVERIFY2(local.contains(line), qPrintable(line));
        QVERIFY2(local.filter(QStringLiteral("F theirs/")).size() == 4, qPrintable(local.join('\n')));
        QVERIFY(m_e->remoteTree().filter(QStringLiteral("mine")).isEmpty());

        hold(false);
        QVERIFY(runToQuiescence());
        const QString report = m_e->checkTrees();
        QVERIFY2(report.isEmpty(), qPrintable(report));
    }

    // A listing step that fails once for no known reason (refused, cut short, without its paging values) removes
    // nothing here; it ends the run, the folder alone is listed again after its back-off, and that run finishes
    // with every side in step. So does the next.
    void listingFailsOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        const QByteArray emptyPage = DevXml::envelope(QStringLiteral("<queryFolderResponse><atom:feed>"), QByteArray(),
            QStringLiteral("</atom:feed></queryFolderResponse>"));
        const QByteArray paging
            = "<os:totalResults>20</os:totalResults><os:itemsPerPage>1000</os:itemsPerPage><os:startIndex>0";
        QByteArray cut = emptyPage;
        cut.insert(cut.indexOf("</atom:feed>"), paging);
        cut.truncate(cut.indexOf("</os:totalResults>") + 12);
        QTest::newRow("refused for no known reason") << 400 << QByteArray();
        QTest::newRow("reply cut short") << 200 << cut;
        QTest::newRow("no paging values") << 200 << emptyPage;
    }

    void listingFailsOnce()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        setUpFolder(SyncFolder::BidirectionalMode);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 20; ++i)
            QVERIFY(m_e->localWrite(QStringLiteral("f%1.txt").arg(i), QByteArray::number(i)));
        QVERIFY(runToQuiescence());
        QVERIFY2(m_e->checkTrees().isEmpty(), qPrintable(m_e->checkTrees()));
        const QStringList local = m_e->localTree();
        const QStringList remote = m_e->remoteTree();

        struct Collect {
            QtMessageHandler before = qInstallMessageHandler(testsupport::collectMessages);
            ~Collect() { qInstallMessageHandler(before); }
        } collect;
        testsupport::takeLog();
        const DevMatch pages = DevMatch::soap(QStringLiteral("queryFolder"));
        m_peer->service().inject(pages, DevFault::replyWith(status, body, {}, "text/xml; charset=utf-8"), 1);
        m_peer->service().clearRequests();
        const int finished = m_shell->recorder().count(QStringLiteral("syncFinished()"));
        QVERIFY(runToQuiescence(60000));
        QCOMPARE(testsupport::takeLog().filter(QStringLiteral("restarting in")).size(), 1);
        QVERIFY(m_peer->answered(pages).size() >= 2);
        // The run the failure ended and the folder's own run after it.
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->recorder().count(QStringLiteral("syncFinished()")) >= finished + 2, 30000);
        QCOMPARE(m_e->localTree(), local);
        QCOMPARE(m_e->remoteTree(), remote);
        QVERIFY2(m_e->checkTrees().isEmpty(), qPrintable(m_e->checkTrees()));
        QVERIFY(m_e->sentinelUntouched());

        QVERIFY(runToQuiescence());
        QCOMPARE(m_e->localTree(), local);
        QVERIFY2(m_e->checkTrees().isEmpty(), qPrintable(m_e->checkTrees()));
    }

    // The connection cut in each phase of a run (the reply dropped after its first bytes, so the call may have
    // taken effect on the service), then the service answering again: the shell's connection handling restarts
    // the sync, and the run converges with nothing lost, nothing twice and no partial file left.
    void connectionCut_data()
    {
        QTest::addColumn<QString>("method"); // "SOAP" for a SOAP action
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("skip"); // matched calls answered whole before the one whose reply is cut
        QTest::addColumn<Steps>("before"); // synchronised first, without a fault
        QTest::addColumn<Steps>("during");
        const Steps both = nestedTree(true, QStringLiteral("mine/")) + nestedTree(false, QStringLiteral("theirs/"));
        const Steps removals = { localRemoved(QStringLiteral("top.txt")), localRemoved(QStringLiteral("c")) };
        QTest::newRow("folder listing") << "GET"
                                        << "/v1/folders/*" << 0 << Steps() << both;
        QTest::newRow("file page") << "SOAP"
                                   << "queryFolder" << 0 << Steps() << both;
        QTest::newRow("folder creation") << "SOAP"
                                         << "newFolder" << 0 << Steps() << both;
        QTest::newRow("small upload") << "POST"
                                      << "/v1/documents/*" << 0 << Steps() << both;
        // The 5000 bytes of mine/a/b/two.bin go in three segments; the last one's reply carries the new document.
        QTest::newRow("upload segment") << "POST"
                                        << "/v1/upload/*" << 2 << Steps() << both;
        QTest::newRow("download stream") << "GET"
                                         << "/v1/documents/*" << 0 << Steps() << both;
        QTest::newRow("remove call") << "SOAP"
                                     << "deleteDocument" << 0 << nestedTree(true, QString()) << removals;
        QTest::newRow("folder remove call") << "SOAP"
                                            << "deleteFolder" << 0 << nestedTree(true, QString()) << removals;
    }

    void connectionCut()
    {
        QFETCH(QString, method);
        QFETCH(QString, pattern);
        QFETCH(int, skip);
        QFETCH(Steps, before);
        QFETCH(Steps, during);
        setUpFolder(SyncFolder::BidirectionalMode);
        if (QTest::currentTestFailed())
            return;
        m_shell->onSyncThread([] { UploadManager::getInstance()->setSegmentSize(segmentSize); });
        if (!before.isEmpty()) {
            for (const auto& step : before)
                QVERIFY(step(*m_e));
            QVERIFY(runToQuiescence());
            QVERIFY2(m_e->checkTrees().isEmpty(), qPrintable(m_e->checkTrees()));
        }
        for (const auto& step : during)
            QVERIFY(step(*m_e));
        const QStringList expected = m_e->localTree();
        const DevMatch match
            = method == QLatin1String("SOAP") ? DevMatch::soap(pattern) : DevMatch::rest(method, pattern);
        if (skip > 0)
            m_peer->service().inject(match, DevFault(), skip);
        m_e->cutCalls(match, 2);
        m_peer->service().clearRequests();
        QVERIFY(runToQuiescence());
        QVERIFY2(!m_peer->answered(match).isEmpty(), "the phase was never reached");
        QVERIFY(m_shell->connectionLosses() >= 1);
        const QString report = m_e->checkTrees();
        if (!report.isEmpty())
            qInfo().noquote() << report;
        QVERIFY(report.isEmpty());
        // Nothing lost: whatever either side had is on disk after the run (downloads add to it).
        const QStringList local = m_e->localTree();
        for (const QString& line : expected)
            QVERIFY2(local.contains(line), qPrintable(line));
        // No document or folder twice: the service's tree lists every path once.
        const QStringList remote = m_e->remoteTree();
        QCOMPARE(QSet<QString>(remote.begin(), remote.end()).size(), remote.size());
    }

    // One-way folders: the other side's additions stay where they are.
    void oneWayFolders_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("local");
        QTest::addColumn<QStringList>("remote");
        const QString up = QStringLiteral("F up.txt 2 ")
            + QString::fromLatin1(QCryptographicHash::hash("up", QCryptographicHash::Md5).toHex());
        const QString down = QStringLiteral("F down.txt 4 ")
            + QString::fromLatin1(QCryptographicHash::hash("down", QCryptographicHash::Md5).toHex());
        QTest::newRow("upload only") << 0 << QStringList { up } << QStringList { down, up };
        QTest::newRow("download only") << 1 << QStringList { down, up } << QStringList { down };
    }

    void oneWayFolders()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, local);
        QFETCH(QStringList, remote);
        setUpFolder(SyncFolder::FolderMode(mode));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_e->localWrite(QStringLiteral("up.txt"), "up"));
        QVERIFY(!m_e->remoteWrite(QStringLiteral("down.txt"), "down").isEmpty());
        QVERIFY(runToQuiescence());
        QCOMPARE(m_e->localTree(), local);
        QCOMPARE(m_e->remoteTree(), remote);
    }

    // Names from the service that cannot be names on this disk: nothing is written outside the folder, the rest
    // arrives, and a second run repeats no request.
    void unsafeRemoteNames()
    {
        setUpFolder(SyncFolder::BidirectionalMode);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!m_e->remoteWrite(QStringLiteral("fine.txt"), "fine").isEmpty());
        const QString root = m_e->cloudRootId();
        {
            DevModel::ChangeOrigin origin(EngineFixture::otherDevice, m_e->service().baseUrl().toString());
            const QString up = m_e->model().createFolder(root, QStringLiteral(".."));
            QVERIFY(!up.isEmpty());
            m_e->model().addDocument(up, QStringLiteral("sentinel-escape.txt"), "escape");
            QVERIFY(!m_e->model().addDocument(root, QStringLiteral("a/b"), "slash").isEmpty());
            QVERIFY(!m_e->model()
                         .addDocument(root, QStringLiteral("nul") + QChar(0) + QStringLiteral("x"), "nul")
                         .isEmpty());
            QVERIFY(!m_e->model().addDocument(root, QStringLiteral("co:lon.txt"), "colon").isEmpty());
        }
        QVERIFY(runToQuiescence());
        QVERIFY(m_e->sentinelUntouched());
        QVERIFY(!QFileInfo::exists(m_dir->path() + QStringLiteral("/sentinel-escape.txt")));
        QVERIFY(m_e->localTree().contains(QStringLiteral("F fine.txt 4 ")
            + QString::fromLatin1(QCryptographicHash::hash("fine", QCryptographicHash::Md5).toHex())));
        m_peer->service().clearRequests();
        QVERIFY(runToQuiescence());
        for (const DevRequestLog::Record& r : m_peer->service().requests()) {
            const QString what = QString::fromUtf8(r.request.soapAction()) + QLatin1Char(' ') + r.request.path;
            QVERIFY2(!what.contains(QLatin1String("uploadDocument")) && !what.contains(QLatin1String("/v1/documents/")),
                qPrintable(what));
        }
    }

    // A cloud folder that cannot be made here: the run records it, synchronises the rest, and ends.
    void unmakeableFolder_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fileHere"); // a local file holds the name
        const QString tooLong(300, QLatin1Char('n'));
        QTest::newRow("name too long") << int(SyncFolder::ScheduledMethod) << tooLong << false;
        QTest::newRow("a file holds the name") << int(SyncFolder::ScheduledMethod) << "held" << true;
        QTest::newRow("hotsync, name too long") << int(SyncFolder::HotsyncMethod) << tooLong << false;
    }

    void unmakeableFolder()
    {
        QFETCH(int, method);
        QFETCH(QString, name);
        QFETCH(bool, fileHere);
        setUpPeer();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!m_e->remoteWrite(name + QStringLiteral("/inside.txt"), "inside").isEmpty());
        QVERIFY(!m_e->remoteWrite(QStringLiteral("zz/after.txt"), "after").isEmpty());
        if (fileHere)
            QVERIFY(m_e->localWrite(name, "here"));
        startEngine(SyncFolder::BidirectionalMode, SyncFolder::FolderMethod(method));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(runToQuiescence(60000));
        QVERIFY2(
            holds(m_e->localTree(), { "F zz/after.txt 5 " + md5("after") }), qPrintable(m_e->localTree().join('\n')));
        bool failed = false;
        m_shell->onSyncThread([&] { failed = m_folder->hasFailures(); });
        QVERIFY(failed);
        if (fileHere)
            QVERIFY(holds(m_e->localTree(), { " 4 " + md5("here") }));
        // A second run ends as well.
        QVERIFY(runToQuiescence(60000));
    }

    // A service that answers every folder creation with "already exists": a few tries with back-off, then the run
    // ends, and the local work stays.
    void folderCreationConflict()
    {
        setUpFolder(SyncFolder::BidirectionalMode);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_e->localWrite(QStringLiteral("newdir/f.txt"), "f"));
        const DevMatch create = DevMatch::soap(QStringLiteral("newFolder"));
        m_e->failCalls(create, 409, -1, 1000);
        m_peer->service().clearRequests();
        QVERIFY(runToQuiescence(60000));
        const int asked = m_peer->answered(create).size();
        QVERIFY2(asked >= 1 && asked <= 4, qPrintable(QString::number(asked)));
        QVERIFY(holds(m_e->localTree(), { "F newdir/f.txt 1 " + md5("f") }));
    }

    // Renamed on the service to a name this disk cannot hold: the local file or folder stays under its old name,
    // and a later run repeats nothing.
    void unsafeRemoteRename_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("file to ..") << "top.txt"
                                    << "..";
        QTest::newRow("file to a name with a slash") << "a/one.txt"
                                                     << "x/y";
        QTest::newRow("folder to ..") << "c"
                                      << "..";
    }

    void unsafeRemoteRename()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        setUpFolder(SyncFolder::BidirectionalMode);
        if (QTest::currentTestFailed())
            return;
        for (const auto& step : nestedTree(true, QString()))
            QVERIFY(step(*m_e));
        QVERIFY(runToQuiescence());
        const QStringList local = m_e->localTree();
        QVERIFY(m_e->remoteRename(path, name));
        QVERIFY(runToQuiescence());
        QCOMPARE(m_e->localTree(), local);
        QVERIFY(m_e->sentinelUntouched());
        m_peer->service().clearRequests();
        QVERIFY(runToQuiescence());
        QCOMPARE(m_e->localTree(), local);
        // The second run changes nothing anywhere.
        const QRegularExpression change(
            QStringLiteral("delete|rename|move|upload|new"), QRegularExpression::CaseInsensitiveOption);
        for (const DevRequestLog::Record& r : m_peer->service().requests()) {
            const QString action = QString::fromUtf8(r.request.soapAction());
            const QString what
                = action + QLatin1Char(' ') + QString::fromLatin1(r.request.method) + QLatin1Char(' ') + r.request.path;
            const bool restChange = r.request.method != "GET"
                && QRegularExpression(QStringLiteral("^/v1/(documents|upload|folders)"))
                       .match(r.request.path)
                       .hasMatch();
            QVERIFY2(action.isEmpty() ? !restChange : !change.match(action).hasMatch(), qPrintable(what));
        }
    }

    // A symbolic link inside the folder to a directory outside it, where the cloud has a folder of that name: the
    // run neither writes through the link nor takes what lies behind it.
    void linkedDirectory()
    {
        setUpFolder(SyncFolder::BidirectionalMode);
        if (QTest::currentTestFailed())
            return;
        const QString outside = m_e->sentinel();
        QVERIFY(QFile::link(outside, m_e->localRoot() + QStringLiteral("/link")));
        QVERIFY(!m_e->remoteWrite(QStringLiteral("link/x.txt"), "cloud").isEmpty());
        QVERIFY(!m_e->remoteWrite(QStringLiteral("fine.txt"), "fine").isEmpty());
        QVERIFY(runToQuiescence());
        QVERIFY(m_e->sentinelUntouched());
        QVERIFY(QFileInfo(m_e->localRoot() + QStringLiteral("/link")).isSymLink());
        QVERIFY(holds(m_e->localTree(), { "F fine.txt 4 " + md5("fine") }));
        QCOMPARE(m_e->remoteTree().size(), 3);
    }

    // Another device changes a folder while the run's listing of it is on its way, asked for before the walk
    // reaches the folder (before the step of "a" ahead of it brings a/four.txt down): the run neither loses nor
    // undoes the change, and the next run brings it over.
    void changedWhileListed()
    {
        setUpFolder(SyncFolder::BidirectionalMode);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(m_e->localWrite(QStringLiteral("a/one.txt"), "one"));
        QVERIFY(m_e->localWrite(QStringLiteral("b/two.txt"), "two"));
        QVERIFY(m_e->localWrite(QStringLiteral("b/three.txt"), "three"));
        QVERIFY(runToQuiescence());
        QVERIFY2(m_e->checkTrees().isEmpty(), qPrintable(m_e->checkTrees()));
        const QString folderB = m_e->remoteFolderId(QStringLiteral("b"));
        QVERIFY(!folderB.isEmpty());
        QVERIFY(!m_e->remoteWrite(QStringLiteral("a/four.txt"), "four").isEmpty());
        m_e->holdCalls(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/folders/") + folderB));
        int held = 0;
        int downloadsBefore = -1;
        const QMetaObject::Connection changing = connect(
            &m_peer->service(), &DevService::requestHeld, this, [&](int requestId) {
                ++held;
                downloadsBefore
                    = m_peer->answered(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*"))).size();
                QVERIFY(!m_e->remoteWrite(QStringLiteral("b/new.txt"), "new").isEmpty());
                QVERIFY(m_e->remoteRemove(QStringLiteral("b/two.txt")));
                QVERIFY(m_peer->service().release(requestId));
            });
        const bool ran = runToQuiescence();
        disconnect(changing);
        QVERIFY(ran);
        QCOMPARE(held, 1);
        QCOMPARE(downloadsBefore, 0);
        QVERIFY(runToQuiescence());
        const QString report = m_e->checkTrees();
        QVERIFY2(report.isEmpty(), qPrintable(report));
        const QStringList local = m_e->localTree();
        QVERIFY2(
            holds(local,
                { "F a/four.txt 4 " + md5("four"), "F b/new.txt 3 " + md5("new"), "F b/three.txt 5 " + md5("three") }),
            qPrintable(local.join('\n')));
        QVERIFY2(local.filter(QStringLiteral("two.txt")).isEmpty(), qPrintable(local.join('\n')));
    }

    // Uploads in a row: each one's session token is asked while the one before is on its way, yet every upload has
    // a token of its own and no token is asked that no upload uses. The row is whole on the service.
    void uploadsInARowTakeOneTokenEach()
    {
        setUpFolder(SyncFolder::BidirectionalMode);
        if (QTest::currentTestFailed())
            return;
        for (int i = 0; i < 6; ++i)
            QVERIFY(m_e->localWrite(QStringLiteral("d/f%1.bin").arg(i), QByteArray(3000 + i, char('a' + i))));
        QVERIFY(m_e->localWrite(QStringLiteral("d/small.txt"), "small"));
        m_peer->service().clearRequests();
        QVERIFY(runToQuiescence());
        QVERIFY2(m_e->checkTrees().isEmpty(), qPrintable(m_e->checkTrees()));
        int tokens = 0;
        for (const DevRequestLog::Record& r :
            m_peer->service().requests(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/users/*/session"))))
            tokens += r.status == 200;
        QSet<QByteArray> used;
        for (const DevRequestLog::Record& r :
            m_peer->service().requests(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/upload/*"))))
            used.insert(r.request.header("Authorization"));
        QCOMPARE(used.size(), 6);
        QCOMPARE(tokens, 6);
    }

    void refusedFile_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("upload");
        QTest::newRow("small upload") << "POST" << true;
        QTest::newRow("download") << "GET" << false;
    }

    // A file the service refuses by 403 fails alone: the run finishes with the other files in step, nobody is
    // logged out and the folder stays active; the next run brings the file over.
    void refusedFile()
    {
        QFETCH(QString, method);
        QFETCH(bool, upload);
        setUpFolder(SyncFolder::BidirectionalMode);
        if (QTest::currentTestFailed())
            return;
        for (const QString& name : { QStringLiteral("one.txt"), QStringLiteral("two.txt") }) {
            if (upload)
                QVERIFY(m_e->localWrite(QStringLiteral("d/") + name, name.toUtf8()));
            else
                QVERIFY(!m_e->remoteWrite(QStringLiteral("d/") + name, name.toUtf8()).isEmpty());
        }
        const DevMatch match = DevMatch::rest(method, QStringLiteral("/v1/documents/*"));
        m_e->failCalls(match, 403);
        QVERIFY(runToQuiescence());
        QVERIFY(m_peer->answered(match).first().status == 403);
        const QStringList other = upload ? m_e->remoteTree() : m_e->localTree();
        QVERIFY2(other.filter(QStringLiteral("F d/")).size() == 1, qPrintable(other.join('\n')));
        QCOMPARE(m_shell->recorder().count(QStringLiteral("authenticateError()")), 0);
        QVERIFY(!m_folder->isInactivated());

        QVERIFY(runToQuiescence());
        QVERIFY2(m_e->checkTrees().isEmpty(), qPrintable(m_e->checkTrees()));
        QCOMPARE(m_shell->recorder().count(QStringLiteral("authenticateError()")), 0);
    }

    // A segmented upload cut off by a restart of the service, which forgets upload sessions, nonces and
    // connections: once the service is back the upload starts again under a new token and the next run finds the
    // file whole on the service. Nobody is asked to log in again and the folder stays active.
    void uploadAcrossAServiceRestart()
    {
        setUpFolder(SyncFolder::BidirectionalMode);
        if (QTest::currentTestFailed())
            return;
        m_shell->onSyncThread([] { UploadManager::getInstance()->setSegmentSize(segmentSize); });
        QByteArray content;
        for (int i = 0; i < 9000; ++i)
            content += char('a' + (i * 7 + i / 26) % 26);
        QVERIFY(m_e->localWrite(QStringLiteral("big.bin"), content));
        DevService& service = m_peer->service();
        const DevMatch segments = DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/upload/*"));
        // The third segment waits for the stop, which cuts its answer off after the headers.
        service.inject(segments, DevFault(), 2);
        DevFault cut = DevFault::held();
        cut.dropAfterBytes = 0;
        service.inject(segments, cut, 1);
        service.clearRequests();
        // Whatever the transfers ask of the restarted service, none is turned away for its credentials.
        std::atomic<int> refused { 0 };
        const auto countRefused = [&refused](QNetworkReply* reply) {
            refused += reply->error() == QNetworkReply::AuthenticationRequiredError;
        };
        QMetaObject::Connection watch[2];
        m_shell->onSyncThread([&] {
            watch[0] = connect(UploadManager::getInstance()->getNetworkAccessManager(),
                &QNetworkAccessManager::finished, countRefused);
            watch[1] = connect(DownloadManager::getInstance()->getNetworkAccessManager(),
                &QNetworkAccessManager::finished, countRefused);
        });
        const int losses = m_shell->connectionLosses();
        QVERIFY(m_shell->controller()->startSync());
        QTRY_COMPARE_WITH_TIMEOUT(service.heldRequests().size(), 1, 60000);
        service.stop();
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->connectionLosses() > losses, 30000);
        QVERIFY2(service.startAgain(), qPrintable(service.errorString()));

        QVERIFY(m_shell->waitQuiet());
        QVERIFY(runToQuiescence());
        m_shell->onSyncThread([&] {
            disconnect(watch[0]);
            disconnect(watch[1]);
        });
        QCOMPARE(refused.load(), 0);
        QVERIFY2(m_e->checkTrees().isEmpty(), qPrintable(m_e->checkTrees()));
        QVERIFY(m_e->remoteTree().contains(QStringLiteral("F big.bin 9000 ") + md5(content)));
        bool forgotten = false;
        for (const DevRequestLog::Record& r : service.requests(segments))
            forgotten = forgotten || r.status == 403;
        QVERIFY2(forgotten, "the resumed segment never met the restarted service");
        QCOMPARE(m_shell->recorder().count(QStringLiteral("authenticateError()")), 0);
        QVERIFY(!m_folder->isInactivated());
    }

    // A root replaced by an empty directory removes nothing anywhere; with the root back, the folder converges.
    void emptiedRoot()
    {
        setUpFolder(SyncFolder::BidirectionalMode);
        if (QTest::currentTestFailed())
            return;
        for (const auto& step : nestedTree(true, QString()))
            QVERIFY(step(*m_e));
        QVERIFY(runToQuiescence());
        QVERIFY2(m_e->checkTrees().isEmpty(), qPrintable(m_e->checkTrees()));
        const QString aside = m_dir->path() + QStringLiteral("/aside");
        QVERIFY(QDir().rename(m_e->localRoot(), aside));
        QVERIFY(QDir().mkpath(m_e->localRoot()));
        m_peer->service().clearRequests();
        QVERIFY(runToQuiescence());
        for (const DevRequestLog::Record& r : m_peer->service().requests()) {
            const QString what
                = QString::fromUtf8(r.request.soapAction()) + QLatin1Char(' ') + QString::fromLatin1(r.request.method);
            QVERIFY2(!what.contains(QLatin1String("delete"), Qt::CaseInsensitive), qPrintable(what));
        }
        QCOMPARE(m_e->remoteTree().size(), 7);
        QVERIFY(QDir(m_e->localRoot()).removeRecursively());
        QVERIFY(QDir().rename(aside, m_e->localRoot()));
        QVERIFY(runToQuiescence());
        QVERIFY2(m_e->checkTrees().isEmpty(), qPrintable(m_e->checkTrees()));
    }
};

QTEST_GUILESS_MAIN(TestEngineScenarios)
#include "tst_enginescenarios.moc"
