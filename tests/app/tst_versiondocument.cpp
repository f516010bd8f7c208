/*
 * Feeds small XML documents to VersionDocument::newerOffer, with 1.11.9 as the running version,
 * and compares both the answer and the filled VersionOffer. The rows of offers_data carry the
 * document and the expected result, and where no offer is made the address and description must be
 * empty. A separate case covers the digest, the version text and a running version that cannot be
 * compared.
 */
#include "app/versiondocument.h"

#include <QtTest>

// Which published version is offered to a client running 1.11.9, and what the offer carries.
class TestVersionDocument : public QObject {
    Q_OBJECT

private slots:
    void offers_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("address");
        // Can be empty even when an offer is made: in the row with three revisions and two notes,
        // the third revision has no third description to go with it.
        QTest::addColumn<QString>("note");

        // Builds a complete document in which only the version differs, so the version alone
        // decides these rows.
        auto one = [](const char* version) {
            return QByteArray("<versions><revision version=\"") + version
                + "\">https://dl.example.invalid/s.dmg</revision><description>Fixes</description></versions>";
        };
        // Numbers, not text: "10" is above "9".
        QTest::newRow("1.11.10") << one("1.11.10") << true << "https://dl.example.invalid/s.dmg"
                                 << "Fixes";
        QTest::newRow("2.0.0") << one("2.0.0") << true << "https://dl.example.invalid/s.dmg"
                               << "Fixes";
        QTest::newRow("1.11.9 same") << one("1.11.9") << false << ""
                                     << "";
        // The parts are compared from the left: 10 is below 11, so the 20 in last place no longer
        // matters.
        QTest::newRow("1.10.20 older") << one("1.10.20") << false << ""
                                       << "";
        // Read as numbers 1.12 would be above 1.11.9, but a version must have exactly three parts.
        // The next row shows the same for four.
        QTest::newRow("two parts") << one("1.12") << false << ""
                                   << "";
        QTest::newRow("four parts") << one("1.12.0.1") << false << ""
                                    << "";
        QTest::newRow("no version") << QByteArray("<v><revision>x</revision></v>") << false << ""
                                    << "";
        QTest::newRow("no revision") << QByteArray("<v><description>d</description></v>") << false << ""
                                     << "";
        // A document that breaks off gives no offer and no partly filled values.
        QTest::newRow("not xml") << QByteArray("<v><revision") << false << ""
                                 << "";
        // Only the last revision counts, wherever it lies; descriptions are matched by position.
        QTest::newRow("last of three, two notes")
            << QByteArray("<v><revision version=\"9.0.0\">old</revision><description>a</description>"
                          "<revision version=\"1.0.0\">mid</revision><description>b</description>"
                          "<more><revision version=\"1.12.0\">new</revision></more></v>")
            << true << "new"
            << "";
        // There is no search for the highest version: 9.0.0 would be newer, but the last entry,
        // 1.0.0, decides.
        QTest::newRow("last older than an earlier newer one")
            << QByteArray("<v><revision version=\"9.0.0\">a</revision><revision version=\"1.0.0\">b</revision></v>")
            << false << ""
            << "";
    }

    void offers()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, offered);
        QFETCH(QString, address);
        QFETCH(QString, note);
        // A fresh object for each row, so no text from an earlier offer can hide a missing or
        // wrong one.
        VersionOffer offer;
        QCOMPARE(VersionDocument::newerOffer(document, QStringLiteral("1.11.9"), &offer), offered);
        QCOMPARE(offer.installerAddress, address);
        QCOMPARE(offer.description, note);
    }

    void digestIsPassedOn()
    {
        VersionOffer offer;
        QVERIFY(VersionDocument::newerOffer(
            "<v><revision version=\"1.12.0\" sha256=\"ab12\">u</revision></v>", QStringLiteral("1.11.9"), &offer));
        // The digest arrives just as the attribute gives it.
        QCOMPARE(offer.sha256, QStringLiteral("ab12"));
        QCOMPARE(offer.version, QStringLiteral("1.12.0"));
        // A running version that is not three numbers never sees an offer.
        QVERIFY(!VersionDocument::isNewer(QStringLiteral("2.0.0"), QStringLiteral("1.11")));
    }
};

QTEST_GUILESS_MAIN(TestVersionDocument)
#include "tst_versiondocument.moc"
