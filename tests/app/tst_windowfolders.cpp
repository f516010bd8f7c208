/*
 * Calls the window's slots or emits the signals of its tray, header, client and dialogs, then
 * checks the user's folders, the settings and the scheduler. The init step starts a service,
 * clears stored state, opens a window and writes the account's credentials into client and user,
 * so no test goes through the login page. ScriptedPrompt replies to questions from a queue,
 * overrides run the modal dialogs, and Opened collects URLs. Functions ending in _data supply the
 * rows, and init and cleanup run around each row. The window is closed before the service stops.
 */
#include "app/platform/loginitems.h"
#include "app/syncmanager.h"
#include "app/ui_syncmanager.h"
#include "core/cloudprofile.h"
#include "core/cloudselectfoldercache.h"
#include "devservice/devservice.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "ui/dialogs/helpdialog.h"
#include "ui/dialogs/options.h"
#include "ui/dialogs/ui_options.h"
#include "ui/share/followwebsharedialog.h"
#include "ui/share/sharedialog.h"
#include "ui/views/appheader.h"
#include "ui/views/dialogrunner.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/loadingwidget.h"
#include "ui/views/signedinpage.h"
#include "ui/views/systemtrayicon.h"

#include "tests/common/portsupport.h"
#include "tests/common/screenshot.h"
#include "tests/common/scriptedprompt.h"
#include "tests/common/servicefixture.h"
#include "tests/common/testsupport.h"
#include "tests/common/windowfixture.h"
#include "tests/dialogs/pickersupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

// Keeps what the program hands the desktop to open, by scheme.
class Opened : public QObject {
    Q_OBJECT
public:
    // Takes over all three schemes for as long as the object lives, so it must exist before the
    // action under test opens a link.
    Opened()
    {
        for (const char* scheme : { "https", "http", "file" })
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    // A failed check returns from the test early; unregistering in the destructor covers that path
    // too, so no handler is left pointing at a dead object.
    ~Opened() override
    {
        for (const char* scheme : { "https", "http", "file" })
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    // In the order of opening, so a test can check both how many links were opened and which.
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

// The sign-in request made when the website is opened. The same match serves to inject a fault and
// to count the answered requests.
const DevMatch userAuth = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/userauth"));

}

// Adding folders, sharing and following, the options and the tray's and web's actions of the real window, against
// the development service, with every question answered through the prompt.
class TestWindowFolders : public QObject {
    Q_OBJECT

    WindowFixture m_fx;
    // Points into m_fx and is set again by each init, so it must not be used before init has run.
    ServiceFixture* m_fixture = nullptr;
    // Opened by init and closed through m_fx in cleanup; the tests borrow it and do not delete it.
    SyncManager* m_window = nullptr;

    DevService& service() { return m_fixture->service(); }
    // QSettings cannot be copied, so this works because the returned temporary is built in place.
    // Each call gives a short-lived object whose destructor writes pending changes.
    QSettings settings() const { return WindowFixture::settings(); }

    SyncFolder* addFolder(const QString& path, int type, const QString& name = QString())
    {
        auto* folder
            = new SyncFolder(path, QStringLiteral("quilm://") + (name.isEmpty() ? path.section('/', -1) : name));
        folder->setFolderType(SyncFolder::FolderType(type));
        if (!name.isEmpty())
            folder->setName(name);
        return m_window->folderModel()->addSyncFolder(folder);
    }

    // Keeps the user's own folder order, and callers compare the whole list, so a changed order
    // fails as well.
    QStringList paths() const
    {
        QStringList out;
        for (SyncFolder* folder : m_window->user()->getFolders())
            out << folder->getPath();
        return out;
    }

    // Builds a share from the other side: bob's account, a folder in his quilm drive, a web share
    // on it, and a favourite that gives it to the test's user. The share has to be added before
    // the favourite, which carries the id that addWebShare returns. That id is also the result,
    // for comparison with the folder the window creates.
    QString share(const QString& name, const QString& access)
    {
        DevModel& model = service().model();
        const QString bob = service().addAccount(QStringLiteral("bob"), QStringLiteral("pw"));
        const QString folder = model.createFolder(model.drive(bob, QStringLiteral("quilm"))->rootFolderId, name);
        DevModel::WebShare w;
        w.ownerId = bob;
        w.name = name;
        w.access = access;
        w.folderId = folder;
        DevModel::Favorite favorite;
        favorite.userId = m_fixture->userId();
        favorite.name = name;
        favorite.access = access;
        favorite.folderId = folder;
        favorite.sharingUserName = QStringLiteral("bob");
        favorite.webShareId = model.addWebShare(w);
        favorite.webShareName = name;
        model.addFavorite(favorite);
        return favorite.webShareId;
    }

    // Brings the dialog to the point where a share has been chosen, without asking the service.
    // The ids are made from the name, so "Plans" gives "fav-Plans", "ws-Plans" and "f-Plans"; this
    // helper creates nothing on the service to match them. The dialog is returned so that calls
    // can be chained.
    FollowWebshareDialog* prepared(FollowWebshareDialog* dialog, const QString& name)
    {
        dialog->onSyncFolderCreate(name, QStringLiteral("fav-") + name, QStringLiteral("ws-") + name,
            QStringLiteral("f-") + name, QStringLiteral("bob"), SyncFolder::ReadFavorite);
        return dialog;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_fx.prepare());
        // A static setting, made once here before init opens the first window.
        SignedInPage::setReplyTimeout(60000);
    }

    void init()
    {
        // The service comes first, because the account and its user id are needed by the steps
        // that follow.
        QVERIFY(m_fx.startService(WindowFixture::Account));
        m_fixture = &m_fx.account();
        portsupport::loadProfile(service(), m_fixture->userId());
        QVERIFY(testsupport::resetDatabase({ m_fixture->userId().toInt() }));
        // The expected texts are English, and webLinks and options store other languages. It is
        // set before the window opens so that the window starts with it.
        settings().setValue(QStringLiteral("language"), QStringLiteral("en"));
        // An entry left by an earlier row would break schedulerSwitchedOn, which expects no
        // autostart while the scheduler is stopped.
        QFile::remove(LoginItems::entryPath());
        m_window = m_fx.openWindow();
        // Client and user each keep their own copy of the identity, so both are filled in. The
        // client gets the ha1 value in place of the password.
        m_window->client()->setUser(ServiceFixture::userName, m_fixture->ha1());
        m_window->client()->setUserId(m_fixture->userId());
        m_window->user()->setUserId(m_fixture->userId());
        m_window->user()->setUsername(ServiceFixture::userName);
    }

    void cleanup()
    {
        // The window goes while its service still runs. The folder cache is a singleton that
        // outlives the window, so it is emptied here or the next test could see folders of this
        // one.
        m_fx.closeWindow();
        CloudSelectFolderCache::getInstance()->clear();
        m_fx.stop();
    }

    // This singleton outlives the windows as well, and is cleared once after the last test.
    void cleanupTestCase() { CloudProfile::getInstance()->clear(); }

    // Each row gives the folders already present, the new path, the queued replies, the verdict,
    // the texts in the order they are asked, and the folders that remain. The number before the
    // colon is the folder type: 0 for a normal folder, 1 for the root folder, 2 for a favourite.
    void validateAddSyncFolder_data()
    {
        QTest::addColumn<QStringList>("existing"); // "type:path"
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("left");
        // Text a belongs to a new path inside an existing folder, text b to a new path around one.
        // The comparison is exact, including the space after the line break that b has and a does
        // not.
        const QString a = "You can't have a sync folder within a sync folder.\nDo you want to remove the previous "
                          "folder and make this the sync folder instead?";
        const QString b = "You can't have a sync folder within a sync folder.\n Do you want to remove the underlying "
                          "folder and make this the sync folder instead?";
        const int ok = QMessageBox::Ok;
        const int cancel = QMessageBox::Cancel;
        QTest::newRow("same path as a normal folder")
            << QStringList { "0:/a/Docs" } << "/a/Docs" << QList<int> {} << false
            << QStringList { "You can't have two Syncfolders with the same path" } << QStringList { "/a/Docs" };
        // A favourite does not count as an obstacle: even the identical path is accepted without a
        // question.
        QTest::newRow("same path as a favourite") << QStringList { "2:/a/Docs" } << "/a/Docs" << QList<int> {} << true
                                                  << QStringList {} << QStringList { "/a/Docs" };
        // The new path ends in a slash and the stored one does not; they still have to count as
        // the same place.
        QTest::newRow("the root folder again")
            << QStringList { "1:/a/Vellumo" } << "/a/Vellumo/" << QList<int> {} << false
            << QStringList { "You can't have two Vellumo Syncfolders" } << QStringList { "/a/Vellumo" };
        QTest::newRow("inside the root folder")
            << QStringList { "1:/a/Vellumo" } << "/a/Vellumo/Sub" << QList<int> {} << false
            << QStringList { "You can't have a sync folder within the Vellumo folder" } << QStringList { "/a/Vellumo" };
        QTest::newRow("around the root folder")
            << QStringList { "1:/a/Vellumo" } << "/a" << QList<int> {} << false
            << QStringList { "You can't have the Vellumo folder within a sync folder" } << QStringList { "/a/Vellumo" };
        QTest::newRow("text A, cancelled") << QStringList { "0:/a/Docs" } << "/a/Docs/Sub" << QList<int> { cancel }
                                           << false << QStringList { a } << QStringList { "/a/Docs" };
        QTest::newRow("text B, cancelled") << QStringList { "0:/a/Docs/Sub" } << "/a/Docs" << QList<int> { cancel }
                                           << false << QStringList { b } << QStringList { "/a/Docs/Sub" };
        QTest::newRow("three levels deep") << QStringList { "0:/a/Docs" } << "/a/Docs/x/y" << QList<int> { cancel }
                                           << false << QStringList { a } << QStringList { "/a/Docs" };
        // The last part, "Docs2", begins with the folder's own name, yet the path lies inside
        // "/a/Docs" and the question has to come.
        QTest::newRow("look-alike name inside")
            << QStringList { "0:/a/Docs" } << "/a/Docs/Docs2" << QList<int> { cancel } << false << QStringList { a }
            << QStringList { "/a/Docs" };
        // The favourite at "/a/Docs" also surrounds the new path but is exempt. The search must
        // pass over it and go on to "/a/Docs/Sub", which raises the one question.
        QTest::newRow("exempt folder before a nested one")
            << QStringList { "2:/a/Docs", "0:/a/Docs/Sub" } << "/a/Docs/Sub/x" << QList<int> { cancel } << false
            << QStringList { a } << QStringList { "/a/Docs", "/a/Docs/Sub" };
        // As plain text "/a/Documents" begins with "/a/Doc", but it is a sibling and not a
        // subfolder. A bare prefix comparison would ask here.
        QTest::newRow("beside a shorter name") << QStringList { "0:/a/Doc" } << "/a/Documents" << QList<int> {} << true
                                               << QStringList {} << QStringList { "/a/Doc" };
        // Removing One moves Two into its place in the list. If the search moved on after a
        // removal, Two would be skipped; the second question and the remaining "/b/Other" show
        // that it was not.
        QTest::newRow("Ok removes, the same place is tested again")
            << QStringList { "0:/a/Docs/One", "0:/a/Docs/Two", "0:/b/Other" } << "/a/Docs" << QList<int> { ok, ok }
            << true << QStringList { b, b } << QStringList { "/b/Other" };
    }

    void validateAddSyncFolder()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, path);
        QFETCH(QList<int>, answers);
        QFETCH(bool, valid);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, left);
        // An entry such as "0:/a/Docs" is split by position: one digit for the type, a colon, then
        // the path. A type with two digits would not fit.
        for (const QString& entry : existing) {
            const QString folderPath = entry.mid(2);
            const int type = entry.left(1).toInt();
            QVERIFY(addFolder(folderPath, type, type == SyncFolder::VellumoRootFolder ? "Vellumo" : QString()));
        }
        ScriptedPrompt prompt;
        // Rows that expect a plain error queue nothing, since such a message offers just an Ok
        // button.
        for (int answer : answers)
            prompt.answer(Prompt::Answer::pressed(QMessageBox::StandardButton(answer)));
        QCOMPARE(m_window->validateAddSyncFolder(path, QStringLiteral("quilm://x"), false), valid);
        QStringList asked;
        for (const Prompt::Question& q : prompt.questions()) {
            asked << q.text;
            QCOMPARE(q.informativeText, QString());
            // The title tells the two kinds apart: "Error with sync folder" is a choice with Ok
            // and Cancel, while any other title is a refusal with Ok alone.
            QCOMPARE(q.buttons,
                q.title == QLatin1String("Error with sync folder") ? QMessageBox::Ok | QMessageBox::Cancel
                                                                   : QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        QCOMPARE(asked, texts);
        // Validation may remove folders but does not add the new one, so an accepted path is
        // missing from the list as well.
        QCOMPARE(paths(), left);
    }

    // The type column is the number getFavoriteType() has to return for that access. Only update
    // access leaves the folder bidirectional.
    void addFolderFromThePicker_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("mode");
        QTest::newRow("read: download only") << "read" << 0 << int(SyncFolder::DownloadMode);
        QTest::newRow("create: download only") << "create" << 1 << int(SyncFolder::DownloadMode);
        QTest::newRow("update keeps its direction") << "update" << 2 << int(SyncFolder::BidirectionalMode);
    }

    void addFolderFromThePicker()
    {
        QFETCH(QString, access);
        QFETCH(int, type);
        QFETCH(int, mode);
        const QString webShareId = share(QStringLiteral("Plans"), access);
        const QString local = m_fx.home() + QStringLiteral("/Plans");
        QVERIFY(QDir().mkpath(local));
        // The window starts hidden and on the first tab, so the closing checks for the second tab
        // and a visible window prove that adding the folder brought them about.
        m_window->setStackedWidgetPage(SyncManager::MainPage);
        m_window->form()->mainPageTab->setCurrentIndex(0);
        m_window->hide();
        QString startedAt;
        // Plays the user in the picker: waits for the cloud tree, opens its first entry, chooses
        // the one share under it and then the local folder. The lambda has to return an int, so a
        // wait that times out returns Rejected instead of using QVERIFY; no folder is then
        // expected and the count below fails.
        SelectFolderDialog::RunnerOverride runner([&](SelectFolderDialog* dialog) {
            using namespace pickersupport;
            if (!QTest::qWaitFor([&] { return loaded(dialog, "quilm://"); }, 20000))
                return int(QDialog::Rejected);
            QTreeWidgetItem* following = tree(dialog)->topLevelItem(0);
            click(dialog, following);
            // The children are loaded after the click, so the share is not touched until it has
            // appeared. Exactly one is expected, the share made above.
            if (!QTest::qWaitFor([&] { return following->childCount() == 1; }, 20000))
                return int(QDialog::Rejected);
            click(dialog, following->child(0));
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeViewFileListan"));
            auto* files = qobject_cast<QFileSystemModel*>(view->model());
            // The file model turns the path into an index, which spares the test from expanding
            // the local tree level by level.
            view->setCurrentIndex(files->index(local));
            startedAt = files->rootPath();
            return int(QDialog::Accepted);
        });
        ScriptedPrompt prompt;
        m_window->onAddFolder(m_fx.home());
        // The folder follows someone else's share, so there is no offer to share it.
        QCOMPARE(prompt.questions().size(), 0);
        QCOMPARE(m_window->user()->getFolderCount(), 1);
        SyncFolder* folder = m_window->user()->getFolder(0);
        QCOMPARE(folder->getPath(), local);
        QCOMPARE(folder->getVellumoPath(), QStringLiteral("Favorites://Plans"));
        QCOMPARE(int(folder->getFolderType()), int(SyncFolder::FavoriteFolder));
        QCOMPARE(int(folder->getFavoriteType()), type);
        QCOMPARE(int(folder->getFolderMode()), mode);
        QCOMPARE(folder->getWebShareId(), webShareId);
        QCOMPARE(folder->getFavoriteSharingUser(), QStringLiteral("bob"));
        // Unconfirmed until a fetched device document lists it (the flag the follow dialog sets too).
        QVERIFY(folder->isFolderSyncedToXml());
        // A QObject's queued slots run in the thread it belongs to, so the folder must have been
        // moved to the sync thread when it was added.
        QCOMPARE(folder->thread(), m_window->syncThread());
        QCOMPARE(m_window->form()->mainPageTab->currentIndex(), 1);
        QVERIFY(m_window->isVisible());
    }

    void trayAddFolderOnlyOnTheMainPage()
    {
        ScriptedPrompt prompt;
        // Before the main page is shown the signal has to be ignored. The same signal after the
        // page change opens the folder chooser, so the page alone makes the difference.
        emit m_window->trayIcon()->trayAddFolder();
        QCOMPARE(prompt.questions().size(), 0);
        m_window->setStackedWidgetPage(SyncManager::MainPage);
        emit m_window->trayIcon()->trayAddFolder();
        QCOMPARE(prompt.questions().size(), 1);
        QCOMPARE(int(prompt.questions().first().kind), int(Prompt::Folder));
    }

    // The asked column says whether the offer to share appears, the shared column whether a share
    // window exists at the end.
    void newFolderOffersToShare_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("alreadyShared");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("shared");
        QTest::newRow("Yes shares it") << 0 << false << int(QMessageBox::Yes) << true << true;
        QTest::newRow("No") << 0 << false << int(QMessageBox::No) << true << false;
        QTest::newRow("already shared") << 0 << true << int(QMessageBox::Yes) << false << false;
        QTest::newRow("a followed share") << 2 << false << int(QMessageBox::Yes) << false << false;
        // Here the share window was opened by the test itself, so it exists at the end although
        // nothing was asked.
        QTest::newRow("shared by the share window") << 0 << true << int(QMessageBox::Yes) << false << true;
    }

    void newFolderOffersToShare()
    {
        QFETCH(int, type);
        QFETCH(bool, alreadyShared);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, shared);
        const QString path = m_fx.home() + QStringLiteral("/Fresh");
        QVERIFY(QDir().mkpath(path));
        SyncFolder* folder = addFolder(path, type);
        ScriptedPrompt prompt;
        // An answer is queued for every row, also where no question is due; the count of questions
        // tells the cases apart.
        prompt.answer(Prompt::Answer::pressed(QMessageBox::StandardButton(answer)));
        if (QTest::currentDataTag() == QLatin1String("shared by the share window")) {
            // The share window turns the folder it shared into a sync folder and says it is shared already.
            m_window->onShareFolder(path);
            QVERIFY(m_window->shareWindow());
            // The second argument plays the part of alreadyShared in the direct call, so this path
            // has to end without the offer too.
            emit m_window->shareWindow()->folderAdded(folder, true);
        } else {
            m_window->onNewSyncFolder(folder, alreadyShared);
        }
        // Both ways of announcing a folder must move it to the sync thread, whatever the answer
        // was.
        QCOMPARE(folder->thread(), m_window->syncThread());
        QCOMPARE(prompt.questions().size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(prompt.questions().first().title, QStringLiteral("Added a new Sync Folder"));
            QCOMPARE(prompt.questions().first().text, QStringLiteral("Successfully added Fresh as a new Sync Folder"));
        }
        QCOMPARE(bool(m_window->shareWindow()), shared);
    }

    void followRefusedShowsTheSameShareAgain()
    {
        const QString documents = FollowWebshareDialog::defaultParentFolder();
        // The dialog proposes its default parent folder plus the share's name, so a folder already
        // at that path makes the first accept collide.
        addFolder(documents + QStringLiteral("/Plans"), SyncFolder::NormalFolder);
        m_window->onTrayFollowWebshare();
        FollowWebshareDialog* dialog = m_window->followWindow();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        prepared(dialog, QStringLiteral("Plans"));
        // The pointer is kept because identity matters: after a refusal the dialog must still hold
        // this very object, and after success the user's list must hold it.
        SyncFolder* proposed = dialog->getNewSyncFolder();
        ScriptedPrompt prompt;
        dialog->accept();
        QCOMPARE(prompt.questions().size(), 1);
        QCOMPARE(prompt.questions().first().text, QStringLiteral("You can't have two Syncfolders with the same path"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->getNewSyncFolder(), proposed);
        QCOMPARE(m_window->user()->getFolderCount(), 1);

        // Another local folder for the same share is taken over.
        proposed->setPath(m_fx.home() + QStringLiteral("/Elsewhere"));
        // The path is free now, so the question count stays at 1. The folder passes from the
        // dialog to the user, which leaves getNewSyncFolder() null.
        dialog->accept();
        QCOMPARE(prompt.questions().size(), 1);
        QVERIFY(!dialog->getNewSyncFolder());
        QCOMPARE(m_window->user()->getFolderCount(), 2);
        QCOMPARE(m_window->user()->getFolder(1), proposed);
        QCOMPARE(proposed->thread(), m_window->syncThread());
        // The tray's entry opens the same dialog for a new follow.
        m_window->onTrayFollowWebshare();
        // The accepted dialog is reused, not replaced by a second one.
        QCOMPARE(m_window->followWindow(), dialog);
    }

    void invitations()
    {
        // Builds an invitation with an id made from the name, so "First" gets "ws-First". The
        // header text is put together from the first and last name, not from the user name.
        auto invite = [](const QString& name) {
            Utility::WebShareInvite invitation;
            invitation.webShare.id = QStringLiteral("ws-") + name;
            invitation.webShare.name = name;
            invitation.webShare.sharingUsername = QStringLiteral("bob");
            invitation.webShare.sharingUserFirstName = QStringLiteral("Bob");
            invitation.webShare.sharingUserLastName = QStringLiteral("Builder");
            invitation.webShare.access = QStringLiteral("read");
            return invitation;
        };
        emit m_window->client()->sendWebShareInvites(
            { invite(QStringLiteral("First")), invite(QStringLiteral("Second")) });
        FollowWebshareDialog* dialog = m_window->inviteWindow();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The header holds more than one label, so the right one is found by its wording. An empty
        // string means no invitation is shown.
        auto shown = [dialog] {
            for (QLabel* label : dialog->findChild<AppHeader*>()->findChildren<QLabel*>()) {
                if (label->text().contains(QLatin1String("has shared")))
                    return label->text();
            }
            return QString();
        };
        QCOMPARE(shown(), QStringLiteral("Bob Builder has shared 'First' with you"));
        // Both invitations came in one batch. The first call moves on to the second of them, and
        // the next call returns false because none is left.
        QVERIFY(dialog->nextInvite());
        QCOMPARE(shown(), QStringLiteral("Bob Builder has shared 'Second' with you"));
        QVERIFY(!dialog->nextInvite());
        // A later batch goes to the existing dialog instead of opening another.
        emit m_window->client()->sendWebShareInvites({ invite(QStringLiteral("Third")) });
        QCOMPARE(m_window->inviteWindow(), dialog);
    }

    // The favourites refresh at login uses the invitation dialog; what is accepted there reaches the window.
    void invitationAcceptedInTheLoginDialog()
    {
        // The first call creates the dialog and the second returns the same one; neither shows it.
        FollowWebshareDialog* dialog = m_window->ensureWebshareInviteDialog();
        QCOMPARE(m_window->ensureWebshareInviteDialog(), dialog);
        QVERIFY(!dialog->isVisible());
        SyncFolder* proposed = prepared(dialog, QStringLiteral("Holiday"))->getNewSyncFolder();
        // Accepting works while the dialog is hidden. The window takes over the proposed object
        // itself, so the pointer in the user's list is the same.
        dialog->accept();
        QVERIFY(!dialog->getNewSyncFolder());
        QCOMPARE(m_window->user()->getFolderCount(), 1);
        QCOMPARE(m_window->user()->getFolder(0), proposed);
    }

    void notificationOpensOnlyAnExistingFolder()
    {
        Opened opened;
        const QString gone = m_fx.home() + QStringLiteral("/Gone");
        // Neither a path that does not exist nor an empty one may open anything. After mkpath the
        // same call succeeds, so existence is what decides.
        m_window->onNotificationClicked(gone);
        m_window->onNotificationClicked(QString());
        QVERIFY(opened.urls.isEmpty());
        QVERIFY(QDir().mkpath(gone));
        m_window->onNotificationClicked(gone);
        QCOMPARE(opened.urls, QList<QUrl> { QUrl::fromLocalFile(gone) });
    }

    void shareDialogs()
    {
        ScriptedPrompt prompt;
        // Cancelling the chooser must leave no share window behind.
        prompt.answer(Prompt::Answer::cancelled());
        emit m_window->trayIcon()->trayShareFolder();
        QCOMPARE(prompt.questions().size(), 1);
        QCOMPARE(int(prompt.questions().first().kind), int(Prompt::Folder));
        QCOMPARE(prompt.questions().first().value, QDir::homePath());
        QVERIFY(!m_window->shareWindow());

        const QString folder = m_fx.home() + QStringLiteral("/Shared");
        QVERIFY(QDir().mkpath(folder));
        prompt.answer(Prompt::Answer::chosen({ folder }));
        emit m_window->trayIcon()->trayShareFolder();
        // QPointer becomes null when the dialog is deleted. The window drops its own pointer
        // during accept(), but the deletion may come later through the event loop, hence a direct
        // check for one and a polling check for the other.
        QPointer<ShareDialog> first = m_window->shareWindow();
        QVERIFY(first);
        QCOMPARE(first->windowModality(), Qt::WindowModal);
        first->accept();
        QVERIFY(!m_window->shareWindow());
        QTRY_VERIFY(!first);

        // The path is passed in directly, so no chooser answer is queued. Rejecting has to clean
        // up in the same way as accepting.
        m_window->onShareFile(folder);
        QPointer<ShareDialog> second = m_window->shareWindow();
        QVERIFY(second);
        second->reject();
        QTRY_VERIFY(!second);
        QVERIFY(!m_window->shareWindow());
    }

    // The first word of action picks a branch in options() and the following words are its values,
    // so "weekly 6 5" means day entry 6 and time entry 5.
    void options_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key"); // a setting, or "speed", "schedule"
        QTest::addColumn<QString>("expected");
        QTest::newRow("icon: first choice") << "icon0"
                                            << "menuIconMac"
                                            << "true";
        QTest::newRow("icon: second choice") << "icon1"
                                             << "menuIconMac"
                                             << "false";
        QTest::newRow("same language") << "language en"
                                       << "language"
                                       << "en";
        // The store says sv before the dialog opens. After the dialog's signal both the store and
        // the window must say en.
        QTest::newRow("another language") << "language sv"
                                          << "language"
                                          << "en";
        // The speed text is type, custom rate and limit. The 250 is the custom rate the user has
        // before any is entered.
        QTest::newRow("Max") << "maxSpeedRadio"
                             << "speed"
                             << "MAX 250 unlimited";
        QTest::newRow("Min") << "defaultSpeedRadio"
                             << "speed"
                             << "DEFAULT 250 default";
        // The rate is multiplied by 1024 for the client: 600 * 1024 = 614400.
        QTest::newRow("Custom") << "custom 600"
                                << "speed"
                                << "CUSTOM 600 614400";
        // "x" is not a number, so both the type and the stored rate stay as they were.
        QTest::newRow("Custom without a rate") << "custom x"
                                               << "speed"
                                               << "MAX 250 unlimited";
        // Left of the bar is what the user stores: 0 for daily, hour 3, and -1 for no day. Right
        // of it is the scheduler's view, where weekday 0 stands for daily.
        QTest::newRow("daily at 3") << "daily 3"
                                    << "schedule"
                                    << "0 3 -1 | 0 03:00";
        // The two sides count days differently. Entry 6 of the combo is stored as day 6, while the
        // scheduler gets 7, which is Sunday in Qt's numbering from Monday as 1.
        QTest::newRow("weekly on Sunday at 5") << "weekly 6 5"
                                               << "schedule"
                                               << "1 5 6 | 7 05:00";
        QTest::newRow("balloons hidden") << "balloons"
                                         << "balloonHidden"
                                         << "true";
    }

    void options()
    {
        QFETCH(QString, action);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QStringList words = action.split(' ');
        if (words.first() == QLatin1String("language"))
            settings().setValue("language", words.at(1));
        // Gives the speed rows a known start, which the MaxSpeed check below confirms.
        m_window->user()->setSpeedlimitType(QStringLiteral("MAX"));
        m_window->onOptions();
        Options* dialog = m_window->optionsWindow();
        QVERIFY(dialog && dialog->isVisible());
        // Nothing stored: the first choice of the icon.
        QCOMPARE(dialog->getAutoUpdateType(), Options::AutomaticUpdate);
        QCOMPARE(dialog->getSpeedLimitType(), Options::MaxSpeed);
        auto radio = [&](const QString& name) { dialog->findChild<QRadioButton*>(name)->click(); };
        if (action == QLatin1String("icon0")) {
            // The automatic choice is already selected when the dialog opens, so the other one is
            // chosen first to make the way back a real change.
            radio("notifyRadio");
            radio("automaticRadio");
        } else if (action == QLatin1String("icon1")) {
            radio("notifyRadio");
        } else if (words.first() == QLatin1String("language")) {
            emit dialog->updateLocaleSettings();
        } else if (action.endsWith(QLatin1String("Radio"))) {
            radio(action);
        } else if (words.first() == QLatin1String("custom")) {
            auto* edit = dialog->findChild<QLineEdit*>("customSpeedEdit");
            edit->setText(words.at(1));
            radio("customSpeedRadio");
            // setText() does not emit editingFinished, which a user's Return or leaving the field
            // would, so the test emits it.
            emit edit->editingFinished();
            // The dialog keeps a rate it cannot use to itself; the window refuses one all the same.
            emit dialog->updateSpeedLimit();
        } else if (words.first() == QLatin1String("daily") || words.first() == QLatin1String("weekly")) {
            const bool weekly = words.first() == QLatin1String("weekly");
            auto* use = dialog->findChild<QCheckBox*>("useSchedulerCheckbox");
            // A click toggles the box, so it is made only when the box is off; otherwise it would
            // switch the schedule off.
            if (!use->isChecked())
                use->click();
            radio(weekly ? "weeklyRadio" : "dailyRadio");
            if (weekly)
                dialog->findChild<QComboBox*>("weeklyDayCombo")->setCurrentIndex(words.at(1).toInt());
            // The time entries follow the hours, so index 3 stands for 03:00.
            dialog->findChild<QComboBox*>(weekly ? "weeklyTimeCombo" : "dailyTimeCombo")
                ->setCurrentIndex(words.last().toInt());
            emit dialog->updateScheduleSettings();
        } else if (action == QLatin1String("balloons")) {
            dialog->findChild<QCheckBox*>("balloonHiddenCheckbox")->click();
        }

        QString actual;
        if (key == QLatin1String("speed")) {
            User* user = m_window->user();
            const qint64 limit = m_window->client()->getUploadSpeedLimit();
            // For DEFAULT the client's limit must equal 1024 * defaultUploadSpeed, otherwise a
            // question mark is written and the comparison fails. A custom limit is written out as
            // a number.
            actual = user->getSpeedlimitType() + ' ' + QString::number(user->getCustomSpeed()) + ' ';
            if (user->getSpeedlimitType() == QLatin1String("MAX"))
                actual += "unlimited";
            else if (user->getSpeedlimitType() == QLatin1String("DEFAULT"))
                actual += limit == 1024 * VellumoUnthreaded::defaultUploadSpeed ? "default" : "?";
            else
                actual += QString::number(limit);
        } else if (key == QLatin1String("schedule")) {
            User* user = m_window->user();
            const QString mode = user->schedulerIsDaily() ? "0" : "1";
            actual = mode + ' ' + QString::number(user->getSchedulerTime().hour()) + ' '
                + QString::number(user->schedulerIsDaily() ? -1 : user->getSchedulerDay()) + " | ";
            // The scheduler is read separately from the user, since a change has to reach both:
            // the stored choice and the timer that acts on it.
            Scheduler* scheduler = m_window->syncScheduler();
            actual += QString::number(scheduler->getWeekday()) + ' ' + scheduler->getTime().toString("hh:mm");
            QVERIFY(scheduler->isRunning());
            QVERIFY(LoginItems::applicationIsAutostarted());
        } else {
            actual = settings().value(key).toString();
        }
        QCOMPARE(actual, expected);
        if (words.first() == QLatin1String("language"))
            QCOMPARE(m_window->language(), QStringLiteral("en"));
        // The tray shows the chosen picture at once, not at the next progress report.
        if (key == QLatin1String("menuIconMac")) {
            const QString picture = expected == QLatin1String("true") ? QStringLiteral(":/resources/vellumoBW.png")
                                                                      : QStringLiteral(":/resources/vellumo.png");
            // QIcon has no comparison of its own, so both icons are drawn at 16 pixels and the
            // images compared.
            QCOMPARE(m_window->trayIcon()->icon().pixmap(16).toImage(), QIcon(picture).pixmap(16).toImage());
        }
    }

    void schedulerSwitchedOn_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("while stopped") << false;
        QTest::newRow("while running") << true;
    }

    void schedulerSwitchedOn()
    {
        QFETCH(bool, running);
        Scheduler* scheduler = m_window->syncScheduler();
        const QDateTime earlier = QDateTime::currentDateTime().addDays(-3);
        // A last run three days back makes it visible whether the change under test touches the
        // value.
        scheduler->setLastRun(earlier);
        if (running)
            scheduler->start();
        m_window->user()->setUseScheduler(running);
        // The arguments are kind, hour and day: daily, 4 o'clock, no day.
        m_window->user()->setScheduler(0, 4, -1);
        // One second of slack, so a last run stamped in the same moment still counts as later.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        m_window->onOptions();
        auto* use = m_window->optionsWindow()->findChild<QCheckBox*>("useSchedulerCheckbox");
        QCOMPARE(use->isChecked(), running);
        // Since init removed the login entry, the running case shows that it has been made again
        // by now, and the stopped case that none was made.
        QCOMPARE(LoginItems::applicationIsAutostarted(), running);
        // A running scheduler is switched from daily to weekly, while a stopped one is switched
        // on.
        if (running)
            m_window->optionsWindow()->findChild<QRadioButton*>("weeklyRadio")->click();
        else
            use->click();
        QVERIFY(m_window->user()->useScheduler());
        QVERIFY(scheduler->isRunning());
        // Changing the kind of a running schedule keeps the old last run. Switching on from a stop
        // sets it to the present, in the scheduler and the user alike.
        if (running) {
            QVERIFY(!m_window->user()->schedulerIsDaily());
            QCOMPARE(scheduler->getLastRun(), earlier);
        } else {
            QVERIFY(scheduler->getLastRun() >= before);
            QCOMPARE(m_window->user()->getLastRun(), scheduler->getLastRun());
        }
        // A schedule needs the program running at login.
        QVERIFY(LoginItems::applicationIsAutostarted());
        // Switching off must stop the scheduler at once and also clear the user's stored choice.
        use->click();
        QVERIFY(!scheduler->isRunning());
        QVERIFY(!m_window->user()->useScheduler());
    }

    // Without a window manager the dialog's top-left corner is where the program puts it: never above or left of
    // the screen, whose edge would hide its title and first rows.
    void optionsStayOnTheScreen_data()
    {
        // The positions of the main window, from which the dialog's own place follows. The two
        // corners are where a dialog placed relative to the window could run off the screen.
        QTest::addColumn<QPoint>("window");
        QTest::newRow("top left corner") << QPoint(0, 0);
        QTest::newRow("bottom right corner") << QPoint(700, 500);
        QTest::newRow("centre") << QPoint(100, 100);
    }

    void optionsStayOnTheScreen()
    {
        QFETCH(QPoint, window);
        m_window->show();
        m_window->move(window);
        m_window->onOptions();
        Options* dialog = m_window->optionsWindow();
        QVERIFY(dialog);
        // The available area leaves out panels and docks. The frame and not just the content has
        // to fit, because the frame includes the title bar.
        const QRect screen = m_window->screen()->availableGeometry();
        const QRect frame = dialog->frameGeometry();
        QVERIFY2(screen.contains(frame),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        if (QTest::currentDataTag() == QLatin1String("centre"))
            QVERIFY(testsupport::screenshot(dialog, QStringLiteral("options-window")));
    }

    void optionsOpenedTwiceRaiseTheSameDialog()
    {
        m_window->onOptions();
        Options* dialog = m_window->optionsWindow();
        // Apply hides the dialog without destroying it, so the tray entry has to bring back the
        // same object.
        dialog->findChild<QPushButton*>("applyButton")->click();
        QVERIFY(!dialog->isVisible());
        emit m_window->trayIcon()->trayOptions();
        QCOMPARE(m_window->optionsWindow(), dialog);
        QVERIFY(dialog->isVisible());
    }

    void migrationOverlay()
    {
        // The menu entry is found by its English text, which relies on the language set in init.
        QAction* quit = nullptr;
        for (QAction* action : m_window->trayIcon()->trayMenu()->actions()) {
            if (action->text().contains(QLatin1String("Quit")))
                quit = action;
        }
        QVERIFY(quit);
        m_window->onMigratingToDatabase(true);
        // isVisibleTo() ignores whether the window itself is shown, so the overlay can be checked
        // without showing the window.
        QVERIFY(m_window->loadingWidget()->isVisibleTo(m_window));
        // Quitting is blocked while the migration runs and allowed again when it ends.
        QVERIFY(!quit->isEnabled());
        m_window->onMigratingToDatabase(false);
        QVERIFY(!m_window->loadingWidget()->isVisibleTo(m_window));
        QVERIFY(quit->isEnabled());
    }

    void trayActivation_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("shown");
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << true;
        // A Linux tray's single click is its activation.
        QTest::newRow("click") << int(QSystemTrayIcon::Trigger) << true;
        QTest::newRow("menu") << int(QSystemTrayIcon::Context) << false;
        QTest::newRow("middle button") << int(QSystemTrayIcon::MiddleClick) << false;
    }

    void trayActivation()
    {
        QFETCH(int, reason);
        QFETCH(bool, shown);
        // Starting hidden makes the outcome depend on the activation alone: the menu and the
        // middle button must leave the window as it was.
        m_window->hide();
        m_window->onTrayActivation(QSystemTrayIcon::ActivationReason(reason));
        QCOMPARE(m_window->isVisible(), shown);
    }

    void aboutBox()
    {
        int runs = 0;
        DialogRunner::Override runner([&](QDialog* dialog) {
            ++runs;
            // QVERIFY and QCOMPARE return without a value when they fail, which a lambda returning
            // int does not allow. The inner lambda takes that return; the failure is still
            // recorded and the run ends normally.
            [&] {
                QVERIFY(qobject_cast<HelpDialog*>(dialog));
                QCOMPARE(dialog->parentWidget(), m_window);
                QCOMPARE(dialog->windowModality(), Qt::WindowModal);
            }();
            return int(QDialog::Accepted);
        });
        emit m_window->header()->onAboutClicked();
        QCOMPARE(runs, 1);
        // The dialog has to be gone after its run, or each opening would leave another child on
        // the window.
        QVERIFY(m_window->findChildren<HelpDialog*>().isEmpty());
    }

    // The path column is appended to the service's web address as it stands, with the language as
    // its first part.
    void webLinks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("path");
        QTest::newRow("help in German") << "de"
                                        << "onHelp"
                                        << "de/sync/help";
        QTest::newRow("pricing") << "en"
                                 << "onBuyStorage"
                                 << "en/pricing?o=cs_m_b";
        QTest::newRow("the tab bar's help button") << "sv"
                                                   << "help button"
                                                   << "sv/sync/help";
    }

    void webLinks()
    {
        QFETCH(QString, language);
        QFETCH(QString, slot);
        QFETCH(QString, path);
        // The window was opened with en, so the link has to be built from the setting as it is at
        // the click, not as it was at the start.
        settings().setValue("language", language);
        Opened opened;
        // The slots are called by name through the meta-object, so a renamed slot shows up as a
        // missing URL and not as a compile error.
        if (slot == QLatin1String("help button"))
            m_window->helpTabButton()->click();
        else
            QMetaObject::invokeMethod(m_window, slot.toLatin1().constData());
        QCOMPARE(opened.urls, QList<QUrl> { QUrl(service().webUrl().toString() + path) });
    }

    void websiteOpensOncePerWait()
    {
        Opened opened;
        // Holds back the first sign-in reply, which gives the second click a moment when the first
        // is surely still waiting.
        service().inject(userAuth, DevFault::held(), 1);
        // Connected before the first click, because onOpenWebsite() does not return until the
        // reply has come and this runs inside that wait. The second call must return at once,
        // otherwise release() would not be reached and the first would stay held.
        connect(&service(), &DevService::requestHeld, m_window, [this](int id) {
            // The second click comes while the first waits for the sign-in.
            m_window->onOpenWebsite();
            service().release(id);
        });
        QVERIFY(!m_window->isOpeningWeb());
        m_window->onOpenWebsite();
        QVERIFY(!m_window->isOpeningWeb());
        QCOMPARE(opened.urls.size(), 1);
        const QUrl page = opened.urls.first();
        // The query differs with each sign-in, so the address is compared without it and the query
        // values one by one.
        QCOMPARE(page.toString(QUrl::RemoveQuery), service().webUrl().toString() + "en/");
        QCOMPARE(QUrlQuery(page).queryItemValue("u"), ServiceFixture::userName);
        QCOMPARE(QUrlQuery(page).queryItemValue("has").size(), 32);
        // One answered sign-in request shows that the second click did not send its own.
        QCOMPARE(m_fixture->answered(userAuth).size(), 1);
    }

    void websiteWithoutSignIn()
    {
        Opened opened;
        // When the sign-in fails with a 500, the site still opens, but as the plain start page
        // with no query. The click comes through the header's user name this time.
        service().inject(userAuth, DevFault::replyWith(500), 1);
        m_window->header()->onUsernameClicked();
        QCOMPARE(opened.urls, QList<QUrl> { QUrl(service().webUrl().toString() + "en/") });
    }
};

QTEST_MAIN(TestWindowFolders)
#include "tst_windowfolders.moc"
