#include "app/connectionkeeper.h"
#include "app/platform/passwordbackend.h"
#include "app/platform/passwordstore.h"
#include "app/syncmanager.h"
#include "app/ui_syncmanager.h"
#include "core/clouddrive.h"
#include "core/cloudfoldercache.h"
#include "core/cloudprofile.h"
#include "store/lockedfilemanager.h"
#include "sync/synccontroller.h"
#include "ui/dialogs/drivealmostfulldialog.h"
#include "ui/dialogs/options.h"
#include "ui/share/passwordinputdialog.h"
#include "ui/views/appheader.h"
#include "ui/views/prompt.h"
#include "ui/views/statusbarcontroller.h"
#include "ui/views/systemtrayicon.h"
#include "ui/views/tabcontrollerhome.h"
#include "ui/views/tabcontrollersynced.h"

#include "tests/common/passwordsteps.h"
#include "tests/common/progresswindow.h"
#include "tests/common/screenshot.h"
#include "tests/common/widgetshots.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

// Takes the links the window opens instead of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// How the window answers lost connections, wakes, full and locked drives, oversize files, missing folders and
// shares, and how it logs out. One real window with its sync thread against the development service; every box
// is answered through the prompt.
class TestWindowErrors : public QObject {
    Q_OBJECT

    ProgressWindow m_fixture;
    SyncManager* w() const { return m_fixture.window(); }
    ConnectionKeeper* keeper() const { return w()->connectionKeeper(); }
    QString tip() const { return w()->trayIcon()->toolTip(); }
    QLabel* bar() const { return w()->form()->lblPopMessageRecieved; }

    // Waits until the controller's thread took in everything posted to it so far, then takes this thread's.
    void settle()
    {
        QMetaObject::invokeMethod(
            w()->syncController(), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { QVERIFY(m_fixture.start()); }
    void init()
    {
        m_fixture.reset();
        ProgressWindow::loadProfile(QString(), 500, 1000, 2147483648LL);
    }

    // Two losses in a row keep the state saved by the first; one return restores it, resumes the uploads and,
    // once they have resumed, tells the controller and restarts the sync, once.
    void lossAndReturn()
    {
        w()->setGlobalState(Utility::Syncing);
        const int losses = keeper()->losses();
        const int restarts = keeper()->restarts();
        w()->onInternetConnectionDown();
        QCOMPARE(w()->appState(), Utility::ConnectionDown);
        QCOMPARE(tip(), QStringLiteral("Vellumo\n(Connecting...)"));
        QVERIFY(w()->isMessageBarVisible());
        QCOMPARE(bar()->text(), QStringLiteral("Problem connecting to server, reconnecting..."));
        settle();
        QCOMPARE(w()->syncController()->getState(), int(SyncController::CONNECTION_LOST));
        w()->onInternetConnectionDown();
        QCOMPARE(keeper()->losses(), losses + 1);

        w()->onInternetConnectionUp();
        QCOMPARE(w()->appState(), Utility::Syncing);
        // The Home tab's update after the return shows the restored state.
        QVERIFY(tip() != QStringLiteral("Vellumo\n(Connecting...)"));
        QVERIFY(!w()->isMessageBarVisible());
        QTRY_COMPARE(keeper()->restarts(), restarts + 1);
        QVERIFY(!keeper()->isAwaitingResume());
        settle();
        QVERIFY(w()->syncController()->getState() != SyncController::CONNECTION_LOST);

        // A return while the connection is not down only hides the bar.
        w()->setGlobalState(Utility::Paused);
        w()->onPopServiceMessageRecieved(QStringLiteral("maintenance tonight"));
        w()->onInternetConnectionUp();
        QVERIFY(!w()->isMessageBarVisible());
        QCOMPARE(w()->appState(), Utility::Paused);
        settle();
        QCOMPARE(keeper()->restarts(), restarts + 1);

        // Logged out there is nothing to pause.
        w()->setGlobalState(Utility::NotLoggedIn);
        w()->onInternetConnectionDown();
        QCOMPARE(w()->appState(), Utility::NotLoggedIn);
        QCOMPARE(keeper()->losses(), losses + 1);
    }

    // The connection banner pushes the page down while it shows; hidden again, the page is back under the header
    // and the window as high as before.
    void connectionBannerGivesTheRoomBack()
    {
        QCoreApplication::processEvents();
        const QWidget* page = w()->form()->stackedWidget;
        const int height = w()->height();
        const int top = page->mapTo(w(), QPoint()).y();
        for (int tab = 0; tab < w()->form()->mainPageTab->count(); ++tab) {
            w()->form()->mainPageTab->setCurrentIndex(tab);
            QVERIFY(testsupport::screenshot(w(), QStringLiteral("main-page-tab%1").arg(tab)));
        }
        w()->form()->mainPageTab->setCurrentIndex(0);
        w()->onInternetConnectionDown();
        QVERIFY(w()->isMessageBarVisible());
        QCoreApplication::processEvents();
        QVERIFY(page->mapTo(w(), QPoint()).y() > top);
        QVERIFY2(widgetshots::cutOff(w()->form()->lblPopMessageRecieved).isEmpty(),
            qPrintable(widgetshots::cutOff(w()->form()->lblPopMessageRecieved)));
        QVERIFY(testsupport::screenshot(w(), QStringLiteral("main-page-banner-shown")));
        w()->onInternetConnectionUp();
        QVERIFY(!w()->isMessageBarVisible());
        settle();
        QVERIFY(testsupport::screenshot(w(), QStringLiteral("main-page-banner-hidden")));
        QCOMPARE(page->mapTo(w(), QPoint()).y(), top);
        QCOMPARE(w()->height(), height);
    }

    // A loss while the uploads are still resuming drops that wait: the restart follows the next return, once.
    void lossDuringResume()
    {
        w()->setGlobalState(Utility::Syncing);
        const int restarts = keeper()->restarts();
        w()->onInternetConnectionDown();
        w()->onInternetConnectionUp();
        QVERIFY(keeper()->isAwaitingResume());
        w()->onInternetConnectionDown();
        QVERIFY(!keeper()->isAwaitingResume());
        settle();
        QCOMPARE(keeper()->restarts(), restarts);
        QCOMPARE(w()->appState(), Utility::ConnectionDown);
        w()->onInternetConnectionUp();
        QTRY_COMPARE(keeper()->restarts(), restarts + 1);
        settle();
        settle();
        QCOMPARE(keeper()->restarts(), restarts + 1);
        QCOMPARE(w()->appState(), Utility::Syncing);
    }

    // The Home tab reads the window's state when it updates: while down its tool tip stays the connecting one.
    void homeTabWhileDown()
    {
        TabControllerHome* home = w()->homeTabController();
        QVERIFY(home);
        w()->setGlobalState(Utility::Syncing);
        w()->onInternetConnectionDown();
        home->update();
        QCOMPARE(tip(), QStringLiteral("Vellumo\n(Connecting...)"));
        w()->onInternetConnectionUp();
        QTRY_VERIFY(!keeper()->isAwaitingResume());
    }

    void wake()
    {
        w()->setWakeDelay(100);
        // Nothing on the login page.
        w()->setStackedWidgetPage(SyncManager::Login);
        w()->setGlobalState(Utility::Syncing);
        const int losses = keeper()->losses();
        const int restarts = keeper()->restarts();
        w()->onPowerBroadCast();
        QVERIFY(!w()->isWaking());
        QCOMPARE(w()->appState(), Utility::Syncing);

        // Two wakes close together: one pause, one resume.
        w()->setStackedWidgetPage(SyncManager::MainPage);
        w()->onPowerBroadCast();
        w()->onPowerBroadCast();
        QVERIFY(w()->isWaking());
        QCOMPARE(w()->appState(), Utility::ConnectionDown);
        QCOMPARE(keeper()->losses(), losses + 1);
        QTRY_VERIFY(!w()->isWaking());
        QCOMPARE(w()->appState(), Utility::Syncing);
        QTRY_COMPARE(keeper()->restarts(), restarts + 1);

        // A wake while the connection is already down keeps the state saved at the real loss.
        w()->setGlobalState(Utility::Paused);
        w()->onInternetConnectionDown();
        w()->onPowerBroadCast();
        QCOMPARE(keeper()->losses(), losses + 2);
        QTRY_VERIFY(!w()->isWaking());
        QCOMPARE(w()->appState(), Utility::Paused);
        QTRY_COMPARE(keeper()->restarts(), restarts + 2);
    }

    // The service's alert and the engine's failed-uploads report are shown as they are, never as markup.
    void alertAndFailedUploads()
    {
        w()->onPopServiceMessageRecieved(QStringLiteral("<b>x</b>"));
        QVERIFY(w()->isMessageBarVisible());
        QCOMPARE(bar()->text(), QStringLiteral("<b>x</b>"));
        QCOMPARE(bar()->textFormat(), Qt::PlainText);
        w()->onPopServiceMessageRecieved(QStringLiteral(" \t\n"));
        QVERIFY(!w()->isMessageBarVisible());
        w()->onPopServiceMessageRecieved(QStringLiteral("full"));
        w()->onDriveIsNotFull(nullptr);
        QVERIFY(w()->isMessageBarVisible());
        w()->onDriveIsNotFull(CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm")));
        QVERIFY(!w()->isMessageBarVisible());

        w()->onFailedUploads(QStringLiteral("/home/a/<i>docs</i>"), QStringLiteral("<img src=x> is locked"));
        QMessageBox* box = w()->failedUploadsBox();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("Some files couldn't be uploaded and require review from user."));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->text(), QStringLiteral("<img src=x> is locked"));
        QCOMPARE(box->informativeText(), QStringLiteral("Folder path: /home/a/<i>docs</i>"));
        const auto labels = box->findChildren<QLabel*>();
        for (QLabel* label : labels) {
            if (label->text().contains(QLatin1String("docs")))
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        QVERIFY(testsupport::screenshot(box, QStringLiteral("windowerrors-failed-uploads")));
        // A second report replaces the first in the same box.
        w()->onFailedUploads(QStringLiteral("/b"), QStringLiteral("second"));
        QCOMPARE(w()->failedUploadsBox(), box);
        QCOMPARE(box->text(), QStringLiteral("second"));
        box->close();
    }

    void oversize_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("link");
        QTest::newRow("2 GiB limit") << 2147483648LL
                                     << "<br><br>We're sorry, but you cannot upload files larger than 2GB.<br><br>If "
                                        "you don't want to see this warning anymore, please remove the file from the "
                                        "folder."
                                     << false;
        QTest::newRow("smaller limit") << 157286400LL
                                       << " <br><br>If you don't want to see this warning anymore, please remove the "
                                          "file<br>from the folder or upgrade your account."
                                       << true;
    }

    // Every oversize report shows the box, but never a second one while it is open; the path is escaped.
    void oversize()
    {
        QFETCH(qint64, limit);
        QFETCH(QString, ending);
        QFETCH(bool, link);
        ProgressWindow::loadProfile(QString(), 500, 1000, limit);
        CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
        QList<Prompt::Question> asked;
        Prompt::Override answers([&](const Prompt::Question& q) {
            asked << q;
            w()->onFileSizeToBig(drive, QStringLiteral("while open"), 1);
            return Prompt::Answer::pressed(QMessageBox::Ok);
        });
        w()->onFileSizeToBig(nullptr, QStringLiteral("no drive"), 1);
        QVERIFY(asked.isEmpty());
        w()->onFileSizeToBig(drive, QStringLiteral("docs/<img src=x>.iso"), 3221225472LL);
        QCOMPARE(asked.size(), 1);
        const Prompt::Question q = asked.first();
        QCOMPARE(q.title, QStringLiteral("Vellumo - Upload Failed!"));
        QCOMPARE(q.icon, QMessageBox::Warning);
        QCOMPARE(q.textFormat, Qt::RichText);
        QVERIFY(q.styled);
        QVERIFY2(q.text.startsWith(QStringLiteral("You are trying to upload a file with a size larger than your "
                                                  "limit:<br>docs/&lt;img src=x&gt;.iso<br><br/>Your limit is: ")
                     + Utility::readableFileSize(double(limit)) + QStringLiteral("<br>File size: 3.00 GB")),
            qPrintable(q.text));
        QVERIFY2(q.text.endsWith(ending), qPrintable(q.text));
        QCOMPARE(q.text.contains(QLatin1String("up to 2.00 GB.<br>See pricing <a href='")), link);
        QCOMPARE(q.text.contains(w()->serviceAddresses().web() + QStringLiteral("en/pricing'>here</a>")), link);
        // The next report shows it again.
        w()->onFileSizeToBig(drive, QStringLiteral("again"), 3221225472LL);
        QCOMPARE(asked.size(), 2);
    }

    void driveFull()
    {
        QList<Prompt::Question> asked;
        Prompt::Override answers([&](const Prompt::Question& q) {
            asked << q;
            return Prompt::Answer::pressed(QMessageBox::Ok);
        });
        SyncFolder* folder = m_fixture.addFolder(QStringLiteral("Docs"));
        w()->onDriveIsFull(nullptr, nullptr);
        QVERIFY(asked.isEmpty());
        // The main drive without a name is the "Cloud Drive".
        w()->onDriveIsFull(nullptr, folder);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.last().title, QStringLiteral("Drive is full - Cloud Drive"));
        QVERIFY(asked.last().text.startsWith(QStringLiteral("Your Cloud Drive is full!<br>")));
        const QString pricing = w()->serviceAddresses().web() + QStringLiteral("en/pricing");
        QVERIFY(asked.last().text.endsWith(QStringLiteral("Click this link to add more storage:<br><a href='") + pricing
            + QStringLiteral("'>") + pricing + QStringLiteral("</a>")));
        QCOMPARE(bar()->text(), QStringLiteral("Your drive is full, uploads has been paused!"));
        QVERIFY(testsupport::screenshot(w(), QStringLiteral("windowerrors-drive-full")));

        // A named drive keeps its name, escaped in the text.
        ProgressWindow::loadProfile(QStringLiteral("<b>Work</b>"), 500, 1000, 2147483648LL);
        w()->onDriveIsFull(nullptr, folder);
        QCOMPARE(asked.last().title, QStringLiteral("Drive is full - <b>Work</b>"));
        QVERIFY(asked.last().text.startsWith(QStringLiteral("Your &lt;b&gt;Work&lt;/b&gt; is full!")));

        // A share's owner is named, never interpreted.
        SyncFolder* share = m_fixture.addShare(QStringLiteral("Photos"), QStringLiteral("fav1"), "<img src=x>");
        w()->onDriveIsFull(nullptr, share);
        QCOMPARE(asked.last().title, QStringLiteral("The ZozEdeda owner's drive is full"));
        QVERIFY(asked.last().text.contains(QStringLiteral("The ZozEdeda owner's (&lt;img src=x&gt;) drive is full.")));
        QVERIFY(asked.last().text.endsWith(QStringLiteral("Please notify &lt;img src=x&gt; that the drive is full.")));
        QVERIFY(!asked.last().text.contains(QStringLiteral("<img")));

        // Without any drive the report is dropped.
        CloudProfile::getInstance()->clear();
        const int count = asked.size();
        w()->onDriveIsFull(nullptr, folder);
        QCOMPARE(asked.size(), count);
    }

    // The write-locked box: a drive-full report while it is open is dropped; Renew opens the pricing page.
    void writeLocked()
    {
        UrlCatcher browser;
        SyncFolder* folder = m_fixture.addFolder(QStringLiteral("Docs"));
        QList<Prompt::Question> asked;
        Prompt::Override answers([&](const Prompt::Question& q) {
            asked << q;
            w()->onDriveIsFull(nullptr, folder);
            w()->onDriveIsWriteLocked(nullptr, folder);
            return Prompt::Answer::pressed(QMessageBox::Ok);
        });
        w()->onDriveIsWriteLocked(nullptr, folder);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Account Renewal Needed"));
        QCOMPARE(asked.first().text, QStringLiteral("<b>Your premium account has expired.</b>"));
        QCOMPARE(asked.first().buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(asked.first().buttonTexts.value(QMessageBox::Ok), QStringLiteral("Renew"));
        QVERIFY(!asked.first().iconPixmap.isNull());
        QCOMPARE(browser.urls.size(), 1);
        QCOMPARE(
            browser.urls.first().toString(), w()->serviceAddresses().web() + QStringLiteral("en/pricing?o=cs_df_b"));
        QCOMPARE(w()->form()->btnSyncNow->text(), QStringLiteral("Check Now"));
        QCOMPARE(w()->form()->syncTextLabel->text(), QStringLiteral("Write-locked"));

        // Once closed, the next report shows a box again; a share names its share, escaped.
        SyncFolder* share = m_fixture.addShare(QStringLiteral("Team & <Co>"), QStringLiteral("fav2"), "Bo");
        w()->onDriveIsWriteLocked(nullptr, share);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.last().title, QStringLiteral("The owner Bo's drive of this share is full"));
        QVERIFY(asked.last().text.startsWith(
            QStringLiteral("The drive of the owner to the share Team &amp; &lt;Co&gt; is full!")));
    }

    void notEnoughSpace()
    {
        SyncFolder* folder = m_fixture.addFolder(QStringLiteral("Docs"));
        QList<Prompt::Question> asked;
        QString message;
        Prompt::Override answers([&](const Prompt::Question& q) {
            asked << q;
            QLabel* text = q.dialog ? q.dialog->findChild<QLabel*>(QStringLiteral("lblText")) : nullptr;
            if (!text) {
                for (QLabel* label : q.dialog->findChildren<QLabel*>()) {
                    if (label->text().contains(QLatin1String("Free space")))
                        text = label;
                }
            }
            message = text ? text->text() : QString();
            return Prompt::Answer::pressed(QMessageBox::Ok);
        });
        w()->onDriveWillBeFull(nullptr, nullptr, 1, 2);
        QVERIFY(asked.isEmpty());
        w()->onDriveWillBeFull(nullptr, folder, 1024, 4096);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().kind, Prompt::Dialog);
        QCOMPARE(asked.first().title, QStringLiteral("Not enough available space"));
        QCOMPARE(message,
            QStringLiteral("It seems that your account does not have enough\n available storage\n\n\nFree space: "
                           "1024 B\nRequired Space: 4 kB"));
    }

    void folderNotFound()
    {
        SyncFolder* outside = m_fixture.addFolder(QStringLiteral("<b>Gone</b>"));
        w()->user()->removeFolder(w()->user()->getFolders().indexOf(outside));
        QList<Prompt::Question> asked;
        Prompt::Override answers([&](const Prompt::Question& q) {
            asked << q;
            return Prompt::Answer::pressed(QMessageBox::Ok);
        });
        const int folders = w()->user()->getFolderCount();
        w()->onRemoteFolderNotFound(outside);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Folder not found"));
        QCOMPARE(asked.first().textFormat, Qt::PlainText);
        QCOMPARE(asked.first().text,
            QStringLiteral("The remote sync folder \"quilm://<b>Gone</b>\" has been moved, renamed or deleted. Sync "
                           "cannot be performed."));
        QVERIFY(asked.first().styleSheet.startsWith(QStringLiteral("QMessageBox {background-color: qlineargradient")));
        settle();
        QCOMPARE(w()->user()->getFolderCount(), folders);

        w()->onLocalFolderNotFound(QStringLiteral("/nowhere/<b>x</b>"));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.last().textFormat, Qt::PlainText);
        QCOMPARE(asked.last().text,
            QStringLiteral("The local folder \"/nowhere/<b>x</b>\" has been moved, renamed or deleted. Sync cannot be "
                           "performed."));
        QVERIFY(asked.last().styleSheet.startsWith(QStringLiteral("QMessageBox {background-color: white;}")));
    }

    // A share that refuses its password asks for the new one: accepted starts the folder, cancelled inactivates
    // it. A missing share is retried once; later reports only count.
    void shares()
    {
        SyncFolder* share = m_fixture.addShare(QStringLiteral("Holiday"), QStringLiteral("fav9"), "<img src=x>");
        share->setInactivated(true);
        QString shown;
        bool accept = true;
        Prompt::Override answers([&](const Prompt::Question& q) {
            auto* dialog = qobject_cast<PasswordInputDialog*>(q.dialog);
            if (dialog) {
                for (QLabel* label : dialog->findChildren<QLabel*>())
                    shown += label->text() + QLatin1Char('|');
            }
            return accept ? Prompt::Answer::pressed(QMessageBox::Ok) : Prompt::Answer::cancelled();
        });
        w()->onFavoriteAuthenticationFailure(QStringLiteral("nope"), QStringLiteral("401"));
        QVERIFY(shown.isEmpty());
        QSignalSpy started(w()->syncedTabController(), &TabController::executeSyncNow);
        w()->onFavoriteAuthenticationFailure(QStringLiteral("fav9"), QStringLiteral("401"));
        QCOMPARE(started.count(), 1);
        QVERIFY2(
            shown.contains(QStringLiteral("You are following 'Holiday'\nshared by '<img src=x>'")), qPrintable(shown));
        QVERIFY(!share->isInactivated());
        accept = false;
        settle();
        w()->onFavoriteAuthenticationFailure(QStringLiteral("fav9"), QStringLiteral("401"));
        QVERIFY(share->isInactivated());
        QCOMPARE(started.count(), 1);
        // The refusal stopped the running share; its stop, still on its way to the sync thread, would switch the
        // share off again after the retry below switched it on.
        settle();

        w()->onFavoriteNotFound(QStringLiteral("fav9"));
        QVERIFY(!share->isInactivated());
        QCOMPARE(share->getFailedSyncAttempts(), 1);
        settle();
        share->setInactivated(true);
        w()->onFavoriteNotFound(QStringLiteral("fav9"));
        QVERIFY(share->isInactivated());
        QCOMPARE(share->getFailedSyncAttempts(), 2);
        w()->onFavoriteNotFound(QStringLiteral("unknown"));
    }

    // The settings window shows the usage of the account logged in, as the header does, also when it is opened
    // again after another login's figures came.
    void settingsShowTheAccountsUsage()
    {
        const qint64 quota = 100LL * 1024 * 1024;
        for (const qint64 used : { 20LL * 1024 * 1024, 3LL * 1024 * 1024 }) {
            ProgressWindow::loadProfile(QString(), used, quota, 2147483648LL);
            w()->updateSpaceLeftProgress(); // as a login does
            w()->onOptions();
            QPointer<Options> options = w()->optionsWindow();
            QVERIFY(options);
            auto* label = options->findChild<QLabel*>(QStringLiteral("driveSpaceLabel"));
            QVERIFY(label);
            QCOMPARE(label->text(),
                QStringLiteral("You are using %1 of %2")
                    .arg(Utility::readableFileSize(double(used)), Utility::readableFileSize(double(quota))));
            options->reject();
        }
    }

    // A new usage figure from the engine (after a run that moved data, or from the feed's bookkeeping) reaches the
    // header bar and an open Settings window at once, not at the next start.
    void usageFollowsTheEngine()
    {
        const qint64 quota = 10LL * 1024 * 1024 * 1024;
        ProgressWindow::loadProfile(QString(), 20LL * 1024 * 1024, quota, 2147483648LL);
        w()->updateSpaceLeftProgress(); // as a login does
        w()->onOptions();
        QPointer<Options> options = w()->optionsWindow();
        QVERIFY(options);
        auto* label = options->findChild<QLabel*>(QStringLiteral("driveSpaceLabel"));
        auto* bar = w()->header()->findChild<QProgressBar*>();
        QVERIFY(label && bar);
        const qint64 used = 320LL * 1024 * 1024;
        CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"))->setCurrentSize(used);
        emit w()->syncController()->updateSpaceLeftProgress();
        const QString usedText = Utility::readableFileSize(double(used));
        const QString quotaText = Utility::readableFileSize(double(quota));
        QTRY_COMPARE(label->text(), QStringLiteral("You are using %1 of %2").arg(usedText, quotaText));
        QCOMPARE(bar->format(), QStringLiteral("%1 of %2").arg(usedText, quotaText));
        options->reject();
    }

    // Logout in its two halves: the account's secrets and windows go at once, the caches, the client, the lock
    // and the page once the sync thread has logged out. It ends logged out (state 0).
    void logout()
    {
        const QString user = QStringLiteral("alice");
        PasswordStore* store = w()->loginPasswordStore();
        passwordsteps::store(*store, user, QStringLiteral("0123456789abcdef0123456789abcdef"));
        QVERIFY(!passwordsteps::lookup(*store, user).isEmpty());
        w()->loginDigests().insert(user, QStringLiteral("0123456789abcdef0123456789abcdef"));
        w()->user()->setUsername(user);
        w()->user()->setPassword(QStringLiteral("0123456789abcdef0123456789abcdef"));
        w()->form()->txtUser->setText(user);
        w()->form()->txtPass->setText(QStringLiteral("0123456789abcdef0123456789abcdef"));
        QVERIFY(w()->accountLock()->setAccountLock(user, true));
        // A second holder in this process stands for a second instance of the program.
        LockedFileManager other;
        QVERIFY(!other.setAccountLock(user, true));
        w()->setGlobalState(Utility::Syncing);
        w()->onPopServiceMessageRecieved(QStringLiteral("alert"));
        w()->onOptions();
        QPointer<Options> options = w()->optionsWindow();

        // The alert check the main page sent may still be on its way: the logout drops it with the old manager.
        QSignalSpy complete(w()->syncController(), &SyncController::logoutComplete);
        w()->onLogoutNow();
        QCOMPARE(w()->appState(), Utility::NotLoggedIn);
        QCOMPARE(w()->launchState(), Utility::LaunchNone);
        QVERIFY(!w()->loginDigests().contains(user));
        QVERIFY(w()->form()->txtPass->text().isEmpty());
        QVERIFY(w()->user()->getPassword().isEmpty());
        QVERIFY(!w()->isMessageBarVisible());
        QVERIFY(!w()->optionsWindow());
        // The page stays until the sync thread answered.
        QCOMPARE(w()->form()->stackedWidget->currentIndex(), int(SyncManager::MainPage));
        // Looking waits for the store, so the sync thread may answer meanwhile: only after the page check.
        QVERIFY(passwordsteps::lookup(*store, user).isEmpty());

        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 10000);
        QTRY_COMPARE(w()->form()->stackedWidget->currentIndex(), int(SyncManager::Login));
        QCOMPARE(w()->appState(), Utility::NotLoggedIn);
        QCOMPARE(tip(), QStringLiteral("Vellumo\n(Not logged in)"));
        QVERIFY(CloudProfile::getInstance()->getDrives().isEmpty());
        QVERIFY(!w()->form()->gridStatusProgress->isVisibleTo(w()));
        QVERIFY(w()->form()->btnLogin->isEnabled());
        QVERIFY(!w()->form()->chbHideAfterLogin->isChecked());
        QCOMPARE(w()->form()->txtUser->text(), user);
        QVERIFY(other.setAccountLock(user, true));
        other.setAccountLock(user, false);

        // The options dialog went with the account; a later category report touches nothing of it.
        QTRY_VERIFY(!options);
        w()->onCategorySizeChanged(Utility::Other, 100);
        w()->updateSpaceLeftProgress();
    }
};

QTEST_MAIN(TestWindowErrors)
#include "tst_windowerrors.moc"
