/*
 * Checks that a Snapshot tree can be written to XML in two forms, by a stream writer and by a
 * string builder, and read back from either. The writer tests build a small tree in memory and
 * compare the text with fixture files; the reader tests parse fixture XML into a DOM, then inspect
 * both the entries and the rows they left in the database. Round-trip and escaping tests join the
 * two halves with awkward characters. The tests share the database behind sqManager, so it is
 * reset before every test function and data row.
 */
#include "core/cloudprofile.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentryxml.h"
#include "store/sqmanager.h"
#include "tests/common/testsupport.h"

#include <QDomDocument>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <QtTest>
#include <memory>

namespace {

// Fixed, so that the written text can be compared with stored fixtures. It carries no milliseconds
// and is in local time.
const QDateTime when(QDate(2024, 3, 4), QTime(5, 6, 7));

QString fixture(const QString& name)
{
    // VELLUMO_TEST_DATA has to be a string literal, because it is joined to the slash at compile
    // time.
    QFile file(QStringLiteral(VELLUMO_TEST_DATA "/") + name);
    // An unreadable fixture gives an empty string, which makes the comparison or the emptiness
    // check in the calling test fail.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The caller supplies the document so that the DOM outlives this call while the snapshot is read
// from the returned element. Text that does not parse gives a null element.
QDomElement parse(const QString& text, QDomDocument* document)
{
    document->setContent(text);
    return document->documentElement();
}

// Table and condition are pasted into the SQL as they are, so pass only literals. The default
// condition "1" is true for all rows. A failed query gives -1, which cannot be mistaken for an
// empty table's 0.
int count(const QString& table, const QString& condition = QStringLiteral("1"))
{
    QSqlQuery query(sqManager::getInstance()->database());
    query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + condition);
    return query.next() ? query.value(0).toInt() : -1;
}

SnapshotEntry* addFolder(SnapshotEntry* parent, const QString& name, const QString& id)
{
    auto* entry = new SnapshotEntry(parent, QString(), name);
    entry->setVellumoFolderId(id);
    // A folder without an id gets no checksum either, as if it had never reached the cloud.
    entry->setChecksum(id.isEmpty() ? QString() : QStringLiteral("2024-03-04 05:06:07:008"));
    parent->addChild(entry);
    return entry;
}

// A negative cloudSize stands for a file with no cloud copy: -1 is kept as the cloud size while
// the local size becomes 3. With cloudSize 10, both sizes are 10.
SnapshotEntry* addFile(SnapshotEntry* parent, const QString& name, const QString& id, long long cloudSize)
{
    auto* entry = new SnapshotEntry(parent, name, cloudSize < 0 ? 3 : cloudSize, when);
    entry->setVellumoDocumentId(id);
    // The folder id is copied from the parent at this moment, so the parent needs its id before
    // files are added. Under "noid" the copy is empty.
    entry->setVellumoFolderId(parent->getVellumoFolderId());
    entry->setChecksum(QStringLiteral("md5") + id);
    entry->setVellumoSize(cloudSize);
    entry->setVellumoModified(when.addSecs(60));
    parent->addChild(entry);
    return entry;
}

// The small tree behind the writer fixtures: every inclusion rule appears once.
std::unique_ptr<Snapshot> smallTree()
{
    auto snapshot
        = std::make_unique<Snapshot>(QStringLiteral("/home/u/Docs & Co"), QString(), QStringLiteral("Docs & Co"));
    snapshot->setFolderId(QStringLiteral("100"));
    snapshot->setCreated(when);
    snapshot->setFileCount(99); // the writers count the tree instead
    SnapshotEntry* root = snapshot->getRoot();
    SnapshotEntry* a = addFolder(root, QStringLiteral("a & \"b\""), QStringLiteral("101"));
    // The suffixed cloud name is set afterwards, so the local name stays "x.txt" and only the
    // cloud name looks like an unfinished download.
    addFile(a, QStringLiteral("x.txt"), QStringLiteral("500"), 10)
        ->setVellumoName(QStringLiteral("x.txt.parts_downloading_vls"));
    // These two differ in what they know of the cloud: "never.txt" has neither id nor cloud size,
    // while "big.iso" has an id but no cloud size and is marked too large.
    addFile(a, QStringLiteral("never.txt"), QString(), -1);
    addFile(a, QStringLiteral("big.iso"), QStringLiteral("501"), -1)->setToLarge(true);
    SnapshotEntry* noId = addFolder(root, QStringLiteral("noid"), QString());
    // The file has an id and a size of its own, but its parent folder has no id.
    addFile(noId, QStringLiteral("lost.txt"), QStringLiteral("502"), 1);
    addFolder(root, QStringLiteral("skipped"), QString())->setSkip(true);
    addFile(root, QStringLiteral("skip.txt"), QString(), -1)->setSkip(true);
    addFile(root, QStringLiteral("photo.jpg"), QStringLiteral("503"), 20);
    addFile(root, QStringLiteral("noext"), QStringLiteral("504"), 5);
    return snapshot;
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestSnapshotXml : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots, so the home directory is redirected before init() first
    // touches the database.
    void initTestCase() { QVERIFY(testsupport::isolateHome(m_home)); }

    void init()
    {
        QVERIFY(testsupport::resetDatabase({ 1 }));
        CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));
    }

    void streamWriter()
    {
        std::unique_ptr<Snapshot> snapshot = smallTree();
        QString text;
        QXmlStreamWriter writer(&text);
        // An empty return value means that the writer reported no error.
        QCOMPARE(snapshot->toXML(&writer), QString());
        // Only the fixture is trimmed, to drop the line break at the end of the file; stray
        // whitespace from the writer would still fail.
        QCOMPARE(text, fixture(QStringLiteral("snapshot_written_stream.xml")).trimmed());
        // The name of an unfinished download is replaced in the entry itself.
        QCOMPARE(
            snapshot->getEntryByFilePath(QStringLiteral("a & \"b\"/x.txt"))->getVellumoName(), QStringLiteral("x.txt"));
    }

    void legacyWriter()
    {
        // A fresh tree is needed because writing can change entries, as streamWriter shows for the
        // unfinished download.
        std::unique_ptr<Snapshot> snapshot = smallTree();
        QCOMPARE(snapshot->toXMLString(), fixture(QStringLiteral("snapshot_written_legacy.xml")).trimmed());
    }

    // Both fixtures face the same assertions, so a change to the content of one has to be made in
    // the other too.
    void readerTakesBothForms_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("stream") << QStringLiteral("snapshot_read_stream.xml");
        QTest::newRow("legacy") << QStringLiteral("snapshot_read_legacy.xml");
    }

    void readerTakesBothForms()
    {
        QFETCH(QString, file);
        QDomDocument document;
        const QString text = fixture(file);
        QVERIFY(!text.isEmpty());
        // Passing true reads the entries below the root as well; headerOnly covers false. The
        // caller owns the returned snapshot.
        std::unique_ptr<Snapshot> snapshot(Snapshot::fromXML(parse(text, &document), true));

        QCOMPARE(snapshot->getRootPath(), QStringLiteral("/home/u/Docs & Co"));
        QCOMPARE(snapshot->getRoot()->getName(), QStringLiteral("Docs & Co"));
        QCOMPARE(snapshot->getFolderId(), QStringLiteral("100"));
        QCOMPARE(snapshot->getCreated(), when);
        QCOMPARE(snapshot->getFileCount(), 3LL);
        QCOMPARE(snapshot->getByteCount(), 30LL);
        QCOMPARE(snapshot->getFileCategorySize(Utility::Picture), 20LL);
        QCOMPARE(snapshot->getFileCategorySize(Utility::Music), 0LL); // not a number

        SnapshotEntry* root = snapshot->getRoot();
        QVERIFY(root->isDbLoaded());
        QCOMPARE(root->getChildCount(), 3); // the unknown element is ignored
        // Children are fetched by index here and below, so the checks also rely on the reader
        // keeping the order of the elements.
        SnapshotEntry* a = root->getChild(0);
        QCOMPARE(a->getName(), QStringLiteral("a & b"));
        QCOMPARE(a->getVellumoFolderId(), QStringLiteral("101"));
        QVERIFY(a->isDbLoaded());
        QCOMPARE(a->getChildCount(), 3);

        SnapshotEntry* x = a->getChild(0);
        QCOMPARE(x->getName(), QStringLiteral("x & y.txt"));
        QCOMPARE(x->getVellumoName(), QStringLiteral("x & y.txt"));
        QCOMPARE(x->getVellumoSize(), 10LL);
        QCOMPARE(x->getVellumoDocumentId(), QStringLiteral("500"));
        QCOMPARE(x->getVellumoModified(), when.addSecs(60));
        QCOMPARE(x->getChecksum(), QStringLiteral("abc"));

        SnapshotEntry* both = a->getChild(1); // long names beat short ones
        QCOMPARE(both->getName(), QStringLiteral("long.txt"));
        QCOMPARE(both->getSize(), 4LL);
        QCOMPARE(both->getVellumoSize(), 4LL);
        QVERIFY(both->isToLarge());

        SnapshotEntry* local = a->getChild(2); // no cloud size: the cloud values are not read
        QCOMPARE(local->getSize(), 0LL);
        // -1 marks a missing cloud size, which keeps such a file distinct from an empty one of
        // size 0.
        QCOMPARE(local->getVellumoSize(), -1LL);
        QVERIFY(local->getVellumoDocumentId().isEmpty());
        QVERIFY(local->getVellumoFolderId().isEmpty());
        QVERIFY(local->isSkipped());
        QVERIFY(!local->getModified().isValid());

        SnapshotEntry* skipped = root->getChild(1);
        QVERIFY(skipped->isSkipped());
        QCOMPARE(skipped->getChildCount(), 0);
        QCOMPARE(skipped->getFavoriteHref(), QStringLiteral("p & q"));

        // Every entry with an id reached the database, under the right parent.
        QCOMPARE(count(QStringLiteral("syncfolder_folder_table")), 3);
        QCOMPARE(count(QStringLiteral("syncfolder_folder_table"),
                     QStringLiteral("child_folder_id = 101 AND folder_id = 100")),
            1);
        QCOMPARE(count(QStringLiteral("syncfolder_document_table")), 3);
        // The name is matched with a plain ampersand, so the row must hold the decoded text and
        // not the XML entity.
        QCOMPARE(count(QStringLiteral("syncfolder_document_table"),
                     QStringLiteral("document_id = 500 AND folder_id = 101 AND name = 'x & y.txt'")),
            1);
    }

    // Reads the same file as the "stream" row above, but without entries: the file count is 0
    // instead of 3, and one folder row is stored instead of three.
    void headerOnly()
    {
        QDomDocument document;
        std::unique_ptr<Snapshot> snapshot(
            Snapshot::fromXML(parse(fixture(QStringLiteral("snapshot_read_stream.xml")), &document), false));
        QCOMPARE(snapshot->getFolderId(), QStringLiteral("100"));
        QCOMPARE(snapshot->getRoot()->getName(), QStringLiteral("Docs & Co"));
        QCOMPARE(snapshot->getCreated(), when);
        QCOMPARE(snapshot->getRoot()->getChildCount(), 0);
        QCOMPARE(snapshot->getFileCount(), 0LL);
        QCOMPARE(count(QStringLiteral("syncfolder_folder_table")), 1); // the root's own row
        QCOMPARE(count(QStringLiteral("syncfolder_document_table")), 0);
    }

    void namesSurviveBothForms_data()
    {
        QTest::addColumn<bool>("stream");
        QTest::newRow("stream") << true;
        QTest::newRow("legacy") << false;
    }

    void namesSurviveBothForms()
    {
        QFETCH(bool, stream);
        std::unique_ptr<Snapshot> snapshot = smallTree();
        const QString name = QStringLiteral("R&D <1> \"q\" 'a'.txt");
        // Added last, so that it can be found as the last child after reading, however many of the
        // other entries the writer leaves out.
        addFile(snapshot->getRoot(), name, QStringLiteral("600"), 1);
        QString text;
        if (stream) {
            QXmlStreamWriter writer(&text);
            snapshot->toXML(&writer);
        } else {
            text = snapshot->toXMLString();
        }
        // Empties the database between writing and reading, so the result has to come from the
        // XML. QtTest calls init() only before a test starts, hence the call by hand to set up the
        // database and user id again.
        sqManager::getInstance()->deleteDB();
        init();
        QDomDocument document;
        std::unique_ptr<Snapshot> read(Snapshot::fromXML(parse(text, &document), true));
        QCOMPARE(read->getRoot()->getName(), QStringLiteral("Docs & Co"));
        QCOMPARE(read->getRootPath(), QStringLiteral("/home/u/Docs & Co"));
        QCOMPARE(read->getRoot()->getChild(0)->getName(), QStringLiteral("a & \"b\""));
        SnapshotEntry* last = read->getRoot()->getChild(read->getRoot()->getChildCount() - 1);
        QCOMPARE(last->getName(), name);
        QCOMPARE(last->getVellumoName(), name);
    }

    // Ids and checksums come from the service and the database: written unescaped, one holding a quote would end
    // its attribute and add attributes of its own.
    void legacyWriterEscapesIdsAndChecksums_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("attribute");
        QTest::newRow("file checksum") << "photo.jpg"
                                       << "checksum";
        QTest::newRow("document id") << "photo.jpg"
                                     << "vellumoDocumentId";
        QTest::newRow("file's folder id") << "photo.jpg"
                                          << "vellumoFolderId";
        QTest::newRow("folder checksum") << "a & \"b\""
                                         << "checksum";
        QTest::newRow("folder id") << "a & \"b\""
                                   << "folderId";
    }

    void legacyWriterEscapesIdsAndChecksums()
    {
        QFETCH(QString, entry);
        QFETCH(QString, attribute);
        // Written raw into checksum="...", this value would end the attribute after the 9 and
        // start a new one, skip="true". The remaining characters cover the other XML specials.
        const QString value = QStringLiteral("9\" skip=\"true\" <&> 'x'");
        std::unique_ptr<Snapshot> snapshot = smallTree();
        SnapshotEntry* target = snapshot->getRoot()->getEntryByFilePath(entry);
        QVERIFY(target);
        // The last branch serves both "vellumoFolderId" on files and "folderId" on folders, since
        // the two attributes are filled from the same property.
        if (attribute == QLatin1String("checksum"))
            target->setChecksum(value);
        else if (attribute == QLatin1String("vellumoDocumentId"))
            target->setVellumoDocumentId(value);
        else
            target->setVellumoFolderId(value);

        QDomDocument document;
        // Parsing is a check in itself: a bare < or & inside an attribute value makes the document
        // malformed.
        QVERIFY(document.setContent(snapshot->toXMLString()));
        const QDomNodeList elements = document.elementsByTagName(target->isFile() ? "file" : "folder");
        QDomElement written;
        // The parser has already decoded the names, so they compare directly with the plain entry
        // name. If several matched, the last would win, but the names used here occur once in the
        // tree.
        for (int i = 0; i < elements.size(); ++i)
            if (elements.at(i).toElement().attribute(QStringLiteral("name")) == entry)
                written = elements.at(i).toElement();
        QVERIFY(!written.isNull());
        QCOMPARE(written.attribute(attribute), value);
        // Neither target is marked as skipped in smallTree, so a skip attribute here could only
        // have leaked out of the value.
        QVERIFY(!written.hasAttribute(QStringLiteral("skip")));
    }

private:
    // Lives as long as the test object, so the redirected home directory exists for all tests and
    // is removed afterwards.
    QTemporaryDir m_home;
};

// Runs without a GUI application, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSnapshotXml)
#include "tst_snapshotxml.moc"
