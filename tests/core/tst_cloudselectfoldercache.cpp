#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudselectfoldercache.h"
#include "tests/common/testsupport.h"
#include "tests/common/watchdog.h"

#include <QDomDocument>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The document belongs to the caller. setContent() replaces what it held before, so one document
// can be filled twice, as listing() does.
QDomElement parse(QDomDocument& doc, const QString& xml)
{
    doc.setContent(xml);
    return doc.documentElement();
}

// Folder 1 is the drive root and may be nameless, since its key comes from the drive. Below it are
// 2 (Documents, which holds 3, Photos) and 4 (Music). The outer r element is no folder; the cache
// steps down through it to the first one.
const QString tree = QStringLiteral("<r><fs:folder id=\"1\" name=\"\">"
                                    "<fs:folder id=\"2\" name=\"Documents\"><fs:folder id=\"3\" name=\"Photos\"/>"
                                    "</fs:folder><fs:folder id=\"4\" name=\"Music\"/></fs:folder></r>");

} // namespace

// The folder picker's cache: path keys and their normalisation, merging a tree fetched again, the favourites
// tree, ownership on clear, renames and document listings.
class TestCloudSelectFolderCache : public QObject {
    Q_OBJECT

private:
    CloudSelectFolderCache* cache() { return CloudSelectFolderCache::getInstance(); }

private slots:
    // The instance is shared by the whole run, so folders left by one test or data row would
    // otherwise be found by the next.
    void cleanup() { cache()->clear(); }

    void lookups_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("id"); // empty: nothing found
        QTest::newRow("folder") << "quilm://Documents"
                                << "2";
        QTest::newRow("one trailing slash") << "quilm://Documents/"
                                            << "2";
        QTest::newRow("one trailing backslash") << "quilm://Documents\\"
                                                << "2";
        QTest::newRow("two trailing slashes") << "quilm://Documents//"
                                              << "";
        QTest::newRow("drive root") << "quilm://"
                                    << "1";
        QTest::newRow("root with one slash") << "quilm:/"
                                             << "";
        QTest::newRow("nested") << "quilm://Documents/Photos"
                                << "3";
        QTest::newRow("case matters") << "quilm://documents"
                                      << "";
        // getFolder() accepts an id as well as a path.
        QTest::newRow("id") << "4"
                            << "4";
    }

    void lookups()
    {
        QFETCH(QString, key);
        QFETCH(QString, id);
        QDomDocument doc;
        CloudFolder* root = cache()->cacheFolders(QStringLiteral("quilm"), parse(doc, tree));
        QVERIFY(root);
        QCOMPARE(root->getId(), QStringLiteral("1"));
        CloudFolder* found = cache()->getFolder(key);
        // A null QString and an empty one compare equal, so the rows with an empty id match when
        // nothing was found.
        QCOMPARE(found ? found->getId() : QString(), id);
        if (found)
            QCOMPARE(cache()->getFolderById(id), found);
    }

    // A second fetch merges by id and name: the records it finds already there go, new folders are keyed like
    // the old ones, and nothing that vanished is removed.
    void fetchedAgain()
    {
        QDomDocument first;
        CloudFolder* root = cache()->cacheFolders(QStringLiteral("quilm"), parse(first, tree));
        CloudFolder* photos = cache()->getFolder(QStringLiteral("quilm://Documents/Photos"));
        QDomDocument second;
        // Here the folder is the document element itself, without a wrapper as in the first tree;
        // both forms are accepted.
        const QString again = QStringLiteral("<fs:folder id=\"1\" name=\"\"><fs:folder id=\"2\" name=\"Documents\">"
                                             "<fs:folder id=\"5\" name=\"Scans\"/></fs:folder>"
                                             "<fs:folder id=\"6\" name=\"Video\"/></fs:folder>");
        QCOMPARE(cache()->cacheFolders(QStringLiteral("quilm"), parse(second, again)), root);
        // The three are Documents, Music and Video. Music is missing from the second tree but
        // stays.
        QCOMPARE(root->getChildCount(), 3);
        QCOMPARE(cache()->getFolder(QStringLiteral("quilm://Documents/Photos")), photos);
        QCOMPARE(cache()->getFolder(QStringLiteral("quilm://Documents/Scans"))->getId(), QStringLiteral("5"));
        QCOMPARE(cache()->getFolder(QStringLiteral("quilm://Video"))->getParent(), root);
        QCOMPARE(cache()->getFolder(QStringLiteral("quilm://Documents"))->getChildCount(), 2);
    }

    // A nameless entry would be keyed like its parent ("quilm:/" + "/" is the root's own key): it is left out with
    // everything below it, in a drive tree as in the favourites.
    void namelessEntries()
    {
        QDomDocument doc;
        CloudFolder* root = cache()->cacheFolders(QStringLiteral("quilm"),
            parse(doc,
                QStringLiteral("<fs:folder id=\"1\" name=\"\"><fs:folder id=\"7\" name=\"\">"
                               "<fs:folder id=\"8\" name=\"Inner\"/></fs:folder></fs:folder>")));
        QCOMPARE(cache()->getFolder(QStringLiteral("quilm://")), root);
        QCOMPARE(root->getChildCount(), 0);
        QVERIFY(!cache()->getFolderById(QStringLiteral("7")));
        QVERIFY(!cache()->getFolderById(QStringLiteral("8")));

        QDomDocument favorites;
        // The favorites element has no name either, yet it is kept because it is the root of its
        // tree. Only the nameless favorite below it is dropped, and Lost goes with it.
        root = cache()->cacheFolders(CloudSelectFolderCache::favoritesDrive,
            parse(favorites,
                QStringLiteral("<response><favorites id=\"f\"><favorite id=\"10\" name=\"\">"
                               "<fs:folder id=\"11\" name=\"Lost\"/></favorite></favorites></response>")));
        QVERIFY(root);
        QCOMPARE(root->getChildCount(), 0);
        QVERIFY(!cache()->getFolderById(QStringLiteral("10")));
        QVERIFY(!cache()->getFolderById(QStringLiteral("11")));
    }

    void favorites()
    {
        QDomDocument doc;
        const QString xml
            = QStringLiteral("<response><favorites id=\"f\"><favorite id=\"10\" name=\"Share\" access=\"create\">"
                             "<fs:folder id=\"12\" name=\"Sub\"/></favorite><fs:folder id=\"13\" "
                             "name=\"Loose\"/></favorites></response>");
        CloudFolder* root = cache()->cacheFolders(CloudSelectFolderCache::favoritesDrive, parse(doc, xml));
        // cacheFolders() returns a plain CloudFolder pointer for both kinds of tree, so the real
        // type has to be checked at run time.
        QVERIFY(dynamic_cast<CloudFavoriteFolder*>(root));
        QCOMPARE(cache()->getFolder(QStringLiteral("Favorites://")), root);
        CloudFolder* share = cache()->getFolder(QStringLiteral("Favorites://Share"));
        QVERIFY(dynamic_cast<CloudFavoriteFolder*>(share));
        QCOMPARE(share->getParent(), root);
        QCOMPARE(cache()->getFolder(QStringLiteral("Favorites://Share/Sub"))->getParent(), share);
        // A plain folder directly below the favorites element is taken in beside the favourites
        // and keyed in the same way.
        QCOMPARE(cache()->getFolder(QStringLiteral("Favorites://Loose"))->getId(), QStringLiteral("13"));
        // The chain of first children ends before any folder element: nothing is cached.
        QDomDocument other;
        QVERIFY(!cache()->cacheFolders(
            QStringLiteral("quilm"), parse(other, QStringLiteral("<r><x/><fs:folder id=\"1\" name=\"a\"/></r>"))));
    }

    // Each folder is deleted once although it is keyed twice; a replaced value stays alive until clear().
    void clearAndRename()
    {
        QDomDocument doc;
        cache()->cacheFolders(QStringLiteral("quilm"), parse(doc, tree));
        // The cache takes this folder over, so the test must not delete it. It pushes folder 2 off
        // the path key, and clear() then has both of them to free.
        auto* extra = new CloudFolder(QStringLiteral("quilm"), QStringLiteral("Documents"), QStringLiteral("9"), false);
        cache()->addFolder(extra, QStringLiteral("quilm://Documents"));
        QCOMPARE(cache()->getFolder(QStringLiteral("quilm://Documents")), extra);
        CloudFolder* music = cache()->getFolderById(QStringLiteral("4"));
        // The folder to rename is named by its id here, whereas
        // CloudFolderFavCache::renameFolder() is given a path. The path key moves to the new name
        // and the id key stays.
        cache()->renameFolder(QStringLiteral("4"), QStringLiteral("Tunes"));
        QCOMPARE(music->getName(), QStringLiteral("Tunes"));
        QCOMPARE(cache()->getFolder(QStringLiteral("quilm://Tunes")), music);
        QVERIFY(!cache()->getFolder(QStringLiteral("quilm://Music")));
        QCOMPARE(cache()->getFolderById(QStringLiteral("4")), music);
        QVERIFY(cache()->removeFolder(music));
        QVERIFY(!cache()->getFolderById(QStringLiteral("4")));
        cache()->clear();
        // Each text is tried as a path and as an id. The 9 stands for the added folder and the 2
        // for the one it replaced, so neither may be left behind under any of its keys. The
        // message names the key that failed.
        for (const QString key : { "quilm://", "1", "2", "3", "9", "quilm://Documents", "quilm://Documents/Photos" })
            QVERIFY2(!cache()->getFolder(key) && !cache()->getFolderById(key), qPrintable(key));
    }

    // A reader outside the caches reads a folder and its children under the cache's lock: a clear on another thread
    // waits until it is done, and a pointer the clear freed is refused, never read.
    void readersHoldTheTree()
    {
        QDomDocument doc;
        CloudFolder* root = cache()->cacheFolders(QStringLiteral("quilm"), parse(doc, tree));
        QStringList seen;
        // Starts as true so that the check below fails if the callback never gets to set it.
        bool clearedMeanwhile = true;
        // Declared outside the callback because the thread has to live on after the callback
        // returns; destroying it unjoined would end the program.
        std::thread clearer;
        std::atomic<bool> cleared { false };
        QVERIFY(cache()->readFolder(QStringLiteral("quilm://"), [&](const CloudFolder* folder) {
            clearer = std::thread([&] {
                cache()->clear();
                cleared = true;
            });
            // Long enough for the clear to have run, had it not waited for the lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // The flag is copied while the lock is still held. Read after readFolder() has
            // returned, it could be true for a clear that had waited properly.
            clearedMeanwhile = cleared;
            for (int i = 0; i < folder->getChildCount(); ++i)
                seen << folder->getChild(i)->getName();
        }));
        // The join has to wait until readFolder() has returned. Inside the callback it would never
        // end: the clear waits for the lock that the callback holds.
        clearer.join();
        QVERIFY(!clearedMeanwhile);
        QCOMPARE(seen, QStringList({ "Documents", "Music" }));
        bool read = false;
        // The clear has freed root by now, so the pointer may only be compared with what the cache
        // holds. It is not found, the result is false and the callback does not run.
        QVERIFY(!cache()->readFolder(root, [&](const CloudFolder*) { read = true; }));
        QVERIFY(!read);
    }

    void listing()
    {
        QDomDocument doc;
        cache()->cacheFolders(QStringLiteral("quilm"), parse(doc, tree));
        QDomDocument page;
        const QString entries = QStringLiteral(
            "<feed><atom:entry><atom:title>a.txt</atom:title><dc:folder>2</dc:folder><dc:document>21</dc:document>"
            "</atom:entry><atom:entry><atom:title>b.txt</atom:title><dc:folder>4</dc:folder>"
            "<dc:document>22</dc:document></atom:entry></feed>");
        // No folder id is passed in, so the folder comes from the first entry, which names 2. The
        // second entry names 4, but b.txt is added to folder 2 as well, hence the count of 2.
        CloudFolder* documents = cache()->cacheFolderListing(parse(page, entries));
        QCOMPARE(documents, cache()->getFolderById(QStringLiteral("2")));
        QCOMPARE(documents->getFileCount(), 2);
        QDomDocument unknown;
        QVERIFY(!cache()->cacheFolderListing(parse(unknown,
            QStringLiteral(
                "<feed><atom:entry><atom:title>c</atom:title><dc:folder>99</dc:folder></atom:entry></feed>"))));
        // Without an entry there is no folder id to go by, so an empty feed gives null, unlike in
        // CloudFolderFavCache, where the caller passes the id.
        QVERIFY(!cache()->cacheFolderListing(parse(unknown, QStringLiteral("<feed/>"))));
    }

    // A folder is cached while its key ("quilm://" and its name) fits in 4096 bytes.
    void keyLengthBoundary_data()
    {
        QTest::addColumn<int>("keyBytes");
        QTest::addColumn<bool>("cached");
        QTest::newRow("4095 bytes") << 4095 << true;
        QTest::newRow("4096 bytes") << 4096 << true;
        QTest::newRow("4097 bytes") << 4097 << false;
    }
    void keyLengthBoundary()
    {
        QFETCH(int, keyBytes);
        QFETCH(bool, cached);
        const QString name(keyBytes - 8, QLatin1Char('n'));
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("fs:folder"));
        root.setAttribute(QStringLiteral("id"), QStringLiteral("R"));
        doc.appendChild(root);
        QDomElement child = doc.createElement(QStringLiteral("fs:folder"));
        child.setAttribute(QStringLiteral("id"), QStringLiteral("L"));
        child.setAttribute(QStringLiteral("name"), name);
        root.appendChild(child);
        CloudSelectFolderCache* c = cache();
        // The root is returned in all three rows: a child whose key is too long is left out
        // without making the call fail.
        QVERIFY(c->cacheFolders(QStringLiteral("quilm"), doc.documentElement()));
        QCOMPARE(c->getFolderById(QStringLiteral("L")) != nullptr, cached);
        QCOMPARE(testsupport::idOf(c->getFolder(QStringLiteral("quilm://") + name)), QString(cached ? "L" : "<null>"));
    }

    // A tree far deeper than any disk allows is walked without a machine-stack frame per level, and folders whose
    // key would pass 4096 bytes are left out.
    void deepTree()
    {
        testsupport::Watchdog watchdog(20000, QStringLiteral("a 10 000-deep folder tree"));
        QDomDocument doc;
        QDomElement parent = doc.createElement(QStringLiteral("fs:folder"));
        parent.setAttribute(QStringLiteral("id"), QStringLiteral("root"));
        doc.appendChild(parent);
        for (int i = 0; i < 10000; ++i) {
            QDomElement child = doc.createElement(QStringLiteral("fs:folder"));
            child.setAttribute(QStringLiteral("id"), QString::number(i));
            // Four digits with leading zeros cover 0 to 9999, so each level adds exactly 6 bytes
            // to the key: a slash, the d and the digits.
            child.setAttribute(QStringLiteral("name"), QStringLiteral("d%1").arg(i, 4, 10, QLatin1Char('0')));
            parent.appendChild(child);
            parent = child;
        }
        QVERIFY(cache()->cacheFolders(QStringLiteral("quilm"), doc.documentElement()));
        CloudFolder* deepest = cache()->getFolderById(QStringLiteral("0"));
        int depth = 0;
        // The walk starts at the first level, so depth counts the steps below it and depth + 1 the
        // levels. The key of level 681 has 7 + 6 * 681 = 4093 bytes; level 682 would need 4099 and
        // is left out.
        while (deepest && deepest->getChildCount() > 0) {
            deepest = deepest->getChild(0);
            ++depth;
        }
        // "quilm:/" then "/dNNNN" per level: 7 + 6 * levels bytes at most 4096.
        QCOMPARE(depth + 1, (4096 - 7) / 6);
        QVERIFY(!cache()->getFolderById(QStringLiteral("9999")));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc output is included below it because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCloudSelectFolderCache)
#include "tst_cloudselectfoldercache.moc"
