/*
 * Checks SafeXml against documents that are deep, explosive in their entities, malformed or
 * ordinary. setContent() is run for its result, error text, log output and time, and check() is
 * run alone, so a row tells whether the pre-scan or the parser turned the input away. Further
 * tests compare the collected text and the built tree with what QDomDocument gives. The log is
 * shared through testsupport: the message handler fills it for the whole run, and takeLog() hands
 * over what has gathered.
 */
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

// Entity e0 holds 64 characters and each of e1 to e11 names the one before it ten times, so the
// single &e11; would expand to 64 times 10 to the 11th, about 6.4 trillion characters.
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
    // Qt Test calls init() before each data row too, so messages left by one row are not counted
    // in the next.
    void init() { testsupport::takeLog(); }

    void documents_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("accepted");
        // Whether the pre-scan alone passes it: malformed text is left to the parser.
        QTest::addColumn<bool>("scanned");

        QTest::newRow("plain reply") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope>"
                                                   "<pmd:x a=\"1\">t&amp;u&#65;</pmd:x></soap:Envelope>")
                                     << true << true;
        QTest::newRow("depth at the bound") << nested(SafeXml::MaxDepth) << true << true;
        QTest::newRow("one level too deep") << nested(SafeXml::MaxDepth + 1) << false << false;
        QTest::newRow("deep login reply") << nested(25000) << false << false;
        QTest::newRow("deep but siblings")
            << QByteArray("<r>") + QByteArray("<a>x</a>").repeated(5000) + "</r>" << true << true;
        QTest::newRow("entity expansion") << entityBomb() << false << false;
        QTest::newRow("bare doctype") << QByteArray("<!DOCTYPE r><r/>") << false << false;
        QTest::newRow("external entity") << QByteArray(
            "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>")
                                         << false << false;
        QTest::newRow("parameter entities")
            << QByteArray("<!DOCTYPE r [<!ENTITY % p \"<!ENTITY q 'qq'>\"> %p;]><r>&q;</r>") << false << false;
        QTest::newRow("declaration inside the root") << QByteArray("<r><!DOCTYPE x></r>") << false << false;
        // If the tag inside the comment were counted, this would be one level over the bound and
        // refused.
        QTest::newRow("deep behind a comment") << "<!-- <a> -->" + nested(SafeXml::MaxDepth) << true << true;
        // XML forbids a bare < in an attribute value, so the parser refuses this, but the scan
        // must not take quoted text for tags.
        QTest::newRow("deep inside a quoted value")
            << "<r a=\"" + QByteArray("<a>").repeated(2000) + "\"/>" << false << true;
        // Stray end tags must not take the count below zero: 50 of them would otherwise give 50
        // extra levels and let this pass.
        QTest::newRow("end tags first") << QByteArray("</a>").repeated(50) + nested(SafeXml::MaxDepth + 1) << false
                                        << false;
        QTest::newRow("tags in CDATA") << "<r><![CDATA[" + QByteArray("<a>").repeated(2000) + "]]></r>" << true << true;
        QTest::newRow("truncated") << QByteArray("<r><a>text</a") << false << true;
        // What the parser always accepted stays accepted: the scan judges nesting and declarations only.
        QTest::newRow("invalid UTF-8 in text") << QByteArray("<r><n>a\xC3\x28z</n></r>") << true << true;
        QTest::newRow("Latin-1 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE9</r>") << true << true;
        QTest::newRow("empty") << QByteArray() << false << true;
        QTest::newRow("two roots") << QByteArray("<r/><r/>") << false << true;
    }
    void documents()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, accepted);
        QFETCH(bool, scanned);

        QElapsedTimer clock;
        clock.start();
        QDomDocument doc;
        QString error;
        QCOMPARE(SafeXml::setContent(doc, data, QStringLiteral("getDriveInfo"), &error), accepted);
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        // Calling check() alone separates the two stages: a row with scanned true and accepted
        // false was stopped by the parser.
        QCOMPARE(SafeXml::check(data), scanned);

        const QStringList log = testsupport::takeLog();
        if (accepted) {
            QVERIFY(error.isEmpty());
            QVERIFY(!doc.documentElement().isNull());
            QVERIFY2(log.isEmpty(), qPrintable(log.join('\n')));
        } else {
            QVERIFY(!error.isEmpty());
            // A refused scan builds nothing; what the parser built before its own error stays, as it always did.
            if (!scanned)
                QVERIFY(doc.documentElement().isNull());
            // One refusal gives one message, and it carries the name passed to setContent(), so
            // the log tells which document was refused.
            QCOMPARE(log.size(), 1);
            QVERIFY2(log.first().contains(QLatin1String("getDriveInfo")), qPrintable(log.first()));
        }
    }

    void text_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("skip");
        QTest::addColumn<QString>("text");
        QTest::newRow("leaf") << "<t>abc</t>" << QString() << "abc";
        QTest::newRow("empty") << "<t/>" << QString() << "";
        // The comment and the processing instruction add nothing, while CDATA gives its characters
        // as they are.
        QTest::newRow("nested markup, document order")
            << "<t>a<b>b<c>c</c>d</b><!-- no --><?p no?>e<![CDATA[<f>]]></t>" << QString() << "abcde<f>";
        // Naming "e" drops whole subtrees at any depth: both outer e elements go, with the t
        // nested in the first, and a, b and c remain.
        QTest::newRow("skipped records") << "<t>a<e>no<t>no</t></e>b<x>c<e>no</e></x></t>"
                                         << "e"
                                         << "abc";
        // This is 901 elements deep with the root, so the depth bound must be at least that for
        // the document to load at all.
        QTest::newRow("deep") << QString("<t>") + QString("<x>").repeated(900) + "z" + QString("</x>").repeated(900)
                + "</t>" << QString()
                              << "z";
    }
    void text()
    {
        QFETCH(QString, xml);
        QFETCH(QString, skip);
        QFETCH(QString, text);
        QDomDocument doc;
        QVERIFY(SafeXml::setContent(doc, xml, QStringLiteral("text")));
        QCOMPARE(SafeXml::text(doc.documentElement(), skip), text);
        if (skip.isEmpty())
            QCOMPARE(SafeXml::text(doc.documentElement()), doc.documentElement().text());
    }

    // The tree is built from the parser's events by our own builder: it must be the one the DOM's own parsing
    // gives, up to where a broken document stops, whatever stands around the elements.
    void sameTreeAsTheDom_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::newRow("reply")
            << "<?xml version=\"1.0\"?><s:e xmlns:s=\"u\"><a k=\"1\" l='2'>t&amp;u&#65;</a> <b/></s:e>";
        QTest::newRow("mixed content") << "<r>x<a>y</a> z <b>  </b>\n<c> w </c></r>";
        QTest::newRow("around the root") << "<?p d?><!-- c --><r><!-- in --><?q e?><![CDATA[<&>]]></r><!-- after -->";
        QTest::newRow("undeclared references") << "<r a=\"b&x;c\" d=\">&y;\"><c e='&z;'/>t&w;u&amp;&v;</r>";
        QTest::newRow("reference before the root") << "&x;<r/>";
        QTest::newRow("text after the root") << "<r/>tail";
        QTest::newRow("truncated deep") << QString("<r>") + QString("<a k=\"v\">t").repeated(50) + "<a";
        QTest::newRow("mismatched end") << "<r><a><b></a></b></r>";
        QTest::newRow("empty") << QString();
    }
    void sameTreeAsTheDom()
    {
        QFETCH(QString, xml);
        QDomDocument expected;
        QString message;
        int line = 0;
        int column = 0;
        const bool parsed = expected.setContent(xml, false, &message, &line, &column);
        QDomDocument doc;
        QString error;
        QCOMPARE(SafeXml::setContent(doc, xml, QStringLiteral("tree"), &error), parsed);
        if (!parsed)
            QCOMPARE(error, QStringLiteral("%1 at line %2, column %3").arg(message).arg(line).arg(column));
        // An indent of -1 adds no whitespace, so differences in text nodes are not hidden by
        // formatting.
        QCOMPARE(doc.toString(-1), expected.toString(-1));
        // Adjacent nodes can serialise to the same text, so the number of top-level nodes is
        // compared as well.
        QCOMPARE(doc.childNodes().size(), expected.childNodes().size());
    }

    void textKeepsPrefixesAndNamespaces()
    {
        QDomDocument doc;
        QVERIFY(SafeXml::setContent(doc, QStringLiteral("<fs:folder xmlns:fs=\"urn:f\" id=\"F1\"><fs:n/></fs:folder>"),
            QStringLiteral("snapshot.xml")));
        QCOMPARE(doc.documentElement().tagName(), QStringLiteral("fs:folder"));

        // The last argument switches namespace processing on; localName() and namespaceURI() are
        // filled in only then, while the parse above kept the prefix in the tag name.
        QVERIFY(SafeXml::setContent(
            doc, QByteArray("<fs:folder xmlns:fs=\"urn:f\"/>"), QStringLiteral("x"), nullptr, true));
        QCOMPARE(doc.documentElement().localName(), QStringLiteral("folder"));
        QCOMPARE(doc.documentElement().namespaceURI(), QStringLiteral("urn:f"));

        QVERIFY(!SafeXml::setContent(doc, QString::fromLatin1(nested(2000)), QStringLiteral("snapshot.xml")));
        // The log has not been taken since init(), so the single message also shows that the two
        // parses that succeeded logged nothing.
        QCOMPARE(testsupport::takeLog().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSafeXml)
#include "tst_safexml.moc"
