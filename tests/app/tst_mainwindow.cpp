/*
 * Checks the main window built around the designer form: which widgets the form offers by name,
 * how switching pages changes the rest of the window, and how it follows language, size and remote
 * messages. Most tests create a SyncManager, bring it into a known state through its form, call
 * one window method and read the widgets afterwards. Page numbers in the tables are positions in
 * the stacked widget, so they hold only while the form keeps its page order, which
 * formEndsOnMainPage() pins down. The last test takes pictures and runs only on request.
 */
#include "app/keyfilter.h"
#include "app/syncmanager.h"
#include "app/ui_syncmanager.h"
#include "ui/views/appheader.h"
#include "ui/views/progressspinner.h"
#include "ui/views/tabcontroller.h"

#include "tests/common/screenshot.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

namespace {

// A second language without a compiled catalogue: enough to see which texts follow a language change.
class TestTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        if (qstrcmp(context, "SyncManager") != 0)
            return QString();
        // Keys must match the source text exactly, including the blank in front of " Sync Now".
        static const QHash<QString, QString> words { { " Sync Now", " Jetzt synchronisieren" },
            { "Cancel", "Abbrechen" }, { "Open Vellumo", "Vellumo öffnen" }, { "Login", "Anmelden" },
            { "Continue", "Weiter" }, { "All files protected", "Alle Dateien geschützt" },
            { "Synced", "Synchronisiert" } };
        return words.value(QString::fromUtf8(source));
    }
    // A translator with no catalogue loaded reports itself empty, and Qt refuses to install an
    // empty one.
    bool isEmpty() const override { return false; }
};

// Counts the refreshes and add-folder requests the window hands to the Synced tab.
class CountingTabController : public TabController {
public:
    // Null is enough for all three because the overrides below use none of them.
    CountingTabController()
        : TabController(nullptr, nullptr, nullptr)
    {
    }
    void update() override { ++updates; }
    void showContextMenu(SyncFolder*) override { }
    void openInBrowser(SyncFolder*) override { }
    int updates = 0;
};

int visibleButtons(QWidget* widget)
{
    int count = 0;
    for (QAbstractButton* button : widget->findChildren<QAbstractButton*>())
        count += button->isHidden() ? 0 : 1;
    return count;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void formInterface_data();
    void formInterface();
    void formEndsOnMainPage();
    void header();
    void keyFilter();
    void pageSwitch_data();
    void pageSwitch();
    void spinnerStopsOnlyOnAnotherPage();
    void syncedTabRefreshedOnMainPage();
    void languageChange();
    void tabBarButtons_data();
    void tabBarButtons();
    void alertIsPlainText();
    void screenshots();
};

void TestMainWindow::initTestCase()
{
    // The window reads and writes its settings: keep them away from the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestMainWindow::formInterface_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");

    // What the Home tab's controller looks up by name, then what the window's code reaches.
    const QList<QPair<const char*, const char*>> objects {
        { "btnSyncNow", "QPushButton" },
        { "btnPauseSync", "QPushButton" },
        { "btnResumeSync", "QPushButton" },
        { "btnOpenVellumo", "QToolButton" },
        { "btnAddFolder", "QToolButton" },
        { "btnFollowWebShare", "QToolButton" },
        { "btnViewSyncFolders", "QToolButton" },
        { "btnOnlineHelp", "QToolButton" },
        { "btnShareFolder", "QToolButton" },
        { "btnCompName", "QToolButton" },
        { "btnAbortSync", "QToolButton" },
        { "syncTextLabel", "QLabel" },
        { "syncIconStatus", "QLabel" },
        { "rightSideWidget", "DragAndDropWidget" },
        { "syncDropWidget", "DragAndDropWidget" },
        { "favDropWidget", "QWidget" },
        { "bottomLoginWidget", "ClickableWidgets" },
        { "tbvSyncFolders", "ClickableTableView" },
        { "tbvFollowingFolders", "ClickableTableView" },
        { "mainPageTab", "QTabWidget" },
        { "followPage", "QWidget" },
        { "gridStatusNormal", "QWidget" },
        { "gridStatusProgress", "QWidget" },
        { "gridStatusNormalLayout", "QGridLayout" },
        { "gridStatusProgressLayout", "QGridLayout" },
        { "headerLayout", "QGridLayout" },
        { "stackedWidget", "QStackedWidget" },
        { "popMessageWidget2", "QWidget" },
        { "lblPopMessageRecieved", "QLabel" },
        { "btnPopMessage", "QPushButton" },
        { "txtUser", "QLineEdit" },
        { "txtPass", "QLineEdit" },
        { "chbHideAfterLogin", "QCheckBox" },
        { "recoverPassword", "QPushButton" },
        { "btnLogin", "QPushButton" },
        { "signupLabel", "QToolButton" },
        { "undersignupLabel", "QToolButton" },
        { "lblLoginStatus", "QLabel" },
        { "lblLoginInfo", "QLabel" },
        { "lblLoginError", "QLabel" },
        { "txtCAFirstName", "QLineEdit" },
        { "txtCALastName", "QLineEdit" },
        { "txtCAUsername", "QLineEdit" },
        { "txtCAPassword", "QLineEdit" },
        { "txtCARepeatPassword", "QLineEdit" },
        { "txtCAEmail", "QLineEdit" },
        { "cmbCACountry", "QComboBox" },
        { "chbCAAcceptAgreement", "QCheckBox" },
        { "lblCAAcceptAgreement", "QLabel" },
        { "lblCreateAccountText", "QLabel" },
        { "btnCreateAccountNow", "QPushButton" },
        { "btnBackToLogin", "QPushButton" },
        { "wizardMiddleWidgetLayout", "QVBoxLayout" },
        { "btnWizardBack", "QPushButton" },
        { "btnWizardNext", "QPushButton" },
        { "btnWizardSkip", "QPushButton" },
        { "lblWizardSteps", "QLabel" },
        { "txtComputerName", "QLineEdit" },
        { "lblcompNameError", "QLabel" },
        { "wizLabelNameDesc", "QLabel" },
        { "btnCompNameCancel", "QPushButton" },
        { "btnPage2Next", "QPushButton" },
        { "progressContainerNameComputer", "QGridLayout" },
        { "chbInactivateBlueFolder", "QCheckBox" },
        { "btnFinishWizard", "QPushButton" },
    };
    // One row per widget: a missing one is reported under its name and the others are still
    // checked.
    for (const auto& object : objects)
        QTest::newRow(object.first) << QString::fromLatin1(object.first) << QString::fromLatin1(object.second);
}

void TestMainWindow::formInterface()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    SyncManager window;
    // The search covers the whole tree below the window, so a widget may move within the form as
    // long as it keeps its name.
    QObject* object = window.findChild<QObject*>(name);
    QVERIFY2(object, qPrintable(name));
    // A subclass of the expected class is accepted as well.
    QVERIFY2(object->inherits(qPrintable(className)), object->metaObject()->className());
}

void TestMainWindow::formEndsOnMainPage()
{
    // The form is set up on a plain QMainWindow, so what is checked comes from the form and not
    // from SyncManager's code.
    QMainWindow window;
    Ui_SyncManager ui;
    ui.setupUi(&window);
    QCOMPARE(window.objectName(), QStringLiteral("SyncManager"));
    // The order is part of the contract: elsewhere these positions are cast to SyncManager::Pages,
    // with 0 as login, 3 as computer name and 5 as main page.
    const QStringList pages { "pageLogin", "pageCreateAccount", "pageWizard", "pageNameComputer", "pageWizardFinished",
        "pageMain" };
    QCOMPARE(ui.stackedWidget->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(ui.stackedWidget->widget(i)->objectName(), pages.at(i));
    QCOMPARE(ui.stackedWidget->currentIndex(), 5);
    QCOMPARE(ui.mainPageTab->currentIndex(), 0);
    QCOMPARE(ui.mainPageTab->tabText(1), QStringLiteral("Synced"));
    QVERIFY(ui.btnPage2Next->isDefault());
    QCOMPARE(window.maximumSize(), QSize(630, 481));
    // The form's own texts, before the window restyles them.
    QCOMPARE(ui.btnLogin->text(), QStringLiteral("Sign in"));
    QCOMPARE(ui.btnCompName->text(), QStringLiteral("for computer"));
}

void TestMainWindow::header()
{
    SyncManager window;
    QGridLayout* layout = window.form()->headerLayout;
    // The grid must hold the header alone, in its first cell.
    QCOMPARE(layout->count(), 1);
    QLayoutItem* cell = layout->itemAtPosition(0, 0);
    QVERIFY(cell);
    auto* header = qobject_cast<AppHeader*>(cell->widget());
    QVERIFY(header);
    QCOMPARE(header, window.header());
    // The full header carries its buttons and no information line.
    QVERIFY(!header->findChildren<QAbstractButton*>().isEmpty());
    // An information line would show as a label with text, so every label in the header has to be
    // empty.
    for (QLabel* label : header->findChildren<QLabel*>())
        QVERIFY2(label->text().isEmpty(), qPrintable(label->text()));
}

void TestMainWindow::keyFilter()
{
    SyncManager window;
    QSignalSpy pressed(window.loginKeyFilter(), &KeyFilter::keyPressed);
    QSignalSpy released(window.loginKeyFilter(), &KeyFilter::keyReleased);
    // Two filters are watched, one for the login fields and one for the computer name, to show
    // that a key reaches only its own.
    QSignalSpy nameKeys(window.deviceNameKeyFilter(), &KeyFilter::keyPressed);
    QLineEdit* pass = window.form()->txtPass;
    QTest::keyPress(pass, Qt::Key_A);
    QTest::keyRelease(pass, Qt::Key_A);
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(pressed.at(0).at(0).toInt(), int(Qt::Key_A));
    QCOMPARE(released.size(), 1);
    QCOMPARE(released.at(0).at(0).toInt(), int(Qt::Key_A));
    // The letter still arrives in the field: the filter reports keys without swallowing them.
    QCOMPARE(pass->text(), QStringLiteral("a"));
    QCOMPARE(nameKeys.size(), 0);

    // A click is a press and a release, but this spy listens to presses, so it counts one.
    QTest::keyClick(window.form()->txtComputerName, Qt::Key_Return);
    QCOMPARE(nameKeys.size(), 1);
    QCOMPARE(pressed.size(), 1);
}

void TestMainWindow::pageSwitch_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("statusShown");
    QTest::addColumn<bool>("loginReset");

    QTest::newRow("login to main") << 0 << 5 << false << false;
    // The login fields are reset only on the way from the main page. From the name page the status
    // label is shown too, but the error text and the check box stay as they were.
    QTest::newRow("main to login") << 5 << 0 << true << true;
    QTest::newRow("name page to login") << 3 << 0 << true << false;
    QTest::newRow("main to name page") << 5 << 3 << false << false;
    QTest::newRow("main to main") << 5 << 5 << false << false;
}

void TestMainWindow::pageSwitch()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, statusShown);
    QFETCH(bool, loginReset);

    SyncManager window;
    // Nobody is signed in, so the window shows itself at start; the sizes below are those of the form alone.
    window.hide();
    Ui_SyncManager* ui = window.form();
    window.setStackedWidgetPage(SyncManager::Pages(from));
    // Everything below is set after the first switch, so any change found later comes from the
    // second one. Tab 2 is picked because the main page has to move it to 1, while other pages
    // leave it alone.
    ui->mainPageTab->setCurrentIndex(2);
    ui->lblLoginError->setText(QStringLiteral("Wrong password"));
    ui->chbHideAfterLogin->setChecked(true);
    // The message bar is opened so that the switch has something to close; the checks below expect
    // that even from main to main.
    window.showRemoteMessageInfo(QStringLiteral("Maintenance tonight"));

    window.setStackedWidgetPage(SyncManager::Pages(to));

    QCOMPARE(ui->stackedWidget->currentIndex(), to);
    QCOMPARE(!ui->lblLoginStatus->isHidden(), statusShown);
    QCOMPARE(ui->lblLoginError->text().isEmpty(), loginReset);
    // The box was checked above, so it is unchecked exactly when the login fields were reset.
    QCOMPARE(ui->chbHideAfterLogin->isChecked(), !loginReset);
    // Off the main page only the header's about button stays.
    if (to == 5) {
        QCOMPARE(ui->mainPageTab->currentIndex(), 1);
        QVERIFY(visibleButtons(window.header()) > 1);
    } else {
        QCOMPARE(ui->mainPageTab->currentIndex(), 2);
        QVERIFY(visibleButtons(window.header()) <= 1);
    }
    // Equal minimum and maximum fix the page area at 630 by 400. With the message bar closed the
    // whole window then has to fit into 630 by 481.
    QCOMPARE(ui->stackedWidget->minimumSize(), QSize(630, 400));
    QCOMPARE(ui->stackedWidget->maximumSize(), QSize(630, 400));
    QVERIFY(ui->popMessageWidget2->isHidden());
    QVERIFY(!window.isMessageBarVisible());
    QVERIFY(window.width() <= 630);
    QVERIFY(window.height() <= 481);
}

void TestMainWindow::spinnerStopsOnlyOnAnotherPage()
{
    SyncManager window;
    window.spinner()->startAnimation();
    // Asking for the page that is already shown must not stop the animation.
    window.setStackedWidgetPage(SyncManager::Login);
    QVERIFY(window.spinner()->isAnimated());
    window.setStackedWidgetPage(SyncManager::NameComputer);
    QVERIFY(!window.spinner()->isAnimated());
}

void TestMainWindow::syncedTabRefreshedOnMainPage()
{
    SyncManager window;
    // Declared after the window and so destroyed before it; handing the window a null controller
    // below also keeps it from holding a dead one.
    CountingTabController synced;
    window.setSyncedTabController(&synced);
    window.setStackedWidgetPage(SyncManager::NameComputer);
    QCOMPARE(synced.updates, 0);
    // Asked for twice in a row: the refresh happens on each call, even when the main page is
    // already showing, which makes two.
    window.setStackedWidgetPage(SyncManager::MainPage);
    window.setStackedWidgetPage(SyncManager::MainPage);
    QCOMPARE(synced.updates, 2);
    window.setSyncedTabController(nullptr);
    window.setStackedWidgetPage(SyncManager::MainPage);
    // Without a controller the switch must still work, and the old one hears nothing more.
    QCOMPARE(synced.updates, 2);
}

void TestMainWindow::languageChange()
{
    SyncManager window;
    Ui_SyncManager* ui = window.form();
    // These labels get their texts while the program runs. A language change empties them, as the
    // text in the old language can't be translated afterwards.
    const QList<QLabel*> cleared { ui->lblLoginError, ui->lblCAFullNameError, ui->lblCAUsernameError,
        ui->lblCAPasswordError, ui->lblCAPasswordRepeatError, ui->lblCAEmailError, ui->lblCreateAccountText,
        ui->lblCAAcceptAgreement, ui->lblcompNameError, ui->lblWizardSteps };
    for (QLabel* label : cleared)
        label->setText(QStringLiteral("set by the window"));
    // Set by hand like the labels above, but this one falls back to its translated resting text
    // instead of going empty.
    ui->syncTextLabel->setText(QStringLiteral("Syncing 3 files"));
    // This text carries the computer's name and must outlive the change.
    ui->btnCompName->setText(QStringLiteral("for Ada's laptop"));
    ui->btnWizardNext->setText(QStringLiteral("Next"));
    ui->label_11->setPixmap(QPixmap(QStringLiteral(":/resources/Connectivity.png")));
    QVERIFY(!ui->label_11->pixmap(Qt::ReturnByValue).isNull());

    TestTranslator german;
    QVERIFY(QCoreApplication::installTranslator(&german));
    // Qt posts the language change to top-level windows instead of calling them at once, so
    // nothing below would have changed without this line.
    QCoreApplication::sendPostedEvents();

    for (QLabel* label : cleared)
        QVERIFY2(label->text().isEmpty(), qPrintable(label->objectName()));
    QVERIFY(ui->btnWizardNext->text().isEmpty());
    QCOMPARE(ui->syncTextLabel->text(), QStringLiteral("Alle Dateien geschützt"));
    QCOMPARE(ui->btnSyncNow->text(), QStringLiteral(" Jetzt synchronisieren"));
    QCOMPARE(ui->btnCompNameCancel->text(), QStringLiteral("Abbrechen"));
    QCOMPARE(ui->btnFinishWizard->text(), QStringLiteral("Vellumo öffnen"));
    QCOMPARE(ui->mainPageTab->tabText(1), QStringLiteral("Synchronisiert"));
    QCOMPARE(ui->btnCompName->text(), QStringLiteral("for Ada's laptop"));
    // Named once at start-up, in that language.
    QCOMPARE(ui->btnLogin->text(), QStringLiteral("Login"));
    QCOMPARE(ui->btnPage2Next->text(), QStringLiteral("Continue"));
    // Setting a label's text would drop its picture, so the picture has to still be there after
    // the new texts are set.
    QVERIFY(!ui->label_11->pixmap(Qt::ReturnByValue).isNull());

    QCoreApplication::removeTranslator(&german);
    // Removing the translator is a language change of its own and needs delivering in the same
    // way.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ui->syncTextLabel->text(), QStringLiteral("All files protected"));
}

void TestMainWindow::tabBarButtons_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<QString>("followText");
    QTest::addColumn<QString>("addText");

    QTest::newRow("full width") << 630 << "Follow"
                                << "Add folder";
    // Same texts in a narrower window: the buttons must follow the actual width, not a fixed 630.
    QTest::newRow("narrow") << 560 << "Follow"
                            << "Add folder";
    QTest::newRow("longer texts") << 630 << "Einer Freigabe folgen"
                                  << "Ordner hinzufügen";
}

void TestMainWindow::tabBarButtons()
{
    QFETCH(int, windowWidth);
    QFETCH(QString, followText);
    QFETCH(QString, addText);

    SyncManager window;
    // The minimum is lifted so that 560 can take effect; the comparison below makes sure it did.
    window.setMinimumWidth(0);
    window.resize(windowWidth, window.height());
    QCOMPARE(window.width(), windowWidth);
    QToolButton* follow = window.followTabButton();
    QToolButton* add = window.addFolderTabButton();
    QToolButton* help = window.helpTabButton();
    QCOMPARE(follow->parentWidget(), window.form()->mainPageTab);
    QCOMPARE(help->toolTip(), QStringLiteral("Open Help Page"));
    follow->setText(followText);
    // Each button is fitted to its text before placing, because the positions are worked out from
    // the button widths.
    follow->adjustSize();
    add->setText(addText);
    add->adjustSize();
    window.placeGlobalTabButtons();

    const int w = windowWidth;
    const int hf = follow->height();
    for (QToolButton* button : { follow, add, help }) {
        // All three sit slightly above the tab widget's top edge and take the height of the follow
        // button.
        QCOMPARE(button->y(), -6);
        QCOMPARE(button->height(), hf);
        QVERIFY(!button->isHidden());
    }
    // Placed from the right: 5 pixels to the edge, 5 between help and add, 10 between add and
    // follow. With widths of 30, 90 and 70 for help, add and follow in a window of 630, they start
    // at 595, 500 and 420.
    QCOMPARE(help->x(), w - help->width() - 5);
    QCOMPARE(add->x(), w - add->width() - help->width() - 10);
    QCOMPARE(follow->x(), w - add->width() - follow->width() - help->width() - 20);
    // The texts fit: the buttons were sized to them.
    QVERIFY(follow->width() >= follow->fontMetrics().horizontalAdvance(followText));
}

void TestMainWindow::alertIsPlainText()
{
    SyncManager window;
    // Tags in a remote message must be shown as typed; as rich text the label would turn them bold
    // and look for an image.
    const QString alert = QStringLiteral("<b>x</b><img src=y>");
    window.showRemoteMessageInfo(alert);
    QLabel* label = window.form()->lblPopMessageRecieved;
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), alert);
    QVERIFY(window.isMessageBarVisible());
    QVERIFY(!window.form()->popMessageWidget2->isHidden());
    // Clicking the button closes the bar, and both the window's answer and the widget's state have
    // to agree on it.
    window.form()->btnPopMessage->click();
    QVERIFY(!window.isMessageBarVisible());
    QVERIFY(window.form()->popMessageWidget2->isHidden());
}

void TestMainWindow::screenshots()
{
    // Pictures are made only when a folder is named, so an ordinary run skips this test.
    if (qEnvironmentVariableIsEmpty("VELLUMO_SCREENSHOT_DIR"))
        QSKIP("no screenshot folder named");
    SyncManager window;
    window.show();
    // Listed in page order, since the position serves as page number and as the choice of file
    // name.
    const QStringList names { "login", "create_account", "wizard", "name_computer", "ready", "main" };
    for (int page = 0; page < names.size(); ++page) {
        window.setStackedWidgetPage(SyncManager::Pages(page));
        // Switching to the main page selects tab 1, so the first tab can only be chosen after the
        // switch.
        if (page == 5)
            window.form()->mainPageTab->setCurrentIndex(0);
        QVERIFY(testsupport::screenshot(&window, QStringLiteral("mainwindow_") + names.at(page)));
    }
    // Comes after the loop because every page switch closes the message bar again.
    window.showRemoteMessageInfo(QStringLiteral("<b>x</b><img src=y> The service is down for maintenance tonight."));
    QVERIFY(testsupport::screenshot(&window, QStringLiteral("mainwindow_alert")));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
