/*
 * Drives the share dialog on its link page and checks both what the window shows and what the
 * fixture's service received. Before each test, init builds a new fixture, registers a share for a
 * synced folder and opens the dialog on that folder. Recipients go in through addRecipient and
 * come back as tags, which the tests read through tags(). Searches and invitations finish
 * asynchronously, so the tests poll for a result before they take the next step. The collected log
 * is state that tests share, and it is emptied before each one starts.
 */
#include "core/cloudprofile.h"
#include "store/snapshot.h"
#include "sync/syncfolder.h"
#include "tests/common/sharefixture.h"
#include "tests/common/testsupport.h"
#include "tests/common/widgetshots.h"
#include "ui/share/sharedialog.h"
#include "ui/share/tagnamebutton.h"
#include "ui/share/tagnamewidget.h"
#include "ui/views/clickablespacelineedit.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

// Finds a descendant by object name and type. A wrong name and a wrong type both yield null, and
// qFatal then aborts the whole run, which is why callers use the result unchecked.
template <typename T> T* child(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Picks out the user searches, both to hold one back with inject() and to look up the answered
// ones.
const DevMatch queries = DevMatch::soap(QStringLiteral("queryUserDB"));
const DevMatch invites = DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/webshares/invite/*"));

}

// The invitation page of a folder that is shared already.
class TestShareInvites : public QObject {
    Q_OBJECT

private slots:
    // The handler stays in place for the whole run, so that tests can assert on log lines through
    // takeLog().
    void initTestCase() { qInstallMessageHandler(testsupport::collectMessages); }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void init()
    {
        m_fixture = std::make_unique<ShareFixture>();
        QVERIFY(m_fixture->start());
        SyncFolder* folder = m_fixture->addSyncFolder(m_fixture->home("Trip"), "Trip");
        DevModel::WebShare share;
        share.ownerId = m_fixture->service().userId();
        // The values are chosen for later checks: the "&" in the name must survive in the social
        // links, and the password must reach the invitation request but not the log.
        share.name = QStringLiteral("Trip & Co");
        share.password = QStringLiteral("hush");
        share.access = QStringLiteral("create");
        // Ties the share to the synced folder. This is what makes the dialog treat the folder as
        // shared already and go to the link page.
        share.folderId = folder->getSnapshot()->getFolderId();
        m_shareId = m_fixture->model().addWebShare(share);
        m_dialog.reset(m_fixture->newDialog());
        d()->shareLocalPath(folder->getPath());
        // The dialog gets to this page only after some time, so the index is polled. The tests
        // depend on starting from here.
        QTRY_COMPARE(child<QStackedWidget>(d(), "stackedWidget")->currentIndex(), int(ShareDialog::GetLinkPage));
        m_input = d()->findChild<ClickableSpaceLineEdit*>();
        QVERIFY(m_input);
        // Throws away what the setup logged, so a test that takes the log sees only its own lines.
        testsupport::takeLog();
    }
    void cleanup()
    {
        // Prints the lines a failed test has not taken itself; those it took are gone from the
        // log.
        if (QTest::currentTestFailed())
            fprintf(stderr, "%s\n", qPrintable(testsupport::takeLog().join(QLatin1Char('\n'))));
        // The dialog goes first, while the fixture it was created from still exists.
        m_dialog.reset();
        m_fixture.reset();
    }

    void recipientsGetTags_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("id"); // "bob" stands for bob's user id
        QTest::addColumn<bool>("green");
        // An address is lowered in case and serves as its own id. Although it looks like bob's, it
        // is not replaced by his user id.
        QTest::newRow("address in capitals") << "Bob@Example.COM"
                                             << "bob@example.com"
                                             << "bob@example.com" << true;
        // An address is green even if nobody is known by it, because an invitation can go to the
        // bare address.
        QTest::newRow("unknown address") << "zed@example.org"
                                         << "zed@example.org"
                                         << "zed@example.org" << true;
        QTest::newRow("user name") << "BOB"
                                   << "bob"
                                   << "bob" << true;
        // A name that is no address and matches no user gets a red tag, with the name itself as
        // its id.
        QTest::newRow("unknown name") << "nobody"
                                      << "nobody"
                                      << "nobody" << false;
        QTest::newRow("markup") << "<img src=x>"
                                << "<img src=x>"
                                << "<img src=x>" << false;
    }

    void recipientsGetTags()
    {
        QFETCH(QString, typed);
        QFETCH(QString, id);
        QFETCH(bool, green);
        addRecipient(typed);
        QTRY_COMPARE(tags().size(), 1);
        TagNameWidget* tag = tags().first();
        // QTEST compares with the "text" column of the current row, so that column needs no
        // QFETCH.
        QTEST(tag->getText(), "text");
        // The user id exists only once the fixture runs, so it can't be written in the table. The
        // row "BOB" has the id "bob", which is exchanged for bobId() here; other ids are compared
        // as they stand.
        QCOMPARE(tag->getId(), id == QLatin1String("bob") ? m_fixture->bobId() : id);
        QCOMPARE(tag->styleSheet().contains(QStringLiteral("#BCECC2")), green);
        // Plain text format makes the label show "<img src=x>" literally instead of interpreting
        // it as rich text.
        QCOMPARE(tag->findChild<QLabel*>()->textFormat(), Qt::PlainText);
        QCOMPARE(m_input->text(), QString());
    }

    // A red tag's name is never sent; with nobody left the service's own complaint is shown.
    void unknownNameIsRemovableAndSkipped()
    {
        addRecipient(QStringLiteral("nobody"));
        // The next name may be entered only after this tag is there, since input is ignored while
        // a search is running.
        QTRY_COMPARE(tags().size(), 1);
        addRecipient(QStringLiteral("ghost"));
        QTRY_COMPARE(tags().size(), 2);
        // The count is compared without waiting: a removed tag must be hidden or gone as soon as
        // the click returns.
        tags().first()->findChild<TagNameButton*>()->click();
        QCOMPARE(tags().size(), 1);
        QCOMPARE(tags().first()->getText(), QStringLiteral("ghost"));
        child<QPushButton>(d(), "btnNext")->click();
        auto* error = child<QLabel>(d(), "lblInviteError");
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(),
            QStringLiteral("Missing recipients for invite,you need to enter at least one valid email or username"));
        const QStringList log = testsupport::takeLog();
        // "nobody" is logged although its tag was removed before Send, so the line belongs to the
        // search and not to the sending.
        QVERIFY(log.contains(QStringLiteral("Cannot invite user: nobody")));
        QVERIFY(log.contains(QStringLiteral("Cannot invite user: ghost")));
        // After the refusal the window stays open and Send is usable again, so the user can
        // correct the recipients.
        QVERIFY(child<QPushButton>(d(), "btnNext")->isEnabled());
        QVERIFY(d()->isVisible());
    }

    // Found users go by id, addresses by address, with the share's password; the window then closes.
    void sendInvitesEveryone()
    {
        addRecipient(QStringLiteral("bob"));
        QTRY_COMPARE(tags().size(), 1);
        addRecipient(QStringLiteral("x@example.net"));
        QTRY_COMPARE(tags().size(), 2);
        addRecipient(QStringLiteral("nobody"));
        QTRY_COMPARE(tags().size(), 3);
        QCoreApplication::processEvents(); // the layouts the last changes asked for
        QVERIFY(widgetshots::save(d(), QStringLiteral("share-link-page-tags")));
        // The spy has to exist before the click, or an early signal would be missed.
        QSignalSpy accepted(d(), &QDialog::accepted);
        child<QPushButton>(d(), "btnNext")->click();
        // The window says so before it closes by itself.
        QTRY_COMPARE(child<QLabel>(d(), "lblUpload")->text(), QStringLiteral("Invitations sent."));
        QVERIFY(d()->isVisible());
        // With Send disabled, the same invitations can't go out a second time while the
        // confirmation is showing.
        QVERIFY(!child<QPushButton>(d(), "btnNext")->isEnabled());
        QVERIFY(widgetshots::save(d(), QStringLiteral("share-invitations-sent")));
        QTRY_COMPARE(accepted.count(), 1);
        const DevModel::Invitation sent = m_fixture->model().invitations().last();
        QCOMPARE(sent.recipientUserIds, QStringList { m_fixture->bobId() });
        QCOMPARE(sent.recipientEmails, QStringList { QStringLiteral("x@example.net") });
        QCOMPARE(sent.webShareIds, QStringList { m_shareId });
        // The test never edits the message, so the default text of the form is expected.
        QCOMPARE(sent.message, QStringLiteral("I'd like to share something with you."));
        const QByteArray body = m_fixture->service().answered(invites).last().request.body;
        QVERIFY(body.contains("password=\"hush\""));
        // Taking the log empties it, so one copy serves both the check for the skipped name and
        // the search for the password.
        const QStringList log = testsupport::takeLog();
        QVERIFY(log.contains(QStringLiteral("Cannot invite user: nobody")));
        for (const QString& line : log)
            QVERIFY2(!line.contains(QStringLiteral("hush")), qPrintable(line));
    }

    void addressEndsWith_data()
    {
        // The key travels through the table as an int and is cast back to Qt::Key when it is sent.
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("comma") << int(Qt::Key_Comma);
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("Tab") << int(Qt::Key_Tab);
    }

    // An address typed into the window, as a user types it, becomes a recipient with each key that ends it.
    void addressEndsWith()
    {
        QFETCH(int, key);
        d()->show();
        d()->activateWindow();
        // The keys below are sent to the window, and Qt passes them to the widget with the focus.
        // Without an active window and a focused input they would not arrive there.
        QVERIFY(QTest::qWaitForWindowActive(d()));
        m_input->setFocus();
        QTRY_VERIFY(m_input->hasFocus());
        for (const char c : QByteArray("x@example.net"))
            QTest::keyClick(d()->windowHandle(), c);
        // All thirteen characters must still be in the input, which shows that neither "@" nor "."
        // ends an address.
        QCOMPARE(m_input->text(), QStringLiteral("x@example.net"));
        QTest::keyClick(d()->windowHandle(), Qt::Key(key));
        QTRY_COMPARE(tags().size(), 1);
        QCOMPARE(tags().first()->getText(), QStringLiteral("x@example.net"));
        // The ending key is consumed too: no comma or blank may stay behind in the input.
        QCOMPARE(m_input->text(), QString());
    }

    // The complaint about missing recipients is read in full, and goes once someone can be invited.
    void missingRecipientsComplaint()
    {
        d()->show();
        auto* error = child<QLabel>(d(), "lblInviteError");
        child<QPushButton>(d(), "btnNext")->click();
        QTRY_VERIFY(error->isVisible());
        QCoreApplication::processEvents(); // the layouts the last changes asked for
        // An empty result means that nothing of the label is cut off; otherwise the returned text
        // becomes the failure message.
        QVERIFY2(widgetshots::cutOff(error).isEmpty(), qPrintable(widgetshots::cutOff(error)));
        QVERIFY(widgetshots::save(d(), QStringLiteral("share-missing-recipients")));
        addRecipient(QStringLiteral("nobody")); // a red tag: still nobody to invite
        QTRY_COMPARE(tags().size(), 1);
        // Checked only after the red tag has appeared, because before that the complaint would be
        // visible in any case.
        QVERIFY(error->isVisible());
        addRecipient(QStringLiteral("x@example.net"));
        QTRY_COMPARE(tags().size(), 2);
        QVERIFY(error->isHidden());
    }

    // One search at a time; Send while it runs waits for its end, by a result or by a failure.
    void sendWaitsForTheSearch_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("result") << false;
        QTest::newRow("failure") << true;
    }

    void sendWaitsForTheSearch()
    {
        QFETCH(bool, fails);
        DevService& service = m_fixture->service().service();
        QSignalSpy held(&service, &DevService::requestHeld);
        // Holds back the answer to the search until release() is called, so the test decides how
        // long the search lasts.
        service.inject(queries, DevFault::held());
        addRecipient(QStringLiteral("bob"));
        QVERIFY(held.wait(5000));
        // The input itself shows the progress text while the search runs.
        QCOMPARE(m_input->text(), QStringLiteral("Searching for user..."));
        addRecipient(QStringLiteral("x@example.net")); // ignored: a search runs
        // The rejected text stays in the input and gets no tag.
        QCOMPARE(m_input->text(), QStringLiteral("x@example.net"));
        auto* next = child<QPushButton>(d(), "btnNext");
        next->click();
        QTRY_VERIFY(!next->isEnabled());
        // Gives the event loop time to deliver an invitation sent too early; without the pause the
        // next check could pass before such a request arrived.
        QTest::qWait(100);
        QVERIFY(m_fixture->service().answered(invites).isEmpty());
        // The first argument of requestHeld identifies the request to release. It gets either a
        // 500 reply in place of its answer or the regular answer.
        if (fails)
            QVERIFY(service.release(held.first().first().toInt(), DevReply(500, "Server exploded", "text/plain")));
        else
            QVERIFY(service.release(held.first().first().toInt()));
        QTRY_COMPARE(m_fixture->service().answered(invites).size(), 1);
        QCOMPARE(m_fixture->service().answered(queries).size(), 1);
        // The invitation request goes out in both rows, but after a failed search bob is not a
        // valid recipient, so the service records no invitation.
        QTRY_COMPARE(m_fixture->model().invitations().size(), fails ? 0 : 1);
        if (!fails)
            QCOMPARE(m_fixture->model().invitations().last().recipientUserIds, QStringList { m_fixture->bobId() });
    }

    // The apostrophe of a typed name is escaped in the query: it cannot end the value.
    void typedNameCannotChangeTheQuery()
    {
        addRecipient(QStringLiteral("o'brien' OR title:'"));
        QTRY_COMPARE(tags().size(), 1);
        const QByteArray body = m_fixture->service().answered(queries).last().request.body;
        // The name is lowered in case and each apostrophe gets a backslash, so o'brien' OR title:'
        // is sent as o\'brien\' or title:\' between the two quotes of the query. The doubled
        // backslashes here are only C++ notation.
        QVERIFY2(body.contains("<query>title:'o\\'brien\\' or title:\\''</query>"), body.constData());
        // The escaping is confined to the request; the tag shows the name without backslashes.
        QCOMPARE(tags().first()->getText(), QStringLiteral("o'brien' or title:'"));
        QVERIFY(!tags().first()->styleSheet().contains(QStringLiteral("#BCECC2")));
    }

    void channelsSwitchTheirPanels()
    {
        auto* message = child<QPlainTextEdit>(d(), "txtInviteMessage");
        // The message box can't be returned by mistake: QPlainTextEdit derives from
        // QAbstractScrollArea, not from QScrollArea.
        auto* area = d()->findChild<QScrollArea*>();
        auto* next = child<QPushButton>(d(), "btnNext");
        child<QToolButton>(d(), "btnFacebook")->click();
        QCOMPARE(message->height(), 0);
        QVERIFY(message->isHidden());
        QVERIFY(area->isHidden());
        QCOMPARE(next->text(), QStringLiteral("Share on Facebook"));
        QCOMPARE(
            child<QLabel>(d(), "lblShareDescriptionFb")->text(), QStringLiteral("You are about to share on Facebook"));
        QCoreApplication::processEvents(); // the layouts the last changes asked for
        QVERIFY(widgetshots::save(d(), QStringLiteral("share-facebook-panel")));
        child<QToolButton>(d(), "btnTwitter")->click();
        QCOMPARE(next->text(), QStringLiteral("Tweet"));
        child<QToolButton>(d(), "btnMail")->click();
        // Equal minimum and maximum fix the height at 50. Returning to mail has to undo the
        // collapse to 0, or the box would be shown without any height.
        QCOMPARE(message->maximumHeight(), 50);
        QCOMPARE(message->minimumHeight(), 50);
        QVERIFY(!message->isHidden());
        QVERIFY(!area->isHidden());
        QCOMPARE(next->text(), QStringLiteral("Send"));
    }

    // The social pages get the link with every query value encoded, so "&" in a share name stays in the value.
    void socialPages_data()
    {
        // The columns are the button to click, the page expected without its query, the query item
        // that carries the link, and the text in front of the link.
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("facebook") << "btnFacebook"
                                  << "https://www.facebook.com/sharer.php"
                                  << "u"
                                  << "";
        QTest::newRow("twitter") << "btnTwitter"
                                 << "https://twitter.com/intent/tweet"
                                 << "text"
                                 << "n/a Lovelace has shared the following link with you. ";
    }

    void socialPages()
    {
        QFETCH(QString, channel);
        QFETCH(QString, key);
        QFETCH(QString, prefix);
        // A profile without a first name.
        CloudProfile::getInstance()->clear();
        // With only the last name set, the missing first name is expected as "n/a", which gives
        // the "n/a Lovelace" in the twitter row.
        CloudProfile::getInstance()->setProperty(QStringLiteral("lastname"), QStringLiteral("Lovelace"));
        QSignalSpy accepted(d(), &QDialog::accepted);
        child<QToolButton>(d(), qPrintable(channel))->click();
        child<QPushButton>(d(), "btnNext")->click();
        QTRY_COMPARE(accepted.count(), 1);
        // The fixture records the pages that the dialog opens; a single click must open exactly
        // one.
        QCOMPARE(m_fixture->opened.size(), 1);
        const QUrl url = m_fixture->opened.first();
        QTEST(url.toString(QUrl::RemoveQuery), "page");
        // The link already has its blanks as %20 but a bare "&", and it must arrive in just this
        // form.
        const QString link
            = m_fixture->service().service().webUrl().toString() + QStringLiteral("ada%20lovelace/Trip%20&%20Co");
        const QUrlQuery query(url);
        // Decoding happens once, so the %20 of the link has to be sent as %2520 to come out as %20
        // again. A bare "&" would end the value after "Trip%20". Rows with a prefix also expect
        // the closing "(Shared by Vellumo)" text.
        QCOMPARE(query.queryItemValue(key, QUrl::FullyDecoded),
            prefix.isEmpty() ? link : prefix + link + QStringLiteral(" (Shared by Vellumo)"));
        QVERIFY(url.query(QUrl::FullyEncoded).contains(QStringLiteral("%26")));
    }

private:
    // Enters the text as one recipient and returns without waiting for the search. Callers poll
    // tags() before they add another, because during a search the text is set but not taken.
    void addRecipient(const QString& text)
    {
        // Set, not typed: a typed blank would end the name.
        m_input->setFocus();
        m_input->setText(text);
        QTest::keyClick(m_input, Qt::Key_Return);
    }
    // Returns the tags that have not been hidden, and tests rely on first() being the oldest.
    // isHidden() is used because isVisible() would also be false for a tag whose parent is not
    // shown.
    QList<TagNameWidget*> tags() const
    {
        QList<TagNameWidget*> visible;
        for (TagNameWidget* tag : m_dialog->findChildren<TagNameWidget*>()) {
            if (!tag->isHidden())
                visible << tag;
        }
        return visible;
    }
    ShareDialog* d() { return m_dialog.get(); }

    // Declared before the dialog, so it is destroyed after it even if cleanup has not reset the
    // two.
    std::unique_ptr<ShareFixture> m_fixture;
    std::unique_ptr<ShareDialog> m_dialog;
    // Belongs to the dialog and is looked up anew in init; it must not be used once cleanup has
    // deleted the dialog.
    ClickableSpaceLineEdit* m_input = nullptr;
    QString m_shareId;
};

QTEST_MAIN(TestShareInvites)
#include "tst_shareinvites.moc"
