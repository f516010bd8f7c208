/*
 * Builds small directory trees in a temporary folder and compares two answers about each: the
 * quick markerNames() and the full problem(), where an empty problem means the root is trusted.
 * The first test lays out one tree per data row and asks once. The second asks twice about a good
 * marker, changes the disk or the id, and asks again, so that a stale answer kept from the earlier
 * calls would show.
 */
#include "core/localrootcheck.h"
#include "core/utility.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

// The quick marker check asked before every folder of a walk must never trust a directory that the full check
// would refuse.
class TestLocalRootCheck : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // The layout says what to put on the disk, the content is the raw marker bytes, and trusted is
    // the quick check's expected answer; the full check's answer is derived from it in the test.
    void markerNames_data()
    {
        QTest::addColumn<QString>("layout"); // "marker", "no marker", "marker folder", "no root", "root file"
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("rootId");
        QTest::addColumn<bool>("trusted");

        QTest::newRow("the id and a line break") << "marker" << QByteArray("100\n") << "100" << true;
        QTest::newRow("the id alone") << "marker" << QByteArray("100") << "100" << true;
        QTest::newRow("blanks and a carriage return") << "marker" << QByteArray(" \t100 \r\n") << "100" << true;
        QTest::newRow("more lines after the id") << "marker" << QByteArray("100\n200\n") << "100" << true;
        QTest::newRow("a longer id") << "marker" << QByteArray("1000\n") << "100" << false;
        QTest::newRow("the id on the second line") << "marker" << QByteArray("\n100\n") << "100" << false;
        QTest::newRow("empty marker") << "marker" << QByteArray() << "100" << false;
        // The blank first line would equal the empty id if the two were merely compared, so an
        // empty id has to be refused outright.
        QTest::newRow("no id to name") << "marker" << QByteArray("\n") << "" << false;
        // The quick check then leaves it to the full one, which reads the whole line (and trusts it).
        QTest::newRow("the id past the first 4095 bytes")
            << "marker" << QByteArray(4095, ' ') + QByteArray("100") << "100" << false;
        // 4092 blanks and three digits make exactly 4095 bytes, while the row above reaches 4098
        // and its id starts after the limit.
        QTest::newRow("the id just within them")
            << "marker" << QByteArray(4092, ' ') + QByteArray("100") << "100" << true;
        QTest::newRow("a name beyond ASCII")
            << "marker" << QByteArray("id-\xc3\xa9\n") << QString::fromUtf8("id-é") << true;
        QTest::newRow("no marker") << "no marker" << QByteArray() << "100" << false;
        QTest::newRow("a folder in the marker's place") << "marker folder" << QByteArray() << "100" << false;
        QTest::newRow("no root") << "no root" << QByteArray() << "100" << false;
        QTest::newRow("a file in the root's place") << "root file" << QByteArray() << "100" << false;
    }

    void markerNames()
    {
        QFETCH(QString, layout);
        QFETCH(QByteArray, content);
        QFETCH(QString, rootId);
        QFETCH(bool, trusted);

        const QString name = QStringLiteral("Docs");
        const QString root = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        const QString marker = root + QLatin1Char('/') + Utility::folderIdFileName(name);
        if (layout == "root file") {
            QFile file(root);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (layout != "no root") {
            QVERIFY(QDir().mkpath(root));
        }
        if (layout == "marker") {
            // The QFile closes, and so flushes its bytes, at the end of this block, before either
            // check reads the marker.
            QFile file(marker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), qint64(content.size()));
        } else if (layout == "marker folder") {
            QVERIFY(QDir().mkpath(marker));
        }

        QCOMPARE(LocalRootCheck::markerNames(root, name, rootId), trusted);
        // A stored child that is not on the disk leaves the marker as the only proof.
        const bool fullTrust = LocalRootCheck::problem(root, name, rootId, { QStringLiteral("gone.txt") }).isEmpty();
        // The two answers differ only for content over 4095 bytes. The row with 4098 has trusted
        // false but expects full trust; the one with exactly 4095 is trusted by both.
        QCOMPARE(fullTrust, trusted || content.size() > 4095);
    }

    void keptMarkerChangesLater_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("trusted");

        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("marker removed") << "remove" << false;
        QTest::newRow("marker replaced by one of another id") << "replace" << false;
        QTest::newRow("marker rewritten in place") << "rewrite" << false;
        QTest::newRow("root replaced by an empty directory") << "empty root" << false;
        QTest::newRow("root removed") << "no root" << false;
        // A fresh directory with a fresh marker still names the id, so trust follows what is on
        // the disk now and not whether it is the same directory as before.
        QTest::newRow("root replaced by a copy with its marker") << "copied root" << true;
        QTest::newRow("another id asked for") << "other id" << false;
    }

    // A marker once read is kept; whatever happens to it or its directory afterwards is still seen at the next
    // folder of the walk.
    void keptMarkerChangesLater()
    {
        QFETCH(QString, change);
        QFETCH(bool, trusted);

        // The setting is static and outlives this function, which is why the last line sets 2000
        // for whatever runs next.
        LocalRootCheck::setSettleTime(0);
        const QString name = QStringLiteral("Docs");
        const QString root = m_dir.filePath(QStringLiteral("kept-") + QTest::currentDataTag()).replace(' ', '_');
        const QString marker = root + QLatin1Char('/') + Utility::folderIdFileName(name);
        const auto write = [](const QString& path, const QByteArray& content) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
        };
        QVERIFY(QDir().mkpath(root));
        QVERIFY(write(marker, "100\n"));
        QVERIFY(LocalRootCheck::markerNames(root, name, QStringLiteral("100")));
        QVERIFY(LocalRootCheck::markerNames(root, name, QStringLiteral("100")));

        QString rootId = QStringLiteral("100");
        if (change == "remove") {
            QVERIFY(QFile::remove(marker));
        } else if (change == "replace") {
            // Writing a second file and renaming it over the first swaps the file behind the name
            // instead of changing its bytes. The C rename() is used since QFile::rename() does not
            // overwrite an existing file.
            QVERIFY(write(marker + ".new", "200\n"));
            QVERIFY(
                ::rename(QFile::encodeName(marker + ".new").constData(), QFile::encodeName(marker).constData()) == 0);
        } else if (change == "rewrite") {
            // The file stays the same but grows from four bytes to five, and "1000" starts with
            // the old id, so a prefix comparison would still accept it.
            QVERIFY(write(marker, "1000\n"));
        } else if (change == "empty root" || change == "no root" || change == "copied root") {
            QVERIFY(QDir(root).removeRecursively());
            if (change != "no root")
                QVERIFY(QDir().mkpath(root));
            if (change == "copied root")
                QVERIFY(write(marker, "100\n"));
        } else if (change == "other id") {
            // The disk stays as it was; only the question changes, so a kept marker must be
            // compared with the id asked for.
            rootId = QStringLiteral("101");
        }
        QCOMPARE(LocalRootCheck::markerNames(root, name, rootId), trusted);
        QCOMPARE(LocalRootCheck::problem(root, name, rootId, { QStringLiteral("gone.txt") }).isEmpty(), trusted);
        LocalRootCheck::setSettleTime(2000);
    }
};

QTEST_GUILESS_MAIN(TestLocalRootCheck)
#include "tst_localrootcheck.moc"
