/*
 * Drives a SelectFolderDialog through its widgets and compares what it shows and returns with what
 * a development service was asked for. init() starts that service and makes a parent widget before
 * each test, and cleanup() ends both again, while open() builds and shows a picker that the test
 * itself owns. Listings arrive asynchronously, so a test waits with loaded() before it uses items
 * below a root. Faults and held replies have to be injected before the step that sends the request
 * they are meant for. The pickers share one CloudSelectFolderCache instance, which is why several
 * tests look at whether accepting or cancelling has emptied it.
 */
#include "core/cloudfavoritefolder.h"
#include "core/cloudfolder.h"
#include "service/vellumounthreaded.h"
#include "tests/common/screenshot.h"
#include "tests/common/scriptedprompt.h"
#include "tests/common/widgetshots.h"
#include "tests/dialogs/pickersupport.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <memory>

using namespace pickersupport;

namespace {

// The name is the label's object name and has to exist in the dialog, because the pointer found is
// used at once.
QString labelText(SelectFolderDialog* dialog, const char* name)
{
    return dialog->findChild<QLabel*>(QString::fromLatin1(name))->text();
}

} // namespace

// The cloud folder picker against the development service: what it loads and when, what a click chooses, what OK
// accepts, and how it recovers from a failed load.
class TestSelectFolder : public QObject {
    Q_OBJECT

private:
    // Declared before the parent widget and the directory, so it is destroyed after them: members
    // go in reverse order of declaration.
    Service m_service;
    // Parent of the pickers. Each picker is also held by a unique_ptr local to its test, so it is
    // deleted, and leaves this parent's child list, before cleanup() deletes the parent; the other
    // order would delete it twice.
    std::unique_ptr<QWidget> m_parent;
    // One directory for the whole run, handed to each picker as its starting local folder.
    QTemporaryDir m_dir;

    // Mode 0 offers the cloud tree alone, 1 the local tree alone and 2 both. The root items are
    // there on return, but the folders below them arrive later through the event loop. The caller
    // owns the dialog and must let it go before cleanup().
    std::unique_ptr<SelectFolderDialog> open(
        int mode, const QString& remote = QString(), const QString& language = "en")
    {
        auto dialog = std::make_unique<SelectFolderDialog>(
            mode, m_service.client(), nullptr, m_dir.path(), remote, language, m_parent.get());
        dialog->show();
        return dialog;
    }

    // Gives the signed-in user a followed share that belongs to a second account. The order
    // follows the ids: the share needs the id of bob's new folder, and the favourite needs the id
    // that addWebShare() returns. Call it before "Following" is expanded, since that is when the
    // picker fetches favourites.
    void addFavorite(const QString& name, const QString& access)
    {
        DevService& service = m_service.fixture->service();
        const QString bob = service.addAccount(QStringLiteral("bob"), QStringLiteral("pw"));
        const QString folder = service.model().createFolder(
            service.model().drive(bob, QStringLiteral("quilm"))->rootFolderId, name + QStringLiteral(" folder"));
        DevModel::WebShare share;
        share.ownerId = bob;
        share.name = name;
        share.access = access;
        share.folderId = folder;
        DevModel::Favorite favorite;
        favorite.userId = m_service.fixture->userId();
        favorite.name = name;
        favorite.access = access;
        favorite.folderId = folder;
        favorite.sharingUserName = QStringLiteral("bob");
        favorite.webShareId = service.model().addWebShare(share);
        favorite.webShareName = name;
        service.model().addFavorite(favorite);
    }

private slots:
    // Keeps files that Qt places through QStandardPaths out of the real user's directories.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The retry delay is static and so outlives a dialog. Setting it here undoes the 50 or 600000
    // milliseconds that a test before this one may have chosen.
    void init()
    {
        QVERIFY(m_service.start());
        m_parent = std::make_unique<QWidget>();
        m_parent->setGeometry(100, 100, 800, 600);
        SelectFolderDialog::setRetryDelayMs(5000);
    }

    // Also runs after a failed test. The widgets go first, while the service and its client are
    // still there.
    void cleanup()
    {
        m_parent.reset();
        m_service.stop();
    }

    // The checks before the first wait cover what the constructor builds by itself; those after it
    // depend on the answered root listing.
    void newSyncFolderOpensOnTheDrive()
    {
        auto dialog = open(2);
        QTreeWidget* cloud = tree(dialog.get());
        QCOMPARE(cloud->topLevelItemCount(), 2);
        QCOMPARE(cloud->topLevelItem(0)->text(0), QStringLiteral("Following"));
        QCOMPARE(cloud->topLevelItem(1)->text(0), QStringLiteral("Cloud Drive"));
        QVERIFY(cloud->topLevelItem(1)->isExpanded());
        // An exact match: the item is enabled but not selectable, so it can be expanded without
        // counting as a selected folder.
        QCOMPARE(cloud->topLevelItem(0)->flags(), Qt::ItemIsEnabled);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Select Folders to be Synchronized"));
        QVERIFY(!dialog->findChild<QTabWidget*>(QStringLiteral("localTabWidget"))->isVisible());

        QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        QVERIFY(cloud->isVisible());
        // The drive's sub-folders sorted by text; the home drive's "Groups" is never offered.
        QCOMPARE(childTexts(cloud->topLevelItem(1)), QStringList({ "Documents", "Music", "Zeta", "alpha" }));
        // Nothing was clicked or passed in, so the finished root load itself made Documents
        // current.
        QCOMPARE(currentPath(dialog.get()), QStringLiteral("quilm://Documents"));
        QCOMPARE(labelText(dialog.get(), "cloudPathLabel"), QStringLiteral("Cloud Drive:/Documents"));
        // One listing of the drive's root fills the first level. "Following" has not been expanded
        // yet, so its shares have not been asked for.
        QCOMPARE(m_service.folderRequests(), 1);
        QCOMPARE(m_service.favoriteRequests(), 0);
        QVERIFY(CloudSelectFolderCache::getInstance()->getFolder(QStringLiteral("quilm://Documents")));
        QCOMPARE(dialog->getLocalPath(true), m_dir.path());
        QVERIFY(testsupport::screenshot(dialog.get(), QStringLiteral("picker-mode2")));

        // Every later load makes the Documents folder current again.
        click(dialog.get(), item(dialog.get(), "quilm://Music"));
        item(dialog.get(), "quilm://Documents")->setExpanded(true);
        QTRY_VERIFY(loaded(dialog.get(), "quilm://Documents"));
        QCOMPARE(currentPath(dialog.get()), QStringLiteral("quilm://Documents"));
        // The root listing and the one for Documents. Clicking Music chose it without loading it.
        QCOMPARE(m_service.folderRequests(), 2);
    }

    // A load answered after the picker's cache was cleared (the picker reopened meanwhile, or the loading thread
    // clearing it) hands over a folder the clear freed: the picker passes it over instead of reading it.
    void folderFreedBeforeItsAnswerIsPassedOver()
    {
        auto dialog = open(2);
        QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        // Kept as a bare pointer value: once the cache is cleared the test hands it on but does
        // not read through it.
        CloudFolder* documents = CloudSelectFolderCache::getInstance()->getFolder(QStringLiteral("quilm://Documents"));
        QVERIFY(documents);
        CloudSelectFolderCache::getInstance()->clear();
        emit m_service.client()->selectFolderXML(documents);
        // Documents was never expanded here, so its children could only have been marked as loaded
        // by the stale answer.
        QVERIFY(!item(dialog.get(), "quilm://Documents")->childrenAreLoaded());
    }

    // The wanted path is two levels deep and is found as the levels load. Its label is filled from
    // the argument at once, while the item can become current only when the listing of Documents
    // has created it.
    void remoteFolderModeFindsTheGivenFolder()
    {
        auto dialog = open(0, QStringLiteral("quilm://Documents/Work"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Select a remote folder"));
        QCOMPARE(tree(dialog.get())->topLevelItemCount(), 1);
        QCOMPARE(labelText(dialog.get(), "cloudPathLabel"), QStringLiteral("Cloud Drive:/Documents/Work"));
        QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        // The root listing brings Documents but not Work, so there is nothing to make current yet.
        // Unlike mode 2 with no path given, Documents is not chosen instead.
        QCOMPARE(currentPath(dialog.get()), QStringLiteral("<none>"));
        item(dialog.get(), "quilm://Documents")->setExpanded(true);
        QTRY_VERIFY(loaded(dialog.get(), "quilm://Documents"));
        QCOMPARE(currentPath(dialog.get()), QStringLiteral("quilm://Documents/Work"));
        QCOMPARE(dialog->getLocalPath(false), QString());
        QVERIFY(testsupport::screenshot(dialog.get(), QStringLiteral("picker-mode0")));
        item(dialog.get(), "quilm://Documents/Work")->setExpanded(true);
        QTRY_VERIFY(loaded(dialog.get(), "quilm://Documents/Work"));
        QCOMPARE(currentPath(dialog.get()), QStringLiteral("quilm://Documents/Work"));

        ScriptedPrompt prompt;
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        QCOMPARE(prompt.questions().size(), 0);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->getRemotePath(), QStringLiteral("quilm://Documents/Work"));
        // Accepting emptied the shared cache: even the root, loaded above, is gone.
        QVERIFY(!CloudSelectFolderCache::getInstance()->getFolder(QStringLiteral("quilm://")));
    }

    // Favourites are added in the order Beta, Alpha to show that the tree sorts them by text. The
    // rest of the test follows what the getters return as the choice moves from root to share to
    // folder.
    void rootClicksToggleAndFavouritesCountOnlyWhenClicked()
    {
        addFavorite(QStringLiteral("Beta share"), QStringLiteral("update"));
        addFavorite(QStringLiteral("Alpha share"), QStringLiteral("read"));
        auto dialog = open(2);
        QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        QTreeWidgetItem* following = tree(dialog.get())->topLevelItem(0);
        QTreeWidgetItem* drive = tree(dialog.get())->topLevelItem(1);

        click(dialog.get(), drive);
        QVERIFY(!drive->isExpanded());
        click(dialog.get(), drive);
        QVERIFY(drive->isExpanded());
        // A root is not a folder to synchronize, so clicking it leaves the path label empty.
        QCOMPARE(labelText(dialog.get(), "cloudPathLabel"), QString());

        click(dialog.get(), following);
        QVERIFY(following->isExpanded());
        QTRY_COMPARE(following->childCount(), 2);
        QCOMPARE(childTexts(following), QStringList({ "Alpha share", "Beta share" }));
        // Fetched on every expansion, rebuilt each time.
        click(dialog.get(), following);
        click(dialog.get(), following);
        // The three clicks on "Following" expand, fold and expand it, which makes two requests:
        // folding asks for nothing.
        QTRY_COMPARE(m_service.favoriteRequests(), 2);
        // Still two children and not four, because the second answer replaces the items of the
        // first.
        QTRY_COMPARE(following->childCount(), 2);

        // Looked up after the second fetch, since the items of the first one have been replaced.
        // Index 1 is Beta by the sort order.
        auto* beta = static_cast<FileFolderTreeItem*>(following->child(1));
        // Reached by the keyboard: no favourite chosen.
        tree(dialog.get())->setCurrentItem(beta);
        QVERIFY(!dialog->onIsFavoriteFolder());
        click(dialog.get(), beta);
        QVERIFY(dialog->onIsFavoriteFolder());
        // The share was added with "update" access, which the picker reports as 2.
        QCOMPARE(dialog->getFavoriteType(), 2);
        QCOMPARE(dialog->getSharingUsername(), QStringLiteral("bob"));
        QVERIFY(!dialog->getFavoriteid().isEmpty());
        QVERIFY(!dialog->getWebShareId().isEmpty());
        QCOMPARE(dialog->getRemotePath(), beta->getVellumoPath());
        const QString webShareId = dialog->getWebShareId();

        click(dialog.get(), item(dialog.get(), "quilm://Music"));
        QVERIFY(!dialog->onIsFavoriteFolder());
        QCOMPARE(dialog->getFavoriteid(), QString());
        QCOMPARE(dialog->getFavoriteType(), -1);
        // Choosing a plain folder resets the favourite id to empty and the type to -1, but the
        // share id and the sharing user's name keep their last values. A caller has to ask
        // onIsFavoriteFolder() before it relies on these two.
        QCOMPARE(dialog->getWebShareId(), webShareId);
        QCOMPARE(dialog->getSharingUsername(), QStringLiteral("bob"));
    }

    // What OK accepts is the item current at that moment, reached by a click or by the keyboard: a followed share
    // with its ids, or a folder of the drive with none.
    void keyboardChoiceIsWhatIsAccepted_data()
    {
        QTest::addColumn<bool>("clickShare");
        QTest::newRow("share clicked, then a folder by keys") << true;
        QTest::newRow("folder clicked, then a share by keys") << false;
    }
    void keyboardChoiceIsWhatIsAccepted()
    {
        QFETCH(bool, clickShare);
        addFavorite(QStringLiteral("Team"), QStringLiteral("update"));
        auto dialog = open(2);
        QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        QTreeWidgetItem* following = tree(dialog.get())->topLevelItem(0);
        click(dialog.get(), following);
        QTRY_COMPARE(following->childCount(), 1);
        auto* share = static_cast<FileFolderTreeItem*>(following->child(0));
        FileFolderTreeItem* documents = item(dialog.get(), "quilm://Documents");
        click(dialog.get(), clickShare ? share : documents);
        // Stands for the arrow keys: the current item changes without a click signal, so a picker
        // that remembered the last click would accept the wrong item.
        tree(dialog.get())->setCurrentItem(clickShare ? documents : share);
        ScriptedPrompt prompt;
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        QCOMPARE(prompt.questions().size(), 0);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // With clickShare true the folder is accepted: no favourite, an empty id and type -1. With
        // false it is the share, with its own ids and type 2. A share reached by keys does not
        // count as a favourite until OK, so OK has to read the current item anew.
        QCOMPARE(dialog->onIsFavoriteFolder(), !clickShare);
        QCOMPARE(dialog->getRemotePath(), clickShare ? documents->getVellumoPath() : share->getVellumoPath());
        QCOMPARE(dialog->getFavoriteid(), clickShare ? QString() : share->getFavoriteId());
        QCOMPARE(dialog->getFavoriteType(), clickShare ? -1 : 2);
        if (!clickShare) {
            QVERIFY(!dialog->getFavoriteid().isEmpty());
            QCOMPARE(dialog->getWebShareId(), share->getWebShareId());
        }
    }

    // A followed share has no sub-folders to load here: expanding it asks the service nothing and shows no failure.
    void followedShareLoadsNothing()
    {
        addFavorite(QStringLiteral("Team"), QStringLiteral("read"));
        auto dialog = open(2);
        QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        QTreeWidgetItem* following = tree(dialog.get())->topLevelItem(0);
        click(dialog.get(), following);
        QTRY_COMPARE(following->childCount(), 1);
        // Taken after the root listing was answered, so that one is not counted again below.
        const int before = m_service.folderRequests();
        following->child(0)->setExpanded(true);
        // A listing asked for meanwhile shows whether anything was sent before it.
        item(dialog.get(), "quilm://Music")->setExpanded(true);
        QTRY_VERIFY(loaded(dialog.get(), "quilm://Music"));
        // The one added request is the listing of Music.
        QCOMPARE(m_service.folderRequests(), before + 1);
        QVERIFY(tree(dialog.get())->isVisible());
        QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("remoteLoadingLabel"))->isVisible());
        QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("newRemoteFolderButton"))->isEnabled());
    }

    // A failed load, of this picker or of another on the same client, retries the item expanded last: a share
    // expanded while the followed shares are fetched again is gone once they arrive.
    void expandedShareGoneBeforeTheRetry()
    {
        // Ten minutes, so the timer cannot fire during the test; the retry is started by hand
        // further down instead.
        SelectFolderDialog::setRetryDelayMs(600000);
        addFavorite(QStringLiteral("Team"), QStringLiteral("read"));
        auto dialog = open(2);
        QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        QTreeWidgetItem* following = tree(dialog.get())->topLevelItem(0);
        click(dialog.get(), following);
        QTRY_COMPARE(following->childCount(), 1);
        DevService& service = m_service.fixture->service();
        // Injected after the first fetch has been answered, so it is the second fetch that is
        // held.
        service.inject(
            DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/users/*/favorites/")), DevFault::held(), 1);
        // The first click folds "Following" and the second expands it again, which sends the fetch
        // that is now held.
        click(dialog.get(), following);
        click(dialog.get(), following);
        QTRY_COMPARE(service.heldRequests().size(), 1);
        // While the answer is held the old share item still exists. Expanding it makes it the item
        // a retry would go back to.
        following->child(0)->setExpanded(true);
        // Attached before the release, so the signal cannot slip by unnoticed. The signal is
        // overloaded, and QOverload picks the form that carries a favourite folder.
        QSignalSpy reloaded(
            m_service.client(), QOverload<CloudFavoriteFolder*>::of(&VellumoUnthreaded::loadedFavorites));
        service.releaseAll();
        QTRY_COMPARE(reloaded.count(), 1);
        // The same count as before, but a new item: the share expanded above was destroyed when
        // the list was rebuilt.
        QCOMPARE(following->childCount(), 1);
        // Turns null by itself if handling the failure were to delete the dialog.
        QPointer<SelectFolderDialog> alive(dialog.get());
        emit m_service.client()->folderXMLFailed(false);
        // Runs the retry now instead of after the delay. The item it would expand again no longer
        // exists, so it has to cope without touching it.
        dialog->onFailedExpanding();
        QVERIFY(alive);
        QVERIFY(tree(dialog.get())->isVisible());
    }

    // The picker takes the first drive in profile order whose system is home, extra-drive or
    // blob-drive, and passes over library and other. In the second row "lib" is skipped and "ext"
    // wins although the home drive follows it.
    void onlyTheFirstQualifyingDrive_data()
    {
        QTest::addColumn<QStringList>("drives"); // sysname:system, in the profile's order
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::newRow("home first") << QStringList { "quilm:home", "ext:extra-drive" } << "Cloud Drive"
                                    << "quilm://";
        QTest::newRow("extra drive first")
            << QStringList { "lib:library", "ext:extra-drive", "quilm:home" } << "Extra (ext:)"
            << "ext://";
        QTest::newRow("blob drive first") << QStringList { "blob:blob-drive", "quilm:home" } << "Blob (blob:)"
                                          << "blob://";
        QTest::newRow("none") << QStringList { "lib:library", "odd:other" } << ""
                              << "";
    }

    void onlyTheFirstQualifyingDrive()
    {
        QFETCH(QStringList, drives);
        QFETCH(QString, text);
        QFETCH(QString, path);
        QList<DevModel::Drive> order;
        for (const QString& d : drives) {
            // "ext:extra-drive" splits into the sysname "ext" and the system "extra-drive".
            const QString sysname = d.section(':', 0, 0);
            const QString system = d.section(':', 1);
            // The service already has these two drives; the others are made up here. "odd" is
            // named Blob as well, which does not matter because no root is expected for it.
            if (sysname == QLatin1String("quilm") || sysname == QLatin1String("lib"))
                order << m_service.drive(sysname);
            else
                order << m_service.otherDrive(sysname,
                    sysname == QLatin1String("ext") ? QStringLiteral("Extra") : QStringLiteral("Blob"), system);
        }
        // Has to come before open(), because the picker's roots are already in place when open()
        // returns.
        m_service.setProfile(order);
        auto dialog = open(0);
        QTreeWidget* cloud = tree(dialog.get());
        if (text.isEmpty()) {
            // With no drive that qualifies the tree stays empty, and OK reports a missing cloud
            // folder and leaves the picker open.
            QCOMPARE(cloud->topLevelItemCount(), 0);
            ScriptedPrompt prompt;
            dialog->onOK();
            QCOMPARE(prompt.questions().size(), 1);
            QCOMPARE(prompt.questions().first().title, QStringLiteral("Missing Cloud folder path"));
            QVERIFY(dialog->isVisible());
            QTRY_COMPARE(m_service.folderRequests(), 0);
            return;
        }
        QCOMPARE(cloud->topLevelItemCount(), 1);
        QCOMPARE(cloud->topLevelItem(0)->text(0), text);
        QCOMPARE(item(dialog.get(), path), cloud->topLevelItem(0));
        QTRY_VERIFY(loaded(dialog.get(), path));
        // The home drive's root folds away; another drive's root ignores the click.
        click(dialog.get(), cloud->topLevelItem(0));
        // The root starts out expanded, so a single click folds it if it reacts to clicks at all.
        QCOMPARE(cloud->topLevelItem(0)->isExpanded(), path != QLatin1String("quilm://"));
        // Another drive's root may be chosen; the home drive's root may not.
        ScriptedPrompt prompt;
        tree(dialog.get())->setCurrentItem(cloud->topLevelItem(0));
        dialog->onOK();
        // One message box for the home drive's root, which is refused, and none for another
        // drive's root, which is accepted.
        QCOMPARE(prompt.questions().size(), path == QLatin1String("quilm://") ? 1 : 0);
    }

    // The limit is 70 characters before the dots, so a path of 71 loses one character and is shown
    // with 73.
    void displayedPathsAreCut_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("shown");
        const QString seventy(70, QLatin1Char('x'));
        QTest::newRow("70 stays") << seventy << false << seventy;
        QTest::newRow("71 is cut") << seventy + "y" << false << seventy + "...";
        // The drive name is put in before the cut. "Cloud Drive:/" takes 13 of the 70 characters,
        // which leaves 57 of the seventy x.
        QTest::newRow("cut after the drive name")
            << "quilm://" + seventy << true << QString("Cloud Drive:/" + seventy).left(70) + "...";
        // A local path is not translated, even when it looks like a cloud path.
        QTest::newRow("local keeps quilm") << "quilm://a" << false << "quilm://a";
        QTest::newRow("markup is text") << "quilm://<b>a</b>" << true << "Cloud Drive:/<b>a</b>";
    }

    void displayedPathsAreCut()
    {
        QFETCH(QString, path);
        QFETCH(bool, remote);
        QFETCH(QString, shown);
        auto dialog = open(0);
        QCOMPARE(dialog->replaceDriveName(path, remote), shown);
        // Without the plain text format a QLabel may guess that a folder name such as "<b>a</b>"
        // is rich text and hide its tags.
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("cloudPathLabel"))->textFormat(), Qt::PlainText);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("localPathLabel"))->textFormat(), Qt::PlainText);
    }

    void longFolderNameIsCutOnlyInTheLabel()
    {
        const QString name(80, QLatin1Char('n'));
        // Made before the picker opens, so that the root listing already contains it.
        m_service.fixture->service().model().createFolder(m_service.rootId, name);
        auto dialog = open(2);
        QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        click(dialog.get(), item(dialog.get(), "quilm://" + name));
        // The cut is for display alone; the caller gets the full name with its 80 characters.
        QCOMPARE(dialog->getRemotePath(), "quilm://" + name);
        QCOMPARE(labelText(dialog.get(), "cloudPathLabel"), QString("Cloud Drive:/" + name).left(70) + "...");
    }

    // The widths are lower bounds for each language. An empty language gets the same 120 as
    // English.
    void captionWidths_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("de") << "de" << 145;
        QTest::newRow("es") << "es" << 145;
        QTest::newRow("en") << "en" << 120;
        QTest::newRow("none") << "" << 120;
    }

    // The two captions get their language's width, and more where their text needs it in the font they are
    // given: all of "Selected remote folder: " shows, nothing cut at the right or the bottom.
    void captionWidths()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        auto dialog = open(2, QString(), language);
        QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        QCoreApplication::processEvents(); // the layouts the texts asked for
        for (const char* name : { "label", "label_2" }) {
            auto* caption = dialog->findChild<QLabel*>(QLatin1String(name));
            // At least the width and not exactly it, because a caption may grow to fit its text.
            QVERIFY(caption->maximumWidth() >= width);
            QVERIFY2(widgetshots::cutOff(caption).isEmpty(), qPrintable(widgetshots::cutOff(caption)));
        }
        // The data tag goes into the picture's name, so each language gets a picture of its own.
        QVERIFY(
            testsupport::screenshot(dialog.get(), QStringLiteral("picker-captions-%1").arg(QTest::currentDataTag())));
    }

    void failedLoadRetriesTheExpandedFolder()
    {
        // Short enough that the retry comes well within the time a QTRY check waits.
        SelectFolderDialog::setRetryDelayMs(50);
        auto dialog = open(2);
        QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        auto* button = dialog->findChild<QPushButton*>(QStringLiteral("newRemoteFolderButton"));
        // Injected once the root is loaded, so the listing of Documents is the one that fails. The
        // count of 1 uses up the fault, and the retry gets a normal answer.
        m_service.fixture->service().inject(
            DevMatch::soap(QStringLiteral("getFolderXML")), DevFault::replyWith(503), 1);
        item(dialog.get(), "quilm://Documents")->setExpanded(true);
        QTRY_COMPARE(labelText(dialog.get(), "remoteLoadingLabel"),
            QStringLiteral("Failed to connect with Vellumo.\nTrying to reconnect..."));
        QTRY_VERIFY(loaded(dialog.get(), "quilm://Documents"));
        QVERIFY(tree(dialog.get())->isVisible());
        QVERIFY(button->isEnabled());
        const auto requests = m_service.fixture->answered(DevMatch::soap(QStringLiteral("getFolderXML")));
        // The root, Documents refused with 503, and Documents again. The folder's id in both later
        // bodies shows that the retry asks for the expanded folder and does not start over at the
        // root.
        QCOMPARE(requests.size(), 3);
        QVERIFY(requests.at(1).request.body.contains(m_service.documentsId.toUtf8()));
        QVERIFY(requests.at(2).request.body.contains(m_service.documentsId.toUtf8()));
    }

    // An empty title means that OK accepts without asking. The other rows name the one box
    // expected, and its title and text are compared to the letter.
    void okChecks_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("choose"); // none, root or a path
        QTest::addColumn<bool>("noLocal");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString cloudText = "Please select a valid Vellumo folder in the \"Cloud Drive\" view";
        const QString followingText = "Please select a valid folder in the \"Following\" view";
        QTest::newRow("0: no cloud folder") << 0 << "none" << false << "Missing Cloud folder path" << cloudText;
        QTest::newRow("0: the drive") << 0 << "quilm://" << false << "Can't choose Cloud Drive" << cloudText;
        QTest::newRow("0: following") << 0 << "Favorites://" << false << "Can't choose 'Following'" << followingText;
        QTest::newRow("1: no local folder") << 1 << "none" << true << "Missing Local folder path"
                                            << "Please select a local folder in the \"Local folders\" view";
        // With both sides missing there is one combined box, not one box for each side.
        QTest::newRow("2: neither") << 2 << "none" << true << "Select Folders to be Synchronized"
                                    << "Please select a local and a remote folder";
        // Mode 2 writes "Local Folders" with a capital F where mode 1 has "Local folders", so the
        // two texts cannot share a constant.
        QTest::newRow("2: no local folder") << 2 << "quilm://Music" << true << "Missing Local folder path"
                                            << "Please select a local folder in the \"Local Folders\" view";
        QTest::newRow("2: no cloud folder") << 2 << "none" << false << "Missing Cloud folder path" << cloudText;
        QTest::newRow("2: the drive") << 2 << "quilm://" << false << "Can't choose Cloud Drive" << cloudText;
        QTest::newRow("2: following") << 2 << "Favorites://" << false << "Can't choose 'Following'" << followingText;
        QTest::newRow("2: a folder") << 2 << "quilm://Music" << false << ""
                                     << "";
    }

    void okChecks()
    {
        QFETCH(int, mode);
        QFETCH(QString, choose);
        QFETCH(bool, noLocal);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // Mode 0 has no "Following" root. A drive with the sysname "Favorites" yields the same
        // path, and it has to come first in the profile because only the first qualifying drive is
        // shown.
        if (mode == 0 && choose == QLatin1String("Favorites://")) {
            // Only a drive of that name offers the path in this mode.
            m_service.setProfile({ m_service.otherDrive("Favorites", "F", "extra-drive"), m_service.drive("quilm") });
        }
        auto dialog = open(mode);
        if (mode != 1 && choose != QLatin1String("Favorites://"))
            QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        // An invalid index clears the current item, here the Documents folder that the load had
        // chosen.
        if (choose == QLatin1String("none"))
            tree(dialog.get())->setCurrentIndex(QModelIndex());
        else
            tree(dialog.get())->setCurrentItem(item(dialog.get(), choose));
        // The local tree starts on the test's directory, so a missing local folder has to be
        // brought about.
        if (noLocal)
            dialog->findChild<QTreeView*>(QStringLiteral("treeViewFileListan"))->setCurrentIndex(QModelIndex());
        ScriptedPrompt prompt;
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        if (title.isEmpty()) {
            QCOMPARE(prompt.questions().size(), 0);
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QVERIFY(!CloudSelectFolderCache::getInstance()->getFolder(QStringLiteral("quilm://")));
            return;
        }
        QCOMPARE(prompt.questions().size(), 1);
        QCOMPARE(prompt.questions().first().title, title);
        QCOMPARE(prompt.questions().first().text, text);
        QCOMPARE(prompt.questions().first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(dialog->isVisible());
    }

    // Rejecting has to empty the cache just as accepting does, or the next picker would start with
    // this one's folders.
    void cancelEmptiesTheCache()
    {
        auto dialog = open(2);
        QTRY_VERIFY(loaded(dialog.get(), "quilm://"));
        dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!CloudSelectFolderCache::getInstance()->getFolder(QStringLiteral("quilm://")));
    }

    void closingWhileALoadRunsLeavesNothingBehind()
    {
        // In place before the picker opens, because opening it sends the root listing at once. The
        // count of 1 leaves the second picker's listing unhindered.
        m_service.fixture->service().inject(DevMatch::soap(QStringLiteral("getFolderXML")), DevFault::held(), 1);
        auto dialog = open(2);
        QTRY_COMPARE(m_service.fixture->service().heldRequests().size(), 1);
        // Destroyed with its request still unanswered, so the answer released next finds no picker
        // to go to.
        dialog.reset();
        m_service.fixture->service().releaseAll();
        // A second picker takes its own answer only.
        auto next = open(2);
        QTRY_VERIFY(loaded(next.get(), "quilm://"));
    }

    void languageChangeEmptiesTheTitle()
    {
        auto dialog = open(2);
        QEvent change(QEvent::LanguageChange);
        // sendEvent() delivers the event before it returns, so the texts can be compared without a
        // wait.
        QCoreApplication::sendEvent(dialog.get(), &change);
        // The title chosen for the mode is not put back after a language change, whereas the
        // header label gets its text again.
        QCOMPARE(dialog->windowTitle(), QString());
        QCOMPARE(labelText(dialog.get(), "headerLabel"), QStringLiteral("Please select folders to be synchronized"));
    }
};

QTEST_MAIN(TestSelectFolder)
#include "tst_selectfolder.moc"
