#include "core/safexml.h"

#include "tests/common/testsupport.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QtTest>

namespace {
QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("x") + QByteArray("</a>").repeated(depth);
}

QByteArray entityBomb()
{
    QByteArray doc = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e0 \"" + QByteArray(64, 'x') + "\">";
    for (int i = 1; i < 12; ++i)
        doc += QStringLiteral("<!ENTITY e%1 \"%2\">")
                   .arg(i)
                   .arg(QStringLiteral("&e%1;").arg(i - 1).repeated(10))
                   .toUtf8();
    return doc + "]><r>&e11;</r>";
}
}

class TestSafeXml : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInstallMessageHandler(testsupport::collectMessages); }
    void init() { testsupport::takeLog(); }

    void documents_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("plain reply") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope>"
                                                   "<pmd:x a=\"1\">t&amp;u&#65;</pmd:x></soap:Envelope>")
                                     << true;
        QTest::newRow("depth at the bound") << nested(SafeXml::MaxDepth) << true;
        QTest::newRow("one level too deep") << nested(SafeXml::MaxDepth + 1) << false;
        QTest::newRow("deep login reply") << nested(25000) << false;
        QTest::newRow("deep but siblings")
            << QByteArray("<r>") + QByteArray("<a>x</a>").repeated(5000) + "</r>" << true;
        QTest::newRow("entity expansion") << entityBomb() << false;
        QTest::newRow("bare doctype") << QByteArray("<!DOCTYPE r><r/>") << false;
        QTest::newRow("external entity") << QByteArray(
            "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>")
                                         << false;
        QTest::newRow("parameter entities")
            << QByteArray("<!DOCTYPE r [<!ENTITY % p \"<!ENTITY q 'qq'>\"> %p;]><r>&q;</r>") << false;
        QTest::newRow("undeclared entity") << QByteArray("<r>&nope;</r>") << false;
        QTest::newRow("truncated") << QByteArray("<r><a>text</a") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("two roots") << QByteArray("<r/><r/>") << false;
    }
    void documents()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, accepted);

        QElapsedTimer clock;
        clock.start();
        QDomDocument doc;
        QString error;
        QCOMPARE(SafeXml::setContent(doc, data, QStringLiteral("getDriveInfo"), &error), accepted);
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(SafeXml::check(data), accepted);

        const QStringList log = testsupport::takeLog();
        if (accepted) {
            QVERIFY(error.isEmpty());
            QVERIFY(!doc.documentElement().isNull());
            QVERIFY2(log.isEmpty(), qPrintable(log.join('\n')));
        } else {
            QVERIFY(!error.isEmpty());
            QVERIFY(doc.documentElement().isNull());
            QCOMPARE(log.size(), 1);
            QVERIFY2(log.first().contains(QLatin1String("getDriveInfo")), qPrintable(log.first()));
        }
    }

    void textKeepsPrefixesAndNamespaces()
    {
        QDomDocument doc;
        QVERIFY(SafeXml::setContent(doc, QStringLiteral("<fs:folder xmlns:fs=\"urn:f\" id=\"F1\"><fs:n/></fs:folder>"),
            QStringLiteral("snapshot.xml")));
        QCOMPARE(doc.documentElement().tagName(), QStringLiteral("fs:folder"));

        QVERIFY(SafeXml::setContent(
            doc, QByteArray("<fs:folder xmlns:fs=\"urn:f\"/>"), QStringLiteral("x"), nullptr, true));
        QCOMPARE(doc.documentElement().localName(), QStringLiteral("folder"));
        QCOMPARE(doc.documentElement().namespaceURI(), QStringLiteral("urn:f"));

        QVERIFY(!SafeXml::setContent(doc, QString::fromLatin1(nested(2000)), QStringLiteral("snapshot.xml")));
        QCOMPARE(testsupport::takeLog().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSafeXml)
#include "tst_safexml.moc"
