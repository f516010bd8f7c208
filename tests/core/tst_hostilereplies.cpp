/*
 * Feeds oversized, deeply nested, repeated and out-of-range XML to the readers of logins, drives,
 * folder trees and file listings, and checks what they keep as well as that they finish. Login and
 * drive info replies go straight to the CloudProfile singleton; trees, listings and single entries
 * are parsed by SafeXml first and then handed to a cache or to CloudFileInfo. The profile and the
 * collected log are shared between cases, so init empties both before each one. A refused reply
 * leaves the profile without drives and adds exactly one log line.
 */
#include "core/clouddrive.h"
#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "core/cloudfolderfavcache.h"
#include "core/cloudprofile.h"
#include "core/safexml.h"
#include "tests/common/testsupport.h"
#include "tests/common/watchdog.h"

#include <QDomDocument>
#include <QtTest>

#include <limits>

// Replies a broken or hostile peer could send. Each is read under a watchdog: a reader that hangs, or whose cost
// grows with the square of the input, fails its own case instead of stalling the run.
namespace {

// Generous for a loaded sanitizer build; the faults these cases guard against take minutes or crash.
constexpr int watchdogMs = 60000;
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

// With open a, close b, depth 2 and inner y the result is aaybb. When open holds several tags,
// close must list their ends in reverse order, as in nestedListings.
QByteArray nest(const QByteArray& open, const QByteArray& close, int depth, const QByteArray& inner)
{
    return open.repeated(depth) + inner + close.repeated(depth);
}

// Builds a small document that would expand enormously. e0 holds 64 characters and e1 to e9 each
// repeat the one before ten times, so e9 stands for 64 billion characters. Every @ in body becomes
// eight uses of e, and so 512 billion characters; a body without @ would never refer to the
// entities.
QByteArray entityBomb(const QByteArray& body)
{
    QByteArray doc = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e0 \"" + QByteArray(64, 'x') + "\">";
    for (int i = 1; i < 10; ++i)
        doc += "<!ENTITY e" + QByteArray::number(i) + " \""
            + QByteArray("&e" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    // replace works in place, so it needs a copy of the const body.
    QByteArray expanded = body;
    return doc + "<!ENTITY e \"&e9;\">]>" + expanded.replace("@", "&e;&e;&e;&e;&e;&e;&e;&e;");
}

// The soap and pmd prefixes are never declared, so a reader has to accept undeclared prefixes.
// response is given without its prefix.
QByteArray soap(const QByteArray& response, const QByteArray& content)
{
    return "<soap:Envelope><soap:Body><pmd:" + response + ">" + content + "</pmd:" + response
        + "></soap:Body></soap:Envelope>";
}

// The depth of folders below root along first children.
int cachedDepth(CloudFolder* root)
{
    // The root itself is not counted: a lone root gives 0, and 20 000 siblings right below it give
    // 1.
    int depth = 0;
    for (CloudFolder* folder = root; folder->getChildCount() > 0; folder = folder->getChild(0))
        ++depth;
    return depth;
}

// A chain of depth folder elements with the given name, built in code, so no parser limits its depth.
QDomElement folderChain(QDomDocument& doc, const QString& tag, const QString& topName, const QString& name, int depth)
{
    QDomElement top = doc.createElement(tag);
    // The top element is not part of depth, so a depth of 10 000 makes 10 001 elements.
    top.setAttribute(QStringLiteral("id"), QStringLiteral("R"));
    top.setAttribute(QStringLiteral("name"), topName);
    doc.appendChild(top);
    QDomElement parent = top;
    for (int i = 0; i < depth; ++i) {
        QDomElement child = doc.createElement(tag);
        child.setAttribute(QStringLiteral("name"), name);
        // The ids F0, F1 and so on keep the folders distinct although they share one name.
        child.setAttribute(QStringLiteral("id"), QStringLiteral("F%1").arg(i));
        parent.appendChild(child);
        parent = child;
    }
    return top;
}

}

class TestHostileReplies : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Has to come before the profile is first used, so that standard paths lead to test
        // locations and not to the user's own.
        QStandardPaths::setTestModeEnabled(true);
        // Collects messages so that takeLog can hand them to the cases that count log lines.
        qInstallMessageHandler(testsupport::collectMessages);
    }
    void init()
    {
        // Called for its effect: it drops lines left by an earlier case, which would upset the
        // counts.
        testsupport::takeLog();
        CloudProfile::getInstance()->clear();
    }
    void cleanupTestCase() { CloudProfile::getInstance()->clear(); }

    // A row with 0 drives stands for a refused reply, for which loginReplies also expects one log
    // line.
    void loginReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("drives");
        QTest::addColumn<QString>("userid");
        QTest::addColumn<QString>("lastDriveName");

        // At 990 levels, a reader that copied the whole text of every drive would move 990 times
        // 900 KiB, about 870 MiB.
        const QByteArray text(900 * 1024, 't');
        QTest::newRow("entity repeating login")
            << entityBomb(soap("loginResponse", "<userid>@</userid><drives><drive><name>@</name></drive></drives>"))
            << 0 << "n/a" << QString();
        // The userid stands before the nesting, yet n/a is expected: a refused reply must leave
        // nothing of itself in the profile.
        QTest::newRow("25 000 nested elements")
            << soap("loginResponse", "<userid>1</userid>" + nest("<x>", "</x>", 25000, "y")) << 0 << "n/a" << QString();
        QTest::newRow("5 000-deep drive nesting")
            << soap("loginResponse", "<userid>1</userid>" + nest("<drive><name>d</name>", "</drive>", 5000, "")) << 0
            << "n/a" << QString();
        // Within the depth bound: every drive is read, and no drive reads the text of the drives inside it.
        QTest::newRow("990-deep drive nesting") << soap("loginResponse",
            "<userid>1</userid>" + nest("<drive><name>d</name><sysname>s</sysname>", "</drive>", 990, text))
                                                << 990 << "1"
                                                << "d";
        // Each level adds a drive and a name, so 490 levels are 980 elements deep, plus the three
        // around them. The innermost name is the n before the unit element joined with the text
        // after it.
        QTest::newRow("drives nested in names")
            << soap("loginResponse", "<userid>7</userid>" + nest("<drive><name>n<unit/>", "</name></drive>", 490, text))
            << 490 << "7"
            << "n" + QString::fromLatin1(text);
        // The drive is found without a login response around it, while userid stays as it is in a
        // cleared profile.
        QTest::newRow("no login element")
            << QByteArray("<soap:Envelope><drive><name>x</name></drive></soap:Envelope>") << 1 << "n/a"
            << "x";
    }
    void loginReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, drives);
        QFETCH(QString, userid);
        QFETCH(QString, lastDriveName);

        CloudProfile* profile = CloudProfile::getInstance();
        {
            // The block ends the watch right after the parse, so the checks below are not timed.
            testsupport::Watchdog watchdog(watchdogMs, QString::fromLatin1(QTest::currentDataTag()));
            profile->parseLoginResponse(&reply);
        }
        QCOMPARE(profile->getDrives().size(), drives);
        QCOMPARE(profile->getProperty(CloudProfile::userid), userid);
        // Qt requires a list that is not empty for last(), and the refused rows have no name to
        // compare.
        if (drives > 0)
            QCOMPARE(profile->getDrives().last()->getName(), lastDriveName);
        // A refused reply says so once in the log, naming the reply.
        const QStringList log = testsupport::takeLog();
        // Rows that are read make no demand on the log.
        if (drives == 0) {
            QCOMPARE(log.size(), 1);
            QVERIFY2(log.first().contains(QLatin1String("login")), qPrintable(log.first()));
        }
    }

    void driveInfoReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("read");

        QTest::newRow("entity repeating drive info")
            << entityBomb(soap("getDriveInfoResponse", "<drive><sysname>quilm</sysname><name>@</name></drive>"))
            << false;
        QTest::newRow("5 000-deep drive nesting")
            << soap("getDriveInfoResponse", nest("<drive><sysname>quilm</sysname>", "</drive>", 5000, "")) << false;
        // The first 60 bytes end just after the angle bracket that opens the sysname tag, so not
        // one element is complete.
        QTest::newRow("truncated") << soap("getDriveInfoResponse", "<drive><sysname>quilm</sysname>").left(60) << false;
        QTest::newRow("plain") << soap("getDriveInfoResponse", "<drive><sysname>quilm</sysname></drive>") << true;
    }
    void driveInfoReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, read);
        CloudProfile* profile = CloudProfile::getInstance();
        {
            testsupport::Watchdog watchdog(watchdogMs, QString::fromLatin1(QTest::currentDataTag()));
            profile->parseDriveInfoResponse(&reply, QString());
        }
        // init cleared the profile, so a count of 1 means that the drive came from this reply.
        QCOMPARE(profile->getDrives().size(), read ? 1 : 0);
        QCOMPARE(testsupport::takeLog().size(), read ? 0 : 1);
    }

    // A field repeated thousands of times is converted once: the last occurrence wins, an empty name never does.
    void repeatedFields()
    {
        QByteArray reply = soap("getDriveInfoResponse",
            "<drive><sysname>quilm</sysname><name>Mine</name>"
                + QByteArray("<created>2001-01-01T00:00:00Z</created><name/>").repeated(20000)
                + "<created>2014-03-01T08:15:00Z</created></drive>");
        {
            testsupport::Watchdog watchdog(watchdogMs, QStringLiteral("repeated drive fields"));
            CloudProfile::getInstance()->parseDriveInfoResponse(&reply, QString());
        }
        // The lookup takes the sysname, although the drive's name is Mine.
        CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
        QVERIFY(drive);
        // 20 000 empty name elements follow this one in the reply.
        QCOMPARE(drive->getName(), QStringLiteral("Mine"));
        // The expected value is local time: the digits 08:15 are kept as they stand, and the Z
        // does not shift them.
        QCOMPARE(drive->getCreated(), QDateTime(QDate(2014, 3, 1), QTime(8, 15)));

        QDomDocument doc;
        QVERIFY(SafeXml::setContent(doc,
            "<atom:entry>" + QByteArray("<atom:updated>2001-01-01T00:00:00Z</atom:updated>").repeated(20000)
                + "<dc:client_modified>2014-03-01T08:15:00Z</dc:client_modified>"
                  "<atom:updated>2002-01-01T00:00:00Z</atom:updated></atom:entry>",
            QStringLiteral("entry")));
        testsupport::Watchdog watchdog(watchdogMs, QStringLiteral("repeated entry times"));
        // fromXML returns an object that the caller must free.
        const std::unique_ptr<CloudFileInfo> info(CloudFileInfo::fromXML(doc.documentElement()));
        // client_modified is expected although updated elements stand both before and after it, so
        // position does not decide between the two.
        QCOMPARE(info->getUpdated(), QDateTime(QDate(2014, 3, 1), QTime(8, 15)));
    }

    // Sizes out of range read as unknown, and the drive's arithmetic never overflows.
    void extremeDriveNumbers_data()
    {
        // The two texts go through the reader; current, quota and free are what the drive must
        // report afterwards. Unknown means 0 here, whether the number was negative or did not fit
        // 64 bits.
        QTest::addColumn<QString>("currentSize");
        QTest::addColumn<QString>("quotaLimit");
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("quota");
        QTest::addColumn<qint64>("free");

        QTest::newRow("used at the negative limit") << "-9223372036854775808"
                                                    << "5000" << qint64(0) << qint64(5000) << qint64(5000);
        QTest::newRow("quota at the limit") << "1000"
                                            << "9223372036854775807" << qint64(1000) << int64Max << int64Max - 1000;
        // The quota reads as 0, so the free space is 0 minus 9223372036854775807, which still
        // fits: the lowest 64-bit value is one less.
        QTest::newRow("used at the limit, quota negative") << "9223372036854775807"
                                                           << "-5" << int64Max << qint64(0) << -int64Max;
        // The first number is one above the largest 64-bit value; clamping it instead of reading
        // it as 0 would fail this row.
        QTest::newRow("beyond 64 bits") << "9223372036854775808"
                                        << "99999999999999999999999" << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("minus one") << "-1"
                                   << "-1" << qint64(0) << qint64(0) << qint64(0);
    }
    void extremeDriveNumbers()
    {
        QFETCH(QString, currentSize);
        QFETCH(QString, quotaLimit);
        QFETCH(qint64, current);
        QFETCH(qint64, quota);
        QFETCH(qint64, free);

        QByteArray reply = soap("getDriveInfoResponse",
            QStringLiteral("<drive><sysname>quilm</sysname><currentSize>%1</currentSize><quotaLimit>%2</quotaLimit>"
                           "</drive>")
                .arg(currentSize, quotaLimit)
                .toUtf8());
        CloudProfile* profile = CloudProfile::getInstance();
        profile->parseDriveInfoResponse(&reply, QString());
        CloudDrive* drive = profile->getDriveByName(QStringLiteral("quilm"));
        QVERIFY(drive);
        QCOMPARE(drive->getCurrentSize(), current);
        QCOMPARE(drive->getQuotaLimit(), quota);
        QCOMPARE(drive->getAmountOfFreeSpace(), free);
        // A size that equals the free space exactly still fits.
        QCOMPARE(drive->isAboutToBeFull(free), false);
        // With 1000 used, adding this size to the used space would overflow, so the comparison has
        // to avoid that sum. No row here has int64Max free, so true is expected each time.
        QCOMPARE(drive->isAboutToBeFull(int64Max), free != int64Max);
    }

    // Values set directly are stored as given; the free space saturates instead of wrapping.
    void driveArithmetic_data()
    {
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("quota");
        QTest::addColumn<qint64>("free");
        QTest::addColumn<bool>("full");

        QTest::newRow("plain") << qint64(1000) << qint64(5000) << qint64(4000) << false;
        // Nothing is free, yet the drive does not count as full; among these rows only the one
        // used beyond its quota does.
        QTest::newRow("at quota") << qint64(5000) << qint64(5000) << qint64(0) << false;
        // 0 minus the lowest value is 9223372036854775808, one too many for 64 bits, so the result
        // stays at int64Max.
        QTest::newRow("used at the negative limit") << int64Min << qint64(0) << int64Max << false;
        // The true difference is one above twice the lowest value, so the result stops at
        // int64Min.
        QTest::newRow("both limits") << int64Max << int64Min << int64Min << true;
    }
    void driveArithmetic()
    {
        QFETCH(qint64, current);
        QFETCH(qint64, quota);
        QFETCH(qint64, free);
        QFETCH(bool, full);
        // The setters bypass the reader, so negative values reach the arithmetic here, unlike in
        // extremeDriveNumbers.
        CloudDrive drive;
        drive.setCurrentSize(current);
        drive.setQuotaLimit(quota);
        QCOMPARE(drive.getCurrentSize(), current);
        QCOMPARE(drive.getAmountOfFreeSpace(), free);
        QCOMPARE(drive.isFull(), full);
        // The true free space of the last row lies below the 64-bit range.
        QCOMPARE(drive.isAboutToBeFull(free), free == int64Min);
        // free + 1 would itself overflow at int64Max.
        if (free != int64Max)
            QCOMPARE(drive.isAboutToBeFull(free + 1), true);
        // The smallest possible size fits in every row but the last.
        QCOMPARE(drive.isAboutToBeFull(int64Min), free == int64Min);
    }

    void folderTrees_data()
    {
        // depth is compared only for trees that are read.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("depth");

        const QByteArray longName(100, 'n');
        QTest::newRow("entity repeating tree")
            << entityBomb("<r><fs:folder id=\"R\"><fs:folder id=\"A\" name=\"@\"/></fs:folder></r>") << false << 0;
        QTest::newRow("10 000-deep folder tree")
            << "<r>" + nest("<fs:folder id=\"x\" name=\"a\">", "</fs:folder>", 10000, "") + "</r>" << false << 0;
        // Keys stop before they pass 4096 bytes: quilm:/ and 40 times "/" and 100 letters is 4047 bytes.
        QTest::newRow("990-deep tree of long names") << "<r><fs:folder id=\"R\">"
                + nest("<fs:folder id=\"x\" name=\"" + longName + "\">", "</fs:folder>", 990, "")
                + "</fs:folder></r>" << true << 40;
        // 7 bytes for quilm:/ and 990 times 2 make 1987, well below the limit, so nothing is cut.
        QTest::newRow("990-deep tree of short names") << "<r><fs:folder id=\"R\">"
                + nest("<fs:folder id=\"x\" name=\"a\">", "</fs:folder>", 990, "")
                + "</fs:folder></r>" << true << 990;
        // The children share one name and have no id. Searching all earlier siblings for each new
        // one would take some 200 million steps.
        QTest::newRow("20 000 siblings") << "<r><fs:folder id=\"R\">"
                + QByteArray("<fs:folder name=\"s\"/>").repeated(20000) + "</fs:folder></r>"
                                         << true << 1;
    }
    void folderTrees()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, read);
        QFETCH(int, depth);

        CloudFolderCache cache;
        testsupport::Watchdog watchdog(watchdogMs, QString::fromLatin1(QTest::currentDataTag()));
        QDomDocument doc;
        // A tree that is too deep or grows through entities has to be refused here, before the
        // cache sees it.
        QCOMPARE(SafeXml::setContent(doc, reply, QStringLiteral("getFolderTree")), read);
        if (!read)
            return;
        // Here the element passed is a wrapper around folder R, in treesBuiltInCode it is the top
        // folder itself. Both times the top folder becomes the root and does not count as a level.
        CloudFolder* root = cache.cacheFolders(QStringLiteral("quilm"), doc.documentElement());
        QVERIFY(root);
        QCOMPARE(cachedDepth(root), depth);
    }

    // A tree that no parser built, deeper than any reply may be: caching stops where keys would pass 4096 bytes,
    // without a stack frame per level.
    void treesBuiltInCode_data()
    {
        // cached is rounded down to whole levels: 4089 / 2 gives 2044 for the one-letter names.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("cached");

        // quilm:/ is 7 bytes; each level adds a slash and the name's UTF-8 bytes.
        QTest::newRow("one letter") << "x" << 10000 << (4096 - 7) / 2;
        // Fifty letters of two bytes and a slash are 101 bytes, so 40 levels fit; counting
        // characters, 51 a level, would give 80.
        QTest::newRow("two-byte letters") << QString(50, QChar(0xe9)) << 1000 << (4096 - 7) / 101;
    }
    void treesBuiltInCode()
    {
        QFETCH(QString, name);
        QFETCH(int, depth);
        QFETCH(int, cached);

        QDomDocument doc;
        // The top element becomes the root quilm:/, so only the elements below it lengthen the
        // key.
        const QDomElement top = folderChain(doc, QStringLiteral("fs:folder"), QString(), name, depth);
        CloudFolderCache cache;
        {
            testsupport::Watchdog watchdog(watchdogMs, QString::fromLatin1(QTest::currentDataTag()));
            CloudFolder* root = cache.cacheFolders(QStringLiteral("quilm"), top);
            QCOMPARE(cachedDepth(root), cached);
        }
        // One line is expected for the whole cut, not one per folder left out. Taking the log also
        // empties it, so the favourites below are counted on their own.
        const QStringList log = testsupport::takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(QLatin1String("4096")), qPrintable(log.first()));

        CloudFolderFavCache favorites;
        QDomDocument favDoc;
        const QDomElement favTop = folderChain(favDoc, QStringLiteral("favorite"), name, name, depth);
        QDomElement wrapper = favDoc.createElement(QStringLiteral("favorites"));
        // A document holds one root element, and folderChain has already put favTop there. So the
        // wrapper first takes its place and then adopts it.
        favDoc.replaceChild(wrapper, favTop);
        wrapper.appendChild(favTop);
        {
            testsupport::Watchdog watchdog(watchdogMs, QString::fromLatin1(QTest::currentDataTag()));
            CloudFavoriteFolder* root = favorites.cacheFavorites(QStringLiteral("Favorites"), wrapper);
            // Favorites:/ is 11 bytes; the share itself is the first level below the root.
            QCOMPARE(cachedDepth(root), (4096 - 11) / (name.toUtf8().size() + 1));
        }
        QCOMPARE(testsupport::takeLog().size(), 1);
    }

    // Entries nested in entries: each record reads its own title only, and every entry is read once.
    void nestedListings_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("bottom");
        QTest::newRow("shallow") << 3 << 10;
        // Each level nests an entry, a title and an x, so 320 levels with the feed are 961
        // elements deep, within the depth that the 990-deep replies show to be accepted.
        QTest::newRow("deep, large bottom text") << 320 << 900 * 1024;
    }
    void nestedListings()
    {
        QFETCH(int, depth);
        QFETCH(int, bottom);

        const QByteArray bottomText(bottom, 'b');
        // Every entry after the first sits inside the title of the one before it. All of them name
        // the folder A1, and their length of -5 is there for the size check below.
        const QByteArray listing = "<atom:feed>"
            + nest("<atom:entry><dc:folder>A1</dc:folder><atom:link length=\"-5\"/><atom:title>t<x>",
                "</x></atom:title></atom:entry>", depth, bottomText)
            + "</atom:feed>";
        QDomDocument doc;
        QVERIFY(SafeXml::setContent(doc, listing, QStringLiteral("getFolderFileListing")));

        CloudFolderCache cache;
        QDomDocument tree;
        QVERIFY(SafeXml::setContent(tree,
            QByteArray("<fs:folder id=\"R\"><fs:folder id=\"A1\" name=\"A\"/></fs:folder>"), QStringLiteral("tree")));
        // The listing's entries refer to folder A1 by id, so the tree holding that folder has to
        // be cached first.
        cache.cacheFolders(QStringLiteral("quilm"), tree.documentElement());
        {
            testsupport::Watchdog watchdog(watchdogMs, QStringLiteral("file listing"));
            CloudFolder* folder = cache.cacheFolderFileListing(doc.documentElement());
            QVERIFY(folder);
            // Each title leaves out the entries inside it, so all but the innermost read "t" and merge.
            QCOMPARE(folder->getFileCount(), 2);
            // In the shallow row the titles are t, t and t followed by ten b, which leaves two
            // files.
            QCOMPARE(folder->getFile(0)->getName(), QStringLiteral("t"));
            // Text inside the x element belongs to the title; only nested entries are left out.
            QCOMPARE(folder->getFile(1)->getName(), QStringLiteral("t") + QString::fromLatin1(bottomText));
            QCOMPARE(folder->getFile(0)->getSize(), qint64(0));
        }

        // The same nesting as a followed folder's listing, every entry holding a child folder somewhere below.
        const QByteArray favListing = "<atom:feed>"
            + nest("<atom:entry><atom:title>t<x>", "</x></atom:title></atom:entry>", depth,
                "<dc:childFolder>C</dc:childFolder>" + bottomText)
            + "</atom:feed>";
        // Parsing into the same document replaces the first listing.
        QVERIFY(SafeXml::setContent(doc, favListing, QStringLiteral("getFavoriteFolderListing")));
        CloudFolderFavCache favorites;
        auto* share = new CloudFavoriteFolder(
            CloudFavoriteFolder::InboundRead, QStringLiteral("S"), QStringLiteral("f1"), QStringLiteral("S1"));
        // The share has to be registered first, because the listing below is added to it through
        // f1 and S1 and must return this same object.
        favorites.addFolder(share, QStringLiteral("S1"));
        {
            testsupport::Watchdog watchdog(watchdogMs, QStringLiteral("favourite listing"));
            QCOMPARE(
                favorites.cacheFolderListing(doc.documentElement(), QStringLiteral("f1"), QStringLiteral("S1")), share);
        }
        // Entries with a child folder become folders, not files, and unlike the files above the
        // many named t are not merged.
        QCOMPARE(share->getChildCount(), depth);
        QCOMPARE(share->getFileCount(), 0);
        QCOMPARE(share->getChild(0)->getName(), QStringLiteral("t"));
        // childFolder lies inside the innermost title, so its C joins the name: t, C, then the
        // bottom text. The children keep document order, outermost first.
        QCOMPARE(share->getChild(depth - 1)->getName(), QStringLiteral("tC") + QString::fromLatin1(bottomText));
    }

    void documentSizes_data()
    {
        // Lengths follow the same rule as drive sizes: a number from 0 to int64Max is kept, and
        // the negative or too large ones here read as 0.
        QTest::addColumn<QString>("length");
        QTest::addColumn<qint64>("size");
        QTest::newRow("plain") << "100" << qint64(100);
        QTest::newRow("negative") << "-5" << qint64(0);
        QTest::newRow("negative limit") << "-9223372036854775808" << qint64(0);
        QTest::newRow("limit") << "9223372036854775807" << int64Max;
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << qint64(0);
    }
    // One entry goes through all three readers, so the rule is checked for plain, favourite and
    // stream entries alike.
    void documentSizes()
    {
        QFETCH(QString, length);
        QFETCH(qint64, size);
        QDomDocument doc;
        QVERIFY(SafeXml::setContent(doc,
            QStringLiteral("<atom:entry><atom:link rel=\"alternate\" length=\"%1\"/></atom:entry>").arg(length),
            QStringLiteral("entry")));
        const QDomElement entry = doc.documentElement();
        const std::unique_ptr<CloudFileInfo> plain(CloudFileInfo::fromXML(entry));
        QCOMPARE(plain->getSize(), size);
        const std::unique_ptr<CloudFileInfo> favorite(CloudFileInfo::fromFavoriteXML(entry));
        QCOMPARE(favorite->getSize(), size);
        const std::unique_ptr<CloudFileInfo> stream(CloudFileInfo::fromStreamXML(entry));
        QCOMPARE(stream->getSize(), size);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output is included after it
// because the class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestHostileReplies)
#include "tst_hostilereplies.moc"
