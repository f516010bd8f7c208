/*
 * Opens web pages from the two tab controllers and checks the address they produce, with its
 * sign-in query and target fragment. onOpenInBrowser() triggers the request matched by userAuth,
 * the reply's token goes into the query, and the finished URL lands in m_tabs->opened. init()
 * builds a fresh fixture, views and controllers for each test and data row. Tests that need a
 * failing or slow reply inject it for userAuth before they open the page. tokenFromReply() and
 * query() are also tested directly, without a request.
 */
#include "store/snapshot.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "tests/common/tabfixture.h"
#include "tests/common/testsupport.h"
#include "ui/views/clickabletableview.h"
#include "ui/views/foldermodel.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/signedinpage.h"
#include "ui/views/tabcontrollerfollowing.h"
#include "ui/views/tabcontrollersynced.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const DevMatch userAuth = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/userauth"));

// The sharing user and the name make up the expected fragment: bob and Plans give
// "following:/bob_Plans".
Utility::Favorite plans()
{
    Utility::Favorite favorite;
    favorite.name = QStringLiteral("Plans");
    favorite.id = QStringLiteral("fav-1");
    favorite.access = QStringLiteral("read");
    favorite.webShare.sharingUsername = QStringLiteral("bob");
    return favorite;
}

}

class TestSignedInPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(ControllerFixture::setUpProgram(m_home));
        // Qt needs the list type registered under this name before it can carry it through a
        // queued connection.
        qRegisterMetaType<QList<Utility::Favorite>>("QList<Utility::Favorite>");
    }
    void init()
    {
        // The fixture comes first because both controllers take the user, client and controller it
        // supplies.
        m_tabs.reset(new TabFixture);
        QVERIFY(m_tabs->start());
        m_syncedView.reset(new ClickableTableView(nullptr));
        m_followView.reset(new ClickableTableView(nullptr));
        VellumoUnthreaded* client = &m_tabs->fx().fixture().client();
        m_synced.reset(new TabControllerSynced(
            m_tabs->fx().user(), client, m_tabs->fx().controller(), &m_tabs->model(), m_syncedView.get(), nullptr));
        m_following.reset(new TabControllerFollowing(
            m_tabs->fx().user(), client, m_tabs->fx().controller(), m_followView.get(), nullptr));
        m_folder = m_tabs->folder(QStringLiteral("/nowhere/Docs"), QStringLiteral("Docs"));
        // This id is what the expected "sync:/4711" fragment is made of.
        m_folder->getSnapshot()->setFolderId(QStringLiteral("4711"));
        // Restored before each test because the setter is static, so the short timeout of one
        // noTokenNoQuery() row would otherwise carry over.
        SignedInPage::setReplyTimeout(60000); // ample on a loaded machine
        testsupport::takeLog();
    }
    void cleanup()
    {
        // The "no answer in time" row leaves its reply held, so it is released while the client
        // still exists.
        m_tabs->fx().service().releaseAll();
        // The controllers hold raw pointers to the views and the fixture's objects, so they are
        // destroyed before them.
        m_following.reset();
        m_synced.reset();
        m_followView.reset();
        m_syncedView.reset();
        m_tabs.reset();
    }

    void tokens_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("token");
        // The 32 characters of the token, then eight that must be dropped. With the six-byte
        // prefix this makes 46 bytes.
        const QByteArray forty = QByteArrayLiteral("0123456789abcdef0123456789abcdefXXXXXXXX");
        QTest::newRow("46 bytes") << QByteArray("UA0040" + forty) << "0123456789abcdef0123456789abcdef";
        QTest::newRow("zero byte ends it")
            << QByteArray("UA0040" + forty + '\0' + "rest") << "0123456789abcdef0123456789abcdef";
        // The eight characters are cut out of the middle, not off the end: "yz" behind them joins
        // the first 32, giving 34.
        QTest::newRow("characters after the check stay")
            << QByteArray("UA0040" + forty + "yz") << "0123456789abcdef0123456789abcdefyz";
        QTest::newRow("32 characters") << QByteArray("UA0040" + forty.left(32)) << "0123456789abcdef0123456789abcdef";
        QTest::newRow("6 bytes") << QByteArray("UA0040") << "";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void tokens()
    {
        QFETCH(QByteArray, body);
        QTEST(SignedInPage::tokenFromReply(body), "token");
    }

    void queries()
    {
        // The plus and the ampersand must be escaped, or the web site would read a space and the
        // start of another parameter.
        QCOMPARE(SignedInPage::query(QStringLiteral("ada lovelace"), QStringLiteral("a+b&c")),
            QStringLiteral("?u=ada%20lovelace&has=a%2Bb%26c"));
        // An empty token drops the whole query, the user name included.
        QCOMPARE(SignedInPage::query(QStringLiteral("ada"), QString()), QString());
    }

    // The folder's page opens with the user and a fresh token; the token is nowhere in the log.
    void pagesOpenSignedIn()
    {
        // Both calls must return with the page already opened, since the count is compared right
        // after them without waiting.
        m_synced->onOpenInBrowser(m_folder);
        SyncFolder followed(plans());
        m_following->onOpenInBrowser(&followed);
        QCOMPARE(m_tabs->opened.size(), 2);
        const QString root = m_tabs->fx().fixture().client().getWebAddress();
        // The root is escaped because its dots would otherwise match any character. Group 1
        // captures the token, group 2 the target after the hash.
        const QRegularExpression signedIn(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(root) + QStringLiteral("en/\\?u=ada%20lovelace&has=([0-9a-f]{32})#(.*)")));
        QStringList tokens;
        QStringList targets;
        for (const QUrl& url : m_tabs->opened) {
            // The fully encoded form keeps "%20", which the default form would show as a space and
            // the pattern would miss.
            const QRegularExpressionMatch match = signedIn.match(url.toString(QUrl::FullyEncoded));
            QVERIFY2(match.hasMatch(), qPrintable(url.toString()));
            tokens << match.captured(1);
            targets << match.captured(2);
        }
        QCOMPARE(targets, (QStringList { QStringLiteral("sync:/4711"), QStringLiteral("following:/bob_Plans") }));
        // Two different tokens and two answered requests show that a token is not reused for the
        // next page.
        QVERIFY(tokens.at(0) != tokens.at(1));
        QCOMPARE(m_tabs->fx().fixture().answered(userAuth).size(), 2);
        const QString log = testsupport::takeLog().join(QLatin1Char('\n'));
        for (const QString& token : tokens)
            QVERIFY(!log.contains(token));
    }

    // Without a token the page still opens, without the query, so the web site asks for a sign-in.
    void noTokenNoQuery_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("held");
        QTest::newRow("failure") << 500 << QByteArray("oops") << false;
        QTest::newRow("short body") << 200 << QByteArray("UA00") << false;
        // The status and body of this row are not used, because a held fault replaces the reply.
        QTest::newRow("no answer in time") << 0 << QByteArray() << true;
    }
    void noTokenNoQuery()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, held);
        m_tabs->fx().service().inject(userAuth, held ? DevFault::held() : DevFault::replyWith(status, body));
        // Long enough for the request to reach the service on a busy machine before the page gives up on it.
        SignedInPage::setReplyTimeout(held ? 2000 : 60000);
        m_synced->onOpenInBrowser(m_folder);
        QCOMPARE(m_tabs->opened,
            QList<QUrl> { QUrl(m_tabs->fx().fixture().client().getWebAddress() + QStringLiteral("en/#sync:/4711")) });
        // Polled rather than compared at once, so a request recorded after the page opened still
        // counts.
        QTRY_COMPARE(m_tabs->fx().fixture().answered(userAuth).size(), 1);
    }

    // The Following grid is rebuilt while the page waits for its token: the tile's folder is deleted then, and
    // the page still opens for the share it was asked for.
    void aRebuildDuringTheWait()
    {
        m_following->onGetFavoritesDone({ plans() });
        QCOMPARE(m_following->getModel()->getFolderCount(), 1);
        // The QPointer turns null when the rebuild deletes the folder, which is how the test
        // proves the deletion took place.
        QPointer<SyncFolder> tile = m_following->getModel()->getFolder(0);
        // The reply takes 300 ms and the rebuild comes at 50 ms, so the rebuild falls inside the
        // wait.
        m_tabs->fx().service().inject(userAuth, DevFault::latency(300));
        QTimer::singleShot(50, this, [this] {
            Utility::Favorite other = plans();
            other.name = QStringLiteral("Other");
            other.id = QStringLiteral("fav-2");
            m_following->onGetFavoritesDone({ other });
            // Carries out pending deleteLater() calls at once, so the tile is gone before the
            // waiting call goes on.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        m_following->onOpenInBrowser(tile);
        QVERIFY(!tile);
        QCOMPARE(m_tabs->opened.size(), 1);
        // The new grid holds "Other", so this ending shows that the target still belongs to the
        // deleted tile.
        QVERIFY(m_tabs->opened.at(0).toString().endsWith(QLatin1String("#following:/bob_Plans")));
        QVERIFY(m_tabs->opened.at(0).toString().contains(QLatin1String("has=")));
    }

private:
    QTemporaryDir m_home;
    std::unique_ptr<TabFixture> m_tabs;
    std::unique_ptr<ClickableTableView> m_syncedView;
    std::unique_ptr<ClickableTableView> m_followView;
    std::unique_ptr<TabControllerSynced> m_synced;
    std::unique_ptr<TabControllerFollowing> m_following;
    // Comes from the fixture in init() and is not deleted here; it is valid only as long as m_tabs
    // holds that fixture.
    SyncFolder* m_folder = nullptr;
};

QTEST_MAIN(TestSignedInPage)
#include "tst_signedinpage.moc"
