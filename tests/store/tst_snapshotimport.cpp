/*
 * Imports each XML snapshot twice, once with batched statements and once entry by entry, and
 * requires equal table rows, entry trees and refusal messages. One parsed document feeds both
 * imports, and the results are collected the same way for both. The imports share the database,
 * the current account id and the message log, so the account is set first, and the tables are
 * reset and the log emptied before each import. Two smaller tests check the date text of a
 * document row and ids bound as numbers against the plain text forms.
 */
#include "core/cloudprofile.h"
#include "store/dbfacade.h"
#include "store/dbtransaction.h"
#include "store/documentdbfacade.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentryxml.h"
#include "store/sqmanager.h"
#include "tests/common/testsupport.h"

#include <QDomDocument>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The import stores its rows many to a statement. What it stores, refuses and logs must stay what storing each entry
// on its own, as it is added, gives: the one-by-one path here is the reference.
namespace {

// What one import left behind. The tree keeps the order of the children, so entries in another
// order fail the comparison, while the refusals are sorted.
struct Outcome {
    QStringList rows;
    QStringList tree;
    QStringList unstored;
};

// Writes the entries below the given one depth first, a parent before its children, indented by
// one space per level. Each line has seven fields, the last of them empty unless the entry is
// skipped. The given entry itself gets no line.
void dump(const SnapshotEntry* entry, int depth, QStringList* out)
{
    for (int i = 0; i < entry->getChildCount(); ++i) {
        const SnapshotEntry* child = entry->getChild(i);
        *out << QString(depth, QLatin1Char(' '))
                + QStringList { child->isFile() ? QStringLiteral("file") : QStringLiteral("folder"), child->getName(),
                      child->getVellumoFolderId(), child->getVellumoDocumentId(), QString::number(child->getSize()),
                      child->getChecksum(), child->isSkipped() ? QStringLiteral("skip") : QString() }
                      .join(QLatin1Char('|'));
        dump(child, depth + 1, out);
    }
}

// Takes over the snapshot and deletes it once the tree is written out. It also empties the log, so
// the result belongs to one import only if the log was emptied before that import.
Outcome finish(Snapshot* snapshot)
{
    Outcome outcome;
    outcome.rows = testsupport::tableRows(QStringLiteral("syncfolder_folder_table"))
        + testsupport::tableRows(QStringLiteral("syncfolder_document_table"));
    dump(snapshot->getRoot(), 0, &outcome.tree);
    for (const QString& line : testsupport::takeLog()) {
        if (line.contains(QLatin1String("was not changed for")))
            outcome.unstored << line;
    }
    // A batch may report its refusals later or in another order than single inserts do. Sorting
    // leaves only which entries were refused, and how often, to be compared.
    outcome.unstored.sort();
    delete snapshot;
    return outcome;
}

Outcome importBatched(const QDomElement& element) { return finish(Snapshot::fromXML(element, true)); }

// Every entry stored on its own as it is read, depth first in document order.
Outcome importOneByOne(const QDomElement& element)
{
    Snapshot* snapshot = Snapshot::fromXML(element, false);
    DBTransaction transaction;
    // An open folder and the next element to read in it. The stack of these replaces recursion.
    struct Level {
        SnapshotEntry* folder;
        QDomElement next;
    };
    QVector<Level> levels { Level { snapshot->getRoot(), element.firstChildElement() } };
    while (!levels.isEmpty()) {
        const QDomElement child = levels.last().next;
        if (child.isNull()) {
            levels.removeLast();
            continue;
        }
        // The position moves on before a nested level is appended, because after that last() is
        // the nested level. For a(x, b(y)) followed by z the order is a, x, b, y, z: z is read
        // once the levels of b and a have been popped.
        levels.last().next = child.nextSiblingElement();
        // Only a non-null result opens a level; otherwise the walk goes on with the next sibling.
        if (SnapshotEntry* nested = SnapshotEntryXml::readEntry(levels.last().folder, child))
            levels.append(Level { nested, child.firstChildElement() });
    }
    transaction.commit();
    return finish(snapshot);
}

// The name fills %1 in both places. Texts go into the XML unescaped, so callers must pass names
// that are valid in an attribute.
QString file(const QString& name, const QString& folderId, const QString& documentId)
{
    return QStringLiteral("<file n=\"%1\" s=\"3\" m=\"2024-03-04 05:06:07\" cfid=\"%2\" cdid=\"%3\" c=\"abc\" "
                          "cn=\"%1\" cs=\"3\" cm=\"2024-03-04 05:07:07\"/>")
        .arg(name, folderId, documentId);
}

QString folder(const QString& name, const QString& id, const QString& inside)
{
    return QStringLiteral("<folder n=\"%1\" p=\"\" fid=\"%2\" c=\"2024-03-04\">%3</folder>").arg(name, id, inside);
}

QString snapshot(const QString& inside, const QString& rootId = QStringLiteral("100"))
{
    return QStringLiteral("<snapshot path=\"/home/u/Docs\" created=\"2024-03-04 05:06:07\" name=\"Docs\" "
                          "folderId=\"%1\">%2</snapshot>")
        .arg(rootId, inside);
}

// Enough rows for several full statements and for the bound on waiting rows, with a file that names a folder only
// created further on every so often.
QString manyRows()
{
    QString inside;
    // Gives 800 folders with ids 1000 to 1799 and three files in each. Document ids advance by 4
    // per folder, so they never meet, and they stay far below the 900000 range used for the extra
    // files.
    for (int i = 0; i < 800; ++i) {
        const QString id = QString::number(1000 + i);
        QString files;
        for (int j = 0; j < 3; ++j)
            files += file(QStringLiteral("f%1.txt").arg(j), id, QString::number(100000 + i * 4 + j));
        // True for i = 5, 102 and so on up to 781, nine times. The file in folder 1005 names 1045,
        // which is created 40 folders later; the last one names 1821, a folder that never comes.
        if (i % 97 == 5)
            files += file(QStringLiteral("ahead.txt"), QString::number(1000 + i + 40), QString::number(900000 + i));
        inside += folder(QStringLiteral("d%1").arg(i), id, files);
    }
    return snapshot(inside);
}

} // namespace

class TestSnapshotImport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        qInstallMessageHandler(testsupport::collectMessages);
    }

    void sameAsOneByOne_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("owner");
        const QString one = QStringLiteral("1");
        QTest::newRow("nested tree") << snapshot(
            folder(QStringLiteral("a"), QStringLiteral("200"),
                file(QStringLiteral("x"), QStringLiteral("200"), QStringLiteral("500"))
                    + folder(QStringLiteral("b"), QStringLiteral("201"),
                        file(QStringLiteral("y"), QStringLiteral("201"), QStringLiteral("501"))))
            + file(QStringLiteral("z"), QStringLiteral("100"), QStringLiteral("502")))
                                     << one;
        QTest::newRow("older attribute names")
            << snapshot(QStringLiteral("<folder path=\"\" name=\"a\" folderId=\"200\" checksum=\"c\">"
                                       "<file name=\"x\" size=\"4\" modified=\"2024-03-04 05:06:07\" "
                                       "vellumoFolderId=\"200\" vellumoDocumentId=\"500\" checksum=\"k\" iname=\"x\" "
                                       "isize=\"4\" imodified=\"2024-03-04 05:06:07\"/></folder>"))
            << one;
        QTest::newRow("file naming a folder further on")
            << snapshot(file(QStringLiteral("early"), QStringLiteral("300"), QStringLiteral("500"))
                   + folder(QStringLiteral("late"), QStringLiteral("300"), QString()))
            << one;
        // An INTEGER column in SQLite turns the texts 0300 and 300.0 into 300. Both files
        // therefore name the later folder by value, which comparing the id texts would miss.
        QTest::newRow("same folder written as another number")
            << snapshot(file(QStringLiteral("a"), QStringLiteral("0300"), QStringLiteral("500"))
                   + file(QStringLiteral("b"), QStringLiteral("300.0"), QStringLiteral("501"))
                   + folder(QStringLiteral("late"), QStringLiteral("300"), QString()))
            << one;
        QTest::newRow("folder inside a folder named further on")
            << snapshot(folder(QStringLiteral("a"), QStringLiteral("200"),
                            folder(QStringLiteral("b"), QStringLiteral("201"),
                                file(QStringLiteral("x"), QStringLiteral("202"), QStringLiteral("500"))))
                   + folder(QStringLiteral("c"), QStringLiteral("202"), QString()))
            << one;
        // Folder id 200 and document id 500 each occur twice, so a later row meets an earlier one
        // with its key, possibly within the same batch.
        QTest::newRow("ids twice") << snapshot(
            folder(QStringLiteral("a"), QStringLiteral("200"),
                file(QStringLiteral("x"), QStringLiteral("200"), QStringLiteral("500")))
            + folder(QStringLiteral("b"), QStringLiteral("201"),
                folder(QStringLiteral("a again"), QStringLiteral("200"),
                    file(QStringLiteral("x again"), QStringLiteral("201"), QStringLiteral("500")))))
                                   << one;
        QTest::newRow("ids that are not numbers")
            << snapshot(folder(QStringLiteral("a"), QStringLiteral("abc"),
                            file(QStringLiteral("x"), QStringLiteral("abc"), QStringLiteral("500"))
                                + file(QStringLiteral("y"), QStringLiteral("200"), QStringLiteral("d1")))
                   + folder(QStringLiteral("b"), QStringLiteral("200"), QString()))
            << one;
        QTest::newRow("folder with the root's id") << snapshot(folder(QStringLiteral("a"), QStringLiteral("100"),
            file(QStringLiteral("x"), QStringLiteral("100"), QStringLiteral("500"))))
                                                   << one;
        QTest::newRow("missing ids and a skipped folder") << snapshot(
            QStringLiteral("<folder n=\"noid\" p=\"\" c=\"c\">")
            + file(QStringLiteral("x"), QString(), QStringLiteral("500"))
            + QStringLiteral("<file n=\"local\" s=\"1\" m=\"2024-03-04 05:06:07\"/></folder>")
            + QStringLiteral("<folder n=\"s\" p=\"\" fid=\"201\" c=\"c\" sk=\"t\">")
            + file(QStringLiteral("hidden"), QStringLiteral("201"), QStringLiteral("501"))
            + QStringLiteral("</folder>")) << one;
        QTest::newRow("root without an id") << snapshot(
            folder(QStringLiteral("a"), QStringLiteral("200"),
                file(QStringLiteral("x"), QStringLiteral("200"), QStringLiteral("500"))),
            QString()) << one;
        // The database is reset with account 1 only, so here the rows belong to an owner without
        // an account row.
        QTest::newRow("account without a row") << snapshot(folder(QStringLiteral("a"), QStringLiteral("200"),
            file(QStringLiteral("x"), QStringLiteral("200"), QStringLiteral("500"))))
                                               << QStringLiteral("2");
        QTest::newRow("many rows") << manyRows() << one;
    }

    void sameAsOneByOne()
    {
        QFETCH(QString, xml);
        QFETCH(QString, owner);
        CloudProfile::getInstance()->setProperty(CloudProfile::userid, owner);
        QDomDocument document;
        QVERIFY(document.setContent(xml));

        // Both imports must start from the same tables. Emptying the log afterwards drops whatever
        // the reset itself logged.
        QVERIFY(testsupport::resetDatabase({ 1 }));
        testsupport::takeLog();
        const Outcome expected = importOneByOne(document.documentElement());
        QVERIFY(testsupport::resetDatabase({ 1 }));
        testsupport::takeLog();
        const Outcome batched = importBatched(document.documentElement());

        // Two empty lists would compare equal, so an account that exists must have stored
        // something.
        if (owner == QLatin1String("1"))
            QVERIFY(!expected.rows.isEmpty());
        QCOMPARE(batched.rows, expected.rows);
        QCOMPARE(batched.tree, expected.tree);
        QCOMPARE(batched.unstored, expected.unstored);
    }

    // The row writes its date without QDateTime::toString, which must not show.
    void documentRowDate_data()
    {
        QTest::addColumn<QDateTime>("modified");
        QTest::newRow("usual") << QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7));
        // The format has no milliseconds: 23:59:59.999 must be cut to 23:59:59 and not rounded
        // into the next day.
        QTest::newRow("day's ends") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999));
        QTest::newRow("midnight, leap day") << QDateTime(QDate(2000, 2, 29), QTime(0, 0));
        QTest::newRow("three-digit year") << QDateTime(QDate(999, 1, 2), QTime(3, 4, 5));
        QTest::newRow("five-digit year") << QDateTime(QDate(12345, 1, 2), QTime(3, 4, 5));
        // The time is written as it stands, 05:06:07, without conversion to local time.
        QTest::newRow("utc") << QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7), Qt::UTC);
        QTest::newRow("invalid") << QDateTime();
    }

    void documentRowDate()
    {
        QFETCH(QDateTime, modified);
        SnapshotEntry entry(nullptr, QStringLiteral("x"), 3, modified);
        const QVector<QVariant> row = DocumentDBFacade::documentRow(&entry, QStringLiteral("1"), QStringLiteral("100"));
        const QVariant expected = modified.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QCOMPARE(row.at(6), expected);
        // Needed beside the comparison above, since a null and an empty string compare equal in
        // Qt. An invalid date has to give a null value.
        QCOMPARE(row.at(6).isNull(), expected.isNull());
    }

    // An id bound as a number must be stored as its text would have been.
    void idValueStoresAsText_data()
    {
        QTest::addColumn<QString>("id");
        // Covers signs, spaces, leading zeros, an exponent, plain text and numbers near and beyond
        // 64 bits: the last one has 20 digits and fits no 64-bit integer.
        for (const char* id : { "1016", "0", "0100", "-5", " 7", "7 ", "1e3", "abc", "", "123456789012345678",
                 "1234567890123456789", "99999999999999999999" })
            QTest::newRow(id) << QString::fromLatin1(id);
        QTest::newRow("null") << QString();
    }

    void idValueStoresAsText()
    {
        QFETCH(QString, id);
        QSqlQuery query(sqManager::getInstance()->database());
        QVERIFY(query.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ids (id INTEGER)")));
        // The temporary table lives as long as the connection, so the rows of the previous data
        // row must go first.
        QVERIFY(query.exec(QStringLiteral("DELETE FROM ids")));
        // Stores the id once as text and once as idValue() gives it. The column's INTEGER type
        // converts text that looks like a number, so "0100" bound as text is stored as the integer
        // 100, and the other form must end up the same.
        for (const QVariant& value : { QVariant(id), DBFacade::idValue(id) }) {
            QVERIFY(query.prepare(QStringLiteral("INSERT INTO ids VALUES (?)")));
            query.addBindValue(value);
            QVERIFY(query.exec());
        }
        // One distinct value means that both rows agree in storage type and content. quote() turns
        // NULL into the text NULL; without it the joined value would be NULL, which
        // COUNT(DISTINCT) leaves out, and the null id would count 0.
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(DISTINCT typeof(id) || ':' || quote(id)) FROM ids")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestSnapshotImport)
#include "tst_snapshotimport.moc"
