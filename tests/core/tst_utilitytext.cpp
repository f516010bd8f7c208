/*
 * Checks the helpers in Utility that turn values into text and text into values, plus the two that
 * remember results: client ids in the settings and pixmaps in a cache. initTestCase must run
 * first, as it points the settings at a temporary folder that lives as long as the test object.
 * Table-driven tests take input and expected output from a _data slot, and the partner slot runs
 * once per row. Where a helper builds XML, QDomDocument reads it back, so the tests also judge
 * what a parser makes of it.
 */
#include "core/utility.h"
#include "tests/common/testsupport.h"
#include "tests/common/watchdog.h"

#include <QDomDocument>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

// Sizes, durations, dates, shortened labels, XML escaping, name checks, client ids, Atom entries, share links.
class TestUtilityText : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolate(m_dir));
        // Where the platform keeps native settings in files, this moves them into the temporary
        // folder, so ids written by xClientId stay apart from the user's real settings. It must
        // come before the first QSettings object, because setPath does not affect objects that
        // already exist.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
        // A default-constructed QSettings finds its store by these two names; xClientId relies on
        // that when it reads the stored id directly.
        QCoreApplication::setOrganizationName(QStringLiteral("VellumoTest"));
        QCoreApplication::setApplicationName(QStringLiteral("UtilityText"));
    }

    void entityify_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("all three") << "a<b>&c"
                                   << "a&lt;b&gt;&amp;c";
        // Quotes have no special meaning between tags, so they stay as they are here;
        // entityifyAttribute is the one that replaces double quotes.
        QTest::newRow("quotes left alone") << "say \"hi\" 'x'"
                                           << "say \"hi\" 'x'";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("non-ascii") << QString::fromUtf8("Åsa & Börje") << QString::fromUtf8("Åsa &amp; Börje");
    }
    void entityify()
    {
        QFETCH(QString, plain);
        QFETCH(QString, escaped);
        QCOMPARE(Utility::entityify(plain), escaped);
        // The way back works for these rows because no plain text among them already contains an
        // entity; the next test covers that case.
        QCOMPARE(Utility::unEntityify(escaped), plain);
    }

    // "&amp;" is read back first, so escaped entity texts do not survive a round trip.

    void unEntityifyOrder()
    {
        QCOMPARE(Utility::entityify(QStringLiteral("&lt;")), QStringLiteral("&amp;lt;"));
        // The first replacement turns this into "&gt;", and the later one for that entity then
        // turns it into the bare character, so two levels of escaping are removed in one call.
        QCOMPARE(Utility::unEntityify(QStringLiteral("&amp;gt;")), QStringLiteral(">"));
        QCOMPARE(Utility::unEntityify(QStringLiteral("&amp;lt;")), QStringLiteral("<"));
        // This entity is not decoded, so unEntityify does not undo entityifyAttribute, which
        // writes it.
        QCOMPARE(Utility::unEntityify(QStringLiteral("&quot;")), QStringLiteral("&quot;"));
    }

    // A value in a double-quoted attribute must not be able to end the attribute.
    void attributeEscaping()
    {
        // Left unescaped, the quote after the a would close v, and the rest would be read as a
        // second attribute called evil.
        const QString value = QStringLiteral("a\" evil=\"1<&>");
        QCOMPARE(Utility::entityifyAttribute(value), QStringLiteral("a&quot; evil=&quot;1&lt;&amp;&gt;"));
        QDomDocument doc;
        QVERIFY(doc.setContent(QStringLiteral("<e v=\"%1\"/>").arg(Utility::entityifyAttribute(value))));
        // The parser decodes the entities again, so the reader must get exactly the original value
        // and no extra attribute.
        QCOMPARE(doc.documentElement().attribute(QStringLiteral("v")), value);
        QVERIFY(!doc.documentElement().hasAttribute(QStringLiteral("evil")));
    }

    void readableFileSize_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0 B";
        QTest::newRow("negative") << -5.0 << "-5 B";
        // A value is divided by 1024 only while it is above 1024, not when equal. So 1024 stays in
        // bytes, 1025 becomes about 1.001 and prints as 1 kB, and 1048576 is divided once and
        // stops at 1024 kB.
        QTest::newRow("1024 stays in bytes") << 1024.0 << "1024 B";
        QTest::newRow("1025") << 1025.0 << "1 kB";
        QTest::newRow("1048576") << 1048576.0 << "1024 kB";
        // The number of decimals grows with the unit: none for B and kB, one for MB, two for GB
        // and TB, three for PB and four for YB. Here 1572864 / 1024 / 1024 = 1.5.
        QTest::newRow("1.5 MB") << 1572864.0 << "1.5 MB";
        QTest::newRow("1.50 GB") << 1610612736.0 << "1.50 GB";
        QTest::newRow("1.25 TB") << 1099511627776.0 * 1.25 << "1.25 TB";
        QTest::newRow("PB three decimals") << 1125899906842624.0 * 2 << "2.000 PB";
        // YB is the last unit, so division stops there even though 2048 is still above the limit.
        QTest::newRow("beyond YB stays YB") << 1208925819614629174706176.0 * 2048 << "2048.0000 YB";
    }
    void readableFileSize()
    {
        QFETCH(double, bytes);
        QFETCH(QString, text);
        QCOMPARE(Utility::readableFileSize(bytes), text);
    }

    void readableFileSizeNoUnit()
    {
        // Same scaling as above, but the fraction is cut off and not rounded: 1536 / 1024 = 1.5
        // gives 1. The next line shows that 1024 itself is not divided.
        QCOMPARE(Utility::readableFileSizeNoUnit(1536), qint64(1));
        QCOMPARE(Utility::readableFileSizeNoUnit(1024), qint64(1024));
        // This is 3 times 1024 to the fourth power, so four divisions leave 3.
        QCOMPARE(Utility::readableFileSizeNoUnit(1048576.0 * 1024 * 1024 * 3), qint64(3));
        // Infinity never shrinks below the unit: without its own case the division loop never ends.
        testsupport::Watchdog watchdog(10000, QStringLiteral("readableFileSizeNoUnit of infinity"));
        QCOMPARE(Utility::readableFileSizeNoUnit(std::numeric_limits<double>::infinity()), qint64(0));
        QCOMPARE(Utility::readableFileSizeNoUnit(-std::numeric_limits<double>::infinity()), qint64(0));
        // NaN compares false with any limit, so no loop would stop it, and converting it to an
        // integer is undefined in C++; 0 is the agreed answer, as for both infinities.
        QCOMPARE(Utility::readableFileSizeNoUnit(std::numeric_limits<double>::quiet_NaN()), qint64(0));
    }

    void formatSeconds_data()
    {
        // Row values need the exact column type, hence the LL suffix on the numbers below.
        QTest::addColumn<qlonglong>("seconds");
        QTest::addColumn<bool>("round");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0LL << false << "0 Seconds";
        QTest::newRow("1") << 1LL << false << "1 Second";
        QTest::newRow("59") << 59LL << false << "59 Seconds";
        QTest::newRow("60") << 60LL << false << "1 Minute";
        QTest::newRow("61") << 61LL << false << "1 Minute, 1 Second";
        QTest::newRow("120") << 120LL << false << "2 Minutes";
        QTest::newRow("3600") << 3600LL << false << "1 Hour";
        QTest::newRow("3661") << 3661LL << false << "1 Hour, 1 Minute, 1 Second";
        // 90000 = 86400 + 3600, one day and one hour. Parts that are zero are left out, and a unit
        // takes its plural s unless its count is 1.
        QTest::newRow("90000") << 90000LL << false << "1 Day, 1 Hour";
        QTest::newRow("172800") << 172800LL << false << "2 Days";
        // Negative input counts as zero, and zero still prints a unit instead of an empty text.
        QTest::newRow("negative") << -5LL << false << "0 Seconds";
        // With round set, the result goes to the nearest minute, with half a minute going up: 29
        // gives 0, 30 gives 1, 89 gives 1 and 90 gives 2. Seconds are then not shown.
        QTest::newRow("round 29") << 29LL << true << "0 Minutes";
        QTest::newRow("round 30") << 30LL << true << "1 Minute";
        QTest::newRow("round 59") << 59LL << true << "1 Minute";
        QTest::newRow("round 60") << 60LL << true << "1 Minute";
        QTest::newRow("round 89") << 89LL << true << "1 Minute";
        QTest::newRow("round 90") << 90LL << true << "2 Minutes";
        // Rounding comes before the split into units: 3599 seconds become 60 minutes, which must
        // print as 1 Hour.
        QTest::newRow("round 3599") << 3599LL << true << "1 Hour";
    }
    void formatSeconds()
    {
        QFETCH(qlonglong, seconds);
        QFETCH(bool, round);
        QFETCH(QString, text);
        QCOMPARE(Utility::formatSeconds(seconds, round), text);
    }

    void millisecondsBetween()
    {
        // The names refer to the time of day: late is 23:00 and early is 01:00 the next day, so
        // late is the earlier moment. The gap across midnight is 2 hours, 7200000 ms, and comes
        // out positive in either argument order.
        const QDateTime late(QDate(2020, 1, 1), QTime(23, 0));
        const QDateTime early(QDate(2020, 1, 2), QTime(1, 0));
        QCOMPARE(Utility::MillisecondsBetween(late, early), qint64(7200000));
        QCOMPARE(Utility::MillisecondsBetween(early, late), qint64(7200000));
        QCOMPARE(Utility::MillisecondsBetween(late, late), qint64(0));
        // A gap of one and a half seconds shows that milliseconds are kept and not cut to whole
        // seconds.
        QCOMPARE(Utility::MillisecondsBetween(late, late.addMSecs(1500)), qint64(1500));
        QCOMPARE(Utility::MillisecondsBetween(late.addMSecs(1500), late), qint64(1500));
    }

    void displayDate()
    {
        // Read once, so that today, tomorrow and yesterday are all counted from the same day.
        const QDateTime now = QDateTime::currentDateTime();
        const QTime time(9, 5);
        QCOMPARE(Utility::getDisplayDate(QDateTime(now.date(), time)), QStringLiteral("Today 09:05"));
        QCOMPARE(Utility::getDisplayDate(QDateTime(now.date().addDays(1), time)), QStringLiteral("Tomorrow 09:05"));
        const QDateTime yesterday(now.date().addDays(-1), time);
        // Only today and tomorrow have a word; yesterday already falls back to day and month,
        // without a year.
        QCOMPARE(Utility::getDisplayDate(yesterday), yesterday.toString(QStringLiteral("dd/MM hh:mm")));
    }

    void shortenText()
    {
        QImage image(400, 100, QImage::Format_ARGB32);
        QPainter painter(&image);
        const QString text = QStringLiteral("A rather long folder name for a tile");
        // Measures with the painter that is also passed to shortenText, so both use the same font.
        // The rectangle is wider than the image to keep it from limiting the measured width.
        const auto width = [&painter](const QString& t) {
            return painter.boundingRect(QRect(0, 0, 1000, 100), Qt::AlignLeft | Qt::AlignTop, t).width();
        };
        // A text that fits exactly is returned unchanged, without dots.
        QCOMPARE(Utility::shortenText(text, width(text), &painter), text);
        // With no room at all the two dots still come back, although they are wider than the
        // limit.
        QCOMPARE(Utility::shortenText(text, 0, &painter), QStringLiteral(".."));

        // The limit comes from the measured width and not from a fixed number, because fonts
        // differ between machines.
        const int limit = width(text) / 2;
        const QString shortened = Utility::shortenText(text, limit, &painter);
        QVERIFY(shortened.endsWith(QStringLiteral("..")));
        const QString head = shortened.chopped(2);
        QVERIFY(text.startsWith(head));
        QVERIFY(width(shortened) <= limit);
        // Together with the check above this proves that the cut is the longest possible: the
        // result fits, but one more character of the text plus the dots would not.
        QVERIFY(width(text.left(head.size() + 1) + QStringLiteral("..")) > limit);
    }

    void validateEmail_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "anna.berg@example.com" << true;
        QTest::newRow("sub-domain and dash") << "a_b-c@mail.example-x.info" << true;
        QTest::newRow("two-letter end") << "x@y.se" << true;
        // Capitals and plus signs are refused, and the last part may have four letters, as in info
        // above, but not five.
        QTest::newRow("capital") << "Anna@example.com" << false;
        QTest::newRow("plus") << "anna+tag@example.com" << false;
        QTest::newRow("five-letter end") << "anna@example.abcde" << false;
        QTest::newRow("no end part") << "anna@localhost" << false;
        QTest::newRow("empty") << "" << false;
        // In a regular expression a dollar sign also matches just before a final line feed, so
        // this row makes sure that such an ending does not slip through.
        QTest::newRow("trailing line feed") << "anna@example.com\n" << false;
        QTest::newRow("two addresses") << "a@b.com b@c.com" << false;
    }
    void validateEmail()
    {
        QFETCH(QString, email);
        QFETCH(bool, valid);
        QCOMPARE(Utility::validateEmail(email), valid);
    }

    void validateUsername()
    {
        QVERIFY(Utility::validateUsername(QStringLiteral("My Share_1")));
        // A lone dot is accepted here, while isValidOSCharacters refuses it in the names test.
        QVERIFY(Utility::validateUsername(QStringLiteral(".")));
        QVERIFY(!Utility::validateUsername(QString()));
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("vellumoName");
        QTest::addColumn<bool>("validVellumo");
        QTest::addColumn<bool>("validOS");
        // Built from a QChar because a plain string literal would end at the zero character when
        // turned into a QString.
        const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        QTest::newRow("plain") << "Report 2020.pdf"
                               << "Report 2020.pdf" << true << true;
        // Slash and colon are each replaced by one underscore, so the length stays the same. The
        // other rows show that further characters, including backslash and the zero character,
        // pass through unchanged.
        QTest::newRow("slash and colon") << "a/b:c"
                                         << "a_b_c" << false << false;
        QTest::newRow("colon") << "12:30"
                               << "12_30" << false << false;
        QTest::newRow("backslash is allowed") << "a\\b"
                                              << "a\\b" << true << true;
        QTest::newRow("three dots") << "..."
                                    << "..." << true << true;
        // From here on the two checks differ: empty, dot, dot dot and a zero character contain
        // neither slash nor colon, so the Vellumo check accepts them, but they cannot name a file,
        // so the OS check refuses them.
        QTest::newRow("empty") << ""
                               << "" << true << false;
        QTest::newRow("dot") << "."
                             << "." << true << false;
        QTest::newRow("dot dot") << ".."
                                 << ".." << true << false;
        QTest::newRow("nul") << nul << nul << true << false;
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, vellumoName);
        QFETCH(bool, validVellumo);
        QFETCH(bool, validOS);
        QCOMPARE(Utility::toValidVellumoName(name), vellumoName);
        QCOMPARE(Utility::isValidVellumoName(name), validVellumo);
        QCOMPARE(Utility::isValidOSCharacters(name), validOS);
        // The shared patterns agree with the character checks.
        QCOMPARE(!Utility::invalidVellumoCharacters.match(name).hasMatch(), validVellumo);
        QVERIFY(Utility::invalidWindowsCharacters.match(QStringLiteral("a?b")).hasMatch());
    }

    void xClientId()
    {
        const QString first = Utility::getXClientId(QStringLiteral("anna"));
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"))
                .match(first)
                .hasMatch(),
            qPrintable(first));
        // The second call must return the stored id; a freshly generated one would differ.
        QCOMPARE(Utility::getXClientId(QStringLiteral("anna")), first);
        const QString other = Utility::getXClientId(QStringLiteral("bertil"));
        QVERIFY(!other.isEmpty());
        QVERIFY(other != first);
        QSettings settings;
        // Pins where the id is kept: under a group named after the user, so each user has an own
        // id. A changed key would give existing users new ids.
        QCOMPARE(settings.value(QStringLiteral("anna/_xClientId")).toString(), first);
    }

    void pixmapCache()
    {
        const QString path = m_dir.filePath(QStringLiteral("icon.png"));
        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path, "PNG"));
        const QPixmap first = Utility::getPixmap(path);
        QCOMPARE(first.size(), QSize(4, 3));
        // Copies of one pixmap share a cache key, while loading the file again would create a new
        // one. Equal keys therefore prove that the second call was answered from the cache.
        QCOMPARE(Utility::getPixmap(path).cacheKey(), first.cacheKey());
        QVERIFY(Utility::getPixmap(m_dir.filePath(QStringLiteral("none.png"))).isNull());
    }

    void atomEntryEmbedsXmlContent()
    {
        const QString config = QStringLiteral("<configuration><user name=\"a\"/></configuration>");
        // For the type application/xml the content goes in as it is, so it becomes child elements
        // and not text. The caller has to pass well-formed XML.
        const QString entry
            = Utility::generateAtomEntry(QStringLiteral("device.xml"), config, QStringLiteral("application/xml"));
        QCOMPARE(entry,
            QStringLiteral("<atom:entry xmlns:atom=\"http://www.w3.org/2005/Atom\"><atom:title>device.xml"
                           "</atom:title><atom:content type=\"application/xml\">")
                + config + QStringLiteral("</atom:content></atom:entry>"));
        QDomDocument doc;
        QVERIFY(doc.setContent(entry));
        // The name includes the prefix because setContent is called without namespace processing.
        const QDomElement content = doc.documentElement().firstChildElement(QStringLiteral("atom:content"));
        QCOMPARE(content.firstChildElement().tagName(), QStringLiteral("configuration"));
    }

    // Titles, text content and the type are names and texts, not markup.
    void atomEntryEscapesText()
    {
        const QString title = QStringLiteral("R&D <draft> \"v2\".txt");
        // Unescaped, the closing tag in this text would end the content element too early.
        const QString text = QStringLiteral("1 < 2 & </atom:content>");
        // Unescaped, the quote would end the type attribute and add a second one called x, which
        // the last check looks for.
        const QString type = QStringLiteral("text/plain\" x=\"y");
        QDomDocument doc;
        QVERIFY(doc.setContent(Utility::generateAtomEntry(title, text, type)));
        const QDomElement root = doc.documentElement();
        // The parser has decoded the entities by now, so the comparison is with the original
        // title.
        QCOMPARE(root.firstChildElement(QStringLiteral("atom:title")).text(), title);
        const QDomElement content = root.firstChildElement(QStringLiteral("atom:content"));
        QCOMPARE(content.text(), text);
        QCOMPARE(content.attribute(QStringLiteral("type")), type);
        QVERIFY(!content.hasAttribute(QStringLiteral("x")));
    }

    void webShareLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        const QString base = webBaseUrl;
        // The same address with the plain http scheme, for the row that expects both schemes to be
        // accepted.
        QString httpBase = base;
        httpBase.replace(QStringLiteral("https://"), QStringLiteral("http://"));
        QTest::newRow("name") << base + "#owner1/Holiday%20Photos"
                              << "owner1"
                              << "Holiday Photos"
                              << "";
        // A ws or webshare part between user and name marks a link whose last part is also the id,
        // so id and name are equal. Without that part the id stays empty.
        QTest::newRow("ws") << base + "#owner1/ws/Holiday%20Photos"
                            << "owner1"
                            << "Holiday Photos"
                            << "Holiday Photos";
        // There is no number sign after the base here, so it is optional, and %20 is decoded in
        // the user name as well.
        QTest::newRow("webshare") << base + "owner%201/webshare/x"
                                  << "owner 1"
                                  << "x"
                                  << "x";
        QTest::newRow("user only") << base + "#owner1"
                                   << "owner1"
                                   << ""
                                   << "";
        QTest::newRow("http form") << httpBase + "#owner1/Share"
                                   << "owner1"
                                   << "Share"
                                   << "";
        // A link outside the base address gives an empty result, even when the rest has the right
        // form.
        QTest::newRow("other site") << "https://example.org/#owner1/Share"
                                    << ""
                                    << ""
                                    << "";
        // Only %20 is turned back into a character. Decoding %2F would put a slash into the name,
        // the same character that separates the parts of the link.
        QTest::newRow("other percent codes stay") << base + "#o/a%2Fb"
                                                  << "o"
                                                  << "a%2Fb"
                                                  << "";
        // The prefix is recognised without regard to case, so it is removed the same way.
        QTest::newRow("capital prefix") << base.toUpper() + "#owner1/Share"
                                        << "owner1"
                                        << "Share"
                                        << "";
    }
    void webShareLink()
    {
        QFETCH(QString, link);
        QFETCH(QString, user);
        QFETCH(QString, name);
        QFETCH(QString, id);
        const Utility::ZozEdeda share = Utility::getWebshareInformationFromUrl(link);
        QCOMPARE(share.sharingUsername, user);
        QCOMPARE(share.name, name);
        QCOMPARE(share.id, id);
        // The link supplies only user, name and id, so the share must still count as not parsed
        // and have no creation date.
        QVERIFY(!share.parsed);
        QVERIFY(share.created.isNull());
    }

    void debugPrinter()
    {
        QDomDocument doc;
        QVERIFY(doc.setContent(QStringLiteral("<a x=\"1\"><b/></a>")));
        QString text;
        // The QDebug object is a temporary that ends with this statement, so its output is
        // complete in text before the checks read it.
        QDebug(&text) << doc.documentElement();
        // Spaces and line breaks around the element are not part of the contract, hence the trim
        // here and the plain search for the child below.
        QVERIFY2(text.trimmed().startsWith(QStringLiteral("<a x=\"1\">")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("<b/>")));
    }
};

// Needs a GUI application, unlike a pure text test, because getPixmap returns a QPixmap and
// shortenText measures fonts.
QTEST_MAIN(TestUtilityText)
#include "tst_utilitytext.moc"
