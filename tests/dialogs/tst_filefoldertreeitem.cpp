/*
 * Checks how FileFolderTreeItem reads a drive and a folder name out of its path, and how it builds
 * child items from a CloudFolder's children. The path is what identifies an item here: lookups by
 * name and renaming work on its last part, while the shown text is independent of it. Folders
 * holds the cloud side of the tree, and the QTreeWidgetItem parents own the item side.
 */
#include "core/cloudfolder.h"
#include "ui/dialogs/filefoldertreeitem.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Direct children in tree order. The cast is unchecked, so every child must be a
// FileFolderTreeItem.
QStringList childPaths(QTreeWidgetItem* item)
{
    QStringList paths;
    for (int i = 0; i < item->childCount(); ++i)
        paths << static_cast<FileFolderTreeItem*>(item->child(i))->getVellumoPath();
    return paths;
}

// Folders that free themselves: a CloudFolder does not own its children.
struct Folders {
    // Held by pointer, so the addresses add() has handed out stay valid when the vector grows.
    std::vector<std::unique_ptr<CloudFolder>> all;
    // A null parent makes a root. The id is derived from the name, so "Documents" gets
    // "Documents-id", which the test below looks for.
    CloudFolder* add(CloudFolder* parent, const QString& name)
    {
        all.push_back(std::make_unique<CloudFolder>(QStringLiteral("quilm"), name, name + "-id", false));
        if (parent)
            parent->appendChild(all.back().get());
        return all.back().get();
    }
};

} // namespace

// The folder picker's tree item: what its path says, and how it takes a folder's sub-folders.
class TestFileFolderTreeItem : public QObject {
    Q_OBJECT

private slots:
    void pathParts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("folder");
        QTest::newRow("folder") << "quilm://Documents"
                                << "quilm"
                                << "Documents";
        QTest::newRow("deeper") << "quilm://Documents/a b"
                                << "quilm"
                                << "a b";
        QTest::newRow("drive root") << "quilm://"
                                    << "quilm"
                                    << "";
        QTest::newRow("following") << "Favorites://"
                                   << "Favorites"
                                   << "";
        QTest::newRow("no scheme") << "Holiday share"
                                   << "Holiday share"
                                   << "Holiday share";
        QTest::newRow("trailing slash") << "quilm://Documents/"
                                        << "quilm"
                                        << "";
    }

    void pathParts()
    {
        QFETCH(QString, path);
        QFETCH(QString, drive);
        QFETCH(QString, folder);
        FileFolderTreeItem item(QStringLiteral("shown"), path, QStringLiteral("7"));
        QCOMPARE(item.getDriveName(), drive);
        QCOMPARE(item.getFolderName(), folder);
        QCOMPARE(item.text(0), QStringLiteral("shown"));
        QCOMPARE(item.getFavoriteType(), -1);
        // The type is that of a plain QTreeWidgetItem, so type() cannot tell the two apart before
        // a cast.
        QCOMPARE(item.type(), int(QTreeWidgetItem::Type));

        // A child is found by the last part of its path, whatever its text.
        auto* child = new FileFolderTreeItem(QStringLiteral("other text"), path, QStringLiteral("8"));
        // The parent deletes both children when it goes out of scope. The child "x" comes first,
        // so the lookup has to pass over an item that does not match. In the rows with an empty
        // folder name the child is found by that empty name.
        FileFolderTreeItem parent(QStringLiteral("p"), QStringLiteral("quilm://"), QStringLiteral("1"));
        parent.addChild(new FileFolderTreeItem(QStringLiteral("x"), QStringLiteral("quilm://x"), QStringLiteral("9")));
        parent.addChild(child);
        QCOMPARE(parent.getChildByName(folder), folder == QLatin1String("x") ? parent.child(0) : child);
        QCOMPARE(parent.getChildByName(QStringLiteral("missing")), nullptr);
    }

    void childrenAddedOnce()
    {
        Folders folders;
        CloudFolder* root = folders.add(nullptr, QString());
        folders.add(root, QStringLiteral("Music"));
        CloudFolder* documents = folders.add(root, QStringLiteral("Documents"));
        folders.add(documents, QStringLiteral("Work"));
        CloudFolder* link = folders.add(root, QStringLiteral("Linked"));
        // This folder has no sub-folders, so the expand indicator checked below can only come from
        // its being a link.
        link->setLink(true);
        folders.add(root, QStringLiteral("Groups"));

        // The tree takes ownership of the item added to it. It is declared after folders, so the
        // items are gone before the cloud folders they were made from.
        QTreeWidget tree;
        auto* item = new FileFolderTreeItem(QStringLiteral("Cloud Drive"), QStringLiteral("quilm://"), "r");
        tree.addTopLevelItem(item);
        item->addVellumoChildren(root);
        QVERIFY(item->childrenAreLoaded());
        // "Groups" is left out directly below the drive root, and the others keep the order in
        // which they were appended, unsorted.
        QCOMPARE(childPaths(item), QStringList({ "quilm://Music", "quilm://Documents", "quilm://Linked" }));
        auto* documentsItem = item->getChildByName(QStringLiteral("Documents"));
        QCOMPARE(documentsItem->getFolderId(), QStringLiteral("Documents-id"));
        // Folders with sub-folders, and links, can be opened before their children are known.
        QCOMPARE(documentsItem->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        QCOMPARE(
            item->getChildByName(QStringLiteral("Linked"))->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        QCOMPARE(item->getChildByName(QStringLiteral("Music"))->childIndicatorPolicy(),
            QTreeWidgetItem::DontShowIndicatorWhenChildless);
        QVERIFY(!(documentsItem->flags() & Qt::ItemIsEditable));

        // A second call with the same folder adds only what is new: the three items already there
        // are not doubled, and "Later" goes to the end.
        folders.add(root, QStringLiteral("Later"));
        item->addVellumoChildren(root);
        QCOMPARE(
            childPaths(item), QStringList({ "quilm://Music", "quilm://Documents", "quilm://Linked", "quilm://Later" }));

        // Below any other folder a "Groups" folder is offered; paths gain exactly one separator.
        folders.add(documents, QStringLiteral("Groups"));
        documentsItem->addVellumoChildren(documents);
        QCOMPARE(childPaths(documentsItem), QStringList({ "quilm://Documents/Work", "quilm://Documents/Groups" }));
    }

    // Only the last part of the path changes. The shown text stays "Old", so a caller that wants
    // the new name on screen has to set it as well.
    void renameTo()
    {
        FileFolderTreeItem item(QStringLiteral("Old"), QStringLiteral("quilm://Documents/Old"), QStringLiteral("1"));
        item.renameTo(QStringLiteral("New"));
        QCOMPARE(item.getVellumoPath(), QStringLiteral("quilm://Documents/New"));
        QCOMPARE(item.text(0), QStringLiteral("Old"));
        QCOMPARE(item.getFolderName(), QStringLiteral("New"));
    }
};

// The tests build a QTreeWidget, which needs the application object this macro creates.
QTEST_MAIN(TestFileFolderTreeItem)
#include "tst_filefoldertreeitem.moc"
