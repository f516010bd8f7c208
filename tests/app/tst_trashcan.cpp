/*
 * Moves real files and folders with Trashcan::moveToTrashcan, then reads back what landed in the
 * trash and the .trashinfo record beside it. XDG_DATA_HOME points at a temporary folder, so the
 * home trash is private to the test, and init empties it and the captured messages before each
 * case. The last case uses a second file system, whose trash lies outside the temporary folders
 * and has to be tidied by hand.
 */
#include "app/platform/trashcan.h"
#include "tests/common/testsupport.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Kept at file level because a Qt message handler is a plain function with no object to store
// into.
QStringList messages;

void keepMessages(QtMsgType, const QMessageLogContext&, const QString& message) { messages << message; }

// Two paths lie on the same file system when their device numbers are equal. A failed stat gives
// dev_t(-1) in place of a number.
dev_t deviceOf(const QString& path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_dev : dev_t(-1);
}

// Returns the record's first line under "header" and the others split at their first '=', so
// "Path=/a=b" gives "/a=b" for "Path". Values stay percent-encoded. A record that cannot be opened
// gives an empty map, which makes the callers' comparisons fail.
QMap<QString, QString> readInfo(const QString& path)
{
    QMap<QString, QString> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty())
        out.insert(QStringLiteral("header"), QString::fromUtf8(lines.first()));
    for (const QByteArray& line : lines) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            out.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return out;
}

// A partial write counts as a failure too.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

}

class TestTrashcan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void moves_data();
    void moves();
    void collision();
    void missingPath();
    void refusedRecord();
    void anotherFileSystem();

private:
    QString trash() const { return m_data.path() + QStringLiteral("/Trash"); }

    QTemporaryDir m_home;
    QTemporaryDir m_data;
    QTemporaryDir m_work;
};

void TestTrashcan::initTestCase()
{
    QVERIFY(testsupport::isolateHome(m_home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    qInstallMessageHandler(keepMessages);
}

// A null handler brings Qt's default message output back.
void TestTrashcan::cleanupTestCase() { qInstallMessageHandler(nullptr); }

void TestTrashcan::init()
{
    // Names in the trash depend on what is already there, so a leftover "same.txt" would shift the
    // numbers that collision() expects.
    QDir(trash()).removeRecursively();
    messages.clear();
}

void TestTrashcan::moves_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("directory");
    QTest::addColumn<QString>("encodedPath"); // the record's Path after the work folder
    QTest::newRow("file") << "a.txt" << false << "/a.txt";
    // In the record the blank becomes %20 and "ä" its two UTF-8 bytes, %C3%A4. The file in the
    // trash keeps its plain name.
    QTest::newRow("blanks and non-ASCII") << QString::fromUtf8("März report.txt") << false << "/M%C3%A4rz%20report.txt";
    QTest::newRow("directory with content") << "folder" << true << "/folder";
}

void TestTrashcan::moves()
{
    QFETCH(QString, name);
    QFETCH(bool, directory);
    QFETCH(QString, encodedPath);
    const QString path = m_work.path() + QLatin1Char('/') + name;
    if (directory) {
        QVERIFY(QDir().mkpath(path + "/sub"));
        // The nested hidden file shows that a folder moves with all its content, entries starting
        // with a dot included.
        QVERIFY(writeFile(path + "/sub/.hidden", "h"));
    } else {
        QVERIFY(writeFile(path, "content"));
    }
    // The record holds whole seconds only. A move at 12:00:00.9 is written as 12:00:00, which
    // would lie before a start taken at 12:00:00.8, so one second is allowed.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    QVERIFY(Trashcan::moveToTrashcan(path));
    QVERIFY(!QFileInfo::exists(path));
    const QString kept = trash() + "/files/" + name;
    if (directory)
        QVERIFY(QFileInfo::exists(kept + "/sub/.hidden"));
    else
        QCOMPARE(QFileInfo(kept).size(), 7LL);
    const QMap<QString, QString> info = readInfo(trash() + "/info/" + name + ".trashinfo");
    QCOMPARE(info.value("header"), QString("[Trash Info]"));
    // Slashes are left out of the encoding, so the path keeps its separators.
    QCOMPARE(info.value("Path"), QString::fromLatin1(QUrl::toPercentEncoding(m_work.path(), "/")) + encodedPath);
    const QDateTime deleted = QDateTime::fromString(info.value("DeletionDate"), "yyyy-MM-ddThh:mm:ss");
    QVERIFY2(deleted.isValid(), qPrintable(info.value("DeletionDate")));
    QVERIFY(deleted >= before && deleted <= QDateTime::currentDateTime());
}

void TestTrashcan::collision()
{
    const QString path = m_work.path() + "/same.txt";
    // The same path is filled and trashed three times, which gives "same.txt", "same (2).txt" and
    // "same (3).txt" in that order, with the number placed before the suffix.
    for (const QByteArray& data : { QByteArray("one"), QByteArray("two"), QByteArray("three") }) {
        QVERIFY(writeFile(path, data));
        QVERIFY(Trashcan::moveToTrashcan(path));
    }
    QStringList names = QDir(trash() + "/files").entryList(QDir::Files);
    names.sort();
    // A blank sorts before a dot, so the numbered names come first.
    QCOMPARE(names, QStringList({ "same (2).txt", "same (3).txt", "same.txt" }));
    QCOMPARE(QDir(trash() + "/info").entryList(QDir::Files).size(), 3);
    QFile last(trash() + "/files/same (3).txt");
    QVERIFY(last.open(QIODevice::ReadOnly));
    // The newest item has the highest number, and the earlier ones were not overwritten.
    QCOMPARE(last.readAll(), QByteArray("three"));
}

void TestTrashcan::missingPath()
{
    QVERIFY(!Trashcan::moveToTrashcan(m_work.path() + "/none"));
    QVERIFY(messages.contains("File doesnt exists, cant move to trash"));
}

void TestTrashcan::refusedRecord()
{
    // No place for the record (a file where its directory belongs): even root cannot trash then.
    const QString path = m_work.path() + "/kept.txt";
    QVERIFY(writeFile(path, "kept"));
    QVERIFY(QDir().mkpath(trash() + "/files"));
    QVERIFY(writeFile(trash() + "/info", "not a directory"));
    QVERIFY(!Trashcan::moveToTrashcan(path));
    // The failed move must leave the item where it was, and the next check shows that no file
    // without a record stays behind in the trash.
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(QDir(trash() + "/files").entryList(QDir::Files), QStringList());
    QVERIFY(QFile::remove(trash() + "/info"));
}

void TestTrashcan::anotherFileSystem()
{
    QString other;
    for (const QString& candidate : { QStringLiteral("/dev/shm"), QStringLiteral("/run/user"), QDir::tempPath() }) {
        // The first writable candidate on another device than the home trash is taken. A folder
        // that does not exist is not writable and is passed over.
        if (QFileInfo(candidate).isWritable() && deviceOf(candidate) != deviceOf(m_data.path())) {
            other = candidate;
            break;
        }
    }
    if (other.isEmpty())
        QSKIP("no second writable file system on this machine");
    QTemporaryDir elsewhere(other + "/trash-test-XXXXXX");
    QVERIFY(elsewhere.isValid());
    // Named after its directory, so that runs side by side do not meet in the volume's trash.
    const QString name = QFileInfo(elsewhere.path()).fileName() + ".txt";
    const QString path = elsewhere.path() + "/" + name;
    QVERIFY(writeFile(path, "far"));
    QString top = elsewhere.path();
    // Climbs until the parent is on another device, which makes top the mount point. The first
    // condition ends the climb at the root, whose parent is itself.
    while (QFileInfo(top).absolutePath() != top && deviceOf(QFileInfo(top).absolutePath()) == deviceOf(path))
        top = QFileInfo(top).absolutePath();

    // Into that file system's own trash, the record naming the item from its top directory.
    QVERIFY(Trashcan::moveToTrashcan(path));
    QVERIFY(!QFileInfo::exists(path));
    // The home trash must stay empty, as the item belongs in the trash of its own file system.
    QCOMPARE(QDir(trash() + "/files").entryList(QDir::Files), QStringList());
    const QString uid = QString::number(::getuid());
    const QFileInfo shared(top + "/.Trash");
    // The shared .Trash folder is expected only if it is a real directory that others may enter
    // and the item is in fact there. Otherwise it is the user's own folder, such as .Trash-1000
    // for user id 1000.
    const QString volumeTrash = shared.isDir() && !shared.isSymLink() && (shared.permissions() & QFile::ExeOther)
            && QFileInfo(top + "/.Trash/" + uid + "/files/" + name).exists()
        ? top + "/.Trash/" + uid
        : top + "/.Trash-" + uid;
    QVERIFY(QFileInfo(volumeTrash + "/files/" + name).isFile());
    const QMap<QString, QString> info = readInfo(volumeTrash + "/info/" + name + ".trashinfo");
    // Here the path is relative to the top directory, so the record stays right when the volume is
    // mounted elsewhere.
    QCOMPARE(info.value("Path"), QString::fromLatin1(QUrl::toPercentEncoding(QDir(top).relativeFilePath(path), "/")));
    // Other users must have no access at all to the volume's trash folder.
    QCOMPARE(QFileInfo(volumeTrash).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
        QFile::Permissions());
    // Only this test's two files are removed, because the folder may hold other items of the user.
    QVERIFY(QFile::remove(volumeTrash + "/files/" + name));
    QVERIFY(QFile::remove(volumeTrash + "/info/" + name + ".trashinfo"));
}

QTEST_GUILESS_MAIN(TestTrashcan)
#include "tst_trashcan.moc"
