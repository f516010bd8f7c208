/*
 * Checks the order and bounds of document pages and the text form of listing times. Each page case
 * builds a fresh in-memory model with three documents whose insertion, publication and title
 * orders all differ, so a mix-up of two orders shows. The same page is then read through the
 * visitor twice and through the copying call once. The time cases need no model and compare text
 * with text.
 */
#include "devservice/devmodel.h"
#include "devservice/devxml.h"

#include <QtTest>

// A folder's documents page by page, in publication or title order, either way round: a folder listed whole is
// ordered afresh, one listed in pages keeps its order between the pages; both must give the same pages.
class TestDevModelPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void pages_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<bool>("byTitle");
        QTest::addColumn<QStringList>("expected");
        // Published: b.txt third, c.txt first, a.txt second.
        QTest::newRow("whole, oldest first") << 0 << 10 << true << false << QStringList { "c.txt", "a.txt", "b.txt" };
        QTest::newRow("whole, newest first") << 0 << 10 << false << false << QStringList { "b.txt", "a.txt", "c.txt" };
        // A count equal to the folder's size is the border between a whole listing and a page.
        QTest::newRow("exactly whole, newest first")
            << 0 << 3 << false << false << QStringList { "b.txt", "a.txt", "c.txt" };
        QTest::newRow("a page inside, oldest first") << 1 << 1 << true << false << QStringList { "a.txt" };
        QTest::newRow("a page inside, newest first") << 1 << 2 << false << false << QStringList { "a.txt", "c.txt" };
        // The range covers positions -1 and 0. Only position 0 exists, so one name comes back
        // instead of two.
        QTest::newRow("a page from before the start") << -1 << 2 << true << false << QStringList { "c.txt" };
        // Offset 3 is the first position after three documents. The page is empty, yet the total
        // is still expected to be 3.
        QTest::newRow("past the end") << 3 << 5 << true << false << QStringList {};
        QTest::newRow("whole, by title") << 0 << 10 << true << true << QStringList { "a.txt", "b.txt", "c.txt" };
        // Backwards the titles run c, b, a. Offset 1 skips c.txt, and the count of 5 is cut to the
        // two that remain.
        QTest::newRow("a page by title, backwards") << 1 << 5 << false << true << QStringList { "b.txt", "a.txt" };
    }

    void pages()
    {
        QFETCH(int, offset);
        QFETCH(int, count);
        QFETCH(bool, ascending);
        QFETCH(bool, byTitle);
        QFETCH(QStringList, expected);
        DevModel model;
        const QString userId = model.ensureAccount(QStringLiteral("pages"), QStringLiteral("ha1"));
        const QString root = model.drive(userId, QStringLiteral("quilm"))->rootFolderId;
        const QString folder = model.createFolder(root, QStringLiteral("here"));
        const QDateTime start(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
        for (const auto& [name, minutes] :
            { std::make_pair("b.txt", 3), std::make_pair("c.txt", 1), std::make_pair("a.txt", 2) }) {
            // The minutes give the publication order: c.txt at 12:01, a.txt at 12:02, b.txt at
            // 12:03, while the documents are added as b, c, a.
            const QDateTime at = start.addSecs(60 * minutes);
            QVERIFY(!model.addDocument(folder, QString::fromLatin1(name), "x", at, at).isEmpty());
        }
        // Listed twice: the second time from whatever the first kept.
        for (int round = 0; round < 2; ++round) {
            // Starts at a value no listing can give, so a call that leaves the total unset fails
            // the comparison.
            int total = -1;
            QStringList names;
            model.visitDocumentPage(folder, QString(), byTitle, ascending, offset, count, &total,
                [&](const DevModel::Document& d) { names << d.name; });
            QCOMPARE(total, 3);
            QCOMPARE(names, expected);
        }
        int total = -1;
        QStringList copied;
        for (const DevModel::Document& d :
            model.documentPage(folder, QString(), byTitle, ascending, offset, count, &total))
            copied << d.name;
        QCOMPARE(copied, expected);
    }

    // The times of a listing are written digit by digit; what the format parser and the pattern wrote before is
    // the reference.
    void times_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("sent"); // a client time as an upload sent it
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("expectedSent");
        const QDateTime utc(QDate(2024, 5, 1), QTime(7, 8, 9), Qt::UTC);
        QTest::newRow("plain") << utc << "2023-12-24 18:30:05"
                               << "2024-05-01T07:08:09Z"
                               << "2023-12-24T18:30:05Z";
        // 5400 seconds shift the clock to 08:38:09 at +01:30, the same instant as 07:08:09 UTC,
        // which is what must be written. The line end after the client time is dropped.
        QTest::newRow("a local time, a line end after the client time")
            << utc.toOffsetFromUtc(5400) << "2023-12-24 18:30:05\n"
            << "2024-05-01T07:08:09Z"
            << "2023-12-24T18:30:05Z";
        // The expected text comes from Qt's own pattern, which pads the year to four digits. A
        // client time already in the reply form passes through unchanged.
        QTest::newRow("a year of three digits, a client time in the reply form")
            << QDateTime(QDate(999, 1, 2), QTime(3, 4, 5), Qt::UTC) << "2023-12-24T18:30:05Z"
            << QDateTime(QDate(999, 1, 2), QTime(3, 4, 5), Qt::UTC).toString("yyyy-MM-ddTHH:mm:ssZ")
            << "2023-12-24T18:30:05Z";
        // An invalid time is written as empty text. The year here uses digits outside ASCII, which
        // a general digit test would accept; the text must come back as it was.
        QTest::newRow("no time, other digits") << QDateTime() << QString::fromUtf8("٢٠٢٣-12-24 18:30:05") << ""
                                               << QString::fromUtf8("٢٠٢٣-12-24 18:30:05");
        // With a one-digit hour the later fields are no longer at their fixed positions, so the
        // text is returned unconverted.
        QTest::newRow("a field too short") << utc << "2023-12-24 8:30:05"
                                           << "2024-05-01T07:08:09Z"
                                           << "2023-12-24 8:30:05";
    }

    void times()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, sent);
        // QTEST fetches the named column itself, so the expected values need no QFETCH.
        QTEST(DevXml::time(time), "expected");
        QTEST(DevXml::clientTime(sent), "expectedSent");
    }
};

QTEST_GUILESS_MAIN(TestDevModelPages)
#include "tst_devmodelpages.moc"
