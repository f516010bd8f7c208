/*
 * Types names into the picker's two "new folder" buttons through scripted answers and checks the
 * outcome in the tree, in the development service's own folder model and on disk. Answers are
 * queued before the click that needs them, since a question can be asked while the click is still
 * being handled. Replies are held to keep a creation or a rename under way while the test looks at
 * the picker's state. The service, the parent widget and the user are new for each test, and the
 * picker gets the user as a plain pointer, so it has to be gone before cleanup() runs.
 */
#include "service/createpathrequest.h"
#include "service/resolvepathrequest.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "tests/common/scriptedprompt.h"
#include "tests/dialogs/pickersupport.h"

#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

using namespace pickersupport;

// Making folders in the folder picker, in the cloud and on disk, and following renames of its cloud items.
class TestSelectFolderCreate : public QObject {
    Q_OBJECT

private:
    Service m_service;
    std::unique_ptr<QWidget> m_parent;
    // Handed to each picker, which looks through its sync folders to find the one a new folder
    // belongs to.
    std::unique_ptr<User> m_user;
    // Parent of the SyncFolder objects that a test adds to the user. They are deleted after the
    // user that lists them.
    QObject m_owner;
    QTemporaryDir m_dir;

    std::unique_ptr<SelectFolderDialog> open(int mode = 2)
    {
        auto dialog = std::make_unique<SelectFolderDialog>(
            mode, m_service.client(), m_user.get(), m_dir.path(), QString(), "en", m_parent.get());
        dialog->show();
        return dialog;
    }
    // A picker with the Documents folder loaded and chosen.
    std::unique_ptr<SelectFolderDialog> openInDocuments()
    {
        // Uses qWaitFor() because the QTRY macros return without a value, which a function
        // returning a pointer cannot do. A null result means that a listing did not arrive in
        // time, so callers check it first.
        auto dialog = open();
        if (!QTest::qWaitFor([&] { return loaded(dialog.get(), "quilm://"); }, 20000))
            return nullptr;
        // The item exists only once the root listing has arrived, hence the wait before it.
        item(dialog.get(), "quilm://Documents")->setExpanded(true);
        if (!QTest::qWaitFor([&] { return loaded(dialog.get(), "quilm://Documents"); }, 20000))
            return nullptr;
        tree(dialog.get())->setCurrentItem(item(dialog.get(), "quilm://Documents"));
        return dialog;
    }
    QPushButton* newRemote(SelectFolderDialog* dialog)
    {
        return dialog->findChild<QPushButton*>(QStringLiteral("newRemoteFolderButton"));
    }
    DevModel& model() { return m_service.fixture->service().model(); }
    // Read from the service's model and not through the client, so it shows what was really
    // stored. Sorted, so that the order of creation does not matter to a comparison.
    QStringList serviceChildren(const QString& folderId)
    {
        QStringList names;
        for (const DevModel::Folder& f : model().childFolders(folderId))
            names << f.name;
        names.sort();
        return names;
    }
    // Counts answered requests, so one that is still held is left out.
    int created() const { return m_service.fixture->answered(DevMatch::soap(QStringLiteral("newFolder"))).size(); }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        QVERIFY(m_service.start());
        m_parent = std::make_unique<QWidget>();
        m_user = std::make_unique<User>();
        // A short delay, because the failure test waits for the picker to try again by itself.
        SelectFolderDialog::setRetryDelayMs(50);
    }

    // Runs against the direction of use: widgets first, then the user, then the sync folders it
    // listed, then the service.
    void cleanup()
    {
        m_parent.reset();
        m_user.reset();
        qDeleteAll(m_owner.children());
        m_service.stop();
    }

    // The name typed is "New". It is taken and so is "New - 1", so the folder becomes "New - 2"
    // without a second question.
    void takenNamesGetANumber()
    {
        // Made before the picker loads Documents, because the taken names are looked up in the
        // listing it has cached.
        model().createFolder(m_service.documentsId, QStringLiteral("New"));
        model().createFolder(m_service.documentsId, QStringLiteral("New - 1"));
        auto dialog = openInDocuments();
        QVERIFY(dialog);
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::typed(QStringLiteral("New")));
        newRemote(dialog.get())->click();
        QTRY_COMPARE(currentPath(dialog.get()), QStringLiteral("quilm://Documents/New - 2"));
        QCOMPARE(prompt.questions().size(), 1);
        QCOMPARE(prompt.questions().first().title, QStringLiteral("Create New Remote Folder"));
        QCOMPARE(prompt.questions().first().text, QStringLiteral("Enter a new folder name"));
        QCOMPARE(serviceChildren(m_service.documentsId), QStringList({ "New", "New - 1", "New - 2", "Work" }));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("cloudPathLabel"))->text(),
            QStringLiteral("Cloud Drive:/Documents/New - 2"));
        QCOMPARE(
            childTexts(item(dialog.get(), "quilm://Documents")), QStringList({ "New", "New - 1", "New - 2", "Work" }));
    }

    void belowTheDriveRootNoDoubledSlash()
    {
        auto dialog = open();
        QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        tree(dialog.get())->setCurrentItem(item(dialog.get(), "quilm://"));
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::typed(QStringLiteral("Fresh")));
        newRemote(dialog.get())->click();
        QTRY_COMPARE(currentPath(dialog.get()), QStringLiteral("quilm://Fresh"));
        QVERIFY(serviceChildren(m_service.rootId).contains(QStringLiteral("Fresh")));
    }

    void anUncachedParentIsResolvedAndTakesTheNameAsTyped()
    {
        model().createFolder(m_service.documentsId, QStringLiteral("New"));
        auto dialog = openInDocuments();
        QVERIFY(dialog);
        // The tree keeps its items, but the cached folder behind Documents is gone, so the picker
        // has to ask the service for it.
        CloudSelectFolderCache::getInstance()->clear();
        // Taken names are known from the cache alone. With the parent missing there, "New" comes
        // back unchanged although the service has a folder of that name.
        QCOMPARE(
            dialog->getUniqueName(QStringLiteral("New"), QStringLiteral("quilm://Documents")), QStringLiteral("New"));
        // The resolution ends in the name question; the name is sent as typed.
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::typed(QStringLiteral("New")));
        // Answers the second question, which follows because the name is sent without a number and
        // is already taken.
        prompt.answer(Prompt::Answer::pressed(QMessageBox::Cancel));
        newRemote(dialog.get())->click();
        QTRY_COMPARE(prompt.questions().size(), 2);
        QCOMPARE(prompt.questions().first().kind, Prompt::TextLine);
        // A finished request is removed from the dialog; one left behind would mean the attempt is
        // still open.
        QTRY_COMPARE(dialog->findChildren<ResolvePathRequest*>().size(), 0);
        QVERIFY(!serviceChildren(m_service.documentsId).contains(QStringLiteral("New - 1")));
    }

    void aFavouriteParentIsResolvedFirst()
    {
        DevModel::Favorite favorite;
        favorite.userId = m_service.fixture->userId();
        favorite.name = QStringLiteral("Share");
        // The share stands for a folder of the drive, but the picker reaches it as a favourite and
        // so has no cached parent for it.
        favorite.folderId = m_service.workId;
        favorite.sharingUserName = QStringLiteral("bob");
        model().addFavorite(favorite);
        auto dialog = open();
        QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        QTreeWidgetItem* following = tree(dialog.get())->topLevelItem(0);
        click(dialog.get(), following);
        QTRY_COMPARE(following->childCount(), 1);
        click(dialog.get(), following->child(0));
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::pressed(QMessageBox::Cancel));
        newRemote(dialog.get())->click();
        QTRY_COMPARE(prompt.questions().size(), 1);
        // This is the first question, so the attempt ended while resolving the parent: no name was
        // asked for and no folder was requested.
        QCOMPARE(prompt.questions().first().title, QStringLiteral("Failed to create folder"));
        QCOMPARE(created(), 0);
        // The attempt is over: the next click starts again.
        prompt.answer(Prompt::Answer::pressed(QMessageBox::Cancel));
        newRemote(dialog.get())->click();
        // The count would stay at 1 if the picker still took the first attempt to be under way.
        QTRY_COMPARE(prompt.questions().size(), 2);
    }

    void noParentChosen()
    {
        auto dialog = open();
        QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        // Clears the choice that the root load made. Without a parent the click ends in a message
        // and no name is asked for.
        tree(dialog.get())->setCurrentIndex(QModelIndex());
        ScriptedPrompt prompt;
        newRemote(dialog.get())->click();
        QCOMPARE(prompt.questions().size(), 1);
        QCOMPARE(prompt.questions().first().title, QStringLiteral("Missing Cloud folder parent"));
    }

    void aSecondClickWhileCreatingDoesNothing()
    {
        auto dialog = openInDocuments();
        QVERIFY(dialog);
        // With the reply held, the picker stays in the middle of creating for as long as the test
        // needs.
        m_service.fixture->service().inject(DevMatch::soap(QStringLiteral("newFolder")), DevFault::held(), 1);
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::typed(QStringLiteral("Held")));
        newRemote(dialog.get())->click();
        QTRY_COMPARE(m_service.fixture->service().heldRequests().size(), 1);
        newRemote(dialog.get())->click();
        // Still the one name question: the second click was dropped, and it is not made up for
        // after the release either.
        QCOMPARE(prompt.questions().size(), 1);
        m_service.fixture->service().releaseAll();
        QTRY_COMPARE(currentPath(dialog.get()), QStringLiteral("quilm://Documents/Held"));
        QTRY_COMPARE(dialog->findChildren<CreatePathRequest*>().size(), 0);
    }

    void boundToTheLastSyncFolderAboveIt_data()
    {
        QTest::addColumn<QStringList>("syncFolders");
        QTest::addColumn<QString>("owner"); // cloud path of the folder the request is bound to
        QTest::newRow("the later of two")
            << QStringList { "quilm://Documents", "quilm://Documents/Work" } << "quilm://Documents/Work";
        QTest::newRow("part of a name counts") << QStringList { "quilm://Music", "quilm://Docu" } << "quilm://Docu";
        // An empty cloud path has to be skipped explicitly, since every string contains the empty
        // one.
        QTest::newRow("none") << QStringList { "quilm://Music", "" } << "";
    }

    void boundToTheLastSyncFolderAboveIt()
    {
        QFETCH(QStringList, syncFolders);
        QFETCH(QString, owner);
        // The local path is made from a hash of the cloud path, which gives the folders of a row
        // different local directories.
        for (const QString& cloudPath : syncFolders)
            m_user->addFolder(
                new SyncFolder(m_dir.path() + "/" + QString::number(qHash(cloudPath)), cloudPath, &m_owner));
        QString expected;
        for (int i = 0; i < m_user->getFolderCount(); ++i) {
            const QString path = m_user->getFolder(i)->getVellumoPath();
            if (!path.isEmpty() && QStringLiteral("quilm://Documents/Work").contains(path))
                expected = path;
        }
        QCOMPARE(expected, owner);

        auto dialog = openInDocuments();
        QVERIFY(dialog);
        item(dialog.get(), "quilm://Documents/Work")->setExpanded(true);
        QTRY_VERIFY(loaded(dialog.get(), "quilm://Documents/Work"));
        tree(dialog.get())->setCurrentItem(item(dialog.get(), "quilm://Documents/Work"));
        // The request object lives until it is answered, so the reply is held while its sync
        // folder is read.
        m_service.fixture->service().inject(DevMatch::soap(QStringLiteral("newFolder")), DevFault::held(), 1);
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::typed(QStringLiteral("Inner")));
        newRemote(dialog.get())->click();
        QTRY_COMPARE(m_service.fixture->service().heldRequests().size(), 1);
        const auto requests = dialog->findChildren<CreatePathRequest*>();
        QCOMPARE(requests.size(), 1);
        SyncFolder* bound = requests.first()->getSyncFolder();
        // A request bound to no sync folder returns null, which is compared as the empty path of
        // the last row.
        QCOMPARE(bound ? bound->getVellumoPath() : QString(), owner);
        m_service.fixture->service().releaseAll();
        QTRY_COMPARE(currentPath(dialog.get()), QStringLiteral("quilm://Documents/Work/Inner"));
    }

    // The status decides the text shown: 500 is reported as a missing connection, 409 as an
    // existing folder and 404 as a plain failure. The retry column says whether the test then
    // presses OK or Cancel.
    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<QString>("text");
        QTest::newRow("no connection")
            << 500 << true
            << "Failed to create a new folder on Vellumo,\nno internet connection found,\nplease try again. ";
        QTest::newRow("exists") << 409 << false << "Folder already exists on Vellumo,\nplease try again. ";
        QTest::newRow("unknown") << 404 << false << "Failed to create a new folder on Vellumo,\nplease try again. ";
    }

    void failures()
    {
        QFETCH(int, status);
        QFETCH(bool, retry);
        QFETCH(QString, text);
        auto dialog = openInDocuments();
        QVERIFY(dialog);
        DevFault fault = DevFault::replyWith(status);
        // The reply for 409 is replaced by one with an error body, where the other rows send the
        // bare status.
        if (status == 409)
            fault.reply = DevXml::error(409, QStringLiteral("Folder already exists"), 7030);
        m_service.fixture->service().inject(DevMatch::soap(QStringLiteral("newFolder")), fault, 1);
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::typed(QStringLiteral("Bad")));
        prompt.answer(Prompt::Answer::pressed(retry ? QMessageBox::Ok : QMessageBox::Cancel));
        // Used only when OK leads to a second attempt; after Cancel it stays in the queue.
        prompt.answer(Prompt::Answer::typed(QStringLiteral("Good")));
        newRemote(dialog.get())->click();
        // Name, failure box and name again make three questions; after Cancel it ends at two. The
        // fault was injected for one request, so "Good" gets through.
        QTRY_COMPARE(prompt.questions().size(), retry ? 3 : 2);
        const Prompt::Question box = prompt.questions().at(1);
        QCOMPARE(box.title, QStringLiteral("Failed to create folder"));
        QCOMPARE(box.text, text);
        QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QTRY_COMPARE(dialog->findChildren<CreatePathRequest*>().size(), 0);
        if (retry) {
            // OK tries again after the delay and asks for the name again.
            QCOMPARE(prompt.questions().at(2).kind, Prompt::TextLine);
            QTRY_COMPARE(currentPath(dialog.get()), QStringLiteral("quilm://Documents/Good"));
        }
    }

    // These names would leave the parent, split into two levels or be read as another path. The
    // colon is refused for the cloud, while a local folder may have it.
    void aTypedNameStaysInsideTheParent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("separator") << "a/b";
        QTest::newRow("colon") << "a:b";
        // The path code drops a trailing backslash: the name would stand for the existing "Work".
        QTest::newRow("trailing backslash beside a folder") << "Work\\";
    }

    void aTypedNameStaysInsideTheParent()
    {
        QFETCH(QString, name);
        auto dialog = openInDocuments();
        QVERIFY(dialog);
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::typed(name));
        newRemote(dialog.get())->click();
        // Compared without waiting, because the name is refused within the click, before a request
        // is made.
        QCOMPARE(prompt.questions().size(), 2);
        QCOMPARE(prompt.questions().at(1).kind, Prompt::Message);
        QCOMPARE(created(), 0);
        QCOMPARE(dialog->findChildren<CreatePathRequest*>().size(), 0);
        QCOMPARE(serviceChildren(m_service.documentsId), QStringList({ "Work" }));
        QCOMPARE(childTexts(item(dialog.get(), "quilm://Documents")), QStringList({ "Work" }));
        // Nothing is left running: the next click asks again.
        newRemote(dialog.get())->click();
        // The third question is the name question of a new attempt; a picker still locked by the
        // refused name would have stayed at two.
        QCOMPARE(prompt.questions().size(), 3);
    }

    void localFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("made");
        QTest::newRow("plain") << "made here" << true;
        QTest::newRow("colon is fine on disk") << "a:b" << true;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("separator") << "../escaped" << false;
        QTest::newRow("empty") << "" << false;
    }

    void localFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, made);
        QTemporaryDir base;
        // The picker starts one level below the temporary directory, so a folder made by
        // "../escaped" would land in that directory, where the test can see it.
        const QString parent = base.path() + QStringLiteral("/parent");
        QVERIFY(QDir().mkpath(parent));
        // Built here and not by open(), which passes the shared directory as the local folder.
        auto dialog = std::make_unique<SelectFolderDialog>(
            1, m_service.client(), m_user.get(), parent, QString(), "en", m_parent.get());
        dialog->show();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Select a local folder"));
        QCOMPARE(dialog->getLocalPath(true), parent);
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::typed(name));
        dialog->findChild<QPushButton*>(QStringLiteral("newLocalFolderButton"))->click();
        QCOMPARE(prompt.questions().first().title, QStringLiteral("Create New Local Folder"));
        // Lists both levels. After a refused name, "parent" has to be the single entry: nothing
        // new inside it and nothing beside it.
        const QStringList entries = QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
            + QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        if (!made) {
            QCOMPARE(prompt.questions().size(), 2);
            QCOMPARE(entries, QStringList({ "parent" }));
            QCOMPARE(dialog->getLocalPath(true), parent);
            return;
        }
        QCOMPARE(prompt.questions().size(), 1);
        QVERIFY(QFileInfo(parent + "/" + name).isDir());
        // The new folder becomes the chosen one at once, and the label follows.
        QCOMPARE(dialog->getLocalPath(true), parent + "/" + name);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("localPathLabel"))->text(), parent + "/" + name);
    }

    void renames()
    {
        auto dialog = open();
        QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        FileFolderTreeItem* music = item(dialog.get(), "quilm://Music");
        // Changing the item's text is what an edit in the tree does, and the picker answers it by
        // sending a rename to the service.
        music->setText(0, QStringLiteral("Songs"));
        const auto modify = DevMatch::soap(QStringLiteral("modifyFolder"));
        QTRY_COMPARE(m_service.fixture->answered(modify).size(), 1);
        // The item's path changes only when the service has confirmed the rename, so it is waited
        // for separately from the request.
        QTRY_COMPARE(music->getVellumoPath(), QStringLiteral("quilm://Songs"));
        QVERIFY(serviceChildren(m_service.rootId).contains(QStringLiteral("Songs")));

        // A confirmation for another folder leaves the rename under way: new folders wait.
        FileFolderTreeItem* zeta = item(dialog.get(), "quilm://Zeta");
        // Holds the second rename, which leaves the picker waiting for its confirmation.
        m_service.fixture->service().inject(modify, DevFault::held(), 1);
        zeta->setText(0, QStringLiteral("Omega"));
        QTRY_COMPARE(m_service.fixture->service().heldRequests().size(), 1);
        emit m_service.client()->folderRenamed(QStringLiteral("another id"));
        ScriptedPrompt prompt;
        tree(dialog.get())->setCurrentItem(item(dialog.get(), "quilm://"));
        newRemote(dialog.get())->click();
        // The click asked nothing because the rename of Zeta is still open. The confirmation with
        // a foreign id must not have ended it.
        QCOMPARE(prompt.questions().size(), 0);

        // A refused rename ends the rename too, so the picker is not locked.
        m_service.fixture->service().releaseAll();
        QTRY_COMPARE(zeta->getVellumoPath(), QStringLiteral("quilm://Omega"));
        FileFolderTreeItem* alpha = item(dialog.get(), "quilm://alpha");
        m_service.fixture->service().inject(modify, DevFault::replyWith(404), 1);
        alpha->setText(0, QStringLiteral("beta"));
        // The third answered rename, after Songs and Omega. Refused requests are counted too,
        // which lets the next check read the 404.
        QTRY_COMPARE(m_service.fixture->answered(modify).size(), 3);
        QTRY_VERIFY(m_service.fixture->answered(modify).last().status == 404);
        // After the refusal the item keeps its old path, since that is still the folder's name on
        // the service.
        QCOMPARE(alpha->getVellumoPath(), QStringLiteral("quilm://alpha"));
        prompt.answer(Prompt::Answer::cancelled());
        // The end of a refused rename shows nowhere that could be waited for, so the button is
        // clicked until it reacts. Clicks during the rename do nothing, and the first one that
        // gets through asks for a name, which the queued answer cancels.
        QVERIFY(QTest::qWaitFor(
            [&] {
                newRemote(dialog.get())->click();
                return prompt.questions().size() == 1;
            },
            10000));
    }
};

QTEST_MAIN(TestSelectFolderCreate)
#include "tst_selectfoldercreate.moc"
