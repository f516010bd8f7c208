/*
 * Runs SyncModelDrop against a development service and checks what it puts into the cloud, which
 * signals it sends and in what state it ends. A test makes local files, builds a model with
 * makeModel, sets its spies before startDrop and lets the event loop run, as a rule until
 * synchronized is heard. To act at a known point, tests hold, drop or refuse chosen requests at
 * the service or pause the model's local scans. Results are read from the service through
 * cloudTree and by counting its calls. The folder cache and the profile are process-wide, so
 * cleanup empties them after each test.
 */
#include "core/clouddrive.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshot.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "tests/common/transferfixture.h"
#include "tests/common/watchdog.h"
#include "ui/share/syncmodeldrop.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

// These declarations let the pointer and enum types travel in a QVariant, which the registration
// in initTestCase and the signal spies rely on.
Q_DECLARE_METATYPE(UploadRequest*)
Q_DECLARE_METATYPE(UploadRequest::errorCode)
Q_DECLARE_METATYPE(SyncFolder*)
Q_DECLARE_METATYPE(CloudDrive*)

namespace {

// Matches the request that carries a file's content. Tests use it both to inject faults into
// uploads and to count them.
const DevMatch uploadCall = DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/documents/*"));

// The failure reasons recorded since the last call, in order, from the folder's warning lines.
QList<int> takeFailureReasons()
{
    QList<int> reasons;
    // The optional quotes and space allow for strings that a debug stream prints in quotes: both
    // Reason: 3 and Reason: "3" give 3.
    static const QRegularExpression reason(QStringLiteral("AddFailure.*Reason: \"? ?\"?(\\d+)"));
    // Taking the log empties it. Lines are there only if the test has installed collectMessages,
    // and a test clears the log before the step it wants to examine.
    for (const QString& line : testsupport::takeLog()) {
        const QRegularExpressionMatch match = reason.match(line);
        if (match.hasMatch())
            reasons << match.captured(1).toInt();
    }
    return reasons;
}

} // namespace

// The drop-upload model against the development service: the drop queue and the target's listing, the plan
// steps, the ways a drop ends, its failures and retries, and its progress and time.
class TestSyncModelDrop : public QObject {
    Q_OBJECT

    std::unique_ptr<TransferFixture> m_f;
    // The accessors go through m_f and so are usable only between init and cleanup.
    VellumoUnthreaded& client() { return m_f->client(); }
    DevService& service() { return m_f->service(); }
    DevModel& model() { return service().model(); }
    // With the default argument a lookup also makes the missing folders of the path. Pass false to
    // look without changing the cloud; a missing folder then gives an empty id.
    QString folderAt(const QString& cloudPath, bool create = true)
    {
        return model().folderIdByCloudPath(m_f->userId(), cloudPath, create);
    }
    int calls(const DevMatch& match) { return m_f->fixture().answered(match).size(); }
    int soapCalls(const char* action) { return calls(DevMatch::soap(QString::fromLatin1(action))); }

    // The cloud tree below a folder: "D name" and "F name content", depth first, names sorted.
    QStringList cloudTree(const QString& cloudPath)
    {
        QStringList lines;
        const QString id = folderAt(cloudPath, false);
        if (id.isEmpty())
            return { QStringLiteral("missing") };
        // A std::function, because the lambda has to call itself through a captured name. It is
        // called only within this method, so capturing by reference is enough.
        std::function<void(const QString&, const QString&)> walk = [&](const QString& folderId, const QString& prefix) {
            QStringList names;
            QHash<QString, QString> folders;
            for (const DevModel::Folder& folder : model().childFolders(folderId)) {
                // The line doubles as the key for finding the folder's id after sorting. Cutting
                // off its first two characters gives the path again: "D Trip" leads to the prefix
                // "Trip/" and then to "F Trip/a.txt a.txt".
                names << QStringLiteral("D ") + prefix + folder.name;
                folders.insert(QStringLiteral("D ") + prefix + folder.name, folder.id);
            }
            for (const DevModel::Document& document : model().documents(folderId))
                names << QStringLiteral("F ") + prefix + document.name + QLatin1Char(' ')
                        + QString::fromUtf8(model().streamData(document.id, QStringLiteral("1")));
            // Plain string order: folders come before files at each level, and "F a - 1.txt"
            // before "F a.txt", since a space sorts before a dot. Expected trees have to be
            // written in this order.
            names.sort();
            for (const QString& name : names) {
                lines << name;
                if (folders.contains(name))
                    walk(folders.value(name), name.mid(2) + QLatin1Char('/'));
            }
        };
        walk(id, QString());
        return lines;
    }

    // Local files and folders below the temporary folder: "name/" is a folder, "name" a file holding its name.
    QString local(const QString& relative)
    {
        // The result comes without the trailing slash, so it can be compared with the paths the
        // model reports.
        if (relative.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(m_f->dir() + QLatin1Char('/') + relative);
            return m_f->dir() + QLatin1Char('/') + relative.chopped(1);
        }
        // The content is the last part of the path, so "one/x.txt" and "two/x.txt" both hold
        // "x.txt" and cloudTree shows which name a content came from.
        return m_f->writeFile(relative, relative.section(QLatin1Char('/'), -1).toUtf8());
    }

    std::unique_ptr<SyncModelDrop> makeModel(const QString& target)
    {
        // The model has no parent and belongs to the caller. It works on the fixture's client, so
        // it has to be gone before cleanup; as a local variable of the test it is.
        auto drop = std::make_unique<SyncModelDrop>(nullptr, &client(), target);
        SyncModelDrop::Delays delays;
        delays.elapsedTick = 60000; // ticks are driven by hand
        delays.resolveRetry = 200;
        delays.resumeAfterLoss = 300;
        delays.nextFolderAfterLoss = 200;
        drop->setDelays(delays);
        // Failures to list the target are collected as "title: text" so that tests can compare
        // them, or check that there was none.
        drop->setListingFailureNotifier(
            [this](const QString& title, const QString& text) { m_notices << title + QStringLiteral(": ") + text; });
        return drop;
    }

    // The spy keeps counting over several drops of one model, so the second drop is awaited with a
    // count of 2. More signals than asked for also end the wait, which is why tests compare the
    // size afterwards.
    static bool waitForEnd(QSignalSpy& synchronized, int count = 1)
    {
        return QTest::qWaitFor([&] { return synchronized.size() >= count; }, 30000);
    }

    QStringList m_notices;

private slots:
    void initTestCase()
    {
        // Moves the standard paths to test locations, so the user's own settings and data are not
        // touched.
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<UploadRequest*>();
        qRegisterMetaType<UploadRequest::errorCode>();
        qRegisterMetaType<SyncFolder*>();
        qRegisterMetaType<CloudDrive*>();
        Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    }

    void init()
    {
        m_f = std::make_unique<TransferFixture>();
        QVERIFY(m_f->start());
        m_notices.clear();
        // Made up front because the targets used here lie in or below this folder.
        folderAt(QStringLiteral("quilm://Documents"));
    }

    void cleanup()
    {
        // Some tests install collectMessages and do not take it out themselves, so the default
        // handler is put back here.
        qInstallMessageHandler(nullptr);
        m_f.reset();
        // Cached folders and drives describe the service that has just ended; the next test gets a
        // new one and must not find the old ids.
        CloudFolderCache::getInstance()->clear();
        CloudProfile::getInstance()->clear();
    }

    void dropEnds_data()
    {
        QTest::addColumn<QString>("target"); // constructor argument
        QTest::addColumn<QString>("subFolder");
        QTest::addColumn<QStringList>("cloud"); // cloud folders made before ("D path") and documents ("F path")
        QTest::addColumn<QStringList>("made"); // local paths made first; "name/" a folder
        QTest::addColumn<QStringList>("dropped"); // the paths handed over
        QTest::addColumn<QString>("checked"); // cloud folder whose tree is compared
        QTest::addColumn<QStringList>("tree");
        // The number of queryFolder calls expected: 0 where the target did not exist before the
        // drop and so has no names to check, 1 where it did.
        QTest::addColumn<int>("listings");
        QTest::newRow("single file into a missing Shared Files")
            << "quilm://Documents"
            << "Shared Files" << QStringList() << QStringList { "a.txt" } << QStringList { "a.txt" }
            << "quilm://Documents" << QStringList { "D Shared Files", "F Shared Files/a.txt a.txt" } << 0;
        // The share dialog's target plans only the creation of a dropped folder; a sync folder carries the rest.
        QTest::newRow("folders only, share target")
            << "quilm://Documents"
            << "" << QStringList() << QStringList { "Trip/", "Trip/a.txt" } << QStringList { "Trip" }
            << "quilm://Documents" << QStringList { "D Trip" } << 1;
        // An empty target stands for "Dropped Files" in the documents folder. Here the model
        // carries the content too, not just the creation of the folder.
        QTest::newRow("default target: the whole folder")
            << ""
            << "" << QStringList() << QStringList { "Trip/", "Trip/A/x.txt", "Trip/b.txt" } << QStringList { "Trip" }
            << "quilm://Documents/Dropped Files"
            << QStringList { "D Trip", "D Trip/A", "F Trip/A/x.txt x.txt", "F Trip/b.txt b.txt" } << 0;
        QTest::newRow("taken folder name")
            << "quilm://Documents"
            << "" << QStringList { "D Trip" } << QStringList { "Trip/" } << QStringList { "Trip" }
            << "quilm://Documents" << QStringList { "D Trip", "D Trip - 1" } << 1;
        // The number goes before the extension, giving "a - 1.txt", and the old document keeps its
        // name and content.
        QTest::newRow("taken file name, the cloud file left alone")
            << "quilm://Documents"
            << "Shared Files" << QStringList { "F Shared Files/a.txt" } << QStringList { "a.txt" }
            << QStringList { "a.txt" } << "quilm://Documents/Shared Files"
            << QStringList { "F a - 1.txt a.txt", "F a.txt old" } << 1;
        // The clash lies within the drop itself. The target is new and is not listed, so the
        // second x.txt gets its number from what the drop has already planned.
        QTest::newRow("two dropped files of one name")
            << "quilm://Documents"
            << "Shared Files" << QStringList() << QStringList { "one/x.txt", "two/x.txt" }
            << QStringList { "one/x.txt", "two/x.txt" } << "quilm://Documents/Shared Files"
            << QStringList { "F x - 1.txt x.txt", "F x.txt x.txt" } << 0;
    }

    void dropEnds()
    {
        QFETCH(QString, target);
        QFETCH(QString, subFolder);
        QFETCH(QStringList, cloud);
        QFETCH(QStringList, made);
        QFETCH(QStringList, dropped);
        QFETCH(QString, checked);
        QFETCH(QStringList, tree);
        QFETCH(int, listings);
        for (const QString& line : cloud) {
            const QString path = QStringLiteral("quilm://Documents/") + line.mid(2);
            // For a document the last part of the path is its name and what comes before it is the
            // folder, which is made if needed. The content "old" tells it from dropped files,
            // whose content is their name.
            if (line.startsWith(QLatin1Char('D')))
                folderAt(path);
            else
                model().addDocument(folderAt(path.section('/', 0, -2)), path.section('/', -1), "old");
        }
        for (const QString& path : made)
            local(path);
        // The dropped paths are kept apart from those made, since dropping "Trip" brings along
        // files that are listed only among the made ones.
        QStringList paths;
        for (const QString& path : dropped)
            paths << m_f->dir() + QLatin1Char('/') + path;
        auto drop = makeModel(target);
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        QSignalSpy started(drop.get(), &SyncModelDrop::wasStarted);
        testsupport::Watchdog watchdog(60000, QTest::currentDataTag());
        QVERIFY(drop->startDrop(paths, subFolder));
        QVERIFY(waitForEnd(synchronized));
        // Lets the event loop run once more, so that a second synchronized already on its way
        // would be counted.
        QTest::qWait(0);
        QCOMPARE(synchronized.size(), 1);
        QCOMPARE(started.size(), 1);
        QCOMPARE(drop->getState(), int(SyncModelDrop::DropIdle));
        QCOMPARE(drop->getFilesFolder()->getSyncMode(), SyncFolder::MODE_DONE);
        QCOMPARE(cloudTree(checked), tree);
        QCOMPARE(soapCalls("queryFolder"), listings);
    }

    // The name checks read every page of the target: the 2 100th of 2 500 documents bears the dropped name.
    void wholeListingIsRead()
    {
        const QString target = folderAt(QStringLiteral("quilm://Documents/Shared Files"));
        // Documents are dated one second apart, starting a day ago, which gives them a definite
        // order. All 2500 seconds lie in the past.
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
        for (int i = 0; i < 2500; ++i)
            model().addDocument(target, i == 2099 ? QStringLiteral("a.txt") : QStringLiteral("doc%1").arg(i), "old",
                start.addSecs(i), start.addSecs(i));
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        QSignalSpy uploaded(drop.get(), &SyncModelDrop::fileUploaded);
        drop->startDrop({ local(QStringLiteral("a.txt")) }, QStringLiteral("Shared Files"));
        QVERIFY(waitForEnd(synchronized));
        // Three calls for 2500 documents: a model that stopped after the first page would miss the
        // taken name and upload under "a.txt".
        QCOMPARE(soapCalls("queryFolder"), 3);
        QCOMPARE(uploaded.size(), 1);
        QCOMPARE(uploaded.first().at(1).toString(), QStringLiteral("a - 1.txt"));
        // The old document still has its content, so the upload neither replaced it nor added to
        // it.
        QCOMPARE(model().streamData(model().documentByName(target, "a.txt")->id, "1"), QByteArray("old"));
    }

    // The first folder is taken only when the listing and a scan are both in, whichever comes last.
    void rendezvous_data()
    {
        QTest::addColumn<bool>("listingLast");
        QTest::newRow("listing after the scans") << true;
        QTest::newRow("scans after the listing") << false;
    }

    void rendezvous()
    {
        QFETCH(bool, listingLast);
        folderAt(QStringLiteral("quilm://Documents/Shared Files"));
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        QSignalSpy progress(drop.get(), &SyncModelDrop::dropLoadProgress);
        QSignalSpy started(drop.get(), &SyncModelDrop::wasStarted);
        // One of the two sides is held back: the listing at the service, or the scans in the
        // model's own file database. The other can then finish first for certain.
        if (listingLast)
            service().inject(DevMatch::soap(QStringLiteral("queryFolder")), DevFault::held());
        else
            drop->getFileDB()->pauseSnapshots();
        drop->startDrop({ local(QStringLiteral("a.txt")) }, QStringLiteral("Shared Files"));
        if (listingLast) {
            QTRY_COMPARE_WITH_TIMEOUT(service().heldRequests().size(), 1, 20000);
            // A last progress text beginning with "Local" is the sign that the local scan has
            // reported, while the listing is still held.
            QTRY_VERIFY_WITH_TIMEOUT(
                !progress.isEmpty() && progress.last().first().toString().startsWith("Local"), 20000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(soapCalls("queryFolder"), 1, 20000);
            QTRY_VERIFY(drop->getFileDB()->isRunningRequest());
        }
        // Gives the model a chance to act on the side that is in. It must not start yet, as the
        // names in the target or the files to send are still unknown.
        QCoreApplication::processEvents();
        QCOMPARE(started.size(), 0);
        QCOMPARE(calls(uploadCall), 0);
        if (listingLast)
            service().releaseAll();
        else
            drop->getFileDB()->resumeSnapshots();
        QVERIFY(waitForEnd(synchronized));
        QCOMPARE(started.size(), 1);
        QCOMPARE(calls(uploadCall), 1);
    }

    // startDrop on an idle model starts a drop; while it runs, more paths join it without a second resolve,
    // their folders put first.
    void startWhileRunning()
    {
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        QSignalSpy created(drop.get(), &SyncModelDrop::folderCreated);
        // Holding the first upload keeps the drop running while more paths are handed over.
        const int held = service().inject(uploadCall, DevFault::held());
        QVERIFY(drop->startDrop({ local(QStringLiteral("a.txt")) }, QStringLiteral("Shared Files")));
        QTRY_COMPARE_WITH_TIMEOUT(service().heldRequests().size(), 1, 20000);
        // The calls made so far to resolve the target. The number must not grow when the second
        // set of paths joins.
        const int resolves = soapCalls("getFolderXML");
        // The return value tells the two cases apart: true for a new drop, false for paths that
        // join the running one.
        QVERIFY(!drop->startDrop(
            { local(QStringLiteral("A/")), local(QStringLiteral("B/")) }, QStringLiteral("Shared Files")));
        service().removeFault(held);
        service().releaseAll();
        QVERIFY(waitForEnd(synchronized));
        QCOMPARE(soapCalls("getFolderXML"), resolves);
        QCOMPARE(created.size(), 2);
        // B comes before A although A was handed over first: each joining folder is put at the
        // front, which reverses their order.
        QCOMPARE(created.at(0).first().toString(), QStringLiteral("B"));
        QCOMPARE(created.at(1).first().toString(), QStringLiteral("A"));
        QCOMPARE(synchronized.size(), 1);
    }

    // A dropped folder gone before its turn is reported and left out; the next folder is taken at once.
    void folderGoneBeforeItsTurn()
    {
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        QSignalSpy notFound(drop.get(), &SyncModelDrop::localFolderNotFound);
        const QString gone = local(QStringLiteral("Gone/"));
        // With the scans paused, the folder can be queued while it exists and be deleted before
        // the model looks into it.
        drop->getFileDB()->pauseSnapshots();
        drop->startDrop({ gone, local(QStringLiteral("Kept/")) }, QString());
        QVERIFY(QDir(gone).removeRecursively());
        drop->getFileDB()->resumeSnapshots();
        QVERIFY(waitForEnd(synchronized));
        QCOMPARE(notFound.size(), 1);
        QCOMPARE(notFound.first().first().toString(), gone);
        QCOMPARE(cloudTree(QStringLiteral("quilm://Documents")), QStringList { "D Kept" });
    }

    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("extra");
        QTest::addColumn<bool>("uploaded");
        QTest::newRow("exactly the limit") << qint64(0) << true;
        QTest::newRow("one byte over") << qint64(1) << false;
    }

    // A file as large as the drive's upload limit goes up; one byte more is skipped and the next step runs.
    void sizeLimit()
    {
        QFETCH(qint64, extra);
        QFETCH(bool, uploaded);
        const qint64 limit = 157286400; // the smaller of the two limits a drive has
        model().setDriveMaxFileSize(m_f->userId(), QStringLiteral("quilm"), limit);
        // The client knows the limit from the profile it has loaded, so the profile is read again
        // after the change. The comparison below makes sure the new limit has arrived before the
        // drop relies on it.
        m_f->reloadProfile();
        QCOMPARE(CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"))->getUploadSizeLimit(), limit);
        const QString big = m_f->writeFile(QStringLiteral("big.bin"), QByteArray());
        QFile sparse(big);
        // Resizing sets the length without writing 150 MiB of data.
        QVERIFY(sparse.resize(limit + extra));
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        QSignalSpy tooBig(drop.get(), &SyncModelDrop::fileSizeToBig);
        QSignalSpy uploadedFiles(drop.get(), &SyncModelDrop::fileUploaded);
        drop->startDrop({ big, local(QStringLiteral("next.txt")) }, QString());
        // Waits for whichever comes first, the refusal or an upload under way; the row then
        // decides which of them was right.
        QTRY_VERIFY_WITH_TIMEOUT(!tooBig.isEmpty() || drop->getCurrentUpload(), 30000);
        if (uploaded) {
            // Under way is enough: the whole file need not travel.
            QCOMPARE(drop->getCurrentUpload()->getUploadName(), QStringLiteral("big.bin"));
            QCOMPARE(tooBig.size(), 0);
            drop->stopSynchronizing();
            return;
        }
        QVERIFY(waitForEnd(synchronized));
        QCOMPARE(tooBig.size(), 1);
        QCOMPARE(tooBig.first().at(1).toString(), big);
        QCOMPARE(tooBig.first().at(2).toLongLong(), limit + 1);
        QCOMPARE(uploadedFiles.size(), 1);
        // The small file behind the big one went up, so the refusal skipped one step and did not
        // end the drop.
        QCOMPARE(uploadedFiles.first().at(1).toString(), QStringLiteral("next.txt"));
    }

    // A drop the model gives up is heard: the drive's own signal, then synchronized.
    void givenUp_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("signal");
        QTest::newRow("drive full") << "full"
                                    << "driveIsFull";
        QTest::newRow("drive write-locked") << "locked"
                                            << "driveIsWriteLocked";
        QTest::newRow("file larger than the free space") << "small"
                                                         << "driveWillBeFull";
    }

    void givenUp()
    {
        QFETCH(QString, state);
        QFETCH(QString, signal);
        if (state == QLatin1String("full")) {
            // 2000 bytes used of a quota of 1000: the drive is full whatever the size of the file.
            model().setDriveQuota(m_f->userId(), QStringLiteral("quilm"), 1000);
            model().setDriveCurrentSize(m_f->userId(), QStringLiteral("quilm"), 2000);
        } else if (state == QLatin1String("locked")) {
            model().setDriveWriteLocked(m_f->userId(), QStringLiteral("quilm"), true);
        } else {
            // 1000 - 990 leaves 10 bytes free, so the drive is not full yet but has no room for
            // the 100 bytes of the file.
            model().setDriveQuota(m_f->userId(), QStringLiteral("quilm"), 1000);
            model().setDriveCurrentSize(m_f->userId(), QStringLiteral("quilm"), 990);
        }
        m_f->reloadProfile();
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        // One list for all the signals, because separate spies would not show their order.
        QStringList heard;
        connect(drop.get(), &SyncModelDrop::driveIsFull, this, [&] { heard << QStringLiteral("driveIsFull"); });
        connect(drop.get(), &SyncModelDrop::driveIsWriteLocked, this,
            [&] { heard << QStringLiteral("driveIsWriteLocked"); });
        connect(drop.get(), &SyncModelDrop::driveWillBeFull, this, [&] { heard << QStringLiteral("driveWillBeFull"); });
        connect(drop.get(), &SyncModelDrop::synchronized, this, [&] { heard << QStringLiteral("synchronized"); });
        drop->startDrop({ m_f->writeFile(QStringLiteral("f.bin"), QByteArray(100, 'x')) }, QString());
        QTRY_VERIFY_WITH_TIMEOUT(heard.contains(QStringLiteral("synchronized")), 30000);
        // Comparing the whole list also proves that neither of the other two drive signals was
        // heard and that synchronized came once, and last.
        QCOMPARE(heard, (QStringList { signal, QStringLiteral("synchronized") }));
        QCOMPARE(drop->getState(), int(SyncModelDrop::DropIdle));
        QCOMPARE(calls(uploadCall), 0);
    }

    // Stopped during an upload: the transfer is aborted, the queue emptied, synchronized heard once; a new
    // drop afterwards starts afresh.
    void stopDuringUpload()
    {
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        const int held = service().inject(uploadCall, DevFault::held());
        drop->startDrop({ local(QStringLiteral("a.txt")), local(QStringLiteral("b.txt")) }, QString());
        QTRY_COMPARE_WITH_TIMEOUT(service().heldRequests().size(), 1, 20000);
        // A guarded pointer turns null when the job is destroyed, which makes the end of the
        // aborted transfer visible below.
        QPointer<UploadRequest> job = drop->getCurrentUpload();
        QVERIFY(job);
        drop->stopSynchronizing();
        // Compared without waiting: synchronized is sent from within stopSynchronizing, and the
        // counters are back to 0 when it returns.
        QCOMPARE(synchronized.size(), 1);
        QCOMPARE(drop->getState(), int(SyncModelDrop::DropIdle));
        QCOMPARE(drop->getTotalFiles(), 0);
        QCOMPARE(drop->getTotalSyncSizeRemaining(), 0LL);
        QTRY_VERIFY(!job);
        service().removeFault(held); // the held request stays held: its answer would come to nobody
        QVERIFY(drop->startDrop({ local(QStringLiteral("c.txt")) }, QString()));
        QVERIFY(waitForEnd(synchronized, 2));
        QCOMPARE(synchronized.size(), 2);
        // Only the file of the second drop is there. The held a.txt never arrived and the waiting
        // b.txt was dropped with the queue.
        QCOMPARE(cloudTree(QStringLiteral("quilm://Documents")), QStringList { "F c.txt c.txt" });
    }

    // Cancelled while a large folder is scanned and two more wait: nothing of the drop is touched afterwards,
    // and the late report of the stopped scan starts nothing.
    void cancelWhileScanning()
    {
        const QString big = local(QStringLiteral("Big/"));
        // Ten thousand empty files make the scan long enough to be caught in the middle. Opening a
        // file creates it, and it is closed when the loop variable goes out of scope.
        for (int i = 0; i < 10000; ++i) {
            QFile file(big + QStringLiteral("/f%1").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        auto drop = makeModel(QString());
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        QSignalSpy progress(drop.get(), &SyncModelDrop::dropLoadProgress);
        drop->startDrop({ big, local(QStringLiteral("C/")), local(QStringLiteral("D/")) }, QString());
        // Several progress reports show that the scan is well under way before it is stopped.
        QTRY_VERIFY_WITH_TIMEOUT(progress.size() > 5, 20000);
        drop->stopSynchronizing();
        QCOMPARE(synchronized.size(), 1);
        // The scan runs beside the model and ends a little after the stop. Its last report has to
        // be handled before the checks can show that it started nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!drop->getFileDB()->isRunningRequest(), 20000);
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(drop->getState(), int(SyncModelDrop::DropIdle));
        QCOMPARE(synchronized.size(), 1);
        QCOMPARE(calls(uploadCall), 0);
        // A fresh drop still works.
        drop->startDrop({ local(QStringLiteral("e.txt")) }, QString());
        QVERIFY(waitForEnd(synchronized, 2));
    }

    // An upload whose connection drops is tried again after the wait, from the start of its step.
    void uploadDroppedByTheService()
    {
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        QSignalSpy failed(drop.get(), &SyncModelDrop::uploadFailed);
        QSignalSpy uploaded(drop.get(), &SyncModelDrop::fileUploaded);
        service().inject(uploadCall, DevFault::dropAfter(0));
        const QString file = local(QStringLiteral("a.txt"));
        drop->startDrop({ file }, QString());
        QVERIFY(waitForEnd(synchronized));
        // One failure and one upload: the step was repeated, not recorded as failed and skipped.
        // The repeat also kept the name, as there is no "a - 1.txt" in the tree.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), file);
        QCOMPARE(uploaded.size(), 1);
        QCOMPARE(cloudTree(QStringLiteral("quilm://Documents")), QStringList { "F a.txt a.txt" });
    }

    void failureCodes_data()
    {
        // The columns are the code sent by the job, the numbers written with AddFailure, whether
        // the drop ends at once, and the number of getDriveInfo calls.
        QTest::addColumn<int>("code");
        QTest::addColumn<QList<int>>("reasons");
        QTest::addColumn<bool>("givenUp");
        QTest::addColumn<int>("driveInfos");
        QTest::newRow("0 upload failed") << 0 << QList<int> { 1 } << false << 0;
        // The only code that makes the model ask for the drive's state again, hence one call.
        QTest::newRow("2 write-locked") << 2 << QList<int> { 2 } << false << 1;
        // This code and the next end the whole drop: no reason is recorded and b.txt is not
        // uploaded either.
        QTest::newRow("3 folder exists") << 3 << QList<int>() << true << 0;
        QTest::newRow("4 cache error") << 4 << QList<int>() << true << 0;
        // Codes and recorded reasons are two separate numberings: code 5 is recorded as 3, code 6
        // as 5.
        QTest::newRow("5 file not found") << 5 << QList<int> { 3 } << false << 0;
        QTest::newRow("6 term too long") << 6 << QList<int> { 5 } << false << 0;
        // A number that the rows above do not have is handled like code 0 and recorded as 1.
        QTest::newRow("other") << 42 << QList<int> { 1 } << false << 0;
    }

    // Each code of the upload job as the model handles it: the reason recorded, reported when the folder is
    // done, and the next step taken; or the drop given up.
    void failureCodes()
    {
        QFETCH(int, code);
        QFETCH(QList<int>, reasons);
        QFETCH(bool, givenUp);
        QFETCH(int, driveInfos);
        CloudFolder* cached = nullptr;
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        QSignalSpy failedUploads(drop.get(), &SyncModelDrop::failedUploads);
        QSignalSpy uploadFailed(drop.get(), &SyncModelDrop::uploadFailed);
        QSignalSpy uploaded(drop.get(), &SyncModelDrop::fileUploaded);
        const int held = service().inject(uploadCall, DevFault::held());
        drop->startDrop({ local(QStringLiteral("a.txt")), local(QStringLiteral("b.txt")) }, QString());
        QTRY_COMPARE_WITH_TIMEOUT(service().heldRequests().size(), 1, 20000);
        // Removing the rule leaves a.txt held but lets the upload of b.txt through, so the next
        // step can run.
        service().removeFault(held);
        cached = CloudFolderCache::getInstance()->getFolder(QStringLiteral("quilm://Documents"));
        QVERIFY(cached);
        qInstallMessageHandler(testsupport::collectMessages);
        testsupport::takeLog();
        UploadRequest* job = drop->getCurrentUpload();
        // The job's signal is sent by hand, which allows any code without bringing the real cause
        // about. The model handles it before the emit returns, so the count below needs no wait.
        emit job->uploadFailed(job, UploadRequest::errorCode(code));
        QCOMPARE(uploadFailed.size(), 1);
        QVERIFY(waitForEnd(synchronized));
        service().releaseAll();
        QCOMPARE(takeFailureReasons(), reasons);
        QCOMPARE(synchronized.size(), 1);
        QCOMPARE(uploaded.size(), givenUp ? 0 : 1);
        QTRY_COMPARE(soapCalls("getDriveInfo"), driveInfos);
        // Failures are reported once for the folder, when it is done, and not at all if none was
        // recorded.
        QCOMPARE(failedUploads.size(), reasons.isEmpty() ? 0 : 1);
        // The shared folder cache is left alone.
        QCOMPARE(CloudFolderCache::getInstance()->getFolder(QStringLiteral("quilm://Documents")), cached);
        QCOMPARE(cached->getName(), QStringLiteral("Documents"));
    }

    // A folder creation failing without a lost connection is recorded, and the drop goes on.
    void folderCreationFailure()
    {
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        QSignalSpy failedUploads(drop.get(), &SyncModelDrop::failedUploads);
        // A 400 is an answer, so the connection counts as intact and the step is not repeated,
        // unlike an upload whose connection dropped.
        service().inject(DevMatch::soap(QStringLiteral("newFolder")), DevFault::replyWith(400, "refused"));
        qInstallMessageHandler(testsupport::collectMessages);
        testsupport::takeLog();
        const QString trip = local(QStringLiteral("Trip/"));
        drop->startDrop({ trip, local(QStringLiteral("a.txt")) }, QString());
        QVERIFY(waitForEnd(synchronized));
        // Recorded with the same reason, 1, as a failed upload.
        QCOMPARE(takeFailureReasons(), QList<int> { 1 });
        QCOMPARE(failedUploads.size(), 1);
        QCOMPARE(failedUploads.first().first().toString(), trip);
        QCOMPARE(cloudTree(QStringLiteral("quilm://Documents")), QStringList { "F a.txt a.txt" });
    }

    // The listing fails without a lost connection: a notice that does not hold the model up, and the drop ends.
    void listingFailure()
    {
        // The target has to exist, or it would not be listed at all and the fault would never be
        // met.
        folderAt(QStringLiteral("quilm://Documents/Shared Files"));
        // 400 ends the drop, while a 503 or a dropped connection leads to another try, as
        // takenFolderNameAfterALostListing shows.
        service().inject(DevMatch::soap(QStringLiteral("queryFolder")), DevFault::replyWith(400, "no"));
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        drop->startDrop({ local(QStringLiteral("a.txt")) }, QStringLiteral("Shared Files"));
        QVERIFY(waitForEnd(synchronized));
        QCOMPARE(m_notices, QStringList { "Drop to Vellumo: Service is not responding, please try again!" });
        QCOMPARE(drop->getState(), int(SyncModelDrop::DropIdle));
        QCOMPARE(calls(uploadCall), 0);
    }

    void lostWhileListing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("connectionLost");
        // Either fetch of the target is tried again after the wait, with connectionLost heard: nothing is
        // uploaded before the target's names are known.
        QTest::newRow("resolve") << "getFolderXML" << 1;
        QTest::newRow("listing") << "queryFolder" << 1;
    }

    void lostWhileListing()
    {
        QFETCH(QString, action);
        QFETCH(int, connectionLost);
        folderAt(QStringLiteral("quilm://Documents/Shared Files"));
        // Strikes either when the target's path is looked up or when its content is listed. The
        // target exists already, so both calls are made.
        service().inject(DevMatch::soap(action), DevFault::dropAfter(0));
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        QSignalSpy lost(drop.get(), &SyncModelDrop::connectionLost);
        drop->startDrop({ local(QStringLiteral("a.txt")) }, QStringLiteral("Shared Files"));
        QVERIFY(waitForEnd(synchronized));
        QCOMPARE(lost.size(), connectionLost);
        // A lost connection is announced by the signal alone; the notice is kept for a listing
        // that was refused.
        QCOMPARE(m_notices, QStringList());
        QCOMPARE(cloudTree(QStringLiteral("quilm://Documents/Shared Files")), QStringList { "F a.txt a.txt" });
    }

    // A dropped folder named like a folder of the target, the first listing lost: the target is listed again
    // before anything is made, and the drop gets a folder of its own beside the old one.
    void takenFolderNameAfterALostListing_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::newRow("connection dropped") << QByteArray("drop");
        QTest::newRow("service unavailable") << QByteArray("503");
    }

    void takenFolderNameAfterALostListing()
    {
        QFETCH(QByteArray, fault);
        const QString old = folderAt(QStringLiteral("quilm://Documents/Trip"));
        model().addDocument(old, QStringLiteral("private.txt"), "private", QDateTime(), QDateTime());
        service().inject(DevMatch::soap(QStringLiteral("queryFolder")),
            fault == "drop" ? DevFault::dropAfter(0) : DevFault::replyWith(503), 1);
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        QSignalSpy created(drop.get(), &SyncModelDrop::folderCreated);
        local(QStringLiteral("Trip/mine.txt"));
        drop->startDrop({ local(QStringLiteral("Trip/")) }, QString());
        QVERIFY(waitForEnd(synchronized));
        // The failed listing and its repeat. Going on after the first would have taken "Trip" as
        // free and mixed the drop with the old folder.
        QCOMPARE(soapCalls("queryFolder"), 2);
        QCOMPARE(created.size(), 1);
        QCOMPARE(created.first().at(0).toString(), QStringLiteral("Trip - 1"));
        // The new id is not that of the old folder, so the dropped one was really created and not
        // just matched by name.
        QVERIFY(created.first().at(1).toString() != old);
        // The share target plans only the dropped folder's creation; its sync folder carries the files.
        QCOMPARE(cloudTree(QStringLiteral("quilm://Documents")),
            QStringList({ "D Trip", "F Trip/private.txt private", "D Trip - 1" }));
    }

    void ticks_data()
    {
        QTest::addColumn<qint64>("completed"); // bytes of the held 1000-byte file reported done
        QTest::addColumn<int>("ticks");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<qint64>("remaining");
        // 250 of 1000 bytes leave 750. With the ten seconds counted before the eleventh tick, that
        // comes to 750 * 10 / 250 = 30 seconds.
        QTest::newRow("(11, 30)") << qint64(250) << 11 << qint64(11) << qint64(30);
        // Without bytes done there is no rate to work with, so the remaining time is given as 0.
        QTest::newRow("(1, 0): nothing done yet") << qint64(0) << 1 << qint64(1) << qint64(0);
    }

    // One tick a second: the elapsed seconds and the remaining ones estimated from the bytes done.
    void ticks()
    {
        QFETCH(qint64, completed);
        QFETCH(int, ticks);
        QFETCH(qint64, elapsed);
        QFETCH(qint64, remaining);
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy time(drop.get(), &SyncModelDrop::timeElapsed);
        service().inject(uploadCall, DevFault::held());
        drop->startDrop({ m_f->writeFile(QStringLiteral("k.bin"), QByteArray(1000, 'k')) }, QString());
        QTRY_COMPARE_WITH_TIMEOUT(service().heldRequests().size(), 1, 20000);
        // Stops the timer and forgets its earlier signals, so that the spy holds only the ticks
        // made by the loop below.
        drop->stopElapsedTimeCounter();
        time.clear();
        // The progress slot takes a null job, so bytes can be reported while the real request is
        // held. With 0 completed, no report is made at all.
        if (completed)
            drop->onUploadProgress(nullptr, completed, 1000);
        for (int i = 0; i < ticks; ++i)
            drop->onElapsedTimeCounter();
        QCOMPARE(time.size(), ticks);
        QCOMPARE(time.last().at(0).toLongLong(), elapsed);
        QCOMPARE(time.last().at(1).toLongLong(), remaining);
        // The model is stopped before the held request is released, so the answer no longer
        // concerns it.
        drop->stopSynchronizing();
        service().releaseAll();
    }

    // The speed is sampled at the first tick where it is 0, then every third second as a three-second average;
    // a report above the file's size counts what is beyond it.
    void speedAndProgress()
    {
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy progress(drop.get(), &SyncModelDrop::syncProgress);
        service().inject(uploadCall, DevFault::held());
        drop->startDrop({ m_f->writeFile(QStringLiteral("s.bin"), QByteArray(1000, 's')) }, QString());
        QTRY_COMPARE_WITH_TIMEOUT(service().heldRequests().size(), 1, 20000);
        drop->stopElapsedTimeCounter();
        QList<qint64> speeds;
        const QList<qint64> done { 100, 200, 300, 700, 800 };
        for (qint64 bytes : done) {
            // The first report sets the bytes that the tick samples. The second, with the same
            // bytes, is needed to bring the speed after that tick out in the fifth argument of
            // syncProgress.
            drop->onUploadProgress(nullptr, bytes, 1000);
            drop->onElapsedTimeCounter();
            drop->onUploadProgress(nullptr, bytes, 1000);
            speeds << progress.last().at(4).toLongLong();
        }
        // E = 0: the first sample, 100; E = 1, 2 keep it; E = 3: (700 - 100) / 3; E = 4 keeps that.
        QCOMPARE(speeds, (QList<qint64> { 100, 100, 100, 200, 200 }));
        // 1500 reported for a file of 1000 bytes: the excess, 1500 - 1000 = 500, is in argument 3,
        // while argument 0 stays at 1000.
        drop->onUploadProgress(nullptr, 1500, 1000);
        QCOMPARE(progress.last().at(3).toLongLong(), 500LL);
        QCOMPARE(progress.last().at(0).toLongLong(), 1000LL);
        drop->stopSynchronizing();
        service().releaseAll();
    }

    void lastFileString()
    {
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        drop->startDrop({ local(QStringLiteral("b.txt")) }, QString());
        QVERIFY(waitForEnd(synchronized));
        QCOMPARE(drop->getLastFileString(true), QStringLiteral("b.txt\nType: Uploaded"));
        // Passing true also clears what was collected, so a second call returns an empty string.
        QCOMPARE(drop->getLastFileString(true), QString());
        drop->startDrop(
            { local(QStringLiteral("c.txt")), local(QStringLiteral("d.txt")), local(QStringLiteral("e.txt")) },
            QString());
        QVERIFY(waitForEnd(synchronized, 2));
        // Several files are given as a number only. It is 3 and not 4, because the earlier call
        // cleared the file of the first drop.
        QCOMPARE(drop->getLastFileString(true), QStringLiteral("Multiple files uploaded: 3"));
    }

    void pause_data()
    {
        // The columns are the mode forced on the folder, whether a pause is accepted in it, and
        // whether the running job is ended by the pause.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("aborted");
        QTest::newRow("uploading") << int(SyncFolder::MODE_RUNNING) << true << true;
        QTest::newRow("being taken") << int(SyncFolder::MODE_DROP_PREPARING) << true << false;
        QTest::newRow("scanned, not taken") << int(SyncFolder::MODE_DROP_LOADED) << false << false;
    }

    // Paused while uploading, the job is aborted and its step put back; resumed, the same file goes up.
    void pause()
    {
        QFETCH(int, mode);
        QFETCH(bool, paused);
        QFETCH(bool, aborted);
        auto drop = makeModel(QStringLiteral("quilm://Documents"));
        QSignalSpy synchronized(drop.get(), &SyncModelDrop::synchronized);
        const int held = service().inject(uploadCall, DevFault::held());
        drop->startDrop({ local(QStringLiteral("p.txt")) }, QString());
        QTRY_COMPARE_WITH_TIMEOUT(service().heldRequests().size(), 1, 20000);
        service().removeFault(held);
        QPointer<UploadRequest> job = drop->getCurrentUpload();
        // The mode is set by hand while the upload is held, so that states which normally pass
        // quickly can be tested without a race.
        drop->setMode(drop->getCurrentFolder(), SyncFolder::SyncMode(mode));
        QCOMPARE(drop->pauseSynchronization(), paused);
        QCOMPARE(drop->getState(), int(paused ? SyncModelDrop::DropPaused : SyncModelDrop::DropRunning));
        // The job may be destroyed only after the pause has returned, so this is polled. In the
        // last two rows it has to stay alive.
        QTRY_COMPARE(!job, aborted);
        if (paused)
            QCOMPARE(drop->getCurrentFolder()->getSyncMode(), SyncFolder::MODE_PAUSED);
        // Where the job was left alone, its held request is now answered; where it was aborted,
        // the file has to be sent again after resuming.
        service().releaseAll();
        // Without a pause there is nothing to resume, and the forced mode has to be set back to
        // running for the drop to finish.
        if (paused)
            QVERIFY(drop->resumeSynchronization());
        else
            drop->setMode(drop->getCurrentFolder(), SyncFolder::MODE_RUNNING);
        QVERIFY(waitForEnd(synchronized));
        // In every row the file arrives exactly once and under its own name; a repeated step must
        // not leave a numbered second copy.
        QCOMPARE(cloudTree(QStringLiteral("quilm://Documents")), QStringList { "F p.txt p.txt" });
    }
};

QTEST_MAIN(TestSyncModelDrop)
#include "tst_syncmodeldrop.moc"
