/*
 * Sends made-up drag, drop and click events to a DropAndProgressWidget and checks the signals,
 * texts and pages that result. Each test builds its own widget, so nothing carries over between
 * them. A drop is followed from the highlighted style sheet to the list of paths in the signal,
 * and the time texts are checked from a table of seconds. The page test is one long sequence: each
 * step starts from the page and texts the step before it left, so its order matters.
 */
#include "ui/views/dropandprogresswidget.h"
#include "ui/views/transferprogress.h"

#include "tests/common/widgetshots.h"

#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

class TestDropAndProgress : public QObject {
    Q_OBJECT
private slots:
    void dropReportsLocalPaths();
    void elapsedTexts_data();
    void elapsedTexts();
    void pages();
};

void TestDropAndProgress::dropReportsLocalPaths()
{
    DropAndProgressWidget widget;
    // A style sheet is set beforehand so the test can tell that the highlight gives way to the
    // caller's own sheet and not to an empty one.
    widget.setStyleSheet(QStringLiteral("QWidget#dropAndProgressWidget { background: white; }"));
    const QString before = widget.styleSheet();
    QSignalSpy dropped(&widget, &DropAndProgressWidget::droppedUrls);

    QMimeData data;
    // Two local files around a web address: only the local ones may come out, in their order, with
    // the space and the angle brackets unchanged.
    data.setUrls({ QUrl::fromLocalFile("/home/u/b report.pdf"), QUrl("https://example.com/page"),
        QUrl::fromLocalFile("/home/u/a <b>x</b>.txt") });
    // Events go straight to the widget through sendEvent, so neither a shown window nor a real
    // drag is needed.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    QVERIFY(enter.isAccepted());
    QVERIFY(widget.styleSheet().contains(QStringLiteral("rgba(0, 196, 0, 255)")));

    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    QCOMPARE(widget.styleSheet(), before);
    // One signal carries the whole drop, not one signal per file.
    QCOMPARE(dropped.size(), 1);
    QCOMPARE(dropped.at(0).at(0).toStringList(), QStringList({ "/home/u/b report.pdf", "/home/u/a <b>x</b>.txt" }));

    // Text alone is no drop of files.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent textEnter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Cleared before sending, so an accepted event afterwards could only be the widget's doing.
    textEnter.setAccepted(false);
    QApplication::sendEvent(&widget, &textEnter);
    QVERIFY(!textEnter.isAccepted());
    QCOMPARE(widget.styleSheet(), before);
}

// A remaining time of 0 selects the elapsed text: 75 s is 1 minute and 15 seconds. Otherwise the
// remaining time is shown, in seconds up to 59 and in minutes from 60 on. Part minutes round up,
// so 90 s, or 1.5 minutes, reads 2 Minutes.
void TestDropAndProgress::elapsedTexts_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<qint64>("left");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing left") << qint64(75) << qint64(0)
                                  << QStringLiteral("Total Elapsed Time: 1 Minute, 15 Seconds");
    QTest::newRow("59 s left in seconds")
        << qint64(10) << qint64(59) << QStringLiteral("Total estimated time left: 59 Seconds");
    QTest::newRow("60 s left in minutes")
        << qint64(10) << qint64(60) << QStringLiteral("Total estimated time left: 1 Minute");
    QTest::newRow("90 s left rounds up") << qint64(10) << qint64(90)
                                         << QStringLiteral("Total estimated time left: 2 Minutes");
}

void TestDropAndProgress::elapsedTexts()
{
    QFETCH(qint64, elapsed);
    QFETCH(qint64, left);
    DropAndProgressWidget widget;
    widget.setElapsedTime(elapsed, left);
    QTEST(widget.elapsedLabel()->text(), "text");
    // The widget is never shown here, so isVisible() would be false for both pages; isHidden()
    // still tells which one was put away.
    QVERIFY(widget.mainPage()->isHidden());
}

void TestDropAndProgress::pages()
{
    DropAndProgressWidget widget;
    widget.resize(360, 110);
    widget.setStyleSheet(QStringLiteral("QWidget#dropAndProgressWidget { background: #e8f0fb; }"));
    QSignalSpy aborted(&widget, &DropAndProgressWidget::abortProgress);
    widget.setDefaultTexts(QStringLiteral("Drop files here"), QStringLiteral("They are uploaded to your share"));
    // An empty title keeps the default title, while the given text replaces the default one. The
    // two comparisons below rely on this mix.
    widget.setMainTexts(QString(), QStringLiteral("Release to upload"));
    QCOMPARE(widget.titleLabel()->text(), QStringLiteral("Drop files here"));
    QCOMPARE(widget.textLabel()->text(), QStringLiteral("Release to upload"));
    QVERIFY(widget.progressPage()->isHidden());
    QVERIFY(widgetshots::save(&widget, QStringLiteral("drop_and_progress_main")));

    widget.setRowOneTexts(QStringLiteral("Uploading <b>x</b>.txt"), QStringLiteral("2 of 5"));
    widget.setRowTwoTexts(QStringLiteral("3 kB of 10 kB"), QStringLiteral("to Team"), QStringLiteral("30 %"));
    widget.setProgressTotalFiles(5);
    // 3072 and 10240 are the byte counts behind the row text "3 kB of 10 kB", which makes 30 %.
    widget.setProgressValues(10240, 3072);
    widget.setElapsedTime(12, 40);
    QVERIFY(widget.mainPage()->isHidden());
    QVERIFY(!widget.progressPage()->isHidden());
    // File names reach these labels, and with automatic text detection the "<b>" in the name above
    // would be read as markup instead of being shown.
    for (QLabel* label : widget.rowLabels())
        QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(widgetshots::save(&widget, QStringLiteral("drop_and_progress_progress")));
    widget.abortButton()->click();
    QCOMPARE(aborted.size(), 1);

    // A reset empties the texts and puts the bar at 0 of 100 but stays on the progress page. Going
    // back to the main page takes resetToDefaultTexts().
    widget.resetProgress();
    QVERIFY(!widget.progressPage()->isHidden());
    for (QLabel* label : widget.rowLabels())
        QVERIFY(label->text().isEmpty());
    QVERIFY(widget.elapsedLabel()->text().isEmpty());
    QCOMPARE(widget.progressBar()->getTotal(), qint64(100));
    QCOMPARE(widget.progressBar()->getCompleted(), qint64(0));

    widget.resetToDefaultTexts();
    QCOMPARE(widget.textLabel()->text(), QStringLiteral("They are uploaded to your share"));
    QVERIFY(widget.progressPage()->isHidden());
}

QTEST_MAIN(TestDropAndProgress)
#include "tst_dropandprogress.moc"
