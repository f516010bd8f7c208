// Fills one remote folder with many document records and prints how long it takes.
// Run by hand from a release build: ./bench_cloudfolder [lookups after a rename elsewhere, default 1000]
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"

#include <QDomDocument>

#include <QElapsedTimer>
#include <QList>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {
// The caller owns the new record. The fill passes hand it to a folder or a list and keep no
// pointer to free, while the merge pass in run() deletes its own.
CloudFileInfo* record(const QString& name, int i)
{
    auto* info = new CloudFileInfo;
    info->setName(name);
    info->setId(QStringLiteral("doc-%1").arg(i));
    info->setSize(i);
    return info;
}

void run(int count)
{
    // The names are built before any timer starts, so formatting them costs the figures nothing.
    // Padding to six digits turns 42 into IMG_000042.jpg.
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0'));

    CloudFolder folder(QStringLiteral("quilm"), QStringLiteral("Photos"), false);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        folder.addFile(record(names.at(i), i));
    const qint64 fill = timer.elapsed();

    // A second listing of the same folder merges every record into the existing one.
    timer.restart();
    for (int i = 0; i < count; ++i) {
        // Id and size are one higher than in the stored record: IMG_000005.jpg comes back as doc-6
        // with size 6, so the merge meets changed values and not a plain repeat.
        CloudFileInfo* again = record(names.at(i), i + 1);
        folder.addFile(again);
        // The folder already has a record of this name, so the second one stays with this loop and
        // is freed here, inside the merge time.
        delete again;
    }
    const qint64 merge = timer.elapsed();

    timer.restart();
    int found = 0;
    // The names are asked for in reverse, last added first. The printed count of hits equals the
    // record count when no name was missed.
    for (int i = count - 1; i >= 0; --i)
        found += folder.getFileByName(names.at(i)) ? 1 : 0;
    const qint64 lookup = timer.elapsed();

    timer.restart();
    folder.clearAll();
    const qint64 clear = timer.elapsed();

    std::printf("%7d records: fill %6lld ms, merge %6lld ms, %d lookups %6lld ms, clearAll %5lld ms\n", count,
        static_cast<long long>(fill), static_cast<long long>(merge), found, static_cast<long long>(lookup),
        static_cast<long long>(clear));
}

// The same through the cache, from service XML: one folder tree reply with that many sub-folders in one folder,
// then one listing with that many documents.
void runCache(int count)
{
    QString tree = QStringLiteral("<r><fs:folder id=\"R\" name=\"\"><fs:folder id=\"P\" name=\"Photos\">");
    QString listing = QStringLiteral("<atom:feed>");
    for (int i = 0; i < count; ++i) {
        // One arg(i) fills both places, because arg() replaces each occurrence of the lowest
        // marker: 7 gives id F7 and name Album 7.
        tree += QStringLiteral("<fs:folder id=\"F%1\" name=\"Album %1\"/>").arg(i);
        listing += QStringLiteral("<atom:entry><atom:title>IMG_%1.jpg</atom:title><dc:document>D%1</dc:document>"
                                  "<dc:folder>P</dc:folder><atom:link length=\"%1\" type=\"image/jpeg\"/>"
                                  "</atom:entry>")
                       .arg(i);
    }
    tree += QStringLiteral("</fs:folder></fs:folder></r>");
    listing += QStringLiteral("</atom:feed>");

    QElapsedTimer timer;
    timer.start();
    QDomDocument treeDoc;
    QDomDocument listingDoc;
    // Namespace processing is off, so prefixes such as fs: and atom:, which the text does not
    // declare, stay part of the tag names.
    treeDoc.setContent(tree, false);
    listingDoc.setContent(listing, false);
    const qint64 parse = timer.elapsed();

    CloudFolderCache cache;
    timer.restart();
    cache.cacheFolders(QStringLiteral("quilm"), treeDoc.documentElement());
    const qint64 folders = timer.elapsed();
    timer.restart();
    // The documents name folder P, which the tree reply introduced, so the tree is cached before
    // the listing.
    CloudFolder* photos = cache.cacheFolderFileListing(listingDoc.documentElement());
    const qint64 files = timer.elapsed();
    // Read between two timings and before clear(). A null folder shows as -1 records, which tells
    // it apart from an empty one.
    const int recordCount = photos ? photos->getFileCount() : -1;
    timer.restart();
    cache.clear();
    const qint64 clear = timer.elapsed();
    std::printf("%7d entries via cache: XML parse %6lld ms, cacheFolders %6lld ms, cacheFolderFileListing %6lld ms "
                "(%d records), clear %5lld ms\n",
        count, static_cast<long long>(parse), static_cast<long long>(folders), static_cast<long long>(files),
        recordCount, static_cast<long long>(clear));
}

// A rename in one folder before every lookup in another large one, as rename replies interleave with listings.
void runRenameElsewhere(int count, int lookups)
{
    CloudFolder a(QStringLiteral("quilm"), QStringLiteral("A"), false);
    CloudFolder b(QStringLiteral("quilm"), QStringLiteral("B"), false);
    for (int i = 0; i < count; ++i)
        a.addFile(record(QStringLiteral("IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0')), i));
    // The id uses count, one past the last id in A, so it repeats none of them.
    CloudFileInfo* moving = record(QStringLiteral("moving"), count);
    b.addFile(moving);
    // One lookup before the timer starts, so whatever a first lookup in A costs extra is not
    // spread over the timed ones.
    a.getFileByName(QStringLiteral("IMG_000000.jpg"));

    QElapsedTimer timer;
    timer.start();
    int found = 0;
    for (int i = 0; i < lookups; ++i) {
        // The rename is inside the timed loop, so the figure per lookup is one setName() in B plus
        // one search in A.
        moving->setName(QStringLiteral("moving%1").arg(i));
        // Steps of 97 spread the lookups over A: with 10000 records, i = 104 gives 10088 % 10000 =
        // 88, IMG_000088.jpg. As 97 shares no factor with 10000 or 100000, no name repeats within
        // the first count lookups.
        found += a.getFileByName(QStringLiteral("IMG_%1.jpg").arg(i * 97 % count, 6, 10, QLatin1Char('0'))) ? 1 : 0;
    }
    const qint64 elapsed = timer.nsecsElapsed();
    std::printf("%7d records: rename in B, look up in A: %d lookups %9.3f ms (%9.4f ms each)\n", count, found,
        elapsed / 1e6, elapsed / 1e6 / lookups);
    a.clearAll();
    b.clearAll();
}

// What the first-match scan alone costs, for comparison.
void runScan(int count)
{
    QList<CloudFileInfo*> files;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
        bool present = false;
        // No name repeats, so each search runs through the whole list: 10000 records take 10000 *
        // 9999 / 2 = 49995000 comparisons, and 100000 would take about a hundred times as many.
        for (CloudFileInfo* file : qAsConst(files)) {
            if (file->getName() == name) {
                present = true;
                break;
            }
        }
        if (!present)
            files.append(record(name, i));
    }
    std::printf("%7d records: fill by plain scan %6lld ms\n", count, static_cast<long long>(timer.elapsed()));
    qDeleteAll(files);
}
}

int main(int argc, char** argv)
{
    // The sizes are ten times apart: work that grows linearly takes about ten times as long at the
    // second, quadratic work about a hundred times.
    run(10000);
    run(100000);
    runCache(10000);
    runCache(100000);
    runScan(10000);
    const int lookups = argc > 1 ? std::atoi(argv[1]) : 1000;
    runRenameElsewhere(10000, lookups);
    runRenameElsewhere(100000, lookups);
    return 0;
}
