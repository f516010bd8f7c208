#include "app/syncmanager.h"
#include "app/ui_syncmanager.h"
#include "config/configurationmanager.h"
#include "devservice/devservice.h"
#include "ui/dialogs/wizardstackedwidget.h"
#include "ui/views/clickabletableview.h"
#include "ui/views/dialogrunner.h"
#include "ui/views/draganddropwidget.h"
#include "ui/views/folderdelegate.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/prompt.h"
#include "ui/views/tabcontrollerfollowing.h"
#include "ui/views/tabcontrollerhome.h"
#include "ui/views/tabcontrollersynced.h"

#include "tests/common/screenshot.h"
#include "tests/common/windowfixture.h"

#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

// The main window's three tabs and its welcome wizard as the window wires them: real window offscreen, real
// sync and poll threads, the development service, settings in a temporary home.
class TestWindowTabs : public QObject {
    Q_OBJECT

    WindowFixture m_fx;
    DevService* m_service = nullptr;

private slots:
    void initTestCase() { QVERIFY(m_fx.prepare()); }

    void init()
    {
        QVERIFY(m_fx.startService());
        m_service = &m_fx.service();
    }

    void cleanup() { m_fx.stop(); }

    void controllersOnTheirPages()
    {
        SyncManager window;
        Ui_SyncManager* ui = window.form();
        QVERIFY(window.homeTabController());
        QCOMPARE(window.homeTabController()->parent(), ui->homePage);
        QCOMPARE(window.syncedTabController()->parent(), ui->syncedPage);
        QCOMPARE(window.followingTabController()->parent(), ui->followPage);
        QCOMPARE(ui->tbvSyncFolders->model(), window.folderModel());
        QCOMPARE(window.syncedTabController()->getModel(), window.folderModel());
        QVERIFY(qobject_cast<FolderDelegateSync*>(ui->tbvSyncFolders->itemDelegate()));
        QCOMPARE(window.folderDelegate()->parent(), &window);
        // The tab bar's buttons are made once, by the tab set-up.
        QCOMPARE(ui->mainPageTab->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly).size(), 3);
        QVERIFY(window.addFolderTabButton());

        window.setStackedWidgetPage(SyncManager::MainPage);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(ui->mainPageTab->count(), 3);
        QCOMPARE(ui->mainPageTab->currentIndex(), 1);
        QVERIFY(testsupport::screenshot(&window, QStringLiteral("window-main-synced")));
        ui->mainPageTab->setCurrentIndex(0);
        QVERIFY(testsupport::screenshot(&window, QStringLiteral("window-main-home")));
    }

    // Each controller can ask for any tab; the tab bar's own change refreshes the tab shown, and the Following
    // tab's refresh asks the service for the followed shares.
    void tabRequests_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("home -> synced") << 0 << 1;
        QTest::newRow("synced -> following") << 1 << 2;
        QTest::newRow("following -> home") << 2 << 0;
        QTest::newRow("home -> following") << 0 << 2;
        QTest::newRow("out of range") << 1 << 3;
    }

    void tabRequests()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        SyncManager window;
        window.user()->setUsername(QStringLiteral("anna"));
        window.setStackedWidgetPage(SyncManager::MainPage);
        QTabWidget* tabs = window.form()->mainPageTab;
        const int before = tabs->currentIndex();
        const DevMatch favorites = DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/users/*/favorites/"));
        const QList<TabController*> controllers { window.homeTabController(), window.syncedTabController(),
            window.followingTabController() };
        emit controllers[from]->switchTab(to);
        QCOMPARE(tabs->currentIndex(), to < tabs->count() ? to : before);
        if (to == 2)
            QTRY_VERIFY(!m_service->requests(favorites).isEmpty());
        else
            QVERIFY(m_service->requests(favorites).isEmpty());
    }

    // The Home tab's abort button reaches the window's abort box; Yes shows the Synced tab.
    void abortFromHomeTab()
    {
        SyncManager window;
        window.setStackedWidgetPage(SyncManager::MainPage);
        window.form()->mainPageTab->setCurrentIndex(0);
        QStringList titles;
        Prompt::Override answers([&](const Prompt::Question& q) {
            titles << q.title;
            return Prompt::Answer::pressed(QMessageBox::Yes);
        });
        window.form()->btnAbortSync->click();
        QCOMPARE(titles, QStringList { QStringLiteral("Sync has been aborted!") });
        QVERIFY(window.isSyncAborted());
        QCOMPARE(window.form()->mainPageTab->currentIndex(), 1);
    }

    // A folder dropped on the Synced tab and one handed to the window by path both become the Synced tab's
    // new folder.
    void folderPathsReachSyncedTab_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::newRow("dropped") << true;
        QTest::newRow("by message") << false;
    }

    void folderPathsReachSyncedTab()
    {
        QFETCH(bool, dropped);
        QTemporaryDir place;
        const QString docs = place.path() + QStringLiteral("/Docs");
        QVERIFY(QDir().mkpath(docs));
        SyncManager window;
        QStringList faces;
        DialogRunner::Override runner([&](QDialog* dialog) {
            faces << dialog->windowTitle();
            return int(QDialog::Rejected);
        });
        if (dropped)
            emit window.form()->syncDropWidget->droppedUrl(docs);
        else
            emit window.msgAddFolder(docs);
        QCOMPARE(faces, QStringList { QStringLiteral("Add 'Docs' as Sync Folder") });
        QCOMPARE(window.folderModel()->getFolderCount(), 0);
    }

    // A language switch asks the configuration manager, once it exists, for the device list again (without a
    // signed-in drive it answers at once that the drive is missing).
    void languageRefreshesDeviceList()
    {
        SyncManager window;
        window.setLanguage(QStringLiteral("de")); // no manager yet: nothing to ask
        window.setupConfigurationManager();
        QVERIFY(window.configurationManager());
        QSignalSpy asked(window.configurationManager(), &ConfigurationManager::deviceDriveNotFound);
        window.setLanguage(QStringLiteral("fr"));
        QCOMPARE(asked.count(), 1);
    }

    void welcomeWizard()
    {
        SyncManager window;
        Ui_SyncManager* ui = window.form();
        QVERIFY(!window.welcomeWizard());
        window.setupWelcomeWizard();
        QPointer<WizardStackedWidget> first = window.welcomeWizard();
        QVERIFY(first);
        QVERIFY(first->isHidden());
        QCOMPARE(first->parent(), &window);
        QCOMPARE(first->getPageCount(), 4);
        QVERIFY(ui->btnWizardSkip->isHidden());
        QVERIFY(ui->btnWizardNext->text().isEmpty());
        QVERIFY(ui->btnWizardBack->text().isEmpty());
        // A second wiring of the same wizard adds neither pages nor connections.
        window.setupWizardComponents();
        QCOMPARE(first->getPageCount(), 4);

        first->setSpeed(10);
        QSignalSpy slid(first.data(), &WizardStackedWidget::animationFinished);
        ui->btnWizardNext->click();
        QVERIFY(slid.wait());
        QCOMPARE(first->getCurrentPage(), 1);
        // The window's "folder made" signals reach the wizard and move it on.
        QSignalSpy photos(first.data(), &WizardStackedWidget::createdPhotosFolder);
        emit window.createdPhotosSyncFolder();
        QCOMPARE(photos.count(), 1);
        QVERIFY(slid.wait());
        QCOMPARE(first->getCurrentPage(), 2);
        // The language chosen in the wizard is the window's language.
        emit first->localeChanged(QStringLiteral("de"));
        QCOMPARE(window.language(), QStringLiteral("de"));

        // A new wizard replaces it: the old one answers nothing more and is gone once the events are served.
        window.setupWelcomeWizard();
        WizardStackedWidget* second = window.welcomeWizard();
        QVERIFY(second != first.data());
        QCOMPARE(second->getPageCount(), 4);
        second->setSpeed(10);
        QSignalSpy secondSlid(second, &WizardStackedWidget::animationFinished);
        emit window.createdPhotosSyncFolder();
        QVERIFY(first);
        QCOMPARE(photos.count(), 1);
        QVERIFY(!first->isBusy());
        QVERIFY(secondSlid.wait());
        ui->btnWizardNext->click();
        QVERIFY(secondSlid.wait());
        QCOMPARE(second->getCurrentPage(), 2);
        QTRY_VERIFY(!first);
    }
};

QTEST_MAIN(TestWindowTabs)
#include "tst_windowtabs.moc"
