/*
 * Checks the follow dialog from the first click to the service's answer. A test pastes a link or
 * types owner and name, presses the button, and waits for the page, label or signal that the
 * answer brings. The fixture's service answers normally, refuses with an injected fault or holds
 * the request until it is released, which leaves time to try cancelling and repeated keys. A
 * request is watched from two sides: the client's list shows what is pending, the service's log
 * what was answered. Windows built on one fixture share its client.
 */
#include "service/vellumorequest.h"
#include "store/favoriterejdbmanager.h"
#include "store/user.h"
#include "tests/common/followfixture.h"
#include "tests/common/screenshot.h"
#include "tests/common/scriptedprompt.h"
#include "tests/common/testsupport.h"
#include "ui/share/followwebsharedialog.h"
#include "ui/views/appheader.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

// Lets a fault travel through a QVariant, which the fault column of otherRefusals needs.
Q_DECLARE_METATYPE(DevFault)

// Following a share typed or pasted by the user: the checks of the two inputs, the follow request and its outcomes,
// the password page, and a follow the user drops while the service still holds it.
class TestFollowWebshareDialog : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<FollowFixture> m_f;
    FollowWebshareDialog* m_dialog = nullptr;

    template <typename T = QWidget> T* widget(const char* name) const
    {
        T* w = m_dialog->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    int page() const { return widget<QStackedWidget>("stackedWidget")->currentIndex(); }
    QString failed() const { return widget<QLabel>("lblFailed")->text(); }
    // One pattern serves both for the faults to inject and for the log entries to count; the star
    // leaves the user's id open.
    static DevMatch followCall()
    {
        return DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/users/*/favorites/"));
    }
    QList<DevRequestLog::Record> followCalls() const { return m_f->fixture().answered(followCall()); }
    // Counts the follow requests the client still has, whichever window sent them; a matching
    // action adds 1, another one 0.
    int pendingFollows() const
    {
        int n = 0;
        for (VellumoRequest* r : m_f->client().getRequests())
            n += r->getAction() == VellumoRequest::FollowWebshare;
        return n;
    }
    // Returns as soon as the button was clicked. Wrong input shows its error at once, while an
    // accepted link only starts a request whose outcome the caller has to wait for.
    void pasteAndFollow(const QString& link)
    {
        widget<QLineEdit>("txtCopyLink")->setText(link);
        widget<QPushButton>("btnNext")->click();
    }
    // Takes the first label in the header that has a text, since the header's labels are not told
    // apart by name here. Empty if all are blank.
    QString headerText() const
    {
        for (QLabel* label : m_dialog->findChild<AppHeader*>()->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                return label->text();
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FollowFixture::isolate(m_home));
        qInstallMessageHandler(testsupport::quietMessages);
    }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void init()
    {
        m_f = std::make_unique<FollowFixture>();
        QVERIFY(m_f->start());
        m_dialog = m_f->dialog();
        m_dialog->newFollow(true);
    }
    void cleanup()
    {
        m_dialog = nullptr;
        m_f.reset();
    }

    void follows_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("first"); // the link, or the owner
        QTest::addColumn<QString>("second"); // the share's name
        QTest::addColumn<QString>("error"); // empty: the follow is sent
        QTest::addColumn<QStringList>("sent"); // parts of the request's body
        // The words in braces are filled in by follows, since the data function runs before init,
        // when there is no fixture to give the address or the share's id.
        const QString badLink = QStringLiteral("URL is not correct, should be in format: {web}testuser/webshare_name");
        const QString badInput = QStringLiteral("Username and/or ZozEdeda name are incorrect!");
        const QStringList byName { QStringLiteral("sharingUsername=\"bob\""),
            QStringLiteral("webShareName=\"Holiday Pics\"") };
        QTest::newRow("another site") << false << QStringLiteral("https://elsewhere.example/bob/Holiday%20Pics")
                                      << QString() << badLink << QStringList();
        QTest::newRow("owner only") << false << QStringLiteral("{web}bob") << QString() << badLink << QStringList();
        // The # before bob is dropped and %20 becomes a blank, so the request names bob and
        // Holiday Pics just as in the plain http row.
        QTest::newRow("%20 and # before the owner")
            << false << QStringLiteral("{web}#bob/Holiday%20Pics") << QString() << QString() << byName;
        QTest::newRow("plain http") << false << QStringLiteral("{http}bob/Holiday%20Pics") << QString() << QString()
                                    << byName;
        // A link with ws carries the share's id in place of its name, and the request then has to
        // send webShareId.
        QTest::newRow("ws and id") << false << QStringLiteral("{web}bob/ws/{id}") << QString() << QString()
                                   << QStringList { QStringLiteral("webShareId=\"{id}\"") };
        QTest::newRow("empty owner") << true << QString() << QStringLiteral("Holiday Pics") << badInput
                                     << QStringList();
        QTest::newRow("empty name") << true << QStringLiteral("bob") << QString() << badInput << QStringList();
        // The name is sent as typed, except that the ampersand has to be escaped because it stands
        // in an attribute of the XML body.
        QTest::newRow("blanks, capitals, punctuation")
            << true << QStringLiteral("bob") << QStringLiteral("Mixed Case, & Punct.!") << QString()
            << QStringList { QStringLiteral("webShareName=\"Mixed Case, &amp; Punct.!\"") };
    }
    void follows()
    {
        QFETCH(bool, manual);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, error);
        QFETCH(QStringList, sent);
        const QString id = m_f->share(QStringLiteral("Holiday Pics"));
        m_f->share(QStringLiteral("Mixed Case, & Punct.!"));
        QString http = m_f->webAddress();
        // Cuts the five letters https from the front and puts http there; this relies on the
        // address beginning with https.
        http.replace(0, 5, QStringLiteral("http"));
        const auto fill = [&](QString text) {
            return text.replace(QStringLiteral("{web}"), m_f->webAddress())
                .replace(QStringLiteral("{http}"), http)
                .replace(QStringLiteral("{id}"), id);
        };
        QSignalSpy followed(m_dialog, &FollowWebshareDialog::webshareFollowed);
        ScriptedPrompt prompt;
        if (manual) {
            widget<QRadioButton>("rbManual")->click();
            widget<QLineEdit>("txtUsername")->setText(first);
            widget<QLineEdit>("txtWebshareName")->setText(second);
            // The preview joins the inputs unencoded and even when one is empty: with no owner,
            // the address is followed by a slash and Holiday Pics.
            QCOMPARE(widget<QLabel>("lblManualUrl")->text(), m_f->webAddress() + first + QLatin1Char('/') + second);
            widget<QPushButton>("btnNext")->click();
        } else {
            pasteAndFollow(fill(first));
        }
        // Bad input is caught before anything is sent, so the checks can follow the click
        // directly: nothing is pending, the page has not changed and the button is usable for
        // another try.
        if (!error.isEmpty()) {
            QCOMPARE(failed(), fill(error));
            QCOMPARE(pendingFollows(), 0);
            QCOMPARE(page(), int(FollowWebshareDialog::PageInput));
            QVERIFY(widget<QPushButton>("btnNext")->isEnabled());
            return;
        }
        QTRY_COMPARE(page(), int(FollowWebshareDialog::PageDone));
        QCOMPARE(followed.count(), 1);
        QCOMPARE(followCalls().size(), 1);
        const QString body = QString::fromUtf8(followCalls().first().request.body);
        for (const QString& part : sent)
            QVERIFY2(body.contains(fill(part)), qPrintable(body));
        QVERIFY(failed().isEmpty());
        QVERIFY(prompt.questions().isEmpty());
        QVERIFY(testsupport::screenshot(m_dialog, QStringLiteral("follow-page3-sync")));
    }

    void enterWhilePendingDoesNothing()
    {
        m_f->share(QStringLiteral("Holiday"));
        // The held answer keeps the follow pending while the keys are tried; without it the answer
        // could arrive before the second Return.
        const int rule = m_f->service().inject(followCall(), DevFault::held());
        QSignalSpy held(&m_f->service(), &DevService::requestHeld);
        widget<QLineEdit>("txtCopyLink")->setText(m_f->webAddress() + QStringLiteral("bob/Holiday"));
        QTest::keyClick(widget<QLineEdit>("txtCopyLink"), Qt::Key_Return);
        QCOMPARE(pendingFollows(), 1);
        QVERIFY(!widget<QPushButton>("btnNext")->isEnabled());
        QCOMPARE(widget<QPushButton>("btnBack")->text(), QStringLiteral("Cancel"));
        QVERIFY(testsupport::screenshot(m_dialog, QStringLiteral("follow-page0-pending")));
        QTest::keyClick(widget<QLineEdit>("txtCopyLink"), Qt::Key_Return);
        // The password field is on another page, but Return there leads to the same step, so it
        // must not send a second request either.
        QTest::keyClick(widget<QLineEdit>("txtPassword"), Qt::Key_Return);
        QCOMPARE(pendingFollows(), 1);
        // The signal may have come while the keys were handled or the picture was taken; wait
        // alone would then miss it and run into its timeout.
        QVERIFY(held.count() == 1 || held.wait());
        m_f->service().removeFault(rule);
        m_f->service().releaseAll();
        QTRY_COMPARE(page(), int(FollowWebshareDialog::PageDone));
        // One answered call in the end shows that the extra Returns were not queued up and sent
        // later.
        QCOMPARE(followCalls().size(), 1);
    }

    void backOnTheFirstPage()
    {
        // A new follow: "Close" drops the pending follow and closes the window.
        m_f->share(QStringLiteral("Holiday"));
        m_f->service().inject(followCall(), DevFault::held());
        QCOMPARE(widget<QPushButton>("btnBack")->text(), QStringLiteral("Close"));
        QVERIFY(testsupport::screenshot(m_dialog, QStringLiteral("follow-page0")));
        pasteAndFollow(m_f->webAddress() + QStringLiteral("bob/Holiday"));
        QCOMPARE(pendingFollows(), 1);
        QSignalSpy rejected(m_dialog, &QDialog::rejected);
        widget<QPushButton>("btnBack")->click();
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(pendingFollows(), 0);
        QVERIFY(widget<QLineEdit>("txtCopyLink")->text().isEmpty());

        // Not a new follow: "Back" only empties the inputs.
        m_dialog->newFollow(false);
        m_dialog->changePage(FollowWebshareDialog::PageInput);
        QCOMPARE(widget<QPushButton>("btnBack")->text(), QStringLiteral("Back"));
        widget<QLineEdit>("txtCopyLink")->setText(QStringLiteral("typed"));
        widget<QPushButton>("btnBack")->click();
        QVERIFY(widget<QLineEdit>("txtCopyLink")->text().isEmpty());
        QVERIFY(m_dialog->isVisible());
        // Still the one rejection from the first half, as the spy watches both halves: Back did
        // not close the window.
        QCOMPARE(rejected.count(), 1);
    }

    void passwordPage()
    {
        m_f->share(QStringLiteral("Locked"), QStringLiteral("read"), QStringLiteral("s3cret"));
        // The link is sent without a password first; the refusal opens the password page, with no
        // error shown yet.
        pasteAndFollow(m_f->webAddress() + QStringLiteral("bob/Locked"));
        QTRY_COMPARE(page(), int(FollowWebshareDialog::PagePassword));
        QVERIFY(widget<QLabel>("lblPasswordFailed")->text().isEmpty());
        QCOMPARE(widget<QLabel>("lblPasswordText")->text(),
            QStringLiteral("ZozEdeda: Locked\nThis shared link requires a password!"));
        QCOMPARE(headerText(), QStringLiteral("ZozEdeda 'Locked' requires a password..."));
        QCOMPARE(widget<QPushButton>("btnNext")->text(), QStringLiteral("OK"));
        QVERIFY(testsupport::screenshot(m_dialog, QStringLiteral("follow-page1-password")));

        widget<QLineEdit>("txtPassword")->setText(QStringLiteral("wrong"));
        QTest::keyClick(widget<QLineEdit>("txtPassword"), Qt::Key_Return);
        // The page does not change after a wrong password, so the second answered call marks the
        // progress, and the label is polled after it because the dialog may handle the answer
        // later.
        QTRY_COMPARE(followCalls().size(), 2);
        QTRY_COMPARE(
            widget<QLabel>("lblPasswordFailed")->text(), QStringLiteral("Wrong Password, please try again..."));
        QCOMPARE(page(), int(FollowWebshareDialog::PagePassword));

        widget<QLineEdit>("txtPassword")->setText(QStringLiteral("s3cret"));
        widget<QPushButton>("btnNext")->click();
        QTRY_COMPARE(page(), int(FollowWebshareDialog::PageDone));
        QVERIFY(QString::fromUtf8(followCalls().last().request.body).contains(QStringLiteral("password=\"s3cret\"")));
    }

    void otherRefusals_data()
    {
        QTest::addColumn<DevFault>("fault");
        QTest::addColumn<QString>("text");
        // The replies 404 and 503 have texts of their own, 400 gets the general one. The label
        // shows the dialog's wording and not the body of the reply, such as busy.
        QTest::newRow("not found") << DevFault::replyWith(404, "ZozEdeda not found!")
                                   << QStringLiteral("The ZozEdeda you requested do not exist");
        QTest::newRow("connection") << DevFault::replyWith(503, "busy")
                                    << QStringLiteral("having problem connecting to service, please try again...");
        QTest::newRow("anything else") << DevFault::replyWith(
            400, "no") << QStringLiteral("Couldn't follow ZozEdeda, please check your input and try again");
    }
    void otherRefusals()
    {
        QFETCH(DevFault, fault);
        QFETCH(QString, text);
        m_f->service().inject(followCall(), fault);
        pasteAndFollow(m_f->webAddress() + QStringLiteral("bob/Anything"));
        QTRY_COMPARE(failed(), text);
        QCOMPARE(page(), int(FollowWebshareDialog::PageInput));
        QVERIFY(widget<QPushButton>("btnNext")->isEnabled());
    }

    void followedFileOpensItsPage()
    {
        m_f->share(QStringLiteral("Report"), QStringLiteral("read"), QString(), true);
        ScriptedPrompt prompt;
        QSignalSpy followed(m_dialog, &FollowWebshareDialog::webshareFollowed);
        QSignalSpy rejected(m_dialog, &QDialog::rejected);
        pasteAndFollow(m_f->webAddress() + QStringLiteral("bob/Report"));
        QVERIFY(followed.wait());
        QCOMPARE(m_f->opened.pages, QList<QUrl> { QUrl(m_f->webAddress() + QStringLiteral("bob/Report")) });
        QVERIFY(prompt.questions().isEmpty());
        // A file has nothing to synchronise, so the dialog closes as rejected although the follow
        // succeeded, opens the share's page instead and adds no folder.
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(m_f->user()->getFolderCount(), 0);
        const QString favoriteId = followed.first().first().value<Utility::Favorite>().id;
        // As after a sync, the followed favourite has to be among the rejected ones, found by its
        // id.
        bool recorded = false;
        for (const Utility::Favorite& f : FavoriteRejDBManager::selectRejectedFavorites())
            recorded |= f.id == favoriteId;
        QVERIFY(recorded);
    }

    void alreadyFollowedRefreshesAndCloses()
    {
        const QString id = m_f->share(QStringLiteral("Holiday"));
        DevModel::Favorite mine;
        mine.userId = m_f->fixture().userId();
        mine.name = QStringLiteral("Holiday");
        mine.webShareId = id;
        mine.created = QDateTime::currentDateTimeUtc().addDays(-40); // not new: nothing else comes up
        m_f->model().addFavorite(mine);
        const DevMatch listing = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/users/*/favorites/"));
        QTRY_COMPARE(m_f->fixture().answered(listing).size(), 1); // the one newFollow asked for
        QSignalSpy rejected(m_dialog, &QDialog::rejected);
        pasteAndFollow(m_f->webAddress() + QStringLiteral("bob/Holiday"));
        QVERIFY(rejected.wait());
        QCOMPARE(failed(), QStringLiteral("You are already following that ZozEdeda"));
        // The second listing can only come from the refusal, because the first was waited for
        // above before the link was sent.
        QTRY_COMPARE(m_f->fixture().answered(listing).size(), 2);
        QVERIFY(!m_dialog->isVisible());
    }

    void languageChangeRestoresTheFormTexts()
    {
        // Follow was set for the input page; the event brings back the texts of the form itself,
        // so this one becomes Create.
        QCOMPARE(widget<QPushButton>("btnNext")->text(), QStringLiteral("Follow"));
        QEvent change(QEvent::LanguageChange);
        // sendEvent returns after the dialog has handled the event and does not take it over, so
        // the event can live on the stack and the texts can be checked at once.
        QCoreApplication::sendEvent(m_dialog, &change);
        QCOMPARE(widget<QPushButton>("btnNext")->text(), QStringLiteral("Create"));
        QCOMPARE(widget<QPushButton>("btnBack")->text(), QStringLiteral("Cancel"));
        QCOMPARE(widget<QLabel>("lblOpenWeb")->text(), QStringLiteral("Click here to view this share"));
        QCOMPARE(widget<QLineEdit>("txtCopyLink")->placeholderText(),
            QStringLiteral("Paste the shared link here (ex: %1test/Public)").arg(m_f->webAddress()));
    }

    void looks_data()
    {
        QTest::addColumn<bool>("frameless");
        QTest::newRow("framed, as every opener makes it") << false;
        QTest::newRow("frameless") << true;
    }
    void looks()
    {
        QFETCH(bool, frameless);
        // Declared in the function, so it is destroyed before cleanup drops the fixture whose
        // user, client and models it uses.
        FollowWebshareDialog dialog(m_f->user(), &m_f->client(), m_f->folderModel(), m_f->controller(), frameless);
        QCOMPARE(bool(dialog.windowFlags() & Qt::FramelessWindowHint), frameless);
        QCOMPARE(dialog.maximumWidth(), frameless ? 500 : 488);
        QCOMPARE(dialog.findChild<QStackedWidget*>()->currentIndex(), int(FollowWebshareDialog::PageDone));
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("lblOpenWeb"))->text().startsWith(QStringLiteral("<a href=")));
        QVERIFY(dialog.findChild<QRadioButton*>(QStringLiteral("rbCopyLink"))->isChecked());
    }

    // The follow window and the invitations window share the client, whose answers reach both.
    void eachWindowTakesOnlyItsOwnAnswer()
    {
        m_f->share(QStringLiteral("Mine"));
        Utility::WebShareInvite invite;
        invite.webShare.id = m_f->share(QStringLiteral("Invited"));
        invite.webShare.name = QStringLiteral("Invited");
        invite.webShare.sharingUsername = QStringLiteral("bob");
        FollowWebshareDialog other(m_f->user(), &m_f->client(), m_f->folderModel(), m_f->controller(), false);
        // Meant for the first follow only: Mine is held, while Invited, sent later, has to be
        // answered in the meantime.
        m_f->service().inject(followCall(), DevFault::held());
        QSignalSpy held(&m_f->service(), &DevService::requestHeld);
        QSignalSpy mine(m_dialog, &FollowWebshareDialog::webshareFollowed);
        QSignalSpy theirs(&other, &FollowWebshareDialog::webshareFollowed);
        pasteAndFollow(m_f->webAddress() + QStringLiteral("bob/Mine"));
        QVERIFY(held.wait());

        other.newInvite(invite);
        // The widget helper looks in m_dialog only, so children of the second window are found
        // directly.
        other.findChild<QPushButton*>(QStringLiteral("btnNext"))->click();
        QVERIFY(theirs.wait());
        QCOMPARE(theirs.first().first().value<Utility::Favorite>().name, QStringLiteral("Invited"));
        // The answer for Invited reached both windows through the client, yet the first must not
        // react: it stays on its input page with its own request still pending.
        QCOMPARE(mine.count(), 0);
        QCOMPARE(page(), int(FollowWebshareDialog::PageInput));
        QCOMPARE(pendingFollows(), 1);

        m_f->service().releaseAll();
        QVERIFY(mine.wait());
        QCOMPARE(mine.first().first().value<Utility::Favorite>().name, QStringLiteral("Mine"));
        // The same the other way round: the late answer for Mine adds no second signal in the
        // other window.
        QCOMPARE(theirs.count(), 1);
        QCOMPARE(widget<QLabel>("lblFavoriteName")->text(), QStringLiteral("Mine"));
        QCOMPARE(other.findChild<QLabel*>(QStringLiteral("lblFavoriteName"))->text(), QStringLiteral("Invited"));
    }

    // The user gives up while the service still holds the follow; its late answer must change nothing.
    void droppedFollowStaysDropped_data()
    {
        QTest::addColumn<bool>("byNewFollow");
        QTest::newRow("back") << false;
        QTest::newRow("a new follow") << true;
    }
    void droppedFollowStaysDropped()
    {
        QFETCH(bool, byNewFollow);
        m_f->share(QStringLiteral("Holiday"));
        m_f->service().inject(followCall(), DevFault::held());
        QSignalSpy held(&m_f->service(), &DevService::requestHeld);
        QSignalSpy answered(&m_f->service(), &DevService::requestAnswered);
        QSignalSpy followed(m_dialog, &FollowWebshareDialog::webshareFollowed);
        pasteAndFollow(m_f->webAddress() + QStringLiteral("bob/Holiday"));
        QVERIFY(held.wait());
        // Both ways drop the request at the client: a new follow starts over on the input page,
        // Back closes the window.
        if (byNewFollow)
            m_dialog->newFollow(true);
        else
            widget<QPushButton>("btnBack")->click();
        QCOMPARE(pendingFollows(), 0);
        // Identifies the held request among the answers recorded below, where others can turn up
        // too, such as the favourites listing that newFollow asks for.
        const int heldId = held.first().first().toInt();
        m_f->service().releaseAll();
        QTRY_VERIFY(std::any_of(answered.begin(), answered.end(),
            [heldId](const QList<QVariant>& a) { return a.first().toInt() == heldId; }));
        // Once sent, the answer may still wait in the event queue; one more pass gives the dialog
        // the chance to react wrongly before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(followed.count(), 0);
        QCOMPARE(page(), int(FollowWebshareDialog::PageInput));
        QVERIFY(!m_dialog->getNewSyncFolder());
        QCOMPARE(m_f->user()->getFolderCount(), 0);
    }
};

QTEST_MAIN(TestFollowWebshareDialog)
#include "tst_followwebsharedialog.moc"
