/*
 * Drives the upload, download, remove, rename and create-folder requests against a development
 * service, then compares the disk, the service's model, the snapshot and the database. For each
 * data row init() builds a fixture, an empty sync directory and a cloud folder Sync, and ties them
 * together in m_folder. A test adds entries and documents, may inject a fault, calls execute() and
 * reads the outcome. A request refused at the start returns false and leaves its reason in
 * getErrorCode() without a signal, while one that has started reports by signal. errorCodes() and
 * typeTexts() check static functions of SyncRequest and send nothing.
 */
#include "core/clouddrive.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "tests/common/transferfixture.h"
#include "transfer/syncrequestcreatefolder.h"
#include "transfer/syncrequestdownload.h"
#include "transfer/syncrequestremove.h"
#include "transfer/syncrequestrename.h"
#include "transfer/syncrequestupload.h"
#include "transfer/uploadmanager.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

class TestSyncRequests : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<TransferFixture> m_f;
    // Works in a directory and on a cloud folder that belong to m_f, so init() creates it after
    // the fixture and cleanup() drops it before.
    std::unique_ptr<SyncFolder> m_folder;
    // The directory "sync" below the fixture's own directory. writeFile() calls reach the same
    // place with the prefix "sync/".
    QString m_local;
    // The id of the cloud folder Sync, used as the parent for documents and folders at the top of
    // the sync folder.
    QString m_cloudRootId;

    DevModel& model() { return m_f->service().model(); }

    // Writes the file and returns a request that is not yet started; the caller executes and
    // deletes it. The parent entry is looked up here, from the path without its last part:
    // "a/b/x:y" gives "a/b", while "a.txt" has no slash and looks up the empty path. Nested
    // folders must therefore be in the snapshot before this is called. The entry argument is null,
    // as for a file the snapshot does not know yet.
    SyncRequestUpload* upload(const QString& path, const QByteArray& content, bool replace = false)
    {
        m_f->writeFile(QStringLiteral("sync/") + path, content);
        return new SyncRequestUpload(&m_f->client(), m_folder.get(), path, QString(), nullptr, QString(), replace,
            m_folder->getEntryByFilePath(
                path.contains(QLatin1Char('/')) ? path.section(QLatin1Char('/'), 0, -2) : QString()),
            nullptr);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        // The spies store signal arguments as QVariants; refusingFollowUpFailsTheFirst() takes the
        // SyncRequest pointer back out of one.
        qRegisterMetaType<SyncRequest*>("SyncRequest*");
        Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    }

    void init()
    {
        m_f = std::make_unique<TransferFixture>();
        QVERIFY(m_f->start());
        QVERIFY(testsupport::resetDatabase({ m_f->userId().toInt() }));
        m_local = m_f->dir() + QStringLiteral("/sync");
        QVERIFY(QDir().mkpath(m_local));
        // The folder is made in the model and its id set by hand, so that a test starts with a
        // resolved root and an empty request list. driveChecks() and unsafeFolderNames() depend on
        // this when they expect no requests at all.
        m_cloudRootId = model().createFolder(m_f->rootId(), QStringLiteral("Sync"));
        m_folder = std::make_unique<SyncFolder>(m_local, QStringLiteral("quilm://Sync"));
        m_folder->setName(QStringLiteral("Sync"));
        m_folder->getSnapshot()->setFolderId(m_cloudRootId);
        // The snapshot and its root entry both carry the root id; tests hand the root entry to
        // requests as the parent.
        SnapshotEntryManager::updateSnapshotEntry(m_folder->getSnapshot()->getRoot(), m_cloudRootId);
    }

    void cleanup()
    {
        // The folder goes first, while the fixture and its directory still exist.
        m_folder.reset();
        m_f.reset();
    }

    void errorCodes_data()
    {
        // A RequestType as a number: 0 upload, 1 download, 2 and 3 removal of a file or folder, 4
        // folder creation, 5 root creation, 6 and 7 renaming of a folder or file.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("favorite");
        // In the order mapFailure() takes them: connection lost, write-locked, authentication
        // failed.
        QTest::addColumn<QList<bool>>("flags");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        const QList<bool> none { false, false, false };
        // The text alone would give 10 for an upload and the other flags 3 or 11; the lost
        // connection still decides, with 2.
        QTest::newRow("lost wins over everything")
            << 0 << false << QList<bool> { true, true, true } << "Term too long" << 2;
        QTest::newRow("write-locked before authentication")
            << 1 << false << QList<bool> { false, true, true } << "" << 3;
        // The authentication flag is looked at before the text, so "Not Found" has no effect here.
        QTest::newRow("authentication") << 2 << false << QList<bool> { false, false, true } << "Not Found" << 11;
        // Code 1 is the general failure, the result when neither a flag nor the text says more.
        QTest::newRow("empty text") << 4 << false << none << "" << 1;
        // For uploads the phrase may stand anywhere in the text, hence the padding with x and y.
        QTest::newRow("upload: term too long") << 0 << false << none << "x Term too long y" << 10;
        QTest::newRow("upload: could not open") << 0 << false << none << "Could not open file" << 9;
        QTest::newRow("upload: not found") << 0 << false << none << "a Not Found b" << 7;
        // The same text as in the row above: the favorite flag alone turns 7 into 12.
        QTest::newRow("upload: not found in a share") << 0 << true << none << "a Not Found b" << 12;
        // An upload would find "Not Found" inside this text. A file removal compares the text as a
        // whole, so this falls back to 1 while a bare "404" in the next row gives 9.
        QTest::newRow("remove file: whole text only") << 2 << false << none << "a Not Found b" << 1;
        QTest::newRow("remove file: 404") << 2 << false << none << "404" << 9;
        QTest::newRow("remove file: document not found") << 2 << false << none << "Document not found" << 9;
        QTest::newRow("remove folder: not found") << 3 << false << none << "Not Found" << 7;
        QTest::newRow("create folder: 409") << 4 << false << none << "409" << 6;
        // "409" on its own maps to 6, but with a word behind it the text no longer matches and the
        // general code is left.
        QTest::newRow("create folder: 409 and more") << 4 << false << none << "409 Conflict" << 1;
        // "404" means something for a file removal, but not for a file rename.
        QTest::newRow("rename: any text") << 7 << false << none << "404" << 1;
    }

    void errorCodes()
    {
        QFETCH(int, type);
        QFETCH(bool, favorite);
        QFETCH(QList<bool>, flags);
        QFETCH(QString, text);
        QFETCH(int, code);
        QCOMPARE(
            int(SyncRequest::mapFailure(SyncRequest::RequestType(type), favorite, flags[0], flags[1], flags[2], text)),
            code);
    }

    void typeTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("complete");
        // One place for each of the three, with "-" for no: "fu-" is a file that is uploaded,
        // "f-d" a file that is downloaded, "---" none of them.
        QTest::addColumn<QString>("kind"); // file, upload, download
        QTest::newRow("0") << 0 << "Uploading"
                           << "added"
                           << "fu-";
        QTest::newRow("1") << 1 << "Downloading"
                           << "added"
                           << "f-d";
        QTest::newRow("2") << 2 << "Removing File"
                           << "removed on cloud"
                           << "f--";
        // QCOMPARE is case-sensitive, so "Cloud" here and "cloud" for files are both part of the
        // expected text. The two rename rows differ in the same way.
        QTest::newRow("3") << 3 << "Removing Folder"
                           << "removed on Cloud"
                           << "---";
        // Creating and renaming count as uploads although no file content is sent; the two
        // removals count as neither upload nor download.
        QTest::newRow("4") << 4 << "Creating Remote Folder"
                           << "created"
                           << "-u-";
        QTest::newRow("5") << 5 << "Creating Root Folder"
                           << "created"
                           << "-u-";
        QTest::newRow("6") << 6 << "Renaming Folder"
                           << "renamed on cloud"
                           << "-u-";
        QTest::newRow("7") << 7 << "Renaming File"
                           << "renamed on Cloud"
                           << "fu-";
        // 8 lies past the types that have texts. Both texts are empty, yet it still counts as a
        // file, so isFile() does not tell whether a type is known.
        QTest::newRow("8") << 8 << ""
                           << ""
                           << "f--";
    }

    void typeTexts()
    {
        QFETCH(int, type);
        QFETCH(QString, running);
        QFETCH(QString, complete);
        QFETCH(QString, kind);
        QCOMPARE(SyncRequest::getTypeStrRunning(type), running);
        QCOMPARE(SyncRequest::getTypeStrComplete(type), complete);
        const QString actual = QString(SyncRequest::isFile(type) ? "f" : "-")
            + (SyncRequest::isUploadType(type) ? "u" : "-") + (SyncRequest::isDownloadType(type) ? "d" : "-");
        QCOMPARE(actual, kind);
    }

    void uploadRouting_data()
    {
        // The rows sit on both sides of the limit: 2000 bytes still go up in one POST, 2001 bytes
        // go in segments.
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("segmented");
        QTest::addColumn<bool>("encryptedFolder");
        QTest::newRow("empty") << 0 << false << false;
        QTest::newRow("2000 bytes") << 2000 << false << false;
        QTest::newRow("2001 bytes") << 2001 << true << false;
        // The folder's setting must change neither the route nor the bytes: the stored stream is
        // compared with the plain content here too.
        QTest::newRow("2001 bytes in a folder set to encrypt") << 2001 << true << true;
    }

    // Small files go up in one POST, larger ones in segments; afterwards the disk, the service and the
    // database agree, and the entry says the cloud copy is plain, since nothing was encrypted.
    void uploadRouting()
    {
        QFETCH(int, size);
        QFETCH(bool, segmented);
        QFETCH(bool, encryptedFolder);
        m_folder->setEncrypt(encryptedFolder);
        // upload() looks up "docs" as the parent, so the folder needs its entry and cloud id
        // before the request is built.
        SnapshotEntry* sub = m_f->addFolder(m_folder->getSnapshot()->getRoot(), QStringLiteral("docs"), m_local);
        const QByteArray content = TransferFixture::pattern(size, size);
        SyncRequestUpload* request = upload(QStringLiteral("docs/f.txt"), content);
        QVERIFY(request->execute());
        QCOMPARE(TransferFixture::outcome(request), QStringLiteral("complete"));
        // The request was built without an entry, so this one was added by the upload itself.
        SnapshotEntry* entry = m_folder->getEntryByFilePath(QStringLiteral("docs/f.txt"));
        QVERIFY(entry);
        const QString id = entry->getVellumoDocumentId();
        QCOMPARE(model().document(id)->folderId, sub->getVellumoFolderId());
        QCOMPARE(model().streamData(id, QStringLiteral("1")), content);
        QCOMPARE(entry->getChecksum(), TransferFixture::md5(content));
        QVERIFY(!entry->isEncrypt());
        // A row reads as name, size and folder id, for example "f.txt 2000" followed by the id of
        // docs.
        QCOMPARE(
            TransferFixture::documentRow(id), QStringLiteral("f.txt %1 %2").arg(size).arg(sub->getVellumoFolderId()));
        // For 2001 bytes at least one POST to the segment path was answered, so isEmpty() is
        // false, as is !segmented. For 0 and 2000 bytes both are true.
        QCOMPARE(
            m_f->fixture().answered(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/upload/*"))).isEmpty(),
            !segmented);
        delete request;
    }

    void driveChecks_data()
    {
        QTest::addColumn<QString>("cloudPath");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("code");
        // Each row also breaks the conditions checked later, so its code shows which check came
        // first: drive 4, then quota 5, then write lock 3.
        QTest::newRow("no such drive") << "nodrive://Sync" << true << true << 4;
        QTest::newRow("full before write-locked") << "quilm://Sync" << true << true << 5;
        QTest::newRow("write-locked") << "quilm://Sync" << false << true << 3;
    }

    // Checked in order before anything is sent; a failed start emits nothing and leaves no entry behind.
    void driveChecks()
    {
        QFETCH(QString, cloudPath);
        QFETCH(bool, full);
        QFETCH(bool, locked);
        QFETCH(int, code);
        m_folder->setVellumoPath(cloudPath);
        // The drive is changed in every row. In the "nodrive" row the sync folder does not point
        // to it, so being full and locked must not matter.
        CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
        // Full means 11 bytes used of 10. The other limit is 2 to the power of 40; the LL suffix
        // is needed because that shift would overflow an int.
        drive->setQuotaLimit(full ? 10 : 1LL << 40);
        drive->setCurrentSize(full ? 11 : 0);
        drive->setWriteLocked(locked);
        SyncRequestUpload* request = upload(QStringLiteral("a.txt"), "abc");
        QSignalSpy failed(request, &SyncRequest::syncRequestFailed);
        // The refusal comes back from execute() itself, so the caller has to read the code there
        // and must not wait for a signal.
        QVERIFY(!request->execute());
        QCOMPARE(int(request->getErrorCode()), code);
        QCOMPARE(request->getRequestState(), int(SyncRequest::StateFailed));
        QVERIFY(failed.isEmpty());
        QVERIFY(!m_folder->getEntryByFilePath(QStringLiteral("a.txt")));
        // Also covers lookups: the three checks have to be answered from local knowledge of the
        // drive.
        QVERIFY(m_f->service().requests().isEmpty());
        delete request;
    }

    // A name the service does not take is fixed on disk in the file's own directory first.
    void uploadFixesTheNameInItsOwnDirectory()
    {
        // Two levels are needed to tell the file's own directory "a/b" from the sync folder's top.
        SnapshotEntry* a = m_f->addFolder(m_folder->getSnapshot()->getRoot(), QStringLiteral("a"), m_local);
        m_f->addFolder(a, QStringLiteral("b"), m_local);
        SyncRequestUpload* request = upload(QStringLiteral("a/b/x:y"), "data");
        QVERIFY(request->execute());
        QCOMPARE(TransferFixture::outcome(request), QStringLiteral("complete"));
        // The whole listing is compared, so neither a leftover "x:y" nor an "x_y" at the top would
        // pass.
        QCOMPARE(TransferFixture::listing(m_local), (QStringList { "a", "a/b", "a/b/x_y" }));
        // The cloud document carries the corrected name too, and its 4 bytes are those of "data".
        QCOMPARE(model()
                     .documentByName(m_folder->getEntryByFilePath(QStringLiteral("a/b"))->getVellumoFolderId(),
                         QStringLiteral("x_y"))
                     ->size,
            qint64(4));
        delete request;
    }

    // A download into a nested folder gets the cloud's times and is stored; the folder's pending count is kept.
    void downloadIntoNestedFolder()
    {
        SnapshotEntry* a = m_f->addFolder(m_folder->getSnapshot()->getRoot(), QStringLiteral("a"), m_local);
        SnapshotEntry* b = m_f->addFolder(a, QStringLiteral("b"), m_local);
        const QByteArray content = TransferFixture::pattern(5000, 8);
        const QString id = model().addDocument(b->getVellumoFolderId(), QStringLiteral("f.bin"), content);
        const QDateTime created = QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
        const QDateTime modified = QDateTime(QDate(2021, 6, 7), QTime(8, 9, 10), Qt::UTC);
        // Read before the request exists, because its constructor already raises the count. It is
        // one higher from then on and must be back at this value once the download has ended.
        const int pending = m_folder->getDownloadCount();
        // Size, times and checksum are handed in by the caller, as known from the cloud; the
        // checks below compare the file and its entry with them.
        auto* request = new SyncRequestDownload(&m_f->client(), nullptr, m_folder.get(), QStringLiteral("a/b/f.bin"),
            nullptr, content.size(), created, modified, b->getVellumoFolderId(), id, TransferFixture::md5(content), 1,
            b, false);
        QCOMPARE(m_folder->getDownloadCount(), pending + 1);
        QVERIFY(request->execute());
        QCOMPARE(TransferFixture::outcome(request), QStringLiteral("complete"));
        const QString local = m_local + QStringLiteral("/a/b/f.bin");
        QCOMPARE(TransferFixture::readFile(local), content);
        // lastModified() gives local time, so it is converted before it is compared with the UTC
        // value.
        QCOMPARE(QFileInfo(local).lastModified().toUTC(), modified);
        SnapshotEntry* entry = m_folder->getEntryByFilePath(QStringLiteral("a/b/f.bin"));
        QCOMPARE(entry->getVellumoName(), QStringLiteral("f.bin"));
        QCOMPARE(entry->getChecksum(), TransferFixture::md5(content));
        QCOMPARE(TransferFixture::documentRow(id), QStringLiteral("f.bin 5000 %1").arg(b->getVellumoFolderId()));
        QCOMPARE(m_folder->getDownloadCount(), pending);
        // Nothing beside the finished file may remain, which rules out a leftover partial file.
        QCOMPARE(TransferFixture::listing(m_local), (QStringList { "a", "a/b", "a/b/f.bin" }));
        delete request;
    }

    // A target another application holds keeps the finished file from taking its name: the partial file goes,
    // the folder is marked, nothing is stored.
    void downloadOntoALockedTarget()
    {
        const QString id = model().addDocument(m_cloudRootId, QStringLiteral("held.bin"), "abc");
        // A non-empty directory of that name can be neither replaced nor removed.
        QVERIFY(QDir().mkpath(m_local + QStringLiteral("/held.bin/inner")));
        auto* request
            = new SyncRequestDownload(&m_f->client(), nullptr, m_folder.get(), QStringLiteral("held.bin"), nullptr, 3,
                QDateTime(), QDateTime(), m_cloudRootId, id, QString(), 1, m_folder->getSnapshot()->getRoot(), false);
        QVERIFY(request->execute());
        // The request counts as complete although the file never got its name; the folder's mark
        // for locked files is what tells the caller that something is left to do.
        QCOMPARE(TransferFixture::outcome(request), QStringLiteral("complete"));
        QVERIFY(m_folder->hasLockedFiles());
        // The partial file lies beside its target, under the target's name with this suffix.
        QVERIFY(!QFile::exists(m_local + QStringLiteral("/held.bin.parts_downloading_vls")));
        // An empty string means that there is no row, so the document is not recorded as
        // downloaded.
        QCOMPARE(TransferFixture::documentRow(id), QString());
        delete request;
    }

    void unsafeRemoteNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        const int unsafe = SyncRequest::SYNC_UNSAFE_NAME;
        QTest::newRow("..") << ".." << unsafe;
        QTest::newRow("../x") << "../x" << unsafe;
        // This path is well formed, but the snapshot has no folder "a" to put the file in, hence
        // the other code.
        QTest::newRow("a/b (no folder a)") << "a/b" << int(SyncRequest::SYNC_FOLDER_NOT_FOUND);
        // The NUL is put in as a QChar because a plain string literal would be cut off at that
        // point.
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << unsafe;
        QTest::newRow("empty") << "" << unsafe;
        QTest::newRow(".") << "." << unsafe;
    }

    // A cloud name that cannot become a path inside the sync folder writes nothing anywhere and fails at once.
    void unsafeRemoteNames()
    {
        QFETCH(QString, path);
        QFETCH(int, code);
        // The document does exist on the service, so a request that was sent after all could
        // succeed and would show up in the checks.
        const QString id = model().addDocument(m_cloudRootId, QStringLiteral("x"), "evil");
        // Taken one level above the sync directory, where a file written through "../x" would
        // land.
        const QStringList outside = TransferFixture::listing(m_f->dir());
        auto* request = new SyncRequestDownload(&m_f->client(), nullptr, m_folder.get(), path, nullptr, 4, QDateTime(),
            QDateTime(), m_cloudRootId, id, QString(), 1, m_folder->getSnapshot()->getRoot(), false);
        QSignalSpy failed(request, &SyncRequest::syncRequestFailed);
        QVERIFY(!request->execute());
        QCOMPARE(int(request->getErrorCode()), code);
        // Gives the event loop time to run, so that a delayed write or signal would be seen by the
        // checks that follow.
        QTest::qWait(50);
        QCOMPARE(TransferFixture::listing(m_f->dir()), outside);
        QVERIFY(failed.isEmpty());
        QCOMPARE(
            m_f->fixture().answered(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/documents/*"))).size(),
            0);
        // The refused name must not stay behind as an entry under the root either.
        QCOMPARE(m_folder->getSnapshot()->getRoot()->getChildCount(), 0);
        delete request;
    }

    void unsafeFolderNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("entryName"); // an entry of that name already in the snapshot; "": none
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow(".") << "."
                           << "";
        QTest::newRow("..") << ".."
                            << "";
        QTest::newRow("../x") << "../x"
                              << "";
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "";
        // The slash is part of a single entry's name here, so the name is found in the snapshot
        // and still must not be taken as a path through a folder "a".
        QTest::newRow("a/b as one name") << "a/b"
                                         << "a/b";
    }

    // A folder name that cannot become a folder inside the sync folder is refused once, with a log line: no
    // creation is sent, nothing is written anywhere, and asking again refuses again without a request.
    void unsafeFolderNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, entryName);
        SnapshotEntry* root = m_folder->getSnapshot()->getRoot();
        SnapshotEntry* entry = nullptr;
        if (!entryName.isEmpty()) {
            entry = new SnapshotEntry(root, QString(), entryName);
            // Puts the entry into the snapshot in memory. Tests that also need a database row use
            // SnapshotEntryManager::addChildToParent() instead.
            root->addChild(entry);
        }
        const int children = root->getChildCount();
        const QStringList outside = TransferFixture::listing(m_f->dir());
        auto* request
            = new SyncRequestCreateFolder(&m_f->client(), m_folder.get(), path, QString(), entry, m_cloudRootId, root);
        QSignalSpy failed(request, &SyncRequest::syncRequestFailed);
        // The same request is asked twice, because a refusal must leave nothing behind that would
        // let a second attempt through.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QVERIFY(!request->execute());
            // Either code will do: a name may be refused for its form or because its parent folder
            // is not found.
            QVERIFY(request->getErrorCode() == SyncRequest::SYNC_UNSAFE_NAME
                || request->getErrorCode() == SyncRequest::SYNC_FOLDER_NOT_FOUND);
        }
        QCOMPARE(failed.size(), 0);
        QCOMPARE(TransferFixture::listing(m_f->dir()), outside);
        QVERIFY(m_f->service().requests().isEmpty());
        // The refusal may take the bad entry out of the snapshot, so fewer children are accepted,
        // but none may be added.
        QVERIFY(root->getChildCount() <= children);
        delete request;
    }

    // A follow-up that refuses to start fails the first request with its code, after the first one's own
    // result was stored.
    void refusingFollowUpFailsTheFirst()
    {
        SyncRequestUpload* first = upload(QStringLiteral("one.txt"), "one");
        // No folder "gone" is in the snapshot and no parent is given, so this request refuses as
        // soon as it is started.
        auto* next = new SyncRequestDownload(&m_f->client(), nullptr, m_folder.get(), QStringLiteral("gone/two.txt"),
            nullptr, 3, QDateTime(), QDateTime(), m_cloudRootId, QStringLiteral("1"), QString(), 1, nullptr, false);
        first->setNextRequest(next);
        QSignalSpy failed(first, &SyncRequest::syncRequestFailed);
        // The first request starts normally; the follow-up's refusal can show itself only later,
        // through the signal.
        QVERIFY(first->execute());
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        // The signal names the first request, not the follow-up, so a listener that knows only the
        // first one still learns of the failure.
        QCOMPARE(failed.first().first().value<SyncRequest*>(), first);
        QCOMPARE(first->getErrorCode(), SyncRequest::SYNC_FOLDER_NOT_FOUND);
        // The upload of one.txt itself worked and keeps its row. A failed request therefore does
        // not mean that its own file is missing from the cloud.
        QVERIFY(!TransferFixture::documentRow(model().documentByName(m_cloudRootId, QStringLiteral("one.txt"))->id)
                     .isEmpty());
        delete first;
    }

    // A document the cloud no longer has counts as removed: the entry leaves the snapshot and its path is
    // no longer watched.
    void removeOfAMissingDocument()
    {
        auto* entry = new SnapshotEntry(
            m_folder->getSnapshot()->getRoot(), QStringLiteral("old.txt"), 3, QDateTime::currentDateTime());
        entry->setVellumoFolderId(m_cloudRootId);
        // No document with this id was added to the model, so the service has nothing to delete.
        entry->setVellumoDocumentId(QStringLiteral("987654"));
        SnapshotEntryManager::addChildToParent(m_folder->getSnapshot()->getRoot(), entry);
        // Makes sure that there is a row to lose; without this the empty result at the end would
        // prove nothing.
        QVERIFY(!TransferFixture::documentRow(QStringLiteral("987654")).isEmpty());
        auto* request = new SyncRequestRemove(&m_f->client(), m_folder.get(), QStringLiteral("old.txt"), entry,
            m_cloudRootId, QStringLiteral("987654"), m_folder->getSnapshot()->getRoot());
        QVERIFY(request->execute());
        // The request still reports a failure, code 9 as for "404" in errorCodes_data(), although
        // the entry and its row are cleared as after a successful removal.
        QCOMPARE(TransferFixture::outcome(request), QStringLiteral("failed 9"));
        QVERIFY(!m_folder->getEntryByFilePath(QStringLiteral("old.txt")));
        QCOMPARE(TransferFixture::documentRow(QStringLiteral("987654")), QString());
        delete request;
    }

    // A removal whose answer is lost (the service may have done it) leaves its entry to the next run, no longer
    // marked as under way: a run that finds the document gone on both sides then drops the entry.
    void removeWithItsAnswerLost()
    {
        const QString docId = model().addDocument(m_cloudRootId, QStringLiteral("old.txt"), "old");
        auto* entry = new SnapshotEntry(
            m_folder->getSnapshot()->getRoot(), QStringLiteral("old.txt"), 3, QDateTime::currentDateTime());
        entry->setVellumoFolderId(m_cloudRootId);
        entry->setVellumoDocumentId(docId);
        SnapshotEntryManager::addChildToParent(m_folder->getSnapshot()->getRoot(), entry);
        // The fault hits the delete call itself, so the client cannot tell from the lost
        // connection whether the document is gone.
        m_f->service().inject(DevMatch::soap(QStringLiteral("deleteDocument")), DevFault::dropAfter(2));
        auto* request = new SyncRequestRemove(&m_f->client(), m_folder.get(), QStringLiteral("old.txt"), entry,
            m_cloudRootId, docId, m_folder->getSnapshot()->getRoot());
        QVERIFY(request->execute());
        QCOMPARE(TransferFixture::outcome(request), QStringLiteral("failed 2"));
        // Comparing pointers shows that the very same entry survived. Code 2 keeps it, whereas
        // code 9 in removeOfAMissingDocument() drops it.
        QCOMPARE(m_folder->getEntryByFilePath(QStringLiteral("old.txt")), entry);
        QCOMPARE(int(entry->getState()), int(SnapshotEntry::Finished));
        delete request;
    }

    // An encrypted document keeps ".cse" on the cloud; the snapshot keeps the name without it.
    void renameOfAnEncryptedDocument()
    {
        // Three names for one file: "a.txt.cse" on the cloud, "a.txt" on disk and "a.txt" in the
        // snapshot.
        const QString id = model().addDocument(m_cloudRootId, QStringLiteral("a.txt.cse"), "cipher");
        m_f->writeFile(QStringLiteral("sync/a.txt"), "plain");
        auto* entry = new SnapshotEntry(
            m_folder->getSnapshot()->getRoot(), QStringLiteral("a.txt"), 5, QDateTime::currentDateTime());
        entry->setVellumoFolderId(m_cloudRootId);
        entry->setVellumoDocumentId(id);
        entry->setEncrypt(true);
        SnapshotEntryManager::addChildToParent(m_folder->getSnapshot()->getRoot(), entry);
        // The new name is passed without the suffix. The last argument says that the cloud copy is
        // encrypted, which makes the request add ".cse" to the name it sends.
        auto* request = new SyncRequestRename(&m_f->client(), m_folder.get(), QStringLiteral("a.txt"), entry,
            m_cloudRootId, id, QStringLiteral("b.txt"), m_folder->getSnapshot()->getRoot(), true);
        QVERIFY(request->execute());
        QCOMPARE(TransferFixture::outcome(request), QStringLiteral("complete"));
        QCOMPARE(model().document(id)->name, QStringLiteral("b.txt.cse"));
        QCOMPARE(entry->getName(), QStringLiteral("b.txt"));
        // The entry's cloud name is kept without the suffix as well, so the document's real name
        // on the service differs from it.
        QCOMPARE(entry->getVellumoName(), QStringLiteral("b.txt"));
        // The first word of the row is the name; size and folder id are not of interest here.
        QCOMPARE(TransferFixture::documentRow(id).section(QLatin1Char(' '), 0, 0), QStringLiteral("b.txt"));
        delete request;
    }

    // An upload sent plain is stored as plain: renaming it later adds no ".cse".
    void renameAfterPlainUploadAddsNoSuffix()
    {
        m_folder->setEncrypt(true);
        SyncRequestUpload* up = upload(QStringLiteral("p.txt"), "plain");
        QVERIFY(up->execute());
        QCOMPARE(TransferFixture::outcome(up), QStringLiteral("complete"));
        SnapshotEntry* entry = m_folder->getEntryByFilePath(QStringLiteral("p.txt"));
        const QString id = entry->getVellumoDocumentId();
        // The flag comes from the entry, not from the folder. The folder is set to encrypt, but
        // the entry was stored as plain, so "q.txt" stays without a suffix; the folder's setting
        // would have given "q.txt.cse".
        auto* rename = new SyncRequestRename(&m_f->client(), m_folder.get(), QStringLiteral("p.txt"), entry,
            m_cloudRootId, id, QStringLiteral("q.txt"), m_folder->getSnapshot()->getRoot(), entry->isEncrypt());
        QVERIFY(rename->execute());
        QCOMPARE(TransferFixture::outcome(rename), QStringLiteral("complete"));
        QCOMPARE(model().document(id)->name, QStringLiteral("q.txt"));
        delete rename;
        delete up;
    }

    // A rename to a name the service does not take fixes the item where it lies, not in the sync folder's top.
    void renameFixesTheNameInItsOwnDirectory()
    {
        SnapshotEntry* a = m_f->addFolder(m_folder->getSnapshot()->getRoot(), QStringLiteral("a"), m_local);
        SnapshotEntry* b = m_f->addFolder(a, QStringLiteral("b"), m_local);
        // The same file is set up in the model, on disk and in the snapshot, because a rename
        // touches all three.
        const QString id = model().addDocument(b->getVellumoFolderId(), QStringLiteral("p.txt"), "data");
        m_f->writeFile(QStringLiteral("sync/a/b/p.txt"), "data");
        auto* entry = new SnapshotEntry(b, QStringLiteral("p.txt"), 4, QDateTime::currentDateTime());
        entry->setVellumoFolderId(b->getVellumoFolderId());
        entry->setVellumoDocumentId(id);
        SnapshotEntryManager::addChildToParent(b, entry);
        // The old name is a path from the top of the sync folder, the new one a bare name that
        // stays in the same directory.
        auto* request = new SyncRequestRename(&m_f->client(), m_folder.get(), QStringLiteral("a/b/p.txt"), entry,
            b->getVellumoFolderId(), id, QStringLiteral("x:y"), b, false);
        QVERIFY(request->execute());
        QCOMPARE(TransferFixture::outcome(request), QStringLiteral("complete"));
        // "x_y" has to appear below a/b and nowhere else, and neither "p.txt" nor "x:y" may be
        // left.
        QCOMPARE(TransferFixture::listing(m_local), (QStringList { "a", "a/b", "a/b/x_y" }));
        // The name is corrected before it is sent: disk, service and entry all end up with "x_y".
        QCOMPARE(model().document(id)->name, QStringLiteral("x_y"));
        QCOMPARE(entry->getName(), QStringLiteral("x_y"));
        delete request;
    }

    // A folder whose parents have no cloud id yet has them created first, each chained to the next.
    void folderCreationWithParentsToCreate()
    {
        SnapshotEntry* root = m_folder->getSnapshot()->getRoot();
        auto* a = new SnapshotEntry(root, QString(), QStringLiteral("a"));
        // "createme" in place of an id marks a folder that still has to be made on the cloud; a
        // request must not use it as a real parent id.
        a->setVellumoFolderId(QStringLiteral("createme"));
        root->addChild(a);
        auto* b = new SnapshotEntry(a, QString(), QStringLiteral("b"));
        b->setVellumoFolderId(QStringLiteral("createme"));
        a->addChild(b);
        // The folders exist on disk already; what is missing is their counterparts on the cloud.
        QVERIFY(QDir().mkpath(m_local + QStringLiteral("/a/b/c")));
        // The parent id is "createme" too, so c cannot be created until b has an id, and b has to
        // wait for a. The order is therefore a, b, c.
        auto* request = new SyncRequestCreateFolder(
            &m_f->client(), m_folder.get(), QStringLiteral("a/b/c"), QString(), nullptr, QStringLiteral("createme"), b);
        QVERIFY(request->execute());
        QCOMPARE(TransferFixture::outcome(request), QStringLiteral("complete"));
        // The ids are looked up by path in the model, which also proves the nesting: c is found
        // only inside b, and b only inside a.
        const QString aId = model().folderIdByPath(m_cloudRootId, { QStringLiteral("a") });
        const QString bId = model().folderIdByPath(m_cloudRootId, { QStringLiteral("a"), QStringLiteral("b") });
        const QString cId
            = model().folderIdByPath(m_cloudRootId, { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
        QVERIFY(!aId.isEmpty() && !bId.isEmpty() && !cId.isEmpty());
        // The marks in the existing entries are replaced by the real ids, so later requests can
        // use a and b as parents.
        QCOMPARE(a->getVellumoFolderId(), aId);
        QCOMPARE(b->getVellumoFolderId(), bId);
        // The request reports the id of the folder it was asked for, not that of a parent made on
        // the way.
        QCOMPARE(request->getNewId(), cId);
        // A created folder also gets a file on disk whose name is derived from the sync folder's
        // name, "Sync".
        QVERIFY(QFile::exists(m_local + QStringLiteral("/a/b/c/") + Utility::folderIdFileName(QStringLiteral("Sync"))));
        delete request;
    }

    // A folder name the service does not take is fixed in the folder's own directory.
    void folderNameFixedInItsOwnDirectory()
    {
        SnapshotEntry* a = m_f->addFolder(m_folder->getSnapshot()->getRoot(), QStringLiteral("a"), m_local);
        QVERIFY(QDir().mkpath(m_local + QStringLiteral("/a/x:y")));
        auto* request = new SyncRequestCreateFolder(
            &m_f->client(), m_folder.get(), QStringLiteral("a/x:y"), QString(), nullptr, a->getVellumoFolderId(), a);
        QVERIFY(request->execute());
        QCOMPARE(TransferFixture::outcome(request), QStringLiteral("complete"));
        // The directory is renamed inside a; the next line makes sure that no second one appears
        // at the top of the sync folder.
        QVERIFY(QDir(m_local + QStringLiteral("/a/x_y")).exists());
        QVERIFY(!QDir(m_local + QStringLiteral("/x_y")).exists());
        QVERIFY(!model().folderIdByPath(a->getVellumoFolderId(), { QStringLiteral("x_y") }).isEmpty());
        delete request;
    }

    void reuploadAfterEncryptChange_data()
    {
        QTest::addColumn<bool>("uploadFails");
        QTest::newRow("new upload succeeds: old document goes") << false;
        QTest::newRow("new upload fails: old document stays") << true;
    }

    // The old cloud document is removed only once its replacement is up.
    void reuploadAfterEncryptChange()
    {
        QFETCH(bool, uploadFails);
        // The old document is encrypted, and the entry below says so, while the folder is then set
        // to plain. With the two at odds the file needs a new document rather than new content in
        // the old one.
        const QString oldId = model().addDocument(m_cloudRootId, QStringLiteral("e.bin.cse"), "old cipher");
        const QByteArray content = TransferFixture::pattern(3000, 5);
        m_f->writeFile(QStringLiteral("sync/e.bin"), content);
        auto* entry = new SnapshotEntry(
            m_folder->getSnapshot()->getRoot(), QStringLiteral("e.bin"), 3000, QDateTime::currentDateTime());
        entry->setVellumoFolderId(m_cloudRootId);
        entry->setVellumoDocumentId(oldId);
        entry->setEncrypt(true);
        SnapshotEntryManager::addChildToParent(m_folder->getSnapshot()->getRoot(), entry);
        m_folder->setEncrypt(false);
        if (uploadFails)
            m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/upload/*")),
                DevFault::replyWith(404, "<response><error code=\"404\"/></response>"));
        // Unlike upload(), this passes the existing entry and true for replace, since the file is
        // already known and has a cloud document.
        auto* request = new SyncRequestUpload(&m_f->client(), m_folder.get(), QStringLiteral("e.bin"), QString(), entry,
            m_cloudRootId, true, m_folder->getSnapshot()->getRoot());
        QVERIFY(request->execute());
        // One comparison serves both rows: the outcome starts with "failed" exactly when the fault
        // was injected.
        QCOMPARE(TransferFixture::outcome(request).startsWith(QStringLiteral("failed")), uploadFails);
        if (uploadFails) {
            // The file must stay reachable after the failure: the old document exists, the entry
            // still points to it, and no delete call was even sent.
            QVERIFY(model().document(oldId));
            QCOMPARE(m_folder->getEntryByFilePath(QStringLiteral("e.bin"))->getVellumoDocumentId(), oldId);
            QVERIFY(m_f->service().requests(DevMatch::soap(QStringLiteral("deleteDocument"))).isEmpty());
        } else {
            // The old document may be deleted after the upload has reported its outcome, so its
            // removal is waited for.
            QTRY_VERIFY_WITH_TIMEOUT(!model().document(oldId), 20000);
            const QString newId = m_folder->getEntryByFilePath(QStringLiteral("e.bin"))->getVellumoDocumentId();
            QCOMPARE(model().streamData(newId, QStringLiteral("1")), content);
            // The entry now describes the new document, which is plain; a flag left over from the
            // old one would make a later rename add ".cse".
            QVERIFY(!m_folder->getEntryByFilePath(QStringLiteral("e.bin"))->isEncrypt());
        }
        delete request;
    }

    // A failed upload of a new file leaves no entry; the next analysis sees the file as new again.
    void failedNewUploadLeavesNoEntry()
    {
        m_f->service().inject(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/documents/*")),
            DevFault::replyWith(500, "<response><error code=\"500\"/></response>"));
        SyncRequestUpload* request = upload(QStringLiteral("n.txt"), "new");
        // The upload does start; the refusal by the service comes afterwards, unlike in
        // driveChecks(), where nothing is sent.
        QVERIFY(request->execute());
        QVERIFY(TransferFixture::outcome(request).startsWith(QStringLiteral("failed")));
        QVERIFY(!m_folder->getEntryByFilePath(QStringLiteral("n.txt")));
        delete request;
    }
};

// The generated moc file is included at the end because the Q_OBJECT class is defined in this
// source file, not in a header.
QTEST_GUILESS_MAIN(TestSyncRequests)
#include "tst_syncrequests.moc"
