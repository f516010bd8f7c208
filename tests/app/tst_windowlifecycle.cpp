#include "app/syncmanager.h"
#include "app/ui_syncmanager.h"
#include "devservice/devservice.h"
#include "service/pollthread.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "ui/dialogs/updatedialog.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/prompt.h"
#include "ui/views/systemtrayicon.h"

#include "tests/common/screenshot.h"
#include "tests/common/testsupport.h"
#include "tests/common/widgetshots.h"
#include "tests/common/windowfixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSessionManager>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

#include <atomic>

// The main window's life: what it builds, how its threads cross and end, closing, the language switch and the
// update check. Real sync and poll threads against the development service, settings in a temporary home.
class TestWindowLifecycle : public QObject {
    Q_OBJECT

    WindowFixture m_fx;
    DevService* m_service = nullptr;

    QSettings settings() const { return WindowFixture::settings(); }

private slots:
    void initTestCase() { QVERIFY(m_fx.prepare()); }

    void init()
    {
        QVERIFY(m_fx.startService(WindowFixture::Untrusted));
        m_service = &m_fx.service();
    }

    void cleanup() { m_fx.stop(); }

    void constructionAndQuit()
    {
        auto* window = new SyncManager;
        QCOMPARE(window->form()->stackedWidget->currentIndex(), 0);
        // No stored user: the login page waits for the user, nothing is being sent.
        QVERIFY(window->form()->btnLogin->isEnabled());
        QVERIFY(window->form()->txtUser->isEnabled());
        QVERIFY(window->syncThread()->isRunning());
        QVERIFY(window->pollThread()->isRunning());
        QCOMPARE(window->syncController()->thread(), window->syncThread());
        QCOMPARE(window->poll()->thread(), window->pollThread());
        // The poll probes the service's alive address.
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_service->requests(DevMatch::rest(QStringLiteral("GET"), "/v1/alive")).isEmpty(), 30000);

        window->onTrayExit();
        QCOMPARE(window->trayIcon()->toolTip(), QStringLiteral("Vellumo\nClosing app..."));
        QVERIFY(window->isClosing());
        window->onAboutToQuit();
        QVERIFY(window->syncThread()->isFinished());
        QVERIFY(window->pollThread()->isFinished());
        // The poll's timer and probes are stopped on their own thread: the poll ended with it.
        QVERIFY(!window->poll());
        delete window;
    }

    // Qt answers a style sheet it cannot use (an unknown property, a picture that is not there) only with a warning
    // at polish time and draws the widget without it; every page and tab is drawn here, with the sync buttons
    // styled for both font sizes.
    void stylesApplyWithoutWarnings()
    {
        testsupport::takeLog();
        qInstallMessageHandler(testsupport::collectMessages);
        SyncManager window;
        for (const QString& language : { QStringLiteral("en"), QStringLiteral("de") }) {
            window.setLanguage(language);
            for (int page = SyncManager::Login; page <= SyncManager::MainPage; ++page) {
                window.setStackedWidgetPage(SyncManager::Pages(page));
                window.grab();
            }
            QTabWidget* tabs = window.form()->mainPageTab;
            for (int tab = 0; tab < tabs->count(); ++tab) {
                tabs->setCurrentIndex(tab);
                window.grab();
            }
        }
        qInstallMessageHandler(nullptr);
        const QStringList log = testsupport::takeLog();
        for (const QString& pattern : { QStringLiteral("Could not"), QStringLiteral("Unknown property") })
            QVERIFY2(log.filter(pattern).isEmpty(), qPrintable(log.filter(pattern).join(QLatin1Char('\n'))));
    }

    // A window destroyed without the quit (a failed start) stops its threads itself; the poll's timer and network
    // manager may be stopped only on the poll's thread, which Qt reports rather than does.
    void pollEndsOnItsOwnThread()
    {
        auto* window = new SyncManager;
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_service->requests(DevMatch::rest(QStringLiteral("GET"), "/v1/alive")).isEmpty(), 30000);
        testsupport::takeLog();
        qInstallMessageHandler(testsupport::collectMessages);
        delete window;
        qInstallMessageHandler(nullptr);
        const QStringList log = testsupport::takeLog();
        QVERIFY2(log.filter(QStringLiteral("another thread")).isEmpty(), qPrintable(log.join(QLatin1Char('\n'))));
    }

    // The poll's loss report blocks its thread until the window answered; a report on its way while the window
    // quits is answered by the quit's own wait, so both threads end.
    void lossDuringQuitEnds()
    {
        SyncManager window;
        QThread* pollThread = window.pollThread();
        PollThread* poll = window.poll();
        std::atomic<bool> returned { false };
        QSemaphore reporting;
        QMetaObject::invokeMethod(poll, [poll, &returned, &reporting] {
            reporting.release();
            emit poll->ConnectionDown();
            returned = true;
        });
        // The poll thread is inside its report, which only this thread can answer; nothing answers it before the
        // quit, as a wait that takes in events would.
        QVERIFY(reporting.tryAcquire(1, 10000));
        QVERIFY(!returned);
        QElapsedTimer clock;
        clock.start();
        window.onAboutToQuit();
        QVERIFY(pollThread->isFinished());
        QVERIFY(returned);
        QVERIFY2(clock.elapsed() < 4000, QByteArray::number(clock.elapsed()));
    }

    void crossings()
    {
        SyncManager window;
        // A report of the controller, sent on the sync thread, is handled on the window's thread.
        QThread* handledOn = nullptr;
        connect(window.syncController(), &SyncController::logoutComplete, &window,
            [&] { handledOn = QThread::currentThread(); });
        SyncController* controller = window.syncController();
        QMetaObject::invokeMethod(controller, [controller] { emit controller->logoutComplete(); });
        QTRY_COMPARE(handledOn, QThread::currentThread());
        // The poll's loss report returns only after the window's handler ran.
        bool handled = false;
        connect(
            window.poll(), &PollThread::ConnectionDown, &window, [&] { handled = true; }, Qt::BlockingQueuedConnection);
        PollThread* poll = window.poll();
        bool returnedAfter = false;
        QMetaObject::invokeMethod(poll, [&] {
            emit poll->ConnectionDown();
            returnedAfter = handled;
        });
        QTRY_VERIFY(returnedAfter);
    }

    // A folder's change report, made by the folder model on the window's thread, is handled by the controller on
    // the sync thread. The controller logs the folder it found; the log handler runs on the handling thread.
    void folderChangeReachesSyncThread()
    {
        SyncManager window;
        QTemporaryDir place;
        // The window's user deletes it after the window has stopped its threads.
        auto* folder = new SyncFolder(place.path(), QStringLiteral("quilm://Docs"));
        window.user()->addFolder(folder);
        static QAtomicPointer<QThread> fileThread;
        static QAtomicPointer<QThread> folderThread;
        fileThread.storeRelease(nullptr);
        folderThread.storeRelease(nullptr);
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (text.contains(QLatin1String("onLocalFileChange")))
                fileThread.storeRelease(QThread::currentThread());
            if (text.contains(QLatin1String("onLocalFolderChange")))
                folderThread.storeRelease(QThread::currentThread());
            previous(type, context, text);
        });
        const LiveSyncMap changed { { place.path() + QStringLiteral("/a.txt"), 1 } };
        emit window.folderModel()->localFileChange(place.path(), changed);
        emit window.folderModel()->localFolderChange(place.path(), changed);
        QTRY_VERIFY(fileThread.loadAcquire() && folderThread.loadAcquire());
        qInstallMessageHandler(previous);
        QCOMPARE(fileThread.loadAcquire(), window.syncThread());
        QCOMPARE(folderThread.loadAcquire(), window.syncThread());
    }

    void stopAbort_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("asked");
        QTest::newRow("login page") << 0 << int(QMessageBox::Yes) << 0 << false;
        QTest::newRow("No keeps the tab") << 5 << int(QMessageBox::No) << 0 << true;
        QTest::newRow("Yes shows Synced") << 5 << int(QMessageBox::Yes) << 1 << true;
    }

    void stopAbort()
    {
        QFETCH(int, page);
        QFETCH(int, answer);
        QFETCH(int, tab);
        QFETCH(bool, asked);
        SyncManager window;
        window.setStackedWidgetPage(SyncManager::Pages(page));
        window.form()->mainPageTab->setCurrentIndex(0);
        QStringList titles;
        Prompt::Override answers([&](const Prompt::Question& q) {
            titles << q.title;
            return Prompt::Answer::pressed(QMessageBox::StandardButton(answer));
        });
        window.onStop();
        QCOMPARE(!titles.isEmpty(), asked);
        QCOMPARE(window.isSyncAborted(), asked);
        QCOMPARE(window.form()->mainPageTab->currentIndex(), tab);
        if (asked)
            QCOMPARE(titles.first(), QStringLiteral("Sync has been aborted!"));
    }

    void formTextsFit_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("login page") << int(SyncManager::Login) << QString() << QString();
        QTest::newRow("another instance, by hand")
            << int(SyncManager::Login) << "lblLoginError"
            << " Already logged in to this account with another instance of Vellumo.";
        QTest::newRow("another instance, automatic")
            << int(SyncManager::Login) << "lblLoginStatus"
            << "Failed to log in. Already logged in to this account with another instance of Vellumo.";
        QTest::newRow("service trouble") << int(SyncManager::Login) << "lblLoginError"
                                         << "Problem connecting to the Vellumo service,\nWe apologize for the "
                                            "inconvenience.\nPlease try again later...";
        QTest::newRow("device name taken") << int(SyncManager::NameComputer) << "lblcompNameError"
                                           << "The requested devicename already exists, try another one.";
        QTest::newRow("ready page") << int(SyncManager::WizardFinished) << QString() << QString();
        QTest::newRow("main page") << int(SyncManager::MainPage) << QString() << QString();
    }

    // Every text a page shows has room for all of its words at the window's size, the refusals included.
    void formTextsFit()
    {
        QFETCH(int, page);
        QFETCH(QString, label);
        QFETCH(QString, text);
        SyncManager window;
        window.show();
        window.setStackedWidgetPage(SyncManager::Pages(page));
        if (!label.isEmpty())
            window.findChild<QLabel*>(label)->setText(text);
        QCoreApplication::processEvents(); // the layouts the changes asked for
        QStringList cut;
        for (QLabel* shown : window.findChildren<QLabel*>()) {
            if (shown->isVisible() && !Qt::mightBeRichText(shown->text()) && !widgetshots::cutOff(shown).isEmpty())
                cut << widgetshots::cutOff(shown);
        }
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            if (button->isVisible() && !button->text().isEmpty() && button->width() < button->sizeHint().width())
                cut << QStringLiteral("%1 needs %2, has %3")
                           .arg(button->objectName())
                           .arg(button->sizeHint().width())
                           .arg(button->width());
        }
        QVERIFY(testsupport::screenshot(&window, QStringLiteral("page-texts-%1").arg(QTest::currentDataTag())));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String("; "))));
    }

    // From the tray (or a refused login): shown, no longer minimised, and no longer to be hidden after a login;
    // nothing while the program quits.
    void trayShow()
    {
        SyncManager window;
        window.form()->chbHideAfterLogin->setChecked(true);
        window.showMinimized();
        window.onTrayShow();
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QVERIFY(!window.form()->chbHideAfterLogin->isChecked());
        window.hide();
        window.onTrayExit();
        window.onTrayShow();
        QVERIFY(window.isHidden());
    }

    // The one elapsed-time timer: the end of a login starts it, the logout stops it, the next login starts it again.
    void elapsedTimerStopsAtLogout()
    {
        SyncManager window;
        window.startElapsedTimeCounter();
        QTimer* timer = window.elapsedTimer();
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        window.onLogoutNow();
        QVERIFY(!timer->isActive());
        window.startElapsedTimeCounter();
        QCOMPARE(window.elapsedTimer(), timer);
        QVERIFY(timer->isActive());
    }

    void closing()
    {
        SyncManager window;
        window.show();
        QCloseEvent withTray;
        QCoreApplication::sendEvent(&window, &withTray);
        QVERIFY(!withTray.isAccepted());
        QVERIFY(window.isHidden());
        QVERIFY(!window.isClosing());

        // No tray: the window would be unreachable once hidden, so closing it quits.
        m_fx.setTray(false);
        window.show();
        QCloseEvent noTray;
        QCoreApplication::sendEvent(&window, &noTray);
        QVERIFY(window.isClosing());
        QCOMPARE(window.trayIcon()->toolTip(), QStringLiteral("Vellumo\nClosing app..."));
    }

    void languageAndLooks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QString>("label");
        QTest::newRow("de") << "de"
                            << "fifteen-chars-x" << QList<int> { 21, 18, 18 } << "for computer fifteen-chars-x";
        QTest::newRow("sv_SE") << "sv_SE"
                               << "sixteen-chars-xy" << QList<int> { 32, 32, 26 } << "for computer sixteen-chars-x...";
    }

    void languageAndLooks()
    {
        QFETCH(QString, language);
        QFETCH(QString, device);
        QFETCH(QList<int>, sizes);
        QFETCH(QString, label);
        SyncManager window;
        // The device name is the logged-in user's; the window shows whatever its user holds.
        window.user()->setDeviceName(device);
        window.setLanguage(language);
        Ui_SyncManager* ui = window.form();
        const QList<QPushButton*> buttons { ui->btnSyncNow, ui->btnPauseSync, ui->btnResumeSync };
        for (int i = 0; i < 3; ++i)
            QVERIFY2(buttons[i]->styleSheet().contains(QStringLiteral("font-size:%1px;").arg(sizes[i])),
                qPrintable(buttons[i]->objectName()));
        QCOMPARE(ui->btnCompName->text(), label);
        QCOMPARE(settings().value("language").toString(), language);
    }

    void onceOnlyAndCycles()
    {
        settings().setValue("menuIconMac", true);
        SyncManager window;
        QCOMPARE(window.trayIconName(), QStringLiteral(":/resources/vellumoBW.png"));
        QCOMPARE(window.initiateCount(), 1);
        window.initiateSettings();
        QCOMPARE(window.initiateCount(), 1);
        QCOMPARE(window.versionChecks(), 1);

        const int before = window.serviceMessageChecks();
        window.setServiceMessageInterval(300);
        for (int i = 0; i < 5; ++i)
            window.setStackedWidgetPage(SyncManager::Pages(i % 2 ? 0 : 1));
        QCOMPARE(window.serviceMessageChecks(), before + 5);
        QVERIFY(window.isServiceMessageCheckPending());
        // One cycle: within two intervals at most two more checks, not one per page switch.
        QTest::qWait(700);
        const int later = window.serviceMessageChecks() - before - 5;
        QVERIFY2(later >= 1 && later <= 2, QByteArray::number(later));
    }

    void updateCheck_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("offered");
        QTest::newRow("newer") << QByteArray("<v><revision version=\"1.11.10\">https://x.invalid/i</revision></v>")
                               << true;
        QTest::newRow("same") << QByteArray("<v><revision version=\"1.11.9\">https://x.invalid/i</revision></v>")
                              << false;
    }

    void updateCheck()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, offered);
        SyncManager window;
        window.onGetRequestLoaded(document);
        QCOMPARE(window.updateDialog() != nullptr, offered);
        if (!offered)
            return;
        Updatedialog* first = window.updateDialog();
        QVERIFY(first->isVisible());
        // A dialog on screen is kept when another offer arrives.
        window.onGetRequestLoaded("<v><revision version=\"2.0.0\">https://x.invalid/j</revision></v>");
        QCOMPARE(window.updateDialog(), first);
        // Closing the offer installs nothing: no "updated" mark, and the program goes on.
        first->reject();
        QVERIFY(!settings().contains("updated"));
        QVERIFY(!window.isClosing());
    }

    void startAfterUpdate()
    {
        const QString updates = QStandardPaths::writableLocation(QStandardPaths::DataLocation) + "/updates";
        QVERIFY(QDir().mkpath(updates));
        settings().setValue("updated", "true");
        settings().setValue("checkForUpdates", "false");
        SyncManager window;
        QVERIFY(window.updateNotice());
        QVERIFY(window.updateNotice()->isVisible());
        window.updateNotice()->close();
        QCOMPARE(settings().value("updated").toString(), QStringLiteral("false"));
        QVERIFY(!QDir(updates).exists());
        QCOMPARE(window.versionChecks(), 0);
    }

    void noCheckWhenDisabledNoRetryWithoutTls()
    {
        settings().setValue("checkForUpdates", "false");
        SyncManager window;
        QCOMPARE(window.versionChecks(), 0);
        window.onGetFailed(false, true);
        QCOMPARE(window.versionChecks(), 0);
    }
};

QTEST_MAIN(TestWindowLifecycle)
#include "tst_windowlifecycle.moc"
