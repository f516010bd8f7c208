/*
 * Qt Test cases that run upload, download, remove, rename, create-folder and create-path requests
 * on a sync folder bound to a followed share. Before each test function, and again for each of its
 * data rows, init() builds a fixture with its service, a second account that owns the shared
 * folder, the web share, the favourite, and a SyncFolder whose snapshot root carries the shared
 * folder's id. A test then seeds local files and service documents, executes one request and
 * compares the service's request log with the service model, the disk, the snapshot entries and
 * the database. The requests take raw pointers to the client and the folder, so they are destroyed
 * inside the test body, before cleanup() drops both.
 */
#include "core/clouddrive.h"
#include "core/cloudfolderfavcache.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "service/createpathrequest.h"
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
#include "transfer/vellumodownloadrequest.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

// Makes the pointer type known to QVariant, the form in which QSignalSpy keeps signal arguments.
Q_DECLARE_METATYPE(CreatePathRequest*)

namespace {

// The values travel through the data tables as int columns. structureChanges() switches on the int
// directly, while withoutFavoriteId() casts it back for make(). Upload and Download appear only in
// the latter.
enum Operation { RemoveFile, RemoveFolder, RenameFile, RenameFolder, CreateFolder, Upload, Download };

} // namespace

// The sync requests of a followed share (another account's web share this user follows), against the
// development service: each goes through the share's REST calls, and afterwards the disk, the share's folder on
// the service and the database agree.
class TestFavoriteSyncRequests : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Declared before m_folder so that, with members destroyed in reverse order, the folder goes
    // before the fixture; cleanup() keeps the same order explicitly.
    std::unique_ptr<TransferFixture> m_f;
    std::unique_ptr<SyncFolder> m_folder;
    // Local root of the sync folder, which is the fixture's directory plus /fav. Files written
    // through the fixture therefore need the fav/ prefix, while paths given to requests and to
    // getEntryByFilePath() start below it.
    QString m_local;
    QString m_shareFolderId;
    // Names the favourite in the follower's account, not the web share or its folder. It is the id
    // that appears in the share's REST paths and in the log filter of sentToShare().
    QString m_favoriteId;

    // The reference is good only between init() and cleanup(), because it belongs to the current
    // fixture's service.
    DevModel& model() { return m_f->service().model(); }
    SnapshotEntry* root() { return m_folder->getSnapshot()->getRoot(); }

    // A document of the share with its local copy and stored entry.
    SnapshotEntry* addDocument(SnapshotEntry* parent, const QString& name, const QByteArray& content)
    {
        // The document is put straight into the service's model, so seeding adds nothing to the
        // log that tests later expect to hold exactly one share call. The returned id ties the
        // local entry to that document.
        const QString id = model().addDocument(parent->getVellumoFolderId(), name, content);
        auto* entry = new SnapshotEntry(parent, name, content.size(), QDateTime::currentDateTime());
        entry->setVellumoFolderId(parent->getVellumoFolderId());
        entry->setVellumoDocumentId(id);
        entry->setVellumoName(name);
        SnapshotEntryManager::addChildToParent(parent, entry);
        // The entry's own path supplies the rest of the file name, so a.txt under docs is written
        // as fav/docs/a.txt.
        m_f->writeFile(QStringLiteral("fav/") + entry->getPath(true), content);
        return entry;
    }

    QList<DevRequestLog::Record> sentToShare()
    {
        // The empty method stands for whichever method was used, and the user part is a wildcard,
        // so callers check both themselves. Calls outside this favourite are not counted: a size
        // of 1 means one call through the share, not one call in total.
        return m_f->fixture().answered(
            DevMatch::rest(QString(), QStringLiteral("/v1/users/*/favorites/") + m_favoriteId + "*"));
    }

    // Every request an operation makes on an empty share; the favourite id is the folder's.
    SyncRequest* make(Operation op)
    {
        // The ids 77 to 81 are not created on the service and the entry arguments are null. That
        // suffices because withoutFavoriteId() expects execute() to stop before anything is sent.
        // The cases that work from a local item create it first, so its absence cannot be the
        // cause of the failure. The caller owns the returned request.
        switch (op) {
        case RemoveFile:
            return new SyncRequestRemove(&m_f->client(), m_folder.get(), QStringLiteral("r.txt"), nullptr,
                m_shareFolderId, QStringLiteral("77"), root());
        // The additional nullptr after the entry selects the folder constructor; the document
        // variant above has one argument fewer.
        case RemoveFolder:
            return new SyncRequestRemove(&m_f->client(), m_folder.get(), QStringLiteral("d"), nullptr, nullptr,
                m_shareFolderId, QStringLiteral("78"), root());
        case RenameFile:
            m_f->writeFile(QStringLiteral("fav/n.txt"), "n");
            return new SyncRequestRename(&m_f->client(), m_folder.get(), QStringLiteral("n.txt"), nullptr,
                m_shareFolderId, QStringLiteral("79"), QStringLiteral("m.txt"), root(), false);
        case RenameFolder:
            QDir().mkpath(m_local + QStringLiteral("/e"));
            return new SyncRequestRename(&m_f->client(), m_folder.get(), QStringLiteral("e"), nullptr, nullptr,
                m_shareFolderId, QStringLiteral("80"), QStringLiteral("f"), root());
        case CreateFolder:
            QDir().mkpath(m_local + QStringLiteral("/g"));
            return new SyncRequestCreateFolder(
                &m_f->client(), m_folder.get(), QStringLiteral("g"), QString(), nullptr, m_shareFolderId, root());
        case Upload:
            m_f->writeFile(QStringLiteral("fav/u.txt"), "u");
            return new SyncRequestUpload(&m_f->client(), m_folder.get(), QStringLiteral("u.txt"), QString(), nullptr,
                m_shareFolderId, false, root());
        case Download:
            return new SyncRequestDownload(&m_f->client(), nullptr, m_folder.get(), QStringLiteral("w.txt"), nullptr, 1,
                QDateTime(), QDateTime(), m_shareFolderId, QStringLiteral("81"), QString(), 1, root(), false);
        }
        // Reached only for a value outside the enum, since the switch has a case for each
        // enumerator.
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        qRegisterMetaType<SyncRequest*>("SyncRequest*");
        qRegisterMetaType<CreatePathRequest*>();
        Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    }

    void init()
    {
        // A fresh fixture for each row keeps ids, request log and model contents from carrying
        // over. The user id needed for the database reset is read once the fixture has started.
        m_f = std::make_unique<TransferFixture>();
        QVERIFY(m_f->start());
        QVERIFY(testsupport::resetDatabase({ m_f->userId().toInt() }));
        // A second account is needed because the fixture's user must follow a folder that lies in
        // somebody else's drive.
        const QString bob = m_f->service().addAccount(QStringLiteral("bob"), QStringLiteral("pw"));
        m_shareFolderId = model().createFolder(model().drive(bob, QStringLiteral("quilm"))->rootFolderId, "Holiday");
        DevModel::WebShare share;
        share.ownerId = bob;
        share.name = QStringLiteral("Holiday share");
        // The right is stated twice, here for the service and as SyncFolder::UpdateFavorite for
        // the client below; change both together.
        share.access = QStringLiteral("update");
        share.folderId = m_shareFolderId;
        DevModel::Favorite favorite;
        favorite.userId = m_f->userId();
        favorite.name = share.name;
        favorite.access = share.access;
        favorite.folderId = m_shareFolderId;
        // The web share has to be added first, because the favourite refers to it by the id
        // returned here.
        favorite.webShareId = model().addWebShare(share);
        favorite.webShareName = share.name;
        m_favoriteId = model().addFavorite(favorite);

        m_local = m_f->dir() + QStringLiteral("/fav");
        QVERIFY(QDir().mkpath(m_local));
        m_folder = std::make_unique<SyncFolder>(
            m_local, QStringLiteral("Favorites://Holiday share"), m_favoriteId, SyncFolder::UpdateFavorite);
        m_folder->setName(QStringLiteral("Holiday share"));
        // Guards the premise of all the tests: if these constructor arguments gave another folder
        // type, the requests would not be exercising the share.
        QCOMPARE(m_folder->getFolderType(), SyncFolder::FavoriteFolder);
        // Both the snapshot and its root entry get the shared folder's id. Tests use the root as a
        // parent and read its folder id to address the service, so leaving the entry without it
        // would break uploads and seeding at the top level.
        m_folder->getSnapshot()->setFolderId(m_shareFolderId);
        SnapshotEntryManager::updateSnapshotEntry(root(), m_shareFolderId);
    }

    void cleanup()
    {
        // The folder is released while the fixture still exists. The favourite cache is a
        // process-wide singleton that outlives both, so it is emptied to keep one row's share from
        // being seen by the next.
        m_folder.reset();
        m_f.reset();
        CloudFolderFavCache::getInstance()->clear();
    }

    void upload_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("relativePath");
        QTest::addColumn<int>("size");
        // A file directly in the share has an empty relative path; the nested row expects
        // docs/sub, the folders without the file name.
        QTest::newRow("in the share's root") << "a.txt" << QByteArray() << 10;
        QTest::newRow("in a sub-folder, above the small-file limit")
            << "docs/sub/b.bin" << QByteArray("docs/sub") << 5000;
    }

    // Into the share through its own upload, whatever the state of the account's drive.
    void upload()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, relativePath);
        QFETCH(int, size);
        // Puts the follower's own drive over its quota (11 used of 10) and locks it for writing.
        // The upload must still complete, since the data goes to the owner's share and not to this
        // drive.
        CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
        drive->setQuotaLimit(10);
        drive->setCurrentSize(11);
        drive->setWriteLocked(true);
        SnapshotEntry* parent = root();
        // Creates only the folders of the path. For docs/sub/b.bin there are two slashes, so
        // mid(0, 2) gives docs and sub and parent ends at sub; for a.txt, mid(0, 0) is empty and
        // parent stays the root.
        for (const QString& name : path.split(QLatin1Char('/')).mid(0, path.count(QLatin1Char('/'))))
            parent = m_f->addFolder(parent, name, m_local);
        const QByteArray content = TransferFixture::pattern(size, 3);
        m_f->writeFile(QStringLiteral("fav/") + path, content);
        // The folder id argument is left empty on purpose of the check below: the URL must still
        // end in the id held by the parent entry.
        auto* request
            = new SyncRequestUpload(&m_f->client(), m_folder.get(), path, QString(), nullptr, QString(), false, parent);
        QVERIFY(request->execute());
        QCOMPARE(TransferFixture::outcome(request), QStringLiteral("complete"));

        const QList<DevRequestLog::Record> sent = sentToShare();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).request.method, QByteArray("POST"));
        QCOMPARE(sent.at(0).request.path,
            QStringLiteral("/v1/users/%1/favorites/%2/%3")
                .arg(m_f->userId(), m_favoriteId, parent->getVellumoFolderId()));
        QCOMPARE(sent.at(0).request.header("relative_path"), relativePath);
        const QString name = path.section(QLatin1Char('/'), -1);
        const std::optional<DevModel::Document> d = model().documentByName(parent->getVellumoFolderId(), name);
        // QVERIFY leaves the function when the document is absent, so the optional is not
        // dereferenced empty.
        QVERIFY(d);
        QCOMPARE(model().streamData(d->id, QStringLiteral("1")), content);
        SnapshotEntry* entry = m_folder->getEntryByFilePath(path);
        QVERIFY(entry);
        QCOMPARE(entry->getVellumoDocumentId(), d->id);
        // The row is read back as name, size and folder id separated by spaces, for example a.txt
        // 10 followed by the parent's id.
        QCOMPARE(TransferFixture::documentRow(d->id),
            QStringLiteral("%1 %2 %3").arg(name).arg(size).arg(parent->getVellumoFolderId()));
        delete request;
    }

    void download_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("sentPath"); // below ".../webshare/", as it travelled
        QTest::newRow("plain") << "f.bin" << QByteArray("docs/f.bin");
        // The space becomes %20, the literal percent sign %25 (so %41 travels as %2541), # becomes
        // %23, ? becomes %3F and ü its two UTF-8 bytes %C3%BC. Sent raw, %41 would decode to A and
        // # would cut off the rest, leaving "a bA", the neighbour document that download() adds.
        QTest::newRow("escapes of its own in the name")
            << QStringLiteral("a b%41#?\u00fc.bin") << QByteArray("docs/a%20b%2541%23%3F%C3%BC.bin");
    }

    // Byte for byte into the item's own folder, asked for by its path below the share under the client's user
    // id; the cloud times are applied and the entry stored.
    void download()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, sentPath);
        SnapshotEntry* docs = m_f->addFolder(root(), QStringLiteral("docs"), m_local);
        // A neighbour whose name the unescaped path would have named instead.
        model().addDocument(docs->getVellumoFolderId(), QStringLiteral("a bA"), "wrong");
        const QByteArray content = TransferFixture::pattern(70000, 9);
        const QString id = model().addDocument(docs->getVellumoFolderId(), name, content);
        const QDateTime created(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
        const QDateTime modified(QDate(2021, 6, 7), QTime(8, 9, 10), Qt::UTC);
        const QString path = QStringLiteral("docs/") + name;
        auto* request = new SyncRequestDownload(&m_f->client(), nullptr, m_folder.get(), path, nullptr, content.size(),
            created, modified, docs->getVellumoFolderId(), id, QString(), 1, docs, false);
        QVERIFY(request->execute());
        QCOMPARE(TransferFixture::outcome(request), QStringLiteral("complete"));

        const QList<DevRequestLog::Record> sent = sentToShare();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).request.method, QByteArray("GET"));
        // Compares the raw target instead of the path used in upload(), because the escapes are
        // what this check is about.
        QCOMPARE(sent.at(0).request.target,
            "/v1/users/" + m_f->client().getUserId().toUtf8() + "/favorites/" + m_favoriteId.toUtf8() + "/webshare/"
                + sentPath);
        const QString local = m_local + QLatin1Char('/') + path;
        QCOMPARE(TransferFixture::readFile(local), content);
        // The fixed date in the past shows that the cloud time was applied, as a file merely
        // written now would carry the current time.
        QCOMPARE(QFileInfo(local).lastModified().toUTC(), modified);
        // The exact listing also proves that no partial file is left beside the finished one.
        QCOMPARE(TransferFixture::listing(m_local), (QStringList { "docs", path }));
        SnapshotEntry* entry = m_folder->getEntryByFilePath(path);
        QCOMPARE(entry->getVellumoName(), name);
        QCOMPARE(entry->getChecksum(), TransferFixture::md5(content));
        QCOMPARE(TransferFixture::documentRow(id),
            QStringLiteral("%1 %2 %3").arg(name).arg(content.size()).arg(docs->getVellumoFolderId()));
        delete request;
    }

    // A document the share no longer has: the partial file goes and no entry stays behind.
    void downloadOfAMissingDocument()
    {
        auto* request = new SyncRequestDownload(&m_f->client(), nullptr, m_folder.get(), QStringLiteral("gone.txt"),
            nullptr, 4, QDateTime(), QDateTime(), m_shareFolderId, QStringLiteral("4711"), QString(), 1, root(), false);
        // Execution starts successfully here, because the missing document is only discovered from
        // the service's answer; the failure then shows in the outcome. Compare
        // withoutFavoriteId(), where execute() itself returns false.
        QVERIFY(request->execute());
        QVERIFY(TransferFixture::outcome(request).startsWith(QStringLiteral("failed")));
        QCOMPARE(TransferFixture::listing(m_local), QStringList());
        QVERIFY(!m_folder->getEntryByFilePath(QStringLiteral("gone.txt")));
        delete request;
    }

    // An abort of a share download leaves the client no request behind: its next answers are dispatched as
    // usual, and the partial file is gone.
    void abortedDownloadLeavesTheClientClean()
    {
        const QString id = model().addDocument(m_shareFolderId, QStringLiteral("held.bin"), "held");
        // The matching GET is received but left unanswered, which keeps the download in flight
        // until the test aborts it.
        m_f->service().inject(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("*/webshare/*")), DevFault::held());
        QSignalSpy held(&m_f->service(), &DevService::requestHeld);
        auto* request = new SyncRequestDownload(&m_f->client(), nullptr, m_folder.get(), QStringLiteral("held.bin"),
            nullptr, 4, QDateTime(), QDateTime(), m_shareFolderId, id, QString(), 1, root(), false);
        QSignalSpy complete(request, &SyncRequest::syncRequestComplete);
        QSignalSpy failed(request, &SyncRequest::syncRequestFailed);
        QVERIFY(request->execute());
        // Aborting before the service has the request would test a different situation, so the
        // test waits for the hold first, for at most 20 seconds.
        QVERIFY(held.wait(20000));
        request->abort(SyncRequest::SYNC_NO_ERROR);
        // Checked before the held answer is released: the abort itself must take the request off
        // the client's list, without help from a reply.
        QVERIFY(m_f->client().getRequests().isEmpty());
        QCOMPARE(m_f->service().releaseAll(), 1);
        // A new request on the same client shows that it still dispatches answers after the late
        // reply to the aborted download was let go.
        std::unique_ptr<VellumoRequest> next(m_f->client().getFavoriteRequest());
        QVERIFY(m_f->fixture().dispatched(next.get()));
        // An aborted request reports neither completion nor failure. Counting after the next
        // request was dispatched also catches a signal triggered late by the released answer.
        QCOMPARE(complete.size() + failed.size(), 0);
        QCOMPARE(TransferFixture::listing(m_local), QStringList());
        delete request;
    }

    void structureChanges_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("remove document") << int(RemoveFile) << QByteArray("DELETE");
        QTest::newRow("remove folder") << int(RemoveFolder) << QByteArray("DELETE");
        QTest::newRow("rename document") << int(RenameFile) << QByteArray("PUT");
        QTest::newRow("rename folder") << int(RenameFolder) << QByteArray("PUT");
        QTest::newRow("create folder") << int(CreateFolder) << QByteArray("POST");
    }

    // Each through the share's REST call; the share's folder on the service and the snapshot agree afterwards.
    void structureChanges()
    {
        QFETCH(int, op);
        QFETCH(QByteArray, method);
        SnapshotEntry* docs = m_f->addFolder(root(), QStringLiteral("docs"), m_local);
        SnapshotEntry* doc = addDocument(docs, QStringLiteral("a.txt"), "alpha");
        SnapshotEntry* sub = m_f->addFolder(docs, QStringLiteral("sub"), m_local);
        // The ids are copied before the request runs, because the removal checks must look items
        // up by id and not read through doc or sub, whose entries are gone by then.
        const QString docsId = docs->getVellumoFolderId();
        const QString docId = doc->getVellumoDocumentId();
        const QString subId = sub->getVellumoFolderId();
        SyncRequest* request = nullptr;
        switch (op) {
        case RemoveFile:
            request = new SyncRequestRemove(
                &m_f->client(), m_folder.get(), QStringLiteral("docs/a.txt"), doc, docsId, docId, docs);
            break;
        case RemoveFolder:
            request = new SyncRequestRemove(
                &m_f->client(), m_folder.get(), QStringLiteral("docs/sub"), sub, nullptr, docsId, subId, docs);
            break;
        case RenameFile:
            request = new SyncRequestRename(&m_f->client(), m_folder.get(), QStringLiteral("docs/a.txt"), doc, docsId,
                docId, QStringLiteral("b.txt"), docs, false);
            break;
        case RenameFolder:
            request = new SyncRequestRename(&m_f->client(), m_folder.get(), QStringLiteral("docs/sub"), sub, nullptr,
                docsId, subId, QStringLiteral("renamed"), docs);
            break;
        case CreateFolder:
            // The directory must already be on disk, as the request carries an existing local
            // folder to the service.
            QVERIFY(QDir().mkpath(m_local + QStringLiteral("/docs/new")));
            request = new SyncRequestCreateFolder(
                &m_f->client(), m_folder.get(), QStringLiteral("docs/new"), QString(), nullptr, docsId, docs);
            break;
        }
        QVERIFY(request->execute());
        QCOMPARE(TransferFixture::outcome(request), QStringLiteral("complete"));
        const QList<DevRequestLog::Record> sent = sentToShare();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).request.method, method);
        QVERIFY(sent.at(0).request.path.startsWith(
            QStringLiteral("/v1/users/%1/favorites/%2/").arg(m_f->userId(), m_favoriteId)));
        // The second switch checks each operation's effect on the service and locally. A missing
        // database row reads as an empty string.
        switch (op) {
        case RemoveFile:
            QVERIFY(!model().document(docId));
            QVERIFY(!m_folder->getEntryByFilePath(QStringLiteral("docs/a.txt")));
            QCOMPARE(TransferFixture::documentRow(docId), QString());
            break;
        case RemoveFolder:
            QVERIFY(!model().folder(subId));
            QVERIFY(!m_folder->getEntryByFilePath(QStringLiteral("docs/sub")));
            break;
        case RenameFile:
            // Looking up the old id shows that the document was renamed in place, not deleted and
            // created again. The entry pointer likewise stays valid and carries the new name.
            QCOMPARE(model().document(docId)->name, QStringLiteral("b.txt"));
            QCOMPARE(doc->getVellumoName(), QStringLiteral("b.txt"));
            // Takes the first space-separated field of the row, the name; this works because b.txt
            // contains no space.
            QCOMPARE(TransferFixture::documentRow(docId).section(QLatin1Char(' '), 0, 0), QStringLiteral("b.txt"));
            break;
        case RenameFolder:
            QCOMPARE(model().folder(subId)->name, QStringLiteral("renamed"));
            QCOMPARE(sub->getName(), QStringLiteral("renamed"));
            break;
        case CreateFolder: {
            const QString id = model().folderIdByPath(docsId, { QStringLiteral("new") });
            QVERIFY(!id.isEmpty());
            // The cast holds because this case built a SyncRequestCreateFolder above. The id must
            // agree in three places: the service, the request and the snapshot entry.
            QCOMPARE(static_cast<SyncRequestCreateFolder*>(request)->getNewId(), id);
            QCOMPARE(m_folder->getEntryByFilePath(QStringLiteral("docs/new"))->getVellumoFolderId(), id);
            // The new local folder also receives an id file, whose name is derived from the
            // share's name.
            QVERIFY(QFile::exists(
                m_local + QStringLiteral("/docs/new/") + Utility::folderIdFileName(QStringLiteral("Holiday share"))));
            break;
        }
        }
        delete request;
    }

    void withoutFavoriteId_data()
    {
        QTest::addColumn<int>("op");
        QTest::newRow("remove document") << int(RemoveFile);
        QTest::newRow("remove folder") << int(RemoveFolder);
        QTest::newRow("rename document") << int(RenameFile);
        QTest::newRow("rename folder") << int(RenameFolder);
        QTest::newRow("create folder") << int(CreateFolder);
        QTest::newRow("upload") << int(Upload);
        QTest::newRow("download") << int(Download);
    }

    // A share the folder does not name cannot be asked: the request fails at once and nothing is sent.
    void withoutFavoriteId()
    {
        QFETCH(int, op);
        // Cleared before make() so that the request is built and executed without a favourite id.
        m_folder->setFavoriteId(QString());
        SyncRequest* request = make(Operation(op));
        QSignalSpy failed(request, &SyncRequest::syncRequestFailed);
        // The caller learns of this failure from the return value and the error code alone;
        // syncRequestFailed must not be emitted as well.
        QVERIFY(!request->execute());
        QCOMPARE(request->getErrorCode(), SyncRequest::SYNC_ID_NOT_FOUND);
        QCOMPARE(failed.size(), 0);
        // Uses the service's whole log, not sentToShare(), so a call that went to some other
        // address would be noticed too.
        QVERIFY(m_f->service().requests().isEmpty());
        // Matters for the download row, whose target is w.txt: the id has to be checked before a
        // partial file is opened. The other rows pass it trivially.
        QVERIFY(!QFile::exists(m_local + QStringLiteral("/w.txt") + VellumoDownloadRequest::partialSuffix));
        delete request;
    }

    void createPathInShare_data()
    {
        QTest::addColumn<bool>("listed"); // the share's cloud side has a snapshot
        QTest::newRow("share listed") << true;
        QTest::newRow("share never listed: no request without a share") << false;
    }

    // A sync folder's entry in a followed share is created through the share, below its parent's folder.
    void createPathInShare()
    {
        QFETCH(bool, listed);
        // Without this snapshot of the cloud side the request has no share to go through, and the
        // test expects it to fail without a share call.
        if (listed)
            m_folder->createVellumoSnapshot();
        QVERIFY(QDir().mkpath(m_local + QStringLiteral("/made")));
        // The entry is linked to the root but given no folder id here; a successful request fills
        // it in, which the last check confirms.
        auto* entry = new SnapshotEntry(root(), QString(), QStringLiteral("made"));
        root()->addChild(entry);
        CreatePathRequest request(
            QStringLiteral("Favorites://Holiday share/made"), m_folder.get(), m_local, entry, false);
        QSignalSpy done(&request, &CreatePathRequest::pathCreated);
        QSignalSpy failed(&request, &CreatePathRequest::failedCreatePath);
        request.execute(&m_f->client());
        // Either signal ends the wait, and the sum must be exactly 1, so a request reporting both
        // ways would not pass unnoticed if the signals came together. The wait also keeps the
        // stack-allocated request alive until it has reported.
        QTRY_COMPARE_WITH_TIMEOUT(done.size() + failed.size(), 1, 20000);
        QCOMPARE(done.size(), listed ? 1 : 0);
        const QString id = model().folderIdByPath(m_shareFolderId, { QStringLiteral("made") });
        // An unlisted share must leave no folder on the service, where folderIdByPath() gives an
        // empty id for an absent path.
        QCOMPARE(id.isEmpty(), !listed);
        QCOMPARE(sentToShare().size(), listed ? 1 : 0);
        if (listed)
            QCOMPARE(entry->getVellumoFolderId(), id);
    }
};

// Provides a main() with a QCoreApplication, enough for the event loop that the signals and waits
// need, without a display. The moc output is included afterwards because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestFavoriteSyncRequests)
#include "tst_favoritesyncrequests.moc"
