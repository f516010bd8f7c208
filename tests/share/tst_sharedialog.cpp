/*
 * Runs the share window against a ShareFixture, from choosing a path to the finished link or
 * invitation. A test usually prepares sync folders and web shares first, then opens a window,
 * calls shareLocalPath() or shareSyncFolder(), and waits for the page the window should reach:
 * LoadingPage, then SharePage for a new share or GetLinkPage for one that exists or was just made.
 * Results are checked in the widgets and in the service's model, so that what the window claims is
 * compared with what was stored. Held requests and queued prompt answers let the tests decide the
 * order of events.
 */
#include "core/cloudprofile.h"
#include "store/snapshot.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"
#include "tests/common/sharefixture.h"
#include "tests/common/testsupport.h"
#include "tests/common/widgetshots.h"
#include "ui/share/cloudwebshare.h"
#include "ui/share/sharedialog.h"
#include "ui/views/appheader.h"
#include "ui/views/clickablespacelineedit.h"
#include "ui/views/progressspinner.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Looks up a widget by type and object name and ends the run if there is none, so callers need no
// null check. It takes the window as an argument because one test has two open at once.
template <typename T> T* child(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// The stack's index is an int, which is why callers cast ShareDialog's page values before
// comparing.
int page(QWidget* dialog) { return child<QStackedWidget>(dialog, "stackedWidget")->currentIndex(); }

// The header's line of information text.
QLabel* headerLine(QWidget* dialog, const QString& text)
{
    // Compares the whole text, so a label that merely contains it does not count. The window must
    // have an AppHeader; a text that is not found gives null.
    for (QLabel* label : dialog->findChild<AppHeader*>()->findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// Reads the web shares of the fixture's user from the service's model, not from the window, so a
// share shows up here once it is really stored.
QList<DevModel::WebShare> shares(ShareFixture& f) { return f.model().webShares(f.service().userId()); }

// Builds a web share but does not store it; addWebShare() does that. The owner comes from the
// cloud profile, so the fixture must have been started before. Without a document id the share
// stands for the folder.
DevModel::WebShare share(const QString& name, const QString& folderId, const QString& documentId = QString())
{
    DevModel::WebShare w;
    w.ownerId = CloudProfile::getInstance()->getProperty(CloudProfile::userid);
    w.name = name;
    w.folderId = folderId;
    w.documentId = documentId;
    return w;
}

}

// Each test gets its own fixture and window, so shares, folders and prompt answers do not carry
// over from one test or data row to the next.
class TestShareDialog : public QObject {
    Q_OBJECT

private slots:
    // Messages are collected and not printed, so that cleanup() can show them for a failed test
    // and a test can search them for a password.
    void initTestCase() { qInstallMessageHandler(testsupport::collectMessages); }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void init()
    {
        m_fixture = std::make_unique<ShareFixture>();
        QVERIFY(m_fixture->start());
        // Drops what starting the fixture logged; later readings then hold the lines of the test
        // itself.
        testsupport::takeLog();
    }
    void cleanup()
    {
        // takeLog() also empties the log, so the lines of this test are printed once and do not
        // turn up under the next.
        if (QTest::currentTestFailed())
            fprintf(stderr, "%s\n", qPrintable(testsupport::takeLog().join(QLatin1Char('\n'))));
        // The window goes before the fixture that created it and whose service it talks to.
        m_dialog.reset();
        m_fixture.reset();
    }

    void newWindowShowsTheLoadingPage()
    {
        m_dialog.reset(m_fixture->newDialog());
        QCOMPARE(page(d()), int(ShareDialog::LoadingPage));
        QVERIFY(d()->isVisible());
        QVERIFY(d()->findChild<ProgressSpinner*>()->isAnimated());
        QVERIFY(child<QPushButton>(d(), "btnNext")->isHidden());
        QVERIFY(child<QWidget>(d(), "bottomWidget")->isHidden());
        // Read as a property, so the test needs to know no more of the tab widget than that it is
        // a QWidget.
        QCOMPARE(child<QWidget>(d(), "tabWidget")->property("currentIndex").toInt(), 0);
        QCOMPARE(d()->getCurrentShare()->getAccess(), QStringLiteral("read"));
        QCoreApplication::processEvents(); // the layouts the last changes asked for
        QVERIFY(widgetshots::save(d(), QStringLiteral("share-loading-page")));
    }

    void sharePasswordsAreHidden()
    {
        m_dialog.reset(m_fixture->newDialog());
        for (const char* name : { "inpWsPlusPass", "inpColPass", "inpOptionsPass" })
            QCOMPARE(child<QLineEdit>(d(), name)->echoMode(), QLineEdit::Password);
    }

    // An existing share of the folder is shown at once, under its own name as plain text; nothing is created.
    void existingShareIsShown()
    {
        SyncFolder* folder = m_fixture->addSyncFolder(m_fixture->home("Photos"), "Photos");
        const QString folderId = folder->getSnapshot()->getFolderId();
        // A share of another folder comes first, so the window passes only if it picks the share
        // by folder and not simply the first in the list.
        m_fixture->model().addWebShare(share("Other", m_fixture->service().rootId(QStringLiteral("quilm"))));
        m_fixture->model().addWebShare(share("<b>x</b>", folderId));
        m_dialog.reset(m_fixture->newDialog());
        d()->shareLocalPath(folder->getPath());
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        QLabel* line = headerLine(d(), QStringLiteral("Share '<b>x</b>' with your friends"));
        QVERIFY(line);
        QCOMPARE(line->textFormat(), Qt::PlainText);
        QCOMPARE(d()->getCurrentShare()->getSharingUserName(), ServiceFixture::userName);
        // On this page the same two buttons change their meaning: Next sends invitations, and
        // Cancel just closes.
        QCOMPARE(child<QPushButton>(d(), "btnNext")->text(), QStringLiteral("Send"));
        QCOMPARE(child<QPushButton>(d(), "btnCancel")->text(), QStringLiteral("Close"));
        // Two looks at the same rule: no creation was requested, and the model still holds just
        // the two shares added above.
        QVERIFY(m_fixture->service().answered(DevMatch::rest("POST", "/v1/users/*/webshares/")).isEmpty());
        QCOMPARE(shares(*m_fixture).size(), 2);
    }

    void nameIsMadeUnique_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        // Names that differ only in case count as equal, so photos collides with Photos. The new
        // name keeps the case of the folder.
        QTest::newRow("other case") << QStringList { "Photos" } << "photos"
                                    << "photos_1";
        // The suffix is added to the name just tried and is not counted up: Photos is taken,
        // Photos_1 is taken, so Photos_1_1 is used, not Photos_2.
        QTest::newRow("twice") << QStringList { "Photos", "Photos_1" } << "Photos"
                               << "Photos_1_1";
        QTest::newRow("free") << QStringList { "Pictures" } << "Photos"
                              << "Photos";
    }

    void nameIsMadeUnique()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, folder);
        // The existing shares belong to a different cloud folder. Were they on the shared folder,
        // the window would show one of them and never create a name.
        const QString elsewhere = m_fixture->cloudFolder(QStringLiteral("quilm://Documents"));
        for (const QString& name : existing)
            m_fixture->model().addWebShare(share(name, elsewhere));
        SyncFolder* synced = m_fixture->addSyncFolder(m_fixture->home(folder), folder);
        m_dialog.reset(m_fixture->newDialog());
        d()->shareLocalPath(synced->getPath());
        QTRY_COMPARE(page(d()), int(ShareDialog::SharePage));
        child<QPushButton>(d(), "btnNext")->click();
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        // The new share is appended after the prepared ones, so last() is the one this click made.
        QTEST(shares(*m_fixture).last().name, "expected");
        QCOMPARE(m_fixture->service().answered(DevMatch::rest("POST", "/v1/users/*/webshares/")).size(), 1);
        QTEST(d()->getCurrentShare()->getWebShareName(), "expected");
        QVERIFY(!d()->getCurrentShare()->getWebShareId().isEmpty());
        // A folder that lies in a sync folder needs no new one.
        QCOMPARE(m_fixture->user()->getFolders().size(), 1);
    }

    // A file in a sync folder is shared at once, under its name without the last extension.
    void fileIsSharedAtOnce_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        // Only the part after the last dot is dropped; a name without a dot is kept whole.
        QTest::newRow("two dots") << "report.final.pdf"
                                  << "report.final";
        QTest::newRow("no dot") << "README"
                                << "README";
    }

    void fileIsSharedAtOnce()
    {
        QFETCH(QString, file);
        // The file is handed to the fixture together with the sync folder, unlike the New folder
        // in a later test, which is only made on disk.
        SyncFolder* folder = m_fixture->addSyncFolder(m_fixture->home("Work"), "Work", { file });
        m_dialog.reset(m_fixture->newDialog());
        d()->shareLocalPath(folder->getPath() + QLatin1Char('/') + file);
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        // The page alone does not prove that the creation went through, so the stored share is
        // waited for, and below also the id in the window.
        QTRY_COMPARE(shares(*m_fixture).size(), 1);
        const DevModel::WebShare made = shares(*m_fixture).first();
        QTEST(made.name, "name");
        QCOMPARE(made.access, QStringLiteral("read"));
        QCOMPARE(made.visibility, QStringLiteral("private"));
        // A document id marks the share as one of a single file and not of its folder.
        QVERIFY(!made.documentId.isEmpty());
        QTRY_VERIFY(!d()->getCurrentShare()->getWebShareId().isEmpty());
        QVERIFY(child<QPushButton>(d(), "btnNext")->isEnabled());
    }

    void copiedLinkOpens_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("password");
        QTest::newRow("read") << "read" << QString();
        QTest::newRow("collaboration, with a password") << "update"
                                                        << "s3cret";
    }

    // The copied link opens a page with the share's name and what it holds, each file there by its own link; a
    // share with a password asks for it first.
    void copiedLinkOpens()
    {
        QFETCH(QString, access);
        QFETCH(QString, password);
        SyncFolder* folder = m_fixture->addSyncFolder(m_fixture->home("My Files"), "My Files");
        const QString folderId = folder->getSnapshot()->getFolderId();
        // Quotes, angle brackets and the ampersand below have a meaning in HTML, so the page is
        // right only if it escapes both names.
        m_fixture->model().addDocument(folderId, QStringLiteral("say \"hi\" <now>.txt"), "hello");
        m_fixture->model().createFolder(folderId, QStringLiteral("Sub & more"));
        DevModel::WebShare made = share("My Files", folderId);
        made.access = access;
        made.password = password;
        m_fixture->model().addWebShare(made);
        m_dialog.reset(m_fixture->newDialog());
        d()->shareLocalPath(folder->getPath());
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        child<QPushButton>(d(), "btnCopyLink")->click();
        const QUrl link(QApplication::clipboard()->text());

        QNetworkAccessManager web;
        // Fetches a url and waits for the end of the reply. A timeout gives an empty array and
        // leaves the status as it was.
        const auto get = [&](const QUrl& url, const QString& given, int* status) {
            QNetworkRequest request(url);
            // A null password sends no Authorization header at all. Otherwise it is Basic
            // authentication with an empty user name: for s3cret the encoded text is ":s3cret".
            if (!given.isNull())
                request.setRawHeader("Authorization", "Basic " + (":" + given.toUtf8()).toBase64());
            std::unique_ptr<QNetworkReply> reply(web.get(request));
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            // A reply that has already finished would not signal again, so waiting for it would
            // run into the timeout.
            if (!reply->isFinished() && !finished.wait(20000))
                return QByteArray();
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            return reply->readAll();
        };
        int status = 0;
        // Neither no password nor a wrong one may open the page.
        if (!password.isEmpty()) {
            get(link, QString(), &status);
            QCOMPARE(status, 401);
            get(link, QStringLiteral("wrong"), &status);
            QCOMPARE(status, 401);
        }
        // This local hides the page() helper for the rest of the function. An empty password is
        // turned into a null one so that an open share is read without a header.
        const QString page = QString::fromUtf8(get(link, password.isEmpty() ? QString() : password, &status));
        QCOMPARE(status, 200);
        QVERIFY2(page.contains(QStringLiteral("<h1>My Files</h1>")), qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral(">say &quot;hi&quot; &lt;now&gt;.txt</a>")), qPrintable(page));
        QVERIFY2(page.contains(QStringLiteral(">Sub &amp; more/</a>")), qPrintable(page));
        // Captures the target of the link whose text starts with "say ", which is the file added
        // above and not the subfolder.
        static const QRegularExpression fileLink(QStringLiteral("href=\"([^\"]*)\">say "));
        const QRegularExpressionMatch m = fileLink.match(page);
        QVERIFY(m.hasMatch());
        // The target may be relative, so it is resolved against the link of the page. The file
        // asks for the same password as the page.
        QCOMPARE(get(link.resolved(QUrl(m.captured(1))), password.isEmpty() ? QString() : password, &status),
            QByteArray("hello"));
        QCOMPARE(status, 200);
    }

    // The link starts at the web site, names the user and the share, and writes only blanks encoded.
    void copyLinkPutsTheLinkOnTheClipboard()
    {
        m_fixture->user()->setUsername(QStringLiteral("anna"));
        SyncFolder* folder = m_fixture->addSyncFolder(m_fixture->home("My Files"), "My Files");
        // The share is named differently from its folder, so the link can be seen to use the
        // share's name.
        m_fixture->model().addWebShare(share("My Files&+", folder->getSnapshot()->getFolderId()));
        m_dialog.reset(m_fixture->newDialog());
        // Shortens the time until the button text returns to 300 ms, so that the waits below can
        // stay short.
        d()->setCopyLinkResetInterval(300);
        d()->shareLocalPath(folder->getPath());
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        auto* copy = child<QPushButton>(d(), "btnCopyLink");
        QVERIFY(copy->isVisible());
        copy->click();
        // The blank becomes %20 while & and + stay as they are. The user name is the one set
        // above.
        QCOMPARE(QApplication::clipboard()->text(),
            m_fixture->service().service().webUrl().toString() + QStringLiteral("anna/My%20Files&+"));
        QCOMPARE(copy->text(), QStringLiteral("Copied!"));
        // Each click starts its own timer; the text comes back after the first ends and stays back.
        QTest::qWait(150);
        copy->click();
        copy->click();
        QTRY_COMPARE(copy->text(), QStringLiteral("Copy link"));
        // The two later clicks come about 150 ms after the first, so their timers end near 450 ms.
        // Another 400 ms goes past that, and neither may change the text again.
        QTest::qWait(400);
        QCOMPARE(copy->text(), QStringLiteral("Copy link"));
    }

    // Each row picks a kind of share, says whether the options panel is opened and what is typed,
    // and gives the expected state of Next. Rows where Next stays disabled leave access and
    // visibility empty, since the test ends before it compares them.
    void kindRules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("options");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("untickPrivate");
        QTest::addColumn<bool>("nextEnabled");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("visibility");

        QTest::newRow("read") << "btnWebshare" << false << "" << false << true << "read"
                              << "private";
        // Only the plain read share can be made public, and only by unticking the box in the
        // options panel.
        QTest::newRow("read, options, private unticked") << "btnWebshare" << true << "pw" << true << true << "read"
                                                         << "public";
        QTest::newRow("read, options, private ticked") << "btnWebshare" << true << "" << false << true << "read"
                                                       << "private";
        QTest::newRow("plus without password") << "btnWebsharePlus" << false << "" << false << false << ""
                                               << "";
        QTest::newRow("plus") << "btnWebsharePlus" << false << "s" << false << true << "create"
                              << "private";
        // The click on the box is made here too, but this kind keeps it ticked, so the share stays
        // private.
        QTest::newRow("plus, options, private cannot be unticked")
            << "btnWebsharePlus" << true << "s" << true << true << "create"
            << "private";
        QTest::newRow("collaboration without password") << "btnCollaboration" << false << "" << false << false << ""
                                                        << "";
        QTest::newRow("collaboration") << "btnCollaboration" << false << "t" << false << true << "update"
                                       << "private";
    }

    void kindRules()
    {
        QFETCH(QString, kind);
        QFETCH(bool, options);
        QFETCH(QString, password);
        QFETCH(bool, untickPrivate);
        QFETCH(bool, nextEnabled);
        SyncFolder* folder = m_fixture->addSyncFolder(m_fixture->home("Trip"), "Trip");
        m_dialog.reset(m_fixture->newDialog());
        d()->shareLocalPath(folder->getPath());
        QTRY_COMPARE(page(d()), int(ShareDialog::SharePage));
        QCOMPARE(headerLine(d(), QStringLiteral("Share the folder 'Trip' as")) != nullptr, true);
        child<QToolButton>(d(), qPrintable(kind))->click();
        if (options)
            child<QPushButton>(d(), "btnOptions")->click();
        // Once the options panel is open its own field counts, whatever the kind. The read row
        // without options lands on inpColPass but types nothing, so it never uses that field.
        const char* field = options                    ? "inpOptionsPass"
            : kind == QLatin1String("btnWebsharePlus") ? "inpWsPlusPass"
                                                       : "inpColPass";
        // Real key presses are used and not setText(), so the window sees the password arrive as a
        // user would type it, one character after the other.
        if (!password.isEmpty())
            QTest::keyClicks(child<QLineEdit>(d(), field), password);
        auto* privateBox = child<QCheckBox>(d(), "chkPrivate");
        // The click lands near the left edge, on the tick mark, as the box may be wider than its
        // text. A disabled box ignores it, which the row for the plus kind relies on.
        if (untickPrivate)
            QTest::mouseClick(privateBox, Qt::LeftButton, {}, QPoint(5, privateBox->height() / 2));
        if (options && untickPrivate && kind == QLatin1String("btnWebshare")) {
            QCoreApplication::processEvents(); // the layouts the last changes asked for
            QVERIFY(widgetshots::save(d(), QStringLiteral("share-page-options")));
        }
        auto* next = child<QPushButton>(d(), "btnNext");
        QCOMPARE(next->isEnabled(), nextEnabled);
        // The label's colour follows the same rule as Next: red as long as a required password is
        // missing, black otherwise.
        QCOMPARE(child<QLabel>(d(), "lblOptionsPass")->styleSheet(),
            nextEnabled ? QStringLiteral("color:#000;") : QStringLiteral("color:red;"));
        if (!nextEnabled) {
            // One character is enough.
            QTest::keyClicks(child<QLineEdit>(d(), field), QStringLiteral("a"));
            QVERIFY(next->isEnabled());
            // The password rule is covered at this point; such a row creates no share, so there is
            // nothing more to compare.
            return;
        }
        next->click();
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        QCOMPARE(shares(*m_fixture).size(), 1);
        const DevModel::WebShare made = shares(*m_fixture).first();
        QTEST(made.access, "access");
        QTEST(made.visibility, "visibility");
        // The service must hold the password as typed, or an empty one for a share that was made
        // without it.
        QCOMPARE(made.password, password);
        QCOMPARE(made.folderId, folder->getSnapshot()->getFolderId());
    }

    // The options panel takes over the password typed for the kind.
    void optionsTakeTheTypedPassword()
    {
        SyncFolder* folder = m_fixture->addSyncFolder(m_fixture->home("Trip"), "Trip");
        m_dialog.reset(m_fixture->newDialog());
        d()->shareLocalPath(folder->getPath());
        QTRY_COMPARE(page(d()), int(ShareDialog::SharePage));
        child<QToolButton>(d(), "btnWebsharePlus")->click();
        QTest::keyClicks(child<QLineEdit>(d(), "inpWsPlusPass"), QStringLiteral("secret-42"));
        child<QPushButton>(d(), "btnOptions")->click();
        // The text is carried over when the panel opens. Without that the password would seem
        // lost, since its first field is hidden from then on.
        QCOMPARE(child<QLineEdit>(d(), "inpOptionsPass")->text(), QStringLiteral("secret-42"));
        QVERIFY(child<QLineEdit>(d(), "inpWsPlusPass")->isHidden());
        QVERIFY(child<QGroupBox>(d(), "grpOptions")->isVisible());
        QVERIFY(child<QPushButton>(d(), "btnOptions")->isHidden());
        // For this kind the private box is shown but cannot be changed.
        QVERIFY(!child<QCheckBox>(d(), "chkPrivate")->isEnabled());
        QVERIFY(child<QPushButton>(d(), "btnNext")->isEnabled());
        child<QPushButton>(d(), "btnNext")->click();
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        // Checks that the panel's copy of the password is the one that gets sent, not just
        // displayed.
        QCOMPARE(shares(*m_fixture).first().password, QStringLiteral("secret-42"));
        // The log holds the lines since init() emptied it, so this covers typing, opening the
        // options and creating the share: the password must appear in none of them.
        for (const QString& line : testsupport::takeLog())
            QVERIFY2(!line.contains(QStringLiteral("secret-42")), qPrintable(line));
    }

    void folderInAnotherSyncFolder_data()
    {
        // 0 makes the sync folder a followed one and 1 inactivates it. 2 changes nothing, so what
        // remains is a folder that is not in the cloud yet.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("followed") << 0
                                  << "Cannot share a folder that is currently synced in '<i>Ann's</i>'' that you are "
                                     "following.";
        QTest::newRow("inactivated") << 1
                                     << "The folder that you want to share is located in an inactivated sync folder. "
                                        "Please activate or remove the sync folder named '<i>Ann's</i>'' in Vellumo "
                                        "Sync and then try sharing again.";
        QTest::newRow("not uploaded yet")
            << 2
            << "The folder that you want to share is located in another sync folder but has not been uploaded to the "
               "cloud. If the folder is on scheduled upload you will need to sync the folder '<i>Ann's</i>'' before "
               "sharing.";
    }

    void folderInAnotherSyncFolder()
    {
        QFETCH(int, state);
        SyncFolder* folder = m_fixture->addSyncFolder(m_fixture->home("Ann"), "Ann");
        // The name holds markup and an apostrophe. The message must show both as they are, which
        // the plain text format checked below makes sure of.
        SyncFolderManager::setName(folder, QStringLiteral("<i>Ann's</i>"));
        if (state == 0)
            SyncFolderManager::setFolderType(folder, SyncFolder::FavoriteFolder);
        else if (state == 1)
            SyncFolderManager::setInactivated(folder, true);
        // Made on disk after the sync folder was set up, so it lies inside it without a cloud
        // folder of its own.
        QDir().mkpath(folder->getPath() + QStringLiteral("/New"));
        // A sibling whose name only starts like the sync folder's is not inside it.
        QDir().mkpath(m_fixture->home("Annex"));
        m_dialog.reset(m_fixture->newDialog());
        d()->shareLocalPath(folder->getPath() + QStringLiteral("/New"));
        QTRY_COMPARE(page(d()), int(ShareDialog::SharePage));
        // The answer is queued before the click, because the question comes up as a result of it
        // and needs a reply ready.
        m_fixture->prompt.answer(Prompt::Answer::pressed(QMessageBox::Ok));
        child<QPushButton>(d(), "btnNext")->click();
        QTRY_COMPARE(m_fixture->prompt.questions().size(), 1);
        const Prompt::Question question = m_fixture->prompt.questions().first();
        QCOMPARE(question.title, QStringLiteral("Folder is synced in another sync folder"));
        QTEST(question.text, "text");
        QCOMPARE(question.textFormat, Qt::PlainText);
        // The refusal leaves the window where it was with Next usable, so the user can put things
        // right and try again. Nothing has been created.
        QCOMPARE(page(d()), int(ShareDialog::SharePage));
        QVERIFY(child<QPushButton>(d(), "btnNext")->isEnabled());
        QVERIFY(shares(*m_fixture).isEmpty());
    }

    // A reply that arrives after Cancel or a reset is dropped: the window does not move on.
    void lateCreationReplyChangesNothing_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancel") << true;
        QTest::newRow("reset") << false;
    }

    void lateCreationReplyChangesNothing()
    {
        QFETCH(bool, cancel);
        SyncFolder* folder = m_fixture->addSyncFolder(m_fixture->home("Slow"), "Slow");
        SyncFolder* other = m_fixture->addSyncFolder(m_fixture->home("Other"), "Other");
        m_dialog.reset(m_fixture->newDialog());
        d()->shareLocalPath(folder->getPath());
        QTRY_COMPARE(page(d()), int(ShareDialog::SharePage));
        DevService& service = m_fixture->service().service();
        // The spy is set up before the click so that the held request cannot slip by unnoticed.
        QSignalSpy held(&service, &DevService::requestHeld);
        // The service keeps the creation request without answering until releaseAll(), which opens
        // a gap to cancel or reset in.
        service.inject(DevMatch::rest("POST", "/v1/users/*/webshares/"), DevFault::held());
        child<QPushButton>(d(), "btnNext")->click();
        // The request must have reached the service first. Cancelling earlier would test a request
        // that was never sent, not a late reply.
        QVERIFY(held.wait(5000));
        QCOMPARE(page(d()), int(ShareDialog::SharePage));
        QSignalSpy rejected(d(), &QDialog::rejected);
        if (cancel) {
            child<QPushButton>(d(), "btnCancel")->click();
            QCOMPARE(rejected.count(), 1);
        } else {
            // Sharing another path in the same window starts it afresh while the first creation is
            // still open.
            d()->shareLocalPath(other->getPath());
        }
        // Set up before the release, since the answer may go out during that call.
        QSignalSpy answered(&service, &DevService::requestAnswered);
        service.releaseAll();
        QVERIFY(answered.wait(5000));
        QTest::qWait(200); // the client dispatches the reply it no longer waits for
        // An id here would mean the late reply was taken over, after a reset even into the share
        // of the wrong folder.
        QVERIFY(d()->getCurrentShare()->getWebShareId().isEmpty());
        if (!cancel) {
            QTRY_COMPARE(page(d()), int(ShareDialog::SharePage));
            // The window goes on with the second folder and is not pulled back to the first or on
            // to its link.
            QCOMPARE(headerLine(d(), QStringLiteral("Share the folder 'Other' as")) != nullptr, true);
        } else {
            QVERIFY(page(d()) != ShareDialog::GetLinkPage);
        }
    }

    // Two windows on one client: each takes only the answer to its own creation, whichever comes first.
    void eachWindowTakesOnlyItsOwnCreation()
    {
        SyncFolder* one = m_fixture->addSyncFolder(m_fixture->home("One"), "One");
        SyncFolder* two = m_fixture->addSyncFolder(m_fixture->home("Two"), "Two");
        m_dialog.reset(m_fixture->newDialog());
        std::unique_ptr<ShareDialog> second(m_fixture->newDialog());
        d()->shareLocalPath(one->getPath());
        second->shareLocalPath(two->getPath());
        QTRY_COMPARE(page(d()), int(ShareDialog::SharePage));
        QTRY_COMPARE(page(second.get()), int(ShareDialog::SharePage));
        DevService& service = m_fixture->service().service();
        QSignalSpy held(&service, &DevService::requestHeld);
        // Two requests are held this time, one for each window.
        service.inject(DevMatch::rest("POST", "/v1/users/*/webshares/"), DevFault::held(), 2);
        // The second window goes first and its request is waited for, so that held.at(0) surely
        // belongs to it and held.at(1) to the first window.
        child<QPushButton>(second.get(), "btnNext")->click();
        QVERIFY(held.wait(20000));
        child<QPushButton>(d(), "btnNext")->click();
        QTRY_COMPARE_WITH_TIMEOUT(held.count(), 2, 20000);

        // Answers come in the reverse order of the requests. A window that took the first answer
        // to arrive, instead of its own, would show the wrong share.
        QVERIFY(service.release(held.at(1).first().toInt()));
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        QCOMPARE(d()->getCurrentShare()->getWebShareName(), QStringLiteral("One"));
        // The other window must not react to an answer that passed through the client they share.
        QCOMPARE(page(second.get()), int(ShareDialog::SharePage));
        QVERIFY(second->getCurrentShare()->getWebShareId().isEmpty());

        QVERIFY(service.release(held.at(0).first().toInt()));
        QTRY_COMPARE(page(second.get()), int(ShareDialog::GetLinkPage));
        QCOMPARE(second->getCurrentShare()->getWebShareName(), QStringLiteral("Two"));
        // The later answer must not overwrite the first window's share either.
        QCOMPARE(d()->getCurrentShare()->getWebShareName(), QStringLiteral("One"));
    }

    // A window opened from a tile has no folder model: it shares the sync folder's own cloud folder.
    void syncFolderFromATile()
    {
        SyncFolder* folder = m_fixture->addSyncFolder(m_fixture->home("Trip"), "Trip");
        m_dialog.reset(m_fixture->newDialog(false));
        // A null folder leaves the window on its loading page.
        d()->shareSyncFolder(nullptr);
        QCOMPARE(page(d()), int(ShareDialog::LoadingPage));
        // Made by hand and not added through the fixture, so the test has to delete it itself.
        auto* unlisted = new SyncFolder(m_fixture->home("Nowhere"), QStringLiteral("quilm://Nowhere"));
        d()->shareSyncFolder(unlisted); // no cloud folder id: it stays loading
        // A page change could come late, so the test gives it time before it checks that there was
        // none.
        QTest::qWait(200);
        QCOMPARE(page(d()), int(ShareDialog::LoadingPage));
        delete unlisted;
        // The two calls without a result must not block the window for a real folder.
        d()->shareSyncFolder(folder);
        QTRY_COMPARE(page(d()), int(ShareDialog::SharePage));
        child<QPushButton>(d(), "btnNext")->click();
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        QCOMPARE(shares(*m_fixture).size(), 1);
        QCOMPARE(shares(*m_fixture).first().name, QStringLiteral("Trip"));
        QCOMPARE(shares(*m_fixture).first().folderId, folder->getSnapshot()->getFolderId());
        // The sync folder is shared as it is; no second one is set up for it.
        QCOMPARE(m_fixture->user()->getFolders().size(), 1);
    }

    // A path that is gone is asked for again; a link is never shared.
    void pathGoneOrALink_data()
    {
        // An empty choice means the chooser is cancelled. Start names a path that is never
        // created, or a link that exists but points to a proper folder.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("rejected");
        QTest::newRow("gone, chooser cancelled") << "gone"
                                                 << "" << true;
        QTest::newRow("gone, folder chosen") << "gone"
                                             << "Chosen" << false;
        QTest::newRow("link") << "link"
                              << "" << true;
    }

    void pathGoneOrALink()
    {
        QFETCH(QString, start);
        QFETCH(QString, chosen);
        QFETCH(bool, rejected);
        QDir().mkpath(m_fixture->home("Chosen"));
        // The target is a real folder, so the path is turned down for being a link and not because
        // it leads nowhere.
        QFile::link(m_fixture->home("Chosen"), m_fixture->home("link"));
        m_fixture->prompt.answer(
            chosen.isEmpty() ? Prompt::Answer::cancelled() : Prompt::Answer::chosen({ m_fixture->home(chosen) }));
        m_dialog.reset(m_fixture->newDialog());
        QSignalSpy rejects(d(), &QDialog::rejected);
        d()->shareLocalPath(m_fixture->home(start));
        // A missing path leads to exactly one question. The link is refused without asking, so the
        // answer queued for it stays unused.
        QCOMPARE(m_fixture->prompt.questions().size(), start == QLatin1String("gone") ? 1 : 0);
        if (!m_fixture->prompt.questions().isEmpty()) {
            QCOMPARE(m_fixture->prompt.questions().first().title, QStringLiteral("Choose folder"));
            QCOMPARE(m_fixture->prompt.questions().first().kind, Prompt::Folder);
        }
        QCOMPARE(rejects.count(), rejected ? 1 : 0);
        if (!rejected) {
            // The chosen folder takes the place of the missing path, and the window goes on as if
            // it had been given first.
            QTRY_COMPARE(page(d()), int(ShareDialog::SharePage));
            QVERIFY(headerLine(d(), QStringLiteral("Share the folder 'Chosen' as")));
        }
    }

    // A second share in the same window starts again but keeps the recipients typed for the first.
    void secondShareKeepsTheRecipients()
    {
        SyncFolder* first = m_fixture->addSyncFolder(m_fixture->home("One"), "One");
        SyncFolder* second = m_fixture->addSyncFolder(m_fixture->home("Two"), "Two");
        // Both folders already have a share, so the window goes straight to the link page each
        // time and nothing has to be created in between.
        m_fixture->model().addWebShare(share("One", first->getSnapshot()->getFolderId()));
        const QString secondId = m_fixture->model().addWebShare(share("Two", second->getSnapshot()->getFolderId()));
        m_dialog.reset(m_fixture->newDialog());
        d()->shareLocalPath(first->getPath());
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        auto* input = d()->findChild<ClickableSpaceLineEdit*>();
        input->setText(QStringLiteral("bob"));
        QTest::keyClick(input, Qt::Key_Return);
        // The field empties once the typed name has been taken as a recipient, which may need a
        // moment.
        QTRY_COMPARE(input->text(), QString());
        d()->shareLocalPath(second->getPath());
        QTRY_COMPARE(page(d()), int(ShareDialog::GetLinkPage));
        QVERIFY(headerLine(d(), QStringLiteral("Share 'Two' with your friends")));
        // The same input widget is still there: the restart resets the window's contents but does
        // not build the recipient part anew.
        QCOMPARE(d()->findChild<ClickableSpaceLineEdit*>(), input);
        QSignalSpy accepted(d(), &QDialog::accepted);
        // On the link page this button sends the invitation, and the window closes as accepted
        // once that is done.
        child<QPushButton>(d(), "btnNext")->click();
        QTRY_COMPARE(accepted.count(), 1);
        const DevModel::Invitation sent = m_fixture->model().invitations().last();
        // The invitation names just the second share, although bob was entered while the first was
        // shown.
        QCOMPARE(sent.webShareIds, QStringList { secondId });
        QCOMPARE(sent.recipientUserIds, QStringList { m_fixture->bobId() });
    }

private:
    // Borrowed pointer to the window of the running test; m_dialog keeps the ownership. It is null
    // until the test has put a window there.
    ShareDialog* d() { return m_dialog.get(); }

    // Declared before the window, so that it is destroyed after it even if cleanup() did not run.
    std::unique_ptr<ShareFixture> m_fixture;
    std::unique_ptr<ShareDialog> m_dialog;
};

QTEST_MAIN(TestShareDialog)
#include "tst_sharedialog.moc"
