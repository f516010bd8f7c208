/*
 * Feeds small XML snippets to the five CloudFileInfo readers and checks the fields that come out,
 * including the defaults that stay when an element is absent. QtTest runs initTestCase first,
 * which fixes the time zone of the whole process; the date checks depend on it. Slots with a _data
 * partner run once per row, and the partner builds the XML together with the expected values. From
 * there the text goes through parse to one reader, whose result is compared field by field.
 */
#include "core/cloudfileinfo.h"

#include <QDomDocument>
#include <QtTest>

#include <ctime>
#include <memory>

namespace {
QDomElement parse(QDomDocument& doc, const QString& xml)
{
    // The false argument turns namespace processing off, so tag names keep their prefix, as in
    // atom:title, and the readers can compare them whole. The call stands outside Q_ASSERT because
    // a release build drops the asserted expression, and the document would then stay empty.
    const bool ok = doc.setContent(xml, false);
    Q_ASSERT(ok);
    Q_UNUSED(ok);
    return doc.documentElement();
}

// Wraps the children in an entry element that declares the atom and dc prefixes. The text is
// pasted in unescaped, so it must already be well-formed XML.
QString entry(const QString& children)
{
    return QStringLiteral("<atom:entry xmlns:atom=\"a\" xmlns:dc=\"d\">") + children + QStringLiteral("</atom:entry>");
}

// This and local() build the same clock digits on the same day under different time specs. In the
// test zone local(8) is 07:15 UTC, an hour before utc(8).
QDateTime utc(int hour, int minute = 15) { return QDateTime(QDate(2014, 3, 1), QTime(hour, minute), Qt::UTC); }
QDateTime local(int hour, int minute = 15) { return QDateTime(QDate(2014, 3, 1), QTime(hour, minute), Qt::LocalTime); }
}

class TestCloudFileInfo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Sends QStandardPaths locations to test directories, away from the user's real settings
        // and data.
        QStandardPaths::setTestModeEnabled(true);
        // A zone one hour east of UTC makes every missed or doubled conversion visible.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // Makes the C library read TZ again, so it has to follow qputenv.
        tzset();
        // If the zone did not take effect, local and UTC times would coincide and the date rows
        // could pass without proving anything. A failure here stops the remaining slots from
        // running.
        QVERIFY(local(8).toUTC() != utc(8));
    }

    void defaults()
    {
        CloudFileInfo info;
        QVERIFY(info.getId().isEmpty());
        QVERIFY(info.getName().isEmpty());
        QCOMPARE(info.getMime(), QStringLiteral("text/xml"));
        // Href and folder id start as the text "not set", while id and name start empty, so an
        // isEmpty() test does not detect an unset href or folder id.
        QCOMPARE(info.getHref(), QStringLiteral("not set"));
        QCOMPARE(info.getFolderId(), QStringLiteral("not set"));
        QCOMPARE(info.getStreamCount(), qint64(1));
        QCOMPARE(info.getSize(), qint64(0));
        QVERIFY(!info.getPublished().isValid() && !info.getUpdated().isValid());
        QVERIFY(!info.isFolder() && !info.isMoved() && !info.isFavorite() && !info.isFromMetadata());
        QVERIFY(!info.isReplacing() && !info.isEncrypt() && !info.isCompress() && !info.isRemoveFirst());
    }

    // Each row must list its values in the order of the columns and with their exact types. That
    // is why sizes and stream counts are written as qint64: a plain int would not match the
    // column.
    void entryFields_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("encrypt");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("folderId");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("href");
        QTest::addColumn<qint64>("streams");
        QTest::addColumn<QString>("md5");

        QTest::newRow("empty entry keeps defaults") << entry("") << "" << false << ""
                                                    << "not set" << qint64(0) << "text/xml"
                                                    << "not set" << qint64(1) << "";
        // The length needs more than 32 bits, so a narrower size field would show up here. The
        // unknown element "other" is skipped without disturbing the rest.
        QTest::newRow("all fields") << entry(
            "<atom:title>report.pdf</atom:title><dc:document>D1</dc:document><dc:folder>F1</dc:folder>"
            "<dc:nrStreams>3</dc:nrStreams><dc:md5>abc</dc:md5>"
            "<atom:link length=\"1234567890123\" type=\"application/pdf\" href=\"https://h/d\"/>"
            "<other>x</other>") << "report.pdf"
                                    << false << "D1"
                                    << "F1" << qint64(1234567890123) << "application/pdf"
                                    << "https://h/d" << qint64(3) << "abc";
        // A title ending in .cse sets the encrypt flag, and the name is stored without that
        // suffix.
        QTest::newRow("encrypted title") << entry("<atom:title>report.pdf.cse</atom:title>") << "report.pdf" << true
                                         << ""
                                         << "not set" << qint64(0) << "text/xml"
                                         << "not set" << qint64(1) << "";
        QTest::newRow("suffix is case-exact")
            << entry("<atom:title>notes.CSE</atom:title>") << "notes.CSE" << false << ""
            << "not set" << qint64(0) << "text/xml"
            << "not set" << qint64(1) << "";
        QTest::newRow("inner .cse is no suffix")
            << entry("<atom:title>a.cse.txt</atom:title>") << "a.cse.txt" << false << ""
            << "not set" << qint64(0) << "text/xml"
            << "not set" << qint64(1) << "";
        // Once the title ends in .cse, each occurrence goes, not just the last: a.cse.cse becomes
        // a, not a.cse.
        QTest::newRow("every .cse removed") << entry("<atom:title>a.cse.cse</atom:title>") << "a" << true << ""
                                            << "not set" << qint64(0) << "text/xml"
                                            << "not set" << qint64(1) << "";
        QTest::newRow("title without dot") << entry("<atom:title>cse</atom:title>") << "cse" << false << ""
                                           << "not set" << qint64(0) << "text/xml"
                                           << "not set" << qint64(1) << "";
        // The suffix may be the whole title; the name is then empty while the encrypt flag is
        // still set.
        QTest::newRow("title .cse alone") << entry("<atom:title>.cse</atom:title>") << "" << true << ""
                                          << "not set" << qint64(0) << "text/xml"
                                          << "not set" << qint64(1) << "";
        // Each link overwrites size, type and href, so 7, c/d and h2 replace the values of the
        // first link.
        QTest::newRow("last link wins") << entry(
            "<atom:link length=\"5\" type=\"a/b\" href=\"h1\"/><atom:link length=\"7\" type=\"c/d\" "
            "href=\"h2\"/>") << "" << false
                                        << ""
                                        << "not set" << qint64(7) << "c/d"
                                        << "h2" << qint64(1) << "";
        // A link that is present but bare still overwrites: type and href become empty instead of
        // keeping text/xml and "not set". An absent link leaves those defaults alone.
        QTest::newRow("link without attributes") << entry("<atom:link/>") << "" << false << ""
                                                 << "not set" << qint64(0) << ""
                                                 << "" << qint64(1) << "";
        // Text that does not parse as a number counts as 0. The stream count therefore drops from
        // its default 1 to 0, and "12kB" gives 0 rather than 12.
        QTest::newRow("numbers that are no numbers")
            << entry("<dc:nrStreams>many</dc:nrStreams><atom:link length=\"12kB\"/>") << "" << false << ""
            << "not set" << qint64(0) << ""
            << "" << qint64(0) << "";
        // A missing prefix or a different letter case makes an element unknown, so all three are
        // ignored and the defaults stay.
        QTest::newRow("names compare with prefix")
            << entry("<title>t</title><atom:Title>u</atom:Title><dc:Document>x</dc:Document>") << "" << false << ""
            << "not set" << qint64(0) << "text/xml"
            << "not set" << qint64(1) << "";
    }
    void entryFields()
    {
        QFETCH(QString, xml);
        QDomDocument doc;
        // The reader returns an object that the caller owns; unique_ptr frees it even when a
        // failed check leaves the slot early.
        std::unique_ptr<CloudFileInfo> info(CloudFileInfo::fromXML(parse(doc, xml)));
        // QTEST fetches the expected value from the column named by its second argument, so these
        // strings must match the addColumn names exactly.
        QTEST(info->getName(), "name");
        QTEST(info->isEncrypt(), "encrypt");
        QTEST(info->getId(), "id");
        QTEST(info->getFolderId(), "folderId");
        QTEST(info->getSize(), "size");
        QTEST(info->getMime(), "mime");
        QTEST(info->getHref(), "href");
        QTEST(info->getStreamCount(), "streams");
        QTEST(info->getRemoteChecksum(), "md5");
    }

    void dates_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QDateTime>("published");
        QTest::addColumn<QDateTime>("updated");
        // Every element carries its own hour, 8 to 11, so the resulting time tells which element
        // was used.
        const QString pub = "<atom:published>2014-03-01T08:15:00Z</atom:published>";
        const QString upd = "<atom:updated>2014-03-01T09:15:00Z</atom:updated>";
        const QString cc = "<dc:client_created>2014-03-01T10:15:00Z</dc:client_created>";
        const QString cmLocal = "<dc:client_modified>2014-03-01T11:15:00Z</dc:client_modified>";
        const QString cmZ = "<dc:client_modified timezone=\"Z\">2014-03-01T11:15:00Z</dc:client_modified>";
        const QString cmOffset = "<dc:client_modified timezone=\"+01:00\">2014-03-01T11:15:00Z</dc:client_modified>";

        // Atom dates are real UTC instants: 08:15Z is expected as 09:15 on the local clock.
        QTest::newRow("atom dates from UTC") << entry(pub + upd) << utc(8).toLocalTime() << utc(9).toLocalTime();
        // Client dates replace the atom ones, and their digits are taken as local time in spite of
        // the trailing Z: 10:15 stays 10:15 local, which is 09:15 UTC.
        QTest::newRow("client dates after atom") << entry(pub + upd + cc + cmLocal) << local(10) << local(11);
        // Same elements in reverse order with the same result, so a later atom date must not
        // overwrite a client date.
        QTest::newRow("client dates before atom") << entry(cc + cmLocal + pub + upd) << local(10) << local(11);
        // The attribute timezone="Z" switches client_modified to UTC, so 11:15 becomes 12:15
        // local. Published stays invalid because the entry has no element for it.
        QTest::newRow("client modified in UTC, after") << entry(upd + cmZ) << QDateTime() << utc(11).toLocalTime();
        QTest::newRow("client modified in UTC, before") << entry(cmZ + upd) << QDateTime() << utc(11).toLocalTime();
        QTest::newRow("other timezone taken as local") << entry(cmOffset + upd) << QDateTime() << local(11);
        // 02:30 does not exist on the local clock that day; as UTC it is an ordinary instant.
        const QDateTime gap = QDateTime(QDate(2014, 3, 30), QTime(2, 30), Qt::UTC).toLocalTime();
        // The local clock jumps at 01:00 UTC that day, so 02:30 UTC already falls in summer time
        // and gap reads 04:30. Going through local digits first would disturb this instant.
        QTest::newRow("atom dates in the local spring-forward hour")
            << entry("<atom:published>2014-03-30T02:30:00Z</atom:published>"
                     "<atom:updated>2014-03-30T02:30:00Z</atom:updated>")
            << gap << gap;
        // As local digits the hour does not exist: the format parser's reading holds.
        const QString gapText = "2014-03-30T02:30:00Z";
        // The expected value is computed with the same kind of parse instead of being written out,
        // because the result for a nonexistent local time is up to Qt. The quoted 'Z' is matched
        // as a plain letter and does not select UTC.
        const QDateTime gapLocal = QDateTime::fromString(gapText, "yyyy-MM-dd'T'HH:mm:ss'Z'");
        QTest::newRow("client dates in the local spring-forward hour") << entry("<dc:client_created>" + gapText
            + "</dc:client_created><dc:client_modified>" + gapText + "</dc:client_modified>")
                                                                       << gapLocal << gapLocal;
        QTest::newRow("client modified in UTC, spring-forward hour")
            << entry("<dc:client_modified timezone=\"Z\">2014-03-30T02:30:00Z</dc:client_modified>") << QDateTime()
            << gap;
        // A space in place of the T, or plain words, leaves the date invalid; the reader still
        // returns an object.
        QTest::newRow("unreadable dates") << entry("<atom:published>2014-03-01 08:15:00</atom:published>"
                                                   "<atom:updated>yesterday</atom:updated>")
                                          << QDateTime() << QDateTime();
    }
    void dates()
    {
        QFETCH(QString, xml);
        QFETCH(QDateTime, published);
        QFETCH(QDateTime, updated);
        QDomDocument doc;
        std::unique_ptr<CloudFileInfo> info(CloudFileInfo::fromXML(parse(doc, xml)));
        // Validity is compared first, so an unexpectedly missing or present date fails here; the
        // value checks below run only for valid expectations.
        QCOMPARE(info->getPublished().isValid(), published.isValid());
        QCOMPARE(info->getUpdated().isValid(), updated.isValid());
        if (published.isValid()) {
            QCOMPARE(info->getPublished(), published);
            // QDateTime equality compares instants, so a UTC value would pass the line above. The
            // time spec needs its own check.
            QCOMPARE(info->getPublished().timeSpec(), Qt::LocalTime);
        }
        if (updated.isValid()) {
            QCOMPARE(info->getUpdated(), updated);
            QCOMPARE(info->getUpdated().timeSpec(), Qt::LocalTime);
        }
    }

    // The rel attribute decides what a link supplies: alternate gives size and type, enclosure
    // gives only the href. Links with rel "self" or without rel change nothing, although they come
    // last here.
    void favoriteLinks()
    {
        QDomDocument doc;
        const QString xml = entry("<atom:title>f.txt</atom:title><dc:folder>F</dc:folder><dc:document>D</dc:document>"
                                  "<atom:link rel=\"alternate\" length=\"10\" type=\"text/plain\" href=\"alt\"/>"
                                  "<atom:link rel=\"enclosure\" length=\"99\" type=\"x/y\" href=\"enc\"/>"
                                  "<atom:link rel=\"self\" length=\"77\" type=\"z/z\" href=\"self\"/>"
                                  "<atom:link length=\"66\" href=\"norel\"/>");
        std::unique_ptr<CloudFileInfo> info(CloudFileInfo::fromFavoriteXML(parse(doc, xml)));
        QCOMPARE(info->getName(), QStringLiteral("f.txt"));
        QCOMPARE(info->getFolderId(), QStringLiteral("F"));
        QCOMPARE(info->getId(), QStringLiteral("D"));
        QCOMPARE(info->getSize(), qint64(10));
        QCOMPARE(info->getMime(), QStringLiteral("text/plain"));
        QCOMPARE(info->getHref(), QStringLiteral("enc"));
        // Reading a favorite entry this way does not set the favorite flag; fromFavoritePortsXML
        // does set it.
        QVERIFY(!info->isFavorite());
    }

    // For a stream entry the name comes from dc:stream. The atom title is ignored together with
    // its .cse suffix, so the encrypt flag stays false, and checksum and document id are not taken
    // over either.
    void streamReader()
    {
        QDomDocument doc;
        const QString xml
            = entry("<atom:title>ignored.cse</atom:title><dc:stream>stream.bin</dc:stream>"
                    "<atom:updated>2014-03-01T08:15:00Z</atom:updated><dc:md5>ignored</dc:md5>"
                    "<dc:document>ignored</dc:document><atom:link length=\"42\" type=\"a/b\" href=\"s\"/>");
        std::unique_ptr<CloudFileInfo> info(CloudFileInfo::fromStreamXML(parse(doc, xml)));
        QCOMPARE(info->getName(), QStringLiteral("stream.bin"));
        QVERIFY(!info->isEncrypt());
        // Unlike fromXML, this reader takes the digits of atom:updated as local time: 08:15Z stays
        // 08:15 and does not become 09:15.
        QCOMPARE(info->getUpdated(), local(8));
        QCOMPARE(info->getSize(), qint64(42));
        QCOMPARE(info->getMime(), QStringLiteral("a/b"));
        QCOMPARE(info->getHref(), QStringLiteral("s"));
        QVERIFY(info->getRemoteChecksum().isEmpty());
        QVERIFY(info->getId().isEmpty());
    }

    void portsChange_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("folderId");
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<bool>("fromMetadata");
        QTest::addColumn<QString>("name");

        // The nested folder and document elements hold "ignored", so a reader that preferred them
        // to the attributes of the outer element would fail the id checks.
        const QString body = entry("<atom:title>doc.txt</atom:title><dc:folder>ignored</dc:folder>"
                                   "<dc:document>ignored</dc:document>");
        const QString bodyModified
            = entry("<atom:title>doc.txt</atom:title><dc:client_modified>2014-03-01T08:15:00Z</dc:client_modified>");
        QTest::newRow("full change") << "<updateFolderEntry action=\"addEntry\" documentId=\"D\" folderId=\"F\" "
                                        "client=\"C\" replacing=\"true\">"
                + body + "</updateFolderEntry>"
                                     << "addEntry"
                                     << "D"
                                     << "F" << true << false << "doc.txt";
        // Missing attributes give empty ids, so the folder id does not keep its "not set" default.
        // The replacing flag needs the exact text "true"; "TRUE" leaves it false.
        QTest::newRow("no folderId gives an empty id")
            << "<updateFolderEntry action=\"addEntry\" replacing=\"TRUE\">" + body + "</updateFolderEntry>"
            << "addEntry"
            << ""
            << "" << false << false << "doc.txt";
        QTest::newRow("replace without client date")
            << "<updateFolderEntry action=\"replaceEntry\">" + body + "</updateFolderEntry>"
            << "replaceEntry"
            << ""
            << "" << false << false << "doc.txt";
        // The metadata flag needs both conditions: the action replaceEntry and a client_modified
        // date in the nested entry. The rows before and after this one each drop one of the two.
        QTest::newRow("replace with client date")
            << "<updateFolderEntry action=\"replaceEntry\">" + bodyModified + "</updateFolderEntry>"
            << "replaceEntry"
            << ""
            << "" << false << true << "doc.txt";
        QTest::newRow("other action with client date")
            << "<updateFolderEntry action=\"addEntry\">" + bodyModified + "</updateFolderEntry>"
            << "addEntry"
            << ""
            << "" << false << false << "doc.txt";
        // Without attributes or a nested entry the reader still returns an object, with empty
        // strings and cleared flags.
        QTest::newRow("no children") << "<updateFolderEntry/>"
                                     << ""
                                     << ""
                                     << "" << false << false << "";
    }
    void portsChange()
    {
        QFETCH(QString, xml);
        QDomDocument doc;
        std::unique_ptr<CloudFileInfo> info(CloudFileInfo::fromPortsXML(parse(doc, xml)));
        QTEST(info->getAction(), "action");
        QTEST(info->getId(), "id");
        QTEST(info->getFolderId(), "folderId");
        QTEST(info->isReplacing(), "replacing");
        QTEST(info->isFromMetadata(), "fromMetadata");
        QTEST(info->getName(), "name");
    }

    void favoritePortsChange()
    {
        {
            // With no nested entry the name falls back to "unknown" and the href to "not set", yet
            // the favorite flag is already set.
            QDomDocument doc;
            std::unique_ptr<CloudFileInfo> info(
                CloudFileInfo::fromFavoritePortsXML(parse(doc, "<updateUserFavoriteEntry/>")));
            QCOMPARE(info->getName(), QStringLiteral("unknown"));
            QCOMPARE(info->getHref(), QStringLiteral("not set"));
            QVERIFY(info->isFavorite());
            QCOMPARE(info->getSize(), qint64(0));
            QVERIFY(info->getFolderId().isEmpty());
            QVERIFY(info->getId().isEmpty());
        }
        {
            QDomDocument doc;
            // Attributes and nested entry disagree on purpose. Name, href and size come from the
            // entry, so 9 wins over 5, while the folder id stays F from the attribute.
            const QString xml = "<updateUserFavoriteEntry favoriteId=\"FAV\" folderId=\"F\" documentId=\"D\" "
                                "action=\"addEntry\" name=\"n.txt\" href=\"h\" length=\"5\" client=\"C\">"
                + entry("<atom:title>t.txt.cse</atom:title><atom:link length=\"9\" type=\"m/m\" href=\"h2\"/>"
                        "<dc:folder>ignored</dc:folder>")
                + "</updateUserFavoriteEntry>";
            std::unique_ptr<CloudFileInfo> info(CloudFileInfo::fromFavoritePortsXML(parse(doc, xml)));
            QCOMPARE(info->getName(), QStringLiteral("t.txt"));
            // The .cse rule applies to the nested title here as well: t.txt.cse gives the name
            // t.txt and sets the flag.
            QVERIFY(info->isEncrypt());
            QCOMPARE(info->getHref(), QStringLiteral("h2"));
            QCOMPARE(info->getSize(), qint64(9));
            QCOMPARE(info->getMime(), QStringLiteral("m/m"));
            QCOMPARE(info->getFavoriteId(), QStringLiteral("FAV"));
            QCOMPARE(info->getFolderId(), QStringLiteral("F"));
            QCOMPARE(info->getId(), QStringLiteral("D"));
            QCOMPARE(info->getAction(), QStringLiteral("addEntry"));
            QCOMPARE(info->getClientId(), QStringLiteral("C"));
        }
    }
};

// Runs the slots under QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCloudFileInfo)
#include "tst_cloudfileinfo.moc"
