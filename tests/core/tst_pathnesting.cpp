/*
 * Feeds pairs of paths through isInside(), isSame() and isNested() and pins how they treat whole
 * components, trailing slashes, "..", letter case and empty paths. Every row calls all three
 * functions, so the answers are also held consistent with each other.
 */
#include "core/pathnesting.h"

#include <QtTest>

class TestPathNesting : public QObject {
    Q_OBJECT
private slots:
    void nesting_data();
    void nesting();
};

void TestPathNesting::nesting_data()
{
    QTest::addColumn<QString>("inner");
    QTest::addColumn<QString>("outer");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<bool>("same");

    QTest::newRow("child") << "/home/a/Music"
                           << "/home/a" << true << false;
    QTest::newRow("three levels") << "/home/a/x/y/z"
                                  << "/home/a" << true << false;
    // A plain prefix test would say yes here; the match has to end at a slash.
    QTest::newRow("look-alike name") << "/home/a/Music2"
                                     << "/home/a/Music" << false << false;
    QTest::newRow("common prefix only") << "/home/ab"
                                        << "/home/a" << false << false;
    QTest::newRow("itself") << "/home/a"
                            << "/home/a" << false << true;
    QTest::newRow("trailing slash") << "/home/a/"
                                    << "/home/a" << false << true;
    QTest::newRow("outer with trailing slash") << "/home/a/b"
                                               << "/home/a/" << true << false;
    // Resolved, this is /home/b, outside /home/a although the text starts with it; the next row
    // resolves to /home/a/y and stays inside.
    QTest::newRow("dot-dot leaves") << "/home/a/../b"
                                    << "/home/a" << false << false;
    QTest::newRow("dot-dot stays") << "/home/a/x/../y"
                                   << "/home/a" << true << false;
    // The root already ends in a slash, so adding another before comparing would look for "//" and
    // miss "/x".
    QTest::newRow("below the root") << "/x"
                                    << "/" << true << false;
    QTest::newRow("case differs") << "/home/A/b"
                                  << "/home/a" << false << false;
    QTest::newRow("empty inner") << ""
                                 << "/home/a" << false << false;
    QTest::newRow("empty outer") << "/home/a"
                                 << "" << false << false;
    // Being an ancestor is not insideness in this direction, but isNested() must still say yes.
    QTest::newRow("around") << "/home"
                            << "/home/a" << false << false;
}

void TestPathNesting::nesting()
{
    QFETCH(QString, inner);
    QFETCH(QString, outer);
    QFETCH(bool, inside);
    QFETCH(bool, same);
    QCOMPARE(PathNesting::isInside(inner, outer), inside);
    QCOMPARE(PathNesting::isSame(inner, outer), same);
    // Either way round: nesting is symmetric, insideness is not.
    QCOMPARE(PathNesting::isNested(outer, inner), inside || PathNesting::isInside(outer, inner));
}

QTEST_APPLESS_MAIN(TestPathNesting)
#include "tst_pathnesting.moc"
