// Feeds the readers of service replies and of old files with mutated copies of the test fixtures (truncations,
// duplicated and deleted elements, deep nesting, entity declarations, extreme numbers, long names, invalid UTF-8)
// and reports, per reader, how many inputs were read or refused and how long the slowest one took. The inputs
// are deterministic: input i of a reader depends only on the seed, the reader and i, so a finding is reproduced
// with --only <reader> --from <i> --count 1.
//
// Run by hand, from a release build for the timings and from the sanitizer build for memory and overflow faults:
//   ./bench_fuzzreaders [--count N] [--seed S] [--only reader] [--from i] [--data tests-folder] [--findings dir]
#include "core/clouddrive.h"
#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfilepage.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "core/cloudfolderfavcache.h"
#include "core/cloudprofile.h"
#include "core/safexml.h"
#include "store/dbfacade.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotxmlreader.h"
#include "store/sqmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QDomNodeList>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <random>

extern "C" void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));

namespace {

constexpr int maxInput = 1024 * 1024;
constexpr qint64 slowMs = 200;

// An empty database with the row of the account the imported rows belong to, without which every row of an import
// fails its key and the import is timed on its failure path.
bool freshDatabase()
{
    sqManager::getInstance()->deleteDB();
    if (!sqManager::getInstance()->openDB())
        return false;
    return DBFacade::insertIntoTable(QStringLiteral("user_table"),
        { 1, QStringLiteral("u"), QVariant(), 0, 0, 0, QStringLiteral("false"), QStringLiteral("2024-01-01 00:00:00"),
            QStringLiteral("DEFAULT"), 0 });
}

QByteArray currentInput;
std::unique_ptr<Snapshot> lastSnapshot;
QByteArray currentLabel;

void dumpCurrent()
{
    std::fprintf(stderr, "\nfuzz: died on %s (%d bytes)\n", currentLabel.constData(), int(currentInput.size()));
    QFile file(QStringLiteral("fuzz-crash.xml"));
    if (file.open(QIODevice::WriteOnly))
        file.write(currentInput);
}

// FUZZ_VERBOSE=1 shows the readers' log lines, refusals among them, tagged with the input.
void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    static const bool verbose = qEnvironmentVariableIsSet("FUZZ_VERBOSE");
    if (verbose)
        std::fprintf(stderr, "%s: %s\n", currentLabel.constData(), qPrintable(message.left(300)));
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        dumpCurrent();
        std::abort();
    }
}

// A stack overflow in a reader lands here, on a stack of its own.
void onCrash(int signal)
{
    dumpCurrent();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void catchCrashes()
{
    static char stack[1 << 16];
    stack_t alternate {};
    alternate.ss_sp = stack;
    alternate.ss_size = sizeof stack;
    sigaltstack(&alternate, nullptr);
    struct sigaction action { };
    action.sa_handler = onCrash;
    action.sa_flags = SA_ONSTACK;
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
}

// The thread's own CPU time: on a busy machine the wall clock says more about the neighbours than about us.
qint64 cpuMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing fixture %s\n", qPrintable(path));
        std::exit(2);
    }
    return file.readAll();
}

struct Rng {
    std::mt19937_64 engine;
    explicit Rng(quint64 seed)
        : engine(seed)
    {
    }
    // A number in [0, n).
    int below(int n) { return n <= 0 ? 0 : int(engine() % quint64(n)); }
    bool chance(int percent) { return below(100) < percent; }
};

// Positions just after a '>' (between elements), or 0 when there is none.
int afterTag(const QByteArray& data, Rng& rng)
{
    for (int tries = 0; tries < 8; ++tries) {
        const int at = data.indexOf('>', rng.below(data.size()));
        if (at >= 0)
            return at + 1;
    }
    const int at = data.indexOf('>');
    return at < 0 ? 0 : at + 1;
}

// The span of one start tag up to its end tag of the same name, or the tag alone when that is not found.
QByteArray someElement(const QByteArray& data, Rng& rng, int* start)
{
    for (int tries = 0; tries < 8; ++tries) {
        const int open = data.indexOf('<', rng.below(data.size()));
        if (open < 0 || open + 1 >= data.size() || data.at(open + 1) == '/' || data.at(open + 1) == '?'
            || data.at(open + 1) == '!')
            continue;
        // A second root element is refused whatever the readers do: not worth an input.
        const int root = data.indexOf('<', data.startsWith("<?xml") ? data.indexOf("?>") : 0);
        if (open == root)
            continue;
        int nameEnd = open + 1;
        while (nameEnd < data.size() && data.at(nameEnd) != ' ' && data.at(nameEnd) != '>' && data.at(nameEnd) != '/'
            && data.at(nameEnd) != '\n')
            ++nameEnd;
        const QByteArray name = data.mid(open + 1, nameEnd - open - 1);
        const int tagEnd = data.indexOf('>', nameEnd);
        if (tagEnd < 0)
            continue;
        int end = tagEnd + 1;
        if (data.at(tagEnd - 1) != '/') {
            const int close = data.indexOf("</" + name + ">", tagEnd);
            if (close >= 0)
                end = close + name.size() + 3;
        }
        *start = open;
        return data.mid(open, end - open);
    }
    *start = 0;
    return QByteArray();
}

QByteArray entityPrologue(Rng& rng)
{
    switch (rng.below(4)) {
    case 0: {
        QByteArray doc = "<!DOCTYPE r [<!ENTITY e0 \"" + QByteArray(64, 'x') + "\">";
        for (int i = 1; i < 10; ++i)
            doc += "<!ENTITY e" + QByteArray::number(i) + " \""
                + QByteArray("&e" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
        return doc + "<!ENTITY e \"&e9;\">]>";
    }
    case 1:
        return "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>";
    case 2:
        return "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e 'pp'>\"> %p;]>";
    default:
        return "<!DOCTYPE r [<!ENTITY e \"" + QByteArray(4000, 'y') + "\">]>";
    }
}

const char* const extremeNumbers[] = { "-9223372036854775808", "9223372036854775807", "9223372036854775808", "-1",
    "99999999999999999999999999", "4611686018427387904", "-0", "1e400", "0x7fffffffffffffff", "", " 12", "157286400" };

const char* const invalidBytes[]
    = { "\xC3\x28", "\xFF\xFE", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF", "\x01", "\xEF\xBF\xBF", "\x80" };

struct Mutator {
    QList<QByteArray> seeds;
    QList<QByteArray> wrappers; // start tags worth nesting for this reader

    QByteArray mutate(QByteArray data, Rng& rng, QByteArray* label) const
    {
        const int steps = 1 + rng.below(3);
        for (int step = 0; step < steps && !data.isEmpty(); ++step) {
            // Mutations that keep the document well formed come up more often, so that most inputs reach a reader.
            static const int kinds[] = { 0, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 6, 6, 6, 7, 8, 9, 10, 10, 10 };
            const int kind = kinds[rng.below(int(std::size(kinds)))];
            *label += QByteArray::number(kind) + ' ';
            switch (kind) {
            case 0: // truncate
                data.truncate(rng.below(data.size()));
                break;
            case 1: { // delete a range
                const int at = rng.below(data.size());
                data.remove(at, 1 + rng.below(qMin(200, data.size() - at)));
                break;
            }
            case 2: { // duplicate an element, up to a few thousand times
                int start = 0;
                const QByteArray element = someElement(data, rng, &start);
                // Bounded so that a large element repeated stays an input of a few megabytes, not one the
                // driver itself cannot allocate.
                const int most = qMax(1, (4 << 20) / qMax(1, int(element.size())));
                const int times = qMin(most, rng.chance(50) ? 1 : 1 + rng.below(3000));
                data.insert(start, element.repeated(times));
                break;
            }
            case 3: { // delete an element
                int start = 0;
                const QByteArray element = someElement(data, rng, &start);
                data.remove(start, element.size());
                break;
            }
            case 4: { // nest deep
                const QByteArray open = wrappers.at(rng.below(wrappers.size()));
                const int name = open.indexOf(' ') > 0 ? open.indexOf(' ') : open.size() - 1;
                const QByteArray close = "</" + open.mid(1, name - 1) + ">";
                static const int depths[] = { 10, 300, 999, 1000, 1001, 3000, 5000, 25000 };
                const int depth = depths[rng.below(8)];
                const int at = afterTag(data, rng);
                QByteArray inner = rng.chance(50) ? QByteArray("text") : QByteArray(1 + rng.below(5000), 'n');
                data.insert(at, open.repeated(depth) + inner + close.repeated(depth));
                break;
            }
            case 5: { // declare entities and use them
                const int root = data.indexOf("<", data.startsWith("<?xml") ? data.indexOf("?>") : 0);
                data.insert(qMax(0, root), entityPrologue(rng));
                for (int i = 0; i < 1 + rng.below(20); ++i)
                    data.insert(afterTag(data, rng), "&e;");
                break;
            }
            case 6: { // extreme numbers in place of digits
                for (int i = 0; i < 1 + rng.below(6); ++i) {
                    int at = rng.below(data.size());
                    while (at < data.size() && !(data.at(at) >= '0' && data.at(at) <= '9'))
                        ++at;
                    int end = at;
                    while (end < data.size() && data.at(end) >= '0' && data.at(end) <= '9')
                        ++end;
                    data.replace(at, end - at, extremeNumbers[rng.below(int(std::size(extremeNumbers)))]);
                }
                break;
            }
            case 7: // invalid UTF-8 and control bytes
                for (int i = 0; i < 1 + rng.below(4); ++i)
                    data.insert(rng.below(data.size()), invalidBytes[rng.below(int(std::size(invalidBytes)))]);
                break;
            case 8: // flip bytes
                for (int i = 0; i < 1 + rng.below(8); ++i)
                    data[rng.below(data.size())] = char(rng.below(256));
                break;
            case 9: { // splice a piece of another fixture
                const QByteArray& other = seeds.at(rng.below(seeds.size()));
                const int from = rng.below(other.size());
                data.insert(rng.below(data.size()), other.mid(from, rng.below(other.size() - from + 1)));
                break;
            }
            case 10: { // a long value in place of an attribute value or text
                const int equals = data.indexOf("=\"", rng.below(data.size()));
                const int quote = equals < 0 ? -1 : equals + 1;
                const int end = quote < 0 ? -1 : data.indexOf('"', quote + 1);
                if (end > quote)
                    data.replace(quote + 1, end - quote - 1,
                        QByteArray(1 + rng.below(6000), rng.chance(50) ? 'a' : char(0x41 + rng.below(26))));
                break;
            }
            }
            if (data.size() > maxInput)
                data.truncate(maxInput);
        }
        return data;
    }
};

struct Reader {
    const char* name;
    QStringList fixtures;
    QList<QByteArray> wrappers;
    // Reads one input; false when it was refused as malformed.
    std::function<bool(const QByteArray&)> read;
    // Uses what was read, outside the timing: sums and writers must not fail on it either.
    std::function<void()> after;
};

bool parse(QDomDocument& doc, const QByteArray& data, const char* origin)
{
    return SafeXml::setContent(doc, data, QString::fromLatin1(origin));
}

// A listing page as every field of its records and its paging values, so that two readings can be compared.
QString pageText(const CloudFilePage& page)
{
    QString text = QStringLiteral("%1 %2 %3\n").arg(page.totalResults()).arg(page.itemsPerPage()).arg(page.startIndex());
    for (CloudFileInfo* r : page.records()) {
        text += QStringList { r->getName(), r->getId(), r->getFolderId(), QString::number(r->getSize()), r->getMime(),
            r->getHref(), r->getRemoteChecksum(), QString::number(r->getStreamCount()),
            r->getPublished().toString(Qt::ISODateWithMs), r->getUpdated().toString(Qt::ISODateWithMs),
            QString::number(r->isEncrypt()) }
                    .join(QLatin1Char('|'))
            + QLatin1Char('\n');
    }
    return text;
}

void touchDrives()
{
    for (CloudDrive* drive : CloudProfile::getInstance()->getDrives()) {
        volatile qint64 free = drive->getAmountOfFreeSpace();
        volatile bool full = drive->isFull() || drive->isAboutToBeFull(1 << 20)
            || drive->isAboutToBeFull(std::numeric_limits<qint64>::max())
            || drive->isAboutToBeFull(std::numeric_limits<qint64>::min());
        (void)free;
        (void)full;
    }
}

void touchFolders(CloudFolder* folder)
{
    // The whole tree, without recursion: a deep tree must not need a deep stack to be looked at.
    QList<CloudFolder*> pending { folder };
    while (!pending.isEmpty()) {
        CloudFolder* current = pending.takeLast();
        if (!current)
            continue;
        (void)current->getName().size();
        for (int i = 0; i < current->getChildCount(); ++i)
            pending.append(current->getChild(i));
    }
}

int differences = 0;

QString text(const QString& value) { return value.isNull() ? QStringLiteral("<null>") : value; }

// Everything of a snapshot that reaches the database or the writers, null texts told from empty ones.
QStringList dumpSnapshot(Snapshot* snapshot)
{
    if (!snapshot)
        return { QStringLiteral("none") };
    QStringList out { text(snapshot->getRootPath()), text(snapshot->getFolderId()),
        snapshot->getCreated().toString(Qt::ISODateWithMs), QString::number(snapshot->getFileCount()),
        QString::number(snapshot->getByteCount()) };
    for (auto category : { Utility::Document, Utility::Picture, Utility::Music, Utility::Video, Utility::Other })
        out << QString::number(snapshot->getFileCategorySize(category));
    QList<QPair<SnapshotEntry*, int>> pending { { snapshot->getRoot(), 0 } };
    while (!pending.isEmpty()) {
        const auto [entry, depth] = pending.takeLast();
        out << QStringList { QString::number(depth), QString::number(entry->isFile()), text(entry->getName()),
            text(entry->getFavoriteHref()), text(entry->getVellumoName()), QString::number(entry->getSize()),
            QString::number(entry->getVellumoSize()), entry->getModified().toString(Qt::ISODateWithMs),
            entry->getVellumoModified().toString(Qt::ISODateWithMs), text(entry->getChecksum()),
            text(entry->getVellumoFolderId()), text(entry->getVellumoDocumentId()), QString::number(entry->isSkipped()),
            QString::number(entry->isToLarge()), QString::number(entry->isDbLoaded()) }
                   .join(QLatin1Char('|'));
        for (int i = entry->getChildCount() - 1; i >= 0; --i)
            pending.append({ entry->getChild(i), depth + 1 });
    }
    return out;
}

struct Stats {
    int inputs = 0;
    int read = 0;
    int refused = 0;
    int slow = 0;
    qint64 totalMs = 0;
    qint64 maxMs = 0;
    int maxSize = 0;
    QByteArray maxLabel;
    int biggest = 0;
    qint64 maxWallMs = 0;
};

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int count = 15000;
    quint64 seed = 20261216;
    int from = 0;
    QString only;
    QString data = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../tests");
    QString findings;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--count"))
            count = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--seed"))
            seed = args.at(i + 1).toULongLong();
        else if (args.at(i) == QLatin1String("--only"))
            only = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--from"))
            from = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--data"))
            data = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--findings"))
            findings = args.at(i + 1);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qInstallMessageHandler(quiet);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(dumpCurrent);
    else
        catchCrashes();

    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    if (!freshDatabase()) {
        std::fprintf(stderr, "cannot open the database\n");
        return 2;
    }
    CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));

    const QString core = data + QStringLiteral("/core/data/");
    const QString store = data + QStringLiteral("/store/data/");
    QDomDocument treeDoc;
    parse(treeDoc, readFile(core + QStringLiteral("cloudfoldercache/tree.xml")), "tree.xml");
    QDomDocument favoritesDoc;
    parse(favoritesDoc, readFile(core + QStringLiteral("cloudfoldercache/favorites.xml")), "favorites.xml");

    const QList<QByteArray> generic { "<x>", "<a b=\"1\">" };
    QList<Reader> readers;
    readers.append({ "login", { core + QStringLiteral("cloudprofile/login.xml") },
        generic + QList<QByteArray> { "<drive>", "<name>", "<drives>", "<userid>" },
        [](const QByteArray& bytes) {
            CloudProfile* profile = CloudProfile::getInstance();
            profile->clear();
            QByteArray copy = bytes;
            profile->parseLoginResponse(&copy);
            touchDrives();
            (void)profile->getProperty(CloudProfile::userid);
            return SafeXml::check(bytes);
        },
        {} });
    readers.append({ "driveInfo",
        { core + QStringLiteral("readers/driveinfo.xml"), core + QStringLiteral("cloudprofile/login.xml") },
        generic + QList<QByteArray> { "<drive>", "<name>", "<sysname>" },
        [](const QByteArray& bytes) {
            CloudProfile* profile = CloudProfile::getInstance();
            profile->clear();
            QByteArray copy = bytes;
            profile->parseDriveInfoResponse(&copy, QString());
            profile->parseDriveInfoResponse(&copy, QStringLiteral("quilm"));
            touchDrives();
            return SafeXml::check(bytes);
        },
        {} });
    readers.append({ "folderTree",
        { core + QStringLiteral("cloudfoldercache/tree.xml"),
            core + QStringLiteral("cloudfoldercache/tree-again.xml") },
        generic
            + QList<QByteArray> { "<fs:folder name=\"n\">", "<fs:folder name=\"" + QByteArray(200, 'l') + "\">",
                "<fs:folder>" },
        [](const QByteArray& bytes) {
            CloudFolderCache* cache = CloudFolderCache::getInstance();
            cache->clear();
            QDomDocument doc;
            if (!parse(doc, bytes, "getFolderTree"))
                return false;
            touchFolders(cache->cacheFolders(QStringLiteral("quilm"), doc.documentElement()));
            // A second pass merges into the folders of the first.
            touchFolders(cache->cacheFolders(QStringLiteral("quilm"), doc.documentElement()));
            (void)cache->getFolder(QStringLiteral("quilm://Documents/"));
            return true;
        },
        {} });
    readers.append({ "fileListing",
        { core + QStringLiteral("cloudfoldercache/listing.xml"), core + QStringLiteral("readers/favlisting.xml") },
        generic + QList<QByteArray> { "<atom:entry>", "<atom:title>", "<atom:entry><atom:title>" },
        [&treeDoc](const QByteArray& bytes) {
            CloudFolderCache* cache = CloudFolderCache::getInstance();
            cache->clear();
            cache->cacheFolders(QStringLiteral("quilm"), treeDoc.documentElement());
            QDomDocument doc;
            if (!parse(doc, bytes, "getFolderFileListing"))
                return false;
            CloudFolder* folder = cache->cacheFolderFileListing(doc.documentElement());
            if (folder) {
                for (int i = 0; i < folder->getFileCount(); ++i)
                    (void)folder->getFile(i)->getSize();
            }
            return true;
        },
        {} });
    // The streaming page reader against the DOM reader it stands in for: any difference is a finding.
    readers.append({ "filePage",
        { core + QStringLiteral("cloudfoldercache/listing.xml"), core + QStringLiteral("readers/favlisting.xml") },
        generic
            + QList<QByteArray> { "<atom:entry>", "<atom:title>", "<atom:entry><atom:title>", "<os:totalResults>",
                "<![CDATA[", "<!--c-->" },
        [](const QByteArray& bytes) {
            CloudFilePage streamed;
            streamed.read(bytes, QStringLiteral("queryFolder"));
            CloudFilePage dom;
            dom.readDocument(bytes, QStringLiteral("queryFolder"));
            const QString a = pageText(streamed);
            const QString b = pageText(dom);
            if (a != b)
                qFatal("the streaming page differs from the DOM's:\n%s\n--- DOM:\n%s", qPrintable(a.left(2000)),
                    qPrintable(b.left(2000)));
            // Counted as read when the streaming pass took it or the DOM reader found records in it.
            return !streamed.readByDocument() || !dom.records().isEmpty();
        },
        {} });
    readers.append({ "favorites", { core + QStringLiteral("cloudfoldercache/favorites.xml") },
        generic
            + QList<QByteArray> { "<favorite name=\"n\">", "<favorite name=\"" + QByteArray(300, 'f') + "\">",
                "<favorites>" },
        [](const QByteArray& bytes) {
            CloudFolderFavCache* cache = CloudFolderFavCache::getInstance();
            cache->clear();
            QDomDocument doc;
            if (!parse(doc, bytes, "getFavorites"))
                return false;
            touchFolders(cache->cacheFavorites(QStringLiteral("Favorites"), doc.documentElement()));
            return true;
        },
        {} });
    readers.append({ "favoriteListing",
        { core + QStringLiteral("readers/favlisting.xml"), core + QStringLiteral("cloudfoldercache/listing.xml") },
        generic
            + QList<QByteArray> { "<atom:entry>", "<atom:title>", "<atom:entry><dc:childFolder>",
                "<atom:entry><atom:title>" },
        [&favoritesDoc](const QByteArray& bytes) {
            CloudFolderFavCache* cache = CloudFolderFavCache::getInstance();
            cache->clear();
            cache->cacheFavorites(QStringLiteral("Favorites"), favoritesDoc.documentElement());
            QDomDocument doc;
            if (!parse(doc, bytes, "getFavoriteFolderListing"))
                return false;
            touchFolders(cache->cacheFolderListing(doc.documentElement(), QStringLiteral("f1"), QStringLiteral("S1")));
            return true;
        },
        {} });
    readers.append({ "ports", { core + QStringLiteral("readers/ports.xml") },
        generic
            + QList<QByteArray> { "<fs:folder id=\"x\">", "<updateFolderTree childFolderId=\"A9\">",
                "<atom:entry><atom:title>" },
        [](const QByteArray& bytes) {
            QDomDocument doc;
            if (!parse(doc, bytes, "sendPortURI"))
                return false;
            const QDomElement root = doc.documentElement();
            for (QDomElement change = root.firstChildElement(); !change.isNull();
                 change = change.nextSiblingElement()) {
                const QString tag = change.tagName();
                if (tag == QLatin1String("updateFolderTree")) {
                    delete CloudFolder::fromPortsXML(QStringLiteral("quilm"), change);
                } else if (tag == QLatin1String("updateFolderEntry")) {
                    delete CloudFileInfo::fromPortsXML(change);
                } else if (tag == QLatin1String("updateUserFavoriteEntry")) {
                    delete CloudFavoriteFolder::fromFavoritePortsXml(change);
                    delete CloudFileInfo::fromFavoritePortsXML(change);
                }
            }
            const QDomElement entry = root.elementsByTagName(QStringLiteral("atom:entry")).item(0).toElement();
            delete CloudFileInfo::fromStreamXML(entry);
            delete CloudFavoriteFolder::fromFavoriteFolderXml(entry, nullptr);
            delete CloudFolder::fromXML(QStringLiteral("quilm"), root, nullptr);
            delete CloudFavoriteFolder::fromFavoritesXml(root);
            return true;
        },
        {} });
    readers.append({ "snapshot",
        { store + QStringLiteral("snapshot_read_stream.xml"), store + QStringLiteral("snapshot_read_legacy.xml"),
            store + QStringLiteral("snapshot_written_stream.xml"),
            store + QStringLiteral("snapshot_written_legacy.xml") },
        generic
            + QList<QByteArray> { "<folder n=\"n\" fid=\"1\" c=\"c\">", "<folder name=\"d\" folderId=\"2\">",
                "<folder>" },
        [](const QByteArray& bytes) {
            lastSnapshot.reset(SnapshotXmlReader::fromDocument(bytes, QStringLiteral("user.xml"), true));
            return lastSnapshot != nullptr;
        },
        [findings] {
            // The DOM reader on the same input, untimed: the stream reader must read exactly what it reads.
            std::unique_ptr<Snapshot> fromDom;
            {
                QDomDocument doc;
                if (parse(doc, currentInput, "user.xml"))
                    fromDom.reset(Snapshot::fromXML(doc.documentElement(), true));
            }
            const QStringList streamed = dumpSnapshot(lastSnapshot.get());
            const QStringList dom = dumpSnapshot(fromDom.get());
            if (streamed != dom) {
                ++differences;
                int line = 0;
                while (line < streamed.size() && line < dom.size() && streamed.at(line) == dom.at(line))
                    ++line;
                std::printf("  differs from the DOM reader: %s\n    stream: %s\n    DOM:    %s\n",
                    currentLabel.constData(), qPrintable(streamed.value(line).left(200)),
                    qPrintable(dom.value(line).left(200)));
                if (!findings.isEmpty()) {
                    QDir().mkpath(findings);
                    QFile file(findings + QStringLiteral("/snapshot-differs-%1.xml").arg(differences));
                    if (file.open(QIODevice::WriteOnly))
                        file.write(currentInput);
                }
            }
            if (!lastSnapshot)
                return;
            long long counters[6] = { 0, 0, 0, 0, 0, 0 };
            SnapshotEntry* root = lastSnapshot->getRoot();
            root->countFileTypes(&counters[0], &counters[1], &counters[2], &counters[3], &counters[4], &counters[5]);
            (void)root->getFileSize(true);
            (void)root->getFileSize(false);
            lastSnapshot->removeEntriesNotUploaded();
            QString out;
            QXmlStreamWriter writer(&out);
            lastSnapshot->toXML(&writer);
            lastSnapshot.reset();
        } });

    std::printf("%-16s %8s %8s %8s %6s %9s %9s %9s %10s  %s\n", "reader", "inputs", "read", "refused", "slow",
        "mean cpu", "max cpu", "max wall", "max bytes", "slowest (mutations)");
    int all = 0;
    int allSlow = 0;
    for (int r = 0; r < readers.size(); ++r) {
        const Reader& reader = readers.at(r);
        if (!only.isEmpty() && only != QLatin1String(reader.name))
            continue;
        Mutator mutator;
        for (const QString& path : reader.fixtures)
            mutator.seeds.append(readFile(path));
        mutator.wrappers = reader.wrappers;
        Stats stats;
        for (int i = from; i < from + count; ++i) {
            Rng rng(seed ^ (quint64(r + 1) << 40) ^ (quint64(i) * 0x9E3779B97F4A7C15ULL));
            const int which = rng.below(mutator.seeds.size());
            QByteArray label = QByteArray(reader.name) + " #" + QByteArray::number(i) + " seed "
                + QByteArray::number(which) + " mut ";
            currentInput = mutator.mutate(mutator.seeds.at(which), rng, &label);
            currentLabel = label;
            if (i % 2000 == 0 && qstrcmp(reader.name, "snapshot") == 0) {
                // The snapshot import writes rows; keep the database small.
                freshDatabase();
            }
            QElapsedTimer timer;
            timer.start();
            const qint64 cpuStart = cpuMicroseconds();
            const bool read = reader.read(currentInput);
            const qint64 ms = (cpuMicroseconds() - cpuStart) / 1000;
            stats.maxWallMs = qMax(stats.maxWallMs, timer.elapsed());
            if (reader.after)
                reader.after();
            ++stats.inputs;
            ++(read ? stats.read : stats.refused);
            stats.totalMs += ms;
            stats.biggest = qMax(stats.biggest, int(currentInput.size()));
            if (ms > stats.maxMs) {
                stats.maxMs = ms;
                stats.maxLabel = label;
                stats.maxSize = currentInput.size();
            }
            if (ms > slowMs) {
                ++stats.slow;
                std::printf("  slow: %s: %lld ms cpu, %d bytes\n", label.constData(), ms, int(currentInput.size()));
                if (!findings.isEmpty()) {
                    QDir().mkpath(findings);
                    QFile file(findings + QStringLiteral("/%1-%2.xml").arg(QLatin1String(reader.name)).arg(i));
                    if (file.open(QIODevice::WriteOnly))
                        file.write(currentInput);
                }
            }
        }
        all += stats.inputs;
        allSlow += stats.slow;
        std::printf("%-16s %8d %8d %8d %6d %9.2f %9lld %9lld %10d  %s\n", reader.name, stats.inputs, stats.read,
            stats.refused, stats.slow, stats.inputs ? double(stats.totalMs) / stats.inputs : 0.0, stats.maxMs,
            stats.maxWallMs, stats.maxSize, stats.maxLabel.constData());
        std::fflush(stdout);
    }
    CloudFolderCache::getInstance()->clear();
    CloudFolderFavCache::getInstance()->clear();
    CloudProfile::getInstance()->clear();
    std::printf("total %d inputs, %d over %lld ms, %d snapshots read otherwise than the DOM reads them\n", all, allSlow,
        slowMs, differences);
    return allSlow == 0 && differences == 0 ? 0 : 1;
}
