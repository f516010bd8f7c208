#include "core/cloudprofile.h"
#include "core/safexml.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "tests/common/testsupport.h"
#include "tests/common/watchdog.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <QtTest>

#include <limits>
#include <memory>

// Snapshot elements of old user files that are broken or made to hurt: refused or read, never a crash, a hang or
// an overflowing total.
namespace {

// Generous for a loaded sanitizer build; the faults these cases guard against take minutes or crash.
constexpr int watchdogMs = 60000;
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();

int depthOf(SnapshotEntry* entry)
{
    int depth = 0;
    while (entry->getChildCount() > 0) {
        entry = entry->getChild(0);
        ++depth;
    }
    return depth;
}

QString file(const QString& name, const QString& size, const QString& cloudSize)
{
    return QStringLiteral("<file n=\"%1\" s=\"%2\" m=\"2024-03-04 05:06:07\" cfid=\"100\" cdid=\"d%1\" c=\"c\" "
                          "cs=\"%3\"/>")
        .arg(name, size, cloudSize);
}

}

class TestHostileSnapshots : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(home));
        qInstallMessageHandler(testsupport::collectMessages);
    }
    void init()
    {
        QVERIFY(testsupport::resetDatabase({ 1 }));
        CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));
        testsupport::takeLog();
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("entity repeating snapshot")
            << QByteArray("<!DOCTYPE s [<!ENTITY e \"xxxxxxxxxxxxxxxx\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
                          "<snapshot name=\"&f;\" folderId=\"100\"/>");
        QTest::newRow("2 000 nested folders") << "<snapshot folderId=\"100\">"
                + QByteArray("<folder n=\"a\" fid=\"1\" c=\"c\">").repeated(2000)
                + QByteArray("</folder>").repeated(2000) + "</snapshot>";
        QTest::newRow("truncated") << QByteArray("<snapshot folderId=\"100\"><folder n=\"a\"");
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, data);
        testsupport::Watchdog watchdog(watchdogMs, QString::fromLatin1(QTest::currentDataTag()));
        QDomDocument doc;
        QVERIFY(!SafeXml::setContent(doc, data, QStringLiteral("anna.xml")));
        const QStringList log = testsupport::takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(QLatin1String("anna.xml")), qPrintable(log.first()));
    }

    // A tree deeper than any file may hold, handed over as a document built in code: read level by level without
    // a machine stack frame per folder.
    void deepTreeBuiltInCode_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("skippedAtBottom");
        QTest::newRow("5 000 folders") << 5000 << false;
        QTest::newRow("4 000 folders, last skipped") << 4000 << true;
    }
    void deepTreeBuiltInCode()
    {
        QFETCH(int, depth);
        QFETCH(bool, skippedAtBottom);
        QDomDocument doc;
        QDomElement snapshotElement = doc.createElement(QStringLiteral("snapshot"));
        snapshotElement.setAttribute(QStringLiteral("folderId"), QStringLiteral("100"));
        doc.appendChild(snapshotElement);
        QDomElement parent = snapshotElement;
        for (int i = 0; i < depth; ++i) {
            QDomElement folder = doc.createElement(QStringLiteral("folder"));
            folder.setAttribute(QStringLiteral("n"), QStringLiteral("a"));
            folder.setAttribute(QStringLiteral("fid"), QString::number(1000 + i));
            folder.setAttribute(QStringLiteral("c"), QStringLiteral("c"));
            if (skippedAtBottom && i == depth - 1)
                folder.setAttribute(QStringLiteral("sk"), QStringLiteral("t"));
            parent.appendChild(folder);
            parent = folder;
        }
        // Below a skipped folder nothing is read.
        QDomElement leaf = doc.createElement(QStringLiteral("file"));
        leaf.setAttribute(QStringLiteral("n"), QStringLiteral("f.txt"));
        leaf.setAttribute(QStringLiteral("cs"), QStringLiteral("5"));
        parent.appendChild(leaf);

        testsupport::Watchdog watchdog(watchdogMs, QString::fromLatin1(QTest::currentDataTag()));
        std::unique_ptr<Snapshot> snapshot(Snapshot::fromXML(snapshotElement, true));
        SnapshotEntry* root = snapshot->getRoot();
        QCOMPARE(depthOf(root), skippedAtBottom ? depth : depth + 1);
        SnapshotEntry* bottom = root;
        while (bottom->getChildCount() > 0)
            bottom = bottom->getChild(0);
        QCOMPARE(bottom->isFile(), !skippedAtBottom);
        QCOMPARE(bottom->getParent()->getVellumoFolderId(), QString::number(1000 + depth - (skippedAtBottom ? 2 : 1)));
        QCOMPARE(root->getFileSize(false), qint64(0));
    }

    // Sizes out of range read as unknown; totals over sizes near the limit saturate instead of wrapping.
    void extremeSizes_data()
    {
        QTest::addColumn<QString>("files");
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<qint64>("firstSize");
        QTest::addColumn<qint64>("firstCloudSize");
        QTest::addColumn<qint64>("localTotal");
        QTest::addColumn<qint64>("documentBytes");
        QTest::addColumn<qint64>("byteCount");

        const QString max = QString::number(int64Max);
        QTest::newRow("negative sizes") << file("a.txt", "-5", "-9223372036854775808") + file("b.txt", "-1", "-1")
                                        << "bytes=\"-7\" bytesDocuments=\"-1\"" << qint64(0) << qint64(0) << qint64(0)
                                        << qint64(0) << qint64(0);
        QTest::newRow("sizes beyond 64 bits")
            << file("a.txt", "9223372036854775808", "99999999999999999999") << "bytes=\"9223372036854775808\""
            << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("sizes at the limit")
            << file("a.txt", max, max) + file("b.txt", max, max) + file("c.txt", "1", "1") << "bytes=\"" + max + "\""
            << int64Max << int64Max << int64Max << int64Max << int64Max;
    }
    void extremeSizes()
    {
        QFETCH(QString, files);
        QFETCH(QString, attributes);
        QFETCH(qint64, firstSize);
        QFETCH(qint64, firstCloudSize);
        QFETCH(qint64, localTotal);
        QFETCH(qint64, documentBytes);
        QFETCH(qint64, byteCount);

        QDomDocument doc;
        QVERIFY(SafeXml::setContent(doc,
            QStringLiteral("<snapshot folderId=\"100\" %1>%2</snapshot>").arg(attributes, files),
            QStringLiteral("anna.xml")));
        std::unique_ptr<Snapshot> snapshot(Snapshot::fromXML(doc.documentElement(), true));
        SnapshotEntry* root = snapshot->getRoot();
        QCOMPARE(root->getChild(0)->getSize(), firstSize);
        QCOMPARE(root->getChild(0)->getVellumoSize(), firstCloudSize);
        QCOMPARE(snapshot->getByteCount(), byteCount);
        QVERIFY(snapshot->getFileCategorySize(Utility::Document) >= 0);
        QCOMPARE(root->getFileSize(false), localTotal);
        QCOMPARE(root->getFileSize(true), localTotal);

        long long counters[6] = { 0, 0, 0, 0, 0, 0 };
        root->countFileTypes(&counters[0], &counters[1], &counters[2], &counters[3], &counters[4], &counters[5]);
        QCOMPARE(counters[1], documentBytes);

        // The writer's totals are sums of those sums.
        QString out;
        QXmlStreamWriter writer(&out);
        snapshot->toXML(&writer);
        QDomDocument written;
        QVERIFY(SafeXml::setContent(written, out, QStringLiteral("written")));
        QCOMPARE(written.documentElement().attribute(QStringLiteral("bytes")).toLongLong(), documentBytes);

        snapshot->removeEntriesNotUploaded();
        QCOMPARE(snapshot->getByteCount(), localTotal);
    }

    void totalsSaturate()
    {
        Snapshot snapshot(QStringLiteral("/tmp/x"), QString(), QStringLiteral("x"));
        snapshot.addEntry(QStringLiteral("a/b.bin"), int64Max, QDateTime());
        snapshot.addEntry(QStringLiteral("a/c.bin"), int64Max, QDateTime());
        QCOMPARE(snapshot.getByteCount(), int64Max);
        snapshot.incrementBytes(int64Max);
        QCOMPARE(snapshot.getByteCount(), int64Max);
        QVERIFY(snapshot.removeEntry(QStringLiteral("a/b.bin")));
        QCOMPARE(snapshot.getByteCount(), qint64(0));
        snapshot.decrementBytes(int64Max);
        snapshot.decrementBytes(int64Max);
        QCOMPARE(snapshot.getByteCount(), std::numeric_limits<qint64>::min());
    }

private:
    QTemporaryDir home;
};

QTEST_GUILESS_MAIN(TestHostileSnapshots)
#include "tst_hostilesnapshots.moc"
