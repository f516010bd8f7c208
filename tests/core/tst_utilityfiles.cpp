/*
 * Runs the static file helpers of Utility on real files and compares first their return value,
 * then what is left on disk. The shared state is one temporary directory, created with the test
 * object and deleted with it, and initTestCase checks it before any test writes. Tests that write
 * use subfolders of their own, and the data-driven ones add the row's tag to the path, so
 * leftovers of one row cannot reach another. The private helpers create files and folders there
 * and read them back.
 */
#include "core/utility.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// Checksums, local renames, file times, folder-id markers and the gate for remote names.
class TestUtilityFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Makes repeatable bytes in which blocks differ from one another. Since 251 is prime, i * 7
    // alone would repeat after 251 bytes; i / 251 adds one per round, so byte 0 is 0 and byte 251
    // is 1. The whole sequence repeats only after 251 * 251 = 63001 bytes, more than the largest
    // test file of 50000, so a skipped or swapped block changes the checksum.
    static QByteArray pattern(int size)
    {
        QByteArray data(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            data[i] = char((i * 7 + i / 251) % 251);
        return data;
    }
    // Hashes the data in one go, as a reference for the helper that reads from a file. The result
    // is lower-case hex, and the comparison is sensitive to that.
    static QString md5(const QByteArray& data)
    {
        return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
    }
    // Creates the parent folders first, because QFile does not. The file is closed when the
    // function returns, so its content is flushed before tested code reads it. An empty return
    // value means the file could not be opened.
    QString writeFile(const QString& relative, const QByteArray& data)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(data);
        return path;
    }
    QString makeFolder(const QString& relative)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(path);
        return path;
    }
    // The marker text keeps a file that cannot be opened apart from one that is empty.
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // When this check fails, Qt Test runs none of the tests, so nothing is written to a bad
        // location.
        QVERIFY(m_dir.isValid());
    }

    // A prefix of -1 asks for the whole file. prefixCovers is the number of leading bytes the
    // returned checksum must stand for, and withOut says whether the optional output string is
    // passed.
    void checksum_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("prefix");
        QTest::addColumn<bool>("withOut");
        QTest::addColumn<int>("prefixCovers");

        QTest::newRow("empty, whole") << 0 << qint64(-1) << false << 0;
        QTest::newRow("empty, prefix 0, out") << 0 << qint64(0) << true << 0;
        QTest::newRow("block, whole") << 16384 << qint64(-1) << false << 16384;
        // Prefix 0 is not the same as -1: the result is the MD5 of no bytes at all, although the
        // file has 20000.
        QTest::newRow("prefix 0 stops at once") << 20000 << qint64(0) << false << 0;
        QTest::newRow("prefix 0 with out") << 20000 << qint64(0) << true << 0;
        QTest::newRow("prefix one block, 20000 bytes") << 20000 << qint64(16384) << false << 16384;
        QTest::newRow("prefix one block, out") << 20000 << qint64(16384) << true << 16384;
        // The prefix ends 3616 bytes after the first 16384, so the result must cut at exactly
        // 20000 and not at a multiple of 16384.
        QTest::newRow("prefix mid-block, out") << 50000 << qint64(20000) << true << 20000;
        // A prefix longer than the file covers what there is, here 20000 bytes, and is no error.
        QTest::newRow("prefix past the end, out") << 20000 << qint64(100000) << true << 20000;
        QTest::newRow("small file, block prefix") << 10000 << qint64(16384) << false << 10000;
    }
    void checksum()
    {
        QFETCH(int, size);
        QFETCH(qint64, prefix);
        QFETCH(bool, withOut);
        QFETCH(int, prefixCovers);
        const QByteArray data = pattern(size);
        const QString path = writeFile(QStringLiteral("sums/%1.bin").arg(QTest::currentDataTag()), data);
        QVERIFY(!path.isEmpty());

        // A known start value shows whether the helper wrote to the string.
        QString out = QStringLiteral("untouched");
        const QString result = Utility::calculateNewChecksum(path, prefix, withOut ? &out : nullptr);
        QCOMPARE(result, md5(data.left(prefixCovers)));
        // The output string receives the checksum of the whole file whatever the prefix is. For
        // 50000 bytes and prefix 20000 the result covers 20000 bytes and out covers 50000, so
        // reading must go on after the prefix is complete.
        QCOMPARE(out, withOut ? md5(data) : QStringLiteral("untouched"));
    }

    void checksumKnownValues()
    {
        // Fixed digests check the helper without relying on the md5 function above. Left at their
        // defaults, the last two arguments must mean the whole file and no output string.
        QCOMPARE(Utility::calculateNewChecksum(writeFile(QStringLiteral("known/empty"), QByteArray())),
            QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(Utility::calculateNewChecksum(writeFile(QStringLiteral("known/abc"), "abc")),
            QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    }

    // A missing path gives an empty result and leaves the output string as it was, so a caller
    // must look at the result before using the other value.
    void checksumMissingPathLeavesOutAlone()
    {
        QString out = QStringLiteral("previous");
        QCOMPARE(Utility::calculateNewChecksum(m_dir.filePath(QStringLiteral("nothing-here")), 16384, &out), QString());
        QCOMPARE(out, QStringLiteral("previous"));
    }

    void checksumOfFolderIsItsCreationTime()
    {
        const QString folder = makeFolder(QStringLiteral("timed"));
        QString out = QStringLiteral("previous");
        const QString text = Utility::calculateNewChecksum(folder, -1, &out);
        // Checks the shape first, so a failure prints the text. A colon, not a dot, comes before
        // the three millisecond digits.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}$"))
                     .match(text)
                     .hasMatch(),
            qPrintable(text));
        // A folder has no content checksum, so the output string is not written.
        QCOMPARE(out, QStringLiteral("previous"));
        const QFileInfo info(folder);
        // Some file systems record no birth time. The modification time then stands in, and the
        // expected value follows the same choice as the helper.
        const QDateTime expected = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
        QCOMPARE(text, expected.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz")));
        // Adding a file must not change what identifies the folder where a birth time exists.
        if (info.birthTime().isValid()) {
            // A new entry updates the folder's modification time, so this holds only when the text
            // comes from the birth time.
            writeFile(QStringLiteral("timed/new.txt"), "x");
            QCOMPARE(Utility::calculateNewChecksum(folder), text);
        }
    }

    // An empty expected value means that the remote path is refused. Otherwise the result is
    // folder and remote joined by exactly one slash, also when the folder already ends in one.
    void safeLocalPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain name") << "/sync/A"
                                    << "file.txt"
                                    << "/sync/A/file.txt";
        QTest::newRow("nested, trailing slash on folder") << "/sync/A/"
                                                          << "sub/file.txt"
                                                          << "/sync/A/sub/file.txt";
        // Just the names of one and two dots have a special meaning in a path; three dots are an
        // ordinary name.
        QTest::newRow("three dots is a name") << "/sync/A"
                                              << "..."
                                              << "/sync/A/...";
        QTest::newRow("backslash is a name character") << "/sync/A"
                                                       << "a\\b"
                                                       << "/sync/A/a\\b";
        QTest::newRow("root folder") << "/"
                                     << "a"
                                     << "/a";
        QTest::newRow("empty") << "/sync/A"
                               << ""
                               << "";
        QTest::newRow("dot") << "/sync/A"
                             << "."
                             << "";
        QTest::newRow("dot dot") << "/sync/A"
                                 << ".."
                                 << "";
        // Joined as it stands, this would resolve to /sync/B/x, beside the sync folder instead of
        // inside it.
        QTest::newRow("climbs out") << "/sync/A"
                                    << "sub/../../B/x"
                                    << "";
        QTest::newRow("absolute") << "/sync/A"
                                  << "/etc/passwd"
                                  << "";
        QTest::newRow("empty element") << "/sync/A"
                                       << "a//b"
                                       << "";
        QTest::newRow("trailing slash") << "/sync/A"
                                        << "a/"
                                        << "";
        // The NUL is added as a QChar because plain literal text would end at it when converted to
        // a QString.
        QTest::newRow("nul") << "/sync/A" << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "";
        QTest::newRow("no folder") << ""
                                   << "a"
                                   << "";
    }
    void safeLocalPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, remote);
        QFETCH(QString, expected);
        QCOMPARE(Utility::safeLocalPath(folder, remote), expected);
        QCOMPARE(Utility::isSafeLocalPath(folder, remote), !expected.isEmpty());
        // isSafeRemoteName judges one name without a folder, so it is compared only for paths
        // without a slash. The row with no folder is the exception: the name a is fine by itself
        // although no path can be built, hence the test for an empty folder.
        if (!remote.contains(QLatin1Char('/')))
            QCOMPARE(Utility::isSafeRemoteName(remote), !expected.isEmpty() || folder.isEmpty());
    }

    void changeFileName()
    {
        const QString base = makeFolder(QStringLiteral("rename/base"));
        writeFile(QStringLiteral("rename/base/sub/a.txt"), "a");
        writeFile(QStringLiteral("rename/base/sub/taken.txt"), "t");

        // Qt Test fails the test if an announced message does not arrive, so these lines check the
        // log too. The old name is logged without its folder: a.txt, not sub/a.txt.
        QTest::ignoreMessage(QtDebugMsg, "changeFileName, oldname: a.txt - newName: b.txt");
        QTest::ignoreMessage(QtDebugMsg, "changeFileName: true");
        QVERIFY(Utility::changeFileName(base, QStringLiteral("sub/a.txt"), QStringLiteral("b.txt")));
        QCOMPARE(readAll(base + QStringLiteral("/sub/b.txt")), QByteArray("a"));
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("/sub/a.txt")));

        // A leading slash on the relative path is accepted. The file goes from b.txt to c.txt and
        // back, because the next steps expect b.txt.
        QVERIFY(Utility::changeFileName(base, QStringLiteral("/sub/b.txt"), QStringLiteral("c.txt")));
        QVERIFY(Utility::changeFileName(base, QStringLiteral("sub/c.txt"), QStringLiteral("b.txt")));

        // An existing target is not replaced.
        QVERIFY(!Utility::changeFileName(base, QStringLiteral("sub/b.txt"), QStringLiteral("taken.txt")));
        QCOMPARE(readAll(base + QStringLiteral("/sub/taken.txt")), QByteArray("t"));
        QVERIFY(!Utility::changeFileName(base, QStringLiteral("gone/x.txt"), QStringLiteral("y.txt")));

        // The empty relative path renames the base folder itself.
        QVERIFY(Utility::changeFileName(base, QString(), QStringLiteral("renamed")));
        // The rename happened one level up, in the parent of base. From here on base names a
        // folder that no longer exists, so this step has to stay last.
        QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("rename/renamed/sub/b.txt"))).isFile());
    }

    // The new name must be a single plain name, and the relative path must stay below the base
    // folder. Rows break one of the two rules, and each must be refused without a change on disk.
    void changeFileNameRefusesNamesThatLeaveTheFolder_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("newName");
        QTest::newRow("slash in new name") << "f.txt"
                                           << "../../escaped.txt";
        QTest::newRow("new name into sub-folder") << "f.txt"
                                                  << "sub/f.txt";
        QTest::newRow("empty new name") << "f.txt"
                                        << "";
        QTest::newRow("dot dot new name") << "f.txt"
                                          << "..";
        QTest::newRow("dot new name") << "f.txt"
                                      << ".";
        QTest::newRow("nul in new name") << "f.txt" << QStringLiteral("g") + QChar(0) + QStringLiteral(".txt");
        QTest::newRow("relative path climbs out") << "../outside.txt"
                                                  << "moved.txt";
    }
    void changeFileNameRefusesNamesThatLeaveTheFolder()
    {
        QFETCH(QString, relative);
        QFETCH(QString, newName);
        // The base folder lies two levels below the row's root, so that ../../escaped.txt would
        // land in root, where the test can look for it, and not among the files of another row.
        const QString root = makeFolder(QStringLiteral("refuse/%1").arg(QTest::currentDataTag()));
        const QString base = makeFolder(QStringLiteral("refuse/%1/a/b").arg(QTest::currentDataTag()));
        makeFolder(QStringLiteral("refuse/%1/a/b/sub").arg(QTest::currentDataTag()));
        writeFile(QStringLiteral("refuse/%1/a/b/f.txt").arg(QTest::currentDataTag()), "f");
        writeFile(QStringLiteral("refuse/%1/a/outside.txt").arg(QTest::currentDataTag()), "o");

        QVERIFY(!Utility::changeFileName(base, relative, newName));
        QCOMPARE(readAll(base + QStringLiteral("/f.txt")), QByteArray("f"));
        QCOMPARE(readAll(root + QStringLiteral("/a/outside.txt")), QByteArray("o"));
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/escaped.txt")));
        // Stays empty unless the row with sub/f.txt as new name moved the file here.
        QCOMPARE(QDir(base + QStringLiteral("/sub")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0);
        // The two entries are f.txt and sub. A third one would be a stray result, such as
        // moved.txt or a name cut off at the NUL; hidden entries are counted as well.
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
    }

    void setFileLocalTime()
    {
        const QString path = writeFile(QStringLiteral("times/f.txt"), "x");
        // Whole seconds survive file systems with coarse time stamps. The other time passed is a
        // day earlier, so exchanging the two arguments would be noticed.
        const QDateTime modified(QDate(2015, 3, 1), QTime(12, 0, 5));
        QCOMPARE(Utility::setFileLocalTime(path, modified.addDays(-1), modified), 0);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        QCOMPARE(Utility::setFileLocalTime(m_dir.filePath(QStringLiteral("times/none")), modified, modified), -1);
    }

    // The id must equal the whole first line without its line ending: 1234 does not match 12345.
    // An empty id finds nothing, even where the first line is empty too.
    void markerWrittenAndFound_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("found");
        QTest::newRow("line feed") << QByteArray("12345\n") << "12345"
                                   << "Holiday";
        QTest::newRow("carriage return and line feed") << QByteArray("12345\r\n") << "12345"
                                                       << "Holiday";
        QTest::newRow("only the first line counts") << QByteArray("12345\nother\n") << "12345"
                                                    << "Holiday";
        QTest::newRow("other id") << QByteArray("12345\n") << "1234"
                                  << "";
        QTest::newRow("case matters") << QByteArray("abc\n") << "ABC"
                                      << "";
        QTest::newRow("empty marker never matches") << QByteArray("\n") << ""
                                                    << "";
    }
    void markerWrittenAndFound()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, id);
        QFETCH(QString, found);
        const QString parent = makeFolder(QStringLiteral("markers/%1").arg(QTest::currentDataTag()));
        makeFolder(QStringLiteral("markers/%1/Holiday").arg(QTest::currentDataTag()));
        // The part after .vlfid_ is the name passed as the last argument, while the result is the
        // name of the folder holding the marker. Photos and Holiday differ here, so the two cannot
        // be mixed up.
        QFile marker(parent + QStringLiteral("/Holiday/.vlfid_Photos"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write(content);
        marker.close();
        QCOMPARE(Utility::findLocalFolderWithId(parent, id, QStringLiteral("Photos")), found);
        QCOMPARE(Utility::findLocalFolderWithId(parent + QLatin1Char('/'), id, QStringLiteral("Photos")), found);
        // The same id under another marker name is not a match.
        QCOMPARE(Utility::findLocalFolderWithId(parent, id, QStringLiteral("Music")), QString());
    }

    void markerFileFormat()
    {
        const QString folder = makeFolder(QStringLiteral("format/Photos"));
        QVERIFY(Utility::createLocalFolderIdFile(folder, QStringLiteral("12345"), QStringLiteral("Photos")));
        QCOMPARE(readAll(folder + QStringLiteral("/.vlfid_Photos")), QByteArray("12345\n"));
        // Writing again replaces the content.
        QVERIFY(Utility::createLocalFolderIdFile(folder, QStringLiteral("9"), QStringLiteral("Photos")));
        QCOMPARE(readAll(folder + QStringLiteral("/.vlfid_Photos")), QByteArray("9\n"));
        const QString missing = m_dir.filePath(QStringLiteral("format/missing"));
        QTest::ignoreMessage(QtDebugMsg,
            qPrintable(QStringLiteral("Could not create file %s ") + missing + QStringLiteral("/.vlfid_Photos")));
        // The folder must exist beforehand: the helper returns false and does not create it.
        QVERIFY(!Utility::createLocalFolderIdFile(missing, QStringLiteral("1"), QStringLiteral("Photos")));
    }

    void markerSearchOrderAndSkips()
    {
        const QString parent = makeFolder(QStringLiteral("order"));
        // The creation order starts with beta, so finding alpha later cannot come from the order
        // of creation.
        for (const char* name : { "beta", "alpha", "Beta2", ".hidden", "target" }) {
            makeFolder(QStringLiteral("order/%1").arg(QLatin1String(name)));
        }
        QVERIFY(Utility::createLocalFolderIdFile(parent + "/beta", "77", "S"));
        QVERIFY(Utility::createLocalFolderIdFile(parent + "/Beta2", "77", "S"));
        QVERIFY(Utility::createLocalFolderIdFile(parent + "/alpha", "77", "S"));
        // Case-insensitive order puts alpha first; a case-sensitive one would pick Beta2.
        QCOMPARE(Utility::findLocalFolderWithId(parent, "77", "S"), QStringLiteral("alpha"));

        // The marker is valid and its id is unique, so the empty result shows that hidden folders
        // are passed over.
        QVERIFY(Utility::createLocalFolderIdFile(parent + "/.hidden", "88", "S"));
        QCOMPARE(Utility::findLocalFolderWithId(parent, "88", "S"), QString());

        QVERIFY(Utility::createLocalFolderIdFile(parent + "/target", "99", "S"));
        // The link gets a parent of its own; under order the real target folder would be found and
        // hide that links are skipped.
        const QString other = makeFolder(QStringLiteral("linkparent"));
        QVERIFY(QFile::link(parent + "/target", other + "/link"));
        QCOMPARE(Utility::findLocalFolderWithId(other, "99", "S"), QString());

        // One level only.
        makeFolder(QStringLiteral("order/target/deeper"));
        QVERIFY(Utility::createLocalFolderIdFile(parent + "/target/deeper", "55", "S"));
        QCOMPARE(Utility::findLocalFolderWithId(parent, "55", "S"), QString());
        QCOMPARE(Utility::findLocalFolderWithId(parent + "/target", "55", "S"), QStringLiteral("deeper"));
        // A parent that does not exist gives an empty result, the same as no match.
        QCOMPARE(Utility::findLocalFolderWithId(parent + "/none", "55", "S"), QString());
    }

    void removeMarkers()
    {
        const QString top = makeFolder(QStringLiteral("remove/top"));
        makeFolder(QStringLiteral("remove/top/a/b"));
        makeFolder(QStringLiteral("remove/top/.hidden"));
        // Two marker names in four folders let the checks below tell apart how deep the removal
        // goes and which name it touches.
        for (const QString& folder : { top, top + "/a", top + "/a/b", top + "/.hidden" }) {
            QVERIFY(Utility::createLocalFolderIdFile(folder, "1", "S"));
            QVERIFY(Utility::createLocalFolderIdFile(folder, "1", "Other"));
        }
        // With false, the marker goes from the given folder alone and subfolders keep theirs.
        Utility::removeLocalFolderIds(top, "S", false);
        QVERIFY(!QFileInfo::exists(top + "/.vlfid_S"));
        QVERIFY(QFileInfo::exists(top + "/a/.vlfid_S"));

        // The marker in top is already gone by now, so the walk must go on into subfolders even
        // where a folder has nothing to remove. Hidden folders are not entered, and markers with
        // another name stay.
        Utility::removeLocalFolderIds(top, "S", true);
        QVERIFY(!QFileInfo::exists(top + "/a/.vlfid_S"));
        QVERIFY(!QFileInfo::exists(top + "/a/b/.vlfid_S"));
        QVERIFY(QFileInfo::exists(top + "/.hidden/.vlfid_S"));
        QVERIFY(QFileInfo::exists(top + "/a/b/.vlfid_Other"));
        Utility::removeLocalFolderIds(top + "/missing", "S", true);
    }

    // A sync folder name is free text; a separator in it must not move the marker out of its folder.
    void markerNameCannotLeaveTheFolder()
    {
        const QString root = makeFolder(QStringLiteral("escape"));
        const QString folder = makeFolder(QStringLiteral("escape/inner/folder"));
        // Without this folder, an unchanged name would fail on a missing path element and prove
        // nothing. With it, .vlfid_x/../../outside would resolve to escape/inner/outside, the path
        // checked below.
        makeFolder(QStringLiteral("escape/inner/folder/.vlfid_x"));
        const QString name = QStringLiteral("x/../../outside");
        // Slash and backslash both become an underscore, while dots stay, since they are harmless
        // without a separator beside them.
        QCOMPARE(Utility::folderIdFileName(name), QStringLiteral(".vlfid_x_.._.._outside"));
        QCOMPARE(Utility::folderIdFileName(QStringLiteral("a\\b")), QStringLiteral(".vlfid_a_b"));

        QVERIFY(Utility::createLocalFolderIdFile(folder, "42", name));
        QVERIFY(!QFileInfo::exists(root + "/inner/outside"));
        QCOMPARE(readAll(folder + "/.vlfid_x_.._.._outside"), QByteArray("42\n"));
        // Creating, finding and removing must turn the name into a file name in the same way;
        // otherwise a marker could be written but not found again.
        QCOMPARE(Utility::findLocalFolderWithId(root + "/inner", "42", name), QStringLiteral("folder"));
        Utility::removeLocalFolderIds(folder, name, false);
        QVERIFY(!QFileInfo::exists(folder + "/.vlfid_x_.._.._outside"));
    }

    void stubs()
    {
        QCOMPARE(Utility::executeShellCommand(QStringLiteral("touch /tmp/x")), QString());
        QCOMPARE(Utility::setFileLocalTimeWindows(QStringLiteral("/nonexistent"), QDateTime(), QDateTime()), 0);
    }
};

QTEST_GUILESS_MAIN(TestUtilityFiles)
#include "tst_utilityfiles.moc"
