/*
 * Compares DateText's readers with QDateTime::fromString on one table of good and bad texts, in
 * the service form with T and Z and in the local form derived from it. Texts that split exactly
 * are also stored as a clock number and turned back into times. The zone must be set before the
 * first conversion, as the expected results depend on Berlin's clock changes.
 */
#include "core/datetext.h"

#include <QtTest>

#include <ctime>

// The fixed date forms read digit by digit must give what the format parser gives, also in a zone with summer
// time, where one local hour a year does not exist.
class TestDateText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set from the start, so that no local-time conversion has to check the zone file again.
        QVERIFY(qEnvironmentVariableIsSet("TZ"));
        // Berlin skips 02:00 to 03:00 on 2021-03-28 and repeats 02:00 to 03:00 on 2021-10-31,
        // which two rows below rely on.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void sameAsTheFormatParser_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("winter") << "2015-03-01T10:00:00Z" << true;
        QTest::newRow("summer") << "2021-07-14T23:59:59Z" << true;
        QTest::newRow("repeated autumn hour") << "2021-10-31T02:30:00Z" << true;
        // The Z is matched as a plain letter and the digits are taken as local time, so 02:30
        // falls in the hour Berlin skips.
        QTest::newRow("missing spring hour") << "2021-03-28T02:30:00Z" << false;
        QTest::newRow("leap day") << "2016-02-29T00:00:00Z" << true;
        QTest::newRow("no leap day") << "2015-02-29T00:00:00Z" << false;
        QTest::newRow("hour 24") << "2015-02-03T24:00:00Z" << false;
        QTest::newRow("minute 60") << "2015-02-03T10:60:00Z" << false;
        QTest::newRow("month 13") << "2015-13-03T10:00:00Z" << false;
        QTest::newRow("year 0") << "0000-01-01T00:00:00Z" << false;
        // A sign may fill one of the four year places, so refusing every non-digit would break
        // agreement with the format parser.
        QTest::newRow("signed year") << "+015-02-03T01:00:00Z" << true;
        QTest::newRow("short field") << "2015-2-03T01:00:00Z" << false;
        QTest::newRow("no zone letter") << "2015-02-03T01:00:00" << false;
        QTest::newRow("leading space") << " 2015-02-03T01:00:00Z" << false;
        QTest::newRow("empty") << "" << false;
        // Each of these digits takes two bytes in UTF-8, so the byte reader gets 24 bytes for 20
        // characters.
        QTest::newRow("other digits") << QString::fromUtf8("٢٠١٥-02-03T01:00:00Z") << false;
    }

    void sameAsTheFormatParser()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QString local = text;
        local.replace(QLatin1Char('T'), QLatin1Char(' '));
        local.remove(QLatin1Char('Z'));
        const QList<QPair<QDateTime, QDateTime>> pairs {
            { DateText::fromServiceText(text), QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")) },
            { DateText::fromLocalText(local), QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd hh:mm:ss")) },
        };
        // Only the service form is held to valid: for the row without a zone letter the local form
        // is complete.
        QCOMPARE(pairs.first().first.isValid(), valid);
        for (const auto& pair : pairs) {
            QCOMPARE(pair.first.isValid(), pair.second.isValid());
            QCOMPARE(pair.first, pair.second);
            // Equality compares moments in time, so the time spec needs its own check.
            QCOMPARE(pair.first.timeSpec(), pair.second.timeSpec());
            QCOMPARE(pair.first.toString(Qt::ISODate), pair.second.toString(Qt::ISODate));
        }

        // A text kept as its clock digits, from the text or from its UTF-8 bytes, gives the same times later.
        QDate date;
        QTime time;
        const bool exact = DateText::split(text, true, &date, &time);
        qint64 clock = -1;
        qint64 bytesClock = -1;
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(DateText::serviceClock(text, &clock), exact);
        QCOMPARE(DateText::serviceClock(utf8.constData(), utf8.size(), &bytesClock), exact);
        if (!exact)
            return;
        QCOMPARE(bytesClock, clock);
        const QDateTime later = DateText::localFromClock(clock);
        QCOMPARE(later.isValid(), pairs.first().first.isValid());
        QCOMPARE(later.toString(Qt::ISODate), pairs.first().first.toString(Qt::ISODate));
        QCOMPARE(later.timeSpec(), Qt::LocalTime);
        const QDateTime utc = DateText::utcFromClock(clock);
        QCOMPARE(utc, QDateTime(date, time, Qt::UTC));
        // The digits are read as UTC but the result is in local time: 10:00 on 2015-03-01 becomes
        // 11:00 in Berlin.
        QCOMPARE(utc.timeSpec(), Qt::LocalTime);
    }

    // The flag picks the form, and each form must refuse the other's text.
    void split()
    {
        QDate date;
        QTime time;
        QVERIFY(DateText::split(QStringLiteral("2015-03-01T10:20:30Z"), true, &date, &time));
        QCOMPARE(date, QDate(2015, 3, 1));
        QCOMPARE(time, QTime(10, 20, 30));
        QVERIFY(DateText::split(QStringLiteral("2015-03-01 10:20:30"), false, &date, &time));
        QVERIFY(!DateText::split(QStringLiteral("2015-03-01 10:20:30"), true, &date, &time));
        QVERIFY(!DateText::split(QStringLiteral("2015-03-01T10:20:30Z"), false, &date, &time));
    }
};

QTEST_GUILESS_MAIN(TestDateText)
#include "tst_datetext.moc"
