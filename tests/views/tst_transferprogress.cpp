/*
 * Checks a progress bar widget in two table-driven tests. paintArithmetic() compares the numbers
 * and texts the bar works out, without painting it; storageFillColour() renders it and samples
 * pixels of the fill and the unfilled track. Both set the storage flag, item count and values
 * first and then resize the bar, so that fill widths can be predicted.
 */
#include "ui/views/transferprogress.h"

#include "tests/common/widgetshots.h"

#include <QtTest>

class TestTransferProgress : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the functions by name: the one ending in _data fills the table, and the other
    // runs once for each row.
    void paintArithmetic_data();
    void paintArithmetic();
    void storageFillColour_data();
    void storageFillColour();
};

// The columns up to innerWidth are input, those from storedCompleted on are expected results.
void TestTransferProgress::paintArithmetic_data()
{
    QTest::addColumn<bool>("big");
    QTest::addColumn<bool>("storage");
    QTest::addColumn<int>("items");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("completed");
    QTest::addColumn<qint64>("currentCompleted");
    QTest::addColumn<int>("innerWidth");
    QTest::addColumn<qint64>("storedCompleted");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("fill");
    QTest::addColumn<bool>("highFill");
    QTest::addColumn<bool>("drawsCurrent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("heightHint");

    // The small set's caps are 1 px each, the big set's 1 and 3 px.
    QTest::newRow("total 0") << false << false << 0 << qint64(0) << qint64(0) << qint64(0) << 100 << qint64(0) << 0 << 0
                             << false << false << QString() << 20;
    // Without the clamp, 150 of 100 would give a fill of 150 pixels in a bar 100 wide.
    QTest::newRow("completed above total is clamped")
        << false << false << 0 << qint64(100) << qint64(150) << qint64(0) << 100 << qint64(100) << 100 << 100 << false
        << false << QString() << 20;
    // The fill comes from the values and not from the whole percentage: 200 * 5 / 1000 is 1 pixel,
    // while the percentage is cut to 0 and so suppresses the text.
    QTest::newRow("0.5 % fills a pixel but shows no text")
        << false << false << 0 << qint64(1000) << qint64(5) << qint64(0) << 200 << qint64(5) << 0 << 1 << false << false
        << QString() << 20;
    QTest::newRow("storage 80 % normal fill")
        << false << true << 0 << qint64(100) << qint64(80) << qint64(0) << 100 << qint64(80) << 80 << 80 << false
        << false << QStringLiteral("Using 80 B of 100 B (80.0%)") << 20;
    // Together with the row before, this fixes the limit: 80 % is still normal, and the high fill
    // begins above it.
    QTest::newRow("storage 81 % high fill")
        << false << true << 0 << qint64(100) << qint64(81) << qint64(0) << 100 << qint64(81) << 81 << 81 << true
        << false << QStringLiteral("Using 81 B of 100 B (81.0%)") << 20;
    // Sizes are divided by 1024, so 3072 of 10240 bytes read 3 kB of 10 kB; 30 % of 300 pixels is
    // 90.
    QTest::newRow("storage text in readable sizes")
        << true << true << 0 << qint64(10240) << qint64(3072) << qint64(0) << 300 << qint64(3072) << 30 << 90 << false
        << false << QStringLiteral("Using 3 kB of 10 kB (30.0%)") << 25;
    QTest::newRow("current bar of 3 px is not drawn")
        << false << false << 0 << qint64(100) << qint64(50) << qint64(3) << 100 << qint64(50) << 50 << 50 << false
        << false << QStringLiteral("Completed: 50 B of 100 B") << 20;
    // The current item's bar needs more than 3 pixels. At an inner width of 100 and a current
    // total of 100, one unit is one pixel. This row also shows that a single item adds no prefix.
    QTest::newRow("current bar of 4 px is drawn")
        << true << false << 1 << qint64(100) << qint64(50) << qint64(4) << 100 << qint64(50) << 50 << 50 << false
        << true << QStringLiteral("Completed: 50 B of 100 B") << 25;
    QTest::newRow("two items prefix the text")
        << false << false << 2 << qint64(100) << qint64(50) << qint64(0) << 100 << qint64(50) << 50 << 50 << false
        << false << QStringLiteral("Active items: 2 | Completed: 50 B of 100 B") << 20;
    QTest::newRow("no text at 100 %") << false << false << 2 << qint64(100) << qint64(100) << qint64(0) << 100
                                      << qint64(100) << 100 << 100 << false << false << QString() << 20;
    QTest::newRow("no text at 0 %") << false << false << 2 << qint64(100) << qint64(0) << qint64(0) << 100 << qint64(0)
                                    << 0 << 0 << false << false << QString() << 20;
}

void TestTransferProgress::paintArithmetic()
{
    QFETCH(bool, big);
    QFETCH(bool, storage);
    QFETCH(int, items);
    QFETCH(qint64, total);
    QFETCH(qint64, completed);
    QFETCH(qint64, currentCompleted);
    QFETCH(int, innerWidth);

    TransferProgress bar(true, big);
    bar.setIsStorageProgress(storage);
    bar.setTotalFiles(items);
    bar.setValues(total, completed);
    bar.setCurrentValues(100, currentCompleted);
    // Adds the two caps to the wanted inner width: 100 becomes 102 for the small set and 104 for
    // the big one.
    bar.resize(innerWidth + (big ? 4 : 2), bar.sizeHint().height());

    QCOMPARE(bar.innerWidth(), innerWidth);
    QTEST(bar.getCompleted(), "storedCompleted");
    QTEST(TransferProgress::percentOf(bar.getCompleted(), bar.getTotal()), "percent");
    QTEST(bar.fillWidth(), "fill");
    QTEST(bar.usesHighFill(), "highFill");
    QTEST(bar.drawsCurrent(), "drawsCurrent");
    QTEST(bar.displayText(), "text");
    QTEST(bar.sizeHint().height(), "heightHint");
    QCOMPARE(bar.minimumSizeHint(), bar.sizeHint());
}

// Red is expected only where a small bar shows storage above the limit; a transfer at 85 % and the
// big storage bar keep the normal colour.
void TestTransferProgress::storageFillColour_data()
{
    QTest::addColumn<bool>("big");
    QTest::addColumn<bool>("storage");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("red");

    QTest::newRow("small transfer 30 %") << false << false << 30 << false;
    QTest::newRow("small transfer 85 %") << false << false << 85 << false;
    QTest::newRow("small storage 30 %") << false << true << 30 << false;
    QTest::newRow("small storage 85 %") << false << true << 85 << true;
    QTest::newRow("big transfer 30 %") << true << false << 30 << false;
    QTest::newRow("big storage 85 % stays blue") << true << true << 85 << false;
}

void TestTransferProgress::storageFillColour()
{
    QFETCH(bool, big);
    QFETCH(bool, storage);
    QFETCH(int, percent);
    QFETCH(bool, red);

    TransferProgress bar(!storage, big);
    bar.setIsStorageProgress(storage);
    bar.setTotalFiles(3);
    bar.setValues(10240, 10240 * percent / 100);
    // A fifth of the width, about 47 pixels, ends well left of the sampled point, which is near 67
    // for the 30 % rows.
    bar.setCurrentValues(100, 20);
    bar.resize(240, bar.sizeHint().height());
    const QImage image = widgetshots::render(&bar);

    // Sampled at the bottom of the fill, below any text and beyond the current item's bar.
    const QColor fill = image.pixelColor(bar.fillWidth() - 3, bar.sizeHint().height() - 7);
    // Compares channels and not exact colours, so the shades in the pictures may change as long as
    // red stays red.
    QCOMPARE(fill.red() > fill.blue(), red);
    // Six pixels from the right edge, at x 234, lies beyond even the 85 % fill, which ends near
    // 202.
    const QColor track = image.pixelColor(bar.width() - 6, bar.sizeHint().height() - 7);
    QVERIFY2(qAbs(track.red() - track.blue()) < 20, "the unfilled track is grey");
    // Size, kind and percentage make the name unique, so no row overwrites another's picture.
    QVERIFY(widgetshots::save(&bar,
        QStringLiteral("progress_%1_%2_%3").arg(big ? "big" : "small", storage ? "storage" : "transfer").arg(percent)));
}

QTEST_MAIN(TestTransferProgress)
#include "tst_transferprogress.moc"
