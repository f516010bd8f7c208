/*
 * Checks autostart at login through a desktop entry file: writing it, removing it, and deciding
 * whether an existing one starts this program. The home folder is moved to a temporary place and
 * the entry deleted before each test, so tests begin without one and the user's own entries stay
 * untouched. The quoting tests then follow a program path into the Exec line and back out, because
 * both writing and recognising an entry depend on that round trip.
 */
#include "app/platform/loginitems.h"
#include "tests/common/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

class TestLoginItems : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(testsupport::isolateHome(m_home)); }
    void init() { QFile::remove(LoginItems::entryPath()); }
    void addTwiceRemove();
    void hiddenOrOtherProgram_data();
    void hiddenOrOtherProgram();
    void execQuoting_data();
    void execQuoting();

private:
    QTemporaryDir m_home;
};

void TestLoginItems::addTwiceRemove()
{
    QVERIFY(!LoginItems::applicationIsAutostarted());
    QVERIFY(LoginItems::setApplicationAutostart(true));
    // Turning it on twice must succeed and, as the listing below shows, leave one file.
    QVERIFY(LoginItems::setApplicationAutostart(true));
    QVERIFY(LoginItems::applicationIsAutostarted());
    const QFileInfo entry(LoginItems::entryPath());
    QCOMPARE(entry.fileName(), QStringLiteral("vellumo-sync.desktop"));
    // Hidden files are listed too, so a temporary file left by the writing would show up.
    QCOMPARE(entry.dir().entryList(QDir::Files | QDir::Hidden), QStringList { entry.fileName() });
    // The path is compared unquoted, which holds as long as the test program's own path has no
    // character that needs quoting.
    QCOMPARE(readAll(entry.filePath()),
        "[Desktop Entry]\nType=Application\nName=Vellumo Sync\nExec=" + QCoreApplication::applicationFilePath().toUtf8()
            + "\n");

    QVERIFY(LoginItems::setApplicationAutostart(false));
    QVERIFY(!QFile::exists(entry.filePath()));
    QVERIFY(!LoginItems::applicationIsAutostarted());
    // Turning off what is already off counts as success.
    QVERIFY(LoginItems::setApplicationAutostart(false));
}

void TestLoginItems::hiddenOrOtherProgram_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("autostarted");
    const QByteArray exec = "Exec=" + LoginItems::execValue(QCoreApplication::applicationFilePath()).toUtf8();
    // Arguments after the program don't matter, only the program itself does.
    QTest::newRow("ours") << "[Desktop Entry]\nType=Application\n" + exec + " --minimized\n" << true;
    QTest::newRow("hidden") << "[Desktop Entry]\nHidden=true\n" + exec + "\n" << false;
    QTest::newRow("hidden=false") << "[Desktop Entry]\nHidden=false\n" + exec + "\n" << true;
    QTest::newRow("another program") << QByteArray("[Desktop Entry]\nExec=/usr/bin/true\n") << false;
    // An Exec line counts only inside the [Desktop Entry] group.
    QTest::newRow("in another group") << "[Desktop Action x]\n" + exec + "\n" << false;
}

void TestLoginItems::hiddenOrOtherProgram()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, autostarted);
    // This test may run alone, before anything has created the autostart folder.
    QVERIFY(QDir().mkpath(QFileInfo(LoginItems::entryPath()).absolutePath()));
    QFile file(LoginItems::entryPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(entry);
    // Closing writes out the buffer, so the check reads the complete entry.
    file.close();
    QCOMPARE(LoginItems::applicationIsAutostarted(), autostarted);
    // Turning it on makes a visible entry of ours out of whatever was there.
    QVERIFY(LoginItems::setApplicationAutostart(true));
    QVERIFY(LoginItems::applicationIsAutostarted());
}

void TestLoginItems::execQuoting_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << QStringLiteral("/opt/vellumo/bin/vellumo-sync")
                           << QStringLiteral("/opt/vellumo/bin/vellumo-sync");
    QTest::newRow("blank") << QStringLiteral("/opt/My Apps/vellumo") << QStringLiteral("\"/opt/My Apps/vellumo\"");
    // Two layers of escaping add up here. Inside quotes the dollar, the quote and the backslash
    // each get a backslash, then every backslash is doubled for the file. In the file $ thus
    // becomes \\$ and a single backslash becomes four.
    QTest::newRow("dollar, quote, backslash")
        << QStringLiteral("/opt/a$b\"c\\d/v") << QStringLiteral("\"/opt/a\\\\$b\\\\\"c\\\\\\\\d/v\"");
    // A percent sign starts a field code in an Exec line, so it is doubled; it needs no quotes.
    QTest::newRow("percent") << QStringLiteral("/opt/100%/v") << QStringLiteral("/opt/100%%/v");
    QTest::newRow("accent") << QStringLiteral("/opt/\u00e9t\u00e9/v") << QStringLiteral("/opt/\u00e9t\u00e9/v");
}

void TestLoginItems::execQuoting()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(LoginItems::execValue(program), exec);
    // Reading has to undo exactly what writing did, or our own entry would not be recognised.
    QCOMPARE(LoginItems::programOf(exec), program);
    QCOMPARE(LoginItems::programOf(exec + QStringLiteral(" --flag")), program);
    QVERIFY(LoginItems::setApplicationAutostart(true, program));
    QVERIFY(LoginItems::applicationIsAutostarted(program));
    // One letter more must not match: the whole path is compared, not its beginning.
    QVERIFY(!LoginItems::applicationIsAutostarted(program + QStringLiteral("x")));
}

QTEST_GUILESS_MAIN(TestLoginItems)
#include "tst_loginitems.moc"
