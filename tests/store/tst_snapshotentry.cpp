/*
 * Builds small entry trees by hand and checks what an entry does with its children: finding them
 * by path, name, id or checksum, counting them, and unlinking, detaching or freeing them. Lookups
 * run on small and on large folders, because both ways of searching must agree. Removal follows
 * two routes: direct removal takes an entry out at once, while removeEntriesNotUploaded parks
 * entries until releaseDetachedEntries frees those that no event holds. Checksum tests work on
 * real files in temporary directories, found by joining a root path with the path of the entry.
 */
#include "store/snapshotentry.h"

#include <QDomDocument>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The name also serves as favorite href. The new entry belongs to the tree once addChild has
// listed it, so callers keep the returned pointer only for looking at it.
SnapshotEntry* addFolder(SnapshotEntry* parent, const QString& name)
{
    auto* entry = new SnapshotEntry(parent, name, name);
    parent->addChild(entry);
    return entry;
}

// A cloud size of -1 stands for a file that is not uploaded; 0 or more makes it uploaded. By
// default the file is one byte long and local only.
SnapshotEntry* addFile(SnapshotEntry* parent, const QString& name, long long size = 1, long long cloudSize = -1)
{
    auto* entry = new SnapshotEntry(parent, name, size, QDateTime());
    entry->setVellumoSize(cloudSize);
    parent->addChild(entry);
    return entry;
}

// Enough siblings to switch a folder from list scans to its name index.
void addFillers(SnapshotEntry* parent, int count)
{
    for (int i = 0; i < count; ++i)
        addFile(parent, QStringLiteral("filler%1").arg(i));
}

// Reads the children in list order, so comparing the result checks their order as well as their
// presence.
QStringList childNames(SnapshotEntry* entry)
{
    QStringList names;
    for (int i = 0; i < entry->getChildCount(); ++i)
        names << entry->getChild(i)->getName();
    return names;
}

// Gives false when the file cannot be opened or takes fewer bytes than offered. The QFile closes
// on return, which flushes the content before a test reads it back.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once per row,
// so the two names have to change together. Most trees hang from a root on the stack and go with
// it at the end of the test. Where the moment of destruction matters, the root sits in a
// unique_ptr.
class TestSnapshotEntry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void paths()
    {
        SnapshotEntry root(nullptr, QString(), QStringLiteral("Sync"));
        SnapshotEntry* a = addFolder(&root, QStringLiteral("a"));
        SnapshotEntry* b = addFolder(a, QStringLiteral("b"));
        SnapshotEntry* f = addFile(b, QStringLiteral("f.txt"));
        // The root's own name is not part of any path: its path is empty, and that of a is "a",
        // not "Sync/a".
        QCOMPARE(root.getPath(true), QString());
        QCOMPARE(a->getPath(false), QStringLiteral("a"));
        QCOMPARE(f->getPath(true), QStringLiteral("a/b/f.txt"));

        // A pending rename shows below the folder whatever the argument, and on the folder only when asked.
        a->setNewName(QStringLiteral("x"));
        QCOMPARE(b->getPath(true), QStringLiteral("x/b"));
        QCOMPARE(b->getPath(false), QStringLiteral("x/b"));
        QCOMPARE(a->getPath(true), QStringLiteral("a"));
        QCOMPARE(a->getPath(false), QStringLiteral("x"));
        // Lookups by path still use the current name.
        QCOMPARE(root.getEntryByFilePath(QStringLiteral("a/b/f.txt")), f);
        QVERIFY(!root.getEntryByFilePath(QStringLiteral("x/b")));

        root.setVellumoFolderId(QStringLiteral("root-id"));
        a->setVellumoFolderId(QStringLiteral("a-id"));
        // The id comes from the topmost entry. The nearer "a-id" is passed over, and the root
        // answers with its own.
        QCOMPARE(f->getRootFolderId(), QStringLiteral("root-id"));
        QCOMPARE(root.getRootFolderId(), QStringLiteral("root-id"));
    }

    void lookupByPath_data()
    {
        QTest::addColumn<int>("fillers");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // tag of the entry found, "" for null

        // Every path is tried with and without fillers, so that the list scan and the index have
        // to give the same answer.
        for (int fillers : { 0, 40 }) {
            auto row = [fillers](const char* path, const char* expected) {
                // The filler count goes into the row name, which keeps the two rows for one path
                // apart in the test output.
                QTest::addRow("%s [%d]", path, fillers)
                    << fillers << QString::fromUtf8(path) << QString::fromUtf8(expected);
            };
            row("", "root");
            row("a", "a1");
            // One trailing slash is accepted. An empty part in front or in the middle is not, and
            // a lone slash gives null although the empty path gives the root.
            row("a/", "a1");
            row("/a", "");
            row("a//b", "");
            row("a/b", "b");
            row("a/b/", "b");
            row("a/c", "");
            row("a/d", ""); // d lives under the second "a", which is never reached by path
            row("f.txt", "f");
            // A file has no children, so a path that continues below it finds nothing.
            row("f.txt/x", "");
            row("/", "");
            row("A", "");
        }
    }

    void lookupByPath()
    {
        QFETCH(int, fillers);
        QFETCH(QString, path);
        QFETCH(QString, expected);

        SnapshotEntry root(nullptr, QString(), QStringLiteral("root"));
        // The rows are made before any tree exists and cannot hold pointers. They name the
        // expected entry by a tag, which is turned into a pointer here.
        QHash<QString, SnapshotEntry*> tags;
        tags.insert(QStringLiteral("root"), &root);
        addFillers(&root, fillers);
        SnapshotEntry* a1 = addFolder(&root, QStringLiteral("a"));
        tags.insert(QStringLiteral("a1"), a1);
        addFillers(a1, fillers);
        tags.insert(QStringLiteral("b"), addFolder(a1, QStringLiteral("b")));
        // A second folder of the same name, later in the list. Its child d shows whether a lookup
        // wrongly goes on to the twin after failing in the first a.
        SnapshotEntry* a2 = addFolder(&root, QStringLiteral("a"));
        addFolder(a2, QStringLiteral("d"));
        tags.insert(QStringLiteral("f"), addFile(&root, QStringLiteral("f.txt")));

        SnapshotEntry* found = root.getEntryByFilePath(path);
        // An empty tag stands for null. It is handled apart from the table, which has no such key.
        QCOMPARE(found, expected.isEmpty() ? nullptr : tags.value(expected));
    }

    // The name index must keep the answers of a list scan through renames, removals and duplicates.
    void indexFollowsChanges_data()
    {
        QTest::addColumn<int>("fillers");
        QTest::newRow("scan") << 0;
        QTest::newRow("index") << 40;
    }

    void indexFollowsChanges()
    {
        QFETCH(int, fillers);
        SnapshotEntry root(nullptr, QString(), QStringLiteral("root"));
        addFillers(&root, fillers);
        // Siblings may share a name. The one earlier in the list answers for it, and the later one
        // takes over when the first is renamed or removed.
        SnapshotEntry* first = addFile(&root, QStringLiteral("dup"));
        SnapshotEntry* second = addFile(&root, QStringLiteral("dup"));
        SnapshotEntry* folder = addFolder(&root, QStringLiteral("folder"));
        QCOMPARE(root.getEntryByFilePath(QStringLiteral("dup")), first);
        QCOMPARE(root.findChildEntry(QStringLiteral("dup"), false), first);

        // The rename is made on the child, yet the parent has to notice: "dup" must now lead to
        // second and "renamed" to first.
        first->setName(QStringLiteral("renamed"));
        QCOMPARE(root.getEntryByFilePath(QStringLiteral("dup")), second);
        QCOMPARE(root.getEntryByFilePath(QStringLiteral("renamed")), first);
        first->setName(QStringLiteral("dup")); // back in front of its twin, by list order
        QCOMPARE(root.getEntryByFilePath(QStringLiteral("dup")), first);

        // removeEntry unlinks the entry and hands it to the caller, who has to delete it.
        QCOMPARE(root.removeEntry(QStringLiteral("dup")), first);
        delete first;
        QCOMPARE(root.getEntryByFilePath(QStringLiteral("dup")), second);
        // For a child of its own removeChild gives null, so unlike with removeEntry nothing is
        // handed back to delete.
        QCOMPARE(root.removeChild(second), nullptr);
        QVERIFY(!root.getEntryByFilePath(QStringLiteral("dup")));

        // With true as last argument the search goes by cloud name. A folder starts with its own
        // name there, so "folder" must stop matching once "cloud" replaces it.
        folder->setVellumoName(QStringLiteral("cloud"));
        QCOMPARE(root.findChildEntry(QStringLiteral("cloud"), true), folder);
        QVERIFY(!root.findChildEntry(QStringLiteral("folder"), true));

        // A pending name is found by findChildEntry but not by path, and clearing it has to take
        // it out of the search again.
        folder->setNewName(QStringLiteral("pending"));
        QCOMPARE(root.findChildEntry(QStringLiteral("pending"), false), folder);
        QVERIFY(!root.getEntryByFilePath(QStringLiteral("pending")));
        folder->setNewName(QString());
        QVERIFY(!root.findChildEntry(QStringLiteral("pending"), false));

        // Deleting a listed entry directly unlinks it instead of leaving its folder a dangling pointer.
        SnapshotEntry* doomed = addFile(&root, QStringLiteral("doomed"));
        delete doomed;
        QVERIFY(!root.getEntryByFilePath(QStringLiteral("doomed")));
        // Of the entries added after the fillers only folder is left: both dup entries and doomed
        // are gone.
        QCOMPARE(root.getChildCount(), fillers + 1);
    }

    void findByName()
    {
        SnapshotEntry root(nullptr, QString(), QStringLiteral("root"));
        SnapshotEntry* file = addFile(&root, QStringLiteral("f.txt"));
        file->setNewName(QStringLiteral("g.txt"));
        SnapshotEntry* folder = addFolder(&root, QStringLiteral("dir"));
        folder->setNewName(QStringLiteral("dir2"));
        file->setVellumoName(QStringLiteral("f-cloud.txt"));

        // The file now carries three names: f.txt as current, g.txt as pending and f-cloud.txt as
        // cloud name. With false the current name counts, with true the cloud name.
        QCOMPARE(root.findChildEntry(QStringLiteral("f.txt"), false), file);
        QVERIFY(!root.findChildEntry(QStringLiteral("g.txt"), false)); // only folders match by new name
        QCOMPARE(root.findChildEntry(QStringLiteral("dir2"), false), folder);
        QCOMPARE(root.findChildEntry(QStringLiteral("f-cloud.txt"), true), file);
        QVERIFY(!root.findChildEntry(QStringLiteral("f.txt"), true));
        QVERIFY(!root.findChildEntry(QString(), false)); // an empty new name is no name
    }

    void findByOtherEntry()
    {
        SnapshotEntry root(nullptr, QString(), QStringLiteral("root"));
        SnapshotEntry* direct = addFile(&root, QStringLiteral("cloud.txt"));
        SnapshotEntry* sub = addFolder(&root, QStringLiteral("sub"));
        SnapshotEntry* deep = addFile(sub, QStringLiteral("local.txt"));
        SnapshotEntry* deeper = addFile(addFolder(sub, QStringLiteral("inner")), QStringLiteral("cloud.txt"));

        // This entry stands outside the tree and serves only as the source of keys. The first flag
        // takes its new name as key, the second lets the search descend into subfolders, and the
        // third uses its cloud name for the direct children.
        SnapshotEntry other(nullptr, QStringLiteral("local.txt"), 0, QDateTime());
        other.setVellumoName(QStringLiteral("cloud.txt"));
        other.setNewName(QStringLiteral("new.txt"));

        // The cloud name is the key one level deep only; deeper levels compare other's name.
        QCOMPARE(root.findChildEntry(&other, false, true, true), direct);
        root.removeChild(direct);
        // With direct gone no child of the root is called cloud.txt, so the search goes down into
        // sub and finds local.txt by other's current name.
        QCOMPARE(root.findChildEntry(&other, false, true, true), deep);
        // Without the second flag the search stops at the root's own children, and neither key
        // matches there.
        QVERIFY(!root.findChildEntry(&other, false, false, true));
        QVERIFY(!root.findChildEntry(&other, false, false, false));
        QCOMPARE(root.findChildEntry(&other, false, true, false), deep);
        deep->setName(QStringLiteral("gone.txt"));
        QVERIFY(!root.findChildEntry(&other, false, true, true)); // "cloud.txt" in inner is not looked for
        QVERIFY(deeper);

        SnapshotEntry* renamed = addFile(sub, QStringLiteral("new.txt"));
        // The first flag makes "new.txt" the key, and it is found one level down in sub.
        QCOMPARE(root.findChildEntry(&other, true, true, false), renamed);
        QVERIFY(!root.findChildEntry(nullptr, false, true, false));
    }

    void findByChecksum()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The files carry the names of the entries below, since the path on disk is the root path
        // joined with the path of the entry.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("a.txt")), "abc"));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("b.txt")), "hello"));
        QString const md5Hello = QStringLiteral("5d41402abc4b2a76b9719d911017c592");

        SnapshotEntry root(nullptr, QString(), QStringLiteral("root"));
        SnapshotEntry* a = addFile(&root, QStringLiteral("a.txt"));
        SnapshotEntry* b = addFile(&root, QStringLiteral("b.txt"));

        // Without a root path nothing is computed, so nothing matches.
        QVERIFY(!root.findChildEntry(md5Hello, QString()));
        // The failed search must leave no trace: had it stored a value here, the next search would
        // use that instead of reading the file.
        QVERIFY(a->getChecksum().isEmpty());

        // Entries are tried in list order and lack a checksum, so a.txt is read before b.txt
        // matches. Both results stay stored in their entries, as the next two checks show.
        QCOMPARE(root.findChildEntry(md5Hello, dir.path()), b);
        QCOMPARE(a->getChecksum(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(b->getChecksum(), md5Hello);

        // A stored checksum is trusted, not recomputed.
        a->setChecksum(QStringLiteral("stale"));
        QCOMPARE(root.findChildEntry(QStringLiteral("stale"), dir.path()), a);
    }

    void findById()
    {
        SnapshotEntry root(nullptr, QString(), QStringLiteral("root"));
        SnapshotEntry* sub = addFolder(&root, QStringLiteral("sub"));
        sub->setVellumoFolderId(QStringLiteral("F1"));
        SnapshotEntry* inSub = addFile(sub, QStringLiteral("x"));
        inSub->setVellumoFolderId(QStringLiteral("F1"));
        inSub->setVellumoDocumentId(QStringLiteral("D1"));
        SnapshotEntry* nested = addFolder(sub, QStringLiteral("nested"));
        nested->setVellumoFolderId(QStringLiteral("F2"));

        // An empty document id asks for a folder. The file in sub has the same folder id F1, so
        // that id alone does not tell the two apart.
        QCOMPARE(root.findChildEntry(QString(), QStringLiteral("F1"), false, false), sub);
        // The document lies one level down, so it is found only when the last flag lets the search
        // enter subfolders.
        QVERIFY(!root.findChildEntry(QStringLiteral("D1"), QStringLiteral("F1"), false, false));
        QCOMPARE(root.findChildEntry(QStringLiteral("D1"), QStringLiteral("F1"), false, true), inSub);
        QCOMPARE(root.findChildEntry(QString(), QStringLiteral("F2"), false, true), nested);
        // Both ids have to match on the same entry: D1 exists, but under F1.
        QVERIFY(!root.findChildEntry(QStringLiteral("D1"), QStringLiteral("F2"), false, true));
        // An empty document id selects folders only.
        inSub->setVellumoDocumentId(QString());
        sub->setVellumoFolderId(QStringLiteral("other"));
        // The file now has folder id F1 and an empty document id, so both keys fit it. It must
        // still not be returned, because it is not a folder.
        QVERIFY(!root.findChildEntry(QString(), QStringLiteral("F1"), false, true));
    }

    void counting_data()
    {
        // The sizes are powers of two, so a sum shows which files went into it: 51 = 1 + 2 + 16 +
        // 32 and 17 = 1 + 16.
        QTest::addColumn<bool>("uploadedOnly");
        QTest::addColumn<int>("files");
        QTest::addColumn<long long>("bytes");
        // Tree: a.txt(1, uploaded) b.txt(2, not uploaded) big.avi(4, uploaded, too large) skipped.txt(8, uploaded,
        // skipped) sub/{c.jpg(16, uploaded) d.mp3(32)} skippedDir/{e.txt(64, uploaded)}
        QTest::newRow("all") << false << 4 << 51LL;
        QTest::newRow("uploaded") << true << 2 << 17LL;
    }

    void counting()
    {
        QFETCH(bool, uploadedOnly);
        QFETCH(int, files);
        QFETCH(long long, bytes);

        SnapshotEntry root(nullptr, QString(), QStringLiteral("root"));
        // Cloud sizes are ten times the local ones. The uploaded row expects 17 bytes and not 170,
        // so getFileSize adds up local sizes even when it counts uploaded files only.
        addFile(&root, QStringLiteral("a.txt"), 1, 10);
        addFile(&root, QStringLiteral("b.txt"), 2);
        addFile(&root, QStringLiteral("big.avi"), 4, 40)->setToLarge(true);
        addFile(&root, QStringLiteral("skipped.txt"), 8, 80)->setSkip(true);
        SnapshotEntry* sub = addFolder(&root, QStringLiteral("sub"));
        addFile(sub, QStringLiteral("c.jpg"), 16, 160);
        addFile(sub, QStringLiteral("d.mp3"), 32);
        SnapshotEntry* skippedDir = addFolder(&root, QStringLiteral("skippedDir"));
        addFile(skippedDir, QStringLiteral("e.txt"), 64, 640);
        // Only the folder is marked. Its file e.txt has no flag of its own and is left out because
        // the count does not enter a skipped folder.
        skippedDir->setSkip(true);

        QCOMPARE(root.getFileCount(uploadedOnly), files);
        QCOMPARE(root.getFileSize(uploadedOnly), bytes);
        // The same holds when the skipped folder is asked directly: it reports 0 although it
        // contains a file.
        QCOMPARE(skippedDir->getFileCount(uploadedOnly), 0);
    }

    void countFileTypes()
    {
        SnapshotEntry root(nullptr, QString(), QStringLiteral("root"));
        // Every local size is 1, while the cloud sizes differ by powers of ten. The totals below
        // therefore come from cloud sizes, and a file put in the wrong category would show up as a
        // wrong digit.
        addFile(&root, QStringLiteral("doc.pdf"), 1, 1);
        // The upper-case extension must count as a picture too.
        addFile(&root, QStringLiteral("pic.JPG"), 1, 10);
        addFile(&root, QStringLiteral("song.mp3"), 1, 100);
        addFile(&root, QStringLiteral("movie.avi"), 1, 1000);
        // A name without an extension falls into the other category.
        addFile(&root, QStringLiteral("README"), 1, 10000);
        addFile(&root, QStringLiteral("never.pdf"), 1, -1);
        addFile(&root, QStringLiteral("big.mp3"), 1, 5)->setToLarge(true);
        SnapshotEntry* skipped = addFolder(&root, QStringLiteral("skipped"));
        addFile(skipped, QStringLiteral("x.pdf"), 1, 7);
        skipped->setSkip(true);
        SnapshotEntry* sub = addFolder(&root, QStringLiteral("sub"));
        addFile(sub, QStringLiteral("more.pdf"), 1, 2);

        // The counters are added to, never reset.
        long long files = 1, documents = 1, pictures = 0, music = 0, video = 0, other = 0;
        root.countFileTypes(&files, &documents, &pictures, &music, &video, &other);
        // Six files count on top of the initial 1: the first five and more.pdf. The one not
        // uploaded, the one too large and the one in the skipped folder do not.
        QCOMPARE(files, 7LL);
        // The initial 1, then 1 for doc.pdf and 2 for more.pdf. The 7 of x.pdf would show if the
        // skipped folder were entered.
        QCOMPARE(documents, 4LL);
        QCOMPARE(pictures, 10LL);
        QCOMPARE(music, 100LL);
        QCOMPARE(video, 1000LL);
        QCOMPARE(other, 10000LL);
    }

    void removeEntriesNotUploaded()
    {
        // The root is on the heap so that the test can destroy the tree while an entry is still
        // detached.
        auto root = std::make_unique<SnapshotEntry>(nullptr, QString(), QStringLiteral("root"));
        SnapshotEntry* sub = addFolder(root.get(), QStringLiteral("sub"));
        addFile(sub, QStringLiteral("keep.txt"), 1, 1);
        SnapshotEntry* n1 = addFile(sub, QStringLiteral("n1"));
        SnapshotEntry* n2 = addFile(sub, QStringLiteral("n2"));
        SnapshotEntry* n3 = addFile(sub, QStringLiteral("n3"));
        // Neither this file nor the next is uploaded, but skipped and too large files are exempt
        // from the removal and have to stay.
        addFile(sub, QStringLiteral("skipped"))->setSkip(true);
        addFile(sub, QStringLiteral("large"))->setToLarge(true);
        SnapshotEntry* skippedDir = addFolder(root.get(), QStringLiteral("skippedDir"));
        addFile(skippedDir, QStringLiteral("inside"));
        skippedDir->setSkip(true);
        SnapshotEntry* atRoot = addFile(root.get(), QStringLiteral("atRoot"));

        // Something still refers to n2 and atRoot: an event (counted) and a plan item (not counted).
        n2->incrementEventsCount();
        SnapshotEntry* heldByPlan = atRoot;

        root->removeEntriesNotUploaded();
        QCOMPARE(childNames(sub), (QStringList { "keep.txt", "skipped", "large" }));
        QCOMPARE(childNames(skippedDir), QStringList { "inside" });
        QCOMPARE(childNames(root.get()), (QStringList { "sub", "skippedDir" }));
        QVERIFY(!root->getEntryByFilePath(QStringLiteral("sub/n1")));
        // The root counts n1, n2 and n3 from sub as well as its own atRoot, so entries detached
        // deeper down are gathered at the entry where the call began.
        QCOMPARE(root->getDetachedCount(), 4);

        // Taken out of the tree, not deleted: holders can still read them (the sanitizer build checks).
        QCOMPARE(n1->getPath(true), QStringLiteral("sub/n1"));
        QCOMPARE(n3->getName(), QStringLiteral("n3"));
        QCOMPARE(heldByPlan->getPath(true), QStringLiteral("atRoot"));

        // Releasing deletes only what no event holds.
        QCOMPARE(root->releaseDetachedEntries(), 3);
        QCOMPARE(n2->getPath(true), QStringLiteral("sub/n2"));
        n2->decrementEventsCount();
        // With its event count back at 0, n2 is freed by the next release. Lowering the count does
        // not free it by itself.
        QCOMPARE(root->releaseDetachedEntries(), 1);
        QCOMPARE(root->getDetachedCount(), 0);

        // A skipped entry is left alone entirely.
        addFile(skippedDir, QStringLiteral("more"));
        skippedDir->removeEntriesNotUploaded();
        // Both files in it are local only, yet they stay, because the call was made on the skipped
        // folder itself.
        QCOMPARE(skippedDir->getChildCount(), 2);

        // Entries still detached when the tree goes are freed with it (leak check of the sanitizer build).
        addFile(sub, QStringLiteral("late"));
        root->removeEntriesNotUploaded();
        // The earlier four were released, so late is the only one waiting.
        QCOMPARE(root->getDetachedCount(), 1);
        root.reset();
    }

    void structure()
    {
        auto root = std::make_unique<SnapshotEntry>(nullptr, QString(), QStringLiteral("root"));
        SnapshotEntry* a = addFolder(root.get(), QStringLiteral("a"));
        SnapshotEntry* b = addFolder(a, QStringLiteral("b"));
        addFile(b, QStringLiteral("f"));
        addFile(root.get(), QStringLiteral("g"));

        SnapshotEntry stranger(nullptr, QStringLiteral("s"), 0, QDateTime());
        // An entry that is not a child comes back unchanged and stays with the caller. Here it
        // lives on the stack, so deleting it would be fatal.
        QCOMPARE(root->removeChild(&stranger), &stranger);
        QCOMPARE(root->removeChild(b), b); // a grandchild is not a child
        QVERIFY(!b->removeEntry(QStringLiteral("f/x"))); // files never search
        // Unlike a lookup, removal does not accept a trailing slash.
        QVERIFY(!root->removeEntry(QStringLiteral("a/")));

        SnapshotEntry* detached = root->removeEntry(QStringLiteral("a/b"));
        QCOMPARE(detached, b);
        QCOMPARE(a->getChildCount(), 0);
        // The detached folder still owns its file f, and deleting the folder frees both.
        delete detached;

        SnapshotEntry* first = root->getFirstChild();
        QCOMPARE(first, a);
        // Deleting a listed child takes it out of the root's list, so only g remains and the root
        // will not free it a second time.
        delete first;
        QCOMPARE(childNames(root.get()), QStringList { "g" });

        SnapshotEntry* c = addFolder(root.get(), QStringLiteral("c"));
        addFile(addFolder(c, QStringLiteral("d")), QStringLiteral("e"));
        root->setDbLoaded(true);
        // Removes the children at every depth but keeps the entry itself and its loaded flag.
        root->removeAllChilds(root.get());
        QCOMPARE(root->getChildCount(), 0);
        QVERIFY(root->isDbLoaded());
        QVERIFY(!root->getFirstChild());

        // A whole subtree goes with its root (leak and double-free checks of the sanitizer build).
        SnapshotEntry* x = addFolder(root.get(), QStringLiteral("x"));
        // Fifty subfolders are more than the 40 fillers used elsewhere to bring in the name index,
        // so the teardown covers an indexed folder with nested content.
        for (int i = 0; i < 50; ++i)
            addFile(addFolder(x, QStringLiteral("y%1").arg(i)), QStringLiteral("z"));
        root.reset();
    }

    // Emptying a large indexed folder must not look for a same-named successor of every child it takes out.
    void emptyingALargeFolderStaysLinear()
    {
        SnapshotEntry root(nullptr, QString(), QStringLiteral("root"));
        // Two equal folders for two ways of emptying: big is cleared in one call, queue is drained
        // child by child from the front.
        SnapshotEntry* big = addFolder(&root, QStringLiteral("big"));
        SnapshotEntry* queue = addFolder(&root, QStringLiteral("queue"));
        for (int i = 0; i < 100000; ++i) {
            addFile(big, QStringLiteral("f%1").arg(i));
            addFile(queue, QStringLiteral("f%1").arg(i));
        }
        // Both folders are looked into before the timer starts, so this work is not part of the
        // measured time.
        QVERIFY(root.getEntryByFilePath(QStringLiteral("big/f99999")));
        QVERIFY(root.getEntryByFilePath(QStringLiteral("queue/f99999")));

        QElapsedTimer timer;
        timer.start();
        big->removeAllChilds(big);
        int taken = 0;
        // Deleting the child unlinks it, so each round gets the next one, and an empty folder ends
        // the loop with null. QCOMPARE evaluates its arguments once, so taken grows by one per
        // child.
        while (SnapshotEntry* child = queue->getFirstChild()) {
            QCOMPARE(child->getName(), QStringLiteral("f%1").arg(taken++));
            delete child;
        }
        // The limit is generous for slow or sanitized builds. Scanning the remaining siblings at
        // every removal would take about 100000 * 100000 / 2, or 5 billion, steps per folder.
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(big->getChildCount(), 0);
        QCOMPARE(taken, 100000);
        QVERIFY(!root.getEntryByFilePath(QStringLiteral("queue/f5")));
    }

    void eventsCount()
    {
        SnapshotEntry entry(nullptr, QStringLiteral("f"), 0, QDateTime());
        QVERIFY(entry.isFree());
        // The count does not go below 0. At -1 the next increment would bring it back to 0, and an
        // entry held by an event would look free.
        QCOMPARE(entry.decrementEventsCount(), 0);
        QVERIFY(entry.isFree());
        entry.incrementEventsCount();
        entry.incrementEventsCount();
        QVERIFY(!entry.isFree());
        QCOMPARE(entry.decrementEventsCount(), 1);
        QCOMPARE(entry.decrementEventsCount(), 0);
        QVERIFY(entry.isFree());
    }

    void defaults()
    {
        SnapshotEntry folder(nullptr, QStringLiteral("href"), QStringLiteral("dir"));
        QVERIFY(!folder.isFile());
        QCOMPARE(folder.getFavoriteHref(), QStringLiteral("href"));
        // A folder starts with its own name as cloud name. The cloud size starts at -1, which
        // means not uploaded.
        QCOMPARE(folder.getVellumoName(), QStringLiteral("dir"));
        QCOMPARE(folder.getVellumoSize(), -1LL);
        QVERIFY(!folder.isUploaded());
        QCOMPARE(folder.getState(), SnapshotEntry::Idle);

        SnapshotEntry file(nullptr, QStringLiteral("photo.png"), 12, QDateTime::fromSecsSinceEpoch(1000));
        QVERIFY(file.isFile());
        QVERIFY(file.getFavoriteHref().isEmpty());
        QCOMPARE(file.getSize(), 12LL);
        QCOMPARE(file.getFileCategory(), Utility::Picture);
        file.setName(QStringLiteral("photo.txt")); // the category is fixed at construction
        QCOMPARE(file.getFileCategory(), Utility::Picture);
        file.setChecksum(QStringLiteral("abc"));
        // Until a first stream checksum is set, the getter gives the current checksum.
        QCOMPARE(file.getFirstStreamChecksum(), QStringLiteral("abc"));
        file.setFirstStreamChecksum(QStringLiteral("first"));
        QCOMPARE(file.getFirstStreamChecksum(), QStringLiteral("first"));
        // A size of 0 counts as uploaded, since an empty file can be in the cloud too. Only the -1
        // from the start means that it is not there.
        file.setVellumoSize(0);
        QVERIFY(file.isUploaded());
    }

    void checksum()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        QByteArray big(40000, 'x'); // spans several read blocks
        QVERIFY(writeFile(dir.filePath(QStringLiteral("sub/big.bin")), big));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("empty")), QByteArray()));

        SnapshotEntry root(nullptr, QString(), QStringLiteral("root"));
        SnapshotEntry* sub = addFolder(&root, QStringLiteral("sub"));
        SnapshotEntry* bigEntry = addFile(sub, QStringLiteral("big.bin"));
        SnapshotEntry* empty = addFile(&root, QStringLiteral("empty"));
        SnapshotEntry* missing = addFile(&root, QStringLiteral("missing"));
        // The file does not exist on disk, so this value must survive the calculation: a missing
        // file leaves the stored checksum as it was.
        missing->setChecksum(QStringLiteral("kept"));

        QCOMPARE(bigEntry->calculateNewChecksum(dir.path()),
            QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex()));
        // This is the MD5 digest of no bytes at all, so an empty file has a regular checksum and
        // is not treated as unreadable.
        QCOMPARE(empty->calculateNewChecksum(dir.path()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(missing->calculateNewChecksum(dir.path()), QStringLiteral("kept"));
        // A folder's checksum is a time, never a digest.
        QRegularExpression const timeForm(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}$"));
        QVERIFY2(timeForm.match(sub->calculateNewChecksum(dir.path())).hasMatch(), qPrintable(sub->getChecksum()));

        // Something that exists but cannot be opened as a file.
        QLocalServer socket;
        // On Unix listening creates a socket file at this path. It exists, but opening it for
        // reading fails.
        QVERIFY(socket.listen(dir.filePath(QStringLiteral("socket"))));
        SnapshotEntry* unopenable = addFile(&root, QStringLiteral("socket"));
        // Here the result is "unavailable", whereas a missing file keeps its old checksum. The two
        // failures must stay distinct.
        QCOMPARE(unopenable->calculateNewChecksum(dir.path()), QStringLiteral("unavailable"));
    }

    // Entry names that would lead out of the sync folder, to a sentinel file beside it.
    void checksumStaysInsideTheFolder_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("file");
        // Starting from sync, the first row leads to ../sentinel, and the second reaches the same
        // file through sub/../../sentinel. In the third the file entry itself is called "..".
        QTest::newRow("parent folder") << QStringList { ".." } << "sentinel";
        QTest::newRow("deeper parent") << QStringList { "sub", "..", ".." } << "sentinel";
        QTest::newRow("file named parent") << QStringList { "sub" } << "..";
    }

    void checksumStaysInsideTheFolder()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, file);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sync/sub")));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("sentinel")), "outside"));
        // A file of the same name inside the folder. If the dots were merely dropped from the
        // path, this one would be read and its digest would fail the comparison.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("sync/sentinel")), "inside"));

        SnapshotEntry root(nullptr, QString(), QStringLiteral("sync"));
        SnapshotEntry* parent = &root;
        for (const QString& name : folders)
            parent = addFolder(parent, name);
        SnapshotEntry* entry = addFile(parent, file);
        QCOMPARE(entry->calculateNewChecksum(dir.filePath(QStringLiteral("sync"))), QStringLiteral("unavailable"));
        // The stored value must change along with the returned one, so that a later reader does
        // not find an old checksum.
        QCOMPARE(entry->getChecksum(), QStringLiteral("unavailable"));
    }

    // A read error must not leave the digest of whatever was read before it.
    void checksumReadFailure()
    {
        // The root path /proc/self joined with the entry name mem gives the process's own memory
        // file on Linux. It opens normally, but reading at offset 0 is expected to fail.
        SnapshotEntry root(nullptr, QString(), QStringLiteral("self"));
        SnapshotEntry* mem = addFile(&root, QStringLiteral("mem"));
        QFile probe(QStringLiteral("/proc/self/mem"));
        if (!probe.open(QIODevice::ReadOnly))
            QSKIP("no readable /proc/self/mem");
        char byte;
        // A failing read returns -1. With 0 or more this system lacks the error the test depends
        // on, so the test is skipped.
        if (probe.read(&byte, 1) >= 0)
            QSKIP("/proc/self/mem does not fail at offset 0 here");
        QCOMPARE(mem->calculateNewChecksum(QStringLiteral("/proc/self")), QStringLiteral("unavailable"));
    }

    void serviceXml()
    {
        QDomDocument doc;
        // Without namespace processing the prefixes need no declaration and stay part of the tag
        // names. The two link elements and the unknown one are there to show which length counts
        // and that extra elements do no harm.
        QVERIFY(doc.setContent(QStringLiteral(
            "<atom:entry><atom:title>report.pdf</atom:title><atom:published>2015-03-01T10:00:00Z</atom:published>"
            "<atom:updated>2015-03-02T11:30:00Z</atom:updated><dc:folder>F9</dc:folder><dc:document>D7</dc:document>"
            "<dc:md5>abc</dc:md5><atom:link length=\"123\"/><atom:link "
            "length=\"456\"/><other>x</other></atom:entry>")));
        SnapshotEntry parent(nullptr, QString(), QStringLiteral("p"));
        std::unique_ptr<SnapshotEntry> file(SnapshotEntry::fromFileXml(doc.documentElement(), &parent));
        QVERIFY(file->isFile());
        QCOMPARE(file->getParent(), &parent);
        // The entry knows its parent but is not in the parent's list. It belongs to the caller,
        // hence the unique_ptr, until somebody adds it.
        QCOMPARE(parent.getChildCount(), 0);
        QCOMPARE(file->getName(), QStringLiteral("report.pdf"));
        QCOMPARE(file->getFileCategory(), Utility::Document);
        // A file read from XML gets no cloud name, while the folder below takes its name for it.
        QVERIFY(file->getVellumoName().isEmpty());
        // The expected value is a local time with the digits of the XML: 10:00 stays 10:00, with
        // no shift for the trailing Z.
        QCOMPARE(file->getCreated(), QDateTime(QDate(2015, 3, 1), QTime(10, 0)));
        QCOMPARE(file->getModified(), QDateTime(QDate(2015, 3, 2), QTime(11, 30)));
        QCOMPARE(file->getVellumoFolderId(), QStringLiteral("F9"));
        QCOMPARE(file->getVellumoDocumentId(), QStringLiteral("D7"));
        QCOMPARE(file->getChecksum(), QStringLiteral("abc"));
        // With two link elements the last length wins: 456, not 123.
        QCOMPARE(file->getSize(), 456LL);

        QVERIFY(doc.setContent(QStringLiteral("<fs:folder id=\"F1\" name=\"Docs\" checksum=\"c1\"/>")));
        std::unique_ptr<SnapshotEntry> folder(SnapshotEntry::fromFolderXml(doc.documentElement(), &parent));
        QVERIFY(!folder->isFile());
        QCOMPARE(folder->getName(), QStringLiteral("Docs"));
        QCOMPARE(folder->getVellumoName(), QStringLiteral("Docs"));
        // The one name attribute fills the name, the cloud name and the favorite href.
        QCOMPARE(folder->getFavoriteHref(), QStringLiteral("Docs"));
        QCOMPARE(folder->getVellumoFolderId(), QStringLiteral("F1"));
        QCOMPARE(folder->getChecksum(), QStringLiteral("c1"));
    }
};

// Creates a QCoreApplication, so the tests run without a display. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSnapshotEntry)
#include "tst_snapshotentry.moc"
