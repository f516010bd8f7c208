/*
 * Tests the welcome wizard: sliding between its pages, their texts, the choice of language and
 * what the pages do to the user's data. init() resets the database, stores one user and fixes the
 * system locale; makeWizard() then builds the page stack on that user. The tests press the widgets
 * reached through the stack's helper and compare the current page, the signals and a second User
 * loaded from the database. File addresses opened on the desktop end up in m_urls, which serves
 * the whole run.
 */
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "store/user.h"
#include "store/usermanager.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"
#include "tests/common/testsupport.h"
#include "ui/dialogs/wizardstackedwidget.h"
#include "ui/dialogs/wizardwidget.h"
#include "ui/dialogs/wizardwidgethelper.h"
#include "ui/views/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Records the addresses the wizard asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Saves a picture only if the environment variable names a folder. The result of save() is
// ignored, so a folder that cannot be written to does not fail a test.
void screenshot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELLUMO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget->grab().save(dir + QStringLiteral("/") + name + QStringLiteral(".png"));
}

}

class TestWelcomeWizard : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Passed to the wizard as the application's folder; initTestCase() fills its locale folder
    // with the translation files to be found.
    QTemporaryDir m_app;
    std::unique_ptr<User> m_user;
    // Works on the user above through a plain pointer, so it is declared after m_user and also
    // reset before it.
    std::unique_ptr<WizardStackedWidget> m_stack;

    WizardStackedWidget* makeWizard()
    {
        // The wizard gets no parent, so the unique_ptr is its only owner, and a second call
        // replaces the earlier wizard.
        m_stack = std::make_unique<WizardStackedWidget>(
            WizardStackedWidget::WelcomeWizard, m_user.get(), m_app.path(), nullptr);
        m_stack->resize(640, 420);
        // Makes slides as good as instant; slidesOneAtATime sets a longer time where it has to
        // catch one running.
        m_stack->setSpeed(1);
        m_stack->createWizardWidgets();
        m_stack->show();
        return m_stack.get();
    }

    // Makes the request and tells whether exactly one slide finished within two seconds. The spy
    // exists before the request, and the signal has to come later from the event loop, as wait()
    // does not count one already sent.
    static bool slideTo(WizardStackedWidget* stack, const std::function<void()>& request)
    {
        QSignalSpy finished(stack, &WizardStackedWidget::animationFinished);
        request();
        return finished.wait(2000) && finished.count() == 1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        // Done once, before a wizard or helper builds its language box.
        Utility::initializeLanguages();
        QVERIFY(QDir().mkpath(m_app.path() + QStringLiteral("/locale")));
        // The files stay empty, as the names alone decide what the language box offers. Six of
        // them give a language; readme.txt, de_DE.qm and xx.qm must not, as languages() checks.
        for (const char* name :
            { "de.qm", "fr.qm", "sv.qm", "pt.qm", "zh.qm", "tw.qm", "readme.txt", "de_DE.qm", "xx.qm" }) {
            QFile file(m_app.path() + QStringLiteral("/locale/") + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The slot is found by its name, so UrlRecorder::open must keep it.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
    }

    void init()
    {
        QVERIFY(testsupport::resetDatabase({}));
        CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));
        m_user = std::make_unique<User>();
        m_user->setUserId(QStringLiteral("1"));
        m_user->setUsername(QStringLiteral("ann"));
        m_user->setLocalVellumoFolderPath(m_home.path() + QStringLiteral("/Vellumo"));
        // Tests load this user into a fresh object to see what was stored, so it has to be in the
        // database before the wizard changes it.
        QVERIFY(UserManager::addUser(m_user.get()));
        // Without a fixed locale the language of the machine running the tests would decide which
        // entry is selected.
        WizardWidgetHelper::setSystemLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        // The recorder outlives the single tests, so addresses from an earlier one are dropped.
        m_urls.urls.clear();
    }

    void cleanup()
    {
        // The wizard goes first because it still points to the user.
        m_stack.reset();
        m_user.reset();
        // The locale override is static and would otherwise reach beyond this test.
        WizardWidgetHelper::resetSystemLocale();
    }

    void slideTargets_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("slides");
        QTest::newRow("next") << 1 << "next" << 2 << true;
        QTest::newRow("next on the last page") << 4 << "next" << 4 << false;
        QTest::newRow("previous") << 3 << "prev" << 2 << true;
        QTest::newRow("previous on the first page") << 0 << "prev" << 0 << false;
        // There are five pages, 0 to 4, and a direct index wraps around them: 7 becomes 7 - 5 = 2,
        // 5 becomes 0, and -1 becomes 4. "next" and "previous" do not wrap but stop at the ends.
        QTest::newRow("index past the end wraps") << 1 << "7" << 2 << true;
        QTest::newRow("index at the count") << 1 << "5" << 0 << true;
        QTest::newRow("negative index counts from the end") << 0 << "-1" << 4 << true;
        QTest::newRow("the current page") << 2 << "2" << 2 << false;
    }

    void slideTargets()
    {
        QFETCH(int, start);
        QFETCH(QString, request);
        QFETCH(int, expected);
        QFETCH(bool, slides);
        WizardStackedWidget* stack = makeWizard();
        // Jumps to the start page without a slide, before the spy listens.
        stack->setCurrentIndex(start);
        QSignalSpy finished(stack, &WizardStackedWidget::animationFinished);
        if (request == QLatin1String("next"))
            stack->slideInNext();
        else if (request == QLatin1String("prev"))
            stack->slideInPrev();
        else
            stack->slideInIdx(request.toInt());
        // A refused request must leave the stack idle at once; an accepted one is given time to
        // finish before the page is compared.
        if (slides)
            QVERIFY(finished.wait(2000));
        else
            QVERIFY(!stack->isBusy());
        QCOMPARE(stack->getCurrentPage(), expected);
        QCOMPARE(finished.count(), slides ? 1 : 0);
    }

    void slidesOneAtATime()
    {
        WizardStackedWidget* stack = makeWizard();
        // The count is the index of the last page, so five pages give 4 and an empty stack, as at
        // the end of this test, gives -1.
        QCOMPARE(stack->getPageCount(), 4);
        stack->setCurrentIndex(1);
        const QPoint before = stack->widget(1)->pos();
        // Slow enough for the second request and the picture to fall into the first slide.
        stack->setSpeed(200);
        QSignalSpy finished(stack, &WizardStackedWidget::animationFinished);
        stack->slideInNext();
        stack->slideInNext(); // arrives while the first slide runs: dropped
        QTest::qWait(100);
        screenshot(stack, QStringLiteral("wizard-half-way"));
        QVERIFY(finished.wait(2000));
        // Leaves a moment for anything the second request might still set off. Two requests from
        // page 1 must end on page 2, not 3, with one finished signal.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(stack->getCurrentPage(), 2);
        // The page that went out waits hidden where it was, so a slide back starts from the right place.
        QVERIFY(stack->widget(1)->isHidden());
        QCOMPARE(stack->widget(1)->pos(), before);
        stack->setSpeed(1);
        QVERIFY(slideTo(stack, [stack] { stack->slideInPrev(); }));
        QCOMPARE(stack->widget(1)->pos(), before);

        // A wizard type for which no pages are created.
        WizardStackedWidget empty(WizardStackedWidget::WizardType(1), m_user.get(), m_app.path());
        empty.createWizardWidgets();
        QCOMPARE(empty.getPageCount(), -1);
    }

    void pageTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("button");
        QTest::newRow("device") << 0 << "Name your device"
                                << "";
        QTest::newRow("photos") << 1 << "ALL YOUR LOCAL PHOTOS AVAILABLE EVERYWHERE!"
                                << "Upload local photos now";
        QTest::newRow("music") << 2 << "ALL YOUR LOCAL MUSIC AVAILABLE EVERYWHERE!"
                               << "Upload local music now";
        QTest::newRow("movies") << 3 << "ALL YOUR LOCAL MOVIES AVAILABLE EVERYWHERE!"
                                << "Upload local movies now";
        // No page has the number 7, so all texts stay empty instead of being borrowed from another
        // page.
        QTest::newRow("unknown") << 7 << ""
                                 << "";
    }

    void pageTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, heading);
        QFETCH(QString, button);
        QLabel h, b, t;
        QPushButton p;
        WizardWidget page(WizardWidget::WIZARDPAGE(kind), &h, &b, &t, &p);
        QCOMPARE(h.text(), heading);
        QCOMPARE(p.text(), button);
        // The body is compared only for being there: it must be filled when there is a heading and
        // empty when there is none.
        QCOMPARE(b.text().isEmpty(), heading.isEmpty());
    }

    void updateTextsPassesOverPlainPages()
    {
        WizardStackedWidget* stack = makeWizard();
        auto* photos = qobject_cast<WizardWidget*>(stack->widget(2));
        QVERIFY(photos);
        // Page 1 is a plain widget, so updateTexts() meets a page it cannot treat as a
        // WizardWidget and has to go on to the next.
        QVERIFY(!qobject_cast<WizardWidget*>(stack->widget(1)));
        // Spoils the text first; otherwise the check below would pass even if nothing were
        // updated.
        stack->getHelper()->photosButton()->setText(QStringLiteral("changed"));
        stack->updateTexts();
        QCOMPARE(stack->getHelper()->photosButton()->text(), QStringLiteral("Upload local photos now"));
        // The upper bound is included because getPageCount() returns the last index.
        for (int i = 0; i <= stack->getPageCount(); ++i) {
            stack->setCurrentIndex(i);
            screenshot(stack, QStringLiteral("wizard-page-%1").arg(i));
        }
    }

    void deviceNamePage()
    {
        const QByteArray savedUser = qgetenv("USER");
        // The suggested device name is built from this variable while the page is created, so it
        // is cleared before makeWizard(). With no user name only the suffix remains.
        qunsetenv("USER");
        WizardStackedWidget* stack = makeWizard();
        WizardWidgetHelper* helper = stack->getHelper();
        QCOMPARE(helper->deviceNameField()->text(), QStringLiteral("-VLSYNC"));
        qputenv("USER", savedUser);

        // The second round shows that an empty name is accepted and stored like any other.
        for (const QString& name : { QStringLiteral("desk"), QString() }) {
            stack->setCurrentIndex(0);
            helper->deviceNameField()->setText(name);
            // Cleared so that each round proves the click fills in the path again.
            helper->rootPathLabel()->clear();
            // Presses the first push button found on the page, so the one that leads on must stay
            // first.
            QVERIFY(slideTo(stack, [stack] { stack->widget(0)->findChild<QPushButton*>()->click(); }));
            QCOMPARE(stack->getCurrentPage(), 1);
            QCOMPARE(helper->rootPathLabel()->text(), m_user->getLocalVellumoFolderPath());
            // Loaded into a new object, because m_user would show the name even if it had never
            // been saved.
            User fresh;
            QVERIFY(UserManager::loadUser(&fresh));
            QCOMPARE(fresh.getDeviceName(), name);
        }
    }

    void languages_data()
    {
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("announced");
        // "en" is announced first in all rows, followed by the code of the language chosen. For
        // English, or a language without a translation, nothing follows.
        QTest::newRow("English") << QLocale(QLocale::English) << "English" << QStringList { "en" };
        QTest::newRow("German") << QLocale(QLocale::German) << "Deutsch" << QStringList { "en", "de" };
        QTest::newRow("French") << QLocale(QLocale::French) << QString::fromUtf8("Français")
                                << QStringList { "en", "fr" };
        QTest::newRow("no translation") << QLocale(QLocale::Italian) << "English" << QStringList { "en" };
        // Chosen by the locale's code: Portuguese and Polish share their first two letters, Chinese has two tables.
        QTest::newRow("Portuguese") << QLocale(QLocale::Portuguese, QLocale::Brazil) << QString::fromUtf8("Português")
                                    << QStringList { "en", "pt" };
        QTest::newRow("Polish") << QLocale(QLocale::Polish) << "English" << QStringList { "en" };
        QTest::newRow("Chinese") << QLocale(QLocale::Chinese, QLocale::China) << QString::fromUtf8("中文")
                                 << QStringList { "en", "zh" };
        QTest::newRow("Chinese, Taiwan") << QLocale(QLocale::Chinese, QLocale::Taiwan) << QString::fromUtf8("正體字")
                                         << QStringList { "en", "tw" };
    }

    void languages()
    {
        QFETCH(QLocale, system);
        QFETCH(QString, selected);
        QFETCH(QStringList, announced);
        WizardWidgetHelper::setSystemLocale(system);
        WizardWidgetHelper helper(m_user.get(), m_app.path());
        // The announcements are made while the page is being built, so the spy has to exist before
        // createDeviceNameWidget().
        QSignalSpy locale(&helper, &WizardWidgetHelper::localeChanged);
        std::unique_ptr<QWidget> page(helper.createDeviceNameWidget(nullptr));
        QComboBox* box = helper.languageBox();
        QStringList entries;
        for (int i = 0; i < box->count(); ++i)
            entries << box->itemText(i);
        // English needs no file and comes first. The others follow by file code: de, fr, pt, sv,
        // tw, zh.
        QCOMPARE(entries,
            (QStringList { "English", "Deutsch", QString::fromUtf8("Français"), QString::fromUtf8("Português"),
                QStringLiteral("Svenska"), QString::fromUtf8("正體字"), QString::fromUtf8("中文") }));
        QCOMPARE(box->currentText(), selected);
        QStringList codes;
        for (const QList<QVariant>& args : locale)
            codes << args.value(0).toString();
        QCOMPARE(codes, announced);

        locale.clear();
        // Selecting the entry that is already current sends no signal, so the box moves to the
        // last entry first. The way back to English then counts as a change in every row, and only
        // the final announcement is compared.
        box->setCurrentIndex(box->count() - 1);
        box->setCurrentIndex(0);
        QCOMPARE(locale.takeLast().value(0).toString(), QStringLiteral("en"));
    }

    void blueFolderPage()
    {
        auto* root = new SyncFolder(m_user->getLocalVellumoFolderPath(), QStringLiteral("quilm://Vellumo"));
        QVERIFY(root->setFolderType(SyncFolder::VellumoRootFolder));
        // Added before the root folder on purpose: the wizard must find the root by its type, not
        // take the first folder.
        m_user->addFolder(new SyncFolder(m_home.path() + QStringLiteral("/Docs"), QStringLiteral("quilm://Docs")));
        m_user->addFolder(root);
        // The folders are stored before the wizard exists, so the clicks have saved entries to
        // change.
        for (SyncFolder* folder : m_user->getFolders())
            QVERIFY(SyncFolderManager::addSyncFolder(folder));
        WizardStackedWidget* stack = makeWizard();
        WizardWidgetHelper* helper = stack->getHelper();
        const bool otherBefore = m_user->getFolder(0)->isInactivated();
        // The box starts unticked and each click turns it over, so the folder must follow it both
        // ways, in memory and in the database.
        for (bool ticked : { true, false, true }) {
            helper->inactivateBox()->click();
            QCOMPARE(root->isInactivated(), ticked);
            User fresh;
            QVERIFY(UserManager::loadUser(&fresh));
            UserManager::loadUserSyncFolders(&fresh);
            // Starts as the opposite of what is expected, so a root folder missing from the
            // database fails the comparison.
            bool stored = !ticked;
            for (SyncFolder* f : fresh.getFolders())
                if (f->getFolderType() == SyncFolder::VellumoRootFolder)
                    stored = f->isInactivated();
            QCOMPARE(stored, ticked);
        }
        QCOMPARE(m_user->getFolder(0)->isInactivated(), otherBefore);

        helper->openButton()->click();
        QCOMPARE(m_urls.urls, QList<QUrl> { QUrl::fromLocalFile(m_user->getLocalVellumoFolderPath()) });
    }

    void blueFolderWithoutRootFolder()
    {
        auto* docs = new SyncFolder(m_home.path() + QStringLiteral("/Docs"), QStringLiteral("quilm://Docs"));
        m_user->addFolder(docs);
        const bool before = docs->isInactivated();
        WizardStackedWidget* stack = makeWizard();
        // With no root folder the click has nothing to change and must not fall back on another
        // folder.
        stack->getHelper()->inactivateBox()->click();
        QCOMPARE(docs->isInactivated(), before);
    }

    void mediaPages()
    {
        WizardStackedWidget* stack = makeWizard();
        WizardWidgetHelper* helper = stack->getHelper();
        QCOMPARE(
            helper->photosPathButton()->text(), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));

        QStringList asked;
        QString answer = m_home.path() + QStringLiteral("/Pics");
        // Answers the folder question in place of a real dialog while it is in scope. The answer
        // is read by reference at each call, so clearing it later turns the next reply into a
        // cancel.
        Prompt::Override prompt([&](const Prompt::Question& question) {
            asked << question.value;
            return answer.isEmpty() ? Prompt::Answer::cancelled() : Prompt::Answer::chosen({ answer });
        });
        const QString start = helper->photosPathButton()->text();
        helper->photosPathButton()->click();
        // The dialog is opened at the path the button shows.
        QCOMPARE(asked, QStringList { start });
        QCOMPARE(helper->photosPathButton()->text(), answer);
        answer.clear();
        helper->photosPathButton()->click();
        // Cancelling keeps the folder chosen before.
        QCOMPARE(helper->photosPathButton()->text(), m_home.path() + QStringLiteral("/Pics"));

        QSignalSpy create(stack, &WizardStackedWidget::createPhotosFolder);
        helper->photosButton()->click();
        QCOMPARE(create.count(), 1);
        QCOMPARE(create.at(0).value(0).toString(), m_home.path() + QStringLiteral("/Pics"));

        // The window answers with the created signal; the page confirms before anything slides on.
        stack->setCurrentIndex(2);
        QString statusWhenSliding;
        // Qt calls slots in the order they were connected, so this one runs after those connected
        // while the wizard was built and sees the status they have set.
        connect(stack, &WizardStackedWidget::createdPhotosFolder, stack,
            [&] { statusWhenSliding = helper->photosStatus()->text(); });
        // The test plays the window's part here, as nothing in it answers createPhotosFolder.
        emit stack->createdPhotosFolder();
        QCOMPARE(statusWhenSliding,
            QStringLiteral("Successfully started uploading your photos, you can view the settings after the tour."));
        // Only the photos page is finished; the buttons for music and movies must still work.
        QVERIFY(!helper->photosButton()->isEnabled());
        QVERIFY(helper->musicButton()->isEnabled());
        QVERIFY(helper->moviesButton()->isEnabled());
        QVERIFY(helper->musicStatus()->text().isEmpty());
    }

private:
    UrlRecorder m_urls;
};

QTEST_MAIN(TestWelcomeWizard)
#include "tst_welcomewizard.moc"
