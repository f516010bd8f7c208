/*
 * Checks the two parts that show recipients as tags: the tag widget with its remove button, and
 * the layout that places items in rows and wraps them. The layout is tested mostly with plain
 * spacer items of known size, so that positions can be worked out by hand; only the style test
 * uses real tags, whose size depends on font and style. Insertion order matters throughout,
 * because addItem() puts a new item before the last one and fill() has to work around that.
 */
#include "ui/share/flowlayout.h"
#include "ui/share/tagnamebutton.h"
#include "ui/share/tagnamewidget.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QStyle>
#include <QtTest>

#include <memory>

// QFETCH and addColumn carry these list types through QVariant, which needs them declared as
// metatypes.
Q_DECLARE_METATYPE(QList<QSize>)
Q_DECLARE_METATYPE(QList<QPoint>)

namespace {

// A fixed-size item without a widget. The layout it is added to takes it over and deletes it.
QSpacerItem* box(QSize size) { return new QSpacerItem(size.width(), size.height()); }

// Fills the layout so that its items stand in `sizes` order: the last one first, since a new item goes before
// the last.
void fill(FlowLayout& layout, const QList<QSize>& sizes)
{
    // last() must not be called on an empty list.
    if (sizes.isEmpty())
        return;
    // For sizes A, B, C this adds C, then A in front of it, then B before C, which gives A, B, C.
    layout.addItem(box(sizes.last()));
    for (int i = 0; i + 1 < sizes.size(); ++i)
        layout.addItem(box(sizes.at(i)));
}

}

class TestRecipientTags : public QObject {
    Q_OBJECT

private slots:
    void tagRemovesByIdAndShowsItsTextLiterally()
    {
        QWidget parent;
        auto* tag = new TagNameWidget(QStringLiteral("<img src=x>"), QStringLiteral("u-42"), &parent);
        tag->createTag();
        QCOMPARE(tag->objectName(), QStringLiteral("tagNameWidget"));
        auto* label = tag->findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("<img src=x>"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        auto* button = tag->findChild<TagNameButton*>();
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("x"));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QSignalSpy removed(tag, &TagNameWidget::removeItem);
        button->click();
        QCOMPARE(removed.count(), 1);
        // The signal carries the id given to the constructor, not the text shown, so two
        // recipients with the same name stay apart.
        QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("u-42"));
        QCOMPARE(tag->parent(), &parent); // the owner removes it, not the tag
    }

    void newItemGoesBeforeTheLast()
    {
        FlowLayout layout(0, 3, 3);
        QSpacerItem* a = box(QSize(1, 1));
        QSpacerItem* b = box(QSize(2, 2));
        QSpacerItem* c = box(QSize(3, 3));
        layout.addItem(b);
        QCOMPARE(layout.itemAt(0), b);
        layout.addItem(a); // on one item: to the front
        QCOMPARE(layout.itemAt(0), a);
        QCOMPARE(layout.itemAt(1), b);
        layout.addItem(c);
        QCOMPARE(layout.count(), 3);
        QCOMPARE(layout.itemAt(0), a);
        QCOMPARE(layout.itemAt(1), c);
        QCOMPARE(layout.itemAt(2), b);

        // One below the first index and one past the last: both calls give null, and the count
        // stays at 3.
        for (int bad : { -1, 3 }) {
            QCOMPARE(layout.itemAt(bad), nullptr);
            QCOMPARE(layout.takeAt(bad), nullptr);
        }
        QCOMPARE(layout.count(), 3);
        // takeAt() hands the item over to the caller, so the test has to delete it.
        std::unique_ptr<QLayoutItem> taken(layout.takeAt(1));
        QCOMPARE(taken.get(), c);
        QCOMPARE(layout.count(), 2);
        QCOMPARE(layout.expandingDirections(), Qt::Orientations());
        QVERIFY(layout.hasHeightForWidth());
    }

    void places_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<int>("height");

        // Margin 5, gaps 3; the usable row of width 100 runs from x 5 to 94.
        const QList<QSize> two { QSize(20, 10), QSize(30, 8) };
        // The second item starts at 5 + 20 + 3 = 28, and the taller item sets the row height of
        // 10.
        QTest::newRow("one row") << two << 100 << QList<QPoint> { { 5, 5 }, { 28, 5 } } << 5 + 10 + 5;
        // The second item ends at x 57: it stays on the row while the edge (width - 1 - margin) is 58.
        QTest::newRow("fits") << two << 64 << QList<QPoint> { { 5, 5 }, { 28, 5 } } << 20;
        // At width 63 the edge is 57 and the second item no longer fits. It starts the next row at
        // y 5 + 10 + 3 = 18.
        QTest::newRow("one pixel less wraps")
            << two << 63 << QList<QPoint> { { 5, 5 }, { 5, 18 } } << 5 + 10 + 3 + 8 + 5;
        // The third item would start at 61 and end at 100, past 94, so it wraps.
        QTest::newRow("third item wraps") << QList<QSize> { QSize(20, 10), QSize(30, 8), QSize(40, 12) } << 100
                                          << QList<QPoint> { { 5, 5 }, { 28, 5 }, { 5, 18 } } << 5 + 10 + 3 + 12 + 5;
        // An item too wide for a row is placed at the left edge anyway, without an empty row above
        // it: 5 + 10 + 3 + 10 + 5 = 33.
        QTest::newRow("wider than the row stays alone")
            << QList<QSize> { QSize(200, 10), QSize(20, 10) } << 100 << QList<QPoint> { { 5, 5 }, { 5, 18 } } << 33;
        QTest::newRow("empty") << QList<QSize>() << 100 << QList<QPoint>() << 10;
    }

    void places()
    {
        QFETCH(QList<QSize>, sizes);
        QFETCH(int, width);
        QFETCH(QList<QPoint>, positions);
        FlowLayout layout(5, 3, 3);
        fill(layout, sizes);
        QTEST(layout.heightForWidth(width), "height");
        for (int i = 0; i < layout.count(); ++i)
            QCOMPARE(layout.itemAt(i)->geometry(), QRect()); // measuring moves nothing
        // The height of 300 is more than needed; the items keep their own size and are not
        // stretched to fill it.
        layout.setGeometry(QRect(0, 0, width, 300));
        for (int i = 0; i < positions.size(); ++i)
            QCOMPARE(layout.itemAt(i)->geometry(), QRect(positions.at(i), sizes.at(i)));
    }

    void minimumSizeAddsTheMarginOnce()
    {
        FlowLayout layout(5, 3, 3);
        // With no items the result is an invalid QSize of -1 by -1 plus the margin of 5, hence 4
        // by 4.
        QCOMPARE(layout.minimumSize(), QSize(4, 4));
        fill(layout, { QSize(20, 10), QSize(30, 8) });
        // Largest width 30 and largest height 10, each plus 5.
        QCOMPARE(layout.minimumSize(), QSize(35, 15));
        QCOMPARE(layout.sizeHint(), QSize(35, 15));
    }

    void styleMarginsAndFixedGaps()
    {
        QWidget area;
        // A margin of -1 leaves the margins to the style, so the expected positions below are read
        // from the style too.
        auto* layout = new FlowLayout(-1, 3, 3);
        area.setLayout(layout);
        QCOMPARE(layout->horizontalSpacing(), 3);
        QCOMPARE(layout->verticalSpacing(), 3);
        const int left = area.style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &area);
        const int top = area.style()->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, &area);
        QList<QWidget*> tags;
        for (int i = 0; i < 3; ++i) {
            auto* tag = new TagNameWidget(QStringLiteral("name%1").arg(i), QString::number(i), &area);
            tag->createTag();
            layout->addWidget(tag);
            tags << tag;
        }
        // The first tag stands for all three, as their texts differ only in one digit.
        const int w = tags.at(0)->sizeHint().width();
        const int h = tags.at(0)->sizeHint().height();
        // Two tags fit on a row, the third wraps.
        layout->setGeometry(QRect(0, 0, left + 2 * w + 3 + left + w / 2, 200));
        QCOMPARE(layout->itemAt(0)->geometry().topLeft(), QPoint(left, top));
        QCOMPARE(layout->itemAt(1)->geometry().left(), left + w + 3);
        QCOMPARE(layout->itemAt(2)->geometry().topLeft(), QPoint(left, top + h + 3));

        // Without a fixed gap and without a parent the style of each item decides.
        FlowLayout loose;
        // With neither a fixed gap nor a parent to ask, the result is -1.
        QCOMPARE(loose.horizontalSpacing(), -1);
    }
};

QTEST_MAIN(TestRecipientTags)
#include "tst_recipienttags.moc"
