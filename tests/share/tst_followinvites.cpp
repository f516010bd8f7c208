/*
 * Feeds FollowWebshareDialog with invitations and lists of favourites, then checks its pages and
 * texts and the requests it sends. Each test gets a new FollowFixture, which supplies the dialog,
 * the client and a service whose data and replies the test sets. Invitations go in through
 * newInvite(); favourites come from a listing that newFollow() or getAllFavorites() requests. The
 * tests press the dialog's buttons, read its labels and look up the requests the service has
 * answered, polling wherever a reply has to come in first.
 */
#include "service/vellumorequest.h"
#include "store/favoriterejdbmanager.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "tests/common/followfixture.h"
#include "tests/common/screenshot.h"
#include "tests/common/scriptedprompt.h"
#include "tests/common/testsupport.h"
#include "ui/share/followwebsharedialog.h"
#include "ui/views/appheader.h"
#include "ui/views/foldermodelsync.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <memory>

// Invitations and newly followed shares, shown one at a time with the others waiting: the invitation page, the
// count line, the sender's avatar, and which favourites of the service's list are offered at all.
class TestFollowInvites : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<FollowFixture> m_f;
    // Taken from m_f in init() and of no use once the fixture is gone, so cleanup() clears it
    // first.
    FollowWebshareDialog* m_dialog = nullptr;

    // Finds a widget by its object name. A name that does not exist ends the run with a message
    // naming it, so callers can use the result without a null check.
    template <typename T = QWidget> T* widget(const char* name) const
    {
        T* w = m_dialog->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    int page() const { return widget<QStackedWidget>("stackedWidget")->currentIndex(); }
    QString pendingLine() const { return widget<QLabel>("lblPendingInvites")->text(); }
    AppHeader* header() const { return m_dialog->findChild<AppHeader*>(); }
    // The first label with any text is taken to be the header's text; a label that shows a picture
    // has an empty text and is passed over.
    QString headerText() const
    {
        for (QLabel* label : header()->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                return label->text();
        }
        return QString();
    }
    // The avatar's colour in its middle; invalid while none is shown.
    QColor avatarColour() const
    {
        for (QLabel* label : header()->findChildren<QLabel*>()) {
            // Pictures wider than 64 pixels are not taken for the avatar. The pixel at (24, 24) is
            // the middle of a 48 by 48 picture, the size that defaultAvatarColour() scales to as
            // well, so the two colours can be compared.
            const QPixmap picture = label->pixmap(Qt::ReturnByValue);
            if (!picture.isNull() && picture.width() <= 64)
                return picture.toImage().pixelColor(24, 24);
        }
        return QColor();
    }
    static QColor defaultAvatarColour()
    {
        return QPixmap(QStringLiteral(":/vellumo/resources/Icons for Vellumo/pictures/avatar.png"))
            .scaled(48, 48)
            .toImage()
            .pixelColor(24, 24);
    }
    Utility::WebShareInvite invite(const QString& name, const QString& message = QString(),
        const QString& password = QString(), const QString& avatar = QString())
    {
        Utility::WebShareInvite invite;
        // The share is really created in the service's model, with the same password, so that
        // accepting the invitation can succeed. The sender's names and the avatar id are put into
        // the record by hand.
        invite.webShare.id = m_f->share(name, QStringLiteral("create"), password);
        invite.webShare.name = name;
        invite.webShare.sharingUsername = QStringLiteral("bob");
        invite.webShare.sharingUserFirstName = QStringLiteral("Bob");
        invite.webShare.sharingUserLastName = QStringLiteral("Builder");
        invite.webShare.access = QStringLiteral("create");
        invite.webShare.password = password;
        invite.webShare.sharingUserAvatar = avatar;
        invite.message = message;
        return invite;
    }
    // A share of bob's that the follower follows, as the service lists it.
    void followed(const QString& name)
    {
        DevModel::Favorite mine;
        mine.userId = m_f->fixture().userId();
        mine.name = name;
        mine.sharingUserName = QStringLiteral("bob");
        mine.webShareId = m_f->share(name);
        // share() creates the folder along with the share and returns only the share's id, so the
        // folder id is read back from the model.
        mine.folderId = m_f->model().webShare(mine.webShareId)->folderId;
        m_f->model().addFavorite(mine);
    }
    // Matches the favourites request of any user. It serves two purposes: counting the answers and
    // choosing the request that an injected reply is meant for.
    static DevMatch listing()
    {
        return DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/users/*/favorites/"));
    }
    // Waits until the favourites reply has been handled.
    void favouritesHandled(int replies)
    {
        // The number is the total since the fixture started, so a test that asks twice passes 1
        // and then 2. An answer sent by the service has not yet been dealt with by the dialog, so
        // the second wait runs until the client has no favourites request left in its list.
        QTRY_COMPARE_WITH_TIMEOUT(m_f->fixture().answered(listing()).size(), replies, 60000);
        const auto pending = [this] {
            const QList<VellumoRequest*> requests = m_f->client().getRequests();
            return std::any_of(requests.begin(), requests.end(),
                [](VellumoRequest* r) { return r->getAction() == VellumoRequest::GetFavorites; });
        };
        QTRY_VERIFY(!pending());
    }
    // The deletes by which the dialog clears an invitation from the service; both rejecting and
    // accepting send one.
    QList<DevRequestLog::Record> lifeStreamDeletes() const
    {
        return m_f->fixture().answered(
            DevMatch::rest(QStringLiteral("DELETE"), QStringLiteral("/v1/users/*/lifestream")));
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
        // The dialog is fetched only after the fixture has started successfully; a failed start
        // ends init() here and the test is not run.
        QVERIFY(m_f->start());
        m_dialog = m_f->dialog();
    }
    void cleanup()
    {
        m_dialog = nullptr;
        m_f.reset();
    }

    void waitingInvitationsAndReject()
    {
        m_dialog->newInvite(invite(QStringLiteral("First")));
        QCOMPARE(page(), int(FollowWebshareDialog::PageWebshareInvite));
        QVERIFY(m_dialog->isVisible());
        // The second invitation must not replace the one on show. With a single one waiting the
        // count line stays empty.
        m_dialog->newInvite(invite(QStringLiteral("Second")));
        QCOMPARE(headerText(), QStringLiteral("Bob Builder has shared 'First' with you"));
        QVERIFY(pendingLine().isEmpty());
        // Now two wait behind the one on show, and the line gives their number, 2, not the total
        // of 3.
        m_dialog->newInvite(invite(QStringLiteral("Third")));
        QCOMPARE(pendingLine(), QStringLiteral("You have recieved 2 new shares"));
        QCOMPARE(widget<QPushButton>("btnBack")->text(), QStringLiteral("Reject"));

        // invite() hands its record straight to the dialog, so the id is read back from bob's
        // shares, where the one made first is expected to be first.
        const QString firstId = m_f->model().webShares(m_f->bobId()).first().id;
        // Rejecting moves the next invitation onto the page at once. Only "Third" is left waiting,
        // so the count line goes away again.
        widget<QPushButton>("btnBack")->click();
        QCOMPARE(headerText(), QStringLiteral("Bob Builder has shared 'Second' with you"));
        QVERIFY(pendingLine().isEmpty());
        QTRY_COMPARE(lifeStreamDeletes().size(), 1);
        // The share's id is sent as the thread, which shows that the delete belongs to "First" and
        // not to the invitation now on show.
        QVERIFY(lifeStreamDeletes().first().request.query.contains("thread=" + firstId.toUtf8()));
        // Rejecting an invitation adds no sync folder, and it leaves no record among the declined
        // favourites either.
        QCOMPARE(m_f->user()->getFolderCount(), 0);
        QVERIFY(FavoriteRejDBManager::selectRejectedFavorites().isEmpty());
    }

    void linkOpensTheSharesPage()
    {
        m_dialog->newInvite(invite(QStringLiteral("Holiday Pics")));
        QLabel* link = widget<QLabel>("lblOpenWeb");
        QVERIFY(link->isVisible());
        // The address passed along is a wrong one on purpose: the dialog has to ignore it and
        // build the page's address from the sender and the name of the share.
        emit link->linkActivated(QStringLiteral("https://elsewhere.example/"));
        QCOMPARE(m_f->opened.pages, QList<QUrl> { QUrl(m_f->webAddress() + QStringLiteral("bob/Holiday Pics")) });
    }

    void countLine_data()
    {
        QTest::addColumn<int>("invitations");
        QTest::addColumn<int>("favourites");
        QTest::addColumn<QString>("line");
        // With no favourites queued, the invitation on show is not counted: 3 give the number 2,
        // and 2 leave just one waiting, which gets no line.
        QTest::newRow("one waiting invitation") << 2 << 0 << QString();
        QTest::newRow("two waiting invitations") << 3 << 0 << QStringLiteral("You have recieved 2 new shares");
        QTest::newRow("one waiting favourite") << 0 << 1 << QString();
        QTest::newRow("two waiting favourites") << 0 << 2 << QStringLiteral("You are following 2 new shares.");
        // With both kinds present the line appears from one of each, and the invitations are
        // counted in full: 2 and 2 give 2 and 2.
        QTest::newRow("one of each") << 1 << 1
                                     << QStringLiteral(
                                            "You have recieved 1 new share and you are following 1 new share.");
        QTest::newRow("two of each") << 2 << 2
                                     << QStringLiteral(
                                            "You have recieved 2 new shares and you are following 2 new shares");
    }
    void countLine()
    {
        QFETCH(int, invitations);
        QFETCH(int, favourites);
        QFETCH(QString, line);
        // The follow instance queues new favourites while the user's own follow is open.
        for (int i = 0; i < favourites; ++i)
            followed(QStringLiteral("Followed %1").arg(i));
        // The favourites have to be in the model before this call, which requests the listing.
        // Waiting for it to be handled puts them in the queue before the first invitation arrives.
        m_dialog->newFollow(true);
        favouritesHandled(1);
        for (int i = 0; i < invitations; ++i)
            m_dialog->newInvite(invite(QStringLiteral("Invited %1").arg(i)));
        // Called directly so that the label is worked out from the final state of both queues,
        // whatever updated it last.
        m_dialog->printPendingInvites();
        QCOMPARE(pendingLine(), line);
    }

    void invitationPage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("shown"); // the message as the reader sees it
        // Without a message a standard sentence is shown, with no quotation marks; a message of
        // the sender's own is put in quotation marks.
        QTest::newRow("no message") << QStringLiteral("Plain") << QString() << QString()
                                    << QStringLiteral("I'd like to share something with you");
        QTest::newRow("two lines, password") << QStringLiteral("Plain") << QStringLiteral("line one\nline two")
                                             << QStringLiteral("pw") << QStringLiteral("\"line one\nline two\"");
        // Name and message come from another user, so markup in them has to appear as typed and
        // must not be rendered.
        QTest::newRow("markup") << QStringLiteral("<i>Name</i>") << QStringLiteral("<b>x</b>\ny") << QString()
                                << QStringLiteral("\"<b>x</b>\ny\"");
    }
    void invitationPage()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, password);
        QFETCH(QString, shown);
        m_dialog->newInvite(invite(name, message, password));
        QTextDocument rendered;
        // The label holds HTML, so its text is rendered first and compared as the reader sees it.
        // Markup that was escaped properly comes back as its plain characters, and line breaks are
        // brought to a newline.
        rendered.setHtml(widget<QLabel>("lblInviteMessage")->text());
        QCOMPARE(rendered.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n')), shown);
        QCOMPARE(headerText(), QStringLiteral("Bob Builder has shared '%1' with you").arg(name));
        QCOMPARE(widget<QLabel>("lblFromUser")->text(), QStringLiteral("From Bob Builder:"));
        QCOMPARE(widget<QLabel>("lblFromUser")->textFormat(), Qt::PlainText);
        QCOMPARE(widget<QLabel>("lblDescPassword")->isVisible(), !password.isEmpty());
        // The password must not be readable on the page. contains() is true for an empty string,
        // so the rows without a password look for "#" instead.
        QVERIFY(
            !widget<QLabel>("lblInvitePassword")->text().contains(password.isEmpty() ? QStringLiteral("#") : password));
        // Eight dots whatever the password: "pw" has two characters, so the mask does not give
        // away the length.
        if (!password.isEmpty())
            QCOMPARE(widget<QLabel>("lblInvitePassword")->text(), QString(8, QChar(0x25CF)));
    }

    void avatar_data()
    {
        QTest::addColumn<QString>("avatar"); // "own": a picture of the service; "missing": an id it does not know
        QTest::newRow("own picture") << QStringLiteral("own");
        QTest::newRow("no avatar id") << QString();
        QTest::newRow("download fails") << QStringLiteral("missing");
    }
    void avatar()
    {
        QFETCH(QString, avatar);
        QString id;
        if (avatar == QLatin1String("own")) {
            // Plain red, so that the sender's picture can be told from the default one by a single
            // pixel, whatever size it is scaled to.
            QImage picture(60, 60, QImage::Format_ARGB32);
            picture.fill(Qt::red);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
            // An avatar is a document of the service: the picture is stored in bob's drive, and
            // its document id goes into the invitation.
            const QString root = m_f->model().drive(m_f->bobId(), QStringLiteral("quilm"))->rootFolderId;
            id = m_f->model().addDocument(root, QStringLiteral("me.png"), png);
        } else if (avatar == QLatin1String("missing")) {
            id = QStringLiteral("999999");
        }
        m_dialog->newInvite(
            invite(QStringLiteral("With avatar"), QStringLiteral("Have a look"), QStringLiteral("pw"), id));
        const QColor expected = avatar == QLatin1String("own") ? QColor(Qt::red) : defaultAvatarColour();
        // The picture arrives by download after the page is already up, so the colour is polled.
        // With no id or an unknown one the default picture has to be there.
        QTRY_COMPARE(avatarColour(), expected);
        // Two more invitations bring up the count line, so that the screenshot shows it together
        // with the avatar.
        if (avatar == QLatin1String("own")) {
            m_dialog->newInvite(invite(QStringLiteral("Later 1")));
            m_dialog->newInvite(invite(QStringLiteral("Later 2")));
            QVERIFY(testsupport::screenshot(m_dialog, QStringLiteral("follow-page2-invitation")));
        }
    }

    void acceptingAnInvitation()
    {
        QSignalSpy followedSpy(m_dialog, &FollowWebshareDialog::webshareFollowed);
        Utility::WebShareInvite first = invite(QStringLiteral("Accepted"));
        m_dialog->newInvite(first);
        // Accepting does two things on the service: it creates the favourite and deletes the
        // invitation from the life stream. The page changes to PageDone once the share is
        // followed.
        widget<QPushButton>("btnNext")->click();
        QTRY_COMPARE(lifeStreamDeletes().size(), 1);
        QTRY_COMPARE(page(), int(FollowWebshareDialog::PageDone));
        QCOMPARE(followedSpy.count(), 1);
        const QString body = QString::fromUtf8(
            m_f->fixture()
                .answered(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/users/*/favorites/")))
                .first()
                .request.body);
        // The favourite is created by the id of the share, so the id from the invitation must
        // appear in the request's body.
        QVERIFY(body.contains(QStringLiteral("webShareId=\"%1\"").arg(first.webShare.id)));

        // An invitation whose password no longer works cannot be followed; "Ok" drops it.
        widget<QPushButton>("btnBack")->click(); // "No": nothing else waits, the window closes
        m_dialog->newInvite(invite(QStringLiteral("Changed"), QString(), QStringLiteral("old")));
        // Makes the service refuse the follow with 403, as for a password that has been changed
        // since the invitation was sent.
        m_f->service().inject(
            DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/users/*/favorites/")), DevFault::replyWith(403));
        // Created only now, so that the closing of the window after the first invitation is not
        // counted.
        QSignalSpy rejected(m_dialog, &QDialog::rejected);
        widget<QPushButton>("btnNext")->click();
        // Trying again would not help, so the next button disappears and the other one becomes
        // "Ok", which drops the invitation and closes the window.
        QTRY_VERIFY(!widget<QPushButton>("btnNext")->isVisible());
        QCOMPARE(widget<QLabel>("followDescription")->text(),
            QStringLiteral("The password is invalid and you can't follow the ZozEdeda anymore. Ask the owner for "
                           "another invitation."));
        QVERIFY(!widget<QLabel>("lblFromUser")->isVisible());
        QCOMPARE(widget<QPushButton>("btnBack")->text(), QStringLiteral("Ok"));
        widget<QPushButton>("btnBack")->click();
        QCOMPARE(rejected.count(), 1);
        // The count runs on from the first half of the test: one delete had been answered for
        // "Accepted", and by now there are two more.
        QTRY_COMPARE(lifeStreamDeletes().size(), 3);
    }

    void backWhileFollowingKeepsTheInvitation()
    {
        const DevMatch follow = DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/users/*/favorites/"));
        // The service keeps the follow request without answering it, which leaves the dialog in
        // the middle of following for as long as the test needs.
        m_f->service().inject(follow, DevFault::held());
        QSignalSpy held(&m_f->service(), &DevService::requestHeld);
        m_dialog->newInvite(invite(QStringLiteral("Kept")));
        widget<QPushButton>("btnNext")->click();
        // The button is pressed only when the request has reached the service; earlier there might
        // be nothing to cancel yet.
        QVERIFY(held.wait());
        QCOMPARE(widget<QPushButton>("btnBack")->text(), QStringLiteral("Cancel"));
        // Cancel gives up the follow but not the invitation: the same page comes back with
        // "Reject" on the button, and the window stays open.
        widget<QPushButton>("btnBack")->click();
        QCOMPARE(page(), int(FollowWebshareDialog::PageWebshareInvite));
        QCOMPARE(widget<QPushButton>("btnBack")->text(), QStringLiteral("Reject"));
        QCOMPARE(headerText(), QStringLiteral("Bob Builder has shared 'Kept' with you"));
        QVERIFY(m_dialog->isVisible());
        // Answers the held request after the cancel. The count of deletes must stay at one even
        // though the invitation is on show again.
        m_f->service().releaseAll();
        QTRY_COMPARE(lifeStreamDeletes().size(), 1); // sent with the follow, not again
    }

    void failedListingAsksAgainNextTime()
    {
        followed(QStringLiteral("Later"));
        // This reply is used up by the first listing; the second one is answered from the model.
        m_f->service().inject(listing(), DevFault::replyWith(500));
        m_dialog->getAllFavorites(false);
        favouritesHandled(1);
        QVERIFY(!m_dialog->isVisible());
        // A failed listing must not count as done: the same call has to send a new request, which
        // is why two answers are expected below, and the favourite is offered this time.
        m_dialog->getAllFavorites(false);
        favouritesHandled(2);
        QCOMPARE(widget<QLabel>("lblFavoriteName")->text(), QStringLiteral("Later"));
        QVERIFY(m_dialog->isVisible());
    }

    void offeredFavourites_data()
    {
        QTest::addColumn<QString>("created"); // days ago, or the text itself
        QTest::addColumn<QString>("webShareId");
        QTest::addColumn<QString>("documentId");
        QTest::addColumn<QString>("here"); // "synced" or "declined" on this device
        QTest::addColumn<bool>("offered");
        // The row the others vary: one day old, an ordinary share, the document id "0" of a whole
        // folder, and nothing known on this device.
        QTest::newRow("new") << QStringLiteral("1") << QStringLiteral("77") << QStringLiteral("0") << QString() << true;
        QTest::newRow("30 days old") << QStringLiteral("30") << QStringLiteral("77") << QStringLiteral("0") << QString()
                                     << true;
        // The age limit lies between this row and the one before: 30 days are still offered, 31
        // are not.
        QTest::newRow("31 days old") << QStringLiteral("31") << QStringLiteral("77") << QStringLiteral("0") << QString()
                                     << false;
        QTest::newRow("placeholder share") << QStringLiteral("1") << FollowWebshareDialog::placeholderWebShareId
                                           << QStringLiteral("0") << QString() << false;
        QTest::newRow("synced here") << QStringLiteral("1") << QStringLiteral("77") << QStringLiteral("0")
                                     << QStringLiteral("synced") << false;
        QTest::newRow("declined here") << QStringLiteral("1") << QStringLiteral("77") << QStringLiteral("0")
                                       << QStringLiteral("declined") << false;
        // A document id other than "0" means that a single file is shared, and those are not
        // offered.
        QTest::newRow("a file") << QStringLiteral("1") << QStringLiteral("77") << QStringLiteral("55") << QString()
                                << false;
        // A time that cannot be read must not hide a favourite: it is offered as if it were
        // recent.
        QTest::newRow("unreadable time") << QStringLiteral("yesterday") << QStringLiteral("77") << QStringLiteral("0")
                                         << QString() << true;
    }
    void offeredFavourites()
    {
        QFETCH(QString, created);
        QFETCH(QString, webShareId);
        QFETCH(QString, documentId);
        QFETCH(QString, here);
        QFETCH(bool, offered);
        bool isNumber = false;
        const int days = created.toInt(&isNumber);
        // A number counts back from now, other text goes into the reply unchanged. The reply is
        // handled a moment later, so the 30 days row is by then slightly older than 30 times 24
        // hours and must still be offered.
        const QString createdText = isNumber
            ? QDateTime::currentDateTimeUtc().addDays(-days).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))
            : created;
        // Written by hand and sent in place of the model's listing, so that a row can contain an
        // unreadable time or the placeholder's id.
        const QByteArray reply = QStringLiteral(
            "<favorites><favorite id=\"f1\" name=\"Fav\" access=\"read\" folder_id=\"100\" created=\"%1\" "
            "sharingUserName=\"bob\" webShareId=\"%2\" webShareName=\"Fav\" document_id=\"%3\"/></favorites>")
                                     .arg(createdText, webShareId, documentId)
                                     .toUtf8();
        m_f->service().inject(listing(), DevFault::replyWith(200, reply, {}, "application/xml"));
        if (here == QLatin1String("synced")) {
            // The id "f1" is the one in the reply; it ties this local folder to the listed
            // favourite.
            auto* folder = new SyncFolder(m_home.filePath(QStringLiteral("Fav")), QStringLiteral("Favorites://Fav"),
                QStringLiteral("f1"), SyncFolder::ReadFavorite);
            QVERIFY(m_f->folderModel()->addSyncFolder(folder));
        } else if (here == QLatin1String("declined")) {
            // Only the id is filled in, so the dialog can recognise a declined favourite by
            // nothing else. The row "unreadable time" uses the same id and expects an offer, so
            // this record must not last beyond its own row.
            Utility::Favorite declined;
            declined.id = QStringLiteral("f1");
            QVERIFY(FavoriteRejDBManager::insertRejectedFavorite(declined));
        }
        m_dialog->getAllFavorites(false);
        favouritesHandled(1);
        // The listing has been handled by now, so a hidden dialog means that the favourite was
        // turned down and not that it is still to come.
        QCOMPARE(m_dialog->isVisible(), offered);
        if (offered) {
            QCOMPARE(page(), int(FollowWebshareDialog::PageDone));
            QCOMPARE(widget<QLabel>("lblFavoriteName")->text(), QStringLiteral("Fav"));
        }
    }

    // A refresh of the favourites answered after a follow lists the share just followed: it is not offered again
    // once the user has answered for it.
    void followedShareIsNotOfferedAgainByALateRefresh()
    {
        m_f->share(QStringLiteral("Late"));
        // Only one listing is held back, the one that newFollow() sends, so the follow below can
        // finish while it is still open.
        m_f->service().inject(listing(), DevFault::held(), 1);
        m_dialog->newFollow(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->service().heldRequests().size(), 1, 20000);
        widget<QLineEdit>("txtCopyLink")->setText(m_f->webAddress() + QStringLiteral("bob/Late"));
        widget<QPushButton>("btnNext")->click();
        QTRY_COMPARE(widget<QLabel>("lblFavoriteName")->text(), QStringLiteral("Late"));
        // Exactly one request was held. Its answer reaches the dialog while the page for "Late" is
        // already on show.
        QCOMPARE(m_f->service().releaseAll(), 1);
        favouritesHandled(1);

        ScriptedPrompt prompt;
        QSignalSpy accepted(m_dialog, &QDialog::accepted);
        widget<QPushButton>("btnNext")->click(); // "Yes"
        // Had the late listing put the share in the queue again, "Yes" would have brought up the
        // same share once more and the window would have stayed open.
        QCOMPARE(accepted.count(), 1);
        QVERIFY(!m_dialog->isVisible());
    }

    void newFollowModeQueuesAndRefreshAppends()
    {
        followed(QStringLiteral("Queued"));
        m_f->share(QStringLiteral("Mine"));
        m_dialog->newFollow(true);
        favouritesHandled(1);
        // The favourite that was found does not push aside the address being entered; it waits,
        // and a single one gets no count line.
        QCOMPARE(page(), int(FollowWebshareDialog::PageInput));
        QVERIFY(pendingLine().isEmpty());
        // The model still holds just one followed share, so a count of 2 means that the second
        // listing was appended to the queue, not merged with what was waiting.
        m_dialog->getAllFavorites(true);
        favouritesHandled(2);
        m_dialog->printPendingInvites();
        QCOMPARE(pendingLine(), QStringLiteral("You are following 2 new shares."));

        widget<QLineEdit>("txtCopyLink")->setText(m_f->webAddress() + QStringLiteral("bob/Mine"));
        widget<QPushButton>("btnNext")->click();
        QTRY_COMPARE(widget<QLabel>("lblFavoriteName")->text(), QStringLiteral("Mine"));
        // Declining the share just followed brings up the next one in the queue on the same page,
        // so the window stays open.
        widget<QPushButton>("btnBack")->click(); // "No"
        QCOMPARE(page(), int(FollowWebshareDialog::PageDone));
        QCOMPARE(widget<QLabel>("lblFavoriteName")->text(), QStringLiteral("Queued"));
        QVERIFY(m_dialog->isVisible());
    }
};

// The dialog and its labels are widgets and need a QApplication, which the GUI-less main does not
// create.
QTEST_MAIN(TestFollowInvites)
#include "tst_followinvites.moc"
