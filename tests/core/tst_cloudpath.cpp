/*
 * Checks how CloudPath cuts a text into drive, path and tokens, how its type follows the folder it
 * is given, and which name it treats as a special document. The constructor makes the cut at
 * "://"; the tokens stay empty until splitPath() has run, so that call has to come before
 * getTokens().
 */
#include "core/cloudpath.h"

#include <QtTest>

class TestCloudPath : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("drive and path") << "quilm://Documents/Photos"
                                        << "quilm"
                                        << "Documents/Photos" << QStringList { "Documents", "Photos" };
        // Splitting an empty path still gives one token, the empty string, so splitPath() returns
        // 1 here and not 0.
        QTest::newRow("drive root") << "quilm://"
                                    << "quilm"
                                    << "" << QStringList { "" };
        QTest::newRow("no separator") << "quilm"
                                      << "quilm"
                                      << "" << QStringList { "" };
        QTest::newRow("no drive") << "://Documents"
                                  << ""
                                  << "Documents" << QStringList { "Documents" };
        // Of the three parts a, b and c the first two are used; c does not end up in the path.
        QTest::newRow("second separator dropped") << "a://b://c"
                                                  << "a"
                                                  << "b" << QStringList { "b" };
        QTest::newRow("double slash inside") << "quilm://Documents//A"
                                             << "quilm"
                                             << "Documents//A" << QStringList { "Documents", "", "A" };
        QTest::newRow("leading and trailing slash") << "quilm:///A/"
                                                    << "quilm"
                                                    << "/A/" << QStringList { "", "A", "" };
        // A colon with a single slash is no separator, so the whole text becomes the drive, with
        // its case kept.
        QTest::newRow("separator is case-exact") << "QUILM:/x"
                                                 << "QUILM:/x"
                                                 << "" << QStringList { "" };
    }
    void split()
    {
        QFETCH(QString, text);
        QFETCH(QString, drive);
        QFETCH(QString, path);
        QFETCH(QStringList, tokens);
        CloudPath cloudPath(text);
        QCOMPARE(cloudPath.getDriveName(), drive);
        QCOMPARE(cloudPath.getPath(), path);
        QVERIFY(cloudPath.getTokens().isEmpty());
        QCOMPARE(cloudPath.getType(), 0);
        QCOMPARE(cloudPath.getFolder(), nullptr);
        QCOMPARE(cloudPath.splitPath(), tokens.size());
        QCOMPARE(cloudPath.getTokens(), tokens);
        QVERIFY(cloudPath.getParams().isEmpty() && cloudPath.getFolderId().isEmpty() && cloudPath.getHome().isEmpty());
    }

    void resolutionOutcome()
    {
        CloudPath cloudPath(QStringLiteral("quilm://A"));
        cloudPath.setType(2);
        QCOMPARE(cloudPath.getType(), 2);
        // A null folder is recorded as type 1, which differs from the 0 of a path whose folder was
        // never set.
        cloudPath.setFolder(nullptr);
        QCOMPARE(cloudPath.getType(), 1);
        QCOMPARE(cloudPath.getFolder(), nullptr);
    }

    void specialDoc_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("special");
        // The whole name has to match in exact case: .ACL and a.acl both fail, so this is no test
        // of the suffix.
        QTest::newRow(".acl") << ".acl" << true;
        QTest::newRow(".ACL") << ".ACL" << false;
        QTest::newRow("a.acl") << "a.acl" << false;
        QTest::newRow("empty") << "" << false;
    }
    void specialDoc()
    {
        QFETCH(QString, name);
        QFETCH(bool, special);
        QCOMPARE(CloudPath::isSpecialDoc(name), special);
    }
};

QTEST_GUILESS_MAIN(TestCloudPath)
#include "tst_cloudpath.moc"
