// Times each reader of service replies and of old files, from the bytes to the objects, on about 1 MB of input in
// three shapes: dense (many records side by side), deep (chains of records nested 900 levels, repeated) and
// truncated (the dense input cut short inside a record, so it is refused). Prints the median thread CPU time and
// wall time of a few runs per reader and shape; every reading should stay well under 200 ms.
//
// Run by hand from a release build: ./bench_readers [--runs N] [--only reader] [--shape shape] [--size bytes]
#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "core/cloudfolderfavcache.h"
#include "core/cloudprofile.h"
#include "core/safexml.h"
#include "store/dbfacade.h"
#include "store/legacyxmlfile.h"
#include "store/snapshot.h"
#include "store/snapshotxmlreader.h"
#include "store/sqmanager.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

// Counts only the elements deep() opens for one chain; those of the head and of the leaf record
// come on top. For treeShape that makes 4 in the head, 900 in the chain and 2 in the leaf, 906
// nested elements.
constexpr int chainDepth = 900;

// CPU time of the calling thread, so waiting for the disk or for a processor is left out, as is
// work done on other threads. Only the difference of two readings means something.
qint64 cpuMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // The seconds are widened before the multiplication, and the nanoseconds are cut to whole
    // microseconds: 2 s and 1500999 ns give 2001500.
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

QByteArray n(int i) { return QByteArray::number(i); }

// One reader's documents: head, records, tail. record(i) stands alone in the dense shape; the deep shape nests
// open(i) ... close chainDepth times, with record(i) as the innermost leaf.
struct Shape {
    // Leaves its outer elements open, and declares the namespace prefixes that the records use
    // without declaring them again.
    QByteArray head;
    // Closes what head left open, in reverse order, so head + tail alone is already a complete
    // document.
    QByteArray tail;
    std::function<QByteArray(int)> record;
    // Must leave exactly one element open, the one that close ends; otherwise the repeated closing
    // tags in deep() would not match.
    std::function<QByteArray(int)> open;
    QByteArray close;
};

// Adds whole records as long as they fit together with the tail, so the result does not pass size
// unless head and tail alone do. With a head of 100 bytes, a tail of 20, records of 50 and a size
// of 1000, 17 records fit and the document has 970 bytes. A record must not be empty, or the loop
// would not end.
QByteArray dense(const Shape& shape, int size)
{
    QByteArray data = shape.head;
    for (int i = 0;; ++i) {
        const QByteArray record = shape.record(i);
        // The tail is counted before the record is added, because it still has to fit once the
        // loop stops.
        if (data.size() + record.size() + shape.tail.size() > size)
            return data + shape.tail;
        data += record;
    }
}

// Adds chains whole or not at all. One chain of loginShape is over 50 kB, so with a much smaller
// --size the deep document is just head and tail, without any record.
QByteArray deep(const Shape& shape, int size)
{
    QByteArray data = shape.head;
    // One counter runs through levels and leaves alike: the first chain opens 0 to 899 and has
    // leaf 900, and the next starts at 901. Ids made from it therefore differ over the whole
    // document.
    for (int i = 0;;) {
        QByteArray chain;
        for (int level = 0; level < chainDepth; ++level)
            chain += shape.open(i++);
        chain += shape.record(i++);
        // As many closing tags as levels opened above; the leaf has closed itself already.
        chain += shape.close.repeated(chainDepth);
        if (data.size() + chain.size() + shape.tail.size() > size)
            return data + shape.tail;
        data += chain;
    }
}

// Cut inside the last records, where a broken download or a full disk would leave it.
QByteArray truncated(const Shape& shape, int size)
{
    // Starting from the dense document keeps both shapes alike up to the cut, so their times can
    // be compared.
    QByteArray data = dense(shape, size);
    // Takes off the tail and 37 bytes more. Each record here is longer than that, so the cut falls
    // inside the last one and the outer elements stay open, which makes the document malformed at
    // its very end, after nearly all of it has been read.
    data.truncate(data.size() - shape.tail.size() - 37);
    return data;
}

// The dense record of both drive shapes. quotaLimit and maxFileSize are too large for a signed
// 32-bit integer, the latter by just one. The product i * 1000 is an int and holds up to i =
// 2147483, while 1 MB takes only a few thousand records.
QByteArray driveRecord(int i)
{
    return "<drive><driveId>D" + n(i) + "</driveId><ownerId>4711</ownerId><folderId>F" + n(i)
        + "</folderId><name>Drive " + n(i) + "</name><sysname>drive" + n(i)
        + "</sysname><system>home</system><currentSize>" + n(i * 1000)
        + "</currentSize><quotaLimit>5000000000</quotaLimit><readLocked>false</readLocked>"
          "<writeLocked>false</writeLocked><created>2014-03-01T08:15:00Z</created>"
          "<maxFileSize>2147483648</maxFileSize></drive>";
}

// The deep form puts each drive inside the one before it instead of side by side in the drives
// element, and gives it only an id and a name.
Shape loginShape()
{
    return Shape { "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"urn:s\" xmlns:pmd=\"urn:v\">"
                   "<soap:Body><pmd:loginResponse><userid>4711</userid><firstname>Ann</firstname><drives>",
        "</drives></pmd:loginResponse></soap:Body></soap:Envelope>", driveRecord,
        [](int i) { return "<drive><driveId>D" + n(i) + "</driveId><name>Nested " + n(i) + "</name>"; }, "</drive>" };
}

// Differs from loginShape in that the drives stand directly in the response, with no drives
// element around them, and in that the nested ones carry a sysname instead of a name.
Shape driveInfoShape()
{
    return Shape { "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"urn:s\" xmlns:pmd=\"urn:v\">"
                   "<soap:Body><pmd:getDriveInfoResponse>",
        "</pmd:getDriveInfoResponse></soap:Body></soap:Envelope>", driveRecord,
        [](int i) { return "<drive><driveId>D" + n(i) + "</driveId><sysname>s" + n(i) + "</sysname>"; }, "</drive>" };
}

// The head opens a root folder with an empty name, so all generated folders lie below it. In the
// deep shape the names repeat every ten levels while the ids stay distinct.
Shape treeShape()
{
    return Shape { "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"urn:s\" xmlns:fs=\"urn:fs\">"
                   "<soap:Body><fs:getFolderTreeResponse><fs:folder id=\"R\" name=\"\" type=\"folder\">",
        "</fs:folder></fs:getFolderTreeResponse></soap:Body></soap:Envelope>",
        [](int i) {
            // Each dense record brings two folders, one inside the other, so the cache receives
            // twice as many folders as there are records.
            return "<fs:folder id=\"F" + n(i) + "\" name=\"Folder " + n(i) + "\" checksum=\"c" + n(i)
                + "\"><fs:folder id=\"G" + n(i) + "\" name=\"Inner\"/></fs:folder>";
        },
        [](int i) { return "<fs:folder id=\"F" + n(i) + "\" name=\"n" + n(i % 10) + "\">"; }, "</fs:folder>" };
}

// All entries name P as their folder, which is the folder that the fileListing row of readers()
// puts into the cache beforehand. The number i also serves as the length, so the sizes differ from
// entry to entry.
QByteArray entry(int i)
{
    return "<atom:entry><atom:title>IMG_" + n(i) + ".jpg</atom:title><dc:document>D" + n(i)
        + "</dc:document><dc:folder>P</dc:folder><dc:md5>0cc175b9c0f1b6a831c399e269772661</dc:md5>"
          "<atom:published>2014-03-01T08:15:00Z</atom:published><atom:updated>2014-03-01T08:15:00Z</atom:updated>"
          "<atom:link length=\""
        + n(i) + "\" type=\"image/jpeg\" href=\"https://h/d" + n(i) + "\"/></atom:entry>";
}

// In the deep shape an entry stays open after its folder element, so the next entry begins inside
// it; only the innermost one has a checksum, dates and a link.
Shape listingShape()
{
    return Shape { "<?xml version=\"1.0\" encoding=\"UTF-8\"?><atom:feed xmlns:atom=\"urn:a\" xmlns:dc=\"urn:dc\">",
        "</atom:feed>", entry,
        [](int i) {
            return "<atom:entry><atom:title>f" + n(i) + ".txt</atom:title><dc:document>D" + n(i)
                + "</dc:document><dc:folder>P</dc:folder>";
        },
        "</atom:entry>" };
}

// The dense records are self-closing, while the deep ones are left open to hold the next favorite.
// Each favorite has its own folder_id.
Shape favoritesShape()
{
    return Shape { "<?xml version=\"1.0\" encoding=\"UTF-8\"?><pmd:getFavoritesResponse xmlns:pmd=\"urn:pmd\">"
                   "<favorites id=\"FR\">",
        "</favorites></pmd:getFavoritesResponse>",
        [](int i) {
            return "<favorite id=\"f" + n(i) + "\" folder_id=\"S" + n(i) + "\" name=\"Share " + n(i)
                + "\" access=\"update\" sharingUserName=\"ann\" created=\"2014-03-01\"/>";
        },
        [](int i) { return "<favorite id=\"f" + n(i) + "\" folder_id=\"S" + n(i) + "\" name=\"n" + n(i % 10) + "\">"; },
        "</favorite>" };
}

// Mixes folders and documents in the dense shape; the chains of the deep shape consist of folders,
// apart from those leaves that happen to be documents.
Shape favoriteListingShape()
{
    return Shape { "<?xml version=\"1.0\" encoding=\"UTF-8\"?><atom:feed xmlns:atom=\"urn:a\" xmlns:dc=\"urn:dc\">",
        "</atom:feed>",
        [](int i) {
            // Every fourth entry is a child folder, beginning with the first: 0, 4 and 8 are
            // folders, 1, 2 and 3 are documents. S1 is the folder id that the favoriteListing row
            // passes to its reader.
            if (i % 4 == 0)
                return "<atom:entry><atom:title>Folder " + n(i)
                    + "</atom:title><dc:folder>S1</dc:folder>"
                      "<dc:childFolder>C"
                    + n(i) + "</dc:childFolder><atom:link rel=\"enclosure\" href=\"https://h/c" + n(i)
                    + "\"/></atom:entry>";
            return "<atom:entry><atom:title>notes " + n(i) + ".txt</atom:title><dc:document>D" + n(i)
                + "</dc:document><dc:md5>0cc175b9c0f1b6a831c399e269772661</dc:md5>"
                  "<atom:updated>2014-03-01T08:15:00Z</atom:updated><atom:link rel=\"alternate\" length=\""
                + n(i) + "\" type=\"text/plain\"/><atom:link rel=\"enclosure\" href=\"https://h/d" + n(i)
                + "\"/></atom:entry>";
        },
        [](int i) {
            return "<atom:entry><atom:title>f" + n(i) + "</atom:title><dc:childFolder>C" + n(i) + "</dc:childFolder>";
        },
        "</atom:entry>" };
}

// Shared by the current and the legacy shape, whose tails close the element. The totals are
// constants and do not follow the records that come after, so they cannot be used to check a
// reading.
QByteArray snapshotHead()
{
    return "<snapshot path=\"/home/u/Docs\" created=\"2024-03-04 05:06:07\" files=\"3\" bytes=\"30\" "
           "bytesDocuments=\"10\" bytesPictures=\"20\" bytesMusic=\"0\" bytesVideo=\"0\" bytesOther=\"0\" "
           "name=\"Docs\" folderId=\"100\">";
}

// Folder and document ids are numbers, as the service gives them and the database keys them.
QByteArray id(int i, int j = 0) { return n(1000 + i * 16 + j); }

// The ids of one record lie in a block of 16 numbers. For i = 2 the folder has 1032 and its files
// 1033 to 1040, and the next folder starts at 1048.
Shape snapshotShape()
{
    return Shape { snapshotHead(), "</snapshot>",
        [](int i) {
            QByteArray folder = "<folder n=\"folder " + n(i) + "\" p=\"\" fid=\"" + id(i) + "\" c=\"2024-03-04\">";
            // The file number starts at 1 because id(i, 0) is the folder's own id, and it has to
            // stay below 16 or it would run into the next folder's ids.
            for (int j = 1; j <= 8; ++j)
                folder += "<file n=\"file " + n(j) + ".txt\" s=\"" + n(i * 10 + j)
                    + "\" m=\"2024-03-04 05:06:07\" cfid=\"" + id(i) + "\" cdid=\"" + id(i, j)
                    + "\" c=\"abc\" cn=\"file " + n(j) + ".txt\" cs=\"" + n(i * 10 + j)
                    + "\" cm=\"2024-03-04 05:07:07\"/>";
            return folder + "</folder>";
        },
        [](int i) { return "<folder n=\"d" + n(i % 10) + "\" p=\"\" fid=\"" + id(i) + "\" c=\"c\">"; }, "</folder>" };
}

// Carries longer attribute names than snapshotShape and line breaks between its elements. With six
// files per folder instead of eight, the same number of bytes holds a different number of rows, so
// the two rows of the table do not compare file by file.
Shape legacyShape()
{
    return Shape { snapshotHead(), "</snapshot>",
        [](int i) {
            QByteArray folder = "<folder path=\"\" name=\"folder " + n(i) + "\" folderId=\"" + id(i)
                + "\" checksum=\"2024-03-04\" >\n";
            for (int j = 1; j <= 6; ++j)
                folder += "<file name=\"file " + n(j) + ".txt\" size=\"" + n(i * 10 + j)
                    + "\" modified=\"2024-03-04 05:06:07\" vellumoFolderId=\"" + id(i) + "\" vellumoDocumentId=\""
                    + id(i, j) + "\" checksum=\"abc\" iname=\"file " + n(j) + ".txt\" isize=\"" + n(i * 10 + j)
                    + "\" imodified=\"2024-03-04 05:07:07\" />";
            return folder + "</folder>\n";
        },
        [](int i) {
            return "<folder path=\"\" name=\"d" + n(i % 10) + "\" folderId=\"" + id(i) + "\" checksum=\"c\" >\n";
        },
        "</folder>\n" };
}

// The caller supplies the document, so the tree stays whole while a reader walks the returned
// element. Refused bytes give a null element: the cache readers are called with it, whereas
// snapshotDom tests for it and skips the import.
QDomElement parsed(QDomDocument& doc, const QByteArray& bytes, const char* origin)
{
    // A refused reply reaches no reader, as in the client.
    if (!SafeXml::setContent(doc, bytes, QString::fromLatin1(origin)))
        return QDomElement();
    return doc.documentElement();
}

// One row of the benchmark. main() calls prepare before each single read, so every run meets the
// same state, and read gets the raw bytes, so its time includes the parsing.
struct Reader {
    // Printed in the first column and compared with the --only argument, which has to match it
    // exactly.
    const char* name;
    Shape shape;
    std::function<void()> prepare; // outside the timing
    std::function<void(const QByteArray&)> read;
};

// Set by main() once the temporary directory exists; the legacy rows write and read this file, so
// it has to be set before they run.
QString legacyPath;

// Opening for writing empties the file, so nothing of a longer earlier input remains. The file is
// closed on return, so a read that follows sees all bytes. Both legacy rows call this inside read,
// which makes the writing part of their times.
void writeLegacy(const QByteArray& bytes)
{
    QFile file(legacyPath);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Gives the importing rows an empty database with one account in it. It deletes the existing one
// first, so main() redirects HOME and turns on the test paths before the first call; keep that
// order.
void freshDatabase()
{
    sqManager::getInstance()->deleteDB();
    sqManager::getInstance()->openDB();
    // The account the imported rows belong to.
    DBFacade::insertIntoTable(QStringLiteral("user_table"),
        { 1, QStringLiteral("u"), QVariant(), 0, 0, 0, QStringLiteral("false"), QStringLiteral("2024-01-01 00:00:00"),
            QStringLiteral("DEFAULT"), 0 });
    // The same number as the first value of the account row above. The login and driveInfo rows
    // clear this shared profile, so the id is set at every preparation and not just once at the
    // start.
    CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));
}

// The rows run in the order given here. The lambdas that need the small documents below capture
// them by value, since the table outlives this function's locals.
QList<Reader> readers()
{
    const QByteArray tree = "<r><fs:folder id=\"R\" name=\"\"><fs:folder id=\"P\" name=\"Photos\"/></fs:folder></r>";
    const QByteArray favorites = "<r><favorites id=\"FR\"><favorite id=\"f1\" folder_id=\"S1\" name=\"Share\"/>"
                                 "</favorites></r>";
    return {
        { "login", loginShape(), [] { CloudProfile::getInstance()->clear(); },
            [](const QByteArray& bytes) {
                // The parser takes a pointer to bytes it may change; the copy keeps the input
                // intact for the next run.
                QByteArray copy = bytes;
                CloudProfile::getInstance()->parseLoginResponse(&copy);
            } },
        { "driveInfo", driveInfoShape(), [] { CloudProfile::getInstance()->clear(); },
            [](const QByteArray& bytes) {
                QByteArray copy = bytes;
                CloudProfile::getInstance()->parseDriveInfoResponse(&copy, QString());
            } },
        { "folderTree", treeShape(), [] { CloudFolderCache::getInstance()->clear(); },
            [](const QByteArray& bytes) {
                // The document ends with the lambda, so freeing the tree is part of the measured
                // time, here and in the other rows that build one.
                QDomDocument doc;
                CloudFolderCache::getInstance()->cacheFolders(
                    QStringLiteral("quilm"), parsed(doc, bytes, "getFolderTree"));
            } },
        { "fileListing", listingShape(),
            [tree] {
                // Clearing comes first, so each run starts with just the folders R and P and not
                // with the files of the run before.
                CloudFolderCache::getInstance()->clear();
                QDomDocument doc;
                CloudFolderCache::getInstance()->cacheFolders(QStringLiteral("quilm"), parsed(doc, tree, "tree"));
            },
            [](const QByteArray& bytes) {
                QDomDocument doc;
                CloudFolderCache::getInstance()->cacheFolderFileListing(parsed(doc, bytes, "getFolderFileListing"));
            } },
        { "favorites", favoritesShape(), [] { CloudFolderFavCache::getInstance()->clear(); },
            [](const QByteArray& bytes) {
                QDomDocument doc;
                CloudFolderFavCache::getInstance()->cacheFavorites(
                    QStringLiteral("Favorites"), parsed(doc, bytes, "getFavorites"));
            } },
        { "favoriteListing", favoriteListingShape(),
            [favorites] {
                // Leaves one favorite, f1 with folder S1, the pair that the read below names as
                // the owner of the listing.
                CloudFolderFavCache::getInstance()->clear();
                QDomDocument doc;
                CloudFolderFavCache::getInstance()->cacheFavorites(
                    QStringLiteral("Favorites"), parsed(doc, favorites, "favorites"));
            },
            [](const QByteArray& bytes) {
                QDomDocument doc;
                CloudFolderFavCache::getInstance()->cacheFolderListing(
                    parsed(doc, bytes, "getFavoriteFolderListing"), QStringLiteral("f1"), QStringLiteral("S1"));
            } },
        { "snapshot", snapshotShape(), freshDatabase,
            [](const QByteArray& bytes) {
                // The returned snapshot belongs to the caller. Deleting it here keeps memory from
                // growing over the runs and counts its release in the time; a null result would do
                // no harm to delete.
                delete SnapshotXmlReader::fromDocument(bytes, QStringLiteral("user.xml"), true);
            } },
        // An old user file, read from disk the way the import reads it.
        { "legacy", legacyShape(), freshDatabase,
            [](const QByteArray& bytes) {
                writeLegacy(bytes);
                QByteArray read;
                LegacyXmlFile::readBytes(legacyPath, &read);
                delete SnapshotXmlReader::fromDocument(read, legacyPath, true);
            } },
        // The same two through a DOM, as they were read before, for comparison.
        { "snapshotDom", snapshotShape(), freshDatabase,
            [](const QByteArray& bytes) {
                QDomDocument doc;
                const QDomElement root = parsed(doc, bytes, "user.xml");
                if (!root.isNull())
                    delete Snapshot::fromXML(root, true);
            } },
        { "legacyDom", legacyShape(), freshDatabase,
            [](const QByteArray& bytes) {
                writeLegacy(bytes);
                QDomDocument doc;
                LegacyXmlFile::read(legacyPath, &doc);
                // A document that was not filled has a null root element, and then the import is
                // left out.
                const QDomElement root = doc.documentElement();
                if (!root.isNull())
                    delete Snapshot::fromXML(root, true);
            } },
    };
}

// Works on a copy, so the caller's order is kept. With an even number of values it takes the upper
// of the two middle ones: 1, 2, 3, 4 give 3. No values, as with --runs 0, give 0.
qint64 median(QVector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// BENCH_VERBOSE=1 shows the readers' log lines.
void quiet(QtMsgType, const QMessageLogContext&, const QString& message)
{
    // Looked up at the first message only, so changing the variable later in the run has no
    // effect.
    static const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    if (verbose)
        std::fprintf(stderr, "%s\n", qPrintable(message.left(300)));
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    int size = 1024 * 1024;
    QString only;
    QString onlyShape;
    const QStringList args = app.arguments();
    // Options are read as pairs of name and value. An unknown name is skipped together with its
    // value, and a last name without a value is ignored: "--runs 3 --only" just sets the runs.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--only"))
            only = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--shape"))
            onlyShape = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--size"))
            size = args.at(i + 1).toInt();
    }
    // Line buffering shows each row as soon as it is measured, even when the output goes to a
    // pipe. It has to be set before the first output.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Installed before the database is first opened, so log lines from that are held back too, and
    // printing them does not enter the times.
    qInstallMessageHandler(quiet);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    legacyPath = home.filePath(QStringLiteral("user.xml"));
    freshDatabase();

    // "parse" is the document alone, as the reader's part of it: what the readers add is the rest.
    std::printf(
        "%-16s %-10s %9s %12s %12s %12s\n", "reader", "shape", "bytes", "median cpu", "median wall", "parse cpu");
    using Make = QByteArray (*)(const Shape&, int);
    // The names here are what --shape is compared with; each function builds its input from the
    // same reader's Shape.
    const struct {
        const char* name;
        Make make;
    } shapes[] = { { "dense", dense }, { "deep", deep }, { "truncated", truncated } };
    for (const Reader& reader : readers()) {
        if (!only.isEmpty() && only != QLatin1String(reader.name))
            continue;
        for (const auto& shape : shapes) {
            if (!onlyShape.isEmpty() && onlyShape != QLatin1String(shape.name))
                continue;
            // Built once per reader and shape, outside the timing, so all runs read the same
            // bytes.
            const QByteArray input = shape.make(reader.shape, size);
            // One reading first, not counted: the first touch of fresh memory is not the reader's cost.
            reader.prepare();
            reader.read(input);
            QVector<qint64> cpu;
            QVector<qint64> wall;
            QVector<qint64> parse;
            for (int run = 0; run < runs; ++run) {
                const qint64 start = cpuMicroseconds();
                {
                    // The block ends the document's life before the clock is read again, so the
                    // parse column includes freeing the tree, as the DOM readers' own times do.
                    QDomDocument doc;
                    SafeXml::setContent(doc, input, QStringLiteral("bench"));
                }
                parse.append(cpuMicroseconds() - start);
            }
            for (int run = 0; run < runs; ++run) {
                // Runs before either clock starts; resetting the cache or the database is not the
                // reader's cost.
                reader.prepare();
                QElapsedTimer timer;
                timer.start();
                // The CPU clock is read inside the wall-clock interval at both ends, so the wall
                // time covers at least the same stretch of work.
                const qint64 start = cpuMicroseconds();
                reader.read(input);
                cpu.append(cpuMicroseconds() - start);
                wall.append(timer.nsecsElapsed() / 1000);
            }
            // The medians are in microseconds and are printed as milliseconds: 12345 appears as
            // 12.3.
            std::printf("%-16s %-10s %9d %9.1f ms %9.1f ms %9.1f ms\n", reader.name, shape.name, int(input.size()),
                median(cpu) / 1000.0, median(wall) / 1000.0, median(parse) / 1000.0);
        }
    }
    CloudFolderCache::getInstance()->clear();
    CloudFolderFavCache::getInstance()->clear();
    CloudProfile::getInstance()->clear();
    return 0;
}
