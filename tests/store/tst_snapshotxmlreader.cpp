/*
 * Feeds the same bytes to QDomDocument with Snapshot::fromXML and to
 * SnapshotXmlReader::fromDocument, then compares the snapshot flattened to text, the rows left in
 * the database and the log. readWith gives both runs the same start, a fresh database, account 1
 * logged in and an emptied log, so a difference points to the reader. sameAsDom covers input that
 * both accept, while refused runs the stream reader alone on input it has to turn down. Database,
 * log and login are shared by the whole process, so the runs go one after the other.
 */
#include "core/cloudprofile.h"
#include "core/safexml.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotxmlreader.h"
#include "store/sqmanager.h"
#include "tests/common/testsupport.h"
#include "tests/common/watchdog.h"

#include <QDomDocument>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The stream reader of snapshot elements against the DOM reader it replaces: on any input both take, the same
// snapshot, entries and rows; on any input the DOM reader refuses, nothing read, nothing stored and one log line.
namespace {

constexpr int watchdogMs = 60000;

// A null and an empty QString compare equal, so without the marker a reader that mixes them up
// would go unnoticed.
QString text(const QString& value) { return value.isNull() ? QStringLiteral("<null>") : value; }

QStringList storedRows()
{
    return testsupport::tableRows(QStringLiteral("syncfolder_folder_table"))
        + testsupport::tableRows(QStringLiteral("syncfolder_document_table"));
}

// The snapshot as the rest of the client sees it, null texts told from empty ones; without recursion, for deep trees.
QStringList dump(Snapshot* snapshot)
{
    // One line, where a snapshot gives at least seven: six header values and the root entry.
    // sameAsDom relies on this to tell the two apart.
    if (!snapshot)
        return { QStringLiteral("no snapshot") };
    QStringList out { text(snapshot->getRootPath()), text(snapshot->getFolderId()),
        snapshot->getCreated().toString(Qt::ISODate), QString::number(snapshot->getFileCount()),
        QString::number(snapshot->getByteCount()), QString::number(snapshot->getFileCategorySize(Utility::Picture)) };
    // A stack of entries still to print, each with its depth, which becomes the indent. The last
    // one added is taken next, so a folder's whole subtree is printed before its next sibling.
    QVector<QPair<SnapshotEntry*, int>> pending { { snapshot->getRoot(), 0 } };
    while (!pending.isEmpty()) {
        const QPair<SnapshotEntry*, int> next = pending.takeLast();
        SnapshotEntry* entry = next.first;
        out << QString(next.second, QLatin1Char(' '))
                + QStringList { entry->isFile() ? QStringLiteral("file") : QStringLiteral("folder"),
                      text(entry->getName()), text(entry->getFavoriteHref()), text(entry->getVellumoName()),
                      QString::number(entry->getSize()), QString::number(entry->getVellumoSize()),
                      entry->getModified().toString(Qt::ISODate), entry->getVellumoModified().toString(Qt::ISODate),
                      text(entry->getChecksum()), text(entry->getVellumoFolderId()),
                      text(entry->getVellumoDocumentId()), entry->isSkipped() ? QStringLiteral("skip") : QString(),
                      entry->isToLarge() ? QStringLiteral("large") : QString() }
                      .join(QLatin1Char('|'));
        // Pushed from last to first, so that takeLast hands them back in their own order: children
        // a, b, c go in as c, b, a, and a is printed first.
        for (int i = entry->getChildCount() - 1; i >= 0; --i)
            pending.append({ entry->getChild(i), next.second + 1 });
    }
    return out;
}

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(VELLUMO_TEST_DATA "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// With the snapshot element, depth folders make depth + 1 nested levels, and the file sits inside
// the innermost. 999 gives 1 000 levels, which both readers take; 1000 gives 1 001, which is
// refused.
QByteArray nested(int depth)
{
    return "<snapshot folderId=\"100\">" + QByteArray("<folder n=\"a\" fid=\"1\" c=\"c\">").repeated(depth)
        + "<file n=\"f\" cfid=\"1\" cdid=\"7\" c=\"c\" cs=\"1\"/>" + QByteArray("</folder>").repeated(depth)
        + "</snapshot>";
}

// Enough rows for several statements and for the bound on rows waiting, with files naming folders further on.
QByteArray manyRows(int folders)
{
    QByteArray inside;
    for (int i = 0; i < folders; ++i) {
        // Document ids advance by four per folder and three of them are used, so no two rows share
        // an id: folder 1002 gets documents 100008 to 100010.
        const QByteArray id = QByteArray::number(1000 + i);
        inside += "<folder n=\"d" + id + "\" p=\"\" fid=\"" + id + "\" c=\"c\">";
        for (int j = 0; j < 3; ++j)
            inside += "<file n=\"f" + QByteArray::number(j) + "\" s=\"3\" cfid=\"" + id + "\" cdid=\""
                + QByteArray::number(100000 + i * 4 + j) + "\" c=\"abc\" cs=\"3\"/>";
        // Folders 5, 102, 199 and so on get a file that belongs 40 folders further on: the one
        // inside 1005 names 1045, not read yet at that point. With 800 folders the last such file,
        // inside 1781, names 1821, which the document does not contain.
        if (i % 97 == 5)
            inside += "<file n=\"ahead\" cfid=\"" + QByteArray::number(1000 + i + 40) + "\" cdid=\""
                + QByteArray::number(900000 + i) + "\" c=\"abc\" cs=\"3\"/>";
        inside += "</folder>";
    }
    return "<snapshot path=\"/home/u/Docs\" name=\"Docs\" folderId=\"100\">" + inside + "</snapshot>";
}

// What one reader left behind, held as text, so that it outlives the snapshot and the next
// database reset.
struct Outcome {
    QStringList snapshot;
    QStringList rows;
    QStringList log;
};

} // namespace

class TestSnapshotXmlReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        qInstallMessageHandler(testsupport::collectMessages);
    }

    void sameAsDom_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("full");
        for (const char* name : { "snapshot_read_stream.xml", "snapshot_read_legacy.xml", "snapshot_written_stream.xml",
                 "snapshot_written_legacy.xml" })
            QTest::newRow(name) << fixture(QString::fromLatin1(name)) << true;
        QTest::newRow("header only") << fixture(QStringLiteral("snapshot_read_stream.xml")) << false;
        // The first folder uses the short attribute names and the second the long ones; each has a
        // child that would show up as a difference if only one reader went inside.
        QTest::newRow("skipped folders keep their inside unread")
            << QByteArray("<snapshot folderId=\"100\"><folder n=\"s\" fid=\"1\" c=\"c\" sk=\"t\"><folder n=\"in\" "
                          "fid=\"2\" c=\"c\"/></folder><folder name=\"l\" folderId=\"3\" checksum=\"c\" "
                          "skip=\"true\"><file n=\"f\" cfid=\"3\" cdid=\"9\" c=\"c\" cs=\"1\"/></folder></snapshot>")
            << true;
        // The folder named "after" comes last to show that a reader finds its way back to the
        // snapshot's own children.
        QTest::newRow("other elements, text and markup passed over")
            << QByteArray("<?xml version=\"1.0\"?><!-- c --><snapshot folderId=\"100\">text<note><folder n=\"hidden\" "
                          "fid=\"5\" c=\"c\"/></note><file n=\"f\" cfid=\"100\" cdid=\"8\" c=\"c\" cs=\"2\"><folder "
                          "n=\"in file\" fid=\"6\" c=\"c\"/></file><![CDATA[<folder n=\"cdata\"/>]]><?pi x?>"
                          "<folder n=\"after\" fid=\"7\" c=\"c\"/></snapshot>\n<!-- end -->")
            << true;
        QTest::newRow("empty and missing attributes")
            << QByteArray("<snapshot path=\"\" name=\"\"><folder n=\"\" p=\"\" fid=\"\" c=\"\"/><folder/><file/>"
                          "<file n=\"a\" cs=\"\" cdid=\"\" cfid=\"\"/><file n=\"b\" s=\"\" m=\"\" cs=\"1\" cdid=\"4\" "
                          "cfid=\"100\" cn=\"\" cm=\"\"/></snapshot>")
            << true;
        // The snapshot's name holds an ampersand escaped twice. Resolving it once leaves one
        // escaped ampersand; a second pass would lose that too.
        QTest::newRow("references, white space and line ends in values")
            << QByteArray("<snapshot name=\"a&amp;amp;b\" folderId=\"100\"><folder n=\"x&#x41;&lt;&quot;\ty\r\nz\" "
                          "p=\"&amp;lt;p&gt;\" fid=\"1\" c=\"c&#10;d\"><file n=\"&apos;q\r&#13;\" cfid=\"1\" "
                          "cdid=\"2\" c=\"c\" cs=\"1\" cn=\"&#x1F600;\"/></folder></snapshot>")
            << true;
        // The bytes e9 and fc are not valid UTF-8 where they stand, so the names come out right
        // only if the declared encoding is used.
        QTest::newRow("Latin-1 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><snapshot name=\"caf\xe9\" folderId=\"100\">"
                          "<folder n=\"\xfc\" fid=\"1\" c=\"c\"/></snapshot>")
            << true;
        // Expected to be read like any snapshot: the name of the root element is not checked.
        QTest::newRow("root of another name")
            << QByteArray("<settings folderId=\"100\"><folder n=\"a\" fid=\"1\" c=\"c\"/></settings>") << true;
        QTest::newRow("1 000 nested folders") << nested(999) << true;
        QTest::newRow("rows beyond one batch") << manyRows(800) << true;
    }
    void sameAsDom()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, full);
        testsupport::Watchdog watchdog(watchdogMs, QString::fromLatin1(QTest::currentDataTag()));
        // The return type is written out because nullptr and the pointer from fromXML would
        // otherwise deduce two different types.
        const Outcome dom = readWith(data, full, [full](const QByteArray& bytes) -> Snapshot* {
            QDomDocument document;
            if (!SafeXml::setContent(document, bytes, QStringLiteral("anna.xml")))
                return nullptr;
            return Snapshot::fromXML(document.documentElement(), full);
        });
        const Outcome stream = readWith(data, full, [full](const QByteArray& bytes) {
            return SnapshotXmlReader::fromDocument(bytes, QStringLiteral("anna.xml"), full);
        });
        // Without this, two readers that both returned nothing would pass as equal. It also fails
        // when readWith could not reset the database and returned an empty Outcome.
        QVERIFY(dom.snapshot.size() > 1);
        QCOMPARE(stream.snapshot, dom.snapshot);
        QCOMPARE(stream.rows, dom.rows);
        QCOMPARE(stream.log, dom.log);
    }

    // Refused by the guard or malformed: nothing read and nothing stored, even of what came before the fault.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("entity repeating snapshot")
            << QByteArray("<!DOCTYPE s [<!ENTITY e \"xxxxxxxxxxxxxxxx\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
                          "<snapshot name=\"&f;\" folderId=\"100\"/>");
        QTest::newRow("1 001 nested") << nested(1000);
        QTest::newRow("20 000 nested") << nested(20000);
        // The last 40 bytes are the two closing tags, 20 bytes, and the tail of the last file. The
        // data thus ends inside that file's cdid value, after all the rows before it have been
        // read.
        QTest::newRow("cut short after many rows") << manyRows(800).left(manyRows(800).size() - 40);
        QTest::newRow("end tag not matching") << QByteArray("<snapshot folderId=\"100\"><folder n=\"a\" fid=\"1\">"
                                                            "</file></snapshot>");
        // The first root is complete and well formed, so the fault shows only after its ten
        // folders have been read.
        QTest::newRow("second root") << manyRows(10) + "<snapshot folderId=\"101\"/>";
        QTest::newRow("empty") << QByteArray();
    }
    void refused()
    {
        QFETCH(QByteArray, data);
        QVERIFY(testsupport::resetDatabase({ 1 }));
        CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));
        testsupport::takeLog();
        testsupport::Watchdog watchdog(watchdogMs, QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(!SnapshotXmlReader::fromDocument(data, QStringLiteral("anna.xml"), true));
        const QStringList log = testsupport::takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(QLatin1String("anna.xml")), qPrintable(log.first()));
        QCOMPARE(storedRows(), QStringList());
    }

private:
    template <typename Read> Outcome readWith(const QByteArray& data, bool full, const Read& read)
    {
        Q_UNUSED(full);
        Outcome outcome;
        if (!testsupport::resetDatabase({ 1 }))
            return outcome;
        CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));
        testsupport::takeLog();
        std::unique_ptr<Snapshot> snapshot(read(data));
        outcome.snapshot = dump(snapshot.get());
        outcome.rows = storedRows();
        // Taken last, so both outcomes also hold whatever dump and storedRows log.
        outcome.log = testsupport::takeLog();
        return outcome;
    }

    QTemporaryDir m_home;
};

// Runs on a QCoreApplication, so no display is needed. The .moc include has to follow because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSnapshotXmlReader)
#include "tst_snapshotxmlreader.moc"
