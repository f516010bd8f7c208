/*
 * Exercises CloudFolder and CloudFavoriteFolder as containers of child folders and file records,
 * and as results of their XML readers. The tests build small trees by hand, then look entries up,
 * rename, merge, remove and clear them. Many of them run with a short and a long list, because
 * lookups switch from a scan to a name index. Ownership is the common thread: clearAll deletes
 * what a folder holds, whereas removing or taking an entry hands it back to the caller. The last
 * tests cover index rebuilds under several threads, the cost of renames in another folder and
 * records held by two folders.
 */
#include "core/cloudfavoritefolder.h"
#include "core/cloudfileinfo.h"
#include "core/cloudfolder.h"

#include <QDomDocument>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {
// Raised by the destructors of the counting classes and set back to zero at the start of
// clearAllDeletesOnce, the one test that reads them.
int foldersDeleted = 0;
int filesDeleted = 0;

// Counting subclasses show that deletion through base pointers reaches the most-derived destructor once.
class CountedFolder : public CloudFolder {
public:
    CountedFolder(const QString& name)
        : CloudFolder(QStringLiteral("quilm"), name, false)
    {
    }
    ~CountedFolder() override { ++foldersDeleted; }
};

// Counts into the same number as CountedFolder, so a tree mixing both kinds can be checked with
// one total.
class CountedFavorite : public CloudFavoriteFolder {
public:
    CountedFavorite(const QString& name)
        : CloudFavoriteFolder(InboundRead, name, QStringLiteral("fav"))
    {
    }
    ~CountedFavorite() override { ++foldersDeleted; }
};

// Its destructor runs only if a file is deleted as the type it was created with, which needs a
// virtual destructor in the base.
class CountedFile : public CloudFileInfo {
public:
    CountedFile(const QString& name, const QString& id = QString())
    {
        setName(name);
        setId(id);
    }
    ~CountedFile() override { ++filesDeleted; }
};

// The new record belongs to the caller until a folder takes it. When addFile merges it into a
// record of the same name, it stays with the caller.
CloudFileInfo* record(const QString& name, const QString& id = QString())
{
    auto* info = new CloudFileInfo;
    info->setName(name);
    info->setId(id);
    return info;
}

// Sets both directions of the link: the parent pointer, which paths are built from, and the entry
// in the parent's list, which lookups and clearAll use. Returns the child so that the next level
// can be attached to it.
CloudFolder* child(CloudFolder* parent, CloudFolder* folder)
{
    folder->setParent(parent);
    parent->appendChild(folder);
    return folder;
}

// Namespace processing is off, so a tag such as fs:folder is accepted without a declared prefix.
// The result goes through a variable because Q_ASSERT drops its argument in release builds, and
// setContent has to run there too.
QDomElement parse(QDomDocument& doc, const QString& xml)
{
    const bool ok = doc.setContent(xml, false);
    Q_ASSERT(ok);
    Q_UNUSED(ok);
    return doc.documentElement();
}

// Owns a folder with its whole subtree for the length of a test.
struct Tree {
    explicit Tree(CloudFolder* root)
        : root(root)
    {
    }
    ~Tree()
    {
        // clearAll deletes the content but not the folder itself, so the root is deleted
        // separately. The order matters: a folder's destructor does not delete its files, and once
        // it has run nothing would lead to them.
        root->clearAll();
        delete root;
    }
    CloudFolder* root;
};
}

class TestCloudFolder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void paths()
    {
        // A root without a name gives just the drive and the two slashes, and its children follow
        // without an extra separator.
        Tree quilm(new CloudFolder(QStringLiteral("quilm"), QString(), false));
        CloudFolder* documents
            = child(quilm.root, new CloudFolder(QStringLiteral("quilm"), QStringLiteral("Documents"), false));
        CloudFolder* sub = child(documents, new CloudFolder(QStringLiteral("quilm"), QStringLiteral("Sub"), false));
        QCOMPARE(quilm.root->getPath(), QStringLiteral("quilm://"));
        QCOMPARE(documents->getPath(), QStringLiteral("quilm://Documents"));
        QCOMPARE(sub->getPath(), QStringLiteral("quilm://Documents/Sub"));
        // getFirstParent climbs to the top of the tree, two levels up from here; a folder without
        // a parent is its own answer.
        QCOMPARE(sub->getFirstParent(), quilm.root);
        QCOMPARE(quilm.root->getFirstParent(), quilm.root);

        Tree named(new CloudFolder(QStringLiteral("quilm"), QStringLiteral("Root"), false));
        CloudFolder* slashed = child(named.root, new CloudFolder(QStringLiteral("quilm"), QStringLiteral("A/"), false));
        CloudFolder* below = child(slashed, new CloudFolder(QStringLiteral("quilm"), QStringLiteral("B"), false));
        QCOMPARE(named.root->getPath(), QStringLiteral("quilm://Root"));
        QCOMPARE(slashed->getPath(), QStringLiteral("quilm://Root/A/"));
        QCOMPARE(below->getPath(), QStringLiteral("quilm://Root/A/B"));

        // A followed share is named by its share name, without drive.
        Tree shared(
            new CloudFavoriteFolder(CloudFavoriteFolder::InboundRead, QStringLiteral("Shared"), QStringLiteral("f")));
        // The helper returns the base type, so the cast is needed to reach the favorite calls
        // below. It is valid because the object passed in is a CloudFavoriteFolder.
        auto* a = static_cast<CloudFavoriteFolder*>(child(shared.root,
            new CloudFavoriteFolder(CloudFavoriteFolder::InboundRead, QStringLiteral("A"), QStringLiteral("f"))));
        auto* b = static_cast<CloudFavoriteFolder*>(child(
            a, new CloudFavoriteFolder(CloudFavoriteFolder::InboundRead, QStringLiteral("B"), QStringLiteral("f"))));
        QCOMPARE(shared.root->getPath(), QStringLiteral("Shared"));
        // The favorite path is relative to the share: empty for the share itself, and A/B for a
        // folder whose full path is Shared/A/B.
        QCOMPARE(static_cast<CloudFavoriteFolder*>(shared.root)->getFavoritePath(), QString());
        QCOMPARE(a->getPath(), QStringLiteral("Shared/A"));
        QCOMPARE(a->getFavoritePath(), QStringLiteral("A"));
        QCOMPARE(b->getPath(), QStringLiteral("Shared/A/B"));
        QCOMPARE(b->getFavoritePath(), QStringLiteral("A/B"));
        QCOMPARE(b->getFavoriteParent(), a);
        QCOMPARE(a->getDrive(), QStringLiteral("Favorites"));
        QVERIFY(a->isFavorite());
    }

    // Small lists are scanned, large ones go through the name index: both must give the same answers.
    void lookups_data()
    {
        // The two sizes have to stay on either side of the point where lookups change from
        // scanning to the index. addFileMerges and removeFile use the same rows.
        QTest::addColumn<int>("fillers");
        QTest::newRow("scanned") << 2;
        QTest::newRow("indexed") << 200;
    }
    void lookups()
    {
        QFETCH(int, fillers);
        Tree tree(new CloudFolder(QStringLiteral("quilm"), QString(), false));
        CloudFolder* folder = tree.root;
        // The fillers go in first, so the entries under test stand at the end of the lists and
        // dir0 and file0 are the first to be taken later.
        for (int i = 0; i < fillers; ++i) {
            child(folder,
                new CloudFolder(
                    QStringLiteral("quilm"), QStringLiteral("dir%1").arg(i), QStringLiteral("d%1").arg(i), false));
            folder->addFile(record(QStringLiteral("file%1").arg(i), QStringLiteral("f%1").arg(i)));
        }
        // Two children may share a name, since appendChild does not merge; the ids X1 and X2 keep
        // them apart. The two files below differ only by case, in name as well as in id.
        CloudFolder* first = child(
            folder, new CloudFolder(QStringLiteral("quilm"), QStringLiteral("Docs"), QStringLiteral("X1"), false));
        CloudFolder* second = child(
            folder, new CloudFolder(QStringLiteral("quilm"), QStringLiteral("Docs"), QStringLiteral("X2"), false));
        CloudFileInfo* firstFile = record(QStringLiteral("a.txt"), QStringLiteral("Y1"));
        folder->addFile(firstFile);
        CloudFileInfo* otherFile = record(QStringLiteral("A.txt"), QStringLiteral("y1"));
        folder->addFile(otherFile);

        // The first child added wins for a shared name. Names and ids are matched with exact case,
        // for folders and files alike.
        QCOMPARE(folder->getChildByName(QStringLiteral("Docs")), first);
        QCOMPARE(folder->getChildByName(QStringLiteral("docs")), nullptr);
        QCOMPARE(folder->getChildById(QStringLiteral("X2")), second);
        QCOMPARE(folder->getChildById(QStringLiteral("x2")), nullptr);
        QCOMPARE(folder->getFileByName(QStringLiteral("a.txt")), firstFile);
        QCOMPARE(folder->getFileByName(QStringLiteral("A.txt")), otherFile);
        QCOMPARE(folder->getFileByName(QStringLiteral("A.TXT")), nullptr);
        QCOMPARE(folder->getFileById(QStringLiteral("y1")), otherFile);
        QCOMPARE(folder->getFileById(QStringLiteral("Y2")), nullptr);

        // Removing the first of two same-named children leaves the second to be found.
        folder->removeChild(first);
        QCOMPARE(folder->getChildByName(QStringLiteral("Docs")), second);
        // Removal takes the child out of the list but neither deletes it nor clears its parent
        // pointer, so the caller has to delete it.
        QCOMPARE(first->getParent(), folder);
        delete first;
        folder->removeChild(first); // absent: no effect
        // From fillers + 2 children one is gone, and the second removal must not have taken
        // another.
        QCOMPARE(folder->getChildCount(), fillers + 1);

        // A held object renamed behind the folder's back is found under its new name only.
        second->setName(QStringLiteral("Renamed"));
        otherFile->setName(QStringLiteral("b.txt"));
        QCOMPARE(folder->getChildByName(QStringLiteral("Docs")), nullptr);
        QCOMPARE(folder->getChildByName(QStringLiteral("Renamed")), second);
        QCOMPARE(folder->getFileByName(QStringLiteral("A.txt")), nullptr);
        QCOMPARE(folder->getFileByName(QStringLiteral("b.txt")), otherFile);

        // Taking the first entries keeps the lookups right for the rest.
        if (fillers > 0) {
            CloudFolder* taken = folder->takeFirstChild();
            QCOMPARE(taken->getName(), QStringLiteral("dir0"));
            QCOMPARE(folder->getChildByName(QStringLiteral("dir0")), nullptr);
            // dir1 has moved from position 1 to 0, so an index that still held the old positions
            // would give the wrong child.
            QCOMPARE(folder->getChildByName(QStringLiteral("dir1")), folder->getChild(0));
            delete taken;
            // takeFirstFile hands the record over, and the smart pointer frees it at the end of
            // the block.
            std::unique_ptr<CloudFileInfo> takenFile(folder->takeFirstFile());
            QCOMPARE(takenFile->getName(), QStringLiteral("file0"));
            QCOMPARE(folder->getFileByName(QStringLiteral("file0")), nullptr);
            QCOMPARE(folder->getFileByName(QStringLiteral("file1")), folder->getFile(0));
        }
    }

    void addFileMerges_data() { lookups_data(); }
    void addFileMerges()
    {
        QFETCH(int, fillers);
        CloudFolder folder(QStringLiteral("quilm"), QString(), false);
        for (int i = 0; i < fillers; ++i)
            folder.addFile(record(QStringLiteral("file%1").arg(i)));
        // Filled with values that differ from the update's, so that after the merge each field
        // shows which of the two records it came from.
        CloudFileInfo* existing = record(QStringLiteral("report.pdf"), QStringLiteral("OLD"));
        existing->setHref(QStringLiteral("old-href"));
        existing->setFolderId(QStringLiteral("old-folder"));
        existing->setMime(QStringLiteral("old/mime"));
        folder.addFile(existing);
        const int count = folder.getFileCount();

        auto* update = new CloudFileInfo;
        update->setName(QStringLiteral("report.pdf"));
        update->setId(QStringLiteral("NEW"));
        update->setMime(QStringLiteral("application/pdf"));
        update->setSize(99);
        update->setUpdated(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        update->setAction(QStringLiteral("replaceEntry"));
        update->setRemoteChecksum(QStringLiteral("md5"));
        update->setHref(QStringLiteral("new-href"));
        update->setFolderId(QStringLiteral("new-folder"));
        folder.addFile(update);

        // The record already in the list stays and keeps its address, so pointers held elsewhere
        // remain valid. It takes over id, mime, size, update time, action and checksum, but keeps
        // its own href and folder id.
        QCOMPARE(folder.getFileCount(), count);
        QCOMPARE(folder.getFileByName(QStringLiteral("report.pdf")), existing);
        QCOMPARE(existing->getId(), QStringLiteral("NEW"));
        QCOMPARE(existing->getMime(), QStringLiteral("application/pdf"));
        QCOMPARE(existing->getSize(), qint64(99));
        QCOMPARE(existing->getUpdated(), update->getUpdated());
        QCOMPARE(existing->getAction(), QStringLiteral("replaceEntry"));
        QCOMPARE(existing->getRemoteChecksum(), QStringLiteral("md5"));
        QCOMPARE(existing->getHref(), QStringLiteral("old-href"));
        QCOMPARE(existing->getFolderId(), QStringLiteral("old-folder"));
        // Makes sure by address that the update is not in the list; otherwise the delete that
        // follows would leave a dangling entry.
        for (int i = 0; i < folder.getFileCount(); ++i)
            QVERIFY(folder.getFile(i) != update);
        delete update; // stayed with the caller

        // A case variant is another document.
        folder.addFile(record(QStringLiteral("Report.pdf")));
        QCOMPARE(folder.getFileCount(), count + 1);
        // The folder lives on the stack and its destructor does not delete its files, so they are
        // cleared by hand.
        folder.clearAll();
    }

    void removeFile_data() { lookups_data(); }
    void removeFile()
    {
        QFETCH(int, fillers);
        CloudFolder folder(QStringLiteral("quilm"), QString(), false);
        for (int i = 0; i < fillers; ++i)
            folder.addFile(record(QStringLiteral("file%1").arg(i), QStringLiteral("id%1").arg(i)));
        // addFile merges by name, so duplicates only arise through renames.
        CloudFileInfo* first = record(QStringLiteral("dup"), QStringLiteral("A"));
        // Added under another name first; with the name dup, addFile would have merged it into the
        // first record.
        CloudFileInfo* second = record(QStringLiteral("other"), QStringLiteral("B"));
        folder.addFile(first);
        folder.addFile(second);
        second->setName(QStringLiteral("dup"));
        const int count = folder.getFileCount();

        // Neither an unknown name nor another case of an existing one removes anything, and the
        // false result says so.
        QVERIFY(!folder.removeFile(QStringLiteral("absent")));
        QVERIFY(!folder.removeFile(QStringLiteral("DUP")));
        QCOMPARE(folder.getFileCount(), count);

        // Only the first match goes. The second record of that name stays in the list and is the
        // one found from then on.
        QVERIFY(folder.removeFile(QStringLiteral("dup")));
        QCOMPARE(folder.getFileCount(), count - 1);
        QCOMPARE(folder.getFileByName(QStringLiteral("dup")), second);
        delete first; // removed, not deleted

        QVERIFY(!folder.removeFileById(QStringLiteral("a")));
        QVERIFY(folder.removeFileById(QStringLiteral("B")));
        // After a removal by id the name lookup must miss too, so an index built earlier may not
        // be used unchanged.
        QCOMPARE(folder.getFileByName(QStringLiteral("dup")), nullptr);
        delete second;
        QCOMPARE(folder.getFileCount(), count - 2);
        folder.clearAll();
    }

    void clearAllDeletesOnce()
    {
        foldersDeleted = 0;
        filesDeleted = 0;
        // A plain folder on the stack, so it raises no counter when it goes away at the end.
        CloudFolder root(QStringLiteral("quilm"), QString(), false);
        int folders = 0;
        int files = 0;
        // Builds 3 folders at the first level, each with 40 children that hold one child of their
        // own: 3 + 120 + 120 = 243 folders. Files are added at three places in the same numbers,
        // so there are 243 of them as well.
        for (int i = 0; i < 3; ++i) {
            // The third folder is a favorite, to take both kinds through the same deletion. The
            // cast gives the two branches a common type.
            CloudFolder* level1 = i == 2 ? static_cast<CloudFolder*>(new CountedFavorite(QStringLiteral("fav")))
                                         : new CountedFolder(QStringLiteral("l1-%1").arg(i));
            child(&root, level1);
            ++folders;
            root.addFile(new CountedFile(QStringLiteral("r%1").arg(i)));
            ++files;
            for (int j = 0; j < 40; ++j) {
                CloudFolder* level2 = child(level1, new CountedFolder(QStringLiteral("l2-%1").arg(j)));
                ++folders;
                level1->addFile(new CountedFile(QStringLiteral("f%1").arg(j)));
                ++files;
                CloudFolder* level3 = child(level2, new CountedFolder(QStringLiteral("l3")));
                ++folders;
                level3->addFile(new CountedFile(QStringLiteral("g")));
                ++files;
            }
        }
        // A folder's files alone go; a name looked up before is not found in an index left from them.
        CloudFolder* first = root.getChild(0);
        // This lookup comes before the clearing on purpose, so that whatever index it leaves
        // behind has to be discarded.
        QVERIFY(first->getFileByName(QStringLiteral("f39")));
        first->clearFiles();
        // Only the 40 files directly in this folder are gone. Its 40 children remain, along with
        // the files further down.
        QCOMPARE(filesDeleted, 40);
        QCOMPARE(first->getFileCount(), 0);
        QCOMPARE(first->getChildCount(), 40);
        QCOMPARE(first->getFileByName(QStringLiteral("f39")), nullptr);
        first->addFile(new CountedFile(QStringLiteral("f39")));
        ++files;
        QCOMPARE(first->getFileByName(QStringLiteral("f39")), first->getFile(0));

        // Deletes the 243 folders and the 204 files that are left of 244. The totals match only if
        // each object was deleted exactly once.
        QVERIFY(root.clearAll());
        QCOMPARE(foldersDeleted, folders);
        QCOMPARE(filesDeleted, files);
        QCOMPARE(root.getChildCount(), 0);
        QCOMPARE(root.getFileCount(), 0);
        // On an empty folder clearAll still reports success and deletes nothing more.
        QVERIFY(root.clearAll());
        QCOMPARE(foldersDeleted, folders);
    }

    void fromXML_data()
    {
        // Apart from the first, each column is the value expected from the getter of the same
        // name, which QTEST looks up by column name.
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("checksum");
        QTest::addColumn<QString>("system");
        // Missing attributes give empty strings, except the type, which falls back to folder.
        QTest::newRow("no attributes") << "<fs:folder/>"
                                       << ""
                                       << ""
                                       << "folder" << false << ""
                                       << "";
        QTest::newRow("all attributes")
            << "<fs:folder id=\"7\" name=\"Docs\" checksum=\"c\" type=\"file\" content=\"ct\" custom=\"cu\" "
               "link=\"true\" listview=\"lv\" system=\"sy\"/>"
            << "7"
            << "Docs"
            << "file" << true << "c"
            << "sy";
        // Only the exact text true makes a link; the next row shows that 1 does not either.
        QTest::newRow("link TRUE") << "<fs:folder link=\"TRUE\"/>"
                                   << ""
                                   << ""
                                   << "folder" << false << ""
                                   << "";
        QTest::newRow("link 1") << "<fs:folder link=\"1\"/>"
                                << ""
                                << ""
                                << "folder" << false << ""
                                << "";
        // The fallback is for an absent attribute. One that is present but empty is taken as it
        // is.
        QTest::newRow("empty type kept") << "<fs:folder type=\"\"/>"
                                         << ""
                                         << ""
                                         << "" << false << ""
                                         << "";
    }
    void fromXML()
    {
        QFETCH(QString, xml);
        QDomDocument doc;
        CloudFolder parent(QStringLiteral("quilm"), QString(), false);
        // The parent is set as a pointer only: the new folder is not added to the parent's list,
        // so the caller owns it and must attach it if it is to be found there.
        std::unique_ptr<CloudFolder> folder(CloudFolder::fromXML(QStringLiteral("quilm"), parse(doc, xml), &parent));
        QTEST(folder->getId(), "id");
        QTEST(folder->getName(), "name");
        QTEST(folder->getType(), "type");
        QTEST(folder->isLink(), "link");
        QTEST(folder->getChecksum(), "checksum");
        QTEST(folder->getSystem(), "system");
        QCOMPARE(folder->getParent(), &parent);
        QCOMPARE(parent.getChildCount(), 0);
        QCOMPARE(folder->getDrive(), QStringLiteral("quilm"));
        QVERIFY(!folder->isFavorite() && !folder->isDeleted() && !folder->isMoved() && !folder->isLoaded());
    }

    void fromPortsXML_data()
    {
        // Here a missing value is expected as the word none, not as an empty string as in fromXML.
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parentId");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("moved");
        // The id comes from childFolderId. The name comes from the nested element with that id,
        // here two levels below the outer folder, so Child is expected and not Parent.
        QTest::newRow("name found deep")
            << "<updateFolderTree action=\"addFolder\" childFolderId=\"C\" folderId=\"P\" client=\"x\" moving=\"1\">"
               "<fs:folder id=\"P\" name=\"Parent\"><fs:folder id=\"other\" name=\"O\"/>"
               "<fs:folder id=\"Q\"><fs:folder id=\"C\" name=\"Child\"/></fs:folder></fs:folder></updateFolderTree>"
            << "C"
            << "Child"
            << "P"
            << "addFolder" << true;
        // The folder keeps its id although no element carries it, and the name stays none. A
        // moving value of true does not count as moved; the row above shows that 1 does.
        QTest::newRow("no element with the id") << "<updateFolderTree childFolderId=\"C\" moving=\"true\">"
                                                   "<fs:folder id=\"X\" name=\"Other\"/></updateFolderTree>"
                                                << "C"
                                                << "none"
                                                << "none"
                                                << "none" << false;
        QTest::newRow("element without name")
            << "<updateFolderTree childFolderId=\"C\"><fs:folder id=\"C\"/></updateFolderTree>"
            << "C"
            << "none"
            << "none"
            << "none" << false;
        QTest::newRow("no childFolderId") << "<updateFolderTree folderId=\"P\"/>"
                                          << "none"
                                          << "none"
                                          << "P"
                                          << "none" << false;
    }
    void fromPortsXML()
    {
        QFETCH(QString, xml);
        QDomDocument doc;
        std::unique_ptr<CloudFolder> folder(CloudFolder::fromPortsXML(QStringLiteral("quilm"), parse(doc, xml)));
        QTEST(folder->getId(), "id");
        QTEST(folder->getName(), "name");
        QTEST(folder->getParentId(), "parentId");
        QTEST(folder->getAction(), "action");
        QTEST(folder->isMoved(), "moved");
        // The reader takes no parent argument, so the parent is known by id alone and the pointer
        // stays null.
        QCOMPARE(folder->getType(), QStringLiteral("folder"));
        QCOMPARE(folder->getParent(), nullptr);
    }

    void findFolderElementDepthFirst()
    {
        QDomDocument doc;
        // The element itself is not a candidate; the first match in document order wins.
        const QDomElement top
            = parse(doc, "<r id=\"T\"><a><b id=\"T\" n=\"deep\"/></a><c id=\"T\" n=\"shallow\"/></r>");
        // The starting element has the id T as well and would match first if it were tested. The
        // nested b comes before its shallower sibling c, because each branch is searched to the
        // bottom before the next.
        QCOMPARE(CloudFolder::findFolderElement(QStringLiteral("T"), top).attribute("n"), QStringLiteral("deep"));
        // Ids are matched with exact case, and a miss gives a null element that the caller has to
        // test for.
        QVERIFY(CloudFolder::findFolderElement(QStringLiteral("t"), top).isNull());
    }

    void favoritesReader_data()
    {
        // The access column holds the numeric value of the enum: 0 without a usable attribute, 1
        // for create and 2 for update.
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("favoriteId");
        QTest::addColumn<int>("access");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("checksum");
        QTest::newRow("defaults") << "<favorite/>"
                                  << ""
                                  << "" << 0 << "folder"
                                  << "";
        // An empty folder_id is treated like a missing one, so the favorite's own id fills both
        // ids. The checksum is taken from the created attribute.
        QTest::newRow("empty folder_id uses id")
            << "<favorite id=\"F1\" folder_id=\"\" access=\"create\" created=\"2014-03-01T08:15:00Z\"/>"
            << "F1"
            << "F1" << 1 << "folder"
            << "2014-03-01T08:15:00Z";
        QTest::newRow("folder id and update") << "<favorite id=\"F1\" folder_id=\"D9\" access=\"update\"/>"
                                              << "D9"
                                              << "F1" << 2 << "folder"
                                              << "";
        // Any other spelling falls back to 0, the same value as for a missing attribute.
        QTest::newRow("access is case-exact") << "<favorite access=\"Create\"/>"
                                              << ""
                                              << "" << 0 << "folder"
                                              << "";
        // A document_id turns the entry into a file, but it does not fill the folder's id.
        QTest::newRow("single document") << "<favorite document_id=\"77\"/>"
                                         << ""
                                         << "" << 0 << "file"
                                         << "";
    }
    void favoritesReader()
    {
        QFETCH(QString, xml);
        QDomDocument doc;
        std::unique_ptr<CloudFavoriteFolder> folder(CloudFavoriteFolder::fromFavoritesXml(parse(doc, xml)));
        QTEST(folder->getId(), "id");
        QTEST(folder->getFavoriteId(), "favoriteId");
        QTEST(int(folder->getInboundAccess()), "access");
        QTEST(folder->getType(), "type");
        QTEST(folder->getChecksum(), "checksum");
        QCOMPARE(folder->getDrive(), QStringLiteral("Favorites"));
        QVERIFY(folder->isFavorite());
        QCOMPARE(folder->getParent(), nullptr);
    }

    void favoritesReaderNames()
    {
        QDomDocument doc;
        std::unique_ptr<CloudFavoriteFolder> folder(CloudFavoriteFolder::fromFavoritesXml(
            parse(doc, "<favorite name=\"Holiday\" sharingUserName=\"ann\" webShareId=\"W\" webShareName=\"Pics\"/>")));
        // The name comes from the name attribute even when a webShareName is present; that one is
        // kept separately.
        QCOMPARE(folder->getName(), QStringLiteral("Holiday"));
        QCOMPARE(folder->getSharingUsername(), QStringLiteral("ann"));
        QCOMPARE(folder->getWebshareId(), QStringLiteral("W"));
        QCOMPARE(folder->getWebShareName(), QStringLiteral("Pics"));
    }

    // The meaning of folderId depends on childFolderId. If that is present, folderId names the
    // parent and parentFolderId is ignored; if it is absent, folderId names the folder itself and
    // parentFolderId its parent. A missing name becomes unknown.
    void favoritePortsReader_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("parentId");
        QTest::addColumn<QString>("name");
        QTest::newRow("child folder id present")
            << "<updateUserFavoriteEntry favoriteId=\"F\" childFolderId=\"C\" folderId=\"P\" parentFolderId=\"X\" "
               "name=\"N\" action=\"a\"/>"
            << "C"
            << "P"
            << "N";
        QTest::newRow("child folder id absent") << "<updateUserFavoriteEntry folderId=\"C\" parentFolderId=\"P\"/>"
                                                << "C"
                                                << "P"
                                                << "unknown";
        QTest::newRow("nothing") << "<updateUserFavoriteEntry/>"
                                 << ""
                                 << ""
                                 << "unknown";
    }
    void favoritePortsReader()
    {
        QFETCH(QString, xml);
        QDomDocument doc;
        std::unique_ptr<CloudFavoriteFolder> folder(CloudFavoriteFolder::fromFavoritePortsXml(parse(doc, xml)));
        QTEST(folder->getId(), "id");
        QTEST(folder->getParentId(), "parentId");
        QTEST(folder->getName(), "name");
        QCOMPARE(folder->getType(), QStringLiteral("folder"));
        QCOMPARE(int(folder->getInboundAccess()), 0);
    }

    void favoriteFolderReader()
    {
        QDomDocument doc;
        // The title appears twice so that the last one is seen to win. The folder element gives
        // the parent id and the childFolder element the id of the entry itself.
        const QString xml = "<atom:entry><atom:title>first</atom:title><atom:title>Sub</atom:title>"
                            "<dc:folder>P</dc:folder><dc:childFolder>C</dc:childFolder>"
                            "<atom:link rel=\"enclosure\" href=\"h1\"/><atom:link rel=\"alternate\" href=\"h2\"/>"
                            "</atom:entry>";
        // The XML says nothing about the share or its access, so both have to be inherited from
        // this parent. It is declared before the folder and so outlives it.
        CloudFavoriteFolder parent(CloudFavoriteFolder::InboundUpdate, QStringLiteral("Share"), QStringLiteral("FAV"));
        std::unique_ptr<CloudFavoriteFolder> folder(
            CloudFavoriteFolder::fromFavoriteFolderXml(parse(doc, xml), &parent));
        QCOMPARE(folder->getName(), QStringLiteral("Sub"));
        QCOMPARE(folder->getParentId(), QStringLiteral("P"));
        QCOMPARE(folder->getId(), QStringLiteral("C"));
        QCOMPARE(folder->getFavoriteId(), QStringLiteral("FAV"));
        QCOMPARE(folder->getInboundAccess(), CloudFavoriteFolder::InboundUpdate);
        QCOMPARE(folder->getFavoriteParent(), &parent);
        QCOMPARE(folder->getFavoritePath(), QStringLiteral("Sub"));
        // Unlike the other readers, this one sets no type, not even folder.
        QVERIFY(folder->getType().isEmpty());

        // Without a parent there is nothing to inherit: the favorite id stays empty and the access
        // is the read level.
        std::unique_ptr<CloudFavoriteFolder> orphan(
            CloudFavoriteFolder::fromFavoriteFolderXml(parse(doc, xml), nullptr));
        QVERIFY(orphan->getFavoriteId().isEmpty());
        QCOMPARE(orphan->getInboundAccess(), CloudFavoriteFolder::InboundRead);
        QCOMPARE(orphan->getParent(), nullptr);
    }

    // Lookups build the name index lazily; readers on several threads at once must not trip over each other.
    void concurrentReaders()
    {
        CloudFolder folder(QStringLiteral("quilm"), QString(), false);
        for (int i = 0; i < 2000; ++i)
            folder.addFile(record(QStringLiteral("file%1").arg(i)));
        // Atomic because three threads may raise it at once. The lambda counts misses instead of
        // verifying, since a failing QVERIFY would merely return from the lambda.
        std::atomic<int> misses { 0 };
        for (int round = 0; round < 20; ++round) {
            // A rename of a held record makes the next lookup rebuild the index.
            folder.getFile(round)->setName(QStringLiteral("renamed%1").arg(round));
            // Looks up file1000 to file1099. The rounds rename only the first 20 records, so these
            // names exist throughout and a miss can only come from a broken index.
            auto reader = [&] {
                for (int i = 1000; i < 1100; ++i) {
                    if (!folder.getFileByName(QStringLiteral("file%1").arg(i)))
                        ++misses;
                }
            };
            // Two threads and the calling one start on a stale index together, so they compete for
            // its rebuild in each of the 20 rounds.
            std::thread a(reader);
            std::thread b(reader);
            reader();
            // Both threads must end before the next round renames a record: reads may overlap each
            // other, but not a change.
            a.join();
            b.join();
        }
        QCOMPARE(misses.load(), 0);
        QCOMPARE(folder.getFileByName(QStringLiteral("renamed7")), folder.getFile(7));
        folder.clearAll();
    }

    // Each folder's index goes stale only through its own records: the other folder's cost stays at a lookup.
    void renameElsewhereKeepsIndex()
    {
        // Folder a carries the large index and is never changed after filling, while b holds the
        // one record that keeps being renamed.
        CloudFolder a(QStringLiteral("quilm"), QStringLiteral("A"), false);
        CloudFolder b(QStringLiteral("quilm"), QStringLiteral("B"), false);
        const int count = 20000;
        for (int i = 0; i < count; ++i)
            a.addFile(record(QStringLiteral("file%1").arg(i)));
        CloudFileInfo* moving = record(QStringLiteral("moving"));
        b.addFile(moving);
        QElapsedTimer timer;
        timer.start();
        // One rename in b and one lookup in a per round. If the rename made a's index stale too,
        // 500 rounds would enter 500 times 20000, or ten million, names again.
        for (int round = 0; round < 500; ++round) {
            moving->setName(QStringLiteral("moving%1").arg(round));
            // Steps of 37 spread the lookups over the list: round 499 asks for file18463, so no
            // name is asked for twice.
            QVERIFY(a.getFileByName(QStringLiteral("file%1").arg(round * 37 % count)));
        }
        // Rebuilding a 20 000-entry index before each lookup takes many seconds; keeping it, milliseconds.
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(b.getFileByName(QStringLiteral("moving499")), moving);
        a.clearAll();
        b.clearAll();
    }

    // Only the lists that hold an object see its renames: one listing per append, dropped by each removal, and
    // a folder may go before the records it listed.
    void renameReachesHoldingLists_data()
    {
        QTest::addColumn<int>("fillers");
        QTest::newRow("scanned") << 2;
        QTest::newRow("indexed") << 200;
    }
    void renameReachesHoldingLists()
    {
        QFETCH(int, fillers);
        // On the heap because the test deletes this folder while it still lists a living record.
        auto* a = new CloudFolder(QStringLiteral("quilm"), QStringLiteral("A"), false);
        CloudFolder b(QStringLiteral("quilm"), QStringLiteral("B"), false);
        for (int i = 0; i < fillers; ++i) {
            a->addFile(record(QStringLiteral("a%1").arg(i)));
            b.addFile(record(QStringLiteral("b%1").arg(i)));
        }
        // Listed by two folders but owned by this pointer. It has to leave a folder's list before
        // clearAll is called there, since clearAll deletes what it finds.
        std::unique_ptr<CloudFileInfo> shared(record(QStringLiteral("shared")));
        a->addFile(shared.get());
        b.addFile(shared.get());
        // Looking the record up in both folders before the rename gives each a chance to build its
        // index, so the rename has something to make stale.
        QCOMPARE(a->getFileByName(QStringLiteral("shared")), shared.get());
        QCOMPARE(b.getFileByName(QStringLiteral("shared")), shared.get());

        shared->setName(QStringLiteral("both"));
        QCOMPARE(a->getFileByName(QStringLiteral("both")), shared.get());
        QCOMPARE(b.getFileByName(QStringLiteral("both")), shared.get());

        // Assigning a record's fields renames it too.
        CloudFileInfo update;
        update.setName(QStringLiteral("assigned"));
        *shared = update;
        QCOMPARE(a->getFileByName(QStringLiteral("assigned")), shared.get());
        QCOMPARE(b.getFileByName(QStringLiteral("both")), nullptr);
        QCOMPARE(b.getFileByName(QStringLiteral("assigned")), shared.get());

        // A folder deleted before its record: the record's later rename must not reach it.
        QVERIFY(a->removeFile(QStringLiteral("assigned")));
        // The record has just been removed, so clearAll deletes only the fillers. It is then added
        // again so that the folder goes away still holding it.
        a->clearAll();
        a->addFile(shared.get());
        // The destructor leaves the listed record alive, but it must withdraw the folder from the
        // record, or the rename below would reach freed memory.
        delete a;
        shared->setName(QStringLiteral("after"));
        QCOMPARE(b.getFileByName(QStringLiteral("after")), shared.get());
        // Taken out before the clearing, so that the record is deleted once, by its smart pointer.
        QVERIFY(b.removeFile(QStringLiteral("after")));
        b.clearAll();
    }

    void sameIdsCompareEqual()
    {
        // A folder and a file compare equal through the base class as soon as their ids match. The
        // folder has a name and the file has none, so the name does not count, and the id is
        // compared with exact case.
        CloudFolder a(QStringLiteral("quilm"), QStringLiteral("x"), QStringLiteral("ID"), false);
        CloudFileInfo b;
        b.setId(QStringLiteral("ID"));
        QVERIFY(static_cast<CloudObject&>(a) == b);
        b.setId(QStringLiteral("id"));
        QVERIFY(!(static_cast<CloudObject&>(a) == b));
    }
};

// No GUI is needed here either, and the moc output for the test class follows in the same source
// file.
QTEST_GUILESS_MAIN(TestCloudFolder)
#include "tst_cloudfolder.moc"
