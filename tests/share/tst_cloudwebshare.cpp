/*
 * Checks the values a new CloudWebShare starts with and those that
 * CloudWebShare::parseWebShareElement() reads from a webshare XML element. Each row of
 * parse_data() pairs a document with the values expected of it; parse() loads it into a
 * QDomDocument, hands over the root element and compares the getters. Fields that are alike in the
 * rows are compared with constants, the others with the row's columns.
 */
#include "ui/share/cloudwebshare.h"

#include <QDomDocument>
#include <QtTest>

#include <memory>

class TestCloudWebShare : public QObject {
    Q_OBJECT

private slots:
    void newRecord()
    {
        const CloudWebShare share;
        QCOMPARE(share.getAccess(), QStringLiteral("read"));
        QVERIFY(share.isFolder());
        QVERIFY(!share.isSynced());
        QVERIFY(!share.isPublic());
        QVERIFY(share.getCreated().isNull());
        QVERIFY(share.getWebShareName().isEmpty());
        QVERIFY(share.getSharedItemDocumentId().isEmpty());
    }

    void parse_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("access");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("itemName");
        QTest::addColumn<QString>("folderId");
        QTest::addColumn<QString>("documentId");
        QTest::addColumn<bool>("createdValid");

        // Left open after the created attribute, so that each row can add its own access
        // attribute, or none, and close the tag.
        const QString head = QStringLiteral("<webshare id=\"7\" userId=\"3\" name=\"Trip\" description=\"d\" "
                                            "password=\"pw\" created=\"2024-05-01T10:20:30Z\"");
        QTest::newRow("folder") << head + QStringLiteral(" access=\"update\"><folder name=\"F\" id=\"11\"/></webshare>")
                                << "update" << true << "F"
                                << "11"
                                << "" << true;
        QTest::newRow("document") << head
                + QStringLiteral(" access=\"read\"><document name=\"a.pdf\" folder=\"11\" id=\"99\"/></webshare>")
                                  << "read" << false << "a.pdf"
                                  << "11"
                                  << "99" << true;
        // A missing access attribute gives an empty access: the "read" that a new record starts
        // with does not survive parsing.
        QTest::newRow("no access attribute")
            << head + QStringLiteral("><folder name=\"F\" id=\"11\"/></webshare>") << "" << true << "F"
            << "11"
            << "" << true;
        // The first child node decides, even when it is a comment. The document element behind it
        // is passed over, so the share still counts as a folder and its item fields stay empty.
        QTest::newRow("comment comes first") << head
                + QStringLiteral(" access=\"read\"><!-- x --><document name=\"a\" folder=\"1\" id=\"2\"/></webshare>")
                                             << "read" << true << ""
                                             << ""
                                             << "" << true;
        QTest::newRow("no child") << head + QStringLiteral(" access=\"read\"/>") << "read" << true << ""
                                  << ""
                                  << "" << true;
        // Written out in full because head already holds a created attribute. The milliseconds
        // make the time unreadable to the parser, which leaves an invalid date and still fills the
        // other fields.
        QTest::newRow("fractional seconds") << QStringLiteral(
            "<webshare id=\"7\" userId=\"3\" name=\"Trip\" description=\"d\" password=\"pw\" "
            "access=\"read\" created=\"2024-05-01T10:20:30.123Z\"><folder name=\"F\" id=\"11\"/>"
            "</webshare>") << "read" << true << "F"
                                            << "11"
                                            << "" << false;
    }

    void parse()
    {
        QFETCH(QString, xml);
        QDomDocument doc;
        QVERIFY(doc.setContent(xml));
        // The parser returns a raw pointer that the caller has to free, hence the unique_ptr.
        std::unique_ptr<CloudWebShare> share(CloudWebShare::parseWebShareElement(doc.documentElement()));
        QCOMPARE(share->getWebShareId(), QStringLiteral("7"));
        QCOMPARE(share->getSharingUserId(), QStringLiteral("3"));
        QCOMPARE(share->getWebShareName(), QStringLiteral("Trip"));
        QCOMPARE(share->getDescription(), QStringLiteral("d"));
        QCOMPARE(share->getPassword(), QStringLiteral("pw"));
        QTEST(share->getAccess(), "access");
        QTEST(share->isFolder(), "folder");
        QTEST(share->getSharedItemName(), "itemName");
        QTEST(share->getSharedItemFolderId(), "folderId");
        QTEST(share->getSharedItemDocumentId(), "documentId");
        QTEST(share->getCreated().isValid(), "createdValid");
        // The digits of the attribute are expected back as local time, 10:20:30, with no shift for
        // the trailing Z.
        if (share->getCreated().isValid())
            QCOMPARE(share->getCreated(), QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::LocalTime));
        // Never read from the element.
        QVERIFY(share->getSharingUserName().isEmpty());
        QVERIFY(!share->isPublic());
        QVERIFY(!share->isSynced());
    }
};

QTEST_GUILESS_MAIN(TestCloudWebShare)
#include "tst_cloudwebshare.moc"
