/*
 * Checks two busy indicators: ProgressSpinner, which turns a ring of bars by a timer, and
 * LoadingWidget, an overlay that holds a spinner and three text labels. Timing is tested without
 * waiting: the helpers read the spinner's timers from the event dispatcher and send timer events
 * by hand. Painting is checked by counting pixels of the spinner's colour in a grabbed image. The
 * overlay test then covers showing and hiding, with the spinner starting and stopping along with
 * it.
 */
#include "tests/common/screenshot.h"
#include "ui/views/loadingwidget.h"
#include "ui/views/progressspinner.h"

#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The spinner's running timers as (id, interval).
QList<QPair<int, int>> timersOf(QObject* object)
{
    QList<QPair<int, int>> timers;
    // Asking the dispatcher shows what is really registered for the object, independent of what
    // isAnimated() reports.
    const auto registered = QAbstractEventDispatcher::instance()->registeredTimers(object);
    for (const auto& timer : registered) {
        timers << qMakePair(timer.timerId, timer.interval);
    }
    return timers;
}

void tick(ProgressSpinner* spinner, int timerId)
{
    // Sent directly, the event is handled before the call returns, so each tick advances the
    // spinner at a known moment.
    QTimerEvent event(timerId);
    QCoreApplication::sendEvent(spinner, &event);
}

int colouredPixels(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only exact matches count; pixels blended with the background at an edge are left
            // out.
            count += image.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

}

// Each test builds its own widgets, so timers and angles don't carry over from one to the next.
class TestBusyIndicators : public QObject {
    Q_OBJECT

private slots:
    void setSize_data();
    void setSize();
    void delaySetWhileStoppedServesNextStart();
    void startWhileRunningKeepsTimer();
    void twelveTicksComeBackToZero();
    void barGeometry_data();
    void barGeometry();
    void paintsOnlyWhenRunningOrDisplayed();
    void loadingWidgetShowAndHide();
};

void TestBusyIndicators::setSize_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("hint");

    // One invalid dimension discards the whole request: (50, 0) gives 140 x 140, not 50 x 140.
    QTest::newRow("zero width") << QSize(0, 50) << QSize(140, 140);
    QTest::newRow("both negative") << QSize(-1, -1) << QSize(140, 140);
    QTest::newRow("zero height") << QSize(50, 0) << QSize(140, 140);
    QTest::newRow("valid") << QSize(20, 30) << QSize(20, 30);
}

void TestBusyIndicators::setSize()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, hint);

    ProgressSpinner spinner;
    spinner.setSize(requested.width(), requested.height());
    QCOMPARE(spinner.sizeHint(), hint);
    // The height always equals the width asked about, even when the size hint isn't square, as in
    // the 20 x 30 row.
    QCOMPARE(spinner.heightForWidth(37), 37);
    QCOMPARE(spinner.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(spinner.focusPolicy(), Qt::NoFocus);
}

void TestBusyIndicators::delaySetWhileStoppedServesNextStart()
{
    ProgressSpinner spinner;
    // With no animation running, the delay is just remembered: no timer may start until
    // startAnimation(), which then uses 7.
    spinner.setAnimationDelay(7);
    QVERIFY(!spinner.isAnimated());
    QVERIFY(timersOf(&spinner).isEmpty());

    spinner.startAnimation();
    QVERIFY(spinner.isAnimated());
    QCOMPARE(timersOf(&spinner).size(), 1);
    QCOMPARE(timersOf(&spinner).first().second, 7);

    // Changing the delay during the animation takes effect at once and must leave one timer, not
    // the old one beside a new one.
    spinner.setAnimationDelay(11);
    QCOMPARE(timersOf(&spinner).size(), 1);
    QCOMPARE(timersOf(&spinner).first().second, 11);

    spinner.stopAnimation();
    // The second stop is deliberate: stopping a stopped spinner must change nothing.
    spinner.stopAnimation();
    QVERIFY(!spinner.isAnimated());
    QVERIFY(timersOf(&spinner).isEmpty());
}

void TestBusyIndicators::startWhileRunningKeepsTimer()
{
    ProgressSpinner spinner;
    spinner.startAnimation();
    const auto timers = timersOf(&spinner);
    QCOMPARE(timers.size(), 1);
    tick(&spinner, timers.first().first);
    tick(&spinner, timers.first().first);
    QCOMPARE(spinner.getAngle(), 60);

    // Starting again resets the angle from 60 to 0 but keeps the timer, with the same id and
    // interval, so repeated starts can't pile up timers.
    spinner.startAnimation();
    QCOMPARE(spinner.getAngle(), 0);
    QCOMPARE(timersOf(&spinner), timers);
}

void TestBusyIndicators::twelveTicksComeBackToZero()
{
    ProgressSpinner spinner;
    spinner.startAnimation();
    const int timerId = timersOf(&spinner).first().first;
    QList<int> angles;
    for (int i = 0; i < 12; ++i) {
        tick(&spinner, timerId);
        angles << spinner.getAngle();
    }
    // Each tick adds 30 degrees, and the twelfth reaches 360, which must wrap to 0.
    QCOMPARE(angles, QList<int>({ 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330, 0 }));

    // Another object's timer id does not turn it.
    tick(&spinner, timerId + 1000);
    QCOMPARE(spinner.getAngle(), 0);
}

void TestBusyIndicators::barGeometry_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QList<int>>("bar"); // outer radius, inner radius, length, width, corner radius

    // In every row the inner radius plus the length gives the outer radius, here 3 + 6 = 9, and
    // the corner radius is half the width rounded down, as in 9 to 4 for 140 px.
    QTest::newRow("20 px") << 20 << QList<int> { 9, 3, 6, 2, 1 };
    QTest::newRow("32 px, thick bars") << 32 << QList<int> { 15, 5, 10, 3, 1 };
    // One pixel more than the row above, yet the bars get narrower, 2 instead of 3. The two rows
    // pin down the side at which the width rule changes.
    QTest::newRow("33 px, thin bars") << 33 << QList<int> { 16, 6, 10, 2, 1 };
    QTest::newRow("50 px") << 50 << QList<int> { 24, 9, 15, 3, 1 };
    QTest::newRow("140 px") << 140 << QList<int> { 69, 26, 43, 9, 4 };
}

void TestBusyIndicators::barGeometry()
{
    QFETCH(int, side);
    QFETCH(QList<int>, bar);

    const ProgressSpinner::BarGeometry geometry = ProgressSpinner::barGeometry(side);
    QCOMPARE(QList<int>({ geometry.outerRadius, geometry.innerRadius, geometry.length, geometry.width,
                 geometry.cornerRadius }),
        bar);
}

void TestBusyIndicators::paintsOnlyWhenRunningOrDisplayed()
{
    QWidget strip;
    // A white background ensures that any blue pixel counted below was painted by a spinner.
    strip.setStyleSheet(QStringLiteral("QWidget { background-color: white; }"));
    auto* layout = new QHBoxLayout(&strip);
    const QColor blue(52, 121, 195);
    QList<ProgressSpinner*> spinners;
    for (int side : { 20, 50 }) {
        auto* spinner = new ProgressSpinner(&strip);
        spinner->setSize(side, side);
        spinner->setColor(blue);
        layout->addWidget(spinner);
        spinners << spinner;
    }
    strip.show();
    QCOMPARE(spinners.at(1)->size(), QSize(50, 50));
    QCOMPARE(colouredPixels(spinners.at(1)->grab().toImage(), blue), 0);

    spinners.at(1)->setDisplayedWhenStopped(true);
    QVERIFY(colouredPixels(spinners.at(1)->grab().toImage(), blue) > 0);
    // Switched off again so that the loop below proves that running is enough by itself to make
    // the spinner paint.
    spinners.at(1)->setDisplayedWhenStopped(false);
    for (ProgressSpinner* spinner : spinners) {
        spinner->startAnimation();
        QVERIFY(colouredPixels(spinner->grab().toImage(), blue) > 0);
    }
    QVERIFY(testsupport::screenshot(&strip, QStringLiteral("spinner-20-and-50")));
}

void TestBusyIndicators::loadingWidgetShowAndHide()
{
    QWidget page;
    page.resize(630, 482);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QLabel(QStringLiteral("The main page under the overlay"), &page);
    layout->addWidget(content);
    // The overlay is a child of the page but not in its layout, so it covers the content instead
    // of taking space beside it, and needs its size set by hand.
    auto* overlay = new LoadingWidget(&page);
    // An explicitly hidden child stays hidden when its parent is shown, so page.show() doesn't
    // reveal the overlay.
    overlay->hide();
    overlay->resize(630, 482);
    page.show();

    QCOMPARE(overlay->minimumSize(), QSize(630, 482));
    QVERIFY(!overlay->getSpinner()->isAnimated());
    QCOMPARE(overlay->getSpinner()->sizeHint(), QSize(50, 50));

    overlay->showWidget(
        QStringLiteral("Migrating your data"), QStringLiteral("This may take a while"), QStringLiteral("3 of 7"));
    QVERIFY(overlay->isVisible());
    QVERIFY(overlay->getSpinner()->isAnimated());
    QStringList texts;
    // Searching below the overlay leaves out the page's own content label.
    for (QLabel* label : overlay->findChildren<QLabel*>()) {
        texts << label->text();
    }
    texts.sort();
    QCOMPARE(texts, QStringList({ "3 of 7", "Migrating your data", "This may take a while" }));
    QVERIFY(testsupport::screenshot(&page, QStringLiteral("loading-overlay")));

    overlay->hideWidget();
    QVERIFY(!overlay->isVisible());
    QVERIFY(!overlay->getSpinner()->isAnimated());
    // Hiding twice must be harmless and must not restart the spinner.
    overlay->hideWidget();
    QVERIFY(!overlay->isVisible());
    QVERIFY(!overlay->getSpinner()->isAnimated());
    // The three labels survive hiding, so the overlay can be shown again without building them
    // anew.
    QCOMPARE(overlay->findChildren<QLabel*>().size(), 3);
}

QTEST_MAIN(TestBusyIndicators)
#include "tst_busyindicators.moc"
