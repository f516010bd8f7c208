/*
 * Drives a SystemTrayIcon through state changes, menu clicks and text updates, and checks how its
 * menu, tool tip, signals, opened links and about box respond. The tests that need a tray build
 * their own, so menu state does not carry over between them. Menus are flattened to text for
 * comparison, and actions are found by their text and triggered without showing the menu.
 * initTestCase has to come first, because later paths depend on the home directory and application
 * names it sets. URL handlers and the tray availability function are process-wide, so they are put
 * back after use.
 */
#include "ui/dialogs/helpdialog.h"
#include "ui/views/systemtrayicon.h"

#include "tests/common/testsupport.h"
#include "tests/common/widgetshots.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using States = QList<int>;

namespace {

// The menu as text: "-" for a separator, "~" before a disabled entry.
QStringList layoutOf(const QMenu* menu)
{
    // Submenus are not opened: Help appears as one entry, whatever it contains.
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            entries << QStringLiteral("-");
        else
            entries << (action->isEnabled() ? QString() : QStringLiteral("~")) + action->text();
    }
    return entries;
}

// The sync entry brings its own "~" when disabled, while sixEnabled decides the mark of the six
// other entries that change. expectedLayout("~Sync Now", false) therefore has seven entries marked
// "~".
QStringList expectedLayout(const QString& syncEntry, bool sixEnabled)
{
    const QString six = sixEnabled ? QString() : QStringLiteral("~");
    return { "Open Vellumo Sync", "Open Vellumo Blue Folder", "Open Vellumo Web Access", "-", syncEntry,
        six + "Add Folder", six + "View Sync Folders", "-", six + "Share Folder...", six + "Follow ZozEdeda", "-",
        six + "Settings", six + "Add More Storage", "-", "Help", "-", "Quit Vellumo" };
}

// Searches depth first and returns the first match, or nullptr. An action's own text is compared
// before its submenu is entered, which is how entries below the top level, such as About, are
// reached.
QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction* inner = entry(action->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

// Takes the place of the desktop's URL opener. QDesktopServices calls the handler by slot name, so
// open must remain a slot and the class needs Q_OBJECT.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

}

class TestTrayIcon : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void menuTransitions_data();
    void menuTransitions();
    void entriesEmitTheirSignals();
    void toolTipRolesAndQuit();
    void helpLinks_data();
    void helpLinks();
    void aboutBoxOnce();
    void trayAvailability();

private:
    // A member, so the directory lasts for all tests and goes when the test object is destroyed.
    QTemporaryDir m_home;
};

void TestTrayIcon::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none runs without the isolated
    // home.
    QVERIFY(testsupport::isolateHome(m_home));
    // Both names become part of QStandardPaths::DataLocation, from which the log files row in
    // helpLinks_data builds its expected path.
    QCoreApplication::setOrganizationName(QStringLiteral("Vellumo"));
    QCoreApplication::setApplicationName(QStringLiteral("Sync"));
}

// Each row lists the states applied in order and the menu expected after the last. As the row
// names show, 0 is logged out, 1 syncing, 2 paused, 3 connection down and 4 idle.
void TestTrayIcon::menuTransitions_data()
{
    QTest::addColumn<States>("states");
    QTest::addColumn<QStringList>("layout");

    QTest::newRow("constructed: not logged in") << States {} << expectedLayout("~Sync Now", false);
    QTest::newRow("syncing twice keeps one Pause") << States { 1, 1 } << expectedLayout("Pause", true);
    QTest::newRow("paused") << States { 1, 2 } << expectedLayout("Resume", true);
    // Losing the connection disables the sync entry but keeps its text: 2 then 3 gives "~Resume",
    // 4 then 3 gives "~Sync Now". Logging out also sets the text back to "Sync Now".
    QTest::newRow("connection down while paused") << States { 2, 3 } << expectedLayout("~Resume", true);
    QTest::newRow("paused again after the connection") << States { 2, 3, 2 } << expectedLayout("Resume", true);
    QTest::newRow("connection down while idle") << States { 4, 3 } << expectedLayout("~Sync Now", true);
    QTest::newRow("idle again after the connection") << States { 4, 3, 4 } << expectedLayout("Sync Now", true);
    QTest::newRow("logged out while syncing") << States { 1, 0 } << expectedLayout("~Sync Now", false);
    QTest::newRow("a state out of range changes nothing") << States { 2, 7 } << expectedLayout("Resume", true);
}

void TestTrayIcon::menuTransitions()
{
    QFETCH(States, states);
    SystemTrayIcon tray;
    for (int state : states)
        tray.updateMenu(Utility::GlobalStates(state));
    QTEST(layoutOf(tray.trayMenu()), "layout");
    QVERIFY(!tray.icon().isNull());

    // One picture per state from 0 to 3.
    static QSet<int> pictured;
    // A tray with no update counts as state 0. The static set outlives the rows, so the first row
    // to end in a state takes its picture: the row { 1, 0 } adds none, because the constructed
    // tray already supplied 0.
    const int state = states.isEmpty() ? 0 : states.last();
    if (state <= 3 && !pictured.contains(state)) {
        pictured.insert(state);
        tray.trayMenu()->adjustSize();
        QVERIFY(widgetshots::save(tray.trayMenu(), QStringLiteral("tray_menu_state%1").arg(state)));
    }
}

void TestTrayIcon::entriesEmitTheirSignals()
{
    SystemTrayIcon tray;
    // The order matters: Sync Now, Pause and Resume share one menu entry, so the last two are
    // looked up only after the loop has changed the state.
    const QList<QPair<QString, const char*>> wiring { { "Open Vellumo Sync", SIGNAL(trayShow()) },
        { "Open Vellumo Blue Folder", SIGNAL(trayOpenVellumoFolder()) },
        { "Open Vellumo Web Access", SIGNAL(trayOpenWebsite()) }, { "Sync Now", SIGNAL(traySyncNow()) },
        { "Add Folder", SIGNAL(trayAddFolder()) }, { "View Sync Folders", SIGNAL(trayViewSync()) },
        { "Share Folder...", SIGNAL(trayShareFolder()) }, { "Follow ZozEdeda", SIGNAL(trayFollowWebshare()) },
        { "Settings", SIGNAL(trayOptions()) }, { "Add More Storage", SIGNAL(trayBuyStorage()) },
        { "Quit Vellumo", SIGNAL(trayExit()) }, { "Pause", SIGNAL(trayPause()) }, { "Resume", SIGNAL(trayResume()) } };
    QList<QSignalSpy*> spies;
    for (const auto& wire : wiring)
        spies << new QSignalSpy(&tray, wire.second);

    // A newly built tray has its sync entry and six others disabled; Idle enables them.
    tray.updateMenu(Utility::Idle);
    for (int i = 0; i < wiring.size(); ++i) {
        if (wiring.at(i).first == QLatin1String("Pause"))
            tray.updateMenu(Utility::Syncing);
        if (wiring.at(i).first == QLatin1String("Resume"))
            tray.updateMenu(Utility::Paused);
        QAction* action = entry(tray.trayMenu(), wiring.at(i).first);
        QVERIFY2(action, qPrintable(wiring.at(i).first));
        action->trigger();
        // Spies up to i must have fired once and the later ones not at all. After Sync Now (i =
        // 3), four spies hold 1 and nine hold 0, so a doubled or crossed connection shows up at
        // once, as does a signal sent by updateMenu itself.
        for (int j = 0; j < spies.size(); ++j)
            QCOMPARE(spies.at(j)->size(), j <= i ? 1 : 0);
    }
    qDeleteAll(spies);
}

void TestTrayIcon::toolTipRolesAndQuit()
{
    SystemTrayIcon tray;
    tray.updateTexts(Utility::NotLoggedIn, QStringLiteral("de"));
    QCOMPARE(tray.toolTip(), QStringLiteral("Vellumo\n(Not logged in)"));
    tray.updateTexts(Utility::ConnectionDown, QStringLiteral("de"));
    QCOMPARE(tray.toolTip(), QStringLiteral("Vellumo\n(Connected)"));

    // NoRole stops macOS from moving an entry into the application menu because of its text. The
    // comparison works both ways: these two entries must have it and the others must not.
    for (QAction* action : tray.trayMenu()->actions()) {
        const bool noRole
            = action->text() == QLatin1String("Settings") || action->text() == QLatin1String("Quit Vellumo");
        QCOMPARE(action->menuRole() == QAction::NoRole, noRole);
    }

    tray.updateMenu(Utility::Idle);
    const QStringList before = layoutOf(tray.trayMenu());
    tray.setTrayExitEnabled(false);
    QStringList expected = before;
    expected.last() = QStringLiteral("~Quit Vellumo");
    QCOMPARE(layoutOf(tray.trayMenu()), expected);
    // Going through another state and back reruns the menu update, which must not enable Quit
    // again.
    tray.updateMenu(Utility::Syncing);
    tray.updateMenu(Utility::Idle);
    QCOMPARE(layoutOf(tray.trayMenu()), expected);
    tray.setTrayExitEnabled(true);
    QCOMPARE(layoutOf(tray.trayMenu()), before);
}

void TestTrayIcon::helpLinks_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QUrl>("url");

    // The address is root, language and page in turn, so an empty language leaves two slashes
    // together. An empty root or language in a row means its setter is not called.
    QTest::newRow("documentation before any language")
        << "Documentation" << QString() << QString() << QUrl("https://www.vellumo.com//sync/help");
    QTest::newRow("documentation in German")
        << "Documentation" << QString() << "de" << QUrl("https://www.vellumo.com/de/sync/help");
    QTest::newRow("documentation on another site") << "Documentation"
                                                   << "https://dev.vellumo.test/"
                                                   << "fr" << QUrl("https://dev.vellumo.test/fr/sync/help");
    // The forum address stays the same although a language is set.
    QTest::newRow("support forum") << "Support Forum" << QString() << "de"
                                   << QUrl("https://forum.vellumo.com/viewforum.php?id=8");
    QTest::newRow("log files") << "View Log Files" << QString() << QString()
                               << QUrl::fromLocalFile(
                                      QStandardPaths::writableLocation(QStandardPaths::DataLocation) + "/logs/");
}

void TestTrayIcon::helpLinks()
{
    QFETCH(QString, root);
    QFETCH(QString, language);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");

    SystemTrayIcon tray;
    if (!root.isEmpty())
        tray.setWebSiteRoot(root);
    if (!language.isEmpty())
        tray.updateTexts(Utility::Idle, language);
    QFETCH(QString, entry);
    // The fetched variable hides the helper of the same name, hence the "::".
    QAction* action = ::entry(tray.trayMenu(), entry);
    QVERIFY(action);
    action->trigger();

    // Removed before the comparisons, since a failing one leaves the function and destroys the
    // catcher while it is still registered.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    QTEST(catcher.urls.first(), "url");
}

void TestTrayIcon::aboutBoxOnce()
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.11.9"));
    SystemTrayIcon tray;
    const auto aboutBoxes = [] {
        QList<HelpDialog*> found;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<HelpDialog*>(widget); box && box->isVisible())
                found << box;
        }
        return found;
    };
    // The second trigger is reached only because the first returns while the box is open. It must
    // not open another.
    entry(tray.trayMenu(), "About")->trigger();
    entry(tray.trayMenu(), "About")->trigger();
    QCOMPARE(aboutBoxes().size(), 1);
    QPointer<HelpDialog> box = aboutBoxes().first();
    QCOMPARE(box->windowTitle(), QStringLiteral("About Vellumo Sync"));
    QVERIFY(box->isModal());
    const QStringList shown { box->findChild<QLabel*>("productNameLabel")->text(),
        box->findChild<QLabel*>("versionLabel")->text() };
    QCOMPARE(shown, QStringList({ "Vellumo", "Version 1.11.9" }));
    QVERIFY(widgetshots::save(box, QStringLiteral("about_box")));

    box->findChild<QPushButton*>("okButton")->click();
    // QTRY_VERIFY runs the event loop while it waits, which a deferred deletion needs. The
    // QPointer turns null once the box is gone.
    QTRY_VERIFY(box.isNull());
    QVERIFY(aboutBoxes().isEmpty());
}

void TestTrayIcon::trayAvailability()
{
    QVERIFY(!SystemTrayIcon::systemTrayAvailable());
    SystemTrayIcon::setSystemTrayAvailableFunction([] { return true; });
    QVERIFY(SystemTrayIcon::systemTrayAvailable());
    // The replacement is static and would outlast this test; after nullptr the answer must be the
    // first one again.
    SystemTrayIcon::setSystemTrayAvailableFunction(nullptr);
    QVERIFY(!SystemTrayIcon::systemTrayAvailable());
}

QTEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"
