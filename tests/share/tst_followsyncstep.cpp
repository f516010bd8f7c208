/*
 * Tests the step where the follow dialog turns a followed share into a sync folder. Several tests
 * paste a link, wait for the last page, adjust the proposed path if needed and press the button
 * again, while a scripted prompt answers message boxes and the folder chooser. Others enter
 * further in: one calls the slot that fills the page, another the path check alone. Outcomes are
 * read from the dialog's signals, the user's folder list and the database. The temporary home
 * serves the whole run and is isolated before the first fixture starts; each test gets a new
 * fixture.
 */
#include "store/favoriterejdbmanager.h"
#include "store/syncfolderdbfacade.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "tests/common/followfixture.h"
#include "tests/common/screenshot.h"
#include "tests/common/scriptedprompt.h"
#include "tests/common/testsupport.h"
#include "ui/share/followwebsharedialog.h"
#include "ui/views/foldermodelsync.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The last page: where a followed folder is synchronised to, the checks against the user's other sync folders,
// the merge question, and a folder that this device had for the same share before.
class TestFollowSyncStep : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<FollowFixture> m_f;
    // Borrowed from the fixture, so it is valid only between init and cleanup and must not be
    // deleted here.
    FollowWebshareDialog* m_dialog = nullptr;

    // Finds a child of the dialog by object name and type. A missing name or a wrong type ends the
    // whole test program through qFatal, which is why callers use the result without a null check.
    template <typename T = QWidget> T* widget(const char* name) const
    {
        T* w = m_dialog->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    int page() const { return widget<QStackedWidget>("stackedWidget")->currentIndex(); }
    static QString documents() { return FollowWebshareDialog::defaultParentFolder(); }
    QString home(const QString& relative) const { return QDir::cleanPath(m_home.path() + QLatin1Char('/') + relative); }
    // Follows bob's share by its link and waits for the question whether to sync it.
    void followFolder(const QString& name)
    {
        m_f->share(name);
        // Besides opening the input page this asks the service for the favourites once, a request
        // that acceptedAsProposed includes in its count of two.
        m_dialog->newFollow(true);
        widget<QLineEdit>("txtCopyLink")->setText(m_f->webAddress() + QStringLiteral("bob/") + name);
        widget<QPushButton>("btnNext")->click();
        // The follow is answered later through the event loop, so the name label is polled; once
        // it has changed, the page must have changed with it, and a plain comparison is enough.
        QTRY_COMPARE(widget<QLabel>("lblFavoriteName")->text(), name);
        QCOMPARE(page(), int(FollowWebshareDialog::PageDone));
    }
    // Puts a folder of the given kind into the user's list before the step under test runs. The
    // name comes from the last path segment: D/F/a/b gives b, and for a favourite the id fav-b. A
    // kind other than favourite, other or root makes an ordinary folder. Returns null when the
    // model refuses the folder.
    SyncFolder* addExisting(const QString& kind, const QString& path)
    {
        const QString name = path.section(QLatin1Char('/'), -1);
        SyncFolder* folder = nullptr;
        if (kind == QLatin1String("favourite") || kind == QLatin1String("other")) {
            folder = new SyncFolder(home(path), QStringLiteral("Favorites://") + name, QStringLiteral("fav-") + name,
                SyncFolder::ReadFavorite);
            folder->setOtherDeviceFolder(kind == QLatin1String("other"));
        } else {
            folder = new SyncFolder(home(path), QStringLiteral("quilm://") + name);
            if (kind == QLatin1String("root"))
                folder->setFolderType(SyncFolder::VellumoRootFolder);
        }
        // The model keeps the folder only if it accepts it, so after a refusal the object still
        // belongs to this function and has to be deleted here.
        if (!m_f->folderModel()->addSyncFolder(folder)) {
            delete folder;
            return nullptr;
        }
        return folder;
    }
    static bool rejected(const QString& favoriteId)
    {
        for (const Utility::Favorite& f : FavoriteRejDBManager::selectRejectedFavorites()) {
            if (f.id == favoriteId)
                return true;
        }
        return false;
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
        // A directory left behind by an earlier test would count as a local folder with content
        // and bring up the merge question; mergeQuestion, for one, leaves notes.txt in Merge below
        // it.
        QDir(documents()).removeRecursively();
    }
    void cleanup()
    {
        m_dialog = nullptr;
        m_f.reset();
    }

    void acceptedAsProposed()
    {
        followFolder(QStringLiteral("Holiday"));
        const QString proposed = QDir::toNativeSeparators(documents() + QStringLiteral("/Holiday"));
        QCOMPARE(widget<QLineEdit>("txtLocalPath")->text(), proposed);
        QVERIFY(widget<QCheckBox>("toggleName")->isChecked());
        QCOMPARE(widget<QLabel>("lblFavSharingUsername")->text(), QStringLiteral("bob"));
        QCOMPARE(widget<QPushButton>("btnNext")->text(), QStringLiteral("Yes"));
        QVERIFY(testsupport::screenshot(m_dialog, QStringLiteral("follow-page3")));

        ScriptedPrompt prompt;
        // Both spies are set up before the click because the folder is added and the dialog
        // accepted while click is still running; the counts are compared right after it without
        // waiting.
        QSignalSpy added(m_dialog, &FollowWebshareDialog::folderAdded);
        QSignalSpy accepted(m_dialog, &QDialog::accepted);
        widget<QPushButton>("btnNext")->click();
        QVERIFY(prompt.questions().isEmpty());
        QCOMPARE(added.count(), 1);
        QCOMPARE(accepted.count(), 1);
        auto* folder = added.first().first().value<SyncFolder*>();
        QCOMPARE(folder->getPath(), documents() + QStringLiteral("/Holiday"));
        QCOMPARE(folder->getVellumoPath(), QStringLiteral("Favorites://Holiday"));
        QCOMPARE(folder->getFolderType(), SyncFolder::FavoriteFolder);
        QCOMPARE(folder->getFavoriteSharingUser(), QStringLiteral("bob"));
        QCOMPARE(folder->getFolderMode(), SyncFolder::DownloadMode);
        // Unconfirmed, as every folder this device gets: a device document read before the upload keeps it.
        QVERIFY(folder->isFolderSyncedToXml());
        QCOMPARE(m_f->user()->getFolderCount(), 1);
        QVERIFY(!m_dialog->getNewSyncFolder());
        // The favourite is entered among the rejected ones although it was accepted, so that the
        // listing requested below does not offer it a second time.
        QVERIFY(rejected(folder->getFavoriteId()));
        QCOMPARE(testsupport::rows(QStringLiteral("syncfolder_table")), 1);

        // The favourites list names it again: not offered.
        m_dialog->getAllFavorites(false);
        // Two answers are expected: one to the listing that newFollow asked for and one to this
        // call.
        QTRY_COMPARE(m_f->fixture()
                         .answered(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/users/*/favorites/")))
                         .size(),
            2);
        // An answered request may still be waiting to be handled by the client; only when its list
        // is empty can the hidden dialog prove that nothing was offered.
        QTRY_VERIFY(m_f->client().getRequests().isEmpty());
        QVERIFY(!m_dialog->isVisible());
    }

    // A share synced into the directory of an ordinary sync folder would put the user's own files into it: it
    // is refused as the main window refuses it, and nothing is added.
    void refusedAtTheDirectoryOfASyncFolder()
    {
        auto* own = new SyncFolder(documents() + QStringLiteral("/Holiday"), QStringLiteral("quilm://Holiday"));
        QVERIFY(m_f->folderModel()->addSyncFolder(own));
        followFolder(QStringLiteral("Holiday"));
        ScriptedPrompt prompt;
        QSignalSpy added(m_dialog, &FollowWebshareDialog::folderAdded);
        widget<QPushButton>("btnNext")->click();
        QCOMPARE(prompt.questions().size(), 1);
        QCOMPARE(prompt.questions().first().title, QStringLiteral("Error while adding folder"));
        QCOMPARE(prompt.questions().first().text, QStringLiteral("You can't have two Syncfolders with the same path"));
        QCOMPARE(added.count(), 0);
        QCOMPARE(m_f->user()->getFolders(), QList<SyncFolder*> { own });
        QCOMPARE(page(), int(FollowWebshareDialog::PageDone));
    }

    void untickedSyncsIntoTheParent()
    {
        followFolder(QStringLiteral("Holiday"));
        // The toggle starts ticked, so this click unticks it and the path shrinks from
        // documents()/Holiday to documents() at once.
        widget<QCheckBox>("toggleName")->click();
        QCOMPARE(widget<QLineEdit>("txtLocalPath")->text(), QDir::toNativeSeparators(documents()));
        QSignalSpy added(m_dialog, &FollowWebshareDialog::folderAdded);
        widget<QPushButton>("btnNext")->click();
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.first().first().value<SyncFolder*>()->getPath(), documents());
    }

    void proposal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("toggleText");
        QTest::addColumn<bool>("subFolder");
        // A single ampersand in a checkbox text marks a shortcut key, so the caption doubles it;
        // the path and the name label keep the one ampersand.
        QTest::newRow("ampersand") << QStringLiteral("Tom & Jerry")
                                   << QStringLiteral("Create folder called 'Tom && Jerry'") << true;
        // Characters above U+00FF turn into question marks in the caption, while the accented o
        // fits into Latin-1 and stays; the name label and the path keep the name unchanged.
        QTest::newRow("outside Latin-1") << QStringLiteral("\u0141\u00f3d\u017a")
                                         << QStringLiteral("Create folder called '?\u00f3d?'") << true;
        // These two names would lead out of the parent folder: a/../../x below documents()
        // resolves to x beside it. No sub folder is offered then, and the toggle is unticked and
        // disabled.
        QTest::newRow("dot dot") << QStringLiteral("..") << QStringLiteral("Create folder called '..'") << false;
        QTest::newRow("separator") << QStringLiteral("a/../../x") << QStringLiteral("Create folder called 'a/../../x'")
                                   << false;
    }
    void proposal()
    {
        QFETCH(QString, name);
        QFETCH(QString, toggleText);
        QFETCH(bool, subFolder);
        m_dialog->onSyncFolderCreate(name, QStringLiteral("9"), QStringLiteral("8"), QStringLiteral("7"),
            QStringLiteral("bob"), SyncFolder::CreateFavorite);
        QCOMPARE(page(), int(FollowWebshareDialog::PageDone));
        QCOMPARE(widget<QCheckBox>("toggleName")->text(), toggleText);
        QCOMPARE(widget<QLabel>("lblFavoriteType")->text(), QStringLiteral("ZozEdeda+"));
        QCOMPARE(widget<QLabel>("lblFavoriteName")->text(), name);
        QCOMPARE(widget<QCheckBox>("toggleName")->isChecked(), subFolder);
        QCOMPARE(widget<QCheckBox>("toggleName")->isEnabled(), subFolder);
        const QString expected = subFolder ? documents() + QLatin1Char('/') + name : documents();
        QCOMPARE(m_dialog->getNewSyncFolder()->getPath(), expected);
        QCOMPARE(widget<QLineEdit>("txtLocalPath")->text(), QDir::toNativeSeparators(expected));
        QCOMPARE(m_dialog->getNewSyncFolder()->getFolderMode(), SyncFolder::BidirectionalMode);
    }

    void validateAddSyncFolder_data()
    {
        QTest::addColumn<QString>("kind"); // of the existing folder: normal, favourite, root, other
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ok"); // the answer to a removal question
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("asked"); // the text of the box, empty when none
        QTest::addColumn<int>("left"); // folders afterwards
        const QString same = QStringLiteral("You can't have two Syncfolders with the same path");
        const QString within = QStringLiteral("You can't have a sync folder within a sync folder.\nDo you want to "
                                              "remove the previous folder and make this the sync folder instead?");
        const QString around = QStringLiteral("You can't have a sync folder within a sync folder.\n Do you want to "
                                              "remove the underlying folder and make this the sync folder instead?");
        QTest::newRow("path of an ordinary folder") << "normal"
                                                    << "D/X"
                                                    << "S"
                                                    << "D/X" << false << false << same << 1;
        QTest::newRow("path of a favourite") << "favourite"
                                             << "D/F"
                                             << "S"
                                             << "D/F" << false << false << same << 1;
        QTest::newRow("path of another device's favourite") << "other"
                                                            << "D/F"
                                                            << "S"
                                                            << "D/F" << false << true << "" << 1;
        // The path is taken as well, yet the message is about the name: the name Vellumo is tested
        // before the path.
        QTest::newRow("Vellumo at a taken path")
            << "normal"
            << "D/X"
            << "Vellumo"
            << "D/X" << false << false << "You can't have two Vellumo Syncfolders" << 1;
        QTest::newRow("inside the root folder")
            << "root"
            << "D/Vellumo"
            << "S"
            << "D/Vellumo/S" << false << false << "You can't have a sync folder within the Vellumo folder" << 1;
        // Nesting is refused below the root folder and questioned below a favourite, but allowed
        // below an ordinary folder.
        QTest::newRow("inside an ordinary folder") << "normal"
                                                   << "D/X"
                                                   << "S"
                                                   << "D/X/S" << false << true << "" << 1;
        QTest::newRow("inside a favourite, cancelled") << "favourite"
                                                       << "D/F"
                                                       << "S"
                                                       << "D/F/S" << false << false << within << 1;
        // The favourite D/F is found although a lies between it and the new folder. After Ok it is
        // removed, and since the check itself adds nothing, no folder is left.
        QTest::newRow("two levels inside a favourite, replaced") << "favourite"
                                                                 << "D/F"
                                                                 << "S"
                                                                 << "D/F/a/S" << true << true << within << 0;
        // D/F2 begins with the letters of D/F but is not inside it; a bare prefix comparison would
        // ask here.
        QTest::newRow("look-alike name") << "favourite"
                                         << "D/F"
                                         << "S"
                                         << "D/F2" << false << true << "" << 1;
        QTest::newRow("around a favourite two levels down") << "favourite"
                                                            << "D/F/a/b"
                                                            << "S"
                                                            << "D/F" << false << false << around << 1;
        QTest::newRow("around the root folder")
            << "root"
            << "D/Vellumo"
            << "S"
            << "D" << false << false << "You can't have the Vellumo folder within a sync folder" << 1;
    }
    void validateAddSyncFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, existing);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(bool, ok);
        QFETCH(bool, result);
        QFETCH(QString, asked);
        QFETCH(int, left);
        QVERIFY(addExisting(kind, existing));
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::pressed(ok ? QMessageBox::Ok : QMessageBox::Cancel));
        QSignalSpy removed(m_f->controller(), &SyncController::folderRemovedSuccess);
        // Starts as the opposite of the expected result, so a call that left it untouched would
        // fail the comparison.
        bool answer = !result;
        // The check is called by name through the meta-object system, so its name and the
        // parameter types QString, QString and bool have to stay as given here; otherwise
        // invokeMethod returns false. The path goes first, then the name.
        QVERIFY(QMetaObject::invokeMethod(m_dialog, "validateAddSyncFolder", Q_RETURN_ARG(bool, answer),
            Q_ARG(QString, home(path)), Q_ARG(QString, name), Q_ARG(bool, true)));
        QCOMPARE(answer, result);
        QCOMPARE(prompt.questions().size(), asked.isEmpty() ? 0 : 1);
        if (!asked.isEmpty())
            QCOMPARE(prompt.questions().first().text, asked);
        QCOMPARE(m_f->user()->getFolderCount(), left);
        // The folder leaves the user's list at once, but the controller may report the removal
        // later. The signal is awaited only if it has not come yet, since wait would not see an
        // earlier one and would time out.
        if (left == 0)
            QVERIFY(removed.count() == 1 || removed.wait());
    }

    void mergeQuestion_data()
    {
        QTest::addColumn<QString>("content"); // a file to put into the local folder; "-": no folder at all
        QTest::addColumn<bool>("asked");
        QTest::newRow("no folder") << QStringLiteral("-") << false;
        QTest::newRow("only hidden files") << QStringLiteral(".hidden") << false;
        QTest::newRow("a file") << QStringLiteral("notes.txt") << true;
    }
    void mergeQuestion()
    {
        QFETCH(QString, content);
        QFETCH(bool, asked);
        followFolder(QStringLiteral("Merge"));
        const QString local = documents() + QStringLiteral("/Merge");
        if (content != QLatin1String("-")) {
            QVERIFY(QDir().mkpath(local));
            QFile file(local + QLatin1Char('/') + content);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        ScriptedPrompt prompt;
        // The answers are used up in order: No for the merge question, then a cancel for the
        // folder chooser.
        prompt.answer(Prompt::Answer::pressed(QMessageBox::No));
        prompt.answer(Prompt::Answer::cancelled());
        QSignalSpy added(m_dialog, &FollowWebshareDialog::folderAdded);
        widget<QPushButton>("btnNext")->click();
        if (!asked) {
            QVERIFY(prompt.questions().isEmpty());
            QCOMPARE(added.count(), 1);
            return;
        }
        // "No" opens the folder chooser at once; cancelling it leaves the question on screen.
        QCOMPARE(prompt.questions().size(), 2);
        QCOMPARE(prompt.questions().at(0).title, QStringLiteral("Local folder is not empty, merge?\n"));
        QVERIFY(prompt.questions().at(0).text.startsWith(QStringLiteral("Chosen local folder: ") + local));
        QCOMPARE(prompt.questions().at(1).kind, Prompt::Folder);
        // The chooser starts at the parent, not at Merge itself, because the toggle adds the name
        // to whatever is chosen.
        QCOMPARE(prompt.questions().at(1).value, documents());
        QCOMPARE(added.count(), 0);
        QCOMPARE(page(), int(FollowWebshareDialog::PageDone));

        const QString elsewhere = home(QStringLiteral("Elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        // Elsewhere itself exists, but the toggle makes the target Elsewhere/Merge, which does
        // not, so the next click adds the folder without a merge question.
        prompt.answer(Prompt::Answer::chosen({ elsewhere }));
        widget<QPushButton>("btnBrowseLocal")->click();
        QCOMPARE(
            widget<QLineEdit>("txtLocalPath")->text(), QDir::toNativeSeparators(elsewhere + QStringLiteral("/Merge")));
        widget<QPushButton>("btnNext")->click();
        QCOMPARE(added.count(), 1);
    }

    void followingAgainRevivesTheFolder()
    {
        // This device had a folder for the share before (now marked as another device's and inactivated).
        SyncFolder* old = addExisting(QStringLiteral("favourite"), QStringLiteral("Old/Holiday"));
        QVERIFY(old);
        old->setInactivated(true);
        old->setOtherDeviceOwner(QStringLiteral("laptop"));
        followFolder(QStringLiteral("Holiday"));
        QSignalSpy added(m_dialog, &FollowWebshareDialog::folderAdded);
        widget<QPushButton>("btnNext")->click();
        // No new object is added: the old one takes over the new path, id and sharing user, so
        // folderAdded stays silent and the count remains 1.
        QCOMPARE(added.count(), 0);
        QCOMPARE(m_f->user()->getFolderCount(), 1);
        const QString path = documents() + QStringLiteral("/Holiday");
        QCOMPARE(old->getPath(), path);
        QVERIFY(!old->isInactivated());
        QVERIFY(old->getOtherDeviceOwner().isEmpty());
        QVERIFY(old->isFolderSyncedToXml());
        QVERIFY(old->getFavoriteId() != QStringLiteral("fav-Holiday"));
        QCOMPARE(old->getFavoriteSharingUser(), QStringLiteral("bob"));

        // What the next login reads.
        const QList<SyncFolder*> stored = SyncFolderDBFacade::getAllSFInSFTable(m_f->fixture().userId());
        QCOMPARE(stored.size(), 1);
        // The favourite's part is loaded in a second step into the object that the folder table
        // gave, before its path, id and state are compared.
        QVERIFY(SyncFolderDBFacade::loadSFFromFavTable(stored.first()));
        QCOMPARE(stored.first()->getPath(), path);
        QCOMPARE(stored.first()->getFavoriteId(), old->getFavoriteId());
        QVERIFY(!stored.first()->isInactivated());
        // These objects are separate from old and belong to the caller of the facade, so they are
        // deleted here.
        qDeleteAll(stored);
    }
};

QTEST_MAIN(TestFollowSyncStep)
#include "tst_followsyncstep.moc"
