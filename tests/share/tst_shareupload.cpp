/*
 * Drives a ShareDialog with local files and folders and checks what ends up in the cloud and what
 * the window shows. Apart from the progress test, which calls a slot by hand, the tests hand a
 * path to shareLocalPath and then wait for pages, labels or signals to change, because upload and
 * sharing run through the event loop. The outcome is read from the model of a development service,
 * into which faults are injected to refuse, hold or fail chosen calls. init builds a new fixture
 * for each test and each test creates its own dialog from it, while the message handler and the
 * drop model's default delays are process-wide.
 */
#include "core/cloudprofile.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "tests/common/sharefixture.h"
#include "tests/common/testsupport.h"
#include "tests/common/widgetshots.h"
#include "ui/share/cloudwebshare.h"
#include "ui/share/sharedialog.h"
#include "ui/share/syncmodeldrop.h"
#include "ui/views/transferprogress.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Looks a widget up by object name and C++ type, at any depth below the dialog. A wrong name and a
// wrong type both give null, and qFatal then ends the whole run, so callers use the result without
// a check.
template <typename T> T* child(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// 150 * 1024 * 1024 bytes. The same constant is set on the drive and used for the file sizes, so
// the two rows of uploadSizeLimit lie exactly 0 and 1 byte above the limit.
const qint64 limit = 157286400;

// Reads the index anew at each call, which lets the QTRY macros poll it. Callers compare it with
// the ShareDialog page enumerators cast to int.
int page(QWidget* dialog) { return child<QStackedWidget>(dialog, "stackedWidget")->currentIndex(); }

}

// Needed to take the pointer out of a recorded signal argument with value<SyncFolder*>().
Q_DECLARE_METATYPE(SyncFolder*)

// Sharing what is not in the cloud yet: it is uploaded into "Documents" first.
class TestShareUpload : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A signal spy finds argument types by name, so this has to run before the first spy on
        // folderAdded is made, or its first argument could not be recorded.
        qRegisterMetaType<SyncFolder*>("SyncFolder*");
        // Messages now go into the log that takeLog empties, not to the console. cleanup therefore
        // prints them itself when a test has failed.
        qInstallMessageHandler(testsupport::collectMessages);
    }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void init()
    {
        // A lost listing is tried again after this wait.
        SyncModelDrop::Delays delays;
        // The default is static and is set before the test builds its dialog, so the retry after a
        // lost listing fits well within the time limits of the tests.
        delays.resolveRetry = 200;
        SyncModelDrop::setDefaultDelays(delays);
        m_fixture = std::make_unique<ShareFixture>();
        QVERIFY(m_fixture->start());
        // Throws away what the start of the fixture logged, so that the log holds only lines of
        // the test that follows.
        testsupport::takeLog();
    }
    void cleanup()
    {
        if (QTest::currentTestFailed())
            fprintf(stderr, "%s\n", qPrintable(testsupport::takeLog().join(QLatin1Char('\n'))));
        // The dialog was made by the fixture and its calls go through the fixture's client, so it
        // has to be destroyed first.
        m_dialog.reset();
        m_fixture.reset();
    }

    // A file in no sync folder goes into "Shared Files" and is shared under its name without the extension;
    // the same happens when the list of shares cannot be read.
    void fileIsUploadedThenShared_data()
    {
        QTest::addColumn<bool>("listFails");
        QTest::newRow("list read") << false;
        QTest::newRow("list fails") << true;
    }

    void fileIsUploadedThenShared()
    {
        QFETCH(bool, listFails);
        const QString path = m_fixture->home("outside/notes.txt");
        ShareFixture::writeFile(path, 300);
        if (listFails)
            m_fixture->service().service().inject(
                DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/users/*/webshares/")),
                DevFault::replyWith(500, "Broken"));
        // The fault is in place before the dialog exists, so even its first read of the shares
        // meets the 500.
        m_dialog.reset(m_fixture->newDialog());
        QSignalSpy added(d(), &ShareDialog::folderAdded);
        d()->shareLocalPath(path);
        // A single file skips the share page, where kind and password are chosen, and goes
        // straight to the link page. No click on Next is needed here, unlike in the folder tests.
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        // Creating the folder, uploading and sharing all have to finish first, hence 20 seconds
        // where QTRY_COMPARE alone would give five.
        QTRY_COMPARE_WITH_TIMEOUT(shares().size(), 1, 20000);
        const DevModel::WebShare made = shares().first();
        QCOMPARE(made.name, QStringLiteral("notes"));
        const QString sharedFiles = m_fixture->cloudFolder(QStringLiteral("quilm://Documents/Shared Files"));
        // Checked before the comparison below, because a missing folder gives an empty id, and two
        // empty ids would compare as equal.
        QVERIFY(!sharedFiles.isEmpty());
        QCOMPARE(made.folderId, sharedFiles);
        const std::optional<DevModel::Document> document = m_fixture->model().document(made.documentId);
        QVERIFY(document);
        QCOMPARE(document->name, QStringLiteral("notes.txt"));
        QCOMPARE(document->size, 300);
        // The service has the share before its answer reaches the dialog, so the id and the button
        // are waited for and not just compared.
        QTRY_VERIFY(!d()->getCurrentShare()->getWebShareId().isEmpty());
        QTRY_VERIFY(child<QPushButton>(d(), "btnNext")->isEnabled());
        QVERIFY(child<QPushButton>(d(), "btnCopyLink")->isEnabled());
        // Only shared folders become sync folders; for a single file neither the signal nor a
        // folder of the user may appear.
        QCOMPARE(added.count(), 0);
        QVERIFY(m_fixture->user()->getFolders().isEmpty());
    }

    void uploadSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("refused");
        // The service offers small accounts a limit of 150 MiB; the files are sparse.
        QTest::newRow("at the limit") << limit << false;
        // The addition binds tighter than the stream operator, so the size cell is 157286401.
        QTest::newRow("one byte more") << limit + 1 << true;
    }

    void uploadSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, refused);
        QVERIFY(m_fixture->model().setDriveMaxFileSize(m_fixture->service().userId(), "quilm", limit));
        // The profile is a process-wide instance filled at the first login, with the limit from
        // before the change. Emptying it and logging in again makes the client work with the new
        // one.
        CloudProfile::getInstance()->clear();
        QVERIFY(m_fixture->service().logIn());
        // The name holds markup on purpose: the refusal is shown as rich text, and the tag has to
        // come out there as plain characters.
        const QString path = m_fixture->home("outside/<em>big.bin");
        QDir().mkpath(m_fixture->home("outside"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
        file.close();
        // Laid ready before the path is shared, since the question is answered while the dialog is
        // still handling the refusal. In the row at the limit it must stay unused.
        m_fixture->prompt.answer(Prompt::Answer::pressed(QMessageBox::Ok));
        m_dialog.reset(m_fixture->newDialog());
        QSignalSpy rejected(d(), &QDialog::rejected);
        d()->shareLocalPath(path);
        // At the limit it is enough that the upload begins without a question. Cancel then ends
        // it, so that 150 MiB need not travel.
        if (!refused) {
            QTRY_COMPARE(child<QLabel>(d(), "lblUpload")->text(), QStringLiteral("Uploading file, please wait..."));
            QVERIFY(m_fixture->prompt.questions().isEmpty());
            QCOMPARE(page(d()), int(ShareDialog::GetLinkPage));
            child<QPushButton>(d(), "btnCancel")->click();
            QCOMPARE(rejected.count(), 1);
            return;
        }
        // Nothing is clicked in the dialog here: once the message has been answered, a refused
        // file closes it by itself.
        QTRY_COMPARE(rejected.count(), 1);
        QCOMPARE(m_fixture->prompt.questions().size(), 1);
        const Prompt::Question question = m_fixture->prompt.questions().first();
        QCOMPARE(question.title, QStringLiteral("Sharing Failed!"));
        QCOMPARE(question.textFormat, Qt::RichText);
        QVERIFY(question.styled);
        // Both sizes are formatted with the function the program has for it, so the test does not
        // depend on the number format. The labels tell the two apart even if they read alike.
        QVERIFY(question.text.contains(QStringLiteral("Your limit is:") + Utility::readableFileSize(limit)));
        QVERIFY(question.text.contains(QStringLiteral("File size:") + Utility::readableFileSize(limit + 1)));
        // The path is text, the link the only markup.
        QVERIFY(question.text.contains(QStringLiteral("&lt;em&gt;big.bin")));
        QVERIFY(!question.text.contains(QStringLiteral("<em>")));
        QVERIFY(question.text.contains(QStringLiteral("<a href=\"") + m_fixture->service().service().webUrl().toString()
            + QStringLiteral("en/pricing?o=cs_s_b\">See pricing</a>")));
        // Renders the message at a fixed width and saves it as a picture; the test checks only
        // that saving works.
        QLabel shown;
        shown.setTextFormat(Qt::RichText);
        shown.setText(question.text);
        shown.setWordWrap(true);
        shown.setFixedWidth(420);
        QVERIFY(widgetshots::save(&shown, QStringLiteral("share-sharing-failed")));
        // Absence can only be checked after some time has passed: a share made by mistake would
        // arrive late, through the event loop.
        QTest::qWait(300);
        QVERIFY(shares().isEmpty());
    }

    // A folder in no sync folder is uploaded, shared with the chosen kind and becomes a sync folder.
    void folderIsUploadedSharedAndSynced()
    {
        const QString path = m_fixture->home("Album");
        ShareFixture::writeFile(path + QStringLiteral("/a.txt"), 10);
        ShareFixture::writeFile(path + QStringLiteral("/sub/b.txt"), 20);
        m_dialog.reset(m_fixture->newDialog());
        QSignalSpy added(d(), &ShareDialog::folderAdded);
        d()->shareLocalPath(path);
        // A folder stops at the share page, where the kind and the password are set, and nothing
        // is uploaded until Next is clicked.
        QTRY_COMPARE(page(d()), int(ShareDialog::SharePage));
        child<QToolButton>(d(), "btnCollaboration")->click();
        QTest::keyClicks(child<QLineEdit>(d(), "inpColPass"), QStringLiteral("pw"));
        child<QPushButton>(d(), "btnNext")->click();
        QTRY_COMPARE(child<QLabel>(d(), "lblUpload")->text(), QStringLiteral("Creating folder, please wait..."));
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 20000);
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        QCOMPARE(shares().size(), 1);
        const DevModel::WebShare made = shares().first();
        QCOMPARE(made.access, QStringLiteral("update"));
        QCOMPARE(made.password, QStringLiteral("pw"));
        // The cloud name is taken from the dialog and not assumed, because a taken name gets a
        // number, as "Album - 1", while the local path stays as it is.
        const QString name = d()->getCurrentShare()->getSharedItemName();
        QVERIFY(name.startsWith(QStringLiteral("Album")));
        QCOMPARE(made.folderId, m_fixture->cloudFolder(QStringLiteral("quilm://Documents/") + name));
        auto* folder = added.first().first().value<SyncFolder*>();
        QVERIFY(added.first().at(1).toBool());
        QCOMPARE(folder->getPath(), path);
        QCOMPARE(folder->getVellumoPath(), QStringLiteral("quilm://Documents/") + name);
        // The same pointer as in the signal: the announced folder is the one the user now holds,
        // and the only one.
        QCOMPARE(m_fixture->user()->getFolders(), QList<SyncFolder*> { folder });
    }

    // The target's first listing fails: it is listed again before anything is made, so the cloud folder of the
    // same name (someone's old files) is neither shared nor paired with the local folder.
    void folderNameTakenInTheCloudAfterAFailedListing()
    {
        const QString old = m_fixture->model().createFolder(
            m_fixture->cloudFolder(QStringLiteral("quilm://Documents")), QStringLiteral("Album"));
        m_fixture->model().addDocument(old, QStringLiteral("private.txt"), "private");
        const QString path = m_fixture->home("Album");
        ShareFixture::writeFile(path + QStringLiteral("/a.txt"), 10);
        // The last argument spends the fault on one call. The repeated listing is then answered
        // and shows that "Album" is taken, which leads to "Album - 1".
        m_fixture->service().service().inject(
            DevMatch::soap(QStringLiteral("queryFolder")), DevFault::replyWith(503), 1);
        m_dialog.reset(m_fixture->newDialog());
        QSignalSpy added(d(), &ShareDialog::folderAdded);
        d()->shareLocalPath(path);
        QTRY_COMPARE(page(d()), int(ShareDialog::SharePage));
        child<QPushButton>(d(), "btnNext")->click();
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 20000);
        QCOMPARE(shares().size(), 1);
        const QString made = m_fixture->cloudFolder(QStringLiteral("quilm://Documents/Album - 1"));
        QVERIFY(!made.isEmpty());
        QCOMPARE(shares().first().folderId, made);
        QCOMPARE(added.first().first().value<SyncFolder*>()->getVellumoPath(),
            QStringLiteral("quilm://Documents/Album - 1"));
        // The old folder still holds only private.txt and has no subfolder, so nothing of the
        // upload went into it.
        QCOMPARE(m_fixture->model().documents(old).size(), 1);
        QCOMPARE(m_fixture->model().childFolders(old).size(), 0);
    }

    // Clicks are queued: two in one turn of the event loop start one upload and one share.
    void twoNextClicksInOneTurn()
    {
        const QString path = m_fixture->home("Twice");
        ShareFixture::writeFile(path + QStringLiteral("/a.txt"), 10);
        m_dialog.reset(m_fixture->newDialog());
        QSignalSpy added(d(), &ShareDialog::folderAdded);
        d()->shareLocalPath(path);
        QTRY_COMPARE(page(d()), int(ShareDialog::SharePage));
        // Both calls are made without a return to the event loop between them, so the second comes
        // before any answer to the first.
        child<QPushButton>(d(), "btnNext")->click();
        child<QPushButton>(d(), "btnNext")->click();
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 20000);
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        // Waits until the client has no request open, so that a second run would have left its
        // traces before the counts are taken. It would have found "Twice" taken and made "Twice -
        // 1".
        QTRY_VERIFY(m_fixture->client().getRequests().isEmpty());
        QCOMPARE(shares().size(), 1);
        QCOMPARE(shares().first().folderId, m_fixture->cloudFolder(QStringLiteral("quilm://Documents/Twice")));
        QVERIFY(m_fixture->cloudFolder(QStringLiteral("quilm://Documents/Twice - 1")).isEmpty());
        QCOMPARE(added.count(), 1);
        QVERIFY(child<QLabel>(d(), "lblError")->isHidden());
    }

    void progressIsShownInPercent_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("completed");
        QTest::addColumn<QString>("percent");
        // What the bar is to hold as completed, which differs from the reported bytes when these
        // exceed the total.
        QTest::addColumn<qint64>("done");
        // A total of 0 must not be divided by; the bar then stands at 0.0%.
        QTest::newRow("nothing to do") << qint64(0) << qint64(0) << "0.0%" << qint64(0);
        QTest::newRow("a quarter") << qint64(200) << qint64(50) << "25.0%" << qint64(50);
        // 150 of 100 bytes are capped at 100, so the text stops at 100.0%.
        QTest::newRow("more than all") << qint64(100) << qint64(150) << "100.0%" << qint64(100);
    }

    void progressIsShownInPercent()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, completed);
        m_dialog.reset(m_fixture->newDialog());
        // The slot is called directly, without an upload. Only the first two arguments matter to
        // the checks below.
        d()->onUploadProgress(total, completed, 7, 3, 1, true);
        // The bar has no meta-object of its own, so it is looked for by its C++ type.
        TransferProgress* bar = nullptr;
        for (QWidget* widget : d()->findChildren<QWidget*>()) {
            if (auto* progress = dynamic_cast<TransferProgress*>(widget))
                bar = progress;
        }
        QVERIFY(bar);
        // isVisibleTo asks whether the bar would show along with the dialog, so the answer does
        // not need the dialog to be on the screen.
        QVERIFY(bar->isVisibleTo(d()));
        QCOMPARE(bar->getTotal(), total);
        QTEST(bar->getCompleted(), "done");
        QLabel* percent = nullptr;
        // Keeps the last label found, so the percentage has to be the only or the last label in
        // the holder.
        for (QLabel* label : child<QWidget>(d(), "progressHolder")->findChildren<QLabel*>())
            percent = label;
        QVERIFY(percent);
        QTEST(percent->text(), "percent");
        QCOMPARE(child<QLabel>(d(), "lblUpload")->text(), QStringLiteral("Uploading file, please wait..."));
    }

    // Cancel stops the upload: no web share and no sync folder come of it.
    void cancelDuringTheUpload()
    {
        const QString path = m_fixture->home("Held");
        ShareFixture::writeFile(path + QStringLiteral("/a.txt"), 10);
        m_dialog.reset(m_fixture->newDialog());
        QSignalSpy added(d(), &ShareDialog::folderAdded);
        d()->shareLocalPath(path);
        QTRY_COMPARE(page(d()), int(ShareDialog::SharePage));
        DevService& service = m_fixture->service().service();
        QSignalSpy held(&service, &DevService::requestHeld);
        // Injected once the share page is up, so that what Next starts is caught. Held requests
        // keep the upload unfinished until Cancel is clicked.
        const int rule = service.inject(DevMatch::any(), DevFault::held(), -1);
        child<QPushButton>(d(), "btnNext")->click();
        QVERIFY(held.wait(10000));
        QSignalSpy rejected(d(), &QDialog::rejected);
        child<QPushButton>(d(), "btnCancel")->click();
        QCOMPARE(rejected.count(), 1);
        // The rule goes before the release, or new requests would be held in turn. The released
        // answers then reach a dialog that was already cancelled and must lead to nothing.
        service.removeFault(rule);
        service.releaseAll();
        QTest::qWait(1500); // whatever the stopped run still reports
        QVERIFY(shares().isEmpty());
        QCOMPARE(added.count(), 0);
        QVERIFY(m_fixture->user()->getFolders().isEmpty());
    }

    // A folder's share whose call died (refused, or dropped by a reset of the client under a logout or a new
    // login) says so on the share page, and Next tries again.
    void deadCallIsReportedAndRetried_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("folder creation refused") << false;
        QTest::newRow("share call dropped by a reset") << true;
    }

    void deadCallIsReportedAndRetried()
    {
        QFETCH(bool, reset);
        const QString path = m_fixture->home("Trip");
        ShareFixture::writeFile(path + QStringLiteral("/a.txt"), 10);
        m_dialog.reset(m_fixture->newDialog());
        d()->shareLocalPath(path);
        QTRY_COMPARE(page(d()), int(ShareDialog::SharePage));
        DevService& service = m_fixture->service().service();
        QSignalSpy held(&service, &DevService::requestHeld);
        // Two ways for a call to die: the last step, the share itself, is held until the client is
        // reset, or the first, creating the cloud folder, is answered with 400. Either fault is
        // spent after one call, so the second click meets a working service.
        if (reset)
            service.inject(
                DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/users/*/webshares/")), DevFault::held(), 1);
        else
            service.inject(DevMatch::soap(QStringLiteral("newFolder")), DevFault::replyWith(400), 1);
        QPushButton* next = child<QPushButton>(d(), "btnNext");
        next->click();
        // Next is disabled while a run is under way; seeing that first makes the later check of
        // isEnabled prove that the failure enabled it again.
        QTRY_VERIFY(!next->isEnabled());
        if (reset) {
            QVERIFY(held.wait(20000));
            m_fixture->client().resetNetworkAccessManager();
            // Refused rather than carried out: whether a service still acts on a call whose connection is gone
            // is a race, and the retry below must be the only share.
            QVERIFY(service.release(held.first().first().toInt(), DevReply(503, "later")));
        }
        QLabel* error = child<QLabel>(d(), "lblError");
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisibleTo(d()), 20000);
        QCOMPARE(error->text(), QStringLiteral("Error when trying to share, please try again..."));
        QVERIFY(child<QLabel>(d(), "lblUpload")->text().isEmpty());
        QCOMPARE(page(d()), int(ShareDialog::SharePage));
        QVERIFY(next->isEnabled());
        QVERIFY(shares().isEmpty());

        next->click();
        QTRY_COMPARE_WITH_TIMEOUT(page(d()), int(ShareDialog::GetLinkPage), 20000);
        QVERIFY(!d()->getCurrentShare()->getWebShareId().isEmpty());
        QVERIFY(child<QPushButton>(d(), "btnCopyLink")->isEnabled());
    }

    // The run ends without the item: the window says so and Close ends it.
    void dropEndingWithoutTheItemIsReported()
    {
        const QString path = m_fixture->home("outside/gone.txt");
        ShareFixture::writeFile(path, 10);
        m_dialog.reset(m_fixture->newDialog());
        d()->shareLocalPath(path);
        // shareLocalPath still found the file, and no event has been handled since, so the loss
        // only shows once the upload is due.
        QFile::remove(path); // gone before the upload starts
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(d(), "lblUpload")->text(),
            QStringLiteral("Error when trying to share, please try again..."), 20000);
        // takeLog empties the log, so the line can be looked for only once.
        QVERIFY(testsupport::takeLog().contains(QStringLiteral("onDropModelComplete: Failed!")));
        QVERIFY(!child<QPushButton>(d(), "btnCopyLink")->isEnabled());
        QSignalSpy rejected(d(), &QDialog::rejected);
        child<QPushButton>(d(), "btnCancel")->click();
        QCOMPARE(rejected.count(), 1);
        QVERIFY(shares().isEmpty());

        // The same window then shows a share that exists already: its link can be copied at once.
        SyncFolder* folder = m_fixture->addSyncFolder(m_fixture->home("Shared"), "Shared");
        // Placed straight into the service's model and tied to the sync folder's cloud folder by
        // its id. The dialog is the one that has just failed, so its error text and its disabled
        // copy button must be gone afterwards.
        DevModel::WebShare existing;
        existing.ownerId = m_fixture->service().userId();
        existing.name = QStringLiteral("Shared");
        existing.folderId = m_fixture->cloudFolder(QStringLiteral("quilm://Documents/Shared"));
        m_fixture->model().addWebShare(existing);
        d()->shareLocalPath(folder->getPath());
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        QVERIFY(child<QPushButton>(d(), "btnCopyLink")->isEnabled());
        QVERIFY(child<QLabel>(d(), "lblUpload")->text().isEmpty());
    }

private:
    // Asks the service's model again at each call, so it shows what the service really has, not
    // what the dialog believes, and can be polled.
    QList<DevModel::WebShare> shares() { return m_fixture->model().webShares(m_fixture->service().userId()); }
    ShareDialog* d() { return m_dialog.get(); }

    // Declared before the dialog and so destroyed after it, the order cleanup keeps as well.
    std::unique_ptr<ShareFixture> m_fixture;
    std::unique_ptr<ShareDialog> m_dialog;
};

QTEST_MAIN(TestShareUpload)
#include "tst_shareupload.moc"
