/*
 * Runs Utility::createPlacesFolder against a prepared GTK bookmarks file and compares the result
 * byte for byte. Each row gives a folder, the force flag and the file's content before and after,
 * and the file is removed before every row so that none sees another's leftovers. A last test
 * checks that two Windows-named functions leave both a directory and the bookmarks alone.
 */
#include "core/utility.h"
#include "tests/common/testsupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Worked out on every call, because the location is only right once initTestCase has moved the
// home directory.
QString bookmarksFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/gtk-3.0/bookmarks");
}

// The marker keeps a missing file apart from an empty one in a failed comparison.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}

class TestPlacesFolder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(testsupport::isolateHome(m_home)); }
    void init() { QFile::remove(bookmarksFile()); }
    void bookmarks_data();
    void bookmarks();
    void stubsTouchNothing();

private:
    QTemporaryDir m_home;
};

void TestPlacesFolder::bookmarks_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QByteArray>("before"); // empty: no bookmarks file yet
    QTest::addColumn<QByteArray>("after");

    const QString ours = QStringLiteral("/srv/u/Vellumo");
    const QByteArray o = "file:///srv/u/Vellumo";
    // Mixes a carriage return, a remote place, a blank line and a last line without a newline, all
    // of which must survive when a line is put above them.
    const QByteArray foreign = "file:///srv/u/Music%20Box Music\r\nsmb://nas/share Share\n\nfile:///srv/u/b";

    QTest::newRow("no file") << ours << false << QByteArray() << o + "\n";
    QTest::newRow("already first") << ours << false << o + " Vellumo\nfile:///srv/u/b\n"
                                   << o + " Vellumo\nfile:///srv/u/b\n";
    // The entry is written anew when it moves, so its " Label" is lost. The forced row below
    // leaves the same order untouched.
    QTest::newRow("behind a remote place: moved above it") << ours << false << "sftp://host/ AirDrop\n" + o + " Label\n"
                                                           << o + "\nsftp://host/ AirDrop\n";
    QTest::newRow("behind a remote place, forced: kept") << ours << true << "sftp://host/ AirDrop\n" + o + "\n"
                                                         << "sftp://host/ AirDrop\n" + o + "\n";
    // Only the top is changed when another local folder leads, so the folder ends up listed twice.
    QTest::newRow("another folder first: added on top, later entry kept")
        << ours << false << "file:///srv/u/b\n" + o + "\n"
        << o + "\nfile:///srv/u/b\n" + o + "\n";
    // Laid out like "already first", yet the line loses its label " Cloud" here. The missing
    // newline at the end of the file stays missing.
    QTest::newRow("first without the name: moved to the top")
        << QStringLiteral("/srv/u/Cloud") << false << QByteArray("file:///srv/u/Cloud Cloud\nfile:///srv/u/b")
        << QByteArray("file:///srv/u/Cloud\nfile:///srv/u/b");
    QTest::newRow("first without the name, forced: kept")
        << QStringLiteral("/srv/u/Cloud") << true << QByteArray("file:///srv/u/Cloud Cloud\n")
        << QByteArray("file:///srv/u/Cloud Cloud\n");
    // Taking out the first entry leaves "x" and the duplicate. As "x" names no folder, the
    // duplicate already leads and nothing is added on top.
    QTest::newRow("moved, then its duplicate leads") << ours << false << "x\n" + o + "\n" + o + " dup\n"
                                                     << "x\n" + o + " dup\n";
    QTest::newRow("foreign lines kept byte for byte") << ours << false << foreign << o + "\n" + foreign;
    // The folder is given with a trailing slash, a space and an accent, while the file has no
    // slash, %20 and %C3%A9. Both must count as the same place, or a second line would appear.
    QTest::newRow("encoded path") << QStringLiteral("/srv/u/Vellumo Sync \u00e9/") << false
                                  << QByteArray("file:///srv/u/Vellumo%20Sync%20%C3%A9\n")
                                  << QByteArray("file:///srv/u/Vellumo%20Sync%20%C3%A9\n");
}

void TestPlacesFolder::bookmarks()
{
    QFETCH(QString, folder);
    QFETCH(bool, force);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    const QString path = bookmarksFile();
    if (!before.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // Goes out of scope at the end of this block, which writes the content to disk before
        // createPlacesFolder reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    Utility::createPlacesFolder(folder, force);
    QCOMPARE(readAll(path), after);
    // Once the folder leads, a later call leaves the file alone; a duplicate left behind a line that names no
    // folder is moved by that call instead.
    if (!after.startsWith("x\n")) {
        Utility::createPlacesFolder(folder, force);
        QCOMPARE(readAll(path), after);
    }
}

void TestPlacesFolder::stubsTouchNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Utility::createWindowsFolder(dir.path());
    Utility::createWindowsLink(dir.path(), true);
    // Hidden entries are listed too, so even a dot file left in the directory would fail the test.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(!QFile::exists(bookmarksFile()));
}

QTEST_GUILESS_MAIN(TestPlacesFolder)
#include "tst_placesfolder.moc"
