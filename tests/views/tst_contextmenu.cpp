/*
 * Checks which entries the two folder menus offer and which signal each entry emits. A scoped
 * MenuRunner::Override stands in for the user: exec() hands it the finished QMenu, and it reads
 * the entries, may trigger one, and returns the chosen action or null. The tests prepare a
 * SyncFolder, install the override, call exec() and only then compare, since the override fills
 * local variables while exec() runs. Entries are flattened into one string, so text, order,
 * separators, enabled state and sync icon are all compared at once.
 */
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "tests/common/widgetshots.h"
#include "ui/views/contextmenu.h"
#include "ui/views/dialogrunner.h"

#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString play = QStringLiteral(":/vellumo/resources/Icons for Vellumo/Play96x86.png");
const QString pause = QStringLiteral(":/vellumo/resources/Icons for Vellumo/Paus96x86.png");

// The menu's entries as "text", "!text" when disabled, "-" for a separator; the sync entry's icon as "(play)" or
// "(pause)" after its text.
QString entries(QMenu* menu)
{
    // The text keeps its "&" mnemonic marks. A disabled sync entry with the play icon, for
    // example, reads "!&Removing folder...(play)".
    QStringList list;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            list << QStringLiteral("-");
            continue;
        }
        QString text = (action->isEnabled() ? QString() : QStringLiteral("!")) + action->text();
        // Icons cannot be compared directly, so both sides are rendered at 16x16 and compared as
        // images. The null check matters because two null images are equal: without it, an entry
        // with no icon would match a resource that failed to load.
        const QImage icon = action->icon().isNull() ? QImage() : action->icon().pixmap(16, 16).toImage();
        if (!icon.isNull() && icon == QIcon(Utility::getPixmap(play)).pixmap(16, 16).toImage())
            text += QStringLiteral("(play)");
        else if (!icon.isNull() && icon == QIcon(Utility::getPixmap(pause)).pixmap(16, 16).toImage())
            text += QStringLiteral("(pause)");
        list << text;
    }
    return list.join(QLatin1Char('|'));
}

// The text has to match in full, including any "&". The first match wins, and null means that
// there is no such entry.
QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

}

class TestContextMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_dir));
        QVERIFY(testsupport::resetDatabase({ 1 })); // a followed share looks for its stored folder
    }

    // States, methods and types are stored as plain ints and cast back to their enums in the test.
    // The method matters while a sync runs: the scheduled row offers an enabled skip entry, the
    // hotsync row a disabled one.
    void syncFolderMenu_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("inactivated");
        QTest::addColumn<bool>("otherDevice");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("menu");
        const int sched = SyncFolder::ScheduledMethod;
        const int hot = SyncFolder::HotsyncMethod;
        // The start shared by all rows except the last, which is written out because a followed
        // share's folder has no "Share Folder" entry.
        const QString head = QStringLiteral("Share Folder|Open Folder|Open In Browser|-|");
        QTest::newRow("idle") << 0 << sched << false << false << 0
                              << head + "&Sync Folder Now(play)|-|Settings|&Inactivate|Remove";
        QTest::newRow("done") << 4 << hot << false << false << 0
                              << head + "&Sync Folder Now(play)|-|Settings|&Inactivate|Remove";
        QTest::newRow("running, scheduled")
            << 3 << sched << false << false << 0 << head + "&Skip Sync on Folder(pause)|-|Settings|&Inactivate|Remove";
        QTest::newRow("running, hotsync") << 2 << hot << false << false << 0
                                          << head + "!&Cannot Skip Sync on Folder(pause)|-|Settings|&Inactivate|Remove";
        QTest::newRow("removing") << 5 << sched << false << false << 0
                                  << head + "!&Removing folder...(play)|-|Settings|!&Removing folder...";
        QTest::newRow("aborting") << 6 << sched << false << false << 0
                                  << head + "!&Folder is Aborting...(play)|-|Settings|!&Folder is Aborting...";
        // An inactivated folder loses the sync entry and the separator after it. If it also
        // belongs to another device, "Settings" disappears as well.
        QTest::newRow("inactivated") << 0 << sched << true << false << 0 << head + "Settings|&Activate|Remove";
        QTest::newRow("another device's") << 0 << sched << true << true << 0 << head + "&Activate|Remove";
        QTest::newRow("followed share's folder") << 0 << sched << false << false << 2
                                                 << "Open Folder|Open In Browser|-|&Sync Folder Now(play)|-|Settings|"
                                                    "&Inactivate|Remove";
    }
    void syncFolderMenu()
    {
        QFETCH(int, state);
        QFETCH(int, method);
        QFETCH(bool, inactivated);
        QFETCH(bool, otherDevice);
        QFETCH(int, type);
        SyncFolder folder(QStringLiteral("/a/Docs"), QStringLiteral("quilm://Sync/Docs"));
        folder.setName(QStringLiteral("Docs"));
        folder.setFolderState(SyncFolder::SyncState(state));
        folder.setFolderMethod(SyncFolder::FolderMethod(method));
        folder.setOtherDeviceFolder(otherDevice); // which inactivates
        // Has to come after setOtherDeviceFolder(), so that the row's own value is the one that
        // remains.
        folder.setInactivated(inactivated);
        folder.setFolderType(SyncFolder::FolderType(type));
        QString shown;
        QString style;
        // Returning null means that nothing was chosen, so this test only looks at the menu. The
        // override stays in force until the end of the function and therefore covers the exec()
        // call below.
        MenuRunner::Override runner([&](QMenu* menu) {
            shown = entries(menu);
            style = menu->styleSheet();
            if (QTest::currentDataTag() == QLatin1String("running, scheduled"))
                widgetshots::save(menu, QStringLiteral("menu-sync-folder"));
            return nullptr;
        });
        ContextMenu menu;
        menu.exec(&folder);
        QTEST(shown, "menu");
        QCOMPARE(style, ContextMenu::styleSheetText);
    }

    // The chosen entry's signal is decided from the folder's state at the moment of the choice.
    void entriesEmitWhenChosen_data()
    {
        // The folder is idle or changed only once the menu is open. In the second row the entry
        // still reads "&Sync Folder Now", but the state has become 3 by the time it is triggered,
        // so stopFolder is expected.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("stateThen");
        QTest::addColumn<bool>("inactivatedThen");
        QTest::addColumn<QString>("signal");
        QTest::newRow("sync") << "&Sync Folder Now" << 0 << false << "sync";
        QTest::newRow("sync, running by then") << "&Sync Folder Now" << 3 << false << "stop";
        QTest::newRow("sync, inactivated by then") << "&Sync Folder Now" << 0 << true << "inactivate";
        QTest::newRow("inactivate") << "&Inactivate" << 0 << false << "inactivate";
        QTest::newRow("inactivate, inactivated by then") << "&Inactivate" << 0 << true << "activate";
        QTest::newRow("share") << "Share Folder" << 0 << false << "share";
        QTest::newRow("open") << "Open Folder" << 0 << false << "open";
        QTest::newRow("browser") << "Open In Browser" << 0 << false << "browser";
        QTest::newRow("settings") << "Settings" << 0 << false << "settings";
        QTest::newRow("remove") << "Remove" << 0 << false << "remove";
    }
    void entriesEmitWhenChosen()
    {
        QFETCH(QString, entry);
        QFETCH(int, stateThen);
        QFETCH(bool, inactivatedThen);
        SyncFolder folder(QStringLiteral("/a/Docs"), QStringLiteral("quilm://Sync/Docs"));
        folder.setName(QStringLiteral("Docs"));
        folder.setInactivated(false);
        ContextMenu menu;
        QStringList lines;
        // Every signal in the list is connected, not just the expected one, so an extra or wrong
        // emission lands in the recorded names and fails the comparison.
        const QList<QPair<QString, void (ContextMenu::*)(SyncFolder*)>> signalList { { "activate",
                                                                                         &ContextMenu::activateFolder },
            { "inactivate", &ContextMenu::inactivateFolder }, { "stop", &ContextMenu::stopFolder },
            { "sync", &ContextMenu::syncFolder }, { "share", &ContextMenu::shareFolder },
            { "open", &ContextMenu::openFolder }, { "browser", &ContextMenu::openInBrowser },
            { "remove", &ContextMenu::removeFolder }, { "settings", &ContextMenu::showSettings } };
        for (const auto& s : signalList) {
            const QString name = s.first;
            // The name is captured by value because it lives only for one pass of the loop. A
            // failed QCOMPARE leaves just this lambda, so the name is not recorded and the final
            // comparison fails too.
            connect(&menu, s.second, this, [&lines, name, &folder](SyncFolder* f) {
                QCOMPARE(f, &folder);
                lines << name;
            });
        }
        // Runs after the menu has been built and before a choice is handled, which makes it the
        // place to change the folder behind an open menu.
        MenuRunner::Override runner([&](QMenu* shown) {
            folder.setFolderState(SyncFolder::SyncState(stateThen));
            folder.setInactivated(inactivatedThen);
            // The :: is needed because the fetched variable "entry" hides the function of the same
            // name.
            QAction* chosen = ::entry(shown, entry);
            if (chosen)
                chosen->trigger();
            // The action is both triggered and returned, as a real menu would do. Acting on both
            // would record the name twice and fail the test.
            return chosen;
        });
        menu.exec(&folder);
        QTEST(lines.join(QLatin1Char(' ')), "signal");
    }

    // Neither menu class may get as far as running a menu for a folder with an empty cloud path or
    // for a null folder. The override counts every attempt, so four calls have to leave it at 0.
    void noMenuWithoutACloudPath()
    {
        SyncFolder folder(QStringLiteral("/a/Docs"), QString());
        int shown = 0;
        MenuRunner::Override runner([&](QMenu*) {
            ++shown;
            return nullptr;
        });
        ContextMenu menu;
        menu.exec(&folder);
        menu.exec(nullptr);
        ContextMenuFollow follow;
        follow.exec(&folder);
        follow.exec(nullptr);
        QCOMPARE(shown, 0);
    }

    // The local path decides: when it is empty, "Sync" is enabled and "Open Folder" disabled, and
    // with a path it is the other way round. The last column lists the signals in the order of the
    // choices tried, with the disabled one left out.
    void followMenu_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("emitted");
        QTest::newRow("not synchronised") << ""
                                          << "!Open Folder|Open In Browser|-|Sync|Unfollow"
                                          << "sync browser unfollow";
        QTest::newRow("synchronised") << "/a/Plans"
                                      << "Open Folder|Open In Browser|-|!Sync|Unfollow"
                                      << "open browser unfollow";
    }
    void followMenu()
    {
        QFETCH(QString, path);
        Utility::Favorite favorite;
        favorite.name = QStringLiteral("Plans");
        favorite.id = QStringLiteral("fav-1");
        SyncFolder folder(favorite);
        folder.setPath(path);
        // Collects the names across all four menus and is compared once after the loop, so it also
        // shows that no choice set off another's signal.
        QStringList lines;
        const QList<QPair<QString, void (ContextMenuFollow::*)(SyncFolder*)>> signalList {
            { "sync", &ContextMenuFollow::syncFolder }, { "open", &ContextMenuFollow::openFolder },
            { "browser", &ContextMenuFollow::openInBrowser }, { "unfollow", &ContextMenuFollow::unfollowWebshare }
        };
        // One menu for each request, as the tab makes them; a disabled entry emits nothing.
        for (const char* choice : { "Sync", "Open Folder", "Open In Browser", "Unfollow" }) {
            ContextMenuFollow menu;
            for (const auto& s : signalList) {
                const QString name = s.first;
                connect(&menu, s.second, this, [&lines, name](SyncFolder*) { lines << name; });
            }
            QString shown;
            MenuRunner::Override runner([&](QMenu* m) {
                shown = entries(m);
                if (path.isEmpty() && QLatin1String(choice) == QLatin1String("Sync"))
                    widgetshots::save(m, QStringLiteral("menu-following"));
                QAction* chosen = entry(m, QString::fromLatin1(choice));
                // The cast gives both return statements the same type, which a lambda without a
                // declared return type requires.
                if (!chosen->isEnabled()) // a user cannot choose it
                    return static_cast<QAction*>(nullptr);
                chosen->trigger();
                return chosen;
            });
            menu.exec(&folder);
            QTEST(shown, "menu");
        }
        QTEST(lines.join(QLatin1Char(' ')), "emitted");
    }

private:
    // A member, so the temporary home exists until all tests are done and is removed with the test
    // object.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestContextMenu)
#include "tst_contextmenu.moc"
