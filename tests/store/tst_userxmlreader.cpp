/*
 * Imports the same old user file twice, once by handing a DOM document to fromXML and once through
 * loadUserFromXml, and requires both to leave the same result. The expected side is produced by
 * the DOM route during the run, so no data row carries expected values. outcome turns the user,
 * the stored rows and the log into one list of strings, which is why database and log are emptied
 * before each import. The log is available only because initTestCase installs the collecting
 * message handler.
 */
#include "core/cloudprofile.h"
#include "store/legacyxmlfile.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/sqmanager.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "tests/common/watchdog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The import of an old user file streams it; what it imports, stores and logs must stay what reading the whole
// file into a DOM gave.
namespace {

constexpr int watchdogMs = 60000;

// Lists the tree depth first, one line for each entry, with as many leading spaces as its depth,
// so a moved entry changes the text. The explicit stack keeps deeply nested input off the call
// stack.
QStringList entries(SnapshotEntry* root)
{
    QStringList out;
    QVector<QPair<SnapshotEntry*, int>> pending { { root, 0 } };
    while (!pending.isEmpty()) {
        const QPair<SnapshotEntry*, int> next = pending.takeLast();
        out << QString(next.second, QLatin1Char(' ')) + next.first->getName() + QLatin1Char('|')
                + next.first->getVellumoFolderId() + QLatin1Char('|') + next.first->getVellumoDocumentId()
                + (next.first->isSkipped() ? QStringLiteral("|skip") : QString());
        // takeLast takes the newest item, so children are pushed from last to first and child 0
        // comes out next.
        for (int i = next.first->getChildCount() - 1; i >= 0; --i)
            pending.append({ next.first->getChild(i), next.second + 1 });
    }
    return out;
}

// What the import leaves: the user's settings, its folders with their snapshots, the rows and the log lines that
// are not timings.
QStringList outcome(User* user)
{
    QStringList out { user->getDeviceName(), QString::number(user->getCustomSpeed()), user->getSpeedlimitType() };
    for (SyncFolder* folder : user->getFolders()) {
        out << folder->getName() + QLatin1Char('|') + folder->getPath();
        // A folder without a snapshot adds nothing here, so a snapshot present on one side only
        // makes the lists differ.
        if (Snapshot* snapshot = folder->getSnapshot())
            out << snapshot->getFolderId() << QString::number(snapshot->getByteCount()) << entries(snapshot->getRoot());
    }
    out << testsupport::tableRows(QStringLiteral("syncfolder_table"))
        << testsupport::tableRows(QStringLiteral("syncfolder_folder_table"))
        << testsupport::tableRows(QStringLiteral("syncfolder_document_table"));
    // A file cut short is refused by the stream reader in its own words; the line still names the file.
    const QRegularExpression refusal(QStringLiteral("^(Refused XML of [^:]*):.*$"));
    for (const QString& line : testsupport::takeLog()) {
        if (!line.startsWith(QLatin1String("loadUserFromXml")) && !line.startsWith(QLatin1String("onLoadUser")))
            out << QString(line).replace(refusal, QStringLiteral("\\1"));
    }
    // The times a row is stored at.
    const QRegularExpression now(QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(" [0-9:]{8}"));
    out.replaceInStrings(now, QStringLiteral("<now>"));
    return out;
}

// Ids are joined as text, not added: root "100" and index 2 give folder id 1002 and document id
// 71002. This keeps ids distinct within a snapshot.
QByteArray snapshot(int folders, const QByteArray& rootId)
{
    QByteArray inside;
    for (int i = 0; i < folders; ++i) {
        const QByteArray id = rootId + QByteArray::number(i);
        inside += "<folder n=\"d" + id + "\" p=\"\" fid=\"" + id + "\" c=\"c\"><file n=\"f\" s=\"3\" cfid=\"" + id
            + "\" cdid=\"7" + id + "\" c=\"abc\" cs=\"3\"/></folder>";
    }
    return "<snapshot path=\"/home/ann/D" + rootId + "\" name=\"D\" folderId=\"" + rootId + "\" bytes=\"3\">" + inside
        + "</snapshot>";
}

QByteArray settings(const QByteArray& inside)
{
    return "<?xml version=\"1.0\"?><settings user=\"ann\" device=\"box\" customSpeed=\"300\">" + inside + "</settings>";
}

// inside may hold snapshots or further sync folders, which is how the nested rows are built.
QByteArray syncFolder(const QByteArray& name, const QByteArray& inside)
{
    return "<syncfolder name=\"" + name + "\" path=\"/home/ann/" + name + "\" cloudPath=\"quilm://" + name
        + "\" hasSynchronized=\"true\" lastSync=\"2024-03-04 05:06:07\">" + inside + "</syncfolder>";
}

} // namespace

class TestUserXmlReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        m_data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(QDir().mkpath(m_data));
        // The handler applies to the whole process from here on, and takeLog returns what it has
        // collected.
        qInstallMessageHandler(testsupport::collectMessages);
    }

    void sameAsDom_data()
    {
        QTest::addColumn<QByteArray>("data");
        for (const char* name : { "legacy_user_full.xml", "legacy_user_dates.xml", "legacy_user_lost_folder.xml",
                 "legacy_user_nofolders.xml" }) {
            QFile file(QStringLiteral(VELLUMO_TEST_DATA "/") + QLatin1String(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QTest::newRow(name) << file.readAll();
        }
        QTest::newRow("folders with snapshots") << settings(
            syncFolder("A", snapshot(300, "100")) + "<group>" + syncFolder("B", snapshot(20, "200")) + "</group>");
        QTest::newRow("two snapshots, the last one kept")
            << settings(syncFolder("A", snapshot(5, "100") + "<other/>" + snapshot(7, "300")));
        QTest::newRow("a sync folder inside another's snapshot") << settings(syncFolder("A",
            "<snapshot folderId=\"100\"><folder n=\"x\" fid=\"101\" c=\"c\">" + syncFolder("Inner", snapshot(3, "400"))
                + "</folder></snapshot>"));
        QTest::newRow("sync folders nested, the outer's snapshot after the inner one")
            << settings(syncFolder("Outer", syncFolder("Inner", snapshot(4, "500")) + snapshot(6, "600")));
        QTest::newRow("a snapshot outside any sync folder") << settings(snapshot(4, "700") + syncFolder("A", ""));
        // The three outer closing tags take 35 bytes and the folder's closing tag 9, so cutting 60
        // ends inside the last file element, with everything around it still open.
        QTest::newRow("cut short inside a snapshot")
            << settings(syncFolder("A", snapshot(50, "100")))
                   .left(settings(syncFolder("A", snapshot(50, "100"))).size() - 60);
        QTest::newRow("entity declaration") << "<!DOCTYPE s [<!ENTITY e \"x\">]>" + settings(syncFolder("A", ""));
        QTest::newRow("nested past the bound") << settings(syncFolder("A",
            "<snapshot folderId=\"1\">" + QByteArray("<folder n=\"a\">").repeated(1000)
                + QByteArray("</folder>").repeated(1000) + "</snapshot>"));
        // XML 1.0 does not allow character 1, so the input is malformed in the middle of a
        // snapshot that has already begun.
        QTest::newRow("control character in a snapshot")
            << settings(syncFolder("A", "<snapshot folderId=\"1\"><folder n=\"a\x01\" fid=\"2\" c=\"c\"/></snapshot>"));
        // Repeating an attribute within one element also breaks well-formedness.
        QTest::newRow("attribute given twice") << settings(
            syncFolder("A", "<snapshot folderId=\"1\"><folder n=\"a\" n=\"b\" fid=\"2\" c=\"c\"/></snapshot>"));
        QTest::newRow("empty") << QByteArray();
    }
    void sameAsDom()
    {
        QFETCH(QByteArray, data);
        const QString path = m_data + QStringLiteral("/ann.xml");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(data);
        }
        // Lives until the end of the data row, so one time limit covers both imports together.
        testsupport::Watchdog watchdog(watchdogMs, QString::fromLatin1(QTest::currentDataTag()));

        QVERIFY(testsupport::resetDatabase({}));
        CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));
        // Discards lines logged up to now, so that outcome sees only those of the import that
        // follows.
        testsupport::takeLog();
        User viaDom;
        viaDom.setFilepath(path);
        QDomDocument document;
        // Must succeed for the malformed and empty rows as well: success means that the file could
        // be read, not that its XML was accepted.
        QVERIFY(LegacyXmlFile::read(path, &document));
        viaDom.fromXML(document, true);
        const QStringList expected = outcome(&viaDom);

        // Rows of the first import would otherwise still be in the tables and appear in the second
        // list.
        QVERIFY(testsupport::resetDatabase({}));
        testsupport::takeLog();
        User streamed;
        streamed.setFilepath(path);
        QVERIFY(streamed.loadUserFromXml());
        QCOMPARE(outcome(&streamed), expected);
    }

private:
    QTemporaryDir m_home;
    QString m_data;
};

QTEST_GUILESS_MAIN(TestUserXmlReader)
#include "tst_userxmlreader.moc"
