/*
 * Exercises the lookup tables behind Utility in both directions, along with the cached answers for
 * file categories. The tables are shared by the whole process, so whatever one test builds is
 * still there for the tests after it. Qt Test runs the slots in declaration order, which lets the
 * first test see the country table empty before later ones fill it through getCountryList. A slot
 * whose name ends in _data supplies rows, and the slot of the same name without that ending runs
 * once per row.
 */
#include "core/utility.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

// File categories by extension, the country table and the language table.
class TestUtilityTables : public QObject {
    Q_OBJECT

private slots:
    // Qt calls this slot ahead of the tests, so writable standard paths asked for later lead to
    // Qt's test locations and not to the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Runs first: the country lookups do not build the table themselves.
    void countryLookupsBeforeTheListIsBuilt()
    {
        // Sweden and se are a pair that countryLookups resolves later, so an empty answer here
        // means an unbuilt table, not a missing entry.
        QCOMPARE(Utility::getCountryLocale(QStringLiteral("Sweden")), QString());
        QCOMPARE(Utility::getCountryValue(QStringLiteral("se")), QString());
    }

    void fileCategory_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("category");
        // The enum is cast to int because a row value must have exactly the type its column
        // declares.
        QTest::newRow("picture, capitals") << "Photo.JPG" << int(Utility::Picture);
        QTest::newRow("music") << "song.mp3" << int(Utility::Music);
        QTest::newRow("video, capitals") << "clip.MOV" << int(Utility::Video);
        QTest::newRow("document") << "report.pdf" << int(Utility::Document);
        QTest::newRow("unknown") << "archive.zip" << int(Utility::Other);
        QTest::newRow("last extension only") << "backup.tar.gz" << int(Utility::Other);
        QTest::newRow("no dot") << "README" << int(Utility::Other);
        QTest::newRow("ends in a dot") << "name." << int(Utility::Other);
        // Some extensions sit in more than one set, so the order of the checks decides the result;
        // this row and the next two pin that order.
        QTest::newRow("mng: picture before music and video") << "anim.mng" << int(Utility::Picture);
        QTest::newRow("rm: music before video") << "stream.rm" << int(Utility::Music);
        QTest::newRow("egt: picture before document") << "file.egt" << int(Utility::Picture);
        QTest::newRow("entry with a dash") << "x.IFF-8SVX" << int(Utility::Music);
        QTest::newRow("last of the document set") << "a.watch" << int(Utility::Document);
        QTest::newRow("path with dotted folder") << "my.folder/file" << int(Utility::Other);
        // With no dot the whole name serves as the extension, so mp3 is Music while README above
        // matches no set and falls to Other.
        QTest::newRow("name that is an extension") << "mp3" << int(Utility::Music);
    }
    void fileCategory()
    {
        QFETCH(QString, name);
        QFETCH(int, category);
        QCOMPARE(int(Utility::getFileCategory(name)), category);
        // The cached answer is the same.
        QCOMPARE(int(Utility::getFileCategory(name)), category);
    }

    void extensionSets()
    {
        Utility::initializeCategories();
        QVERIFY(Utility::categoriesInitialized);
        QCOMPARE(Utility::pictureFileEndings.size(), 69);
        QCOMPARE(Utility::musicFileEndings.size(), 59);
        QCOMPARE(Utility::videoFileEndings.size(), 40);
        QCOMPARE(Utility::documentFileEndings.size(), 65);
        const QSet<QString> all = Utility::pictureFileEndings + Utility::musicFileEndings + Utility::videoFileEndings
            + Utility::documentFileEndings;
        // The sets hold 69 + 59 + 40 + 65 = 233 entries but 229 distinct ones. The surplus of 4
        // fits the overlaps in the rows above: mng in three sets counts two extra, rm and egt one
        // each. A new extension changes one size and, unless another set already has it, this
        // total too.
        QCOMPARE(all.size(), 229);
    }

    void fileCategoryFromManyThreads()
    {
        const QStringList names = { "a.jpg", "b.mp3", "c.mkv", "d.docx", "e.zzz", "f.PNG", "g.Flac", "h.q1", "i.q2" };
        // Same order as names. The numbers are the category values: 0 Document, 1 Picture, 2
        // Music, 3 Video, 4 Other.
        const QList<int> expected = { 1, 2, 3, 0, 4, 1, 2, 4, 4 };
        // The workers only count mismatches and the main thread compares after joining, since a
        // failing QCOMPARE returns from the function it stands in, which here would be just the
        // lambda.
        std::atomic<int> wrong { 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // t is captured by value because the loop changes it while threads run. The rest is
            // captured by reference, which holds because the joins below come before those locals
            // go out of scope.
            threads.emplace_back([&, t] {
                for (int i = 0; i < 2000; ++i) {
                    // The offset t makes the threads ask for different extensions at the same
                    // step: i = 3 and t = 1 give k = 4, so the name is x3e.zzz and 4 is expected.
                    const int k = (i + t) % names.size();
                    if (int(Utility::getFileCategory(QStringLiteral("x%1").arg(i) + names.at(k))) != expected.at(k))
                        ++wrong;
                    // Extensions no one asked for yet, so lookups and cache inserts interleave.
                    if (int(Utility::getFileCategory(QStringLiteral("new.e%1x%2").arg(t).arg(i))) != 4)
                        ++wrong;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
    }

    void countryList()
    {
        const QStringList list = Utility::getCountryList();
        QCOMPARE(list.size(), 242);
        QCOMPARE(list.first(), QStringLiteral("Afghanistan"));
        QCOMPARE(list.last(), QStringLiteral("Zimbabwe"));
        // A set drops duplicates, so an equal size proves that each name occurs once, which the
        // lookup from name to code depends on.
        QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), 242);
        // Ordered by code units: capitals first.
        QVERIFY(list.indexOf(QStringLiteral("USA Minor Outlying Islands")) < list.indexOf(QStringLiteral("Uganda")));
        QCOMPARE(Utility::countryMap.size(), 242);
        for (auto it = Utility::countryMap.constBegin(); it != Utility::countryMap.constEnd(); ++it)
            QVERIFY2(QRegularExpression(QStringLiteral("^[a-z]{2}$")).match(it.key()).hasMatch(), qPrintable(it.key()));
        QCOMPARE(Utility::countryMap.firstKey(), QStringLiteral("ad"));
        QCOMPARE(Utility::countryMap.lastKey(), QStringLiteral("zw"));
    }

    void countryLookups_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("given spelling") << "Azerbaidjan"
                                        << "az";
        // An empty code means that nothing may be found: names must match the table's own spelling
        // and case.
        QTest::newRow("other spelling") << "Azerbaijan"
                                        << "";
        QTest::newRow("small letter") << "sweden"
                                      << "";
        QTest::newRow("common name") << "Sweden"
                                     << "se";
        QTest::newRow("cameroon") << "Cameroon"
                                  << "cm";
        QTest::newRow("entity kept") << "Ivory Coast (Cote D&#39;Ivoire)"
                                     << "ci";
        QTest::newRow("ampersand entity kept") << "S. Georgia &amp; S. Sandwich Isls."
                                               << "gs";
        QTest::newRow("withdrawn code") << "East Timor"
                                        << "tp";
        QTest::newRow("uk beside gb") << "United Kingdom"
                                      << "uk";
        QTest::newRow("gb") << "Great Britain"
                            << "gb";
        QTest::newRow("last code") << "Zimbabwe"
                                   << "zw";
        QTest::newRow("first code") << "Andorra Principality of"
                                    << "ad";
    }
    void countryLookups()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        // Fills the table here too, so the rows also pass when this test is run alone.
        Utility::getCountryList();
        QCOMPARE(Utility::getCountryLocale(name), code);
        if (!code.isEmpty())
            QCOMPARE(Utility::getCountryValue(code), name);
    }

    void languages_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << "sv"
                               << "Svenska";
        QTest::newRow("traditional chinese") << "tw" << QString::fromUtf8("正體字");
        QTest::newRow("czech") << "cs" << QString::fromUtf8("Ceština");
        QTest::newRow("norwegian") << "no" << QString::fromUtf8("Norsk - Bokmål");
        QTest::newRow("korean") << "ko" << QString::fromUtf8("한국의");
        QTest::newRow("unknown") << "nb"
                                 << "";
    }
    void languages()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        Utility::initializeLanguages();
        QCOMPARE(Utility::getLanguageName(code), name);
        if (!name.isEmpty())
            QCOMPARE(Utility::getLanguageCode(name), code);
        // Svenska becomes svenskax, a name without an entry, and must give an empty code.
        QCOMPARE(Utility::getLanguageCode(name.toLower() + QStringLiteral("x")), QString());
    }

    void languageTablesAreInverse()
    {
        Utility::initializeLanguages();
        // The second call must leave the sizes at 15. The loop below then proves that no two codes
        // share a name, since the reverse table could return only one of them.
        Utility::initializeLanguages();
        QCOMPARE(Utility::languageMap.size(), 15);
        QCOMPARE(Utility::languageCodeMap.size(), 15);
        for (auto it = Utility::languageMap.constBegin(); it != Utility::languageMap.constEnd(); ++it)
            QCOMPARE(Utility::languageCodeMap.value(it.value()), it.key());
        QCOMPARE(Utility::getLanguageName(QStringLiteral("EN")), QString());
    }
};

// A QCoreApplication is enough for table lookups. The moc include below is needed because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestUtilityTables)
#include "tst_utilitytables.moc"
