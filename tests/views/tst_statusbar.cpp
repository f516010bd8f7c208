/*
 * Puts a StatusBarController on two bare rows and checks which row is showing and what its labels
 * and progress bar hold. Each test builds its own StatusArea first and the controller second, so
 * the widgets outlive the controller. The setters fill the rows and showProgressBars() swaps them.
 * Switching from the normal to the progress row clears the old progress, so values for a new run
 * are set after the switch.
 */
#include "ui/views/statusbarcontroller.h"
#include "ui/views/transferprogress.h"

#include "tests/common/widgetshots.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

// The window's bottom area as the form hands it over: two rows, each with an empty grid layout.
struct StatusArea {
    // The rows and layouts are children of the window, which frees them; the two row pointers own
    // nothing.
    StatusArea()
    {
        window.setStyleSheet(QStringLiteral("background-color: #2f6fcf;"));
        auto* column = new QVBoxLayout(&window);
        normalRow = new QWidget(&window);
        new QGridLayout(normalRow);
        progressRow = new QWidget(&window);
        new QGridLayout(progressRow);
        column->addWidget(normalRow);
        column->addWidget(progressRow);
        window.resize(520, 70);
    }
    QWidget window;
    QWidget* normalRow;
    QWidget* progressRow;
};

class TestStatusBar : public QObject {
    Q_OBJECT
private slots:
    void normalRowText_data();
    void normalRowText();
    void progressRowSwitch();
    void namesShowAsText();
};

void TestStatusBar::normalRowText_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("inactive");
    QTest::addColumn<QString>("text");

    QTest::newRow("no inactive folders") << 4 << 0
                                         << QStringLiteral(
                                                "4 active folder(s) synced and up to date with this computer");
    // The part after the comma appears only when the inactive count is above zero.
    QTest::newRow("with inactive folders")
        << 1 << 12
        << QStringLiteral("1 active folder(s) synced and up to date with this computer, 12 inactive folder(s)");
}

void TestStatusBar::normalRowText()
{
    QFETCH(int, active);
    QFETCH(int, inactive);
    StatusArea area;
    StatusBarController controller(area.normalRow, area.progressRow);
    // isHidden() tells whether a row was hidden explicitly. isVisible() would be false for both
    // rows while the window is not shown.
    QVERIFY(area.progressRow->isHidden());
    QVERIFY(!area.normalRow->isHidden());

    controller.setActiveFolderCount(active);
    controller.setInactiveFolderCount(inactive);
    QTEST(controller.normalTextLabel()->text(), "text");
    QVERIFY(widgetshots::save(&area.window, QStringLiteral("statusbar_normal_%1").arg(QTest::currentDataTag())));

    // Going back to zero must take the tail off again: with 1 active, ", 12 inactive folder(s)"
    // disappears.
    controller.setInactiveFolderCount(0);
    QCOMPARE(controller.normalTextLabel()->text(),
        QStringLiteral("%1 active folder(s) synced and up to date with this computer").arg(active));
}

void TestStatusBar::progressRowSwitch()
{
    StatusArea area;
    StatusBarController controller(area.normalRow, area.progressRow);
    // Leftovers from an earlier run: the switch below must replace them with an empty label and 0
    // of 100.
    controller.setLeftLabelText(QStringLiteral("stale"));
    controller.setProgressBar(10, 20, 1, 2);

    controller.showProgressBars(true);
    QVERIFY(area.normalRow->isHidden());
    QVERIFY(!area.progressRow->isHidden());
    QCOMPARE(controller.leftLabel()->text(), QString());
    QCOMPARE(controller.progressBar()->getCompleted(), qint64(0));
    QCOMPARE(controller.progressBar()->getTotal(), qint64(100));

    controller.setLeftLabelText(QStringLiteral("Downloading report.pdf"));
    controller.setRightLabelText(QStringLiteral("3 kB of 10 kB"));
    controller.setElapsedtext(QStringLiteral("Total Elapsed Time: 12 Seconds"));
    controller.setProgressBar(3072, 10240, 40, 100);
    // The row is already showing, so this repeated call must not clear anything; 3072 of 10240
    // stays.
    controller.showProgressBars(true);
    QCOMPARE(controller.leftLabel()->text(), QStringLiteral("Downloading report.pdf"));
    QCOMPARE(controller.progressBar()->getCompleted(), qint64(3072));
    QCOMPARE(controller.progressBar()->getCurrentCompleted(), qint64(40));
    QVERIFY(widgetshots::save(&area.window, QStringLiteral("statusbar_progress")));

    controller.showProgressBars(false);
    QVERIFY(area.progressRow->isHidden());
    QVERIFY(!area.normalRow->isHidden());
    // Hiding the row keeps its contents; the clearing happens on the way in, not on the way out.
    QCOMPARE(controller.rightLabel()->text(), QStringLiteral("3 kB of 10 kB"));
    QCOMPARE(controller.elapsedLabel()->text(), QStringLiteral("Total Elapsed Time: 12 Seconds"));
    QCOMPARE(controller.progressBar()->getTotal(), qint64(10240));
}

void TestStatusBar::namesShowAsText()
{
    StatusArea area;
    StatusBarController controller(area.normalRow, area.progressRow);
    controller.showProgressBars(true);
    // A QLabel left to detect its format would take this string for rich text.
    const QString name = QStringLiteral("<b>x</b>");
    controller.setLeftLabelText(name);
    controller.setRightLabelText(name);
    controller.setElapsedtext(name);
    for (QLabel* label : { controller.leftLabel(), controller.rightLabel(), controller.elapsedLabel() }) {
        // text() returns the string as given in either format, so this alone does not show how it
        // is drawn; the width check does.
        QCOMPARE(label->text(), name);
        // Read as markup, the label would be one bold letter wide.
        QVERIFY(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(name));
    }
}

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
