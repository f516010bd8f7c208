/*
 * Puts favourites documents and folder listings through CloudFolderFavCache and reads the
 * resulting folders back by path key and by id. The tests build a cache of their own on the stack,
 * so no folders carry over between them; the last one asks for the shared instance instead. Folder
 * pointers are compared directly, which tells a folder that was kept from an equal one created
 * anew. A listing can be cached only for a folder that the cache already holds.
 */
#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolderfavcache.h"
#include "tests/common/testsupport.h"

#include <QDomDocument>
#include <QtTest>

#include <thread>

using testsupport::idOf;

namespace {
QDomDocument fixture(const char* name)
{
    return testsupport::readXml(QStringLiteral(VELLUMO_TEST_DATA "/cloudfoldercache/") + QLatin1String(name));
}
}

class TestCloudFolderFavCache : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void cachesFavorites()
    {
        CloudFolderFavCache cache;
        const QDomDocument doc = fixture("favorites.xml");
        CloudFavoriteFolder* root = cache.cacheFavorites(QStringLiteral("Favorites"), doc.documentElement());
        QVERIFY(root);
        QCOMPARE(root->getName(), QStringLiteral("RootFavorite"));
        QCOMPARE(cache.getFolder(QStringLiteral("Favorites://")), root);
        QCOMPARE(idOf(cache.getFolder(QStringLiteral("Favorites://Share/"))), QStringLiteral("S1"));
        QCOMPARE(idOf(cache.getFolder(QStringLiteral("Favorites://Share/Inner"))), QStringLiteral("S2"));
        QCOMPARE(cache.getFolderById(QStringLiteral("S3")), nullptr); // nameless
        QCOMPARE(cache.getFolderById(QStringLiteral("S4")), nullptr); // merged into the first "Share"
        QCOMPARE(root->getChildCount(), 1);
        CloudFavoriteFolder* share = cache.getFolderById(QStringLiteral("S1"));
        QCOMPARE(share->getInboundAccess(), CloudFavoriteFolder::InboundUpdate);
        QCOMPARE(share->getSharingUsername(), QStringLiteral("ann"));

        // A second pass keeps the objects and finds the root again.
        QCOMPARE(cache.cacheFavorites(QStringLiteral("Favorites"), doc.documentElement()), root);
        QCOMPARE(cache.getFolderById(QStringLiteral("S1")), share);
        QCOMPARE(root->getChildCount(), 1);

        cache.renameFolder(QStringLiteral("Favorites://Share"), QStringLiteral("Shared"));
        QCOMPARE(cache.getFolder(QStringLiteral("Favorites://Shared")), share);
        QCOMPARE(idOf(cache.getFolder(QStringLiteral("Favorites://Shared/Inner"))), QStringLiteral("S2"));
        QCOMPARE(cache.getFolder(QStringLiteral("Favorites://Share/Inner")), nullptr);
    }

    void secondListingFindsItsRoot_data()
    {
        QTest::addColumn<QString>("rootAttributes");
        QTest::newRow("id alone") << "id=\"FR\"";
        QTest::newRow("folder id beside the id") << "id=\"FR\" folder_id=\"RF\"";
        QTest::newRow("folder id alone") << "folder_id=\"RF\"";
    }

    // The root is looked up by the id its reader gives it, so a second listing re-creates nothing.
    void secondListingFindsItsRoot()
    {
        QFETCH(QString, rootAttributes);
        QDomDocument doc;
        QVERIFY(doc.setContent(QStringLiteral("<r><favorites %1><favorite id=\"f1\" folder_id=\"S1\" name=\"A\"/>"
                                              "<favorite id=\"f2\" folder_id=\"S2\" name=\"B\"/></favorites></r>")
                                   .arg(rootAttributes)));
        CloudFolderFavCache cache;
        CloudFavoriteFolder* root = cache.cacheFavorites(QStringLiteral("Favorites"), doc.documentElement());
        QVERIFY(root);
        CloudFavoriteFolder* a = cache.getFolderById(QStringLiteral("S1"));
        CloudFavoriteFolder* b = cache.getFolderById(QStringLiteral("S2"));
        // Without this check two null pointers would pass the pointer comparisons that follow the
        // second listing.
        QVERIFY(a && b);
        QCOMPARE(cache.cacheFavorites(QStringLiteral("Favorites"), doc.documentElement()), root);
        QCOMPARE(cache.getFolder(QStringLiteral("Favorites://")), root);
        QCOMPARE(cache.getFolderById(QStringLiteral("S1")), a);
        QCOMPARE(cache.getFolderById(QStringLiteral("S2")), b);
        QCOMPARE(root->getChildCount(), 2);
    }

    // The favorites element is present but stands behind another element and is not picked up: the
    // call returns null and leaves no root key.
    void replyWithoutFavoritesIsRefused()
    {
        CloudFolderFavCache cache;
        QDomDocument doc;
        QVERIFY(doc.setContent(QStringLiteral("<r><a/><favorites id=\"X\"/></r>")));
        QCOMPARE(cache.cacheFavorites(QStringLiteral("Favorites"), doc.documentElement()), nullptr);
        QCOMPARE(cache.getFolder(QStringLiteral("Favorites://")), nullptr);
    }

    void folderListing()
    {
        CloudFolderFavCache cache;
        // The favourite id differs from the FAV passed with the listing, so the checks below can
        // tell which of the two a new subfolder gets.
        auto* share = new CloudFavoriteFolder(CloudFavoriteFolder::InboundCreate, QStringLiteral("Share"),
            QStringLiteral("old-fav"), QStringLiteral("S1"));
        cache.addFolder(share, QStringLiteral("Favorites://Share"));

        QDomDocument listing;
        // The first entry has a childFolder and becomes a folder with the id S9; the other two
        // have none and count as files. The undeclared atom and dc prefixes parse because
        // setContent() does no namespace processing by default.
        QVERIFY(listing.setContent(QStringLiteral(
            "<atom:feed><atom:entry><atom:title>Sub</atom:title><dc:folder>S1</dc:folder>"
            "<dc:childFolder>S9</dc:childFolder></atom:entry>"
            "<atom:entry><atom:title>a.txt</atom:title><dc:folder>elsewhere</dc:folder>"
            "<atom:link rel=\"alternate\" length=\"5\" type=\"text/plain\"/></atom:entry>"
            "<atom:entry><atom:title>a.txt</atom:title><atom:link rel=\"alternate\" length=\"6\"/></atom:entry>"
            "</atom:feed>")));
        // An id that is not cached is refused. Running this first lets the counts below show that
        // the refused listing left nothing behind in share.
        QCOMPARE(cache.cacheFolderListing(listing.documentElement(), QStringLiteral("FAV"), QStringLiteral("nope")),
            nullptr);
        QCOMPARE(
            cache.cacheFolderListing(listing.documentElement(), QStringLiteral("FAV"), QStringLiteral("S1")), share);

        QCOMPARE(share->getChildCount(), 1);
        CloudFavoriteFolder* sub = cache.getFolderById(QStringLiteral("S9"));
        QVERIFY(sub);
        QCOMPARE(sub->getName(), QStringLiteral("Sub"));
        QCOMPARE(sub->getFavoriteId(), QStringLiteral("FAV"));
        QCOMPARE(sub->getInboundAccess(), CloudFavoriteFolder::InboundCreate);
        QCOMPARE(sub->getFavoriteParent(), share);
        // Both file entries are titled a.txt and end as one file. The later one wins, as the size
        // 6 shows, and the folder id is that of the listed folder although the first entry says
        // elsewhere.
        QCOMPARE(share->getFileCount(), 1);
        CloudFileInfo* file = share->getFileByName(QStringLiteral("a.txt"));
        QCOMPARE(file->getFolderId(), QStringLiteral("S1"));
        QCOMPARE(file->getSize(), qint64(6));

        // Folders are appended again even when already there.
        QDomDocument empty;
        QVERIFY(empty.setContent(QStringLiteral("<atom:feed/>")));
        // An empty feed still succeeds, because the folder is found by the id passed in and not
        // through an entry.
        QCOMPARE(cache.cacheFolderListing(empty.documentElement(), QStringLiteral("FAV"), QStringLiteral("S1")), share);
        cache.cacheFolderListing(listing.documentElement(), QStringLiteral("FAV"), QStringLiteral("S1"));
        QCOMPARE(share->getChildCount(), 2);
        cache.clear();
        QCOMPARE(cache.getFolderById(QStringLiteral("S1")), nullptr);
    }

    void singleInstance()
    {
        CloudFolderFavCache* other = nullptr;
        // Either thread may be the first to ask, so the creation itself is tested. The result may
        // be read only after join(), since the thread writes it.
        std::thread t([&] { other = CloudFolderFavCache::getInstance(); });
        CloudFolderFavCache* mine = CloudFolderFavCache::getInstance();
        t.join();
        QVERIFY(mine);
        QCOMPARE(other, mine);
    }
};

QTEST_GUILESS_MAIN(TestCloudFolderFavCache)
#include "tst_cloudfolderfavcache.moc"
