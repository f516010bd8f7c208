/*
 * Checks how a listing reply in XML becomes a CloudFilePage with its records and paging values.
 * Small helpers assemble replies from a feed wrapper, records and a paging block, and the data
 * functions turn them into rows. For each row one page is filled by read, which picks a reader
 * itself, and a second one by readDocument; describe prints both as text and the texts must match.
 * The rows then pin down the record count and either the reader that took the reply or the parsed
 * and paging flags. A separate test follows records out of a page that is deleted before them.
 */
#include "core/cloudfileinfo.h"
#include "core/cloudfilepage.h"

#include <QtTest>

#include <ctime>

namespace {

// Puts the fields of one record on a single line, so that two records can be compared as strings
// and a failure prints both.
QString describe(CloudFileInfo* r)
{
    // A slot emptied by release holds null, so it gets its own text instead of being read through.
    if (!r)
        return QStringLiteral("(released)");
    // A null and an empty mime both print as empty brackets; the last field tells them apart.
    // Times are printed with milliseconds, and a UTC time also gets a Z, so a time kept in another
    // zone shows as a difference.
    return QStringLiteral("name=[%1] id=[%2] folder=[%3] size=%4 mime=[%5] href=[%6] md5=[%7] streams=%8 "
                          "published=%9 updated=%10 encrypt=%11 mime-null=%12")
        .arg(r->getName(), r->getId(), r->getFolderId())
        .arg(r->getSize())
        .arg(r->getMime(), r->getHref(), r->getRemoteChecksum())
        .arg(r->getStreamCount())
        .arg(r->getPublished().toString(Qt::ISODateWithMs), r->getUpdated().toString(Qt::ISODateWithMs))
        .arg(r->isEncrypt())
        .arg(r->getMime().isNull());
}

// The whole page as text, so that a difference shows where it is.
QString describe(const CloudFilePage& page)
{
    // The flags and paging values come first, so two pages without records still differ when one
    // parsed and the other did not.
    QStringList lines { QStringLiteral("parsed %1, paging %2: %3 %4 %5")
                            .arg(page.parsed())
                            .arg(page.pagingRead())
                            .arg(page.totalResults())
                            .arg(page.itemsPerPage())
                            .arg(page.startIndex()) };
    // One line for each record in page order, which makes a missing, extra or swapped record a
    // difference in the text too.
    for (CloudFileInfo* record : page.records())
        lines << describe(record);
    return lines.join(QLatin1Char('\n'));
}

// Wraps the inner markup in the envelope and declares the atom, dc and os prefixes. Rows that use
// these prefixes under a bare root leave them undeclared and still expect records, so element
// names are matched as written, prefix included.
QByteArray feed(const QByteArray& inner)
{
    return "<soap:Envelope xmlns:soap=\"s\"><soap:Body><queryFolderResponse><atom:feed xmlns:atom=\"a\" "
           "xmlns:dc=\"d\" xmlns:os=\"o\">"
        + inner + "</atom:feed></queryFolderResponse></soap:Body></soap:Envelope>";
}

// The title is inserted as raw markup and used a second time in the document id, so odd bytes or
// tags in it reach two fields at once. The extra markup follows the standard fields; a field
// repeated there is therefore the last of its kind.
QByteArray record(const QByteArray& title, const QByteArray& more = QByteArray())
{
    return "<atom:entry><atom:title>" + title
        + "</atom:title><atom:published>2014-03-01T08:15:00Z</atom:published><atom:updated>2014-03-01T09:15:00Z"
          "</atom:updated><dc:folder>F1</dc:folder><dc:document>D-"
        + title
        + "</dc:document><dc:nrStreams>1</dc:nrStreams><dc:md5>0cc175b9c0f1b6a831c399e269772661</dc:md5>"
          "<atom:link rel=\"alternate\" length=\"16\" type=\"text/plain\" href=\"https://h/documents/F1/D/1\"/>"
        + more + "</atom:entry>";
}

// Rows add this block when the reply should carry complete paging: whatIsAnAnswer expects
// pagingRead to be false without it, even where the records are read.
const QByteArray paging = "<os:totalResults>2500</os:totalResults><os:itemsPerPage>1000</os:itemsPerPage>"
                          "<os:startIndex>1000</os:startIndex>";

} // namespace

// The streaming reader of listing pages stands in for the DOM reader: every row is read both ways and must come out
// the same, record by record and field by field.
class TestCloudFilePage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Keeps standard paths in Qt's test locations, away from the settings and data of the user
        // who runs the tests.
        QStandardPaths::setTestModeEnabled(true);
        // A zone away from UTC makes a time read in the wrong zone visible.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // Makes the C library take up the changed TZ value before the first local time is
        // converted.
        tzset();
    }

    // Each row gives a reply, the number of records expected from it and the reader that read must
    // end up with. Rows are grouped by that reader, from the scanner to the DOM.
    void sameAsTheDocumentReader_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("reader"); // which reader took the reply
        // The readers travel as int because a test column of the enum's own type would need a
        // metatype declaration.
        const int scanner = int(CloudFilePage::Reader::Scanner);
        const int stream = int(CloudFilePage::Reader::Stream);
        const int document = int(CloudFilePage::Reader::Document);

        // In the zone set by initTestCase the clocks jump from 02:00 to 03:00 on 30 March 2014.
        // The time 02:30 of that day therefore exists in UTC but not locally, and a detour through
        // local time would shift it.
        QTest::newRow("a page as the service sends it") << feed(paging + record("a.txt") + record("b.txt.cse")
            + record("c.txt",
                "<dc:client_created>2014-03-01 07:00:00</dc:client_created>"
                "<dc:client_modified timezone=\"Z\">2014-03-01 07:30:00</dc:client_modified>")
            // The client's times in the service's form, also in the local spring-forward hour.
            + record("d.txt",
                "<dc:client_created>2014-03-30T02:30:00Z</dc:client_created>"
                "<dc:client_modified timezone=\"Z\">2014-03-30T02:30:00Z</dc:client_modified>")
            + record("e.txt", "<dc:client_modified>2014-03-01T07:30:00Z</dc:client_modified>"))
                                                        << 5 << scanner;
        // The fields sit directly under a plain root, with line breaks and indentation between the
        // elements and inside the record. None of that white space may end up in a field.
        QTest::newRow("pretty printed") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n  ") + paging
                + "\n  " + record("a.txt", "\n    <dc:client_modified>2014-03-01 07:30:00</dc:client_modified>\n  ")
                + "\n</r>\n" << 1 << scanner;
        QTest::newRow("comments, CDATA, instructions and references in a field")
            << feed(record("a<!--x--> b<![CDATA[ c]]><?p q?> &amp;&lt;&#xE9;&#65;")) << 1 << stream;
        QTest::newRow("blank text is dropped, blank CDATA is kept")
            << feed(record("  ", "<dc:md5>\xC2\xA0</dc:md5><dc:folder> &#32; <![CDATA[ ]]></dc:folder>")) << 1
            << scanner;
        QTest::newRow("Unicode spaces alone") << feed(record("\xE2\x80\x83",
            "<dc:md5>\xE3\x80\x80</dc:md5><dc:folder>\xC2\x85</dc:folder>"
            "<dc:document>\xE2\x80\xA8</dc:document>"))
                                              << 1 << scanner;
        QTest::newRow("text split around markup, some pieces blank")
            << feed(record("a <b> </b><!--c--> <i>d</i>\n<![CDATA[]]> e")) << 1 << stream;
        // The title text has 15001 characters, with 5000 blanks on either side of an empty
        // comment. Trimming the two pieces separately, or a fixed buffer in one reader, would make
        // the texts differ. The comment alone does not send the reply to the streaming parser.
        QTest::newRow("a long title") << feed(
            record(QByteArray(5000, 'x') + QByteArray(5000, ' ') + "<!---->" + QByteArray(5000, ' ') + "y"))
                                      << 1 << scanner;
        // Three entries count: the outer one, the one inside its title and the one directly inside
        // it. The outer record's fields go on after each inner entry ends, so a reader has to
        // return to the record it had open.
        QTest::newRow("records nested in a field and in a record, kept in document order") << feed(
            "<atom:entry><atom:title>out<atom:entry><atom:title>in</atom:title></atom:entry>er</atom:title>"
            "<dc:folder>F1</dc:folder><atom:entry><dc:folder>F2</dc:folder></atom:entry>"
            "<dc:document>D1</dc:document></atom:entry>") << 3 << scanner;
        // Several of the last values are unusable on purpose: the time bad, the length x and the
        // stream count -. Both readers must agree on what such a value leaves behind after a good
        // one came before it.
        QTest::newRow("the last of each field counts, the client's times win")
            << feed("<atom:entry><atom:title>a.cse</atom:title><atom:title>b</atom:title>"
                    "<dc:client_modified timezone=\"Z\">2014-03-01 07:30:00</dc:client_modified>"
                    "<atom:updated>2014-03-01T09:15:00Z</atom:updated>"
                    "<dc:client_modified>2014-03-01 06:30:00</dc:client_modified>"
                    "<atom:published>2014-03-01T08:15:00Z</atom:published><atom:published>bad</atom:published>"
                    "<atom:link length=\"5\" type=\"t\" href=\"h\"/><atom:link length=\"x\"/>"
                    "<dc:nrStreams>3</dc:nrStreams><dc:nrStreams>-</dc:nrStreams></atom:entry>")
            << 1 << scanner;
        // The first totalResults holds 7 with a nested 0, so its joined text is 70, and the later
        // 9 must not replace it. The startIndex inside a record counts as well.
        QTest::newRow("paging values anywhere, the first of each, text below them")
            << QByteArray("<r><a><os:totalResults>7<b>0</b></os:totalResults></a><atom:entry><atom:title>t"
                          "</atom:title><os:startIndex>5</os:startIndex></atom:entry>"
                          "<os:totalResults>9</os:totalResults><os:itemsPerPage>x</os:itemsPerPage></r>")
            << 1 << scanner;
        // The root has the name of a record, yet no record is expected: only elements below the
        // root are candidates.
        QTest::newRow("the root itself counts for paging, not as a record")
            << QByteArray("<atom:entry><os:totalResults>3</os:totalResults><atom:title>t</atom:title></atom:entry>")
            << 0 << scanner;
        QTest::newRow("empty") << QByteArray("<r/>") << 0 << scanner;
        // References have to be resolved before a value is used: the length 1&#48; stands for 10,
        // and the timezone &#90; stands for Z.
        QTest::newRow("references and empty values in attributes, quotes of both kinds")
            << feed("<atom:entry><atom:title>x &gt; y &quot;q&apos;</atom:title>"
                    "<atom:link length='1&#48;' type=\"\" href=\"a&amp;b&#xE9;&lt;\"/>"
                    "<dc:client_modified timezone='&#90;'>2014-03-01 07:30:00</dc:client_modified></atom:entry>")
            << 1 << scanner;
        // The literal is split before the b because a hexadecimal escape takes every hex digit
        // that follows; written in one piece, \x90b would be a single escape. The same reason
        // splits the literals of the broken bytes and of the control character below.
        const QByteArray rare = QByteArray("a\xEF\xB7\x90") + "b\xEF\xBB\xBF\xEF\xBF\xBD&#xFDEF;&#xFEFF;.txt";
        QTest::newRow("noncharacters, a byte order mark inside, the replacement character")
            << feed(record(rare)) << 1 << scanner;
        // What the byte scanner leaves to the streaming parser.
        QTest::newRow("characters beyond 16 bits") << feed(record("\xF0\x9F\x98\x80.txt")) << 1 << stream;
        QTest::newRow("references to control characters") << feed(record("a&#9;b&#xA;c&#13;")) << 1 << stream;
        // The reply is decoded to a QString so that its UTF-16 units can be written out as bytes,
        // two for each unit. utf16() uses the byte order of the machine, and the mark FF FE in
        // front announces little-endian.
        const QString wide = QString::fromUtf8(feed(paging + record("\xC3\xA9t\xC3\xA9.txt")));
        QTest::newRow("UTF-16 with a byte order mark")
            << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2) << 1
            << stream;
        QTest::newRow("UTF-8 byte order mark") << QByteArray("\xEF\xBB\xBF") + feed(record("a")) << 1 << stream;
        QTest::newRow("Latin-1 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + feed(record("\xE9t\xE9")) << 1 << stream;

        // Left to the DOM reader, which reads them in its own way.
        QTest::newRow("a link with a raw line break and tab in its attributes")
            << feed(record("a", "<atom:link length=\"1\" type=\"text/plain;\n\tcharset=x\" href=\"h\"/>")) << 1
            << document;
        QTest::newRow("an undeclared entity") << feed(record("a&nbsp;b")) << 1 << document;
        QTest::newRow("a character reference the streaming parser refuses") << feed(record("a&#0;b")) << 1 << document;
        // The DOM's parser keeps only the low 16 bits of such a reference.
        QTest::newRow("a character reference beyond 16 bits") << feed(record("a&#x1F600;b&#128512;")) << 1 << document;
        // The reply falls through to the DOM reader and gives no record: its refusal counts, even
        // though the streaming parser would accept these names.
        QTest::newRow("names beyond plain letters, which only the streaming parser takes")
            << feed(record("a", "<atom:link le\xEF\xBF\xBFngth=\"1\" type\x01=\"t\"/>")) << 0 << document;
        QTest::newRow("a repeated attribute")
            << feed(record("a", "<atom:link length=\"1\" length=\"2\"/>")) << 1 << document;
        const QByteArray broken = QByteArray("a\xC0\x80") + "b\x80" + "c\xED\xA0\x80" + "d\xEF\xBF\xBE";
        QTest::newRow("broken UTF-8: overlong, lone continuation, surrogate, U+FFFE")
            << feed(record(broken)) << 0 << document;
        QTest::newRow("a control character") << feed(record(QByteArray("a\x01") + "b")) << 1 << document;
        // The streaming parser makes line ends single line feeds; the DOM's keeps them as they are.
        QTest::newRow("carriage returns") << feed(record("a\r\nb\rc", "\r\n")) << 1 << document;
        QTest::newRow("XML 2.0") << QByteArray("<?xml version=\"2.0\"?>") + feed(record("a")) << 1 << document;

        // Refused or malformed: an empty page with the defaults, whichever reader.
        QTest::newRow("not well formed") << feed(record("a")).left(200) << 0 << document;
        // A complete record comes before the extra root and is still not given out, so a reader
        // must reach the end of the reply before its records count.
        QTest::newRow("a second root") << feed(record("a")) + "<x/>" << 0 << document;
        QTest::newRow("a document type") << QByteArray("<!DOCTYPE r [<!ENTITY e \"x\">]>") + feed(record("&e;")) << 0
                                         << document;
        // Both replacements add 1000 tags, so the reply stays well formed and depth alone empties
        // the page. With four elements around the inserted ones, the title sits at level 1006.
        QByteArray deep = feed(paging + record("a"));
        deep.replace("<atom:entry>", QByteArray("<d>").repeated(1000) + "<atom:entry>");
        deep.replace("</atom:entry>", "</atom:entry>" + QByteArray("</d>").repeated(1000));
        QTest::newRow("nested too deep") << deep << 0 << document;
        QTest::newRow("not XML") << QByteArray("<<<") << 0 << document;
        QTest::newRow("a double hyphen in a comment") << feed(record("a<!-- x -- y -->")) << 0 << document;
        QTest::newRow("a CDATA end in text") << feed(record("a]]>b")) << 0 << document;
        QTest::newRow("an end tag of another name")
            << feed(record("a").replace("</atom:title>", "</atom:titel>")) << 0 << document;
        QTest::newRow("attribute values unquoted or run together")
            << feed(record("a", "<atom:link length=1/><atom:link a=\"1\"b=\"2\"/>")) << 0 << document;
        QTest::newRow("markup after the root") << feed(record("a")) + "<!--x-->text" << 0 << document;
    }

    // Fills one page through the reader that read chooses and one through the DOM reader, then
    // compares them. The record count keeps a row from passing merely because both pages came out
    // empty.
    void sameAsTheDocumentReader()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, records);
        QFETCH(int, reader);
        CloudFilePage streamed;
        streamed.read(reply, QStringLiteral("queryFolder"));
        CloudFilePage dom;
        dom.readDocument(reply, QStringLiteral("queryFolder"));
        QCOMPARE(describe(streamed), describe(dom));
        QCOMPARE(streamed.records().size(), records);
        // Without this check a reply that quietly falls back to a slower reader would still pass,
        // since the result is the same.
        QCOMPARE(int(streamed.reader()), reader);
    }

    // Only a reply that parses and gives its paging is a folder's answer; anything else must not read as an empty
    // last page (its folder's documents would all read as removed). Both readers judge each reply the same way.
    void whatIsAnAnswer_data()
    {
        // Parsed and paging are separate columns because a reply can be well formed and still not
        // be a listing; only both together make an answer.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<bool>("paging");
        QTest::addColumn<int>("records");
        const QByteArray page = feed(paging + record("a") + record("b") + record("c"));
        const QByteArray declared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + page;
        // A total of 0 with all three values present is a real answer, which sets an empty folder
        // apart from a failed reply.
        const QByteArray emptyFolder
            = feed("<os:totalResults>0</os:totalResults><os:itemsPerPage>1000</os:itemsPerPage>"
                   "<os:startIndex>0</os:startIndex>");
        QTest::newRow("a page") << declared << true << true << 3;
        QTest::newRow("an empty folder that says so") << emptyFolder << true << true << 0;
        // Keeps the value 0 and the first 12 of the 18 characters of its end tag. A paging value
        // seen before the break must not count.
        QTest::newRow("cut inside a paging value")
            << emptyFolder.left(emptyFolder.indexOf("</os:totalResults>") + 12) << false << false << 0;
        // The inner search finds the end of the first record and the outer one the start of the
        // second. One whole record remains in the reply, and still none may be given out.
        QTest::newRow("cut between records")
            << page.left(page.indexOf("<atom:entry>", page.indexOf("</atom:entry>"))) << false << false << 0;
        QTest::newRow("cut inside the last end tag") << page.left(page.size() - 3) << false << false << 0;
        QTest::newRow("empty body") << QByteArray() << false << false << 0;
        // The copy is needed because replace changes the array in place and declared is shared by
        // several rows.
        QTest::newRow("a declaration repeating an attribute")
            << QByteArray(declared).replace("encoding=\"UTF-8\"", "encoding=\"UTF-8\" encoding=\"UTF-8\"") << false
            << false << 0;
        QTest::newRow("a declaration repeating its version")
            << QByteArray(declared).replace("version=\"1.0\"", "version=\"1.0\" version=\"1.0\"") << false << false
            << 0;
        QTest::newRow("a declaration after the start") << " " + declared << false << false << 0;
        QTest::newRow("no paging values") << feed(record("a")) << true << false << 1;
        // One unreadable value of the three is enough to make pagingRead false, while the three
        // records are still read.
        QTest::newRow("a paging value that is no number")
            << QByteArray(page).replace("<os:totalResults>2500<", "<os:totalResults>25x0<") << true << false << 3;
        // This page is well formed, so parsed is true; the absent paging values are what give it
        // away.
        QTest::newRow("an error page") << QByteArray("<html><head><title>502 Bad Gateway</title></head></html>") << true
                                       << false << 0;
    }

    void whatIsAnAnswer()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, parsed);
        QFETCH(bool, paging);
        QFETCH(int, records);
        CloudFilePage streamed;
        streamed.read(reply, QStringLiteral("queryFolder"));
        CloudFilePage dom;
        dom.readDocument(reply, QStringLiteral("queryFolder"));
        QCOMPARE(describe(streamed), describe(dom));
        QCOMPARE(streamed.parsed(), parsed);
        QCOMPARE(streamed.pagingRead(), paging);
        QCOMPARE(streamed.records().size(), records);
    }

    // What the page did not give away goes with it; what it gave away is the new owner's.
    void ownership()
    {
        // Allocated on the heap so that the page can be deleted while a record taken from it is
        // still in use.
        auto* page = new CloudFilePage;
        page->read(feed(record("a") + record("b") + record("c")), QStringLiteral("queryFolder"));
        QCOMPARE(page->records().size(), 3);
        std::unique_ptr<CloudFileInfo> kept(page->release(1));
        QCOMPARE(kept->getName(), QStringLiteral("b"));
        // A second release of the same index and an index past the three records both give null.
        // The released slot stays in the list as null, so the other records keep their positions.
        QVERIFY(!page->release(1));
        QVERIFY(!page->release(7));
        QVERIFY(!page->records().at(1));
        delete page; // frees a and c only; the sanitizer build sees a double free or a leak
        QCOMPARE(kept->getName(), QStringLiteral("b"));
    }
};

// Runs the tests without a GUI application. The moc output is included below because the class
// with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestCloudFilePage)
#include "tst_cloudfilepage.moc"
