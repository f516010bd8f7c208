/*
 * Checks the bars, pictures and names of a storage panel's chart, and how a ratio bar divides its
 * width. Sizes enter through FiletypeRatio::setCategorySize(), and the outcome is read from the
 * panel's chart as rectangles and entries, or from the pixels of a rendered image. Entries stay in
 * the order in which their names were first set, so expectations are matched by index. RatioBar is
 * tested alone, through its part spans and total.
 */
#include "core/utility.h"
#include "ui/views/barchart.h"
#include "ui/views/barchartentry.h"
#include "ui/views/filetyperatio.h"
#include "ui/views/ratiobar.h"
#include "ui/views/ratiobarcategory.h"

#include "tests/common/widgetshots.h"

#include <QTranslator>
#include <QtTest>

using Rects = QVector<QRect>;
using Sizes = QList<qint64>;

namespace {

// German names for the categories, as a loaded translation would give them.
class CategoryTranslator : public QTranslator {
public:
    // A null string means "no translation", and Qt then falls back to the source text. That
    // happens for a foreign context and for a name missing from the table, such as "Archive".
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "QObject") != 0)
            return QString();
        static const QHash<QString, QString> names { { "Documents", "Dokumente" }, { "Pictures", "Bilder" },
            { "Music", "Musik" }, { "Video", "Filme" }, { "Other", "Andere" } };
        return names.value(QString::fromLatin1(source));
    }
    // No file is loaded, so the base class would report itself empty, and installTranslator() does
    // not treat an empty translator as installed successfully.
    bool isEmpty() const override { return false; }
};

bool sameImage(const QPixmap& pixmap, const QString& path)
{
    // The null check matters because two null images compare equal, so a picture missing on both
    // sides would pass.
    return !pixmap.isNull() && pixmap.toImage() == Utility::getPixmap(path).toImage();
}

// The main window's panel and the names in the order it first sets them.
const QStringList windowOrder { "Other", "Music", "Video", "Documents", "Pictures" };

}

class TestStorageCharts : public QObject {
    Q_OBJECT
private slots:
    void barGeometry_data();
    void barGeometry();
    void coloursIconsAndNames();
    void languageChange();
    void ratioBarParts();
};

void TestStorageCharts::barGeometry_data()
{
    QTest::addColumn<Sizes>("sizes");
    QTest::addColumn<Rects>("rects");

    // Chart 280 x 148, bars 24 px wide: base line at y 108, bars at most 96 px high.
    QTest::newRow("one entry in the middle") << Sizes { 100 } << Rects { QRect(128, 12, 24, 96) };
    // Centres lie at 280/3 = 93 and 560/3 = 186, less half a bar: x is 81 and 174. Half the
    // maximum gives 96/2 = 48 px, so y is 108 - 48 = 60.
    QTest::newRow("two entries at the thirds")
        << Sizes { 100, 50 } << Rects { QRect(81, 12, 24, 96), QRect(174, 60, 24, 48) };
    // The first bar starts at 12 and the last at 280 - 12 - 24 = 244, with the middle one halfway.
    // Heights follow the largest size: 30/90 of 96 is 32.
    QTest::newRow("three entries spread to the margins")
        << Sizes { 30, 60, 90 } << Rects { QRect(12, 76, 24, 32), QRect(128, 44, 24, 64), QRect(244, 12, 24, 96) };
    // Five bars share the same span in steps of 232/4 = 58 px. The zero keeps its place at x 128
    // with no height.
    QTest::newRow("five entries, a zero and two equal maxima")
        << Sizes { 10, 20, 0, 40, 40 }
        << Rects { QRect(12, 84, 24, 24), QRect(70, 60, 24, 48), QRect(128, 108, 24, 0), QRect(186, 12, 24, 96),
               QRect(244, 12, 24, 96) };
    // The largest size is 0 here, so the height must not come from a division by it.
    QTest::newRow("all sizes 0") << Sizes { 0, 0, 0 }
                                 << Rects { QRect(12, 108, 24, 0), QRect(128, 108, 24, 0), QRect(244, 108, 24, 0) };
}

void TestStorageCharts::barGeometry()
{
    QFETCH(Sizes, sizes);
    FiletypeRatio panel(300, 195);
    // Names are taken by index, so a row can have at most five sizes.
    for (int i = 0; i < sizes.size(); ++i)
        panel.setCategorySize(windowOrder.at(i), sizes.at(i));
    // The rectangles in the rows hold for this chart size only.
    QCOMPARE(panel.chart()->minimumSize(), QSize(280, 148));
    QTEST(panel.chart()->barRects(), "rects");

    if (sizes.size() == 5) {
        const QImage image = widgetshots::render(&panel);
        // Bar rectangles are relative to the chart but the image shows the panel, so the chart's
        // position is added.
        const QPoint chartAt = panel.chart()->pos();
        // The tallest bars reach up to the top of the available height; the empty one leaves the base line bare.
        const QColor tall = image.pixelColor(chartAt + QPoint(186 + 12, 14));
        QVERIFY2(tall.green() > tall.red() && tall.alpha() == 255, "the fourth bar is green");
        // This point is 8 px above the base line, where a bar would stand. It must be transparent
        // or match x 110, which lies in the gap between the second and third bars.
        const QColor empty = image.pixelColor(chartAt + QPoint(128 + 12, 100));
        QVERIFY2(empty.alpha() == 0 || empty == image.pixelColor(chartAt + QPoint(110, 100)), "no bar drawn at 0");
        QVERIFY(widgetshots::save(&panel, QStringLiteral("chart_five_categories")));
    }
}

void TestStorageCharts::coloursIconsAndNames()
{
    FiletypeRatio panel(300, 195);
    for (const QString& name : windowOrder)
        panel.setCategorySize(name, 1000);
    // A name outside the known five is added as a sixth entry and gets the same blue bar and
    // folder icon as "Other".
    panel.setCategorySize(QStringLiteral("Archive"), 500);
    // Setting a known name again updates its entry in place: seven calls leave six entries.
    panel.setCategorySize(QStringLiteral("Music"), 0);

    const QList<BarChartEntry*> entries = panel.chart()->entries();
    QCOMPARE(entries.size(), 6);
    const QStringList colours { "blue", "lightblue", "red", "green", "purple", "blue" };
    const QStringList icons { "folder2", "music", "movie", "document", "photos", "folder2" };
    const QStringList names = windowOrder + QStringList { "Archive" };
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries.at(i)->getName(), names.at(i));
        QCOMPARE(entries.at(i)->getDisplayName(), names.at(i));
        QVERIFY2(sameImage(entries.at(i)->getBarPixmap(), ":/resources/bar_" + colours.at(i) + ".png"),
            qPrintable(names.at(i)));
        QVERIFY(sameImage(entries.at(i)->getTopBarPixmap(), ":/resources/bar_" + colours.at(i) + "_top.png"));
        QVERIFY(sameImage(entries.at(i)->getIcon(), ":/resources/" + icons.at(i) + ".png"));
    }
    QCOMPARE(entries.at(1)->getSize(), qint64(0));
    QCOMPARE(panel.chart()->barRects().at(1).height(), 0);
    // The maximum stays at 1000 because other entries still have that size.
    QCOMPARE(panel.chart()->getMaxSize(), qint64(1000));
}

void TestStorageCharts::languageChange()
{
    FiletypeRatio panel(300, 195);
    for (const QString& name : windowOrder)
        panel.setCategorySize(name, 10);
    panel.setCategorySize(QStringLiteral("Archive"), 10);

    CategoryTranslator german;
    QCoreApplication::installTranslator(&german);
    // The display names are looked up again here; "Archive" has no translation and keeps its own
    // name.
    panel.retranslateUI();
    QStringList shown;
    for (const BarChartEntry* entry : panel.chart()->entries())
        shown << entry->getDisplayName();
    QCOMPARE(shown, QStringList({ "Andere", "Musik", "Filme", "Dokumente", "Bilder", "Archive" }));

    QCoreApplication::removeTranslator(&german);
    panel.retranslateUI();
    // Returning to "Music" requires the source name to be kept beside the translated one.
    QCOMPARE(panel.chart()->entries().at(1)->getDisplayName(), QStringLiteral("Music"));
}

void TestStorageCharts::ratioBarParts()
{
    // Of the 103 px, the parts get 100: the last span below ends at 66 + 34.
    RatioBar bar(103);
    bar.resize(103, bar.sizeHint().height());
    const QString blue = QStringLiteral(":/resources/progress_small_blue.png");
    const QString red = QStringLiteral(":/resources/progress_small_red.png");
    bar.addCategory(QStringLiteral("a"), blue, red, 1);
    // A category of size 0 gets a span of width 0 at 33, so the next one starts at the same place.
    bar.addCategory(QStringLiteral("empty"), red, red, 0);
    bar.addCategory(QStringLiteral("b"), red, blue, 1);
    bar.addCategory(QStringLiteral("c"), blue, red, 1);
    QCOMPARE(bar.getTotalSize(), qint64(3));
    // 100 px among three equal parts: the rounding loss goes to the last one.
    QCOMPARE(bar.partSpans(), (QVector<QPair<int, int>> { { 0, 33 }, { 33, 0 }, { 33, 33 }, { 66, 34 } }));

    // Sizes are now 1, 2 and 1 of 4, which divides 100 px exactly into 25, 50 and 25.
    bar.setCategorySize(QStringLiteral("b"), 2);
    bar.removeCategory(QStringLiteral("empty"));
    QCOMPARE(bar.getTotalSize(), qint64(4));
    QCOMPARE(bar.partSpans(), (QVector<QPair<int, int>> { { 0, 25 }, { 25, 50 }, { 75, 25 } }));
    bar.clearData();
    QCOMPARE(bar.getTotalSize(), qint64(0));
}

QTEST_MAIN(TestStorageCharts)
#include "tst_storagecharts.moc"
