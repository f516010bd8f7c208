/*
 * Checks that FocuserMac's show() makes a hidden or minimised window visible and active, for a
 * main window and for a plain widget.
 */
#include "app/focusermac.h"

#include <QMainWindow>
#include <QtTest>

class TestFocuserMac : public QObject {
    Q_OBJECT

private slots:
    void brought_data();
    void brought();
};

void TestFocuserMac::brought_data()
{
    QTest::addColumn<bool>("mainWindow");
    QTest::addColumn<bool>("minimized");
    QTest::newRow("hidden main window") << true << false;
    QTest::newRow("minimised main window") << true << true;
    QTest::newRow("hidden dialog") << false << false;
}

void TestFocuserMac::brought()
{
    QFETCH(bool, mainWindow);
    QFETCH(bool, minimized);
    std::unique_ptr<QWidget> window(mainWindow ? new QMainWindow : new QWidget);
    window->resize(200, 100);
    if (minimized) {
        window->showMinimized();
        QTRY_VERIFY(window->isMinimized());
    }
    // Another window takes the focus first, so that being active afterwards is the work of the
    // call.
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());

    FocuserMac(window.get()).show();
    QVERIFY(window->isVisible());
    // Qt counts a minimised window as visible, so isVisible() alone would prove too little.
    QVERIFY(!window->isMinimized());
    QTRY_VERIFY(window->isActiveWindow());
}

QTEST_MAIN(TestFocuserMac)
#include "tst_focusermac.moc"
