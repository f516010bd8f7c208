#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"
#include "tests/common/testsupport.h"

#include <QDomDocument>
#include <QtTest>

#include <atomic>
#include <thread>

using testsupport::idOf;

namespace {
// Plain int shared by every CountedFolder, so a test must reset it before counting and must delete
// such folders on one thread.
int foldersDeleted = 0;

// The destructor overrides a virtual one, so a delete made by the cache through a CloudFolder
// pointer is still counted here.
class CountedFolder : public CloudFolder {
public:
    CountedFolder(const QString& name, const QString& id)
        : CloudFolder(QStringLiteral("quilm"), name, id, false)
    {
    }
    ~CountedFolder() override { ++foldersDeleted; }
};

// VELLUMO_TEST_DATA has to be a string literal macro, because it is joined with the directory text
// at compile time inside QStringLiteral.
QDomDocument fixture(const char* name)
{
    return testsupport::readXml(QStringLiteral(VELLUMO_TEST_DATA "/cloudfoldercache/") + QLatin1String(name));
}
}

class TestCloudFolderCache : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots; test mode makes QStandardPaths point at test
    // directories, away from the user's real files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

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
        CloudFolderCache cache;
        CloudFolderCache* c = &cache;
        // This must hold in the 4097 row too: a child whose key is too long is left out without
        // failing the pass.
        QVERIFY(c->cacheFolders(QStringLiteral("quilm"), doc.documentElement()));
        // The id "L" is short, yet a folder with an overlong path must not be found by it either;
        // a folder is cached under both keys or not at all.
        QCOMPARE(c->getFolderById(QStringLiteral("L")) != nullptr, cached);
        QCOMPARE(idOf(c->getFolder(QStringLiteral("quilm://") + name)), QString(cached ? "L" : "<null>"));
    }

    void separatorRule_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("id");
        QTest::newRow("exact") << "quilm://Documents"
                               << "A";
        QTest::newRow("trailing slash") << "quilm://Documents/"
                                        << "A";
        QTest::newRow("trailing backslash") << "quilm://Documents\\"
                                            << "A";
        QTest::newRow("two trailing slashes") << "quilm://Documents//"
                                              << "<null>";
        QTest::newRow("two trailing backslashes") << "quilm://Documents\\\\"
                                                  << "<null>";
        QTest::newRow("case differs") << "quilm://documents"
                                      << "<null>";
        // The root's own key ends in a slash, so it has to match as written. Cut down to "quilm:/"
        // it would miss, as the next row shows.
        QTest::newRow("root") << "quilm://"
                              << "R";
        QTest::newRow("root with one slash") << "quilm:/"
                                             << "<null>";
        QTest::newRow("deep") << "quilm://Documents/Reports/2013"
                              << "A11";
        QTest::newRow("inner separators untouched") << "quilm://Documents//Reports"
                                                    << "<null>";
        // getFolder takes an id as well as a path.
        QTest::newRow("id key") << "A1"
                                << "A1";
        // Of two siblings with the same name the first id, A2, keeps the path; the row after this
        // one checks that the other id gets no key of its own.
        QTest::newRow("same-name sibling merged") << "quilm://Documents/Letters"
                                                  << "A2";
        QTest::newRow("merged sibling not cached") << "A-dup"
                                                   << "<null>";
        QTest::newRow("nameless dropped") << "N"
                                          << "<null>";
        // Children of a dropped folder go with it. Were they moved up to the root instead, this
        // path would be found.
        QTest::newRow("below nameless dropped") << "quilm://Lost"
                                                << "<null>";
        QTest::newRow("below missing name dropped") << "M1"
                                                    << "<null>";
        QTest::newRow("other elements ignored") << "quilm://NotAFolder"
                                                << "<null>";
        QTest::newRow("element names are case-exact") << "P"
                                                      << "<null>";
    }
    void separatorRule()
    {
        QFETCH(QString, path);
        QFETCH(QString, id);
        CloudFolderCache cache;
        const QDomDocument doc = fixture("tree.xml");
        CloudFolder* root = cache.cacheFolders(QStringLiteral("quilm"), doc.documentElement());
        QVERIFY(root);
        QCOMPARE(root->getId(), QStringLiteral("R"));
        QCOMPARE(idOf(cache.getFolder(path)), id);
    }

    void treeLinks()
    {
        CloudFolderCache cache;
        const QDomDocument doc = fixture("tree.xml");
        CloudFolder* root = cache.cacheFolders(QStringLiteral("quilm"), doc.documentElement());
        // Dropped and foreign elements must not show up as children either: Documents and Photos
        // are what remains under the root.
        QCOMPARE(root->getChildCount(), 2);
        CloudFolder* documents = cache.getFolderById(QStringLiteral("A"));
        QCOMPARE(documents->getParent(), root);
        QCOMPARE(documents->getChecksum(), QStringLiteral("c1"));
        // Reports and Letters; the merged sibling adds no third child.
        QCOMPARE(documents->getChildCount(), 2);
        QCOMPARE(cache.getFolderById(QStringLiteral("A2"))->getParent(), documents);
        QCOMPARE(cache.getFolder(QStringLiteral("quilm://Documents/Reports"))->getPath(),
            QStringLiteral("quilm://Documents/Reports"));
        // Ids and paths share one set of keys, so getFolderById also accepts a path and gives the
        // same object as the id.
        QCOMPARE(cache.getFolderById(QStringLiteral("quilm://Photos")), cache.getFolderById(QStringLiteral("B")));
    }

    void cachingTwiceKeepsObjects()
    {
        CloudFolderCache cache;
        const QDomDocument first = fixture("tree.xml");
        CloudFolder* root = cache.cacheFolders(QStringLiteral("quilm"), first.documentElement());
        CloudFolder* documents = cache.getFolder(QStringLiteral("quilm://Documents"));
        CloudFolder* reports = cache.getFolder(QStringLiteral("quilm://Documents/Reports"));

        const QDomDocument second = fixture("tree-again.xml");
        // Pointers are compared, not ids: callers may hold folders from the first pass, so a
        // second pass has to reuse the objects instead of replacing them.
        QCOMPARE(cache.cacheFolders(QStringLiteral("quilm"), second.documentElement()), root);
        QCOMPARE(cache.getFolder(QStringLiteral("quilm://Documents")), documents);
        QCOMPARE(documents->getChecksum(), QStringLiteral("c1"));
        QVERIFY(documents->getSystem().isEmpty());
        QCOMPARE(cache.getFolder(QStringLiteral("quilm://Documents/Reports")), reports);
        QCOMPARE(idOf(cache.getFolder(QStringLiteral("quilm://Photos/Holiday"))), QStringLiteral("B1"));
        QCOMPARE(idOf(cache.getFolder(QStringLiteral("quilm://Documents/Drafts"))), QStringLiteral("A3"));
        // New folders of a re-read drive root are keyed as in the first pass.
        QCOMPARE(idOf(cache.getFolder(QStringLiteral("quilm://Music"))), QStringLiteral("C"));
        QCOMPARE(cache.getFolder(QStringLiteral("quilm:///Music")), nullptr);
        // Two children from the first tree plus Music; folders seen again are not appended twice.
        QCOMPARE(root->getChildCount(), 3);

        // A sub-tree reply whose top folder is cached grows that folder.
        QDomDocument sub;
        QVERIFY(sub.setContent(QStringLiteral("<r><fs:folder id=\"A1\" name=\"Reports\">"
                                              "<fs:folder id=\"A12\" name=\"2014\"/></fs:folder></r>")));
        QCOMPARE(cache.cacheFolders(QStringLiteral("quilm"), sub.documentElement()), reports);
        QCOMPARE(idOf(cache.getFolder(QStringLiteral("quilm://Documents/Reports/2014"))), QStringLiteral("A12"));
    }

    void replyWithoutFolderIsRefused_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::newRow("no folder element") << "<soap:Envelope><soap:Body><fault/></soap:Body></soap:Envelope>";
        // The search goes down through first children only. Here the first child is <a/>, so the
        // folder beside it is not reached; in the next row a text node blocks it in the same way.
        QTest::newRow("folder not on first children") << "<r><a/><fs:folder id=\"X\" name=\"x\"/></r>";
        QTest::newRow("text first") << "<r>text<fs:folder id=\"X\" name=\"x\"/></r>";
    }
    void replyWithoutFolderIsRefused()
    {
        QFETCH(QString, xml);
        CloudFolderCache cache;
        QDomDocument doc;
        QVERIFY(doc.setContent(xml));
        QCOMPARE(cache.cacheFolders(QStringLiteral("quilm"), doc.documentElement()), nullptr);
        // A default-constructed QDomElement is a null node and has to be refused like a reply
        // without a folder.
        QCOMPARE(cache.cacheFolders(QStringLiteral("quilm"), QDomElement()), nullptr);
        // A refused reply leaves nothing behind, not even a root entry.
        QCOMPARE(cache.getFolder(QStringLiteral("quilm://")), nullptr);
    }

    void listingAttachesDocuments()
    {
        CloudFolderCache cache;
        const QDomDocument tree = fixture("tree.xml");
        cache.cacheFolders(QStringLiteral("quilm"), tree.documentElement());
        const QDomDocument listing = fixture("listing.xml");
        CloudFolder* reports = cache.getFolderById(QStringLiteral("A1"));
        // The returned folder is the one the listing's entries belong to, found among those cached
        // by the earlier tree pass; the tree has to be cached first.
        QCOMPARE(cache.cacheFolderFileListing(listing.documentElement()), reports);
        QCOMPARE(reports->getFileCount(), 2);
        CloudFileInfo* summary = reports->getFileByName(QStringLiteral("summary.pdf"));
        QCOMPARE(summary->getId(), QStringLiteral("D3"));
        // QCOMPARE needs both sides to have the same type, hence the qint64 around the literal.
        QCOMPARE(summary->getSize(), qint64(200));
        QCOMPARE(summary->getHref(), QStringLiteral("h1"));
        QVERIFY(reports->getFileByName(QStringLiteral("photo.jpg")));
        QCOMPARE(cache.getFolderById(QStringLiteral("B"))->getFileCount(), 0);

        QDomDocument none;
        QVERIFY(none.setContent(QStringLiteral("<atom:feed/>")));
        QCOMPARE(cache.cacheFolderFileListing(none.documentElement()), nullptr);
    }

    void listingOfUncachedFolderAddsNothing()
    {
        CloudFolderCache cache;
        const QDomDocument tree = fixture("tree.xml");
        cache.cacheFolders(QStringLiteral("quilm"), tree.documentElement());
        QDomDocument listing;
        QVERIFY(listing.setContent(QStringLiteral(
            "<atom:feed><atom:entry><atom:title>x</atom:title><dc:folder>unknown</dc:folder></atom:entry>"
            "<atom:entry><atom:title>y</atom:title><dc:folder>A1</dc:folder></atom:entry></atom:feed>")));
        // The second entry names the cached folder A1, but the unknown folder in the first entry
        // makes the whole listing yield null and attach nothing.
        QCOMPARE(cache.cacheFolderFileListing(listing.documentElement()), nullptr);
        QCOMPARE(cache.getFolderById(QStringLiteral("A1"))->getFileCount(), 0);
    }

    void renameRekeysDescendants()
    {
        CloudFolderCache cache;
        const QDomDocument tree = fixture("tree.xml");
        cache.cacheFolders(QStringLiteral("quilm"), tree.documentElement());
        CloudFolder* documents = cache.getFolderById(QStringLiteral("A"));

        // Renaming an unknown path does nothing. The next call shows that renameFolder does not
        // forgive a trailing slash as getFolder does, so Documents keeps its name.
        cache.renameFolder(QStringLiteral("quilm://Nowhere"), QStringLiteral("X"));
        cache.renameFolder(QStringLiteral("quilm://Documents/"), QStringLiteral("X")); // exact lookup only
        QCOMPARE(documents->getName(), QStringLiteral("Documents"));

        cache.renameFolder(QStringLiteral("quilm://Documents"), QStringLiteral("Docs"));
        QCOMPARE(documents->getName(), QStringLiteral("Docs"));
        QCOMPARE(cache.getFolder(QStringLiteral("quilm://Docs")), documents);
        // A rename moves path keys and leaves id keys alone, so ids remain valid handles across
        // it.
        QCOMPARE(cache.getFolderById(QStringLiteral("A")), documents);
        QCOMPARE(cache.getFolder(QStringLiteral("quilm://Documents")), nullptr);
        QCOMPARE(idOf(cache.getFolder(QStringLiteral("quilm://Docs/Reports"))), QStringLiteral("A1"));
        QCOMPARE(idOf(cache.getFolder(QStringLiteral("quilm://Docs/Reports/2013"))), QStringLiteral("A11"));
        QCOMPARE(idOf(cache.getFolder(QStringLiteral("quilm://Docs/Letters"))), QStringLiteral("A2"));
        QCOMPARE(cache.getFolder(QStringLiteral("quilm://Documents/Reports")), nullptr);
        QCOMPARE(cache.getFolder(QStringLiteral("quilm://Documents/Reports/2013")), nullptr);
        QCOMPARE(idOf(cache.getFolderById(QStringLiteral("A11"))), QStringLiteral("A11"));

        // Renaming by id keys the folder by the path it names.
        cache.renameFolder(QStringLiteral("A1"), QStringLiteral("Reps"));
        QCOMPARE(idOf(cache.getFolder(QStringLiteral("quilm://Docs/Reps"))), QStringLiteral("A1"));
        QCOMPARE(idOf(cache.getFolder(QStringLiteral("quilm://Docs/Reps/2013"))), QStringLiteral("A11"));
        QCOMPARE(cache.getFolder(QStringLiteral("quilm://Docs/Reports")), nullptr);

        // A later pass finds the renamed folder by id and keys what is new below it alike.
        QDomDocument sub;
        QVERIFY(sub.setContent(QStringLiteral("<r><fs:folder id=\"A\" name=\"Docs\">"
                                              "<fs:folder id=\"A4\" name=\"New\"/></fs:folder></r>")));
        cache.cacheFolders(QStringLiteral("quilm"), sub.documentElement());
        QCOMPARE(idOf(cache.getFolder(QStringLiteral("quilm://Docs/New"))), QStringLiteral("A4"));
    }

    void clearDeletesEachOnce()
    {
        // Reset first, since the counter outlives single tests.
        foldersDeleted = 0;
        {
            CloudFolderCache cache;
            auto* root = new CountedFolder(QString(), QStringLiteral("R"));
            cache.addFolder(root, QStringLiteral("quilm://"));
            auto* child = new CountedFolder(QStringLiteral("A"), QStringLiteral("A"));
            // The tree links are set by hand in both directions. The child is then reachable from
            // its parent as well as by its keys, and clear must still delete it once.
            child->setParent(root);
            root->appendChild(child);
            cache.addFolder(child, QStringLiteral("quilm://A"));
            child->addFile(new CloudFileInfo);

            // Overwritten under both keys, the first object is no longer reachable but still owned.
            auto* replaced = new CountedFolder(QStringLiteral("B"), QStringLiteral("B"));
            cache.addFolder(replaced, QStringLiteral("quilm://B"));
            auto* replacement = new CountedFolder(QStringLiteral("B"), QStringLiteral("B"));
            cache.addFolder(replacement, QStringLiteral("quilm://B"));
            QCOMPARE(cache.getFolder(QStringLiteral("quilm://B")), replacement);

            // Removing keys hands nothing back: clear still deletes the folder.
            auto* removed = new CountedFolder(QStringLiteral("C"), QStringLiteral("C"));
            cache.addFolder(removed, QStringLiteral("quilm://C"));
            QVERIFY(cache.removeFolder(removed));
            QCOMPARE(cache.getFolder(QStringLiteral("quilm://C")), nullptr);
            // The keys are already gone, so a second removal reports false.
            QVERIFY(!cache.removeFolder(removed));

            cache.clear();
            // Five objects: the root, A, the overwritten B, its replacement and the removed C.
            QCOMPARE(foldersDeleted, 5);
            QCOMPARE(cache.getFolder(QStringLiteral("quilm://")), nullptr);
            QCOMPARE(cache.getFolderById(QStringLiteral("A")), nullptr);
            // An emptied cache can be cleared again without deleting anything twice.
            cache.clear();
            QCOMPARE(foldersDeleted, 5);
        }
        // Still five: the destructor finds nothing left to delete after clear.
        QCOMPARE(foldersDeleted, 5);
    }

    void removeFolderWithoutIdKey()
    {
        CloudFolderCache cache;
        auto* folder = new CloudFolder(QStringLiteral("quilm"), QStringLiteral("A"), QStringLiteral("A"), false);
        cache.addFolder(folder, QStringLiteral("quilm://A"));
        // Changing the id after caching leaves the folder filed under its old id "A", while
        // removeFolder works from the current one.
        folder->setId(QStringLiteral("changed"));
        // The result is false because "changed" is not a key, yet the path key is removed all the
        // same. The stale key "A" stays and still finds the folder.
        QVERIFY(!cache.removeFolder(folder));
        QCOMPARE(cache.getFolder(QStringLiteral("quilm://A")), nullptr);
        QCOMPARE(cache.getFolderById(QStringLiteral("A")), folder);
    }

    void singleInstance()
    {
        // Each thread writes its own slot, so the array needs no lock; the slots are read after
        // the joins.
        CloudFolderCache* seen[3] = {};
        std::thread a([&] { seen[0] = CloudFolderCache::getInstance(); });
        std::thread b([&] { seen[1] = CloudFolderCache::getInstance(); });
        seen[2] = CloudFolderCache::getInstance();
        a.join();
        b.join();
        // Checks come after both joins because a failing QVERIFY returns from the function, and
        // destroying a std::thread that is still joinable ends the program.
        QVERIFY(seen[2]);
        QCOMPARE(seen[0], seen[2]);
        QCOMPARE(seen[1], seen[2]);
    }

    // Three threads fill, rename and read one cache at once; the sanitizer build checks the memory.
    void threeThreadSmoke()
    {
        CloudFolderCache cache;
        // Worker threads record a failure here instead of using QVERIFY, which would only return
        // from the lambda; the main thread checks the flag after joining.
        std::atomic<bool> failed { false };
        constexpr int rounds = 150;

        std::thread loader([&] {
            // The documents are parsed and used within this one thread, so no QDom data is shared
            // between threads.
            const QDomDocument tree = fixture("tree.xml");
            const QDomDocument again = fixture("tree-again.xml");
            const QDomDocument listing = fixture("listing.xml");
            for (int i = 0; i < rounds; ++i) {
                if (!cache.cacheFolders(QStringLiteral("quilm"), (i % 2 ? again : tree).documentElement()))
                    failed = true;
                cache.cacheFolderFileListing(listing.documentElement());
            }
        });
        std::thread renamer([&] {
            for (int i = 0; i < rounds; ++i) {
                // Renames there and back, so each round starts from "Photos" again if the folder
                // is cached by then; before that the calls do nothing.
                cache.renameFolder(QStringLiteral("quilm://Photos"), QStringLiteral("Pictures"));
                cache.renameFolder(QStringLiteral("quilm://Pictures"), QStringLiteral("Photos"));
                // Seven ids, E0 to E6, take turns under one path, so keys are overwritten again
                // and again while the replaced folders remain owned by the cache.
                cache.addFolder(new CloudFolder(QStringLiteral("quilm"), QStringLiteral("extra"),
                                    QStringLiteral("E%1").arg(i % 7), false),
                    QStringLiteral("quilm://extra"));
            }
        });
        // The number of hits depends on thread timing, so it is counted but not checked.
        int found = 0;
        for (int i = 0; i < rounds * 4; ++i) {
            if (cache.getFolder(QStringLiteral("quilm://Documents/Reports/")))
                ++found;
            // Results are dropped without being dereferenced; these calls just make lookups
            // overlap with the writers.
            cache.getFolderById(QStringLiteral("B1"));
            cache.getFolder(QStringLiteral("quilm://Photos/Holiday"));
        }
        loader.join();
        renamer.join();
        QVERIFY(!failed);
        // The renamer never touches Documents, so once the loader has finished this path must be
        // present whatever the timing was.
        QVERIFY(cache.getFolder(QStringLiteral("quilm://Documents/Reports")));
        Q_UNUSED(found);
        cache.clear();
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCloudFolderCache)
#include "tst_cloudfoldercache.moc"
